// The overlay filled plot: the spectrum map with the texture lay lines of the directions the user
// switched on drawn over it as thick coloured lines, and its panel of "Update", "Reset", "Set" and
// six latch buttons, one per direction.
#pragma once
#include <array>
#include <cstdint>

#include "views/plots/fc_cntrl_pnl.h"
#include "views/plots/fc_plot_vw.h"

class FcOvrlyVw : public FcPlotVw {
  TS_OBJECT(FcOvrlyVw)
 public:
  static constexpr int kDirections = 6;
  FcOvrlyVw() = default;
  explicit FcOvrlyVw(rt::ArchiveInit a) : FcPlotVw(a) {}
  PlotVw* initPlotView() override;
  PlotVw* draw() override;

 protected:
  void overMap() override;

 public:
  // One direction's lines at the positions (map columns or rows across the lay), in a colour.
  FcOvrlyVw* drawThickLineAt(float angle, const int32_t* coord, int32_t count, int32_t colorIndex);
  int32_t angleFlag(int n) const { return n >= 0 && n < kDirections ? angleFlags_[size_t(n)] : 0; }
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;

 private:
  void readFlag(int n);
  FcOvrlyVw* drawOverlay();
  std::array<int32_t, 8> angleFlags_{};
};

class FcOvrlyCtlPnl : public FcCntrlPnl {
  TS_OBJECT(FcOvrlyCtlPnl)
 public:
  static constexpr int kDirections = 6;
  FcOvrlyCtlPnl() = default;
  explicit FcOvrlyCtlPnl(rt::ArchiveInit a) : FcCntrlPnl(a) {}
  StdVw* createLayers() override;
  FcCntrlPnl* initLayers() override;
  PCntrlPnl* reset() override;
  FcCntrlPnl* saveChanges() override;
  int32_t angle(int n) const { return n >= 0 && n < kDirections ? angles_[size_t(n)] : 0; }
  int32_t angle1() const { return angles_[0]; }
  int32_t angle2() const { return angles_[1]; }
  int32_t angle3() const { return angles_[2]; }
  int32_t angle4() const { return angles_[3]; }
  int32_t angle5() const { return angles_[4]; }
  int32_t angle6() const { return angles_[5]; }
  FcOvrlyCtlPnl* toggleAng(int n);
  FcOvrlyCtlPnl* toggleAng1() { return toggleAng(0); }
  FcOvrlyCtlPnl* toggleAng2() { return toggleAng(1); }
  FcOvrlyCtlPnl* toggleAng3() { return toggleAng(2); }
  FcOvrlyCtlPnl* toggleAng4() { return toggleAng(3); }
  FcOvrlyCtlPnl* toggleAng5() { return toggleAng(4); }
  FcOvrlyCtlPnl* toggleAng6() { return toggleAng(5); }
  Button* overlayButton(int i) const { return i >= 0 && i < 12 ? buttons_[size_t(i)] : nullptr; }
  void terminate() override;

 private:
  std::array<Button*, 12> buttons_{};
  std::array<int32_t, kDirections> angles_{};
};
