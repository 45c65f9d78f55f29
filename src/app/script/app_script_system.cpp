// The script interface's system and calibration-value operations: free disk space and memory, the
// gauge's system distance and the scan calibration factor, one-line calibration changes and
// writing the calibration file, the align/view and ring/spot modes, the diagnostic text; and the
// interpreter's hooks (discarding events, raising and asking for the abort, device events).

#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/app_access.h"
#include "app/app_instrument_link.h"
#include "app/remote/remote_access_record.h"
#include "app/script/app_script_call.h"
#include "app/script/app_script_hooks.h"
#include "app/script/app_script_interface.h"
#include "core/instrument_types.h"
#include "core/sys_info.h"
#include "files/syscal/syscal.h"
#include "instrument/align_view.h"
#include "instrument/board_registers.h"
#include "instrument/can/can_agc.h"
#include "instrument/can/can_wand.h"
#include "instrument/frame_grabber.h"
#include "instrument/inst_dispatch.h"
#include "instrument/motion/motion.h"
#include "instrument/system_queries.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_services.h"
#include "platform/win/dev_event.h"
#include "runtime/char_string.h"
#include "runtime/object.h"
#include "script/session.h"
#include "toolkit/platform/gp_layer_hooks.h"
#include "toolkit/platform/gp_window.h"

namespace script_ops {
namespace {

constexpr const char* kUnsupported = " Unsupported by instrument type. ";
constexpr size_t kCalTextMax = 510;  // with its "+", in the reader's 512-byte name


// The instrument record behind the interferometer hardware, nil after the failure text.
sysInfo* instrument(const Call& call, App* app) {
  if (!interferometerHw(call, app)) return nullptr;
  auto* si = static_cast<sysInfo*>(app_access::instrumentLink(app).sysInfoPtr());
  if (!si) return call.fail(" There is no active instrument. "), nullptr;
  return si;
}

ftpInfo* gauge(const Call& call, App* app) {
  sysInfo* si = instrument(call, app);
  if (!si) return nullptr;
  if (!si->ftp) return call.fail(" Active instrument is not an FTP. "), nullptr;
  return si->ftp;
}

// zerogage: the gauge application's zero gage on a gauge instrument, under the GUI lock; its
// refusal is the script's error text.
int zeroGage(const Call& call) {
  App* app = sessionApp(call);
  if (!app) return call.malformed();
  Locked lock;
  if (!lock.held()) return call.fail("");
  if (!gauge(call, app)) return 1;
  rt::Object* self = app_access::object(app);
  if (!self->respondsTo(rt::sel<"execZeroGage">)) return call.fail(" Not an FTP app. ");
  return call.outcome(self->perform(rt::sel<"execZeroGage">).as<rt::CharString>());
}

// getdiskfree(root): the bytes free to this user on the drive of the root (empty: the current
// drive), as the system queries answer them.
int getDiskFree(const Call& call) {
  const char* root = call.text(0);
  const bi_app_arg* result = call.arg(1, 'R');
  if (!root || !result) return call.malformed();
  double bytes = 0;
  if (getdiskfree(root, &bytes) != 0) return call.fail("getdiskfree failed");
  *static_cast<double*>(result->p) = bytes;
  return 0;
}

int getRamSize(const Call& call) {
  const bi_app_arg* result = call.arg(0, 'R');
  if (!result) return call.malformed();
  double bytes = 0;
  if (getramsize(&bytes) != 0) return call.fail("getramsize failed");
  *static_cast<double*>(result->p) = bytes;
  return 0;
}

int getDistSys(const Call& call) {
  return answerReal(call, 1, [&](App* app, double* v) {
    ftpInfo* ftp = gauge(call, app);
    return ftp && (*v = ftp_dist_sys(ftp), true);
  });
}

// setdistsys(inches).
int setDistSys(const Call& call) {
  return setInRange(call, -1, 1, [&](App* app) -> double* {
    ftpInfo* ftp = gauge(call, app);
    return ftp ? &ftp->sys[2] : nullptr;
  });
}

int getScanCal(const Call& call) {
  return answerReal(call, 1, [&](App* app, double* v) {
    sysInfo* si = instrument(call, app);
    return si && (*v = si->scanCal[0], true);
  });
}

int setScanCal(const Call& call) {
  return setInRange(call, 0.85, 1.15, [&](App* app) -> double* {
    sysInfo* si = instrument(call, app);
    return si ? &si->scanCal[0] : nullptr;
  });
}

// setcalinfo(text): the text's calibration lines applied to the record ("DEFAULTS" resets it).
// A text the reader's name cannot hold whole is refused rather than applied in part.
int setCalInfo(const Call& call) {
  App* app = sessionApp(call);
  const char* text = call.text(1);
  if (!app || !text) return call.malformed();
  sysInfo* si = instrument(call, app);
  if (!si || calibrationRefused(call)) return 1;
  if (std::strlen(text) > kCalTextMax)
    return call.failf(" The calibration text is longer than %zu characters. ", kCalTextMax);
  userAbortFlag = 0;
  const std::string named = std::string("+") + text;
  return failWithError(call, syscal_read_record(si, named.c_str()));
}

int writeCalFile(const Call& call) {
  App* app = sessionApp(call);
  const char* name = call.text(1);
  if (!app || !name) return call.malformed();
  sysInfo* si = instrument(call, app);
  if (!si || calibrationRefused(call)) return 1;
  const std::string file = *name ? name : (si->calFilePath ? si->calFilePath : "");
  if (!file.empty() && refused(call, file.c_str(), 1)) return 1;
  userAbortFlag = 0;
  return failWithError(call, syscal_write_record(si, file.empty() ? nullptr : file.c_str()));
}

int getAlignViewMode(const Call& call) {
  App* app = sessionApp(call);
  const bi_app_arg* result = call.arg(1, 'I');
  if (!app || !result) return call.malformed();
  sysInfo* si = instrument(call, app);
  if (!si) return 1;
  if (!inst_has_align_view(si)) return call.fail(kUnsupported);
  userAbortFlag = 0;
  int err = 0;
  const int mode = inst_get_av_mode(si, &err);
  if (err) return failWithError(call, err);
  *static_cast<int32_t*>(result->p) = mode;
  return 0;
}

int getRingSpotMode(const Call& call) {
  App* app = sessionApp(call);
  const bi_app_arg* result = call.arg(1, 'I');
  if (!app || !result) return call.malformed();
  sysInfo* si = instrument(call, app);
  if (!si) return 1;
  if (!inst_has_ring_spot(si)) return call.fail(kUnsupported);
  userAbortFlag = 0;
  int32_t mode = 0;
  int err = 0;
  if (si->board_type == kBoardRqi) {
    err = uz_rs_mode(si, &mode);
  } else {
    uint8_t m = 0;
    err = can_get_rs_mode(si, &m);
    mode = m;
  }
  if (err) return failWithError(call, err);
  *static_cast<int32_t*>(result->p) = mode;
  return 0;
}

// setavmode(mode, wait) and setrsmode: under the GUI lock, where the instrument can select the
// mode, `change` switches it (an error number) and `shown` brings the application in line.
int switchMode(const Call& call, const char* what, bool (*selectable)(const sysInfo*),
               const std::function<int(sysInfo*, int32_t mode, bool wait)>& change,
               const std::function<void(App*, sysInfo*, int32_t mode)>& shown) {
  App* app = sessionApp(call);
  int32_t mode = 0, wait = 1;
  if (!app || !call.integer(1, &mode) || !call.integer(2, &wait)) return call.malformed();
  Locked lock;
  if (!lock.held()) return call.fail("");
  sysInfo* si = instrument(call, app);
  if (!si) return 1;
  if (!selectable(si)) return call.fail(kUnsupported);
  noteRemoteAction("%s %d", what, int(mode));
  userAbortFlag = 0;
  if (int err = change(si, mode, wait != 0)) return failWithError(call, err);
  shown(app, si, mode);
  return 0;
}

int setAlignViewMode(const Call& call) {
  return switchMode(
      call, "setavmode", inst_can_select_align_view,
      [](sysInfo* si, int32_t mode, bool wait) {
        if (si->board_type != kBoardRqi) return can_set_av_mode(si, mode);
        const int err = uz_set_av_mode(si, mode, wait);
        return err ? err : pl_set_av_camera_mode(si, mode & 0xFF);
      },
      [](App* app, sysInfo* si, int32_t mode) {
        app_access::setAllAlignViewCtrlsTo(app, mode);
        if (mcInfo* mc = si->motionCtrlInfo) (void)mc_driver_table.set_align_view_indicator(mc, mode == 1);
      });
}

int setRingSpotMode(const Call& call) {
  return switchMode(
      call, "setrsmode", inst_can_select_ring_spot,
      [](sysInfo* si, int32_t mode, bool wait) {
        return si->board_type == kBoardRqi ? uz_set_rs_mode(si, mode, wait) : can_set_rs_mode(si, mode, wait);
      },
      [](App* app, sysInfo*, int32_t mode) { app_access::setRingSpotCtrlTo(app, mode); });
}

// The diagnostic text: nothing writes it but rundiag, which empties it.
std::string& diagnosticText() {
  static std::string text;
  return text;
}

int runDiagnostic(const Call&) {
  Locked lock;
  if (!lock.held()) return 0;
  diagnosticText().clear();
  return 0;
}

int getDiagnostic(const Call& call) {
  int32_t option = 0;
  const bi_app_arg* out = call.arg(3, 'T');
  if (!call.integer(1, &option) || !out || out->i < 1) return call.malformed();
  static_cast<char*>(out->p)[0] = '\0';
  if (option != 0 && option != 1) return call.fail(" Invalid option value ");
  std::snprintf(static_cast<char*>(out->p), size_t(out->i), "%.4095s", diagnosticText().c_str());
  return 0;
}

// An open device file's events on or off, for the statements that switch them.
int setFileEvents(const Call& call) {
  int32_t handle = 0, on = 0;
  if (!call.integer(0, &handle) || !call.integer(1, &on)) return call.malformed();
  return failWithError(call, dev_set_event_state(intptr_t(handle), on ? 1 : 0));
}

}  // namespace

int answerReal(const Call& call, int k, const std::function<bool(App*, double*)>& read) {
  App* app = sessionApp(call);
  const bi_app_arg* result = call.arg(k, 'R');
  if (!app || !result) return call.malformed();
  double v = 0;
  if (!read(app, &v)) return 1;
  *static_cast<double*>(result->p) = v;
  return 0;
}

int setInRange(const Call& call, double lo, double hi, const std::function<double*(App*)>& field) {
  App* app = sessionApp(call);
  double v = 0;
  if (!app || !call.real(1, &v)) return call.malformed();
  double* at = field(app);
  if (!at || calibrationRefused(call)) return 1;
  if (!(v >= lo && v <= hi)) return call.failf("%g is out of range [%g,%g]", v, lo, hi);
  *at = v;
  return 0;
}

const Operation kSystemOperations[] = {
    {"tqs_zero_gage", zeroGage},
    {"tqs_get_disk_free", getDiskFree},
    {"tqs_get_ram_size", getRamSize},
    {"tqs_get_dist_sys", getDistSys},
    {"tqs_set_dist_sys", setDistSys},
    {"tqs_get_scan_cal", getScanCal},
    {"tqs_set_scan_cal", setScanCal},
    {"tqs_set_cal_info", setCalInfo},
    {"tqs_write_cal_file", writeCalFile},
    {"tqs_get_align_view_mode", getAlignViewMode},
    {"tqs_get_ring_spot_mode", getRingSpotMode},
    {"tqs_set_align_view_mode", setAlignViewMode},
    {"tqs_set_ring_spot_mode", setRingSpotMode},
    {"tqs_run_diag", runDiagnostic},
    {"tqs_get_diag", getDiagnostic},
    {"tqs_serial_abort_events", setFileEvents},
};
const size_t kSystemOperationCount = sizeof kSystemOperations / sizeof kSystemOperations[0];

}  // namespace script_ops

void tqs_flush_events() {
  flushPendingEvents();  // under the GUI lock, waiting for it as long as it takes
  userAbortFlag = 0;
}

void tqs_raise_abort_flag() { userAbortFlag = 1; }

int tqs_check_abort(void* app) { return checkAbort(app); }

namespace {

int tqs_remote_access_running() { return remoteAccessServerRunning(remoteAccessRecord) ? 1 : 0; }

int tqs_remote_command_executing() { return tra_executing() ? 1 : 0; }

// While a client's command runs the script holds the GUI lock, so the main thread cannot give the
// display what the script drew: the interpreter's thread keeps the main window painted, unless it
// is hidden or minimised.
void tqs_keep_main_window_painted() {
  gp_noteIconic();
  if (gp_isMainWindowVisible()) gp_postRepaint();
}

// The interpreter hands the message already cut to what the clients read.
void tqs_set_script_error_text(const char* text) {
  std::snprintf(traLastScriptError, sizeof traLastScriptError, "%s", text);
}

}  // namespace

void app_script_hooks(bi_host* host) {
  host->flush_events = &tqs_flush_events;
  host->request_abort = &tqs_raise_abort_flag;
  host->check_abort = &tqs_check_abort;
  host->app_call = &app_script_call;
  host->remote_access_running = &tqs_remote_access_running;
  host->remote_command_executing = &tqs_remote_command_executing;
  host->keep_main_window_painted = &tqs_keep_main_window_painted;
  host->set_script_error_text = &tqs_set_script_error_text;
}
