// Lateral calibration, wavelength-tuning (FTPSI) and calibration-marker operations of the script
// interface: the magnification calibrated on a dot-grid standard, the standard's pitch read back
// and the calibration's statistics written; the multi-surface applications' stored acquisition
// analysed, queried for spectral peaks, loaded and saved; and the multi-surface mask editor's test
// and reference markers placed, loaded, saved and shown.
#include <cmath>
#include <string>

#include "app/app_access.h"
#include "app/app_own_windows.h"
#include "app/calibration/vexor_cal.h"
#include "app/masks/kvl_mask_editor.h"
#include "app/script/app_script_call.h"
#include "app/script/app_script_camera.h"
#include "app/script/app_script_interface.h"
#include "calibration/lat_cal.h"
#include "core/fs/open_beneath.h"
#include "core/record_alloc.h"
#include "core/system/timer.h"
#include "files/data_file/data_file_header.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "results/unit_converters/unit_text.h"
#include "results/unit_converters/units.h"
#include "runtime/ask.h"
#include "runtime/char_string.h"
#include "runtime/owners.h"
#include "units/no_value.h"
#include "units/unit_functions.h"

namespace script_ops {
namespace {

constexpr int32_t kMetres = 15, kMicrometres = 17, kMillimetres = 19;
constexpr const char* kIncompatible = " Incompatible unit specification '%s'; internal unit is %s ";

// A length unit text: empty gives the default (0: the text is required); false after the failure
// text.
bool lengthUnit(const Call& call, const char* text, int32_t empty, int32_t* code) {
  if (!text || !*text) {
    if (!empty) return call.fail(" Missing unit specification "), false;
    return *code = empty, true;
  }
  *code = lookup_unit_text(text);
  if (*code <= 0) return call.failf(" Unknown unit specification '%s' ", text), false;
  return true;
}

// A value converted between length units; false after the incompatible-unit message naming the
// unit given.
bool convertLength(const Call& call, double v, int32_t from, int32_t to, const char* text, int32_t named, double* out) {
  *out = convert_length_units(v, from, to);
  if (is_no_value(*out)) return call.failf(kIncompatible, text ? text : "", Units::nameSTR(named)), false;
  return true;
}

// The target of a calibration: the application (0) or a data window answering datamatPtr, its data
// made; nil after the failure text.
rt::Object* dataWindow(const Call& call, App* app, int k) {
  bool bad = false;
  rt::Object* target = call.target(k, rt::Object::staticClass(), &bad);
  // 0 names no registered object: it is the application's own map.
  if (int32_t id = -1; !target && call.integer(k, &id) && id == 0) target = app_access::object(app);
  if (!target || !target->respondsTo(rt::sel<"datamatPtr">)) return call.fail(" Invalid data window id "), nullptr;
  if (target != app_access::object(app) && target->respondsTo(rt::sel<"requestData">)) target->perform(rt::sel<"requestData">);
  return target;
}

const datamat* validMap(rt::Object* target) {
  const bool valid = target->respondsTo(rt::sel<"dataValid">) && target->perform(rt::sel<"dataValid">).integer();
  const auto* m = static_cast<const datamat*>(target->perform(rt::sel<"datamatPtr">).ptr());
  return valid && m && m->matrix ? m : nullptr;
}

double number(rt::Object* o, rt::Sel op) { return o && o->respondsTo(op) ? o->perform(op).dbl() : 0; }

// autolatcal (data window, pitch, unit, keep): the magnification the dot grid gives becomes the
// calibration (kept unless keep is not 1); the result is the resolution it gives.
int autoLateralCal(const Call& call) {
  App* app = sessionApp(call);
  double pitch = 0;
  int32_t keep = 1;
  const bi_app_arg* result = call.arg(5, 'R');
  if (!app || !call.real(2, &pitch) || !call.integer(4, &keep) || !result) return call.malformed();
  double* out = static_cast<double*>(result->p);
  *out = -1;
  Locked lock;
  if (!lock.held()) return call.fail("");
  rt::Object* panel = rt::ask_obj(app_access::windows(app).calibrator, rt::sel<"cntrlr">);
  if (!panel || !panel->respondsTo(rt::sel<"nominalMag">))
    return call.fail(" Automatic lateral calibration not supported. ");
  const double nominal = number(panel, rt::sel<"nominalMag">);
  const double zoom = app_access::zoomMag(app);
  rt::Object* target = dataWindow(call, app, 1);
  if (!target) return 1;
  const datamat* m = validMap(target);
  if (!m) return call.fail(" No valid data points. ");
  const char* text = call.text(3);
  int32_t unit = 0;
  double metres = 0;
  if (!lengthUnit(call, text, kMicrometres, &unit) ||
      !convertLength(call, pitch, unit, kMetres, text, kMicrometres, &metres))
    return 1;
  const dfAttr* attr = app_access::dfattrPtr(app);
  double mag = 0;
  if (const int err = cal_auto_sys_mag(m, attr ? attr->pixel_width : 0, metres, nominal, zoom, &mag))
    return call.fail(errorNumToText(err));
  const double before = number(panel, rt::sel<"magnification">);
  auto setMag = [&](double v) -> rt::CharString* {
    rt::Owned<rt::Object> why(panel->perform(rt::sel<"magnification:">, float(v)).obj());
    if (why && !why->is<rt::CharString>()) return rt::make<rt::CharString>("");
    return static_cast<rt::CharString*>(why.release());
  };
  if (rt::CharString* why = setMag(mag)) return call.outcome(why);
  const double mmPerPixel = number(panel, rt::sel<"resolution">);
  if (keep != 1) {
    if (rt::Owned<rt::CharString> why(setMag(before)); why) {
      // The calibration made stays in force: the script is told so, not only that the restore failed.
      tb_printf_ts("autolatcal: magnification %g could not be restored; %g is in force.\n", before, mag);
      call.failf("%s\n The calibrated magnification %g is in force. ", why->str(), mag);
      return 1;
    }
  }
  double v = 0;
  if (!convertLength(call, mmPerPixel, kMillimetres, unit, text, kMillimetres, &v)) return 1;
  *out = v;
  return 0;
}

// getlatstdpitch (data window, unit): the dot grid's spacing at the calibrated resolution.
int getLateralStdPitch(const Call& call) {
  App* app = sessionApp(call);
  const bi_app_arg* result = call.arg(3, 'R');
  if (!app || !result) return call.malformed();
  rt::Object* target = dataWindow(call, app, 1);
  if (!target) return 1;
  const char* text = call.text(2);
  int32_t unit = 0;
  if (!lengthUnit(call, text, kMicrometres, &unit)) return 1;
  const datamat* m = validMap(target);
  if (!m) return call.fail(" No valid data points. ");
  const double mmPerPixel = number(rt::ask_obj(app_access::windows(app).calibrator, rt::sel<"cntrlr">), rt::sel<"resolution">);
  if (mmPerPixel == 0) return call.fail(" Lateral calibration required. ");
  double spacing = 0;
  if (const int err = cal_find_dot_grid(m, &spacing)) return call.fail(errorNumToText(err));
  double v = 0;
  if (!convertLength(call, spacing * mmPerPixel, kMillimetres, unit, text, kMetres, &v)) return 1;
  *static_cast<double*>(result->p) = v;
  return 0;
}

int saveAutoLateralCalInfo(const Call& call) {
  App* app = sessionApp(call);
  if (!app) return call.malformed();
  std::string path;
  if (!sessionFile(call, call.text(1), 1, &path)) return 1;
  rt::Object* panel = rt::ask_obj(app_access::windows(app).calibrator, rt::sel<"cntrlr">);
  if (!panel || !panel->isKindOf(VexorCalCntrlr::staticClass())) return call.fail(kNotImplemented);
  if (!panel->respondsTo(rt::sel<"nominalMag">)) return call.fail(" Automatic lateral calibration not supported. ");
  u_beneath_scope confine(bi_session_roots(), path.c_str());
  if (const int err = cal_write_lat_cal_stats(path.c_str(), nullptr, 1)) return call.fail(errorNumToText(err));
  return 0;
}

// ---- the stored wavelength-tuning acquisition

// The data cell of an analysis target; nil after the failure text. The homogeneity application
// keeps a full-cavity (0) and an empty-cavity (1) acquisition, the other multi-surface
// applications one (0).
rt::Object* ftpsiCell(const Call& call, App* app, int32_t target, const char* badTarget) {
  const rt::Sel full = rt::sel<"getFcAcqPreExtDataDC">, acq = rt::sel<"getAcqPreExtDataDC">;
  rt::Object* cell = nullptr;
  if (app_access::object(app)->respondsTo(full)) {
    if (target != 0 && target != 1) return call.fail(badTarget), nullptr;
    cell = app_access::object(app)->perform(target == 0 ? full : rt::sel<"getEcAcqPreExtDataDC">).obj();
  } else if (app_access::object(app)->respondsTo(acq)) {
    if (target != 0) return call.fail(badTarget), nullptr;
    cell = app_access::object(app)->perform(acq).obj();
  } else {
    return call.fail(kNotImplemented), nullptr;
  }
  if (!cell) return call.fail(kNotImplemented), nullptr;
  return cell;
}

// The cell of the target, answering the operation; nil after the failure text.
rt::Object* ftpsiCellFor(const Call& call, App* app, int k, rt::Sel op, const char* badTarget = "Invalid analyze target") {
  int32_t target = 0;
  if (!call.integer(k, &target)) return call.malformed(), nullptr;
  rt::Object* cell = ftpsiCell(call, app, target, badTarget);
  if (cell && !cell->respondsTo(op)) return call.fail(kNotImplemented), nullptr;
  return cell;
}

// A failed or aborted analysis turns the acquisition back into intensity data; an abort without a
// message is no failure.
int analysed(const Call& call, rt::Object* cell, rt::Object* answer) {
  auto* why = answer && answer->is<rt::CharString>() ? static_cast<rt::CharString*>(answer) : nullptr;
  if (answer && !why) answer->free();
  if (why || userAbortFlag) {
    const int32_t saved = userAbortFlag;
    userAbortFlag = 0;
    // The conversion answers the cell itself, which stays the application's; only a message
    // text is ours to free.
    if (cell->respondsTo(rt::sel<"execCvtAcqDataToIntens:">))
      if (auto* text = cell->perform(rt::sel<"execCvtAcqDataToIntens:">, 256).as<rt::CharString>()) text->free();
    userAbortFlag = saved;
  }
  return call.outcome(why);
}

int analyzeFtpsi(const Call& call) {
  App* app = sessionApp(call);
  if (!app) return call.malformed();
  Locked lock;
  if (!lock.held()) return call.fail("");
  rt::Object* cell = ftpsiCellFor(call, app, 1, rt::sel<"execAnalyzeAcqData">);
  if (!cell) return 1;
  userAbortFlag = 0;
  return analysed(call, cell, cell->perform(rt::sel<"execAnalyzeAcqData">).obj());
}

// An OPD argument in metres, after the unit: true when it is not negative and converts.
bool opdInMetres(const Call& call, double v, int32_t unit, const char* text, double* metres) {
  return convertLength(call, v, unit, kMetres, text, kMetres, metres);
}

int analyzeFtpsiPeak(const Call& call) {
  App* app = sessionApp(call);
  double opd = 0;
  if (!app || !call.real(2, &opd)) return call.malformed();
  Locked lock;
  if (!lock.held()) return call.fail("");
  const rt::Sel op = rt::sel<"execAnalyzeAcqDataGenPeak:">;
  rt::Object* cell = ftpsiCellFor(call, app, 1, op);
  if (!cell) return 1;
  const char* text = call.text(3);
  int32_t unit = 0;
  double metres = 0;
  if (!lengthUnit(call, text, 0, &unit)) return 1;
  if (opd < 0) return call.fail(" peak_opd cannot be negative ");
  if (!opdInMetres(call, opd, unit, text, &metres)) return 1;
  userAbortFlag = 0;
  return analysed(call, cell, cell->perform(op, metres).obj());
}

// The queries need the multi-surface mask editor beside the cell.
bool queryEditor(const Call& call, App* app) {
  rt::Object* e = app_access::windows(app).maskEditor;
  if (!e) return call.fail(" No mask editor. "), false;
  if (!e->isKindOf(KVLMaskEditor::staticClass())) return call.fail(kNotImplemented), false;
  return true;
}

// The pixel a query reads: (-1, -1) lets the cell take the centre of the test marker's window.
// The cell reads it through a record pointer, as a pair of 16-bit coordinates.
struct QueryPixel {
  int16_t x = -1, y = -1;
};

// A query's answer: the value it wrote, or its message.
int queried(const Call& call, rt::Object* answer) {
  if (answer && !answer->is<rt::CharString>()) return answer->free(), 0;
  return call.outcome(static_cast<rt::CharString*>(answer));
}

int getFtpsiPeakByNumber(const Call& call) {
  App* app = sessionApp(call);
  const bi_app_arg* result = call.arg(1, 'R');
  double thresh = 0, lo = 0, hi = 0;
  int32_t peak = 0, peaks = 0;
  if (!app || !result || !call.real(3, &thresh) || !call.integer(4, &peak) || !call.integer(5, &peaks) ||
      !call.real(6, &lo) || !call.real(7, &hi))
    return call.malformed();
  const rt::Sel op = rt::sel<"execGetPeakByNum:minOPD:maxOPD:peakNum:nPeaks:withThresh:atLoc:">;
  rt::Object* cell = ftpsiCellFor(call, app, 2, op);
  if (!cell || !queryEditor(call, app)) return 1;
  const char* text = call.text(8);
  int32_t unit = 0;
  if (!lengthUnit(call, text, 0, &unit)) return 1;
  if (thresh < 0 || thresh > 1)
    return call.failf(" Invalid peak detection threshold: %.2f, must be between 0 and 1 ", thresh);
  if (lo < 0 || hi < 0) return call.fail(" Invalid combination of min_opd and max_opd ");
  if (peak <= 0 || peaks <= 0 || peaks < peak)
    return call.failf(" Invalid combination of peak number: %d and number of peaks: %d ", peak, peaks);
  double loM = 0, hiM = 0;
  if (!opdInMetres(call, lo, unit, text, &loM) || !opdInMetres(call, hi, unit, text, &hiM)) return 1;
  userAbortFlag = 0;
  double found = 0;
  QueryPixel anyPixel;
  if (queried(call, cell->perform(op, rt::Value::record(&found, 0), loM, hiM, peak, peaks, thresh,
                                  rt::Value::record(&anyPixel, 0)).obj()))
    return 1;
  double v = 0;
  if (!convertLength(call, found, kMetres, unit, text, kMetres, &v)) return 1;
  *static_cast<double*>(result->p) = v;
  return 0;
}

int getFtpsiPeakByPosition(const Call& call) {
  App* app = sessionApp(call);
  const bi_app_arg* result = call.arg(1, 'R');
  double lo = 0, hi = 0;
  if (!app || !result || !call.real(3, &lo) || !call.real(4, &hi)) return call.malformed();
  const rt::Sel op = rt::sel<"execGetPeakByPos:minOPD:maxOPD:atLoc:">;
  rt::Object* cell = ftpsiCellFor(call, app, 2, op);
  if (!cell || !queryEditor(call, app)) return 1;
  const char* text = call.text(5);
  int32_t unit = 0;
  if (!lengthUnit(call, text, 0, &unit)) return 1;
  if (lo < 0 || hi < 0) return call.fail(" invalid combination of min_opd and max_opd ");
  double loM = 0, hiM = 0;
  if (!opdInMetres(call, lo, unit, text, &loM) || !opdInMetres(call, hi, unit, text, &hiM)) return 1;
  userAbortFlag = 0;
  double found = 0;
  QueryPixel anyPixel;
  if (queried(call, cell->perform(op, rt::Value::record(&found, 0), loM, hiM, rt::Value::record(&anyPixel, 0)).obj()))
    return 1;
  double v = 0;
  if (!convertLength(call, found, kMetres, unit, text, kMetres, &v)) return 1;
  *static_cast<double*>(result->p) = v;
  return 0;
}

int getFtpsiPeakPower(const Call& call) {
  App* app = sessionApp(call);
  const bi_app_arg* result = call.arg(1, 'R');
  double opd = 0;
  if (!app || !result || !call.real(3, &opd)) return call.malformed();
  const rt::Sel op = rt::sel<"execGetPeakPower:peakOPD:atLoc:">;
  rt::Object* cell = ftpsiCellFor(call, app, 2, op);
  if (!cell || !queryEditor(call, app)) return 1;
  const char* text = call.text(4);
  int32_t unit = 0;
  if (!lengthUnit(call, text, 0, &unit)) return 1;
  if (opd < 0) return call.fail(" peak_opd cannot be negative ");
  double metres = 0;
  if (!opdInMetres(call, opd, unit, text, &metres)) return 1;
  userAbortFlag = 0;
  double power = 0;
  QueryPixel anyPixel;
  if (queried(call, cell->perform(op, rt::Value::record(&power, 0), metres, rt::Value::record(&anyPixel, 0)).obj()))
    return 1;
  *static_cast<double*>(result->p) = power;
  return 0;
}

// loadftpsi, saveftpsi (target, file): through the session's file rules.
int ftpsiFile(const Call& call, rt::Sel op, int write) {
  App* app = sessionApp(call);
  if (!app) return call.malformed();
  std::string path;
  if (!sessionFile(call, call.text(2), write, &path)) return 1;
  u_beneath_scope confine(bi_session_roots(), path.c_str());
  Locked lock;
  if (!lock.held()) return call.fail("");
  rt::Object* cell = ftpsiCellFor(call, app, 1, op, "Invalid load destination");
  if (!cell) return 1;
  userAbortFlag = 0;
  rt::Owned<rt::CharString> name(rt::make<rt::CharString>(path));
  return queried(call, cell->perform(op, static_cast<rt::Object*>(name.get())).obj());
}
int loadFtpsi(const Call& call) { return ftpsiFile(call, rt::sel<"loadAcqDataFrom:">, 0); }
int saveFtpsi(const Call& call) { return ftpsiFile(call, rt::sel<"saveAcqDataTo:">, 1); }

// ---- calibration markers

// An application whose scans need calibration markers gets its mask editor for them here, as it
// does when it is handed markers itself: its first scan cannot wait for data to edit masks of.
KVLMaskEditor* markerEditor(const Call& call, App* app) {
  if (!app_access::windows(app).maskEditor && app_access::object(app)->respondsTo(rt::sel<"checkCalMarkers">)) app_access::createMaskEditor(app);
  rt::Object* e = app_access::windows(app).maskEditor;
  if (!e) return call.fail(" No mask editor. "), nullptr;
  if (!e->isKindOf(KVLMaskEditor::staticClass())) return call.fail(kNotImplemented), nullptr;
  return static_cast<KVLMaskEditor*>(e);
}

int markersFile(const Call& call, bool save) {
  App* app = sessionApp(call);
  if (!app) return call.malformed();
  std::string path;
  if (!sessionFile(call, call.text(1), save ? 1 : 0, &path)) return 1;
  u_beneath_scope confine(bi_session_roots(), path.c_str());
  Locked lock;
  if (!lock.held()) return call.fail("");
  KVLMaskEditor* editor = markerEditor(call, app);
  if (!editor) return 1;
  rt::Owned<rt::CharString> name(rt::make<rt::CharString>(path));
  return queried(call, save ? editor->saveCalMarkersTo(name.get()) : editor->loadCalMarkersFrom(name.get()));
}
int loadCalMarkers(const Call& call) { return markersFile(call, false); }
int saveCalMarkers(const Call& call) { return markersFile(call, true); }

int showCalMarkers(const Call& call) {
  App* app = sessionApp(call);
  if (!app) return call.malformed();
  Locked lock;
  if (!lock.held()) return call.fail("");
  KVLMaskEditor* editor = markerEditor(call, app);
  if (!editor) return 1;
  if (MaskEdCntrlr* panel = editor->panel()) panel->setBasicMode(2);
  return 0;
}

// makekvlcalmark (kind, unused, x, y, unit): the test (0) or reference (1) marker there, in place
// of the one of that kind.
int makeCalMarker(const Call& call) {
  App* app = sessionApp(call);
  int32_t kind = 0;
  double x = 0, y = 0;
  if (!app || !call.integer(1, &kind) || !call.real(2, &x) || !call.real(3, &y)) return call.malformed();
  Locked lock;
  if (!lock.held()) return call.fail("");
  KVLMaskEditor* editor = markerEditor(call, app);
  if (!editor) return 1;
  if (kind != 0 && kind != 1) return call.fail("Invalid marker type");
  CameraFrame frame;
  if (!readLateralUnit(call, app, call.text(4), kResUnknownTo, &frame)) return 1;
  const realPoint o = editor->cameraRealToCameraPixelCoord({0, 0});
  frame.originX = o.x, frame.originY = o.y;
  auto* a = new flt_pnt2_ary{};
  a->count = 1;
  if (dm_alloc_flt_pnt2_ary(a) != 0) {
    delete a;
    return call.fail(" Out of memory. ");
  }
  a->items[0] = {frame.toPixelX(x), frame.toPixelY(y)};
  userAbortFlag = 0;
  if (kind == 0)
    editor->newTstCalMarkerCoords(a);
  else
    editor->newRefCalMarkerCoords(a);
  return 0;
}

}  // namespace

const Operation kCalibrationOperations[] = {
    {"tqs_auto_lateral_cal", autoLateralCal},
    {"tqs_get_lateral_std_pitch", getLateralStdPitch},
    {"tqs_save_auto_lateral_cal_info", saveAutoLateralCalInfo},
    {"tqs_analyze_ftpsi", analyzeFtpsi},
    {"tqs_analyze_ftpsi_peak", analyzeFtpsiPeak},
    {"tqs_get_ftpsi_peak_by_num", getFtpsiPeakByNumber},
    {"tqs_get_ftpsi_peak_by_pos", getFtpsiPeakByPosition},
    {"tqs_get_ftpsi_peak_power", getFtpsiPeakPower},
    {"tqs_load_ftpsi", loadFtpsi},
    {"tqs_save_ftpsi", saveFtpsi},
    {"tqs_load_cal_markers", loadCalMarkers},
    {"tqs_save_cal_markers", saveCalMarkers},
    {"tqs_show_cal_markers", showCalMarkers},
    {"tqs_make_cal_marker", makeCalMarker},
};
const size_t kCalibrationOperationCount = sizeof kCalibrationOperations / sizeof kCalibrationOperations[0];

}  // namespace script_ops
