/*
 * Runs the control panel of a profile plot as an editor of a private copy of the plot's
 * configuration. The first reset binds the panel: it copies the configuration, builds the buttons
 * for the kind of plot cell and fills the fields. Later resets reload the copy, and saveChanges
 * writes it back. Button actions and typed fields change the copy, and the button actions announce
 * themselves with a notice to dependents. Range values are held in the cell's standard units and
 * converted to display units when shown or typed. While the panel handles or builds its own
 * fields, fieldNotices_ keeps it from hearing itself.
 */
#include "views/plots/profile_cntrl_pnl.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "analysis/kernels/log_axis.h"
#include "model/startup/startup_options.h"
#include "plot_cells/distr_plot_cells.h"
#include "plot_cells/hist_plot_cells.h"
#include "plot_cells/plot_data_cells.h"
#include "plot_cells/spectrum_plot_cells.h"
#include "results/unit_converters/un_cvtr.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/controls/num_edit.h"
#include "toolkit/events/timer.h"
#include "views/plots/profile_plot_vw_cfg.h"

TS_CLASS(D2CntrlPnlCfg, StdVwCfg, TS_STD_VW_CFG_DESC, rt::Archivable::yes, TS_FIELDS());

// The buttons call their actions by selector, so a selector given to setButton has to appear in
// this table under the same spelling. The colons count the arguments, which is how the reading and
// the writing overload of one name are told apart: "axisTickType:" takes the axis alone,
// "axisTickType::" the axis and the new value.
TS_CLASS(D2CntrlPnl, PCntrlPnl, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(), TS_OP("update", update), TS_OP("working", working),
         TS_OP("userReset", userReset), TS_OP("saveChanges", saveChanges), TS_OP("levelData", levelData),
         TS_OP("userPushed:", userPushed), TS_OP("toggleSuperPV", toggleSuperPV), TS_OP("toggleAxesCtl", toggleAxesCtl),
         TS_OP("changeInspectModeUp", changeInspectModeUp), TS_OP("changeInspectModeDown", changeInspectModeDown),
         TS_OP("changePlotTypeUp", changePlotTypeUp), TS_OP("changePlotTypeDown", changePlotTypeDown),
         TS_OP("changeXAxisTickTypeUp", changeXAxisTickTypeUp), TS_OP("changeXAxisTickTypeDown", changeXAxisTickTypeDown),
         TS_OP("changeYAxisTickTypeUp", changeYAxisTickTypeUp), TS_OP("changeYAxisTickTypeDown", changeYAxisTickTypeDown),
         TS_OP("changeXAxisScaleTypeUp", changeXAxisScaleTypeUp),
         TS_OP("changeXAxisScaleTypeDown", changeXAxisScaleTypeDown),
         TS_OP("changeYAxisScaleTypeUp", changeYAxisScaleTypeUp),
         TS_OP("changeYAxisScaleTypeDown", changeYAxisScaleTypeDown),
         TS_OP("changeXAxisDataTypeUp", changeXAxisDataTypeUp), TS_OP("changeXAxisDataTypeDown", changeXAxisDataTypeDown),
         TS_OP("changeYAxisDataTypeUp", changeYAxisDataTypeUp), TS_OP("changeYAxisDataTypeDown", changeYAxisDataTypeDown),
         TS_OP("gaussFitState", gaussFitState), TS_OP("distrCurveState", distrCurveState),
         TS_OP("psdLimitState", psdLimitState), TS_OP("fitLineState", fitLineState),
         TS_OP("splineBGState", splineBGState), TS_OP("autoFreqState", autoFreqState), TS_OP("xUnit:", xUnit),
         TS_OP("yUnit:", yUnit), TS_OP("xDecPlaces:", xDecPlaces), TS_OP("yDecPlaces:", yDecPlaces),
         TS_OP("xUnitSTR:", xUnitSTR), TS_OP("yUnitSTR:", yUnitSTR), TS_OP("angUnitSTR:", angUnitSTR),
         TS_OP("updateXFsCntrls", updateXFsCntrls), TS_OP("updateYFsCntrls", updateYFsCntrls),
         TS_OP("inspectorValSTRs:::", inspectorValSTRs), TS_OP("clearAll", clearAll), TS_OP("numOfBins", numOfBins),
         TS_OP("numOfBins:", numOfBins), TS_OP("getYInputUpper", getYInputUpper),
         TS_OP("getYInputLower", getYInputLower), TS_OP("getXInputUpper", getXInputUpper),
         TS_OP("getXInputLower", getXInputLower), TS_OP("changeYFSPair", changeYFSPair),
         TS_OP("changeXFSPair", changeXFSPair), TS_OP("calcAutoFreq", calcAutoFreq),
         TS_OP("scaleDataToType::", scaleDataToType), TS_OP("scaleDataToLinear::", scaleDataToLinear),
         TS_OP("inspectMode", inspectMode), TS_OP("inspectMode:", inspectMode), TS_OP("plotType", plotType),
         TS_OP("plotType:", plotType), TS_OP("superPV", superPV), TS_OP("superPV:", superPV),
         TS_OP("axesCtl", axesCtl), TS_OP("axesCtl:", axesCtl), TS_OP("axisTickType:", axisTickType),
         TS_OP("axisTickType::", axisTickType), TS_OP("axisScaleType:", axisScaleType),
         TS_OP("axisScaleType::", axisScaleType), TS_OP("axisDataType:", axisDataType),
         TS_OP("axisDataType::", axisDataType), TS_OP("createPanelButtons", createPanelButtons),
         TS_OP("initLayers", initLayers), TS_OP("initLayers2", initLayers2));

namespace {

// Placeholder labels as wide as real ones (" yPos: " also has seven characters), so a field made
// before its label and unit are known already has room for them.
constexpr const char* kBlank7 = "       ";
constexpr const char* kBlank6 = "      ";
constexpr const char* kInspectNames[] = {"Inspect Off", "Inspector 1", "Inspector 2", "Calipers"};
constexpr const char* kPlotTypeNames[] = {"Trace", "Scatter", "Bar", "Step"};
constexpr const char* kTickNames[2][5] = {{"X Ticks 1 ", "X Ticks 2 ", "X Ticks 3 ", "X Ticks 4 ", "X Ticks 5 "},
                                          {"Y Ticks 1 ", "Y Ticks 2 ", "Y Ticks 3 ", "Y Ticks 4 ", "Y Ticks 5 "}};
constexpr const char* kScaleNames[2][4] = {{"X Linear  ", "X Log 10  ", "X Log e   ", "X Log 2   "},
                                           {"Y Linear  ", "Y Log 10  ", "Y Log e   ", "Y Log 2   "}};
constexpr const char* kDataNames[2][3] = {{"X Absolute", "X Min Rel ", "X Max Rel "},
                                          {"Y Absolute", "Y Min Rel ", "Y Max Rel "}};
// The left labels of an axis's two range fields by full-scale mode.
constexpr const char* kFsLabels[2][4][2] = {
    {{" xMax: ", " xMin: "}, {" xCtr: ", " xRng: "}, {" xMax: ", " xRng: "}, {" xMin: ", " xRng: "}},
    {{" yMax: ", " yMin: "}, {" yCtr: ", " yRng: "}, {" yMax: ", " yRng: "}, {" yMin: ", " yRng: "}}};

// Turns an axis number into a row of the name tables: 1 is x and gives row 0, any other number
// counts as y and gives row 1.
int ax(int32_t axis) { return axis == 1 ? 0 : 1; }

template <size_t N>
const char* name_of(const char* const (&names)[N], int32_t v) {
  // A value from a configuration may lie outside the table; it then gets an empty name instead of
  // a read past the end.
  return v >= 0 && size_t(v) < N ? names[v] : "";
}

// Tests by class name, so a null object and a name that is not registered both answer false rather
// than fail.
bool is_kind(const rt::Object* o, const char* cls) {
  const rt::Class* c = rt::class_named(cls);
  return o && c && o->isKindOf(c);
}

// Makes a number field with a label before it and a unit after it. An empty entry is allowed
// because a blank range field stands for a bound that is not set.
LabelValueLabel* range_field(bool editable) {
  NumEdit* e = NumEdit::create(NumEdit::staticClass());
  e->maxValueSize(9);
  e->noEntryOK(1);
  LabelValueLabel* f = LabelValueLabel::createInterfaceForLabel1Label2(e, kBlank7, kBlank6);
  if (!editable) f->disableEditing();
  return f;
}

// Both limits belong to the permitted range. The last argument says whether the field may be left
// empty: the bin count may, the limit factor may not.
LabelValue* number_field(const char* caption, const char* format, double lo, double hi, int32_t empty) {
  NumEdit* e = NumEdit::create(NumEdit::staticClass());
  e->formatSTR(format);
  e->minIncludeMaxInclude(lo, 1, hi, 1);
  e->noEntryOK(empty);
  e->maxValueSize(9);
  return LabelValue::createInterfaceForLabelSTR(e, caption);
}

}  // namespace

// ---- the window configuration

Config* D2CntrlPnlCfg::initInterface() {
  StdVwCfg::initInterface();
  titleSTR("Profile Plot");
  iconized(1);
  sharedWhenAttached(1);
  return this;
}

const rt::Class* D2CntrlPnlCfg::normalViewClass() { return rt::class_named("D2CntrlPnl"); }

// ---- creation

StdVw* D2CntrlPnl::createLayers() {
  PCntrlPnl::createLayers();
  Layer* app = applicationLayer();
  // A second call stops here, since yFirst_ shows that the fields exist; making them again would
  // lose the first set.
  if (!app || yFirst_) return this;
  for (LabelValueLabel** f : {&yFirst_, &ySecond_, &xFirst_, &xSecond_}) *f = range_field(true);
  for (LabelValueLabel** f : {&yReadout_, &xReadout_, &angleReadout_}) *f = range_field(false);
  // These two fields are made for any kind of plot but not attached here. placeControls attaches
  // the one the plot uses; one that stays unattached has no back layer and is freed by terminate.
  binsField_ = number_field(" nBins:", "%-3.0f", 1, HUGE_VAL, 1);
  limitField_ = number_field("Limit Factor:", "%-3.5f", 0, 10000, 0);
  for (LabelValueLabel* f : {yFirst_, ySecond_, xFirst_, xSecond_, yReadout_, xReadout_, angleReadout_}) f->attachTo(app);
  fieldNotices_ = 1;
  return this;
}

rt::Object* D2CntrlPnl::plotCell() const { return plotConfig_ ? plotConfig_->client() : nullptr; }

// The power spectrum's two extra buttons and its limit field depend on a startup setting, so the
// kind of the cell alone does not decide.
bool D2CntrlPnl::diagnosticsPsd() const {
  return startupSettings.diagnosticsEnabled && is_kind(plotCell(), "PwrSpDenPlot1DC");
}
bool D2CntrlPnl::histogram() const { return is_kind(plotCell(), "HistPlotDC") || is_kind(plotCell(), "HistPlot1DC"); }
// The slice itself does not tell what it was cut from, so its parent cell is asked. The check for
// DataCell has to come before the cast.
bool D2CntrlPnl::sliceOfPhase() const {
  rt::Object* k = plotCell();
  if (!is_kind(k, "SlcPlotDC") || !k->isKindOf(DataCell::staticClass())) return false;
  return is_kind(static_cast<DataCell*>(k)->parent(), "PhSlcDC");
}
// Kinds of cell that get two more buttons. A power spectrum counts here even with diagnostics off:
// its buttons 14 and 15 are then made but stay unplaced, and latchTo passes over them.
bool D2CntrlPnl::sixteen() const {
  rt::Object* k = plotCell();
  return histogram() || is_kind(k, "PwrSpDenPlot1DC") || is_kind(k, "MatProbPlotDC") || sliceOfPhase();
}

// True once placeControls has put the button into the window; an index outside the current button
// set is simply not placed.
bool D2CntrlPnl::placed(int i) const { return i >= 0 && size_t(i) < placed_.size() && placed_[size_t(i)]; }

D2CntrlPnl* D2CntrlPnl::createPanelButtons() {
  const size_t n = sixteen() ? 16 : 14;
  buttons_.assign(n, nullptr);
  placed_.assign(n, false);
  for (Button*& b : buttons_) b = Button::str(DialogButton::staticClass(), "");
  if (!cycleTimer_) cycleTimer_ = Timer::create(Timer::staticClass());
  // Notices are ignored while the controls are built and placed, so that a notice from a
  // half-built panel is not taken for user input.
  fieldNotices_ = 0;
  if (n == 16)
    initLayers2();
  else
    initLayers();
  fieldNotices_ = 1;
  return this;
}

// kind: 0 push, 1 cycle, 2 toggle, 3 latch.
void D2CntrlPnl::setButton(int i, const char* text, int kind, rt::Sel left, rt::Sel right, int delay) {
  // With only 14 buttons, the indices 14 and 15 yield no button and the call does nothing.
  Button* b = button(i);
  if (!b) return;
  b->client(this);
  // The kinds exclude each other: push and cycle buttons clear both sticky behaviours, a toggle or
  // latch button sets its own.
  if (kind < 2) b->toggleButton(0)->latchButton(0);
  if (kind == 3) b->latchButton(1);
  if (kind == 2) b->toggleButton(1);
  b->strs(text);
  b->leftButtonAction(left);
  b->rightButtonAction(right);
  // A cycle button steps up on the left mouse button and down on the right, so the middle one has
  // no direction and is ignored. For the other kinds it acts like the left.
  b->middleButtonAction(kind == 1 ? rt::Sel(rt::sel<"ignore">) : left);
  // A cycle button steps while it is held, so its press is not followed to the release.
  if (kind == 1) b->waitWhileMouseButtonDown(0);
  b->useDelay(delay);
}

D2CntrlPnl* D2CntrlPnl::initLayers() {
  struct Row {
    const char* text;
    int kind;
    rt::Sel left, right;
    int delay;
  };
  // The position of a row is the index of its button, and the rest of the panel finds buttons by
  // that index, so rows must not be reordered on their own.
  const Row rows[14] = {
      {"Update", 0, rt::sel<"update">, rt::sel<"update">, 1},
      {"Reset", 0, rt::sel<"userReset">, rt::sel<"userReset">, 1},
      {"Set", 0, rt::sel<"saveChanges">, rt::sel<"saveChanges">, 1},
      {"Level", 0, rt::sel<"levelData">, rt::sel<"levelData">, 1},
      {kTickNames[1][0], 1, rt::sel<"changeYAxisTickTypeUp">, rt::sel<"changeYAxisTickTypeDown">, 0},
      {kScaleNames[1][0], 1, rt::sel<"changeYAxisScaleTypeUp">, rt::sel<"changeYAxisScaleTypeDown">, 0},
      {kDataNames[1][0], 1, rt::sel<"changeYAxisDataTypeUp">, rt::sel<"changeYAxisDataTypeDown">, 0},
      {kInspectNames[0], 1, rt::sel<"changeInspectModeUp">, rt::sel<"changeInspectModeDown">, 0},
      {"Prof PV", 2, rt::sel<"toggleSuperPV">, rt::sel<"toggleSuperPV">, 0},
      {kPlotTypeNames[0], 1, rt::sel<"changePlotTypeUp">, rt::sel<"changePlotTypeDown">, 0},
      {"AxesCtlOff", 2, rt::sel<"toggleAxesCtl">, rt::sel<"toggleAxesCtl">, 1},
      {kTickNames[0][0], 1, rt::sel<"changeXAxisTickTypeUp">, rt::sel<"changeXAxisTickTypeDown">, 0},
      {kScaleNames[0][0], 1, rt::sel<"changeXAxisScaleTypeUp">, rt::sel<"changeXAxisScaleTypeDown">, 0},
      {kDataNames[0][0], 1, rt::sel<"changeXAxisDataTypeUp">, rt::sel<"changeXAxisDataTypeDown">, 0},
  };
  for (int i = 0; i < 14; ++i) setButton(i, rows[i].text, rows[i].kind, rows[i].left, rows[i].right, rows[i].delay);
  // Second texts for the two toggle buttons, shown in their other state.
  button(kSuperPV)->str2("Map PV");
  button(kAxesCtl)->str2("AxesCtl On");
  // With 16 buttons the placing is left to initLayers2, which calls this method first and then
  // works the two extra buttons into the columns.
  if (buttons_.size() == 14) placeControls({0, 1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12, 13}, nullptr);
  return this;
}

// Adds the two buttons that depend on the kind of cell to the common 14, and picks the one extra
// field that belongs with them.
D2CntrlPnl* D2CntrlPnl::initLayers2() {
  initLayers();
  rt::Object* k = plotCell();
  struct Slot {
    const char* text;
    bool latch;
    rt::Sel action;
  };
  const rt::Sel ignore = rt::sel<"ignore">;
  // A slot the cell has no use for stays a blank button whose action is ignored, which keeps the
  // two columns equally long.
  Slot s14{"", false, ignore}, s15{"", false, ignore};
  bool shown = true;
  Layer* extra = nullptr;
  if (is_kind(k, "PwrSpDenPlot1DC")) {
    // Without diagnostics the two slots are neither set up nor put into a column, and the limit
    // field stays out of the window.
    shown = startupSettings.diagnosticsEnabled != 0;
    s15 = {"AutoFreq", true, rt::sel<"autoFreqState">};
    s14 = {"PSD Limit", true, rt::sel<"psdLimitState">};
    if (shown) extra = limitField_;
  } else if (is_kind(k, "HistPlotDC")) {
    s14 = {"Gauss Fit", true, rt::sel<"gaussFitState">};
    s15 = {"Dstr Curve", true, rt::sel<"distrCurveState">};
  } else if (is_kind(k, "MatProbPlotDC")) {
    s14 = {"Fit Line", true, rt::sel<"fitLineState">};
  } else {
    s15 = {"Spline BG", true, rt::sel<"splineBGState">};
  }
  if (histogram()) extra = binsField_;
  if (shown) {
    const Slot* slots[2] = {&s14, &s15};
    for (int i = 0; i < 2; ++i) {
      const Slot& s = *slots[i];
      // Slot i becomes button kSlot14 + i. A slot with a function latches (kind 3); a blank one is
      // a plain push button (kind 0).
      setButton(kSlot14 + i, s.text, s.latch ? 3 : 0, s.action, s.action, 0);
    }
  }
  // The power spectrum's left slot holds button 15 (AutoFreq), its right slot button 14; the
  // other kinds have 14 on the left.
  const bool psd = is_kind(k, "PwrSpDenPlot1DC");
  // The extra pair goes in as the fourth row, above Level and AxesCtl. The axis buttons 4 to 6 and
  // 11 to 13 must stay the last three rows, because the panel hides them by ending above them.
  std::vector<int> left{0, 1, 2}, right{7, 8, 9};
  if (shown) {
    left.push_back(psd ? kSlot15 : kSlot14);
    right.push_back(psd ? kSlot14 : kSlot15);
  }
  for (int i : {3, 4, 5, 6}) left.push_back(i);
  for (int i : {10, 11, 12, 13}) right.push_back(i);
  placeControls(left, right, extra);
  return this;
}

// Lays out the window from the top: the fields centred one below the other, then two columns of
// buttons. The y readout sets the widths, so it has to exist.
void D2CntrlPnl::placeControls(const std::vector<int>& left, const std::vector<int>& right, Layer* extra) {
  Layer* app = applicationLayer();
  if (!app || !yReadout_) return;
  const int w = yReadout_->width();
  for (Button* b : buttons_) {
    // Half the readout's width less 2 for the border, so that two columns fit under a field: a
    // readout 200 wide gives buttons 98 wide.
    b->extent(pt_make(int16_t(w / 2 - 2), 25));
    b->borderWidth(2);
  }
  borderWidth(3);
  // The 6 makes room for the border of 3 on the left and on the right.
  extent(pt_make(int16_t(yReadout_->outsideWidth() + 6), pt_y(extent())));
  format();
  if (extra == binsField_) {
    binsField_->extent(pt_make(int16_t(angleReadout_->outsideWidth() - 4), 25));
  } else if (extra == limitField_) {
    limitField_->extent(pt_make(249, 25));
  }
  // The extra field is attached only now, so the window owns it from here on and terminate no
  // longer frees it.
  if (extra) {
    auto* f = static_cast<LabelValue*>(extra);
    f->borderWidth(2);
    f->looks3D(1);
    f->attachTo(app);
  }
  const int cx = app->centerX();
  int y = app->top();
  // Each control starts where the one before it ends. The extra field comes last and is skipped
  // when there is none.
  for (Layer* l : {static_cast<Layer*>(yFirst_), static_cast<Layer*>(ySecond_), static_cast<Layer*>(xFirst_),
                   static_cast<Layer*>(xSecond_), static_cast<Layer*>(yReadout_), static_cast<Layer*>(xReadout_),
                   static_cast<Layer*>(angleReadout_), extra}) {
    if (!l) continue;
    l->outsideOrigin(pt_make(int16_t(cx - l->outsideWidth() / 2), int16_t(y)));
    y = l->adjacentBottom();
  }
  // The column centres lie half a button to either side of the middle, so the columns meet there:
  // buttons 124 wide are centred at cx - 62 and cx + 62.
  const int half = buttons_[0]->outsideWidth() / 2;
  const std::vector<int>* columns[2] = {&left, &right};
  for (int col = 0; col < 2; ++col) {
    // Both columns start at the same height below the fields, which keeps their rows level.
    int by = y;
    for (int i : *columns[col]) {
      Button* b = buttons_[size_t(i)];
      b->attachTo(app);
      // Marks the button as usable for latchTo, which must not latch a button that is not in the
      // window.
      placed_[size_t(i)] = true;
      b->outsideOrigin(pt_make(int16_t(cx + (col ? half : -half) - b->outsideWidth() / 2), int16_t(by)));
      by = b->adjacentBottom();
    }
  }
  // The window ends just below the AxesCtl button. The three rows of axis buttons are placed but
  // lie beyond its lower edge until toggleAxesCtl makes it taller.
  extent(pt_make(pt_x(extent()), int16_t(buttons_[kAxesCtl]->adjacentBottom() - top())));
  format();
}

// ---- binding, reset, set

D2CntrlPnl* D2CntrlPnl::bind() {
  // Has to be set before the reset below: reset calls bind as long as the panel is unbound, so the
  // two would otherwise call each other without end.
  bound_ = 1;
  if (working_) working_->free();
  working_ = nullptr;
  if (plotConfig_ && plotConfig_->isKindOf(D2PlotVwCfg::staticClass())) {
    working_ = static_cast<D2PlotVwCfg*>(plotConfig_->copy());
    // The working copy is no configuration of the window tree: it follows nobody.
    if (working_ && working_->client()) working_->client()->removeDependent(working_);
    // The toggles start off, and so do the settings they show.
    if (working_) working_->superPV(0);
  }
  // The buttons have to exist before reset, which writes the names of the current settings on
  // them.
  createPanelButtons();
  rt::Object* k = plotCell();
  // The choice between profile and map PV is offered for slice plots only. Levelling likewise
  // needs a cell that says it can level.
  if (!is_kind(k, "SlcPlotDC")) button(kSuperPV)->deactivate();
  if (!k || !k->isKindOf(D2PlotDC::staticClass()) || static_cast<D2PlotDC*>(k)->canLevel() == 0)
    button(kLevel)->deactivate();
  // The converters are fetched before reset because reset already shows the ranges in display
  // units; without them the numbers would appear unconverted.
  if (k && k->isKindOf(D2PlotDC::staticClass())) {
    yCvtr_ = static_cast<D2PlotDC*>(k)->yUnitsConverter();
    xCvtr_ = static_cast<D2PlotDC*>(k)->xUnitsConverter();
  }
  reset();
  // The state of the axis buttons is taken over here and not in reset, so a later reset leaves the
  // panel opened or closed as the user has it.
  if (auto* c = static_cast<D2PlotVwCfg*>(plotConfig_); c && working_) axesCtl(c->axesCtl());
  // Watching starts after the first filling, so the fields' notices reach the panel only from here
  // on.
  watch(true);
  return this;
}

// Adds or removes the panel as a dependent of both converters and the fields. Buttons are left out
// because they call the panel directly as their client.
void D2CntrlPnl::watch(bool on) {
  for (rt::Object* o : {yCvtr_.get(), xCvtr_.get(), static_cast<rt::Object*>(yFirst_), static_cast<rt::Object*>(ySecond_),
                        static_cast<rt::Object*>(xFirst_), static_cast<rt::Object*>(xSecond_),
                        static_cast<rt::Object*>(yReadout_), static_cast<rt::Object*>(xReadout_),
                        static_cast<rt::Object*>(angleReadout_), static_cast<rt::Object*>(limitField_),
                        static_cast<rt::Object*>(binsField_)}) {
    if (!o) continue;
    if (on)
      o->addDependent(this);
    else
      o->removeDependent(this);
  }
}

// Brings a latch button into line with a flag. Only 1 counts as on, and a button already in the
// wanted state is left alone.
void D2CntrlPnl::latchTo(int i, int32_t on) {
  Button* b = button(i);
  if (!b || !placed(i)) return;
  if (on == 1 && !b->latched()) b->latch();
  if (on != 1 && b->latched()) b->unlatch();
}

void D2CntrlPnl::showBins() {
  if (!binsField_ || !binsField_->value()) return;
  // The text stays empty while no count is set, so the field is blank rather than showing 0.
  char t[32] = "";
  if (binsEntry_.set) std::snprintf(t, sizeof t, "%-3.0f", binsEntry_.value);
  writeField(binsField_, t);
}

void D2CntrlPnl::showLimitFactor() {
  if (!limitField_ || !limitField_->value() || !working_) return;
  char t[48];
  std::snprintf(t, sizeof t, "%-3.5f", working_->llFsVal()->value);
  writeField(limitField_, t);
}

// Loads the configuration into the working copy and shows it. The first call with a configuration
// goes through bind, which calls back here once the copy and the buttons exist.
PCntrlPnl* D2CntrlPnl::reset() {
  if (!bound_ && plotConfig_) return bind();
  if (!working_ || !plotConfig_ || !plotConfig_->isKindOf(D2PlotVwCfg::staticClass())) return this;
  auto* c = static_cast<D2PlotVwCfg*>(plotConfig_);
  // The ranges are copied first because the field updates below read them from the working copy.
  working_->yFsVals(*c->yFsVals())->xFsVals(*c->xFsVals())->llFsVal(*c->llFsVal());
  updateYFsCntrls();
  updateXFsCntrls();
  showLimitFactor();
  superPV(c->superPV());
  inspectMode(c->inspectMode());
  plotType(c->plotType());
  // axisScaleType also rewrites both range fields of its axis in general number format, so the
  // numbers seen after a reset are those and not the ones written above; the field labels from
  // above remain.
  for (int32_t axis : {1, 2}) {
    axisTickType(axis, c->axisTickType(axis));
    axisScaleType(axis, c->axisScaleType(axis));
    axisDataType(axis, c->axisDataType(axis));
  }
  rt::Object* k = plotCell();
  // Only flags that have a button for this kind of cell are reloaded. The others keep the value
  // they got when the working copy was made.
  if (diagnosticsPsd()) {
    working_->psdLimit(c->psdLimit())->autoFreq(c->autoFreq());
    latchTo(kSlot14, working_->psdLimit());
    latchTo(kSlot15, working_->autoFreq());
  } else if (sliceOfPhase()) {
    working_->splineBG(c->splineBG());
    latchTo(kSlot15, working_->splineBG());
  } else if (is_kind(k, "MatProbPlotDC")) {
    working_->fitLine(c->fitLine());
    latchTo(kSlot14, working_->fitLine());
  } else if (is_kind(k, "HistPlotDC")) {
    working_->distrCurve(c->distrCurve())->gaussFit(c->gaussFit());
    latchTo(kSlot15, working_->distrCurve());
    latchTo(kSlot14, working_->gaussFit());
  }
  if (histogram()) {
    const int32_t n = c->numBins();
    // A count below 1 means that none is set: 0 gives a blank field, 25 gives an entry that is set
    // and shows 25.
    binsEntry_ = n < 1 ? fsEntry{0, 0} : fsEntry{1, double(n)};
    working_->numBins(numOfBins());
    showBins();
  }
  return this;
}

// Writes the working copy back to the configuration, including flags that have no button for this
// cell. It sends no notice of its own.
D2CntrlPnl* D2CntrlPnl::saveChanges() {
  if (!working_ || !plotConfig_ || !plotConfig_->isKindOf(D2PlotVwCfg::staticClass())) return this;
  auto* c = static_cast<D2PlotVwCfg*>(plotConfig_);
  D2PlotVwCfg* w = working_;
  c->yFsVals(*w->yFsVals())->xFsVals(*w->xFsVals())->llFsVal(*w->llFsVal());
  c->superPV(w->superPV())->inspectMode(w->inspectMode())->plotType(w->plotType());
  // axesCtl_ is the panel's own state and is not kept in the working copy, so it is taken from the
  // member.
  c->splineBG(w->splineBG())->fitLine(w->fitLine())->axesCtl(axesCtl_);
  for (int32_t axis : {1, 2}) c->axisTickType(axis, w->axisTickType(axis));
  for (int32_t axis : {1, 2}) c->axisScaleType(axis, w->axisScaleType(axis));
  for (int32_t axis : {1, 2}) c->axisDataType(axis, w->axisDataType(axis));
  c->distrCurve(w->distrCurve())->gaussFit(w->gaussFit())->psdLimit(w->psdLimit())->autoFreq(w->autoFreq());
  // An unset bin count is written as 0, which reset reads back as unset.
  c->numBins(numOfBins());
  return this;
}

D2CntrlPnl* D2CntrlPnl::update() {
  // Changes no setting; it only tells dependents that the working copy is to be used.
  changed(rt::sel<"changed">);
  return this;
}

D2CntrlPnl* D2CntrlPnl::userReset() {
  // The old settings have to be back in the copy before the notice goes out, since a dependent may
  // read them at once.
  reset();
  changed(rt::sel<"userReset">);
  return this;
}

D2CntrlPnl* D2CntrlPnl::levelData() {
  // The view does the levelling. When there is no view, or it does not know the message, the
  // button has no effect.
  if (rt::Object* v = plotConfig_ ? plotConfig_->view() : nullptr; v && v->respondsTo(rt::sel<"levelData">))
    v->perform(rt::sel<"levelData">);
  return this;
}

D2CntrlPnl* D2CntrlPnl::userPushed(Button* b) {
  pushed(b);
  return this;
}

// ---- settings

const char* D2CntrlPnl::inspectModeName(int32_t v) { return name_of(kInspectNames, v); }
const char* D2CntrlPnl::plotTypeName(int32_t v) { return name_of(kPlotTypeNames, v); }
const char* D2CntrlPnl::axisTickTypeName(int32_t axis, int32_t v) { return name_of(kTickNames[ax(axis)], v); }
const char* D2CntrlPnl::axisScaleTypeName(int32_t axis, int32_t v) { return name_of(kScaleNames[ax(axis)], v); }
const char* D2CntrlPnl::axisDataTypeName(int32_t axis, int32_t v) { return name_of(kDataNames[ax(axis)], v); }

// These read the working copy, so they give settings that may not be saved yet. Before binding
// there is no copy and the answer is 0, or null for the range pointers below.
int32_t D2CntrlPnl::inspectMode() const { return working_ ? working_->inspectMode() : 0; }
int32_t D2CntrlPnl::plotType() const { return working_ ? working_->plotType() : 0; }
int32_t D2CntrlPnl::superPV() const { return working_ ? working_->superPV() : 0; }
int32_t D2CntrlPnl::axisTickType(int32_t axis) const { return working_ ? working_->axisTickType(axis) : 0; }
int32_t D2CntrlPnl::axisScaleType(int32_t axis) const { return working_ ? working_->axisScaleType(axis) : 0; }
int32_t D2CntrlPnl::axisDataType(int32_t axis) const { return working_ ? working_->axisDataType(axis) : 0; }
fsValsInfo* D2CntrlPnl::yFsVals() { return working_ ? working_->yFsVals() : nullptr; }
fsValsInfo* D2CntrlPnl::xFsVals() { return working_ ? working_->xFsVals() : nullptr; }
fsEntry* D2CntrlPnl::llFsVal() { return working_ ? working_->llFsVal() : nullptr; }

namespace {
void name_on(Button* b, const char* text) {
  if (b) b->strs(text);
}
}  // namespace

D2CntrlPnl* D2CntrlPnl::inspectMode(int32_t v) {
  if (!working_) return this;
  working_->inspectMode(v);
  name_on(button(kInspect), inspectModeName(v));
  // What the readouts mean depends on the inspector, so their labels have to follow the mode.
  relabelReadouts();
  return this;
}

D2CntrlPnl* D2CntrlPnl::plotType(int32_t v) {
  if (!working_) return this;
  working_->plotType(v);
  name_on(button(kPlotType), plotTypeName(v));
  return this;
}

// For setting the value from code. The button is flipped along with it, so the early return for an
// equal value matters: toggling anyway would leave the button showing the opposite. bind starts
// the copy at 0 to match a fresh button.
D2CntrlPnl* D2CntrlPnl::superPV(int32_t v) {
  if (!working_ || v == working_->superPV()) return this;
  if (Button* b = button(kSuperPV)) b->toggle();
  working_->superPV(v);
  return this;
}

D2CntrlPnl* D2CntrlPnl::axesCtl(int32_t v) {
  if (v == axesCtl_) return this;
  // Flips axesCtl_ and resizes the window; the button is then toggled separately, because this
  // change did not come from a press on it.
  toggleAxesCtl();
  if (Button* b = button(kAxesCtl)) b->toggle();
  return this;
}

D2CntrlPnl* D2CntrlPnl::axisTickType(int32_t axis, int32_t v) {
  if (!working_) return this;
  working_->axisTickType(axis, v);
  name_on(button(axis == 1 ? kXTick : kYTick), axisTickTypeName(axis, v));
  return this;
}

D2CntrlPnl* D2CntrlPnl::axisScaleType(int32_t axis, int32_t v) {
  if (!working_) return this;
  working_->axisScaleType(axis, v);
  name_on(button(axis == 1 ? kXScale : kYScale), axisScaleTypeName(axis, v));
  // The range fields of the axis are written anew whenever its scale is set, even to the same
  // value; autoFreqState and setMinMax use that to refresh them.
  showScaled(axis);
  return this;
}

D2CntrlPnl* D2CntrlPnl::axisDataType(int32_t axis, int32_t v) {
  if (!working_) return this;
  working_->axisDataType(axis, v);
  name_on(button(axis == 1 ? kXData : kYData), axisDataTypeName(axis, v));
  return this;
}

// ---- buttons

D2CntrlPnl* D2CntrlPnl::toggleSuperPV() {
  if (!working_) return this;
  // Unlike superPV(v), this runs from the button itself and therefore does not toggle it again.
  working_->superPV(working_->superPV() ? 0 : 1);
  changed(rt::sel<"superPV:">);
  return this;
}

D2CntrlPnl* D2CntrlPnl::toggleAxesCtl() {
  axesCtl_ = axesCtl_ ? 0 : 1;
  // The last button to be seen: the lowest x axis button when the axis rows are open, otherwise
  // AxesCtl itself.
  Button* last = button(axesCtl_ ? kXData : kAxesCtl);
  if (!last) return this;
  const bool shown = visible();
  // Erased at the old size before resizing and shown again after it, so that shrinking leaves no
  // remains on the screen. A hidden window stays hidden.
  if (shown) erase();
  extent(pt_make(pt_x(extent()), int16_t(last->adjacentBottom() - top())));
  format();
  if (shown) show();
  return this;
}

namespace {
// One step of a cycle value through [0, largest], wrapping both ways.
int32_t step_of(int32_t v, int32_t largest, int32_t down) {
  // With a largest value of 3, a step up from 3 gives 4 and wraps to 0; a step down from 0 gives
  // -1 and wraps to 3.
  v += down ? -1 : 1;
  if (v > largest) v = 0;
  if (v < 0) v = largest;
  return v;
}
}  // namespace

D2CntrlPnl* D2CntrlPnl::changeInspectMode(int32_t down) {
  if (!working_) return this;
  // One step is made for any press, then more for as long as repeatStep asks for them. The timer
  // is started anew before each step.
  do {
    if (cycleTimer_) cycleTimer_->start();
    inspectMode(step_of(inspectMode(), 3, down));
  } while (repeatStep(&cycleTimer_));
  // Sent once after the last step, so dependents do not follow the values passed on the way.
  changed(rt::sel<"inspectMode:">);
  return this;
}

D2CntrlPnl* D2CntrlPnl::changePlotType(int32_t down) {
  if (!working_) return this;
  do {
    if (cycleTimer_) cycleTimer_->start();
    // "Step" is shown when the configuration holds it; the buttons step through the first three.
    const int32_t v = plotType() > 2 ? (down ? 3 : 2) : plotType();
    // From "Step" (3), down starts at 3 and gives 2, "Bar"; up starts at 2, reaches 3 and wraps to
    // 0, "Trace".
    plotType(step_of(v, 2, down));
  } while (repeatStep(&cycleTimer_));
  changed(rt::sel<"plotType:">);
  return this;
}

D2CntrlPnl* D2CntrlPnl::changeAxisTickType(int32_t axis, int32_t down) {
  if (!working_) return this;
  do {
    if (cycleTimer_) cycleTimer_->start();
    // The button goes through the first three of the five tick types. A stored 4 is shown by name,
    // but a step in either direction takes it to 0.
    axisTickType(axis, step_of(axisTickType(axis), 2, down));
  } while (repeatStep(&cycleTimer_));
  changed(rt::sel<"axisTickType::">);
  return this;
}

D2CntrlPnl* D2CntrlPnl::changeAxisScaleType(int32_t axis, int32_t down) {
  if (!working_) return this;
  do {
    if (cycleTimer_) cycleTimer_->start();
    axisScaleType(axis, step_of(axisScaleType(axis), 3, down));
  } while (repeatStep(&cycleTimer_));
  changed(rt::sel<"axisScaleType::">);
  return this;
}

D2CntrlPnl* D2CntrlPnl::changeAxisDataType(int32_t axis, int32_t down) {
  if (!working_) return this;
  do {
    if (cycleTimer_) cycleTimer_->start();
    axisDataType(axis, step_of(axisDataType(axis), 2, down));
  } while (repeatStep(&cycleTimer_));
  changed(rt::sel<"axisDataType::">);
  return this;
}

// A press on a scale button sends two notices: the general one from changeAxisScaleType and then
// this one, which also names the axis and the direction. The three methods below do the same.
D2CntrlPnl* D2CntrlPnl::changeXAxisScaleTypeUp() {
  changeAxisScaleType(1, 0);
  changed(rt::sel<"changeXAxisScaleTypeUp">);
  return this;
}
D2CntrlPnl* D2CntrlPnl::changeXAxisScaleTypeDown() {
  changeAxisScaleType(1, 1);
  changed(rt::sel<"changeXAxisScaleTypeDown">);
  return this;
}
D2CntrlPnl* D2CntrlPnl::changeYAxisScaleTypeUp() {
  changeAxisScaleType(2, 0);
  changed(rt::sel<"changeYAxisScaleTypeUp">);
  return this;
}
D2CntrlPnl* D2CntrlPnl::changeYAxisScaleTypeDown() {
  changeAxisScaleType(2, 1);
  changed(rt::sel<"changeYAxisScaleTypeDown">);
  return this;
}

// Serves five latch buttons, told apart by the selector of their action. A selector that matches
// none changes no flag but is still announced.
D2CntrlPnl* D2CntrlPnl::flagState(rt::Sel which) {
  if (!working_) return this;
  D2PlotVwCfg* w = working_;
  auto flip = [](int32_t v) { return v ? 0 : 1; };
  if (which == rt::Sel(rt::sel<"gaussFitState">))
    w->gaussFit(flip(w->gaussFit()));
  else if (which == rt::Sel(rt::sel<"distrCurveState">))
    w->distrCurve(flip(w->distrCurve()));
  else if (which == rt::Sel(rt::sel<"psdLimitState">))
    w->psdLimit(flip(w->psdLimit()));
  else if (which == rt::Sel(rt::sel<"fitLineState">))
    w->fitLine(flip(w->fitLine()));
  else if (which == rt::Sel(rt::sel<"splineBGState">))
    w->splineBG(flip(w->splineBG()));
  changed(which);
  return this;
}

D2CntrlPnl* D2CntrlPnl::autoFreqState() {
  if (!working_) return this;
  working_->autoFreq(working_->autoFreq() ? 0 : 1);
  // The typed range is dropped on switching either way. Turning the function on fills it with
  // computed limits; turning it off leaves both bounds unset.
  working_->xFsVals()->first.set = working_->xFsVals()->second.set = 0;
  if (working_->autoFreq() == 1) calcAutoFreq();
  // Sets the scale to its present value, for the sake of the refresh of the x range fields that
  // comes with it.
  axisScaleType(1, axisScaleType(1));
  changed(rt::sel<"autoFreqState">);
  return this;
}

// ---- units and fields

D2CntrlPnl* D2CntrlPnl::xUnitSTR(const char* t) {
  // The two range fields and the readout of an axis share one unit, so they are relabelled
  // together. A null text gives an empty label.
  for (LabelValueLabel* f : {xFirst_, xSecond_, xReadout_})
    if (f) f->setLabel2STR(t ? t : "")->format();
  return this;
}
D2CntrlPnl* D2CntrlPnl::yUnitSTR(const char* t) {
  for (LabelValueLabel* f : {yFirst_, ySecond_, yReadout_})
    if (f) f->setLabel2STR(t ? t : "")->format();
  return this;
}
D2CntrlPnl* D2CntrlPnl::angUnitSTR(const char* t) {
  if (angleReadout_) angleReadout_->setLabel2STR(t ? t : "")->format();
  return this;
}

void D2CntrlPnl::relabelReadouts() {
  static const char* const labels[4][3] = {{kBlank7, kBlank7, kBlank7},
                                           {" yPos: ", " xPos: ", kBlank7},
                                           {" yDst: ", " xDst: ", "angle: "},
                                           {" yDst: ", " xDst: ", "angle: "}};
  const int32_t m = inspectMode();
  // A mode outside 0 to 3 is treated as inspection off, with blank labels.
  const int k = m >= 0 && m < 4 ? m : 0;
  LabelValueLabel* fields[3] = {yReadout_, xReadout_, angleReadout_};
  for (int i = 0; i < 3; ++i)
    if (fields[i]) fields[i]->setLabel1STR(labels[k][i])->format();
}

D2CntrlPnl* D2CntrlPnl::inspectorValSTRs(const char* x, const char* y, const char* angle) {
  writeField(xReadout_, x ? x : "");
  writeField(yReadout_, y ? y : "");
  writeField(angleReadout_, angle ? angle : "");
  return this;
}

D2CntrlPnl* D2CntrlPnl::clearAll() { return inspectorValSTRs("", "", ""); }

// Converts *v in place between display and standard units. The result is 0 only when the
// conversion gives no finite number, and *v is then unchanged. With no converter or no plot cell
// the value passes as it is and counts as a success.
int32_t D2CntrlPnl::cnvrt(int32_t axis, double* v, int32_t toStandard) {
  rt::Object* c = axis == 1 ? xCvtr_ : yCvtr_;
  if (!c || !c->isKindOf(UnCvtr::staticClass())) return 1;
  rt::Object* k = plotCell();
  if (!k || !k->isKindOf(D2PlotDC::staticClass())) return 1;
  auto* cell = static_cast<D2PlotDC*>(k);
  const int32_t s = axis == 1 ? cell->standardXUnits() : cell->standardYUnits();
  const int32_t display = axis == 1 ? xUnit_ : yUnit_;
  auto* cv = static_cast<UnCvtr*>(c);
  const double r = toStandard ? cv->convertFromTo(*v, display, s) : cv->convertFromTo(*v, s, display);
  // HUGE_VAL is used throughout for "no value", so it must not be stored or shown as a number.
  if (r == HUGE_VAL || !std::isfinite(r)) return 0;
  *v = r;
  return 1;
}

D2CntrlPnl* D2CntrlPnl::yFmtAndDisp(double v, LabelValueLabel* f) {
  showNumber(f, v, yDecPlaces_);
  return this;
}
D2CntrlPnl* D2CntrlPnl::xFmtAndDisp(double v, LabelValueLabel* f) {
  showNumber(f, v, xDecPlaces_);
  return this;
}

// Shows both range entries of an axis with the fixed decimal places and labels them for the range
// mode; mode 1 on y gives " yCtr: " and " yRng: ".
D2CntrlPnl* D2CntrlPnl::updateFsCntrls(int32_t axis) {
  if (!working_ || !yFirst_) return this;
  const fsValsInfo* fs = axis == 1 ? working_->xFsVals() : working_->yFsVals();
  const int mode = fs->mode >= 0 && fs->mode < 4 ? fs->mode : 0;
  LabelValueLabel* fields[2] = {axis == 1 ? xFirst_ : yFirst_, axis == 1 ? xSecond_ : ySecond_};
  const fsEntry* entries[2] = {&fs->first, &fs->second};
  for (int i = 0; i < 2; ++i) {
    double v = entries[i]->value;
    // An entry that is not set, or that cannot be expressed in the display unit, leaves its field
    // blank.
    if (entries[i]->set && cnvrt(axis, &v, 0))
      axis == 1 ? xFmtAndDisp(v, fields[i]) : yFmtAndDisp(v, fields[i]);
    else
      writeField(fields[i], "");
    fields[i]->setLabel1STR(kFsLabels[ax(axis)][mode][i])->format();
  }
  return this;
}

// Rewrites the numbers like updateFsCntrls but in a general format, because fixed decimals would
// hide the small values a log axis can hold. The labels are left alone.
void D2CntrlPnl::showScaled(int32_t axis) {
  if (!working_ || !yFirst_) return;
  const fsValsInfo* fs = axis == 1 ? working_->xFsVals() : working_->yFsVals();
  LabelValueLabel* fields[2] = {axis == 1 ? xFirst_ : yFirst_, axis == 1 ? xSecond_ : ySecond_};
  const fsEntry* entries[2] = {&fs->first, &fs->second};
  for (int i = 0; i < 2; ++i) {
    double v = entries[i]->value;
    char t[64] = "";
    const char* format = "%g";
    if (entries[i]->set && cnvrt(axis, &v, 0)) {
      std::snprintf(t, sizeof t, "%g", v);
      // "%g" changes to an exponent for very small and very large numbers; these are written again
      // with two decimals: 1234567 first gives 1.23457e+06 and then 1.23e+06, while 0.5 stays 0.5.
      if (std::strchr(t, 'e')) std::snprintf(t, sizeof t, format = "%1.2e", v);
    }
    // The edit shows its text in its own format: this one, so that the field shows the text.
    if (Layer* e = fields[i]->value(); e && e->isKindOf(NumEdit::staticClass())) static_cast<NumEdit*>(e)->formatSTR(format);
    writeField(fields[i], t);
  }
}

// Takes a typed number over into the first or second entry of the axis's range. The entry is
// stored in standard units, while the field keeps showing display units.
D2CntrlPnl* D2CntrlPnl::getInput(int32_t axis, int which) {
  if (!working_ || !yFirst_) return this;
  fsValsInfo* fs = axis == 1 ? working_->xFsVals() : working_->yFsVals();
  fsEntry* e = which == 0 ? &fs->first : &fs->second;
  LabelValueLabel* f = axis == 1 ? (which == 0 ? xFirst_ : xSecond_) : (which == 0 ? yFirst_ : ySecond_);
  const double typed = f->valueAsDouble();
  double v = typed;
  // A place on the axis (a maximum, minimum or centre; not the range of modes 1 to 3) must lie on
  // its scale: a log axis has no place for a value without a logarithm.
  const bool place = which == 0 || fs->mode == 0;
  // Tested with the number as typed, before it is converted. A range width is exempt because it is
  // a distance and not a point on the axis.
  const bool onScale = !place || scaleDataToType(typed, axis) != HUGE_VAL;
  if (typed != HUGE_VAL && std::isfinite(typed) && onScale && cnvrt(axis, &v, 1)) {
    e->set = 1;
    e->value = v;
    // Shows the typed number and not the stored one, so that converting there and back adds no
    // rounding.
    axis == 1 ? xFmtAndDisp(typed, f) : yFmtAndDisp(typed, f);
    return this;
  }
  // Refused or empty input unsets the bound and blanks the field, so an old number cannot remain
  // in view as if it still held.
  e->set = 0;
  writeField(f, "");
  return this;
}

D2CntrlPnl* D2CntrlPnl::changeFSPair(int32_t axis) {
  if (!working_ || !yFirst_) return this;
  fsValsInfo* fs = axis == 1 ? working_->xFsVals() : working_->yFsVals();
  // The modes go 0, 1, 2, 3 and back to 0; a negative mode also leads to 0, so the value is a
  // valid index for the labels below.
  fs->mode = int8_t(fs->mode + 1 > 3 || fs->mode < 0 ? 0 : fs->mode + 1);
  // The same number means something else in the next mode, a maximum becoming a centre for
  // example, so both entries are dropped.
  fs->first.set = fs->second.set = 0;
  LabelValueLabel* fields[2] = {axis == 1 ? xFirst_ : yFirst_, axis == 1 ? xSecond_ : ySecond_};
  for (int i = 0; i < 2; ++i) {
    fields[i]->setLabel1STR(kFsLabels[ax(axis)][fs->mode][i])->format();
    writeField(fields[i], "");
  }
  return this;
}

// 0 stands for "not set", as it does in the configuration.
int32_t D2CntrlPnl::numOfBins() const { return binsEntry_.set ? int32_t(binsEntry_.value) : 0; }

D2CntrlPnl* D2CntrlPnl::numOfBins(double x) {
  // An unchanged count ends here without a notice. The plain comparison is needed for HUGE_VAL on
  // both sides: their difference is not a number and would fail the tolerance test.
  if (x == binsEntry_.value || std::fabs(x - binsEntry_.value) <= DBL_EPSILON) return this;
  if (x == HUGE_VAL || !std::isfinite(x)) {
    binsEntry_ = {0, HUGE_VAL};
  } else {
    // Counts beyond the 32-bit range are no histogram: the largest one is kept.
    const double r = std::min(std::round(x), 2147483647.0);
    // Rounded to whole bins: 12.4 is kept as 12, while 0.3 becomes 0 and counts as not set.
    binsEntry_ = {r >= 1 ? 1 : 0, r};
  }
  if (working_) working_->numBins(numOfBins());
  changed(rt::sel<"numOfBins:">);
  return this;
}

// Derives the x range of a power spectrum from its calibration. A bound whose calibration value is
// missing, or whose conversion fails, keeps the entry it had.
D2CntrlPnl* D2CntrlPnl::calcAutoFreq() {
  rt::Object* k = plotCell();
  if (!working_ || !k || !k->isKindOf(PwrSpDenPlot1DC::staticClass())) return this;
  auto* psd = static_cast<PwrSpDenPlot1DC*>(k);
  fsValsInfo* fs = working_->xFsVals();
  const double res = psd->calibRes();
  if (res > 0) {
    // The upper limit is one cycle over five resolution steps: a resolution of 0.02 gives 1 / 0.1
    // = 10.
    double f = 1 / (res * 5);
    if (xCnvrt(&f, 1)) fs->first = {1, f};
  }
  const double diam = psd->calibDiam();
  // Without a usable diameter there is no lower limit; the test also keeps the division below from
  // a zero.
  if (diam < DBL_EPSILON) return this;
  // The lower limit is three cycles over the diameter: a diameter of 30 gives 1 / 10 = 0.1.
  double f = 1 / (diam / 3);
  if (xCnvrt(&f, 1)) fs->second = {1, f};
  return this;
}

int32_t D2CntrlPnl::setMinMax(int32_t axis, double* min, double* max) {
  if (!working_ || !plotConfig_ || !plotConfig_->isKindOf(D2PlotVwCfg::staticClass())) return 0;
  // Automatic limits are computed anew on each call, so they follow a changed calibration. The
  // minimum comes from the second entry and the maximum from the first, in the order of the
  // fields.
  if (axis == 1 && diagnosticsPsd() && working_->autoFreq() == 1) {
    calcAutoFreq();
    if (min) *min = working_->xFsVals()->second.value;
    if (max) *max = working_->xFsVals()->first.value;
    axisScaleType(1, axisScaleType(1));
  }
  return static_cast<D2PlotVwCfg*>(plotConfig_)
      ->setMinMax(axis, axis == 1 ? working_->xFsVals() : working_->yFsVals(), min, max);
}

// Puts a value on the scale of its axis. An unknown scale type is treated as linear here, while
// the inverse below answers it with HUGE_VAL.
double D2CntrlPnl::scaleDataToType(double v, int32_t axis) const {
  switch (axisScaleType(axis)) {
    case 1:
      return log_10(v);
    case 2:
      return log_e(v);
    case 3:
      return log_2(v);
    default:
      return v;
  }
}

// The inverse of scaleDataToType for the four known scales.
double D2CntrlPnl::scaleDataToLinear(double v, int32_t axis) const {
  switch (axisScaleType(axis)) {
    case 0:
      return v;
    case 1:
      return exp_10(v);
    case 2:
      return exp_e(v);
    case 3:
      return exp_2(v);
    default:
      return HUGE_VAL;
  }
}

// ---- notices

void D2CntrlPnl::forgetControls(rt::Object* freed) {
  // The window frees its placed controls before the panel: what it frees, the panel forgets;
  // what it never held, the panel frees itself at the end.
  auto forget = [this, freed](auto*& f) {
    // A control with a back layer belongs to the window and goes with it, so the first free notice
    // drops all placed fields at once. The panel takes itself off those that are still whole, but
    // no longer touches the one being freed.
    if (!f) return;
    if (f == freed || f->backLayer()) {
      if (f != freed) f->removeDependent(this);
      f = nullptr;
    }
  };
  forget(yFirst_), forget(ySecond_), forget(xFirst_), forget(xSecond_);
  forget(yReadout_), forget(xReadout_), forget(angleReadout_);
  forget(binsField_), forget(limitField_);
  // The panel is no dependent of the buttons, so dropping the pointers is enough.
  for (size_t i = 0; i < buttons_.size(); ++i)
    if (buttons_[i] && (buttons_[i] == freed || buttons_[i]->backLayer())) buttons_[i] = nullptr;
}

// Sorts notices by sender: first the converters, then fields being freed, then the panel's
// configuration, and last the user's input in the fields. The free notices have to be dealt with
// before anything reads a field.
void D2CntrlPnl::updateBecause(rt::Object* sender, rt::Sel aspect) {
  PCntrlPnl::updateBecause(sender, aspect);
  if (!sender) return;
  const bool isFree = aspect == rt::Sel(rt::sel<"free">);
  if (sender == yCvtr_ || sender == xCvtr_) {
    // A changed display unit leaves the stored values as they are; only the fields of that axis
    // are written again.
    if (aspect == rt::Sel(rt::sel<"changed">) && fieldNotices_) updateFsCntrls(sender == xCvtr_ ? 1 : 2);
    return;
  }
  for (rt::Object* o : {static_cast<rt::Object*>(yFirst_), static_cast<rt::Object*>(ySecond_),
                        static_cast<rt::Object*>(xFirst_), static_cast<rt::Object*>(xSecond_),
                        static_cast<rt::Object*>(yReadout_), static_cast<rt::Object*>(xReadout_),
                        static_cast<rt::Object*>(angleReadout_), static_cast<rt::Object*>(binsField_),
                        static_cast<rt::Object*>(limitField_)})
    if (isFree && o && o == sender) {
      forgetControls(sender);
      return;
    }
  if (isFree) return;
  if (sender == config()) {
    // While the window is inactive the panel does not follow the converters. The fields are
    // therefore refreshed on activation, to catch up with unit changes made meanwhile.
    if (aspect == rt::Sel(rt::sel<"activate">)) {
      for (rt::Object* c : {yCvtr_.get(), xCvtr_.get()})
        if (c) c->addDependent(this);
      updateYFsCntrls();
      updateXFsCntrls();
    } else if (aspect == rt::Sel(rt::sel<"deactivate">)) {
      for (rt::Object* c : {yCvtr_.get(), xCvtr_.get()})
        if (c) c->removeDependent(this);
    }
    return;
  }
  // What the panel writes into its own fields is not heard back.
  if (!fieldNotices_ || !working_) return;
  // The handlers below write into the very fields that sent the notice. Without this lock their
  // writing would come back as new input.
  fieldNotices_ = 0;
  const bool value = aspect == rt::Sel(rt::sel<"value:">);
  const bool right = aspect == rt::Sel(rt::sel<"rightButtonDown">);
  // A typed value goes into the working copy and getInput announces nothing, so it waits there for
  // Update or Set. The right mouse button on a range field switches the mode of the whole pair.
  if (sender == yFirst_ && value)
    getYInputUpper();
  else if (sender == ySecond_ && value)
    getYInputLower();
  else if (sender == xFirst_ && value)
    getXInputUpper();
  else if (sender == xSecond_ && value)
    getXInputLower();
  else if ((sender == yFirst_ || sender == ySecond_) && right)
    changeYFSPair();
  else if ((sender == xFirst_ || sender == xSecond_) && right)
    changeXFSPair();
  else if (sender == limitField_ && limitField_)
    working_->llFsVal()->value = limitField_->valueAsDouble();
  fieldNotices_ = 1;
  // Handled outside the lock, which is harmless because numOfBins does not write into the field.
  if (sender == binsField_ && binsField_) numOfBins(binsField_->valueAsDouble());
}

void D2CntrlPnl::terminate() {
  // Comes first, while the pointers are still set: once they are cleared, the panel could no
  // longer take itself off the objects that outlive it.
  watch(false);
  yCvtr_ = xCvtr_ = nullptr;
  // Controls that were never placed are the panel's own; placed ones go with the window.
  for (Button*& b : buttons_) {
    // No back layer means that the button never got into the window, so nobody else will free it.
    if (b && !b->backLayer()) b->free();
    b = nullptr;
  }
  buttons_.clear();
  // The same rule of ownership holds for the fields. Those already dropped by forgetControls are
  // null and are passed over.
  for (LabelValue** f : {&binsField_, &limitField_}) {
    if (*f && !(*f)->backLayer()) (*f)->free();
    *f = nullptr;
  }
  for (LabelValueLabel** f : {&yFirst_, &ySecond_, &xFirst_, &xSecond_, &yReadout_, &xReadout_, &angleReadout_}) {
    if (*f && !(*f)->backLayer()) (*f)->free();
    *f = nullptr;
  }
  if (cycleTimer_) cycleTimer_->free();
  cycleTimer_ = nullptr;
  // The working copy was made by bind and belongs to the panel alone, so it is freed here; the
  // plot's configuration is not.
  if (working_) working_->free();
  working_ = nullptr;
  PCntrlPnl::terminate();
}
