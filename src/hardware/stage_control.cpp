/*
 * Ends a measurement by recording the focus, roll and pitch positions and, when asked, moving
 * those axes back to their zeros. The controller is first emptied of waiting events and checked,
 * then the joystick and position reports are held off during the readings and moves and given back
 * in reverse order. An error skips the later readings and moves but not the giving back, and the
 * first error kept is returned as a message number.
 */
#include "hardware/stage_control.h"

#include <cmath>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/system/serial_port.h"
#include "core/system/timer.h"
#include "instrument/motion/motion.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"

int32_t stageControlActive = 0;

namespace {

// An axis number of kMcAxes or more means the axis does not exist, so the range test has to come
// before the indexing.
bool present_and_homed(const mcInfo* mc, uint16_t axis) {
  return axis < kMcAxes && mc->axis[axis].active && mc->axis[axis].homed;
}

// The events the controller has waiting are read and dropped.
int drain_events(mcInfo* mc) {
  for (;;) {
    // This kind is asked for waiting bytes first, so get_event is not called on an empty port. The
    // loop also ends on a receive timeout or on event 0.
    if (mc->kind == MC_KIND_NOVA) {
      int32_t waiting = 0;
      if (int e = sio_bytes_available(int32_t(mc->comm_handle), &waiting)) return e;
      if (waiting == 0) return 0;
    }
    int32_t event = 0, key = 0;
    const int e = mc_driver_table.get_event(mc, &event, &key);
    if (e == ERR_MC_RECV_TIMEOUT) return 0;
    if (e) return e;
    if (!event) return 0;
  }
}

}  // namespace

int postAcquireStageControl(sysInfo* si, acqParms* parms, int focusZeroSet, double rollZero, double pitchZero) {
  if (!parms || !parms->valid) {
    // Every caller fills the record first: a caller that did not is refused, not obeyed.
    tb_printf("postAcquireStageControl: %s\n", messageText(23));
    return errorNumToMessage(ERR_INVALID_PARAM);
  }
  userAbortFlag = 0;
  // HUGE_VAL marks a position that was not read. It is set before the first return that follows,
  // so no value of an earlier measurement remains.
  parms->focus_pos = parms->auto_tilt_roll_pos = parms->auto_tilt_pitch_pos = HUGE_VAL;
  mcInfo* mc = si ? static_cast<mcInfo*>(si->motionCtrlInfo) : nullptr;
  if (!mc) return 0;
  bool joy = false, report = false, moved = false;
  int err = drain_events(mc);
  if (!err) err = mc_check_state(mc);
  // Each flag records that its push succeeded, so that what was not pushed is not popped at the
  // end.
  if (!err) joy = (err = mc_push_joystick(mc, 0)) == 0;
  if (!err) report = (err = mc_push_pos_report(mc, false)) == 0;
  const uint32_t diag = startupSettings.diagnosticOptions;
  const bool random_focus = (diag & kDiagRandomFocusZero) != 0, random_tilt = (diag & kDiagRandomTiltZero) != 0;
  if (!err && parms->focus && present_and_homed(mc, mc->z_axis)) {
    float pos = 0;
    err = mc_get_pos(mc, mc->z_axis, &pos);
    if (!err) parms->focus_pos = double(pos);
    if (!err && focusZeroSet == 1 && (stageControlActive || random_focus)) {
      float target = 0.0f;
      // With u_rand giving 0.75 and a focus_adjust of 2000000, the target is 0.25 * 2000000 /
      // 1000000 = 0.5.
      if (random_focus) target += float((u_rand() - 0.5) * parms->focus_adjust / 1000000.0);
      if (target != pos) {
        // To the zero, whatever mode the focus left Z in: a focus search ends with Z moving by
        // relative steps, where the same target would be a move by 0.
        err = mc_move_z_abs(mc, double(target), false);
        moved = !err;
      }
    }
  }
  struct Tilt {
    uint16_t axis;
    double* record;
    double zero, backlash;
    int (*adjust)(mcInfo*, double, double, bool);
    bool read_error_ends;
  } const tilts[2] = {{mc->r_axis, &parms->auto_tilt_roll_pos, rollZero, parms->auto_tilt_roll_backlash, mc_adjust_roll, true},
                      {mc->p_axis, &parms->auto_tilt_pitch_pos, pitchZero, parms->auto_tilt_pitch_backlash, mc_adjust_pitch, false}};
  for (const Tilt& t : tilts) {
    if (err || !parms->auto_tilt || !present_and_homed(mc, t.axis)) continue;
    float pos = 0;
    if (int e = mc_get_pos(mc, t.axis, &pos)) {
      // A pitch reading that fails only skips the pitch.
      if (t.read_error_ends) err = e;
      continue;
    }
    *t.record = double(pos);
    if (t.zero == HUGE_VAL || !(stageControlActive || random_tilt)) continue;
    float target = float(t.zero);
    if (random_tilt) target += float((u_rand() - 0.5) * parms->auto_tilt_max_adjust);
    if (target == pos) continue;
    // The tilt calls take a distance, not a target: a zero of 0.5 read at 0.2 gives a move of 0.3.
    err = t.adjust(mc, double(target - pos), t.backlash, false);
    moved = moved || !err;
  }
  // Done even after an error, because an axis started earlier may still be moving and has to stop
  // before the joystick comes back.
  if (moved) {
    mc_sleep_ms(mc->poll_ms);
    const int e = mc_wait_for_stop(mc, kMcAllAxes);
    if (!err) err = e;
  }
  if (report) {
    const int e = mc_pop_pos_report(mc);
    if (!err) err = e;
  }
  if (joy) {
    const int e = mc_pop_joystick(mc);
    if (!err) err = e;
  }
  return err ? errorNumToMessage(err) : 0;
}
