/*
 * Runs the control panel of a filled plot: a slider, five text fields and twelve buttons edit a
 * private working copy of the plot's configuration, and saveChanges writes that copy back.
 * attachToPlot lays the panel out, fetches the unit converters and takes the first copy; later
 * resets take a fresh one and so drop unsaved edits. Buttons call methods by selector, while
 * fields, slider, color map, converter and plot cell report through updateBecause. The highlight
 * lives in the color map, outside the working copy, so it needs no saving. Full-scale values are
 * held in the cell's standard z unit and slice sizes in its internal lateral unit; both are
 * converted for display.
 */
#include "views/plots/fc_cntrl_pnl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/hooks.h"
#include "core/text/number_format.h"
#include "plot_cells/plot_data_cells.h"
#include "results/unit_converters/un_cvtr.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/controls/num_edit.h"
#include "toolkit/controls/slider.h"
#include "toolkit/display/cursor.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/events/timer.h"
#include "toolkit/graphics/color_map.h"
#include "views/plots/fc_plot_vw.h"
#include "views/plots/fc_plot_vw_cfg.h"
#include "views/plots/fc_plot_vw_internal.h"

// The buttons reach their methods by selector name, so a name used in the button table of
// initLayers has to match an entry here. Renaming a method's selector means changing both places.
TS_CLASS(FcCntrlPnl, PCntrlPnl, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(), TS_OP("update", update),
         TS_OP("saveChanges", saveChanges), TS_OP("userReset", userReset), TS_OP("userPushed:", userPushed),
         TS_OP("xyUnit:", xyUnit), TS_OP("zUnit:", zUnit), TS_OP("xyUnitSTR:", xyUnitSTR),
         TS_OP("zUnitSTR:", zUnitSTR), TS_OP("xyDecPlaces:", xyDecPlaces), TS_OP("zDecPlaces:", zDecPlaces),
         TS_OP("changeColorSetUp", changeColorSetUp), TS_OP("changeColorSetDown", changeColorSetDown),
         TS_OP("changeLimitModeUp", changeLimitModeUp), TS_OP("changeLimitModeDown", changeLimitModeDown),
         TS_OP("changeSliceModeUp", changeSliceModeUp), TS_OP("changeSliceModeDown", changeSliceModeDown),
         TS_OP("changeHiliteModeUp", changeHiliteModeUp), TS_OP("changeHiliteModeDown", changeHiliteModeDown),
         TS_OP("toggleZoomMode", toggleZoomMode), TS_OP("toggleShowScales", toggleShowScales),
         TS_OP("toggleShowPV", toggleShowPV), TS_OP("toggleColorFit", toggleColorFit),
         TS_OP("toggleCircles", toggleCircles), TS_OP("resetCrosshairLoc", resetCrosshairLoc),
         TS_OP("changeZFSPair", changeZFSPair), TS_OP("updateZFsCntrls", updateZFsCntrls),
         TS_OP("getZInputUpper", getZInputUpper), TS_OP("getZInputLower", getZInputLower),
         TS_OP("getSliceWidth", getSliceWidth), TS_OP("getSliceLength", getSliceLength),
         TS_OP("updateUserDefSliceCntrls", updateUserDefSliceCntrls), TS_OP("updateMinMax", updateMinMax),
         TS_OP("getHiliteMode", getHiliteMode), TS_OP("updateHiliteViews", updateHiliteViews),
         TS_OP("clearHiliteViews", clearHiliteViews), TS_OP("initHiliteViews", initHiliteViews),
         TS_OP("initLayers", initLayers));

using namespace fcplot;

namespace {

// The position in each of these tables is the mode number held in the configuration or the color
// map. The table lengths are repeated as 4, 13 and 4 in the name functions and in the calls of
// cycle, so an added name needs those changed too.
constexpr const char* kLimitModeNames[] = {"Limit Off", "Limit Lo", "Limit Ctr", "Limit Hi"};
// The index is also the bit number in the cell's sliceAbility: "Circular" is mode 4 and is offered
// when bit 4 (value 16) is set. Inserting a name in the middle would shift the mode numbers tested
// in saveChanges and updateUserDefSliceCntrls.
constexpr const char* kSliceModeNames[] = {"Slices Off", "Linear",     "Radial Ctr", "Radial",    "Circular",
                                           "Circ Ctr",   "AvgRad Ctr", "Circ MinPV", "Crosshair", "AvgRad",
                                           "Pnt Trace",  "Cross Ctr",  "Poly"};
// These modes belong to the color map, not to the plot configuration, so saveChanges does not
// carry them.
constexpr const char* kHiliteModeNames[] = {"HiliteOff", "HiliteBar", "HiliteTop", "HiliteBtm"};
// The labels of the full-scale fields for each pair.
constexpr const char* kFsLabels[4][2] = {
    {" zMax: ", " zMin: "}, {" zCtr: ", " zRng: "}, {" zMax: ", " zRng: "}, {" zMin: ", " zRng: "}};

// Both infinity and NaN count as no value; HUGE_VAL is what this code stores to say "none".
bool no_value(double v) { return !std::isfinite(v); }

// The circle switch exists in the circle plot's configuration alone. For any other configuration,
// or null, the result is null and callers leave the switch untouched.
FcCircleVwCfg* circle_cfg(FcPlotVwCfg* c) {
  return c && c->isKindOf(FcCircleVwCfg::staticClass()) ? static_cast<FcCircleVwCfg*>(c) : nullptr;
}

// A field over a numeric edit of nine characters.
LabelValueLabel* number_field(const char* label1, bool nonNegative) {
  NumEdit* e = NumEdit::create(NumEdit::staticClass());
  e->maxValueSize(9);
  // Slice width and radius are sizes and cannot go below 0; the full-scale fields pass false
  // because heights may be negative.
  if (nonNegative) e->minNumber(0);
  return LabelValueLabel::createInterfaceForLabel1Label2(e, label1, "      ");
}

// A typed lateral value from the display unit into the cell's internal unit; no value when the
// field was empty or no conversion exists.
double lateral_internal(rt::Object* cell, int32_t display, double typed) {
  rt::Object* c = ask_obj(cell, rt::sel<"xyUnitsConverter">);
  // The kind test has to stand before the cast below. An empty field arrives here as a non-finite
  // number and leaves as HUGE_VAL, so callers need a single test for both failures.
  if (!c || !c->isKindOf(UnCvtr::staticClass()) || no_value(typed)) return HUGE_VAL;
  auto* cv = static_cast<UnCvtr*>(c);
  const int32_t internal = ask_int(cell, rt::sel<"internalXYUnits">);
  if (!cv->canConvertFromTo(internal, display)) return HUGE_VAL;
  return cv->convertFromTo(typed, display, internal);
}

}  // namespace

// ---- creation and layout

StdVw* FcCntrlPnl::createLayers() {
  PCntrlPnl::createLayers();
  Layer* app = applicationLayer();
  // A second call finds slider_ set and builds nothing, so no control or timer is made twice.
  if (!app || slider_) return this;
  cycleTimer_ = Timer::create(Timer::staticClass());
  working_ = nullptr;
  slider_ = Slider::create(Slider::staticClass());
  if (stdGreen) slider_->onColor(stdGreen);
  // The slider, the value field and the color map are followed from creation on; the other fields
  // and the converter are joined later by watchFields.
  slider_->addDependent(this);
  NumEdit* e = NumEdit::create(NumEdit::staticClass());
  e->maxValueSize(9);
  valueField_ = LabelValueLabel::createInterfaceForLabel1Label2(e, "Value:", "      ");
  valueField_->disableEditing();
  valueField_->addDependent(this);
  fs1_ = number_field("       ", false);
  fs2_ = number_field("       ", false);
  widthField_ = number_field(" Width:", true);
  radiusField_ = number_field("Radius:", true);
  for (Button*& b : buttons_) b = Button::str(DialogButton::staticClass(), "");
  colorMap_ = ColorMap::current();
  // The panel must leave this map again in terminate, since the map is not the panel's own and
  // would go on sending it notices.
  if (colorMap_) colorMap_->addDependent(this);
  // While this is 0, updateBecause ignores what the text fields report. It starts at 1 so that the
  // first typed value is heard.
  fieldNotices_ = 1;
  for (Layer* l : {static_cast<Layer*>(slider_), static_cast<Layer*>(valueField_), static_cast<Layer*>(fs1_),
                   static_cast<Layer*>(fs2_), static_cast<Layer*>(widthField_), static_cast<Layer*>(radiusField_)})
    l->attachTo(app);
  // Once attached, the controls belong to the application layer, which is why terminate drops the
  // pointers without freeing them.
  for (Button* b : buttons_) b->attachTo(app);
  return this;
}

// Asks the cell, whereas circle_cfg asks the configuration. Saving the circle switch needs both to
// agree.
bool FcCntrlPnl::circleCell() const {
  rt::Object* c = plotCell();
  return c && c->isKindOf(FcCircleDC::staticClass());
}

// Sets looks, actions and positions of controls that createLayers has already made; without them
// it does nothing. Sizes are set first, because the positions below are computed from the finished
// widths and heights.
FcCntrlPnl* FcCntrlPnl::initLayers() {
  Layer* app = applicationLayer();
  if (!app || !slider_) return this;
  getHiliteMode();
  slider_->updateSelector(rt::sel<"update">);
  slider_->verticalLayout(0);
  slider_->weight(1.0f);
  slider_->looks3D(0);
  slider_->outsideExtent(pt_make(244, 15));
  valueField_->looks3D(0);
  valueField_->borderWidth(2);
  valueField_->outsideExtent(pt_make(244, 25));
  valueField_->format();

  // One row of the button table: the caption, the selectors for the left and right mouse buttons,
  // and how the button behaves when pressed.
  struct Kind {
    const char* text;
    rt::Sel left, right;
    int8_t kind;  // 0 push, 1 cycle, 2 latch
  };
  // Row i describes buttons_[i], so the order must follow the button indices such as kColorSet and
  // kCircles. Rows 0 to 5 form the left column and 6 to 11 the right one. An empty caption is
  // filled in later with the name of the current mode.
  const Kind kinds[kButtons] = {
      {"Update", rt::sel<"update">, rt::sel<"update">, 0},
      {"Reset", rt::sel<"userReset">, rt::sel<"userReset">, 0},
      {"Set", rt::sel<"saveChanges">, rt::sel<"saveChanges">, 0},
      {"", rt::sel<"changeColorSetUp">, rt::sel<"changeColorSetDown">, 1},
      {"", rt::sel<"changeHiliteModeUp">, rt::sel<"changeHiliteModeDown">, 1},
      {"", rt::sel<"changeLimitModeUp">, rt::sel<"changeLimitModeDown">, 1},
      {"", rt::sel<"changeSliceModeUp">, rt::sel<"changeSliceModeDown">, 1},
      {"Zoom", rt::sel<"toggleZoomMode">, rt::sel<"toggleZoomMode">, 2},
      {"Legends", rt::sel<"toggleShowScales">, rt::sel<"toggleShowScales">, 2},
      {"Show PV", rt::sel<"toggleShowPV">, rt::sel<"toggleShowPV">, 2},
      {"Color Fit", rt::sel<"toggleColorFit">, rt::sel<"toggleColorFit">, 2},
      {"Circles", rt::sel<"toggleCircles">, rt::sel<"toggleCircles">, 2},
  };
  // Asked once for the whole loop; the answer decides whether the last button is live or blank.
  const bool circles = circleCell();
  for (int i = 0; i < kButtons; ++i) {
    Button* b = buttons_[size_t(i)];
    const Kind& k = kinds[i];
    b->client(this);
    if (i == kCircles && !circles) {
      // A blank button keeps its place in the layout.
      b->strs("");
      // A blank button gets no selector of the table, so pressing it cannot reach toggleCircles.
      b->action(rt::sel<"ignore">);
    } else {
      // Buttons with an empty caption keep their present text here; getHiliteMode and
      // showButtonStates write the mode names.
      if (*k.text) b->strs(k.text);
      b->leftButtonAction(k.left);
      b->rightButtonAction(k.right);
      // On a cycle button left steps forward and right steps back, which leaves the middle button
      // without a direction. On the other kinds all three mouse buttons do the same.
      b->middleButtonAction(k.kind == 1 ? rt::Sel(rt::sel<"ignore">) : k.left);
    }
    if (k.kind == 0) b->useDelay(1);
    if (k.kind == 2) b->latchButton(1);
    // A cycle button steps while it is held, so its press is not followed to the release.
    if (k.kind == 1) b->waitWhileMouseButtonDown(0);
    b->borderWidth(2);
    b->outsideExtent(pt_make(122, 25));
  }

  // The window is as wide as the full-scale field and its border, and at least as wide as the two
  // columns of buttons (the field's width follows the font); the column of fields is centred in
  // it, the buttons below in two columns either side of the centre.
  borderWidth(3);
  // With buttons 122 wide the columns need 244. If the full-scale field is narrower than that, the
  // window becomes 244 + 6 = 250 wide, the 6 being the border of 3 on both sides.
  const int columns = 2 * buttons_[0]->outsideWidth();
  extent(pt_make(int16_t(std::max<int>(fs1_->outsideWidth(), columns) + 6), pt_y(extent())));
  format();
  // Read after format, because the new extent moves the centre of the application layer.
  const int cx = app->centerX();
  int y = app->top();
  for (Layer* l : {static_cast<Layer*>(slider_), static_cast<Layer*>(valueField_), static_cast<Layer*>(fs1_),
                   static_cast<Layer*>(fs2_), static_cast<Layer*>(widthField_), static_cast<Layer*>(radiusField_)}) {
    // Leaves a gap of 3 between the two full-scale fields and the two slice fields.
    if (l == widthField_) y += 3;
    l->outsideOrigin(pt_make(int16_t(cx - l->outsideWidth() / 2), int16_t(y)));
    y = l->adjacentBottom();
  }
  // For a width of 122 this is 61: the column centres lie at cx - 61 and cx + 61, so the left
  // column spans cx - 122 to cx and the right one starts at cx, without gap or overlap.
  const int half = buttons_[0]->outsideWidth() / 2;
  const int firstTop = radiusField_->adjacentBottom() + 3;
  for (int col = 0; col < 2; ++col) {
    int by = firstTop;
    for (int i = col * 6; i < col * 6 + 6; ++i) {
      Button* b = buttons_[size_t(i)];
      b->outsideOrigin(pt_make(int16_t(cx + (col ? half : -half) - b->outsideWidth() / 2), int16_t(by)));
      by = b->adjacentBottom();
    }
  }
  // The height can be set only now that the last button has its place. Both columns hold six
  // buttons of equal height, so the bottom of the last one in the right column is the bottom of
  // the whole panel.
  extent(pt_make(pt_x(extent()), int16_t(buttons_[kCircles]->adjacentBottom() - top())));
  format();
  return this;
}

// ---- attaching, reset, update, set

rt::Object* FcCntrlPnl::plotCell() const { return plotConfig_ ? plotConfig_->client() : nullptr; }

// Joins or leaves the full-scale and slice fields and the z converter in one go. Entries that are
// null are skipped, so it also works without a converter.
void FcCntrlPnl::watchFields(bool on) {
  for (rt::Object* o : {zCvtr_.get(), static_cast<rt::Object*>(fs1_), static_cast<rt::Object*>(fs2_),
                        static_cast<rt::Object*>(widthField_), static_cast<rt::Object*>(radiusField_)}) {
    if (!o) continue;
    if (on)
      o->addDependent(this);
    else
      o->removeDependent(this);
  }
}

// The first-time path of reset. attached_ is set at the start, so a later reset goes straight to
// copyFromConfig and does not lay the panel out again.
FcCntrlPnl* FcCntrlPnl::attachToPlot() {
  attached_ = 1;
  initLayers();
  rt::Object* cell = plotCell();
  // The converters have to be there before copyFromConfig, which fills the fields and converts the
  // values for them.
  zCvtr_ = ask_obj(cell, rt::sel<"zUnitsConverter">);
  xyCvtr_ = ask_obj(cell, rt::sel<"xyUnitsConverter">);
  if (slider_) {
    // Bit 0 stands for "Slices Off", so an ability of exactly 1 means that there is no other mode
    // to cycle to.
    if (ask_int(cell, rt::sel<"sliceAbility">, 1) == 1) buttons_[kSliceMode]->deactivate();
    if (ask_int(cell, rt::sel<"limitAbility">, 1) == 0) buttons_[kLimitMode]->deactivate();
  }
  copyFromConfig();
  // Joined after the first filling of the fields, so that those writes are not reported back to
  // the panel as typed values.
  if (slider_) watchFields(true);
  updateMinMax();
  if (plotView_ && plotView_->respondsTo(rt::sel<"defineCrosshairSlice">))
    plotView_->perform(rt::sel<"defineCrosshairSlice">);
  return this;
}

// Without a configuration the panel is not attached; copyFromConfig then just drops the old
// working copy and a later reset can still attach.
PCntrlPnl* FcCntrlPnl::reset() {
  if (!attached_ && plotConfig_) return attachToPlot();
  return copyFromConfig();
}

// Replaces the working copy with a new one from the saved configuration and refreshes every
// control from it. The panel owns the copy and frees it here and in terminate.
FcCntrlPnl* FcCntrlPnl::copyFromConfig() {
  if (working_) working_->free();
  // Cleared before the copy is attempted: if the configuration is missing or of another kind,
  // working_ stays null and the editing methods return without effect.
  working_ = nullptr;
  if (plotConfig_ && plotConfig_->isKindOf(FcPlotVwCfg::staticClass())) {
    working_ = static_cast<FcPlotVwCfg*>(plotConfig_->copy());
    // The working copy is no configuration of the window tree: it follows nobody.
    if (working_ && working_->client()) working_->client()->removeDependent(working_);
  }
  // The view hears of the exchange before any control is refreshed, because the old copy has just
  // been freed and updateUserDefSliceCntrls calls into the view.
  if (plotView_ && plotView_->isKindOf(FcPlotVw::staticClass()))
    static_cast<FcPlotVw*>(plotView_)->workingCopyRenewed();
  // Refreshing needs both a copy to read and controls to write to; the copy itself is already in
  // place if the controls are missing.
  if (!working_ || !slider_) return this;
  updateZFsCntrls();
  updateUserDefSliceCntrls();
  showButtonStates();
  updateMinMax();
  getHiliteMode();
  updateHiliteViews();
  return this;
}

// Brings captions and latches in line with the working copy. The highlight button is left out, as
// its mode comes from the color map through getHiliteMode.
FcCntrlPnl* FcCntrlPnl::showButtonStates() {
  if (!working_ || !slider_) return this;
  buttons_[kColorSet]->strs(ColorMap::colorSetName(working_->colorSetIndex()));
  buttons_[kLimitMode]->strs(limitModeName(working_->limitMode()));
  buttons_[kSliceMode]->strs(sliceModeName(working_->sliceMode()));
  const std::pair<int, int32_t> latches[] = {{kZoom, working_->zoomOn()},
                                             {kLegends, working_->showScales()},
                                             {kShowPV, working_->showPV()},
                                             {kColorFit, working_->colorFit()},
                                             {kCircles, circle_cfg(working_) ? circle_cfg(working_)->circle() : 0}};
  for (const auto& [i, on] : latches) {
    // For other cells this button is the blank one from initLayers and must not look latched or
    // unlatched.
    if (i == kCircles && !circleCell()) continue;
    if (on == 1)
      buttons_[size_t(i)]->latch();
    else
      buttons_[size_t(i)]->unlatch();
  }
  return this;
}

// Makes the working copy visible in the plot without saving it: dependents are told "changed", and
// a user-defined slice is requested again when its length is finite and above 1. A length of
// HUGE_VAL means none and asks for nothing.
FcCntrlPnl* FcCntrlPnl::update() {
  updateMinMax();
  getHiliteMode();
  changed(rt::sel<"changed">);
  if (working_ && !no_value(working_->sliceLength()) && working_->sliceLength() > 1 && plotView_ &&
      plotView_->respondsTo(rt::sel<"userDefSlice">))
    plotView_->perform(rt::sel<"userDefSlice">);
  return this;
}

// Copies the settings one by one into the plot's configuration rather than replacing the object,
// so pointers to that configuration stay good. A setting newly added to the configuration has to
// be added here as well, or Set will not keep it.
FcCntrlPnl* FcCntrlPnl::saveChanges() {
  if (!working_ || !plotConfig_ || !plotConfig_->isKindOf(FcPlotVwCfg::staticClass())) return this;
  auto* c = static_cast<FcPlotVwCfg*>(plotConfig_);
  c->zFsVals(working_->zFsVals())->colorSetIndex(working_->colorSetIndex())->zoomOn(working_->zoomOn());
  c->limitMode(working_->limitMode())->showScales(working_->showScales())->sliceMode(working_->sliceMode());
  c->sliceWidth(working_->sliceWidth())->sliceLength(working_->sliceLength())->showPV(working_->showPV());
  c->colorFit(working_->colorFit());
  if (circleCell() && circle_cfg(c) && circle_cfg(working_)) circle_cfg(c)->circle(circle_cfg(working_)->circle());
  // Modes 8 (Crosshair) and 11 (Cross Ctr) are left out, so the slice definitions already in the
  // configuration stay. The crosshair's position travels in the four percentages below.
  if (working_->sliceMode() != 8 && working_->sliceMode() != 11) c->sliceDefs(working_->sliceDefs());
  c->setVerSlcTopPct(working_->getVerSlcTopPct())->setVerSlcBtmPct(working_->getVerSlcBtmPct());
  c->setHorSlcLftPct(working_->getHorSlcLftPct())->setHorSlcRgtPct(working_->getHorSlcRgtPct());
  return this;
}

// The working copy is renewed before the notice goes out, so dependents that react to it read the
// restored values.
FcCntrlPnl* FcCntrlPnl::userReset() {
  reset();
  changed(rt::sel<"userReset">);
  return this;
}

FcCntrlPnl* FcCntrlPnl::userPushed(Button* b) {
  pushed(b);
  return this;
}

// ---- units pushed by the view

FcCntrlPnl* FcCntrlPnl::xyUnit(int32_t u) {
  xyUnit_ = u;
  return this;
}
FcCntrlPnl* FcCntrlPnl::zUnit(int32_t u) {
  zUnit_ = u;
  return this;
}
// The text is kept in the panel's own buffer and then handed to the fields that exist; before
// createLayers there are none and the text is just stored.
FcCntrlPnl* FcCntrlPnl::xyUnitSTR(const char* t) {
  copy_text(xyUnitSTR_, t);
  for (LabelValueLabel* f : {widthField_, radiusField_})
    if (f) f->setLabel2STR(xyUnitSTR_)->format();
  return this;
}
// A text that arrives before the fields exist is not lost: updateZFsCntrls puts the stored one on
// the full-scale fields when it fills them.
FcCntrlPnl* FcCntrlPnl::zUnitSTR(const char* t) {
  copy_text(zUnitSTR_, t);
  for (LabelValueLabel* f : {fs1_, fs2_, valueField_})
    if (f) f->setLabel2STR(zUnitSTR_)->format();
  return this;
}
// A negative count becomes 0. The slice fields show three places more than this number.
FcCntrlPnl* FcCntrlPnl::xyDecPlaces(int32_t n) {
  xyDecPlaces_ = n > 0 ? n : 0;
  return this;
}
FcCntrlPnl* FcCntrlPnl::zDecPlaces(int32_t n) {
  zDecPlaces_ = n > 0 ? n : 0;
  return this;
}

// ---- cycle buttons and toggles

const char* FcCntrlPnl::limitModeName(int32_t m) { return m >= 0 && m < 4 ? kLimitModeNames[m] : ""; }
// A mode outside the table gives an empty caption instead of a read past its end.
const char* FcCntrlPnl::sliceModeName(int32_t m) { return m >= 0 && m < 13 ? kSliceModeNames[m] : ""; }
const char* FcCntrlPnl::hiliteModeName(int32_t m) { return m >= 0 && m < 4 ? kHiliteModeNames[m] : ""; }

// Steps a mode by one and wraps at both ends: with a count of 4, 3 goes forward to 0 and 0 goes
// back to 3. A nonzero ability filters the modes by bit: with 19 (bits 0, 1 and 4), forward from 1
// passes over 2 and 3 and stops at 4. An ability of 0 means no filter.
int32_t FcCntrlPnl::cycle(int32_t value, int32_t count, int32_t back, int32_t ability) const {
  // Modes the cell cannot slice in are stepped over; mode 0 is always there, so this ends.
  do {
    value += back ? -1 : 1;
    if (value >= count) value = 0;
    if (value < 0) value = count - 1;
  } while (ability && value != 0 && !((ability >> value) & 1));
  return value;
}

namespace {
// The buttons are null once the plot has freed the controls, while the working copy may still be
// there to be changed.
void show_name(Button* b, const char* name) {
  if (b) b->strs(name);
}
}  // namespace

// Steps once per pass and shows the new name at once; repeatStep decides whether a held button
// steps again. The notice is sent after the last step, so dependents react once to the final set
// and not to the ones passed over.
FcCntrlPnl* FcCntrlPnl::changeColorSet(int32_t back) {
  if (!working_) return this;
  const int32_t n = ColorMap::nColorSets();
  // With no color sets there is nothing to wrap around in, so cycle must not be called.
  if (n <= 0) return this;
  if (cycleTimer_) cycleTimer_->start();
  do {
    working_->colorSetIndex(cycle(working_->colorSetIndex(), n, back, 0));
    show_name(buttons_[kColorSet], ColorMap::colorSetName(working_->colorSetIndex()));
  } while (repeatStep(&cycleTimer_));
  changed(rt::sel<"colorSetIndex:">);
  return this;
}

FcCntrlPnl* FcCntrlPnl::changeLimitMode(int32_t back) {
  if (!working_) return this;
  if (cycleTimer_) cycleTimer_->start();
  do {
    working_->limitMode(cycle(working_->limitMode(), 4, back, 0));
    show_name(buttons_[kLimitMode], limitModeName(working_->limitMode()));
  } while (repeatStep(&cycleTimer_));
  changed(rt::sel<"limitMode:">);
  return this;
}

FcCntrlPnl* FcCntrlPnl::changeSliceMode(int32_t back) {
  if (!working_) return this;
  const int32_t ability = ask_int(plotCell(), rt::sel<"sliceAbility">, 1);
  if (ability == 1) {
    // The button is inactive for such a cell; a request that comes anyway is logged and dropped.
    tb_printf(" no slice ability \n");
    return this;
  }
  // Definitions made for the old mode do not fit the next one, and the crosshair goes back to the
  // middle. Both happen in the working copy, so a reset brings the saved ones back.
  working_->sliceDefs(nullptr);
  resetCrosshairLoc();
  if (cycleTimer_) cycleTimer_->start();
  do {
    // The added bit 0 keeps the ability from being 0, which cycle would take as "no filter" and so
    // offer all 13 modes.
    working_->sliceMode(cycle(working_->sliceMode(), 13, back, ability | 1));
    show_name(buttons_[kSliceMode], sliceModeName(working_->sliceMode()));
  } while (repeatStep(&cycleTimer_));
  // Which of the width and radius fields can be edited depends on the mode just chosen.
  updateUserDefSliceCntrls();
  changed(rt::sel<"sliceMode:">);
  return this;
}

// Steps a local copy of the mode and sets it in the color map after the loop, so the map changes
// once however many modes were passed.
FcCntrlPnl* FcCntrlPnl::changeHiliteMode(int32_t back) {
  ColorMap* map = ColorMap::current();
  if (!map) return this;
  // Hidden until the end of the method. The one early return stands before this line, so cursorOff
  // and cursorOn stay paired.
  Cursor::cursorOff();
  int32_t mode = map->highlightMode();
  if (cycleTimer_) cycleTimer_->start();
  do {
    mode = cycle(mode, 4, back, 0);
    show_name(buttons_[kHiliteMode], hiliteModeName(mode));
  } while (repeatStep(&cycleTimer_));
  map->setHighlightMode(mode);
  if (mode != 0) updateMinMax();
  // A new mode starts with the slider at 0 and an empty value field, since the old highlight
  // position was chosen for another mode.
  initHiliteViews();
  Cursor::cursorOn();
  return this;
}

FcCntrlPnl* FcCntrlPnl::toggleZoomMode() {
  if (!working_) return this;
  // Unlike the legend, PV and color fit switches, this one is passed on to the view at once and
  // does not wait for Update.
  working_->zoomOn(working_->zoomOn() ? 0 : 1);
  if (plotView_ && plotView_->isKindOf(FcPlotVw::staticClass()))
    static_cast<FcPlotVw*>(plotView_)->tellZoom(working_->zoomOn());
  return this;
}
FcCntrlPnl* FcCntrlPnl::toggleShowScales() {
  if (working_) working_->showScales(working_->showScales() ? 0 : 1);
  return this;
}
FcCntrlPnl* FcCntrlPnl::toggleShowPV() {
  if (working_) working_->showPV(working_->showPV() ? 0 : 1);
  return this;
}
FcCntrlPnl* FcCntrlPnl::toggleColorFit() {
  if (working_) working_->colorFit(working_->colorFit() ? 0 : 1);
  return this;
}
FcCntrlPnl* FcCntrlPnl::toggleCircles() {
  if (FcCircleVwCfg* c = circle_cfg(working_)) c->circle(c->circle() ? 0 : 1);
  changed(rt::sel<"toggleCircles">);
  return this;
}

// Puts all four crosshair ends at 50 percent, the middle in both directions, in the working copy.
FcCntrlPnl* FcCntrlPnl::resetCrosshairLoc() {
  if (working_) working_->setVerSlcTopPct(50)->setVerSlcBtmPct(50)->setHorSlcLftPct(50)->setHorSlcRgtPct(50);
  return this;
}

// ---- the highlight

FcCntrlPnl* FcCntrlPnl::updateMinMax() {
  // Takes the limits from the plotted axis if there is a plot, otherwise from the peak and valley
  // of valid cell data. With neither, the highlight controls are emptied and disabled. The limits
  // must be current before a highlight percentage is turned into a height or back.
  auto* v = plotView_ && plotView_->isKindOf(FcPlotVw::staticClass()) ? static_cast<FcPlotVw*>(plotView_) : nullptr;
  if (v && v->dataPlotted()) {
    zMax_ = v->zAxisMax();
    zMin_ = v->zAxisMin();
  } else if (ask_int(plotCell(), rt::sel<"dataValid">) == 1 && plotConfig_ &&
             plotConfig_->isKindOf(FcPlotVwCfg::staticClass())) {
    rt::Object* pv = static_cast<FcPlotVwCfg*>(plotConfig_)->matPvDC();
    zMax_ = ask_double(ask_obj(pv, rt::sel<"peakNumDC">), rt::sel<"number">, zMax_);
    zMin_ = ask_double(ask_obj(pv, rt::sel<"valleyNumDC">), rt::sel<"number">, zMin_);
  } else {
    clearHiliteViews();
  }
  return this;
}

// Reads the mode from the color map and enables the slider and value field when the cell's data
// are valid and the mode is not 0; otherwise they are emptied and disabled.
FcCntrlPnl* FcCntrlPnl::getHiliteMode() {
  hiliteMode_ = colorMap_ ? colorMap_->highlightMode() : 0;
  if (!slider_) return this;
  buttons_[kHiliteMode]->strs(hiliteModeName(hiliteMode_));
  if (ask_int(plotCell(), rt::sel<"dataValid">) == 1 && hiliteMode_ != 0) {
    slider_->enable();
    valueField_->enableEditing();
  } else {
    clearHiliteViews();
  }
  return this;
}

FcCntrlPnl* FcCntrlPnl::initHiliteViews() {
  if (!slider_) return this;
  slider_->setValue(0);
  writeField(valueField_, "");
  return this;
}

FcCntrlPnl* FcCntrlPnl::clearHiliteViews() {
  if (!slider_) return this;
  initHiliteViews();
  slider_->disable();
  valueField_->disableEditing();
  return this;
}

// Shows the color map's percentage as a slider position and as a height. With limits of -2 and 6,
// 25 percent puts the slider at 0.25 and gives -2 + 8 * 0.25 = 0, which is then converted to the
// display unit.
FcCntrlPnl* FcCntrlPnl::updateHiliteViews() {
  if (!slider_) return this;
  if (ask_int(plotCell(), rt::sel<"dataValid">) != 1 || hiliteMode_ == 0) return clearHiliteViews();
  const float p = colorMap_ ? colorMap_->greyHighlightPercent() : -1.0f;
  // The map's value of -1 stands for no percentage, and the controls are left as they are.
  if (p == -1.0f) return this;
  const float f = p / 100.0f;
  slider_->setValue(f);
  double z = zMin_ + (zMax_ - zMin_) * double(f);
  if (zCvtr_ && zCvtr_->isKindOf(UnCvtr::staticClass())) {
    const double c = static_cast<UnCvtr*>(zCvtr_.get())->convertFromTo(z, ask_int(plotCell(), rt::sel<"internalZUnits">), zUnit_);
    // If the conversion fails, the height is shown in the internal unit.
    if (!no_value(c)) z = c;
  }
  showNumber(valueField_, z, zDecPlaces_);
  return this;
}

// The way back from updateHiliteViews: a typed height becomes a percentage for the color map. An
// emptied field falls back on the slider's position.
FcCntrlPnl* FcCntrlPnl::hiliteFromValue() {
  ColorMap* map = colorMap_;
  if (!map || !valueField_) return this;
  double v = valueField_->valueAsDouble();
  float percent;
  if (no_value(v)) {
    percent = slider_->currentValue() * 100.0f;
  } else {
    if (zCvtr_ && zCvtr_->isKindOf(UnCvtr::staticClass())) {
      // zMin_ and zMax_ are compared in the internal unit, so the typed display value has to be
      // brought there first.
      const double c = static_cast<UnCvtr*>(zCvtr_.get())->convertFromTo(v, zUnit_, ask_int(plotCell(), rt::sel<"internalZUnits">));
      if (!no_value(c)) v = c;
    }
    percent = hilitePercent(v, zMin_, zMax_);
  }
  map->setGreyHighlightPercentUsing(percent, stdGreen);
  return this;
}

// Inverse of the height computed in updateHiliteViews: with limits of -2 and 6, a height of 0
// gives 2 / 8 * 100 = 25.
float FcCntrlPnl::hilitePercent(double z, double zMin, double zMax) {
  // An empty range has every value at its bottom.
  if (!(zMax > zMin) || no_value(z)) return 0.0f;
  // Heights outside the limits go to the nearer end, so 9 with an upper limit of 6 gives 100 and
  // the result stays within 0 to 100.
  z = z < zMin ? zMin : z > zMax ? zMax : z;
  return float((z - zMin) / (zMax - zMin) * 100.0);
}

// ---- writing into the fields

FcCntrlPnl* FcCntrlPnl::zFmtAndDisp(double v, LabelValueLabel* field) {
  showNumber(field, v, zDecPlaces_);
  return this;
}

// Converts in place between the display unit and the cell's standard unit. Without a converter the
// number passes unchanged and counts as success; a failed conversion returns 0 and leaves *v as it
// was.
int32_t FcCntrlPnl::zCnvrt(double* v, int32_t toStandard) {
  if (!zCvtr_ || !zCvtr_->isKindOf(UnCvtr::staticClass())) return 1;
  const int32_t s = ask_int(plotCell(), rt::sel<"standardZUnits">);
  const double r = toStandard ? static_cast<UnCvtr*>(zCvtr_.get())->convertFromTo(*v, zUnit_, s)
                              : static_cast<UnCvtr*>(zCvtr_.get())->convertFromTo(*v, s, zUnit_);
  if (no_value(r)) return 0;
  *v = r;
  return 1;
}

// Shows the stored entries in the present display unit. An entry that is not set, or cannot be
// converted, appears as an empty field, but the stored entry is not altered.
FcCntrlPnl* FcCntrlPnl::updateZFsCntrls() {
  if (!working_ || !fs1_) return this;
  const fsValsInfo* fs = working_->zFsVals();
  const int pair = fs->mode >= 0 && fs->mode < 4 ? fs->mode : 0;
  const fsEntry* entries[2] = {&fs->first, &fs->second};
  for (int i = 0; i < 2; ++i) {
    LabelValueLabel* f = zFsField(i);
    double v = entries[i]->value;
    if (entries[i]->set == 0 || !zCnvrt(&v, 0))
      writeField(f, "");
    else
      zFmtAndDisp(v, f);
    f->setLabel1STR(kFsLabels[pair][i]);
    f->setLabel2STR(zUnitSTR_);
    f->format();
  }
  return this;
}

// Goes to the next of the four pairs, from 3 back to 0.
FcCntrlPnl* FcCntrlPnl::changeZFSPair() {
  if (!working_) return this;
  fsValsInfo* fs = working_->zFsVals();
  fs->mode = int8_t(fs->mode + 1 > 3 ? 0 : fs->mode + 1);
  // The numbers change their meaning with the pair: a maximum of 5 and a minimum of 1 would turn
  // into a centre of 5 with a range of 1. Both entries are therefore dropped and the fields
  // emptied.
  fs->first.set = fs->second.set = 0;
  for (int i = 0; i < 2 && fs1_; ++i) {
    zFsField(i)->setLabel1STR(kFsLabels[fs->mode][i])->format();
    writeField(zFsField(i), "");
  }
  return this;
}

FcCntrlPnl* FcCntrlPnl::getZInput(int which) {
  if (!working_ || !fs1_) return this;
  LabelValueLabel* f = zFsField(which);
  fsEntry* e = which == 0 ? &working_->zFsVals()->first : &working_->zFsVals()->second;
  // Unset first, so an empty or unconvertible input leaves the entry unset and not holding the
  // former number.
  e->set = 0;
  const double typed = f->valueAsDouble();
  double v = typed;
  if (no_value(typed) || !zCnvrt(&v, 1)) {
    writeField(f, "");
    return this;
  }
  e->set = 1;
  e->value = v;
  // The field gets the number as typed, in the display unit, while the entry holds the converted
  // one; writing v here would show a wrong figure beside the unit label.
  zFmtAndDisp(typed, f);
  return this;
}

// Lets the saved configuration work out the limits, but with the full-scale entries of the working
// copy, so that typed values count before they are saved. It returns 0 and leaves both outputs
// alone if either configuration is missing.
int32_t FcCntrlPnl::setMinMax(int32_t mode, double* zMin, double* zMax) {
  if (!working_ || !plotConfig_ || !plotConfig_->isKindOf(FcPlotVwCfg::staticClass())) return 0;
  const int32_t r = static_cast<FcPlotVwCfg*>(plotConfig_)->setMinMax(mode, working_->zFsVals(), zMin, zMax);
  updateMinMax();
  updateHiliteViews();
  return r;
}

// ---- the user-defined slice fields

FcCntrlPnl* FcCntrlPnl::takeSliceWidth(double typed) {
  if (!working_) return this;
  // The field emptied over a width of 0 (a new slice mode) reads back as none: 0 already is.
  if (no_value(typed) && working_->sliceWidth() == 0) return this;
  const double w = lateral_internal(plotCell(), xyUnit_, typed);
  // A width has to lie strictly between 1 and 32767 in internal units; anything else clears it to
  // none. So 1 is refused and 1.5 is taken.
  working_->sliceWidth(!no_value(w) && w > 1 && w < 32767 ? w : HUGE_VAL);
  return this;
}

FcCntrlPnl* FcCntrlPnl::takeSliceLength(double typed) {
  if (!working_) return this;
  if (no_value(typed) && working_->sliceLength() == 0) return this;
  const double r = lateral_internal(plotCell(), xyUnit_, typed);
  // A length must lie strictly between 5 and 65534 in internal units. An empty or unconvertible
  // input, or 0, clears it. Other numbers, such as 3 or 70000, keep the former length, which
  // updateBecause then writes back into the field.
  if (!no_value(r) && r > 5 && r < 65534)
    working_->sliceLength(r);
  else if (no_value(r) || r == 0)
    working_->sliceLength(HUGE_VAL);
  return this;
}

FcCntrlPnl* FcCntrlPnl::getSliceWidth() {
  if (widthField_) takeSliceWidth(widthField_->valueAsDouble());
  return this;
}

FcCntrlPnl* FcCntrlPnl::getSliceLength() {
  if (radiusField_) takeSliceLength(radiusField_->valueAsDouble());
  return this;
}

FcCntrlPnl* FcCntrlPnl::updateUserDefSliceCntrls() {
  if (!working_ || !widthField_) return this;
  if (plotView_ && plotView_->isKindOf(FcPlotVw::staticClass())) {
    auto* v = static_cast<FcPlotVw*>(plotView_);
    // Called before the unit is used below, so a unit or a number of decimals that the view sets
    // on the panel during these calls already applies to the fields.
    v->setUnitsStuff();
    v->setControlPanel();
  }
  rt::Object* cell = plotCell();
  auto* cv = xyCvtr_ && xyCvtr_->isKindOf(UnCvtr::staticClass()) ? static_cast<UnCvtr*>(xyCvtr_.get()) : nullptr;
  const int32_t internal = ask_int(cell, rt::sel<"internalXYUnits">);
  const bool ok = cv && cv->canConvertFromTo(internal, xyUnit_);
  const std::pair<LabelValueLabel*, double> shown[] = {{widthField_, working_->sliceWidth()},
                                                       {radiusField_, working_->sliceLength()}};
  for (const auto& [f, value] : shown) {
    if (!cv || no_value(value) || value == 0) {
      // An emptied field keeps its notices: what it reports then is read back.
      auto* s = static_cast<StringLayer*>(f->value());
      if (s && *s->str()) {
        s->assignSTR("");
        if (s->visible()) s->display();
      }
      continue;
    }
    // If the converter cannot reach the display unit, the stored number is shown unconverted.
    const double v = ok ? cv->convertFromTo(value, internal, xyUnit_) : value;
    showNumber(f, v, xyDecPlaces_ + 3);
    fieldNotices_ = 1;
  }
  // The numbers are positions in kSliceModeNames. Circ Ctr (5) takes both a width and a radius,
  // Circ MinPV (7) a radius alone, and Linear, Circular, Crosshair, Cross Ctr and Poly a width
  // alone.
  const int32_t m = working_->sliceMode();
  const bool width = m == 1 || m == 4 || m == 5 || m == 8 || m == 11 || m == 12;
  const bool radius = m == 5 || m == 7;
  if (width)
    widthField_->enableEditing();
  else
    widthField_->disableEditing();
  if (radius)
    radiusField_->enableEditing();
  else
    radiusField_->disableEditing();
  return this;
}

// ---- notices

void FcCntrlPnl::updateBecause(rt::Object* sender, rt::Sel aspect) {
  // Each sender has its own branch that returns, so the order matters only for "free", which must
  // come first: a sender that is going away must not be handled as if it had changed.
  PCntrlPnl::updateBecause(sender, aspect);
  if (!sender) return;
  if (aspect == rt::Sel(rt::sel<"free">)) {
    if (sender == zCvtr_) clearHiliteViews();
    // The plot frees the panel's layers before the panel: the controls go together, so the
    // panel forgets all of them at the first one (the others leave it alone in their turn).
    if (sender == slider_ || sender == valueField_ || sender == fs1_ || sender == fs2_ || sender == widthField_ ||
        sender == radiusField_) {
      // Leaves the remaining controls while the pointers to them are still held; after the next
      // lines they could no longer be reached.
      for (rt::Object* o : {static_cast<rt::Object*>(slider_), static_cast<rt::Object*>(valueField_),
                            static_cast<rt::Object*>(fs1_), static_cast<rt::Object*>(fs2_),
                            static_cast<rt::Object*>(widthField_), static_cast<rt::Object*>(radiusField_)})
        if (o && o != sender) o->removeDependent(this);
      // A null slider_ is what the other methods test, so notices that still arrive from the cell
      // or the color map do not touch freed controls.
      slider_ = nullptr;
      valueField_ = fs1_ = fs2_ = widthField_ = radiusField_ = nullptr;
      buttons_.fill(nullptr);
    }
    return;
  }
  if (sender == slider_) {
    // The slider writes to the color map alone; the value field follows when the map reports its
    // new percentage in the branch further down.
    if (aspect == rt::Sel(rt::sel<"changed">) && colorMap_)
      colorMap_->setGreyHighlightPercentUsing(slider_->currentValue() * 100.0f, stdGreen);
    return;
  }
  if (sender == valueField_) {
    if (fieldNotices_ && aspect == rt::Sel(rt::sel<"value:">)) hiliteFromValue();
    return;
  }
  if (sender == colorMap_) {
    if (aspect == rt::Sel(rt::sel<"setGreyHighlightPercent:using:">))
      updateHiliteViews();
    else if (aspect == rt::Sel(rt::sel<"setHighlightMode:">))
      getHiliteMode();
    return;
  }
  // Activation and deactivation of the configuration switch the converter's notices on and off. On
  // activation the fields are refreshed too, since a change of unit in between was not heard.
  if (sender == config()) {
    if (aspect == rt::Sel(rt::sel<"activate">)) {
      if (zCvtr_) zCvtr_->addDependent(this);
      updateZFsCntrls();
      updateMinMax();
      getHiliteMode();
    } else if (aspect == rt::Sel(rt::sel<"deactivate">)) {
      if (zCvtr_) zCvtr_->removeDependent(this);
      clearHiliteViews();
    }
    return;
  }
  if (sender == zCvtr_) {
    if (aspect == rt::Sel(rt::sel<"changed">)) {
      // The stored entries are in the standard unit, so a new display unit needs only a fresh
      // conversion for the fields and no change to the entries.
      updateZFsCntrls();
      updateMinMax();
      updateHiliteViews();
    }
    return;
  }
  if (sender == plotCell()) {
    if (aspect == rt::Sel(rt::sel<"changed">)) {
      updateMinMax();
      updateHiliteViews();
    }
    return;
  }
  if (sender == fs1_ || sender == fs2_) {
    // Taking the value writes into the field; the acceptance is back once that is done, so the
    // other fields are heard again at once.
    if (!fieldNotices_) return;
    // Closed around the write so that the field's own "value:" notice is not taken as another
    // input. It is opened again on the same path, with no return in between.
    fieldNotices_ = 0;
    if (aspect == rt::Sel(rt::sel<"value:">))
      getZInput(sender == fs1_ ? 0 : 1);
    else if (aspect == rt::Sel(rt::sel<"rightButtonDown">))
      changeZFSPair();
    fieldNotices_ = 1;
    return;
  }
  if ((sender == widthField_ || sender == radiusField_) && fieldNotices_ && working_) {
    if (sender == widthField_) {
      const double before = working_->sliceWidth();
      getSliceWidth();
      updateUserDefSliceCntrls();
      // Two cleared widths are both infinite and compare equal, so leaving an empty field empty
      // does not redraw the plot.
      if (working_->sliceWidth() != before) update();
    } else {
      const double before = working_->sliceLength();
      getSliceLength();
      updateUserDefSliceCntrls();
      if (working_->sliceLength() != before) {
        // Asked for directly because update requests the slice only for a finite length above 1;
        // when the length has just been cleared, this is the call that tells the view.
        if (plotView_ && plotView_->respondsTo(rt::sel<"userDefSlice">)) plotView_->perform(rt::sel<"userDefSlice">);
        update();
      }
    }
  }
}

// Leaves everything the panel follows while the pointers are still valid, then frees what it owns,
// the timer and the working copy. The base class comes last. Controls already forgotten after a
// "free" notice are null and skipped.
void FcCntrlPnl::terminate() {
  if (zCvtr_) zCvtr_->removeDependent(this);
  if (colorMap_) colorMap_->removeDependent(this);
  for (rt::Object* o : {static_cast<rt::Object*>(fs1_), static_cast<rt::Object*>(fs2_),
                        static_cast<rt::Object*>(widthField_), static_cast<rt::Object*>(radiusField_),
                        static_cast<rt::Object*>(valueField_), static_cast<rt::Object*>(slider_)})
    if (o) o->removeDependent(this);
  zCvtr_ = xyCvtr_ = nullptr;
  colorMap_ = nullptr;
  if (cycleTimer_) cycleTimer_->free();
  cycleTimer_ = nullptr;
  if (working_) working_->free();
  working_ = nullptr;
  // The controls are front layers of the application layer and go with it.
  slider_ = nullptr;
  valueField_ = fs1_ = fs2_ = widthField_ = radiusField_ = nullptr;
  buttons_.fill(nullptr);
  PCntrlPnl::terminate();
}
