// The script interface's instrument-device operations: the zoom of the interferometer, homing the
// stage, and the remote-control and remote-access states a script may ask about.
#include <cstdint>

#include "app/app_access.h"
#include "app/app_instrument_link.h"
#include "app/remote/remote_access_server.h"
#include "app/script/app_script_call.h"
#include "app/script/app_script_interface.h"
#include "core/instrument_types.h"
#include "core/sys_info.h"
#include "instrument/motion/motion.h"
#include "instrument/rqi/rqi_config.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/remote_control.h"
#include "model/startup/startup_services.h"
#include "results/unit_converters/un_cvtr.h"
#include "results/unit_converters/unit_text.h"
#include "runtime/class.h"
#include "units/no_value.h"

namespace script_ops {
namespace {

// getzoom: the application's nominal zoom magnification.
int getZoom(const Call& call) {
  App* app = sessionApp(call);
  const bi_app_arg* result = call.arg(1, 'F');
  if (!app || !result) return call.malformed();
  if (!interferometerHw(call, app)) return 1;
  *static_cast<float*>(result->p) = app_access::nominalZoomMag(app);
  return 0;
}

// homezoom: the image zoom manager homes the zoom and offers its tubes again; a message number it
// answers is the failure.
int homeZoom(const Call& call) {
  App* app = sessionApp(call);
  if (!app) return call.malformed();
  Locked lock;
  if (!lock.held()) return call.fail("");
  if (!interferometer(call, app)) return 1;
  rt::Object* zoom = app_access::imageZoomMgr(app);
  if (!zoom || !zoom->respondsTo(rt::sel<"execUpdateZoom">)) return 0;
  const int32_t message = int32_t(zoom->perform(rt::sel<"execUpdateZoom">).integer());
  return message ? call.fail(messageText(message)) : 0;
}

// homestage: the stage axes home together.
int homeStage(const Call& call) {
  App* app = sessionApp(call);
  if (!app) return call.malformed();
  mcInfo* mc = motionRecord(call, app);
  if (!mc) return 1;
  userAbortFlag = 0;
  const int err = mc_find_stage_home(mc);
  return err ? call.fail(errorNumToText(err)) : 0;
}

// homeallaxes: the application's Home All Axes, without its question (a script has no one to
// ask); the application's message when it was refused or aborted.
int homeAllAxes(const Call& call) {
  App* app = sessionApp(call);
  if (!app) return call.malformed();
  const int32_t keepInteractive = interactiveMode;
  int status = 0;
  {
    Locked lock;
    if (!lock.held()) return call.fail("");
    interactiveMode = 0;
    userAbortFlag = 0;
    app_access::homeAllAxes(app);
    status = call.aborted(app);
  }
  interactiveMode = keepInteractive;
  return status;
}

// calcrqifocuspos(converter, sphere, distance, unit): the focus position of the zoom for the
// distance, both in the script's length unit (millimetres for the optics).
int calcRqiFocusPosition(const Call& call) {
  constexpr int32_t kMillimetres = 19;
  double distance = 0;
  const bi_app_arg* result = call.arg(5, 'R');
  App* app = sessionApp(call);
  if (!app || !result || !call.real(3, &distance)) return call.malformed();
  // The focus tables belong to the CAN instruments; another instrument has none to ask.
  if (!app_access::instrumentLink(app).hardware()) return call.fail(" There is no active instrument. ");
  const auto* si = static_cast<const sysInfo*>(app_access::instrumentLink(app).sysInfoPtr());
  if (!si || si->board_type != kBoardCan) return call.fail(" Unsupported by instrument type. ");
  const char* unit = call.text(4);
  if (!unit || !*unit) return call.fail(" Missing unit specification ");
  const int32_t code = lookup_unit_text(unit);
  if (code <= 0) return call.failf(" Unknown unit specification '%s' ", unit);
  const double mm = LnUnCvtr::classConvert(distance, code, kMillimetres);
  if (is_no_value(mm)) return call.failf(" Invalid unit specification '%s'. Expected a linear unit. ", unit);
  double position = 0;
  if (int err = rqi_calc_focus_pos(call.text(1), call.text(2), mm, &position)) return call.fail(errorNumToText(err));
  *static_cast<double*>(result->p) = LnUnCvtr::classConvert(position, kMillimetres, code);
  return 0;
}

// istrcactive: the operation's answer is the result.
int isRemoteControlActive(const Call&) { return getRemoteControlState() == kRemoteActive ? 1 : 0; }

// israsactive: whether the remote-access server serves.
int isRemoteAccessActive(const Call& call) {
  const bi_app_arg* result = call.arg(0, 'I');
  if (!result) return call.malformed();
  *static_cast<int32_t*>(result->p) = tra_server_serving() ? 1 : 0;
  return 0;
}

// trcstatus: the status goes to a remote-control client that asked for status reports.
int setRemoteControlStatus(const Call& call) {
  int32_t status = 0;
  if (!call.integer(0, &status)) return call.malformed();
  trc_notify_script(status);
  return 0;
}

// remotectrl: the remote-control connection is served by the desktop, not by a script; the keyword
// is kept for the scripts that call it and only lets the next step start without a pending abort.
int remoteControl(const Call&) {
  userAbortFlag = 0;
  return 0;
}

}  // namespace

const Operation kInstrumentOperations[] = {
    {"tqs_get_zoom", getZoom},
    {"tqs_home_zoom", homeZoom},
    {"tqs_home_stage", homeStage},
    {"tqs_home_all_axes", homeAllAxes},
    {"tqs_calc_rqi_focus_pos", calcRqiFocusPosition},
    {"tqs_is_remote_control_active", isRemoteControlActive},
    {"tqs_is_remote_access_active", isRemoteAccessActive},
    {"tqs_trc_status", setRemoteControlStatus},
    {"tqs_remote_ctrl", remoteControl},
};
const size_t kInstrumentOperationCount = sizeof kInstrumentOperations / sizeof kInstrumentOperations[0];

}  // namespace script_ops
