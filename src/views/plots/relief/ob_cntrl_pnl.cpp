/*
 * Runs the control panel of a relief plot on a working copy of the plot configuration's settings.
 * Resetting loads the copy from the configuration and shows it on the buttons and the two z
 * fields; the cycle buttons and fields then change the copy, and saving writes it back. Notices
 * from the fields, the units converter and the configuration all arrive in one handler, which a
 * flag silences while the panel itself fills or lays out the fields. The fields and buttons belong
 * to the application layer, so the panel only drops its pointers to them.
 */
#include "views/plots/relief/ob_cntrl_pnl.h"

#include "runtime/ask.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/controls/num_edit.h"
#include "toolkit/events/timer.h"
#include "toolkit/graphics/color_map.h"
#include "views/plots/relief/ob_plot_vw.h"

// The buttons reach their actions through these selector names, so a name changed here must also
// change in the layout tables of initLayers.
TS_CLASS(ObCntrlPnl, PCntrlPnl, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(), TS_OP("plotType", plotType),
         TS_OP("axesMode", axesMode), TS_OP("limitMode", limitMode), TS_OP("colorFit", colorFit),
         TS_OP("colorSetIndex", colorSetIndex), TS_OP("colorSetIndex2", colorSetIndex2), TS_OP("zFsVals", zFsValsAddr),
         TS_OP("xyUnit:", xyUnit), TS_OP("zUnit:", zUnit), TS_OP("xyUnitSTR:", xyUnitSTR), TS_OP("zUnitSTR:", zUnitSTR),
         TS_OP("xyDecPlaces:", xyDecPlaces), TS_OP("zDecPlaces:", zDecPlaces), TS_OP("saveChanges", saveChanges), TS_OP("userPushed:", userPushed),
         TS_OP("changePlotTypeUp", changePlotTypeUp), TS_OP("changePlotTypeDown", changePlotTypeDown),
         TS_OP("changeLimitModeUp", changeLimitModeUp), TS_OP("changeLimitModeDown", changeLimitModeDown),
         TS_OP("changeAxesModeUp", changeAxesModeUp), TS_OP("changeAxesModeDown", changeAxesModeDown),
         TS_OP("changeColorSetUp", changeColorSetUp), TS_OP("changeColorSetDown", changeColorSetDown),
         TS_OP("toggleColorFit", toggleColorFit), TS_OP("updateZFsCntrls", updateZFsCntrls),
         TS_OP("getZInputUpper", getZInputUpper), TS_OP("getZInputLower", getZInputLower),
         TS_OP("changeZFSPair", changeZFSPair), TS_OP("initLayers", initLayers));

namespace {

// The position in each table is the stored setting. A new name also needs the range check of its
// name function and the maximum passed to cycleNamed raised.
constexpr const char* kPlotTypes[] = {"Floating", "Baseline", "Stack F", "Stack B", "Mono"};
constexpr const char* kLimitModes[] = {"Limit Off", "Limit Lo", "Limit Ctr", "Limit Hi"};
constexpr const char* kAxesModes[] = {"No Axes", "Major Axes", "Box 1", "Box 2"};

LabelValueLabel* zField() {
  NumEdit* e = NumEdit::create(NumEdit::staticClass());
  e->maxValueSize(9);
  return LabelValueLabel::createInterfaceForLabel1Label2(e, "       ", "      ");
}

}  // namespace

// The name functions return an empty text for a value outside their table, so a bad stored setting
// gives a blank name and no read past the end.
const char* ObCntrlPnl::plotTypeName(int32_t t) { return t >= 0 && t <= 4 ? kPlotTypes[t] : ""; }
const char* ObCntrlPnl::limitModeName(int32_t m) { return m >= 0 && m <= 3 ? kLimitModes[m] : ""; }
const char* ObCntrlPnl::axesModeName(int32_t m) { return m >= 0 && m <= 3 ? kAxesModes[m] : ""; }

// ---- creation and layout

StdVw* ObCntrlPnl::createLayers() {
  PCntrlPnl::createLayers();
  Layer* app = applicationLayer();
  // The first button doubles as the sign that the controls exist, so a repeated call does not
  // create a second set.
  if (!app || buttons_[0]) return this;
  cycleTimer_ = Timer::create(Timer::staticClass());
  upperZ_ = zField();
  lowerZ_ = zField();
  upperZ_->attachTo(app);
  lowerZ_->attachTo(app);
  for (Button*& b : buttons_) {
    b = Button::str(Button::staticClass(), "");
    b->attachTo(app);
  }
  // Laying out subscribes the panel to the fields; with the flag at 0 a value notice sent
  // meanwhile is not taken as user input.
  fieldNotices_ = 0;
  initLayers();
  fieldNotices_ = 1;
  return this;
}

ObCntrlPnl* ObCntrlPnl::initLayers() {
  Layer* app = applicationLayer();
  if (!app || !buttons_[0]) return this;
  // The order here is the button index used elsewhere through kColors, kLimits and the others. The
  // four cycling buttons must stay adjacent and in the order of the down list below, because the
  // loop pairs them by kColors + i.
  static const PanelButton kinds[kButtons] = {
      {"Update", rt::sel<"update">, 0},           {"Reset", rt::sel<"userReset">, 0},
      {"Set", rt::sel<"saveChanges">, 0},         {"Colors", rt::sel<"changeColorSetUp">, 3},
      {"Limits", rt::sel<"changeLimitModeUp">, 3}, {"PlotType", rt::sel<"changePlotTypeUp">, 3},
      {"AxesMode", rt::sel<"changeAxesModeUp">, 3}, {"Color Fit", rt::sel<"toggleColorFit">, 2}};
  // The last argument comes to 50: two z fields 22 high, with 3 above and 3 below.
  layOutButtons(buttons_.data(), kinds, kButtons, 4, 3 + 2 * 22 + 3);
  const rt::Sel down[4] = {rt::sel<"changeColorSetDown">, rt::sel<"changeLimitModeDown">, rt::sel<"changePlotTypeDown">,
                           rt::sel<"changeAxesModeDown">};
  for (int i = 0; i < 4; ++i) {
    Button* b = buttons_[size_t(kColors + i)];
    b->rightButtonAction(down[i]);
    // The panel repeats a held cycle button itself.
    b->waitWhileMouseButtonDown(0);
  }
  // The two z fields span both button columns, one above the other over them.
  for (LabelValueLabel* f : {upperZ_, lowerZ_}) {
    f->borderWidth(2);
    f->looks3D(0);
    f->outsideExtent(pt_make(244, 22));
  }
  upperZ_->outsideOrigin(pt_make(int16_t(app->left() + 5), int16_t(app->top() + 3)));
  lowerZ_->outsideOrigin(pt_make(int16_t(app->left() + 5), upperZ_->adjacentBottom()));
  // Centring needs the buttons already placed, as it measures from the left edge of the Limits
  // button.
  centreZFields();
  watchFields(true);
  return this;
}

// A field takes the width of its labels and value whenever they are shown again (a longer or
// shorter unit): it is centred over the two button columns each time, where they meet.
void ObCntrlPnl::centreZFields() {
  // The fields can be refreshed before the controls are created or after they are freed; there is
  // then nothing to place.
  if (!upperZ_ || !lowerZ_ || !buttons_[kLimits]) return;
  const int centre = buttons_[kLimits]->outsideLeft();
  bool moved = false;
  for (LabelValueLabel* f : {upperZ_, lowerZ_}) {
    // With the columns meeting at 127, a field 200 wide starts at 127 - 100 = 27. A field already
    // there is left alone, and the panel is redrawn only if one moved.
    const int left = centre - f->outsideWidth() / 2;
    if (left == f->outsideLeft()) continue;
    f->outsideLeft(int16_t(left));
    f->format();
    moved = true;
  }
  Layer* app = applicationLayer();
  if (moved && app && visible()) app->display();
}

void ObCntrlPnl::watchFields(bool on) { watchControls({upperZ_, lowerZ_}, on); }

// ---- the working copy

PCntrlPnl* ObCntrlPnl::reset() {
  PlotVwCfg* pc = plotConfig();
  // The cast below is valid only for this configuration class; with another one, or none, the
  // working copy stays as it is.
  if (!pc || !pc->isKindOf(ObPlotVwCfg::staticClass())) return this;
  auto* c = static_cast<ObPlotVwCfg*>(pc);
  // The converter is asked for once, at the first reset with a usable configuration, even if the
  // answer is null. Later resets keep it and do not subscribe again.
  if (!converterTaken_) {
    converterTaken_ = true;
    zCvtr_ = rt::ask_obj(c->client(), rt::sel<"zUnitsConverter">);
    if (zCvtr_) zCvtr_->addDependent(this);
  }
  zFs_ = *c->zFsVals();
  // Filling the fields can raise the same value notice as typing; unsilenced, it would be read
  // back into the limits just loaded.
  fieldNotices_ = 0;
  updateZFsCntrls();
  fieldNotices_ = 1;
  colorSetIndex_ = c->colorSetIndex();
  colorSetIndex2_ = c->colorSetIndex2();
  limitMode_ = c->limitMode();
  colorFit_ = c->colorFit();
  plotType_ = c->plotType();
  axesMode_ = c->axesMode();
  // The working copy is loaded even when no buttons exist; only their captions and the latch are
  // skipped.
  if (buttons_[0]) {
    buttons_[kColors]->strs(ColorMap::colorSetName(colorSetIndex_));
    buttons_[kLimits]->strs(limitModeName(limitMode_));
    if (colorFit_)
      buttons_[kColorFit]->latch();
    else
      buttons_[kColorFit]->unlatch();
    buttons_[kPlotType]->strs(plotTypeName(plotType_));
    buttons_[kAxesMode]->strs(axesModeName(axesMode_));
  }
  return this;
}

// Writes the whole working copy back, not just what changed, so a setting altered in the
// configuration since the last reset is overwritten. A configuration of another class is left
// untouched.
ObCntrlPnl* ObCntrlPnl::saveChanges() {
  PlotVwCfg* pc = plotConfig();
  if (!pc || !pc->isKindOf(ObPlotVwCfg::staticClass())) return this;
  static_cast<ObPlotVwCfg*>(pc)
      ->zFsVals(&zFs_)
      ->plotType(plotType_)
      ->axesMode(axesMode_)
      ->limitMode(limitMode_)
      ->colorFit(colorFit_)
      ->colorSetIndex(colorSetIndex_)
      ->colorSetIndex2(colorSetIndex2_);
  return this;
}

ObCntrlPnl* ObCntrlPnl::userPushed(Button* b) {
  pushedNaming(b);
  return this;
}

// ---- cycling buttons

ObCntrlPnl* ObCntrlPnl::changePlotType(int32_t down) {
  // The 4 is the highest index, not the number of types, and must agree with plotTypeName.
  cycleNamed(&cycleTimer_, &plotType_, down, 4, &plotTypeName, rt::sel<"plotType:">);
  return this;
}

ObCntrlPnl* ObCntrlPnl::changeLimitMode(int32_t down) {
  cycleNamed(&cycleTimer_, &limitMode_, down, 3, &limitModeName, rt::sel<"limitMode:">);
  return this;
}

// A step of the axes always takes its half second, held or not.
ObCntrlPnl* ObCntrlPnl::changeAxesMode(int32_t down) {
  cycleNamed(&cycleTimer_, &axesMode_, down, 3, &axesModeName, rt::sel<"axesMode:">, true);
  return this;
}

ObCntrlPnl* ObCntrlPnl::changeColorSet(int32_t down) {
  const int32_t sets = ColorMap::nColorSets();
  // The highest index is the number of sets less one, held at 0 when there are none so that it
  // does not become -1.
  cycleNamed(&cycleTimer_, &colorSetIndex_, down, sets > 0 ? sets - 1 : 0, &ColorMap::colorSetName, rt::sel<"colorSetIndex:">);
  return this;
}

// ---- the z fields

PCntrlPnl::ZFsFields ObCntrlPnl::zFields() const {
  // The bundle is built afresh for each use, so it carries the current unit, decimals and cell.
  // The unit text is empty unless the configuration is a map plot one.
  ZFsFields z;
  z.upper = upperZ_;
  z.lower = lowerZ_;
  z.converter = zCvtr_.get();
  z.cell = plotConfig() ? plotConfig()->client() : nullptr;
  z.unit = zUnit_;
  z.decimals = zDecPlaces_;
  PlotVwCfg* c = plotConfig();
  z.unitSTR = c && c->isKindOf(MatPlotVwCfg::staticClass()) ? static_cast<MatPlotVwCfg*>(c)->zUnitsAbbrevSTR() : "";
  return z;
}

ObCntrlPnl* ObCntrlPnl::updateZFsCntrls() {
  showZFs(zFields(), zFs_);
  centreZFields();
  return this;
}

ObCntrlPnl* ObCntrlPnl::getZInputUpper() {
  // The last argument picks the limit that is taken, 0 for the upper and 1 for the lower; the
  // result goes into the working copy and reaches the configuration only through saveChanges.
  takeZInput(zFields(), &zFs_, 0);
  return this;
}

ObCntrlPnl* ObCntrlPnl::getZInputLower() {
  takeZInput(zFields(), &zFs_, 1);
  return this;
}

ObCntrlPnl* ObCntrlPnl::changeZFSPair() {
  nextZFsPair(zFields(), &zFs_);
  return this;
}

// ---- notices

void ObCntrlPnl::updateBecause(rt::Object* sender, rt::Sel aspect) {
  PCntrlPnl::updateBecause(sender, aspect);
  if (!sender) return;
  // A freed control is handled before the silencing flag is looked at, since its pointer must be
  // dropped even while notices are off.
  if (aspect == rt::Sel(rt::sel<"free">)) {
    if (sender == upperZ_ || sender == lowerZ_) {
      // The fields and buttons go with the panel's layers: forget them all at the first.
      watchFields(false);
      // The named button is cleared with the rest because it may point at one of the buttons that
      // are going away.
      upperZ_ = lowerZ_ = nullptr;
      buttons_.fill(nullptr);
      namedButton_ = nullptr;
    }
    return;
  }
  if (!fieldNotices_) return;
  if (sender == config()) {
    if (aspect == rt::Sel(rt::sel<"activate">)) {
      // The panel does not hear the converter between deactivate and activate, so the fields are
      // shown again here to catch a unit changed in that time.
      if (zCvtr_) zCvtr_->addDependent(this);
      updateZFsCntrls();
    } else if (aspect == rt::Sel(rt::sel<"deactivate">)) {
      if (zCvtr_) zCvtr_->removeDependent(this);
    }
    return;
  }
  if (sender == zCvtr_) {
    if (aspect == rt::Sel(rt::sel<"changed">)) updateZFsCntrls();
    return;
  }
  if (sender == upperZ_ || sender == lowerZ_) {
    // A new value is taken into the limit of the field that sent it, while a right click on either
    // field moves both on to the next pair of limits.
    if (aspect == rt::Sel(rt::sel<"value:">))
      sender == upperZ_ ? getZInputUpper() : getZInputLower();
    else if (aspect == rt::Sel(rt::sel<"rightButtonDown">))
      changeZFSPair();
  }
}

void ObCntrlPnl::terminate() {
  // Unsubscribing uses the field and converter pointers, so it has to come before they are
  // cleared.
  watchFields(false);
  if (zCvtr_) zCvtr_->removeDependent(this);
  zCvtr_ = nullptr;
  // The fields and buttons are front layers of the application layer and go with it.
  upperZ_ = lowerZ_ = nullptr;
  buttons_.fill(nullptr);
  namedButton_ = nullptr;
  // Unlike the fields and buttons, the timer is not attached to a layer, so the panel frees it
  // itself.
  if (cycleTimer_) cycleTimer_->free();
  cycleTimer_ = nullptr;
  PCntrlPnl::terminate();
}
