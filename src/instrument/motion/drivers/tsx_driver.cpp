// The TSX controller's operations: each is a call of the motion-wrapper library with its code
// translated, keeping the axis records in step; homing of several axes together, the controller's
// events, and the external closed loop and align/view requests passed on to the library.
#include <cfloat>
#include <cstring>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/system/timer.h"
#include "instrument/board_link.h"
#include "instrument/motion/drivers/tsx_driver.h"

namespace tsx_driver_local {

constexpr int kTsxAxes = 6;        // axis numbers 0..5 name one axis; 6 means all
constexpr int kHomePollMs = 500;
// At 500 ms a poll this is 50 s for a search, or 120 s as soon as the z axis is in the list.
constexpr int kHomePolls = 100, kHomePollsZ = 240;
constexpr int16_t kNoMotorStatus = 4, kNoMotorError = 267, kInactiveOutput = 254;

const MwiEntryPoints& ep() { return mc_tsx_entry_points(); }

bool on_controller(const mcAxis& a) { return uint16_t(a.motor_num) != 0; }

// "%s failed: %s; %s" with the library's text, stamped.
// The error the library itself answered last (0 after a call that succeeded). Its error text
// tells the cause of that error only: one of the driver's own (a search for home that ran out of
// time) would carry a text left from some earlier call.
thread_local int g_library_error = 0;

// Returns err unchanged, so an operation can end with it; 0 logs nothing. The library is asked for
// its text only when err equals the last answer recorded on this thread.
int fail(mcInfo* mc, const char* op, int err) {
  if (err) {
    const char* text = err == g_library_error && ep().GetErrorString ? ep().GetErrorString(mc->comm_handle) : "";
    tb_printf_ts("%s failed: %s; %s\n", op, tb_err_name(err), text ? text : "");
  }
  return err;
}

// Library calls go through here so that fail can tell whose error it has: a later successful call
// sets the record back to 0, and the older text is no longer quoted.
int call(int32_t code) { return g_library_error = mc_tsx_map_error(code); }

// Axis numbers of the settings, joystick, stop and report operations: 0..6 or 8 (all).
bool settings_axis(int axis) { return (axis >= 0 && axis <= kTsxAxes) || axis == kMcAllAxes; }
bool all_axes(int axis) { return axis == kTsxAxes || axis == kMcAllAxes; }

// A setting for all axes goes to every active axis in turn, the first error ending the round; one
// axis must be active.
template <class F>
int each_active(mcInfo* mc, int axis, F one) {
  if (!all_axes(axis)) return mc->axis[axis].active ? one(axis) : ERR_MC_AXIS_INACTIVE;
  int err = 0;
  // An error leaves the axes before it with the new setting and those after it with the old. With
  // no active axis the round makes no call and answers 0.
  for (int i = 0; i < kTsxAxes && !err; ++i)
    if (mc->axis[i].active) err = one(i);
  return err;
}

int get_axis_config(mcInfo* mc, int axis, int16_t* config) {
  if (axis < 0 || axis >= kTsxAxes || !mc->axis[axis].active) return ERR_MC_AXIS_INACTIVE;
  *config = 1;
  return 0;
}

// Acceleration and velocity registers: the library takes them converted; both record their value.
int set_register(mcInfo* mc, int axis, uint16_t value, bool accel) {
  const char* op = accel ? "mc_set_accel_tsx" : "mc_set_velocity_tsx";
  int err = mc_check_state(mc);
  if (!err && !settings_axis(axis)) err = ERR_MC_INVALID_AXIS;
  // The lower bound of 1 also keeps a zero value out of the divisor in the acceleration formula.
  if (!err && (value < 1 || value > (accel ? 32767 : 16383))) err = ERR_PARAM_OUT_OF_RANGE;
  auto one = [&](int i) {
    mcAxis& a = mc->axis[i];
    // The acceleration is inverse to the register and the velocity proportional to it. With mult
    // 1000, an acceleration value of 100 becomes 9.77e8 / 100000 = 9770, and a velocity value of
    // 4096 becomes 4096 x 8e6 / 32768000 = 1000.
    const double v = accel ? 9.77e8 / (double(a.mult) * value) : double(value) * 8e6 / (double(a.mult) * 32768.0);
    int e = call((accel ? ep().SetAcceleration : ep().SetVelocity)(mc->comm_handle, int16_t(i), v));
    if (!e) (accel ? a.prog_accel : a.prog_rate) = value;
    return e;
  };
  if (!err) err = each_active(mc, axis, one);
  return fail(mc, op, err);
}
int set_accel(mcInfo* mc, int axis, uint16_t v) { return set_register(mc, axis, v, true); }
int set_velocity(mcInfo* mc, int axis, uint16_t v) { return set_register(mc, axis, v, false); }
int set_ss_vel(mcInfo*, int, uint16_t) { return 0; }

int set_mode(mcInfo* mc, int axis, int mode) {
  int err = mc_check_state(mc);
  if (!err && !settings_axis(axis)) err = ERR_MC_INVALID_AXIS;
  if (!err && mode != 0 && mode != 1) err = ERR_PARAM_OUT_OF_RANGE;
  // An axis already in the mode costs no library call. A request for all axes is sent regardless,
  // as their records may differ from one another.
  if (!err && axis <= kTsxAxes && axis < kMcAxes && !all_axes(axis) && mc->axis[axis].mode == mode) return 0;
  // Mode 1 makes the values of move absolute and mode 0 relative; move relies on the mode recorded
  // here to keep pos_counts.
  auto one = [&](int i) {
    int e = call(ep().SetMoveMode(mc->comm_handle, int16_t(i), int16_t(mode)));
    if (!e) mc->axis[i].mode = int16_t(mode);
    return e;
  };
  if (!err) err = each_active(mc, axis, one);
  return fail(mc, "mc_set_mode_tsx", err);
}

// This and the next two fill table entries for which the driver makes no library call, so a caller
// gets success, or a flag of 0, without testing what the controller offers.
int no_answer(mcInfo*) { return 0; }
int zero_flag(mcInfo*, int* on) {
  *on = 0;
  return 0;
}
int flag_noop(mcInfo*, int) { return 0; }

// Switches the joysticks of one axis or all and confirms the state the library reports.
int joystick(mcInfo* mc, int axis, bool enable) {
  // Works in three passes: switch, read the state back, then update the records. The records
  // change only when each axis asked has confirmed, so a failure leaves joy_on and joystick_bits
  // as they were.
  const char* op = enable ? "mc_enable_joystick_tsx" : "mc_disable_joystick_tsx";
  const char* verb = enable ? "mc_enable_joy" : "mc_disable_joy";
  int err = mc_check_state(mc);
  if (!err && !settings_axis(axis)) err = ERR_MC_INVALID_AXIS;
  if (err) return fail(mc, op, err);
  const bool all = all_axes(axis);
  // The record already agrees, so only the axis's bit is brought in line, 0x04 for axis 2, and the
  // library is not called.
  if (!all && bool(mc->axis[axis].joy_on) == enable) {
    const uint8_t bit = uint8_t(1u << axis);
    mc->joystick_bits = enable ? uint8_t(mc->joystick_bits | bit) : uint8_t(mc->joystick_bits & ~bit);
    return 0;
  }
  if (all) err = call((enable ? ep().EnableJoystick : ep().DisableJoystick)(mc->comm_handle));
  else err = call((enable ? ep().EnableAxisJoystick : ep().DisableAxisJoystick)(mc->comm_handle, int16_t(axis)));
  if (err) return fail(mc, op, err);
  for (int i = all ? 0 : axis; i < (all ? kTsxAxes : axis + 1); ++i) {
    if (all && !mc->axis[i].active) continue;
    uint8_t state = 0;
    int e = call(ep().GetIsJoystickEnabled(mc->comm_handle, int16_t(i), &state));
    if (e) {
      tb_printf("%s() failed getting joystick state for %c - %s\n", verb, mc->axis[i].label, tb_err_name(e));
      tb_printf("%s() error string: %s\n", verb, ep().GetErrorString(mc->comm_handle));
    } else if (bool(state) != enable) {
      tb_printf(enable ? "Axis %c failed to enable joystick\n" : "Axis %c failed to disable joystick\n",
                mc->axis[i].label);
      e = ERR_MC_JOYSTICK_ENABLE;
    }
    // The first error is the one returned, but the remaining axes are still read so that each
    // failure gets its log line.
    if (!err) err = e;
  }
  if (err) return fail(mc, op, err);
  for (int i = all ? 0 : axis; i < (all ? kTsxAxes : axis + 1); ++i) {
    mcAxis& a = mc->axis[i];
    if (all && !a.active) continue;
    a.joy_on = enable;
    // The joystick moves the axis without passing through move, so the count kept there no longer
    // holds. A relative move leaves it unknown; an absolute one sets it again.
    if (enable) a.pos_counts = kMcUnknownCounts;
  }
  if (all) mc->joystick_bits = enable ? 0x3F : 0;
  else if (enable) mc->joystick_bits = uint8_t(mc->joystick_bits | (1u << axis));
  else mc->joystick_bits = uint8_t(mc->joystick_bits & ~(1u << axis));
  return 0;
}
int enable_joy(mcInfo* mc, int axis) { return joystick(mc, axis, true); }
int disable_joy(mcInfo* mc, int axis) { return joystick(mc, axis, false); }

int enable_pos_report(mcInfo* mc) {
  int err = mc_check_state(mc);
  if (err || mc->pos_report_on == 1) return fail(mc, "mc_enable_pos_report_tsx", err);
  err = call(ep().EnablePositionReports(mc->comm_handle));
  if (!err) {
    // Starts the quiet time in which get_event passes a position event on without refreshing the
    // positions.
    mc_pos_report_enable_time = inst_clock_sec();
    mc->pos_report_on = 1;
  }
  return fail(mc, "mc_enable_pos_report_tsx", err);
}

int disable_pos_report(mcInfo* mc) {
  int err = mc_check_state(mc);
  if (!err) err = call(ep().DisablePositionReports(mc->comm_handle));
  if (!err) mc->pos_report_on = 0;
  return fail(mc, "mc_disable_pos_report_tsx", err);
}

int move(mcInfo* mc, int axis, float value) {
  const char* op = "mc_move_tsx";
  int err = mc_check_state(mc);
  if (!err && (axis < 0 || axis >= kTsxAxes)) err = ERR_MC_INVALID_AXIS;
  if (err) return fail(mc, op, err);
  mcAxis& a = mc->axis[axis];
  if (a.joy_on) {
    tb_printf("mc_move_tsx failed: joy_on\n");
    return ERR_MC_MISC;
  }
  double x = value;
  if ((err = mc_comp_move_value(mc, axis, &x))) return fail(mc, op, err);
  const int32_t counts = mc_units_to_counts(mc, axis, float(x));
  err = call(ep().Move(mc->comm_handle, int16_t(axis), counts));
  if (!err) {
    a.moved = 1;
    // Absolute mode replaces the target and relative mode adds to it: from 1000, a move of 200
    // counts leaves 200 in mode 1 and 1200 in mode 0. An unknown count must not be added to, as
    // the sum would pass for a real position.
    if (a.mode == 1) a.pos_counts = counts;
    else if (a.pos_counts != kMcUnknownCounts) a.pos_counts += counts;
  }
  return fail(mc, op, err);
}

int stop(mcInfo* mc, int axis) {
  int err = mc_check_state(mc);
  if (!err && !settings_axis(axis)) err = ERR_MC_INVALID_AXIS;
  if (!err) err = all_axes(axis) ? call(ep().Stop(mc->comm_handle)) : call(ep().StopAxis(mc->comm_handle, int16_t(axis)));
  return fail(mc, "mc_stop_tsx", err);
}

// Status or error of the axes: the library's own codes, 4/267 for an axis not on the controller.
int read_codes(mcInfo* mc, int axis, int16_t* out, bool status) {
  const char* op = status ? "mc_get_status_tsx" : "mc_get_error_tsx";
  int err = mc_check_state(mc);
  // Besides the single axes this takes kMcAllAxes, for which out needs eight entries, and
  // kMcController, which asks for the controller's own code.
  if (!err && (axis < 0 || axis > kMcController)) err = ERR_MC_INVALID_AXIS;
  if (err) return fail(mc, op, err);
  auto one = [&](int i, int16_t* o) {
    if (!on_controller(mc->axis[i])) {
      *o = status ? kNoMotorStatus : kNoMotorError;
      return 0;
    }
    int32_t v = 0;
    int e = call((status ? ep().GetAxisStatus : ep().GetAxisError)(mc->comm_handle, int16_t(i), &v));
    if (!e) *o = int16_t(v);
    return e;
  };
  // Here each of the six axes goes through one(), which tests the motor number and not the active
  // flag, so the fixed answer for an inactive axis is given in the single-axis case only. The last
  // two entries get fixed values, also after an error has ended the loop.
  if (axis == kMcAllAxes) {
    for (int i = 0; i < kTsxAxes && !err; ++i) err = one(i, &out[i]);
    out[6] = out[7] = status ? 4 : 255;
  } else if (axis == kMcController) {
    int32_t v = 0;
    err = call((status ? ep().GetStatus : ep().GetError)(mc->comm_handle, &v));
    if (!err) *out = int16_t(v);
  } else if (!mc->axis[axis].active) {
    *out = kInactiveOutput;
  } else {
    err = one(axis, out);
  }
  return fail(mc, op, err);
}
int get_status(mcInfo* mc, int axis, int16_t* out) { return read_codes(mc, axis, out, true); }
int get_error(mcInfo* mc, int axis, int16_t* out) { return read_codes(mc, axis, out, false); }

// One axis's position in counts from the library; kMcUnknownCounts when it gives no value.
int read_counts(mcInfo* mc, int i, int32_t* counts) {
  *counts = kMcUnknownCounts;
  if (!on_controller(mc->axis[i])) return 0;
  // DBL_MAX is a mark: still there after a successful call, it means that no position was stored,
  // and the count stays unknown.
  double v = DBL_MAX;
  auto fn = ep().GetCommandedPosition ? ep().GetCommandedPosition : ep().GetPosition;
  if (int e = call(fn(mc->comm_handle, int16_t(i), &v))) return e;
  if (v != DBL_MAX) *counts = int32_t(v);
  return 0;
}

int get_ipos(mcInfo* mc, int axis, int32_t* counts) {
  const char* op = "mc_get_ipos_tsx";
  int err = mc_check_state(mc);
  if (!err && !settings_axis(axis)) err = ERR_MC_INVALID_AXIS;
  if (err) return fail(mc, op, err);
  // All axes fill kMcAxes entries, set to unknown first, so those past the sixth and those from a
  // failing axis on stay unknown. A homed axis is demanded only in the single-axis case below.
  if (axis == kMcAllAxes) {
    for (int i = 0; i < kMcAxes; ++i) counts[i] = kMcUnknownCounts;
    for (int i = 0; i < kTsxAxes && !err; ++i) err = read_counts(mc, i, &counts[i]);
  } else {
    *counts = kMcUnknownCounts;
    if (axis >= kTsxAxes || !mc->axis[axis].active) err = ERR_MC_AXIS_INACTIVE;
    else if (!mc->axis[axis].homed) err = ERR_MC_NO_HOME;
    else err = read_counts(mc, axis, counts);
  }
  return fail(mc, op, err);
}

int get_revision(mcInfo* mc, uint16_t* major, uint16_t* minor) {
  *major = mc->rev_major = 1;
  *minor = mc->rev_minor = 0;
  tb_printf("Motion Controller Firmware version: major = %hu\tminor = %hu\n", *major, *minor);
  return 0;
}

int fkey_label(mcInfo*, const char*) { return 0; }

int home_multiple_axes(mcInfo* mc, const uint16_t* axes, int count, uint32_t);

int z_home(mcInfo* mc, uint32_t serial) {
  const uint16_t list[1] = {mc->z_axis};
  // Goes through the driver table, so whatever is bound there does the homing. With this driver
  // bound a failure is logged twice, once by the search and once under this name.
  return fail(mc, "mc_z_home_tsx", mc_driver_table.home_multiple_axes(mc, list, 1, serial));
}
int find_home(mcInfo* mc, int axis) {
  const uint16_t list[1] = {uint16_t(axis)};
  return fail(mc, "mc_find_home_tsx", mc_driver_table.home_multiple_axes(mc, list, 1, 0));
}

int home_state(mcInfo* mc, int axis, int16_t* state) {
  int err = mc_check_state(mc);
  if (!err && (axis < 0 || axis >= kTsxAxes)) err = ERR_MC_INVALID_AXIS;
  if (!err && !mc->axis[axis].active) err = ERR_MC_AXIS_INACTIVE;
  uint8_t s = 0;
  // s stays 0 for an axis without a motor, which then reads as not homed.
  if (!err && on_controller(mc->axis[axis])) err = call(ep().GetHomeState(mc->comm_handle, int16_t(axis), &s));
  if (!err) {
    *state = s;
    mc->axis[axis].homed = s;
  }
  return fail(mc, "mc_home_state_tsx", err);
}

int axis_pos_report(mcInfo* mc, int axis, int on) {
  const char* op = "mc_axis_pos_report_tsx";
  int err = mc_check_state(mc);
  if (err) return fail(mc, op, err);
  if (!settings_axis(axis)) {
    tb_printf("axis %d\n", axis);
    return fail(mc, op, ERR_MC_INVALID_AXIS);
  }
  const auto flag = uint8_t(on & 0xFF);
  if (all_axes(axis)) {
    for (int i = 0; i < kTsxAxes && !err; ++i)
      if (on_controller(mc->axis[i])) err = call(ep().SetPositionReport(mc->comm_handle, int16_t(i), flag));
    // The records follow only after every call has succeeded, and all kMcAxes of them are
    // rewritten: an axis without a motor, or past the sixth, gets 0.
    if (!err)
      for (int i = 0; i < kMcAxes; ++i) mc->axis[i].pos_report = i < kTsxAxes && on_controller(mc->axis[i]) ? flag : 0;
  } else {
    if (on_controller(mc->axis[axis])) err = call(ep().SetPositionReport(mc->comm_handle, int16_t(axis), flag));
    if (!err) mc->axis[axis].pos_report = flag;
  }
  return fail(mc, op, err);
}

int controller_kind(mcInfo*) { return MC_KIND_TSX; }

int queue_joystick(mcInfo* mc, int axis, int request) {
  // Takes one axis at a time; the numbers for all axes are refused here. A request that is neither
  // enable nor disable is answered with 0.
  if (axis < 0 || axis >= kTsxAxes) return ERR_MC_INVALID_AXIS;
  if (request == MC_QUEUE_ENABLE) return joystick(mc, axis, true);
  if (request == MC_QUEUE_DISABLE) return joystick(mc, axis, false);
  return 0;
}

int is_stage_clamped(mcInfo*, int, uint8_t* out) {
  *out = 0;
  return 0;
}
int max_axes(mcInfo*) { return kTsxAxes; }

// The external closed-loop queries and settings of one axis.
int closed_loop_axis(mcInfo* mc, int axis) {
  if (int err = mc_check_state(mc)) return err;
  if (axis < 0 || axis >= kTsxAxes) return ERR_MC_INVALID_AXIS;
  return mc->axis[axis].active ? 0 : ERR_MC_AXIS_INACTIVE;
}
int query_flag(mcInfo* mc, int axis, uint8_t* flag, GetByte_MWI_t fn, const char* op) {
  *flag = 0;
  // A missing entry point or an axis without a motor is not an error here: the flag reads 0 and
  // the call succeeds. The flag is cleared before the checks, so it holds 0 after a refused axis
  // too.
  int err = closed_loop_axis(mc, axis);
  if (!err && fn && on_controller(mc->axis[axis])) err = call(fn(mc->comm_handle, int16_t(axis), flag));
  return fail(mc, op, err);
}
int supports_closed_loop(mcInfo* mc, int axis, uint8_t* flag) {
  return query_flag(mc, axis, flag, ep().GetSupportsExternalClosedLoop, "mc_get_supports_external_closed_loop_tsx");
}
int closed_loop_enabled(mcInfo* mc, int axis, uint8_t* flag) {
  return query_flag(mc, axis, flag, ep().GetExternalClosedLoopEnabled, "mc_get_external_closed_loop_enabled_tsx");
}
constexpr const char* kClosedLoopVersion =
    "Support for motion axes with external closed loop requires v1.5.1.17780 or later of the motion DLL\n";
// Setting the closed loop and reading the amplifier fault of an axis on the controller need their
// entry point bound; an axis without a motor number has nothing to set or report.
template <class Fn, class Arg>
int closed_loop_call(mcInfo* mc, int axis, Fn* fn, Arg arg, const char* op) {
  int err = closed_loop_axis(mc, axis);
  if (!err && !on_controller(mc->axis[axis])) return 0;
  if (!err && !fn) {
    tb_printf("%s", kClosedLoopVersion);
    err = ERR_MC_NOT_SUPPORTED_IN_DLL_VERSION;
  } else if (!err) {
    err = call(fn(mc->comm_handle, int16_t(axis), arg));
  }
  return fail(mc, op, err);
}
int set_closed_loop(mcInfo* mc, int axis, uint8_t on) {
  return closed_loop_call(mc, axis, ep().SetExternalClosedLoopEnabled, on, "mc_set_external_closed_loop_enabled_tsx");
}
int amp_fault(mcInfo* mc, int axis, uint8_t* fault) {
  *fault = 0;
  return closed_loop_call(mc, axis, ep().GetExternalClosedLoopAmplifierFault, fault,
                          "mc_get_external_closed_loop_amp_fault_tsx");
}

// Once for each axis on the controller; with none there is nothing to call, bound or not.
int align_view_indicator(mcInfo* mc, int on) {
  int err = 0;
  for (int i = 0; i < kTsxAxes && !err; ++i) {
    if (!on_controller(mc->axis[i])) continue;
    if (!ep().SetAlignViewIndicator) {
      tb_printf("Support for setting the align/view indicator requires v1.5.1.17787 or later of the motion DLL\n");
      return ERR_MC_NOT_SUPPORTED_IN_DLL_VERSION;
    }
    err = call(ep().SetAlignViewIndicator(mc->comm_handle, uint8_t(on & 0xFF)));
  }
  return fail(mc, "mc_set_align_view_indicator_tsx", err);
}

int get_config(mcInfo*, char* name, int16_t* major, int16_t* minor) {
  // name needs room for nine chars, the terminator included.
  std::strcpy(name, "file.cfg");
  *major = 1;
  *minor = 0;
  return 0;
}

// Code 2 is reported to the caller as 0, and key is 0 in every case.
int get_event(mcInfo* mc, int32_t* event, int32_t* key) {
  const char* op = "mc_get_event_tsx";
  *event = *key = 0;
  int err = mc_check_state(mc);
  // The kill switch and a needed reset do not stop the reading, since events are also what sets
  // those states, in mc_tsx_read_event.
  if (err && err != ERR_MC_KILL_SWITCH && err != ERR_MC_NEEDS_RESET) return fail(mc, op, err);
  const bool quiet = inst_clock_sec() - mc_pos_report_enable_time < kMcReportQuietSec;
  int32_t code = 0;
  if ((err = mc_tsx_read_event(mc, &code))) return fail(mc, op, err);
  // Code 1 is the position report. The event names no axis, so the positions of all six are read
  // afresh.
  if (code == 1 && !quiet) {
    for (int i = 0; i < kTsxAxes && !err; ++i) {
      int32_t counts = kMcUnknownCounts;
      err = read_counts(mc, i, &counts);
      if (!err) mc->axis[i].pos_rep = counts == kMcUnknownCounts ? kMcNoValue : mc_counts_to_units(mc, i, counts);
    }
    if (err) return fail(mc, op, err);
    mc->axis[6].pos_rep = mc->axis[7].pos_rep = kMcNoValue;
  }
  *event = code == 2 ? 0 : code;
  return 0;
}

// Reads one event for its effect on mc->state; the code and a failed read are both ignored.
int poll_events(mcInfo* mc) {
  int32_t code = 0;
  (void)mc_tsx_read_event(mc, &code);
  return 0;
}

// Home searches of the listed axes together; the user zero of a focus axis homed by the position
// instrument is carried over the search.
struct Homing {
  uint16_t axis;
  mcKeptZero zero;
};

// Checks and saves each listed axis, turns the joysticks off, starts the searches, polls them,
// then verifies each axis before marking it homed. err carries through the whole body: a stage
// runs only while it is 0, except for the joysticks and the stop at the end.
int home_multiple_axes(mcInfo* mc, const uint16_t* axes, int count, uint32_t) {
  const char* op = "mc_home_multiple_axes_tsx";
  int err = mc_check_state(mc);
  int limit = kHomePolls;
  Homing list[kMcAxes];
  int n = 0;
  for (int k = 0; k < count && !err; ++k) {
    const uint16_t i = axes[k];
    // A number from 6 up is skipped, not refused; when no other is listed, no search is started
    // and the polling loop runs once.
    if (i >= kTsxAxes) continue;
    mcAxis& a = mc->axis[i];
    if (!a.active || !on_controller(a)) {
      err = ERR_MC_AXIS_INACTIVE;
      break;
    }
    Homing h{i, {}};
    // The zero has to be saved before the search, which is why it is kept per axis with the list
    // and put back once all axes are home.
    if ((err = mc_keep_home_zero(mc, i, &h.zero))) break;
    list[n++] = h;
    // Cleared before the search, so an axis whose search fails or is aborted stays marked as not
    // homed.
    a.homed = 0;
    if (i == mc->z_axis) limit = kHomePollsZ;
  }
  bool joysticks_off = false;
  if (!err && n > 0) {
    if ((err = joystick(mc, kMcAllAxes, false))) {
      tb_printf("%s: error executing mc_disable_joystick\n", op);
      tb_printf("%s() error string: %s\n", op, ep().GetErrorString(mc->comm_handle));
    } else {
      joysticks_off = true;
    }
  }
  for (int k = 0; k < n && !err; ++k) err = call(ep().FindHome(mc->comm_handle, int16_t(list[k].axis)));
  int polls = 0;
  bool moving = !err;
  int still = -1;  // the first listed axis still searching
  while (!err && moving) {
    moving = false;
    // The round ends at the first axis still moving: one is enough to go on waiting, and the ones
    // after it are asked in a later round.
    for (int k = 0; k < n && !err && !moving; ++k) {
      int32_t status = 0;
      err = call(ep().GetAxisStatus(mc->comm_handle, int16_t(list[k].axis), &status));
      moving = status == MC_STAT_MOVING;
      if (moving) still = list[k].axis;
    }
    if (err) break;
    if (tb_check_abort(nullptr)) {
      (void)stop(mc, kMcAllAxes);
      mc_sleep_ms(kMcAbortSettleMs);
      err = ERR_TIDEBASE_ABORTED;
      break;
    }
    mc_sleep_ms(kHomePollMs);
    ++polls;
    // Without the z axis, time runs out after 100 polls of 500 ms, 50 s. A last poll that finds
    // nothing moving does not count as a time-out.
    if (moving && polls >= limit) {
      // Named, so that the log says which axis never came home, not only what failed after.
      tb_printf("%s() axis %c found no home within %d s\n", op, mc->axis[still].label, limit * kHomePollMs / 1000);
      (void)stop(mc, kMcAllAxes);
      mc_sleep_ms(kMcAbortSettleMs);
      err = ERR_MC_CANT_FIND_HOME;
    }
  }
  // An axis that stopped has not necessarily found home, so its home state is asked for. The outer
  // loop serves as a condition: it ends in break after its first pass.
  for (int k = 0; k < n && !err; ++k) {
    // Every listed axis is checked before a failure ends the operation.
    int result = 0;
    for (int j = 0; j < n; ++j) {
      uint8_t state = 0;
      const mcAxis& a = mc->axis[list[j].axis];
      if (int e = call(ep().GetHomeState(mc->comm_handle, int16_t(list[j].axis), &state))) {
        tb_printf("%s() failed getting home state for %c - %s\n", op, a.label, tb_err_name(e));
        tb_printf("%s() error string: %s\n", op, ep().GetErrorString(mc->comm_handle));
        result = e;
      } else if (!state) {
        tb_printf("%s() failed to home axis %c\n", op, a.label);
        result = ERR_MC_CANT_FIND_HOME;
      }
    }
    err = result;
    break;
  }
  for (int k = 0; k < n && !err; ++k) {
    mcAxis& a = mc->axis[list[k].axis];
    // Reached only when all listed axes are home. The zero goes back after the mark is set, and an
    // error there ends the round with the later axes still unmarked.
    a.homed = 1;
    if (a.home_type == 5) (void)mc_free_axis_luts(mc, list[k].axis);
    err = mc_restore_home_zero(mc, list[k].axis, list[k].zero);
  }
  // Runs after a failed or aborted search too, provided the joysticks had been turned off here; an
  // earlier error is kept over one from this step.
  if (joysticks_off) {
    if (int e = joystick(mc, kMcAllAxes, true)) {
      tb_printf("%s: error executing mc_enable_joystick\n", op);
      tb_printf("%s() error string: %s\n", op, ep().GetErrorString(mc->comm_handle));
      if (!err) err = e;
    }
  }
  if (err) {
    fail(mc, op, err);
    // The error is logged first, so that this call cannot change the library's text before it is
    // read. A failure at any stage ends here, and the result of the stop is neither recorded nor
    // returned.
    ep().Stop(mc->comm_handle);
  }
  return err;
}

}  // namespace tsx_driver_local

// Turns events into state: 5 and 3 set it and the other codes leave it alone, so nothing is
// cleared here. *event is written on success only.
int mc_tsx_read_event(mcInfo* mc, int32_t* event) {
  int32_t code = 0;
  if (int err = tsx_driver_local::call(tsx_driver_local::ep().GetEvent(mc->comm_handle, &code))) return err;
  if (code == 5) mc->state = MC_STATE_KILL_SWITCH;
  else if (code == 3) mc->state = MC_STATE_NEEDS_RESET;
  *event = code;
  return 0;
}

// Brings homed in line with the library for all six axes, active or not; one without a motor
// becomes not homed. The first error ends the round, is returned without a log line from here, and
// leaves the remaining axes as they were.
int mc_update_home_states_tsx(mcInfo* mc) {
  int err = mc_check_state(mc);
  for (int i = 0; i < tsx_driver_local::kTsxAxes && !err; ++i) {
    uint8_t s = 0;
    if (tsx_driver_local::on_controller(mc->axis[i])) err = tsx_driver_local::call(tsx_driver_local::ep().GetHomeState(mc->comm_handle, int16_t(i), &s));
    if (!err) mc->axis[i].homed = s;
  }
  return err;
}

// Fills the driver table entry by entry, so an entry not named here keeps what it held, while the
// comm table is replaced as a whole.
void mc_tsx_bind(mcDriverTable* t, mcCommTable* comm) {
  t->get_axis_config = tsx_driver_local::get_axis_config;
  t->set_accel = tsx_driver_local::set_accel;
  t->set_velocity = tsx_driver_local::set_velocity;
  t->set_ss_vel = tsx_driver_local::set_ss_vel;
  t->set_mode = tsx_driver_local::set_mode;
  t->enable_fkey = t->disable_fkey = tsx_driver_local::no_answer;
  t->enable_joy = tsx_driver_local::enable_joy;
  t->disable_joy = tsx_driver_local::disable_joy;
  t->enable_pos_report = tsx_driver_local::enable_pos_report;
  t->disable_pos_report = tsx_driver_local::disable_pos_report;
  t->move = tsx_driver_local::move;
  t->stop = tsx_driver_local::stop;
  t->get_status = tsx_driver_local::get_status;
  t->get_error = tsx_driver_local::get_error;
  t->get_ipos = tsx_driver_local::get_ipos;
  t->get_revision = tsx_driver_local::get_revision;
  t->fkey_label = tsx_driver_local::fkey_label;
  t->z_home = tsx_driver_local::z_home;
  t->find_home = tsx_driver_local::find_home;
  t->get_event = tsx_driver_local::get_event;
  t->poll_events = tsx_driver_local::poll_events;
  t->get_config = tsx_driver_local::get_config;
  t->home_state = tsx_driver_local::home_state;
  t->axis_pos_report = tsx_driver_local::axis_pos_report;
  t->controller_kind = tsx_driver_local::controller_kind;
  t->vect_motion = t->delay_motion = tsx_driver_local::flag_noop;
  t->cancel_delayed_motion = tsx_driver_local::no_answer;
  t->clamp_stage = t->unclamp_stage = tsx_driver_local::flag_noop;
  t->enable_auto_clamp = t->disable_auto_clamp = t->enable_auto_focus = t->disable_auto_focus = tsx_driver_local::no_answer;
  t->auto_focus_zero_set = t->auto_focus_zero_clear = tsx_driver_local::no_answer;
  t->get_vect_motion = t->get_delay_motion = t->is_auto_focus_enabled = t->is_auto_focus_zero_set = tsx_driver_local::zero_flag;
  t->is_stage_clamped = tsx_driver_local::is_stage_clamped;
  t->queue_joystick = tsx_driver_local::queue_joystick;
  t->home_multiple_axes = tsx_driver_local::home_multiple_axes;
  t->max_axes = tsx_driver_local::max_axes;
  t->get_supports_external_closed_loop = tsx_driver_local::supports_closed_loop;
  t->get_external_closed_loop_enabled = tsx_driver_local::closed_loop_enabled;
  t->set_external_closed_loop_enabled = tsx_driver_local::set_closed_loop;
  t->get_external_closed_loop_amp_fault = tsx_driver_local::amp_fault;
  t->set_align_view_indicator = tsx_driver_local::align_view_indicator;
  *comm = mcCommTable{mc_close_comm_tsx, mc_open_comm_tsx_threaded, mc_flush_comm_tsx};
}
