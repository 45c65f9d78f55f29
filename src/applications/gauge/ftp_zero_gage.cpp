// The gauge's zero gage: the reference measurement without a part at the zero point, with the
// zero-gage settings of the magnification in use, recorded per magnification in the gauge record,
// the calibration file and the gauge log; the user's settings, masks and stage come back after it.
#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "app/app_cell_values.h"
#include "app/app_host.h"
#include "app/busy_box.h"
#include "app/gauge_acquire.h"
#include "applications/gauge/ftp_app.h"
#include "applications/gauge/ftp_diagnostics.h"
#include "applications/gauge/ftp_results_dc.h"
#include "core/fit/surface_fit.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "core/result_records.h"
#include "core/sys_info.h"
#include "instrument/acquisition/acq_parms.h"
#include "instrument/boards/ftp_board.h"
#include "instrument/motion/motion.h"
#include "instrument/temp_controller.h"
#include "model/cells/data_cell.h"
#include "model/cells/data_set.h"
#include "model/startup/abort_check.h"
#include "model/startup/diagnostic_options.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "model/startup/startup_services.h"
#include "runtime/char_string.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/dialogs/msg_box.h"
#include "model/cells/param_cell.h"

using namespace app_cells;

namespace {

enum : int32_t {
  kZeroMsgTempFile = 203,
  kZeroMsgLeftNotHomed = 687,
  kZeroMsgNoLateralCal = 788,
  kZeroMsgNoBoard = 802,
  kZeroMsgNoLeftAxis = 804,
  kZeroMsgNoMemory = 809,
  kZeroMsgNoRightAxis = 826,
  kZeroMsgAborted = 916,
  kZeroMsgRightNotHomed = 1014,
  kZeroMsgNotCompleted = 1204,
  kZeroMsgNoSplit = 1205,
  kZeroMsgNoZeroPoint = 1207,
};
constexpr double kZeroGageZeroPoint = kFtpZeroPointCoordinate;  // inches: where the taught zero point lies
constexpr int kZeroAllAxes = 8;

// Unset positions are marked with FLT_MAX or DBL_MAX, and neither is below FLT_MAX. A NaN compares
// false as well and so counts as unset.
bool position_set(double v) { return v < double(FLT_MAX); }

bool regular_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Takes ownership: the text is freed here and must not be used afterwards. Null gives an empty
// string, which callers read as "no error".
std::string text_of(rt::CharString* t) {
  std::string s = t && t->str() ? t->str() : "";
  if (t) t->free();
  return s;
}

// The busy box of a step: on view at least a second when the step succeeds, gone at once else.
struct Progress {
  std::unique_ptr<ReadableBox> box;
  // Without the interactive flag no box exists, and the two closing methods then do nothing, so
  // callers need not check the mode themselves.
  void show(bool interactive, const std::string& text) {
    box.reset();
    if (interactive) box = std::make_unique<ReadableBox>(text);
  }
  void succeeded() {
    if (box) box->keepFor(1.0);
    box.reset();
  }
  void failed() { box.reset(); }
};

}  // namespace

// Callers set the flag just before loadSettingsFrom and clear it right after, so the marking
// covers that one load. Cells that do not exist are passed over.
App* FTPApp::ignoreSomeSettings(int32_t flag) {
  for (const char* ident : {"P_INSTRUMENT", "P_OBJECTIVE", "P_SETUP_TYPE", "P_SCAN_LENGTH", "P_EXT_SCAN_LEN"})
    if (ParamCell* c = valueCellWithIdent(ident)) c->dataInvalidWhenFiledIn(flag);
  return this;
}

// Left and right come in inches, pitch and roll in degrees. An axis that does not move is passed
// as DBL_MAX and gets no line. With metric stage units a left value of 2 is shown as 2 * 25.4 =
// 50.80000 mm; angles are not converted.
std::string FTPApp::moveMessage(double left, double right, double pitch, double roll) {
  const bool metric = keyOf(this, "P_STAGE_UNITS") == 2;
  std::string text;
  char line[96];
  const struct {
    const char* label;
    double value;
    bool linear;
  } rows[] = {{"Moving left  axis to ", left, true},
              {"Moving right axis to ", right, true},
              {"Moving pitch axis to ", pitch, false},
              {"Moving roll  axis to ", roll, false}};
  for (const auto& r : rows) {
    if (!position_set(r.value)) continue;
    const double v = r.linear && metric ? r.value * 25.4 : r.value;
    std::snprintf(line, sizeof line, " %s %10.5f %s \n", r.label, v, r.linear ? (metric ? "mm" : "in") : "deg");
    text += line;
  }
  return text;
}

// Owns the text that execZeroGage returns and frees it after showing it. The abort flag is then
// raised, so a caller that checks only the flag also sees the failure.
App* FTPApp::userZeroGage() {
  app_host().pushBusy();
  rt::CharString* text = execZeroGage();
  app_host().popBusy();
  if (text) {
    errorMessageSTR(text->str());
    text->free();
    userAbortFlag = 1;
  } else if (!userAbortFlag) {
    // A step the user waited for says on the line that it is done, not in the log alone; a step
    // that failed in its own box (the abort flag raised, no text) is no zero gage.
    app_host().messageArea(this, " Gage zeroed. ");
  }
  return this;
}

// The steps sit in the lambda run, which returns at the first failure; the code after it undoes
// what was begun, guided by flags and saved values. Failures collect in result (ready text) or in
// o (a message or error number). Null is returned on success but also for an abort without text,
// so callers must check userAbortFlag too.
rt::CharString* FTPApp::execZeroGage() {
  const bool interactive = interactiveMode != 0;
  const int32_t savedReactions = cellUpdatesEnabled();
  // Held off for the whole sequence, since settings are loaded twice; the previous state is put
  // back near the end.
  cellUpdatesEnabled(0);
  ftpOutcome o;
  std::string result;
  Progress progress;
  sysInfo* si = nullptr;
  mcInfo* mc = nullptr;
  ftpInfo* f = nullptr;
  bool joystickPushed = false, reportPushed = false, moving = false, tempNamed = false;
  std::string tempPath, lastSettings;
  std::unique_ptr<ftpInfo> saved;
  // DBL_MAX stands for "not read yet". The return move at the end starts only if the left position
  // was read, and includes the right axis only if that one was read too.
  double leftBack = DBL_MAX, rightBack = DBL_MAX;
  // Consumes the text and answers whether the run must stop. An empty text counts as success.
  auto take = [&](rt::CharString* t) {
    if (t) result = text_of(t);
    return !result.empty();
  };
  // Adopts the pending error message as the result unless bit 0 of the report mode is set; the
  // abort is answered either way.
  auto aborted = [&] {
    if (!userAbortFlag) return false;
    if (!(errorReportMode() & 1) && errorMessageSTR()) result = errorMessageSTR();
    return true;
  };
  auto run = [&]() -> void {
    void* v = nullptr;
    if (take(getSysInfoPtr(&v))) return;
    si = static_cast<sysInfo*>(v);
    if (take(getMcInfoPtr(&v))) return;
    mc = static_cast<mcInfo*>(v);
    if (take(getFtpInfoPtr(&v))) return;
    f = static_cast<ftpInfo*>(v);
    if (si->board_type == kBoardNone) return void(o.message(kZeroMsgNoBoard));
    if (si->splitDir != 1) return void(o.message(kZeroMsgNoSplit));
    rt::Object* cal = windows().calibrator;
    if (!cal) return void(o.message(kZeroMsgNoLateralCal));
    const int m = f->magIndex;
    if (cal->respondsTo(rt::sel<"cntrlr">)) {
      rt::Object* ctl = cal->perform(rt::sel<"cntrlr">).obj();
      // The results are recorded under index m, so a calibrator set to another magnification ends
      // the run before anything is stored in the wrong row.
      if (ctl && ctl->respondsTo(rt::sel<"selectionIndex">) &&
          int32_t(ctl->perform(rt::sel<"selectionIndex">).integer()) != m) {
        tb_printf("fip->magIndex = %d is invalid\n", int(m));
        return void(o.message(kMsgInternalError));
      }
    }
    // This must precede the first use of m as an index, in nomMags just below.
    if (m < 0 || m >= kSysMags) {
      tb_printf("fip->magIndex = %d is invalid\n", int(m));
      return void(o.message(kMsgInternalError));
    }
    const double size = ftp_mag_to_size(si->nomMags[m]);
    if (!position_set(f->zeroPtPos[0]) || !position_set(f->zeroPtPos[1])) return void(o.message(kZeroMsgNoZeroPoint));
    if (interactive && !startupSettings.diagnosticsEnabled) {
      Dialog::confirmWarningSTR(Dialog::staticClass(), " Ensure that no part or fixture is in the way. ");
      if (Dialog::wasEscaped()) return void(o.message(kZeroMsgAborted));
    }
    // A reset is also due when no zero gage has been done yet, whatever the laser check answers.
    if (ftp_check_dmi_laser(si) || !f->zeroGageDone)
      if (int e = ftpQdxResetZero(si, mc, 3)) return void(o.library(e));
    if (int e = mc_push_joystick(mc, 0)) return void(o.library(e));
    // Each flag is raised only after its push succeeded, so the cleanup pops exactly what was
    // pushed.
    joystickPushed = true;
    if (int e = mc_push_pos_report(mc, false)) return void(o.library(e));
    reportPushed = true;
    if (rt::CharString* last = getLastSettingsFilePath()) lastSettings = last->str();
    char name[64];
    // The field is at least two characters wide and has no decimals: size 12 gives
    // "ZeroGage12.set", while size 5 gives "ZeroGage 5.set" with a blank.
    std::snprintf(name, sizeof name, "ZeroGage%2.0f.set", size);
    // Tested before anything is saved or loaded, so a missing file leaves the user's settings
    // untouched.
    if (!regular_file(name)) {
      result = std::string(" Cannot read Zero Gage settings file ") + name + " ";
      return;
    }
    // The user's settings wait in a private file of the temporary directory.
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/_setXXXXXX";
    // mkstemp writes the final name into pattern and creates the file, so the name is taken from
    // now on. The descriptor is not needed because the settings are written by path.
    const int fd = mkstemp(pattern.data());
    if (fd < 0) return void(o.message(kZeroMsgTempFile));
    ::close(fd);
    tempPath = pattern;
    // From here on, the cleanup loads this file and removes it, whichever step returns.
    tempNamed = true;
    progress.show(interactive, " Saving current settings. ");
    if (rt::CharString* e = saveSettingsTo(tempPath.c_str())) {
      progress.failed();
      result = " Cannot save current settings. \n " + text_of(e) + " ";
      return;
    }
    progress.succeeded();
    progress.show(interactive, std::string(" Loading Zero Gage settings from file ") + name + " ");
    ignoreSomeSettings(1);
    rt::CharString* loadError = loadSettingsFrom(name);
    // Cleared before the load error is looked at, so the failing path does not leave the cells
    // marked.
    ignoreSomeSettings(0);
    setText(this, "A_SYS_INIT_SETTINGS_FILE", name);
    if (loadError) {
      progress.failed();
      result = " Error loading Zero Gage settings: \n" + text_of(loadError);
      return;
    }
    progress.succeeded();
    // Without a mask editor the whole mask step is skipped, including the question about a missing
    // acquisition mask.
    if (rt::Object* editor = windows().maskEditor) {
      if (stateOf(this, "P_AUTO_LOAD_MASKS")) {
        if (ftpOutcome masks = loadMasksAsSet(); masks.failed()) return void(result = masks.text);
      } else if (editor->respondsTo(rt::sel<"reset">)) {
        editor->perform(rt::sel<"reset">);
      }
      const bool defined = editor->respondsTo(rt::sel<"acqMaskDefined">) &&
                           editor->perform(rt::sel<"acqMaskDefined">).integer() != 0;
      // Interactively the user may go on without a mask; with nobody to ask, the missing mask ends
      // the run.
      if (!defined) {
        const char* none = " There is no acquisition mask defined for the Zero Gage operation. ";
        if (interactive) {
          const std::string q = std::string(none) + "\n" + " Perform Zero Gage operation anyway ? ";
          if (Dialog::decideWarningSTR(Dialog::staticClass(), q.c_str()) != 1) return void(o.message(kZeroMsgNotCompleted));
        } else {
          errorMessageSTR(none);
          return void(result = none);
        }
      }
    }
    setState(this, "P_SUB_SYS_ERR", false);
    setState(this, "P_AUTO_TILT", false);
    // Later changes to the gauge record, such as the temperature and the values of row m, are
    // undone from this copy if the run fails or is aborted.
    saved = std::make_unique<ftpInfo>(*f);
    const uint16_t a = mc->A_axis, b = mc->B_axis;
    // The range tests come before axis[...] is read, because the not-found marker is no usable
    // index. It runs again just before the move, so the axes are checked at that moment as well.
    auto checkAxes = [&]() -> bool {
      if (a == MC_AXIS_NOT_FOUND || a >= kMcAxes) return o.message(kZeroMsgNoLeftAxis), false;
      if (!mc->axis[a].homed) return o.message(kZeroMsgLeftNotHomed), false;
      if (b == MC_AXIS_NOT_FOUND || b >= kMcAxes) return o.message(kZeroMsgNoRightAxis), false;
      if (!mc->axis[b].homed) return o.message(kZeroMsgRightNotHomed), false;
      return true;
    };
    if (!checkAxes()) return;
    float pos = 0;
    if (int e = mc_get_pos(mc, a, &pos)) return void(o.library(e));
    // Stored only after a successful read. If reading the right axis then fails, the cleanup moves
    // the left axis alone.
    leftBack = pos;
    if (int e = mc_get_pos(mc, b, &pos)) return void(o.library(e));
    rightBack = pos;
    progress.show(interactive, moveMessage(kZeroGageZeroPoint, kZeroGageZeroPoint, DBL_MAX, DBL_MAX));
    if (!checkAxes()) return progress.failed();
    // Both axes must be in mode 1 before the coordinated move; an axis already there is left
    // alone.
    for (uint16_t axis : {a, b})
      if (mc->axis[axis].mode != 1)
        if (int e = mc_driver_table.set_mode(mc, axis, 1)) return progress.failed(), void(o.library(e));
    ftpLogMotion("coordinate", a, kZeroGageZeroPoint);
    ftpLogMotion("coordinate", b, kZeroGageZeroPoint);
    if (int e = mc_coordinate(mc, a, b, float(kZeroGageZeroPoint), float(kZeroGageZeroPoint)))
      return progress.failed(), void(o.library(e));
    // Stays set when the wait below fails, which tells the cleanup that the axes may still be
    // travelling.
    moving = true;
    if (int e = mc_wait_for_stop(mc, kZeroAllAxes)) return progress.failed(), void(o.library(e));
    moving = false;
    progress.succeeded();
    // Without a sensor or an open port the reading stays 0, and 0 is then recorded as this zero
    // gage's temperature.
    f->tempReading = 0;
    if (si->tempSensorType != 0 && si->handles[kSiTempPort] != kClosedHandle) {
      if (int e = temp_reading(int32_t(si->handles[kSiTempPort]), &f->tempReading)) return void(o.library(e));
      f->tempReadTime = int64_t(std::time(nullptr));
    }
    ftpAcquire(3);
    // Acquisition reports failure through the abort flag, so the flag is tested after this step
    // and again after the analysis and each data request.
    if (userAbortFlag) return void(aborted());
    setDiagnosticAttrs(f, 0);
    ftpAnalyze(0);
    if (aborted()) return;
    auto* all = dynamic_cast<DataCell*>(lookupCell("APP/D_PH_MAT_ALL"));
    auto* results = dynamic_cast<DataCell*>(lookupCell("APP/D_FTP_Results"));
    if (all) all->requestData();
    if (aborted()) return;
    if (results) results->requestData();
    if (aborted()) return;
    if (!all || !all->dataValid()) return void(o.message(kMsgInternalError));
    std::string sysErr = textOf(this, "P_SYS_ERR_FILE");
    // Only a name that begins with '@' goes through genSysErrFileName; any other name is used as
    // entered.
    if (!sysErr.empty() && sysErr[0] == '@')
      if (take(genSysErrFileName(sysErr, nullptr))) return;
    progress.show(interactive, std::string(" Saving system error data file ") + sysErr + " ");
    // Into the directory a later acquisition's subtraction reads it from.
    const std::string path = sysErrFilePath(sysErr);
    rt::CharString* saveError = nullptr;
    // A DataSet is called directly; any other cell is asked by selector, and only if it answers to
    // it.
    if (auto* set = dynamic_cast<DataSet*>(all)) saveError = set->saveDataTo(path.c_str());
    else if (all->respondsTo(rt::sel<"saveDataTo:">))
      saveError = static_cast<rt::CharString*>(all->perform(rt::sel<"saveDataTo:">, path.c_str()).obj());
    if (saveError) {
      progress.failed();
      result = text_of(saveError);
      return;
    }
    progress.succeeded();
    const int64_t now = int64_t(std::time(nullptr));
    // Reached only once the system error file is written. Row m is filled as a unit, and the same
    // time value goes into the diagnostics, so both can be matched.
    f->zeroGageDone = 1;
    f->leftZeroPtDmi[m] = f->leftMeasDmi;
    f->rightZeroPtDmi[m] = f->rightMeasDmi;
    f->zeroGageTime[m] = now;
    f->zeroGageValid[m] = 1;
    auto* ap = static_cast<acqParms*>(acqParmsPtr());
    f->zeroGageScanLen[m] = ap->nominal_scan_len;
    // A ramp index of 999 or more marks an extended scan: 999 records 1, 998 records 0.
    f->zeroGageExtScan[m] = ap->ramp_index >= 999 ? 1 : 0;
    // Bit 2 of the setup type means both sides: 6, 10 and 22 contain it and record 1, while 5, 9
    // and 21 record 0.
    f->zeroGageBothSides[m] = (keyOf(this, "P_SETUP_TYPE") & 2) ? 1 : 0;
    f->zeroGageTemp[m] = f->tempReading;
    if (startupSettings.diagnosticOptions & kDiagFtpDiagnostics) {
      ftpDiagValues d;
      d.mode = 1;
      d.time = now;
      d.mag = si->sysMags[m];
      d.imageRot = f->imageRot;
      d.leftPos = d.rightPos = kZeroGageZeroPoint;
      d.leftMeasDmi = f->leftMeasDmi, d.rightMeasDmi = f->rightMeasDmi;
      ftp_write_diagnostics(d);
    }
    // The log line follows the calibration file, so a zero gage that could not be stored there is
    // not logged.
    if (int e = updateSysCalFile(si)) return void(o.library(e));
    if (f->logFile[0]) logZeroGageInfo(si);
  };
  run();
  // Takes down a box that an early return left on view; after a normal end there is none and this
  // does nothing.
  progress.failed();
  // A move whose wait failed gets another chance to end before the settings are reloaded and the
  // axes are sent back.
  if (moving && mc && mc_wait_for_stop(mc, kZeroAllAxes) == 0) moving = false;
  if (tempNamed) {
    progress.show(interactive, " Loading previous settings. ");
    ignoreSomeSettings(1);
    std::string failure = text_of(loadSettingsFrom(tempPath.c_str()));
    ignoreSomeSettings(0);
    ::unlink(tempPath.c_str());
    if (failure.empty()) {
      const std::string masks = maskEditorFilePath(3);
      // The user's masks are loaded again only if the restored settings ask for it and the mask
      // file exists. This has to come after the settings load, which may change that switch.
      if (windows().maskEditor && stateOf(this, "P_AUTO_LOAD_MASKS") && regular_file(masks))
        if (ftpOutcome again = loadMasksAsSet(); again.failed()) failure = again.text;
      progress.succeeded();
    } else {
      progress.failed();
    }
    // Saving and loading the temporary file made it the last settings file: the earlier one comes
    // back, or none (an empty path), never a deleted file in the temporary directory.
    setLastSettingsFilePathSTR(lastSettings.c_str());
    if (!failure.empty()) {
      if (!result.empty() || o.failed()) {
        // The first failure is turned into text before the restore error is appended. Otherwise
        // result would no longer be empty further down and the message held in o would be lost.
        if (result.empty()) result = o.text.empty() ? messageText(o.msg ? o.msg : errorNumToMessage(o.err)) : o.text;
        result += "\n";
      }
      result += " Error loading previous settings: \n" + failure;
    }
  }
  if (mc && position_set(leftBack)) {
    const bool both = position_set(rightBack);
    ReadableBox box(moveMessage(leftBack, both ? rightBack : DBL_MAX, DBL_MAX, DBL_MAX), interactive);
    // A step that failed or was aborted raised the abort flag, which would stop the return move
    // at its first wait and leave the axes at the zero point: the axes come back in any case (an
    // Escape typed during the move still stops it), and the flag is raised again afterwards for
    // whatever runs the zero gage.
    const int32_t abortedBefore = userAbortFlag;
    userAbortFlag = 0;
    int e = 0;
    // With only the left position known, a single-axis move replaces the coordinated one.
    if (both) {
      ftpLogMotion("coordinate", mc->A_axis, leftBack);
      ftpLogMotion("coordinate", mc->B_axis, rightBack);
      e = mc_coordinate(mc, mc->A_axis, mc->B_axis, float(leftBack), float(rightBack));
    } else {
      ftpLogMotion("point", mc->A_axis, leftBack);
      e = mc_point(mc, mc->A_axis, float(leftBack));
    }
    if (!e) e = mc_wait_for_stop(mc, kZeroAllAxes);
    // Only a flag that was up before is raised again; one raised during the return move stays up
    // by itself.
    if (abortedBefore) userAbortFlag = 1;
    box.keepFor(1.0);
    // Axes that did not come back leave the stage where nobody expects it: the zero gage failed.
    // After a failure already told (the abort flag), its own words stay.
    if (e && result.empty() && !o.failed() && !abortedBefore) {
      tb_printf("Zero gage: the axes did not return: %s\n", errorNumToText(e));
      o.library(e);
    }
  }
  // A last wait, if the axes may still be moving, before the joystick and position report states
  // are popped.
  if (moving && mc) (void)mc_wait_for_stop(mc, kZeroAllAxes);
  if (joystickPushed) (void)mc_pop_joystick(mc);
  if (reportPushed) (void)mc_pop_pos_report(mc);
  cellUpdatesEnabled(savedReactions);
  // Ready text in result wins, then the text in o, then its message number, and last the message
  // for its library error.
  if (result.empty() && o.failed()) result = o.text.empty() ? messageText(o.msg ? o.msg : errorNumToMessage(o.err)) : o.text;
  if (userAbortFlag || !result.empty()) {
    // The copy is null if the run ended before it was taken, and the record is then left as it is.
    if (saved && f) *f = *saved;
  } else {
    ftpData()->thicknessEntered = false;
    if (interactive)
      if (MsgBox* done = MsgBox::newMessageSTR(MsgBox::staticClass(), " Zero Gage operation completed. "))
        done->showFor(1.0f);
  }
  return result.empty() ? nullptr : rt::make<rt::CharString>(result);
}

// Reads the row execZeroGage has just filled, along with the planes of the current results, and
// writes one line. Nothing happens when no log file is named.
App* FTPApp::logZeroGageInfo(void* record) {
  auto* si = static_cast<sysInfo*>(record);
  if (!si || !si->ftp || !si->ftp->logFile[0]) return this;
  const ftpInfo* f = si->ftp;
  // An index out of range falls back to row 0, so the arrays below are not read past their ends.
  const int m = f->magIndex >= 0 && f->magIndex < kSysMags ? f->magIndex : 0;
  rt::Object* cvt = units().heightUnitsConverter();
  // Without a suitable converter the value passes through unchanged, so heightScale becomes 1.
  auto convert = [&](double v, int32_t from, int32_t to) {
    return cvt && cvt->respondsTo(rt::sel<"convert:from:to:">) ? cvt->perform(rt::sel<"convert:from:to:">, v, from, to).dbl()
                                                              : v;
  };
  const double heightScale = convert(1.0, 102, 19);
  const double pixel = convert(lateralRes(), 15, 102);
  ftpZeroGageLogValues v;
  v.fov = ftp_mag_to_size(si->nomMags[m]);
  v.scanLen = f->zeroGageScanLen[m];
  v.time = f->zeroGageTime[m];
  v.temperature = f->zeroGageTemp[m];
  if (auto* r = dynamic_cast<FTPResultsDC*>(lookupCell("APP/D_FTP_Results"))) {
    // The offset is scaled to height units and the tilts are multiplied by 1000, so an angle of
    // 0.0005 is logged as 0.5. If the results cell is missing, the plane values keep their
    // defaults.
    auto plane = [&](void* p, double* piston, double* tx, double* ty) {
      const auto* s = static_cast<const surfInfo*>(p);
      tiltInfo t{};
      fi_tilt_angles(s, pixel, &t);
      *piston = heightScale * s->offset;
      *tx = t.x_tilt * 1000, *ty = t.y_tilt * 1000;
    };
    plane(r->plnSurfInfoA(), &v.pistonA, &v.tiltXA, &v.tiltYA);
    plane(r->plnSurfInfoB(), &v.pistonB, &v.tiltXB, &v.tiltYB);
  }
  // Gives 0 for an entry that does not exist or holds no real number. With numDisper 1, disper(0)
  // reads the record and disper(1) is 0.
  auto disper = [&](int k) {
    if (f->numDisper < k + 1) return 0.0;
    const double d = f->disper[m][k];
    return std::isfinite(d) && d < DBL_MAX ? d : 0.0;
  };
  v.disper1 = disper(0), v.disper2 = disper(1);
  ftp_log_zero_gage_line(f->logFile, f->logLimit1, f->logLimit2, v);
  return this;
}

// The file manager receives this object and the selector loadPartConfigFrom:, through which the
// path is handed on for loading.
App* FTPApp::userLoadPartConfig() {
  rt::Object* files = fileManager();
  if (!files) return this;
  files->perform(rt::sel<"setup">);
  files->perform(rt::sel<"notify:">, int32_t(1));
  files->perform(rt::sel<"verbose:">, int32_t(1));
  files->perform(rt::sel<"load:for:using:dfltName:dirs:">, kSettingsFileType, static_cast<rt::Object*>(this),
                 rt::Sel(rt::sel<"loadPartConfigFrom:">), static_cast<rt::Object*>(nullptr), int32_t(1));
  return this;
}

// Answers null on success or the text of the first failure, which also ends the sequence. Settings
// come first because the mask switch is read after them and may come from the file.
rt::CharString* FTPApp::loadPartConfigFrom(const char* path) {
  if (rt::CharString* e = loadSettingsFrom(path)) return e;
  if (rt::Object* editor = windows().maskEditor) {
    if (stateOf(this, "P_AUTO_LOAD_MASKS")) {
      if (ftpOutcome masks = loadMasksAsSet(); masks.failed()) return rt::make<rt::CharString>(masks.text);
    } else if (editor->respondsTo(rt::sel<"reset">)) {
      editor->perform(rt::sel<"reset">);
    }
  }
  // Control is taken before the move to the measurement position. Without hardware there is
  // nothing to move and the load counts as complete.
  assumeControlOfInstrHardware();
  return instrumentLink().hardware() ? execGotoMeasPos(0) : nullptr;
}

// The gauge measures only through its own sequence: the engine's phase step has nothing to do.
bool FTPApp::acquirePhase(sysInfo*, const windowInfo*, const windowInfo*, acParms*, acmat*, datamat*, datamat*, datamat*,
                          datamat*, datamat*, datamat*, datamat*, datamat*, datamat*, dfAttr*, int32_t* uiErr) {
  // Reports success with a zero error code and leaves the buffers as they were passed in.
  if (uiErr) *uiErr = 0;
  return true;
}
