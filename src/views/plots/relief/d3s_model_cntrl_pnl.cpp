/*
 * Runs the control panel of a 3-D surface plot: z limits, material and light settings, camera
 * values and cycling or latching buttons, all held as a working copy. reset fills that copy and
 * the controls from the plot's configuration, and saveChanges writes it back after asking the view
 * for its present camera. createLayers must have built the controls first; initLayers then places
 * them and gives each button its selectors. Button presses arrive in userPushed, while compass,
 * sliders and number fields report through updateBecause, which stores the value for the light in
 * editedLight_ or for the material and moves the partner control. fieldNotices_ is 0 while the
 * panel itself writes a number field, so that write is not taken for typing.
 */
#include "views/plots/relief/d3s_model_cntrl_pnl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "runtime/ask.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/compass.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/controls/num_edit.h"
#include "toolkit/controls/slider.h"
#include "toolkit/events/timer.h"
#include "toolkit/graphics/color_map.h"
#include "views/plots/relief/d3s_model_plot_vw.h"

// Every selector that initLayers gives to a button has its entry in this table. A new button
// action needs an entry here as well as its method.
TS_CLASS(D3SModelCntrlPnl, PCntrlPnl, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("xRotation", xRotation), TS_OP("yRotation", yRotation), TS_OP("zRotation", zRotation),
         TS_OP("xFocalPoint", xFocalPoint), TS_OP("yFocalPoint", yFocalPoint), TS_OP("zFocalPoint", zFocalPoint),
         TS_OP("rollPosition", rollPosition), TS_OP("verticalMag", verticalMag), TS_OP("ambient", ambient),
         TS_OP("diffuse", diffuse), TS_OP("specular", specular), TS_OP("specularPower", specularPower),
         TS_OP("plotType", plotType), TS_OP("limitMode", limitMode), TS_OP("axesMode", axesMode),
         TS_OP("colorSetIndex", colorSetIndex), TS_OP("stepSize", stepSize), TS_OP("scalesShown", scalesShown),
         TS_OP("autoSize", autoSize), TS_OP("colorFit", colorFit), TS_OP("autoLight", autoLight),
         TS_OP("followCamera", followCamera), TS_OP("compassCtl", compassCtl), TS_OP("surfaceNorm", surfaceNorm),
         TS_OP("lightAzimuth", lightAzimuthAddr), TS_OP("lightElevation", lightElevationAddr),
         TS_OP("lightIntensity", lightIntensityAddr), TS_OP("lightRed", lightRedAddr),
         TS_OP("lightGreen", lightGreenAddr), TS_OP("lightBlue", lightBlueAddr), TS_OP("switchOnOff", switchOnOffAddr),
         TS_OP("zFsVals", zFsValsAddr), TS_OP("zUnit:", zUnit), TS_OP("zUnitSTR:", zUnitSTR),
         TS_OP("zDecPlaces:", zDecPlaces), TS_OP("updateZFsCntrls", updateZFsCntrls),
         TS_OP("setMinMax:::", setMinMaxAddr), TS_OP("updateMinMax", updateMinMax),
         TS_OP("getZInputUpper", getZInputUpper), TS_OP("getZInputLower", getZInputLower),
         TS_OP("changeZFSPair", changeZFSPair), TS_OP("zCnvrt:dir:", zCnvrtAddr), TS_OP("compassCtl:", compassCtl), TS_OP("update", update),
         TS_OP("userReset", userReset), TS_OP("saveChanges", saveChanges), TS_OP("changeStepSizeUp", changeStepSizeUp),
         TS_OP("changeStepSizeDown", changeStepSizeDown), TS_OP("changeColorSetUp", changeColorSetUp),
         TS_OP("changeColorSetDown", changeColorSetDown), TS_OP("changeLimitModeUp", changeLimitModeUp),
         TS_OP("changeLimitModeDown", changeLimitModeDown), TS_OP("changeNormSizeUp", changeNormSizeUp),
         TS_OP("changeNormSizeDown", changeNormSizeDown), TS_OP("toggleAutoSize", toggleAutoSize),
         TS_OP("toggleColorFit", toggleColorFit), TS_OP("toggleAxes", toggleAxes), TS_OP("toggleScale", toggleScale),
         TS_OP("toggleAutoLight", toggleAutoLight), TS_OP("toggleFollowCamera", toggleFollowCamera),
         TS_OP("toggleCompassCtl", toggleCompassCtl), TS_OP("switchLight", switchLight),
         TS_OP("userPushed:", userPushed), TS_OP("updateFromCompass:", updateFromCompass),
         TS_OP("updateColor", updateColor), TS_OP("initLayers", initLayers));

namespace {

// Indexed by the limit mode, 0 to 3. limitModeName's bound and the largest value in
// changeLimitMode must grow with this list.
constexpr const char* kLimitNames[] = {"Limit Off", "Limit Lo", "Limit Ctr", "Limit Hi"};
// Nine names for the indices 0 to 8. The bound in normalsSizeName and maxNormalsIndex_, set in
// createLayers, both depend on this length.
constexpr const char* kNormalsNames[] = {"Normals Off",  "Normals 1/4",  "Normals 1/8",  "Normals 1/10", "Normals 1/16",
                                         "Normals 1/20", "Normals 1/25", "Normals 1/30", "Normals 1/40"};
// What createLayers needs to build one number field: its label, starting number, print format and
// the limits given to the editor.
struct FieldSpec {
  const char* label;
  double start;
  const char* format;
  double lo, hi;
};
// The order must be that of the field indices (kIntensityF, kAzimuthF and so on), because
// createLayers fills fields_ by position. The four material fields come last and in a row, since
// initLayers reaches them as kAmbientF + i.
constexpr FieldSpec kFields[7] = {{"Intensity(1)", 100, "%-3.0f", 0, 100}, {"Azimuth(1)", 0, "%-3.0f", 0, 360},
                                  {"Elevation(1)", 90, "%-3.0f", 0, 90},   {"Ambient ", 0, "%-1.2f", 0, 1},
                                  {"Diffuse ", 0, "%-1.2f", 0, 1},         {"Reflect ", 0, "%-1.2f", 0, 1},
                                  {"Specular ", 0, "%-3.0f", 0, 100}};

LabelValueLabel* zField(const char* label) {
  NumEdit* e = NumEdit::create(NumEdit::staticClass());
  e->maxValueSize(9);
  return LabelValueLabel::createInterfaceForLabel1Label2(e, label, "      ");
}

// Takes x and y relative to the application layer and adds that layer's origin: with the layer's
// left edge at 40, x = 5 puts the control at 45. Positions read back from a control must therefore
// have the origin subtracted before they come here.
void place(Layer* l, Layer* app, int x, int y, int w, int h) {
  l->outsideExtent(pt_make(int16_t(w), int16_t(h)));
  l->outsideOrigin(pt_make(int16_t(app->left() + x), int16_t(app->top() + y)));
}

// Rounds to the nearest whole number with halves going up: 62.5 gives 63, 62.4 gives 62.
double whole(double v) { return std::floor(v + 0.5); }

}  // namespace

// Step 0 stands for the automatic choice; 3 gives "Step 3". The text lives in one static buffer,
// so the next call with a step other than 0 overwrites it.
const char* D3SModelCntrlPnl::stepSizeSTR(int32_t step) {
  static char text[24];
  if (step == 0) return "AutoStep";
  std::snprintf(text, sizeof text, "Step %1d", int(step));
  return text;
}

// An index outside the table gives a readable error text instead of reading past the array.
const char* D3SModelCntrlPnl::normalsSizeName(int32_t index) {
  return index >= 0 && index <= 8 ? kNormalsNames[index] : "Normals Err";
}

const char* D3SModelCntrlPnl::limitModeName(int32_t mode) { return mode >= 0 && mode <= 3 ? kLimitNames[mode] : ""; }

// The panel and its configuration keep the index of the normals choice; this answers the fraction
// the view class derives from it. Do not store this result back as the configuration's
// surfaceNorm, which reset reads as an index.
double D3SModelCntrlPnl::surfaceNorm() const { return D3SModelPlotVw::normalsFraction(normalsIndex_); }

// ---- creation and layout

StdVw* D3SModelCntrlPnl::createLayers() {
  // The base class goes first, since the controls need an application layer to attach to. compass_
  // doubles as the mark that the controls exist, so a second call changes nothing more here.
  PCntrlPnl::createLayers();
  Layer* app = applicationLayer();
  if (!app || compass_) return this;
  lowerZ_ = zField("zMin: ");
  upperZ_ = zField("zMax: ");
  compass_ = Compass::create(Compass::staticClass());
  for (Slider*& s : sliders_) s = Slider::create(Slider::staticClass());
  for (int i = 0; i < 7; ++i) {
    const FieldSpec& f = kFields[i];
    NumEdit* e = NumEdit::numberFormatSTR(NumEdit::staticClass(), f.start, f.format);
    e->minNumber(f.lo);
    e->maxNumber(f.hi);
    fields_[size_t(i)] = LabelValue::createInterfaceForLabelSTR(e, f.label);
  }
  // These start without text; initLayers supplies the titles, and reset replaces those of the four
  // cycling buttons with their current values.
  for (Button*& b : buttons_) b = Button::str(Button::staticClass(), "");
  cycleTimer_ = Timer::create(Timer::staticClass());
  // The last valid index of kNormalsNames, at which changeNormSize wraps round.
  maxNormalsIndex_ = 8;
  lightsOn_ = 0;
  for (Button*& b : lightButtons_) {
    b = Button::str(Button::staticClass(), "");
    b->toggleButton(1);
    b->borderWidth(2);
    b->appearsNear(1);
  }
  compassCtl_ = 0;
  editedLight_ = 0;
  lightNumber_ = Button::str(Button::staticClass(), "");
  lightNumber_->borderWidth(2);
  if (stdGreen) lightNumber_->insideColor(stdGreen);
  lightNumber_->appearsNear(0);
  for (Layer* l : {static_cast<Layer*>(upperZ_), static_cast<Layer*>(lowerZ_), static_cast<Layer*>(compass_)})
    l->attachTo(app);
  for (Slider* s : sliders_) s->attachTo(app);
  for (LabelValue* f : fields_) f->attachTo(app);
  for (Button* b : buttons_) b->attachTo(app);
  for (Button* b : lightButtons_) b->attachTo(app);
  lightNumber_->attachTo(app);
  // Watching starts before the layout, so the field notices are held off until initLayers is done;
  // otherwise a notice from a field being set up could be stored as user input.
  watch(true);
  fieldNotices_ = 0;
  initLayers();
  fieldNotices_ = 1;
  return this;
}

// Adds or removes the panel as dependent of the controls handled in updateBecause, and of the
// light buttons. The command buttons are not in the list: they reach the panel as their client.
// Null entries are skipped, so it can be called after the pointers were cleared.
void D3SModelCntrlPnl::watch(bool on) {
  auto each = [&](rt::Object* o) {
    if (!o) return;
    if (on)
      o->addDependent(this);
    else
      o->removeDependent(this);
  };
  each(compass_);
  each(upperZ_);
  each(lowerZ_);
  for (Slider* s : sliders_) each(s);
  for (LabelValue* f : fields_) each(f);
  for (Button* b : lightButtons_) each(b);
}

// Lays everything out from top to bottom, each section measured from the one above, so the order
// of the steps matters. Without the controls of createLayers it does nothing.
D3SModelCntrlPnl* D3SModelCntrlPnl::initLayers() {
  Layer* app = applicationLayer();
  if (!app || !compass_) return this;
  for (Layer* l : {static_cast<Layer*>(upperZ_), static_cast<Layer*>(lowerZ_)}) {
    static_cast<BorderLayer*>(l)->borderWidth(2);
    static_cast<BorderLayer*>(l)->looks3D(0);
  }
  place(upperZ_, app, 5, 1, 248, 20);
  place(lowerZ_, app, 5, 25, 248, 20);
  // One row for each material value, with the field on the left and its slider beside it. The loop
  // relies on ambient, diffuse, reflect and specular having consecutive indices in both fields_
  // and sliders_.
  const int materialY[4] = {52, 77, 106, 131};
  for (int i = 0; i < 4; ++i) {
    LabelValue* f = fields_[size_t(kAmbientF + i)];
    f->borderWidth(2);
    f->looks3D(0);
    place(f, app, 5, materialY[i], 162, 20);
    Slider* s = sliders_[size_t(kAmbient + i)];
    s->verticalLayout(0);
    s->weight(1.1f);
    s->looks3D(0);
    s->borderWidth(2);
    place(s, app, 172, materialY[i], 80, 20);
  }
  for (Slider* s : sliders_) s->updateSelector(rt::sel<"update">);
  // On the cycling buttons the left mouse button steps up and the right one down; the other kinds
  // carry the same selector on both.
  struct Kind {
    const char* text;
    rt::Sel left, right;
    int8_t kind;  // 0 push with delay, 1 cycling push, 2 latch, 3 latch with delay, 4 two-text toggle
  };
  // Row i configures buttons_[i], so the rows must keep the order of the button indices. Auto
  // Size, Color Fit, Axes and Legend must also stay together in this order, because reset sets
  // their latches as kAutoSize + i.
  const Kind kinds[kButtons] = {
      {"Update", rt::sel<"update">, rt::sel<"update">, 0},
      {"Reset", rt::sel<"userReset">, rt::sel<"userReset">, 0},
      {"Set", rt::sel<"saveChanges">, rt::sel<"saveChanges">, 0},
      {"Step", rt::sel<"changeStepSizeUp">, rt::sel<"changeStepSizeDown">, 1},
      {"Colors", rt::sel<"changeColorSetUp">, rt::sel<"changeColorSetDown">, 1},
      {"Limits", rt::sel<"changeLimitModeUp">, rt::sel<"changeLimitModeDown">, 1},
      {"SurfaceNorm", rt::sel<"changeNormSizeUp">, rt::sel<"changeNormSizeDown">, 1},
      {"Auto Size", rt::sel<"toggleAutoSize">, rt::sel<"toggleAutoSize">, 2},
      {"Color Fit", rt::sel<"toggleColorFit">, rt::sel<"toggleColorFit">, 2},
      {"Axes", rt::sel<"toggleAxes">, rt::sel<"toggleAxes">, 2},
      {"Legend", rt::sel<"toggleScale">, rt::sel<"toggleScale">, 2},
      {"Auto Light", rt::sel<"toggleAutoLight">, rt::sel<"toggleAutoLight">, 3},
      {"Fixed Light", rt::sel<"toggleFollowCamera">, rt::sel<"toggleFollowCamera">, 3},
      {"Compass Off", rt::sel<"toggleCompassCtl">, rt::sel<"toggleCompassCtl">, 4}};
  // adjacentBottom is in the coordinates of place's result, so the layer's top is taken off here
  // and added again by place.
  const int firstY = sliders_[kSpecular]->adjacentBottom() - app->top() + 5;
  for (int i = 0; i < kButtons; ++i) {
    Button* b = buttons_[size_t(i)];
    const Kind& k = kinds[size_t(i)];
    b->client(this);
    b->strs(k.text);
    b->leftButtonAction(k.left);
    b->rightButtonAction(k.right);
    b->useDelay(k.kind == 0 || k.kind == 3 ? 1 : 0);
    if (k.kind == 2 || k.kind == 3) b->latchButton(1);
    if (k.kind == 4) {
      b->toggleButton(1);
      b->str1("Compass Off");
      b->str2("Compass On");
    }
    // A cycling button must not wait for the release, as cycle does its own repeating through
    // repeatStep.
    if (k.kind == 1) b->waitWhileMouseButtonDown(0);
    b->borderWidth(2);
    // Two columns of seven, 25 apart: button 9 falls in the second column, row 2, at x = 127 and y
    // = firstY + 50.
    place(b, app, i < 7 ? 5 : 5 + 122, firstY + (i % 7) * 25, 122, 25);
  }
  // Both stay off until lightingButtons, called from reset, has the real light settings to decide
  // by.
  buttons_[kFixedLight]->deactivate();
  buttons_[kCompass]->deactivate();
  borderWidth(3);
  const int titleH = titleLayer() ? titleLayer()->outsideHeight() : 0;
  const int width = 2 * buttons_[kUpdate]->outsideWidth() + 10;
  // The short height ends 5 below the last button, plus the title; the tall one adds the light
  // section. They can be computed only once the buttons are placed, and compassCtl switches
  // between them.
  heightWithout_ = buttons_[kCompass]->adjacentBottom() - app->top() + 5 + titleH;
  heightWith_ = heightWithout_ + kCompassHeight;
  extent(pt_make(int16_t(width), int16_t(heightWithout_)));
  format();
  // The light section below the buttons.
  const int y0 = buttons_[kCompass]->adjacentBottom() - app->top() + 5;
  // These three belong to the light being edited, so they sit in the lower section with the
  // compass instead of among the material rows.
  for (int i : {int(kIntensityF), int(kAzimuthF), int(kElevationF)}) {
    fields_[size_t(i)]->borderWidth(2);
    fields_[size_t(i)]->looks3D(0);
  }
  place(fields_[kIntensityF], app, 5, y0, 162, 20);
  sliders_[kIntensity]->verticalLayout(0);
  sliders_[kIntensity]->weight(1.1f);
  place(sliders_[kIntensity], app, 172, y0, 80, 20);
  place(fields_[kAzimuthF], app, 5, y0 + 25, 244, 20);
  place(fields_[kElevationF], app, 5, y0 + 50, 244, 20);
  compass_->client(this);
  place(compass_, app, 5, y0 + 80, 225, 225);
  sliders_[kElevation]->verticalLayout(1);
  sliders_[kElevation]->weight(1.0f);
  place(sliders_[kElevation], app, 232, y0 + 80, 20, 165);
  lightNumber_->client(this);
  place(lightNumber_, app, 232, sliders_[kElevation]->adjacentBottom() - app->top() + 8, 20, 20);
  for (int i = 0; i < 7; ++i) {
    Button* b = lightButtons_[size_t(i)];
    // Light indices run from 0 but are shown from 1: index 0 is labelled "1" and index 6 "7".
    char text[2] = {char('1' + i), 0};
    b->strs(text);
    b->client(this);
    b->leftButtonAction(rt::sel<"switchLight">);
    // The buttons are 20 wide with gaps of 9, so they start at x = 5, 34, 63 and so on up to 179.
    place(b, app, 5 + i * (20 + 9), compass_->adjacentBottom() - app->top() + 5, 20, 20);
  }
  return this;
}

// ---- the working copy

void D3SModelCntrlPnl::showValue(LabelValue* f, double v) {
  // A field whose value part is not a NumEdit is left alone, which keeps the cast below valid.
  if (!f || !f->value() || !f->value()->isKindOf(NumEdit::staticClass())) return;
  // The earlier state is put back instead of a plain 1, so a call made while notices are already
  // held off does not switch them on for its caller.
  const int32_t before = fieldNotices_;
  fieldNotices_ = 0;
  static_cast<NumEdit*>(f->value())->number(v);
  fieldNotices_ = before;
}

// Reloads the working copy, dropping edits that saveChanges has not stored. A missing
// configuration, or one of another class, leaves the panel as it was. The parts for controls are
// guarded, so the values load even before the controls exist.
PCntrlPnl* D3SModelCntrlPnl::reset() {
  PlotVwCfg* pc = plotConfig();
  if (!pc || !pc->isKindOf(D3SModelPlotVwCfg::staticClass())) return this;
  auto* c = static_cast<D3SModelPlotVwCfg*>(pc);
  zFs_ = *c->zFsVals();
  fieldNotices_ = 0;
  updateZFsCntrls();
  fieldNotices_ = 1;
  stepSize_ = c->stepSize();
  colorSetIndex_ = c->colorSetIndex();
  limitMode_ = c->limitMode();
  // The configuration holds the normals index as a double; saveChanges writes it the same way.
  normalsIndex_ = int32_t(c->surfaceNorm());
  plotType_ = c->plotType();
  if (buttons_[0]) {
    buttons_[kStep]->strs(stepSizeSTR(stepSize_));
    buttons_[kColors]->strs(ColorMap::colorSetName(colorSetIndex_));
    buttons_[kLimits]->strs(limitModeName(limitMode_));
    buttons_[kNorm]->strs(normalsSizeName(normalsIndex_));
  }
  // Listed in the order of the buttons from kAutoSize on, so that entry i belongs to button
  // kAutoSize + i.
  const std::pair<int32_t*, int32_t> latches[] = {
      {&autoSize_, c->autoSize()},
      {&colorFit_, c->colorFit()},
      {&axesMode_, c->axesMode()},
      {&scalesShown_, c->scalesShown()}};
  for (int i = 0; i < 4; ++i) {
    *latches[i].first = latches[i].second;
    // The latch is set outright and not flipped, so the button ends up matching the value whatever
    // it showed before.
    if (Button* b = buttons_[size_t(kAutoSize + i)]) {
      if (latches[i].second)
        b->latch();
      else
        b->unlatch();
    }
  }
  autoLight_ = c->autoLight();
  followCamera_ = c->followCamera();
  // Only a difference is acted on, because toggleCompassCtl flips the state and resizes the panel.
  // The button's two-way text is flipped along with it. This has to come before lightingButtons,
  // which reads compassCtl_.
  if (c->compassOn() != compassCtl_) {
    toggleCompassCtl();
    if (buttons_[kCompass]) buttons_[kCompass]->toggle();
  }
  if (buttons_[0]) {
    if (autoLight_)
      buttons_[kAutoLight]->latch();
    else
      buttons_[kAutoLight]->unlatch();
    // The sense is reversed here: the button says Fixed Light, so it is latched when the light
    // does not follow the camera.
    if (followCamera_)
      buttons_[kFixedLight]->unlatch();
    else
      buttons_[kFixedLight]->latch();
    lightingButtons();
  }
  verticalMag_ = c->verticalMag();
  // The slots of camera_ are three view values, three focal point values and the roll; saveChanges
  // relies on the same order.
  const double cam[7] = {c->xRotation(),   c->yRotation(),   c->zRotation(),   c->xFocalPoint(),
                         c->yFocalPoint(), c->zFocalPoint(), c->rollPosition()};
  std::copy(cam, cam + 7, camera_.begin());
  // All directions and intensities are copied before the loop over the lights further down,
  // because updateFromCompass and showMarker read them there.
  for (int i = 0; i < 7; ++i) {
    azimuth_[size_t(i)] = c->lightAzimuth()[i];
    elevation_[size_t(i)] = c->lightElevation()[i];
    intensity_[size_t(i)] = c->lightIntensity()[i];
  }
  ambient_ = c->ambient();
  diffuse_ = c->diffuse();
  specular_ = c->specular();
  specularPower_ = c->specularPower();
  if (sliders_[0]) {
    // Through the sliders, as a drag would: each value becomes the slider's level.
    sliders_[kAmbient]->updateValue(float(ambient_));
    sliders_[kDiffuse]->updateValue(float(diffuse_));
    sliders_[kReflect]->updateValue(float(specular_));
    // The slider works from 0 to 1 and the power from 0 to 100, so a power of 40 sets the level to
    // 0.4.
    sliders_[kSpecular]->updateValue(float(specularPower_ / 100));
  }
  // Counted afresh from the configuration; switchLight needs the exact number to keep the last
  // light on.
  lightsOn_ = 0;
  bool editedFound = false;
  for (int i = 0; i < 7; ++i) {
    // The colour must be in place before showMarker hands it to the compass for this light.
    red_[size_t(i)] = c->lightRed()[i];
    green_[size_t(i)] = c->lightGreen()[i];
    blue_[size_t(i)] = c->lightBlue()[i];
    on_[size_t(i)] = c->switchOnOff()[i] ? 1 : 0;
    // Clears a marker left from the previous state; a light that is on gets its marker back just
    // below.
    if (compass_) compass_->switchOff(i);
    if (on_[size_t(i)]) {
      showMarker(i);
      // The first light that is on becomes the one being edited. If none is on, the edited light
      // stays as it was.
      if (!editedFound) {
        updateFromCompass(i);
        editedFound = true;
      }
      ++lightsOn_;
    }
    showLightButton(i);
  }
  return this;
}

void D3SModelCntrlPnl::showMarker(int i) {
  const size_t k = size_t(i);
  if (compass_) compass_->switchOnAtRedGreenBlue(i, float(azimuth_[k]), red_[k], green_[k], blue_[k]);
}

void D3SModelCntrlPnl::showLightButton(int i) {
  Button* b = lightButtons_[size_t(i)];
  if (!b) return;
  SolidColor* c = on_[size_t(i)] ? stdGreen : stdLightGrey;
  if (c) b->insideColor(c);
  // A hidden button just keeps its new colour; it is drawn here only when it is on screen.
  if (b->visible()) b->displayLayer();
}

// Auto Light is for the camera light: the seven lights' buttons count only without it.
void D3SModelCntrlPnl::lightingButtons() {
  if (!buttons_[0]) return;
  // Auto Light can be switched on only while the light follows the camera and the compass section
  // is closed. Once on, it stays active so that it can be switched off again, and it locks Fixed
  // Light and the compass button meanwhile. Example: latching Fixed Light sets followCamera_ to 0,
  // and an Auto Light that is off goes inactive.
  const bool autoOK = followCamera_ != 0 && compassCtl_ != 1;
  if (autoLight_ || autoOK)
    buttons_[kAutoLight]->activate();
  else
    buttons_[kAutoLight]->deactivate();
  for (int i : {int(kFixedLight), int(kCompass)}) {
    if (autoLight_)
      buttons_[size_t(i)]->deactivate();
    else
      buttons_[size_t(i)]->activate();
  }
}

// Copies the whole working copy into the configuration. A missing configuration or one of another
// class makes it do nothing.
D3SModelCntrlPnl* D3SModelCntrlPnl::saveChanges() {
  PlotVwCfg* pc = plotConfig();
  if (!pc || !pc->isKindOf(D3SModelPlotVwCfg::staticClass())) return this;
  auto* c = static_cast<D3SModelPlotVwCfg*>(pc);
  PlotVw* v = plotView();
  // The user may have turned the model in the view since reset, so its present camera is fetched
  // first. Without a model the camera values in the configuration are left untouched.
  if (v && rt::ask_int(v, rt::sel<"modelAvail">, 0)) {
    const rt::Sel ops[7] = {rt::sel<"ViewXPosition">,  rt::sel<"ViewYPosition">,  rt::sel<"ViewZPosition">,
                            rt::sel<"FocalXPosition">, rt::sel<"FocalYPosition">, rt::sel<"FocalZPosition">,
                            rt::sel<"RollPosition">};
    // The old value goes along as the fallback for each question.
    for (int i = 0; i < 7; ++i) camera_[size_t(i)] = rt::ask_double(v, ops[i], camera_[size_t(i)]);
    c->xRotation(camera_[0])->yRotation(camera_[1])->zRotation(camera_[2]);
    c->xFocalPoint(camera_[3])->yFocalPoint(camera_[4])->zFocalPoint(camera_[5])->rollPosition(camera_[6]);
  }
  c->verticalMag(verticalMag_)->stepSize(stepSize_)->colorSetIndex(colorSetIndex_)->limitMode(limitMode_);
  c->plotType(plotType_)->scalesShown(scalesShown_)->axesMode(axesMode_)->autoSize(autoSize_)->colorFit(colorFit_);
  c->autoLight(autoLight_)->followCamera(followCamera_)->compassOn(compassCtl_);
  c->lightAzimuth(azimuth_.data())->lightElevation(elevation_.data())->lightIntensity(intensity_.data());
  c->lightRed(red_.data())->lightGreen(green_.data())->lightBlue(blue_.data())->switchOnOff(on_.data());
  c->ambient(ambient_)->diffuse(diffuse_)->specular(specular_)->specularPower(specularPower_);
  c->surfaceNorm(double(normalsIndex_))->zFsVals(&zFs_);
  return this;
}

D3SModelCntrlPnl* D3SModelCntrlPnl::update() {
  changed(rt::sel<"update">);
  return this;
}

// The copy is reloaded before the notice goes out, so dependents that answer it find the restored
// values.
D3SModelCntrlPnl* D3SModelCntrlPnl::userReset() {
  reset();
  changed(rt::sel<"userReset">);
  return this;
}

// ---- cycling buttons

namespace {
// Steps round a closed circle from 0 to largest. With largest 12, up from 12 gives 0 and down from
// 0 gives 12; with largest 0 the value stays 0.
int32_t stepped(int32_t v, int32_t down, int32_t largest) {
  if (down) return v <= 0 ? largest : v - 1;
  return v >= largest ? 0 : v + 1;
}
}  // namespace

D3SModelCntrlPnl* D3SModelCntrlPnl::cycle(int32_t* value, int32_t down, int32_t largest, const char* (*name)(int32_t),
                                          rt::Sel aspect) {
  // The value moves at least once, then again for as long as repeatStep says so, with the button
  // text following each step. Dependents get one notice after the loop, so they see the final
  // value and not each one passed over. The text goes to lastButton_, which userPushed sets before
  // it starts the action.
  if (cycleTimer_) cycleTimer_->start();
  do {
    *value = stepped(*value, down, largest);
    if (lastButton_) lastButton_->strs(name(*value));
  } while (repeatStep(&cycleTimer_));
  changed(aspect);
  return this;
}

D3SModelCntrlPnl* D3SModelCntrlPnl::changeStepSize(int32_t down) {
  // The circle includes 0, so stepping past the largest step returns to AutoStep.
  return cycle(&stepSize_, down, D3SModelPlotVw::kMaxStep, &stepSizeSTR, rt::sel<"stepSize:">);
}

D3SModelCntrlPnl* D3SModelCntrlPnl::changeColorSet(int32_t down) {
  // The largest index is one less than the number of sets; the max keeps it at 0 if there are
  // none.
  return cycle(&colorSetIndex_, down, std::max(ColorMap::nColorSets() - 1, 0), &ColorMap::colorSetName,
               rt::sel<"colorSetIndex:">);
}

D3SModelCntrlPnl* D3SModelCntrlPnl::changeLimitMode(int32_t down) {
  return cycle(&limitMode_, down, 3, &limitModeName, rt::sel<"limitMode:">);
}

D3SModelCntrlPnl* D3SModelCntrlPnl::changeNormSize(int32_t down) {
  return cycle(&normalsIndex_, down, maxNormalsIndex_, &normalsSizeName, rt::sel<"surfaceNorm:">);
}

// ---- toggles

D3SModelCntrlPnl* D3SModelCntrlPnl::flip(int32_t* v, rt::Sel aspect) {
  *v = *v ? 0 : 1;
  changed(aspect);
  return this;
}

D3SModelCntrlPnl* D3SModelCntrlPnl::toggleCompassCtl() {
  compassCtl_ = !compassCtl_;
  return compassCtl(compassCtl_);
}

D3SModelCntrlPnl* D3SModelCntrlPnl::compassCtl(int32_t) {
  // A height of 0 means initLayers has not run and there is nothing to switch between. The new
  // height is chosen by compassCtl_, so that field must be set before the call.
  if (heightWithout_ == 0) return this;
  const bool shown = visible() != 0;
  // A visible panel is taken off the screen before its size changes and shown again afterwards; a
  // hidden one is only resized.
  if (shown) erase();
  extent(pt_make(pt_x(extent()), int16_t(compassCtl_ ? heightWith_ : heightWithout_)));
  if (shown) show();
  return this;
}

// ---- lights

D3SModelCntrlPnl* D3SModelCntrlPnl::switchLight() {
  // userPushed has set this from the light button that was pressed.
  const int i = selectedLight_;
  if (i < 0 || i >= 7) return this;
  if (!on_[size_t(i)]) {
    on_[size_t(i)] = 1;
    ++lightsOn_;
    showMarker(i);
    showLightButton(i);
    // A light just switched on becomes the edited one, so the fields and sliders turn to it at
    // once.
    updateFromCompass(i);
  } else if (lightsOn_ > 1) {
    on_[size_t(i)] = 0;
    --lightsOn_;
    if (compass_) compass_->switchOff(i);
    showLightButton(i);
    // Editing moves to the lowest light still on: with 1, 3 and 5 on, switching off 3 brings up
    // light 1. The test for more than one light guarantees there is such a light.
    for (int k = 0; k < 7; ++k)
      if (on_[size_t(k)]) {
        updateFromCompass(k);
        break;
      }
  }
  return this;
}

D3SModelCntrlPnl* D3SModelCntrlPnl::updateFromCompass(int32_t i) {
  if (i < 0 || i >= 7) return this;
  // This must come before the sliders are set below: their notices are stored under editedLight_,
  // and with the old index light i's values would overwrite those of the previous light.
  selectedLight_ = editedLight_ = i;
  const int32_t before = fieldNotices_;
  fieldNotices_ = 0;
  char text[32];
  if (fields_[0]) {
    std::snprintf(text, sizeof text, "Intensity %d ", int(i + 1));
    fields_[kIntensityF]->labelSTR(text);
    // Through the slider: the intensity becomes a whole number.
    sliders_[kIntensity]->updateValue(float(intensity_[size_t(i)] / 100));
    // The azimuth has no slider, so its field is written directly; the compass is its partner
    // control.
    showValue(fields_[kAzimuthF], double(float(azimuth_[size_t(i)])));
    std::snprintf(text, sizeof text, "Azimuth   %d ", int(i + 1));
    fields_[kAzimuthF]->labelSTR(text);
    std::snprintf(text, sizeof text, "Elevation %d ", int(i + 1));
    fields_[kElevationF]->labelSTR(text);
    // The slider covers 0 to 90 degrees, so an elevation of 45 becomes the level 0.5.
    sliders_[kElevation]->updateValue(float(elevation_[size_t(i)] / 90));
    std::snprintf(text, sizeof text, "%d", int(i + 1));
    if (lightNumber_) lightNumber_->strs(text);
  }
  fieldNotices_ = before;
  return this;
}

D3SModelCntrlPnl* D3SModelCntrlPnl::updateColor() {
  if (!compass_) return this;
  const int i = compass_->btnPushed();
  // The compass index is checked before it is used on the seven-element colour arrays.
  if (i < 0 || i >= 7) return this;
  red_[size_t(i)] = compass_->red();
  green_[size_t(i)] = compass_->green();
  blue_[size_t(i)] = compass_->blue();
  return this;
}

// ---- button dispatch

D3SModelCntrlPnl* D3SModelCntrlPnl::userPushed(Button* b) {
  if (!b) return this;
  const rt::Sel act = b->action();
  // A button without an action, or with the ignore action, leaves lastButton_ and the light
  // selection unchanged.
  if (!act || act == rt::Sel(rt::sel<"ignore">)) return this;
  lastButton_ = b;
  // Must be done before pushed, because switchLight takes no argument and reads selectedLight_.
  for (int i = 0; i < 7; ++i)
    if (b == lightButtons_[size_t(i)]) selectedLight_ = i;
  pushed(b);
  // Runs after the action, since lightingButtons judges by the values these three buttons have
  // just changed.
  if (b == buttons_[kAutoLight] || b == buttons_[kFixedLight] || b == buttons_[kCompass]) lightingButtons();
  return this;
}

// ---- z limits

D3SModelCntrlPnl* D3SModelCntrlPnl::zUnitSTR(const char* text) {
  // Keeps at most nine characters; a null text becomes an empty one.
  std::snprintf(zUnitSTR_, sizeof zUnitSTR_, "%.9s", text ? text : "");
  return this;
}

// Bundles the two z fields with the current decimals and unit for the base class's z routines. It
// is built anew at each use, so a later change of decimals or unit is picked up.
PCntrlPnl::ZFsFields D3SModelCntrlPnl::zFields() const {
  ZFsFields z;
  z.upper = upperZ_;
  z.lower = lowerZ_;
  z.decimals = zDecPlaces_;
  z.unitSTR = zUnitSTR_;
  return z;
}

D3SModelCntrlPnl* D3SModelCntrlPnl::updateZFsCntrls() {
  showZFs(zFields(), zFs_);
  return this;
}

D3SModelCntrlPnl* D3SModelCntrlPnl::getZInputUpper() {
  // The last argument selects the limit: 0 for the upper, 1 for the lower.
  takeZInput(zFields(), &zFs_, 0);
  return this;
}

D3SModelCntrlPnl* D3SModelCntrlPnl::getZInputLower() {
  takeZInput(zFields(), &zFs_, 1);
  return this;
}

D3SModelCntrlPnl* D3SModelCntrlPnl::changeZFSPair() {
  nextZFsPair(zFields(), &zFs_);
  return this;
}

int32_t D3SModelCntrlPnl::zCnvrt(double* v, int32_t toStandard) { return zConvert(zFields(), v, toStandard); }

int32_t D3SModelCntrlPnl::setMinMax(int32_t flag, double* min, double* max) {
  PlotVwCfg* c = plotConfig();
  // Answers 0 without touching the numbers when a pointer is null or the configuration is of
  // another class.
  if (!c || !min || !max || !c->isKindOf(D3SModelPlotVwCfg::staticClass())) return 0;
  // The panel's own zFs_ is used, so limits that are edited but not yet saved already count.
  return static_cast<D3SModelPlotVwCfg*>(c)->setMinMax(flag, &zFs_, min, max);
}

// ---- notices of the controls

void D3SModelCntrlPnl::updateBecause(rt::Object* sender, rt::Sel aspect) {
  PCntrlPnl::updateBecause(sender, aspect);
  if (!sender || aspect == rt::Sel(rt::sel<"free">)) {
    if (sender && compass_) {
      // The controls go together with the panel's layers: forget them all at the first.
      watch(false);
      // Cleared after watch(false), which still needs the pointers. With compass_ null, the free
      // notices of the other controls skip this block.
      compass_ = nullptr;
      upperZ_ = lowerZ_ = nullptr;
      sliders_.fill(nullptr);
      fields_.fill(nullptr);
      buttons_.fill(nullptr);
      lightButtons_.fill(nullptr);
      lightNumber_ = nullptr;
      lastButton_ = nullptr;
    }
    return;
  }
  const bool changedAspect = aspect == rt::Sel(rt::sel<"changed">);
  if (sender == compass_) {
    if (!changedAspect) return;
    fieldNotices_ = 0;
    // The clamp keeps the index inside the seven lights even if the compass reports a button
    // outside them.
    editedLight_ = std::clamp(compass_->btnPushed(), 0, 6);
    azimuth_[size_t(editedLight_)] = compass_->compassDirection(editedLight_);
    showValue(fields_[kAzimuthF], azimuth_[size_t(editedLight_)]);
    fieldNotices_ = 1;
    return;
  }
  for (int i = 0; i < 6; ++i) {
    if (sender != sliders_[size_t(i)]) continue;
    if (!changedAspect) return;
    fieldNotices_ = 0;
    // The level is scaled to the unit of the stored value: 0.374 gives intensity 37 and elevation
    // 34, both whole numbers, while ambient, diffuse and reflect keep it as it is.
    const double v = sliders_[size_t(i)]->currentValue();
    const size_t e = size_t(editedLight_);
    switch (i) {
      case kIntensity:
        showValue(fields_[kIntensityF], intensity_[e] = whole(100 * v));
        break;
      case kElevation:
        showValue(fields_[kElevationF], elevation_[e] = whole(90 * v));
        break;
      case kAmbient:
        showValue(fields_[kAmbientF], ambient_ = v);
        break;
      case kDiffuse:
        showValue(fields_[kDiffuseF], diffuse_ = v);
        break;
      case kReflect:
        showValue(fields_[kReflectF], specular_ = v);
        break;
      default:
        showValue(fields_[kSpecularF], specularPower_ = whole(100 * v));
        break;
    }
    fieldNotices_ = 1;
    return;
  }
  for (int i = 0; i < 7; ++i) {
    if (sender != fields_[size_t(i)]) continue;
    // With notices held off, the number was written by the panel itself and its value is already
    // stored.
    if (!fieldNotices_) return;
    // The number as typed: the field shows it in its own format, which may round it.
    Layer* value = fields_[size_t(i)]->value();
    const double v = value && value->isKindOf(NumEdit::staticClass()) ? static_cast<NumEdit*>(value)->number()
                                                                       : fields_[size_t(i)]->valueAsDouble();
    // A number that is not finite is dropped here, before it can reach the working copy or a
    // slider.
    if (!std::isfinite(v)) return;
    const size_t e = size_t(editedLight_);
    switch (i) {
      case kIntensityF:
        intensity_[e] = v;
        // The typed number itself stays stored. Going through updateValue, as reset does, would
        // bring it back as a slider change and turn 37.4 into 37.
        sliders_[kIntensity]->setValue(float(v / 100));
        break;
      case kAzimuthF:
        azimuth_[e] = v;
        // The compass is told which light to turn, because the edited light need not be the one
        // last pressed there.
        compass_->setDirectionCurButton(float(v), editedLight_);
        break;
      case kElevationF:
        elevation_[e] = v;
        sliders_[kElevation]->setValue(float(v / 90));
        break;
      case kAmbientF:
        ambient_ = v;
        sliders_[kAmbient]->setValue(float(v));
        break;
      case kDiffuseF:
        diffuse_ = v;
        sliders_[kDiffuse]->setValue(float(v));
        break;
      case kReflectF:
        specular_ = v;
        sliders_[kReflect]->setValue(float(v));
        break;
      default:
        specularPower_ = v;
        sliders_[kSpecular]->setValue(float(v / 100));
        break;
    }
    fieldNotices_ = 1;
    return;
  }
  if (sender == upperZ_ || sender == lowerZ_) {
    // A new value is taken into zFs_ for the field that sent it; a right click on either field
    // moves to the next pair.
    if (aspect == rt::Sel(rt::sel<"value:">))
      sender == upperZ_ ? getZInputUpper() : getZInputLower();
    else if (aspect == rt::Sel(rt::sel<"rightButtonDown">))
      changeZFSPair();
    fieldNotices_ = 1;
  }
}

void D3SModelCntrlPnl::terminate() {
  // Done while the pointers are still set, so the controls no longer hold the panel as a
  // dependent. If a free notice has already cleared them, this finds nothing to do.
  watch(false);
  // The controls are front layers of the application layer and go with it.
  compass_ = nullptr;
  upperZ_ = lowerZ_ = nullptr;
  sliders_.fill(nullptr);
  fields_.fill(nullptr);
  buttons_.fill(nullptr);
  lightButtons_.fill(nullptr);
  lightNumber_ = nullptr;
  // The timer is not attached to any layer, so the panel frees it itself.
  if (cycleTimer_) cycleTimer_->free();
  cycleTimer_ = nullptr;
  PCntrlPnl::terminate();
}
