/*
 * Reads a length instrument in millimetres and uses it to correct and home the Z axis, which is
 * driven in inches. A read opens and initialises the instrument if its handle is -1, then takes
 * one value or repeats until the value settles. The closed-loop move alternates such settled reads
 * with relative moves, under limits taken from the radius scale that belongs to the instrument
 * type. Homing runs through the motion driver first and consults the instrument afterwards,
 * because its reading becomes the zero of the position just reached.
 */
#include "instrument/posinstr/z_dmi_moves.h"

#include <cmath>

#include "core/errors.h"
#include "core/hooks.h"
#include "instrument/motion/motion.h"
#include "instrument/posinstr/pos_instr_ctrl.h"
#include "instrument/posinstr/serial_readouts.h"
#include "instrument/posinstr/stepnet.h"
#include "units/no_value.h"

namespace z_dmi_moves_local {

constexpr int32_t kMetronics = 9, kRenishawStepNet = 11;
constexpr double kStepNetIndexAir = 1.0002714;
constexpr int32_t kStepNetSamples = 5;
constexpr int32_t kSettleWaitMs = 250;
constexpr double kSettledMm = 0.001;
constexpr int kMostSettleReadings = 5;
// 1 / 25.4, so a correction of 0.254 mm goes to the driver as 0.01 inch.
constexpr double kInchesPerMm = 0.03937007874015748;

using ReadFn = int (*)(sysInfo*, double*);

// Both readers are given the same signature so that settled can run its loop over either; the
// StepNet's index and sample count are bound here.
int metronics_once(sysInfo* si, double* mm) { return pi_metronics_pos(si, mm); }
int stepnet_once(sysInfo* si, double* mm) {
  return pi_renishaw_stepnet_read_avg_pos(si, kStepNetIndexAir, kStepNetSamples, mm);
}

// One reading, or readings until the last two agree (or five are taken) and their mean.
int settled(sysInfo* si, bool settle, ReadFn read, double* mm) {
  // Readings of 1.0000, 1.0040 and 1.0046 mm stop at the third, 0.0006 apart, and give 1.0043. A
  // signal that keeps drifting ends after the fifth reading, about one second of waiting, and
  // still counts as success. *mm is written only on success, so the kNoValue set by the callers
  // survives a failed read.
  double last = 0;
  if (int e = read(si, &last)) return e;
  if (!settle) return *mm = last, 0;
  for (int taken = 1;;) {
    mc_sleep_ms(kSettleWaitMs);
    double next = 0;
    if (int e = read(si, &next)) return e;
    ++taken;
    if (std::fabs(next - last) <= kSettledMm || taken >= kMostSettleReadings) return *mm = (next + last) / 2, 0;
    last = next;
  }
}

// Must cover the same types as mc_get_dmi_pos: the tolerance has to come from the scale of the
// instrument that is read. Null makes move_z_dmi return before it touches the motion controller.
const sysRadiusScale* scale_for(const sysInfo* si) {
  if (si->posInstrType == kMetronics) return &si->encodedRadiusScale;
  if (si->posInstrType == kRenishawStepNet) return &si->intfRadiusScale;
  return nullptr;
}

// One relative move of Z by mm, waited for.
int move_z(mcInfo* mc, int z, double mm) {
  if (int e = mc_driver_table.move(mc, z, float(mm * kInchesPerMm))) return e;
  // Gives the controller one poll interval before the first check for standstill.
  mc_sleep_ms(mc->poll_ms);
  return mc_wait_for_stop(mc, z);
}

// The correction c, or with backlash b the overshoot c + b in the direction of travel and the
// way back; each waited for.
int correct(mcInfo* mc, int z, double c, double backlash) {
  if (mc->axis[z].mode != 0)
    if (int e = mc_driver_table.set_mode(mc, z, 0)) return e;
  if (backlash <= 0) return move_z(mc, z, c);
  // The overshoot is never larger than the correction itself. With backlash 0.02 mm, c = 0.05
  // moves +0.07 and then -0.02, while c = 0.005 moves +0.01 and then -0.005; both end at c.
  const double b = std::fmin(backlash, std::fabs(c));
  if (int e = move_z(mc, z, c > 0 ? c + b : c - b)) return e;
  return move_z(mc, z, c > 0 ? -b : b);
}

// Measure, compare, correct, and measure again. Each pass works from a fresh reading, so an
// inexact move is made up for in the next pass instead of adding up.
int move_z_dmi(sysInfo* si, double target) {
  const sysRadiusScale* rs = scale_for(si);
  if (!rs) return ERR_INVALID_PARAM;
  mcInfo* mc = si->motionCtrlInfo;
  if (int e = mc_check_state(mc)) return e;
  const int z = mc->z_axis;
  // Checked before correct uses z as an index into mc->axis.
  if (z >= kMcAxes) return ERR_MC_INVALID_AXIS;
  const double tolerance = rs->factor1, backlash = rs->factor2, max_tolerance = rs->factor3;
  const int32_t adjustments = rs->count;
  double reading = 0;
  if (int e = mc_get_dmi_pos(si, true, &reading)) return e;
  // n is the number of corrections already made. With count = 3 there are at most three
  // corrections and four readings, so the result of the last correction is still judged; with
  // count = 0 the position is only checked.
  for (int n = 0;; ++n) {
    if (n > 0)
      if (int e = mc_get_dmi_pos(si, true, &reading)) return e;
    const double error = reading - target;
    if (std::fabs(error) <= tolerance) return 0;
    if (n >= adjustments) {
      // Out of corrections: max_tolerance is the wider second limit, and zero or less means there
      // is none. With tolerance 0.001 and max_tolerance 0.005, a remaining error of 0.003 passes
      // here but would not have ended the loop earlier.
      if (max_tolerance <= 0) {
        tb_printf("%s failed: posErr = %g, targTol = %g, numAdjust >= %d\n", "mc_move_z_dmi", error, tolerance,
                  int(adjustments));
        return ERR_MC_MISC;
      }
      if (std::fabs(error) <= max_tolerance) return 0;
      tb_printf("%s failed: posErr = %g, targTol = %g, maxTol = %g, numAdjust >= %d\n", "mc_move_z_dmi", error,
                tolerance, max_tolerance, int(adjustments));
      return ERR_MC_MISC;
    }
    // The error is reading minus target, so its negative is the distance still to travel.
    if (int e = correct(mc, z, -error, backlash)) return e;
  }
}

}  // namespace z_dmi_moves_local

int mc_read_metronics_settled(sysInfo* si, bool settle, double* mm) {
  *mm = kNoValue;
  // -1 marks an instrument that is not open; later reads find the handle set and go straight to
  // the reading.
  if (si->posInstrHandle == -1) {
    if (int e = pi_metronics_open(si)) return e;
    if (int e = pi_metronics_init(si)) return e;
  }
  return z_dmi_moves_local::settled(si, settle, z_dmi_moves_local::metronics_once, mm);
}

int mc_read_stepnet_settled(sysInfo* si, bool settle, double* mm) {
  *mm = kNoValue;
  if (si->posInstrHandle == -1) {
    if (int e = pi_renishaw_stepnet_open(si)) return e;
    if (int e = pi_renishaw_stepnet_init(si, 0)) return e;
  }
  return z_dmi_moves_local::settled(si, settle, z_dmi_moves_local::stepnet_once, mm);
}

int mc_get_dmi_pos(sysInfo* si, bool settle, double* mm) {
  *mm = kNoValue;
  if (si->posInstrType == z_dmi_moves_local::kMetronics) return mc_read_metronics_settled(si, settle, mm);
  if (si->posInstrType == z_dmi_moves_local::kRenishawStepNet) return mc_read_stepnet_settled(si, settle, mm);
  tb_printf("%s: Unsupported position instrument type\n", "mc_get_dmi_pos");
  return ERR_INVALID_PARAM;
}

// Looks at the encoded scale alone, also when the instrument is a StepNet; mc_any_dmi_enabled
// takes in both scales.
bool mc_z_dmi_enabled(const sysInfo* si) { return si && si->encodedRadiusScale.enabled == 1; }
bool mc_any_dmi_enabled(const sysInfo* si) {
  return si && (si->encodedRadiusScale.enabled == 1 || si->intfRadiusScale.enabled == 1);
}

int mc_move_z_dmi(sysInfo* si, double target_mm) {
  const int e = z_dmi_moves_local::move_z_dmi(si, target_mm);
  if (e) tb_printf("%s: %s\n", "mc_move_z_dmi", tb_err_name(e));
  return e;
}

int mc_smart_z_home(sysInfo* si, mcInfo* mc) {
  if (!si) {
    tb_printf("mc_smart_z_home: System info parameter is NULL\n");
    return ERR_INVALID_PARAM;
  }
  int err = mc_check_state(mc);
  if (!err) {
    const int t = si->system_type;
    // These system types home Z through the driver's z_home, which is given the serial number
    // instead of an axis index; that is why the axis check comes only in the branches after it.
    const bool own_z_homing = (t >= 4 && t <= 7) || (t >= 11 && t <= 13) || (t >= 19 && t <= 23) || (t >= 27 && t <= 35);
    const uint16_t z = mc->z_axis;
    if (own_z_homing) err = mc_driver_table.z_home(mc, uint32_t(si->sysSerial));
    else if (z >= kMcAxes) err = ERR_MC_INVALID_AXIS;
    else if (t == 17 || !mc->axis[z].homed) err = mc_driver_table.find_home(mc, z);
    else err = mc_set_focus_zero(mc);
  }
  if (!err) err = mc_check_state(mc);
  // Where the focus is homed with the position instrument, its reading is the focus zero.
  if (!err && mc_focus_home_state(mc, uint32_t(si->sysSerial)) == 5 && si->posInstrType != 0 && mc_z_dmi_enabled(si)) {
    // The reading is taken in inches, the unit of the Z axis, and negated: a reading of 0.02 sets
    // the zero to -0.02.
    double inches = 0;
    err = pi_dmiCtrl_readPos(si, kMcUnitInches, &inches);
    if (!err) err = mc_set_focus_zero_to(mc, float(-inches));
  }
  if (err) tb_printf("mc_smart_z_home failed: %s\n", tb_err_name(err));
  return err;
}
