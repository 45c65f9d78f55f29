// The stage's reference positions as the application's buttons and scripts set, clear and visit
// them: the stage origin, the tilt zero, the focus zero and the focus load position. Each checks
// the controller and the axes first and asks only while the program is interactive; a failure is
// reported once, at the end, with the user-abort flag set.
#include <cmath>

#include "app/app_stage.h"

#include "app/app_access.h"
#include "app/app_host.h"
#include "app/app_instrument_link.h"
#include "app/busy_box.h"
#include "core/errors.h"
#include "core/sys_info.h"
#include "instrument/motion/motion.h"
#include "model/cells/param_cell.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "toolkit/dialogs/dialog.h"
#include "units/no_value.h"

// 0 means the state doesn't stand in the way. A null record also gives 0, so callers must deal
// with a missing controller themselves.
int mc_estop_message(const mcInfo* mc) {
  if (!mc) return 0;
  return mc->state == MC_STATE_NEEDS_RESET ? 1013 : mc->state == MC_STATE_KILL_SWITCH ? 676 : 0;
}

// Moves the Z axis with the joystick and the position reports switched off, and waits for the end.
// Each step runs only if the one before it succeeded, and the first error is the one returned.
int mc_goto_focus_position(mcInfo* mc, double position) {
  // These flags record which pushes succeeded, so that only those are popped. Popping one that
  // failed would unbalance the saved states.
  bool joy = false, report = false;
  int err = mc_push_joystick(mc, 0);
  joy = !err;
  if (!err) report = (err = mc_push_pos_report(mc, false)) == 0;
  if (!err) err = mc_move_z_abs(mc, position, true);
  // A kill switch or a controller that needs a reset has stopped everything already.
  if (err && err != ERR_MC_KILL_SWITCH && err != ERR_MC_NEEDS_RESET && mc->z_axis < kMcAxes) {
    (void)mc_driver_table.stop(mc, mc->z_axis);
    (void)mc_wait_for_stop(mc, mc->z_axis);
  }
  // Undone in the reverse order of the pushes, after a failed move as well. Their results are
  // ignored so that the move's own error isn't lost.
  if (report) (void)mc_pop_pos_report(mc);
  if (joy) (void)mc_pop_joystick(mc);
  return err;
}

// The constructor and destructor keep the busy count balanced on every return path, which the many
// early returns below depend on.
AppBusy::AppBusy() { app_host().pushBusy(); }
AppBusy::~AppBusy() { app_host().popBusy(); }

// The box stays up for as long as the object lives, so its scope decides when it goes away.
StatusBox::StatusBox(const char* text) : box_(show_busy_box(text)) {}

StatusBox::~StatusBox() { remove_busy_box(box_); }

namespace {

// When the program isn't interactive the answer is yes, so scripts carry on without a dialog.
bool ask(const char* question) { return !interactiveMode || Dialog::decideWarningSTR(nullptr, question); }

// The two questions of a tilt-zero change, both yes when not interactive; false when either was
// left with Escape.
bool ask_both(const char* first, const char* second, bool* yes1, bool* yes2) {
  *yes1 = *yes2 = true;
  // Both answers were set to yes just above, so a script carries out both parts of the change.
  if (!interactiveMode) return true;
  *yes1 = Dialog::decideWarningSTR(nullptr, first);
  // Escape is not the same as No. After a No the second question is still asked, while Escape at
  // either one cancels the whole operation.
  if (Dialog::wasEscaped()) return false;
  *yes2 = Dialog::decideWarningSTR(nullptr, second);
  return !Dialog::wasEscaped();
}

// An axis number of kMcAxes or more means there is no such axis. This must be tested before the
// number is used as an index into mc->axis.
bool has_axis(uint16_t axis) { return axis < kMcAxes; }

// The checks of the tilt operations: 0 or the message that refuses.
int tilt_refusal(const mcInfo* mc) {
  // The checks go from the basic to the momentary: the axes exist, they have a home type, they are
  // homed, and the controller isn't stopped. The first to fail decides the message.
  if (!has_axis(mc->r_axis) || !has_axis(mc->p_axis)) return 834;
  const mcAxis &r = mc->axis[mc->r_axis], &p = mc->axis[mc->p_axis];
  if (r.home_type == 0 || p.home_type == 0) return 1107;
  if (!r.homed || !p.homed) return 835;
  return mc_estop_message(mc);
}

// Flags to combine, since the focus operations need different checks. The presence of the axis is
// checked whatever the flags, so passing 0 tests that alone.
enum ZCheck : unsigned { kZHomeType = 1, kZHomed = 2, kZEstop = 4 };

// Returns 0 or the message that refuses. The system record is used only for kZHomeType, where the
// serial number goes into the lookup of the home state.
int z_refusal(mcInfo* mc, const sysInfo* si, unsigned checks) {
  if (!has_axis(mc->z_axis)) return 853;
  if (checks & kZHomeType) {
    const int16_t t = mc_focus_home_state(mc, uint32_t(si->sysSerial));
    if (t == 0 || t == 5) return 1199;
  }
  if ((checks & kZHomed) && !mc->axis[mc->z_axis].homed) return 854;
  return (checks & kZEstop) ? mc_estop_message(mc) : 0;
}

// A missing cell or one that holds no number gives kNoValue, which gotoFocusLoad treats as a
// position that isn't set.
double number_of(ParamCell* cell) {
  return cell && cell->respondsTo(rt::sel<"number">) ? cell->perform(rt::sel<"number">).dbl() : kNoValue;
}

}  // namespace

// Message 0 does nothing. That lets the operations end with fail(app, tberr(err)) whether or not
// the move succeeded, and the abort flag is set only on a real failure.
void AppStage::fail(App* app, int32_t message) {
  if (message) app_access::errorNum(app, message);
  if (message) userAbortFlag = 1;
}

// Reports the missing record itself, so a caller that gets null just returns. Reporting again
// would show a second message.
mcInfo* AppStage::records(App* app, sysInfo** si) {
  *si = static_cast<sysInfo*>(app_access::instrumentLink(app).sysInfoPtr());
  if (!*si) {
    fail(app, 781);
    return nullptr;
  }
  auto* mc = static_cast<mcInfo*>(app_access::instrumentLink(app).mcInfoPtr());
  if (!mc) fail(app, 784);
  return mc;
}

namespace {

void focus_zero_cell(App* app, double value) {
  app_access::setNumberQuietly(app, app_access::cellWithIdent(app, "P_FOCUS_ZERO_POS"), value);
}

// Keeps 0 as 0, so that success isn't turned into a message before it reaches fail.
int32_t tberr(int err) { return err ? errorNumToMessage(err) : 0; }

}  // namespace

// Unlike the other moves, this one goes through the control manager, whose calls answer with a
// text: null is success, anything else is the reason for refusal.
void AppStage::gotoStageOrigin(App* app) {
  rt::Object* sc = controlMgr;
  AppBusy busy;
  rt::CharString* text = nullptr;
  if (!sc || !sc->respondsTo(rt::sel<"areStagesPresent">) || !sc->perform(rt::sel<"areStagesPresent">).integer())
    return fail(app, 784);
  text = static_cast<rt::CharString*>(sc->perform(rt::sel<"verifyActiveAndHomed">).obj());
  // The question is asked and the move started only if the stages are active and homed. Otherwise
  // the text of that check goes straight to the report below.
  if (!text) {
    if (!ask(" Move stage to origin ? ")) return;
    // Lives only in this block, so the box is gone before the result is reported.
    StatusBox box(" Moving stage to origin. ");
    text = static_cast<rt::CharString*>(sc->perform(rt::sel<"gotoStageOrigin">).obj());
  }
  reportText(app, text, true);
}

void AppStage::gotoTiltZero(App* app) {
  sysInfo* si = nullptr;
  mcInfo* mc = records(app, &si);
  if (!mc) return;
  if (int m = tilt_refusal(mc)) return fail(app, m);
  // Asked only after the checks have passed, so the operator never confirms a move that would then
  // be refused. Declining isn't a failure and leaves the abort flag alone.
  if (!ask(" Move tilt axes to zero positions ? ")) return;
  AppBusy busy;
  return fail(app, tberr(mc_move_rp_abs(mc, 0, 0, true)));
}

// The two answers act separately: one sets the controller's zero, the other decides whether
// pattern positions move to tilt zero. HUGE_VAL in both fields means no such move, and 0 means
// move to zero.
void AppStage::setTiltZero(App* app) {
  tiltZeroRoll = tiltZeroPitch = HUGE_VAL;
  sysInfo* si = nullptr;
  mcInfo* mc = records(app, &si);
  if (!mc) return;
  if (int m = tilt_refusal(mc)) return fail(app, m);
  bool set = true, enable = true;
  if (!ask_both(" Set tilt axes zero positions to the current stage positions ? ",
                " Enable move to tilt zero for pattern positions (when using auto tilt) ? ", &set, &enable))
    return;
  // An error here returns before the fields are enabled, so they keep the HUGE_VAL set at the
  // start.
  if (set)
    if (int err = mc_set_tilt_zero(mc)) return fail(app, tberr(err));
  if (enable) tiltZeroRoll = tiltZeroPitch = 0;
}

void AppStage::unsetTiltZero(App* app) {
  sysInfo* si = nullptr;
  mcInfo* mc = records(app, &si);
  if (!mc) return;
  if (int m = tilt_refusal(mc)) return fail(app, m);
  bool unset = true, disable = true;
  if (!ask_both(" Unset tilt axes zero positions ? ",
                " Disable move to tilt zero for pattern positions (when using auto tilt) ? ", &unset, &disable))
    return;
  if (unset)
    if (int err = mc_unset_tilt_zero(mc)) return fail(app, tberr(err));
  // Reached after a No to the first question too, so the move can be disabled while the controller
  // keeps its zero.
  if (disable) tiltZeroRoll = tiltZeroPitch = HUGE_VAL;
}

void AppStage::gotoFocusZero(App* app) {
  sysInfo* si = nullptr;
  mcInfo* mc = records(app, &si);
  if (!mc) return;
  if (int m = z_refusal(mc, si, kZHomeType | kZHomed | kZEstop)) return fail(app, m);
  // Tested after the axis checks, so a missing or unhomed axis is reported before a zero that
  // isn't set.
  if (focusZeroSet == 0) return fail(app, 520);
  if (!ask(" Move Z axis to the Focus Zero Position ? ")) return;
  AppBusy busy;
  // The target is 0 because the position is measured from the focus zero itself.
  return fail(app, tberr(mc_goto_focus_position(mc, 0)));
}

void AppStage::setFocusZero(App* app) {
  focusZeroSet = 0;
  sysInfo* si = nullptr;
  mcInfo* mc = records(app, &si);
  if (!mc) return;
  if (int m = z_refusal(mc, si, kZHomeType | kZHomed | kZEstop)) return fail(app, m);
  if (!ask(" Set the Focus Zero Position ? ")) return;
  if (int err = mc_set_focus_zero(mc)) return fail(app, tberr(err));
  // The value is read back from the controller, so the cell shows the zero that it actually holds.
  // The flag follows last, once everything has succeeded.
  focus_zero_cell(app, double(mc_get_focus_zero(mc)));
  focusZeroSet = 1;
}

void AppStage::unsetFocusZero(App* app) {
  sysInfo* si = nullptr;
  mcInfo* mc = records(app, &si);
  if (!mc) return;
  // Homing isn't asked for here: removing the zero moves nothing and doesn't depend on the current
  // position.
  if (int m = z_refusal(mc, si, kZHomeType | kZEstop)) return fail(app, m);
  if (!ask(" Unset the Focus Zero Position ? ")) return;
  focusZeroSet = 0;
  if (int err = mc_unset_focus_zero(mc)) return fail(app, tberr(err));
  // HUGE_VAL marks the cell as having no position. It is reached only when the controller has
  // dropped its zero.
  focus_zero_cell(app, HUGE_VAL);
}

void AppStage::gotoFocusLoad(App* app) {
  sysInfo* si = nullptr;
  mcInfo* mc = records(app, &si);
  if (!mc) return;
  // Only the presence of the axis is checked at first, so an unset load position (518) is reported
  // before any trouble with the home type or the controller's state.
  if (int m = z_refusal(mc, si, 0)) return fail(app, m);
  const double load = number_of(app_access::cellWithIdent(app, "P_FOCUS_LOAD_POS"));
  if (is_no_value(load)) return fail(app, 518);
  if (int m = z_refusal(mc, si, kZHomeType | kZEstop)) return fail(app, m);
  if (!ask(" Move Z axis to the Focus Load Position ? ")) return;
  AppBusy busy;
  return fail(app, tberr(mc_goto_focus_position(mc, load)));
}

void AppStage::setFocusLoad(App* app) {
  sysInfo* si = nullptr;
  mcInfo* mc = records(app, &si);
  if (!mc) return;
  if (int m = z_refusal(mc, si, kZHomeType | kZHomed | kZEstop)) return fail(app, m);
  if (!ask(" Set the Focus Load Position ? ")) return;
  float z = 0;
  // The position is read after the question, so it is where the axis stands once the operator has
  // agreed. On an error the cell keeps its old value.
  if (int err = mc_get_pos(mc, mc->z_axis, &z)) return fail(app, tberr(err));
  ParamCell* cell = app_access::cellWithIdent(app, "P_FOCUS_LOAD_POS");
  if (cell && cell->respondsTo(rt::sel<"number:">)) cell->perform(rt::sel<"number:">, double(z));
}

// The load position lives only in this cell, so neither the controller nor a question is involved.
// gotoFocusLoad will then refuse until a position is set again.
void AppStage::unsetFocusLoad(App* app) {
  ParamCell* cell = app_access::cellWithIdent(app, "P_FOCUS_LOAD_POS");
  if (cell && cell->respondsTo(rt::sel<"number:">)) cell->perform(rt::sel<"number:">, HUGE_VAL);
}
