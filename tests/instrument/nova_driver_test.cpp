// The Nova driver through the motion layer against the simulated controller: set-up and its
// configuration check, the settings and status edge cases, moves and waits, homing of one axis
// and of the focus axis by its limit, events and the kill switch. Every wait ends through the
// simulation or a scripted abort.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/errors.h"
#include "instrument/motion/drivers/nova_driver.h"
#include "nova_rig.h"
#include "support/capture_printf.h"

namespace nova_driver_test {

namespace {

bool sent(const SimNova& nova, const std::string& text) {
  return std::find(nova.received.begin(), nova.received.end(), text) != nova.received.end();
}
bool logged(const std::string& log, const std::string& line) { return log.find(line) != std::string::npos; }

struct Ready {
  NovaRig rig;
  mcInfo* mc = nullptr;
  Ready() {
    rig.nova().axis[2].home_seconds = 3;  // the focus axis's search outlasts one 2-s read
    EXPECT_EQ(rig.set_up(), 0);
    mc = rig.mc();
    rig.nova().received.clear();
  }
};

TEST(NovaDriver, SetUpReadsConfigurationAndRevisionAndHomesTheFocusAxis) {
  NovaRig rig;
  rig.nova().axis[2].home_seconds = 3;
  rig.nova().axis[2].home_counts = 1234;
  CapturePrintf cap;
  ASSERT_EQ(rig.set_up(), 0);
  mcInfo* mc = rig.mc();
  EXPECT_EQ(mc->kind, MC_KIND_NOVA);
  EXPECT_EQ(mc_driver_table.controller_kind(mc), MC_KIND_NOVA);
  EXPECT_EQ(mc_driver_table.max_axes(mc), kNovaAxes);
  EXPECT_EQ(mc->rev_major, 2);
  EXPECT_EQ(mc->rev_minor, 3);
  EXPECT_TRUE(logged(cap.text(), "Motion Controller Firmware version: major = 2\tminor = 3\n"));
  const std::vector<std::string> expected = {"RE ", "JE 6 ", "RS ", "RC ", "RR ", "FD ", "PD ", "HS 0 ", "HS 1 ",
                                             "HS 2 ", "MM 0 0 ", "MM 1 0 ", "MM 2 0 "};
  const std::vector<std::string>& got = rig.nova().received;
  ASSERT_GE(got.size(), expected.size());
  // The first joystick switch-on is not confirmed: the revision is still unknown then.
  EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 3), (std::vector<std::string>{"RE ", "JE 6 ", "RC "}));
  for (const char* s : {"RR ", "FD ", "PD ", "HS 0 ", "HS 2 ", "MM 0 0 ", "MM 2 0 ", "FH 2 "})
    EXPECT_TRUE(sent(rig.nova(), s)) << s;
  EXPECT_TRUE(mc->axis[2].homed);
  EXPECT_EQ(mc->z_axis, 2);
  EXPECT_EQ(mc->poll_ms, 5);
}

TEST(NovaDriver, SetUpFailsOnAConfigurationMismatch) {
  struct Case {
    const char* name;
    std::string config;
    const char* line;
  } const cases[] = {
      {"name", nova_config("otherstage"), "file name\n"},
      {"name differing only in case", nova_config("NovaStage"), "file name\n"},
      {"major version", nova_config("novastage", 2, 0), "vers number\n"},
      {"version", nova_config("novastage", 1, 1), "vers number\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NovaRig rig;
    CapturePrintf cap;
    EXPECT_EQ(rig.set_up(c.config), ERR_MC_CONFIG);
    EXPECT_TRUE(logged(cap.text(), c.line));
    EXPECT_EQ(rig.mc(), nullptr);
  }
}

// The focus calibration divides the focus axis's pitch alone; without an X axis, one labelled r
// is the x axis.
TEST(NovaDriver, FocusCalibrationAndTheAxisThatStandsForX) {
  std::string config = nova_config();
  config.replace(config.find("NAME X"), 6, "NAME r");
  NovaRig rig;
  CapturePrintf cap;
  ASSERT_EQ(rig.set_up(config, 1, 2), 0) << cap.text();
  const mcInfo* mc = rig.mc();
  EXPECT_EQ(mc->x_axis, 0);
  EXPECT_EQ(mc->axis[1].pitch, mc->axis[0].pitch);
  EXPECT_FLOAT_EQ(mc->axis[2].pitch, mc->axis[0].pitch / 2);
}

TEST(NovaDriver, ConfigurationNameLongerThanTheCallersBufferIsCut) {
  NovaRig rig;
  mcInfo* mc = rig.open_link();
  rig.nova().config_name = "a_very_long_configuration_name";
  char name[16];
  std::fill(std::begin(name), std::end(name), 'x');
  int16_t major = 0, minor = 0;
  CapturePrintf cap;
  ASSERT_EQ(mc_driver_table.get_config(mc, name, &major, &minor), 0);
  EXPECT_STREQ(name, "a_very_long_con");
  EXPECT_EQ(major, 1);
  EXPECT_TRUE(logged(cap.text(), "mc_get_config_nova: configuration name a_very_long_configuration_name cut to 15"));
}

TEST(NovaDriver, SettingsRangesAndWhatIsSent) {
  struct Case {
    const char* name;
    int (*call)(mcInfo*, int, int);
    int axis, value;
    int result;
    const char* sent;  // null: nothing sent
  } const cases[] = {
      {"acceleration 1", [](mcInfo* m, int a, int v) { return mc_driver_table.set_accel(m, a, uint16_t(v)); }, 3, 1, 0, "AA 3 1 "},
      {"acceleration 32767", [](mcInfo* m, int a, int v) { return mc_driver_table.set_accel(m, a, uint16_t(v)); }, 3, 32767, 0, "AA 3 32767 "},
      {"acceleration 32768", [](mcInfo* m, int a, int v) { return mc_driver_table.set_accel(m, a, uint16_t(v)); }, 3, 32768, ERR_PARAM_OUT_OF_RANGE, nullptr},
      {"acceleration of all axes goes as axis 6", [](mcInfo* m, int a, int v) { return mc_driver_table.set_accel(m, a, uint16_t(v)); }, 8, 500, 0, "AA 6 500 "},
      {"acceleration 0", [](mcInfo* m, int a, int v) { return mc_driver_table.set_accel(m, a, uint16_t(v)); }, 0, 0, ERR_PARAM_OUT_OF_RANGE, nullptr},
      {"rate 0", [](mcInfo* m, int a, int v) { return mc_driver_table.set_velocity(m, a, uint16_t(v)); }, 1, 0, ERR_PARAM_OUT_OF_RANGE, nullptr},
      {"rate 1", [](mcInfo* m, int a, int v) { return mc_driver_table.set_velocity(m, a, uint16_t(v)); }, 1, 1, 0, "AR 1 1 "},
      {"single step 0", [](mcInfo* m, int a, int v) { return mc_driver_table.set_ss_vel(m, a, uint16_t(v)); }, 0, 0, ERR_PARAM_OUT_OF_RANGE, nullptr},
      {"single step 1", [](mcInfo* m, int a, int v) { return mc_driver_table.set_ss_vel(m, a, uint16_t(v)); }, 0, 1, 0, "AS 0 1 "},
      {"all axes as 6", [](mcInfo* m, int a, int v) { return mc_driver_table.set_ss_vel(m, a, uint16_t(v)); }, 6, 7, 0, "AS 6 7 "},
      {"rate 16383", [](mcInfo* m, int a, int v) { return mc_driver_table.set_velocity(m, a, uint16_t(v)); }, 1, 16383, 0, "AR 1 16383 "},
      {"rate 16384", [](mcInfo* m, int a, int v) { return mc_driver_table.set_velocity(m, a, uint16_t(v)); }, 1, 16384, ERR_PARAM_OUT_OF_RANGE, nullptr},
      {"single step 5000", [](mcInfo* m, int a, int v) { return mc_driver_table.set_ss_vel(m, a, uint16_t(v)); }, 0, 5000, 0, "AS 0 5000 "},
      {"single step 5001", [](mcInfo* m, int a, int v) { return mc_driver_table.set_ss_vel(m, a, uint16_t(v)); }, 0, 5001, ERR_PARAM_OUT_OF_RANGE, nullptr},
      {"unchanged mode of one axis", [](mcInfo* m, int a, int v) { return mc_driver_table.set_mode(m, a, v); }, 2, 0, 0, nullptr},
      {"changed mode of one axis", [](mcInfo* m, int a, int v) { return mc_driver_table.set_mode(m, a, v); }, 2, 1, 0, "MM 2 1 "},
      {"unchanged mode of all axes", [](mcInfo* m, int a, int v) { return mc_driver_table.set_mode(m, a, v); }, 8, 0, 0, "MM 6 0 "},
      {"mode 2", [](mcInfo* m, int a, int v) { return mc_driver_table.set_mode(m, a, v); }, 0, 2, ERR_PARAM_OUT_OF_RANGE, nullptr},
      {"axis 7", [](mcInfo* m, int a, int v) { return mc_driver_table.set_accel(m, a, uint16_t(v)); }, 7, 10, ERR_MC_INVALID_AXIS, nullptr},
  };
  Ready r;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    r.rig.nova().received.clear();
    EXPECT_EQ(c.call(r.mc, c.axis, c.value), c.result);
    if (c.sent) {
      EXPECT_EQ(r.rig.nova().received, std::vector<std::string>{c.sent});
    } else {
      EXPECT_TRUE(r.rig.nova().received.empty());
    }
  }
  for (int i = 0; i < kNovaAxes; ++i) EXPECT_EQ(r.mc->axis[i].prog_accel, 500) << i;
  EXPECT_EQ(r.mc->axis[1].prog_rate, 16383);
  EXPECT_EQ(r.mc->axis[2].mode, 0);
}

TEST(NovaDriver, StatusErrorsAndPositionsRequests) {
  Ready r;
  r.mc->axis[1].active = 0;
  int16_t status[8] = {};
  EXPECT_EQ(mc_driver_table.get_status(r.mc, 1, status), 0);
  EXPECT_EQ(status[0], 254);
  EXPECT_TRUE(r.rig.nova().received.empty());
  r.mc->axis[1].active = 1;
  EXPECT_EQ(mc_driver_table.get_status(r.mc, kMcAllAxes, status), 0);
  // Three axes under the joystick after set-up, three absent axes, then two filler entries.
  EXPECT_EQ(std::vector<int16_t>(status, status + 8), (std::vector<int16_t>{6, 6, 6, 4, 4, 4, 4, 4}));
  EXPECT_EQ(r.rig.nova().received, std::vector<std::string>{"RS "});
  EXPECT_EQ(mc_driver_table.get_status(r.mc, 10, status), ERR_MC_INVALID_AXIS);
  r.rig.nova().controller_error = 17;
  int16_t error[8] = {};
  EXPECT_EQ(mc_driver_table.get_error(r.mc, kMcController, error), 0);
  EXPECT_EQ(error[0], 17);
  r.rig.nova().controller_error = 0;

  // Status retries: two silent exchanges are tried again, five give up.
  r.rig.nova().faults.silent = 2;
  {
    CapturePrintf cap;
    EXPECT_EQ(mc_driver_table.get_status(r.mc, 0, status), 0);
    EXPECT_TRUE(logged(cap.text(), "mc_get_status_nova retry\n"));
  }
  r.rig.nova().faults.silent = 4;
  EXPECT_EQ(mc_driver_table.get_status(r.mc, 0, status), 0) << "the fifth try still counts";
  r.rig.nova().faults.silent = 5;
  {
    CapturePrintf cap;
    EXPECT_EQ(mc_driver_table.get_status(r.mc, 0, status), ERR_MC_CANT_GET_STATUS);
    EXPECT_TRUE(logged(cap.text(), "mc_get_status_nova failed: ERR_MC_CANT_GET_STATUS\n"));
  }

  r.rig.nova().axis[0].from = r.rig.nova().axis[0].to = 4321;
  int32_t counts[8] = {};
  EXPECT_EQ(mc_driver_table.get_ipos(r.mc, kMcAllAxes, counts), 0);
  EXPECT_EQ(counts[0], 4321);
  EXPECT_EQ(counts[3], kMcUnknownCounts);
  EXPECT_EQ(counts[7], kMcUnknownCounts);
  r.mc->axis[0].homed = 0;
  EXPECT_EQ(mc_driver_table.get_ipos(r.mc, 0, counts), ERR_MC_NO_HOME);
}

TEST(NovaDriver, MovesKeepTheKnownCountsAndWaitsEndThroughTheController) {
  Ready r;
  mcAxis& x = r.mc->axis[0];
  ASSERT_EQ(mc_driver_table.disable_joy(r.mc, kMcAllAxes), 0);
  x.pos_counts = kMcUnknownCounts;
  EXPECT_EQ(mc_driver_table.move(r.mc, 0, 0.25f), 0);
  EXPECT_EQ(x.pos_counts, kMcUnknownCounts);
  EXPECT_TRUE(sent(r.rig.nova(), "MV 0 2500"));
  EXPECT_EQ(mc_wait_for_stop(r.mc, 0), 0);
  ASSERT_EQ(mc_driver_table.set_mode(r.mc, 0, 1), 0);
  EXPECT_EQ(mc_driver_table.move(r.mc, 0, -0.5f), 0);
  EXPECT_EQ(x.pos_counts, -5000);
  EXPECT_EQ(mc_wait_for_stop(r.mc, 0), 0);
  EXPECT_DOUBLE_EQ(r.rig.nova().axis[0].position(r.rig.clock().now()), -5000);
  // A move under the joystick is refused.
  ASSERT_EQ(mc_driver_table.enable_joy(r.mc, 0), 0);
  CapturePrintf cap;
  EXPECT_EQ(mc_driver_table.move(r.mc, 0, 0.1f), ERR_MC_MISC);
  EXPECT_TRUE(logged(cap.text(), "mc_move_nova failed: joy_on\n"));
}

TEST(NovaDriver, MotionLayerMovesWithBacklashAndAbortsAWait) {
  Ready r;
  ASSERT_EQ(mc_driver_table.find_home(r.mc, 0), 0);
  // The layer's own absolute move of X, then a wait that the user aborts.
  EXPECT_EQ(mc_move_axis_abs(r.mc, 0, 0, 1.0, true), 0);
  EXPECT_NEAR(r.rig.nova().axis[0].position(r.rig.clock().now()), 10000, 1);
  EXPECT_EQ(mc_adjust_axis(r.mc, 0, -0.5, 0.1, true), 0);
  EXPECT_NEAR(r.rig.nova().axis[0].position(r.rig.clock().now()), 5000, 1);
  r.rig.nova().axis[0].speed = 100;
  r.rig.abort_after(3);
  EXPECT_EQ(mc_move_axis_abs(r.mc, 0, 0, -1.0, true), ERR_TIDEBASE_ABORTED);
  EXPECT_TRUE(sent(r.rig.nova(), "ST 6 "));
  EXPECT_FALSE(r.rig.nova().axis[0].moving(r.rig.clock().now()));
}

TEST(NovaDriver, FindHomeResults) {
  struct Case {
    const char* name;
    bool found;
    int abort_at;
    int result;
    bool stopped;
  } const cases[] = {
      {"found after more than one read", true, -1, 0, false},
      {"not found", false, -1, ERR_MC_CANT_FIND_HOME, false},
      {"aborted", true, 1, ERR_TIDEBASE_ABORTED, true},
      {"never ends", true, -1, ERR_MC_CANT_FIND_HOME, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ready r;
    const bool endless = std::string(c.name) == "never ends";
    r.rig.nova().axis[0].home_seconds = endless ? 1e6 : 5;
    const double before = r.rig.clock().now();
    r.rig.nova().axis[0].home_found = c.found;
    r.rig.abort_after(c.abort_at);
    EXPECT_EQ(mc_driver_table.find_home(r.mc, 0), c.result);
    EXPECT_EQ(bool(r.mc->axis[0].homed), c.result == 0);
    EXPECT_EQ(sent(r.rig.nova(), "ST 0 "), c.stopped);
    // 100 rounds of a 2-s read time-out and a 500-ms pause, then the 250-ms settle after the stop,
    // besides the 50 ms the joystick's switch-off waits before its check.
    if (endless) { EXPECT_NEAR(r.rig.clock().now() - before, 100 * 2.5 + 0.25 + 0.05, 0.02); }
    // The joystick that was on is on again.
    EXPECT_TRUE(r.mc->axis[0].joy_on);
  }
}

// Each serial-number group's limit distance and direction from the middle position 0x7FFFFF, at
// steps 200 x pitch 10 x microstep 10 = 20000 counts per inch, 787.40157 counts per millimetre
// (d = trunc(distance x 787.40157)): 150 mm below for 68xxxx, 56.584576 mm below for 50xxx,
// 50 mm above for 59xxx, 73xxx and 71xxx, 812.7616 mm above for 65xxx; a configured limit
// distance replaces the group's. The poll limit is 120 one-second polls, 200 for 65xxx.
TEST(NovaDriver, FocusHomingRunsToTheLimit) {
  struct Case {
    const char* name;
    uint32_t serial;
    int16_t home_type;
    float home_limit_pos;  // mm; kMcNoValue: the group's
    double limit;  // counts above the present position
    uint16_t zh_error;
    int result;
    const char* zh;  // the home position sent
    const char* line;
    double polls;  // seconds of polling when the limit is never reached
  } const cases[] = {
      {"limit reached", 680123, 5, kMcNoValue, 50000, 0, 0, "ZH 8270497", nullptr, 0},
      {"limit never reached", 680123, 5, kMcNoValue, 1e9, 0, ERR_MC_CANT_FIND_Z_HOME, nullptr,
       "mc_z_home_nova: timeout\n", 120},
      {"controller refuses the home position", 680123, 5, kMcNoValue, 50000, 5, ERR_MC_CANT_FIND_Z_HOME, "ZH 8270497",
       "mc_z_home_nova: mcErr != MC_ERR_NO_ERROR\n", 0},
      {"a configured limit distance", 680123, 5, 20, 50000, 0, 0, "ZH 8372859", nullptr, 0},
      {"group 50: below", 50100, 5, kMcNoValue, 50000, 0, 0, "ZH 8344053", nullptr, 0},
      {"group 59: above", 59100, 5, kMcNoValue, 50000, 0, 0, "ZH 8427977", nullptr, 0},
      {"group 73: above", 731500, 5, kMcNoValue, 50000, 0, 0, "ZH 8427977", nullptr, 0},
      {"group 71: above", 71100, 5, kMcNoValue, 50000, 0, 0, "ZH 8427977", nullptr, 0},
      {"group 65: above, far", 65100, 1, kMcNoValue, 50000, 0, 0, "ZH 9028576", nullptr, 0},
      {"group 65: its longer poll", 65100, 1, kMcNoValue, 1e9, 0, ERR_MC_CANT_FIND_Z_HOME, nullptr,
       "mc_z_home_nova: timeout\n", 200},
      {"group 50: its poll", 50100, 5, kMcNoValue, 1e9, 0, ERR_MC_CANT_FIND_Z_HOME, nullptr, "mc_z_home_nova: timeout\n",
       120},
      {"group 59: its poll", 59100, 5, kMcNoValue, 1e9, 0, ERR_MC_CANT_FIND_Z_HOME, nullptr, "mc_z_home_nova: timeout\n",
       120},
      {"group 73: its poll", 731500, 5, kMcNoValue, 1e9, 0, ERR_MC_CANT_FIND_Z_HOME, nullptr, "mc_z_home_nova: timeout\n",
       120},
      {"group 71: its poll", 71100, 5, kMcNoValue, 1e9, 0, ERR_MC_CANT_FIND_Z_HOME, nullptr, "mc_z_home_nova: timeout\n",
       120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ready r;
    mcAxis& z = r.mc->axis[2];
    z.pitch = 10, z.home_limit_pos = c.home_limit_pos, z.home_type = c.home_type;
    r.rig.nova().axis[2].limit_hi = c.limit;
    r.rig.nova().zh_error = c.zh_error;
    const uint8_t joysticks = r.mc->joystick_bits;
    CapturePrintf cap;
    const double before = r.rig.clock().now();
    EXPECT_EQ(mc_driver_table.z_home(r.mc, c.serial), c.result);
    EXPECT_TRUE(sent(r.rig.nova(), "MV 2 16777215"));
    const auto zh = std::find_if(r.rig.nova().received.begin(), r.rig.nova().received.end(),
                                 [](const std::string& t) { return t.rfind("ZH ", 0) == 0; });
    EXPECT_EQ(zh != r.rig.nova().received.end() ? *zh : std::string(), c.zh ? c.zh : "");
    if (c.line) {
      EXPECT_TRUE(logged(cap.text(), c.line));
      EXPECT_TRUE(sent(r.rig.nova(), "ST 2 "));
    }
    if (c.polls > 0) {
      // The polls' one-second waits, then the 250-ms settle after the stop; the exchanges on the
      // virtual clock add a few tens of milliseconds.
      EXPECT_NEAR(r.rig.clock().now() - before, c.polls + 0.25 + 0.03, 0.03);
    }
    if (c.result == 0) { EXPECT_TRUE(z.homed); }
    EXPECT_EQ(z.moved, 0);
    EXPECT_EQ(r.mc->joystick_bits, joysticks);
    EXPECT_EQ(z.mode, 0);
  }
}

TEST(NovaDriver, FocusHomingTypeMustMatchTheSerialGroup) {
  Ready r;
  r.mc->axis[2].home_type = 1;
  EXPECT_EQ(mc_driver_table.z_home(r.mc, 50100), ERR_MC_INVALID_CONFIG);
  EXPECT_TRUE(r.rig.nova().received.empty());
  // Outside every group the focus axis searches for home as any other.
  EXPECT_EQ(mc_driver_table.z_home(r.mc, 1), 0);
  EXPECT_TRUE(sent(r.rig.nova(), "FH 2 "));
}

TEST(NovaDriver, EventsReportsKeysAndTheKillSwitch) {
  Ready r;
  ASSERT_EQ(mc_driver_table.enable_pos_report(r.mc), 0);
  EXPECT_TRUE(sent(r.rig.nova(), "PE "));
  auto send = [&](const std::string& text) { r.rig.port().send_bytes(r.rig.nova().line(text)); };
  int32_t event = -1, key = -1;
  const float before = r.mc->axis[0].pos_rep;
  send("RP 2500 0 0 0 0 0");
  EXPECT_EQ(mc_driver_table.get_event(r.mc, &event, &key), 0);
  EXPECT_EQ(event, 0);
  EXPECT_EQ(r.mc->axis[0].pos_rep, before);
  // Reports are dropped for the first 3 s after they were switched on.
  r.rig.clock().advance(2.9);
  send("RP 2500 0 0 0 0 0");
  EXPECT_EQ(mc_driver_table.get_event(r.mc, &event, &key), 0);
  EXPECT_EQ(event, 0);
  EXPECT_EQ(r.mc->axis[0].pos_rep, before);
  r.rig.clock().advance(0.6);
  send("RP 2500 0 0 268435455 0 0");
  EXPECT_EQ(mc_driver_table.get_event(r.mc, &event, &key), 0);
  EXPECT_EQ(event, 1);
  EXPECT_FLOAT_EQ(r.mc->axis[0].pos_rep, 0.25f);
  EXPECT_EQ(r.mc->axis[3].pos_rep, kMcNoValue);
  send("RF 2 ");
  EXPECT_EQ(mc_driver_table.get_event(r.mc, &event, &key), 0);
  EXPECT_EQ(event, 2);
  EXPECT_EQ(key, 2);
  send("RF 4 ");
  EXPECT_EQ(mc_driver_table.get_event(r.mc, &event, &key), ERR_MC_RECV_FAILED);
  // The queue requests that execute or clear do nothing on this controller.
  r.rig.nova().received.clear();
  EXPECT_EQ(mc_driver_table.queue_joystick(r.mc, 0, MC_QUEUE_EXECUTE), 0);
  EXPECT_EQ(mc_driver_table.queue_joystick(r.mc, 0, MC_QUEUE_CLEAR), 0);
  EXPECT_TRUE(r.rig.nova().received.empty());
  // The kill switch reaches the controller state through the poll of waiting lines.
  r.rig.port().send_bytes(r.rig.nova().kill_switch());
  r.rig.await_arrival();
  CapturePrintf cap;
  int state_before = -1;
  EXPECT_EQ(mc_poll_state(r.mc, &state_before), MC_STATE_KILL_SWITCH);
  EXPECT_EQ(state_before, MC_STATE_READY);
  EXPECT_EQ(r.mc->state, MC_STATE_KILL_SWITCH);
  EXPECT_TRUE(logged(cap.text(), "mc_get_event_nova *mcState = MC_STATE_ESTOP\n"));
  EXPECT_EQ(mc_check_state(r.mc), ERR_MC_KILL_SWITCH);
  EXPECT_EQ(mc_move_axis_abs(r.mc, 0, 0, 0.5, true), ERR_MC_KILL_SWITCH);
}

}  // namespace

}  // namespace nova_driver_test
