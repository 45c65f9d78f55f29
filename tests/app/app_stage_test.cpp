// The stage commands of an application with a motion controller, reached from their buttons:
// the reference positions (stage origin, tilt zero, focus zero and load position) with their
// checks and messages, the home searches with the focus zero set again afterwards, the reset of
// the controller and the recovery after the emergency stop. The controller is a small fake
// behind the motion layer's operation table: moves arrive at once, the stop entry is recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "app_build.h"
#include "script_run.h"
#include "core/errors.h"
#include "core/sys_info.h"
#include "hardware/interf_hw.h"
#include "instrument/motion/motion.h"
#include "instrument/motion/pendant_menu.h"
#include "toolkit/platform/gp_event.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/remote_control.h"
#include "model/startup/startup_services.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "views/params/str_pc.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"

namespace app_stage_test {

namespace {

// ---- the fake controller
struct FakeMc {
  float target[kMcAxes]{};
  std::vector<std::string> log;
  int moveError = 0;         // what a move answers
  int ctrlErrorCode = 21;    // the controller-wide error code get_error reads
  int kind = MC_KIND_TSX;
};
FakeMc* g_fake = nullptr;

int fk_kind(mcInfo*) { return g_fake->kind; }
int fk_ok(mcInfo*) { return 0; }
int fk_ok_axis(mcInfo*, int) { return 0; }
int fk_ok_int(mcInfo*, int, int) { return 0; }
int fk_set_mode(mcInfo* mc, int axis, int mode) {
  mc->axis[axis].mode = int16_t(mode);
  return 0;
}
int fk_move(mcInfo* mc, int axis, float value) {
  if (g_fake->moveError) return g_fake->moveError;
  g_fake->log.push_back(std::string("move ") + mc->axis[axis].label + " " + std::to_string(value));
  g_fake->target[axis] = value;
  mc->axis[axis].pos_counts = kMcUnknownCounts;
  return 0;
}
int fk_stop(mcInfo* mc, int axis) {
  g_fake->log.push_back(std::string("stop ") + (axis < kMcAxes ? mc->axis[axis].label : '*'));
  return 0;
}
int fk_status(mcInfo*, int axis, int16_t* status) {
  if (axis == kMcController) *status = 0;
  else
    for (int i = 0; i < (axis == kMcAllAxes ? kMcAxes : 1); ++i) status[i] = MC_STAT_STOPPED;
  return 0;
}
int fk_error(mcInfo*, int, int16_t* code) {
  *code = int16_t(g_fake->ctrlErrorCode);
  return 0;
}
int fk_ipos(mcInfo* mc, int axis, int32_t* counts) {
  const int first = axis == kMcAllAxes ? 0 : axis, last = axis == kMcAllAxes ? kMcAxes : axis + 1;
  for (int i = first; i < last; ++i)
    counts[i - first] = mc_units_to_counts(mc, i, g_fake->target[i]);
  return 0;
}
int fk_supports(mcInfo*, int, uint8_t* flag) { return *flag = 0, 0; }
int fk_home_many(mcInfo* mc, const uint16_t* axes, int n, uint32_t) {
  for (int i = 0; i < n; ++i)
    if (axes[i] < kMcAxes) mc->axis[axes[i]].homed = 1;
  g_fake->log.push_back("home " + std::to_string(n));
  return 0;
}
int fk_find_home(mcInfo* mc, int axis) {
  mc->axis[axis].homed = 1;
  g_fake->log.push_back(std::string("home ") + mc->axis[axis].label);
  return 0;
}
int fk_home_state(mcInfo* mc, int axis, int16_t* state) { return *state = mc->axis[axis].homed, 0; }
int fk_label(mcInfo*, const char* text) {
  g_fake->log.push_back(std::string("label ") + text);
  return 0;
}

struct Rig {
  // X Y Z R P, all homed with home type 1.
  Rig() {
    g_fake = &fake;
    userAbortFlag = 0;
    interactiveMode = 0;
    std::memset(&si, 0, sizeof si);
    std::memset(&mc, 0, sizeof mc);
    const char labels[] = "XYZRP";
    for (int i = 0; i < kMcAxes; ++i) {
      mcAxis& a = mc.axis[i];
      a.label = i < 5 ? labels[i] : char('0' + i);
      a.active = i < 5;
      a.steps = 360000, a.pitch = 1, a.microstep = 1;
      a.home_type = 1, a.homed = 1, a.mode = 1;
      a.pos_counts = kMcUnknownCounts;
    }
    mc.x_axis = 0, mc.y_axis = 1, mc.z_axis = 2, mc.r_axis = 3, mc.p_axis = 4;
    mc.t_axis = mc.A_axis = mc.a_axis = mc.B_axis = mc.b_axis = MC_AXIS_NOT_FOUND;
    mc.joystick_top = mc.pos_report_top = -1;
    mc.comm_handle = -1;  // a reset finds no configuration and leaves the record alone
    si.motionCtrlInfo = &mc;
    mcDriverTable& t = mc_driver_table;
    t.controller_kind = fk_kind;
    t.set_mode = fk_set_mode, t.move = fk_move, t.stop = fk_stop, t.get_status = fk_status;
    t.get_error = fk_error, t.get_ipos = fk_ipos;
    t.enable_joy = t.disable_joy = fk_ok_axis;
    t.queue_joystick = fk_ok_int;
    t.enable_pos_report = t.disable_pos_report = fk_ok;
    t.axis_pos_report = fk_ok_int;
    t.delay_motion = fk_ok_axis;
    t.cancel_delayed_motion = fk_ok;
    t.get_supports_external_closed_loop = fk_supports;
    t.home_multiple_axes = fk_home_many, t.find_home = fk_find_home, t.home_state = fk_home_state;
    t.fkey_label = fk_label;
    app = build("OrvaneApp");
    app->errorReportMode(App::kReportLog);
    hw = InterfHw::withSysInfo(nullptr, &si);
    app->instrHardware(hw);
  }
  ~Rig() {
    app->instrHardware(nullptr);
    app->free();
    hw->free();
    std::free(mc.joystick_stack);
    std::free(mc.pos_report_stack);
    mc_reset_driver_table(nullptr, nullptr);
    interactiveMode = 1;
    userAbortFlag = 0;
    g_fake = nullptr;
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  // Presses the application's button of that ident.
  void press(const char* ident) {
    const std::string id = ident;
    const char* group = id.find("TILT") != std::string::npos ? "B_AUTO_TILT"
                        : id.find("FOCUS") != std::string::npos ? "B_FOCUS"
                                                                : "B_MISC";
    auto* b = static_cast<ParamCell*>(app->lookupCell(("APP/" + std::string(group) + "/" + id).c_str()));
    ASSERT_NE(b, nullptr) << ident;
    ASSERT_TRUE(b->is<ActPC>()) << ident;
    static_cast<ActPC*>(b)->press();
  }
  NumPC* num(const char* ident) { return static_cast<NumPC*>(app->cellWithIdent(ident)); }
  bool logged(const std::string& what) const {
    for (const auto& l : fake.log)
      if (l.rfind(what, 0) == 0) return true;
    return false;
  }

  FakeMc fake;
  sysInfo si;
  mcInfo mc;
  App* app = nullptr;
  InterfHw* hw = nullptr;
};

}  // namespace

TEST(AppStage, ReferencePositionChecksAndMessages) {
  struct Case {
    const char* name;
    const char* button;
    void (*setup)(Rig&);
    int32_t message;  // the error reported, 0 none
  } cases[] = {
      {"no Z axis", "B_GOTO_FOCUS_ZERO", [](Rig& r) { r.mc.z_axis = MC_AXIS_NOT_FOUND; }, 853},
      {"Z without home", "B_SET_FOCUS_ZERO", [](Rig& r) { r.mc.axis[2].home_type = 0; }, 1199},
      {"Z home from the position instrument", "B_GOTO_FOCUS_ZERO", [](Rig& r) { r.mc.axis[2].home_type = 5; }, 1199},
      {"Z unhomed", "B_GOTO_FOCUS_ZERO", [](Rig& r) { r.mc.axis[2].homed = 0; }, 854},
      {"Z unhomed: set load", "B_SET_FOCUS_LOAD", [](Rig& r) { r.mc.axis[2].homed = 0; }, 854},
      {"stop was pressed", "B_GOTO_FOCUS_ZERO", [](Rig& r) { r.mc.state = MC_STATE_NEEDS_RESET; }, 1013},
      {"stop is pressed", "B_UNSET_FOCUS_ZERO", [](Rig& r) { r.mc.state = MC_STATE_KILL_SWITCH; }, 676},
      {"focus zero not set", "B_GOTO_FOCUS_ZERO", [](Rig&) {}, 520},
      {"load position not set", "B_GOTO_FOCUS_LOAD", [](Rig&) {}, 518},
      // Settings written elsewhere hold an unset position as the largest double.
      {"load position the largest double", "B_GOTO_FOCUS_LOAD", [](Rig& r) { r.num("P_FOCUS_LOAD_POS")->number(DBL_MAX); },
       518},
      {"no tilt axes", "B_GOTO_TILT_ZERO", [](Rig& r) { r.mc.p_axis = MC_AXIS_NOT_FOUND; }, 834},
      {"tilt without home", "B_SET_TILT_ZERO", [](Rig& r) { r.mc.axis[3].home_type = 0; }, 1107},
      {"tilt unhomed", "B_UNSET_TILT_ZERO", [](Rig& r) { r.mc.axis[4].homed = 0; }, 835},
      {"tilt: stop pressed", "B_GOTO_TILT_ZERO", [](Rig& r) { r.mc.state = MC_STATE_KILL_SWITCH; }, 676},
      {"no motion record", "B_GOTO_TILT_ZERO", [](Rig& r) { r.si.motionCtrlInfo = nullptr; }, 784},
      {"stage origin without stages", "B_GOTO_STAGE_ORG", [](Rig& r) { r.si.motionCtrlInfo = nullptr; }, 784},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    c.setup(r);
    r.press(c.button);
    EXPECT_EQ(r.app->errorNum(), c.message);
    EXPECT_EQ(userAbortFlag, 1) << "a failure sets the user-abort flag";
    EXPECT_FALSE(r.logged("move")) << "nothing moved";
    EXPECT_STREQ(r.app->errorMessageSTR(), messageText(c.message));
  }
}

TEST(AppStage, FocusZeroAndLoadPositionsSetMovedAndCleared) {
  Rig r;
  r.fake.target[2] = 0.25f;
  r.press("B_SET_FOCUS_ZERO");
  EXPECT_EQ(r.app->errorNum(), 0);
  EXPECT_EQ(r.app->focusZeroSet(), 1);
  EXPECT_FLOAT_EQ(float(r.num("P_FOCUS_ZERO_POS")->number()), 0.25f) << "the cell shows the controller's zero";
  EXPECT_TRUE(r.mc.axis[2].user_zero_set);
  // Moving to the focus zero moves Z to its zero, with the joysticks and reports back afterwards.
  r.fake.target[2] = 0.75f;
  r.press("B_GOTO_FOCUS_ZERO");
  EXPECT_EQ(r.app->errorNum(), 0);
  EXPECT_TRUE(r.logged("move Z 0.25")) << r.fake.log.back();
  EXPECT_EQ(r.mc.joystick_top, -1);
  EXPECT_EQ(r.mc.pos_report_top, -1);
  // The load position is the Z position read, in the controller's zero.
  r.fake.target[2] = 0.5f;
  r.press("B_SET_FOCUS_LOAD");
  EXPECT_FLOAT_EQ(float(r.num("P_FOCUS_LOAD_POS")->number()), 0.25f);
  r.fake.target[2] = 0.9f;
  r.press("B_GOTO_FOCUS_LOAD");
  EXPECT_EQ(r.app->errorNum(), 0);
  EXPECT_TRUE(r.logged("move Z 0.5")) << "load 0.25 over the zero 0.25";
  // An unhomed Z is not refused by the command (854) but by the controller's own move check.
  r.mc.axis[2].homed = 0;
  r.fake.log.clear();
  r.press("B_GOTO_FOCUS_LOAD");
  EXPECT_EQ(r.app->errorNum(), errorNumToMessage(ERR_MC_NO_HOME));
  r.mc.axis[2].homed = 1;
  userAbortFlag = 0;
  r.press("B_UNSET_FOCUS_LOAD");
  EXPECT_EQ(r.num("P_FOCUS_LOAD_POS")->number(), HUGE_VAL);
  r.press("B_UNSET_FOCUS_ZERO");
  EXPECT_EQ(r.app->focusZeroSet(), 0);
  EXPECT_FALSE(r.mc.axis[2].user_zero_set);
  EXPECT_EQ(r.num("P_FOCUS_ZERO_POS")->number(), HUGE_VAL);
  r.press("B_GOTO_FOCUS_ZERO");
  EXPECT_EQ(r.app->errorNum(), 520);
}

TEST(AppStage, AFocusMoveStopsZOnlyForAnUnexpectedError) {
  for (int err : {ERR_MC_KILL_SWITCH, ERR_MC_NEEDS_RESET, ERR_MC_COMM}) {
    SCOPED_TRACE(err);
    Rig r;
    r.num("P_FOCUS_LOAD_POS")->number(0.1);
    r.fake.moveError = err;
    r.press("B_GOTO_FOCUS_LOAD");
    EXPECT_EQ(r.app->errorNum(), errorNumToMessage(err));
    EXPECT_EQ(r.logged("stop Z"), err == ERR_MC_COMM);
    EXPECT_EQ(r.mc.joystick_top, -1) << "the joystick states are back";
    EXPECT_EQ(r.mc.pos_report_top, -1);
  }
}

TEST(AppStage, TiltZeroWithoutQuestionsWhenNotInteractive) {
  Rig r;
  EXPECT_EQ(r.app->tiltZeroRoll(), HUGE_VAL);
  r.fake.target[3] = 0.5f, r.fake.target[4] = -0.25f;
  r.press("B_SET_TILT_ZERO");
  EXPECT_EQ(r.app->errorNum(), 0);
  EXPECT_EQ(r.app->tiltZeroRoll(), 0.0);
  EXPECT_EQ(r.app->tiltZeroPitch(), 0.0);
  EXPECT_FLOAT_EQ(mc_get_roll_zero(&r.mc), 0.5f);
  r.press("B_GOTO_TILT_ZERO");
  EXPECT_TRUE(r.logged("move R 0.5"));
  EXPECT_TRUE(r.logged("move P -0.25"));
  r.press("B_UNSET_TILT_ZERO");
  EXPECT_EQ(r.app->tiltZeroRoll(), HUGE_VAL);
  EXPECT_FALSE(mc_roll_zero_is_set(&r.mc));
}

TEST(AppStage, AnInteractiveQuestionLeftWithEscapeDoesNothing) {
  // Without a screen every question is answered by Escape at once.
  Rig r;
  interactiveMode = 1;
  r.fake.target[2] = 0.25f;
  r.press("B_SET_FOCUS_ZERO");
  EXPECT_EQ(r.app->focusZeroSet(), 0) << "declined: the zero stays unset";
  EXPECT_FALSE(r.mc.axis[2].user_zero_set);
  r.press("B_GOTO_FOCUS_ZERO");
  EXPECT_EQ(r.app->errorNum(), 520);
  userAbortFlag = 0;
  r.app->errorNum(0);
  r.press("B_SET_TILT_ZERO");
  EXPECT_EQ(r.app->tiltZeroRoll(), HUGE_VAL);
  EXPECT_FALSE(mc_roll_zero_is_set(&r.mc));
  r.press("B_GOTO_STAGE_ORG");
  EXPECT_FALSE(r.logged("move"));
  EXPECT_EQ(userAbortFlag, 0) << "a declined question is no failure";
  EXPECT_EQ(r.app->errorNum(), 0);
}

TEST(AppStage, StageOriginMovesTheHomedAxesButZ) {
  Rig r;
  r.mc.axis[4].home_type = 5;
  r.fake.target[0] = 1, r.fake.target[1] = 2, r.fake.target[2] = 3, r.fake.target[3] = 4, r.fake.target[4] = 5;
  r.press("B_GOTO_STAGE_ORG");
  EXPECT_EQ(r.app->errorNum(), 0);
  EXPECT_EQ(r.fake.target[0], 0.0f);
  EXPECT_EQ(r.fake.target[1], 0.0f);
  EXPECT_EQ(r.fake.target[2], 3.0f) << "Z stays";
  EXPECT_EQ(r.fake.target[3], 0.0f);
  EXPECT_EQ(r.fake.target[4], 5.0f) << "an axis of home type 5 stays";
  r.mc.axis[0].homed = 0;
  r.press("B_GOTO_STAGE_ORG");
  EXPECT_EQ(r.app->errorNum(), -1);
  EXPECT_STREQ(r.app->errorMessageSTR(), messageText(1073));
  EXPECT_EQ(userAbortFlag, 1);
}

TEST(AppStage, HomingSetsTheFocusZeroAgainFromItsCell) {
  Rig r;
  for (mcAxis& a : r.mc.axis) a.homed = 0;
  r.num("P_FOCUS_ZERO_POS")->number(0.125);
  userAbortFlag = 0;
  r.press("B_HOME_ALL_AXES");
  EXPECT_EQ(r.app->errorNum(), 0);
  EXPECT_TRUE(r.mc.axis[0].homed && r.mc.axis[2].homed && r.mc.axis[4].homed);
  EXPECT_EQ(r.app->focusZeroSet(), 1);
  EXPECT_FLOAT_EQ(mc_get_focus_zero(&r.mc), 0.125f);
  // Without a value the zero is cleared, quietly.
  r.num("P_FOCUS_ZERO_POS")->number(HUGE_VAL);
  rt::CharString* text = r.app->updateFocusZeroPosition();
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(r.app->focusZeroSet(), 0);
  EXPECT_FALSE(mc_focus_zero_is_set(&r.mc));
  // A Z axis without home: no Z axis message without asking.
  r.mc.z_axis = MC_AXIS_NOT_FOUND;
  interactiveMode = 1;
  r.press("B_HOME_Z_AXIS");
  EXPECT_STREQ(r.app->errorMessageSTR(), messageText(853));
  EXPECT_EQ(userAbortFlag, 0) << "Home Z Axis reports without setting the flag";
  r.press("B_HOME_STAGE");
  EXPECT_EQ(r.app->errorMessageSTR(), std::string(messageText(853))) << "declined: nothing new";
}

// A script homes every axis (without the question a user is asked) and the stage; without an
// instrument each says so, and the remote states read as off.
TEST(AppStage, ScriptsHomeTheAxesAndTheStage) {
  {
    Rig r;
    for (mcAxis& a : r.mc.axis) a.homed = 0;
    interactiveMode = 1;
    EXPECT_EQ(run_script_lines(r.app, "10 homeallaxes\n"), "");
    EXPECT_TRUE(r.mc.axis[0].homed && r.mc.axis[2].homed && r.mc.axis[4].homed);
    EXPECT_EQ(interactiveMode, 1) << "the user's setting is back";
    for (mcAxis& a : r.mc.axis) a.homed = 0;
    EXPECT_EQ(run_script_lines(r.app, "10 homestage\n"), "");
    EXPECT_TRUE(r.mc.axis[0].homed && r.mc.axis[1].homed);
    interactiveMode = 0;
  }
  App* plain = build("OrvaneApp");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(run_script_lines(plain, "10 homestage\n20 print getzoom()\n30 print istrcactive()\n40 print israsactive()\n"
                                    "50 trcstatus(3)\n"),
            "200:\n There is no active instrument. \n200:\n There is no active instrument. \n0\n0\n");
  plain->free();
}

// remotectrl is kept for the scripts that call it: it succeeds, leaves the application as it was
// and only clears a pending abort, which a script line that does not call it leaves set.
TEST(AppStage, RemoteCtrlSucceedsAndOnlyClearsAPendingAbort) {
  App* app = build("OrvaneApp");
  ASSERT_NE(app, nullptr);
  app->errorNum(-1);
  app->errorMessageSTR(" earlier failure ");
  const int32_t errors = app->errorNum();
  struct Case {
    const char* lines;
    const char* printed;
    int32_t abortAfter;
  } cases[] = {
      {"10 print \"before\"\n", "before\n", 1},
      {"10 remotectrl\n20 print \"after\"\n", "after\n", 0},
      {"10 remotectrl\n20 remotectrl\n", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    userAbortFlag = 1;
    EXPECT_EQ(run_script_lines(app, c.lines), c.printed);
    EXPECT_EQ(userAbortFlag, c.abortAfter);
    EXPECT_STREQ(app->errorMessageSTR(), " earlier failure ");
    EXPECT_EQ(app->errorNum(), errors);
  }
  userAbortFlag = 0;
  app->free();
}

TEST(AppStage, KillSwitchRecoveryOnlyOnAPmacWithTheStopPressed) {
  struct Case {
    const char* name;
    int kind;
    int32_t state;
    int code;  // the controller-wide error code read
    bool reset;
  } cases[] = {
      {"pmac, stop released meanwhile", MC_KIND_PMAC, MC_STATE_KILL_SWITCH, 0, true},
      {"pmac, still the kill switch", MC_KIND_PMAC, MC_STATE_KILL_SWITCH, 21, false},
      {"pmac, another message", MC_KIND_PMAC, MC_STATE_READY, 0, false},
      {"nova", MC_KIND_NOVA, MC_STATE_KILL_SWITCH, 0, false},
      {"tsx", MC_KIND_TSX, MC_STATE_KILL_SWITCH, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    r.fake.kind = c.kind;
    r.mc.state = c.state;
    r.fake.ctrlErrorCode = c.code;
    userAbortFlag = 1;
    rt::CharString* text = rt::make<rt::CharString>(messageText(676));
    r.app->handleKillSwitchError(text);
    text->free();
    // The reset reports the stop still pressed and sets the abort flag again; a declined
    // recovery leaves the flag as it was.
    EXPECT_EQ(userAbortFlag, 1);
    EXPECT_EQ(r.app->errorNum() == -1, c.reset) << r.app->errorMessageSTR();
  }
}

// ---- stage-control patterns

namespace {
std::vector<std::string> g_pattern_log;
}  // namespace

// A pattern editor that notes its loads and runs: a name it cannot load, a run that answers a
// text, or a run after which a remote client asks the program to stop.
class PatternProbe : public rt::Object {
  TS_OBJECT(PatternProbe)
 public:
  PatternProbe() = default;
  PatternProbe(const PatternProbe&) = delete;
  int32_t loadPattern(const char* name) {
    g_pattern_log.push_back(std::string("load ") + name);
    current = name;
    return current != unloadable;
  }
  rt::CharString* runPattern() {
    g_pattern_log.push_back("run " + current);
    ++runs;
    if (runs == stopAfter) setRemoteAbort();
    if (runs >= 40) userAbortFlag = 1;  // a run that never ends fails the test instead of hanging it
    return runs == failRun ? rt::make<rt::CharString>(" Pattern position failed. ") : nullptr;
  }
  rt::CharString* continuePattern() {
    g_pattern_log.push_back("continue");
    return nullptr;
  }
  PatternProbe* motionEvent() {
    g_pattern_log.push_back("motion event");
    return this;
  }
  std::string current = "(current)", unloadable;
  int runs = 0, stopAfter = 0, failRun = 0;
};

TS_CLASS(PatternProbe, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("loadPattern:", loadPattern),
         TS_OP("runPattern", runPattern), TS_OP("continuePattern", continuePattern),
         TS_OP("processMotionCtrlEvent", motionEvent));

namespace {

struct PatternRig : Rig {
  PatternRig() {
    app->instrumentParts(app->windows().calibrator, app->windows().maskEditor, &editor, app->imageZoomMgr(), app->dynamicMgr());
    g_pattern_log.clear();
    clearRemoteAbort();
    userAbortFlag = 0;
  }
  ~PatternRig() {
    app->instrumentParts(app->windows().calibrator, app->windows().maskEditor, nullptr, app->imageZoomMgr(), app->dynamicMgr());
    clearRemoteAbort();
    probe->free();
  }
  PatternRig(const PatternRig&) = delete;
  PatternRig& operator=(const PatternRig&) = delete;
  void list(const char* names) {
    auto* cell = static_cast<StrPC*>(app->cellWithIdent("P_SC_PATTERN_LIST"));
    ASSERT_NE(cell, nullptr);
    cell->string(names);
  }
  void pressPattern(const char* ident) {
    auto* b = static_cast<ParamCell*>(app->lookupCell((std::string("APP/B_PATTERN/") + ident).c_str()));
    ASSERT_NE(b, nullptr) << ident;
    static_cast<ActPC*>(b)->press();
  }
  PatternProbe* probe = rt::make<PatternProbe>();
  PatternProbe& editor = *probe;
};

using Log = std::vector<std::string>;

}  // namespace

TEST(AppPatterns, ListRunsRoundUntilStoppedAndEndOnAFailedLoadOrAText) {
  struct Case {
    const char* name;
    const char* list;
    const char* unloadable;
    int failRun;
    Log want;
    int32_t error;  // 0, or -1 for a text
  } cases[] = {
      {"empty list: the current pattern once", "", "", 0, {"run (current)"}, 0},
      {"second file cannot be loaded", "A B", "B", 0, {"load A", "run A", "load B"}, 0},
      {"a run's text ends the list run", " A  B ", "", 3, {"load A", "run A", "load B", "run B", "load A", "run A"}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PatternRig r;
    r.list(c.list);
    r.editor.unloadable = c.unloadable;
    r.editor.failRun = c.failRun;
    r.pressPattern("B_RUN_PATTERN");
    EXPECT_EQ(g_pattern_log, c.want);
    EXPECT_EQ(r.app->errorNum(), c.error);
    if (c.error) {
      EXPECT_STREQ(r.app->errorMessageSTR(), " Pattern position failed. ");
    }
    EXPECT_EQ(userAbortFlag, std::string(c.unloadable).empty() && !c.error ? 0 : 1);
  }
}

// Running or continuing a pattern starts with the application's attributes emptied, so that each
// position records its own.
TEST(AppPatterns, RunAndContinueEmptyTheAttributesFirst) {
  {
    // The list holds up to 60 characters and starts empty.
    PatternRig r;
    auto* list = static_cast<StrPC*>(r.app->cellWithIdent("P_SC_PATTERN_LIST"));
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->string(), "");
    const std::string longest(60, 'a');
    EXPECT_NE(list->string(longest.c_str()), nullptr);
    EXPECT_EQ(list->string((longest + "b").c_str()), nullptr) << "one character too many";
    EXPECT_EQ(std::string(list->string()), longest);
  }
  for (const char* button : {"B_RUN_PATTERN", "B_CONT_PATTERN"}) {
    SCOPED_TRACE(button);
    PatternRig r;
    r.list("");
    StrPC* note = StrPC::newCapacity(StrPC::staticClass(), 10);
    note->identSTR("A_PATTERN_NOTE");
    r.app->addAttrib(note);
    note->string("x");
    ASSERT_TRUE(note->dataValid());
    r.pressPattern(button);
    EXPECT_FALSE(note->dataValid());
  }
}

TEST(AppPatterns, AStopAskedForFromOutsideEndsAListRun) {
  // A remote client ending a script asks the program to stop: the abort check reports it without
  // raising the user-abort flag, and the list run still ends with the pass it stopped.
  PatternRig r;
  r.list("A B");
  r.editor.stopAfter = 3;
  userAbortFlag = 0;
  rt::CharString* text = r.app->runSCPattern();
  EXPECT_EQ(text, nullptr);
  const Log want{"load A", "run A", "load B", "run B", "load A", "run A"};
  EXPECT_EQ(g_pattern_log, want);
}

// The patterns run, continue and load through the editor alone: an editor that answers none of
// those commands runs nothing of its own on the stage, and each command says it cannot.
TEST(AppPatterns, AnEditorWithoutTheCommandsRunsNothing) {
  Rig r;
  auto* mute = rt::make<rt::OrdCltn>();
  r.app->instrumentParts(r.app->windows().calibrator, r.app->windows().maskEditor, mute, r.app->imageZoomMgr(),
                         r.app->dynamicMgr());
  auto* list = static_cast<StrPC*>(r.app->cellWithIdent("P_SC_PATTERN_LIST"));
  ASSERT_NE(list, nullptr);
  for (const char* names : {"", "A"}) {
    SCOPED_TRACE(names);
    list->string(names);
    for (const char* button : {"B_RUN_PATTERN", "B_CONT_PATTERN"}) {
      SCOPED_TRACE(button);
      r.fake.log.clear();
      userAbortFlag = 0;
      r.app->errorMessageSTR("");
      static_cast<ActPC*>(r.app->lookupCell((std::string("APP/B_PATTERN/") + button).c_str()))->press();
      EXPECT_TRUE(r.fake.log.empty()) << "the stage moved: " << r.fake.log.front();
      EXPECT_EQ(userAbortFlag, 1);
      if (*names == 0 || std::string(button) == "B_CONT_PATTERN") {
        EXPECT_STREQ(r.app->errorMessageSTR(), " Feature is not implemented. ");
      }
    }
  }
  rt::CharString* why = r.app->loadSCPatternFrom("/nonexistent/none.pat");
  ASSERT_NE(why, nullptr);
  EXPECT_STREQ(why->str(), " Feature is not implemented. ");
  why->free();
  r.app->instrumentParts(r.app->windows().calibrator, r.app->windows().maskEditor, nullptr, r.app->imageZoomMgr(),
                         r.app->dynamicMgr());
  mute->free();
  userAbortFlag = 0;
}

TEST(AppPatterns, WithoutStagesNothingRunsAndNoEditorIsMade) {
  Rig r;
  r.si.motionCtrlInfo = nullptr;
  auto* b = static_cast<ParamCell*>(r.app->lookupCell("APP/B_PATTERN/B_RUN_PATTERN"));
  ASSERT_NE(b, nullptr);
  static_cast<ActPC*>(b)->press();
  EXPECT_EQ(r.app->errorNum(), 784);
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_EQ(r.app->stage().patternEditor, nullptr);
  // Continuing a run goes to the editor.
  PatternRig p;
  p.pressPattern("B_CONT_PATTERN");
  EXPECT_EQ(g_pattern_log, Log{"continue"});
}

// ---- the pendant

namespace {

gpEvent motion_event(uint32_t type, int32_t key, intptr_t source = -1) {
  gpEvent e{};
  e.type = type;
  e.key_code = key;
  e.source = source;  // the fake controller's handle
  return e;
}

std::vector<std::string> labels(const FakeMc& f) {
  std::vector<std::string> out;
  for (const auto& l : f.log)
    if (l.rfind("label ", 0) == 0) out.push_back(l.substr(6));
  return out;
}

struct Menus {
  Menus() {
    top.label = top_label;
    sub.label = sub_label;
    top.button_count = 4;
    top.buttons = buttons;
    EXPECT_EQ(dt_set_fkey_repeat(nullptr, &top), 0);
  }
  ~Menus() { (void)dt_set_fkey_repeat(nullptr, nullptr); }
  Menus(const Menus&) = delete;
  Menus& operator=(const Menus&) = delete;
  char top_label[21] = "TOP MENU            ";  // 20 characters: two lines of 10
  char sub_label[21] = "SUB MENU            ";
  dtMenu top{1, nullptr, nullptr, 0, nullptr}, sub{2, nullptr, &top, 0, nullptr};
  dtButton buttons[4] = {{19, nullptr, 0}, {1, &sub, 0}, {3, nullptr, 1}, {99, nullptr, 0}};
};

}  // namespace

TEST(AppPendant, EventsOfThisControllerOnly) {
  PatternRig r;
  gpEvent other = motion_event(kEvMotionValue, 1, 1234);
  EXPECT_EQ(r.app->processMotionCtrlEvent(&other), 0);
  EXPECT_TRUE(labels(r.fake).empty());
  // A stage motion event goes to the pattern editor; the display event rewrites the display.
  gpEvent stage = motion_event(kEvMotion21, 0);
  EXPECT_EQ(r.app->processMotionCtrlEvent(&stage), 1);
  EXPECT_EQ(g_pattern_log, Log{"motion event"});
  gpEvent display = motion_event(kEvMotion29, 0);
  EXPECT_EQ(r.app->processMotionCtrlEvent(&display), 1);
  r.fake.kind = MC_KIND_PMAC;
  EXPECT_EQ(r.app->processMotionCtrlEvent(&display), 1);
  EXPECT_EQ(labels(r.fake), (Log{"    ", std::string(80, ' ')})) << "TSX, then PMAC without a menu";
  gpEvent unknown = motion_event(kEvMotion28, 0);
  EXPECT_EQ(r.app->processMotionCtrlEvent(&unknown), 1) << "taken, and ignored";
}

TEST(AppPendant, KeysWithoutAMenuKeepTheirFixedMeanings) {
  PatternRig r;
  r.list("");
  gpEvent key2 = motion_event(kEvMotionValue, 2);
  r.app->processMotionCtrlEvent(&key2);
  EXPECT_EQ(labels(r.fake), Log{"PTRN"});
  EXPECT_EQ(g_pattern_log, Log{"run (current)"});
  EXPECT_EQ(r.mc.joystick_top, -1) << "the joysticks are back";
  // A key without a meaning writes nothing; on a PMAC the display is rewritten after a key.
  r.fake.kind = MC_KIND_PMAC;
  r.fake.log.clear();
  gpEvent key7 = motion_event(kEvMotionValue, 7);
  r.app->processMotionCtrlEvent(&key7);
  EXPECT_EQ(labels(r.fake), Log{std::string(80, ' ')});
}

TEST(AppPendant, MenuActionsRunWithoutQuestionsAndRefreshTheDisplay) {
  PatternRig r;
  Menus m;
  r.fake.kind = MC_KIND_PMAC;
  for (mcAxis& a : r.mc.axis) a.homed = 0;
  interactiveMode = 1;  // a question now would be answered No at once: nothing would be homed
  gpEvent key1 = motion_event(kEvMotionValue, 1);
  r.app->processMotionCtrlEvent(&key1);
  EXPECT_EQ(labels(r.fake), (Log{"  FINDING  ALL HOMES", "TOP MENU            "}));
  EXPECT_TRUE(r.mc.axis[0].homed && r.mc.axis[2].homed) << "homed without asking";
  EXPECT_EQ(interactiveMode, 1);
  EXPECT_EQ(r.mc.joystick_top, -1);
  // A key beyond the menu's entries does nothing; an unknown action neither, without refresh.
  for (int32_t key : {5, 4}) {
    r.fake.log.clear();
    gpEvent k = motion_event(kEvMotionValue, key);
    r.app->processMotionCtrlEvent(&k);
    EXPECT_TRUE(labels(r.fake).empty()) << key;
  }
  // A sub-menu becomes the menu and is shown.
  r.fake.log.clear();
  gpEvent key2 = motion_event(kEvMotionValue, 2);
  r.app->processMotionCtrlEvent(&key2);
  EXPECT_EQ(dt_current_menu(), &m.sub);
  EXPECT_EQ(labels(r.fake), Log{"SUB MENU            "});
  interactiveMode = 0;
}

// A label line of n blanks with two texts written in it, the first from column a, the second
// from column b (each cut at the line's end).
std::string label_line(int n, const std::string& first, int a, const std::string& second, int b) {
  std::string out(size_t(n), ' ');
  for (size_t i = 0; i < first.size() && a + int(i) < n; ++i) out[size_t(a) + i] = first[i];
  for (size_t i = 0; i < second.size() && b + int(i) < n; ++i) out[size_t(b) + i] = second[i];
  return out;
}

// The pendant's label line of 20 characters: the first text from column 20/4 - len/2, the
// second from 3 (20/4) - len/2, each kept to its half of ten.
std::string pendant_lines(const std::string& text) {
  const size_t nl = text.find('\n');
  const std::string first = text.substr(0, std::min<size_t>(nl, 10));
  const std::string second = nl == std::string::npos ? "" : text.substr(nl + 1, 10);
  return label_line(20, first, 5 - int(first.size()) / 2, second, 15 - int(second.size()) / 2);
}

// The label shown for a menu action is laid out in the current menu's label width: a quarter of
// the width less half the text's length, and three quarters less half, for odd and even lengths
// and widths that four does not divide.
TEST(AppPendant, AnActionsLabelIsCentredInEachHalfOfTheMenusWidth) {
  struct Case {
    int width;
    int32_t action;
    std::string shown;
  } cases[] = {
      {40, 19, label_line(40, "FINDING", 7, "ALL HOMES", 26)},
      {40, 24, label_line(40, "GOING TO", 6, "STAGE ORIGIN", 24)},
      {22, 16, label_line(22, "FINDING", 2, "XY HOME", 12)},
      {21, 18, label_line(21, "FINDING", 2, "Z HOME", 12)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    PatternRig r;
    Menus m;
    std::string label(size_t(c.width), 'L');
    m.top.label = label.data();
    m.buttons[0].action = c.action;
    r.fake.kind = MC_KIND_PMAC;
    gpEvent key1 = motion_event(kEvMotionValue, 1);
    r.app->processMotionCtrlEvent(&key1);
    const std::vector<std::string> shown = labels(r.fake);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), c.shown);
  }
}

TEST(AppPendant, EachMenuActionRunsItsCommand) {
  struct Case {
    int32_t action;
    const char* display;
    const char* homed;  // the axes homed afterwards, of an unhomed stage
    bool origin;        // a homed stage went to its origin
  } cases[] = {
      {16, "FINDING\nXY HOME", "XY", false},   {17, "FINDING\nTILT HOME", "RP", false},
      {18, "FINDING\nZ HOME", "Z", false},     {19, "FINDING\nALL HOMES", "XYZRP", false},
      {24, "GOING TO\nSTAGE ORIGIN", "", true}, {5, "FEATURE\nNOT IMPLEMENTED", "", false},
      {12, "FEATURE\nNOT IMPLEMENTED", "", false}, {9, "FEATURE\nNOT IMPLEMENTED", "", false},
      {15, "FEATURE\nNOT IMPLEMENTED", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    PatternRig r;
    Menus m;
    m.buttons[0].action = c.action;
    r.fake.kind = MC_KIND_PMAC;
    if (!c.origin)
      for (mcAxis& a : r.mc.axis) a.homed = 0;
    for (int i = 0; i < 5; ++i) r.fake.target[i] = float(i + 1);
    gpEvent key1 = motion_event(kEvMotionValue, 1);
    r.app->processMotionCtrlEvent(&key1);
    EXPECT_EQ(labels(r.fake), (Log{pendant_lines(c.display), "TOP MENU            "})) << "shown, then the menu again";
    std::string homed;
    for (int i = 0; i < 5 && !c.origin; ++i)
      if (r.mc.axis[i].homed) homed += r.mc.axis[i].label;
    EXPECT_EQ(homed, c.homed);
    // The origin of the stage: X, Y and the tilt axes at 0, the focus left where it stood.
    const float at_origin[5] = {0, 0, 3, 0, 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(r.fake.target[i], c.origin ? at_origin[i] : float(i + 1)) << i;
  }
  // Past the table's last action, and before its first: nothing shown, nothing refreshed.
  for (int32_t action : {31, 0}) {
    SCOPED_TRACE(action);
    PatternRig r;
    Menus m;
    m.buttons[0].action = action;
    r.fake.kind = MC_KIND_PMAC;
    gpEvent key1 = motion_event(kEvMotionValue, 1);
    r.app->processMotionCtrlEvent(&key1);
    EXPECT_TRUE(labels(r.fake).empty());
  }
}

}  // namespace app_stage_test
