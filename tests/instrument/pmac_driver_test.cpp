// The PMAC driver against the simulated controller program: the action handshake, settings,
// moves, stops, status and positions with failed reads, events, the pendant's label, clamps,
// joysticks and homing, and the motion layer's set-up and moves over it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/errors.h"
#include "core/record_alloc.h"
#include "instrument/motion/drivers/pmac_vars.h"
#include "pmac_rig.h"
#include "support/capture_printf.h"

namespace pmac_driver_test {

namespace {

// A controller set up from the rig's stage, its log cleared.
struct Ready {
  PmacRig rig;
  CapturePrintf cap;
  // Member initialisers run in declaration order, so set_up() runs once the rig exists and while
  // cap is already capturing, and mc is fetched only after it. Moving a member changes that order.
  int result = rig.set_up();
  mcInfo* mc = rig.mc();
  Ready() {
    // A constructor cannot use the fatal ASSERT macros, so a failed set-up is reported with its
    // printed text and the test body still runs.
    EXPECT_EQ(result, 0) << cap.text();
    rig.clear_log();
    cap.clear();
  }
  std::string log() const { return rig.log(); }
  // A plain substring search over everything logged since the last clear. A short text such as
  // "action" therefore matches an action of any number, which the negative checks rely on.
  bool logged(const std::string& text) const { return log().find(text) != std::string::npos; }
};

TEST(PmacDriver, SetUpReadsTheStageHomesFocusAndHandsTheJoysticksOver) {
  {
    // The inner block destroys this controller before the second rig below is built.
    Ready r;
    EXPECT_EQ(r.mc->kind, MC_KIND_PMAC);
    EXPECT_EQ(r.mc->axis[2].homed, 1) << "the focus axis homed at set-up";
    // P21 holds one bit per motor, motor m at bit m - 1, so motor 3 alone gives 1 << 2 = 4.
    EXPECT_EQ(r.rig.var('P', 21), 4) << "motor 3 homed";
    EXPECT_EQ(r.mc->joystick_bits, 0x3F);
    for (int m = 1; m <= 3; ++m) EXPECT_EQ(r.rig.var('P', 100 * m + 51), 2) << "joystick on, motor " << m;
    EXPECT_EQ(r.mc->poll_ms, 60);
  }
  // A configuration the controller does not hold is refused.
  PmacRig other;
  CapturePrintf cap;
  other.store_config("elsewhere", 1, 0);
  EXPECT_EQ(other.set_up(), ERR_MC_CONFIG);
}

TEST(PmacDriver, ActionHandshake) {
  struct Case {
    const char* name;
    const char* knob;
    // The value is also a selector: 2 makes the loop clear P953 after the knob is set. A new row
    // with the value 2 would take that path too, whatever its knob.
    double value;
    int result;
    double waited;  // seconds of the simulation's time
    bool written;   // the request reached the program
  } cases[] = {
      {"taken and finished", nullptr, 0, 0, 0, true},
      {"finished after a second", "action_seconds", 1, 0, 1, true},
      {"a stuck toggle flag times out", "toggle", 1, ERR_MC_RECV_TIMEOUT, 5, true},
      {"a toggle flag of 0 asks nothing", "toggle", 2, ERR_MC_RECV_FAILED, 0, false},
      {"an action that never ends times out", "never_complete", 1, ERR_MC_RECV_TIMEOUT, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ready r;
    if (c.knob) r.rig.control(c.knob, 0, c.value);
    if (c.value == 2) r.rig.set_var('P', 953, 0);
    // Cleared so that a 9 found afterwards can only come from this call. The two rows that time
    // out still expect the 9, because there the request is written before the wait fails.
    r.rig.set_var('P', 950, 0);
    // Taken after set-up, so only the action's own wait is measured. The 5000 ms limit shows up as
    // 5 simulated seconds, give or take 0.26.
    const double t0 = r.rig.now();
    EXPECT_EQ(mc_pmac_run_action(r.mc, 9, 1, true, 5000), c.result) << r.cap.text();
    EXPECT_NEAR(r.rig.now() - t0, c.waited, 0.26);
    EXPECT_EQ(r.rig.var('P', 950), c.written ? 9 : 0);
    if (c.result) { EXPECT_NE(r.cap.text().find("mc_pmac_run_action(9) failed - "), std::string::npos); }
  }
}

TEST(PmacDriver, SettingsRangesAndValues) {
  Ready r;
  // The multiplier stands in the divisor of the expected values, so a stored 0 counts as 1 here.
  const uint16_t mult = r.mc->axis[0].mult ? r.mc->axis[0].mult : 1;
  EXPECT_EQ(mc_driver_table.set_velocity(r.mc, 0, 16383), 0);
  // With a multiplier of 1, the top rate 16383 gives 16383 * 8000 / 32768 = 3999.755859375. The
  // record keeps the requested 16383, not the scaled value.
  EXPECT_DOUBLE_EQ(r.rig.var('I', 116), 16383 * 8000.0 / (mult * 32768.0));
  EXPECT_EQ(r.mc->axis[0].prog_rate, 16383);
  EXPECT_EQ(mc_driver_table.set_velocity(r.mc, 0, 16384), ERR_PARAM_OUT_OF_RANGE);
  // Axis 8 addresses all axes, so I117, I217 and I317 change together. The stored value is a
  // reciprocal: a larger acceleration gives a smaller number, and 0 is refused.
  EXPECT_EQ(mc_driver_table.set_accel(r.mc, 8, 32767), 0);
  for (int m = 1; m <= 3; ++m) EXPECT_DOUBLE_EQ(r.rig.var('I', 100 * m + 17), 977.0 / (32767.0 * mult));
  EXPECT_EQ(mc_driver_table.set_accel(r.mc, 0, 0), ERR_PARAM_OUT_OF_RANGE);
  // Two different refusals: 9 is no axis number for this call, while 5 is a valid number whose
  // axis is not active in this configuration.
  EXPECT_EQ(mc_driver_table.set_accel(r.mc, 9, 10), ERR_MC_INVALID_AXIS);
  EXPECT_EQ(mc_driver_table.set_accel(r.mc, 5, 10), ERR_MC_AXIS_INACTIVE);
  // A mode that already holds is not sent.
  r.rig.set_var('P', 152, 7);
  // The 7 planted in P152 is neither of the two modes, so its survival shows that nothing was
  // sent. The comparison is with the mode in the record, not with the controller's variable.
  EXPECT_EQ(mc_driver_table.set_mode(r.mc, 0, r.mc->axis[0].mode), 0);
  EXPECT_EQ(r.rig.var('P', 152), 7);
  // This reaches the controller only because the record held the other mode, 0, until now.
  EXPECT_EQ(mc_driver_table.set_mode(r.mc, 0, 1), 0);
  EXPECT_EQ(r.rig.var('P', 152), 1);
  EXPECT_EQ(mc_driver_table.set_mode(r.mc, 0, 2), ERR_PARAM_OUT_OF_RANGE);
}

TEST(PmacDriver, SettingLimitsAtTheirEdges) {
  Ready r;
  struct Case {
    const char* what;
    char op;  // a acceleration, r rate, m mode
    int axis;
    // Held as an int so that the mode rows can carry -1. The rate and acceleration rows are cast
    // to uint16_t, where 32768 still fits and reaches the driver unchanged.
    int value;
    int result;
  } const cases[] = {
      {"acceleration 0", 'a', 0, 0, ERR_PARAM_OUT_OF_RANGE},
      {"acceleration 1", 'a', 0, 1, 0},
      {"acceleration 32767", 'a', 0, 32767, 0},
      {"acceleration 32768", 'a', 0, 32768, ERR_PARAM_OUT_OF_RANGE},
      {"rate 0", 'r', 0, 0, ERR_PARAM_OUT_OF_RANGE},
      {"rate 1", 'r', 0, 1, 0},
      {"rate 16383", 'r', 0, 16383, 0},
      {"rate 16384", 'r', 0, 16384, ERR_PARAM_OUT_OF_RANGE},
      {"rate on every axis", 'r', 8, 100, 0},
      {"rate on axis 9", 'r', 9, 100, ERR_MC_INVALID_AXIS},
      {"mode 0", 'm', 0, 0, 0},
      {"mode 1", 'm', 0, 1, 0},
      {"mode -1", 'm', 0, -1, ERR_PARAM_OUT_OF_RANGE},
      {"mode 2", 'm', 0, 2, ERR_PARAM_OUT_OF_RANGE},
      {"mode on axis 9", 'm', 9, 1, ERR_MC_INVALID_AXIS},
  };
  // All rows run against one controller, so their order matters: the values checked after the loop
  // are the last accepted ones, 32767 for the acceleration and 100 for the rate.
  for (const Case& c : cases) {
    const int got = c.op == 'm'   ? mc_driver_table.set_mode(r.mc, c.axis, c.value)
                    : c.op == 'a' ? mc_driver_table.set_accel(r.mc, c.axis, uint16_t(c.value))
                                  : mc_driver_table.set_velocity(r.mc, c.axis, uint16_t(c.value));
    EXPECT_EQ(got, c.result) << c.what << r.cap.text();
  }
  const uint16_t mult = r.mc->axis[0].mult ? r.mc->axis[0].mult : 1;
  EXPECT_DOUBLE_EQ(r.rig.var('I', 117), 977.0 / (32767.0 * mult));
  // The row for axis 8 replaced the 16383 set earlier on axis 0. With a multiplier of 1 the result
  // is 100 * 8000 / 32768 = 24.4140625.
  EXPECT_DOUBLE_EQ(r.rig.var('I', 116), 100 * 8000.0 / (mult * 32768.0));
  EXPECT_EQ(r.mc->axis[0].prog_accel, 32767);
  EXPECT_EQ(r.mc->axis[1].prog_rate, 100);
  // Axis 8 sends the mode to every axis whatever each one holds.
  r.rig.set_var('P', 152, 7);
  r.rig.set_var('P', 252, 7);
  // The table left axis 0 in mode 1, so the same request for axis 0 alone would be skipped and the
  // 7 would stay.
  EXPECT_EQ(mc_driver_table.set_mode(r.mc, 8, 1), 0);
  EXPECT_EQ(r.rig.var('P', 152), 1);
  EXPECT_EQ(r.rig.var('P', 252), 1);
}

TEST(PmacDriver, MovesReachTheirTargetsAndRefuseTheJoystick) {
  Ready r;
  ASSERT_EQ(mc_find_stage_home(r.mc), 0) << r.cap.text();
  // Under the joystick nothing is written.
  r.rig.set_var('P', 150, 12345);
  // The driver's own move does not switch the joystick off; it refuses while the joystick is on.
  // The planted 12345 shows that the refusal comes before the target is written.
  EXPECT_EQ(mc_driver_table.move(r.mc, 0, 0.5f), ERR_MC_MISC);
  EXPECT_EQ(r.rig.var('P', 150), 12345);
  // The motion layer hands the joysticks back and forth around its moves.
  EXPECT_EQ(mc_move_axis_abs(r.mc, 0, 1, 0.5, true), 0) << r.cap.text();
  // One unit is 10000 counts, so 0.5 becomes 5000. The rig numbers motors from 1, so axis 0 is
  // motor 1.
  EXPECT_EQ(r.rig.position(1), 5000);
  // A relative step from where the last move ended: 5000 - 0.125 * 10000 = 3750.
  EXPECT_EQ(mc_adjust_axis(r.mc, 0, -0.125, 0, true), 0) << r.cap.text();
  EXPECT_EQ(r.rig.position(1), 3750);
  EXPECT_EQ(mc_move_xy_abs(r.mc, -0.25, 0.75, true), 0) << r.cap.text();
  EXPECT_EQ(r.rig.position(1), -2500);
  EXPECT_EQ(r.rig.position(2), 7500);
  EXPECT_EQ(mc_move_axis_abs(r.mc, 0, 1, 2.5, true), ERR_MC_RANGE) << "outside the travel";
  EXPECT_EQ(r.rig.position(1), -2500);
  // The record's bits and the controller's P151 are checked separately, and after a refused move,
  // so the joystick must be back on that path too.
  EXPECT_EQ(r.mc->joystick_bits, 0x3F);
  EXPECT_EQ(r.rig.var('P', 151), 2) << "joystick given back";
}

TEST(PmacDriver, MovesKeepTheCommandedCounts) {
  Ready r;
  ASSERT_EQ(mc_find_stage_home(r.mc), 0) << r.cap.text();
  // This test calls the driver table directly, without the motion layer's hand-over, so the
  // joysticks must be off before the first move.
  ASSERT_EQ(mc_driver_table.disable_joy(r.mc, 8), 0) << r.cap.text();
  mcAxis& x = r.mc->axis[0];
  // Absolute: the target; relative: added to known counts, unknown ones stay unknown.
  struct Step {
    int mode;
    float units;
    // Worked rows: 0.5 absolute gives 5000 whatever stood there before; 0.125 relative on 5000
    // gives 5000 + 1250 = 6250. Adding to the unknown marker would make a count that looks real,
    // so it must stay as it is until an absolute move.
    int32_t before, after;
  } const steps[] = {{1, 0.5f, 123, 5000},
                     {0, 0.125f, 5000, 6250},
                     {0, -0.25f, 6250, 3750},
                     {0, 0.1f, kMcUnknownCounts, kMcUnknownCounts},
                     {1, -0.25f, kMcUnknownCounts, -2500}};
  for (const Step& s : steps) {
    ASSERT_EQ(mc_driver_table.set_mode(r.mc, 0, s.mode), 0);
    // The starting count is written into the record by hand, so each row tests the bookkeeping
    // alone and does not depend on where the motor really stands. Clearing moved makes the later 1
    // the work of this move.
    x.pos_counts = s.before;
    x.moved = 0;
    ASSERT_EQ(mc_driver_table.move(r.mc, 0, s.units), 0) << r.cap.text();
    EXPECT_EQ(x.pos_counts, s.after) << s.mode << ' ' << s.units;
    EXPECT_EQ(x.moved, 1);
  }
  // The settings accept 8 for all axes, but a move needs one particular axis.
  EXPECT_EQ(mc_driver_table.move(r.mc, 8, 0.1f), ERR_MC_INVALID_AXIS);
}

TEST(PmacDriver, HeldMovesStartTogether) {
  Ready r;
  ASSERT_EQ(mc_driver_table.disable_joy(r.mc, 8), 0) << r.cap.text();
  ASSERT_EQ(mc_driver_table.delay_motion(r.mc, 1), 0);
  ASSERT_EQ(mc_driver_table.move(r.mc, 0, 0.1f), 0);
  // A second passes between the two requests, so a first move that was not held would already be
  // in the log.
  mc_sleep_ms(1000);
  ASSERT_EQ(mc_driver_table.move(r.mc, 1, 0.2f), 0);
  EXPECT_FALSE(r.logged("move ")) << "held while P28 is 1";
  const std::string at = std::to_string(r.rig.now());
  ASSERT_EQ(mc_driver_table.delay_motion(r.mc, 0), 0);
  char x[64], y[64];
  // Both expected lines carry the same start time to the millisecond, 0.1 s before the release
  // call returns. That is what proves a common start; 0.1 and 0.2 units become 1000 and 2000
  // counts.
  std::snprintf(x, sizeof x, "move 1 to 1000 at %.3f", r.rig.now() - 0.1);
  std::snprintf(y, sizeof y, "move 2 to 2000 at %.3f", r.rig.now() - 0.1);
  EXPECT_TRUE(r.logged(x)) << r.log();
  EXPECT_TRUE(r.logged(y)) << r.log();
  // A cancelled held move never starts.
  ASSERT_EQ(mc_driver_table.delay_motion(r.mc, 1), 0);
  ASSERT_EQ(mc_driver_table.move(r.mc, 0, 0.1f), 0);
  // The axis is in relative mode, so a move that survived the cancel would take motor 1 from 1000
  // to 2000 within the second that follows.
  ASSERT_EQ(mc_driver_table.cancel_delayed_motion(r.mc), 0);
  mc_sleep_ms(1000);
  EXPECT_EQ(r.rig.position(1), 1000);
}

TEST(PmacDriver, RelativeMoveThroughTheCompensationTable) {
  Ready r;
  ASSERT_EQ(mc_find_stage_home(r.mc), 0) << r.cap.text();
  ASSERT_EQ(mc_driver_table.disable_joy(r.mc, 8), 0);
  // table(x) = 1.01 x + 0.002 over [-1, 1]: a relative step v from p moves table(p + v) - table(p).
  auto* t = static_cast<flt_pnt2_ary*>(dm_calloc(1, sizeof(flt_pnt2_ary)));
  // The count must be set before the allocation, which gets nothing but the table itself to size
  // the points from.
  t->count = 3;
  ASSERT_EQ(dm_alloc_flt_pnt2_ary(t), 0);
  const float xs[] = {-1, 0, 1};
  for (int i = 0; i < 3; ++i) t->items[i] = flt_pnt2{xs[i], float(1.01 * xs[i] + 0.002)};
  r.mc->axis[0].comp_table = t;
  // Set directly in the record, so no mode request goes out; 0 makes the next move relative.
  r.mc->axis[0].mode = 0;
  EXPECT_EQ(mc_driver_table.move(r.mc, 0, 0.5f), 0) << r.cap.text();
  // From 0 the step is table(0.5) - table(0) = 0.507 - 0.002 = 0.505, or 5050 counts instead of
  // 5000. The offset cancels out; the tolerance of one count allows for float rounding.
  EXPECT_NEAR(r.rig.var('P', 150), std::lround(0.505 * 10000), 1);
  EXPECT_EQ(mc_driver_table.move(r.mc, 0, 5.0f), ERR_MC_RANGE) << "outside the table";
}

TEST(PmacDriver, StopsByCoordinateSystemAndDuringHoming) {
  {
    SCOPED_TRACE("coordinate system 0 aborts all");
    Ready r;
    // P(100m+62) names the coordinate system of motor m. A 0 there leads to the abort of all,
    // while a 2 for the second motor below aborts only that system.
    r.rig.set_var('P', 162, 0);
    EXPECT_EQ(mc_driver_table.stop(r.mc, 0), 0) << r.cap.text();
    EXPECT_TRUE(r.logged("abort all")) << r.log();
    EXPECT_TRUE(r.logged("action 6"));
  }
  {
    SCOPED_TRACE("an axis of coordinate system 2");
    Ready r;
    r.rig.set_var('P', 262, 2);
    EXPECT_EQ(mc_driver_table.stop(r.mc, 1), 0);
    EXPECT_TRUE(r.logged("abort cs 2")) << r.log();
  }
  {
    SCOPED_TRACE("a failed coordinate-system read stops all");
    Ready r;
    r.rig.fail_read('P', 162, 1);
    // A stop that used this value would log an abort of system 3, so "abort all" shows that the
    // failed read was not taken for an answer. The driver falls back to the wider stop and still
    // returns 0.
    r.rig.set_var('P', 162, 3);
    r.mc->axis[0].motor_num = 9;  // the read fails in the map
    EXPECT_EQ(mc_driver_table.stop(r.mc, 0), 0);
    EXPECT_TRUE(r.logged("abort all")) << r.log();
    EXPECT_NE(r.cap.text().find("Failed to get C.S. for axis X.  Stopping all axes."), std::string::npos);
  }
  {
    SCOPED_TRACE("during homing: the stopped motors join P22, action 5 once all are in");
    Ready r;
    r.mc->axis[0].limit_sw = 1;
    // P21 and P22 are bit masks over the motors: 3 means that motors 1 and 2 are being homed, and
    // 0 that none has been stopped yet.
    r.rig.set_var('P', 30, 11), r.rig.set_var('P', 21, 3), r.rig.set_var('P', 22, 0);
    r.rig.set_var('I', 125, 0x3FFFF);
    EXPECT_EQ(mc_driver_table.stop(r.mc, 0), 0) << r.cap.text();
    EXPECT_EQ(r.rig.var('P', 22), 1);
    // The mask clears bit 17 alone, so 0x3FFFF becomes 0x1FFFF and the other bits of I125 survive.
    EXPECT_EQ(r.rig.var('I', 125), 0x3FFFF & 0xFDFFFF);
    // P22 is 1 while P21 is 3, so motor 2 is still to come. Its stop makes P22 1 | 2 = 3, equal to
    // P21, and only then does action 5 go out.
    EXPECT_FALSE(r.logged("action 5"));
    EXPECT_TRUE(r.logged("action 6"));
    r.rig.set_var('P', 30, 11);
    EXPECT_EQ(mc_driver_table.stop(r.mc, 1), 0);
    EXPECT_EQ(r.rig.var('P', 22), 3);
    EXPECT_TRUE(r.logged("action 5")) << r.log();
  }
}

TEST(PmacDriver, QueriesWithFailedReadsAnswerTheirImpossibleValues) {
  struct Case {
    const char* name;
    char letter;
    uint32_t number;
    // The lambdas capture nothing, so they convert to plain function pointers. In "return *v = s,
    // e" the assignment happens first and the error code is what is returned; the int output holds
    // both the 16-bit and the 32-bit answers.
    int (*query)(mcInfo*, int* out);
    int result, value;
  } cases[] = {
      {"status", 'P', 159, [](mcInfo* mc, int* v) { int16_t s = 0; int e = mc_driver_table.get_status(mc, 0, &s); return *v = s, e; }, 0, 255},
      {"error", 'P', 158, [](mcInfo* mc, int* v) { int16_t s = 0; int e = mc_driver_table.get_error(mc, 0, &s); return *v = s, e; }, 0, 255},
      {"controller error", 'P', 27, [](mcInfo* mc, int* v) { int16_t s = 0; int e = mc_driver_table.get_error(mc, 9, &s); return *v = s, e; }, 0, 255},
      {"position", 'P', 367, [](mcInfo* mc, int* v) { int32_t c = 0; int e = mc_driver_table.get_ipos(mc, 2, &c); return *v = c, e; }, 0, kMcUnknownCounts},
      {"reported position", 'P', 367, [](mcInfo* mc, int* v) {
         // Puts the last enabling of reports well over 3 s into the past; inside that time the
         // event would read no positions and the failed read would not be reached.
         mc_pos_report_enable_time = -100;
         mc->axis[2].pos_rep = 1;
         int32_t k = 0, a = 0;
         int e = mc_driver_table.get_event(mc, &k, &a);
         return *v = mc->axis[2].pos_rep == kMcNoValue ? 1 : 0, e; }, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ready r;
    r.rig.control("output", 0, 1);  // a position report waits
    r.rig.fail_read(c.letter, c.number, -1);
    int v = -1;
    // A failed read is not reported as an error: each query returns 0, and only the impossible
    // value tells the caller. Callers must therefore look at the value as well.
    EXPECT_EQ(c.query(r.mc, &v), c.result) << r.cap.text();
    EXPECT_EQ(v, c.value);
  }
}

TEST(PmacDriver, StatusPositionsAndEvents) {
  Ready r;
  // One slot for each axis. A query for a single axis, or for the controller as 9, writes its
  // answer to the first slot; a query for 8 fills the slots by axis number.
  int16_t s[8] = {};
  EXPECT_EQ(mc_driver_table.get_status(r.mc, 5, s), 0);
  EXPECT_EQ(s[0], 254) << "an inactive axis";
  r.rig.set_var('P', 27, 42);
  EXPECT_EQ(mc_driver_table.get_status(r.mc, 9, s), 0);
  EXPECT_EQ(s[0], 42) << "the controller error";
  // Active but without a motor number, a combination made by hand: its status is 4 and its
  // position stays unknown instead of failing the query for all axes.
  r.mc->axis[4].active = 1, r.mc->axis[4].motor_num = 0;
  EXPECT_EQ(mc_driver_table.get_status(r.mc, 8, s), 0);
  EXPECT_EQ(s[0], 6) << "under the joystick";
  EXPECT_EQ(s[4], 4) << "an axis without motor";
  int32_t counts[8] = {};
  r.mc->axis[0].homed = 0;
  // An unhomed axis is an error when asked for alone, but the query for all axes still succeeds
  // with the same axis unhomed.
  EXPECT_EQ(mc_driver_table.get_ipos(r.mc, 0, counts), ERR_MC_NO_HOME);
  EXPECT_EQ(mc_driver_table.get_ipos(r.mc, 8, counts), 0);
  EXPECT_EQ(counts[4], kMcUnknownCounts);
  EXPECT_EQ(counts[0], 0);
  // Events: the axis number must be 1..6; a report within 3 s reads no positions.
  int32_t kind = 0, axis = 0;
  // The two numbers just outside the valid range 1 to 6.
  for (int bad : {0, 7}) {
    r.rig.set_var('P', 996, bad);
    r.rig.control("output", 0, 14);
    EXPECT_EQ(mc_driver_table.get_event(r.mc, &kind, &axis), ERR_MC_RECV_FAILED) << bad;
  }
  mc_pos_report_enable_time = r.rig.now() - 1;
  // An arbitrary marker: it is still 9 afterwards only if the report, one second after enabling,
  // left the positions unread.
  r.mc->axis[0].pos_rep = 9;
  r.rig.control("output", 0, 1);
  EXPECT_EQ(mc_driver_table.get_event(r.mc, &kind, &axis), 0);
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(r.mc->axis[0].pos_rep, 9);
  r.rig.control("kill", 0, 1);
  EXPECT_EQ(mc_driver_table.get_event(r.mc, &kind, &axis), 0);
  EXPECT_EQ(kind, 5);
  EXPECT_EQ(r.mc->state, MC_STATE_KILL_SWITCH);
}

TEST(PmacDriver, OldProgramsPollTheirEventVariable) {
  Ready r;
  // The version is changed in the record only; that is enough to make the driver take its events
  // from P995.
  r.mc->rev_major = 1, r.mc->rev_minor = 7;
  r.rig.set_var('P', 995, 3);
  EXPECT_EQ(mc_driver_table.poll_events(r.mc), 0);
  EXPECT_EQ(r.mc->state, MC_STATE_NEEDS_RESET);
  int32_t kind = 0, axis = 0;
  EXPECT_EQ(mc_driver_table.get_event(r.mc, &kind, &axis), 0);
  EXPECT_EQ(kind, 0) << "the same code within half a second";
  // 600 ms is just past the half second in which a repeated code is suppressed, so the unchanged 3
  // in P995 counts as a new event.
  mc_sleep_ms(600);
  EXPECT_EQ(mc_driver_table.get_event(r.mc, &kind, &axis), 0);
  EXPECT_EQ(kind, 3);
}

TEST(PmacDriver, PendantLabels) {
  struct Case {
    const char* text;
    // The label is two lines of 40 characters, each centred with the odd blank on the right. The
    // last row splits into two halves of 27 characters: 40 - 27 = 13, so 6 blanks go before and 7
    // after, and 7 + 6 = 13 blanks stand between "six" and "seven".
    const char* shown;
  } cases[] = {
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "12345678901234567890123456789012345678901234567890123456789012345678901234567890"},
      {"ab\ncd", "                   ab                                      cd                   "},
      {nullptr, "                                                                                "},
      // 55 characters once trimmed: cut at the blank at index 27.
      {"  one two three four five six seven eight nine ten eleven  ",
       "      one two three four five six             seven eight nine ten eleven       "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "none");
    const std::string got = mc_pmac_format_label(c.text);
    EXPECT_EQ(got.size(), 80u);
    EXPECT_EQ(got, c.shown);
  }
  Ready r;
  EXPECT_EQ(mc_driver_table.fkey_label(r.mc, "ab\ncd"), 0);
  EXPECT_EQ(std::string(r.rig.display()), cases[1].shown);
  // Not while the kill switch is active.
  r.rig.set_var('P', 27, 21);
  // The call still returns 0 although nothing is written; only the unchanged display shows that
  // the label was dropped.
  EXPECT_EQ(mc_driver_table.fkey_label(r.mc, "xy"), 0);
  EXPECT_EQ(std::string(r.rig.display()), cases[1].shown);
}

TEST(PmacDriver, ClampsAndAutomaticFocusByVersion) {
  Ready r;
  uint8_t clamped = 9;
  EXPECT_EQ(mc_driver_table.clamp_stage(r.mc, 0), 0) << r.cap.text();
  // Bit 1 of M197 is clear while the stage is clamped, so the sense is inverted against the 1 that
  // is_stage_clamped reports.
  EXPECT_EQ(int(r.rig.var('M', 197)) & 2, 0);
  EXPECT_EQ(mc_driver_table.is_stage_clamped(r.mc, 0, &clamped), 0);
  EXPECT_EQ(clamped, 1);
  EXPECT_EQ(mc_driver_table.unclamp_stage(r.mc, 8), 0);
  EXPECT_EQ(mc_driver_table.is_stage_clamped(r.mc, 0, &clamped), 0);
  EXPECT_EQ(clamped, 0);
  EXPECT_EQ(mc_driver_table.enable_auto_focus(r.mc), 0);
  EXPECT_EQ(r.rig.var('P', 87), 1);
  // Only the record's version changes, to 2.9. The same focus request that has just succeeded is
  // now refused, and so is the query, not only the switching.
  r.mc->rev_major = 2, r.mc->rev_minor = 9;
  EXPECT_EQ(mc_driver_table.enable_auto_focus(r.mc), ERR_MC_WRONG_VERSION);
  EXPECT_EQ(mc_driver_table.enable_auto_clamp(r.mc), ERR_MC_WRONG_VERSION);
  int on = 0;
  EXPECT_EQ(mc_driver_table.is_auto_focus_enabled(r.mc, &on), ERR_MC_WRONG_VERSION);
}

TEST(PmacJoystick, EnableDisableAndTheQueue) {
  Ready r;
  EXPECT_EQ(mc_driver_table.enable_joy(r.mc, 0), 0);
  EXPECT_FALSE(r.logged("action")) << "already on: nothing sent";
  EXPECT_EQ(mc_driver_table.disable_joy(r.mc, 8), 0);
  EXPECT_EQ(r.mc->joystick_bits, 0);
  EXPECT_EQ(std::string(r.rig.display()).substr(0, 40), "************* HOST CONTROL *************");
  // A planted count. Once the joystick has control the stage can move without the driver's
  // knowledge, so enabling it must make the counts unknown on all axis records.
  r.mc->axis[0].pos_counts = 5;
  EXPECT_EQ(mc_driver_table.enable_joy(r.mc, 8), 0);
  EXPECT_EQ(r.mc->joystick_bits, 0x3F);
  for (const mcAxis& a : r.mc->axis) EXPECT_EQ(a.pos_counts, kMcUnknownCounts);
  // A motor that does not follow fails the request.
  r.rig.control("joystick_stuck", 2, 1);
  EXPECT_EQ(mc_driver_table.disable_joy(r.mc, 1), ERR_MC_JOYSTICK_ENABLE);
  EXPECT_NE(r.cap.text().find("Axis Y failed to disable joystick\n"), std::string::npos);
  // The queue: empty sends nothing; otherwise one request for all its motors.
  r.rig.clear_log();
  EXPECT_EQ(mc_driver_table.queue_joystick(r.mc, 0, MC_QUEUE_EXECUTE), 0);
  EXPECT_FALSE(r.logged("action"));
  EXPECT_EQ(mc_driver_table.queue_joystick(r.mc, 0, MC_QUEUE_DISABLE), 0);
  EXPECT_EQ(mc_driver_table.queue_joystick(r.mc, 2, MC_QUEUE_DISABLE), 0);
  EXPECT_EQ(mc_driver_table.queue_joystick(r.mc, 5, MC_QUEUE_ENABLE), 0) << "no motor: ignored";
  uint32_t enable = 9, change = 9;
  mc_pmac_joystick_queue(&enable, &change);
  EXPECT_EQ(enable, 0u);
  // Bits 0 and 2 for axes 0 and 2: 1 + 4 = 5. The enable mask is 0 because both are to be switched
  // off, and the ignored axis 5 left no bit.
  EXPECT_EQ(change, 5u);
  EXPECT_EQ(mc_driver_table.queue_joystick(r.mc, 0, MC_QUEUE_EXECUTE), 0) << r.cap.text();
  EXPECT_EQ(r.rig.var('P', 151), 0);
  EXPECT_EQ(r.rig.var('P', 351), 0);
  EXPECT_EQ(r.rig.var('P', 251), 2) << "not in the queue";
  EXPECT_EQ(mc_driver_table.queue_joystick(r.mc, 0, -1), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(mc_driver_table.queue_joystick(r.mc, 0, 4), ERR_PARAM_OUT_OF_RANGE);
}

TEST(PmacHoming, Results) {
  struct Case {
    const char* name;
    const char* knob;
    int motor;
    double value;
    int axis;
    int result;
    // Also the base of the upper bound, which is 3 s more. The rows that never end show half a
    // second per poll: 100 polls take 50 s and 240 take 120 s.
    double seconds;   // how long the homing took, at least
    int joystick;     // P(100m+51) of the homed motor after
  } cases[] = {
      {"found", nullptr, 0, 0, 0, 0, 1, 2},
      {"its success bit missing, home complete on the third check", "skip_home_ok", 1, 1, 0, 0, 1, 2},
      {"finished without finding home", "home_found", 1, 0, 0, ERR_MC_CANT_FIND_HOME, 1, 2},
      {"kill switch during homing", "kill_during_homing", 0, 1, 0, ERR_MC_KILL_SWITCH, 0, 0},
      {"never ends: 100 polls", "home_seconds", 1, 1000, 0, ERR_MC_CANT_FIND_HOME, 50, 2},
      {"the focus axis never ends: 240 polls", "home_seconds", 3, 1000, 2, ERR_MC_CANT_FIND_HOME, 120, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ready r;
    if (c.knob) r.rig.control(c.knob, c.motor, c.value);
    const double t0 = r.rig.now();
    EXPECT_EQ(mc_driver_table.find_home(r.mc, c.axis), c.result) << r.cap.text();
    const double took = r.rig.now() - t0;
    EXPECT_GE(took, c.seconds);
    EXPECT_LT(took, c.seconds + 3);
    // A failure must leave the axis unhomed. This matters most for axis 2, which was already homed
    // at set-up and has to lose that state.
    EXPECT_EQ(r.mc->axis[c.axis].homed, c.result ? 0 : 1);
    EXPECT_EQ(r.rig.var('P', uint32_t(100 * (c.axis + 1) + 51)), c.joystick) << "joystick after";
    // Three rows end with this error; the time bound picks the one where homing finished without a
    // home. The two that run out of polls last 50 s or more.
    if (c.result == ERR_MC_CANT_FIND_HOME && c.seconds < 10) {
      EXPECT_NE(r.cap.text().find("mc_find_home_pmac after try #3: find_home_bits 0x00000001, home_ok_bits 0x00000000"),
                std::string::npos)
          << r.cap.text();
    }
  }
  {
    SCOPED_TRACE("an inactive axis in the list");
    Ready r;
    // The inactive axis stands between two good ones, so axis 0 has been passed before the
    // refusal. No action may have gone out by then, and nothing may stay queued for a later
    // request to pick up.
    const uint16_t list[] = {0, 5, 1};
    EXPECT_EQ(mc_driver_table.home_multiple_axes(r.mc, list, 3, 0), ERR_MC_AXIS_INACTIVE);
    EXPECT_FALSE(r.logged("action")) << r.log();
    uint32_t enable = 9, change = 9;
    mc_pmac_joystick_queue(&enable, &change);
    EXPECT_EQ(change, 0u) << "the queue emptied";
    EXPECT_EQ(r.mc->axis[0].homed, 0);
  }
  {
    SCOPED_TRACE("an abort stops all axes");
    Ready r;
    r.rig.control("home_seconds", 1, 1000);
    // Homing would last 1000 simulated seconds, so the abort arrives while it is still being
    // polled.
    r.rig.abort_after(3);
    EXPECT_EQ(mc_driver_table.find_home(r.mc, 0), ERR_TIDEBASE_ABORTED);
    EXPECT_TRUE(r.logged("abort all"));
  }
}

}  // namespace

}  // namespace pmac_driver_test
