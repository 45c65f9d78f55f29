// The control chart: the stored measurements of one numeric result in storage order around a
// centre line at their mean, with an upper and a lower control limit at one, two or three
// standard deviations or at the user's fixed values, and the limits' legend as the title. Its
// configuration adds the limit mode and the chosen y decimal places, its panel a limit-mode
// button and the UCL and LCL fields.
#pragma once
#include <cstdint>
#include <string>

#include "views/plots/profile_cntrl_pnl.h"
#include "views/plots/profile_plot_vw.h"
#include "views/plots/profile_plot_vw_cfg.h"

class CCPlotVwCfg : public D2PlotVwCfg {
  TS_OBJECT(CCPlotVwCfg)
 public:
  enum : int32_t { kNoLimits = 0, kFixed = 4 };
  static constexpr uint32_t kNoPrec = 26;
  CCPlotVwCfg() = default;
  CCPlotVwCfg(const CCPlotVwCfg&) = default;
  Config* initInterface() override;
  const rt::Class* normalViewClass() override;
  const rt::Class* normalCPCfgClass() override;
  int32_t cLineMode() const { return cLineMode_; }
  CCPlotVwCfg* cLineMode(int32_t m) { return cLineMode_ = int8_t(m), this; }
  uint32_t yPrec() const { return yPrec_; }
  // Keeps the places (counted in the given display unit), hands them to the cell and says so.
  CCPlotVwCfg* yPrecInUnits(int32_t places, int32_t units);

 private:
  int8_t cLineMode_ = 3;
  uint32_t yPrec_ = kNoPrec;
};

class CCCntrlPnlCfg : public D2CntrlPnlCfg {
  TS_OBJECT(CCCntrlPnlCfg)
 public:
  CCCntrlPnlCfg() = default;
  CCCntrlPnlCfg(const CCCntrlPnlCfg&) = default;
  Config* initInterface() override;
  const rt::Class* normalViewClass() override;
};

class CCPlotVw : public D2PlotVw {
  TS_OBJECT(CCPlotVw)
 public:
  CCPlotVw() = default;
  explicit CCPlotVw(rt::ArchiveInit a) : D2PlotVw(a) {}
  // The legend of the limits in the view's y tick format ("UCL = ...  LCL = ..."); the numbers are
  // printed one by one, so no text of theirs is ever read as a format.
  static std::string legend(int32_t mode, double ucl, double lcl, double range, const char* format);
  // The x tick labels: whole measurement numbers where every tick falls on one.
  static const char* xTickFormatFor(int32_t tickType, int32_t points, int32_t ticks);
  PlotVw* initPlotView() override;
  Menu1* defaultMenu() override;
  rt::Object* formatMenuCltn();
  CCPlotVw* numPrecFromUser();
  int32_t cLineMode() const { return cLineMode_; }
  double upperControlLimit() const { return ucl_; }
  double lowerControlLimit() const { return lcl_; }
  uint32_t yPrecShown() const { return yPrecShown_; }
  D2PlotVw* getParams() override;
  D2PlotVw* getData() override;
  bool initPlot(int32_t full) override;
  D2PlotVw* scaleData() override;
  bool drawBackground() override;
  D2PlotVw* plotDataTo(int32_t device) override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;

 private:
  CCPlotVwCfg* ccConfig() const;
  uint32_t derivedPrec();
  int8_t cLineMode_ = 3;
  double ucl_ = HUGE_VAL, lcl_ = HUGE_VAL;
  uint32_t yPrecShown_ = 0;
};

class CCCntrlPnl : public D2CntrlPnl {
  TS_OBJECT(CCCntrlPnl)
 public:
  CCCntrlPnl() = default;
  explicit CCCntrlPnl(rt::ArchiveInit a) : D2CntrlPnl(a) {}
  static const char* cLineModeName(int32_t mode);
  int32_t cLineMode() const;
  CCCntrlPnl* cLineMode(int32_t mode);
  PCntrlPnl* reset() override;
  D2CntrlPnl* saveChanges() override;
  D2CntrlPnl* initLayers() override;
  CCCntrlPnl* changeCLineMode(int32_t down);
  CCCntrlPnl* changeCLineModeUp() { return changeCLineMode(0); }
  CCCntrlPnl* changeCLineModeDown() { return changeCLineMode(1); }
  double scaleDataToType(double v, int32_t axis) const override;

 protected:
  D2CntrlPnl* updateFsCntrls(int32_t axis) override;
  D2CntrlPnl* changeFSPair(int32_t axis) override;
};
