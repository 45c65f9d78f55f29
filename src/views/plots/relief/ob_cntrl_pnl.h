// The oblique plot's control panel: a working copy of the plot's settings that the plot draws
// with while the panel is open. Two z fields for the full-scale pair over eight buttons in two
// columns: "Update" redraws with the copy, "Reset" reloads it, "Set" stores it; four cycling
// buttons step the colour set, limit colouring, plot type and axes, and "Color Fit" latches.
#pragma once
#include <array>
#include <cstdint>

#include "runtime/owners.h"
#include "views/plots/fc_plot_vw_cfg.h"
#include "views/plots/plot_vw.h"

class Button;
class LabelValueLabel;
class Timer;

class ObCntrlPnl : public PCntrlPnl {
  TS_OBJECT(ObCntrlPnl)
 public:
  static constexpr int kButtons = 8;
  enum : int8_t { kUpdate, kReset, kSet, kColors, kLimits, kPlotType, kAxesMode, kColorFit };
  ObCntrlPnl() = default;
  explicit ObCntrlPnl(rt::ArchiveInit a) : PCntrlPnl(a) {}
  StdVw* createLayers() override;
  ObCntrlPnl* initLayers();
  // The first reset, when the plot hands over its configuration, also takes the height converter
  // of the plot's cell, whose changes the z fields follow.
  PCntrlPnl* reset() override;

  // ---- the working copy, as the plot reads it
  int32_t plotType() const { return plotType_; }
  int32_t axesMode() const { return axesMode_; }
  int32_t limitMode() const { return limitMode_; }
  int32_t colorFit() const { return colorFit_; }
  ObCntrlPnl* colorFit(int32_t v) { return colorFit_ = v, this; }
  int32_t colorSetIndex() const { return colorSetIndex_; }
  int32_t colorSetIndex2() const { return colorSetIndex2_; }
  fsValsInfo* zFsVals() { return &zFs_; }
  static const char* plotTypeName(int32_t type);
  static const char* limitModeName(int32_t mode);
  static const char* axesModeName(int32_t mode);

  // ---- from the view at every drawing
  ObCntrlPnl* xyUnit(int32_t u) { return xyUnit_ = u, this; }
  ObCntrlPnl* zUnit(int32_t u) { return zUnit_ = u, this; }
  ObCntrlPnl* xyUnitSTR(const char*) { return this; }
  ObCntrlPnl* zUnitSTR(const char*) { return this; }
  ObCntrlPnl* xyDecPlaces(int32_t n) { return xyDecPlaces_ = n < 0 ? 0 : n, this; }
  ObCntrlPnl* zDecPlaces(int32_t n) { return zDecPlaces_ = n < 0 ? 0 : n, this; }

  // ---- the buttons
  ObCntrlPnl* saveChanges();
  ObCntrlPnl* userPushed(Button* b);
  ObCntrlPnl* changePlotType(int32_t down);
  ObCntrlPnl* changeLimitMode(int32_t down);
  ObCntrlPnl* changeAxesMode(int32_t down);
  ObCntrlPnl* changeColorSet(int32_t down);
  ObCntrlPnl* changePlotTypeUp() { return changePlotType(0); }
  ObCntrlPnl* changePlotTypeDown() { return changePlotType(1); }
  ObCntrlPnl* changeLimitModeUp() { return changeLimitMode(0); }
  ObCntrlPnl* changeLimitModeDown() { return changeLimitMode(1); }
  ObCntrlPnl* changeAxesModeUp() { return changeAxesMode(0); }
  ObCntrlPnl* changeAxesModeDown() { return changeAxesMode(1); }
  ObCntrlPnl* changeColorSetUp() { return changeColorSet(0); }
  ObCntrlPnl* changeColorSetDown() { return changeColorSet(1); }
  ObCntrlPnl* toggleColorFit() { return colorFit_ = colorFit_ ? 0 : 1, this; }

  // ---- the z fields
  ObCntrlPnl* updateZFsCntrls();
  ObCntrlPnl* getZInputUpper();
  ObCntrlPnl* getZInputLower();
  ObCntrlPnl* changeZFSPair();

  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

  Button* button(int i) const { return i >= 0 && i < kButtons ? buttons_[size_t(i)] : nullptr; }
  LabelValueLabel* upperZField() const { return upperZ_; }
  LabelValueLabel* lowerZField() const { return lowerZ_; }

 private:
  ZFsFields zFields() const;
  void* zFsValsAddr() { return &zFs_; }
  void watchFields(bool on);
  void centreZFields();
  bool converterTaken_ = false;

  Timer* cycleTimer_ = nullptr;
  std::array<Button*, kButtons> buttons_{};
  int32_t plotType_ = 1, limitMode_ = 0, axesMode_ = 1;
  int32_t colorFit_ = 1, colorSetIndex_ = 0, colorSetIndex2_ = 0;
  LabelValueLabel* upperZ_ = nullptr;
  LabelValueLabel* lowerZ_ = nullptr;
  fsValsInfo zFs_{};
  rt::Watch<rt::Object> zCvtr_;
  int32_t xyUnit_ = 0, zUnit_ = 0, xyDecPlaces_ = 0, zDecPlaces_ = 0;
};
