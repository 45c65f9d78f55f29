// The polar plot of roundness profiles: the angle along a profile is the polar angle, its height
// the radius. The view draws its own grid (rings as 361-point polygons, 24 spokes and the angle
// labels), the curves and the optional mean circle into the drawing layer's memory image. Its
// configuration adds the mean switch and the ring count to the profile plot's; the panel is a
// working copy of the radial range, the ring count and the mean switch, and shows the value one
// ring stands for.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/records.h"
#include "runtime/owners.h"
#include "views/plots/fc_plot_vw_cfg.h"
#include "views/plots/plot_vw.h"
#include "views/plots/profile_cntrl_pnl.h"
#include "views/plots/profile_plot_vw_cfg.h"

class GraphicLayer;
class LabelValue;

class PolarPlotVwCfg : public D2PlotVwCfg {
  TS_OBJECT(PolarPlotVwCfg)
 public:
  PolarPlotVwCfg() = default;
  PolarPlotVwCfg(const PolarPlotVwCfg&) = default;
  Config* initInterface() override;
  const rt::Class* normalViewClass() override;
  const rt::Class* normalCPCfgClass() override;
  int32_t unit() const { return unit_; }
  PolarPlotVwCfg* unit(int32_t u) { return unit_ = int16_t(u), this; }
  int32_t meanVisible() const { return meanVisible_; }
  PolarPlotVwCfg* meanVisible(int32_t on) { return meanVisible_ = uint8_t(on ? 1 : 0), this; }
  fsEntry* divisionFsVal() { return &division_; }
  PolarPlotVwCfg* divisionFsVal(const fsEntry& e) { return division_ = e, this; }

 private:
  int16_t unit_ = 0;
  uint8_t meanVisible_ = 0;
  fsEntry division_{0, HUGE_VAL};
  int32_t reserved_[8] = {};
};

class PolarCntrlPnlCfg : public StdVwCfg {
  TS_OBJECT(PolarCntrlPnlCfg)
 public:
  PolarCntrlPnlCfg() = default;
  PolarCntrlPnlCfg(const PolarCntrlPnlCfg&) = default;
  Config* initInterface() override;
  const rt::Class* normalViewClass() override;
  const rt::Class* iconViewClass() override { return nullptr; }
};

class PolarPlotVw : public PlotVw {
  TS_OBJECT(PolarPlotVw)
 public:
  // The grid of a drawing area w x h with the given ring count (invalid counts give 16).
  struct Grid {
    int32_t cx = 0, cy = 0, divisions = 16, spacing = 7, outer = 112;
  };
  static Grid gridFor(int32_t w, int32_t h, int32_t divisions);
  // The automatic radial range of data from lo to hi: a quarter of their span beyond each end.
  static void autoRange(double lo, double hi, double* rMin, double* rMax);

  PolarPlotVw() = default;
  explicit PolarPlotVw(rt::ArchiveInit a) : PlotVw(a) {}
  PlotVw* initPlotView() override;
  Layer* defaultApplicationLayer() override;
  PT defaultExtent() const override { return pt_make(500, 300); }
  Menu1* defaultMenu() override;
  GraphicLayer* plotLayer() const;

  PlotVw* draw() override;
  PolarPlotVw* drawAgain(int32_t flag);
  PolarPlotVw* redraw(int32_t) { return draw(), this; }
  PolarPlotVw* setUnitsStuff();
  PlotVw* setControlPanel() override;
  PolarPlotVw* drawBackground();
  PolarPlotVw* drawAxes();
  PolarPlotVw* getData();
  PolarPlotVw* findDataMinMax();
  PolarPlotVw* plotData();
  PolarPlotVw* plotMean();
  PolarPlotVw* updatePlot();
  PolarPlotVw* erasePlot();

  // ---- what the last drawing settled
  int32_t ringCount() const { return ringCount_; }
  int32_t ringSpacing() const { return ringSpacing_; }
  int32_t outerRadius() const { return outerRadius_; }
  PT plotCentre() const { return pt_make(int16_t(grid_.cx), int16_t(grid_.cy)); }
  double radialMin() const { return radialMin_; }
  double radialMax() const { return radialMax_; }
  double radialScale() const { return radialScale_; }
  int32_t meanVisible() const { return meanVisible_; }
  int32_t curvesDrawn() const { return curvesDrawn_; }
  int32_t yDisplayUnits() const { return yDisplayUnits_; }
  // The angle labels with their places in VDC, as drawn.
  struct Label {
    char text[8];
    float x, y;
  };
  const std::vector<Label>& labels() const { return labels_; }

  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

 private:
  rt::Object* client2D() const;
  PolarPlotVwCfg* polarConfig() const;
  rt::Object* polarPanel() const;
  double convert(double v, int32_t from, int32_t to) const;
  void watch(bool on);
  void moveTo(int32_t dev, int32_t x, int32_t y);
  void drawTo(int32_t dev, int32_t x, int32_t y);

  int32_t imageHeight_ = 1;
  int32_t drawnDataValid_ = 0;
  int32_t plotDevice_ = 0;
  Grid grid_{};
  int32_t yDisplayUnits_ = 0;
  int16_t yDisplayPrec_ = 0;
  char yUnitLabel_[10] = "";
  double yDataMin_ = HUGE_VAL, yDataMax_ = -HUGE_VAL;
  double radialScale_ = 0;
  std::vector<flt_pnt2_ary> data_;
  rt::Object* yUnitsMgr_ = nullptr;
  rt::Object* yUnitsConverter_ = nullptr;
  int32_t outerRadius_ = 0, ringSpacing_ = 7, ringCount_ = 0, divisions_ = 16;
  double radialMin_ = HUGE_VAL, radialMax_ = HUGE_VAL;
  int32_t meanVisible_ = 0;
  int32_t curvesDrawn_ = 0;
  std::vector<Label> labels_;
};

class PolarCntrlPnl : public PCntrlPnl {
  TS_OBJECT(PolarCntrlPnl)
 public:
  PolarCntrlPnl() = default;
  explicit PolarCntrlPnl(rt::ArchiveInit a) : PCntrlPnl(a) {}
  StdVw* createLayers() override;
  PCntrlPnl* reset() override;
  PolarCntrlPnl* initLayers();
  fsEntry* divisionFsVal() { return &division_; }
  fsValsInfo* yFsVals() { return &yFsVals_; }
  int32_t showMean() const { return showMean_; }
  int32_t unit() const { return unit_; }
  Button* button(int i) const { return i >= 0 && i < 6 ? buttons_[size_t(i)] : nullptr; }
  LabelValueLabel* yFirstField() const { return yFirst_; }
  LabelValueLabel* ySecondField() const { return ySecond_; }
  LabelValue* divisionField() const { return divisionField_; }
  LabelValueLabel* scaleField() const { return scaleField_; }

  PolarCntrlPnl* update();
  PolarCntrlPnl* userReset();
  PolarCntrlPnl* saveChanges();
  PolarCntrlPnl* toggleShowMean();
  PolarCntrlPnl* cycleUnit();
  PolarCntrlPnl* userPushed(Button* b);
  PolarCntrlPnl* yUnit(int32_t u) { return yUnit_ = u, this; }
  PolarCntrlPnl* yDecPlaces(int32_t n) { return yDecPlaces_ = n > 0 ? n : 0, this; }
  PolarCntrlPnl* yUnitSTR(const char* t);
  PolarCntrlPnl* division(int32_t n);
  PolarCntrlPnl* scale(double v);
  PolarCntrlPnl* minmax(double min, double max);
  PolarCntrlPnl* updateYFsCntrls();
  PolarCntrlPnl* getYInputUpper() { return getInput(0); }
  PolarCntrlPnl* getYInputLower() { return getInput(1); }
  int32_t yCnvrt(double* v, int32_t toStandard);
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

 private:
  static constexpr int16_t kFieldW = 249, kFieldH = 22;
  PolarCntrlPnl* getInput(int which);
  void refit(LabelValueLabel* f);
  void watch(bool on);
  PolarPlotVwCfg* polarConfig() const;

  LabelValueLabel* yFirst_ = nullptr;
  LabelValueLabel* ySecond_ = nullptr;
  Button* buttons_[6] = {};
  rt::Watch<rt::Object> yCvtr_;  // the plot cell's y converter, the application's
  LabelValue* divisionField_ = nullptr;
  LabelValueLabel* scaleField_ = nullptr;
  int32_t yUnit_ = 0, yDecPlaces_ = 0;
  int16_t unit_ = 0;
  uint8_t showMean_ = 0;
  fsEntry division_{0, HUGE_VAL};
  fsValsInfo yFsVals_{0, {0, HUGE_VAL}, {0, HUGE_VAL}};
  int32_t bound_ = 0;
};
