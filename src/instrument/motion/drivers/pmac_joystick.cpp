// The PMAC driver's joysticks (one axis or all, and the queue that switches several motors in one
// request) and the homing of several axes at once, each verified motor by motor.
#include <cstdint>
#include <string>

#include "core/errors.h"
#include "core/hooks.h"
#include "instrument/motion/drivers/pmac_driver.h"
#include "instrument/motion/drivers/pmac_vars.h"
#include "instrument/motion/pendant_menu.h"

namespace pmac_joystick_local {

// Limit in milliseconds passed to the handshake for both the joystick and the homing request.
constexpr int kTimeoutMs = 5000;
constexpr int kActionJoystick = 9, kActionHome = 14;
constexpr int kGenError = 1, kGenHomeMask = 19, kGenHomeDone = 20, kGenHomeOk = 21;
constexpr int kJoyOn = 0, kJoyChange = 1;
constexpr int kMotJoystick = 51, kMotHomeComplete = 14;
// Six set bits, one for each axis index from 0 to 5. joystick_bits goes by axis index, while the
// masks sent to the controller go by motor number, so the two must not be mixed.
constexpr uint8_t kAllJoysticks = 0x3F;
// Counts of poll rounds, not times: poll_homing sleeps 500 ms in a round, so 100 rounds allow
// about 50 s and 240 about 120 s, plus the time the reads take.
constexpr int kHomePolls = 100, kFocusHomePolls = 240;
// Both pendant lines in one text; the break between them falls inside the middle run of asterisks.
constexpr const char* kHostControl =
    "************* HOST CONTROL ************************** HOST CONTROL *************";

// Motor numbers run from 1 to 8; with any other number the axis has no motor and must not reach
// motor_bit.
bool has_motor(const mcAxis& a) { return a.motor_num >= 1 && a.motor_num <= 8; }
// Motor 1 gives 0x01, motor 3 gives 0x04, motor 8 gives 0x80. Callers check has_motor first,
// because a number of 0 would put the shift out of range.
int32_t motor_bit(const mcAxis& a) { return int32_t(1u << (a.motor_num - 1)); }
// States 2 and 3 count as on, 0 and 1 as off. Another value passes neither test, so it is reported
// as a failure whichever way the joystick was being switched.
bool joystick_on(int32_t state) { return state == 2 || state == 3; }
bool joystick_off(int32_t state) { return state == 0 || state == 1; }

// Motor masks collected between two executions. A bit in `change` selects a motor, and the same
// bit in `enable` says whether it goes on or off.
struct Queue {
  uint32_t enable = 0, change = 0;
};
// One queue for the whole process, not one for each record: requests queued through different
// mcInfo records end up in the same masks.
Queue g_queue;

// Writes the joystick masks and carries them out; the request's error code must be 0.
int request_joysticks(mcInfo* mc, int32_t on, int32_t change, bool touch_error) {
  // With `touch_error` the controller's error code is zeroed before the request, so that a nonzero
  // value read afterwards belongs to this request. Without it the result covers the writes and the
  // handshake alone, and the caller has to check the motors.
  int err = touch_error ? mc_pmac_put_general_var_long(mc, kGenError, 0) : 0;
  if (!err) err = mc_pmac_put_joy_var_long(mc, kJoyOn, on);
  if (!err) err = mc_pmac_put_joy_var_long(mc, kJoyChange, change);
  // Both masks must be in place before the action starts, since the program takes its request from
  // them.
  if (!err) err = mc_pmac_run_action(mc, kActionJoystick, 1, true, kTimeoutMs);
  int32_t result = 0;
  if (!err && touch_error) err = mc_pmac_get_general_var_long(mc, kGenError, &result);
  if (!err && result) err = ERR_MC_JOYSTICK_ENABLE;
  return err;
}

const char* current_label() {
  // Static, so that the returned pointer stays valid after the return; 80 blanks clear both
  // pendant lines when no menu is current.
  static const std::string blanks(80, ' ');
  const dtMenu* menu = dt_current_menu();
  return menu ? menu->label : blanks.c_str();
}

// The first axis of a motor, or null.
const mcAxis* axis_of_motor(const mcInfo* mc, int motor) {
  // Used to name a motor in messages. Null is a normal result for a motor that no axis carries,
  // and the caller then prints the motor number.
  for (const mcAxis& a : mc->axis)
    if (a.motor_num == motor) return &a;
  return nullptr;
}

}  // namespace pmac_joystick_local

void mc_pmac_joystick_queue(uint32_t* enable, uint32_t* change) {
  *enable = pmac_joystick_local::g_queue.enable;
  *change = pmac_joystick_local::g_queue.change;
}

// Switches one axis, or all with kMcAllAxes, then reads the state back from each motor concerned.
// The record is updated after all those checks have passed, so a failure leaves joy_on and
// joystick_bits as they were.
int mc_enable_joy_pmac(mcInfo* mc, int axis) {
  int err = mc_check_state(mc);
  if (!err && (axis < 0 || axis > kMcAllAxes)) err = ERR_MC_INVALID_AXIS;
  // An axis already recorded as on needs no request to the controller; its bit in joystick_bits is
  // still set, so that the two records agree.
  if (!err && axis != kMcAllAxes && mc->axis[axis].joy_on) {
    mc->joystick_bits |= uint8_t(1u << axis);
    return 0;
  }
  if (!err && axis != kMcAllAxes && !pmac_joystick_local::has_motor(mc->axis[axis])) err = ERR_MC_AXIS_INACTIVE;
  // For all axes both masks are -1, every bit set. For a single axis on motor 3 both are 0x04:
  // change that motor, and change it to on.
  if (!err) err = pmac_joystick_local::request_joysticks(mc, axis == kMcAllAxes ? -1 : pmac_joystick_local::motor_bit(mc->axis[axis]),
                                    axis == kMcAllAxes ? -1 : pmac_joystick_local::motor_bit(mc->axis[axis]), true);
  if (!err) {
    int first = 0;
    for (int i = 0; i < kMcAxes; ++i) {
      const mcAxis& a = mc->axis[i];
      // For all axes the inactive ones are passed over; for one axis everything but that axis is.
      if (axis == kMcAllAxes ? !a.active : i != axis) continue;
      int32_t state = 0;
      // An active axis without a motor has no state to read and counts as no failure.
      int e = pmac_joystick_local::has_motor(a) ? mc_pmac_get_motor_var_long(mc, pmac_joystick_local::kMotJoystick, a.motor_num, &state) : 0;
      if (e) {
        tb_printf("mc_enable_joy() failed getting joystick state for %c - %s\n", a.label, tb_err_name(e));
      } else if (pmac_joystick_local::has_motor(a) && !pmac_joystick_local::joystick_on(state)) {
        tb_printf("Axis %c failed to enable joystick\n", a.label);
        e = ERR_MC_JOYSTICK_ENABLE;
      }
      // The loop goes on after a failure so that each failing axis is logged, while the first
      // error is the one returned.
      if (e && !first) first = e;
    }
    err = first;
  }
  if (!err) {
    for (int i = 0; i < kMcAxes; ++i) {
      if (axis != kMcAllAxes && i != axis) continue;
      mc->axis[i].joy_on = 1;
      // The joystick can now move the axis without the driver's knowledge, so the last known
      // position no longer holds.
      mc->axis[i].pos_counts = kMcUnknownCounts;
    }
    if (axis == kMcAllAxes) mc->joystick_bits = pmac_joystick_local::kAllJoysticks;
    else mc->joystick_bits |= uint8_t(1u << axis);
    (void)mc_driver_table.fkey_label(mc, pmac_joystick_local::current_label());
  }
  if (err) tb_printf("mc_enable_joy() failed - %s\n", tb_err_name(err));
  return err;
}

// The counterpart of mc_enable_joy_pmac. Switching off one axis leaves the pendant's text alone;
// switching off all of them replaces it with the host control text.
int mc_disable_joy_pmac(mcInfo* mc, int axis) {
  int err = mc_check_state(mc);
  if (!err && (axis < 0 || axis > kMcAllAxes)) err = ERR_MC_INVALID_AXIS;
  if (!err && axis != kMcAllAxes && !mc->axis[axis].joy_on) {
    mc->joystick_bits &= uint8_t(~(1u << axis));
    return 0;
  }
  if (!err && axis != kMcAllAxes && !pmac_joystick_local::has_motor(mc->axis[axis])) err = ERR_MC_AXIS_INACTIVE;
  // An `on` mask of 0 with the motor's bit in the change mask means off. For all axes the change
  // mask is -1, so each motor is switched off.
  if (!err) err = pmac_joystick_local::request_joysticks(mc, 0, axis == kMcAllAxes ? -1 : pmac_joystick_local::motor_bit(mc->axis[axis]), true);
  if (!err && axis != kMcAllAxes) {
    mcAxis& a = mc->axis[axis];
    int32_t state = 0;
    err = mc_pmac_get_motor_var_long(mc, pmac_joystick_local::kMotJoystick, a.motor_num, &state);
    if (err) {
      tb_printf("mc_disble_joy() failed getting joystick state for %c - %s\n", a.label, tb_err_name(err));
      state = 0;
    }
    if (!pmac_joystick_local::joystick_off(state)) {
      tb_printf("Axis %c failed to disable joystick\n", a.label);
      err = ERR_MC_JOYSTICK_ENABLE;
    } else {
      a.joy_on = 0;
      mc->joystick_bits &= uint8_t(~(1u << axis));
    }
  } else if (!err) {
    int first = 0;
    for (const mcAxis& a : mc->axis) {
      // Axes that are inactive or have no motor are not verified, though their joy_on is cleared
      // with the rest below.
      if (!a.active || !pmac_joystick_local::has_motor(a)) continue;
      int32_t state = 0;
      int e = mc_pmac_get_motor_var_long(mc, pmac_joystick_local::kMotJoystick, a.motor_num, &state);
      if (e) {
        tb_printf("mc_disable_joy() failed getting joystick state for %c - %s\n", a.label, tb_err_name(e));
      } else if (!pmac_joystick_local::joystick_off(state)) {
        tb_printf("Axis %c failed to disable joystick\n", a.label);
        e = ERR_MC_JOYSTICK_ENABLE;
      }
      // As when enabling, each failure is logged and the first one returned.
      if (e && !first) first = e;
    }
    err = first;
    if (!err) {
      for (mcAxis& a : mc->axis) a.joy_on = 0;
      mc->joystick_bits = 0;
      (void)mc_driver_table.fkey_label(mc, pmac_joystick_local::kHostControl);
    }
  }
  if (err) tb_printf("mc_disable_joy() failed - %s\n", tb_err_name(err));
  return err;
}

// Collects motors with MC_QUEUE_ENABLE and MC_QUEUE_DISABLE, then switches them in one request
// with MC_QUEUE_EXECUTE. `axis` matters to the first two alone. The records' joy_on and
// joystick_bits are not touched here.
int mc_queue_joystick_pmac(mcInfo* mc, int axis, int request) {
  int err = mc_check_state(mc);
  if (!err && request < 0) err = ERR_PARAM_OUT_OF_RANGE;
  if (!err && (request == MC_QUEUE_ENABLE || request == MC_QUEUE_DISABLE)) {
    // Unlike the direct calls, the queue takes single axes and refuses kMcAllAxes. An axis without
    // a motor is accepted but adds nothing.
    if (axis < 0 || axis >= kMcAllAxes) {
      err = ERR_MC_INVALID_AXIS;
    } else if (pmac_joystick_local::has_motor(mc->axis[axis])) {
      // From an empty queue, disabling motor 1 and enabling motor 3 gives change 0x05 and enable
      // 0x04.
      const auto bit = uint32_t(pmac_joystick_local::motor_bit(mc->axis[axis]));
      pmac_joystick_local::g_queue.change |= bit;
      if (request == MC_QUEUE_ENABLE) pmac_joystick_local::g_queue.enable |= bit;
    }
  } else if (!err && request == MC_QUEUE_EXECUTE) {
    // Nothing was queued, so the controller is not troubled and the call succeeds.
    if (pmac_joystick_local::g_queue.change == 0) {
      pmac_joystick_local::g_queue = pmac_joystick_local::Queue{};
      return 0;
    }
    // A copy is needed because the queue is emptied before the request, while the checks below
    // still need the masks.
    const pmac_joystick_local::Queue q = pmac_joystick_local::g_queue;
    pmac_joystick_local::g_queue = pmac_joystick_local::Queue{};  // carried out or failed, the queue is spent
    // The error code is neither cleared nor read for a queued request; success is judged by the
    // motor states that follow.
    err = pmac_joystick_local::request_joysticks(mc, int32_t(q.enable), int32_t(q.change), false);
    for (int motor = 1; motor <= 8 && !err; ++motor) {
      const uint32_t bit = 1u << (motor - 1);
      // Motors outside the change mask may be in either state and are not read. With change 0x05
      // and enable 0x04, motor 1 must read 0 or 1 and motor 3 must read 2 or 3.
      if (!(q.change & bit)) continue;
      const mcAxis* a = pmac_joystick_local::axis_of_motor(mc, motor);
      int32_t state = 0;
      err = mc_pmac_get_motor_var_long(mc, pmac_joystick_local::kMotJoystick, motor, &state);
      if (err) {
        if (a) tb_printf("mc_queue_joystick() failed getting joystick state for %c - %s\n", a->label, tb_err_name(err));
        else tb_printf("mc_queue_joystick() failed getting joystick state for motor #%d - %s\n", motor, tb_err_name(err));
        break;
      }
      const bool on = q.enable & bit;
      if (on ? pmac_joystick_local::joystick_on(state) : pmac_joystick_local::joystick_off(state)) continue;
      const char* what = on ? "enable" : "disable";
      if (a) tb_printf("Axis %c failed to %s joystick\n", a->label, what);
      else tb_printf("Motor #%d failed to %s joystick\n", motor, what);
      err = ERR_MC_JOYSTICK_ENABLE;
    }
  } else if (!err && request == MC_QUEUE_CLEAR) {
    pmac_joystick_local::g_queue = pmac_joystick_local::Queue{};
  } else if (!err) {
    err = ERR_PARAM_OUT_OF_RANGE;
  }
  if (err) tb_printf("mc_queue_joystick_pmac() failed - %s\n", tb_err_name(err));
  return err;
}

namespace pmac_joystick_local {

// The homing poll until every motor of the mask has finished (P22), or its end by abort, kill
// switch or time.
int poll_homing(mcInfo* mc, int32_t mask, int limit) {
  // The abort and the controller's error are looked at before `done` is judged, so either of them
  // wins over a homing that finished in the same round.
  for (int i = 1;; ++i) {
    int32_t done = 255;
    if (int err = mc_pmac_get_general_var_long(mc, kGenHomeDone, &done)) return err;
    if (tb_check_abort(nullptr)) {
      (void)mc_stop_pmac(mc, kMcAllAxes);
      // Gives the stop a quarter of a second before control returns to the caller.
      mc_sleep_ms(250);
      return ERR_TIDEBASE_ABORTED;
    }
    int16_t ctrl = 0;
    if (int err = mc_get_error_pmac(mc, kMcController, &ctrl)) return err;
    if (ctrl == MC_CTRL_KILL_SWITCH) return ERR_MC_KILL_SWITCH;
    mc_sleep_ms(500);
    // Other motors' bits are ignored: with mask 0x05, a value of 0x07 is finished and 0x04 is not.
    // An empty mask is finished after the first round.
    if ((done & mask) == mask) return 0;
    if (i >= limit) {
      (void)mc_stop_pmac(mc, kMcAllAxes);
      mc_sleep_ms(250);
      return ERR_MC_CANT_FIND_HOME;
    }
  }
}

// The motors homed successfully (P23), checked three times, the last motor by motor.
int check_homed(mcInfo* mc, int32_t mask) {
  // An incomplete first answer is read again at once, and if it is still incomplete each motor's
  // own home-complete variable decides.
  int32_t ok = 0;
  if (int err = mc_pmac_get_general_var_long(mc, kGenHomeOk, &ok)) return err;
  if ((ok & mask) == mask) return 0;
  tb_printf("mc_find_home_pmac after try #1: find_home_bits 0x%08X, home_ok_bits 0x%08X\n", unsigned(mask),
            unsigned(ok));
  if (int err = mc_pmac_get_general_var_long(mc, kGenHomeOk, &ok)) return err;
  if ((ok & mask) == mask) return 0;
  tb_printf("mc_find_home_pmac after try #2: find_home_bits 0x%08X, home_ok_bits 0x%08X\n", unsigned(mask),
            unsigned(ok));
  // Sized for all axes, as both calls below are made with kMcAllAxes. The texts serve the log, yet
  // a failed read here ends the check as a failed homing.
  int16_t status[kMcAxes] = {}, error[kMcAxes] = {};
  if (mc_get_status_pmac(mc, kMcAllAxes, status)) {
    tb_printf("mc_find_home_pmac failed to get the status of the motors\n");
    return ERR_MC_CANT_FIND_HOME;
  }
  if (mc_get_error_pmac(mc, kMcAllAxes, error)) {
    tb_printf("mc_find_home_pmac failed to get the error of the motors\n");
    return ERR_MC_CANT_FIND_HOME;
  }
  for (int i = 0; i < kMcAxes; ++i)
    if (has_motor(mc->axis[i]) && (mask & motor_bit(mc->axis[i])))
      tb_printf("\tAxis %c status: %s\n", mc->axis[i].label, mc_status_text(status[i], error[i]));
  // Bit k stands for motor k + 1. With mask 0x05 and ok 0x01, motors 1 and 3 are both read, and a
  // nonzero value from motor 3 raises ok to 0x05, which passes.
  for (int k = 0; k < 8; ++k) {
    if (!(mask >> k & 1)) continue;
    int32_t v = 0;
    if (int err = mc_pmac_get_motor_var_long(mc, kMotHomeComplete, k + 1, &v)) return err;
    // A zero is read once more before it counts; the second value then stands.
    if (v == 0 && mc_pmac_get_motor_var_long(mc, kMotHomeComplete, k + 1, &v) != 0) return ERR_MC_CANT_FIND_HOME;
    if (v) ok |= 1 << k;
  }
  tb_printf("mc_find_home_pmac after try #3: find_home_bits 0x%08X, home_ok_bits 0x%08X\n", unsigned(mask),
            unsigned(ok));
  if ((ok & mask) == mask) return 0;
  tb_printf("mc_find_home_pmac failed: find_home_bits 0x%08X, home_ok_bits 0x%08X\n", unsigned(mask), unsigned(ok));
  return ERR_MC_CANT_FIND_HOME;
}

}  // namespace pmac_joystick_local

// The joysticks of the listed motors are switched off through the queue, the homing is started and
// polled, and success is confirmed before any axis is marked homed. The joysticks are handled
// last, on failure too, and an error from that step is returned only if there was none before.
int mc_home_multiple_axes_pmac(mcInfo* mc, const uint16_t* axes, int count, uint32_t) {
  int err = mc_check_state(mc);
  int limit = pmac_joystick_local::kHomePolls;
  int32_t mask = 0;
  bool queued[kMcAxes] = {}, any_queued = false, restore = false;
  mcKeptZero kept[kMcAxes];
  for (int e = 0; e < count && !err; ++e) {
    const int axis = axes[e];
    if (axis > 7) continue;
    mcAxis& a = mc->axis[axis];
    if (!a.active || !pmac_joystick_local::has_motor(a)) {
      err = ERR_MC_AXIS_INACTIVE;
      break;
    }
    // Marked before the queue call, so that a failure at any later point still leads to the
    // clean-up at the end.
    queued[axis] = any_queued = true;
    if ((err = mc_queue_joystick_pmac(mc, axis, MC_QUEUE_DISABLE))) {
      tb_printf("mc_home_multiple_axes_pmac: error queuing joysticks, axis %d\n", axis);
      break;
    }
    // Kept before the homing starts and given back after it has succeeded.
    if ((err = mc_keep_home_zero(mc, axis, &kept[axis]))) break;
    mask |= pmac_joystick_local::motor_bit(a);
    // Cleared before the motors move, so an axis whose homing fails or is aborted is left as not
    // homed.
    a.homed = 0;
    // One focus axis in the list is enough to give the whole group the longer limit.
    if (axis == mc->z_axis) limit = pmac_joystick_local::kFocusHomePolls;
  }
  if (!err && any_queued) {
    // The axis argument has no meaning when executing. `restore` records that the joysticks really
    // were switched off and have to be switched on again.
    err = mc_queue_joystick_pmac(mc, 0, MC_QUEUE_EXECUTE);
    if (err) tb_printf("mc_home_multiple_axes_pmac: error executing queue_joystick\n");
    else restore = true;
  }
  if (!err) {
    err = mc_pmac_put_general_var_long(mc, pmac_joystick_local::kGenHomeMask, mask);
    // Started without waiting for the end, because poll_homing must be able to react to an abort
    // or the kill switch meanwhile.
    if (!err) err = mc_pmac_run_action(mc, pmac_joystick_local::kActionHome, 1, false, pmac_joystick_local::kTimeoutMs);
  }
  if (!err) err = pmac_joystick_local::poll_homing(mc, mask, limit);
  if (!err) err = pmac_joystick_local::check_homed(mc, mask);
  // Reached with the homing confirmed; the first home zero that cannot be restored ends the loop.
  for (int e = 0; e < count && !err; ++e) {
    const int axis = axes[e];
    if (axis > 7) continue;
    mc->axis[axis].homed = 1;
    if (mc->axis[axis].home_type == 5) (void)mc_free_axis_luts(mc, axis);
    err = mc_restore_home_zero(mc, axis, kept[axis]);
  }
  // The joysticks go back to the stage, except after a kill switch.
  if (restore && err != ERR_MC_KILL_SWITCH) {
    for (int e = 0; e < count; ++e) {
      const int axis = axes[e];
      if (axis > 7 || !queued[axis]) continue;
      if (int q = mc_queue_joystick_pmac(mc, axis, MC_QUEUE_ENABLE)) {
        tb_printf("mc_home_multiple_axes_pmac: error queuing joysticks, axis %d\n", axis);
        if (!err) err = q;
      }
    }
    if (int q = mc_driver_table.queue_joystick(mc, 0, MC_QUEUE_EXECUTE)) {
      tb_printf("mc_home_multiple_axes_pmac: error executing queue_joystick\n");
      if (!err) err = q;
    }
  } else if (any_queued && !restore) {
    // Requests were queued but not carried out. If the second of two axes is inactive, the first
    // one's request is still waiting and would otherwise go out with the next execution.
    if (int q = mc_driver_table.queue_joystick(mc, 0, MC_QUEUE_CLEAR)) {
      tb_printf("mc_push_joystick() failed clearing joystick queue - %s\n", tb_err_name(q));
      if (!err) err = q;
    }
  }
  if (err) tb_printf("mc_home_multiple_axes_pmac() failed - %s\n", tb_err_name(err));
  return err;
}

// Homing of the focus axis alone, through the driver table, so whichever operation is bound there
// does the work.
int mc_z_home_pmac(mcInfo* mc, uint32_t) {
  const uint16_t list[1] = {mc->z_axis};
  const int err = mc_driver_table.home_multiple_axes(mc, list, 1, 0);
  if (err) tb_printf("mc_z_home_pmac failed: %s\n", tb_err_name(err));
  return err;
}

int mc_find_home_pmac(mcInfo* mc, int axis) {
  const uint16_t list[1] = {uint16_t(axis)};
  const int err = mc_driver_table.home_multiple_axes(mc, list, 1, 0);
  if (err) tb_printf("mc_find_home_pmac failed: %s\n", tb_err_name(err));
  return err;
}
