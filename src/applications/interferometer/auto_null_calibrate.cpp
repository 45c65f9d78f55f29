/*
 * Measures how far a stage axis must travel to change the interferogram by one wave and stores
 * that as the axis's calibration factor. A button's command checks the instrument, asks for the
 * axes and passes them to autoNullCalibrate, which sets up the hardware and runs autoNullCalAxis
 * for each chosen row. That method steps roughly until the value has changed by a wave, takes ten
 * finer points and fits a line through them. Rows 0 to 3 are tilt X, tilt Y, focus and power
 * throughout. The flags catseyeCalibration_ and calibrationCancelled_ carry state between the
 * layers.
 */
#include "applications/interferometer/auto_null_mgr.h"

#include <cmath>
#include <cstdio>

#include "app/acquire_instrument.h"
#include "app/app_host.h"
#include "app/busy_box.h"
#include "app/data_prompts.h"
#include "applications/interferometer/auto_null_cal_dialog.h"
#include "applications/interferometer/auto_null_parts.h"
#include "app/engine/app2.h"
#include "core/errors.h"
#include "core/sys_info.h"
#include "core/window.h"
#include "hardware/stage_control_mgr.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/acquisition/acq_parms.h"
#include "instrument/motion/motion.h"
#include "instrument/ramps/ramp_slots.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "units/unit_functions.h"
#include "views/params/num_pc.h"

using namespace auto_null_parts;

namespace {

// The rough search ends where the stage refuses a move; it also gives up once it has travelled a
// metre from where it started without a wave's change. No stage of these instruments travels that
// far: the guard only stops an axis with no travel range set, which would otherwise step on into
// its end stop.
constexpr double kRoughTravelGuardInches = 1 / 0.0254;

// Stage positions and travel per wave are in inches; the calibration's debug file writes them in
// metres, as its labels say.
constexpr double kInchMetres = 0.0254;
constexpr int32_t kMsgCalibrating = 44, kMsgNoAxesChosen = 151, kMsgNoCalStage = 153, kMsgNoCalX = 154,
                  kMsgNoCalY = 155, kMsgNoCalZ = 156, kMsgCalZLowPrecision = 157, kMsgPoorCorrelation = 176,
                  kMsgCalDone = 1155, kMsgCatseyeCalDone = 1156;

}  // namespace

// ---- the calibration commands

int32_t AutoNullMgr::anyAutoNullAxisExists() {
  return stageAnswer(rt::sel<"xStageExists">) || stageAnswer(rt::sel<"yStageExists">) ||
                 anyAutoNullCatseyeAxisExists()
             ? 1
             : 0;
}

// A stage manager that does not know zStageIsLowPrecision answers 0 through stageAnswer, so its Z
// stage counts as precise enough.
int32_t AutoNullMgr::anyAutoNullCatseyeAxisExists() {
  return stageAnswer(rt::sel<"zStageExists">) && stageAnswer(rt::sel<"zStageIsLowPrecision">) != 1 ? 1 : 0;
}

AutoNullCalDialog* AutoNullMgr::defaultAutoNullCalDialog() {
  AutoNullCalDialog* d = AutoNullCalDialog::make();
  // Focus and power both move the Z stage, so one answer enables or disables both boxes.
  const int32_t z = anyAutoNullCatseyeAxisExists();
  d->calTiltX(stageAnswer(rt::sel<"xStageExists">) ? 1 : 0)->calTiltY(stageAnswer(rt::sel<"yStageExists">) ? 1 : 0);
  d->calFocus(z)->calPower(z);
  return d;
}

AutoNullCalDialog* AutoNullMgr::defaultAutoNullCatseyeCalDialog() {
  AutoNullCalDialog* d = defaultAutoNullCalDialog();
  d->calTiltX(0)->calTiltY(0);
  return d;
}

int32_t AutoNullMgr::execAutoNullCalibrate() { return calibrateCommand(false); }
int32_t AutoNullMgr::execAutoNullCatseyeCalibrate() { return calibrateCommand(true); }

// Returns 0 both for a finished calibration and for Cancel; calibrationCancelled_ is what lets
// userCalibrate tell them apart, so it is cleared before any early return.
int32_t AutoNullMgr::calibrateCommand(bool catseye) {
  calibrationCancelled_ = false;
  App2* a = app();
  if (!a) return kMsgInternal;
  int32_t result = a->checkInstrumentIsInterfHw();
  if (result) return result;
  if (!(catseye ? anyAutoNullCatseyeAxisExists() : anyAutoNullAxisExists())) return kMsgNoCalStage;
  AutoNullCalDialog* dialog = catseye ? defaultAutoNullCatseyeCalDialog() : defaultAutoNullCalDialog();
  if (dialog->askUserToCal()) {
    // autoNullCalibrate reads this flag to drop the mask and to pick the cat's eye cells. It is
    // set just for the call, so that a later ordinary calibration does not write into those cells.
    catseyeCalibration_ = catseye ? 1 : 0;
    result = autoNullCalibrate(dialog->calTiltX(), dialog->calTiltY(), dialog->calFocus(), dialog->calPower());
    catseyeCalibration_ = 0;
  } else {
    // Cancelling is the user's choice, not a failure: its own note, no error and no done message.
    app_host().showFor(catseye ? " Auto null catseye calibration canceled. " : " Auto null calibration canceled. ", 0.5);
    calibrationCancelled_ = true;
  }
  // The boxes' answers have been read by now; they go with the dialog.
  dialog->deleteLayer();
  return result;
}

AutoNullMgr* AutoNullMgr::userAutoNullCalibrate() { return userCalibrate(false); }
AutoNullMgr* AutoNullMgr::userAutoNullCatseyeCalibrate() { return userCalibrate(true); }

AutoNullMgr* AutoNullMgr::userCalibrate(bool catseye) {
  app_host().pushBusy();
  const int32_t result = catseye ? execAutoNullCatseyeCalibrate() : execAutoNullCalibrate();
  app_host().popBusy();
  if (result != 0) {
    if (App2* a = app()) a->errorNum(result);
    userAbortFlag = 1;
  }
  // A cancelled dialog has already shown its own note, and a failure has raised the abort flag
  // just above, so neither gets the done message.
  if (userAbortFlag || calibrationCancelled_) return this;
  app_host().showFor(messageText(catseye ? kMsgCatseyeCalDone : kMsgCalDone), 0.5);
  return this;
}

// ---- the step calibration

int32_t AutoNullMgr::setAutoNullCalibrateParameters(sysInfo* si, acParms* ac, acqParms* ap) {
  App2* a = app();
  if (!si || !ac || !ap || !a) return kMsgInternal;
  *ac = acParms{};
  *ap = acqParms{};
  // The acquisition record has to be filled first, because the acParms are then derived from it.
  if (int32_t m = a->setAcqParmsSysInfoPtrOptions(ap, si, kCalSettings)) return m;
  return a->setAcParmsAcqParmsSysInfoPtr(ac, ap, si);
}

// Answers 1 to stop and 0 to go on. With no axis left there is nothing to ask, so the user gets a
// note and the answer is 1.
int32_t AutoNullMgr::userDosentWantToContinue(const char* axis, int more) {
  char text[200];
  if (more) {
    std::snprintf(text, sizeof text, " Calibration factor for %s not set. \n Would you like to continue? ", axis);
    return data_prompts().decide(text) ? 0 : 1;
  }
  std::snprintf(text, sizeof text, " Calibration factor for %s not set. ", axis);
  app_host().showFor(text, 2);
  return 1;
}

// All checks on the request come before the hardware is touched, so a refused request leaves the
// instrument as it was. Factors already stored for earlier axes stay when a later axis fails.
int32_t AutoNullMgr::autoNullCalibrate(int32_t tiltX, int32_t tiltY, int32_t focus, int32_t power) {
  const bool wanted[4] = {tiltX == 1, tiltY == 1, focus == 1, power == 1};
  const bool z = wanted[2] || wanted[3];
  if (wanted[0] && !stageAnswer(rt::sel<"xStageExists">)) return kMsgNoCalX;
  if (wanted[1] && !stageAnswer(rt::sel<"yStageExists">)) return kMsgNoCalY;
  // This number carries another message in the program's table: the text goes to the
  // application, as the nulling's own stage checks do.
  if (z && !stageAnswer(rt::sel<"zStageExists">)) {
    App2* a = app();
    if (!a) return kMsgNoCalZ;
    a->errorMessageSTR(" Cannot calibrate auto null for Z-axis. \n There is no Z stage present. ");
    return -1;
  }
  if (z && stageAnswer(rt::sel<"zStageIsLowPrecision">) == 1) return kMsgCalZLowPrecision;
  // Counted down before each axis is run, so it holds the axes still to come. With tilt X and
  // power chosen it is 1 during tilt X, where a failure asks whether to continue, and 0 during
  // power, where it does not.
  int remaining = int(std::count(wanted, wanted + 4, true));
  if (!remaining) return kMsgNoAxesChosen;
  App2* a = app();
  auto* si = a ? static_cast<sysInfo*>(a->sysInfoPtr()) : nullptr;
  if (!si) return kMsgInternal;
  mcInfo* mc = si->motionCtrlInfo;
  // Two kinds of error run side by side: motion holds a library error number and result a message
  // number. Each step needs both to be 0, and motion is turned into a message only at the end,
  // when result has nothing to report.
  int motion = mc ? 0 : ERR_MC_NOT_AVAIL;
  int32_t result = 0;
  acParms ac{};
  acqParms ap{};
  bool joystick = false, reports = false;
  if (!motion) result = a->prepareInstrumentForAcquire(si);
  if (!motion && !result) result = setAutoNullCalibrateParameters(si, &ac, &ap);
  // At the cat's eye the spot fills no mask drawn for the part.
  if (!motion && !result && catseyeCalibration_) ac.mask = nullptr;
  // The joystick is switched off and position reports are stopped while the axes are stepped. The
  // two flags remember which push succeeded, so that only those are popped below, in reverse
  // order.
  if (!motion && !result) joystick = (motion = mc_push_joystick(mc, 0)) == 0;
  if (!motion && !result) reports = (motion = mc_push_pos_report(mc, false)) == 0;
  if (!motion && !result) {
    FILE* debug = openAutoNullCalLog("auto_null_cal_dbg.txt");
    logAutoNullDataProcessingParams(debug, &ap);
    NumPC* cells[4] = {tiltXCal_, tiltYCal_, catseyeCalibration_ ? catseyeFocusCal_ : focusCal_,
                       catseyeCalibration_ ? catseyePowerCal_ : powerCal_};
    for (int row = 0; row < 4 && !result; ++row) {
      if (!wanted[row]) continue;
      --remaining;
      float factor = 0;
      const int32_t answer = autoNullCalAxis(row, &factor, &ac, &ap, si, mc, debug);
      // An abort or a rejected fit costs this axis alone and leaves its cell unchanged. Any other
      // answer ends the whole run.
      if (answer == kMsgAborted || answer == kMsgPoorCorrelation) {
        if (userDosentWantToContinue(kAutoNullAxisNames[row], remaining > 0)) break;
        continue;
      }
      if (answer) {
        result = answer;
        break;
      }
      char text[120];
      std::snprintf(text, sizeof text,
                    catseyeCalibration_ && row >= 2 ? " Setting auto null catseye %s factor. "
                                                    : " Setting auto null %s factor. ",
                    kAutoNullAxisNames[row]);
      app_host().showFor(text, 2);
      // The cell takes the magnitude: a fitted -12.5 micrometres per wave is stored as 12.5. The
      // sign that focus and power need is applied when the settings are copied to the acquisition
      // record.
      if (cells[row]) cells[row]->number(std::fabs(double(factor)));
    }
    if (debug) std::fclose(debug);
  }
  int restore = 0;
  if (reports) restore = mc_pop_pos_report(mc);
  if (joystick) {
    const int e = mc_pop_joystick(mc);
    // The first failure while restoring is the one kept, but the second pop is still carried out.
    if (!restore) restore = e;
  }
  if (!motion) motion = restore;
  if (!result && motion) result = errorNumToMessage(motion);
  return result;
}

// Least squares line of waves against position, answered the other way up as travel per wave, with
// the squared correlation (0 to 1) as quality. Positions 0, 0.001 and 0.002 with values 0, 0.5 and
// 1 give vx 0.000006, vy 1.5 and cxy 0.003, so the slope is 0.002 inch per wave and the quality 1.
bool auto_null_cal_fit(const double* x, const double* y, int n, double* slope, double* quality) {
  *slope = 0, *quality = 0;
  if (n < 2) return false;
  // Positions are inches from the stage's origin and move by thousandths of an inch: about the
  // first point they keep their digits, and the sums stay in double precision.
  const double x0 = x[0];
  double sx = 0, sxx = 0, sy = 0, syy = 0, sxy = 0;
  for (int i = 0; i < n; ++i) {
    const double u = x[i] - x0;
    sx += u, sxx += u * u, sy += y[i], syy += y[i] * y[i], sxy += u * y[i];
  }
  const double m = n, vx = m * sxx - sx * sx, vy = m * syy - sy * sy, cxy = m * sxy - sx * sy;
  // Unchanging positions, unchanging values or no correlation would divide by zero. The negated
  // comparisons also turn away NaN.
  if (!(vx > 0) || !(vy > 0) || cxy == 0) return false;
  *slope = vx / cxy;
  *quality = cxy * cxy / (vx * vy);
  return std::isfinite(*slope);
}

int32_t AutoNullMgr::roughSearchFailed(const char* axis, int steps) {
  char text[240];
  std::snprintf(text, sizeof text,
                " Auto null calibration stopped for %s. \n It did not change by one wave in %d steps. \n Check "
                "the calibration step. ",
                axis, steps);
  if (App2* a = app()) a->errorMessageSTR(text);
  // The text has already gone to the application, so -1 stands for a failure without a message
  // number.
  return -1;
}

// Calibrates one row and leaves the factor, in micrometres per wave, in *out. The axis is sent
// back to its starting position on success and on failure alike, and the answer is 0 or a message
// number, or -1 when the text was already given.
int32_t AutoNullMgr::autoNullCalAxis(int row, float* out, acParms* ac, acqParms* ap, sysInfo* si, mcInfo* mc,
                                     FILE* debug) {
  if (!si) return message_of(ERR_SYS_INFO_NOT_AVAIL);
  if (!mc) return message_of(ERR_MC_NOT_AVAIL);
  if (!ac || !ap || !out || row < 0 || row > 3) return message_of(ERR_INVALID_PARAM);
  const uint16_t axis = row == 0 ? mc->x_axis : row == 1 ? mc->y_axis : mc->z_axis;
  if (axis >= kMcAxes) return message_of(ERR_MC_INVALID_AXIS);
  const acqAutoNull& n = ap->auto_null_block;
  const double stepMm = row == 0 ? n.auto_null_cal_x_step : row == 1 ? n.auto_null_cal_y_step : n.auto_null_cal_z_step;
  char text[200];
  std::snprintf(text, sizeof text, messageText(kMsgCalibrating), kAutoNullAxisNames[row]);
  MsgBox* box = show_busy_box(text);
  logBeginAutoNullAxisCal(debug, int(axis));
  // The step is held in millimetres in the record, while the motion calls take inches: 0.45
  // micrometres is 0.00045 mm, or about 0.0000177 inch.
  const float step = float(inches(stepMm));
  // The quantity of the row from one measurement; an abort ends this axis only.
  auto measure = [&](double* value) {
    double q[4] = {};
    // The four results are not passed in row order; the indexes put them so that q[row] matches
    // the axis names.
    const int32_t r = autoNullMeasure(si, ac, ap, &q[3], &q[2], nullptr, nullptr, &q[0], &q[1]);
    if (r == kMsgAborted) userAbortFlag = 0;
    *value = q[row];
    return r;
  };
  auto moveTo = [&](float position) {
    int e = mc_point(mc, axis, position);
    // The move must have ended before the next measurement, or the value would belong to no known
    // position.
    if (!e) e = mc_wait_for_stop(mc, axis);
    return e;
  };
  int32_t result = 0;
  float position = kMcNoValue, start = kMcNoValue;
  bool haveStart = false;
  int motion = mc_driver_table.set_mode(mc, axis, 1);
  if (!motion) motion = mc_get_pos(mc, axis, &position);
  // The axis is sent to the place it already reports and read again, so that the start is a
  // position reached by a completed move, like those that follow.
  if (!motion) motion = moveTo(position);
  if (!motion) haveStart = (motion = mc_get_pos(mc, axis, &start)) == 0;
  double first = 0, value = 0;
  if (!motion) result = measure(&first);
  if (!motion && !result && debug)
    std::fprintf(debug, "Start rough inch/wave calculation.\nValue: %g (waves) Position: %g (m)\n", first,
                 start * kInchMetres);
  // A step that cannot move the axis would search for ever.
  float commanded = start;
  // Positions are floats, so a small step can vanish when added: near 8 inches neighbouring floats
  // are about 0.00000095 inch apart. The negated form also refuses a NaN step.
  if (!motion && !result && !(commanded + step != commanded && step > 0)) result = kMsgInvalidParam;
  // The search ends where the stage refuses a move (the end of its range: " Stage movement is
  // out of range. "), or at the travel guard above; a step too small to move the position on any
  // more would also never end.
  int steps = 0;
  while (!motion && !result) {
    if (std::fabs(double(commanded) - start) > kRoughTravelGuardInches || commanded + step == commanded) {
      result = roughSearchFailed(kAutoNullAxisNames[row], steps);
      break;
    }
    commanded += step;
    ++steps;
    // A failed move skips the measurement, and either error leaves the loop before the value is
    // used.
    if ((motion = moveTo(commanded)) || (result = measure(&value))) break;
    if (debug) std::fprintf(debug, "Value: %g (waves) Position: %g (m)\n", value, commanded * kInchMetres);
    if (std::fabs(value - first) >= 1) break;
  }
  float fine = 0;
  if (!motion && !result) {
    // Waves per inch, inverted to inches per wave with its sign kept. A change from 0.2 to 1.4
    // waves over 0.003 inch gives 400 and a fine step of 0.0025 inch. The loop ended on a change
    // of at least one wave, so the slope is not zero.
    const float roughSlope = float((value - first) / (double(commanded) - start));
    fine = 1 / roughSlope;
    if (debug) std::fprintf(debug, "Rough step: %g (m/wave)\n", fine * kInchMetres);
    motion = moveTo(start);
  }
  constexpr int kPoints = 10;
  double xs[kPoints] = {}, ys[kPoints] = {};
  int points = 0;
  if (!motion && !result && debug) std::fprintf(debug, "Begin fine step calculation.\n");
  commanded = start;
  for (int k = 0; k < kPoints && !motion && !result; ++k) {
    double y = 0;
    float x = 0;
    // The position is read back instead of using the commanded one, so the fit sees where the axis
    // really stood.
    if ((result = measure(&y)) || (motion = mc_get_pos(mc, axis, &x))) break;
    if (debug) std::fprintf(debug, "Val: %g Pos: %g\n", y, x * kInchMetres);
    xs[points] = x, ys[points] = y, ++points;
    commanded += fine;
    motion = moveTo(commanded);
  }
  remove_busy_box(box);
  if (!motion && !result) {
    double slope = 0, quality = 0;
    const bool fitted = auto_null_cal_fit(xs, ys, points, &slope, &quality);
    if (debug) std::fprintf(debug, "Calclulation complete.\nCalibrated step: %g\n", slope * kInchMetres);
    const float factor = float(convert_length_units(slope, kInches, kMicrometers));
    if (!fitted) {
      // Values that did not change with the travel give no factor at all.
      *out = 0;
      result = kMsgPoorCorrelation;
    } else if (double(n.auto_null_cal_fq_pass_limit) > quality) {
      // Both numbers are fractions: a setting of 99 % arrives as 0.99, so a quality of 0.985
      // brings up the question. The user may still accept the factor.
      char question[400];
      std::snprintf(question, sizeof question,
                    " Auto null calibration has calculated a fit \n quality of %1.4f for this axes cal factor. \n The "
                    "recommended fit quality is %1.4f. \n Would you like to use the calculated cal factor? ",
                    quality, double(n.auto_null_cal_fq_pass_limit));
      if (data_prompts().decide(question)) {
        *out = factor;
      } else {
        *out = 0;
        result = kMsgPoorCorrelation;
      }
    } else {
      *out = factor;
    }
  }
  remove_busy_box(box);
  // The axis ends where it started, whatever happened.
  int back = mc_wait_for_stop(mc, axis);
  // Without a start position that was read successfully there is nowhere to return to, and the
  // axis is left where it stopped.
  if (!back && haveStart) back = moveTo(start);
  if (!motion) motion = back;
  if (!result && motion) result = errorNumToMessage(motion);
  return result;
}
