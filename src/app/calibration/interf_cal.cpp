/*
 * Runs the dialogue of a lateral calibration: the user draws a line and types its length, or types
 * the resolution, and the result goes to a setter that a panel subclass supplies. The calibrator
 * window keeps the instrument id and the data, and passes questions about magnification,
 * resolution and selection on to its panel. Data must come first: fetch() sets canCalibrate_,
 * which okToCal() requires, and newContext() clears it. After a success the window announces
 * "resolution".
 */
#include "app/calibration/interf_cal.h"

#include <cmath>
#include <cstdio>

#include "runtime/ask.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/controls/num_edit.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/echoes/rubber_line.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/disp_object.h"
#include "toolkit/layers/graphic_layer.h"

// ---- what the user is asked

namespace {

bool toolkitLine(InterfCal* cal, PT* from, PT* to, int32_t* pixelLength) {
  GraphicLayer* v = cal->view();
  if (!v) return false;
  RubberLine2* line = RubberLine2::newOrigin(RubberLine2::staticClass(), EventQ::origin());
  *from = v->asRelative(line->origin());
  // The user stretches the line during this call, so its origin is read before and its end point
  // and length after.
  line->sizeFromUser();
  *to = v->asRelative(line->endPt());
  *pixelLength = line->pixelLength();
  line->erase();
  line->free();
  return true;
}

// The number is written to `out` even when the entry was escaped; the return value alone tells the
// two apart. calibrateByLine relies on this when an escape does not abort.
bool toolkitNumber(InterfCal* cal, const char* caption, double dflt, const char* format, double* out) {
  NumEdit* edit = NumEdit::numberFormatSTR(NumEdit::staticClass(), dflt, format);
  LabelValue* box = LabelValue::verticalInterfaceForLabelSTR(edit, caption);
  box->borderWidth(2);
  if (GraphicLayer* v = cal->view()) box->outsideCenter(v->outsideCenter());
  // Drops events still queued, so that they do not land in the entry box.
  EventQ::flush();
  box->edit();
  const bool ok = !edit->wasEscaped();
  *out = box->valueAsDouble();
  box->free();
  return ok;
}

void toolkitError(const char* text) { Dialog::confirmErrorSTR(nullptr, text); }

const CalPrompts kToolkit{&toolkitLine, &toolkitNumber, &toolkitError};
// One set for the whole process, shared by all panels.
CalPrompts prompts = kToolkit;

}  // namespace

// Returns the set in force before, so that a caller can put it back later; null restores the
// toolkit's own prompts.
CalPrompts set_cal_prompts(const CalPrompts* p) {
  const CalPrompts old = prompts;
  prompts = p ? *p : kToolkit;
  return old;
}

const CalPrompts& cal_prompts() { return prompts; }

// Refuses zero, negative numbers, infinity and NaN, any of which would make the scale meaningless
// as a divisor or a result.
bool cal_usable_value(double v) { return v > 0 && v != HUGE_VAL && !std::isnan(v); }

TS_CLASS(InterfCalCntrlr, InterfVwCntrlr, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("nominalMag", nominalMag), TS_OP("magnification", magnification), TS_OP("resolution", resolution),
         TS_OP("obliquity", obliquity), TS_OP("fieldOfView", fieldOfView), TS_OP("newContext", newContext),
         TS_OP("nextSelection", nextSelection), TS_OP("previousSelection", previousSelection),
         TS_OP("magnification:", magnificationSet), TS_OP("resolution:", resolutionSet),
         TS_OP("doCalibration", doCalibration), TS_OP("getCalibration", getCalibration), TS_OP("okToCal", okToCal));

InterfCalCntrlr* InterfCalCntrlr::decimals(int16_t d) {
  readoutDecimals_ = d;
  return this;
}

std::string InterfCalCntrlr::resToDisplaySTR(float r) {
  if (r == 0.0f) return "undefined";
  const double v = r;
  struct Row {
    double below, scale;
    const char* unit;
    int16_t decimals;
  } static constexpr kRows[] = {
      {0.01, 1000, "um/pixel", 3},  {0.1, 1000, "um/pixel", 2},     {1, 1000, "um/pixel", 1},
      {10, 1, "mm/pixel", 3},       {100, 1, "mm/pixel", 2},        {1000, 1, "mm/pixel", 1},
      {10000, 1e-3, "m/pixel", 3},  {100000, 1e-3, "m/pixel", 2},   {1000000, 1e-3, "m/pixel", 1},
  };
  for (const Row& row : kRows) {
    if (v >= row.below) continue;
    // A side effect of making the text: the panel keeps the row's decimals. "undefined" and the
    // plain form at the end leave them as they were.
    decimals(row.decimals);
    char text[64];
    std::snprintf(text, sizeof text, "%*.*f %s", 5, row.decimals, double(float(v * row.scale)), row.unit);
    return text;
  }
  // No text is defined for a million millimetres a pixel and more: the value as it is.
  char text[64];
  std::snprintf(text, sizeof text, "%g mm/pixel", v);
  return text;
}

// This and the following methods are for subclasses to supply; here they only report that through
// subclassResponsibility().
InterfCalCntrlr* InterfCalCntrlr::nextSelection() {
  subclassResponsibility(rt::sel<"nextSelection">);
  return this;
}
InterfCalCntrlr* InterfCalCntrlr::previousSelection() {
  subclassResponsibility(rt::sel<"previousSelection">);
  return this;
}
rt::Object* InterfCalCntrlr::magnificationSet(float) { return subclassResponsibility(rt::sel<"magnification:">); }
rt::Object* InterfCalCntrlr::resolutionSet(float) { return subclassResponsibility(rt::sel<"resolution:">); }
// The 0 counts as "not calibrated", so InterfCal::calibrate() announces nothing.
int32_t InterfCalCntrlr::doCalibration() {
  subclassResponsibility(rt::sel<"doCalibration">);
  return 0;
}
int32_t InterfCalCntrlr::getCalibration() {
  subclassResponsibility(rt::sel<"getCalibration">);
  return 0;
}

// Null when there is no view or the view is no InterfCal; callers must test for it.
InterfCal* InterfCalCntrlr::calibrator() const {
  return view() && view()->is<InterfCal>() ? static_cast<InterfCal*>(view()) : nullptr;
}

void InterfCalCntrlr::refuseText(const char* text) const { prompts.error(text); }

// The setters answer null for success and an object for a refusal. That object is used up here:
// its text is shown first, then it is freed, so the caller must not touch it again. An answer that
// is no string shows an empty message.
bool InterfCalCntrlr::shownFailure(rt::Object* answer) const {
  if (!answer) return false;
  refuseText(answer->is<rt::CharString>() ? static_cast<rt::CharString*>(answer)->str() : "");
  answer->free();
  return true;
}

// The checks run from the instrument through the selection to the data, and only the first one
// that fails is shown. A missing calibrator is reported like a missing instrument.
int32_t InterfCalCntrlr::okToCal() {
  InterfCal* c = calibrator();
  if (!c || c->instrumentId() == -1) {
    refuseText(" Cannot calibrate. \n There is no active instrument or it is \n incompatible with this application. ");
    return 0;
  }
  if (const char* why = selectionRefusal()) {
    refuseText(why);
    return 0;
  }
  if (!c->canCalibrate()) {
    refuseText(" Cannot calibrate. \n Fringe or phase data from the instrument is required. \n (Not loaded or generated data.) ");
    return 0;
  }
  return 1;
}

// Answers 1 only when the new magnification was accepted. `start` is the length proposed to the
// user, and `used` receives the length that was entered.
int32_t InterfCalCntrlr::calibrateByLine(double start, bool escapeAborts, double* used) {
  InterfCal* c = calibrator();
  PT from = 0, to = 0;
  int32_t length = 0;
  // Ends without a message when no line could be had; the later failures each show one.
  if (!c || !prompts.line(c, &from, &to, &length)) return 0;
  if (length < kShortestCalLine) return refuseText(cal_text::kLineTooShort), 0;
  // The ends are converted from view pixels to camera coordinates, so that the distance is the one
  // on the sensor and not on the screen.
  const realPoint a = c->viewPixelToCameraRealCoord({float(pt_x(from)), float(pt_y(from))});
  const realPoint b = c->viewPixelToCameraRealCoord({float(pt_x(to)), float(pt_y(to))});
  const double sensor = c->realDistanceBetweenAnd(a, b);
  double typed = 0;
  // Without `escapeAborts` an escaped entry goes on with whatever number the prompt wrote, and the
  // next test decides whether it is usable.
  if (!prompts.number(c, "Enter length (mm) ", start, "%.4f", &typed) && escapeAborts)
    return refuseText(cal_text::kAborted), 0;
  if (!cal_usable_value(typed)) return refuseText(cal_text::kBadLength), 0;
  // Set before the setter is asked, so the caller gets the length even if the magnification is
  // then refused.
  if (used) *used = typed;
  // Magnification is sensor length over true length: 5 mm on the sensor for a typed 2.5 mm gives
  // 2.
  return shownFailure(magnificationSet(float(sensor / typed))) ? 0 : 1;
}

int32_t InterfCalCntrlr::calibrateByTypedResolution(bool escapeRefuses) {
  InterfCal* c = calibrator();
  double typed = 0;
  const bool ended = c && prompts.number(c, "Enter resolution (mm/pixel) ", 0, "%.6f", &typed);
  // Tested after narrowing to float, the type the setter takes: a number too small for a float
  // becomes 0 and is refused here. A missing calibrator ends in the same message, as `ended` is
  // then false.
  if (!c || (!ended && escapeRefuses) || !cal_usable_value(float(typed)))
    return refuseText(cal_text::kBadResolution), 0;
  return shownFailure(resolutionSet(float(typed))) ? 0 : 1;
}

namespace {
// The acquisition and the calibration files ask for the selection's name by name, as a C string.
rt::Value interf_cal_selection_text(rt::Object* self, rt::Sel, const rt::Value*) {
  return rt::Value(static_cast<InterfCal*>(self)->selectionText());
}
}  // namespace

TS_CLASS(InterfCal, InterfVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(), TS_FACTORY("newFrom:", newFrom),
         TS_OP("nominalMag", nominalMag), TS_OP("magnification", magnification), TS_OP("resolution", resolution),
         rt::OpDef{"selectionSTR", 0, &interf_cal_selection_text, nullptr},
         TS_OP("magnification:", magnificationSet), TS_OP("obliquity", obliquity), TS_OP("nextSelection", nextSelection),
         TS_OP("previousSelection", previousSelection), TS_OP("instrumentId", instrumentId),
         TS_OP("instrumentId:", instrumentId), TS_OP("pztDrive", pztDrive), TS_OP("canCalibrate", canCalibrate),
         TS_OP("canCalibrate:", canCalibrate), TS_OP("newContext", newContext), TS_OP("calibrate", calibrate),
         TS_OP("calFromUser", calFromUser), TS_OP("userPushed:", userPushedCal),
         TS_OP("panelButton:", panelButton), TS_OP("panelButton", panelButton));

// Starts with no instrument (-1) and no right to calibrate, so okToCal() refuses until an id has
// been set and data have arrived.
InterfCal* InterfCal::newFrom(const rt::Class* cls, rt::Object* app) {
  auto* c = static_cast<InterfCal*>(DispObject::create(cls));
  c->initFrom(app);
  if (GraphicLayer* v = c->view()) v->controlSelector(rt::sel<"calibrate">);
  c->assignSTR("Lateral Calibrator");
  c->canCalibrate_ = 0;
  c->instrumentId_ = -1;
  return c;
}

InterfVwCntrlr* InterfCal::defaultCntrlr() { return InterfVwCntrlr::newFrom(InterfCalCntrlr::staticClass(), this); }

Menu1* InterfCal::defaultMenu() {
  return windowMenu("Lateral Calibrator", {{"Enter Cal", rt::sel<"calFromUser">},
                                           {"Move", rt::sel<"moveFromUser">},
                                           {"Close", rt::sel<"close">},
                                           {"To Front", rt::sel<"toFront">},
                                           {"To Back", rt::sel<"toBack">}});
}

// Null when the panel is missing or of another class. The questions below then get neutral
// answers, such as 0 for the magnification and "undefined" for the resolution text.
InterfCalCntrlr* InterfCal::calPanel() const {
  return cntrlr() && cntrlr()->is<InterfCalCntrlr>() ? static_cast<InterfCalCntrlr*>(cntrlr()) : nullptr;
}

float InterfCal::nominalMag() { return calPanel() ? calPanel()->nominalMag() : 0.0f; }
float InterfCal::magnification() { return calPanel() ? calPanel()->magnification() : 0.0f; }
float InterfCal::resolution() { return calPanel() ? calPanel()->resolution() : 0.0f; }

InterfCal* InterfCal::magnificationSet(float m) {
  if (!calPanel()) return this;
  // A refusal is freed without being shown, unlike in the panel's own calibration, and
  // "resolution" is announced only when the value was taken.
  rt::Object* refusal = calPanel()->magnificationSet(m);
  if (refusal) refusal->free();
  else changed(rt::sel<"resolution">);
  return this;
}
// Without a panel the answer is 1, not the 0 of the magnifications.
float InterfCal::obliquity() { return calPanel() ? calPanel()->obliquity() : 1.0f; }
std::string InterfCal::selectionSTR() { return calPanel() ? calPanel()->selectionSTR() : ""; }
const char* InterfCal::selectionText() {
  if (!calPanel()) return nullptr;
  // Kept in a member because the pointer handed out must outlive this call; the next call
  // overwrites the text.
  selectionText_ = calPanel()->selectionSTR();
  return selectionText_.c_str();
}
std::string InterfCal::resolutionSTR() {
  return calPanel() ? calPanel()->resToDisplaySTR(calPanel()->resolution()) : "undefined";
}
InterfCal* InterfCal::nextSelection() {
  if (calPanel()) calPanel()->nextSelection();
  return this;
}
InterfCal* InterfCal::previousSelection() {
  if (calPanel()) calPanel()->previousSelection();
  return this;
}

InterfCal* InterfCal::instrumentId(int32_t id) {
  // Set before getContext(), so that the context is fetched with the new id in place.
  instrumentId_ = id;
  getContext();
  return this;
}

InterfCal* InterfCal::canCalibrate(int32_t on) {
  canCalibrate_ = on ? 1 : 0;
  return this;
}

InterfCal* InterfCal::newContext() {
  getContext();
  // Data from before the change no longer entitle to a calibration; the next successful fetch()
  // does.
  canCalibrate_ = 0;
  return this;
}

// Drops the cell, the type, the right to calibrate and the picture together. Its 0 is what fetch()
// passes on as "nothing fetched".
int32_t InterfCal::noData() {
  dataCell(nullptr);
  currentDataType(0);
  canCalibrate_ = 0;
  clearView();
  return 0;
}

int32_t InterfCal::fetch(rt::Sel cell, int32_t type) {
  if (instrumentId_ == -1 || rt::ask_int(client(), rt::sel<"cameraContext">) != 2) return noData();
  dataCell(rt::ask_obj(client(), cell));
  const int32_t got = getDataAndPlotIt();
  // The type is recorded only if the data could be drawn, and before the panel hears of new data.
  currentDataType(got ? type : 0);
  if (got && cntrlr()) cntrlr()->newData();
  // Data just fetched from the client are what permits a calibration.
  canCalibrate_ = got;
  return got;
}

int32_t InterfCal::getPhaseData() { return fetch(rt::sel<"phaseDataCell">, 3); }
int32_t InterfCal::getIntensityData() { return fetch(rt::sel<"fringeDataCell">, 2); }

InterfCal* InterfCal::calibrate() {
  // Only 1 means a new calibration; a refusal or an abort leaves the dependents undisturbed.
  if (calPanel() && calPanel()->doCalibration() == 1) changed(rt::sel<"resolution">);
  return this;
}

InterfCal* InterfCal::calFromUser() {
  if (calPanel() && calPanel()->getCalibration() == 1) changed(rt::sel<"resolution">);
  return this;
}

InterfCal* InterfCal::userPushedCal(rt::Object* b) {
  if (!b || !b->is<Button>()) return this;
  auto* button = static_cast<Button*>(b);
  const rt::Sel op = button->action();
  // A button without an action, or with "ignore", is not even drawn as pushed.
  if (op == rt::Sel() || op == rt::Sel(rt::sel<"ignore">)) return this;
  button->pushIn();
  EventQ::waitNoButton();
  // The action goes to the panel, not to this window, and is passed over if the panel does not
  // know it. The button stays pushed in until it has finished.
  if (cntrlr() && cntrlr()->respondsTo(op)) cntrlr()->perform(op);
  button->popOut();
  return this;
}

// Remembers the item for showSelection() and gives it the present selection at once; null detaches
// the earlier one.
InterfCal* InterfCal::panelButton(rt::Object* item) {
  panelButton_ = item;
  if (item && item->respondsTo(rt::sel<"strs:">)) item->perform(rt::sel<"strs:">, selectionSTR().c_str());
  return this;
}

InterfCal* InterfCal::showSelection() {
  rt::Object* item = panelButton_.get();
  // Later changes go through "assignSTR:", not the "strs:" of the first setting; an item that
  // lacks it is left alone.
  if (item && item->respondsTo(rt::sel<"assignSTR:">)) item->perform(rt::sel<"assignSTR:">, selectionSTR().c_str());
  return this;
}
