// Resetting the motion controller, the home searches of the stage axes, the focus zero restored
// after homing and the recovery after the emergency stop. The exec forms answer a message text or
// nil; the user forms report it.
#include <cmath>
#include <limits>

#include "app/app_access.h"
#include "app/app_asks.h"
#include "app/app_features.h"
#include "app/app_host.h"
#include "app/app_instrument_link.h"
#include "app/app_stage.h"
#include "app/busy_box.h"
#include "core/errors.h"
#include "core/sys_info.h"
#include "hardware/dmi_ctrl.h"
#include "hardware/interf_hw.h"
#include "instrument/motion/motion.h"
#include "instrument/posinstr/z_dmi_moves.h"
#include "model/cells/param_cell.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "runtime/char_string.h"
#include "toolkit/dialogs/dialog.h"

namespace {

// Drives the stage-control manager and the motion controller through resets and home searches, and
// turns failures into a text object, with nil for none. A text belongs to whoever receives it
// until reportText frees it, so anything that needs it must run first. A reset and the searches
// that include the focus axis end in updateFocusZeroPosition, which puts the stored zero back into
// the controller. A failed search goes to handleKillSwitchError, which may run a whole reset with
// its own report.
rt::CharString* message_of(int number) { return number ? rt::make<rt::CharString>(messageText(number)) : nullptr; }

rt::CharString* library_message(int err) { return err ? message_of(errorNumToMessage(err)) : nullptr; }

rt::CharString* text_of(rt::Object* sc, rt::Sel op) { return static_cast<rt::CharString*>(sc->perform(op).obj()); }

// Any interactiveMode but 1 counts as a yes without a dialog, so the axes then move unasked.
bool confirmed(const char* question) { return interactiveMode != 1 || Dialog::decideWarningSTR(nullptr, question); }

}  // namespace

// Takes ownership: the text is freed here and the caller's pointer is dead afterwards. Nil leaves
// the application's error and userAbortFlag as they were.
void AppStage::reportText(App* app, rt::CharString* text, bool abort) {
  if (!text) return;
  app_access::errorNum(app, -1);
  app_access::errorMessage(app, text);
  text->free();
  if (abort) userAbortFlag = 1;
}

rt::CharString* AppStage::execResetMotionCtrl(App* app) {
  InterfHw* hw = app_access::instrumentLink(app).interferometer();
  if (!hw) return message_of(781);
  if (!app_access::instrumentLink(app).motionCtrlInfoPtr()) return message_of(784);
  // Of the stop messages only 676 refuses the reset at this point; any other is let through to the
  // initialisation and asked for again after it.
  if (mc_estop_message(static_cast<mcInfo*>(app_access::instrumentLink(app).motionCtrlInfoPtr())) == 676) return message_of(676);
  hw->initMotionCtrl(0);
  // Fetched again, because the pointer tested above dates from before the initialisation and there
  // may be no record now.
  auto* mc = static_cast<mcInfo*>(app_access::instrumentLink(app).motionCtrlInfoPtr());
  if (!mc) return message_of(1012);
  rt::Object* sc = controlMgr;
  if (sc && sc->respondsTo(rt::sel<"reset">)) sc->perform(rt::sel<"reset">);
  if (patternEditor && patternEditor->respondsTo(rt::sel<"setStageControlMgr:">))
    patternEditor->perform(rt::sel<"setStageControlMgr:">, sc);
  if (int m = mc_estop_message(mc)) return message_of(m);
  // A failure text is held back until the align/view control has been refreshed, so that step runs
  // whether or not the zero was restored.
  rt::CharString* text = updateFocusZeroPosition(app);
  if (rt::Object* self = app_access::object(app); self->respondsTo(rt::sel<"setAlignViewCtrlToMatchHw">))
    self->perform(rt::sel<"setAlignViewCtrlToMatchHw">);
  return text;
}

// The inner block ends the busy state before the report. userAbortFlag ends at 1 even after a
// successful reset, which also overrides the 0 that handleKillSwitchError sets just before calling
// this.
void AppStage::resetMotionCtrl(App* app) {
  rt::CharString* text = nullptr;
  {
    AppBusy busy;
    text = execResetMotionCtrl(app);
  }
  reportText(app, text, false);
  userAbortFlag = 1;
}

namespace {

// The home search of a group of stage axes through the stage-control manager.
struct HomeSearch {
  const char* question;
  const char* showing;
  rt::Sel search;
};

}  // namespace

void AppStage::homeStage(App* app) {
  static const HomeSearch stage{" Move stage to find home positions ? ", " Finding stage home positions. ",
                                rt::sel<"findStageHome">};
  rt::Object* sc = controlMgr;
  rt::CharString* text = nullptr;
  {
    AppBusy busy;
    if (!app_asks::stages_present(sc)) return fail(app, 784);
    if (!confirmed(stage.question)) return;
    StatusBox box(stage.showing);
    text = text_of(sc, stage.search);
  }
  if (!text) return;
  // The recovery compares the text, so it runs before the report frees it.
  rt::CharString* copy = rt::make<rt::CharString>(text->str());
  reportText(app, text, true);
  handleKillSwitchError(app, copy);
  copy->free();
  userAbortFlag = 1;
}

void AppStage::homePRAxes(App* app) {
  static const HomeSearch pr{" Move pitch and roll axes to find home positions ? ",
                             " Finding pitch and roll home positions. ", rt::sel<"findPRAxesHome">};
  rt::Object* sc = controlMgr;
  rt::CharString* text = nullptr;
  {
    AppBusy busy;
    if (!app_asks::stages_present(sc)) return fail(app, 784);
    if (!confirmed(pr.question)) return;
    StatusBox box(pr.showing);
    text = text_of(sc, pr.search);
    // Runs before the report, so the search's own message reaches the application after any
    // message of the recovery's reset; homeStage has them the other way round.
    if (text) handleKillSwitchError(app, text);
  }
  reportText(app, text, true);
}

// Nil stands for a declined question as well as for full success, so homeAllAxes reports nothing
// in either case.
rt::CharString* AppStage::execHomeAllAxes(App* app) {
  rt::Object* sc = controlMgr;
  if (!app_asks::stages_present(sc)) return message_of(784);
  if (!confirmed(" Move all axes to find home positions ? ")) return nullptr;
  rt::CharString* text = nullptr;
  {
    StatusBox box(" Finding all home positions. ");
    text = text_of(sc, rt::sel<"findAllStageHome">);
  }
  if (text) {
    handleKillSwitchError(app, text);
    return text;
  }
  return updateFocusZeroPosition(app);
}

void AppStage::homeAllAxes(App* app) {
  rt::CharString* text = nullptr;
  {
    AppBusy busy;
    text = execHomeAllAxes(app);
  }
  reportText(app, text, false);
}

rt::CharString* AppStage::execHomeZAxis(App* app) {
  auto* si = static_cast<sysInfo*>(app_access::instrumentLink(app).sysInfoPtr());
  if (!si) return message_of(781);
  rt::Object* sc = controlMgr;
  auto* mc = static_cast<mcInfo*>(app_access::instrumentLink(app).mcInfoPtr());
  if (!app_asks::stages_present(sc) || !mc) return message_of(784);
  if (mc->z_axis == MC_AXIS_NOT_FOUND) return message_of(853);
  if (int m = mc_estop_message(mc)) return message_of(m);
  // The state picks the path: 0 refuses with 1199, 5 sets the home position without asking the
  // user, and any other value asks in interactive mode and then searches.
  const int16_t t = mc_focus_home_state(mc, uint32_t(si->sysSerial));
  if (t == 0) return message_of(1199);
  if (interactiveMode == 1 && t != 5 && !Dialog::decideWarningSTR(nullptr, " Move Z axis to find home position ? "))
    return nullptr;
  rt::CharString* text = nullptr;
  {
    StatusBox box(t == 5 ? " Setting Z axis home position. " : " Finding Z axis home position. ");
    text = text_of(sc, rt::sel<"findZAxisHome">);
  }
  if (text) {
    handleKillSwitchError(app, text);
    return text;
  }
  // State 5 goes on to take its zero from the position instrument; updateFocusZeroPosition would
  // only unset the zero for it.
  if (t != 5) return updateFocusZeroPosition(app);
  // Zeroed by the position instrument: the focus zero is where the instrument reads 0.
  constexpr int32_t kInches = 14;
  rt::Object* o = app_access::dmiCtrl(app);
  // Without a position instrument in use for Z the home position stands and no zero is set, which
  // is not an error.
  if (!o || !o->isKindOf(DmiCtrl::staticClass()) || !mc_z_dmi_enabled(si)) return nullptr;
  double p = 0;
  // The controller answers a message number of its own, not a library error.
  if (int32_t message = static_cast<DmiCtrl*>(o)->getPosInUnits(&p, kInches)) return message_of(message);
  // The zero is the negated reading: a position of 0.25 sets -0.25.
  return library_message(mc_set_focus_zero_to(mc, float(-p)));
}

void AppStage::homeZAxis(App* app) {
  rt::CharString* text = nullptr;
  {
    AppBusy busy;
    text = execHomeZAxis(app);
  }
  reportText(app, text, false);
}

// focusZeroSet is cleared first and set only once the controller has taken the value, so each
// early return leaves it 0. A nil answer therefore means no error, not that a zero is in force.
rt::CharString* AppStage::updateFocusZeroPosition(App* app) {
  focusZeroSet = 0;
  const appFeatures* f = app_access::appFeaturesPtr(app);
  auto* si = static_cast<sysInfo*>(app_access::instrumentLink(app).sysInfoPtr());
  auto* mc = static_cast<mcInfo*>(app_access::instrumentLink(app).mcInfoPtr());
  if (!f || !f->focusFeature || !si || !mc || mc->z_axis >= kMcAxes) return nullptr;
  // The old zero is removed before the homing checks, so an axis that fails them does not keep the
  // zero of an earlier homing.
  if (int err = mc_unset_focus_zero(mc)) return library_message(err);
  const int16_t t = mc_focus_home_state(mc, uint32_t(si->sysSerial));
  const mcAxis& z = mc->axis[mc->z_axis];
  if (t == 0 || t == 5 || z.home_type == 0 || !z.homed || mc_estop_message(mc)) return nullptr;
  ParamCell* cell = app_access::cellWithIdent(app, "P_FOCUS_ZERO_POS");
  // A missing cell or one without a number gives HUGE_VAL, which the next test treats as no stored
  // zero: nothing is set and nil is answered.
  const double v = cell && cell->respondsTo(rt::sel<"number">) ? cell->perform(rt::sel<"number">).dbl() : HUGE_VAL;
  if (v >= std::numeric_limits<double>::max()) return nullptr;
  if (int err = mc_set_focus_zero_to(mc, float(v))) return library_message(err);
  focusZeroSet = 1;
  return nullptr;
}

// The text only signals that something failed; it is neither changed nor freed here. Other
// controller kinds than PMAC are left alone.
void AppStage::handleKillSwitchError(App* app, rt::CharString* text) {
  auto* mc = static_cast<mcInfo*>(app_access::instrumentLink(app).motionCtrlInfoPtr());
  if (!text || !mc || mc_driver_table.controller_kind(mc) != MC_KIND_PMAC) return;
  // Decided by the controller's own stop state, never by comparing message texts.
  if (mc_estop_message(mc) != 676) return;
  // Preset to the kill-switch code, so a get_error that fails without writing it leads to no
  // reset: the recovery needs a code that differs.
  int16_t code = MC_CTRL_KILL_SWITCH;
  (void)mc_driver_table.get_error(mc, kMcController, &code);
  if (code == MC_CTRL_KILL_SWITCH) return;
  userAbortFlag = 0;
  resetMotionCtrl(app);
}
