// The PMAC driver's operations other than the joysticks and homing: settings, moves, delayed and
// vector motion, stops, status, positions, events, the pendant's label, clamps, the automatic
// clamp and focus, and the action handshake they share.
#include "instrument/motion/drivers/pmac_driver.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "core/hooks.h"
#include "instrument/board_link.h"
#include "instrument/motion/drivers/pmac_link.h"
#include "instrument/motion/drivers/pmac_vars.h"
#include "platform/win/dev_event.h"

namespace pmac_driver_local {

constexpr int kPollMs = 250;
constexpr int kActionTimeoutMs = 5000;
constexpr int kActionVectorMotion = 4, kActionHomingStopped = 5, kActionStop = 6, kActionClamp = 24;
constexpr int32_t kHoming = 11;
constexpr double kNoPosition = -2147483648.0;
constexpr int16_t kStatusNoMotor = 4, kStatusInactive = 254, kCodeNotRead = 255;
constexpr int32_t kKillSwitchError = 21;
constexpr int kLabelSize = 80, kLineSize = 40;

// Variable codes of the program (families of the variable map).
enum : int {
  kActActivity = 0, kActBusy = 1, kActNumber = 3, kActFlag = 4, kActRequest = 5, kActToggle = 6,
  kGenError = 1, kGenHomeMask = 19, kGenHomeDone = 20, kGenDelay = 25, kGenVector = 26, kGenMajor = 33,
  kGenMinor = 34, kGenClampTarget = 56, kGenClampChange = 57, kGenAutoFocus = 58, kGenAutoClamp = 59,
  kGenAutoStatus = 60, kGenFocusZero = 63,
  kIntEvent = 2, kIntEventAxis = 3, kIntFkeys = 6, kIntReports = 7, kIntHostFlag = 8,
  kMotHomeComplete = 14, kMotLimitInput = 25, kMotVelocity = 42, kMotAccel = 43, kMotMove = 50, kMotMode = 52,
  kMotError = 58, kMotStatus = 59, kMotCoordSystem = 62, kMotGo = 63, kMotPosition = 67, kMotReport = 68,
  kMotPark = 118,
  kCfgAxisConfig = 1, kCfgParkEnable = 49,
};

int fail(const char* op, int err) {
  if (err) tb_printf("%s() failed - %s\n", op, tb_err_name(err));
  return err;
}

bool has_motor(const mcAxis& a) { return a.motor_num >= 1 && a.motor_num <= 8; }
int32_t motor_bit(const mcAxis& a) { return int32_t(1u << (a.motor_num - 1)); }
uint16_t mult_of(const mcAxis& a) { return a.mult ? a.mult : 1; }

// The remembered event of the poll of programs before 1.8.
struct PollMemory {
  bool started = false;
  int32_t kind = 0;
  double time = 0;
};
PollMemory g_poll;

// Applies one setting to one axis or (axis 8) to every active axis with a motor, in order.
template <class F>
int each_axis(mcInfo* mc, int axis, F&& apply) {
  if (axis != kMcAllAxes) {
    mcAxis& a = mc->axis[axis];
    if (!a.active || !has_motor(a)) return ERR_MC_AXIS_INACTIVE;
    return apply(a);
  }
  for (mcAxis& a : mc->axis) {
    if (!a.active || !has_motor(a)) continue;
    if (int err = apply(a)) return err;
  }
  return 0;
}

int set_accel(mcInfo* mc, int axis, uint16_t accel) {
  int err = mc_check_state(mc);
  if (!err && (axis < 0 || axis > kMcAllAxes)) err = ERR_MC_INVALID_AXIS;
  if (!err && (accel < 1 || accel > 32767)) err = ERR_PARAM_OUT_OF_RANGE;
  if (!err)
    err = each_axis(mc, axis, [&](mcAxis& a) {
      const int e = mc_pmac_put_motor_var_double(mc, kMotAccel, a.motor_num, 977.0 / (double(accel) * mult_of(a)));
      if (!e) a.prog_accel = accel;
      return e;
    });
  return fail("mc_set_accel_pmac", err);
}

int set_velocity(mcInfo* mc, int axis, uint16_t rate) {
  int err = mc_check_state(mc);
  if (!err && (axis < 0 || axis > kMcAllAxes)) err = ERR_MC_INVALID_AXIS;
  if (!err && (rate < 1 || rate > 16383)) err = ERR_PARAM_OUT_OF_RANGE;
  if (!err)
    err = each_axis(mc, axis, [&](mcAxis& a) {
      const double v = double(rate) * 8000.0 / (double(mult_of(a)) * 32768.0);
      const int e = mc_pmac_put_motor_var_double(mc, kMotVelocity, a.motor_num, v);
      if (!e) a.prog_rate = rate;
      return e;
    });
  return fail("mc_set_velocity_pmac", err);
}

int set_ss_vel(mcInfo* mc, int, uint16_t) { return mc_check_state(mc); }

int set_mode(mcInfo* mc, int axis, int mode) {
  int err = mc_check_state(mc);
  if (!err && (axis < 0 || axis > kMcAllAxes)) err = ERR_MC_INVALID_AXIS;
  if (!err && mode != 0 && mode != 1) err = ERR_PARAM_OUT_OF_RANGE;
  if (!err && axis != kMcAllAxes && mc->axis[axis].mode == mode && mc->axis[axis].active &&
      has_motor(mc->axis[axis]))
    return 0;
  if (!err)
    err = each_axis(mc, axis, [&](mcAxis& a) {
      const int e = mc_pmac_put_motor_var_long(mc, kMotMode, a.motor_num, mode);
      if (!e) a.mode = int16_t(mode);
      return e;
    });
  return fail("mc_set_mode_pmac", err);
}

int put_interrupt(mcInfo* mc, int code, int32_t value, const char* op) {
  int err = mc_check_state(mc);
  if (!err) err = mc_pmac_put_interrupt_var_long(mc, code, value);
  return fail(op, err);
}
int enable_fkey(mcInfo* mc) { return put_interrupt(mc, kIntFkeys, 1, "mc_enable_fkey_pmac"); }
int disable_fkey(mcInfo* mc) { return put_interrupt(mc, kIntFkeys, 0, "mc_disable_fkey_pmac"); }

int enable_pos_report(mcInfo* mc) {
  int err = mc_check_state(mc);
  if (!err && mc->pos_report_on == 1) return 0;
  if (!err && !mc_has_feature(0, mc, 0)) err = ERR_NOT_IMPLEMENTED;
  if (!err) err = mc_pmac_put_interrupt_var_long(mc, kIntReports, 1);
  if (!err) {
    mc_pos_report_enable_time = inst_clock_sec();
    mc->pos_report_on = 1;
    (void)dev_set_event_state(intptr_t(mc->comm_handle), 1);
  }
  return fail("mc_enable_pos_report_pmac", err);
}

int disable_pos_report(mcInfo* mc) {
  int err = mc_check_state(mc);
  // The controller program takes the same request as for enabling.
  if (!err) err = mc_pmac_put_interrupt_var_long(mc, kIntReports, 1);
  if (!err) {
    mc->pos_report_on = 0;
    (void)dev_set_event_state(intptr_t(mc->comm_handle), 0);
  }
  return fail("mc_disable_pos_report_pmac", err);
}

int axis_pos_report(mcInfo* mc, int axis, int on) {
  int err = mc_check_state(mc);
  if (err) return fail("mc_axis_pos_report_pmac", err);
  if (!mc_has_feature(3, mc, 0)) return 0;
  if (axis < 0 || axis > kMcAllAxes) {
    tb_printf("axis %d\n", axis);
    return fail("mc_axis_pos_report_pmac", ERR_MC_INVALID_AXIS);
  }
  const uint8_t flag = on ? 1 : 0;
  if (axis != kMcAllAxes) {
    mcAxis& a = mc->axis[axis];
    if (has_motor(a)) err = mc_pmac_put_motor_var_long(mc, kMotReport, a.motor_num, flag);
    if (!err) a.pos_report = uint8_t(on);
    return fail("mc_axis_pos_report_pmac", err);
  }
  for (mcAxis& a : mc->axis)
    if (has_motor(a) && (err = mc_pmac_put_motor_var_long(mc, kMotReport, a.motor_num, flag))) break;
  if (!err)
    for (mcAxis& a : mc->axis) a.pos_report = has_motor(a) ? uint8_t(on) : 0;
  return fail("mc_axis_pos_report_pmac", err);
}

int move(mcInfo* mc, int axis, float value) {
  int err = mc_check_state(mc);
  if (!err && (axis < 0 || axis >= kMcAllAxes)) err = ERR_MC_INVALID_AXIS;
  if (!err && mc->axis[axis].joy_on) {
    tb_printf("mc_move_pmac failed: joy_on\n");
    err = ERR_MC_MISC;
  }
  double v = value;
  if (!err && mc->axis[axis].comp_table) err = mc_comp_move_value(mc, axis, &v);
  if (!err) {
    mcAxis& a = mc->axis[axis];
    const int32_t counts = mc_units_to_counts(mc, axis, float(v));
    err = mc_pmac_put_motor_var_double(mc, kMotMove, a.motor_num, double(counts));
    if (!err) err = mc_pmac_put_motor_var_long(mc, kMotGo, a.motor_num, 1);
    if (!err) {
      a.moved = 1;
      if (a.mode == 1) a.pos_counts = counts;
      else if (a.pos_counts != kMcUnknownCounts) a.pos_counts += counts;
    }
  }
  return fail("mc_move_pmac", err);
}

int delay_motion(mcInfo* mc, int on) {
  const int err = mc_pmac_put_general_var_long(mc, kGenDelay, on ? 1 : 0);
  if (!err && !on) mc_sleep_ms(100);
  return fail("mc_delay_motion_pmac", err);
}

int get_delay_motion(mcInfo* mc, int* on) {
  int32_t v = 0;
  const int err = mc_pmac_get_general_var_long(mc, kGenDelay, &v);
  if (!err) *on = v ? 1 : 0;
  return fail("mc_get_delay_motion_pmac", err);
}

int cancel_delayed_motion(mcInfo* mc) {
  int err = 0;
  for (mcAxis& a : mc->axis)
    if (has_motor(a) && (err = mc_pmac_put_motor_var_long(mc, kMotGo, a.motor_num, 0))) break;
  if (!err) err = mc_pmac_put_general_var_long(mc, kGenDelay, 0);
  if (err) tb_printf("mc_cancel_delayed_motion_pmac() failed - %s\n", tb_err_name(err));
  return err;
}

int get_vect_motion(mcInfo* mc, int* on) {
  int32_t v = 0;
  const int err = mc_pmac_get_general_var_long(mc, kGenVector, &v);
  if (!err) *on = v ? 1 : 0;
  return fail("mc_get_vect_motion_pmac", err);
}

int vect_motion(mcInfo* mc, int on) {
  int32_t v = 0;
  int err = mc_pmac_get_general_var_long(mc, kGenVector, &v);
  if (!err && (v != 0) != (on != 0)) {
    err = mc_pmac_put_general_var_long(mc, kGenVector, on ? 1 : 0);
    if (!err) err = mc_pmac_run_action(mc, kActionVectorMotion, 1, true, kActionTimeoutMs);
  }
  return fail("mc_vect_motion_pmac", err);
}

// One axis's status or error code: 254 inactive; without a motor `no_motor`; else the motor
// variable, read a second time when `again` and it reads 0.
int motor_code(mcInfo* mc, int axis, int code, int16_t no_motor, bool again, int16_t* out) {
  const mcAxis& a = mc->axis[axis];
  if (!a.active) return *out = kStatusInactive, 0;
  if (!has_motor(a)) return *out = no_motor, 0;
  int32_t v = kCodeNotRead;
  int err = mc_pmac_get_motor_var_long(mc, code, a.motor_num, &v);
  if (!err && again && v == 0) {
    v = kCodeNotRead;
    err = mc_pmac_get_motor_var_long(mc, code, a.motor_num, &v);
  }
  if (!err) *out = int16_t(v);
  return err;
}

int query(mcInfo* mc, int axis, int16_t* out, int code, bool again, int16_t all_no_motor, const char* log) {
  int err = mc_check_state(mc);
  if (!err && (axis < 0 || axis > kMcController)) err = ERR_MC_INVALID_AXIS;
  if (!err && axis == kMcController) {
    int32_t v = kCodeNotRead;
    err = mc_pmac_get_general_var_long(mc, kGenError, &v);
    if (!err) *out = int16_t(v);
  } else if (!err && axis == kMcAllAxes) {
    for (int i = 0; i < kMcAxes && !err; ++i) err = motor_code(mc, i, code, all_no_motor, again, &out[i]);
  } else if (!err) {
    err = motor_code(mc, axis, code, kCodeNotRead, again, out);
  }
  if (err) tb_printf(log, tb_err_name(err));
  return err;
}

int get_ipos(mcInfo* mc, int axis, int32_t* counts) {
  int err = mc_check_state(mc);
  if (!err && (axis < 0 || axis > kMcAllAxes)) err = ERR_MC_INVALID_AXIS;
  if (!err) {
    const int first = axis == kMcAllAxes ? 0 : axis, last = axis == kMcAllAxes ? kMcAxes : axis + 1;
    for (int i = first; i < last; ++i) counts[i - first] = kMcUnknownCounts;
    if (axis != kMcAllAxes && !mc->axis[axis].active) err = ERR_MC_AXIS_INACTIVE;
    else if (axis != kMcAllAxes && !mc->axis[axis].homed) err = ERR_MC_NO_HOME;
    for (int i = first; i < last && !err; ++i) {
      const mcAxis& a = mc->axis[i];
      if (!has_motor(a)) continue;
      double v = kNoPosition;
      err = mc_pmac_get_motor_var_double(mc, kMotPosition, a.motor_num, &v);
      if (!err && v != kNoPosition) counts[i - first] = int32_t(v);
    }
  }
  if (err) tb_printf("mc_get_ipos_pmac() failed: %s\n", tb_err_name(err));
  return err;
}

int get_revision(mcInfo* mc, uint16_t* major, uint16_t* minor) {
  int err = mc_check_state(mc);
  int32_t a = 0, b = 0;
  if (!err) err = mc_pmac_get_general_var_long(mc, kGenMajor, &a);
  if (!err) err = mc_pmac_get_general_var_long(mc, kGenMinor, &b);
  if (!err) {
    *major = mc->rev_major = uint16_t(a);
    *minor = mc->rev_minor = uint16_t(b);
    tb_printf("Motion Controller Firmware version: major = %hu\tminor = %hu\n", *major, *minor);
  }
  return fail("mc_get_revision_pmac", err);
}

int get_config(mcInfo* mc, char* name16, int16_t* major, int16_t* minor) {
  int err = mc_check_state(mc);
  if (!err) {
    name16[0] = '\0';
    for (int code = 0; code < 4 && !err; ++code) {
      char four[5] = {};
      err = mc_pmac_get_config_var_string(mc, code, four);
      // The name holds 15 characters and its end: four full pieces would reach past it.
      const size_t at = std::strlen(name16), n = std::min(std::strlen(four), at < 15 ? 15 - at : 0);
      if (!err) {
        std::memcpy(name16 + at, four, n);
        name16[at + n] = '\0';
      }
    }
  }
  int32_t a = 0, b = 0;
  if (!err) err = mc_pmac_get_config_var_long(mc, 4, &a);
  if (!err) err = mc_pmac_get_config_var_long(mc, 5, &b);
  if (!err) *major = int16_t(a), *minor = int16_t(b);
  return fail("mc_get_config_pmac", err);
}

int home_state(mcInfo* mc, int axis, int16_t* state) {
  int err = mc_check_state(mc);
  if (!err && (axis < 0 || axis >= kMcAllAxes)) err = ERR_MC_INVALID_AXIS;
  if (!err && !mc->axis[axis].active) err = ERR_MC_AXIS_INACTIVE;
  if (!err) {
    mcAxis& a = mc->axis[axis];
    if (!has_motor(a)) {
      *state = 0, a.homed = 0;
    } else {
      int32_t v = 0;
      err = mc_pmac_get_motor_var_long(mc, kMotHomeComplete, a.motor_num, &v);
      if (!err) *state = int16_t(v), a.homed = uint8_t(v);
    }
  }
  return fail("mc_home_state_pmac", err);
}

int get_axis_config(mcInfo* mc, int axis, int16_t* config) {
  int err = mc_check_state(mc);
  if (!err && (axis < 0 || axis >= kMcAllAxes)) err = ERR_MC_INVALID_AXIS;
  if (!err && (!mc->axis[axis].active || !has_motor(mc->axis[axis]))) err = ERR_MC_AXIS_INACTIVE;
  int32_t v = 0;
  if (!err) err = mc_pmac_get_motor_config_var_long(mc, kCfgAxisConfig, mc->axis[axis].motor_num, &v);
  if (!err) *config = int16_t(v);
  return fail("mc_get_axis_config_pmac", err);
}

// The event kind waiting, with its effect on the controller state.
int poll_kind(mcInfo* mc, int32_t* kind) {
  *kind = 0;
  uint32_t device = 0;
  if (int err = mc_pmac_device(mc, &device)) return err;
  if (mc_has_feature(5, mc, 0)) {
    char out[1025];
    pmac_read_output(device, out, 1024);
    for (const char* p = out; *p; ++p) {
      switch (*p) {
        case 1: *kind = 1; break;
        case 2: if (mc->rev_major < 2) *kind = 2; break;
        case 3: mc->state = MC_STATE_NEEDS_RESET, *kind = 3; break;
        case 4: *kind = 4; break;
        case 5: mc->state = MC_STATE_KILL_SWITCH, *kind = 5; break;
        case 14: if (mc->rev_major > 1) *kind = 2; break;
        default: break;
      }
    }
    char letter = 0;
    uint16_t number = 0;
    if (mc_pmac_interrupt_var_map(kIntHostFlag, &letter, &number, nullptr, mc->rev_major, mc->rev_minor) == 0)
      return mc_pmac_put_interrupt_var_long(mc, kIntHostFlag, 0);
    return 0;
  }
  int32_t v = 0;
  if (int err = mc_pmac_get_interrupt_var_long(mc, kIntEvent, &v)) return err;
  if (v >= 1 && v <= 5) *kind = v;
  if (v == 5) mc->state = MC_STATE_KILL_SWITCH;
  if (v == 3) mc->state = MC_STATE_NEEDS_RESET;
  const double t = inst_clock_sec();
  if (!g_poll.started) g_poll.started = true, g_poll.time = t;
  // The variable keeps its code: the same code again within half a second is the same event.
  if (*kind == g_poll.kind && t - g_poll.time < 0.5) {
    *kind = 0;
  } else {
    g_poll.time = t;
    g_poll.kind = *kind;
  }
  return 0;
}

int poll_events(mcInfo* mc) {
  int32_t kind = 0;
  return poll_kind(mc, &kind);
}

int get_event(mcInfo* mc, int32_t* event, int32_t* axis) {
  *event = 0, *axis = 0;
  int32_t kind = 0;
  int err = poll_kind(mc, &kind);
  if (err) return err;
  *event = kind;
  if (kind == 1) {
    if (inst_clock_sec() - mc_pos_report_enable_time < kMcReportQuietSec) return 0;
    for (int i = 0; i < kMcAxes && !err; ++i) {
      mcAxis& a = mc->axis[i];
      double v = kNoPosition;
      if (has_motor(a)) err = mc_pmac_get_motor_var_double(mc, kMotPosition, a.motor_num, &v);
      if (!err) a.pos_rep = v != kNoPosition ? mc_counts_to_units(mc, i, int32_t(v)) : kMcNoValue;
    }
    return err;
  }
  if (kind == 2) {
    int32_t v = 0;
    err = mc_pmac_get_interrupt_var_long(mc, kIntEventAxis, &v);
    if (!err && (v < 1 || v > 6)) err = ERR_MC_RECV_FAILED;
    if (!err) *axis = v;
  }
  return err;
}

int fkey_label(mcInfo* mc, const char* label) {
  uint32_t device = 0;
  int err = mc_pmac_device(mc, &device);
  int16_t ctrl = 0;
  if (!err) err = mc_get_error_pmac(mc, kMcController, &ctrl);
  if (!err && ctrl != kKillSwitchError) {
    const std::string command = "DISPLAY \"" + mc_pmac_format_label(label) + "\"";
    pmac_send_command(device, command.c_str(), nullptr, &mc->state);
  }
  return fail("mc_fkey_label_pmac", err);
}

int clamp(mcInfo* mc, int axis, bool on) {
  int err = mc_check_state(mc);
  if (!err && (axis < 0 || axis > kMcAllAxes)) err = ERR_MC_INVALID_AXIS;
  int32_t d = -1;
  if (!err && axis != kMcAllAxes) {
    if (!has_motor(mc->axis[axis])) err = ERR_MC_AXIS_INACTIVE;
    else d = motor_bit(mc->axis[axis]);
  }
  if (!err) err = mc_pmac_put_general_var_long(mc, kGenError, 0);
  if (!err) err = mc_pmac_put_general_var_long(mc, kGenClampTarget, on ? d : 0);
  if (!err) err = mc_pmac_put_general_var_long(mc, kGenClampChange, d);
  if (!err) err = mc_pmac_run_action(mc, kActionClamp, 1, true, kActionTimeoutMs);
  int32_t result = 0;
  if (!err) err = mc_pmac_get_general_var_long(mc, kGenError, &result);
  if (!err && result) err = ERR_MC_CLAMP_STAGE;
  // Each affected axis must report the new park state, when the program knows park states.
  int first = 0;
  for (int i = 0; i < kMcAxes && !err; ++i) {
    const mcAxis& a = mc->axis[i];
    if (axis != kMcAllAxes ? i != axis : !a.active) continue;
    if (!has_motor(a)) continue;
    int32_t enable = 0;
    int e = mc_pmac_get_motor_config_var_long(mc, kCfgParkEnable, a.motor_num, &enable);
    if (e == ERR_MC_WRONG_VERSION) break;
    if (e) tb_printf("mc_clamp_stage() failed getting park enable for %c - %s\n", a.label, tb_err_name(e));
    if (!e && (enable & 0x400)) {
      int32_t park = 0;
      e = mc_pmac_get_motor_var_long(mc, kMotPark, a.motor_num, &park);
      if (e) {
        tb_printf("mc_clamp_stage() failed getting park stage for %c - %s\n", a.label, tb_err_name(e));
      } else if (on == ((park & 2) != 0)) {
        tb_printf(on ? "Axis %c failed to clamp\n" : "Axis %c failed to unclamp\n", a.label);
        e = ERR_MC_CLAMP_STAGE;
      }
    }
    if (e && !first) first = e;
    if (e && axis != kMcAllAxes) break;
  }
  if (!err) err = first;
  return fail("mc_clamp_stage", err);
}
int clamp_stage(mcInfo* mc, int axis) { return clamp(mc, axis, true); }
int unclamp_stage(mcInfo* mc, int axis) { return clamp(mc, axis, false); }

int is_stage_clamped(mcInfo* mc, int axis, uint8_t* clamped) {
  int err = mc_check_state(mc);
  if (!err && (axis < 0 || axis >= kMcAllAxes)) err = ERR_MC_INVALID_AXIS;
  if (!err) {
    *clamped = 0;
    const mcAxis& a = mc->axis[axis];
    int32_t park = 0;
    if (a.active && has_motor(a)) err = mc_pmac_get_motor_var_long(mc, kMotPark, a.motor_num, &park);
    if (!err && a.active && has_motor(a)) *clamped = (park & 2) ? 0 : 1;
  }
  return fail("mc_is_stage_clamped_pmac", err);
}

int put_general(mcInfo* mc, int code, int32_t value, const char* op) {
  int err = mc_check_state(mc);
  if (!err) err = mc_pmac_put_general_var_long(mc, code, value);
  return fail(op, err);
}
int enable_auto_clamp(mcInfo* mc) { return put_general(mc, kGenAutoClamp, 1, "mc_enable_auto_clamp"); }
int disable_auto_clamp(mcInfo* mc) { return put_general(mc, kGenAutoClamp, 0, "mc_disable_auto_clamp"); }
int enable_auto_focus(mcInfo* mc) { return put_general(mc, kGenAutoFocus, 1, "mc_enable_auto_focus"); }
int disable_auto_focus(mcInfo* mc) { return put_general(mc, kGenAutoFocus, 0, "mc_disable_auto_focus"); }
int auto_focus_zero_set(mcInfo* mc) { return put_general(mc, kGenFocusZero, 1, "mc_auto_focus_zero_set_pmac"); }
int auto_focus_zero_clear(mcInfo* mc) {
  return put_general(mc, kGenFocusZero, -1, "mc_auto_focus_zero_clear_pmac");
}
int auto_status_bit(mcInfo* mc, int bit, int* on, const char* op) {
  int err = mc_check_state(mc);
  int32_t v = 0;
  if (!err) err = mc_pmac_get_general_var_long(mc, kGenAutoStatus, &v);
  if (!err) *on = (v >> bit) & 1;
  return fail(op, err);
}
int is_auto_focus_enabled(mcInfo* mc, int* on) { return auto_status_bit(mc, 0, on, "mc_is_auto_focus_enabled_pmac"); }
int is_auto_focus_zero_set(mcInfo* mc, int* on) {
  return auto_status_bit(mc, 2, on, "mc_is_auto_focus_zero_set_pmac");
}

int kind(mcInfo*) { return MC_KIND_PMAC; }
int eight_axes(mcInfo*) { return kMcAxes; }
int nothing_flag(mcInfo*, int) { return 0; }
int closed_loop_flag(mcInfo* mc, int axis, uint8_t* flag, const char* op) {
  int err = mc_check_state(mc);
  if (!err && (axis < 0 || axis >= kMcAllAxes)) err = ERR_MC_INVALID_AXIS;
  if (!err) *flag = 0;
  return fail(op, err);
}
int supports_closed_loop(mcInfo* mc, int axis, uint8_t* f) {
  return closed_loop_flag(mc, axis, f, "mc_get_supports_external_closed_loop_pmac");
}
int closed_loop_enabled(mcInfo* mc, int axis, uint8_t* f) {
  return closed_loop_flag(mc, axis, f, "mc_get_external_closed_loop_enabled_pmac");
}
int closed_loop_fault(mcInfo* mc, int axis, uint8_t* f) {
  return closed_loop_flag(mc, axis, f, "mc_get_external_closed_loop_amp_fault_pmac");
}
int set_closed_loop(mcInfo* mc, int axis, uint8_t) {
  int err = mc_check_state(mc);
  if (!err && (axis < 0 || axis >= kMcAllAxes)) err = ERR_MC_INVALID_AXIS;
  return fail("mc_set_external_closed_loop_enabled_pmac", err);
}

}  // namespace pmac_driver_local

int mc_pmac_run_action(mcInfo* mc, int action, int flag, bool wait, int timeout_ms) {
  const int n = timeout_ms / pmac_driver_local::kPollMs;
  int count = 0;
  int32_t t0 = 0, t = 0;
  int err = mc_check_state(mc);
  if (!err) err = mc_pmac_get_action_var_long(mc, pmac_driver_local::kActToggle, &t0);
  const bool toggle_read = !err;
  // A toggle flag of 0 cannot show the request being taken: the action is not asked for, and the
  // caller must not go on as after a finished action.
  if (!err && t0 == 0) err = ERR_MC_RECV_FAILED;
  if (!err) err = mc_pmac_put_action_var_long(mc, pmac_driver_local::kActRequest, 1);
  if (!err) err = mc_pmac_put_action_var_long(mc, pmac_driver_local::kActFlag, flag);
  if (!err) err = mc_pmac_put_action_var_long(mc, pmac_driver_local::kActNumber, action);
  while (!err) {
    t = t0;
    if ((err = mc_pmac_get_action_var_long(mc, pmac_driver_local::kActToggle, &t))) break;
    if (t == 0 || t != t0) break;
    if (count >= n) {
      err = ERR_MC_RECV_TIMEOUT;
      break;
    }
    mc_sleep_ms(pmac_driver_local::kPollMs);
    ++count;
  }
  if (!err && wait) err = mc_pmac_wait_for_action(mc, timeout_ms - pmac_driver_local::kPollMs * count);
  if (err) tb_printf("mc_pmac_run_action(%d) failed - %s\n\t%d msec\n", action, tb_err_name(err), timeout_ms);
  if (toggle_read && (t0 == 0 || t == t0)) tb_printf("mc_pmac_run_action(%d) failed - Toggle Flag %d, %d\n", action, t0, t);
  return err;
}

int mc_pmac_wait_for_action(mcInfo* mc, int timeout_ms) {
  const int n = timeout_ms / pmac_driver_local::kPollMs;
  int err = 0;
  for (int count = 0;;) {
    if ((err = mc_check_state(mc))) break;
    int32_t busy = 0;
    if ((err = mc_pmac_get_action_var_long(mc, pmac_driver_local::kActBusy, &busy))) break;
    if (busy == 0) break;
    mc_sleep_ms(pmac_driver_local::kPollMs);
    if (++count >= n) {
      err = ERR_MC_RECV_TIMEOUT;
      break;
    }
  }
  if (err) tb_printf("mc_pmac_wait_for_action() failed - %s\n\t%d msec\n", tb_err_name(err), timeout_ms);
  return err;
}

std::string mc_pmac_format_label(const char* text) {
  if (text && std::strlen(text) == size_t(pmac_driver_local::kLabelSize)) return text;
  std::string out(pmac_driver_local::kLabelSize, ' ');
  if (!text) return out;
  const std::string all = text;
  const size_t nl = all.find('\n');
  std::string one = all.substr(0, nl), two = nl == std::string::npos ? "" : all.substr(nl + 1);
  const bool has_two = nl != std::string::npos;
  if (!has_two && one.size() > size_t(pmac_driver_local::kLineSize)) {
    const size_t b = one.find_first_not_of(' '), e = one.find_last_not_of(' ');
    one = b == std::string::npos ? "" : one.substr(b, e - b + 1);
    if (one.size() > size_t(pmac_driver_local::kLineSize)) {
      const size_t mid = one.size() / 2;
      size_t cut = one.find(' ', mid);
      if (cut == std::string::npos) cut = mid > 0 ? one.rfind(' ', mid - 1) : std::string::npos;
      if (cut != std::string::npos) {
        two = one.substr(cut + 1);
        one = one.substr(0, cut);
      }
    }
  }
  // Each line centred in its half; what does not fit in the 80 characters is cut.
  auto place = [&out](const std::string& line, int start) {
    for (size_t i = 0; i < line.size() && start + int(i) < pmac_driver_local::kLabelSize; ++i) out[size_t(start) + i] = line[i];
  };
  place(one, std::max(0, (pmac_driver_local::kLineSize - int(one.size())) / 2));
  if (two.size() > size_t(pmac_driver_local::kLineSize)) two.resize(pmac_driver_local::kLineSize);
  place(two, pmac_driver_local::kLineSize + std::max(0, (pmac_driver_local::kLineSize - int(two.size())) / 2));
  return out;
}

int mc_stop_pmac(mcInfo* mc, int axis) {
  uint32_t device = 0;
  int err = mc_check_state(mc);
  if (!err) err = mc_pmac_device(mc, &device);
  if (!err && (axis < 0 || axis > kMcAllAxes)) err = ERR_MC_INVALID_AXIS;
  int32_t cs = 0;
  if (!err && axis != kMcAllAxes) {
    const mcAxis& a = mc->axis[axis];
    const int e = mc_pmac_get_motor_var_long(mc, pmac_driver_local::kMotCoordSystem, a.motor_num, &cs);
    if (e) {
      tb_printf("mc_stop_pmac() warning - Failed to get C.S. for axis %c.  Stopping all axes.  Error: %s\n", a.label,
                tb_err_name(e));
      axis = kMcAllAxes;
    }
  }
  if (!err) {
    if (axis == kMcAllAxes || cs == 0) {
      axis = kMcAllAxes;
      pmac_send_command(device, "\x01", nullptr, &mc->state);
    } else {
      char command[32];
      std::snprintf(command, sizeof command, "&%d A", int(cs));
      pmac_send_command(device, command, nullptr, &mc->state);
    }
  }
  int32_t activity = 0;
  if (!err) err = mc_pmac_get_action_var_long(mc, pmac_driver_local::kActActivity, &activity);
  if (!err && activity == pmac_driver_local::kHoming) {
    int32_t homing = 0, done = 0;
    err = mc_pmac_get_general_var_long(mc, pmac_driver_local::kGenHomeMask, &homing);
    // A stopped motor with limit switches drops its home-search input bit.
    auto drop_limit_input = [&](const mcAxis& a) {
      int32_t v = 0;
      int e = mc_pmac_get_motor_var_long(mc, pmac_driver_local::kMotLimitInput, a.motor_num, &v);
      if (!e) e = mc_pmac_put_motor_var_long(mc, pmac_driver_local::kMotLimitInput, a.motor_num, v & 0xFDFFFF);
      return e;
    };
    if (!err && axis != kMcAllAxes) {
      const mcAxis& a = mc->axis[axis];
      if (a.limit_sw) err = drop_limit_input(a);
      if (!err) err = mc_pmac_get_general_var_long(mc, pmac_driver_local::kGenHomeDone, &done);
      if (!err) err = mc_pmac_put_general_var_long(mc, pmac_driver_local::kGenHomeDone, done |= pmac_driver_local::motor_bit(a));
    } else if (!err) {
      for (const mcAxis& a : mc->axis)
        if (!err && a.limit_sw && pmac_driver_local::has_motor(a) && (homing & pmac_driver_local::motor_bit(a))) err = drop_limit_input(a);
      if (!err) err = mc_pmac_put_general_var_long(mc, pmac_driver_local::kGenHomeDone, done = homing);
    }
    if (!err && done == homing) {
      int32_t busy = 0;
      err = mc_pmac_get_action_var_long(mc, pmac_driver_local::kActBusy, &busy);
      if (!err) err = mc_pmac_put_action_var_long(mc, pmac_driver_local::kActBusy, busy & ~0x800);
      if (!err) err = mc_pmac_put_action_var_long(mc, pmac_driver_local::kActActivity, 0);
      if (!err) err = mc_pmac_run_action(mc, pmac_driver_local::kActionHomingStopped, 1, true, pmac_driver_local::kActionTimeoutMs);
    }
  }
  if (!err) err = mc_pmac_run_action(mc, pmac_driver_local::kActionStop, 1, false, pmac_driver_local::kActionTimeoutMs);
  return pmac_driver_local::fail("mc_stop_pmac", err);
}

int mc_get_status_pmac(mcInfo* mc, int axis, int16_t* status) {
  return query(mc, axis, status, pmac_driver_local::kMotStatus, true, pmac_driver_local::kStatusNoMotor, "mc_get_status_pmac failed: %s\n");
}
int mc_get_error_pmac(mcInfo* mc, int axis, int16_t* error) {
  return query(mc, axis, error, pmac_driver_local::kMotError, false, pmac_driver_local::kCodeNotRead, "mc_get_error_pmac() failed - %s\n");
}

void mc_pmac_bind(mcDriverTable* t, mcCommTable* comm) {
  t->get_axis_config = pmac_driver_local::get_axis_config;
  t->set_accel = pmac_driver_local::set_accel;
  t->set_velocity = pmac_driver_local::set_velocity;
  t->set_ss_vel = pmac_driver_local::set_ss_vel;
  t->set_mode = pmac_driver_local::set_mode;
  t->enable_fkey = pmac_driver_local::enable_fkey;
  t->disable_fkey = pmac_driver_local::disable_fkey;
  t->enable_joy = mc_enable_joy_pmac;
  t->disable_joy = mc_disable_joy_pmac;
  t->enable_pos_report = pmac_driver_local::enable_pos_report;
  t->disable_pos_report = pmac_driver_local::disable_pos_report;
  t->move = pmac_driver_local::move;
  t->stop = mc_stop_pmac;
  t->get_status = mc_get_status_pmac;
  t->get_error = mc_get_error_pmac;
  t->get_ipos = pmac_driver_local::get_ipos;
  t->get_revision = pmac_driver_local::get_revision;
  t->fkey_label = pmac_driver_local::fkey_label;
  t->z_home = mc_z_home_pmac;
  t->find_home = mc_find_home_pmac;
  t->get_event = pmac_driver_local::get_event;
  t->poll_events = pmac_driver_local::poll_events;
  t->get_config = pmac_driver_local::get_config;
  t->home_state = pmac_driver_local::home_state;
  t->axis_pos_report = pmac_driver_local::axis_pos_report;
  t->controller_kind = pmac_driver_local::kind;
  t->vect_motion = pmac_driver_local::vect_motion;
  t->get_vect_motion = pmac_driver_local::get_vect_motion;
  t->queue_joystick = mc_queue_joystick_pmac;
  t->delay_motion = pmac_driver_local::delay_motion;
  t->get_delay_motion = pmac_driver_local::get_delay_motion;
  t->home_multiple_axes = mc_home_multiple_axes_pmac;
  t->cancel_delayed_motion = pmac_driver_local::cancel_delayed_motion;
  t->clamp_stage = pmac_driver_local::clamp_stage;
  t->unclamp_stage = pmac_driver_local::unclamp_stage;
  t->enable_auto_clamp = pmac_driver_local::enable_auto_clamp;
  t->disable_auto_clamp = pmac_driver_local::disable_auto_clamp;
  t->enable_auto_focus = pmac_driver_local::enable_auto_focus;
  t->disable_auto_focus = pmac_driver_local::disable_auto_focus;
  t->auto_focus_zero_set = pmac_driver_local::auto_focus_zero_set;
  t->auto_focus_zero_clear = pmac_driver_local::auto_focus_zero_clear;
  t->is_auto_focus_enabled = pmac_driver_local::is_auto_focus_enabled;
  t->is_auto_focus_zero_set = pmac_driver_local::is_auto_focus_zero_set;
  t->is_stage_clamped = pmac_driver_local::is_stage_clamped;
  t->max_axes = pmac_driver_local::eight_axes;
  t->get_supports_external_closed_loop = pmac_driver_local::supports_closed_loop;
  t->get_external_closed_loop_enabled = pmac_driver_local::closed_loop_enabled;
  t->set_external_closed_loop_enabled = pmac_driver_local::set_closed_loop;
  t->get_external_closed_loop_amp_fault = pmac_driver_local::closed_loop_fault;
  t->set_align_view_indicator = pmac_driver_local::nothing_flag;
  comm->close_comm = mc_close_comm_pmac;
  comm->open_comm = mc_open_comm_pmac;
  comm->flush_comm = mc_flush_comm_pmac;
}
