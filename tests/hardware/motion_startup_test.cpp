// The hardware's motion start-up and the post-acquisition stage control against the simulated
// motion-wrapper library: attempts and their questions, the homing question and the serial-number
// rule, the non-interactive path; the stage control's recording and moves.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/errors.h"
#include "hardware/hw_fixture.h"
#include "hardware/stage_control.h"
#include "model/startup/abort_check.h"
#include "model/startup/diagnostic_options.h"
#include "platform/win/dev_event.h"

namespace motion_startup_test {
namespace {

using hw_test::g_answers;
using hw_test::g_shown;

// Used in failure messages: each recorded text is followed by a line of dashes, because the texts
// contain line breaks themselves and would otherwise run together. An empty list gives an empty
// string.
std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& e : v) s += e + "\n---\n";
  return s;
}

// A record with the simulated TSX controller configured (X, then a kind-5 Z, then R and P), and
// its hardware object.
struct MotionRig : HwRig {
  InterfHw* hw = nullptr;
  // The default serial number lies above 50000, so on type 6 start-up logs the unhomed Z instead
  // of homing it. With configured false the stage file is still written, but the record is not
  // pointed at it.
  explicit MotionRig(int system_type = 6, int serial = 100001, bool configured = true) {
    (void)dev_init_cntrl(0);
    // The sections' order fixes the axis numbers the tests pass to position() and joystick(): X 0,
    // Z 1, R 2, P 3. R and P are marked as homed, which leaves X and Z for the homing question.
    // The stream is a temporary, so the file is flushed and closed at the end of this statement.
    std::ofstream(dir / "stage.cfg") << "[axis X]\nnode = 1\npitch = 100000\nhome_type = 1\nmin = -2\nmax = 2\n"
                                        "[axis Z]\nnode = 3\npitch = 200000\nhome_type = 5\nmin = -0.5\nmax = 0.5\n"
                                        "velocity = 20000\n"
                                        "[axis R]\nnode = 4\npitch = 1000\nhome_type = 1\nmin = -5\nmax = 5\n"
                                        "velocity = 2000\nhomed = 1\n"
                                        "[axis P]\nnode = 5\npitch = 1000\nhome_type = 1\nmin = -5\nmax = 5\n"
                                        "velocity = 2000\nhomed = 1\n";
    si->system_type = system_type;
    si->sysSerial = serial;
    // Start-up divides the Z pitch by this factor; 1 keeps the configured 200000 counts a unit, on
    // which the position checks below rely.
    si->zAxisCal = 1;
    if (configured) {
      // The record needs a copy of its own: the path object behind c_str() is gone at the end of
      // the statement.
      si->motionConfig = si_strdup((dir / "stage.cfg").c_str());
      si->motionDevice = si_strdup("TessarayX");
    }
    hw = InterfHw::withSysInfo(nullptr, si);
  }
  // This body runs before the base rig is taken down, so the hardware object is freed while the
  // rig it was built on still exists.
  ~MotionRig() { hw->free(); }
  // Read from the record at each call, not kept: a failed start-up leaves it null, so tests check
  // it before they use it.
  mcInfo* mc() const { return si->motionCtrlInfo; }
  std::string log() const { return motion.log(); }
};

// The prefix before the colon tells which kind of window was shown. The lists are compared text
// for text, so the trailing blanks count.
const std::string k603 = "box: Initializing motion controller. ";
const std::string k604 = "box: Initializing motion controller (second try). ";

TEST(HwMotionStartUp, NoConfigurationIsLoggedFirstAndToldLater) {
  MotionRig rig(6, 100001, false);
  CapturePrintf cap;
  // The argument is 1 at program start and 0 for a reset. At start the missing configuration goes
  // to the log alone; the reset below tells the user.
  rig.hw->initMotionCtrl(1);
  EXPECT_TRUE(g_shown.empty()) << joined(g_shown);
  EXPECT_NE(cap.text().find("No motion controller configuration\n"), std::string::npos);
  rig.hw->initMotionCtrl(0);
  EXPECT_EQ(g_shown, std::vector<std::string>({"confirm: There is no motion controller configured for this instrument. "}));
}

TEST(HwMotionStartUp, AttemptsAndTheirQuestions) {
  // Taken from the error table, so the expected question follows the table's wording.
  const std::string kill_text = errorNumToText(ERR_MC_KILL_SWITCH_DURING_INIT);
  const std::string q435 =
      "ask: Error initializing motion controller. \n The emergency stop button is pressed. \n Do you want to quit ? ";
  struct Case {
    const char* name;
    int startup;
    // Replies in the order the questions come: 1 is OK or YES, 0 is Cancel or NO. The "box:"
    // entries take none, so {1, 0} answers the two questions among four shown texts.
    std::vector<int> answers;
    std::vector<std::string> shown;
    bool open;
  } cases[] = {
      {"274 twice: OK, then the quit question; NO goes on without motion", 1, {1, 0},
       {k603, "yesno:" + kill_text + "| OK | Cancel ", k604, q435}, false},
      {"274, Cancel: no second attempt", 1, {0}, {k603, "yesno:" + kill_text + "| OK | Cancel "}, false},
      {"274 twice, YES quits", 1, {1, 1}, {k603, "yesno:" + kill_text + "| OK | Cancel ", k604, q435, "quit:0"}, false},
      {"a reset makes one last attempt", 0, {0}, {k603, q435}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MotionRig rig;
    // Makes the simulated library refuse to open, with the code that start-up reports as the
    // pressed emergency stop. It stays in force, so a second attempt fails too.
    rig.motion.control("open_code", 0, 21);
    // assign also drops replies an earlier row left unused, which would otherwise answer this
    // row's first question.
    g_answers.assign(c.answers.begin(), c.answers.end());
    CapturePrintf cap;
    rig.hw->initMotionCtrl(c.startup);
    EXPECT_EQ(g_shown, c.shown) << joined(g_shown) << cap.text();
    EXPECT_EQ(rig.mc(), nullptr) << "a failed start-up frees the record";
    // Derived from the expected windows: a third entry equal to the second-try box means two
    // opens. The size test comes first because two of the rows hold just two entries.
    const bool second = c.shown.size() > 2 && c.shown[2] == k604;
    const std::string log = rig.log();
    size_t opens = 0;
    for (size_t at = log.find("OpenComm"); at != std::string::npos; at = log.find("OpenComm", at + 1)) ++opens;
    EXPECT_EQ(opens, second ? 2u : 1u) << log;
    // The log line has to appear exactly when the second-try box does.
    EXPECT_EQ(cap.text().find("Initializing motion controller - second try\n") != std::string::npos, second);
  }
}

TEST(HwMotionStartUp, HomingQuestionAndTheSerialNumberRule) {
  struct Case {
    const char* name;
    int system_type, serial;
    int interactive;
    std::vector<int> answers;
    std::vector<std::string> shown;
    // Z can be homed in two ways: at once, before any question, or with all the others after a
    // YES. The check on "FindHome Z" therefore accepts either flag.
    bool z_homed_before_asking, x_homed;
  } cases[] = {
      {"serial 50000 on type 5: Z only logged, both asked, YES homes Z first", 5, 50000, 1, {1},
       {k603, "ask: The following axes are not homed: \n X, Z \n Home the axes now? ",
        "box: Finding Z axis home position. ", "box: Finding all home positions. "},
       false, true},
      {"serial 49999 homes Z at once; X is asked, NO", 5, 49999, 1, {0},
       {k603, "ask: The following axes are not homed: \n X \n Home the axes now? "}, true, false},
      {"not interactive: nothing asked, nothing homed", 5, 50000, 0, {}, {k603}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MotionRig rig(c.system_type, c.serial);
    // A global shared with the other tests, so it is set back to 1 at the end of the row.
    interactiveMode = c.interactive;
    g_answers.assign(c.answers.begin(), c.answers.end());
    CapturePrintf cap;
    rig.hw->initMotionCtrl(1);
    EXPECT_EQ(g_shown, c.shown) << joined(g_shown) << cap.text();
    ASSERT_NE(rig.mc(), nullptr) << cap.text();
    const std::string log = rig.log();
    const size_t z_home = log.find("FindHome Z"), x_home = log.find("FindHome X");
    EXPECT_EQ(z_home != std::string::npos, c.z_homed_before_asking || c.x_homed) << log;
    EXPECT_EQ(x_home != std::string::npos, c.x_homed) << log;
    if (c.x_homed) {
      // A missing Z homing fails here as well, since npos is the largest size_t.
      EXPECT_LT(z_home, x_home) << "Z is homed before the others";
    }
    // All rows are type 5, so the serial number alone decides: 50000 is logged, 49999 is homed.
    EXPECT_EQ(cap.text().find("Z Axis not homed.\n") != std::string::npos, c.serial >= 50000) << cap.text();
    // Expected in every row: position reports are switched on whether or not the axes were homed.
    EXPECT_NE(log.find("EnablePositionReports"), std::string::npos) << log;
    interactiveMode = 1;
  }
}

// A reset reopens the controller's own interferometer board (position instrument 10); a board that
// does not open is told with message 342 and the reset goes on. At start-up the position
// instruments open it, not the motion start-up.
TEST(HwMotionStartUp, AResetReopensTheControllersInterferometer) {
  const struct {
    const char* name;
    int startup;
    const char* device;
    bool opened;
    bool told;
  } cases[] = {
      {"a reset opens the board", 0, "13", true, false},
      {"a board that does not open is told", 0, "93", false, true},
      {"start-up leaves it to the position instruments", 1, "13", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MotionRig rig;
    // Keeps the homing question out of this test. The message about the board is still shown in
    // this mode.
    interactiveMode = 0;
    rig.si->posInstrType = 10;
    // -1 marks a closed board, so any other value after the call means it was opened.
    rig.si->posInstrHandle = -1;
    rig.si->posInstrNames[0] = si_strdup(c.device);
    CapturePrintf cap;
    rig.hw->initMotionCtrl(c.startup);
    ASSERT_NE(rig.mc(), nullptr) << cap.text();
    EXPECT_EQ(rig.si->posInstrHandle != -1, c.opened) << cap.text();
    // Searched for, not compared as a whole list, because start-up shows its own progress box too.
    const bool told = std::find(g_shown.begin(), g_shown.end(), "confirm: Error initializing DMI. ") != g_shown.end();
    EXPECT_EQ(told, c.told) << joined(g_shown);
    si_free_text(&rig.si->posInstrNames[0]);
    rig.si->posInstrType = 0;
    interactiveMode = 1;
  }
}

// The systems whose kind-5 Z axis from serial number 50000 on is only logged, beside their
// neighbours, which home it; the Z scale divided by the calibration factor; the backlash settings
// of the systems that take them (greater than 0 only).
TEST(HwMotionStartUp, SystemsThatLeaveZUnhomedScaleAndBacklash) {
  // Serial 50000 is the lowest to which the rule applies, so the type is all that decides here.
  // Half of the listed types log the axis; the rest are their nearest neighbours, so a rule
  // widened by one type shows up.
  for (int type : {4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 19, 20, 21, 22, 23, 30, 31, 32}) {
    SCOPED_TRACE(type);
    const bool logged = type == 5 || type == 6 || type == 7 || type == 11 || type == 12 || type == 13 ||
                        type == 20 || type == 22 || type == 31;
    MotionRig rig(type, 50000);
    // Without questions X stays unhomed, yet Z must still be homed on the types outside the rule:
    // that homing does not depend on an answer.
    interactiveMode = 0;
    CapturePrintf cap;
    rig.hw->initMotionCtrl(1);
    // Put back before the assertion, which leaves the function when it fails.
    interactiveMode = 1;
    ASSERT_NE(rig.mc(), nullptr) << cap.text();
    EXPECT_EQ(cap.text().find("Z Axis not homed.\n") != std::string::npos, logged) << cap.text();
    EXPECT_EQ(rig.log().find("FindHome Z") != std::string::npos, !logged) << rig.log();
  }
  // Types 17, 18 and 26 take the settings, 16, 19 and 25 ignore them. Each axis is judged by
  // itself: on type 26 the X value -0.01 is not above 0 and is dropped, while the Z value 0.03 is
  // taken.
  const struct {
    int type;
    double x, z;
    float x_after, z_after;  // the backlash each axis ends with (0: its configured one, none)
  } backlash[] = {{17, 0.01, 0.02, 0.01f, 0.02f}, {18, 0.01, 0, 0.01f, 0}, {26, -0.01, 0.03, 0, 0.03f},
                  {16, 0.01, 0.02, 0, 0},         {19, 0.01, 0.02, 0, 0}, {25, 0.01, 0.02, 0, 0}};
  for (const auto& b : backlash) {
    SCOPED_TRACE(b.type);
    MotionRig rig(b.type, 100001);
    rig.si->xAxisBacklash = b.x;
    rig.si->zAxisBacklash = b.z;
    rig.si->zAxisCal = 0.8f;
    interactiveMode = 0;
    CapturePrintf cap;
    rig.hw->initMotionCtrl(1);
    interactiveMode = 1;
    ASSERT_NE(rig.mc(), nullptr) << cap.text();
    mcInfo* mc = rig.mc();
    EXPECT_FLOAT_EQ(mc->axis[mc->x_axis].backlash, b.x_after);
    EXPECT_FLOAT_EQ(mc->axis[mc->z_axis].backlash, b.z_after);
    // 200000 / 0.8 gives 250000 counts a unit. The tolerance covers the factor being a float,
    // which is not exactly 0.8. X keeps its configured pitch, as the factor belongs to Z.
    EXPECT_NEAR(mc->axis[mc->z_axis].pitch, 200000 / 0.8, 1);
    EXPECT_NEAR(mc->axis[mc->x_axis].pitch, 100000, 1e-6);
  }
}

// ---- post-acquisition stage control

struct StageRig : MotionRig {
  acqParms p{};
  // Serial 49999 makes start-up home Z at once, which the focus recording needs. X is then asked
  // about and the queued 0 declines, so the reply must be in place before start-up runs.
  StageRig() : MotionRig(6, 49999) {
    g_answers = {0};
    // The comma runs start-up first and then takes whether a record exists. A constructor cannot
    // use the fatal assertions, so each test asserts this flag before it touches the controller.
    rig_ok = (hw->initMotionCtrl(1), mc() != nullptr);
    p.valid = 1, p.focus = 1, p.auto_tilt = 1;
    p.focus_adjust = 100, p.auto_tilt_max_adjust = 0.01;
  }
  // The initializer runs before the constructor's body, so it does not overwrite the result stored
  // there.
  bool rig_ok = false;
};

TEST(HwStageControl, RecordsAndReturnsTheStage) {
  struct Case {
    const char* name;
    int stage_control;
    float z_at;  // where Z stands after the measurement (units from its zero)
    // HUGE_VAL stands for "no zero set": the axis is read but left where it is.
    double roll_zero;
    bool z_moves, roll_moves;
    double pitch_zero = HUGE_VAL;
    bool random_focus = false;  // the diagnostic random focus zero, within the largest focus adjustment (um)
    bool relative = false;      // Z left in relative mode, as a focus search's last step leaves it
  } cases[] = {
      {"no stage control: only recorded", 0, 0.1f, 0.5, false, false},
      {"stage control: focus back to zero, roll to its zero", 1, 0.1f, 0.5, true, true},
      {"Z exactly at zero is not moved", 1, 0.0f, HUGE_VAL, false, false},
      {"the pitch to its zero, the roll left", 1, 0.0f, HUGE_VAL, false, false, 0.25},
      {"a random focus zero lies within the adjustment", 0, 0.1f, HUGE_VAL, true, false, HUGE_VAL, true},
      {"Z left in relative mode goes back to zero all the same", 1, 0.1f, HUGE_VAL, true, false, HUGE_VAL, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StageRig rig;
    ASSERT_TRUE(rig.rig_ok);
    ASSERT_EQ(mc_set_focus_zero_to(rig.mc(), 0), 0);
    // The joysticks are taken away for the set-up move and given back after it, so the final check
    // sees what the stage control itself did with them.
    ASSERT_EQ(mc_push_joystick(rig.mc(), 0), 0);
    ASSERT_EQ(mc_move_z_abs(rig.mc(), c.z_at, true), 0);
    ASSERT_EQ(mc_pop_joystick(rig.mc()), 0);
    if (c.relative) {
      // If the return were sent without switching the mode back, its target would be taken as a
      // distance and Z would not reach zero.
      ASSERT_EQ(mc_driver_table.set_mode(rig.mc(), rig.mc()->z_axis, 0), 0);
    }
    // Drops the set-up's own "Move Z", which would otherwise count as a move of the stage control.
    rig.motion.clear_log();
    stageControlActive = c.stage_control;
    // The random-focus bit is added to whatever options are set, so the whole word is saved and
    // put back.
    const uint32_t diag = startupSettings.diagnosticOptions;
    if (c.random_focus) startupSettings.diagnosticOptions |= kDiagRandomFocusZero;
    const double t0 = motion_sim::g_now.load();
    EXPECT_EQ(postAcquireStageControl(rig.si, &rig.p, 1, c.roll_zero, c.pitch_zero), 0);
    stageControlActive = 0;
    startupSettings.diagnosticOptions = diag;
    // The position is recorded before the return move: 0.1 is expected even in the rows where Z
    // ends at zero.
    EXPECT_FLOAT_EQ(float(rig.p.focus_pos), c.z_at);
    EXPECT_EQ(rig.p.auto_tilt_roll_pos, 0.0);
    EXPECT_EQ(rig.p.auto_tilt_pitch_pos, 0.0);
    const std::string log = rig.log();
    EXPECT_EQ(log.find("Move Z") != std::string::npos, c.z_moves) << log;
    EXPECT_EQ(log.find("Move R") != std::string::npos, c.roll_moves) << log;
    const bool pitch_moves = c.pitch_zero != HUGE_VAL;
    EXPECT_EQ(log.find("Move P") != std::string::npos, pitch_moves) << log;
    if (!c.z_moves && !c.roll_moves && !pitch_moves) {
      // The simulated clock must not have advanced: with nothing to move, no time may be spent
      // waiting for the stage to settle.
      EXPECT_EQ(motion_sim::g_now.load(), t0) << "no settle spent";
    }
    if (c.z_moves) {
      // Within half the adjustment (100 um, a millionth of it in the axis's units) of the zero,
      // at 200000 counts a unit.
      const double spread = c.random_focus ? 0.5 * 100 / 1e6 * 200000 : 0;
      // Z starts 0.1 x 200000 = 20000 counts from zero. With the random zero it may end up to 0.5
      // x 100 / 1e6 x 200000 = 10 counts away, without it at 0; the extra count allows for
      // rounding.
      EXPECT_LE(std::fabs(rig.motion.position(1)), spread + 1);
    }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rig.motion.joystick(i), 1) << "joysticks given back " << i;
  }
}

// Which switch, zero and option moves which axis, and where a tilt axis ends: at its zero, the
// difference from where it stood applied in its own direction.
TEST(HwStageControl, EachSwitchAndZeroDecidesWhatMoves) {
  constexpr double none = HUGE_VAL;
  // Z moves when focus is on, the zero flag is exactly 1, and either stage control or the random
  // focus option is set. A tilt axis moves when auto tilt is on, its zero is not HUGE_VAL, and
  // either stage control or the random tilt option is set. Recording depends on the focus and auto
  // tilt switches alone.
  const struct {
    const char* name;
    int8_t focus, auto_tilt;
    int focus_zero_set, stage_control;
    uint32_t diag;
    double roll_zero, pitch_zero;
    bool z_recorded, tilt_recorded, z_moves, roll_moves, pitch_moves;
  } cases[] = {
      {"all on", 1, 1, 1, 1, 0, 0.5, -0.25, true, true, true, true, true},
      {"focus off: Z neither read nor moved", 0, 1, 1, 1, 0, 0.5, -0.25, false, true, false, true, true},
      {"auto tilt off: neither tilt axis read nor moved", 1, 0, 1, 1, 0, 0.5, -0.25, true, false, true, false, false},
      {"no focus zero set", 1, 1, 0, 1, 0, none, none, true, true, false, false, false},
      {"a focus zero flag other than 1", 1, 1, 2, 1, 0, none, none, true, true, false, false, false},
      {"random focus zero without a focus zero", 1, 1, 0, 0, kDiagRandomFocusZero, none, none, true, true, false, false,
       false},
      {"random tilt zero moves the tilt without stage control", 1, 1, 1, 0, kDiagRandomTiltZero, 0.5, -0.25, true, true,
       false, true, true},
      {"random tilt zero does not move the focus", 1, 1, 1, 0, kDiagRandomTiltZero, none, none, true, true, false, false,
       false},
      {"random focus zero does not move the tilt", 1, 1, 1, 0, kDiagRandomFocusZero, 0.5, -0.25, true, true, true, false,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StageRig rig;
    ASSERT_TRUE(rig.rig_ok);
    // Done for every row, also those that pass 0 or 2 as the flag: the argument decides, not what
    // the controller holds.
    ASSERT_EQ(mc_set_focus_zero_to(rig.mc(), 0), 0);
    ASSERT_EQ(mc_push_joystick(rig.mc(), 0), 0);
    ASSERT_EQ(mc_move_z_abs(rig.mc(), 0.1f, true), 0);
    ASSERT_EQ(mc_pop_joystick(rig.mc()), 0);
    rig.motion.clear_log();
    rig.p.focus = c.focus;
    rig.p.auto_tilt = c.auto_tilt;
    stageControlActive = c.stage_control;
    const uint32_t diag = startupSettings.diagnosticOptions;
    startupSettings.diagnosticOptions |= c.diag;
    // An abort left over from the acquisition must neither stop the moves nor outlast the call.
    userAbortFlag = 1;
    EXPECT_EQ(postAcquireStageControl(rig.si, &rig.p, c.focus_zero_set, c.roll_zero, c.pitch_zero), 0);
    stageControlActive = 0;
    startupSettings.diagnosticOptions = diag;
    EXPECT_EQ(userAbortFlag, 0);
    if (c.z_recorded) {
      EXPECT_FLOAT_EQ(float(rig.p.focus_pos), 0.1f);
    } else {
      // The rig starts this field at 0, so HUGE_VAL shows that the call itself marked the position
      // as not recorded.
      EXPECT_EQ(rig.p.focus_pos, HUGE_VAL);
    }
    EXPECT_EQ(rig.p.auto_tilt_roll_pos, c.tilt_recorded ? 0.0 : HUGE_VAL);
    EXPECT_EQ(rig.p.auto_tilt_pitch_pos, c.tilt_recorded ? 0.0 : HUGE_VAL);
    const std::string log = rig.log();
    EXPECT_EQ(log.find("Move Z") != std::string::npos, c.z_moves) << log;
    EXPECT_EQ(log.find("Move R") != std::string::npos, c.roll_moves) << log;
    EXPECT_EQ(log.find("Move P") != std::string::npos, c.pitch_moves) << log;
    // Each tilt axis is driven from its reading (0) towards its zero: up for the roll, down for
    // the pitch (a random tilt zero, within 0.005 of them, drives the same way).
    if (c.roll_moves) {
      // 0.5 degree at 0.36 a count is 1.39, sent as 1; the pitch's -0.25 is -0.69, sent as -1. The
      // random offset of up to 0.005 changes neither. The newline keeps "Move R 1" from matching a
      // longer number.
      EXPECT_NE(log.find("Move R 1\n"), std::string::npos) << log;
    }
    if (c.pitch_moves) {
      EXPECT_NE(log.find("Move P -1\n"), std::string::npos) << log;
    }
  }
}

TEST(HwStageControl, EdgeCases) {
  {
    SCOPED_TRACE("unset record is refused with its log line");
    StageRig rig;
    rig.p.valid = 0;
    CapturePrintf cap;
    EXPECT_EQ(postAcquireStageControl(rig.si, &rig.p, 1, 0, 0), errorNumToMessage(ERR_INVALID_PARAM));
    EXPECT_NE(cap.text().find("postAcquireStageControl:  masterModel acqParms structure not set \n"), std::string::npos)
        << cap.text();
  }
  {
    SCOPED_TRACE("an unhomed Z is not recorded");
    StageRig rig;
    ASSERT_TRUE(rig.rig_ok);
    // Clears the flag by hand after a good start-up. Z is then treated as unknown while the tilt
    // axes are still read.
    rig.mc()->axis[rig.mc()->z_axis].homed = 0;
    EXPECT_EQ(postAcquireStageControl(rig.si, &rig.p, 1, HUGE_VAL, HUGE_VAL), 0);
    EXPECT_EQ(rig.p.focus_pos, HUGE_VAL);
    EXPECT_EQ(rig.p.auto_tilt_roll_pos, 0.0);
  }
  {
    SCOPED_TRACE("no motion controller: nothing recorded");
    acqParms p{};
    // The 3 is there to be overwritten: a stale position must not pass for a reading of this
    // measurement.
    p.valid = 1, p.focus = 1, p.focus_pos = 3;
    sysInfo si{};
    // An instrument without motion control is no error; the call returns 0.
    EXPECT_EQ(postAcquireStageControl(&si, &p, 1, 0, 0), 0);
    EXPECT_EQ(p.focus_pos, HUGE_VAL);
  }
}

// A tilt axis standing away from its zero is driven by the difference, each with its own backlash
// taken up past the zero and given back. The rotary tilt axes count 1000 a turn (0.36 degree a
// count): the roll stands at 5 counts and goes to 10 with 2 of backlash, the pitch stands at -2 and
// goes to -10 with 3 of backlash the other way.
TEST(HwStageControl, TiltMovesByTheDifferenceWithItsOwnBacklash) {
  StageRig rig;
  ASSERT_TRUE(rig.rig_ok);
  ASSERT_EQ(mc_push_joystick(rig.mc(), 0), 0);
  // Set-up moves without backlash, so the axes stand exactly at 5 and -2 counts before the log is
  // cleared.
  ASSERT_EQ(mc_adjust_roll(rig.mc(), 5 * 0.36, 0, true), 0);
  ASSERT_EQ(mc_adjust_pitch(rig.mc(), -2 * 0.36, 0, true), 0);
  ASSERT_EQ(mc_pop_joystick(rig.mc()), 0);
  rig.motion.clear_log();
  // Given in degrees like the zeros; the sign tells on which side of the zero the play is taken
  // up.
  rig.p.auto_tilt_roll_backlash = 2 * 0.36;
  rig.p.auto_tilt_pitch_backlash = -3 * 0.36;
  stageControlActive = 1;
  EXPECT_EQ(postAcquireStageControl(rig.si, &rig.p, 1, 10 * 0.36, -10 * 0.36), 0);
  stageControlActive = 0;
  // The readings are those from before the correction, 1.8 and -0.72 degrees, not the zeros the
  // axes end at.
  EXPECT_NEAR(rig.p.auto_tilt_roll_pos, 5 * 0.36, 1e-5);
  EXPECT_NEAR(rig.p.auto_tilt_pitch_pos, -2 * 0.36, 1e-5);
  const std::string log = rig.log();
  // From 5 to 10 is 5 counts, and 2 of backlash make 7, then 2 back. Both moves are in one search
  // text, so they must follow each other directly.
  EXPECT_NE(log.find("Move R 7\nMove R -2\n"), std::string::npos) << log;
  // From -2 to -10 is -8 counts, and 3 more of backlash make -11, then 3 back.
  EXPECT_NE(log.find("Move P -11\nMove P 3\n"), std::string::npos) << log;
  // The backlash cancels out: 5 + 7 - 2 = 10 for the roll and -2 - 11 + 3 = -10 for the pitch.
  EXPECT_EQ(rig.motion.position(2), 10);
  EXPECT_EQ(rig.motion.position(3), -10);
}

}  // namespace
}  // namespace motion_startup_test
