// The gauge's stage positions: the zero point and the part's measure positions taught, entered
// and reached; and the service commands of its two DMIs and its temperature sensor.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/app_cell_values.h"
#include "app/app_host.h"
#include "app/busy_box.h"
#include "app/gauge_acquire.h"
#include "applications/gauge/ftp_app.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "core/sys_info.h"
#include "instrument/board_link.h"
#include "instrument/boards/ftp_board.h"
#include "instrument/motion/motion.h"
#include "instrument/temp_controller.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_services.h"
#include "runtime/char_string.h"
#include "runtime/owners.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/dialogs/input_dialogs.h"
#include "toolkit/dialogs/msg_box.h"
#include "views/params/num_pc.h"

using namespace app_cells;

namespace {

// Message numbers for ftpOutcome::message() and messageText(). Error numbers from the drivers are
// a different set: they go to library() and pass through errorNumToMessage() before they become
// text.
enum : int32_t {
  kPosMsgNoMeasPos = 722,
  kPosMsgNoLeftAxis = 804,
  kPosMsgLeftNotHomed = 687,
  kPosMsgNoRightAxis = 826,
  kPosMsgRightNotHomed = 1014,
  kPosMsgNoPitchAxis = 817,
  kPosMsgPitchNotHomed = 895,
  kPosMsgNoRollAxis = 827,
  kPosMsgRollNotHomed = 1015,
  kPosMsgNoBoard = 802,
  kPosMsgNoTempSensor = 833,
  kPosMsgNoZeroPoint = 1207,
  kPosMsgOneMeasPos = 1050,
  kPosMsgBadNumber = 644,
};
constexpr double kPosZeroPoint = kFtpZeroPointCoordinate;
constexpr int kPosAllAxes = 8;
constexpr int32_t kPosInches = 14, kPosDegrees = 33;

// The test for a position that has been given: DBL_MAX, HUGE_VAL and NaN all fail it. The limit is
// the largest value that the float arguments of the motion calls can hold.
bool set_value(double v) { return v < double(FLT_MAX); }
bool axis_exists(uint16_t a) { return a != MC_AXIS_NOT_FOUND && a < kMcAxes; }

// The joystick (and position reports) off while a command moves or reads axes.
struct MotionHold {
  mcInfo* mc = nullptr;
  // Each flag is set once its step has succeeded, so the destructor undoes just what was done.
  // moving is set by the command while axes it started may still run.
  bool joystick = false, reports = false, moving = false;
  // Answers 0 or the driver's error. If the position report can't be pushed, the joystick is
  // already on record as pushed and is popped by the destructor.
  int push(mcInfo* m, bool withReports) {
    mc = m;
    if (int e = mc_push_joystick(mc, 0)) return e;
    joystick = true;
    if (withReports) {
      if (int e = mc_push_pos_report(mc, false)) return e;
      reports = true;
    }
    return 0;
  }
  ~MotionHold() {
    if (!mc) return;
    // The wait comes before the joystick is given back, so a command that failed halfway doesn't
    // return control while an axis is still moving. Errors are dropped here, as a destructor has
    // no way to answer them.
    if (moving) (void)mc_wait_for_stop(mc, kPosAllAxes);
    if (joystick) (void)mc_pop_joystick(mc);
    if (reports) (void)mc_pop_pos_report(mc);
  }
};

// A user's command on the gauge: it runs under the busy cursor, and its outcome is reported after.
template <class Command>
ftpOutcome while_busy(Command command) {
  AppBusy busy;
  ftpOutcome o;
  command(o);
  return o;
}

// A command on the gauge's records, under the busy cursor: each record it needs is fetched through
// the getter that shows its own refusal, and it runs only when all it needs are there (the others
// it is handed null).
enum Need : unsigned { kSystem = 1, kMotion = 2, kGauge = 4 };
template <class Command>
ftpOutcome with_records(FTPApp* app, unsigned need, Command command) {
  return while_busy([&](ftpOutcome& o) {
    sysInfo* si = nullptr;
    mcInfo* mc = nullptr;
    ftpInfo* f = nullptr;
    // When a record is missing the command is skipped and o stays as constructed; the getter has
    // already shown the reason, so no second message is set.
    if (app->gaugeRecords(need & kSystem ? &si : nullptr, need & kMotion ? &mc : nullptr, need & kGauge ? &f : nullptr))
      command(o, si, mc, f);
  });
}

// A reading shown live in a busy box: read again every 200 ms until it fails (read answers false)
// or the user interrupts.
template <class Read>
void show_live(const std::string& first, const char* title, Read read) {
  MsgBox* box = show_busy_box(first);
  if (box) box->titleSTR(title);
  while (read(box) && !checkUserInterrupt()) inst_sleep_ms(200);
  remove_busy_box(box);
}

}  // namespace

// The three records through the getters that show their own refusal.
bool FTPApp::gaugeRecords(sysInfo** si, mcInfo** mc, ftpInfo** f) {
  // A null argument means the record isn't wanted. The first refusal ends the search, so later
  // pointers stay as the caller set them.
  if (si && !(*si = static_cast<sysInfo*>(getSysInfoPtr()))) return false;
  if (mc && !(*mc = static_cast<mcInfo*>(getMcInfoPtr()))) return false;
  if (f && !(*f = static_cast<ftpInfo*>(getFtpInfoPtr()))) return false;
  return true;
}

// Checks existence, homing and mode in that order and answers the first failure. role is 0 left, 1
// right, 2 pitch, 3 roll and must lie in that range, as it indexes the message tables. setMode is
// for callers about to move; a caller that just reads the position passes false and leaves the
// mode alone.
ftpOutcome FTPApp::checkGaugeAxis(mcInfo* mc, int role, bool setMode) {
  static constexpr int32_t kNone[4] = {kPosMsgNoLeftAxis, kPosMsgNoRightAxis, kPosMsgNoPitchAxis, kPosMsgNoRollAxis};
  static constexpr int32_t kNotHomed[4] = {kPosMsgLeftNotHomed, kPosMsgRightNotHomed, kPosMsgPitchNotHomed, kPosMsgRollNotHomed};
  ftpOutcome o;
  const uint16_t axis = gaugeAxis(mc, role);
  if (!axis_exists(axis)) return o.message(kNone[role]);
  if (!mc->axis[axis].homed) return o.message(kNotHomed[role]);
  if (setMode && mc->axis[axis].mode != 1)
    if (int e = mc_driver_table.set_mode(mc, axis, 1)) return o.library(e);
  return o;
}

uint16_t FTPApp::gaugeAxis(const mcInfo* mc, int role) {
  const uint16_t axes[4] = {mc->A_axis, mc->B_axis, mc->p_axis, mc->r_axis};
  return role >= 0 && role < 4 ? axes[role] : MC_AXIS_NOT_FOUND;
}

App* FTPApp::userGotoZeroPtPos() {
  ftpReport(with_records(this, kSystem | kMotion | kGauge, [&](ftpOutcome& o, sysInfo* si, mcInfo* mc, ftpInfo* f) {
    // With splitDir 1 both stages move together and both need a zero point; otherwise the left one
    // alone is checked and moved.
    const bool split = si->splitDir == 1;
    MotionHold hold;
    // The stored positions are tested for being set, before any hardware is touched; the move
    // itself goes to the fixed coordinate kPosZeroPoint.
    if (!set_value(f->zeroPtPos[0]) || (split && !set_value(f->zeroPtPos[1]))) {
      o.message(kPosMsgNoZeroPoint);
    } else if (int e = hold.push(mc, true)) {
      o.library(e);
    } else if (o = checkGaugeAxis(mc, 0, true); !o.failed()) {
      if (split && (o = checkGaugeAxis(mc, 1, true)).failed()) {
      } else {
        const uint16_t a = mc->A_axis, b = mc->B_axis;
        ftpLogMotion(split ? "coordinate" : "point", a, kPosZeroPoint);
        if (split) ftpLogMotion("coordinate", b, kPosZeroPoint);
        int e = split ? mc_coordinate(mc, a, b, float(kPosZeroPoint), float(kPosZeroPoint))
                      : mc_point(mc, a, float(kPosZeroPoint));
        // moving stays true if the wait fails, which makes the destructor of hold wait once more
        // before it frees the joystick.
        if (!e) hold.moving = true, e = mc_wait_for_stop(mc, kPosAllAxes);
        if (!e) hold.moving = false;
        if (e) o.library(e);
      }
    }
  }));
  return this;
}

App* FTPApp::userGotoMeasPos() {
  AppBusy busy;
  // The answer is a text this method owns, or null on success; Owned frees it at the end of the
  // statement.
  if (rt::Owned<rt::CharString> t(execGotoMeasPos(1)); t) {
    errorMessageSTR(t->str());
    userAbortFlag = 1;
  } else {
    app_host().messageArea(this, " At the measure position. ");
  }
  return this;
}

// Answers null on success, else a new text the caller must free. With reportUnset 0, missing
// positions count as success and nothing moves.
rt::CharString* FTPApp::execGotoMeasPos(int32_t reportUnset) {
  ftpOutcome o;
  auto answer = [&]() -> rt::CharString* {
    if (!o.failed()) return nullptr;
    if (!o.text.empty()) return rt::make<rt::CharString>(o.text);
    return rt::make<rt::CharString>(messageText(o.msg ? o.msg : errorNumToMessage(o.err)));
  };
  void* v = nullptr;
  if (rt::CharString* e = getSysInfoPtr(&v)) return e;
  auto* si = static_cast<sysInfo*>(v);
  if (rt::CharString* e = getMcInfoPtr(&v)) return e;
  auto* mc = static_cast<mcInfo*>(v);
  if (rt::CharString* e = getFtpInfoPtr(&v)) return e;
  (void)si;
  const int32_t setup = keyOf(this, "P_SETUP_TYPE", kFtpBothOne), meas = keyOf(this, "P_MEAS_NUMBER", 3);
  MotionHold hold;
  if (int e = hold.push(mc, true)) return o.library(e), answer();
  const bool two = setup == kFtpRightTwo || setup == kFtpBothTwo;
  // A one-measurement setup uses the first position whatever the measure number says. For a
  // two-measurement setup, 1 and 3 (Auto) choose the first position and 2 the second.
  const bool first = !two || meas == 3 || meas == 1;
  const bool both = setup == kFtpBothOne || setup == kFtpBothTwo;
  double left = DBL_MAX, right = DBL_MAX, pitch = DBL_MAX, roll = DBL_MAX;
  if (both) (void)measurePosition("P_LEFT_MEAS_POS", &left);
  (void)measurePosition(first ? "P_RIGHT_MEAS_POS_1" : "P_RIGHT_MEAS_POS_2", &right);
  if ((both && !set_value(left)) || !set_value(right)) {
    if (reportUnset) o.message(kPosMsgNoMeasPos);
    return answer();
  }
  // Pitch and roll are set on the way to the first position. For the second they stay DBL_MAX, so
  // run() skips them and the part keeps its angles.
  if (first) {
    if (axis_exists(mc->p_axis)) (void)measurePosition("P_PITCH_MEAS_POS", &pitch);
    if (axis_exists(mc->r_axis)) (void)measurePosition("P_ROLL_MEAS_POS", &roll);
  }
  ReadableBox box(moveMessage(left, right, pitch, roll), interactiveMode != 0);
  auto run = [&]() -> ftpOutcome {
    ftpOutcome r;
    if (both) {
      if ((r = checkGaugeAxis(mc, 0, true)).failed()) return r;
      if ((r = checkGaugeAxis(mc, 1, true)).failed()) return r;
      ftpLogMotion("coordinate", mc->A_axis, left);
      ftpLogMotion("coordinate", mc->B_axis, right);
      if (int e = mc_coordinate(mc, mc->A_axis, mc->B_axis, float(left), float(right))) return r.library(e);
    } else {
      if ((r = checkGaugeAxis(mc, 1, true)).failed()) return r;
      ftpLogMotion("point", mc->B_axis, right);
      if (int e = mc_point(mc, mc->B_axis, float(right))) return r.library(e);
    }
    // From here an early return, such as for a pitch axis that isn't homed, can leave the stages
    // running; the flag makes hold wait for them.
    hold.moving = true;
    const double angles[2] = {pitch, roll};
    // k 0 is pitch and k 1 roll, so 2 + k is the role for checkGaugeAxis(). The angle moves start
    // while the stages may still travel, and the one wait below covers them together.
    for (int k = 0; k < 2; ++k) {
      if (!set_value(angles[k])) continue;
      if ((r = checkGaugeAxis(mc, 2 + k, true)).failed()) return r;
      ftpLogMotion("point", gaugeAxis(mc, 2 + k), angles[k]);
      if (int e = mc_point(mc, gaugeAxis(mc, 2 + k), float(angles[k]))) return r.library(e);
    }
    if (int e = mc_wait_for_stop(mc, kPosAllAxes)) return r.library(e);
    hold.moving = false;
    return r;
  };
  o = run();
  box.keepFor(1.0);
  return answer();
}

// Teaches a position: the cell's ident picks the axis, and that axis's present reading goes into
// the cell. A null cell, a cell of another type or an unknown ident changes nothing and reports no
// failure.
App* FTPApp::setPosPC(rt::Object* cell) {
  ftpReport(while_busy([&](ftpOutcome& o) {
    mcInfo* mc = nullptr;
    ftpInfo* f = nullptr;
    auto* pc = dynamic_cast<NumPC*>(cell);
    if (pc && gaugeRecords(nullptr, &mc, &f)) {
      const std::string ident = pc->identSTR() ? pc->identSTR() : "";
      int role = -1;
      if (ident == "P_LEFT_MEAS_POS") role = 0;
      if (ident == "P_RIGHT_MEAS_POS_1" || ident == "P_RIGHT_MEAS_POS_2") role = 1;
      if (ident == "P_PITCH_MEAS_POS") role = 2;
      if (ident == "P_ROLL_MEAS_POS") role = 3;
      MotionHold hold;
      if (role < 0) {
      } else if (int e = hold.push(mc, false)) {
        o.library(e);
      } else if (!(o = checkGaugeAxis(mc, role, false)).failed()) {
        float pos = 0;
        // A reading at or above FLT_MAX is no position: the cell then gets HUGE_VAL, which
        // set_value() treats as unset. Roles 0 and 1 are lengths in inches, 2 and 3 angles in
        // degrees.
        if (int e = mc_get_pos(mc, gaugeAxis(mc, role), &pos)) o.library(e);
        else if (double(pos) < double(FLT_MAX)) pc->numberInUnits(pos, role < 2 ? kPosInches : kPosDegrees);
        else pc->number(HUGE_VAL);
      }
    }
  }));
  return this;
}

App* FTPApp::userSetLeftMeasPos() { return setPosPC(valueCellWithIdent("P_LEFT_MEAS_POS")); }
App* FTPApp::userSetRightMeasPos1() { return setPosPC(valueCellWithIdent("P_RIGHT_MEAS_POS_1")); }
App* FTPApp::userSetRightMeasPos2() { return setPosPC(valueCellWithIdent("P_RIGHT_MEAS_POS_2")); }
App* FTPApp::userSetPitchMeasPos() { return setPosPC(valueCellWithIdent("P_PITCH_MEAS_POS")); }
App* FTPApp::userSetRollMeasPos() { return setPosPC(valueCellWithIdent("P_ROLL_MEAS_POS")); }

// Sets a right position from a reference position plus a typed distance: right 2 from right 1 for
// a step height, right 1 from left for a thickness.
App* FTPApp::userEnterPosOffset() {
  void* v = nullptr;
  mcInfo* mc = nullptr;
  // The motion record is wanted here for the range check alone, so its refusal is freed unshown
  // and the check is skipped.
  if (rt::CharString* e = getMcInfoPtr(&v)) e->free();
  else mc = static_cast<mcInfo*>(v);
  const int32_t setup = keyOf(this, "P_SETUP_TYPE", kFtpBothOne);
  const bool metric = keyOf(this, "P_STAGE_UNITS") == 2;
  const char* unit = metric ? "mm" : "in";
  // The target cell is set in inches, so a millimetre entry is multiplied by 1 / 25.4: 10 mm
  // becomes about 0.3937 in, and a base of 1.5 in then gives 1.8937 in.
  const double factor = metric ? 0.03937007874015748 : 1.0;
  std::string failure;
  if (setup == kFtpRightOne) {
    failure = messageText(kPosMsgOneMeasPos);
  } else {
    const bool two = setup == kFtpRightTwo || setup == kFtpBothTwo;
    const char* base = two ? "P_RIGHT_MEAS_POS_1" : "P_LEFT_MEAS_POS";
    const char* target = two ? "P_RIGHT_MEAS_POS_2" : "P_RIGHT_MEAS_POS_1";
    const char* name = two ? "Right Measure Pos 2" : "Right Measure Pos";
    char prompt[64], entered[16] = "";
    std::snprintf(prompt, sizeof prompt, two ? " Enter nominal step height (%s) " : " Enter nominal thickness (%s) ", unit);
    getNumberFromUser(prompt, "0", 10, entered, nullptr);
    char* end = nullptr;
    const double number = std::strtod(entered, &end);
    auto* baseCell = dynamic_cast<NumPC*>(valueCellWithIdent(base));
    auto* targetCell = dynamic_cast<NumPC*>(valueCellWithIdent(target));
    if (end == entered) {
      failure = messageText(kPosMsgBadNumber);
    } else if (baseCell && targetCell) {
      const double value = baseCell->numberInUnits(kPosInches) + number * factor;
      targetCell->numberInUnits(value, kPosInches);
      ftpData()->thicknessEntered = true;
      const uint16_t right = mc ? mc->B_axis : MC_AXIS_NOT_FOUND;
      // Both possible targets belong to the right axis. The value is in the cell by now, so the
      // check reports an unreachable position without taking it back.
      if (axis_exists(right) && !mc_coord_in_range(mc, right, float(value))) {
        char text[96];
        std::snprintf(text, sizeof text, " The %s control is out-of-range. ", name);
        failure = text;
      }
    }
  }
  if (!failure.empty()) {
    errorMessageSTR(failure.c_str());
    userAbortFlag = 1;
  }
  return this;
}

App* FTPApp::userSetZeroPtPos() {
  ftpReport(with_records(this, kSystem | kMotion | kGauge, [&](ftpOutcome& o, sysInfo* si, mcInfo* mc, ftpInfo* f) {
    MotionHold hold;
    const bool metric = keyOf(this, "P_STAGE_UNITS") == 2;
    // Copied before ftp_read_stage_pos(), which stores the newly taught positions in the record;
    // the comparison below needs the old ones.
    const double before[2] = {f->zeroPtPos[0], f->zeroPtPos[1]};
    const char* names[2] = {"Left Zero Pt Pos", "Right Zero Pt Pos"};
    bool changed = false;
    if (int e = hold.push(mc, false)) {
      o.library(e);
    } else {
      struct Ask {
        FTPApp* app;
        bool metric;
      } ask{this, metric};
      const auto confirm = [](void* context, const char* name, double was, double now) {
        const auto* a = static_cast<const Ask*>(context);
        return a->app->zeroPointConfirmed(name, was, now, a->metric);
      };
      if (int e = ftp_read_stage_pos(f, mc, 1, confirm, &ask, names[0], names[1])) o.library(e);
      for (int side = 0; side < 2 && !o.failed(); ++side) {
        if (f->zeroPtPos[side] != before[side]) {
          changed = true;
          const char* paths[2] = {"P_LEFT_ZERO_POINT_POS", "P_RIGHT_ZERO_POINT_POS"};
          // The gauge is a dependent of these cells, so they are updated with reactions off: the
          // record already holds the value.
          if (auto* cell = dynamic_cast<NumPC*>(valueCellWithIdent(paths[side])))
            withoutCellReactions([&] { cell->numberInUnits(f->zeroPtPos[side], kPosInches); });
        }
      }
      // One write of the calibration file covers both sides, and is left out when nothing changed
      // or a step failed.
      if (!o.failed() && changed)
        if (int e = updateSysCalFile(si)) o.library(e);
    }
  }));
  return this;
}

// True accepts the new position. before and now are in inches; the metric choice affects the text
// shown, not the comparison.
bool FTPApp::zeroPointConfirmed(const char* name, double before, double now, bool metric) {
  if (!interactiveMode) {
    // Nobody is asked while a script runs: the taught position goes on record.
    tb_printf("FTP zero point taught without the user: %s %.6f in\n", name, now);
    return true;
  }
  const int decimals = metric ? 3 : 4;
  const double k = metric ? 25.4 : 1.0;
  const char* unit = metric ? "mm" : "in";
  if (!set_value(before))
    return Dialog::decideWarningSprintf(Dialog::staticClass(), " OK to set %s to %.*f %s ? ", name, decimals, now * k, unit) == 1;
  // The limit is 0.001 mm: a change of 0.00004 in is 0.001016 mm and asks the user, while 0.00003
  // in is 0.00076 mm and is merely announced as unchanged, then accepted.
  if (std::fabs(now - before) * 25.4 >= 0.001)
    return Dialog::decideWarningSprintf(Dialog::staticClass(), " OK to change %s from %.*f to %.*f %s ? ", name, decimals,
                                        before * k, decimals, now * k, unit) == 1;
  Dialog::confirmSprintf(Dialog::staticClass(), " %s is effectively unchanged from %.*f %s ", name, decimals, before * k, unit);
  return true;
}

App* FTPApp::userResetDMIs() {
  ftpReport(with_records(this, kSystem, [&](ftpOutcome& o, sysInfo* si, mcInfo*, ftpInfo*) {
    if (int e = ftpQdxResetZero(si, nullptr, 1)) o.library(e);
  }));
  return this;
}

App* FTPApp::userZeroDMIs() {
  ftpReport(with_records(this, kSystem | kMotion, [&](ftpOutcome& o, sysInfo* si, mcInfo* mc, ftpInfo*) {
    if (int e = ftpQdxResetZero(si, mc, 2)) o.library(e);
  }));
  return this;
}

std::string ftp_dmi_readout_text(int32_t leftCounts, int32_t rightCounts, double dmiScale) {
  char text[160];
  const double lin = leftCounts * kFtpDmiInchesPerCount * dmiScale, rin = rightCounts * kFtpDmiInchesPerCount * dmiScale;
  std::snprintf(text, sizeof text, "    Left          Right \n %+9.4f mm  %+9.4f mm \n %+9.6f in  %+9.6f in \n",
                leftCounts * kFtpDmiMmPerCount * dmiScale, rightCounts * kFtpDmiMmPerCount * dmiScale, lin, rin);
  return text;
}

App* FTPApp::userReadDMIs() {
  ftpReport(with_records(this, kSystem | kMotion | kGauge, [&](ftpOutcome& o, sysInfo* si, mcInfo* mc, ftpInfo* f) {
    if (si->board_type == kBoardNone) {
      o.message(kPosMsgNoBoard);
    } else if (int e = ftp_check_dmi_laser(si)) {
      (void)ftpQdxResetZero(si, nullptr, 1);
      // The laser's error is what the user sees; the result of the reset above is ignored.
      o.library(e);
    } else {
      show_live(ftp_dmi_readout_text(0, 0, f->dmiScale), " DMI ", [&](MsgBox* box) {
        int32_t counts[2] = {};
        // a_axis and b_axis are other fields than the A_axis and B_axis that the stage moves use.
        // The loop ends at the first side that fails, and the false answer then closes the live
        // box.
        for (int side = 0; side < 2 && !o.failed(); ++side)
          if (int e = ftp_read_dmi_pos(si, side == 0 ? mc->a_axis : mc->b_axis, 1, &counts[side])) {
            ftp_clear_dmi_valid(si, -1);
            o.library(e);
          }
        if (o.failed()) return false;
        if (box) box->messageSTR(ftp_dmi_readout_text(counts[0], counts[1], f->dmiScale).c_str());
        return true;
      });
    }
  }));
  return this;
}

App* FTPApp::userReadTemperature() {
  ftpReport(with_records(this, kSystem, [&](ftpOutcome& o, sysInfo* si, mcInfo*, ftpInfo*) {
    if (!(si->tempSensorType != 0 && si->handles[kSiTempPort] != kClosedHandle)) {
      o.message(kPosMsgNoTempSensor);
    } else {
      show_live("   0.00 deg C  ", "Temperature", [&](MsgBox* box) {
        double celsius = 0;
        // The error is kept in o and shown after the box is gone, because ftpReport() runs when
        // this command has returned.
        if (int e = temp_reading(int32_t(si->handles[kSiTempPort]), &celsius)) {
          o.library(e);
          return false;
        }
        if (box) box->messageSprintf("  %5.2f deg C  ", celsius);
        return true;
      });
    }
  }));
  return this;
}
