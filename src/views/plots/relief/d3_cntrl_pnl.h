// The 3-D mesh plot's control panel: a working copy of the plot's settings that the plot draws
// with while the panel is open. The rotations about x, y and z are turned with three sliders,
// their number fields or by dragging the wire-box echo, each control following the others;
// cycling buttons step the sampling step, colour set, limit colouring and plot type, latches
// switch colour fit and axes. "Update" redraws with the copy, "Reset" reloads it, "Set" stores it.
#pragma once
#include <array>
#include <cstdint>

#include "views/plots/plot_vw.h"

class Button;
class D3PlotEcho;
class LabelValue;
class Slider;
class Timer;

class D3CntrlPnl : public PCntrlPnl {
  TS_OBJECT(D3CntrlPnl)
 public:
  static constexpr int kButtons = 10;
  enum : int8_t { kUpdate, kReset, kSet, kStep, kColors, kLimits, kMesh, kColorFit, kAxes, kScales };
  D3CntrlPnl() = default;
  explicit D3CntrlPnl(rt::ArchiveInit a) : PCntrlPnl(a) {}
  StdVw* createLayers() override;
  D3CntrlPnl* initLayers();
  PCntrlPnl* reset() override;

  // ---- the working copy, as the plot reads it
  double xRotation() const { return rotation_[0]; }
  double yRotation() const { return rotation_[1]; }
  double zRotation() const { return rotation_[2]; }
  int32_t plotType() const { return plotType_; }
  int32_t colorSetIndex() const { return colorSetIndex_; }
  double verticalMag() const { return verticalMag_; }
  int32_t stepSize() const { return stepSize_; }
  int32_t limitMode() const { return limitMode_; }
  int32_t axesMode() const { return axesMode_; }
  int32_t scalesShown() const { return scalesShown_; }
  int32_t colorFit() const { return colorFit_; }
  static const char* stepSizeSTR(int32_t step);
  static const char* limitModeName(int32_t mode);
  static const char* plotTypeName(int32_t type);

  // ---- the buttons
  D3CntrlPnl* saveChanges();
  D3CntrlPnl* userPushed(Button* b);
  D3CntrlPnl* changeStepSize(int32_t down);
  D3CntrlPnl* changeColorSet(int32_t down);
  D3CntrlPnl* changeLimitMode(int32_t down);
  D3CntrlPnl* changePlotType(int32_t down);
  D3CntrlPnl* changeStepSizeUp() { return changeStepSize(0); }
  D3CntrlPnl* changeStepSizeDown() { return changeStepSize(1); }
  D3CntrlPnl* changeColorSetUp() { return changeColorSet(0); }
  D3CntrlPnl* changeColorSetDown() { return changeColorSet(1); }
  D3CntrlPnl* changeLimitModeUp() { return changeLimitMode(0); }
  D3CntrlPnl* changeLimitModeDown() { return changeLimitMode(1); }
  D3CntrlPnl* changePlotTypeUp() { return changePlotType(0); }
  D3CntrlPnl* changePlotTypeDown() { return changePlotType(1); }
  D3CntrlPnl* toggleAxes() { return axesMode_ = axesMode_ == 0 ? 1 : 0, this; }
  D3CntrlPnl* toggleScales() { return scalesShown_ = scalesShown_ == 0 ? 1 : 0, this; }
  D3CntrlPnl* toggleColorFit() { return colorFit_ = colorFit_ == 0 ? 1 : 0, this; }

  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

  Button* button(int i) const { return i >= 0 && i < kButtons ? buttons_[size_t(i)] : nullptr; }
  Slider* slider(int axis) const { return sliders_[size_t(axis)]; }
  LabelValue* field(int axis) const { return fields_[size_t(axis)]; }
  D3PlotEcho* echo() const { return echo_; }

 private:
  void watch(bool on);
  void forgetControls();
  void showRotation(int axis, double v);
  void echoRotation(int axis, double v);

  Timer* cycleTimer_ = nullptr;
  std::array<Button*, kButtons> buttons_{};
  std::array<Slider*, 3> sliders_{};
  std::array<LabelValue*, 3> fields_{};
  D3PlotEcho* echo_ = nullptr;
  std::array<double, 3> rotation_{30, 0, 45};
  int32_t plotType_ = 1;
  double verticalMag_ = 0.5;
  int32_t colorSetIndex_ = 0, limitMode_ = 0, stepSize_ = 0, axesMode_ = 1, scalesShown_ = 0, colorFit_ = 1;
};
