// The stage coordinate library: conversions against numpy's single-precision transcription, the
// arithmetic on unset slots, position-array sizing, the binding to the controller's axes, and the
// move and the waits as the simulated motion library sees them (its log is the expected column).
// Time is the simulation's; waits end through the simulation or a scripted abort.
#include "instrument/motion/stage_coords.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/hooks.h"
#include "motion_sim.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace stage_coords_test {

namespace {

float from_bits(const std::string& hex) {
  uint32_t u = uint32_t(std::stoul(hex, nullptr, 16));
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

std::array<float, kScSlots> vec(std::array<float, kScSlots> v) { return v; }

uint32_t bits_of(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

TEST(StageCoords, ConversionsEqualTheSinglePrecisionReference) {
  std::ifstream in(std::string(TS_TEST_DATA) + "/stage/polar_reference.txt");
  ASSERT_TRUE(in) << "reference table";
  int rows = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::vector<std::string> w;
    for (std::string t; s >> t;) w.push_back(t);
    SCOPED_TRACE(line);
    ++rows;
    if (w[0] == "P") {
      StageCoords c = {from_bits(w[1]), 7, 1, 2, 3, from_bits(w[2]), 6, 8};
      ASSERT_EQ(sc_polar_to_cart(c, c), 0);  // in place, as the manager converts
      EXPECT_EQ(bits_of(c[SC_X]), bits_of(from_bits(w[3])));
      EXPECT_EQ(bits_of(c[SC_Y]), bits_of(from_bits(w[4])));
      EXPECT_EQ(c[SC_T], kScNotSet);
      EXPECT_EQ(c[SC_Z], 1); EXPECT_EQ(c[SC_P], 2); EXPECT_EQ(c[SC_R], 3);
      EXPECT_EQ(c[SC_A], 6); EXPECT_EQ(c[SC_B], 8);
      continue;
    }
    for (int unfolded = 0; unfolded < 2; ++unfolded) {
      const StageCoords in_c = {from_bits(w[0]), from_bits(w[1]), 1, 2, 3, 99, 6, 8};
      StageCoords out;
      for (float& v : out) v = -5;  // slots 6 and 7 of the output are never written
      ASSERT_EQ(sc_cart_to_polar(in_c, out, unfolded), 0);
      EXPECT_EQ(bits_of(out[SC_X]), bits_of(from_bits(w[2 + 2 * unfolded]))) << unfolded;
      EXPECT_EQ(bits_of(out[SC_T]), bits_of(from_bits(w[3 + 2 * unfolded]))) << unfolded;
      EXPECT_EQ(out[SC_Y], kScNotSet);
      EXPECT_EQ(out[SC_Z], 1); EXPECT_EQ(out[SC_P], 2); EXPECT_EQ(out[SC_R], 3);
      EXPECT_EQ(out[SC_A], -5); EXPECT_EQ(out[SC_B], -5);
      if (unfolded) {
        EXPECT_GE(out[SC_X], 0);
      } else {
        EXPECT_LE(std::fabs(out[SC_T]), 90.0f);
      }
    }
  }
  EXPECT_GT(rows, 100);
  // The named cases.
  const struct {
    float x, y;
    int unfolded;
    float r, a;
  } named[] = {{-1, 0, 0, -1, 0}, {-1, 0, 1, 1, 180}, {0, 0, 0, 0, 0}, {0, 0, 1, 0, 0},
               // Exactly a quarter turn either way is inside the folded range, not folded.
               {0, 1, 0, 1, 90}, {0, -1, 0, 1, -90}, {0, 1, 1, 1, 90}, {0, -1, 1, 1, -90}};
  for (const auto& n : named) {
    StageCoords c = {n.x, n.y, kScNotSet, kScNotSet, kScNotSet, kScNotSet, kScNotSet, kScNotSet};
    ASSERT_EQ(sc_cart_to_polar(c, c, n.unfolded), 0);
    EXPECT_EQ(c[SC_X], n.r) << n.x << "," << n.y << " unfolded " << n.unfolded;
    EXPECT_EQ(c[SC_T], n.a) << n.x << "," << n.y << " unfolded " << n.unfolded;
  }
  // A radius of 0 gives the origin whatever the angle; unset inputs are refused.
  StageCoords zero = {0, kScNotSet, kScNotSet, kScNotSet, kScNotSet, 37, kScNotSet, kScNotSet};
  ASSERT_EQ(sc_polar_to_cart(zero, zero), 0);
  EXPECT_EQ(zero[SC_X], 0); EXPECT_EQ(zero[SC_Y], 0);
  StageCoords half = {1, kScNotSet, 0, 0, 0, kScNotSet, 0, 0};
  EXPECT_EQ(sc_cart_to_polar(half, half, 1), ERR_INVALID_PARAM);
  EXPECT_EQ(sc_polar_to_cart(half, half), ERR_INVALID_PARAM);
  EXPECT_EQ(half[SC_X], 1);  // unchanged
}

TEST(StageCoords, ArithmeticSkipsUnsetSlots) {
  const float U = kScNotSet;
  StageCoords offset = {U, 1, 2, 3, 4, 5, 6, 7};
  StageCoords c = {10, 10, U, 10, 10, 10, 10, 10};
  ASSERT_EQ(sc_add_coords(offset, c), 0);
  const StageCoords added = {10, 11, U, 13, 14, 15, 16, 17};
  for (int i = 0; i < kScSlots; ++i) EXPECT_EQ(c[i], added[i]) << i;
  ASSERT_EQ(sc_subtract_coords(offset, c), 0);
  const StageCoords back = {10, 10, U, 10, 10, 10, 10, 10};
  for (int i = 0; i < kScSlots; ++i) EXPECT_EQ(c[i], back[i]) << i;
  int flag = -1;
  EXPECT_EQ(sc_coords_any_set(nullptr, 8, &flag), 0);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(sc_coords_any_set(c, 8, nullptr), ERR_INVALID_PARAM);
  sc_clear_coords(c);
  EXPECT_EQ(sc_is_coords_set(c, &flag), 0);
  EXPECT_EQ(flag, 0);
  c[7] = 0;
  EXPECT_EQ(sc_is_coords_set(c, &flag), 0);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(sc_coords_any_set(c, 7, &flag), 0);
  EXPECT_EQ(flag, 0);
  StageCoords copy;
  sc_copy_coords(offset, copy);
  EXPECT_EQ(std::memcmp(copy, offset, sizeof copy), 0);
  // A reset record keeps which coordinates were set, at 0.
  PosAryRec rec{};
  sc_init_pos(&rec);
  rec.coords[SC_X] = 12.5f;
  rec.label = static_cast<char*>(dm_alloc(4));
  std::strcpy(rec.label, "abc");
  rec.id = 4, rec.status = 'P', rec.included = 0, rec.lineStart = 1;
  ASSERT_EQ(sc_clear_pos(&rec), 0);
  EXPECT_EQ(rec.coords[SC_X], 0); EXPECT_EQ(rec.coords[SC_Y], U);
  EXPECT_EQ(rec.label, nullptr); EXPECT_EQ(rec.id, 0); EXPECT_EQ(rec.status, 0); EXPECT_EQ(rec.included, 1);
  EXPECT_EQ(rec.lineStart, 1);
  EXPECT_EQ(sc_clear_pos(nullptr), ERR_INVALID_PARAM);
}

TEST(StageCoords, PositionArraysGrowShrinkEmptyAndGrowAgain) {
  PosAry* ary = nullptr;
  ASSERT_EQ(sc_new_pos_ary(&ary), 0);
  EXPECT_EQ(sc_new_pos_ary(&ary), ERR_INVALID_PARAM);  // already one
  EXPECT_EQ(ary->nAlloced, 0u); EXPECT_EQ(ary->recs, nullptr);
  auto labelled = [&](uint32_t from, uint32_t to) {
    for (uint32_t i = from; i < to; ++i) {
      ary->recs[i].label = static_cast<char*>(dm_alloc(16));
      std::snprintf(ary->recs[i].label, 16, "p%u", i);
      ary->recs[i].coords[SC_X] = float(i) + 0.5f;
      ary->recs[i].id = int32_t(i + 1);
    }
  };
  auto fresh = [&](uint32_t i) {
    const PosAryRec& r = ary->recs[i];
    return r.label == nullptr && r.id == 0 && r.status == 0 && r.included == 1;
  };
  const struct {
    uint32_t n, alloced;
  } steps[] = {{3, 3}, {6, 6}, {2, 6}, {0, 0}, {5, 5}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.n);
    const uint32_t before = ary->nAlloced;
    ASSERT_EQ(sc_size_pos_ary(ary, s.n), 0);
    EXPECT_EQ(ary->nPoints, s.n); EXPECT_EQ(ary->nAlloced, s.alloced);
    EXPECT_EQ(ary->recs == nullptr, s.alloced == 0);
    if (s.n > before) {
      for (uint32_t i = before; i < s.n; ++i) {
        EXPECT_TRUE(fresh(i)) << i;
        EXPECT_EQ(ary->recs[i].coords[SC_X], kScNotSet);
      }
      // Records kept from before keep what they held.
      for (uint32_t i = 0; i < before; ++i) EXPECT_EQ(ary->recs[i].id, int32_t(i + 1)) << i;
      labelled(before, s.n);
    } else if (s.n > 0) {
      // The records past the new count are reset; the first ones keep theirs.
      for (uint32_t i = s.n; i < ary->nAlloced; ++i) {
        EXPECT_TRUE(fresh(i)) << i;
        EXPECT_EQ(ary->recs[i].coords[SC_X], 0) << i;  // set before, so 0 now
      }
      for (uint32_t i = 0; i < s.n; ++i) EXPECT_STRNE(ary->recs[i].label, nullptr);
    }
  }
  ASSERT_EQ(sc_clear_pos_ary(ary), 0);
  EXPECT_EQ(ary->nPoints, 0u); EXPECT_EQ(ary->nAlloced, 5u);
  EXPECT_TRUE(fresh(0));
  // An inconsistent array is refused.
  PosAry broken{2, 0, nullptr};
  EXPECT_EQ(sc_size_pos_ary(&broken, 3), ERR_UNKNOWN);
  EXPECT_EQ(sc_size_pos_ary(nullptr, 3), ERR_INVALID_PARAM);
  labelled(0, 2);
  ASSERT_EQ(sc_free_pos_ary(&ary), 0);  // labels and records released (the leak check sees it)
  EXPECT_EQ(ary, nullptr);
  EXPECT_EQ(sc_free_pos_ary(&ary), 0);
  EXPECT_EQ(sc_free_pos_ary(nullptr), ERR_INVALID_PARAM);
  // A failed allocation answers 320.
  PosAry* small = nullptr;
  ASSERT_EQ(sc_new_pos_ary(&small), 0);
  const dm_alloc_fn saved = dm_alloc;
  dm_alloc = [](size_t) -> void* { return nullptr; };
  EXPECT_EQ(sc_size_pos_ary(small, 4), ERR_NO_MEM);
  dm_alloc = saved;
  sc_free_pos_ary(&small);
}

// A TSX system on the simulated library with the axes of `axes` ("[axis L]" sections), homed.
struct Stage {
  TempDir dir;
  SimMotion sim;
  std::string config = dir / "stage.cfg";
  CapturePrintf cap;
  std::unique_ptr<TsxSystem> sys;
  StageAxisInfo info{};
  mcInfo* mc = nullptr;
  explicit Stage(const std::string& axes = "") {
    std::ofstream(config) << "# the library reads its own configuration\n" << axes;
    sys = std::make_unique<TsxSystem>(config);
    EXPECT_EQ(sys->result, 0) << cap.text();
    mc = sys->mc();
    sc_init_stage_info(&info);
    if (mc) {
      EXPECT_EQ(mc_find_stage_home(mc), 0) << cap.text();
      EXPECT_EQ(sc_set_motion_info(&info, mc), 0);
    }
    info.present = 1;
    sim.clear_log();
    cap.clear();
  }
  std::string log() const { return sim.log(); }
};

TEST(StageCoords, BindingFollowsTheControllersAxes) {
  StageAxisInfo info;
  info.axesMask = 0xABCD;
  ASSERT_EQ(sc_init_stage_info(&info), 0);
  EXPECT_EQ(info.axesMask, 0xABCDu);  // left as it was
  EXPECT_EQ(info.present, 0); EXPECT_EQ(info.coordSys, 0); EXPECT_EQ(info.mc, nullptr);
  EXPECT_EQ(info.linUnit, 14); EXPECT_EQ(info.angUnit, 33);
  for (int16_t a : info.axis) EXPECT_EQ(a, -1);
  EXPECT_EQ(sc_init_stage_info(nullptr), ERR_INVALID_PARAM);
  EXPECT_EQ(sc_set_motion_info(nullptr, nullptr), ERR_MC_NOT_AVAIL);  // the record is tested first
  mcAxis* rec = reinterpret_cast<mcAxis*>(1);
  EXPECT_EQ(sc_get_axis_info(nullptr, 0, &rec), ERR_INVALID_PARAM);
  EXPECT_EQ(rec, nullptr);
  rec = reinterpret_cast<mcAxis*>(1);
  EXPECT_EQ(sc_get_axis_info(&info, 8, &rec), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(rec, nullptr);

  // Axes in controller order T, Z, A, X: slots follow the letters, not the order.
  Stage s("[axis T]\npitch = 1000\nmin = -180\nmax = 180\n[axis Z]\nhome_type = 5\n[axis A]\n[axis X]\nmin = -1\nmax = 1\n");
  EXPECT_EQ(s.info.axis[SC_X], 3); EXPECT_EQ(s.info.axis[SC_Y], -1); EXPECT_EQ(s.info.axis[SC_Z], 1);
  EXPECT_EQ(s.info.axis[SC_T], 0); EXPECT_EQ(s.info.axis[SC_A], 2); EXPECT_EQ(s.info.axis[SC_B], -1);
  EXPECT_EQ(s.info.axesMask, sc_bit(SC_X) | sc_bit(SC_Z) | sc_bit(SC_T) | sc_bit(SC_A));
  ASSERT_EQ(sc_get_axis_info(&s.info, SC_T, &rec), 0);
  EXPECT_EQ(rec, &s.mc->axis[0]);
  ASSERT_EQ(sc_get_axis_info(&s.info, SC_Y, &rec), 0);
  EXPECT_EQ(rec, nullptr);
  s.info.present = 0;
  ASSERT_EQ(sc_get_axis_info(&s.info, SC_T, &rec), 0);
  EXPECT_EQ(rec, nullptr);  // not bound for use
  StageCoords c;
  EXPECT_EQ(sc_get_coords(&s.info, c), ERR_INVALID_PARAM);
  s.info.present = 1;
  ASSERT_EQ(sc_move_to_coords(&s.info, vec({0.25f, kScNotSet, kScNotSet, kScNotSet, kScNotSet, 30,
                                                   kScNotSet, kScNotSet}).data(), 0, 1), 0) << s.cap.text();
  ASSERT_EQ(sc_get_coords(&s.info, c), 0);
  EXPECT_NEAR(c[SC_X], 0.25, 1e-5); EXPECT_NEAR(c[SC_T], 30, 0.2);  // the rotary axis resolves 0.36 degrees
  EXPECT_EQ(c[SC_Y], kScNotSet); EXPECT_EQ(c[SC_B], kScNotSet);
  EXPECT_NEAR(s.sim.position(3), 0.25 * 100000, 1);
}

TEST(StageCoords, AMoveSwitchesModesUnderTheStacksAndWaits) {
  Stage s;
  const float U = kScNotSet;
  const StageCoords target = {0.5f, -0.25f, U, U, U, U, U, U};
  ASSERT_EQ(sc_move_to_coords(&s.info, target, 0, 1), 0) << s.cap.text();
  EXPECT_EQ(s.log(),
            "DisableJoystick\nDisablePositionReports\n"
            "SetMoveMode X 1\nSetMoveMode Y 1\nSetMoveMode Z 1\nSetMoveMode R 1\nSetMoveMode P 1\n"
            "Move X 50000\nMove Y -25000\n"
            "EnableJoystick\nDisablePositionReports\n");  // reports were off before
  EXPECT_EQ(s.sim.position(0), 50000); EXPECT_EQ(s.sim.position(1), -25000);  // waited until there
  EXPECT_EQ(s.mc->joystick_bits, 0x3F);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(s.sim.joystick(i), 1) << i;
  EXPECT_EQ(s.cap.text(), "");
  // Already absolute: no mode switch. Without wait it answers while the axes still move.
  s.sim.clear_log();
  ASSERT_EQ(sc_move_to_coords(&s.info, vec({-0.5f, U, U, U, U, U, U, U}).data(), 0, 0), 0);
  EXPECT_EQ(s.log(), "DisableJoystick\nDisablePositionReports\nMove X -50000\nEnableJoystick\nDisablePositionReports\n");
  int moving = 0;
  ASSERT_EQ(sc_axes_moving(&s.info, sc_bit(SC_X), &moving), 0);
  EXPECT_EQ(moving, 1);
  ASSERT_EQ(sc_axes_moving(&s.info, sc_bit(SC_Y), &moving), 0);
  EXPECT_EQ(moving, 0);
  ASSERT_EQ(sc_wait_for_stop_mask(&s.info, sc_bit(SC_X)), 0);
  EXPECT_EQ(s.sim.position(0), -50000);
  EXPECT_EQ(s.mc->axis[0].moved, 0);
  // Relative: every axis is switched to relative mode first.
  s.sim.clear_log();
  ASSERT_EQ(sc_move_to_coords(&s.info, vec({0.125f, U, U, U, U, U, U, U}).data(), 1, 1), 0);
  EXPECT_EQ(s.log(),
            "DisableJoystick\nDisablePositionReports\n"
            "SetMoveMode X 0\nSetMoveMode Y 0\nSetMoveMode Z 0\nSetMoveMode R 0\nSetMoveMode P 0\n"
            "Move X 12500\nEnableJoystick\nDisablePositionReports\n");
  EXPECT_EQ(s.sim.position(0), -37500);
}

TEST(StageCoords, AFailedMoveLeavesTheJoystickAndReportsAsTheyWere) {
  const float U = kScNotSet;
  struct Case {
    const char* name;
    StageCoords coords;
    int abort_after;  // -1 none
    int result;
    std::string log;
    std::string line;  // a diagnostic line
  } cases[] = {
      {"a set slot without an axis", {U, U, U, U, U, 10, U, U}, -1, ERR_INVALID_PARAM, "",
       "sc_move_to_coords: axis index 5 does not existsc_move_to_coords: ERR_INVALID_PARAM\n"},
      {"outside the travel", {3.0f, U, U, U, U, U, U, U}, -1, ERR_MC_RANGE,
       "DisableJoystick\nDisablePositionReports\nSetMoveMode X 1\nSetMoveMode Y 1\nSetMoveMode Z 1\n"
       "SetMoveMode R 1\nSetMoveMode P 1\nEnableJoystick\nEnablePositionReports\n",
       "sc_move_to_coords: ERR_MC_RANGE\n"},
      {"aborted while waiting", {1.5f, U, U, U, U, U, U, U}, 3, ERR_TIDEBASE_ABORTED,
       "DisableJoystick\nDisablePositionReports\nSetMoveMode X 1\nSetMoveMode Y 1\nSetMoveMode Z 1\n"
       "SetMoveMode R 1\nSetMoveMode P 1\nMove X 150000\nStop\nEnableJoystick\nEnablePositionReports\n",
       "sc_move_to_coords: ERR_TIDEBASE_ABORTED\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stage s;
    // Reports on, the joystick off on X only: the states to come back to.
    ASSERT_EQ(mc_push_pos_report(s.mc, true), 0);
    ASSERT_EQ(mc_push_joystick(s.mc, 0x3E), 0);
    s.sim.clear_log();
    const uint8_t joy = s.mc->joystick_bits, rep = s.mc->pos_report_on;
    const int joy_top = s.mc->joystick_top, rep_top = s.mc->pos_report_top;
    if (c.abort_after > 0) s.sim.abort_after(c.abort_after);
    s.cap.clear();
    EXPECT_EQ(sc_move_to_coords(&s.info, c.coords, 0, 1), c.result);
    EXPECT_NE(s.cap.text().find(c.line), std::string::npos) << s.cap.text();
    std::string log = s.log();
    // The queued per-axis joystick requests of the stacks are the library's business; compare the rest.
    std::string kept;
    std::istringstream lines(log);
    for (std::string l; std::getline(lines, l);)
      if (l.rfind("EnableAxisJoystick", 0) != 0 && l.rfind("DisableAxisJoystick", 0) != 0) kept += l + "\n";
    if (!c.log.empty() && c.log.find("EnableJoystick") != std::string::npos) {
      std::string want = c.log;
      // X's joystick was off before: restoring goes axis by axis, not all at once.
      const size_t at = want.find("EnableJoystick\n");
      want.erase(at, std::strlen("EnableJoystick\n"));
      EXPECT_EQ(kept, want) << log;
    } else {
      EXPECT_EQ(kept, c.log) << log;
    }
    EXPECT_EQ(s.mc->joystick_bits & 0x1F, joy & 0x1F); EXPECT_EQ(s.mc->pos_report_on, rep);
    EXPECT_EQ(s.mc->joystick_top, joy_top); EXPECT_EQ(s.mc->pos_report_top, rep_top);
    EXPECT_EQ(s.sim.joystick(0), 0);
    for (int i = 1; i < 5; ++i) EXPECT_EQ(s.sim.joystick(i), 1) << i;
  }
}

// The status of a moving axis is asked up to five times while the controller fails to answer;
// the fifth failure is the answer.
int g_status_failures = 0;
int failing_status(mcInfo*, int, int16_t* status) {
  if (g_status_failures > 0) {
    --g_status_failures;
    return ERR_MC_NOT_AVAIL;
  }
  *status = MC_STAT_MOVING;
  return 0;
}

TEST(StageCoords, AStatusIsAskedFiveTimes) {
  Stage s;
  s.sim.control("velocity", 0, 1e-3);
  const float U = kScNotSet;
  ASSERT_EQ(sc_move_to_coords(&s.info, vec({1.0f, U, U, U, U, U, U, U}).data(), 0, 0), 0);
  const auto real = mc_driver_table.get_status;
  mc_driver_table.get_status = failing_status;
  for (auto [failures, err] : {std::pair{4, 0}, std::pair{5, int(ERR_MC_NOT_AVAIL)}}) {
    g_status_failures = failures;
    int moving = 0;
    EXPECT_EQ(sc_axes_moving(&s.info, sc_bit(SC_X), &moving), err) << failures;
    EXPECT_EQ(moving, err ? 0 : 1) << failures;
  }
  mc_driver_table.get_status = real;
  s.sim.abort_after(1);
  (void)sc_wait_for_stop_mask(&s.info, sc_bit(SC_X));
}

TEST(StageCoords, WaitingForAnAxisThatNeverStopsEndsOnTheUserAbort) {
  Stage s;
  s.sim.control("velocity", 0, 1e-3);  // counts per second: the move outlasts any test
  const float U = kScNotSet;
  ASSERT_EQ(sc_move_to_coords(&s.info, vec({1.0f, U, U, U, U, U, U, U}).data(), 0, 0), 0);
  s.sim.clear_log();
  s.sim.abort_after(40);
  const double t0 = motion_sim::g_now.load();
  EXPECT_EQ(sc_wait_for_stop_mask(&s.info, sc_bit(SC_X) | sc_bit(SC_Y)), ERR_TIDEBASE_ABORTED);
  EXPECT_EQ(s.log(), "Stop\n");
  // 39 polls of 100 ms, then the 250 ms the stopped axes are given.
  EXPECT_NEAR(motion_sim::g_now.load() - t0, 39 * 0.1 + 0.25, 1e-6);
  int moving = 1;
  ASSERT_EQ(sc_axes_moving(&s.info, sc_bit(SC_X), &moving), 0);
  EXPECT_EQ(moving, 0);
  EXPECT_EQ(sc_wait_for_stop_mask(nullptr, 1), ERR_INVALID_PARAM);
}

}  // namespace

}  // namespace stage_coords_test
