// The radius scale's phase acquisition: one Measure runs the whole slide sequence. The part is
// brought to the cat's eye and to the confocal position (by hand, automatically or with a
// confirmation at each), the illumination switched between spot and ring, an optional script and
// the automatic null run at each, the DMI read at both, and the cat's-eye map analysed so that
// the surface map can turn the slide distance into the radius.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/busy_box.h"
#include "app/script/app_script_runners.h"
#include "core/errors.h"
#include "applications/interferometer/radius_scale_app.h"
#include "core/fit/surface_fit.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "core/map/data_window.h"
#include "core/record_owner.h"
#include "core/sys_info.h"
#include "hardware/dmi_ctrl.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/acquisition/acq_parms.h"
#include "instrument/board_registers.h"
#include "instrument/can/can_wand.h"
#include "instrument/inst_dispatch.h"
#include "instrument/motion/motion.h"
#include "instrument/posinstr/z_dmi_moves.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_services.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/dialogs/msg_box.h"
#include "units/no_value.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "views/params/str_pc.h"

namespace {

// Each run is a fixed chain: check the settings, choose the order of the positions, plan them,
// then move, light, script and acquire at each. The steps are lambdas sharing the flags moving,
// held and joystick, and each return from the acquisition goes through finish(), which undoes
// whatever those flags say is still open. Library errors collect in libErr and message numbers in
// *uiErr; finish() turns the first kind into the second. Slide distance, cat's-eye fit and lateral
// resolution are worked out only when both positions were acquired.
constexpr int32_t kScaleAcqMetres = 15, kScaleAcqMillimetres = 19, kScaleAcqAborted = 916;
constexpr double kMmToInch = 0.03937007874015748;
constexpr uint8_t kAllJoysticks = 63;

// What one stop of the slide needs, settled by plan() before the stage moves. Pointers that plan()
// leaves null reach the base acquisition as null. The illumination is 1 for spot and 0 for ring,
// the same codes as light in the acquisition.
struct Position {
  bool catseye;
  const windowInfo* window;
  datamat* cn;
  acmat* acMat;
  datamat *stdDev, *mod, *rampCal, *errMat;
  dfAttr* errAttr;
  mask* acqMask;
  int32_t illumination;
  acqAutoNull null;
};

}  // namespace

// Reads the DMI when it is enabled, otherwise the controller's Z axis, which counts in inches: 2
// inches gives 50.8 mm. Returns 0 or a library error; the controller branch writes *mm only on
// success.
int radsl_focus_position(sysInfo* si, double* mm) {
  if (mc_z_dmi_enabled(si)) return mc_get_dmi_pos(si, true, mm);
  mcInfo* mc = si ? si->motionCtrlInfo : nullptr;
  if (!mc) return ERR_MC_NOT_AVAIL;
  float inches = 0;
  if (int e = mc_get_pos(mc, mc->z_axis, &inches)) return e;
  *mm = double(inches) * 25.4;
  return 0;
}

// Returns true only when *uiErr ends at 0. With two positions cn receives the confocal map and the
// cat's-eye map lives in a local record until the call returns; with one position cn receives that
// position's map. slideSequence_ is 0 or 1 for two positions, 2 for cat's eye only and 3 for
// confocal only.
bool RadSlApp::acquirePhase(sysInfo* si, const windowInfo* maxWindow, const windowInfo* acWindow, acParms* ac,
                            acmat* acMat, datamat* cv1, datamat* cv2, datamat* cn, datamat* stdDev, datamat* mod,
                            datamat* rampCal, datamat* rampSlope, datamat* peakFrame, datamat* errMat,
                            dfAttr* errAttr, int32_t* uiErr) {
  auto* ap = static_cast<acqParms*>(acqParmsPtr());
  *uiErr = 0;
  ap->sdc = 0;
  // The last run's results are cleared before the first check, so a refused or aborted run does
  // not leave an old slide distance beside new data. slideMotion_ stays 0 when only one position
  // is measured.
  slideMotion_ = 0;
  catseyeLateralRadius_ = kNoValue;
  catseyeSizeInfo_ = dataExtent{};
  catseyeSphSurfInfo_ = surfInfo{};
  slideDistance_ = 0;
  dmiPosition_ = 0;
  DataOwner temporary;
  mcInfo* mc = si ? si->motionCtrlInfo : nullptr;
  // The index test comes before the array access, so a controller without a usable Z axis counts
  // as having no focus axis.
  const bool focusAxis = mc && mc->z_axis < kMcAxes && mc->axis[mc->z_axis].active;
  int libErr = 0;
  bool moving = false, joystick = false, held = false;
  MsgBox* moveBox = nullptr;
  MsgBox* lightBox = nullptr;
  auto value = [this](const char* ident) { return dynamic_cast<NumPC*>(valueCellWithIdent(ident)); };
  auto key = [this](const char* ident) {
    auto* s = dynamic_cast<SelPC*>(valueCellWithIdent(ident));
    return s ? s->selectionKey() : 0;
  };
  auto on = [this](const char* ident) {
    auto* b = dynamic_cast<BoolPC*>(valueCellWithIdent(ident));
    return b && b->state();
  };
  // The common exit for success and failure. A stage still under way is stopped, and only joystick
  // states pushed here are popped. A message already in *uiErr wins over libErr, so the more
  // specific reason reaches the user.
  auto finish = [&]() {
    remove_busy_box(moveBox);
    remove_busy_box(lightBox);
    if (moving && mc) {
      mc_sleep_ms(mc->poll_ms);
      if (mc_driver_table.stop) mc_driver_table.stop(mc, 8);
      mc_sleep_ms(250);
    }
    if (held && mc) mc_pop_joystick(mc);
    if (joystick && mc) mc_pop_joystick(mc);
    if (*uiErr == 0 && libErr) *uiErr = errorNumToMessage(libErr);
    return *uiErr == 0;
  };
  auto fail = [&](int32_t n) {
    *uiErr = n;
    return finish();
  };
  // Gives the hand controls to the user. Without a controller it succeeds and does nothing, so a
  // manual slide works with no motion hardware. The flag is set only when the push succeeded,
  // which keeps pushes and pops paired.
  auto push = [&]() {
    if (!mc) return 0;
    const int e = mc_push_joystick(mc, kAllJoysticks);
    joystick = e == 0;
    return e;
  };
  auto pop = [&]() {
    if (joystick && mc) mc_pop_joystick(mc);
    joystick = false;
  };

  // A measurement started by one of this application's position scripts would run a second
  // sequence inside the first; it is refused, and the flag stays with the call that set it.
  if (scriptRunning_) return fail(1035);
  auto* fNumber = value("P_TS_F_NUMBER");
  tsFNumber_ = fNumber ? fNumber->number() : 0;
  // The cell starts at 0, so 0 means the f-number was not entered and gets its own message, apart
  // from a value that is too small.
  if (tsFNumber_ == 0) return fail(1129);
  if (tsFNumber_ < 0.5) return fail(1128);
  nomRadCurv_ = nomRadCurvPC_ ? nomRadCurvPC_->numberInUnits(kScaleAcqMetres) : 0;
  auto* diameter = value("P_PART_DIAMETER");
  partDiameter_ = diameter ? diameter->numberInUnits(kScaleAcqMetres) : 0;
  if (partDiameter_ <= 0) return fail(877);

  double p0 = 0;
  if (focusAxis) {
    // Lines up the controller's zero with the DMI's. The old zero is removed before z is read,
    // then the new one is set at z less the DMI reading in inches: z = 3 and a DMI reading of 25.4
    // mm put it at 2.
    if (mc_focus_home_state(mc, uint32_t(si->sysSerial)) == 5 && mc_z_dmi_enabled(si)) {
      double d = 0;
      float z = 0;
      if ((libErr = mc_get_dmi_pos(si, true, &d))) return finish();
      if ((libErr = mc_unset_focus_zero(mc))) return finish();
      if ((libErr = mc_get_pos(mc, mc->z_axis, &z))) return finish();
      if ((libErr = mc_set_focus_zero_to(mc, float(double(z) - kMmToInch * d)))) return finish();
    }
    if ((libErr = radsl_focus_position(si, &p0))) return finish();
  }
  const bool ringSpot = inst_has_ring_spot(si);
  const bool rqiBoard = si && si->board_type == kBoardRqi;
  // -1 stands for an unknown mode. It equals neither ring nor spot, so the first illuminate() then
  // switches the light instead of assuming it is right.
  int32_t light = -1;
  if (ringSpot) {
    if (rqiBoard) {
      libErr = uz_rs_mode(si, &light);
    } else {
      uint8_t m = 0;
      libErr = can_get_rs_mode(si, &m);
      light = m == 255 ? -1 : m;
    }
    if (libErr) return finish();
  }
  const int32_t confocalLight = key("P_CONFOCAL_RING_SPOT");
  const int32_t setup = key("P_SETUP_TYPE");

  DmiCtrl* dmi = dynamic_cast<DmiCtrl*>(dmiCtrl());
  bool haveTarget = false;
  double firstTarget = 0, dmiTarget = 0;
  if (setup == 2) {
    slideMotion_ = key("P_SLIDE_MOTION");
    // A driven slide needs a controller, an active focus axis and a nominal radius, because the
    // second move is computed from that radius. A manual slide needs none of them.
    if (slideMotion_ != 1) {
      if (!mc) return fail(166);
      if (!focusAxis) return fail(167);
      if (nomRadCurv_ == 0) return fail(762);
    }
    if (!dmi) return fail(164);
    if (int32_t e = dmi->initDmi()) return fail(e);
    if (!dmi->laserStable() && !Dialog::decideWarningSTR(nullptr, messageText(344))) return fail(kScaleAcqAborted);
    if (dmiTest_ && dmiTest_->respondsTo(rt::sel<"dmiMode">))
      dmi->dmiMode(int8_t(dmiTest_->perform(rt::sel<"dmiMode">).integer()));
    dmi->indexAir(indexAir());
    if (slideMotion_ == 1) {
      slideSequence_ = key("P_SLIDE_SEQUENCE");
    } else if (positionPC_[0] && positionPC_[1] && positionPC_[0]->dataValid() &&
               positionPC_[1]->dataValid()) {
      const double cat = positionPC_[0]->numberInUnits(kScaleAcqMillimetres);
      const double con = positionPC_[1]->numberInUnits(kScaleAcqMillimetres);
      // The nearer position is visited first, and a tie goes to the cat's eye. With the stage at
      // 5, the cat's eye at 10 and confocal at 60, the distances are 5 and 55, so the sequence is
      // 0 and the first target is 10.
      slideSequence_ = std::fabs(con - p0) >= std::fabs(cat - p0) ? 0 : 1;
      firstTarget = slideSequence_ == 0 ? cat : con;
      haveTarget = true;
      if (mc_any_dmi_enabled(si)) {
        double d = 0;
        if ((libErr = mc_get_dmi_pos(si, true, &d))) return finish();
        // The target is carried to the DMI scale as a difference, since the two readings may have
        // different zeros: from p0 = 10 to 60 with the DMI at 12 gives 62.
        dmiTarget = d + (firstTarget - p0);
      }
      // Only a user at the window is asked; a script, a remote client or an automatic sequence
      // measures on without a box nobody would answer.
      if (interactiveMode && !scriptRunning_ && !App::sequenceRunning) {
        Dialog::confirmWarningSTR(nullptr, messageText(slideSequence_ == 0 ? 119 : 120));
        if (Dialog::wasEscaped()) return fail(kScaleAcqAborted);
      }
    } else {
      // Without two valid stored positions there is no first target. The user has the hand
      // controls while the question is open, and the answer names the position where the stage
      // stands; haveTarget stays false, so no first move is made.
      if ((libErr = push())) return finish();
      slideSequence_ = getSlideSequenceDialog();
      pop();
    }
    if (userAbortFlag) return fail(kScaleAcqAborted);
  } else {
    slideSequence_ = setup == 0 ? 2 : 3;
  }

  const bool both = slideSequence_ == 0 || slideSequence_ == 1;
  // The auto-null block is copied here because acquire() overwrites it for each position; both
  // plans must start from the user's settings.
  const acqAutoNull original = ap->auto_null_block;
  auto plan = [&](bool catseye) {
    Position p{};
    p.catseye = catseye;
    p.illumination = catseye ? 1 : confocalLight;
    p.null = original;
    if (catseye) {
      p.window = maxWindow;
      p.cn = both ? &temporary.m : cn;
      p.acqMask = nullptr;
      // The null runs at a position only when both the general switch and that position's own flag
      // are on.
      p.null.auto_null = original.auto_null && on("P_AUTO_NULL_AT_CATSEYE");
      if (p.null.auto_null_mode == 4) p.null.auto_null_mode = 2;
      if (p.null.auto_null_mode == 5) p.null.auto_null_mode = 3;
      if (original.auto_null_use_catseye_cal) {
        p.null.auto_null_focus_cal = original.auto_null_catseye_focus_cal;
        p.null.auto_null_power_cal = original.auto_null_catseye_power_cal;
      }
    } else {
      p.window = acWindow;
      p.cn = cn;
      p.acMat = acMat;
      p.stdDev = stdDev, p.mod = mod, p.rampCal = rampCal, p.errMat = errMat, p.errAttr = errAttr;
      p.acqMask = ac ? ac->mask : nullptr;
      p.null.auto_null = original.auto_null && on("P_AUTO_NULL_AT_CONFOCAL");
    }
    return p;
  };
  // Both positions are planned before the first acquisition, because acquire() also replaces
  // ac->mask, from which the confocal plan takes its mask.
  const Position first = plan(slideSequence_ != 1 && slideSequence_ != 3);
  const Position second = plan(slideSequence_ == 1);
  // Metres to millimetres, with the sign given by the order: a nominal radius of 0.05 moves the
  // stage by -50 from cat's eye to confocal, and by +50 the other way.
  const double secondMove = slideSequence_ == 0 ? -1000 * nomRadCurv_ : 1000 * nomRadCurv_;

  // Starts the focus axis towards target (mm), polling for Escape for two seconds.
  auto startMove = [&](double target, const Position& p) -> bool {
    moveBox = show_busy_box(messageText(p.catseye ? 755 : 756));
    // The hand controls stay off while the stage drives itself: the position before the
    // acquisition may have given them to the user.
    if ((libErr = mc_push_joystick(mc, 0))) return false;
    held = true;
    if (mc_driver_table.set_mode && (libErr = mc_driver_table.set_mode(mc, mc->z_axis, 1))) return false;
    // The controller takes inches. moving is set only once the move was accepted, so finish() does
    // not stop a stage that never started.
    if ((libErr = mc_point(mc, mc->z_axis, float(target * kMmToInch)))) return false;
    moving = true;
    // The two seconds cover only the start of the travel; arrive() waits for the rest, which lets
    // the light be switched while the stage is moving.
    for (int k = 0; k < 200; ++k) {
      checkUserInterrupt();
      mc_sleep_ms(10);
    }
    if (userAbortFlag) return *uiErr = kScaleAcqAborted, false;
    return true;
  };
  auto illuminate = [&](const Position& p) -> bool {
    if (!ringSpot || light == p.illumination) return true;
    lightBox = show_busy_box(p.illumination == 1 ? " Switching to Spot Mode. " : " Switching to Ring Mode. ");
    libErr = rqiBoard ? uz_set_rs_mode(si, p.illumination, 1) : can_set_rs_mode(si, p.illumination, 1);
    remove_busy_box(lightBox);
    if (libErr) return false;
    light = p.illumination;
    return true;
  };
  auto arrive = [&](const Position& p) -> bool {
    if (!moving) return true;
    // The controller's settle time after a move (its record's wait interval) comes before asking
    // whether the axis stopped.
    mc_sleep_ms(mc->poll_ms);
    libErr = mc_wait_for_stop(mc, mc->z_axis);
    // After the encoder move has stopped, the DMI brings the stage to dmiTarget, so that value
    // must be set before each startMove().
    if (!libErr && mc_any_dmi_enabled(si)) libErr = mc_move_z_dmi(si, dmiTarget);
    if (held) mc_pop_joystick(mc);
    held = false;
    remove_busy_box(moveBox);
    if (libErr) return false;
    // Cleared only after the wait and the DMI move both succeeded; on an error the flag stays set
    // and finish() stops the axis.
    moving = false;
    if (slideMotion_ == 3) {
      if ((libErr = push())) return false;
      // An earlier abort must not count against this confirmation. On Escape the joystick flag is
      // still set, and finish() takes the controls back.
      userAbortFlag = 0;
      Dialog::confirmSTR(nullptr, messageText(p.catseye ? 24 : 25));
      if (Dialog::wasEscaped()) return *uiErr = kScaleAcqAborted, false;
      pop();
    }
    return true;
  };
  auto script = [&](const Position& p) -> bool {
    if (!on(p.catseye ? "P_RUN_SCRIPT_AT_CATSEYE" : "P_RUN_SCRIPT_AT_CONFOCAL")) return true;
    // The script cells are indexed the other way round from positionPC_: here 0 is confocal and 1
    // the cat's eye, there 0 is the cat's eye and 1 confocal.
    auto* file = dynamic_cast<StrPC*>(scriptFilePC_[p.catseye ? 1 : 0]);
    char message[512] = "";
    scriptRunning_ = 1;
    tqs_run_cell_script(this, file ? file->string() : "", message);
    scriptRunning_ = 0;
    // The runner reports failure through the message text; an empty one means the script
    // succeeded.
    if (!message[0]) return true;
    // The log keeps why the position failed beside the position's own message.
    tb_printf("%s\n", message);
    *uiErr = p.catseye ? 285 : 314;
    return false;
  };
  auto acquire = [&](const Position& p) -> bool {
    if (ac) ac->mask = p.acqMask;
    ap->auto_null_block = p.null;
    if (!OrvaneApp::acquirePhase(si, maxWindow, p.window, ac, p.acMat, cv1, cv2, p.cn, p.stdDev, p.mod, p.rampCal,
                                 rampSlope, peakFrame, p.errMat, p.errAttr, uiErr) ||
        *uiErr)
      return false;
    // The position reached is stored in its cell, where the next driven run looks for its targets.
    if (focusAxis) {
      double z = 0;
      if (int e = radsl_focus_position(si, &z)) libErr = e;
      else if (positionPC_[p.catseye ? 0 : 1]) positionPC_[p.catseye ? 0 : 1]->numberInUnits(z, kScaleAcqMillimetres);
    }
    return true;
  };

  // The first position.
  if (slideMotion_ == 1) {
    if ((libErr = push())) return finish();
    // The wait ends on an interrupt of either kind, so the flag is cleared first; only if it is
    // set afterwards was the run aborted, otherwise the user has finished placing the part.
    userAbortFlag = 0;
    MsgBox* box = show_busy_box(messageText(first.catseye ? 750 : 751), true);
    while (!checkUserInterrupt()) mc_sleep_ms(10);
    remove_busy_box(box);
    if (userAbortFlag) return fail(kScaleAcqAborted);
    pop();
  } else if (slideMotion_ && haveTarget) {
    if (!startMove(firstTarget, first)) return finish();
  }
  if (!illuminate(first) || !arrive(first)) return finish();
  if (checkAbort(this)) return fail(kScaleAcqAborted);
  if (!script(first) || !acquire(first)) return finish();
  if (setup != 2) return finish();

  // Five DMI readings are summed at each end of the slide, after the acquisition there. The DMI
  // calls return message numbers, so they go to fail() and not into libErr.
  for (int k = 0; k < 5; ++k) {
    if (int32_t e = dmi->readPos()) return fail(e);
    dmi->sumPos0();
  }
  if (checkAbort(this)) return fail(kScaleAcqAborted);
  if (slideMotion_ != 1) {
    double z = p0;
    // The second move starts from where the stage stands now and not from the first target, so an
    // adjustment made at the first position is included. At z = 60 with a move of -50 the target
    // is 10.
    if (focusAxis && (libErr = radsl_focus_position(si, &z))) return finish();
    if (mc_any_dmi_enabled(si)) {
      double d = 0;
      if ((libErr = mc_get_dmi_pos(si, true, &d))) return finish();
      dmiTarget = d + secondMove;
    }
    if (!startMove(z + secondMove, second)) return finish();
  }
  if (!illuminate(second)) return finish();
  if (checkAbort(this)) return fail(kScaleAcqAborted);
  if (slideMotion_ == 1) {
    if ((libErr = push())) return finish();
    userAbortFlag = 0;
    MsgBox* box = show_busy_box(messageText(second.catseye ? 750 : 751), true);
    // The whole manual slide happens inside this call, so the light was already switched and the
    // first readings summed before it.
    const int32_t e = dmi->trackMotion(box);
    remove_busy_box(box);
    pop();
    if (e) return fail(e);
  }
  if (!arrive(second) || !script(second) || !acquire(second)) return finish();
  for (int k = 0; k < 5; ++k) {
    if (int32_t e = dmi->readPos()) return fail(e);
    dmi->sumPos1();
  }
  dmiPosition_ = dmi->lastPosInUnits(kScaleAcqMetres);
  slideDistance_ = dmi->displacementInUnits(kScaleAcqMetres);
  // Reversing the order reverses the displacement; the change of sign gives both sequences the
  // same direction.
  if (slideSequence_ == 0) slideDistance_ = -slideDistance_;

  datamat* cat = &temporary.m;
  // The cat's-eye extent, fit and radius all use one box, so the three results describe the same
  // data.
  if ((libErr = mt_data_extent(cat, &cat->window, &catseyeSizeInfo_))) return finish();
  const windowInfo box{catseyeSizeInfo_.x, catseyeSizeInfo_.y, catseyeSizeInfo_.width, catseyeSizeInfo_.height};
  if ((libErr = fi_fit_poly_surf(cat, &box, 2, &catseyeSphSurfInfo_, nullptr))) return finish();
  int32_t r2 = 0;
  if ((libErr = mt_max_valid_radius2(cat, &box, &r2))) return finish();
  catseyeLateralRadius_ = std::sqrt(double(r2));
  windowInfo data{};
  if ((libErr = mt_find_data_window(cn, &cn->window, &data))) return finish();
  // The illuminated diameter over the confocal data's larger side: metres per pixel.
  const double d = std::fabs(slideDistance_);
  // The beam is d / f-number wide at the part, but no wider than the part itself. With d = 0.05,
  // f-number 2, a part of 0.1 and 500 pixels this is 0.025 / 500 = 0.00005. A slide under 0.1 mm
  // gives 0, meaning no resolution.
  ap->lateral_res = d >= 0.0001 ? std::min(d / tsFNumber_, partDiameter_) / std::max(data.width, data.height) : 0;
  return finish();
}
