// Light-level control against the simulated boards on a virtual clock: the percentage scale
// (counts checked against numpy's single-precision arithmetic), each board's register encoding
// seen as the world's light, clamps, modes and the settle waits.
#include "instrument/light_level_control.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/errors.h"
#include "instrument/board_registers.h"
#include "instrument/light_level.h"
#include "support/capture_printf.h"
#include "board_fixture.h"

namespace light_level_test {

namespace {

// A board with its default count range (as the calibration reader gives it).
struct LightRig {
  Link link;
  SimWorld world;
  LightRig(int board, int lo, int hi, int system = 6) : link(board, system) {
    sysInfo* si = link.si();
    si->current_camera = 0;
    si->cameras[0] = {0, 0, 0};
    si->llc[0].rangeLow = uint16_t(lo);
    si->llc[0].rangeHigh = uint16_t(hi);
    si->llc[0].target = 150;
    world.light_tau = 0.3;
    link.board().world = &world;
  }
  sysInfo* si() { return link.si(); }
};

TEST(LightLevel, PercentScale) {
  struct Row {
    int lo, hi;
    float pct;
    int count;  // numpy: hi - round half away (float32(pct) * float32(hi - lo) / 100)
  };
  const Row rows[] = {{0, 4095, 50, 2047},   {0, 4095, 0, 4095},  {0, 4095, 100, 0},
                      {10, 159, 50, 84},     {0, 3685, 33.3f, 2458}, {10, 159, 12.5f, 140}};
  for (const Row& r : rows) {
    sysInfo si{};
    si.llc[0].rangeLow = uint16_t(r.lo);
    si.llc[0].rangeHigh = uint16_t(r.hi);
    int count = -1;
    ASSERT_EQ(ac_llc_pct_to_count(&si, r.pct, &count), 0);
    EXPECT_EQ(count, r.count) << r.lo << ".." << r.hi << " " << r.pct;
    float back = -1;
    ASSERT_EQ(ac_llc_count_to_pct(&si, r.count, &back), 0);
    EXPECT_NEAR(back, r.pct, 100.0 / (r.hi - r.lo));
  }
  // An empty range has no scale.
  sysInfo si{};
  si.llc[0].rangeLow = si.llc[0].rangeHigh = 100;
  int count;
  float pct;
  double value;
  EXPECT_EQ(ac_llc_pct_to_count(&si, 50, &count), ERR_INVALID_PARAM);
  EXPECT_EQ(ac_llc_pct_per_count(&si, &pct), ERR_INVALID_PARAM);
  EXPECT_EQ(ac_llc_counts_to_value(&si, 100, 0, 255, &value), ERR_INVALID_PARAM);
  si.llc[0].rangeLow = 10;
  si.llc[0].rangeHigh = 159;
  EXPECT_EQ(ac_llc_value_to_counts(&si, 300, 0, 255, &count), 0);
  EXPECT_EQ(count, 159);
  EXPECT_EQ(ac_llc_counts_to_value(&si, 10, 0, 255, &value), 0);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(ac_llc_pct_step(nullptr, 1), 1.0f);
  EXPECT_EQ(ac_llc_pct_step(nullptr, 0), 0.2f);
  // The profilers' finer steps, their neighbouring system types the usual ones.
  for (int type : {21, 22, 23, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36}) {
    const bool profiler = type == 22 || type == 28 || type == 29 || type == 31 || type == 34 || type == 35;
    si.system_type = type;
    EXPECT_EQ(ac_llc_pct_step(&si, 1), profiler ? 0.5f : 1.0f) << type;
    EXPECT_EQ(ac_llc_pct_step(&si, 0), profiler ? 0.01f : 0.2f) << type;
  }
  // Half a count rounds away from zero; values and counts beyond their scales are clamped.
  si.llc[0].rangeLow = 0;
  si.llc[0].rangeHigh = 100;
  const struct {
    double v;
    int count;
  } to_counts[] = {{1, 1}, {3, 2}, {0.9, 0}, {-5, 0}, {200, 100}, {201, 100}};
  for (const auto& r : to_counts) {
    ASSERT_EQ(ac_llc_value_to_counts(&si, r.v, 0, 200, &count), 0);
    EXPECT_EQ(count, r.count) << r.v;
  }
  const struct {
    int count;
    double v;
  } to_values[] = {{5, 10}, {0, 0}, {-1, 0}, {100, 200}, {101, 200}};
  for (const auto& r : to_values) {
    ASSERT_EQ(ac_llc_counts_to_value(&si, r.count, 0, 200, &value), 0);
    EXPECT_EQ(value, r.v) << r.count;
  }
}

// Whatever the register encoding, more percent is more light in the world, settling with its
// time constant; the register itself is each board's own.
TEST(LightLevel, EncodingsPerBoard) {
  struct Row {
    int board, lo, hi;
    float pct;
    int reg;  // the register value the board receives
  };
  const Row rows[] = {
      {1, 0, 4095, 100, 4095}, {1, 0, 4095, 25, 1024}, {1, 0, 4095, 0, 0},
      {7, 0, 3685, 100, 3685}, {7, 0, 3685, 50, 1843},
      {3, 10, 159, 100, 10},   {3, 10, 159, 50, 84},   {3, 10, 159, 0, 159},
      {6, 10, 159, 100, 10},   {6, 10, 159, 0, 159},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.board) + " " + std::to_string(r.pct));
    LightRig rig(r.board, r.lo, r.hi);
    rig.world.set_light(0.5, -10);  // long settled at half
    const double t0 = rig.link.clock().now();
    ASSERT_EQ(ac_llc_set_level_pct(rig.si(), r.pct, 1), 0);
    EXPECT_EQ(rig.link.board().state.llc, r.reg);
    const double settled = r.pct / 100.0;
    EXPECT_NEAR(rig.world.light, settled, 0.01);
    // First order: after one time constant 63 % of the way from where it was.
    const double tau = rig.world.light_tau;
    EXPECT_NEAR(rig.world.light_at(t0 + tau), settled + (0.5 - settled) * std::exp(-1.0), 0.01);
    float back;
    ASSERT_EQ(ac_llc_get_level_pct(rig.si(), &back), 0);
    EXPECT_NEAR(back, r.pct, 100.0 / (r.hi - r.lo));  // within one count
  }
}

TEST(LightLevel, ClampsModesAndRestore) {
  {
    LightRig rig(3, 10, 159);
    sysInfo* si = rig.si();
    ASSERT_EQ(ac_llc_set_level(si, 5000), 0);
    EXPECT_EQ(rig.link.board().state.llc, 159);
    ASSERT_EQ(ac_llc_set_level(si, 0), 0);
    EXPECT_EQ(rig.link.board().state.llc, 10);
    EXPECT_EQ(ac_llc_mode(si, 3), ERR_INVALID_PARAM);
    // Automatic mode starts from the target; a level set in it goes through the mode register.
    ASSERT_EQ(ac_llc_mode(si, 1), 0);
    EXPECT_EQ(rig.link.board().state.llc_mode, 1);
    EXPECT_EQ(si->cameras[0].light_level, 150);
    ASSERT_EQ(ac_llc_set_level(si, 100), 0);
    EXPECT_EQ(rig.link.board().state.llc_mode, 0);
    EXPECT_EQ(rig.link.board().state.llc_mode_value, 100);
    int level, mode;
    rig.link.board().state.llc = 77;
    rig.link.board().state.llc_mode = 2;
    ASSERT_EQ(ac_llc_read_level_and_mode(si, &level, &mode), 0);
    EXPECT_EQ(level, 77);
    EXPECT_EQ(mode, 2);
  }
  LightRig rig(1, 0, 4095);
  sysInfo* si = rig.si();
  // No automatic modes on the VKTR board: nothing happens.
  EXPECT_EQ(ac_llc_mode(si, 1), 0);
  EXPECT_EQ(si->cameras[0].llc_mode, 0);
  ASSERT_EQ(ac_llc_set_level(si, 100), 0);
  ASSERT_EQ(ac_llc_set_level(si, 200), 0);
  ASSERT_EQ(ac_llc_restore_level(si), 0);
  EXPECT_EQ(rig.link.board().state.llc, 4095 - 100);
  ASSERT_EQ(ac_llc_set_level_pct(si, -10, 1), 0);
  EXPECT_EQ(si->cameras[0].light_level, 4095);
  ASSERT_EQ(ac_llc_set_level_pct(si, 90, 1), 0);
  ASSERT_EQ(ac_llc_set_level_pct(si, 20, 0), 0);
  EXPECT_EQ(si->cameras[0].light_level, 0);
  // The second entry of a VKTR board changes nothing.
  si->current_camera = 1;
  si->llc[1].rangeHigh = 100;
  const size_t before = rig.link.board().received.size();
  EXPECT_EQ(ac_llc_set_level(si, 50), 0);
  EXPECT_EQ(rig.link.board().received.size(), before);
  EXPECT_EQ(si->cameras[1].light_level, 0);
  si->current_camera = 0;
  si->board_type = 9;
  si->system_type = 14;
  int level;
  EXPECT_EQ(ac_llc_read_level(si, &level), ERR_WRONG_SYSTEM_TYPE);
  si->board_type = 1;
}

TEST(LightLevel, SettleWaits) {
  struct Row {
    const char* what;
    int board, lo, hi, mode;
    int changes;  // RQI/HLF: readings that keep moving by this much (0: steady)
    int result;
    double seconds;
    int system = 6, camera = 0;
  };
  const Row rows[] = {
      {"VKTR", 1, 0, 4095, 0, 0, 0, 0.7},
      {"VKTR in Auto", 1, 0, 4095, 1, 0, ERR_INVALID_PARAM, 0},
      {"FTP", 7, 0, 3685, 0, 0, 0, 1.0},
      {"FTP in Auto", 7, 0, 3685, 1, 0, ERR_INVALID_PARAM, 0},
      {"Tarn", 5, 0, 4095, 0, 0, 0, 0.05},
      {"Tarn in Auto", 5, 0, 4095, 1, 0, ERR_INVALID_PARAM, 0},
      {"no board of its own", 9, 0, 4095, 0, 0, 0, 0.05},
      {"RWX with a FLY camera", 9, 0, 4095, 0, 0, 0, 0.2, 21, 17},
      {"RWX with the other FLY camera", 9, 0, 4095, 0, 0, 0, 0.2, 21, 18},
      {"RWX with another camera", 9, 0, 4095, 0, 0, 0, 0, 21, 20},
      {"RQI manual, stable", 3, 10, 159, 0, 0, 0, 0.25},
      {"RQI Auto, steady readings", 3, 10, 159, 1, 0, 0, 0.5},
      {"RQI Auto, readings that keep moving", 3, 10, 159, 1, 3, ERR_HW_FAIL, 20.25},
      {"RQI Auto, readings 2 apart", 3, 10, 159, 1, 2, 0, 0.5},
      {"RQI AutoHi, steady readings", 3, 10, 159, 2, 0, 0, 0.5},
      {"RQI AutoHi, readings that keep moving", 3, 10, 159, 2, 3, ERR_HW_FAIL, 20.0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // The boards without the link are the link's rig with their own board type: they only wait.
    const bool linked = r.board != 5 && r.board != 9;
    LightRig rig(linked ? r.board : 1, r.lo, r.hi, r.system);
    rig.si()->board_type = int8_t(r.board);
    rig.si()->cameras[0].llc_mode = r.mode;
    if (r.camera) rig.si()->cameraType = r.camera;
    if (r.changes) rig.link.board().state.llc_drift = r.changes;
    CapturePrintf log;
    const double t0 = rig.link.clock().now();
    EXPECT_EQ(ac_llc_wait(rig.si()), r.result);
    EXPECT_NEAR(rig.link.clock().now() - t0, r.seconds, 0.05);
    if (r.result == ERR_HW_FAIL) {
      EXPECT_EQ(log.text(), "ac_llc_wait: LLC unstable\n");
    }
  }
  // Setting the present level: nothing on the VKTR board, written and waited for on the RQI.
  for (int board : {1, 3, 6, 7}) {
    const bool wide = board == 1 || board == 7;
    LightRig rig(board, wide ? 0 : 10, wide ? 3685 : 159);
    rig.si()->cameras[0].light_level = 100;
    const size_t before = rig.link.board().received.size();
    EXPECT_EQ(ac_llc_set_level_and_wait(rig.si(), 100), 0);
    EXPECT_EQ(rig.link.board().received.size() > before, board == 3 || board == 6) << board;
  }
}

// A level set for one step and put back, on a VKTR board.
TEST(LightLevel, TemporaryLevelOnTheBoard) {
  LightRig rig(1, 0, 4095);
  sysInfo* si = rig.si();
  ASSERT_EQ(ac_llc_set_level(si, 40), 0);
  int changed, changed2, prev_mode, prev_level;
  const double t0 = rig.link.clock().now();
  ASSERT_EQ(setTemporaryLightLevel(si, 90, 100, &changed, &prev_mode, &prev_level, &changed2), 0);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(prev_level, 40);
  EXPECT_EQ(rig.link.board().state.llc, 4095 - 90);
  // The board's settle and the step's own, on the instrument's clock.
  EXPECT_NEAR(rig.link.clock().now() - t0, 0.8, 0.05);
  restoreLightLevel(si, changed, prev_mode, prev_level);
  EXPECT_EQ(rig.link.board().state.llc, 4095 - 40);
}

}  // namespace

}  // namespace light_level_test
