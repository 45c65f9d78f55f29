// The light, data and measurement operations of the script interface: the light level set, read
// and adjusted, the light level dialog, automatic data saving, scan data files, the system
// characterisation and anti-vibration files, where a map lies on the camera, the camera
// resolution read and given to the calibrator, and the application's acquire, analyze, generate
// and Zernike commands.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/app_access.h"
#include "app/app_camera.h"
#include "app/app_instrument_link.h"
#include "app/app_own_windows.h"
#include "app/script/app_script_call.h"
#include "app/script/app_script_camera.h"
#include "app/script/app_script_interface.h"
#include "core/instrument_types.h"
#include "core/records.h"
#include "hardware/interf_hw.h"
#include "instrument/light_level_control.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "results/numeric/process_dc.h"
#include "results/unit_converters/un_cvtr.h"
#include "results/unit_converters/unit_text.h"
#include "results/unit_converters/units.h"
#include "runtime/ask.h"
#include "runtime/char_string.h"
#include "units/no_value.h"
#include "views/params/num_pc.h"

namespace script_ops {

// These operations steer the light level, the scan and calibration files, the camera's size and
// resolution, and the application's own commands. Most follow one order: read the arguments, take
// the lock, check that the target can do the work, clear userAbortFlag, run it, and turn a message
// or an abort into the call's result. The light, camera size and resolution reads work without the
// lock. Light operations pass through the instrument checks at the top, and cameraSizeAndRes is
// the common source of size and resolution, the latter in metres per pixel. The table at the end
// binds the script names.
rt::Object* interferometerHw(const Call& call, App* app) {
  // A nil application is treated like a missing instrument, so callers need no test of their own.
  rt::Object* hw = app ? app_access::instrumentLink(app).hardware() : nullptr;
  if (!hw) return call.fail(" There is no active instrument. "), nullptr;
  if (!hw->isKindOf(InterfHw::staticClass())) return call.fail(" Active instrument is not an interferometer. "), nullptr;
  return hw;
}

sysInfo* interferometer(const Call& call, App* app) {
  if (!interferometerHw(call, app)) return nullptr;
  auto* si = static_cast<sysInfo*>(app_access::instrumentLink(app).sysInfoPtr());
  // Interferometer hardware can be present while its sysInfo is missing or names no board; both
  // count as no active instrument.
  if (!si || si->board_type == kBoardNone) return call.fail(" There is no active instrument. "), nullptr;
  return si;
}

namespace {

constexpr int32_t kMeasurePixels = 101;
// Unit codes for the two ends of a conversion: cameraSizeAndRes answers in metres, the
// calibrator's panel takes millimetres.
constexpr int32_t kMetres = 15;
constexpr int32_t kMillimetres = 19;

// setlight(level [, mode [, value]]): the level in percent (clamped), or the automatic or
// stepwise adjustment.
int setLightLevel(const Call& call) {
  App* app = sessionApp(call);
  double level = 0, value = 0;
  int32_t mode = 0;
  // The level is read in each mode, though modes 2, 3 and 4 don't use it; the value matters to
  // mode 4 alone.
  if (!app || !call.real(1, &level) || !call.integer(2, &mode) || !call.real(3, &value)) return call.malformed();
  Locked lock;
  if (!lock.held()) return call.fail("");
  sysInfo* si = interferometer(call, app);
  if (!si) return 1;
  userAbortFlag = 0;
  // Modes 2 and 3 run the same adjustment, and its result is whether the user aborted.
  if (mode == 2 || mode == 3) {
    app_access::adjustLightLevel(app, 0);
    return call.aborted(app);
  }
  if (mode == 4) {
    app_access::adjustLightLevel2(app, float(value));
    return call.aborted(app);
  }
  // A level of 130 becomes 100 and -5 becomes 0. With the value as fmax's second operand, a NaN
  // also ends up as 0, since fmax returns the operand that is a number.
  const float percent = float(std::fmin(100.0, std::fmax(0.0, level)));
  if (const int err = ac_llc_set_level_pct(si, percent, 1)) return call.fail(errorNumToText(err));
  // Only mode 1 brings the controls in line with the new level, and only after the instrument has
  // accepted it.
  if (mode == 1) app_access::setCtrlsToMatchLightLevel(app);
  return 0;
}

int getLightLevel(const Call& call) {
  App* app = sessionApp(call);
  const bi_app_arg* result = call.arg(1, 'R');
  if (!app || !result) return call.malformed();
  sysInfo* si = interferometer(call, app);
  if (!si) return 1;
  userAbortFlag = 0;
  // Read into a local first, so the script's variable is written only on success and keeps its old
  // value after an error.
  float percent = 0;
  if (const int err = ac_llc_get_level_pct(si, &percent)) return call.fail(errorNumToText(err));
  *static_cast<double*>(result->p) = percent;
  return 0;
}

int lightLevelDialog(const Call& call) {
  App* app = sessionApp(call);
  if (!app) return call.malformed();
  Locked lock;
  if (!lock.held()) return call.fail("");
  app_access::openLLCDialog(app);
  return call.aborted(app);
}

// autosavedata: mode 2 asks for the name first; mode 1 numbers the next file on after a save.
int autoSaveData(const Call& call) {
  App* app = sessionApp(call);
  if (!app) return call.malformed();
  Locked lock;
  if (!lock.held()) return call.fail("");
  userAbortFlag = 0;
  rt::Object* name = app_access::ownCell(app, "P_AUTO_SAVE_DATA_FILE");
  // A missing cell, or one that has no mode, gives 0. A nonzero mode thus proves that name is not
  // nil, and the two uses below rely on that.
  const int32_t mode = name && name->respondsTo(rt::sel<"mode">) ? name->perform(rt::sel<"mode">).integer() : 0;
  if (mode == 2 && name->respondsTo(rt::sel<"fromUser">)) name->perform(rt::sel<"fromUser">);
  app_access::autoSaveData(app);
  // An aborted save returns before the increment, so the file number isn't used up.
  if (userAbortFlag) return call.aborted(app);
  if (mode == 1 && name->respondsTo(rt::sel<"increment">)) name->perform(rt::sel<"increment">);
  return 0;
}

// An operation of the application with a file name that answers a message text on failure.
int withFile(const Call& call, rt::Sel op) {
  App* app = sessionApp(call);
  const char* path = call.text(1);
  if (!app || !path) return call.malformed();
  Locked lock;
  if (!lock.held()) return call.fail("");
  // Asked before the selector is sent, so an application without this operation gives a failure
  // text. The file rules are consulted only after that.
  if (!app_access::object(app)->respondsTo(op)) return call.fail(kNotImplemented);
  if (refused(call, path, 0)) return 1;
  userAbortFlag = 0;
  // The operation's answer is taken as a message text and becomes the result of the call.
  return call.outcome(app_access::object(app)->perform(op, path).as<rt::CharString>());
}

int loadEnvScanData(const Call& call) { return withFile(call, rt::sel<"loadEnvironSwliFrom:">); }
int loadScanData(const Call& call) { return withFile(call, rt::sel<"loadSwliFrom:">); }
int saveScanData(const Call& call) {
  const char* path = call.text(1);
  // withFile checks a name for reading only, so the check for writing is made here first. A nil
  // path skips it and is reported as malformed by withFile.
  if (path && refused(call, path, 1)) return 1;
  return withFile(call, rt::sel<"saveSwliTo:">);
}

// getsyserrfn$: the system error file's name, built from the measured data when the cell asks for
// it with "@"; a refusal becomes the error text.
int getSysErrFileName(const Call& call) {
  App* app = sessionApp(call);
  const bi_app_arg* result = call.arg(1, 'T');
  // For this output i is the buffer's size in bytes; below 1 there is no room even for the
  // terminator.
  if (!app || !result || result->i < 1) return call.malformed();
  char* out = static_cast<char*>(result->p);
  // Emptied before the lock is tried, so every later failure leaves an empty name and no stale
  // text.
  out[0] = '\0';
  Locked lock;
  if (!lock.held()) return call.fail("");
  userAbortFlag = 0;
  std::string name;
  if (rt::CharString* refusal = app_access::getSysErrFileName(app, name)) return call.outcome(refusal);
  // The copy is bounded and always terminated: a buffer of 8 takes 7 characters of the name, and a
  // longer name is cut without an error.
  std::snprintf(out, size_t(result->i), "%s", name.c_str());
  return 0;
}

// gensyschar / genantivibrationcal (file, count, second file or none).
int generateFiles(const Call& call, rt::Sel op) {
  App* app = sessionApp(call);
  const char* first = call.text(1);
  // The count is 1 unless the call supplies another.
  int32_t count = 1;
  if (!app || !first || !call.integer(2, &count)) return call.malformed();
  const char* second = call.text(3);
  Locked lock;
  if (!lock.held()) return call.fail("");
  if (!app_access::object(app)->respondsTo(op)) return call.fail(kNotImplemented);
  // The first file is checked for writing and the second for reading. A nil second file skips its
  // check and is passed on as nil.
  if (refused(call, first, 1) || (second && refused(call, second, 0))) return 1;
  userAbortFlag = 0;
  // The selector takes both files and then the count, whereas the script passes the count between
  // the files.
  return call.outcome(app_access::object(app)->perform(op, first, second, count).as<rt::CharString>());
}
int generateSysChar(const Call& call) { return generateFiles(call, rt::sel<"generateSysChar:::">); }
int generateAntiVibrationCal(const Call& call) { return generateFiles(call, rt::sel<"generateAntiVibrationCal:::">); }

// ---- where a map lies on the camera

}  // namespace

// Size and resolution come from one of three sources, tried in order: the measured data, the
// settings cells, or the camera with its calibrator. The resolution is in metres per pixel, and 0
// means that it is unknown.
void cameraSizeAndRes(App* app, int32_t* w, int32_t* h, double* res) {
  const cameraParams& c = app_access::cameraState(app).params;
  // Valid data comes first, so that the answer fits the map in hand even if the settings have
  // changed since.
  if (app_access::anyHeightOrIntensityDataValid(app)) {
    *w = c.width, *h = c.height, *res = app_access::lateralRes(app);
    return;
  }
  if (app_access::cameraState(app).context != 2) {
    // A cell that is missing or not numeric reads as 0 and doesn't fail.
    auto number = [](rt::Object* cell) {
      return cell && cell->isKindOf(NumPC::staticClass()) ? static_cast<NumPC*>(cell)->number() : 0.0;
    };
    *w = int32_t(number(app_access::ownCell(app, "P_CAMERA_SIZE_X"))), *h = int32_t(number(app_access::ownCell(app, "P_CAMERA_SIZE_Y")));
    // An unset resolution is turned into 0 here, so callers see one mark for unknown.
    const double r = number(app_access::ownCell(app, "P_CAMERA_RES"));
    *res = is_no_value(r) ? 0 : r;
    return;
  }
  *w = c.width, *h = c.height;
  // The calibrator answers in millimetres, hence the division: 0.005 becomes 0.000005 metres.
  // Without a calibrator that can answer, the resolution is 0.
  rt::Object* cal = app_access::windows(app).calibrator;
  *res = cal && cal->respondsTo(rt::sel<"resolution">) ? float(cal->perform(rt::sel<"resolution">).dbl()) / 1000.0 : 0;
}

namespace {

// The unit code and the resolution in that unit per pixel; false after the failure text.
bool lateralUnit(const Call& call, App* app, const char* text, int32_t* code, double* perPixel) {
  // Both outputs are written even on failure, so callers must go by the returned bool and not by
  // the values.
  CameraFrame frame;
  const bool ok = readLateralUnit(call, app, text, kResUnknownTo, &frame);
  *code = frame.unit, *perPixel = frame.perPixel;
  return ok;
}

// The unit a camera resolution is given or asked in: required, and known; 0 after the failure
// text.
int32_t resolutionUnit(const Call& call, const char* text) {
  // 0 can serve as the failure mark because a known unit has a code above zero.
  if (!text || !*text) return call.fail(" A unit specification is required "), 0;
  const int32_t c = lookup_unit_text(text);
  if (c <= 0) return call.failf(" Unknown unit specification '%s' ", text), 0;
  return c;
}

// getcamres(unit): the lateral camera resolution per pixel in a length unit; 0 while unknown.
int getCameraResolution(const Call& call) {
  App* app = sessionApp(call);
  const char* text = call.text(1);
  const bi_app_arg* result = call.arg(2, 'R');
  if (!app || !result) return call.malformed();
  const int32_t c = resolutionUnit(call, text);
  if (!c) return 1;
  int32_t w = 0, h = 0;
  double r = 0;
  cameraSizeAndRes(app, &w, &h, &r);
  // With 0.000005 metres per pixel, a script asking in millimetres gets 0.005.
  const double v = LnUnCvtr::classConvert(r, kMetres, c);
  // A known unit that isn't a length has no conversion; the output is left unwritten then.
  if (is_no_value(v))
    return call.failf(" Incompatible unit specification '%s'; internal unit is %s ", text, Units::nameSTR(kMetres));
  *static_cast<double*>(result->p) = v;
  return 0;
}

// setcamres(value, unit): the calibrator's panel takes the resolution in millimetres per pixel;
// what it answers is the failure text. An application without a calibrator keeps what it has.
int setCameraResolution(const Call& call) {
  App* app = sessionApp(call);
  double value = 0;
  const char* text = call.text(2);
  if (!app || !call.real(1, &value)) return call.malformed();
  Locked lock;
  if (!lock.held()) return call.fail("");
  const int32_t c = resolutionUnit(call, text);
  if (!c) return 1;
  // The panel takes millimetres whatever unit the script used, so 5 micrometres is sent as 0.005.
  // The conversion comes before the panel is looked up, so a wrong unit fails even where there is
  // no calibrator.
  const double mm = LnUnCvtr::classConvert(value, c, kMillimetres);
  if (is_no_value(mm))
    return call.failf(" Incompatible unit specification '%s'; internal unit is %s ", text,
                      Units::nameSTR(kMillimetres));
  rt::Object* panel = rt::ask_obj(app_access::windows(app).calibrator, rt::sel<"cntrlr">);
  if (!panel || !panel->respondsTo(rt::sel<"resolution:">)) return 0;
  rt::Object* why = panel->perform(rt::sel<"resolution:">, float(mm)).obj();
  // Only a text can serve as the failure message; an answer of another class is freed and reported
  // with an empty one.
  if (why && !why->is<rt::CharString>()) return why->free(), call.fail("");
  return call.outcome(static_cast<rt::CharString*>(why));
}

// getcamsizex, getcamsizey: the camera's width or height (the one output given) in pixels, or in
// a length unit at the camera's lateral resolution.
int getCameraSize(const Call& call) {
  App* app = sessionApp(call);
  int which = -1;
  double* out = nullptr;
  // Argument 2 stands for the width and argument 3 for the height; which keeps the choice until
  // the size is known.
  for (int k = 0; k < 2; ++k)
    if (const bi_app_arg* r = call.arg(2 + k, 'R')) which = k, out = static_cast<double*>(r->p);
  if (!app || !out) return call.malformed();
  int32_t code = kMeasurePixels;
  double perPixel = 1;
  if (!lateralUnit(call, app, call.text(1), &code, &perPixel)) return 1;
  int32_t w = 0, h = 0;
  double res = 0;
  // Only the size is used from here, as the scale is already in perPixel: 640 pixels at 0.005
  // millimetres give 3.2.
  cameraSizeAndRes(app, &w, &h, &res);
  *out = (which == 0 ? w : h) * perPixel;
  return 0;
}

// getdataorgx ... getdatactry: one of six outputs (the others are none) of the map's window.
int getDataGeometry(const Call& call) {
  App* app = sessionApp(call);
  int32_t id = 0;
  if (!app || !call.integer(1, &id)) return call.malformed();
  const char* unit = call.text(2);
  int which = -1;
  double* out = nullptr;
  // Arguments 3 to 8 match the order of values below: origin x and y, width, height, centre x and
  // y. The last output passed is the one filled.
  for (int k = 0; k < 6; ++k)
    if (const bi_app_arg* r = call.arg(3 + k, 'R')) which = k, out = static_cast<double*>(r->p);
  if (!out) return call.malformed();
  Locked lock;
  if (!lock.held()) return call.fail("");
  // Id 0 means the application's own map; another id may name an object of any class, so what it
  // can do is asked before each use.
  rt::Object* target = id == 0 ? app_access::object(app) : script_object_of(id, rt::Object::staticClass());
  const rt::Sel mat = rt::sel<"datamatPtr">;
  if (!target || !target->respondsTo(mat)) return call.fail(" Invalid data window id ");
  // A window is told to bring its data up before validity and matrix are read; the application's
  // own map is read as it stands.
  if (target != app_access::object(app) && target->respondsTo(rt::sel<"requestData">)) target->perform(rt::sel<"requestData">);
  // A target that can't say whether its data is valid counts as having none.
  const bool valid = target->respondsTo(rt::sel<"dataValid">) && target->perform(rt::sel<"dataValid">).integer();
  const auto* m = static_cast<const datamat*>(target->perform(mat).ptr());
  if (!valid || !m) return call.fail(" No valid data points. ");
  // Lengths from the camera's centre, rows counted up from the bottom.
  CameraFrame f;
  if (!cameraFrame(call, app, unit, kResUnknownTo, &f)) return 1;
  // Held as doubles so that the half in the centre survives: x 10 and width 100 give 10 + 99 / 2 =
  // 59.5, where integers would give 59.
  const double x = m->window.x, y = m->window.y, w = m->window.width, h = m->window.height;
  // The lower edge is the window's last row: y 20 and height 50 end at row 69, and that row is
  // flipped to count from the bottom. Flipping y itself would give the upper edge.
  const double values[6] = {f.fromPixelX(x),
                            f.fromPixelY(f.flipRow(y + h - 1)),
                            f.fromPixelExtent(w),
                            f.fromPixelExtent(h),
                            f.fromPixelX(x + (w - 1) / 2),
                            f.fromPixelY(f.flipRow(y + (h - 1) / 2))};
  *out = values[which];
  return 0;
}

// ---- the application's commands

int command(const Call& call, rt::Sel op, bool withOptions) {
  App* app = sessionApp(call);
  int32_t options = 0;
  // The options are demanded only of commands whose selector takes an argument, so generate can be
  // called with none.
  if (!app || (withOptions && !call.integer(1, &options))) return call.malformed();
  Locked lock;
  if (!lock.held()) return call.fail("");
  if (!app_access::object(app)->respondsTo(op)) return call.fail(kNotImplemented);
  userAbortFlag = 0;
  if (withOptions)
    app_access::object(app)->perform(op, options);
  else
    app_access::object(app)->perform(op);
  // What the command answers is dropped; the call's result depends on whether the run was aborted.
  return call.aborted(app);
}
int acquire(const Call& call) { return command(call, rt::sel<"execAcquire:">, true); }
int analyze(const Call& call) { return command(call, rt::sel<"execAnalyze:">, true); }
int generate(const Call& call) { return command(call, rt::sel<"execGenerate">, false); }

int getZernikes(const Call& call) {
  App* app = sessionApp(call);
  if (!app) return call.malformed();
  Locked lock;
  if (!lock.held()) return call.fail("");
  const rt::Sel op = rt::sel<"execGetZernikes">;
  if (!app_access::object(app)->respondsTo(op)) return call.fail(kNotImplemented);
  userAbortFlag = 0;
  // Unlike the commands above, this one answers a message, so the result comes from that text and
  // not from the abort state.
  return call.outcome(app_access::object(app)->perform(op).as<rt::CharString>());
}

// ---- reports and process statistics

int logReports(const Call& call) {
  App* app = sessionApp(call);
  if (!app) return call.malformed();
  Locked lock;
  if (!lock.held()) return call.fail("");
  userAbortFlag = 0;
  app_access::doReports(app);
  return call.aborted(app);
}

// Nil when the cell is missing or of another class. Storing treats that as a failure, clearing as
// nothing to do.
ProcessDC* processStats(App* app) {
  DataCell* c = app_access::processDC(app);
  return c && c->isKindOf(ProcessDC::staticClass()) ? static_cast<ProcessDC*>(c) : nullptr;
}

int storeProcessStats(const Call& call) {
  App* app = sessionApp(call);
  if (!app) return call.malformed();
  Locked lock;
  if (!lock.held()) return call.fail("");
  ProcessDC* stats = processStats(app);
  // Both are needed: valid data to add and a statistics cell to add it to. Testing here keeps a
  // run without results out of the accumulated figures.
  if (!app_access::anyDataValid(app) || !stats) return call.fail(" There are no valid results to store. ");
  stats->accumulate();
  return 0;
}

int clearProcessStats(const Call& call) {
  App* app = sessionApp(call);
  if (!app) return call.malformed();
  Locked lock;
  if (!lock.held()) return call.fail("");
  if (ProcessDC* stats = processStats(app)) stats->clearMemory();
  return 0;
}

}  // namespace

// One row per script name. The thin wrappers above exist because a row holds a plain function
// taking only the call, so the selector and flags have to be fixed beforehand.
const Operation kMeasureOperations[] = {
    {"tqs_log_reports", logReports},
    {"tqs_store_process_stats", storeProcessStats},
    {"tqs_clear_process_stats", clearProcessStats},
    {"tqs_set_light_level", setLightLevel},
    {"tqs_get_light_level", getLightLevel},
    {"tqs_light_level_dialog", lightLevelDialog},
    {"tqs_autosave_data", autoSaveData},
    {"tqs_load_env_scan_data", loadEnvScanData},
    {"tqs_load_scan_data", loadScanData},
    {"tqs_save_scan_data", saveScanData},
    {"tqs_generate_sys_char", generateSysChar},
    {"tqs_generate_anti_vibration_cal", generateAntiVibrationCal},
    {"tqs_get_data_geometry", getDataGeometry},
    {"tqs_get_camera_size", getCameraSize},
    {"tqs_get_camera_res", getCameraResolution},
    {"tqs_set_camera_res", setCameraResolution},
    {"tqs_acquire", acquire},
    {"tqs_analyze", analyze},
    {"tqs_generate", generate},
    {"tqs_get_zernikes", getZernikes},
    {"tqs_get_sys_err_file_name", getSysErrFileName},
};
// Taken from the array's size, so it follows when rows are added or removed.
const size_t kMeasureOperationCount = sizeof kMeasureOperations / sizeof kMeasureOperations[0];

}  // namespace script_ops
