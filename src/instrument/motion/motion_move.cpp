// Moves and waits: the core multi-axis move with held start and backlash take-up, the absolute
// moves of one axis or a pair, the relative adjustments, the velocity setting and the waits.
#include <cmath>

#include "core/errors.h"
#include "core/hooks.h"
#include "instrument/motion/drivers/ccl_amplifier.h"
#include "instrument/motion/motion.h"

namespace {

// Carries out absolute and relative stage moves, sets velocities and waits until axes stop. Most
// public moves check their axes, let WaitRule quiet the joystick and position reports, select the
// axis mode, command the driver and leave through WaitRule::end. Single-axis and XY absolute moves
// run through mc_points, while the relative adjustments and the roll and pitch move call the
// driver themselves. Waiting ends in mc_wait_for_stop, which polls the moved flag and status of
// each covered axis. A coordinate counts as missing unless it is below kMcNoValue, so a NaN is
// missing too.
bool given(double v) { return v < kMcNoValue; }

// The wait rule: with wait the joystick and report states are saved, switched off and given back
// on every path; without it both are switched off through the driver and left so.
class WaitRule {
 public:
  WaitRule(mcInfo* mc, bool wait) : mc_(mc), wait_(wait) {}
  int begin() {
    if (!wait_) {
      // Both calls are made even if the first fails, and the first error is the one returned.
      int err = mc_driver_table.disable_joy(mc_, kMcAllAxes);
      const int rerr = mc_driver_table.disable_pos_report(mc_);
      return err ? err : rerr;
    }
    int err = mc_push_joystick(mc_, 0);
    // Each flag records a push that succeeded. If the report push fails, joy_ is still true, so
    // end gives back the joystick alone.
    joy_ = !err;
    if (!err) err = mc_push_pos_report(mc_, false);
    report_ = joy_ && !err;
    return err;
  }
  // Restores what begin saved; the first error of the operation wins.
  int end(int err) {
    // Popped in the reverse order of begin. Without wait neither flag is set, and end just hands
    // the error back.
    if (report_) {
      const int e = mc_pop_pos_report(mc_);
      if (!err) err = e;
    }
    if (joy_) {
      const int e = mc_pop_joystick(mc_);
      if (!err) err = e;
    }
    // Clearing the flags makes a second call to end harmless to the saved states: nothing is
    // popped twice.
    report_ = joy_ = false;
    return err;
  }
  bool waits() const { return wait_; }

 private:
  mcInfo* mc_;
  bool wait_;
  bool joy_ = false, report_ = false;
};

// The driver is called only when the mode differs, so repeated moves in the same mode cost no
// extra command.
int set_absolute(mcInfo* mc, int axis) {
  return mc->axis[axis].mode == 1 ? 0 : mc_driver_table.set_mode(mc, axis, 1);
}
int set_relative(mcInfo* mc, int axis) {
  return mc->axis[axis].mode == 0 ? 0 : mc_driver_table.set_mode(mc, axis, 0);
}

// Validates one coordinate and, in absolute mode, rewrites it in place from user to stage
// position. The array given to mc_points therefore comes back shifted, and passing the same array
// again would add the offsets twice.
int check_point(mcInfo* mc, int i, float& coord) {
  const mcAxis& a = mc->axis[i];
  if (!a.active) {
    tb_printf("mc_points: axis %d (%c) is inactive\n", i, a.label);
    return ERR_MC_AXIS_INACTIVE;
  }
  if (a.joy_on) {
    tb_printf("mc_points: joystick is ON on axis %d (%c)\n", i, a.label);
    return ERR_MC_MISC;
  }
  // In any mode but absolute the value is a distance: it needs no home or travel range, and no
  // offset is added.
  if (a.mode != 1) return 0;
  if (!a.homed) {
    tb_printf("mc_points: no home on axis %d (%c)\n", i, a.label);
    return ERR_MC_NO_HOME;
  }
  if (!mc_coord_in_range(mc, i, coord)) {
    tb_printf("mc_points: axis %d (%c) coord=%g out of range [%g,%g]\n", i, a.label, double(coord),
              double(a.travel_min), double(a.travel_max));
    return ERR_MC_RANGE;
  }
  // The range test above sees the caller's coordinate, before the offsets. With travel_zero 0.25
  // and user_zero 0.5, a coordinate of 1.5 becomes 2.25 for the driver.
  coord = coord + a.travel_zero + a.user_zero;
  return 0;
}

double backlash_inches(const mcAxis& a) { return double(a.backlash) * kMcMicronsToInches; }

// Same strict sign: the take-up of a relative adjustment.
double take_up(double delta, double backlash) {
  return (delta > 0 && backlash > 0) || (delta < 0 && backlash < 0) ? backlash : 0.0;
}

// An axis-index check shared by the named moves and waits.
int check_named(const mcInfo* mc, uint16_t axis) {
  if (axis >= kMcAxes) return ERR_MC_INVALID_AXIS;
  return mc->axis[axis].active ? 0 : ERR_MC_AXIS_INACTIVE;
}

// Switches to absolute mode, moves through mc_points and with wait waits for each moved axis.
int move_abs(mcInfo* mc, WaitRule& rule, const int* axes, const float* values, int n) {
  // Axes left at kMcNoValue are ignored by mc_points, so only those named here can move.
  float coords[kMcAxes];
  for (float& c : coords) c = kMcNoValue;
  int err = 0;
  for (int k = 0; k < n && !err; ++k)
    if (given(values[k])) {
      err = set_absolute(mc, axes[k]);
      coords[axes[k]] = values[k];
    }
  if (!err) err = n == 1 ? mc_point(mc, axes[0], coords[axes[0]])
                         : mc_coordinate(mc, axes[0], axes[1], coords[axes[0]], coords[axes[1]]);
  if (!err && rule.waits()) {
    // One poll interval passes between the command and the first status read. An axis without a
    // value was not commanded and is not waited for.
    mc_sleep_ms(mc->poll_ms);
    for (int k = 0; k < n && !err; ++k)
      if (given(values[k])) err = mc_wait_for_stop(mc, axes[k]);
  }
  return err;
}

int finish(int err, const char* op) {
  if (err) tb_printf("%s failed: %s\n", op, tb_err_name(err));
  return err;
}

}  // namespace

// Every given coordinate is checked before the driver is touched, so one bad axis stops the whole
// move. The moves are then issued under a hold and released together. Axes with backlash overshoot
// first and are brought back in a second step.
int mc_points(mcInfo* mc, float coords[kMcAxes]) {
  int err = 0;
  for (int i = 0; i < kMcAxes && !err; ++i)
    if (given(coords[i])) err = check_point(mc, i, coords[i]);
  bool held = false, due = false;
  if (!err) {
    err = mc_driver_table.delay_motion(mc, 1);
    // True only between a successful hold and the request to release it; an error in that span
    // makes the end of the function cancel the queued motion.
    held = !err;
  }
  for (int i = 0; i < kMcAxes && !err; ++i) {
    if (!given(coords[i])) continue;
    const double b = backlash_inches(mc->axis[i]);
    due = due || b != 0;
    // With a backlash b of 0.001 inch, an absolute target of 2.0 is first sent as 2.001, and a
    // relative 0.5 as 0.501.
    err = mc_driver_table.move(mc, i, float(double(coords[i]) + b));
  }
  if (!err) {
    err = mc_driver_table.delay_motion(mc, 0);
    held = false;
    if (!err) mc_sleep_ms(mc->poll_ms);
  }
  if (!err && due) {
    // The take-up is not held: each axis is waited for and sent back in turn. In absolute mode it
    // returns to the target itself, 2.0 in the example above; in relative mode it moves by -0.001,
    // leaving a net 0.5. The final leg is not waited for here, so a caller that needs rest must
    // wait itself.
    for (int i = 0; i < kMcAxes && !err; ++i) {
      const double b = backlash_inches(mc->axis[i]);
      if (!given(coords[i]) || b == 0) continue;
      err = mc_wait_for_stop(mc, i);
      if (!err) err = mc_driver_table.move(mc, i, mc->axis[i].mode == 1 ? coords[i] : float(-b));
    }
    if (!err) mc_sleep_ms(mc->poll_ms);
  }
  if (err) {
    tb_printf("mc_points: %s\n", tb_err_name(err));
    if (held) (void)mc_driver_table.cancel_delayed_motion(mc);
  }
  return err;
}

int mc_point(mcInfo* mc, int axis, float coord) {
  int err = 0;
  if (!mc_axis_in_range(axis)) {
    err = ERR_MC_INVALID_AXIS;
  } else {
    // A local array is used, so the offsets added by mc_points never reach the caller's value.
    float coords[kMcAxes];
    for (float& c : coords) c = kMcNoValue;
    coords[axis] = coord;
    err = mc_points(mc, coords);
  }
  if (err) tb_printf("mc_point() failed - %s\n", tb_err_name(err));
  return err;
}

int mc_coordinate(mcInfo* mc, int axis1, int axis2, float coord1, float coord2) {
  int err = 0;
  if (!mc_axis_in_range(axis1)) {
    tb_printf("mc_coordinate: axis1=%d does not exist\n", axis1);
    err = ERR_MC_INVALID_AXIS;
  } else if (!mc_axis_in_range(axis2)) {
    tb_printf("mc_coordinate: axis2=%d does not exist\n", axis2);
    err = ERR_MC_INVALID_AXIS;
  } else {
    float coords[kMcAxes];
    for (float& c : coords) c = kMcNoValue;
    // If both arguments name the same axis, the second coordinate overwrites the first.
    coords[axis1] = coord1;
    coords[axis2] = coord2;
    err = mc_points(mc, coords);
  }
  if (err) tb_printf("mc_coordinate() failed - %s\n", tb_err_name(err));
  return err;
}

int mc_move_axis_abs(mcInfo* mc, int axis, int units, double position, bool wait) {
  int err = mc_axis_in_range(axis) ? 0 : ERR_MC_INVALID_AXIS;
  // Negative units mean that position is in counts, which can be converted only on a homed axis.
  // This is settled before WaitRule begins, so a refusal leaves the joystick and reports
  // untouched.
  if (!err && units < 0) {
    if (!mc->axis[axis].homed) err = ERR_MC_NO_HOME;
    else position = mc_counts_to_units(mc, axis, int32_t(position));
  }
  if (err) return finish(err, "mc_move_axis_abs");
  WaitRule rule(mc, wait);
  err = rule.begin();
  if (!err) {
    const int axes[1] = {axis};
    const float values[1] = {given(position) ? float(position) : kMcNoValue};
    err = move_abs(mc, rule, axes, values, 1);
  }
  return finish(rule.end(err), "mc_move_axis_abs");
}

namespace {

// The absolute move of one named axis (Z or T).
int move_named_abs(mcInfo* mc, uint16_t axis, double value, bool wait, const char* op) {
  int err = check_named(mc, axis);
  if (err) return finish(err, op);
  WaitRule rule(mc, wait);
  err = rule.begin();
  if (!err) {
    const int axes[1] = {axis};
    const float values[1] = {given(value) ? float(value) : kMcNoValue};
    err = move_abs(mc, rule, axes, values, 1);
  }
  return finish(rule.end(err), op);
}

// Checks a pair of named axes: each given coordinate needs a present, active axis; both missing
// is refused with the operation's own line.
int check_pair(const mcInfo* mc, uint16_t a1, uint16_t a2, double v1, double v2, const char* missing) {
  // With one value missing, only the axis of the other is checked, so a stage with a single axis
  // of the pair can still be moved.
  if (!given(v1) && !given(v2)) {
    tb_printf("%s", missing);
    return ERR_PARAM_OUT_OF_RANGE;
  }
  if (given(v1))
    if (int err = check_named(mc, a1)) return err;
  if (given(v2))
    if (int err = check_named(mc, a2)) return err;
  return 0;
}

}  // namespace

int mc_move_xy_abs(mcInfo* mc, double x, double y, bool wait) {
  const char* op = "mc_move_xy_abs";
  int err = check_pair(mc, mc->x_axis, mc->y_axis, x, y,
                       "mc_move_xy_abs: X and Y position values are invalid\n");
  if (err) return finish(err, op);
  WaitRule rule(mc, wait);
  err = rule.begin();
  if (!err) {
    // A missing coordinate leaves its axis alone, which may then not exist at all.
    if (given(x) && given(y)) {
      // Both values go through one mc_points call, so the two axes start on the same release.
      const int axes[2] = {mc->x_axis, mc->y_axis};
      const float values[2] = {float(x), float(y)};
      err = move_abs(mc, rule, axes, values, 2);
    } else {
      const int axes[1] = {given(x) ? mc->x_axis : mc->y_axis};
      const float values[1] = {float(given(x) ? x : y)};
      err = move_abs(mc, rule, axes, values, 1);
    }
  }
  return finish(rule.end(err), op);
}

int mc_move_z_abs(mcInfo* mc, double z, bool wait) { return move_named_abs(mc, mc->z_axis, z, wait, "mc_move_z_abs"); }
int mc_move_t_abs(mcInfo* mc, double t, bool wait) { return move_named_abs(mc, mc->t_axis, t, wait, "mc_move_t_abs"); }

int mc_move_rp_abs(mcInfo* mc, double roll, double pitch, bool wait) {
  const char* op = "mc_move_rp_abs";
  int err = check_pair(mc, mc->r_axis, mc->p_axis, roll, pitch,
                       "mc_move_rp_abs: Roll and Pitch position values are invalid\n");
  if (err) return finish(err, op);
  WaitRule rule(mc, wait);
  err = rule.begin();
  const struct {
    uint16_t axis;
    double value;
  } pair[2] = {{mc->r_axis, roll}, {mc->p_axis, pitch}};
  // The mode is switched before the hold begins, so that only the moves themselves are issued
  // while motion is held.
  for (const auto& p : pair)
    if (!err && given(p.value)) err = set_absolute(mc, p.axis);
  bool held = false;
  if (!err) {
    err = mc_driver_table.delay_motion(mc, 1);
    held = !err;
  }
  for (const auto& p : pair) {
    if (err || !given(p.value)) continue;
    const mcAxis& a = mc->axis[p.axis];
    // The offsets are added here because this move does not pass through mc_points; the positions
    // go to the driver as single moves with no backlash step.
    err = mc_driver_table.move(mc, p.axis, float(p.value + a.travel_zero + a.user_zero));
  }
  if (!err) {
    err = mc_driver_table.delay_motion(mc, 0);
    held = false;
  }
  // An error before the release leaves the first axis possibly queued; cancelling keeps it from
  // starting later on its own.
  if (err && held) (void)mc_driver_table.cancel_delayed_motion(mc);
  if (!err && wait) {
    mc_sleep_ms(mc->poll_ms);
    for (const auto& p : pair)
      if (!err && given(p.value)) err = mc_wait_for_stop(mc, p.axis);
  }
  return finish(rule.end(err), op);
}

int mc_adjust_axis(mcInfo* mc, int axis, double delta, double backlash, bool wait) {
  if (!mc_axis_in_range(axis)) return ERR_MC_INVALID_AXIS;
  if (!mc->axis[axis].active) return ERR_MC_AXIS_INACTIVE;
  // Returns before WaitRule begins, so a zero adjustment changes neither the joystick nor the axis
  // mode.
  if (delta == 0) return 0;
  WaitRule rule(mc, wait);
  int err = rule.begin();
  if (!err) err = set_relative(mc, axis);
  const double b = take_up(delta, backlash);
  // For a delta of 0.010 and a backlash of 0.002 the axis moves 0.012 and then -0.002, a net
  // 0.010. For a delta of -0.010 with the same backlash the signs differ, b is 0 and there is a
  // single move.
  if (!err) err = mc_driver_table.move(mc, axis, float(delta + b));
  // The first leg is waited for even when the caller does not wait, because the return leg must
  // not be sent while it is still running. Without wait the function then returns with the last
  // leg under way.
  if (!err && (b != 0 || wait)) {
    mc_sleep_ms(mc->poll_ms);
    err = mc_wait_for_stop(mc, axis);
  }
  if (!err && b != 0) {
    err = mc_driver_table.move(mc, axis, float(-b));
    if (!err && wait) {
      mc_sleep_ms(mc->poll_ms);
      err = mc_wait_for_stop(mc, axis);
    }
  }
  return rule.end(err);
}

int mc_adjust_roll(mcInfo* mc, double delta, double backlash, bool wait) {
  return finish(mc_adjust_axis(mc, mc->r_axis, delta, backlash, wait), "mc_adjust_roll");
}
int mc_adjust_pitch(mcInfo* mc, double delta, double backlash, bool wait) {
  return finish(mc_adjust_axis(mc, mc->p_axis, delta, backlash, wait), "mc_adjust_pitch");
}

int mc_adjust_tilt(mcInfo* mc, double roll_delta, double pitch_delta, double roll_backlash,
                   double pitch_backlash, bool wait) {
  struct Part {
    uint16_t axis;
    double delta, backlash, b;
    bool on;
  } parts[2] = {{mc->r_axis, roll_delta, roll_backlash, 0, false},
                {mc->p_axis, pitch_delta, pitch_backlash, 0, false}};
  int err = mc_check_state(mc);
  for (Part& p : parts) {
    // A missing or zero delta switches the part off, and its axis then need not exist or be
    // active.
    p.on = given(p.delta) && p.delta != 0;
    if (!err && p.on) err = check_named(mc, p.axis);
  }
  if (err) return finish(err, "mc_adjust_tilt");
  WaitRule rule(mc, wait);
  err = rule.begin();
  bool held = false;
  // Once an error is set this does nothing, so held stays true if a move failed under the hold,
  // and the cancel near the end is sent. A release that was attempted clears held whether or not
  // it succeeded.
  auto hold = [&](int on) {
    if (err) return;
    err = mc_driver_table.delay_motion(mc, on);
    held = on && !err;
  };
  hold(1);
  for (Part& p : parts) {
    if (err || !p.on) continue;
    err = set_relative(mc, p.axis);
    p.b = take_up(p.delta, p.backlash);
    if (!err) err = mc_driver_table.move(mc, p.axis, float(p.delta + p.b));
  }
  hold(0);
  if (!err) mc_sleep_ms(mc->poll_ms);
  // An axis that has to come back is waited for regardless of wait; one without take-up is waited
  // for only on request.
  for (const Part& p : parts)
    if (!err && p.on && (p.b != 0 || wait)) err = mc_wait_for_stop(mc, p.axis);
  const bool any_take_up = parts[0].b != 0 || parts[1].b != 0;
  if (any_take_up) {
    // The return legs get a hold of their own, so that both axes start back together. After an
    // earlier error every step in this block is skipped.
    hold(1);
    for (const Part& p : parts)
      if (!err && p.on && p.b != 0) err = mc_driver_table.move(mc, p.axis, float(-p.b));
    hold(0);
    if (!err) mc_sleep_ms(mc->poll_ms);
    for (const Part& p : parts)
      if (!err && wait && p.on && p.b != 0) err = mc_wait_for_stop(mc, p.axis);
  }
  if (err && held) (void)mc_driver_table.cancel_delayed_motion(mc);
  return finish(rule.end(err), "mc_adjust_tilt");
}

int mc_adjust_focus(mcInfo* mc, double micro_inches) {
  if (!given(micro_inches)) {
    tb_printf("mc_adjust_focus: Z delta value is invalid\n");
    return ERR_PARAM_OUT_OF_RANGE;
  }
  const uint16_t z = mc->z_axis;
  if (z >= kMcAxes) return ERR_MC_INVALID_AXIS;
  if (!mc->axis[z].active) return ERR_MC_AXIS_INACTIVE;
  if (micro_inches == 0) return 0;
  // This move always waits, so the joystick and report states are restored before it returns.
  WaitRule rule(mc, true);
  int err = rule.begin();
  if (!err) err = set_relative(mc, z);
  // Micro-inches become inches: a request of 250 is sent as 0.00025.
  if (!err) err = mc_driver_table.move(mc, z, float(micro_inches * 1e-6));
  if (!err) {
    mc_sleep_ms(mc->poll_ms);
    err = mc_wait_for_stop(mc, z);
  }
  return finish(rule.end(err), "mc_adjust_focus");
}

int mc_set_lin_velocity(mcInfo* mc, int axis, float velocity, float* actual) {
  // Cleared first, so a caller sees 0 on every failure.
  if (actual) *actual = 0;
  int err = mc_check_state(mc);
  if (!err && !mc_axis_in_range(axis)) err = ERR_MC_INVALID_AXIS;
  if (!err) {
    const mcAxis& a = mc->axis[axis];
    // Register units per unit of velocity. With pitch 1, steps 200, microstep 125 and mult 10 the
    // product is 250000, and 250000 * 32768 / 8000000 gives 1024.
    const double factor = double(a.pitch) * a.steps * a.microstep * a.mult * 32768.0 / 8000000.0;
    // The 0.5 rounds a positive request to the nearest register. With a factor of 1024, a velocity
    // of 0.1 gives 102.9 and register 102, and actual reports 102 / 1024, about 0.0996, rather
    // than the request.
    const double scaled = factor * velocity + 0.5;
    // Taken as its low 16 bits; a request no integer holds is the fastest register.
    const auto reg = std::fabs(scaled) < 9.2e18 ? uint16_t(uint32_t(int64_t(scaled))) : uint16_t(0xFFFF);
    err = mc_driver_table.set_velocity(mc, axis, reg);
    if (!err && actual) *actual = float(reg / factor);
  }
  if (err) tb_printf("mc_set_lin_velocity() failed - %s\n", tb_err_name(err));
  return err;
}

namespace {

// One covered axis that is not seen moving or stopped: the error it reports ends the wait.
int axis_fault(mcInfo* mc, int axis, int16_t status) {
  int16_t error = 0;
  if (int err = mc_driver_table.get_error(mc, axis, &error)) return err;
  switch (error) {
    case MC_AXERR_AT_LIMIT: return ERR_MC_AXIS_AT_LIMIT;
    case MC_AXERR_Z_STOP: return ERR_MC_Z_AXIS_HIT_Z_STOP;
    case MC_AXERR_KILL: return ERR_MC_KILL_SWITCH;
    default: break;
  }
  tb_printf("mc_wait_for_stop: axis %d  err = %d\n", axis, error);
  tb_printf("status = %s\n", mc_status_text(status, error));
  uint8_t supports = 0, fault = 0;
  // The amplifier is asked only when the axis supports the external loop. If either query fails,
  // its error is dropped and the general error below is returned.
  if (mc_driver_table.get_supports_external_closed_loop(mc, axis, &supports) == 0 && supports &&
      mc_driver_table.get_external_closed_loop_amp_fault(mc, axis, &fault) == 0 && fault)
    return ERR_MC_CAN_AMPLIFIER_FAULT;
  return ERR_MC_MISC;
}

constexpr uint16_t kAmpFault = 1u << 3, kAmpTargetReached = 1u << 10;

// One poll of the covered axes: 1 while one still moves, 0 when all stopped, or an error < 0.
int poll_axes(mcInfo* mc, int first, int last, int* err, int64_t settle_start[kMcAxes]) {
  int16_t ctrl = 0, status[kMcAxes] = {};
  // The controller's own state is read before the axes, so a kill switch is reported as such and
  // not as a fault of some axis.
  if ((*err = mc_check_state(mc))) return 0;
  if ((*err = mc_driver_table.get_status(mc, kMcController, &ctrl))) return 0;
  if (ctrl == MC_CTRL_KILL_SWITCH) {
    *err = ERR_MC_KILL_SWITCH;
    return 0;
  }
  if ((*err = mc_driver_table.get_status(mc, kMcAllAxes, status))) return 0;
  bool moving = false;
  for (int i = first; i < last; ++i) {
    mcAxis& a = mc->axis[i];
    // Axes that are inactive, under the joystick or not marked as moved are passed over. Waiting
    // on an axis whose moved flag is clear therefore ends with success at the first poll.
    if (!a.active || a.joy_on || !a.moved) continue;
    if (status[i] == MC_STAT_MOVING) {
      moving = true;
    } else if (status[i] == MC_STAT_STOPPED) {
      uint8_t supports = 0;
      if ((*err = mc_driver_table.get_supports_external_closed_loop(mc, i, &supports))) return 0;
      // A CAN closed-loop amplifier behind a Nova controller has stopped when it reaches its
      // target or settles inside its window; every other axis when the controller says so.
      if (supports && mc_driver_table.controller_kind(mc) == MC_KIND_NOVA) {
        uint16_t amp = 0;
        uint32_t amp2 = 0;
        if ((*err = mc_ccl_get_amplifier_status(mc, i, &amp, &amp2))) return 0;
        // A fault outranks the target-reached bit: the axis's home flag is withdrawn through the
        // amplifier module and the wait ends.
        if (amp & kAmpFault) {
          (void)mc_ccl_set_home_ok(mc, i, 0);
          *err = ERR_MC_CAN_AMPLIFIER_FAULT;
          return 0;
        }
        uint8_t settled = (amp & kAmpTargetReached) ? 1 : 0;
        // The settle check runs only when the target bit is clear. It works on this axis's own
        // slot, which mc_wait_for_stop keeps from one poll to the next.
        if (!settled && (*err = mc_ccl_check_settled(mc, i, &settle_start[i], &settled))) return 0;
        if (!settled) {
          moving = true;
          continue;
        }
      }
      // Reached only once the axis has truly stopped; clearing the flag keeps later polls from
      // examining it again while other axes still move.
      a.moved = 0;
    } else {
      *err = axis_fault(mc, i, status[i]);
      return 0;
    }
  }
  return moving ? 1 : 0;
}

int wait_named(mcInfo* mc, uint16_t axis, const char* op) {
  int err = check_named(mc, axis);
  if (!err) err = mc_wait_for_stop(mc, axis);
  return finish(err, op);
}

}  // namespace

int mc_wait_for_stop(mcInfo* mc, int axis) {
  if (axis < 0 || axis > kMcAllAxes) return ERR_MC_INVALID_AXIS;
  // A single axis that is inactive or under the joystick is refused here, whereas a wait on all
  // axes simply skips such axes.
  if (axis < kMcAxes) {
    if (!mc->axis[axis].active) {
      tb_printf("mc_wait_for_stop: axis inactive\n");
      return ERR_MC_AXIS_INACTIVE;
    }
    if (mc->axis[axis].joy_on) {
      tb_printf("mc_wait_for_stop: joy on\n");
      return ERR_MC_MISC;
    }
  }
  const int first = axis == kMcAllAxes ? 0 : axis, last = axis == kMcAllAxes ? kMcAxes : axis + 1;
  // Lives as long as one wait, so each call starts its settling times afresh at 0.
  int64_t settle_start[kMcAxes] = {};
  for (;;) {
    int err = 0;
    const int moving = poll_axes(mc, first, last, &err, settle_start);
    if (err) return err;
    if (!moving) return 0;
    // Tested only after a poll that found motion, so a move that has already finished is not
    // reported as aborted. The stop goes to all axes, even when just one is being waited for.
    if (tb_check_abort(nullptr)) {
      (void)mc_driver_table.stop(mc, kMcAllAxes);
      mc_sleep_ms(kMcAbortSettleMs);
      return ERR_TIDEBASE_ABORTED;
    }
    mc_sleep_ms(mc->poll_ms);
  }
}

int mc_wait_xy(mcInfo* mc) {
  const char* op = "mc_wait_xy";
  const uint16_t x = mc->x_axis, y = mc->y_axis;
  int err = 0;
  // One of the two may be absent, but an axis that is present must be active.
  if (x >= kMcAxes && y >= kMcAxes) {
    tb_printf("mc_wait_xy: X or Y axes do not exist\n");
    err = ERR_MC_INVALID_AXIS;
  } else if (x < kMcAxes && !mc->axis[x].active) {
    tb_printf("mc_wait_xy: X axis is inactive\n");
    err = ERR_MC_AXIS_INACTIVE;
  } else if (y < kMcAxes && !mc->axis[y].active) {
    tb_printf("mc_wait_xy: Y axis is inactive\n");
    err = ERR_MC_AXIS_INACTIVE;
  }
  // The waits run one after the other while both axes move, so the total time is about that of the
  // slower axis.
  if (!err && x < kMcAxes) err = mc_wait_for_stop(mc, x);
  if (!err && y < kMcAxes) err = mc_wait_for_stop(mc, y);
  return finish(err, op);
}

int mc_wait_z(mcInfo* mc) { return wait_named(mc, mc->z_axis, "mc_wait_z"); }
int mc_wait_t(mcInfo* mc) { return wait_named(mc, mc->t_axis, "mc_wait_t"); }

// Unlike mc_wait_xy, this needs both axes present and active, and checks both before it waits for
// either.
int mc_wait_rp(mcInfo* mc) {
  int err = check_named(mc, mc->r_axis);
  if (!err) err = check_named(mc, mc->p_axis);
  if (!err) err = mc_wait_for_stop(mc, mc->r_axis);
  if (!err) err = mc_wait_for_stop(mc, mc->p_axis);
  return finish(err, "mc_wait_rp");
}
