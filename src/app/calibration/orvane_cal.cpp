/*
 * Runs the calibration of an interferometer view that has two apertures. OrvaneCal holds the
 * aperture, and its panel OrvaneCalCntrlr keeps a resolution, a magnification and a zoom for each
 * aperture, plus one SDC result for both. Setters and calibrations store their values and end in
 * updateResBox, which rebuilds the displayed line. calibrateBySetUp picks the kind of calibration
 * from the panel's resolution type, and resolution() adjusts the stored value to the present zoom,
 * asked of the master model. An aperture of -1 means none is selected: the stored values then read
 * as 0 and changes to them are ignored.
 */
#include "app/calibration/orvane_cal.h"

#include <cmath>
#include <cstdio>

#include "analysis/wavelength_tuning/sdc_calibration.h"
#include "app/app.h"
#include "app/app_host.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "files/data_file/data_file_header.h"
#include "runtime/ask.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/disp_object.h"
#include "toolkit/layers/graphic_layer.h"

namespace {

using cal_text::kAborted;
using cal_text::kBadLength;
using cal_text::kLineTooShort;
constexpr const char* kBadRadius = " Cannot calibrate. \n Invalid radius entered. \n Try again. ";

}  // namespace

// ---- the panel

TS_CLASS(OrvaneCalCntrlr, InterfCalCntrlr, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("masterModel:", masterModel), TS_OP("getResolution", getResolution),
         TS_OP("getMagnification", getMagnification), TS_OP("getRqiEncZoomMagCal", getRqiEncZoomMagCal),
         TS_OP("getRqiEncZoomMagCur", getRqiEncZoomMagCur), TS_OP("resolution", resolution),
         TS_OP("magnification", magnification), TS_OP("setResolution:andMagnification:", setResolutionAndMagnification),
         TS_OP("magnification:", magnificationSet), TS_OP("resolution:", resolutionSet),
         TS_OP("sdcResolution", sdcResolution), TS_OP("resType", resType), TS_OP("setPlanoRes", setPlanoRes),
         TS_OP("setSphericalRes", setSphericalRes), TS_OP("selectSysApSTR:", selectSysApSTR),
         TS_OP("changeAperture", changeAperture), TS_OP("nextSelection", nextSelection),
         TS_OP("previousSelection", previousSelection), TS_OP("currentSelection", currentSelection),
         TS_OP("reset", reset), TS_OP("doCalibration", doCalibration),
         TS_OP("getCalibration", getCalibration), TS_OP("doSDCCalibration", doSDCCalibration),
         TS_OP("rqiEncZoomMagChanged:", rqiEncZoomMagChanged), TS_OP("userRequest", userRequest),
         TS_OP("userPushed:", userPushed), TS_OP("updateResBox", updateResBox),
         TS_OP("saveCalInfoTo:", saveCalInfoTo), TS_OP("readCalInfoFrom:", readCalInfoFrom));

// The layers and buttons must exist before layOut, which uses them without a test, and the value
// line is filled last, once its layer is in place.
OrvaneCalCntrlr* OrvaneCalCntrlr::newFrom(const rt::Class* cls, InterfVw* view) {
  auto* p = static_cast<OrvaneCalCntrlr*>(InterfVwCntrlr::newFrom(cls, view));
  p->valueLayer_ = StringLayer::str(StringLayer::staticClass(), "");
  p->titleLayer_ = StringLayer::str(StringLayer::staticClass(), "   Resolution      N.A.      RadCrv     ");
  p->fringesButton_ = Button::str(Button::staticClass(), "Fringes");
  p->dataButton_ = Button::str(Button::staticClass(), "Data");
  p->planoButton_ = Button::str(Button::staticClass(), "Plano");
  p->sphericalButton_ = Button::str(Button::staticClass(), "Spherical");
  p->initStuff();
  p->layOut();
  p->updateResBox();
  return p;
}

OrvaneCalCntrlr* OrvaneCalCntrlr::layOut() {
  titleLayer_->borderWidth(2);
  titleLayer_->outsideExtent(pt_make(10, 24));
  const struct {
    Button* b;
    int16_t width;
    rt::Sel action;
  } buttons[] = {{fringesButton_, 82, rt::sel<"getIntensityData">},
                 {dataButton_, 82, rt::sel<"getPhaseData">},
                 {planoButton_, 82, rt::sel<"setPlanoRes">},
                 {sphericalButton_, 164, rt::sel<"setSphericalRes">}};
  // Places the buttons from left to right with gaps of 2, then fits the two text lines and the
  // panel around them. If the layers take the sizes asked for, the row is 3 * (82 + 2) + 164 = 416
  // wide, and a margin of 5 on each side makes the panel 426 wide and 110 high.
  const int16_t x0 = int16_t(left() + 5), y0 = int16_t(top() + 5);
  int16_t x = x0;
  for (const auto& row : buttons) {
    row.b->borderWidth(2);
    row.b->client(this)->leftButtonAction(row.action);
    addFrontLayer(row.b);
    row.b->outsideExtent(pt_make(row.width, 32));
    row.b->outsideOrigin(pt_make(x, y0));
    x = int16_t(row.b->outsideLeft() + row.b->outsideWidth() + 2);
  }
  // The right edge of the last button, just beyond its last column.
  const int16_t right = int16_t(sphericalButton_->outsideLeft() + sphericalButton_->outsideWidth());
  addFrontLayer(titleLayer_);
  titleLayer_->outsideExtent(pt_make(int16_t(right - x0), 24));
  titleLayer_->outsideOrigin(
      pt_make(x0, int16_t(fringesButton_->outsideTop() + fringesButton_->outsideHeight() + 15)));
  valueLayer_->borderWidth(2);
  addFrontLayer(valueLayer_);
  valueLayer_->outsideExtent(pt_make(titleLayer_->outsideWidth(), 24));
  valueLayer_->outsideOrigin(pt_make(x0, int16_t(titleLayer_->outsideTop() + titleLayer_->outsideHeight() + 5)));
  extent(pt_make(int16_t(right + 5 - left()),
                 int16_t(valueLayer_->outsideTop() + valueLayer_->outsideHeight() + 5 - top())));
  // One button of each pair starts pushed in; userPushed relies on these two pointers to know
  // which one to pop out.
  curDataButton_ = fringesButton_;
  curResTypeButton_ = planoButton_;
  curDataButton_->pushIn();
  curResTypeButton_->pushIn();
  return this;
}

// A refused object leaves the earlier master model in place.
OrvaneCalCntrlr* OrvaneCalCntrlr::masterModel(rt::Object* app) {
  // The application the panel serves; anything else would leave the zoom and header questions
  // without an answer.
  if (!app || app == this) {
    tb_printf("OrvaneCalCntrlr masterModel: invalid obj\n");
    return this;
  }
  masterModel_ = app;
  return this;
}

// Null when there is no view or it is of another class, so callers test the result before using
// it.
OrvaneCal* OrvaneCalCntrlr::cal() const {
  return view() && view()->is<OrvaneCal>() ? static_cast<OrvaneCal*>(view()) : nullptr;
}

// The index into the arrays kept per aperture. An aperture other than 0 or 1 answers -1, which
// must be tested before indexing.
int32_t OrvaneCalCntrlr::slot() const {
  const int32_t a = cal() ? cal()->aperture() : -1;
  return a == 0 || a == 1 ? a : -1;
}

float OrvaneCalCntrlr::getResolution() { return slot() < 0 ? 0.0f : calResolution_[slot()]; }
float OrvaneCalCntrlr::getMagnification() { return slot() < 0 ? 0.0f : calMagnification_[slot()]; }
float OrvaneCalCntrlr::getRqiEncZoomMagCal() { return slot() < 0 ? 0.0f : calZoomMag_[slot()]; }

// The manager writes its answer into mag through the record pointer. Without a manager, or with
// one that lacks the operation, the answer is 0, which resolution() and the stored zoom treat as
// no reading.
float OrvaneCalCntrlr::getRqiEncZoomMagCur() {
  rt::Object* mgr = rt::ask_obj(masterModel_, rt::sel<"getRqiEncZoomMgr">);
  if (!mgr || !mgr->respondsTo(rt::sel<"getRqiEncZoomCurMag:">)) return 0.0f;
  double mag = 0;
  mgr->perform(rt::sel<"getRqiEncZoomCurMag:">, rt::Value::record(&mag, 0));
  return float(mag);
}

float OrvaneCalCntrlr::resolution() {
  const float r = getResolution();
  // A stored resolution of 0 means this aperture is not calibrated.
  if (r == 0) return 0;
  const float c = getRqiEncZoomMagCal();
  // No zoom was known at calibration time, so there is nothing to scale by and the stored value is
  // used as it is.
  if (c == 0) return r;
  // While an override is set the manager is not asked and 0 is passed for the current zoom.
  return orvane_zoom_resolution(r, c, zoomMagOverride_, zoomMagOverride_ != 0 ? 0.0f : getRqiEncZoomMagCur());
}

OrvaneCalCntrlr* OrvaneCalCntrlr::setResolutionAndMagnification(float res, float mag) {
  const int32_t s = slot();
  if (s < 0) return this;
  calResolution_[s] = res;
  calMagnification_[s] = mag;
  // The zoom is recorded together with the values it was measured at, since resolution() later
  // needs it as the reference for scaling.
  calZoomMag_[s] = getRqiEncZoomMagCur();
  return updateResBox();
}

// Resolution is the camera's pixel size over the magnification: a pixel of 10e-6 m at 20 gives
// 5e-7 m. Zero, negative and NaN values fail the test and change nothing; the answer is null in
// either case.
rt::Object* OrvaneCalCntrlr::magnificationSet(float m) {
  if (m > 0 && view()) setResolutionAndMagnification(view()->getCameraInfo().pixelSize / m, m);
  return nullptr;
}

// The inverse of magnificationSet: a pixel of 10e-6 m at a resolution of 5e-7 m gives a
// magnification of 20.
rt::Object* OrvaneCalCntrlr::resolutionSet(float r) {
  if (r > 0 && view()) setResolutionAndMagnification(r, view()->getCameraInfo().pixelSize / r);
  return nullptr;
}

OrvaneCalCntrlr* OrvaneCalCntrlr::setPlanoRes() {
  resType_ = 0;
  return updateResBox();
}

OrvaneCalCntrlr* OrvaneCalCntrlr::setSphericalRes() {
  resType_ = 1;
  return updateResBox();
}

std::string OrvaneCalCntrlr::selectionSTR() {
  const int32_t a = cal() ? cal()->aperture() : -1;
  return a == 0 ? "Sm Aperture" : a == 1 ? "Lg Aperture" : "No Aperture";
}

// With two apertures, a label that differs from the current name means the other one. The label is
// not looked up, so while "Sm Aperture" is selected every other text, null included, switches to
// the large one.
OrvaneCalCntrlr* OrvaneCalCntrlr::selectSysApSTR(const char* label) {
  if (!cal() || cal()->aperture() == -1) return this;
  if (selectionSTR() != (label ? label : "")) changeAperture();
  return this;
}

OrvaneCalCntrlr* OrvaneCalCntrlr::changeAperture() {
  OrvaneCal* c = cal();
  if (!c || c->aperture() == -1) return this;
  c->aperture(c->aperture() == 0 ? 1 : 0);
  // The SDC result is held once, not per aperture, so it no longer applies after the switch. The
  // line-based values stay in their own slot and come back with the aperture.
  sdc_.valid = 0;
  c->showSelection();
  return updateResBox();
}

// Without an aperture changeAperture does nothing, so the message is the user's only sign; it
// needs a master model that is an App.
InterfCalCntrlr* OrvaneCalCntrlr::nextSelection() {
  if (slot() < 0 && masterModel_ && masterModel_->isKindOf(App::staticClass()))
    app_host().messageArea(static_cast<App*>(masterModel_), " No instrument aperture selected. ");
  return changeAperture();
}

// Clears the current aperture's values and the shared SDC result; the other aperture keeps its
// calibration.
OrvaneCalCntrlr* OrvaneCalCntrlr::reset() {
  const int32_t s = slot();
  if (s < 0) return this;
  calResolution_[s] = calMagnification_[s] = calZoomMag_[s] = 0;
  sdc_.valid = 0;
  return updateResBox();
}

const char* OrvaneCalCntrlr::selectionRefusal() {
  return cal() && cal()->aperture() == -1 ? " Cannot calibrate. \n No instrument aperture selected. " : nullptr;
}

int32_t OrvaneCalCntrlr::doCalibration() {
  if (!okToCal()) return 0;
  return calibrateByLine(lastLength_, true, &lastLength_);
}

int32_t OrvaneCalCntrlr::getCalibration() {
  if (!okToCal()) return 0;
  return calibrateByTypedResolution(true);
}

// Calibrates from a line drawn across a spherical artifact, its length and its radius of
// curvature. Answers 1 on success and 0 otherwise. A refusal or an abort before the solver runs
// leaves the earlier result untouched.
int32_t OrvaneCalCntrlr::doSDCCalibration() {
  OrvaneCal* c = cal();
  if (!okToCal()) return 0;
  if (c->currentDataType() != 3) {
    refuseText(" Cannot calibrate SDC. \n Phase data from the instrument is required. \n (Not fringe data.) ");
    return 0;
  }
  const auto* header = masterModel_ && masterModel_->respondsTo(rt::sel<"dfattrPtr">)
                           ? static_cast<const dfAttr*>(masterModel_->perform(rt::sel<"dfattrPtr">).ptr())
                           : nullptr;
  // Without a header the correction state is unknown and the calibration goes on.
  if (header && header->sph_distortion_correction) {
    refuseText(" Cannot calibrate SDC. \n Uncorrected phase data required. ");
    return 0;
  }
  const CalPrompts& prompts = cal_prompts();
  PT from = 0, to = 0;
  int32_t length = 0;
  // Leaving the line prompt ends the run without a message, unlike the number prompts below.
  if (!prompts.line(c, &from, &to, &length)) return 0;
  if (length < kShortestCalLine) return refuseText(kLineTooShort), 0;
  const realPoint p1 = c->viewPixelToCameraPixelCoord({float(pt_x(from)), float(pt_y(from))});
  const realPoint p2 = c->viewPixelToCameraPixelCoord({float(pt_x(to)), float(pt_y(to))});
  // The ends arrive in view pixels and are measured in camera pixels, so the length does not
  // depend on how the view is drawn. Ends at (100, 200) and (400, 600) give 500.
  const double diamPix = std::hypot(double(p2.x) - p1.x, double(p2.y) - p1.y);
  double L = 0, R = 0;
  if (!prompts.number(c, "Enter length (mm) ", lastSdcLength_, "%.10f", &L)) return refuseText(kAborted), 0;
  if (!cal_usable_value(L)) return refuseText(kBadLength), 0;
  if (!prompts.number(c, "Enter calibration artifact radius of curvature (mm) ", lastSdcRadius_, "%.10f", &R))
    return refuseText(kAborted), 0;
  // A sphere of radius R has no chord longer than 2R. For a length of 10 mm a radius of 5 mm is
  // refused, equality included, and 6 mm is accepted.
  if (!cal_usable_value(R) || R <= L / 2) return refuseText(kBadRadius), 0;

  // The work is done on a copy so that sdc_ never holds a half-filled result marked valid.
  sdcInfo s = sdc_;
  // The prompts take millimetres and the record holds metres: 25 mm becomes 0.025.
  s.radCrv = R / 1000;
  s.diamPix = diamPix;
  s.diamM = L / 1000;
  tb_printf("SDC Cal diameter (pix): %g\n", s.diamPix);
  tb_printf("SDC Cal diameter (meters): %g\n", s.diamM);
  tb_printf("SDC Cal RadCrv (meters): %g\n", s.radCrv);
  // The solver gets diamPix by address as well, so the value can change here and is printed again
  // afterwards. A non-zero answer is a failure and withdraws the earlier result too.
  if (mt_sdc_calibration(c->currentDatamatPtr(), &s.diamPix, &s.centerPixX, &s.centerPixY, &s.na, s.radCrv, s.diamM,
                         &s.latRes) != 0) {
    sdc_.valid = 0;
    return 0;
  }
  // The centre and the line's ends are also kept in the camera's real coordinates, converted from
  // the same camera pixels.
  const realPoint centre = c->cameraPixelToCameraRealCoord({float(s.centerPixX), float(s.centerPixY)});
  const realPoint e1 = c->cameraPixelToCameraRealCoord(p1), e2 = c->cameraPixelToCameraRealCoord(p2);
  s.camCenter[0] = centre.x, s.camCenter[1] = centre.y;
  s.camDiamEnd1[0] = e1.x, s.camDiamEnd1[1] = e1.y;
  s.camDiamEnd2[0] = e2.x, s.camDiamEnd2[1] = e2.y;
  tb_printf("SDC Cal ctrx (pix): %g ctry (pix): %g\n", s.centerPixX, s.centerPixY);
  tb_printf("SDC Cal NA: %g\n", s.na);
  tb_printf("SDC Cal lateral res (m/pix): %g\n", s.latRes);
  tb_printf("SDC Cal diameter (pix): %g\n", s.diamPix);
  tb_printf("SDC Cal ctrx (cam): %g ctry (cam): %g\n", double(s.camCenter[0]), double(s.camCenter[1]));
  tb_printf("SDC Cal diam end1 (cam) x: %g y: %g\n", double(s.camDiamEnd1[0]), double(s.camDiamEnd1[1]));
  tb_printf("SDC Cal diam end2 (cam) x: %g y: %g\n", double(s.camDiamEnd2[0]), double(s.camDiamEnd2[1]));
  // Remembered only after success, so a failed run does not replace the values passed to the next
  // prompts.
  lastSdcLength_ = L;
  lastSdcRadius_ = R;
  s.valid = 1;
  // Must come before updateResBox, which reads the result from sdc_.
  sdc_ = s;
  updateResBox();
  return 1;
}

// The new zoom is used for this one refresh in place of the manager's answer. Setting the override
// back to 0 makes later calls of resolution() ask the manager again.
OrvaneCalCntrlr* OrvaneCalCntrlr::rqiEncZoomMagChanged(double mag) {
  zoomMagOverride_ = float(mag);
  updateResBox();
  zoomMagOverride_ = 0;
  return this;
}

// Answers 1 for data, 2 for fringes and 0 for neither. The null tests matter after terminate, when
// the pointers are all null and would compare equal.
int32_t OrvaneCalCntrlr::userRequest() {
  if (curDataButton_ && curDataButton_ == dataButton_) return 1;
  if (curDataButton_ && curDataButton_ == fringesButton_) return 2;
  return 0;
}

// Treats the four buttons as two groups in which one stays pushed in: the data source and the
// resolution type.
InterfVwCntrlr* OrvaneCalCntrlr::userPushed(rt::Object* b) {
  if (!b || !b->is<Button>()) return this;
  auto* button = static_cast<Button*>(b);
  const rt::Sel a = button->action();
  if (a == rt::Sel() || a == rt::Sel(rt::sel<"ignore">)) return this;
  const bool resType = a == rt::Sel(rt::sel<"setPlanoRes">) || a == rt::Sel(rt::sel<"setSphericalRes">);
  // A reference, so that the assignment below updates the member of the right group.
  Button*& current = resType ? curResTypeButton_ : curDataButton_;
  if (current) current->popOut();
  current = button;
  button->pushIn();
  // The action runs only after the mouse button is released.
  EventQ::waitNoButton();
  // The resolution types are operations of this panel, the data sources of the view; a target that
  // lacks the operation is passed over.
  rt::Object* target = resType ? static_cast<rt::Object*>(this) : static_cast<rt::Object*>(view());
  if (target && target->respondsTo(a)) target->perform(a);
  return this;
}

// Type 1 shows the SDC resolution, any other the line-based one. The width is set again after the
// text so that the box stays as wide as the title.
OrvaneCalCntrlr* OrvaneCalCntrlr::updateResBox() {
  const std::string line = valuesLine(resType_ == 1 ? sdcResolution() : resolution());
  if (valueLayer_) {
    valueLayer_->assignSTR(line.c_str());
    if (titleLayer_) valueLayer_->outsideExtent(pt_make(titleLayer_->outsideWidth(), 24));
  }
  return this;
}

std::string OrvaneCalCntrlr::valuesLine(float r) {
  return orvane_values_line(slot(), resType_, r, resToDisplaySTR(r), sdc_);
}

std::string OrvaneCalCntrlr::valuesText() const { return valueLayer_ && valueLayer_->str() ? valueLayer_->str() : ""; }

// The pointers are cleared before the base class ends the panel, so the null tests in
// updateResBox, valuesText and userRequest hold from then on.
void OrvaneCalCntrlr::terminate() {
  // The buttons and text layers are the panel's front layers and go with it.
  fringesButton_ = dataButton_ = planoButton_ = sphericalButton_ = curDataButton_ = curResTypeButton_ = nullptr;
  titleLayer_ = valueLayer_ = nullptr;
  InterfCalCntrlr::terminate();
}

// ---- the calibrator

TS_CLASS(OrvaneCal, InterfCal, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(), TS_FACTORY("newFrom:", newFrom),
         TS_OP("instrumentId:pztDrive:", instrumentIdPztDrive), TS_OP("pztDrive", pztDrive),
         TS_OP("aperture", aperture), TS_OP("aperture:", aperture), TS_OP("reset", reset),
         TS_OP("calibrate", calibrateBySetUp), TS_OP("sdcCalibration", sdcCalibrationPtr),
         TS_OP("readCalInfoFrom:", readCalInfoFrom), TS_OP("selectSysApSTR:", selectSysApSTR));

OrvaneCal* OrvaneCal::newFrom(const rt::Class* cls, rt::Object* app) {
  auto* c = static_cast<OrvaneCal*>(InterfCal::newFrom(cls, app));
  // The master model is set before updateResBox, since resolution() asks it for the zoom.
  if (OrvaneCalCntrlr* p = c->panel()) p->masterModel(app);
  // Set directly rather than through aperture(), so no change is announced while the view is being
  // built.
  c->aperture_ = -1;
  c->dataState(1);
  if (OrvaneCalCntrlr* p = c->panel()) p->updateResBox();
  return c;
}

InterfVwCntrlr* OrvaneCal::defaultCntrlr() { return OrvaneCalCntrlr::newFrom(OrvaneCalCntrlr::staticClass(), this); }

// Null when the controller is missing or of another class; the view's operations then do nothing.
OrvaneCalCntrlr* OrvaneCal::panel() const {
  return cntrlr() && cntrlr()->is<OrvaneCalCntrlr>() ? static_cast<OrvaneCalCntrlr*>(cntrlr()) : nullptr;
}

OrvaneCal* OrvaneCal::instrumentIdPztDrive(int32_t id, int32_t pztDrive) {
  instrumentId(id);
  // A negative id means no instrument and so no aperture. Otherwise drive 1 selects the large
  // aperture and any other value the small one: id 12 with drive 2 gives 0.
  aperture_ = id < 0 ? -1 : pztDrive == 1 ? 1 : 0;
  showSelection();
  if (OrvaneCalCntrlr* p = panel()) p->updateResBox();
  return this;
}

// Stores the value unchecked and announces it; slot() treats anything but 0 and 1 as no aperture.
// The panel's line is not refreshed here, so callers do that themselves.
OrvaneCal* OrvaneCal::aperture(int32_t a) {
  aperture_ = a;
  changed(rt::sel<"aperture:">);
  return this;
}

OrvaneCal* OrvaneCal::reset() {
  if (OrvaneCalCntrlr* p = panel()) p->reset();
  return this;
}

OrvaneCal* OrvaneCal::calibrateBySetUp() {
  OrvaneCalCntrlr* p = panel();
  if (!p) return this;
  const int32_t type = p->resType();
  const int32_t done = type == 0 ? p->doCalibration() : type == 1 ? p->doSDCCalibration() : 0;
  // Dependents hear of a new resolution only when a calibration succeeded; an unknown type counts
  // as not done.
  if (done == 1) changed(rt::sel<"resolution">);
  return this;
}

sdcInfo* OrvaneCal::sdcCalibration() { return panel() ? panel()->sdcCalibration() : nullptr; }

OrvaneCal* OrvaneCal::readCalInfoFrom(const char* name) {
  if (panel()) panel()->readCalInfoFrom(name);
  return this;
}

OrvaneCal* OrvaneCal::selectSysApSTR(const char* label) {
  if (panel()) panel()->selectSysApSTR(label);
  return this;
}
