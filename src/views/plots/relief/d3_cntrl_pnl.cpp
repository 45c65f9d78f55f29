/*
 * Builds the panel's controls and keeps their settings in step with the configuration. reset loads
 * the configuration into the working copy and shows it; the buttons and rotation controls change
 * the copy; saveChanges writes it back. Rotations are held in degrees but a slider holds a
 * fraction of a turn, so updateBecause converts between them when a control reports a change.
 * fieldNotices_ is the shared guard that keeps the panel from answering its own writes into the
 * number fields. createLayers has to run before anything can be shown, and forgetControls drops
 * the pointers when the layers go.
 */
#include "views/plots/relief/d3_cntrl_pnl.h"

#include <cmath>
#include <cstdio>

#include "runtime/class.h"
#include "runtime/class_def.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/controls/num_edit.h"
#include "toolkit/controls/slider.h"
#include "toolkit/events/timer.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layers/d3_plot_echo.h"
#include "views/plots/relief/d3_plot_vw.h"

TS_CLASS(D3CntrlPnl, PCntrlPnl, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(), TS_OP("xRotation", xRotation),
         TS_OP("yRotation", yRotation), TS_OP("zRotation", zRotation), TS_OP("plotType", plotType),
         TS_OP("colorSetIndex", colorSetIndex), TS_OP("verticalMag", verticalMag), TS_OP("stepSize", stepSize),
         TS_OP("limitMode", limitMode), TS_OP("axesMode", axesMode), TS_OP("scalesShown", scalesShown),
         TS_OP("colorFit", colorFit), TS_OP("saveChanges", saveChanges), TS_OP("userPushed:", userPushed),
         TS_OP("changeStepSizeUp", changeStepSizeUp), TS_OP("changeStepSizeDown", changeStepSizeDown),
         TS_OP("changeColorSetUp", changeColorSetUp), TS_OP("changeColorSetDown", changeColorSetDown),
         TS_OP("changeLimitModeUp", changeLimitModeUp), TS_OP("changeLimitModeDown", changeLimitModeDown),
         TS_OP("changePlotTypeUp", changePlotTypeUp), TS_OP("changePlotTypeDown", changePlotTypeDown),
         TS_OP("toggleAxes", toggleAxes), TS_OP("toggleScales", toggleScales), TS_OP("toggleColorFit", toggleColorFit),
         TS_OP("initLayers", initLayers));

namespace {

constexpr const char* kLimitModes[] = {"Limit Off", "Limit Lo", "Limit Ctr", "Limit Hi"};
constexpr const char* kPlotTypes[] = {"Mono", "Mesh"};
constexpr const char* kAxisLabels[3] = {"X ", "Y ", "Z "};

void place(Layer* l, Layer* app, int x, int y, int w, int h) {
  l->outsideExtent(pt_make(int16_t(w), int16_t(h)));
  l->outsideOrigin(pt_make(int16_t(app->left() + x), int16_t(app->top() + y)));
}

}  // namespace

// The numbered text lives in one static buffer: the next call overwrites it, so a caller that
// needs it longer must copy it. Step 3 gives "Step 3", while 0 has a fixed text of its own.
const char* D3CntrlPnl::stepSizeSTR(int32_t step) {
  static char text[16];
  if (step == 0) return "AutoStep";
  std::snprintf(text, sizeof text, "Step %1d", int(step));
  return text;
}

const char* D3CntrlPnl::limitModeName(int32_t m) { return m >= 0 && m <= 3 ? kLimitModes[m] : ""; }
const char* D3CntrlPnl::plotTypeName(int32_t t) { return t == 0 || t == 1 ? kPlotTypes[t] : ""; }

// ---- creation and layout

StdVw* D3CntrlPnl::createLayers() {
  PCntrlPnl::createLayers();
  Layer* app = applicationLayer();
  // The first button marks whether the controls exist, so a second call neither creates nor
  // attaches them twice.
  if (!app || buttons_[0]) return this;
  echo_ = D3PlotEcho::withExtent(D3PlotEcho::staticClass(), pt_make(120, 120));
  for (int i = 0; i < 3; ++i) {
    sliders_[size_t(i)] = Slider::create(Slider::staticClass());
    NumEdit* e = NumEdit::numberFormatSTR(NumEdit::staticClass(), 0, "%-3.0f");
    fields_[size_t(i)] = LabelValue::createInterfaceForLabelSTR(e, kAxisLabels[i]);
  }
  for (Button*& b : buttons_) b = Button::str(Button::staticClass(), "");
  cycleTimer_ = Timer::create(Timer::staticClass());
  if (echo_) echo_->attachTo(app);
  for (Slider* s : sliders_) s->attachTo(app);
  for (LabelValue* f : fields_) f->attachTo(app);
  for (Button* b : buttons_) b->attachTo(app);
  // Watching starts once all seven watched controls exist. The field notices stay off during the
  // layout, so a field that reports while it is being set up cannot move a slider or change a
  // rotation.
  watch(true);
  fieldNotices_ = 0;
  initLayers();
  fieldNotices_ = 1;
  return this;
}

void D3CntrlPnl::watch(bool on) {
  watchControls({echo_, sliders_[0], sliders_[1], sliders_[2], fields_[0], fields_[1], fields_[2]}, on);
}

D3CntrlPnl* D3CntrlPnl::initLayers() {
  Layer* app = applicationLayer();
  if (!app || !buttons_[0]) return this;
  // The rows follow the button enumeration from kUpdate to kScales, because buttons_ is indexed by
  // those names; a row moved alone would put its action on the wrong button.
  static const PanelButton kinds[kButtons] = {
      {"Update", rt::sel<"update">, 0},           {"Reset", rt::sel<"userReset">, 0},
      {"Set", rt::sel<"saveChanges">, 0},         {"Step", rt::sel<"changeStepSizeUp">, 3},
      {"Colors", rt::sel<"changeColorSetUp">, 3}, {"Limits", rt::sel<"changeLimitModeUp">, 3},
      {"Mesh", rt::sel<"changePlotTypeUp">, 3},   {"Color Fit", rt::sel<"toggleColorFit">, 2},
      {"Axes", rt::sel<"toggleAxes">, 2},         {"", rt::sel<"ignore">, 1}};
  // The rotation controls come first, the two button columns below the z field.
  const int fieldsBottom = 115 + 15 + 25;
  layOutButtons(buttons_.data(), kinds, kButtons, 5, fieldsBottom + 10);
  buttons_[kScales]->latchButton(1);
  const rt::Sel down[4] = {rt::sel<"changeStepSizeDown">, rt::sel<"changeColorSetDown">, rt::sel<"changeLimitModeDown">,
                           rt::sel<"changePlotTypeDown">};
  // down[i] pairs with button kStep + i, which holds only while step, colours, limits and mesh
  // stay consecutive and in this order.
  for (int i = 0; i < 4; ++i) {
    Button* b = buttons_[size_t(kStep + i)];
    b->rightButtonAction(down[i]);
    // The panel repeats a held cycle button itself.
    b->waitWhileMouseButtonDown(0);
  }
  if (echo_) {
    echo_->borderWidth(3);
    echo_->outsideOrigin(pt_make(int16_t(app->left() + 5), int16_t(app->top() + 20)));
  }
  const int sliderY[3] = {5, 60, 115};
  for (int i = 0; i < 3; ++i) {
    Slider* s = sliders_[size_t(i)];
    s->verticalLayout(0);
    s->weight(2.5f);
    s->updateSelector(rt::sel<"update">);
    place(s, app, 140, sliderY[i], 80, 15);
    LabelValue* f = fields_[size_t(i)];
    f->borderWidth(2);
    place(f, app, 140, sliderY[i] + 15, 80, 25);
  }
  return this;
}

// ---- the working copy

PCntrlPnl* D3CntrlPnl::reset() {
  PlotVwCfg* pc = plotConfig();
  if (!pc || !pc->isKindOf(D3PlotVwCfg::staticClass())) return this;
  auto* c = static_cast<D3PlotVwCfg*>(pc);
  stepSize_ = c->stepSize();
  colorSetIndex_ = c->colorSetIndex();
  limitMode_ = c->limitMode();
  plotType_ = c->plotType();
  colorFit_ = c->colorFit();
  axesMode_ = c->axesMode();
  scalesShown_ = c->scalesShown();
  verticalMag_ = c->verticalMag();
  rotation_ = {c->xRotation(), c->yRotation(), c->zRotation()};
  // The copy is loaded even when there are no controls to show it, before createLayers or after
  // forgetControls. The first button stands for the sliders too, as both are created and forgotten
  // together.
  if (!buttons_[0]) return this;
  buttons_[kStep]->strs(stepSizeSTR(stepSize_));
  buttons_[kColors]->strs(ColorMap::colorSetName(colorSetIndex_));
  buttons_[kLimits]->strs(limitModeName(limitMode_));
  buttons_[kMesh]->strs(plotTypeName(plotType_));
  const std::pair<int, bool> latches[] = {{kColorFit, colorFit_ != 0}, {kAxes, axesMode_ == 1}, {kScales, scalesShown_ != 0}};
  for (auto [i, on] : latches) {
    if (on)
      buttons_[size_t(i)]->latch();
    else
      buttons_[size_t(i)]->unlatch();
  }
  // Through the sliders, as a drag would: the echo and the fields follow.
  for (int i = 0; i < 3; ++i) sliders_[size_t(i)]->updateValue(float(rotation_[size_t(i)] / 360));
  return this;
}

D3CntrlPnl* D3CntrlPnl::saveChanges() {
  PlotVwCfg* pc = plotConfig();
  if (!pc || !pc->isKindOf(D3PlotVwCfg::staticClass())) return this;
  // All eleven settings go back, the reverse of reset; a new setting has to be added in both
  // places or it is lost on "Set" or on "Reset".
  static_cast<D3PlotVwCfg*>(pc)
      ->xRotation(rotation_[0])
      ->yRotation(rotation_[1])
      ->zRotation(rotation_[2])
      ->verticalMag(verticalMag_)
      ->stepSize(stepSize_)
      ->colorSetIndex(colorSetIndex_)
      ->limitMode(limitMode_)
      ->plotType(plotType_)
      ->scalesShown(scalesShown_)
      ->axesMode(axesMode_)
      ->colorFit(colorFit_);
  return this;
}

D3CntrlPnl* D3CntrlPnl::userPushed(Button* b) {
  pushedNaming(b);
  return this;
}

// ---- cycling buttons

D3CntrlPnl* D3CntrlPnl::changeStepSize(int32_t down) {
  cycleNamed(&cycleTimer_, &stepSize_, down, D3PlotVwCfg::kMaxStep, &stepSizeSTR, rt::sel<"stepSize:">);
  return this;
}

D3CntrlPnl* D3CntrlPnl::changeColorSet(int32_t down) {
  const int32_t sets = ColorMap::nColorSets();
  // The highest index is one less than the number of sets: 8 sets give 7. With no sets the limit
  // is 0 and not -1.
  cycleNamed(&cycleTimer_, &colorSetIndex_, down, sets > 0 ? sets - 1 : 0, &ColorMap::colorSetName, rt::sel<"colorSetIndex:">);
  return this;
}

D3CntrlPnl* D3CntrlPnl::changeLimitMode(int32_t down) {
  cycleNamed(&cycleTimer_, &limitMode_, down, 3, &limitModeName, rt::sel<"limitMode:">);
  return this;
}

// Two types: either button turns one into the other, and anything else into a mesh.
D3CntrlPnl* D3CntrlPnl::changePlotType(int32_t) {
  // A stray value such as 5 becomes 0 first, so the single step up ends at 1. The direction is
  // ignored, since with two types up and down lead to the same one.
  if (plotType_ != 1) plotType_ = 0;
  cycleNamed(&cycleTimer_, &plotType_, 0, 1, &plotTypeName, rt::sel<"plotType:">);
  return this;
}

// ---- the rotation controls keep each other in step

void D3CntrlPnl::showRotation(int axis, double v) {
  LabelValue* f = fields_[size_t(axis)];
  if (!f || !f->value() || !f->value()->isKindOf(NumEdit::staticClass())) return;
  // Setting the number can make the field report a change, which updateBecause ignores while the
  // guard is down. It is still down on return; updateBecause raises it again after its last write.
  fieldNotices_ = 0;
  static_cast<NumEdit*>(f->value())->number(v);
}

void D3CntrlPnl::echoRotation(int axis, double v) {
  if (!echo_) return;
  if (axis == 0)
    echo_->xRotation(v);
  else if (axis == 1)
    echo_->yRotation(v);
  else
    echo_->zRotation(v);
}

void D3CntrlPnl::forgetControls() {
  // Has to come first: watch names the controls through the pointers that are cleared below.
  watch(false);
  echo_ = nullptr;
  sliders_.fill(nullptr);
  fields_.fill(nullptr);
  buttons_.fill(nullptr);
  namedButton_ = nullptr;
}

void D3CntrlPnl::updateBecause(rt::Object* sender, rt::Sel aspect) {
  PCntrlPnl::updateBecause(sender, aspect);
  // Forgotten controls are null pointers, so a null sender would match them in the comparisons
  // below.
  if (!sender) return;
  if (aspect == rt::Sel(rt::sel<"free">)) {
    // The controls go with the panel's layers: forget them all at the first.
    if (sender == echo_ || sender == sliders_[0] || sender == sliders_[1] || sender == sliders_[2] ||
        sender == fields_[0] || sender == fields_[1] || sender == fields_[2])
      forgetControls();
    return;
  }
  for (int i = 0; i < 3; ++i) {
    if (sender != sliders_[size_t(i)]) continue;
    if (aspect == rt::Sel(rt::sel<"changed">)) {
      // A slider at 0.125 means 45 degrees. The field is written with its notices off, so the
      // change does not come back through the field branch.
      const double v = double(sliders_[size_t(i)]->currentValue()) * 360;
      echoRotation(i, v);
      showRotation(i, v);
      rotation_[size_t(i)] = v;
    } else if (aspect == rt::Sel(rt::sel<"update">) && echo_) {
      echo_->draw();
    }
    fieldNotices_ = 1;
    return;
  }
  for (int i = 0; i < 3; ++i) {
    if (sender != fields_[size_t(i)]) continue;
    // A notice that arrives while the guard is down comes from the panel's own write or layout and
    // is dropped.
    if (!fieldNotices_) return;
    const double v = fields_[size_t(i)]->valueAsDouble();
    // An entry that gives no finite number leaves the slider, the echo and the stored rotation as
    // they were. A valid 90 moves the slider to 0.25.
    if (std::isfinite(v)) {
      sliders_[size_t(i)]->setValue(float(v / 360));
      echoRotation(i, v);
      if (echo_) echo_->draw();
      rotation_[size_t(i)] = v;
    }
    fieldNotices_ = 1;
    return;
  }
  if (sender == echo_) {
    // The drag turns about x and z only.
    for (int i : {0, 2}) {
      // The echo is the source of the new angles, so only the field, the slider and the copy are
      // brought up to it; y keeps its value.
      const double v = i == 0 ? echo_->xRotation() : echo_->zRotation();
      showRotation(i, v);
      sliders_[size_t(i)]->setValue(float(v / 360));
      rotation_[size_t(i)] = v;
    }
    fieldNotices_ = 1;
  }
}

void D3CntrlPnl::terminate() {
  // The controls are front layers of the application layer and go with it.
  forgetControls();
  // The timer is not among the layers attached to the application layer, so it is freed here, and
  // its pointer cleared, before the base class finishes.
  if (cycleTimer_) cycleTimer_->free();
  cycleTimer_ = nullptr;
  PCntrlPnl::terminate();
}
