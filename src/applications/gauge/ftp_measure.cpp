// The gauge's Measure: one acquisition, or the two of a pair with the stage driven to the part's
// measure positions between them, then the gauge's analysis.
#include <cfloat>
#include <string>

#include "applications/gauge/ftp_app.h"
#include "core/instrument_types.h"
#include "core/sys_info.h"
#include "instrument/motion/motion.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "runtime/char_string.h"
#include "runtime/owners.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "views/params/str_pc.h"

namespace {

enum : int32_t {
  kMsgNotFtp = 609,
  kMsgNoMeasPos = 722,
  kMsgNoLeftAxis = 804,
  kMsgLeftNotHomed = 687,
  kMsgNoRightAxis = 826,
  kMsgRightNotHomed = 1014,
  kMsgNoPitchAxis = 817,
  kMsgPitchNotHomed = 895,
  kMsgNoRollAxis = 827,
  kMsgRollNotHomed = 1015,
};
constexpr int kAllAxes = 8;
constexpr int32_t kAutoMeas = 3;


}  // namespace

// A position cell's value, false when it is not set: never given a value (not valid), or at or
// above the largest float. A cell never set holds a 0 that is no position.
bool FTPApp::measurePosition(const char* ident, double* value) {
  auto* cell = dynamic_cast<NumPC*>(cellWithIdent(ident));
  // NaN fails the comparison and is refused as well. The bound is that of float because the moves
  // pass the coordinate on as float.
  if (!cell || !cell->dataValid() || !(cell->number() < double(FLT_MAX))) return false;
  *value = cell->number();
  return true;
}

// The outcome of a step of the gauge's operations: nothing, a text, a message number or a library
// error, reported in that order of precedence.
void FTPApp::ftpReport(const ftpOutcome& o) {
  // Success leaves both the error state and userAbortFlag untouched, so this can be called after
  // any step.
  if (!o.failed()) return;
  if (!o.text.empty()) {
    errorNum(-1);
    errorMessageSTR(o.text.c_str());
  } else {
    // Only a zero msg lets the library error through, converted to a message number.
    errorNum(o.msg ? o.msg : errorNumToMessage(o.err));
  }
  userAbortFlag = 1;
}

ftpOutcome FTPApp::loadPositionSettings(const std::string& name) {
  ftpOutcome o;
  // No file name counts as success, and the masks are not loaded either.
  if (name.empty()) return o;
  // A text means failure; the owner releases it on leaving the block, so it is copied into the
  // outcome first.
  if (rt::Owned<rt::CharString> e{loadSettingsFrom(name.c_str())}) {
    o.text = std::string(" Error loading settings file ") + name + " \n" + e->str();
    return o;
  }
  return loadMasksAsSet();
}

// The masks file of the settings, when the mask editor loads masks automatically.
ftpOutcome FTPApp::loadMasksAsSet() {
  ftpOutcome o;
  auto* autoLoad = dynamic_cast<BoolPC*>(valueCellWithIdent("P_AUTO_LOAD_MASKS"));
  auto* file = dynamic_cast<StrPC*>(valueCellWithIdent("P_MASKS_FILE"));
  // A missing editor, cell or file name is no error: the outcome stays empty and the measurement
  // goes on.
  if (!windows().maskEditor || !autoLoad || !autoLoad->state() || !file || !file->string() || !file->string()[0]) return o;
  if (rt::Owned<rt::CharString> m{autoLoadMaskEditorFile(3)}) o.text = m->str();
  return o;
}

// Drives one axis (or, with a second, two together) to coordinates, after the axis checks.
ftpOutcome FTPApp::moveGaugeAxis(mcInfo* mc, uint16_t axis, int32_t none, int32_t notHomed, double position,
                                 bool* moving) {
  ftpOutcome o;
  // The range is checked before the axis table is indexed, and an axis that is not homed is
  // refused before its mode is changed or a move begins.
  if (axis == MC_AXIS_NOT_FOUND || axis >= kMcAxes) return o.message(none);
  if (!mc->axis[axis].homed) return o.message(notHomed);
  if (mc->axis[axis].mode != 1)
    if (int e = mc_driver_table.set_mode(mc, axis, 1)) return o.library(e);
  ftpLogMotion("point", axis, position);
  if (int e = mc_point(mc, axis, float(position))) return o.library(e);
  *moving = true;
  // The move has only been started: the caller has to wait for the stop. The flag is raised after
  // the move was accepted, so it tells measure whether there is a motion to wait for.
  return o;
}

App* FTPApp::measure() {
  ftpOutcome o;
  mcInfo* mc = nullptr;
  // These record what has been changed so far, so that the end of the method undoes just that.
  bool joystickPushed = false, reportPushed = false, moving = false, autoPair = false, tiltOff = false;
  auto* autoTilt = dynamic_cast<BoolPC*>(valueCellWithIdent("P_AUTO_TILT"));
  auto* measCell = dynamic_cast<SelPC*>(cellWithIdent("P_MEAS_NUMBER"));
  auto* measAttr = dynamic_cast<SelPC*>(cellWithIdent("A_MEAS_NUMBER"));
  auto* setupCell = dynamic_cast<SelPC*>(cellWithIdent("P_SETUP_TYPE"));
  auto tiltOffForNow = [&] {
    if (autoTilt && autoTilt->state()) {
      autoTilt->state(0);
      tiltOff = true;
    }
  };
  // The steps sit in a lambda so that an early return, with an error or without, still reaches the
  // clean-up behind it.
  auto run = [&]() -> ftpOutcome {
    ftpOutcome r;
    void* siv = nullptr;
    if (rt::Owned<rt::CharString> e{getSysInfoPtr(&siv)}) {
      r.text = e->str();
      return r;
    }
    auto* si = static_cast<sysInfo*>(siv);
    if (si->board_type != kBoardFtp || !si->ftp) return r.message(kMsgNotFtp);
    void* mcv = nullptr;
    if (rt::Owned<rt::CharString> e{getMcInfoPtr(&mcv)}) {
      r.text = e->str();
      return r;
    }
    mc = static_cast<mcInfo*>(mcv);
    if (int e = mc_push_joystick(mc, 0)) return r.library(e);
    // Set only after the push succeeded; a failed push must not be matched by a pop.
    joystickPushed = true;
    if (int e = mc_push_pos_report(mc, false)) return r.library(e);
    reportPushed = true;
    const int32_t setup = setupCell ? setupCell->selectionKey() : kFtpBothOne;
    const int32_t meas = measCell ? measCell->selectionKey() : kAutoMeas;
    if (setup != kFtpRightTwo && setup != kFtpBothTwo) {
      ftpAcquire(0);
      // An aborted acquisition returns an empty outcome, so ftpReport adds no message of its own.
      if (userAbortFlag) return r;
      if (measAttr) withoutCellReactions([&] { measAttr->selectionKey(meas); });
      if (si->ftp->disperFromAcquire == 1) updateMaterialDisperFromAcquire();
      ftpAnalyze(0);
      return r;
    }
    // One measurement of a pair by hand: the stage is not driven and the settings files are not
    // loaded.
    if (meas == 1 || meas == 2) {
      if (meas == 2) tiltOffForNow();
      ftpAcquire(0);
      if (!userAbortFlag) ftpAnalyze(1);
      return r;
    }
    // The automatic pair: the first position.
    autoPair = true;
    auto* file1 = dynamic_cast<StrPC*>(cellWithIdent("P_POS_1_SETTINGS_FILE"));
    auto* file2 = dynamic_cast<StrPC*>(cellWithIdent("P_POS_2_SETTINGS_FILE"));
    // Both names are copied before the first load, so the second file stays the one chosen at the
    // start even if the first one changes its cell.
    const std::string name1 = ftp_parts::trimmed(file1 ? file1->string() : ""), name2 = ftp_parts::trimmed(file2 ? file2->string() : "");
    if (r = loadPositionSettings(name1); r.failed()) return r;
    double left = 0, right = 0, pitch = 0, roll = 0;
    if (setup == kFtpBothTwo) {
      // The positions are read after the settings are loaded, so one that the file sets is the one
      // driven to. Both must be set before either axis moves.
      if (!measurePosition("P_LEFT_MEAS_POS", &left) || !measurePosition("P_RIGHT_MEAS_POS_1", &right))
        return r.message(kMsgNoMeasPos);
      const uint16_t a = mc->A_axis, b = mc->B_axis;
      // Both axes are checked before either is switched or driven, because the one coordinated
      // move below needs the two together.
      if (a == MC_AXIS_NOT_FOUND || a >= kMcAxes) return r.message(kMsgNoLeftAxis);
      if (!mc->axis[a].homed) return r.message(kMsgLeftNotHomed);
      if (b == MC_AXIS_NOT_FOUND || b >= kMcAxes) return r.message(kMsgNoRightAxis);
      if (!mc->axis[b].homed) return r.message(kMsgRightNotHomed);
      for (uint16_t axis : {a, b})
        if (mc->axis[axis].mode != 1)
          if (int e = mc_driver_table.set_mode(mc, axis, 1)) return r.library(e);
      ftpLogMotion("coordinate", a, left);
      ftpLogMotion("coordinate", b, right);
      if (int e = mc_coordinate(mc, a, b, float(left), float(right))) return r.library(e);
      moving = true;
    } else {
      if (!measurePosition("P_RIGHT_MEAS_POS_1", &right)) return r.message(kMsgNoMeasPos);
      if (r = moveGaugeAxis(mc, mc->B_axis, kMsgNoRightAxis, kMsgRightNotHomed, right, &moving); r.failed()) return r;
    }
    // Pitch and roll are optional: an unset position skips the axis, whereas an unset left or
    // right position ends the measurement.
    if (measurePosition("P_PITCH_MEAS_POS", &pitch))
      if (r = moveGaugeAxis(mc, mc->p_axis, kMsgNoPitchAxis, kMsgPitchNotHomed, pitch, &moving); r.failed()) return r;
    if (measurePosition("P_ROLL_MEAS_POS", &roll))
      if (r = moveGaugeAxis(mc, mc->r_axis, kMsgNoRollAxis, kMsgRollNotHomed, roll, &moving); r.failed()) return r;
    if (moving) {
      if (int e = mc_wait_for_stop(mc, kAllAxes)) return r.library(e);
      // Cleared so that the clean-up does not wait again; a return before this point leaves it
      // set.
      moving = false;
    }
    if (measCell) withoutCellReactions([&] { measCell->selectionKey(1); });
    ftpAcquire(0);
    if (userAbortFlag) return r;
    // The second position: only the right axis moves.
    if (r = loadPositionSettings(name2); r.failed()) return r;
    if (!measurePosition("P_RIGHT_MEAS_POS_2", &right)) return r.message(kMsgNoMeasPos);
    if (r = moveGaugeAxis(mc, mc->B_axis, kMsgNoRightAxis, kMsgRightNotHomed, right, &moving); r.failed()) return r;
    if (int e = mc_wait_for_stop(mc, kAllAxes)) return r.library(e);
    moving = false;
    tiltOffForNow();
    if (measCell) withoutCellReactions([&] { measCell->selectionKey(2); });
    ftpAcquire(2);
    if (userAbortFlag) return r;
    // Set once both acquisitions are in. ftpReset chooses the surfaces to forget by this same
    // field, and for 3 it forgets none in a two-measurement setup.
    ftpData()->measNumber = 3;
    ftpAnalyze(0);
    if (!userAbortFlag && measAttr) withoutCellReactions([&] { measAttr->selectionKey(kAutoMeas); });
    return r;
  };
  o = run();
  // A step may have failed with another axis still under way, so the stage comes to rest before
  // the joystick is given back. Results of the clean-up calls are dropped, which leaves the first
  // error as the one reported.
  if (moving) (void)mc_wait_for_stop(mc, kAllAxes);
  if (joystickPushed) (void)mc_pop_joystick(mc);
  if (reportPushed) (void)mc_pop_pos_report(mc);
  // The cell was moved to 1 and 2 during the pair; it returns to the automatic choice after a
  // failure too.
  if (autoPair && measCell) withoutCellReactions([&] { measCell->selectionKey(kAutoMeas); });
  // The flag is set only where autoTilt was found and switched on, so the pointer is not null
  // here.
  if (tiltOff) autoTilt->state(1);
  // Reported last, when the stage and the cells are back in their state.
  ftpReport(o);
  return this;
}

// Acquires without the analysis or any stage move made here.
App* FTPApp::acquireGauge() {
  ftpAcquire(0);
  return this;
}
