// The Nova controller's operations over its serial line: settings, joysticks, position reports,
// moves and stops, status, errors and positions, revision and stored configuration, homing of
// one axis, of the focus axis by its limit and of several axes, and the controller's events.
#include "instrument/motion/drivers/nova_driver.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/system/serial_port.h"
#include "instrument/board_link.h"
#include "instrument/motion/drivers/ccl_amplifier.h"
#include "instrument/motion/drivers/nova_link.h"
#include "platform/win/dev_event.h"

namespace {

// Also the highest axis number that status and error requests accept; its value is the seventh in
// the reply.
constexpr int kNovaController = 7;  // status and error requests: the controller itself
constexpr int16_t kStatusMoving = 1, kStatusStoppedError = 3, kStatusNoAxis = 4, kStatusJoystick = 6;
constexpr int16_t kStatusInactive = 254, kStatusNotRead = 255;
constexpr uint16_t kErrorLimitSignal = 18;
constexpr int kStatusTries = 5;
constexpr int kHomeRounds = 100;
constexpr int kHomePollMs = 500, kJoystickSettleMs = 50, kZPollMs = 1000;
// Positions set after focus homing are counted from the middle value; the run count is the
// distance asked of the focus axis when it is sent to its limit.
constexpr int32_t kMiddleCounts = 0x7FFFFF, kZRunCounts = 0xFFFFFF;
constexpr double kInchesPerMm = 0.03937007874015748;
constexpr uint8_t kAllJoysticks = 0x3F;

// Passes the error through unchanged, so it can close a function; 0 is not logged.
int fail(const char* op, int err) {
  if (err) tb_printf("%s() failed - %s\n", op, tb_err_name(err));
  return err;
}

// 8 and 6 both mean all axes; the controller receives 6.
int all_to_six(int axis) { return axis == kMcAllAxes ? kNovaAxes : axis; }
// Accepts 0 to 6 and 8; 7 is refused, as the controller itself has no settings here.
bool settings_axis(int axis) { return (axis >= 0 && axis <= kNovaAxes) || axis == kMcAllAxes; }
bool one_axis(int axis) { return axis >= 0 && axis < kNovaAxes; }

// Sends one command (printf-style text) and waits for its acknowledgement.
int send(mcInfo* mc, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formatting is limited to leave two bytes of the buffer spare. A text that would not fit is
// refused rather than sent cut, since a shortened number would be a different command.
int send(mcInfo* mc, const char* format, ...) {
  char cmd[kNovaLineSize + 2];
  va_list ap;
  va_start(ap, format);
  const int n = vsnprintf(cmd, sizeof cmd - 2, format, ap);
  va_end(ap);
  if (n < 0 || n >= int(sizeof cmd) - 2) return ERR_INVALID_PARAM;
  return mc_nova_send_cmd(mc, cmd, &mc->state);
}

// Reads the reply line whose code is `code`.
int reply(mcInfo* mc, const char* code, char* line) {
  // The code is copied into a writable, terminated buffer because the reader takes one; in event
  // mode the same parameter is where it returns the code it found.
  char want[3] = {code[0], code[1], '\0'};
  int length = -1;
  return mc_nova_read_msg(mc, line, &length, MC_NOVA_READ_REPLY, want, &mc->state);
}

// Declared early because the joystick code below confirms its change through the status.
int get_status(mcInfo* mc, int axis, int16_t* status);

int get_axis_config(mcInfo* mc, int axis, int16_t* config) {
  const char* op = "mc_get_axis_config_nova";
  int err = mc_check_state(mc);
  if (!err && !one_axis(axis)) err = ERR_MC_INVALID_AXIS;
  char line[kNovaLineSize];
  if (!err) err = send(mc, "%2s %hu ", "GC", uint16_t(axis));
  if (!err) err = reply(mc, "GC", line);
  if (!err) {
    unsigned short got = 0xFFFF, value = 0;
    // The reply repeats the axis number; one that names another axis is refused, so a stray answer
    // is not stored as this axis's configuration.
    if (sscanf(line + 2, "%hu %hu", &got, &value) != 2 || got != axis) err = ERR_INVALID_PARAM;
    else *config = int16_t(value);
  }
  return fail(op, err);
}

// The four settings: range, command code, where the value is recorded.
enum Setting { kAccel, kRate, kSingleStep, kMode };
struct SettingRow {
  const char* op;
  const char* code;
  int lo, hi;
};
// Indexed by Setting, so the rows must keep the order of the enumeration: kMode, the fourth, picks
// the "MM" row with its range of 0 to 1.
constexpr SettingRow kSettings[] = {
    {"mc_set_accel_nova", "AA", 1, 32767},
    {"mc_set_velocity_nova", "AR", 1, 16383},
    {"mc_set_ss_vel_nova", "AS", 1, 5000},
    {"mc_set_mode_nova", "MM", 0, 1},
};

// Checks state, axis and range, sends the command, and records the value only after it was
// acknowledged, so the record does not run ahead of the controller.
int set_value(mcInfo* mc, int axis, int value, Setting which) {
  const SettingRow& row = kSettings[which];
  int err = mc_check_state(mc);
  if (!err && !settings_axis(axis)) err = ERR_MC_INVALID_AXIS;
  if (!err && (value < row.lo || value > row.hi)) err = ERR_PARAM_OUT_OF_RANGE;
  if (err) return fail(row.op, err);
  axis = all_to_six(axis);
  // A mode that is already recorded costs no command. The shortcut is for a single axis, as one
  // comparison cannot speak for all six.
  if (which == kMode && one_axis(axis) && mc->axis[axis].mode == value) return 0;
  if ((err = send(mc, "%2s %hu %hu ", row.code, uint16_t(axis), uint16_t(value)))) return fail(row.op, err);
  // When all axes are set, acceleration is recorded for all six, but rate and mode just for the
  // active ones. A single-step velocity is not recorded at all.
  for (int i = 0; i < kNovaAxes; ++i) {
    mcAxis& a = mc->axis[i];
    if (axis != kNovaAxes && i != axis) continue;
    if (which == kAccel) a.prog_accel = uint16_t(value);
    else if (which == kRate && (axis != kNovaAxes || a.active)) a.prog_rate = uint16_t(value);
    else if (which == kMode && (axis != kNovaAxes || a.active)) a.mode = int16_t(value);
  }
  return 0;
}
int set_accel(mcInfo* mc, int axis, uint16_t v) { return set_value(mc, axis, v, kAccel); }
int set_velocity(mcInfo* mc, int axis, uint16_t v) { return set_value(mc, axis, v, kRate); }
int set_ss_vel(mcInfo* mc, int axis, uint16_t v) { return set_value(mc, axis, v, kSingleStep); }
int set_mode(mcInfo* mc, int axis, int mode) { return set_value(mc, axis, mode, kMode); }

int fkey(mcInfo* mc, bool enable) {
  const char* op = enable ? "mc_enable_fkey_nova" : "mc_disable_fkey_nova";
  int err = mc_check_state(mc);
  if (!err) err = send(mc, "%2s ", enable ? "FE" : "FD");
  return fail(op, err);
}
int enable_fkey(mcInfo* mc) { return fkey(mc, true); }
int disable_fkey(mcInfo* mc) { return fkey(mc, false); }

// The joystick of one axis or of all: the controller is asked to confirm the new state.
int joystick(mcInfo* mc, int axis, bool enable) {
  const char* op = enable ? "mc_enable_joy" : "mc_disable_joy";
  int err = mc_check_state(mc);
  if (!err && !settings_axis(axis)) err = ERR_MC_INVALID_AXIS;
  if (err) return fail(op, err);
  axis = all_to_six(axis);
  const bool all = axis == kNovaAxes;
  // One bit per axis in joystick_bits: axis 2 gives 0x04, all six give 0x3F.
  const uint8_t bit = all ? kAllJoysticks : uint8_t(1u << axis);
  // The axis is already in the wanted state, so no command is sent, but its bit is brought into
  // line in case the mask and the flag differed.
  if (!all && bool(mc->axis[axis].joy_on) == enable) {
    mc->joystick_bits = enable ? uint8_t(mc->joystick_bits | bit) : uint8_t(mc->joystick_bits & ~bit);
    return 0;
  }
  if ((err = send(mc, "%2s %hu ", enable ? "JE" : "JD", uint16_t(axis)))) return fail(op, err);
  // Turning a joystick off is confirmed on each controller, turning it on just where feature 6 is
  // present. Without that feature the acknowledgement alone counts.
  const bool confirm = !enable || mc_has_feature(6, mc, 0);
  if (!enable) mc_sleep_ms(kJoystickSettleMs);
  // Sized for kMcAxes because a request for all axes fills two entries beyond the six.
  if (confirm) {
    int16_t status[kMcAxes];
    if ((err = get_status(mc, axis, status))) return fail(op, err);
    bool ok = true;
    if (!all) {
      // The comparison works both ways: enabling needs status 6, disabling needs anything else. An
      // inactive axis reports 254, so it passes when disabling and fails when confirmed enabling.
      ok = (status[0] == kStatusJoystick) == enable;
    } else {
      for (int i = 0; i < kNovaAxes; ++i)
        if (mc->axis[i].active && (status[i] == kStatusJoystick) != enable) ok = false;
    }
    if (!ok) return fail(op, ERR_MC_JOYSTICK_ENABLE);
  }
  for (int i = 0; i < kNovaAxes; ++i) {
    if (!all && i != axis) continue;
    mc->axis[i].joy_on = enable;
    // The operator can now move the axis unseen, so the tracked position is given up; relative
    // moves leave it unknown until an absolute move sets it again.
    if (enable) mc->axis[i].pos_counts = kMcUnknownCounts;
  }
  if (all) mc->joystick_bits = enable ? kAllJoysticks : 0;
  else mc->joystick_bits = enable ? uint8_t(mc->joystick_bits | bit) : uint8_t(mc->joystick_bits & ~bit);
  return 0;
}
int enable_joy(mcInfo* mc, int axis) { return joystick(mc, axis, true); }
int disable_joy(mcInfo* mc, int axis) { return joystick(mc, axis, false); }

// Nothing is queued on this controller: enable and disable requests take effect at once, and other
// request values are accepted without action.
int queue_joystick(mcInfo* mc, int axis, int request) {
  if (int err = mc_check_state(mc)) return err;
  if (request != MC_QUEUE_ENABLE && request != MC_QUEUE_DISABLE) return 0;
  if (axis < 0 || axis >= kNovaAxes) return ERR_MC_INVALID_AXIS;
  return joystick(mc, axis, request == MC_QUEUE_ENABLE);
}

int enable_pos_report(mcInfo* mc) {
  const char* op = "mc_enable_pos_report_nova";
  int err = mc_check_state(mc);
  if (!err && mc->pos_report_on == 1) return 0;
  if (!err && !mc_has_feature(0, mc, 0)) err = ERR_NOT_IMPLEMENTED;
  if (!err) err = send(mc, "%2s ", "PE");
  if (!err) {
    // The time of enabling is kept because the event reader ignores position reports for a short
    // period after it.
    mc_pos_report_enable_time = inst_clock_sec();
    mc->pos_report_on = 1;
    (void)dev_set_event_state(intptr_t(mc->comm_handle), 1);
  }
  return fail(op, err);
}

int disable_pos_report(mcInfo* mc) {
  const char* op = "mc_disable_pos_report_nova";
  int err = mc_check_state(mc);
  // Sent even when reports are recorded as off, unlike enabling, which skips a command it
  // considers needless.
  if (!err) err = send(mc, "%2s ", "PD");
  if (!err) {
    mc->pos_report_on = 0;
    (void)dev_set_event_state(intptr_t(mc->comm_handle), 0);
  }
  return fail(op, err);
}

int axis_pos_report(mcInfo* mc, int axis, int on) {
  const char* op = "mc_axis_pos_report_nova";
  int err = mc_check_state(mc);
  // A controller without per-axis reports is no error: the call returns 0 and neither the line nor
  // the record changes.
  if (!err && !mc_has_feature(3, mc, 0)) return 0;
  if (!err && !settings_axis(axis)) err = ERR_MC_INVALID_AXIS;
  if (err) return fail(op, err);
  axis = all_to_six(axis);
  const uint8_t flag = uint8_t(on & 0xFF);
  if ((err = send(mc, "%2s %hu %hu ", "AP", uint16_t(axis), uint16_t(flag)))) return fail(op, err);
  if (axis == kNovaAxes) {
    // Entries beyond the controller's six axes are cleared, so the record does not show reports
    // for axes that cannot send them.
    for (int i = 0; i < kMcAxes; ++i) mc->axis[i].pos_report = i < kNovaAxes ? flag : 0;
  } else {
    mc->axis[axis].pos_report = flag;
  }
  return 0;
}

// A CAN closed-loop axis moves only while its amplifier is free of faults (checked, not reset).
int amplifier_ok(mcInfo* mc, int axis) {
  // Axes without a CAN amplifier pass without any transfer. For the others the check has a side
  // effect: a fault found here also clears the axis's home-ok flag.
  if (!mc->axis[axis].can_closed_loop) return 0;
  uint8_t ok = 0;
  if (int err = mc_ccl_amplifier_ok(mc, axis, 0, &ok)) return err;
  return ok ? 0 : ERR_MC_CAN_AMPLIFIER_FAULT;
}

// The value goes through compensation first and is then turned into counts, so the counts sent can
// differ from a plain conversion. Refusals come before the command, in the order axis, joystick,
// amplifier, compensation.
int move(mcInfo* mc, int axis, float value) {
  const char* op = "mc_move_nova";
  int err = mc_check_state(mc);
  if (!err && !one_axis(axis)) err = ERR_MC_INVALID_AXIS;
  if (err) return fail(op, err);
  mcAxis& a = mc->axis[axis];
  if (a.joy_on) {
    tb_printf("mc_move_nova failed: joy_on\n");
    return ERR_MC_MISC;
  }
  if ((err = amplifier_ok(mc, axis))) return fail(op, err);
  double x = value;
  if ((err = mc_comp_move_value(mc, axis, &x))) return fail(op, err);
  const int32_t counts = mc_units_to_counts(mc, axis, float(x));
  if ((err = send(mc, "%2s %hu %d", "MV", uint16_t(axis), counts))) return fail(op, err);
  a.moved = 1;
  // Mode 1 is absolute, so the counts are the new position; otherwise they are a distance. From
  // 500, counts of -200 give -200 in mode 1 and 300 in mode 0. An unknown position stays unknown
  // after a relative move.
  if (a.mode == 1) a.pos_counts = counts;
  else if (a.pos_counts != kMcUnknownCounts) a.pos_counts += counts;
  return 0;
}

int stop(mcInfo* mc, int axis) {
  const char* op = "mc_stop_nova";
  int err = mc_check_state(mc);
  if (!err && !settings_axis(axis)) err = ERR_MC_INVALID_AXIS;
  // The tracked position is not corrected here, so after a stop it still holds the target of the
  // move, not where the axis came to rest.
  if (!err) err = send(mc, "%2s %hu ", "ST", uint16_t(all_to_six(axis)));
  return fail(op, err);
}

// The seven values of a status or error reply (missing ones stay `missing`) into out for the
// axis asked: all six with two filler entries, one axis, or the controller.
void spread(const char* line, int axis, int16_t missing, int16_t filler, int16_t* out) {
  unsigned short v[7];
  // Filled beforehand because sscanf leaves values it does not reach untouched. For a reply of "RS
  // 1 3", axis 1 gets 3 and axis 4 gets the missing value.
  for (unsigned short& x : v) x = uint16_t(missing);
  (void)sscanf(line + 2, "%hu %hu %hu %hu %hu %hu %hu", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]);
  // A request for all axes writes eight entries, so the caller's array must have room for them,
  // not just for six.
  if (axis == kNovaAxes) {
    for (int i = 0; i < kNovaAxes; ++i) out[i] = int16_t(v[i]);
    out[6] = out[7] = filler;
  } else {
    out[0] = int16_t(v[axis == kNovaController ? 6 : axis]);
  }
}

// 8 becomes 6 and 9 becomes 7; anything above 7 is refused.
int status_axis(int axis) { return axis == kMcAllAxes ? kNovaAxes : axis == kMcController ? kNovaController : axis; }

// The controller is asked for all its values each time and the wanted one is picked out, so a
// request for one axis costs the same as one for six.
int get_status(mcInfo* mc, int axis, int16_t* status) {
  int err = mc_check_state(mc);
  if (err) return err;
  axis = status_axis(axis);
  if (axis < 0 || axis > kNovaController) return ERR_MC_INVALID_AXIS;
  // An inactive axis is answered with 254 from the record, without using the line, and the call
  // succeeds.
  if (one_axis(axis) && !mc->axis[axis].active) {
    status[0] = kStatusInactive;
    return 0;
  }
  const int entries = axis == kNovaAxes ? kNovaAxes : 1;
  for (int i = 0; i < entries; ++i) status[i] = kStatusNotRead;
  char line[kNovaLineSize];
  // A failed send or reply is tried again after poll_ms, up to five times in all. The single
  // errors are logged, while the caller gets ERR_MC_CANT_GET_STATUS in their place.
  for (int t = 0; t < kStatusTries; ++t) {
    if (t > 0) {
      tb_printf("mc_get_status_nova retry\n");
      mc_sleep_ms(mc->poll_ms);
    }
    if ((err = send(mc, "%2s ", "RS"))) {
      tb_printf("mc_get_status_nova: send error %d\n", err);
      continue;
    }
    if ((err = reply(mc, "RS", line))) {
      tb_printf("mc_get_status_nova: recv error %d\n", err);
      continue;
    }
    spread(line, axis, kStatusNotRead, kStatusNoAxis, status);
    return 0;
  }
  tb_printf("mc_get_status_nova failed: %s\n", tb_err_name(ERR_MC_CANT_GET_STATUS));
  return ERR_MC_CANT_GET_STATUS;
}

int get_error(mcInfo* mc, int axis, int16_t* error) {
  const char* op = "mc_get_error_nova";
  int err = mc_check_state(mc);
  if (err) return fail(op, err);
  axis = status_axis(axis);
  if (axis < 0 || axis > kNovaController) return fail(op, ERR_MC_INVALID_AXIS);
  if (one_axis(axis) && !mc->axis[axis].active) {
    error[0] = kStatusInactive;
    return 0;
  }
  // The outputs start at 0, the value for no error, so after a failed request they look clean and
  // the return value is what tells the difference.
  if (axis == kNovaAxes) {
    for (int i = 0; i < kNovaAxes; ++i) error[i] = 0;
    error[6] = error[7] = kStatusNotRead;
  } else {
    error[0] = 0;
  }
  char line[kNovaLineSize];
  // A single attempt, in contrast to the status request: the first failed send or reply is
  // returned.
  if (!(err = send(mc, "%2s ", "RE"))) err = reply(mc, "RE", line);
  if (!err) spread(line, axis, 0, kStatusNotRead, error);
  return fail(op, err);
}

int get_ipos(mcInfo* mc, int axis, int32_t* counts) {
  int err = mc_check_state(mc);
  if (!err && !settings_axis(axis)) err = ERR_MC_INVALID_AXIS;
  if (!err) {
    axis = all_to_six(axis);
    const int entries = axis == kNovaAxes ? kNovaAxes : 1;
    // Outputs are unknown from the start, so a caller that overlooks an error does not take old
    // counts for a position.
    for (int i = 0; i < entries; ++i) counts[i] = kMcUnknownCounts;
    // The active and homed tests are for a single axis. A request for all axes is sent without
    // them, so the caller must judge each axis's homing itself.
    if (one_axis(axis) && !mc->axis[axis].active) err = ERR_MC_AXIS_INACTIVE;
    else if (one_axis(axis) && !mc->axis[axis].homed) err = ERR_MC_NO_HOME;
  }
  char line[kNovaLineSize];
  if (!err && !(err = send(mc, "%2s ", "RP"))) err = reply(mc, "RP", line);
  if (!err) {
    int v[kNovaAxes];
    // A value that the reply lacks stays at the unknown mark instead of becoming a false 0.
    for (int& x : v) x = kMcUnknownCounts;
    (void)sscanf(line + 2, "%d %d %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    if (axis == kNovaAxes) {
      for (int i = 0; i < kNovaAxes; ++i) counts[i] = v[i];
      counts[6] = counts[7] = kMcUnknownCounts;
    } else {
      counts[0] = v[axis];
    }
  }
  if (err) tb_printf("mc_get_ipos_nova() failed: %s\n", tb_err_name(err));
  return err;
}

// The revision is stored in the record as well as returned. Focus homing reads the stored major
// number to choose its method, so this has to run before homing for that choice to rest on the
// real revision.
int get_revision(mcInfo* mc, uint16_t* major, uint16_t* minor) {
  const char* op = "mc_get_revision_nova";
  int err = mc_check_state(mc);
  char line[kNovaLineSize];
  if (!err && !(err = send(mc, "%2s ", "RR"))) err = reply(mc, "RR", line);
  if (!err) {
    unsigned short ma = 0, mi = 0;
    (void)sscanf(line + 2, "%hu %hu", &ma, &mi);
    *major = mc->rev_major = ma;
    *minor = mc->rev_minor = mi;
    tb_printf("Motion Controller Firmware version: major = %hu\tminor = %hu\n", ma, mi);
  }
  return fail(op, err);
}

int get_config(mcInfo* mc, char* name16, int16_t* major, int16_t* minor) {
  const char* op = "mc_get_config_nova";
  int err = mc_check_state(mc);
  char line[kNovaLineSize];
  if (!err && !(err = send(mc, "%2s ", "RC"))) err = reply(mc, "RC", line);
  if (!err) {
    char name[kNovaLineSize] = {};
    unsigned short ma = 0, mi = 0;
    (void)sscanf(line + 2, "%79s %hu %hu", name, &ma, &mi);
    // The caller's buffer holds 15 characters and the NUL.
    if (std::strlen(name) > 15) {
      tb_printf("mc_get_config_nova: configuration name %s cut to 15 characters\n", name);
      name[15] = '\0';
    }
    // Copies the NUL too; after the cut above that is at most 16 bytes.
    std::memcpy(name16, name, std::strlen(name) + 1);
    *major = int16_t(ma);
    *minor = int16_t(mi);
  }
  return fail(op, err);
}

int fkey_label(mcInfo* mc, const char* label) {
  const char* op = "mc_fkey_label_nova";
  int err = mc_check_state(mc);
  // Padded on the left to four characters: "Go" is sent as two blanks and "Go", and a null label
  // as four blanks. Longer labels are not cut here.
  if (!err) err = send(mc, "%2s %4s ", "FK", label ? label : "");
  return fail(op, err);
}

// Asks the controller whether the axis is homed and updates the record with the answer, so calling
// it can change whether position requests for the axis are accepted.
int home_state(mcInfo* mc, int axis, int16_t* state) {
  const char* op = "mc_home_state_nova";
  int err = mc_check_state(mc);
  if (!err && !one_axis(axis)) err = ERR_MC_INVALID_AXIS;
  if (!err && !mc->axis[axis].active) err = ERR_MC_AXIS_INACTIVE;
  char line[kNovaLineSize];
  if (!err && !(err = send(mc, "%2s %hu ", "HS", uint16_t(axis)))) err = reply(mc, "HS", line);
  if (err) return fail(op, err);
  unsigned short got = 0xFFFF, value = 0;
  // A reply that cannot be read or names another axis means that the line is out of step; the
  // input is flushed so that the next request does not meet the same leftovers.
  if (sscanf(line + 2, "%hu %hu", &got, &value) != 2 || got != axis) {
    (void)mc_comm_table.flush_comm(mc->comm_handle);
    tb_printf("mc_home_state_nova failed\n");
    return ERR_MC_MISC;
  }
  mcAxis& a = mc->axis[axis];
  // A closed-loop axis is homed only while the DMI node does not ask for homing.
  if (value && a.can_closed_loop) {
    uint8_t ok = 0;
    // Both a failed query and a home-ok of 0 count as not homed, whatever the controller said.
    if (mc_ccl_get_home_ok(mc, axis, &ok) != 0 || !ok) value = 0;
  }
  a.homed = uint8_t(value & 0xFF);
  *state = int16_t(value);
  return 0;
}

// Stops the axis after an abort or a failed search and lets it come to rest.
void stop_and_settle(mcInfo* mc, int axis) {
  (void)stop(mc, axis);
  // The wait lets the axis come to rest before the caller goes on, for instance to give the
  // joystick back.
  mc_sleep_ms(kMcAbortSettleMs);
}

// Saves the axis's zero, starts the search and polls for its reply, then restores the zero against
// the new home. The caller must have switched the joystick off beforehand.
int find_home_search(mcInfo* mc, int axis) {
  mcAxis& a = mc->axis[axis];
  mcKeptZero kept;
  int err = mc_keep_home_zero(mc, axis, &kept);
  if (err) return err;
  // Cleared before the command is sent, so a search that fails or is aborted leaves the axis
  // marked as not homed.
  a.homed = 0;
  if ((err = send(mc, "%2s %hu ", "FH", uint16_t(axis)))) return err;
  char line[kNovaLineSize];
  int round = 0;
  for (;;) {
    err = reply(mc, "FH", line);
    // Tested on each round whether or not a reply came, so an abort wins over a search that has
    // just finished.
    if (tb_check_abort(nullptr)) {
      stop_and_settle(mc, axis);
      return ERR_TIDEBASE_ABORTED;
    }
    mc_sleep_ms(kHomePollMs);
    // The count is tested before the reply is used, so a result is accepted in the first 99
    // rounds. The pauses alone make that about 50 seconds, with the reader's own waiting time on
    // top.
    if (++round >= kHomeRounds) {
      stop_and_settle(mc, axis);
      return ERR_MC_CANT_FIND_HOME;
    }
    // A timeout means that the axis is still searching, so the loop goes on; other errors end the
    // search.
    if (err == ERR_MC_RECV_TIMEOUT) continue;
    if (err) return err;
    break;
  }
  unsigned short got = 0xFFFF, found = 0;
  if (sscanf(line + 2, "%hu %hu", &got, &found) != 2 || got != axis) {
    (void)mc_comm_table.flush_comm(mc->comm_handle);
    tb_printf("mc_find_home_nova failed\n");
    return ERR_MC_MISC;
  }
  if (!found) return ERR_MC_CANT_FIND_HOME;
  a.homed = 1;
  // Done only after a confirmed home, because the saved zero has meaning relative to a known home
  // position.
  err = mc_restore_home_zero(mc, axis, kept);
  if (a.home_type == 5) (void)mc_free_axis_luts(mc, axis);
  return err;
}

int find_home(mcInfo* mc, int axis) {
  const char* op = "mc_find_home_nova";
  int err = mc_check_state(mc);
  if (!err && !one_axis(axis)) err = ERR_MC_INVALID_AXIS;
  if (!err && !mc->axis[axis].active) err = ERR_MC_AXIS_INACTIVE;
  if (err) return fail(op, err);
  const bool joy = mc->axis[axis].joy_on;
  // The joystick must be off while the controller searches. If it cannot be switched off, the
  // search does not start.
  if (joy && (err = joystick(mc, axis, false))) return fail(op, err);
  err = find_home_search(mc, axis);
  if (joy) {
    // Given back after a failed search as well. An error of the search takes precedence; one from
    // the joystick is reported only when the search succeeded.
    const int e = joystick(mc, axis, true);
    if (!err) err = e;
  }
  return fail(op, err);
}

// How a system's focus axis finds its limit, by serial-number group.
struct ZHomeRow {
  bool (*group)(uint32_t);
  int16_t home_type;  // required; 0 none
  bool delegate_otherwise;  // another home type homes by the search for home instead of failing
  double limit_mm;
  int direction;
  int polls;
};
// Searched from the top and the first group that accepts the serial number wins, so the order
// matters if groups overlap.
constexpr ZHomeRow kZHoming[] = {
    {mc_sn_group_50, 5, false, 56.584576, -1, 120},
    {mc_sn_group_59, 5, false, 50.0, +1, 120},
    {mc_sn_group_73, 5, false, 50.0, +1, 120},
    {mc_sn_group_71, 5, false, 50.0, +1, 120},
    {mc_sn_group_65, 1, true, 812.7616, +1, 200},
    {mc_sn_group_68, 0, false, 150.0, -1, 120},
};

// Runs the focus axis to its limit and gives the controller the counts of the home position.
int z_limit_home(mcInfo* mc, int z, const ZHomeRow& row, int32_t home_counts, bool* moved) {
  const char* op = "mc_z_home_nova";
  mcAxis& a = mc->axis[z];
  int err = 0;
  // The run is a distance, so the axis must be in relative mode; in absolute mode the same number
  // would be a target position. The mode is not changed back afterwards.
  if (a.mode != 0 && (err = set_mode(mc, z, 0))) return err;
  if ((err = send(mc, "%2s %hu %d", "MV", uint16_t(z), kZRunCounts))) return err;
  // Reported through *moved so that the caller can clear the flag again on each way out, including
  // an abort or an error.
  a.moved = 1, *moved = true;
  bool fail_home = false;
  int16_t status = kStatusMoving;
  for (int p = 0; p < row.polls; ++p) {
    if ((err = get_status(mc, z, &status))) {
      tb_printf("%s failed: %s\n", op, tb_err_name(err));
      fail_home = true;
      break;
    }
    // Any status other than moving ends the wait; whether it was the right one is decided after
    // the loop.
    if (status != kStatusMoving) break;
    mc_sleep_ms(kZPollMs);
    if (tb_check_abort(nullptr)) {
      stop_and_settle(mc, z);
      return ERR_TIDEBASE_ABORTED;
    }
  }
  if (!fail_home && status == kStatusMoving) {
    tb_printf("%s: timeout\n", op);
    fail_home = true;
  }
  // A run that ended normally did not meet the limit, so it counts as a failure just like a
  // timeout.
  if (!fail_home && status != kStatusStoppedError) fail_home = true;
  if (!fail_home) {
    int16_t code = 0;
    if ((err = get_error(mc, z, &code))) return err;
    // An error stop has several possible causes; just the limit signal shows that the axis is at
    // its limit.
    if (uint16_t(code) != kErrorLimitSignal) {
      tb_printf("%s: mcErr != MC_ERR_LIMIT_SIGNAL\n", op);
      fail_home = true;
    }
  }
  if (!fail_home) {
    char line[kNovaLineSize];
    // Tells the controller which count its present position has. This must follow the limit check,
    // or a wrong place would become the reference.
    if ((err = send(mc, "%2s %d", "ZH", home_counts))) return err;
    if ((err = reply(mc, "ZH", line))) return err;
    unsigned short code = 0;
    (void)sscanf(line + 2, "%hu", &code);
    if (code != 0) {
      tb_printf("%s: mcErr != MC_ERR_NO_ERROR\n", op);
      fail_home = true;
    }
  }
  if (fail_home) {
    stop_and_settle(mc, z);
    return ERR_MC_CANT_FIND_Z_HOME;
  }
  return 0;
}

// Chooses between running to the limit and the ordinary search, carries it out with joysticks and
// reports suspended, and records the result. The suspended states are restored on failure as well.
int z_home(mcInfo* mc, uint32_t serial) {
  const char* op = "mc_z_home_nova";
  int err = mc_check_state(mc);
  const int z = mc->z_axis;
  if (!err && !one_axis(z)) err = ERR_MC_INVALID_AXIS;
  if (!err && !mc->axis[z].active) err = ERR_MC_AXIS_INACTIVE;
  if (!err) err = amplifier_ok(mc, z);
  if (err) {
    tb_printf("%s failed: %s\n", op, tb_err_name(err));
    return err;
  }
  mcAxis& a = mc->axis[z];
  const ZHomeRow* row = nullptr;
  // Below major revision 2 no row is chosen, so the axis is homed by the ordinary search, as it is
  // for a serial number outside the groups.
  if (mc->rev_major >= 2)
    for (const ZHomeRow& r : kZHoming)
      if (r.group(serial)) {
        row = &r;
        break;
      }
  if (row && row->home_type && a.home_type != row->home_type) {
    // On a home type mismatch, a row with this flag falls back to the ordinary search; the others
    // treat it as a configuration error before anything moves.
    if (!row->delegate_otherwise) {
      tb_printf("%s failed: %s\n", op, tb_err_name(ERR_MC_INVALID_CONFIG));
      return ERR_MC_INVALID_CONFIG;
    }
    row = nullptr;
  }
  bool moved = false, pushed_joy = false, pushed_rep = false;
  if (!row) {
    err = find_home(mc, z);
  } else {
    const double distance = a.home_limit_pos == kMcNoValue ? row->limit_mm : double(a.home_limit_pos);
    const float per_unit = float(a.steps) * a.pitch * float(a.microstep);
    // With 200 steps, a pitch of 20 and a microstep of 10, per_unit is 40000. A limit of 50 mm
    // gives 78740.16, cut to 78740, so direction +1 yields 8388607 + 78740 = 8467347 and -1 yields
    // 8309867.
    const auto d = int32_t(distance * (double(per_unit) * kInchesPerMm));
    const int32_t home_counts = row->direction > 0 ? kMiddleCounts + d : kMiddleCounts - d;
    // Each flag is set only when its push succeeded, so the end of the function pops exactly what
    // was pushed, in reverse order.
    if (!(err = mc_push_joystick(mc, 0))) pushed_joy = true;
    if (!err && !(err = mc_push_pos_report(mc, false))) pushed_rep = true;
    if (!err) err = z_limit_home(mc, z, *row, home_counts, &moved);
  }
  if (!err) {
    a.homed = 1;
    // The DMI node's home request is cleared too; otherwise the next home-state query would mark
    // the axis as not homed again. The call's own failure does not undo the homing result.
    if (a.can_closed_loop) (void)mc_ccl_set_home_ok(mc, z, 1);
    (void)mc_free_axis_luts(mc, z);
  }
  // The homing run is not to count as a move of the axis, so the flag set for it is taken back,
  // also after a failure.
  if (moved) a.moved = 0;
  if (pushed_rep) (void)mc_pop_pos_report(mc);
  if (pushed_joy) (void)mc_pop_joystick(mc);
  if (err) tb_printf("%s failed: %s\n", op, tb_err_name(err));
  return err;
}

int home_multiple_axes(mcInfo* mc, const uint16_t* axes, int count, uint32_t serial) {
  uint8_t mask = mc->joystick_bits;
  // Just the axes to be homed lose their joystick: bits 0x07 with axes 0 and 2 leave 0x02, so axis
  // 1 keeps its own.
  for (int k = 0; k < count; ++k)
    if (axes[k] < kNovaAxes) mask = uint8_t(mask & ~(1u << axes[k]));
  int err = mc_push_joystick(mc, mask);
  const bool pushed_joy = !err;
  bool pushed_rep = false;
  if (!err && !(err = mc_push_pos_report(mc, false))) pushed_rep = true;
  // Axes are homed in the order of the list and the first error ends the work, so the caller's
  // order decides what moves first. Inactive axes and those with home type 0 are passed over
  // without an error.
  for (int k = 0; k < count && !err; ++k) {
    const uint16_t i = axes[k];
    if (i < kNovaAxes && mc->axis[i].active && mc->axis[i].home_type != 0)
      err = i == mc->z_axis ? z_home(mc, serial) : find_home(mc, i);
    // Catches an abort requested between two axes, so the next one does not start.
    if (!err && tb_check_abort(nullptr)) err = ERR_TIDEBASE_ABORTED;
  }
  if (pushed_rep) (void)mc_pop_pos_report(mc);
  if (pushed_joy) (void)mc_pop_joystick(mc);
  return err;
}

// Reads one message and turns its code into an event number: 1 for a position report, 2 for a
// function key, 3 and 5 for the "EL" and "EP" messages. Other codes leave the event at 0 and still
// return success.
int get_event(mcInfo* mc, int32_t* event, int32_t* key) {
  *event = 0, *key = 0;
  const bool quiet = inst_clock_sec() - mc_pos_report_enable_time < kMcReportQuietSec;
  char line[kNovaLineSize], code[3] = {};
  int length = -1;
  if (int err = mc_nova_read_msg(mc, line, &length, MC_NOVA_READ_EVENT, code, &mc->state)) return err;
  if (!std::strcmp(code, "RP")) {
    // The report has already been taken off the line, so it is dropped, not postponed; the stored
    // positions stay as they were.
    if (quiet) return 0;
    int v[kNovaAxes];
    for (int& x : v) x = kMcUnknownCounts;
    (void)sscanf(line + 2, "%d %d %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    for (int i = 0; i < kMcAxes; ++i)
      mc->axis[i].pos_rep = i < kNovaAxes && v[i] != kMcUnknownCounts ? mc_counts_to_units(mc, i, v[i]) : kMcNoValue;
    *event = 1;
  } else if (!std::strcmp(code, "RF")) {
    unsigned short k = 0;
    (void)sscanf(line + 2, "%hu", &k);
    *key = k;
    // The number stays in *key for the caller, but the event remains 0 and the call fails for a
    // key outside 1 to 3.
    if (k < 1 || k > 3) return ERR_MC_RECV_FAILED;
    *event = 2;
  } else if (!std::strcmp(code, "EP")) {
    *event = 5;
    tb_printf("mc_get_event_nova *mcState = MC_STATE_ESTOP\n");
  } else if (!std::strcmp(code, "EL")) {
    *event = 3;
    tb_printf("mc_get_event_nova *mcState = MC_STATE_RESET\n");
  }
  return 0;
}

// Empties the line message by message until nothing is waiting or the port reports an error.
// Results of single events are ignored and the return is 0 in each case; what remains is the
// effect on the record.
int poll_events(mcInfo* mc) {
  for (;;) {
    uint32_t errors = 0;
    int32_t waiting = 0;
    if (sio_comm_status(int32_t(mc->comm_handle), &errors, &waiting) != 0 || errors || waiting <= 0) break;
    int32_t event = 0, key = 0;
    (void)get_event(mc, &event, &key);
  }
  return 0;
}

int kind(mcInfo*) { return MC_KIND_NOVA; }
int six_axes(mcInfo*) { return kNovaAxes; }
// Stands in for operations that have no effect on this controller: callers get success and nothing
// is sent.
int nothing(mcInfo*) { return 0; }
int nothing_flag(mcInfo*, int) { return 0; }
int nothing_axis(mcInfo*, int) { return 0; }
int false_flag(mcInfo*, int* on) {
  *on = 0;
  return 0;
}
int not_clamped(mcInfo*, int, uint8_t* clamped) {
  *clamped = 0;
  return 0;
}

// The external closed loop of one axis: only axes of the CAN amplifiers have one.
int closed_loop_axis(mcInfo* mc, int axis) {
  // The range is tested before the axis record is read, which the functions below rely on when
  // they look at can_closed_loop.
  if (!one_axis(axis)) return ERR_MC_INVALID_AXIS;
  return mc->axis[axis].active ? 0 : ERR_MC_AXIS_INACTIVE;
}
int supports_closed_loop(mcInfo* mc, int axis, uint8_t* flag) {
  *flag = 0;
  int err = closed_loop_axis(mc, axis);
  if (!err) *flag = mc->axis[axis].can_closed_loop;
  return fail("mc_get_supports_external_closed_loop_nova", err);
}
int closed_loop_enabled(mcInfo* mc, int axis, uint8_t* flag) {
  *flag = 0;
  int err = closed_loop_axis(mc, axis);
  // An active axis without a CAN amplifier reports an open loop and no error. For the others the
  // answer describes the focus amplifier's switch, whichever axis was asked.
  if (!err && mc->axis[axis].can_closed_loop) err = mc_ccl_get_closed_loop(mc, axis, flag);
  return fail("mc_get_external_closed_loop_enabled_nova", err);
}
int set_closed_loop(mcInfo* mc, int axis, uint8_t on) {
  int err = closed_loop_axis(mc, axis);
  // A request for an axis without a CAN amplifier is accepted and does nothing, so callers need
  // not tell the axes apart.
  if (!err && mc->axis[axis].can_closed_loop) err = mc_ccl_set_closed_loop(mc, axis, on);
  return fail("mc_set_external_closed_loop_enabled_nova", err);
}
int closed_loop_fault(mcInfo* mc, int axis, uint8_t* fault) {
  *fault = 0;
  int err = closed_loop_axis(mc, axis);
  // Starts at 1 so that an axis without a CAN amplifier reports no fault. When the check itself
  // fails, *fault stays 0, so the return value must be looked at first.
  uint8_t ok = 1;
  if (!err && mc->axis[axis].can_closed_loop) err = mc_ccl_amplifier_ok(mc, axis, 0, &ok);
  if (!err) *fault = ok ? 0 : 1;
  return fail("mc_get_external_closed_loop_amp_fault_nova", err);
}

}  // namespace

// Fills the driver table so that the general motion code reaches these functions through it.
// Operations that have no action here get stubs that succeed, and the three line functions go into
// the separate communication table, whose flush entry the homing code above calls; binding must
// therefore come before homing.
void mc_nova_bind(mcDriverTable* t, mcCommTable* comm) {
  t->get_axis_config = get_axis_config;
  t->set_accel = set_accel;
  t->set_velocity = set_velocity;
  t->set_ss_vel = set_ss_vel;
  t->set_mode = set_mode;
  t->enable_fkey = enable_fkey;
  t->disable_fkey = disable_fkey;
  t->enable_joy = enable_joy;
  t->disable_joy = disable_joy;
  t->enable_pos_report = enable_pos_report;
  t->disable_pos_report = disable_pos_report;
  t->move = move;
  t->stop = stop;
  t->get_status = get_status;
  t->get_error = get_error;
  t->get_ipos = get_ipos;
  t->get_revision = get_revision;
  t->fkey_label = fkey_label;
  t->z_home = z_home;
  t->find_home = find_home;
  t->get_event = get_event;
  t->poll_events = poll_events;
  t->get_config = get_config;
  t->home_state = home_state;
  t->axis_pos_report = axis_pos_report;
  t->controller_kind = kind;
  t->vect_motion = nothing_flag;
  t->get_vect_motion = false_flag;
  t->queue_joystick = queue_joystick;
  t->delay_motion = nothing_flag;
  t->get_delay_motion = false_flag;
  t->home_multiple_axes = home_multiple_axes;
  t->cancel_delayed_motion = nothing;
  t->clamp_stage = nothing_axis;
  t->unclamp_stage = nothing_axis;
  t->enable_auto_clamp = nothing;
  t->disable_auto_clamp = nothing;
  t->enable_auto_focus = nothing;
  t->disable_auto_focus = nothing;
  t->auto_focus_zero_set = nothing;
  t->auto_focus_zero_clear = nothing;
  t->is_auto_focus_enabled = false_flag;
  t->is_auto_focus_zero_set = false_flag;
  t->is_stage_clamped = not_clamped;
  t->max_axes = six_axes;
  t->get_supports_external_closed_loop = supports_closed_loop;
  t->get_external_closed_loop_enabled = closed_loop_enabled;
  t->set_external_closed_loop_enabled = set_closed_loop;
  t->get_external_closed_loop_amp_fault = closed_loop_fault;
  t->set_align_view_indicator = nothing_flag;
  comm->close_comm = mc_close_comm_nova;
  comm->open_comm = mc_open_comm_nova;
  comm->flush_comm = mc_flush_comm_nova;
}
