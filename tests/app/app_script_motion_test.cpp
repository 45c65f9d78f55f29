// Scripts drive the stage of an application on the simulated motion controller: positions read
// and moves given in the session's units, the axis forms, the refusals, group moves and their
// joystick rule, homing, waits and the lookup tables; what the controller did is read from the
// simulator (its axes and its log), the expected values from closed forms.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "app/app.h"
#include "app/remote/remote_access_record.h"
#include "app/script/app_script_interface.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/records.h"
#include "model/startup/error_text.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_services.h"
#include "script_run.h"
#include "stage_rig.h"
#include "support/temp_dir.h"

namespace {

using namespace stage_rig;

// The simulated axes count 100000 a unit: linear axes in inches, the roll and pitch axes in
// degrees at 1000 counts a degree, Z at 200000 an inch (the rig's positions).
constexpr double kCountsPerInch = 100000;
constexpr double kZCountsPerInch = 200000;

struct Motion : Rig {
  Motion() {
    configure();
    home();
    userAbortFlag = 0;
    interactiveMode = 0;
  }
  ~Motion() { interactiveMode = 1; }
  Motion(const Motion&) = delete;
  Motion& operator=(const Motion&) = delete;
  std::string run(const std::string& lines) { return run_script_lines(app, lines); }
  double at(int axis) { return sim.position(axis); }
};

// Each line prints 1 when its reading matches the closed form.
TEST(ScriptMotion, PositionsReadInTheSessionsUnits) {
  Motion r;
  set_positions(r);  // X 0.3175 in, Y -0.5 in, Z 0.2 in, R 1.44 deg, P -1.8 deg
  const double kPi = 3.141592653589793;
  char expected[512];
  std::snprintf(expected, sizeof expected,
                "10 print abs(getxpos() - 0.3175) < 1e-6\n"
                "20 metric\n"
                "30 print abs(getxpos() - 0.3175 * 25.4) < 1e-5\n"
                "40 print abs(getypos() + 12.7) < 1e-5\n"
                "50 print abs(getrpos() - %.17g) < 1e-7\n"  // radians at the start of a session
                "60 deg\n"
                "70 print abs(getrpos() - 1.44) < 1e-5\n"
                "80 print abs(getppos() + 1.8) < 1e-5\n"
                "90 print abs(getpos(2, 0) - 5.08) < 1e-5\n"        // index 2 is Z, a length
                "100 print abs(getpos(88, 0) - 8.0645) < 1e-4\n"    // 88 is the letter X
                "110 print abs(getpos(\"Xray\", 0) - 8.0645) < 1e-4\n"
                "120 print getpos(3, 0)\n"                          // R in degrees now
                "130 print getpos(1, -1)\n",                        // raw counts, unscaled
                1.44 * kPi / 180);
  EXPECT_EQ(r.run(expected), "1\n1\n1\n1\n1\n1\n1\n1\n1\n1.44\n-50000\n");
}

TEST(ScriptMotion, AxesThatAreNotThereAreNamed) {
  Motion r;
  const char label5 = r.mc()->axis[5].label;
  ASSERT_FALSE(r.mc()->axis[5].active);
  EXPECT_EQ(r.run("10 print getpos(5, 0)\n20 print getpos(\"Q\", 0)\n30 homeaxis(\"T\")\n"),
            std::string("200:\n Axis ") + label5 + " (5) is not available. \n200:\n Axis Q (-1) is not available. \n"
                "200:\n Axis T (-1) is not available. \n");
  // 7 is the last index; 8 is already a letter (the character 8), looked up as one.
  const char label7 = r.mc()->axis[7].label;
  ASSERT_FALSE(r.mc()->axis[7].active);
  EXPECT_EQ(r.run("10 print getpos(7, 0)\n20 print getpos(8, 0)\n"),
            std::string("200:\n Axis ") + label7 + " (7) is not available. \n200:\n Axis \b (-1) is not available. \n");
}

TEST(ScriptMotion, MovesTakeTheSessionsUnitsAndLeaveOutNoValue) {
  Motion r;
  EXPECT_EQ(r.run("10 metric\n20 movexy(25.4, -12.7)\n"), "");
  EXPECT_DOUBLE_EQ(r.at(0), 1 * kCountsPerInch);
  EXPECT_DOUBLE_EQ(r.at(1), -0.5 * kCountsPerInch);
  r.log();
  // A largest-double y moves X alone; both of them move nothing.
  EXPECT_EQ(r.run("10 english\n20 movexy(0.25, maxreal)\n30 movexy(maxreal, maxreal)\n"),
            "200:\n Invalid stage position(s). \n");
  const std::string log = r.log();
  EXPECT_NE(log.find("Move X 25000"), std::string::npos) << log;
  EXPECT_EQ(log.find("Move Y"), std::string::npos) << log;
  EXPECT_DOUBLE_EQ(r.at(1), -0.5 * kCountsPerInch);
  // Roll takes the first value, pitch the second (degrees after deg, 1000 counts a degree).
  EXPECT_EQ(r.run("10 deg\n20 moverp(1.5, -0.5)\n"), "");
  EXPECT_DOUBLE_EQ(r.at(3), 1500);
  EXPECT_DOUBLE_EQ(r.at(4), -500);
  // moveaxis: a length after metric, a count with mode -1, and no value refused.
  EXPECT_EQ(r.run("10 metric\n20 moveaxis(\"Z\", 0, 2.54, 1)\n30 moveaxis(0, -1, 1234, 1)\n"
                  "40 moveaxis(1, 0, maxreal, 1)\n"),
            "200:\n Invalid stage position(s). \n");
  EXPECT_DOUBLE_EQ(r.at(2), 0.1 * kZCountsPerInch);
  EXPECT_DOUBLE_EQ(r.at(0), 1234);
  // The largest float is no value too.
  EXPECT_EQ(r.run("10 f = 16777215 * 2 ^ 104\n20 movexy(f, f)\n"), "200:\n Invalid stage position(s). \n");
  // movexyz takes X, Y and Z in that order; a T move on a stage without a T axis is refused.
  EXPECT_EQ(r.run("10 english\n20 movexyz(0.1, 0.2, 0.05)\n30 movet(1)\n"),
            std::string("200:\n") + errorNumToText(ERR_MC_INVALID_AXIS) + "\n");
  EXPECT_DOUBLE_EQ(r.at(0), 0.1 * kCountsPerInch);
  EXPECT_DOUBLE_EQ(r.at(1), 0.2 * kCountsPerInch);
  EXPECT_DOUBLE_EQ(r.at(2), 0.05 * kZCountsPerInch);
}

// Without wait the move returns while the axis travels and leaves every joystick off; with wait
// the joysticks are as they were.
TEST(ScriptMotion, AMoveWithoutWaitLeavesTheJoystickOff) {
  Motion r;
  EXPECT_EQ(r.run("10 joyon\n"), "");
  ASSERT_EQ(r.sim.joystick(0), 1);
  EXPECT_EQ(r.run("10 movez(0.3, 1)\n"), "");
  EXPECT_DOUBLE_EQ(r.at(2), 0.3 * kZCountsPerInch);
  EXPECT_EQ(r.sim.joystick(2), 1) << "a waiting move gives the joystick back";
  EXPECT_EQ(r.run("10 movez(0.1, 0)\n"), "");
  EXPECT_NE(r.at(2), 0.1 * kZCountsPerInch) << "still travelling";
  for (int axis = 0; axis < 5; ++axis) EXPECT_EQ(r.sim.joystick(axis), 0) << axis;
  EXPECT_EQ(r.run("10 waitxyz\n"), "");
  EXPECT_DOUBLE_EQ(r.at(2), 0.1 * kZCountsPerInch);
  EXPECT_EQ(r.run("10 joyoff\n"), "");
  EXPECT_EQ(r.sim.joystick(0), 0);
}

// Z homes through the application (the focus zero is set again), another axis by its search.
TEST(ScriptMotion, HomingZThroughTheApplication) {
  Motion r;
  for (int axis : {0, 2}) {
    r.sim.control("homed", axis, 0);
    r.mc()->axis[axis].homed = 0;
  }
  EXPECT_EQ(r.run("10 homeaxis(\"X\")\n"), "");
  EXPECT_NE(r.log().find("FindHome X"), std::string::npos);
  EXPECT_EQ(r.run("10 homeaxis(2)\n"), "");
  const std::string log = r.log();
  EXPECT_NE(log.find("FindHome Z"), std::string::npos) << log;
  EXPECT_EQ(log.find("FindHome X"), std::string::npos) << log;
}

TEST(ScriptMotion, AZMoveOnTheInterferometerNeedsOne) {
  Motion r;
  EXPECT_EQ(r.run("10 movezdmi(0.1)\n"), "200:\nSystem must be configured to use a DMI as Z position encoder.\n");
  r.mc()->axis[2].active = 0;
  EXPECT_EQ(r.run("10 movezdmi(0.1)\n"), std::string("200:\n") + errorNumToText(ERR_MC_AXIS_INACTIVE) + "\n");
  r.mc()->axis[2].active = 1;
  EXPECT_TRUE(r.log().find("Move Z") == std::string::npos);
}

TEST(ScriptMotion, LookupTablesAndTheTurret) {
  Motion r;
  // An axis's tables freed with an empty file name; a letter without an axis refused.
  r.mc()->axis[0].comp_table = static_cast<flt_pnt2_ary*>(dm_calloc(1, sizeof(flt_pnt2_ary)));
  EXPECT_EQ(r.run("10 loadmcluts(\"X\", \"\")\n"), "");
  EXPECT_EQ(r.mc()->axis[0].comp_table, nullptr);
  EXPECT_EQ(r.run("10 loadmcluts(\"Q\", \"\")\n20 movetur(2)\n"),
            std::string("200:\n") + errorNumToText(ERR_MC_INVALID_AXIS) + "\n200:\n There is no active instrument. \n");
  // On an instrument board, only turret kind 1 is motorised.
  sysInfo* si = r.sys->si;
  const auto board = si->board_type;
  const auto turret = si->turret;
  si->board_type = 1;
  for (int kind : {0, 2}) {
    si->turret = decltype(si->turret)(kind);
    EXPECT_EQ(r.run("10 movetur(2)\n"), "200:\n No motorized turret. \n") << kind;
  }
  si->board_type = board;
  si->turret = turret;
}

// A remote client's move goes to the log with the client it came from; the program's own does not.
TEST(ScriptMotion, ARemoteClientsMovesAreLoggedWithTheClient) {
  Motion r;
  TempDir data;
  const std::string script = data / "m.scr";
  std::ofstream(script) << "10 movexy(0.1, 0.2)\n";
  std::snprintf(traServerInfo.clientUserName, sizeof traServerInfo.clientUserName, "alice");
  std::snprintf(traServerInfo.clientMachine, sizeof traServerInfo.clientMachine, "bench7");
  bi_host host{};
  host.app_call = &app_script_call;
  bi_set_host(&host);
  r.cap.clear();
  char printed[512] = {};
  bi_value stop{};
  EXPECT_EQ(bi_run_restricted_session(r.app, script.c_str(), 1, data.path().c_str(), printed, &stop), 0) << printed;
  bi_set_host(nullptr);
  EXPECT_NE(r.cap.text().find("Remote client alice at bench7: move group 1 to 0.1 0.2"), std::string::npos) << r.cap.text();
  EXPECT_DOUBLE_EQ(r.at(0), 0.1 * kCountsPerInch);
  r.cap.clear();
  EXPECT_EQ(r.run("10 movexy(0.3, 0.2)\n"), "");
  EXPECT_EQ(r.cap.text().find("Remote client"), std::string::npos) << r.cap.text();
  traServerInfo.clientUserName[0] = traServerInfo.clientMachine[0] = 0;
}

TEST(ScriptMotion, WithoutAControllerEveryMotionSaysSo) {
  App* plain = build("OrvaneApp");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(run_script_lines(plain, "10 print getxpos()\n20 movexy(1, 2)\n30 waitz\n40 joyon\n"),
            "200:\n There is no active instrument. \n200:\n There is no active instrument. \n"
            "200:\n There is no active instrument. \n200:\n There is no active instrument. \n");
  plain->free();
}

}  // namespace
