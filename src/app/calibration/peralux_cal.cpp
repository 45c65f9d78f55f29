/*
 * Calibrates lateral resolution per zoom step, with the step tables in the application's sysInfo
 * as the source. The panel holds the selected step's magnification and a working copy of its
 * spherical record, while the calibrator holds the step number as its objective. Setting the
 * application or the instrument runs updateSelections, which counts the steps and passes one to
 * newSelectionIndex; stepping and label selection end there too. A new calibration goes into
 * sysInfo under the selected index and from there to file, so a selection must have been loaded
 * first.
 */
#include "app/calibration/peralux_cal.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "app/calibration/mag_step_cal.h"
#include "core/hooks.h"
#include "core/sys_info.h"
#include "files/syscal/syscal.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"

namespace {
using cal_text::kCannotWrite;

// A stored record is usable only with all its sensor coordinates set and a radius and diameter.
uint8_t usable_record(const sdcInfo& s) {
  for (float f : {s.camCenter[0], s.camCenter[1], s.camDiamEnd1[0], s.camDiamEnd1[1], s.camDiamEnd2[0],
                  s.camDiamEnd2[1]})
    if (f == FLT_MAX) return 0;
  return s.radCrv != 0 && s.diamM != 0 ? 1 : 0;
}
}  // namespace

// ---- the panel

TS_CLASS(PeraluxCalCntrlr, OrvaneCalCntrlr, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("nSelections", nSelections), TS_OP("selectionIndex", selectionIndex),
         TS_OP("updateSelections", updateSelections), TS_OP("newSelectionIndex:", newSelectionIndex),
         TS_OP("selectSysObjSTR:", selectSysObjSTR), TS_OP("updateSdcCalibration", updateSdcCalibration),
         TS_OP("printSdcCalInfo", printSdcCalInfo));

PeraluxCalCntrlr* PeraluxCalCntrlr::newFrom(const rt::Class* cls, InterfVw* view) {
  auto* p = static_cast<PeraluxCalCntrlr*>(OrvaneCalCntrlr::newFrom(cls, view));
  p->nSelections_ = 0;
  p->nominalZoom_ = p->magnification_ = 0;
  return p;
}

// The base call comes first because updateSelections finds the step tables through the
// application.
OrvaneCalCntrlr* PeraluxCalCntrlr::masterModel(rt::Object* app) {
  OrvaneCalCntrlr::masterModel(app);
  return updateSelections();
}

// Null without an application or when it does not answer sysInfoPtr, so callers that read the
// tables directly test the result.
sysInfo* PeraluxCalCntrlr::info() const {
  rt::Object* app = OrvaneCalCntrlr::masterModel();
  return app && app->respondsTo(rt::sel<"sysInfoPtr">) ? static_cast<sysInfo*>(app->perform(rt::sel<"sysInfoPtr">).ptr())
                                                         : nullptr;
}

// Pixel size over magnification: a pixel of 0.01 at magnification 2 gives 0.005. An uncalibrated
// step has magnification 0 and answers 0 instead of dividing by it.
float PeraluxCalCntrlr::resolution() {
  if (!(magnification_ > 0) || !view()) return 0;
  return view()->getCameraInfo().pixelSize / magnification_;
}

// A nominal 1.5 reads " 1.500X Zoom " and 2 reads " 2X Zoom ". selectSysObjSTR compares this text
// exactly, blanks included, so a change here also changes which labels it accepts.
std::string PeraluxCalCntrlr::zoomLabel(double nominal) {
  char text[64];
  std::snprintf(text, sizeof text, nominal != std::floor(nominal) ? " %.3fX Zoom " : " %.0fX Zoom ", nominal);
  return text;
}

std::string PeraluxCalCntrlr::selectionSTR() { return nominalZoom_ != 0 ? zoomLabel(nominalZoom_) : std::string(14, ' '); }

// The count and index are cleared first, so a return before the steps are counted leaves nothing
// to step through or calibrate.
PeraluxCalCntrlr* PeraluxCalCntrlr::updateSelections() {
  nSelections_ = 0;
  selectionIndex_ = 0;
  auto* c = static_cast<PeraluxCal*>(cal());
  if (!c || c->instrumentId() == -1) return this;
  const sysInfo* si = info();
  nSelections_ = listed_magnifications(si);
  if (nSelections_ == 0) {
    tb_printf("%s -|%s| no nominal magnifications in sysInfo\n", "PeraluxCalCntrlr", "updateSelections");
    return this;
  }
  // The calibrator's objective survives a refresh if it is still listed. With three steps,
  // objective 2 is kept, 5 is logged and replaced by step 0, and -1, meaning none chosen yet,
  // takes step 0 silently.
  const int32_t o = c->objective();
  uint32_t pick = 0;
  if (o >= 0 && uint32_t(o) < nSelections_) {
    pick = uint32_t(o);
  } else if (o != -1) {
    tb_printf("PeraluxCalCntrlr updateSelections failed: objective %d\n", o);
  }
  return newSelectionIndex(pick);
}

PeraluxCalCntrlr* PeraluxCalCntrlr::newSelectionIndex(uint32_t i) {
  sysInfo* si = info();
  if (nSelections_ > 0 && si && i < nSelections_) {
    selectionIndex_ = i;
    nominalZoom_ = float(si->nomMags[i]);
    // A zoom not calibrated answers no resolution rather than another zoom's.
    magnification_ = si->sysMags[i] > 0 ? float(si->sysMags[i]) : 0.0f;
    // Whether the record is usable follows from what the calibration file keeps of it.
    sdcInfo s = si->sdcCal[i];
    // The flag is set on the local copy, so the record in sysInfo stays as it was read.
    s.valid = usable_record(s);
    *sdcCalibrationRecord() = s;
  }
  if (auto* c = static_cast<PeraluxCal*>(cal())) {
    // The index is stored before newObjective announces it, so whoever reacts to the announcement
    // reads the new step.
    c->objective(int32_t(i));
    c->newObjective();
    c->showSelection();
  }
  updateResBox();
  return this;
}

InterfCalCntrlr* PeraluxCalCntrlr::nextSelection() {
  if (nSelections_ == 0) return this;
  // Wraps at the end: with three steps, 2 is followed by 0.
  return newSelectionIndex(selectionIndex_ + 1 >= nSelections_ ? 0 : selectionIndex_ + 1);
}

InterfCalCntrlr* PeraluxCalCntrlr::previousSelection() {
  if (nSelections_ == 0) return this;
  // Zero is tested before subtracting because the index is unsigned and would otherwise become a
  // huge number.
  return newSelectionIndex(selectionIndex_ == 0 ? nSelections_ - 1 : selectionIndex_ - 1);
}

PeraluxCalCntrlr* PeraluxCalCntrlr::selectSysObjSTR(const char* label) {
  const sysInfo* si = info();
  if (!si || !label) return this;
  const uint32_t n = listed_magnifications(si);
  // The search runs on after a match, so if two steps print the same label the later one stays
  // selected. A label that matches nothing leaves the selection alone.
  for (uint32_t i = 0; i < n; ++i)
    if (zoomLabel(si->nomMags[i]) == label) newSelectionIndex(i);
  return this;
}

// Answers null once the value is stored, or a message object saying why it was not.
rt::Object* PeraluxCalCntrlr::magnificationSet(float m) {
  sysInfo* si = info();
  if (!si || nSelections_ == 0) return rt::CharString::str(rt::CharString::staticClass(), " No zoom to calibrate. ");
  if (rt::Object* failed = store_step_magnification(si, selectionIndex_, m)) return failed;
  // The panel takes the new value only after the store succeeded, so a refused one leaves the
  // displayed magnification unchanged.
  magnification_ = m;
  updateResBox();
  return nullptr;
}

rt::Object* PeraluxCalCntrlr::resolutionSet(float r) {
  if (!(r > 0) || !view()) return nullptr;
  // The inverse of resolution(): a pixel of 0.01 and a resolution of 0.005 give magnification 2.
  return magnificationSet(view()->getCameraInfo().pixelSize / r);
}

int32_t PeraluxCalCntrlr::doSDCCalibration() {
  sysInfo* si = info();
  if (!si || nSelections_ == 0) {
    if (okToCal()) refuseText(" No zoom to calibrate. ");
    return 0;
  }
  // Kept so that sysInfo can be put back if the file cannot be written.
  const sdcInfo before = si->sdcCal[selectionIndex_];
  if (OrvaneCalCntrlr::doSDCCalibration() == 0) return 0;
  si->sdcCal[selectionIndex_] = *sdcCalibrationRecord();
  if (syscal_write_file(si->sysIndex, nullptr) != 0) {
    // Memory must not hold a calibration the file lacks, so the old record returns to sysInfo and
    // the panel's copy, which already has the new values, is marked invalid.
    si->sdcCal[selectionIndex_] = before;
    sdcCalibrationRecord()->valid = 0;
    refuseText(kCannotWrite);
    return 0;
  }
  return 1;
}

// Rebuilds the pixel values of the panel's record from its camera coordinates, which do not change
// with the pixel geometry. Only the panel's copy is altered, and a record not marked valid is left
// untouched.
PeraluxCalCntrlr* PeraluxCalCntrlr::updateSdcCalibration() {
  sdcInfo& s = *sdcCalibrationRecord();
  OrvaneCal* c = cal();
  if (s.valid != 1 || !c) return this;
  tb_printf("\n****************** updateSdcCalibration *******************************\n\n");
  tb_printf("camera diam end (real) 1 x: %g y: %g\n", double(s.camDiamEnd1[0]), double(s.camDiamEnd1[1]));
  tb_printf("camera diam end (real) 2 x: %g y: %g\n", double(s.camDiamEnd2[0]), double(s.camDiamEnd2[1]));
  const realPoint p1 = c->cameraRealToCameraPixelCoord({s.camDiamEnd1[0], s.camDiamEnd1[1]});
  const realPoint p2 = c->cameraRealToCameraPixelCoord({s.camDiamEnd2[0], s.camDiamEnd2[1]});
  tb_printf("camera diam end (pix) 1 x: %g y: %g\n", double(p1.x), double(p1.y));
  tb_printf("camera diam end (pix) 2 x: %g y: %g\n", double(p2.x), double(p2.y));
  // Ends at pixels (100, 100) and (400, 500) lie 500 apart.
  const double d = std::hypot(double(p2.x) - p1.x, double(p2.y) - p1.y);
  tb_printf("calculated diam (pix): %g\n", d);
  // Coinciding ends would make the division below fail; with the flag cleared, sdc_resolution
  // answers 0.
  if (d == 0) {
    s.valid = 0;
    return this;
  }
  s.diamPix = d;
  s.na = (s.diamM / 2) / s.radCrv;
  // The arc across the sphere, not the chord, is shared among the pixels. A diameter of 0.02 m on
  // a radius of 0.05 m gives N.A. 0.2 and an arc of about 0.02014 m, so 500 pixels make about
  // 4.03e-5 m each.
  s.latRes = 2 * s.radCrv * std::asin(s.na) / d;
  tb_printf("calculated lat res (meters): %g\n", s.latRes);
  tb_printf("Center coord (real) x: %g y: %g\n", double(s.camCenter[0]), double(s.camCenter[1]));
  const realPoint centre = c->cameraRealToCameraPixelCoord({s.camCenter[0], s.camCenter[1]});
  tb_printf("Center coord (pix) x: %g y: %g\n", double(centre.x), double(centre.y));
  s.centerPixX = centre.x;
  s.centerPixY = centre.y;
  return this;
}

PeraluxCalCntrlr* PeraluxCalCntrlr::printSdcCalInfo() {
  const sdcInfo& s = *sdcCalibrationRecord();
  tb_printf("sdcInfo.valid = %d\n", int(s.valid));
  tb_printf("sdcInfo.centerPixX = %g\n", s.centerPixX);
  tb_printf("sdcInfo.centerPixY = %g\n", s.centerPixY);
  tb_printf("sdcInfo.diamPix = %g\n", s.diamPix);
  tb_printf("sdcInfo.diamM = %g\n", s.diamM);
  tb_printf("sdcInfo.radCrv = %g\n", s.radCrv);
  tb_printf("sdcInfo.na = %g\n", s.na);
  tb_printf("sdcInfo.latRes = %g\n", s.latRes);
  tb_printf("sdcInfo.camCenter x = %g y= %g\n", double(s.camCenter[0]), double(s.camCenter[1]));
  tb_printf("sdcInfo.camDiamEnd1 x = %g y = %g\n", double(s.camDiamEnd1[0]), double(s.camDiamEnd1[1]));
  tb_printf("sdcInfo.camDiamEnd2 x = %g y = %g\n", double(s.camDiamEnd2[0]), double(s.camDiamEnd2[1]));
  return this;
}

// The pointer leads to the panel's own record, which the next step selection overwrites.
sdcInfo* PeraluxCalCntrlr::sdcCalibration() {
  updateSdcCalibration();
  tb_printf("\n*********************** sdcCalibration *********************\n\n");
  printSdcCalInfo();
  return sdcCalibrationRecord();
}

float PeraluxCalCntrlr::sdcResolution() {
  updateSdcCalibration();
  tb_printf("\n********************** sdcResolution **********************\n\n");
  printSdcCalInfo();
  return sdc_resolution(*sdcCalibrationRecord());
}

std::string PeraluxCalCntrlr::valuesLine(float r) {
  // Aperture 0 is passed as a constant because the line reads "undefined" for anything but 0 or 1,
  // and zoom steps have no aperture.
  return orvane_values_line(0, resType(), r, resToDisplaySTR(r), *sdcCalibrationRecord(), true);
}

// ---- the calibrator

TS_CLASS(PeraluxCal, OrvaneCal, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("newFrom:", newFrom), TS_OP("instrumentId:pztDrive:", instrumentIdPztDrive),
         TS_OP("reset", reset), TS_OP("controls", controls), TS_OP("objective", objective),
         TS_OP("objective:", objective), TS_OP("selectSysObjSTR:", selectSysObjSTR),
         TS_OP("newObjective", newObjective));

PeraluxCal* PeraluxCal::newFrom(const rt::Class* cls, rt::Object* app) {
  auto* c = static_cast<PeraluxCal*>(OrvaneCal::newFrom(cls, app));
  // Must precede masterModel, whose updateSelections reads the objective to choose the first step.
  c->objective_ = -1;
  if (PeraluxCalCntrlr* p = c->zoomPanel()) p->masterModel(app);
  return c;
}

InterfVwCntrlr* PeraluxCal::defaultCntrlr() {
  return PeraluxCalCntrlr::newFrom(PeraluxCalCntrlr::staticClass(), this);
}

PeraluxCalCntrlr* PeraluxCal::zoomPanel() const {
  return cntrlr() && cntrlr()->is<PeraluxCalCntrlr>() ? static_cast<PeraluxCalCntrlr*>(cntrlr()) : nullptr;
}

OrvaneCal* PeraluxCal::instrumentIdPztDrive(int32_t id, int32_t) {
  // The id goes in first, since updateSelections gives up while it is -1.
  instrumentId(id);
  if (PeraluxCalCntrlr* p = zoomPanel()) p->updateSelections();
  return this;
}

rt::Object* PeraluxCal::controls() const { return cntrlr(); }

// Stores the number and announces nothing; newSelectionIndex follows it with newObjective.
PeraluxCal* PeraluxCal::objective(int32_t n) {
  objective_ = n;
  return this;
}

PeraluxCal* PeraluxCal::selectSysObjSTR(const char* label) {
  if (PeraluxCalCntrlr* p = zoomPanel()) p->selectSysObjSTR(label);
  return this;
}

PeraluxCal* PeraluxCal::newObjective() {
  changed(rt::sel<"newObjective">);
  return this;
}
