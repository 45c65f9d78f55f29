// The profile plot's control panel: a working copy of the plot's settings that the view reads
// while the panel is open. A column of fields (the y and x full-scale pairs and the three
// inspector read-outs, then the bins or the PSD limit factor for the plots that have one) stands
// over two columns of 14 buttons, or 16 where the plot's kind has analysis switches. "Update"
// redraws with the copy, "Set" writes it into the configuration, "Reset" reloads it. Ranges are
// typed in the plot's display units and kept in the cell's standard units.
#pragma once
#include <cstdint>
#include <vector>

#include "runtime/owners.h"
#include "views/plots/fc_plot_vw_cfg.h"
#include "views/plots/plot_vw.h"
#include "views/std_vw_cfg.h"

class D2PlotVwCfg;
class LabelValue;

// The window configuration of the panel: no fields of its own, no client, no icon.
class D2CntrlPnlCfg : public StdVwCfg {
  TS_OBJECT(D2CntrlPnlCfg)
 public:
  D2CntrlPnlCfg() = default;
  D2CntrlPnlCfg(const D2CntrlPnlCfg&) = default;
  Config* initInterface() override;
  const rt::Class* normalViewClass() override;
  const rt::Class* iconViewClass() override { return nullptr; }
};

class D2CntrlPnl : public PCntrlPnl {
  TS_OBJECT(D2CntrlPnl)
 public:
  // The buttons by index; 14 and 15 are the analysis slots of the 16-button layout.
  enum : int8_t {
    kUpdate,
    kReset,
    kSet,
    kLevel,
    kYTick,
    kYScale,
    kYData,
    kInspect,
    kSuperPV,
    kPlotType,
    kAxesCtl,
    kXTick,
    kXScale,
    kXData,
    kSlot14,
    kSlot15
  };
  D2CntrlPnl() = default;
  explicit D2CntrlPnl(rt::ArchiveInit a) : PCntrlPnl(a) {}

  // ---- creation and binding
  StdVw* createLayers() override;
  // The first reset, sent when the plot hands over its configuration, binds and builds the panel.
  PCntrlPnl* reset() override;
  D2CntrlPnl* createPanelButtons();
  virtual D2CntrlPnl* initLayers();
  D2CntrlPnl* initLayers2();
  // The settings the view reads (the same operations as the configuration's).
  D2PlotVwCfg* working() const { return working_; }
  int32_t buttonCount() const { return int32_t(buttons_.size()); }
  Button* button(int i) const { return i >= 0 && size_t(i) < buttons_.size() ? buttons_[size_t(i)] : nullptr; }
  // Whether the button sits in the panel's layout.
  bool placed(int i) const;
  LabelValueLabel* yFirstField() const { return yFirst_; }
  LabelValueLabel* ySecondField() const { return ySecond_; }
  LabelValueLabel* xFirstField() const { return xFirst_; }
  LabelValueLabel* xSecondField() const { return xSecond_; }
  LabelValueLabel* yReadout() const { return yReadout_; }
  LabelValueLabel* xReadout() const { return xReadout_; }
  LabelValueLabel* angleReadout() const { return angleReadout_; }
  LabelValue* binsField() const { return binsField_; }
  LabelValue* limitFactorField() const { return limitField_; }

  // ---- settings
  static const char* inspectModeName(int32_t v);
  static const char* plotTypeName(int32_t v);
  static const char* axisTickTypeName(int32_t axis, int32_t v);
  static const char* axisScaleTypeName(int32_t axis, int32_t v);
  static const char* axisDataTypeName(int32_t axis, int32_t v);
  int32_t inspectMode() const;
  D2CntrlPnl* inspectMode(int32_t v);
  int32_t plotType() const;
  D2CntrlPnl* plotType(int32_t v);
  int32_t superPV() const;
  D2CntrlPnl* superPV(int32_t v);
  int32_t axesCtl() const { return axesCtl_; }
  D2CntrlPnl* axesCtl(int32_t v);
  int32_t axisTickType(int32_t axis) const;
  D2CntrlPnl* axisTickType(int32_t axis, int32_t v);
  int32_t axisScaleType(int32_t axis) const;
  D2CntrlPnl* axisScaleType(int32_t axis, int32_t v);
  int32_t axisDataType(int32_t axis) const;
  D2CntrlPnl* axisDataType(int32_t axis, int32_t v);
  fsValsInfo* yFsVals();
  fsValsInfo* xFsVals();
  fsEntry* llFsVal();
  const fsEntry& binsEntry() const { return binsEntry_; }

  // ---- buttons
  D2CntrlPnl* userPushed(Button* b);
  D2CntrlPnl* update();
  D2CntrlPnl* userReset();
  virtual D2CntrlPnl* saveChanges();
  D2CntrlPnl* levelData();
  D2CntrlPnl* toggleSuperPV();
  D2CntrlPnl* toggleAxesCtl();
  // Direction 0 steps up, 1 down; a held button repeats every half second with auto-repeat on.
  D2CntrlPnl* changeInspectMode(int32_t down);
  D2CntrlPnl* changePlotType(int32_t down);
  D2CntrlPnl* changeAxisTickType(int32_t axis, int32_t down);
  D2CntrlPnl* changeAxisScaleType(int32_t axis, int32_t down);
  D2CntrlPnl* changeAxisDataType(int32_t axis, int32_t down);
  D2CntrlPnl* flagState(rt::Sel which);
  D2CntrlPnl* changeInspectModeUp() { return changeInspectMode(0); }
  D2CntrlPnl* changeInspectModeDown() { return changeInspectMode(1); }
  D2CntrlPnl* changePlotTypeUp() { return changePlotType(0); }
  D2CntrlPnl* changePlotTypeDown() { return changePlotType(1); }
  D2CntrlPnl* changeXAxisTickTypeUp() { return changeAxisTickType(1, 0); }
  D2CntrlPnl* changeXAxisTickTypeDown() { return changeAxisTickType(1, 1); }
  D2CntrlPnl* changeYAxisTickTypeUp() { return changeAxisTickType(2, 0); }
  D2CntrlPnl* changeYAxisTickTypeDown() { return changeAxisTickType(2, 1); }
  D2CntrlPnl* changeXAxisDataTypeUp() { return changeAxisDataType(1, 0); }
  D2CntrlPnl* changeXAxisDataTypeDown() { return changeAxisDataType(1, 1); }
  D2CntrlPnl* changeYAxisDataTypeUp() { return changeAxisDataType(2, 0); }
  D2CntrlPnl* changeYAxisDataTypeDown() { return changeAxisDataType(2, 1); }
  D2CntrlPnl* changeXAxisScaleTypeUp();
  D2CntrlPnl* changeXAxisScaleTypeDown();
  D2CntrlPnl* changeYAxisScaleTypeUp();
  D2CntrlPnl* changeYAxisScaleTypeDown();
  D2CntrlPnl* gaussFitState() { return flagState(rt::sel<"gaussFitState">); }
  D2CntrlPnl* distrCurveState() { return flagState(rt::sel<"distrCurveState">); }
  D2CntrlPnl* psdLimitState() { return flagState(rt::sel<"psdLimitState">); }
  D2CntrlPnl* fitLineState() { return flagState(rt::sel<"fitLineState">); }
  D2CntrlPnl* splineBGState() { return flagState(rt::sel<"splineBGState">); }
  D2CntrlPnl* autoFreqState();

  // ---- units and fields
  D2CntrlPnl* xUnit(int32_t u) { return xUnit_ = u, this; }
  D2CntrlPnl* yUnit(int32_t u) { return yUnit_ = u, this; }
  D2CntrlPnl* xDecPlaces(int32_t n) { return xDecPlaces_ = n > 0 ? n : 0, this; }
  D2CntrlPnl* yDecPlaces(int32_t n) { return yDecPlaces_ = n > 0 ? n : 0, this; }
  int32_t xDecPlaces() const { return xDecPlaces_; }
  int32_t yDecPlaces() const { return yDecPlaces_; }
  D2CntrlPnl* xUnitSTR(const char* t);
  D2CntrlPnl* yUnitSTR(const char* t);
  D2CntrlPnl* angUnitSTR(const char* t);
  D2CntrlPnl* updateXFsCntrls() { return updateFsCntrls(1); }
  D2CntrlPnl* updateYFsCntrls() { return updateFsCntrls(2); }
  D2CntrlPnl* inspectorValSTRs(const char* x, const char* y, const char* angle);
  D2CntrlPnl* clearAll();
  int32_t numOfBins() const;
  D2CntrlPnl* numOfBins(double x);
  // 1 when the user's range of the axis was applied to [*min, *max], else 0.
  int32_t setMinMax(int32_t axis, double* min, double* max);
  // In place between the display unit and the standard one (toStandard 1) or back: 1 on
  // success or without a converter, 0 when the conversion gave no value.
  int32_t yCnvrt(double* v, int32_t toStandard) { return cnvrt(2, v, toStandard); }
  int32_t xCnvrt(double* v, int32_t toStandard) { return cnvrt(1, v, toStandard); }
  D2CntrlPnl* yFmtAndDisp(double v, LabelValueLabel* f);
  D2CntrlPnl* xFmtAndDisp(double v, LabelValueLabel* f);
  D2CntrlPnl* getYInputUpper() { return getInput(2, 0); }
  D2CntrlPnl* getYInputLower() { return getInput(2, 1); }
  D2CntrlPnl* getXInputUpper() { return getInput(1, 0); }
  D2CntrlPnl* getXInputLower() { return getInput(1, 1); }
  D2CntrlPnl* changeYFSPair() { return changeFSPair(2); }
  D2CntrlPnl* changeXFSPair() { return changeFSPair(1); }
  D2CntrlPnl* calcAutoFreq();
  // "scaleDataToType::": the value on the axis's scale (its logarithm on a log axis, none for a
  // value too small to have one); "scaleDataToLinear::" back.
  virtual double scaleDataToType(double v, int32_t axis) const;
  double scaleDataToLinear(double v, int32_t axis) const;

  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

 protected:
  rt::Object* plotCell() const;
  bool sixteen() const;
  bool diagnosticsPsd() const;
  bool histogram() const;
  bool sliceOfPhase() const;
  D2CntrlPnl* bind();
  // Places the column of fields and the two columns of buttons (the slots where shown).
  void placeControls(const std::vector<int>& left, const std::vector<int>& right, Layer* extraField);
  void setButton(int i, const char* text, int kind, rt::Sel left, rt::Sel right, int delay);
  void latchTo(int i, int32_t on);
  void showBins();
  void showLimitFactor();
  void relabelReadouts();
  // The two range fields of an axis in the "%g" form that a scale change shows.
  void showScaled(int32_t axis);
  virtual D2CntrlPnl* updateFsCntrls(int32_t axis);
  D2CntrlPnl* getInput(int32_t axis, int which);
  virtual D2CntrlPnl* changeFSPair(int32_t axis);
  int32_t cnvrt(int32_t axis, double* v, int32_t toStandard);
  void watch(bool on);
  void forgetControls(rt::Object* freed);

  D2PlotVwCfg* working_ = nullptr;
  std::vector<Button*> buttons_;
  std::vector<bool> placed_;
  Timer* cycleTimer_ = nullptr;
  LabelValueLabel *yFirst_ = nullptr, *ySecond_ = nullptr, *xFirst_ = nullptr, *xSecond_ = nullptr;
  LabelValueLabel *yReadout_ = nullptr, *xReadout_ = nullptr, *angleReadout_ = nullptr;
  LabelValue* binsField_ = nullptr;
  LabelValue* limitField_ = nullptr;
  rt::Watch<rt::Object> yCvtr_;
  rt::Watch<rt::Object> xCvtr_;
  fsEntry binsEntry_{0, 0};
  int32_t axesCtl_ = 0;
  int32_t bound_ = 0;
  int32_t xUnit_ = 0, yUnit_ = 0, xDecPlaces_ = 0, yDecPlaces_ = 0;
};
