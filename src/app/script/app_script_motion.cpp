// The script interface's motion operations: resetting the controller, homing, reading axis
// positions, moving single axes, axis groups, Z on the displacement interferometer and the
// objective turret, waiting for axes, the joystick and the axis lookup tables. Positions cross
// this layer in the motion layer's units (inches, degrees); the interpreter scales them.
#include <cfloat>
#include <cstdint>
#include <cstdio>

#include <cstdarg>

#include "app/app_access.h"
#include "app/app_instrument_link.h"
#include "app/app_own_windows.h"
#include "app/remote/remote_access_record.h"
#include "app/script/app_script_call.h"
#include "app/script/app_script_interface.h"
#include "core/errors.h"
#include "core/instrument_types.h"
#include "core/sys_info.h"
#include "core/system/timer.h"
#include "hardware/interf_hw.h"
#include "instrument/boards/vktr_board.h"
#include "instrument/can/can_brush_motor.h"
#include "instrument/motion/motion.h"
#include "instrument/posinstr/z_dmi_moves.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "runtime/ask.h"
#include "runtime/char_string.h"
#include "runtime/class.h"

namespace script_ops {

// Answers null only after the failure text has been given to the call, so callers just return 1.
// The controller record is asked of the hardware object by selector, and an object that does not
// know the selector counts as having no motion controller.
mcInfo* motionRecord(const Call& call, App* app) {
  rt::Object* hw = app ? app_access::instrumentLink(app).hardware() : nullptr;
  if (!hw) return call.fail(" There is no active instrument. "), nullptr;
  auto* mc = hw->respondsTo(rt::sel<"motionCtrlInfoPtr">)
                 ? static_cast<mcInfo*>(hw->perform(rt::sel<"motionCtrlInfoPtr">).ptr())
                 : nullptr;
  if (!mc) return call.fail(" There is no active motion controller. "), nullptr;
  return mc;
}

// Refuses only when the session has roots and its instrument writes are not allowed; without roots
// nothing is checked. True means the failure text is already set and the caller must stop before
// it changes anything.
bool calibrationRefused(const Call& call) {
  if (!bi_session_roots() || traServerInfo.instrumentWritesAllowed) return false;
  call.fail(" Changing the instrument is not allowed in this session. ");
  return true;
}

// Does nothing unless the session has roots. The action text is cut to 255 characters by the
// buffer, and the client's user and machine names to 64 and 32 by the format. The operations call
// it before the hardware command, so an action that then fails has still been logged.
void noteRemoteAction(const char* format, ...) {
  if (!bi_session_roots()) return;
  char what[256];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(what, sizeof what, format, ap);
  va_end(ap);
  tb_printf_ts("Remote client %.64s at %.32s: %s\n", traServerInfo.clientUserName, traServerInfo.clientMachine, what);
}

// Turns a motion error number into the call's outcome: 0 stays 0 and sets no text.
int failWithError(const Call& call, int err) { return err ? call.fail(errorNumToText(err)) : 0; }

// 10 marks a length axis and 30 an angle axis; 0 means values of the axis are not scaled. Case
// matters: 'r' is a length while 'R' is an angle.
int32_t axisUnitKind(char letter) {
  switch (letter) {
    case 'A': case 'B': case 'X': case 'Y': case 'Z': case 'r': return 10;
    case 'P': case 'R': case 'T': return 30;
    default: return 0;
  }
}

namespace {


// An axis code as the interpreter passes it: 0-7 an index, anything else a letter (its low byte)
// among the active axes; false after the failure text.
bool resolveAxis(const Call& call, const mcInfo* mc, int32_t code, int* axis) {
  if (code >= 0 && code < kMcAxes) {
    const mcAxis& a = mc->axis[code];
    if (!a.active) return call.failf(" Axis %c (%d) is not available. ", a.label, int(code)), false;
    *axis = int(code);
    return true;
  }
  // Codes outside the index range, negative ones included, are cut to one byte: 90 becomes 'Z'.
  const char letter = char(code & 0xFF);
  const uint16_t index = mc_axis_index(mc, letter);
  // A letter that is not found comes back as an index outside the table, so this test must precede
  // any use of it. The text shows -1 because there is no index to name.
  if (index >= kMcAxes) return call.failf(" Axis %c (%d) is not available. ", letter, -1), false;
  *axis = index;
  return true;
}

int resetMotion(const Call& call) {
  App* app = sessionApp(call);
  if (!app) return call.malformed();
  userAbortFlag = 0;
  noteRemoteAction("resetmc");
  if (int status = call.outcome(app_access::execResetMotionCtrl(app))) return status;
  // The record is fetched only after the reset has succeeded, so what follows works on the
  // controller as the reset left it. Failing to switch the position reports off does not fail the
  // operation.
  mcInfo* mc = motionRecord(call, app);
  if (!mc) return 1;
  (void)mc_driver_table.disable_pos_report(mc);
  return 0;
}

int homeAxis(const Call& call) {
  App* app = sessionApp(call);
  int32_t code = 0;
  if (!app || !call.integer(1, &code)) return call.malformed();
  mcInfo* mc = motionRecord(call, app);
  int axis = 0;
  // Both checks leave their own failure text, and the order matters, since resolving the axis
  // reads the record.
  if (!mc || !resolveAxis(call, mc, code, &axis)) return 1;
  userAbortFlag = 0;
  // Z homes through the application, which sets the focus zero again afterwards.
  noteRemoteAction("homeaxis %c", mc->axis[axis].label);
  if (axis == mc->z_axis) return call.outcome(app_access::execHomeZAxis(app));
  return failWithError(call, mc_driver_table.find_home(mc, axis));
}

// Argument 3, which receives the kind of quantity, is optional; argument 4, which receives the
// position, is required. The position is zeroed before the controller is asked, so a failed call
// leaves 0 there.
int getAxisPosition(const Call& call) {
  App* app = sessionApp(call);
  int32_t code = 0, mode = 0;
  const bi_app_arg* kind = call.arg(3, 'I');
  const bi_app_arg* result = call.arg(4, 'R');
  if (!app || !result || !call.integer(1, &code) || !call.integer(2, &mode)) return call.malformed();
  *static_cast<double*>(result->p) = 0;
  mcInfo* mc = motionRecord(call, app);
  int axis = 0;
  if (!mc || !resolveAxis(call, mc, code, &axis)) return 1;
  userAbortFlag = 0;
  int32_t quantity = 0;
  // Mode -1 reads the raw integer counts. The quantity then stays 0, which tells the interpreter
  // that no unit applies; any other mode gives the position with its length or angle kind.
  if (mode == -1) {
    int32_t counts = 0;
    if (int err = mc_driver_table.get_ipos(mc, axis, &counts)) return failWithError(call, err);
    *static_cast<double*>(result->p) = counts;
  } else {
    float pos = 0;
    if (int err = mc_get_pos(mc, axis, &pos)) return failWithError(call, err);
    *static_cast<double*>(result->p) = pos;
    quantity = axisUnitKind(mc->axis[axis].label);
  }
  if (kind) *static_cast<int32_t*>(kind->p) = quantity;
  return 0;
}

// Reports the turret position held in the system record; the turret itself is not queried here.
// The result is zeroed first, so it reads 0 after a failure.
int getTurretPosition(const Call& call) {
  App* app = sessionApp(call);
  const bi_app_arg* result = call.arg(1, 'I');
  if (!app || !result) return call.malformed();
  *static_cast<int32_t*>(result->p) = 0;
  if (!interferometerHw(call, app)) return 1;
  auto* si = static_cast<sysInfo*>(app_access::instrumentLink(app).sysInfoPtr());
  if (!si) return call.fail(" There is no active instrument. ");
  *static_cast<int32_t*>(result->p) = si->turretPos;
  return 0;
}

int moveAxis(const Call& call) {
  App* app = sessionApp(call);
  int32_t code = 0, mode = 0, wait = 0;
  double position = 0, lengthIn = 1, angleIn = 1;
  if (!app || !call.integer(1, &code) || !call.integer(2, &mode) || !call.real(3, &position) ||
      !call.real(4, &lengthIn) || !call.real(5, &angleIn) || !call.integer(6, &wait))
    return call.malformed();
  mcInfo* mc = motionRecord(call, app);
  if (!mc) return 1;
  userAbortFlag = 0;
  int axis = 0;
  if (!resolveAxis(call, mc, code, &axis)) return 1;
  // DBL_MAX or anything above it, infinity included, is refused before scaling can alter it.
  if (position >= DBL_MAX) return call.fail(" Invalid stage position(s). ");
  // Mode -1 takes the position as given. Otherwise the caller's factor brings it to inches or
  // degrees: 50.8 on axis X with a length factor of 1/25.4 becomes 2 inches.
  if (mode != -1) {
    const int32_t quantity = axisUnitKind(mc->axis[axis].label);
    if (quantity == 10) position *= lengthIn;
    if (quantity == 30) position *= angleIn;
  }
  noteRemoteAction("moveaxis %c mode %d to %g", mc->axis[axis].label, int(mode), position);
  return failWithError(call, mc_move_axis_abs(mc, axis, mode, float(position), wait != 0));
}

// The group's axes in the order its values come.
struct Group {
  // Members of the record rather than fixed indexes, because the record decides which index each
  // axis has. A null entry is an unused place.
  uint16_t mcInfo::*axes[3];
};

int moveAxes(const Call& call) {
  App* app = sessionApp(call);
  int32_t group = 0, wait = 1;
  double v[3] = {};
  // The range check on the group protects the table lookup by group - 1 below.
  if (!app || !call.integer(1, &group) || !call.real(2, &v[0]) || !call.real(3, &v[1]) || !call.real(4, &v[2]) ||
      !call.integer(5, &wait) || group < 1 || group > 5)
    return call.malformed();
  static const Group kGroups[5] = {{{&mcInfo::x_axis, &mcInfo::y_axis, nullptr}},
                                   {{&mcInfo::z_axis, nullptr, nullptr}},
                                   {{&mcInfo::r_axis, &mcInfo::p_axis, nullptr}},
                                   {{&mcInfo::t_axis, nullptr, nullptr}},
                                   {{&mcInfo::x_axis, &mcInfo::y_axis, &mcInfo::z_axis}}};
  mcInfo* mc = motionRecord(call, app);
  if (!mc) return 1;
  float target[kMcAxes];
  // Axes that keep this marker are not part of the move; only those given a value below get a
  // target.
  for (float& t : target) t = kMcNoValue;
  bool any = false;
  for (int k = 0; k < 3; ++k) {
    const auto member = kGroups[group - 1].axes[k];
    // A value of FLT_MAX or more, or one that is not a number, leaves its axis out: group 1 with
    // 1.5 and FLT_MAX moves only X. Such an axis is not checked for being present or active
    // either.
    if (!member || !(v[k] < double(FLT_MAX))) continue;
    const uint16_t axis = mc->*member;
    if (axis >= kMcAxes) return failWithError(call, ERR_MC_INVALID_AXIS);
    if (!mc->axis[axis].active) return failWithError(call, ERR_MC_AXIS_INACTIVE);
    // The target is an absolute position, so the axis is put in mode 1 before the move if it is in
    // another.
    if (mc->axis[axis].mode != 1)
      if (int err = mc_driver_table.set_mode(mc, axis, 1)) return failWithError(call, err);
    target[axis] = float(v[k]);
    any = true;
  }
  if (!any) return call.fail(" Invalid stage position(s). ");
  noteRemoteAction("move group %d to %g %g %g", int(group), v[0], v[1], v[2]);
  int err = 0;
  // A waiting move saves the joystick state and restores it at the end. Without a wait the
  // function returns while the axes may still be moving, so the joystick is just switched off and
  // stays off.
  const bool pushed = wait != 0;
  if (pushed)
    err = mc_push_joystick(mc, 0);
  else
    err = mc_driver_table.disable_joy(mc, kMcAllAxes);
  if (err) return failWithError(call, err);
  userAbortFlag = 0;
  err = mc_points(mc, target);
  if (!err && wait) {
    mc_sleep_ms(mc->poll_ms);
    err = mc_wait_for_stop(mc, kMcAllAxes);
  }
  // Runs after a failed move too, so that each successful push has its pop. An error from the move
  // takes precedence over one from the pop.
  if (pushed) {
    const int popped = mc_pop_joystick(mc);
    if (!err) err = popped;
  }
  return failWithError(call, err);
}

int moveZByDmi(const Call& call) {
  App* app = sessionApp(call);
  double z = 0;
  if (!app || !call.real(1, &z)) return call.malformed();
  if (!app_access::instrumentLink(app).hardware()) return call.fail(" There is no active instrument. ");
  auto* si = static_cast<sysInfo*>(app_access::instrumentLink(app).sysInfoPtr());
  mcInfo* mc = si ? mc_system_record(si) : nullptr;
  if (!mc) return call.fail(" There is no active motion controller. ");
  // The index must be proved in range before the next line uses it on the axis table.
  if (mc->z_axis == MC_AXIS_NOT_FOUND || mc->z_axis >= kMcAxes) return failWithError(call, ERR_MC_INVALID_AXIS);
  if (!mc->axis[mc->z_axis].active) return failWithError(call, ERR_MC_AXIS_INACTIVE);
  if (!mc_any_dmi_enabled(si)) return call.fail("System must be configured to use a DMI as Z position encoder.");
  noteRemoteAction("movezdmi %g", z);
  // From here to the pop nothing may return early, except when the push itself fails; later errors
  // are carried in err.
  int err = mc_push_joystick(mc, 0);
  if (err) return failWithError(call, err);
  // The script layer works in inches and the interferometer in millimetres: 0.5 becomes 12.7.
  double target = 25.4 * z;
  // When the interferometer is not the Z encoder, its reading and the Z position need not share a
  // zero, so the distance still to go is added to the present reading. With z 0.5, the axis at 0.4
  // and a reading of 3.0, the target is 3.0 + 25.4 * 0.1 = 5.54.
  if (!mc_z_dmi_enabled(si)) {
    float at = 0;
    double dmi = 0;
    const uint16_t zAxis = mc_axis_index(mc, 'Z');
    err = zAxis < kMcAxes ? mc_get_pos(mc, zAxis, &at) : ERR_MC_INVALID_AXIS;
    if (!err) err = mc_get_dmi_pos(si, true, &dmi);
    target = dmi + 25.4 * (z - double(at));
  }
  if (!err) {
    userAbortFlag = 0;
    err = mc_move_z_dmi(si, target);
  }
  const int popped = mc_pop_joystick(mc);
  return failWithError(call, err ? err : popped);
}

int moveTurret(const Call& call) {
  App* app = sessionApp(call);
  int32_t position = 0, wait = 1;
  if (!app || !call.integer(1, &position) || !call.integer(2, &wait)) return call.malformed();
  Locked lock;
  if (!lock.held()) return call.fail("");
  if (!interferometerHw(call, app)) return 1;
  auto* si = static_cast<sysInfo*>(app_access::instrumentLink(app).sysInfoPtr());
  if (!si || si->board_type == kBoardNone) return call.fail(" There is no active instrument. ");
  if (si->turret != 1) return call.fail(" No motorized turret. ");
  noteRemoteAction("movetur %d", int(position));
  userAbortFlag = 0;
  // A calibrator panel of a known class is asked to change the turret in place of the board. It
  // counts positions from 0, so the script's position 1 is passed as 0, and it answers a message
  // number directly.
  rt::Object* panel = rt::ask_obj(app_access::windows(app).calibrator, rt::sel<"cntrlr">);
  if (panel && (rt::kind_of_named(panel, "VexorCalCntrlr") || rt::kind_of_named(panel, "VexorCalCntrlr2")) &&
      panel->respondsTo(rt::sel<"newTurretPos:">)) {
    const int32_t message = int32_t(panel->perform(rt::sel<"newTurretPos:">, position - 1).integer());
    return message ? call.fail(messageText(message)) : 0;
  }
  // The board functions take the position as the script gave it. Only the CAN board is handed the
  // wait flag, and an error number must first be mapped to a message number.
  const int err = si->board_type == kBoardCan ? can_move_turret(si, position, wait) : vk_move_turret(si, position);
  return err ? call.fail(messageText(errorNumToMessage(err))) : 0;
}

int waitAxes(const Call& call) {
  App* app = sessionApp(call);
  int32_t group = 0;
  if (!app || !call.integer(1, &group)) return call.malformed();
  mcInfo* mc = motionRecord(call, app);
  if (!mc) return 1;
  userAbortFlag = 0;
  int err = 0;
  // The group numbers are those of moveAxes. Group 5 waits for Z only if the XY wait succeeded,
  // and an unknown group returns success at once.
  switch (group) {
    case 1: err = mc_wait_xy(mc); break;
    case 2: err = mc_wait_z(mc); break;
    case 3: err = mc_wait_rp(mc); break;
    case 4: err = mc_wait_t(mc); break;
    case 5:
      err = mc_wait_xy(mc);
      if (!err) err = mc_wait_z(mc);
      break;
    default: break;
  }
  return failWithError(call, err);
}

int setJoystick(const Call& call) {
  App* app = sessionApp(call);
  int32_t on = 0;
  if (!app || !call.integer(1, &on)) return call.malformed();
  mcInfo* mc = motionRecord(call, app);
  if (!mc) return 1;
  userAbortFlag = 0;
  int err = 0;
  // Position reports are switched together with the joystick, but only after the joystick call has
  // succeeded.
  if (on) {
    err = mc_driver_table.enable_joy(mc, kMcAllAxes);
    if (!err) err = mc_driver_table.enable_pos_report(mc);
  } else {
    err = mc_driver_table.disable_joy(mc, kMcAllAxes);
    if (!err) err = mc_driver_table.disable_pos_report(mc);
  }
  return failWithError(call, err);
}

int loadAxisLuts(const Call& call) {
  App* app = sessionApp(call);
  int32_t code = 0;
  const char* file = call.text(2);
  if (!app || !call.integer(1, &code) || !file) return call.malformed();
  mcInfo* mc = motionRecord(call, app);
  if (!mc) return 1;
  // The code is taken as a letter here; unlike in resolveAxis, 0 to 7 are not indexes.
  const char letter = char(code & 0xFF);
  const uint16_t axis = mc_axis_index(mc, letter);
  if (calibrationRefused(call)) return 1;
  userAbortFlag = 0;
  // Stays in force when the letter names no axis, so that case fails without touching any table.
  int err = ERR_MC_INVALID_AXIS;
  if (axis < kMcAxes) {
    // An empty file name frees the axis's tables instead of loading new ones.
    err = *file ? mc_load_axis_lut_file(mc, axis, file) : mc_free_axis_luts(mc, axis);
  }
  if (err == ERR_MC_AXIS_INACTIVE) return call.failf(" Axis %c (%d) is not available. ", letter, -1);
  return failWithError(call, err);
}

}  // namespace

// Pairs the name of each operation with the function that carries it out; a new operation needs a
// row here.
const Operation kMotionOperations[] = {
    {"tqs_reset_motion", resetMotion},
    {"tqs_home_axis", homeAxis},
    {"tqs_get_axis_position", getAxisPosition},
    {"tqs_get_turret_position", getTurretPosition},
    {"tqs_move_axis", moveAxis},
    {"tqs_move_axes", moveAxes},
    {"tqs_move_z_dmi", moveZByDmi},
    {"tqs_move_turret", moveTurret},
    {"tqs_wait_axes", waitAxes},
    {"tqs_joystick", setJoystick},
    {"tqs_load_axis_luts", loadAxisLuts},
};
// Derived from the table, so it follows when rows are added or removed.
const size_t kMotionOperationCount = sizeof kMotionOperations / sizeof kMotionOperations[0];

}  // namespace script_ops
