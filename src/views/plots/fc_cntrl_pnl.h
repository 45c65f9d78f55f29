// The filled plot's control panel: a working copy of the plot's settings that the view reads while
// the panel is open, shown in a column of fields (the highlight slider and value, the z full-scale
// pair, the width and radius of a user-defined slice) over twelve buttons in two columns. "Update"
// redraws with the copy, "Set" writes it into the configuration, "Reset" reloads it.
#pragma once
#include <array>
#include <cstdint>

#include "runtime/owners.h"
#include "toolkit/graphics/color_map.h"
#include "views/plots/plot_vw.h"

class Button;
class FcPlotVwCfg;
class LabelValueLabel;
class Slider;
class Timer;
struct fsValsInfo;

class FcCntrlPnl : public PCntrlPnl {
  TS_OBJECT(FcCntrlPnl)
 public:
  static constexpr int kButtons = 12;
  // The button numbers of the layout, counted from 0.
  enum : int8_t {
    kUpdate,
    kReset,
    kSet,
    kColorSet,
    kHiliteMode,
    kLimitMode,
    kSliceMode,
    kZoom,
    kLegends,
    kShowPV,
    kColorFit,
    kCircles
  };
  FcCntrlPnl() = default;
  explicit FcCntrlPnl(rt::ArchiveInit a) : PCntrlPnl(a) {}
  FcPlotVwCfg* working() const { return working_; }
  // The controls, made with the window and laid out when the plot attaches.
  StdVw* createLayers() override;
  virtual FcCntrlPnl* initLayers();
  // The first reset, sent when the plot hands over its configuration, attaches the panel.
  PCntrlPnl* reset() override;
  FcCntrlPnl* update();
  virtual FcCntrlPnl* saveChanges();
  FcCntrlPnl* userReset();
  FcCntrlPnl* userPushed(Button* b);
  // What the view hands over at every draw: display units, abbreviations and decimal places.
  FcCntrlPnl* xyUnit(int32_t u);
  FcCntrlPnl* zUnit(int32_t u);
  FcCntrlPnl* xyUnitSTR(const char* t);
  FcCntrlPnl* zUnitSTR(const char* t);
  FcCntrlPnl* xyDecPlaces(int32_t n);
  FcCntrlPnl* zDecPlaces(int32_t n);
  int32_t zDecPlaces() const { return zDecPlaces_; }
  int32_t xyUnit() const { return xyUnit_; }
  int32_t zUnit() const { return zUnit_; }
  int32_t xyDecPlaces() const { return xyDecPlaces_; }
  const char* xyUnitSTR() const { return xyUnitSTR_; }
  const char* zUnitSTR() const { return zUnitSTR_; }

  Slider* hiliteSlider() const { return slider_; }
  LabelValueLabel* hiliteValueField() const { return valueField_; }
  LabelValueLabel* zFsField(int i) const { return i == 0 ? fs1_ : fs2_; }
  LabelValueLabel* widthField() const { return widthField_; }
  LabelValueLabel* radiusField() const { return radiusField_; }
  Button* button(int i) const { return i >= 0 && i < kButtons ? buttons_[size_t(i)] : nullptr; }
  double zMin() const { return zMin_; }
  double zMax() const { return zMax_; }

  // ---- the cycle buttons: 0 steps to the next value, anything else to the previous one. Held
  // with auto-repeat on, a button steps every half second until the mouse buttons are up.
  static const char* limitModeName(int32_t mode);
  static const char* sliceModeName(int32_t mode);
  static const char* hiliteModeName(int32_t mode);
  FcCntrlPnl* changeColorSet(int32_t back);
  FcCntrlPnl* changeLimitMode(int32_t back);
  FcCntrlPnl* changeSliceMode(int32_t back);
  FcCntrlPnl* changeHiliteMode(int32_t back);
  FcCntrlPnl* changeColorSetUp() { return changeColorSet(0); }
  FcCntrlPnl* changeColorSetDown() { return changeColorSet(1); }
  FcCntrlPnl* changeLimitModeUp() { return changeLimitMode(0); }
  FcCntrlPnl* changeLimitModeDown() { return changeLimitMode(1); }
  FcCntrlPnl* changeSliceModeUp() { return changeSliceMode(0); }
  FcCntrlPnl* changeSliceModeDown() { return changeSliceMode(1); }
  FcCntrlPnl* changeHiliteModeUp() { return changeHiliteMode(0); }
  FcCntrlPnl* changeHiliteModeDown() { return changeHiliteMode(1); }
  FcCntrlPnl* toggleZoomMode();
  FcCntrlPnl* toggleShowScales();
  FcCntrlPnl* toggleShowPV();
  FcCntrlPnl* toggleColorFit();
  FcCntrlPnl* toggleCircles();
  FcCntrlPnl* resetCrosshairLoc();

  // ---- the highlighted level: the colour map holds it, the slider and value field follow it
  FcCntrlPnl* updateMinMax();
  FcCntrlPnl* getHiliteMode();
  FcCntrlPnl* updateHiliteViews();
  FcCntrlPnl* clearHiliteViews();
  FcCntrlPnl* initHiliteViews();

  // ---- typed values, in the display units the plot pushed (nan or HUGE_VAL: an empty field)
  // The slice width: kept when it lies in (1, 32767) internal lateral units, else cleared.
  FcCntrlPnl* takeSliceWidth(double typed);
  // The radius: kept in (5, 65534); 0 or empty clears it; anything else leaves the old one.
  FcCntrlPnl* takeSliceLength(double typed);
  FcCntrlPnl* getSliceWidth();
  FcCntrlPnl* getSliceLength();
  FcCntrlPnl* updateUserDefSliceCntrls();
  // The next full-scale pair (0 .. 3, wrapping); both values are forgotten.
  FcCntrlPnl* changeZFSPair();
  FcCntrlPnl* updateZFsCntrls();
  FcCntrlPnl* getZInputUpper() { return getZInput(0); }
  FcCntrlPnl* getZInputLower() { return getZInput(1); }
  // Between the height display unit and the cell's standard one (toStandard nonzero): 1 when
  // converted or there is no converter, 0 when the conversion gave no value (v unchanged).
  int32_t zCnvrt(double* v, int32_t toStandard);
  FcCntrlPnl* zFmtAndDisp(double v, LabelValueLabel* field);
  int32_t setMinMax(int32_t mode, double* zMin, double* zMax);
  // The highlight percentage of a typed z value between zMin and zMax; 0 when the range is empty.
  static float hilitePercent(double z, double zMin, double zMax);
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

 private:
  rt::Object* plotCell() const;
  bool circleCell() const;
  // Steps one value through [0, count) in the given direction, as the cycle buttons do.
  int32_t cycle(int32_t value, int32_t count, int32_t back, int32_t ability) const;
  FcCntrlPnl* attachToPlot();
  FcCntrlPnl* copyFromConfig();
  FcCntrlPnl* showButtonStates();
  FcCntrlPnl* getZInput(int which);
  void watchFields(bool on);
  FcCntrlPnl* hiliteFromValue();

  FcPlotVwCfg* working_ = nullptr;
  Timer* cycleTimer_ = nullptr;
  Slider* slider_ = nullptr;
  LabelValueLabel* valueField_ = nullptr;
  LabelValueLabel* fs1_ = nullptr;
  LabelValueLabel* fs2_ = nullptr;
  LabelValueLabel* widthField_ = nullptr;
  LabelValueLabel* radiusField_ = nullptr;
  std::array<Button*, kButtons> buttons_{};
  rt::Watch<rt::Object> xyCvtr_;
  rt::Watch<rt::Object> zCvtr_;
  rt::Watch<ColorMap> colorMap_;
  double zMax_ = 0, zMin_ = 0;
  int32_t hiliteMode_ = 0;
  int32_t attached_ = 0;
  int32_t xyUnit_ = 0, zUnit_ = 0, xyDecPlaces_ = 0, zDecPlaces_ = 0;
  char xyUnitSTR_[10] = {}, zUnitSTR_[10] = {};
};
