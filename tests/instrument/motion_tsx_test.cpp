// The motion layer through the TSX driver against the simulated motion-wrapper library: binding
// variants, set-up and shut-down, opening results, moves as the library sees them, homing, stacks
// and events. Time is the simulation's; every wait ends through the simulation or a scripted abort.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/errors.h"
#include "motion_sim.h"
#include "support/script_cache.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace motion_tsx_test {

namespace {

struct Fixture {
  TempDir dir;
  SimMotion sim;
  std::string config = dir / "stage.cfg";
  Fixture() { std::ofstream(config) << "# the library reads its own configuration\n"; }
};

std::string lib_path(const char* variant) { return std::string(TS_SIM_MOTION_DIR) + "/libMotionWrapper_" + variant + ".so"; }

TEST(MotionTsx, BindingVariants) {
  SimMotion sim;
  ASSERT_NE(sim.handle, nullptr) << dlerror();
  struct Case {
    const char* name;
    std::string library;
    int result;
    std::vector<std::string> lines;
  } cases[] = {
      {"missing library", "libNoSuchMotionWrapper.so", ERR_TSX_NO_DLL,
       {"in loading Tessaray 10 Motion library libNoSuchMotionWrapper.so.\n"}},
      {"required entry missing", lib_path("no_stopaxis"), ERR_TSX_FUNCTION_MAP, {"in loading StopAxis_MWI from "}},
      {"commanded and actual in place of GetPosition", lib_path("no_getposition"), 0, {}},
      {"no position entry", lib_path("no_position"), ERR_TSX_FUNCTION_MAP,
       {"Error: missing GetPosition_MWI or (GetActualPosition_MWI and GetCommandedPosition_MWI) functions from "}},
      {"optional groups missing", lib_path("minimal"), 0,
       {"Warning: Motion DLL does not support CAN event notification pass-through.\n"
        "         Tessaray may not behave as expected if CAN events are used.\n",
        "Info: Motion DLL does not support axis with external closed loop or DMI position instrument\n",
        "Info: Motion DLL does not support setting the align/view indicator on the pendent\n",
        "Info: Motion DLL does not support getting the effective motion configuration file\n"}},
      {"complete", TS_SIM_MOTION, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mc_tsx_set_library(c.library.c_str());
    CapturePrintf cap;
    EXPECT_EQ(mc_tsx_load_library(), c.result);
    for (const std::string& line : c.lines) EXPECT_NE(cap.text().find(line), std::string::npos) << cap.text();
    if (c.lines.empty()) {
      EXPECT_EQ(cap.text(), "");
    }
    const MwiEntryPoints& ep = mc_tsx_entry_points();
    EXPECT_EQ(ep.Move != nullptr, c.result == 0);
    if (c.result == 0) {
      EXPECT_EQ(ep.SetDmiPreset != nullptr, c.library.find("minimal") == std::string::npos);
    }
    if (c.library.find("no_stopaxis") != std::string::npos) {
      EXPECT_EQ(std::count(cap.text().begin(), cap.text().end(), '\n'), 1) << "one line for the one name";
    }
  }
}

TEST(MotionTsx, SetUpFillsTheAxesHomesFocusAndCloses) {
  Fixture f;
  CapturePrintf cap;
  TsxSystem sys(f.config);
  ASSERT_EQ(sys.result, 0) << cap.text();
  mcInfo* mc = sys.mc();
  EXPECT_EQ(mc->kind, MC_KIND_TSX);
  EXPECT_EQ(mc->poll_ms, 5);
  EXPECT_NE(cap.text().find("  Effective motion config file: " + f.config + "\n"), std::string::npos) << cap.text();
  struct Axis {
    char label;
    int16_t motor;
    double pitch, velocity;
    int16_t home_type;
  } const expect[] = {{'X', 2, 100000, 100000, 1}, {'Y', 3, 100000, 100000, 1}, {'Z', 4, 200000, 20000, 5},
                      {'R', 5, 360000, 72000, 1}, {'P', 6, 360000, 72000, 1}};
  for (int i = 0; i < 5; ++i) {
    const mcAxis& a = mc->axis[i];
    SCOPED_TRACE(a.label);
    EXPECT_EQ(a.label, expect[i].label);
    EXPECT_EQ(a.motor_num, expect[i].motor);
    EXPECT_EQ(a.pitch, float(expect[i].pitch));
    EXPECT_EQ(a.home_type, expect[i].home_type);
    EXPECT_EQ(a.mult, 16);
    // The library's acceleration 100000 counts/s^2 and velocity in counts/s as register values.
    EXPECT_EQ(a.prog_accel, uint16_t(std::floor(977000000.0 / (100000.0 * 16) + 0.5)));
    EXPECT_EQ(a.prog_rate, uint16_t(std::floor(expect[i].velocity * 16 * 32768 / 8e6 + 0.5)));
    EXPECT_EQ(a.mode, 0);
  }
  EXPECT_EQ(mc->axis[5].active, 0);
  EXPECT_EQ(mc->axis[5].label, '6');
  EXPECT_EQ(mc->z_axis, 2);
  EXPECT_EQ(mc->r_axis, 3);
  EXPECT_EQ(mc->t_axis, MC_AXIS_NOT_FOUND);
  // Only the focus axis (home type 5) is homed at set-up; its present position is the new zero.
  EXPECT_TRUE(mc->axis[2].homed);
  EXPECT_FALSE(mc->axis[0].homed);
  EXPECT_TRUE(mc_focus_zero_is_set(mc));
  float z = 1;
  ASSERT_EQ(mc_get_z_pos(mc, &z), 0);
  EXPECT_NEAR(z, 0, 1e-6);
  EXPECT_EQ(mc->joystick_bits, 0x3F);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(f.sim.joystick(i), 1) << i;
  EXPECT_NE(std::string(f.sim.log()).find("FindHome Z"), std::string::npos);
  const intptr_t handle = intptr_t(mc->comm_handle);
  EXPECT_TRUE(dev_device_present(handle));

  ASSERT_EQ(mc_close(sys.si, mc), 0);
  EXPECT_FALSE(dev_device_present(handle));
  EXPECT_EQ(mc->comm_handle, -1);
  EXPECT_EQ(mc->kind, 0);
  EXPECT_EQ(mc_driver_table.controller_kind(mc), 0);
  EXPECT_EQ(f.sim.open(), 0);
  EXPECT_EQ(mc_close(sys.si, mc), 0);  // kind 0: nothing to do
}

// At set-up the focus axis's pitch is divided by the Z calibration, and a focus axis of home type 5
// on a position-instrument system (which this controller always serves with feature 2) is left
// for the position instrument to home.
TEST(MotionTsx, SetUpLeavesTheFocusHomeToAPositionInstrumentSystem) {
  const struct {
    int32_t system_type;
    bool homed;
  } rows[] = {{5, false}, {35, false}, {13, false}, {4, true}, {36, true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.system_type);
    Fixture f;
    CapturePrintf cap;
    TsxSystem sys(f.config, false);
    sys.si->system_type = r.system_type;
    sys.si->zAxisCal = 4;
    ASSERT_EQ(mc_setup(sys.si, 0), 0) << cap.text();
    mcInfo* mc = sys.mc();
    ASSERT_EQ(mc->z_axis, 2);
    EXPECT_EQ(mc->axis[2].pitch, 200000.0f / 4);
    EXPECT_EQ(mc->axis[0].pitch, 100000.0f) << "only the focus axis";
    EXPECT_EQ(bool(mc->axis[2].homed), r.homed);
    EXPECT_EQ(mc_focus_zero_is_set(mc), r.homed);
  }
}

// The register values at their clamps: a rate register of exactly 0x8000 or 0x4000 is cut to
// the largest one, a value that rounds to 0 becomes 1; node -1 stays -1, node 0 becomes motor 1.
TEST(MotionTsx, RegisterValuesAtTheirEdges) {
  Fixture f;
  std::ofstream(f.config) << "[axis X]\nnode = -1\nacceleration = 1863.4682405502897\nvelocity = 250003.0517578125\n"
                             "[axis Y]\nnode = 0\nacceleration = 1e9\nvelocity = 0\n"
                             "[axis Z]\nnode = 1\nacceleration = 0\nvelocity = 1e300\n";
  CapturePrintf cap;
  TsxSystem sys(f.config);
  ASSERT_EQ(sys.result, 0) << cap.text();
  const mcAxis& x = sys.mc()->axis[0];
  const mcAxis& y = sys.mc()->axis[1];
  ASSERT_EQ(x.label, 'X');
  ASSERT_EQ(y.label, 'Y');
  EXPECT_EQ(x.prog_accel, 0x7FFF);  // 977000000 / (a x 16) is 32768.2
  EXPECT_EQ(x.prog_rate, 0x3FFF);   // v x 16 x 32768 / 8000000 is 16384.2
  EXPECT_EQ(y.prog_accel, 1);
  EXPECT_EQ(y.prog_rate, 1);
  // No acceleration is the slowest the register holds; a velocity past every register its fastest.
  const mcAxis& z = sys.mc()->axis[2];
  ASSERT_EQ(z.label, 'Z');
  EXPECT_EQ(z.prog_accel, 0x7FFF);
  EXPECT_EQ(z.prog_rate, 0x3FFF);
  EXPECT_EQ(x.motor_num, -1);
  EXPECT_EQ(y.motor_num, 1);
}

TEST(MotionTsx, OpeningWaitsInSecondStepsAndMapsTheLibrarysCodes) {
  struct Case {
    const char* name;
    int code;
    double seconds;
    int result;
  } cases[] = {{"slow but fine", 0, 30, 0},
               {"kill switch", 21, 0, ERR_MC_KILL_SWITCH_DURING_INIT},
               {"configuration missing", 278, 0, ERR_MC_CONFIG_MISSING},
               {"confirmation", 277, 0, ERR_MC_CONFIRM_INIT},
               {"axis busy", 12, 0, ERR_MC_COMM}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.sim.control("open_code", 0, c.code);
    f.sim.control("open_seconds", 0, c.seconds);
    CapturePrintf cap;
    TsxSystem sys(f.config);
    EXPECT_EQ(sys.result, c.result) << cap.text();
    // The caller drained its events once a second while the library opened.
    EXPECT_GE(motion_sim::g_flushes.load(), int(c.seconds));
    if (c.result) {
      EXPECT_NE(cap.text().find("mc_open_comm_tsx() error opening " + f.config), std::string::npos);
      EXPECT_NE(cap.text().find("mc_setup failed: " + std::string(tb_err_name(c.result))), std::string::npos);
      EXPECT_EQ(sys.mc(), nullptr);
    }
  }
}

TEST(MotionTsx, KillSwitchAtStart) {
  Fixture f;
  f.sim.control("kill", 0, 1);
  TsxSystem sys(f.config, false);
  sys.si->motionCtrlInfo = static_cast<mcInfo*>(dm_calloc(1, sizeof(mcInfo)));
  CapturePrintf cap;
  EXPECT_EQ(mc_init(sys.si, f.config.c_str(), "tessaraYX", 1, 0), ERR_MC_KILL_SWITCH);
  EXPECT_EQ(sys.mc()->state, MC_STATE_KILL_SWITCH);
  EXPECT_EQ(sys.mc()->comm_handle, -1);  // closed again
  EXPECT_NE(cap.text().find("mc_init failed: ERR_MC_KILL_SWITCH"), std::string::npos) << cap.text();
  mc_free_record(sys.si);
  EXPECT_EQ(mc_setup(sys.si, 0), ERR_MC_KILL_SWITCH);
  EXPECT_EQ(sys.mc(), nullptr);
}

// A set-up system with X and Y homed and the log cleared.
struct Ready : Fixture {
  CapturePrintf cap;
  TsxSystem sys{config};
  mcInfo* mc = sys.mc();
  Ready() {
    EXPECT_EQ(sys.result, 0) << cap.text();
    EXPECT_EQ(mc_find_stage_home(mc), 0) << cap.text();
    sim.clear_log();
    cap.clear();
  }
  std::string log() const { return sim.log(); }
};

TEST(MotionTsx, MovesAsTheLibrarySeesThem) {
  struct Case {
    const char* name;
    float backlash;  // micrometres on X
    int (*run)(mcInfo*);
    int result;
    const char* log;
    double x_counts;  // where X ends
  } cases[] = {
      {"absolute with backlash: overshoot, then the target", 25.4f,
       [](mcInfo* mc) { return mc_move_axis_abs(mc, 0, 1, 0.5, true); }, 0,
       "DisableJoystick\nDisablePositionReports\nSetMoveMode X 1\nMove X 50100\nMove X 50000\n"
       "DisablePositionReports\nEnableJoystick\n",
       50000},
      {"relative take-up of the same sign", 0,
       [](mcInfo* mc) { return mc_adjust_axis(mc, 0, 0.01, 0.001, true); }, 0,
       "DisableJoystick\nDisablePositionReports\nMove X 1100\nMove X -100\nDisablePositionReports\nEnableJoystick\n",
       1000},
      {"relative, opposite signs take up nothing", 0,
       [](mcInfo* mc) { return mc_adjust_axis(mc, 0, 0.001, -0.0005, true); }, 0,
       "DisableJoystick\nDisablePositionReports\nMove X 100\nDisablePositionReports\nEnableJoystick\n", 100},
      {"relative with a negative take-up", 0,
       [](mcInfo* mc) { return mc_adjust_axis(mc, 0, -0.001, -0.0005, true); }, 0,
       "DisableJoystick\nDisablePositionReports\nMove X -150\nMove X 50\nDisablePositionReports\nEnableJoystick\n",
       -100},
      {"out of travel is refused before moving", 0,
       [](mcInfo* mc) { return mc_move_axis_abs(mc, 0, 1, 2.00001, true); }, ERR_MC_RANGE,
       "DisableJoystick\nDisablePositionReports\nSetMoveMode X 1\nDisablePositionReports\nEnableJoystick\n", 0},
      {"two axes together", 0, [](mcInfo* mc) { return mc_move_xy_abs(mc, -0.25, 0.75, true); }, 0,
       "DisableJoystick\nDisablePositionReports\nSetMoveMode X 1\nSetMoveMode Y 1\nMove X -25000\nMove Y 75000\n"
       "DisablePositionReports\nEnableJoystick\n",
       -25000},
      {"a relative point with backlash: overshoot, then back by the backlash", 25.4f,
       [](mcInfo* mc) {
         int e = mc_push_joystick(mc, 0);
         if (!e) e = mc_point(mc, 0, 0.01f);
         if (!e) e = mc_wait_for_stop(mc, 0);
         const int p = mc_pop_joystick(mc);
         return e ? e : p;
       },
       0, "DisableJoystick\nMove X 1100\nMove X -100\nEnableJoystick\n", 1000},
      {"focus adjustment in millionths", 0, [](mcInfo* mc) { return mc_adjust_focus(mc, 100); }, 0,
       "DisableJoystick\nDisablePositionReports\nMove Z 20\nDisablePositionReports\nEnableJoystick\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ready r;
    r.mc->axis[0].backlash = c.backlash;
    EXPECT_EQ(c.run(r.mc), c.result) << r.cap.text();
    EXPECT_EQ(r.log(), c.log);
    EXPECT_EQ(r.sim.position(0), c.x_counts);
    EXPECT_EQ(r.mc->joystick_bits, 0x3F);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(r.sim.joystick(i), 1) << "joystick given back, axis " << i;
  }
}

TEST(MotionTsx, WaitsEndOnAbortLimitAndKillSwitch) {
  {
    SCOPED_TRACE("user abort stops all axes");
    Ready r;
    r.sim.abort_after(3);
    EXPECT_EQ(mc_move_axis_abs(r.mc, 0, 1, -1.5, true), ERR_TIDEBASE_ABORTED);
    EXPECT_NE(r.log().find("Move X -150000\nStop\n"), std::string::npos) << r.log();
    const double stopped = r.sim.position(0);
    EXPECT_GT(stopped, -150000);
    motion_sim::sleep_ms(5000);
    EXPECT_EQ(r.sim.position(0), stopped);
    EXPECT_EQ(r.sim.joystick(0), 1);
  }
  {
    SCOPED_TRACE("limit switch");
    Ready r;
    r.sim.control("limit_hi", 0, 60000);
    EXPECT_EQ(mc_adjust_axis(r.mc, 0, 1.0, 0, true), ERR_MC_AXIS_AT_LIMIT);
    EXPECT_EQ(r.sim.position(0), 60000);
  }
  {
    SCOPED_TRACE("kill switch while moving");
    Ready r;
    ASSERT_EQ(mc_push_joystick(r.mc, 0), 0);
    ASSERT_EQ(mc_point(r.mc, 1, 0.5f), 0);
    r.sim.control("kill", 0, 1);
    EXPECT_EQ(mc_wait_for_stop(r.mc, 8), ERR_MC_KILL_SWITCH);
    r.sim.control("kill", 0, 0);
    EXPECT_EQ(mc_pop_joystick(r.mc), 0);
  }
}

TEST(MotionTsx, HomingResults) {
  {
    SCOPED_TRACE("an axis that finds no home");
    Ready r;
    r.sim.control("home_found", 1, 0);
    EXPECT_EQ(mc_find_stage_home(r.mc), ERR_MC_CANT_FIND_HOME);
    EXPECT_NE(r.cap.text().find("mc_home_multiple_axes_tsx() failed to home axis Y\n"), std::string::npos);
    // A failed search leaves every listed axis unhomed, the one that found home too.
    EXPECT_FALSE(r.mc->axis[0].homed);
    EXPECT_FALSE(r.mc->axis[1].homed);
    EXPECT_EQ(r.sim.joystick(0), 1);
  }
  {
    SCOPED_TRACE("a search that never ends: 100 polls of half a second");
    Ready r;
    r.sim.control("home_seconds", 3, 1000);
    const double t0 = motion_sim::g_now;
    EXPECT_EQ(mc_find_pr_home(r.mc), ERR_MC_CANT_FIND_HOME);
    EXPECT_NEAR(motion_sim::g_now - t0, 100 * 0.5 + 0.25, 1e-9);
    // The axis is named, and the failure carries no library text the library did not give it.
    EXPECT_NE(r.cap.text().find("mc_home_multiple_axes_tsx() axis R found no home within 50 s\n"), std::string::npos)
        << r.cap.text();
    EXPECT_NE(r.cap.text().find("mc_home_multiple_axes_tsx failed: ERR_MC_CANT_FIND_HOME; \n"), std::string::npos)
        << r.cap.text();
  }
  {
    SCOPED_TRACE("the focus axis carries its zero over a new search");
    Ready r;
    ASSERT_EQ(mc_move_z_abs(r.mc, 0.2, true), 0);
    float z = 0;
    ASSERT_EQ(mc_get_z_pos(r.mc, &z), 0);
    EXPECT_NEAR(z, 0.2, 1e-5);
    const float z0 = mc_get_focus_zero(r.mc);
    const double t0 = motion_sim::g_now;
    ASSERT_EQ(mc_driver_table.find_home(r.mc, r.mc->z_axis), 0);
    EXPECT_LT(motion_sim::g_now - t0, 240 * 0.5);
    // The new zero is z0 - s, s the position before the search measured from the machine zero.
    EXPECT_NEAR(mc_get_focus_zero(r.mc), z0 - (0.2 + z0), 1e-5);
    EXPECT_TRUE(mc_focus_zero_is_set(r.mc));
  }
}

TEST(MotionTsx, SettingsAndCodesAtTheirEdges) {
  Ready r;
  struct Case {
    bool accel;
    int axis, value, result;
  } const cases[] = {{true, 0, 0, ERR_PARAM_OUT_OF_RANGE},   {true, 0, 1, 0},     {true, 0, 32767, 0},
                     {true, 0, 32768, ERR_PARAM_OUT_OF_RANGE}, {false, 0, 0, ERR_PARAM_OUT_OF_RANGE},
                     {false, 0, 1, 0},                        {false, 0, 16383, 0}, {false, 0, 16384, ERR_PARAM_OUT_OF_RANGE},
                     {false, 6, 100, 0},                      {false, 8, 100, 0},  {false, 7, 100, ERR_MC_INVALID_AXIS},
                     {false, 9, 100, ERR_MC_INVALID_AXIS},    {false, -1, 100, ERR_MC_INVALID_AXIS},
                     {true, 5, 100, ERR_MC_AXIS_INACTIVE}};
  for (const Case& c : cases) {
    const int got = c.accel ? mc_driver_table.set_accel(r.mc, c.axis, uint16_t(c.value))
                            : mc_driver_table.set_velocity(r.mc, c.axis, uint16_t(c.value));
    EXPECT_EQ(got, c.result) << (c.accel ? "acceleration " : "rate ") << c.value << " axis " << c.axis;
  }
  // The library receives 9.77e8 / (mult x a) and r x 8e6 / (mult x 32768).
  r.sim.clear_log();
  ASSERT_EQ(mc_driver_table.set_accel(r.mc, 1, 250), 0);
  ASSERT_EQ(mc_driver_table.set_velocity(r.mc, 1, 4096), 0);
  const double mult = r.mc->axis[1].mult;
  char want[96];
  std::snprintf(want, sizeof want, "SetAcceleration Y %g", 9.77e8 / (mult * 250));
  EXPECT_NE(r.log().find(want), std::string::npos) << r.log();
  std::snprintf(want, sizeof want, "SetVelocity Y %g", 4096 * 8e6 / (mult * 32768));
  EXPECT_NE(r.log().find(want), std::string::npos) << r.log();
  // All axes: the six records, then 4 and 4 (status) or 255 and 255 (error); an axis not on the
  // controller reads 4 or 267; an inactive record asked alone 254.
  int16_t s[8], e[8];
  ASSERT_EQ(mc_driver_table.get_status(r.mc, 8, s), 0);
  ASSERT_EQ(mc_driver_table.get_error(r.mc, 8, e), 0);
  EXPECT_EQ(s[6], 4);
  EXPECT_EQ(s[7], 4);
  EXPECT_EQ(e[6], 255);
  EXPECT_EQ(e[7], 255);
  EXPECT_EQ(s[5], 4) << "T is not on the controller";
  EXPECT_EQ(e[5], 267);
  int16_t one = 0;
  EXPECT_EQ(mc_driver_table.get_status(r.mc, 6, &one), 0);
  EXPECT_EQ(one, 254);
  EXPECT_EQ(mc_driver_table.get_status(r.mc, 10, &one), ERR_MC_INVALID_AXIS);
  // The fixed answers: configuration "file.cfg" 1.0, revision 1.0 (logged), kind 3, six axes.
  char name[16] = "";
  int16_t major = -1, minor = -1;
  ASSERT_EQ(mc_driver_table.get_config(r.mc, name, &major, &minor), 0);
  EXPECT_STREQ(name, "file.cfg");
  EXPECT_EQ(major, 1);
  EXPECT_EQ(minor, 0);
  CapturePrintf said;
  uint16_t rev_major = 0, rev_minor = 9;
  ASSERT_EQ(mc_driver_table.get_revision(r.mc, &rev_major, &rev_minor), 0);
  EXPECT_EQ(rev_major, 1);
  EXPECT_EQ(rev_minor, 0);
  EXPECT_EQ(r.mc->rev_major, 1);
  EXPECT_NE(said.text().find("Motion Controller Firmware version: major = 1\tminor = 0\n"), std::string::npos)
      << said.text();
}

// A library without the closed-loop and align/view entries refuses them only for axes on the
// controller: an axis without a motor number sets nothing and reads no fault, and with no axis
// on the controller nothing is called.
TEST(MotionTsx, OptionalEntriesAreNeededOnlyForAxesOnTheController) {
  Fixture f;
  mc_tsx_set_library(lib_path("minimal").c_str());
  CapturePrintf cap;
  // Brought up without the set-up's homing: this library's stage does not home.
  TsxSystem sys(f.config, false);
  sys.si->motionCtrlInfo = static_cast<mcInfo*>(dm_calloc(1, sizeof(mcInfo)));
  ASSERT_EQ(mc_init(sys.si, f.config.c_str(), "TessarayX", 1, 0), 0) << cap.text();
  mcInfo* mc = sys.mc();
  int16_t motors[kMcAxes];
  for (int i = 0; i < kMcAxes; ++i) motors[i] = mc->axis[i].motor_num;
  const std::string closed_loop = "requires v1.5.1.17780 or later", align = "requires v1.5.1.17787 or later";
  struct Case {
    bool on_controller;
    int result;
  } const cases[] = {{false, 0}, {true, ERR_MC_NOT_SUPPORTED_IN_DLL_VERSION}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.on_controller ? "on the controller" : "no motor numbers");
    for (int i = 0; i < kMcAxes; ++i) mc->axis[i].motor_num = c.on_controller ? motors[i] : 0;
    cap.clear();
    uint8_t fault = 9;
    EXPECT_EQ(mc_driver_table.set_external_closed_loop_enabled(mc, 0, 1), c.result);
    EXPECT_EQ(mc_driver_table.get_external_closed_loop_amp_fault(mc, 0, &fault), c.result);
    EXPECT_EQ(fault, 0);
    EXPECT_EQ(cap.text().find(closed_loop) != std::string::npos, c.on_controller) << cap.text();
    EXPECT_EQ(mc_driver_table.set_align_view_indicator(mc, 1), c.result);
    EXPECT_EQ(cap.text().find(align) != std::string::npos, c.on_controller) << cap.text();
  }
  for (int i = 0; i < kMcAxes; ++i) mc->axis[i].motor_num = motors[i];
}

TEST(MotionTsx, AlignViewIndicatorIsSentOnceForEachAxisOnTheController) {
  Ready r;
  ASSERT_EQ(mc_driver_table.set_align_view_indicator(r.mc, 0x101), 0);
  int axes = 0;
  for (int i = 0; i < 6; ++i) axes += r.mc->axis[i].active && r.mc->axis[i].motor_num != 0;
  const std::string log = r.log();
  int calls = 0;
  for (size_t at = log.find("SetAlignViewIndicator 1"); at != std::string::npos;
       at = log.find("SetAlignViewIndicator 1", at + 1))
    ++calls;
  EXPECT_EQ(calls, axes) << log;
  EXPECT_GT(axes, 1);
}

TEST(MotionTsx, AFocusSearchThatNeverEndsGetsTwoHundredFortyPolls) {
  Ready r;
  r.sim.control("home_seconds", r.mc->z_axis, 1000);
  const double t0 = motion_sim::g_now;
  EXPECT_EQ(mc_driver_table.find_home(r.mc, r.mc->z_axis), ERR_MC_CANT_FIND_HOME);
  EXPECT_NEAR(motion_sim::g_now - t0, 240 * 0.5 + 0.25, 1e-9);
}

TEST(MotionTsx, JoystickOwnershipFollowsTheStack) {
  Ready r;
  const uint8_t masks[] = {0, 0x3F, 0x05, 0};
  for (uint8_t m : masks) {
    ASSERT_EQ(mc_push_joystick(r.mc, m), 0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(r.sim.joystick(i), (m >> i) & 1) << int(m) << " axis " << i;
  }
  const uint8_t back[] = {0x05, 0x3F, 0, 0x3F};
  for (uint8_t m : back) {
    ASSERT_EQ(mc_pop_joystick(r.mc), 0);
    EXPECT_EQ(r.mc->joystick_bits, m);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(r.sim.joystick(i), (m >> i) & 1) << int(m) << " axis " << i;
  }
}

TEST(MotionTsx, EventsKeepTheControllerState) {
  Ready r;
  int32_t event = -1, key = -1;
  struct Case {
    int code, event, state, check;
  } cases[] = {{2, 0, 0, 0}, {3, 3, 1, ERR_MC_NEEDS_RESET}, {5, 5, 2, ERR_MC_KILL_SWITCH}};
  for (const Case& c : cases) {
    r.sim.control("event", 0, c.code);
    ASSERT_EQ(mc_driver_table.get_event(r.mc, &event, &key), 0);
    EXPECT_EQ(event, c.event);
    EXPECT_EQ(r.mc->state, c.state);
    EXPECT_EQ(mc_check_state(r.mc), c.check);
  }
  // A position report within three seconds of enabling reports reads nothing.
  r.mc->state = 0;
  ASSERT_EQ(mc_driver_table.enable_pos_report(r.mc), 0);
  r.mc->axis[0].pos_rep = 7;
  r.sim.control("event", 0, 1);
  ASSERT_EQ(mc_driver_table.get_event(r.mc, &event, &key), 0);
  EXPECT_EQ(event, 1);
  EXPECT_EQ(r.mc->axis[0].pos_rep, 7);
  motion_sim::sleep_ms(3000);
  r.sim.control("event", 0, 1);
  ASSERT_EQ(mc_driver_table.get_event(r.mc, &event, &key), 0);
  EXPECT_EQ(r.mc->axis[0].pos_rep, 0);
  EXPECT_EQ(r.mc->axis[6].pos_rep, kMcNoValue);
}

TEST(MotionTsx, FocusAxisMovesTheWorld) {
  Ready r;
  SimWorld world;
  r.sim.attach_world(&world);
  const double before = world.focus_at(motion_sim::g_now);
  ASSERT_EQ(mc_move_z_abs(r.mc, 0.1, true), 0);
  EXPECT_NEAR(world.focus_at(motion_sim::g_now) - before, 0.1 * 0.0254, 1e-9);
  // Halfway through a move the focus is halfway: the camera sees the stage move in time.
  ASSERT_EQ(mc_push_joystick(r.mc, 0), 0);
  const double t0 = motion_sim::g_now;
  ASSERT_EQ(mc_adjust_axis(r.mc, r.mc->z_axis, -0.1, 0, false), 0);
  const double half = t0 + 0.1 * 200000 / 20000 / 2;
  EXPECT_NEAR(world.focus_at(half) - before, 0.05 * 0.0254, 1e-6);
  EXPECT_EQ(mc_wait_z(r.mc), 0);
  EXPECT_NEAR(world.focus_at(motion_sim::g_now) - before, 0, 1e-9);
  r.sim.attach_world(nullptr);
}

TEST(MotionTsx, ShowStatusAndLinearVelocity) {
  Ready r;
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  ASSERT_EQ(mc_show_status(r.mc, out), 0);
  std::fclose(out);
  EXPECT_EQ(std::string(text, size),
            "Axis X   2 Not Moving      \nAxis Y   2 Not Moving      \nAxis Z   2 Not Moving      \n"
            "Axis R   2 Not Moving      \nAxis P   2 Not Moving      \n");
  std::free(text);
  float actual = 0;
  ASSERT_EQ(mc_set_lin_velocity(r.mc, 0, 0.5f, &actual), 0);
  const double factor = 100000.0 * 16 * 32768 / 8e6;
  const double reg = std::floor(factor * 0.5 + 0.5);
  EXPECT_FLOAT_EQ(actual, float(reg / factor));
  EXPECT_NE(r.log().find("SetVelocity X " + std::to_string(int(reg * 8e6 / (16 * 32768)))), std::string::npos)
      << r.log();
  // Steps a revolution and microsteps count in the register too.
  r.mc->axis[0].steps = 2, r.mc->axis[0].microstep = 4;
  ASSERT_EQ(mc_set_lin_velocity(r.mc, 0, 0.0123f, &actual), 0);
  const double factor2 = 100000.0 * 2 * 4 * 16 * 32768 / 8e6;
  EXPECT_FLOAT_EQ(actual, float(std::floor(factor2 * double(0.0123f) + 0.5) / factor2));
  // An axis without a pitch gives register 0, and a request past every register is its largest:
  // the controller refuses both and the output stays 0.
  const float pitch = r.mc->axis[0].pitch;
  struct Refused {
    float pitch, velocity;
  } const refused[] = {{0, 0.5f}, {pitch, 1e30f}, {pitch, -1e30f}};
  for (const Refused& f : refused) {
    r.mc->axis[0].pitch = f.pitch;
    actual = -1;
    EXPECT_EQ(mc_set_lin_velocity(r.mc, 0, f.velocity, &actual), ERR_PARAM_OUT_OF_RANGE) << f.velocity;
    EXPECT_EQ(actual, 0.0f);
  }
  r.mc->axis[0].pitch = pitch;
  r.mc->axis[0].steps = 1, r.mc->axis[0].microstep = 1;
}

// A scenario's stage reaches the program through the generator: the calibration's "motionctrl"
// line names the library's configuration, whose axes the simulated library then serves.
TEST(MotionTsx, ScenarioStageThroughTheGenerator) {
  TempDir dir;
  SimMotion sim;
  const std::string scenario = dir / "stage.ini";
  std::ofstream(scenario) << "[identity]\nhostname = simstage\nsystem = Vexor7\nsystem_type = 7\nyear = 26\n"
                             "week = 1\nserial = 100003\nframe_grabber = CameraLink\nboard_version = 14\n"
                             "board = VKTR\nboard_type = 1\ncamera = adimec1000\ncamera_type = 20\n"
                             "light = Diode  0.632800\nlight_type = 2\ninstr_comm = COM4\n"
                             "[motion]\nconfig = stage.cfg\nzaxiscal = 0.95\nzaxisbacklash = 2\n"
                             "[axis Z]\nnode = 6\npitch = 50000\nhome_type = 5\nzero = 0\nmin = -0.3\nmax = 0.3\n"
                             "velocity = 10000\n"
                             "[axis X]\nnode = 0\npitch = 25400\nhome_type = 1\nmin = -1\nmax = 1\n";
  const std::string out = dir / "out";
  ASSERT_TRUE(run_python_cached(TS_MAKE_SCENARIO, {script_input(scenario), script_output(out)}).ok());
  std::ifstream cal(out + "/simstage.1");
  const std::string text((std::istreambuf_iterator<char>(cal)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("\nmotionctrl              stage.cfg  TessarayX\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nZAxisCal                0.95\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nZAxisBacklash           2\n"), std::string::npos) << text;

  CapturePrintf cap;
  TsxSystem sys(out + "/stage.cfg");
  ASSERT_EQ(sys.result, 0) << cap.text();
  const mcInfo* mc = sys.mc();
  EXPECT_EQ(mc->axis[0].label, 'Z');
  EXPECT_EQ(mc->axis[0].motor_num, 7);
  EXPECT_EQ(mc->axis[0].pitch, 50000.0f);
  EXPECT_EQ(mc->axis[1].label, 'X');
  EXPECT_EQ(mc->axis[1].pitch, 25400.0f);
  EXPECT_EQ(mc->axis[1].home_type, 1);
  EXPECT_FALSE(mc->axis[2].active);
  EXPECT_EQ(mc->z_axis, 0);
  EXPECT_EQ(mc->x_axis, 1);
  EXPECT_EQ(mc->y_axis, MC_AXIS_NOT_FOUND);
  // The type-5 focus axis is homed at set-up, the other waits for the user.
  EXPECT_TRUE(mc->axis[0].homed);
  EXPECT_FALSE(mc->axis[1].homed);
}

// The gauge's left and right DMIs (axes a and b, "gap = 1") have no motor: each reads the
// separation of the two arms, the travels of A and B from their zeros summed, at its own pitch, and
// a home search zeroes it where the arms stand without moving anything.
TEST(MotionTsx, TheGaugeDmisReadTheArmsSeparation) {
  Fixture f;
  std::ofstream(f.config) << "[axis A]\npitch = 1000\nhomed = 1\nmin = -1\nmax = 7\n"
                             "[axis B]\npitch = 1000\nhomed = 1\nmin = -1\nmax = 7\n"
                             "[axis a]\npitch = 500\ngap = 1\nhomed = 1\nmin = -1\nmax = 14\n"
                             "[axis b]\npitch = 500\ngap = 1\nhomed = 1\nmin = -1\nmax = 14\n";
  CapturePrintf cap;
  TsxSystem sys(f.config);
  ASSERT_EQ(sys.result, 0) << cap.text();
  mcInfo* mc = sys.mc();
  ASSERT_NE(mc->a_axis, MC_AXIS_NOT_FOUND);
  ASSERT_NE(mc->b_axis, MC_AXIS_NOT_FOUND);
  auto at = [&](uint16_t axis) {
    float v = 0;
    EXPECT_EQ(mc_get_pos(mc, axis, &v), 0) << cap.text();
    return double(v);
  };
  ASSERT_EQ(mc_push_joystick(mc, 0), 0);  // the gauge moves its arms with the joystick off
  // The separation in the DMI's counts, read back in its units: (A + B) x 500 / 500.
  ASSERT_EQ(mc_coordinate(mc, mc->A_axis, mc->B_axis, 1.5f, 2.5f), 0) << cap.text();
  ASSERT_EQ(mc_wait_for_stop(mc, 8), 0) << cap.text();
  EXPECT_NEAR(at(mc->a_axis), 4.0, 2e-3);
  EXPECT_NEAR(at(mc->b_axis), 4.0, 2e-3);
  EXPECT_EQ(mc_pop_joystick(mc), 0);
  // Zeroed where the arms stand, by the home search the gauge's DMI zero sends; the other DMI keeps
  // its reading.
  ASSERT_EQ(mc_driver_table.find_home(mc, mc->a_axis), 0);
  EXPECT_NEAR(at(mc->A_axis), 1.5, 2e-3) << "zeroing a DMI moves no arm";
  EXPECT_NEAR(at(mc->B_axis), 2.5, 2e-3);
  EXPECT_NEAR(at(mc->a_axis), 0, 2e-3);
  EXPECT_NEAR(at(mc->b_axis), 4.0, 2e-3);
}

}  // namespace

}  // namespace motion_tsx_test
