// The focus axis moved in closed loop on a Renishaw StepNet reading, against the simulated TSX
// controller whose Z axis has play and a scale error between its motor and the load the
// interpolator on the simulated CAN bus measures, all on one virtual clock: the settling rule,
// the corrective moves, their limits, the backlash take-up seen in the controller's log, and the
// homing of the focus axis by system type with its zero from the position instrument.
#include "instrument/posinstr/z_dmi_moves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "can_sim.h"
#include "core/errors.h"
#include "instrument/motion/motion.h"
#include "instrument/posinstr/pos_instr_ctrl.h"
#include "motion_sim.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"

namespace z_dmi_moves_test {

namespace {

constexpr uint8_t kNode = 12;
constexpr double kZCountsPerInch = 200000;  // the simulated controller's Z axis

SimClock* g_clock = nullptr;
// The motion layer's and the CAN layer's waits advance the one clock both simulators read.
void sleep_both(int32_t ms) {
  motion_sim::sleep_ms(ms);
  if (g_clock) g_clock->set(motion_sim::g_now.load());
}

struct Mechanics {
  double lash_mm = 0, scale_error = 0;
  SimGauge gauge;  // what the interpolator makes of the load's travel
};

struct ZRig {
  TempDir dir;
  SimMotion motion;
  SimCan can;
  SimClock clock;
  SimWorld world;
  std::unique_ptr<TsxSystem> sys;
  explicit ZRig(const Mechanics& m = {}) {
    const std::string config = dir / "stage.cfg";
    std::ofstream(config) << "# the library reads its own configuration\n";
    motion.attach_world(&world);
    motion.control("lash", 2, m.lash_mm / 25.4 * kZCountsPerInch);
    motion.control("scale_error", 2, m.scale_error);
    can.attach_world(&world, &clock);
    // The interpolator counts at the index of air the closed loop reads it with.
    can.set_stepnet(kNode, 2 * 6.32992e-7 / (64 * 1.0002714), 0, 0, &m.gauge);
    g_clock = &clock;
    inst_sleep_ms = &sleep_both;
    sys = std::make_unique<TsxSystem>(config);
    sysInfo* si = sys->si;
    si->board_type = 8;
    si->posInstrType = 11;
    si->posInstrHandle = -1;
    si->indexAir = 1.0002714, si->dmiMode = 24;  // as the calibration's reset leaves them
    si->posInstrNames[0] = si_strdup("12");
    si->intfRadiusScale = sysRadiusScale{1, 1, 0.0005, 0, 10, 0};
    EXPECT_TRUE(can.connect());
    // The callers move the focus with the joystick off.
    EXPECT_EQ(mc_push_joystick(sys->mc(), 0), 0);
    motion.clear_log();
  }
  ~ZRig() {
    (void)mc_pop_joystick(sys->mc());
    sysInfo* si = sys->si;
    si_free_text(&si->posInstrNames[0]);
    si->posInstrType = 0, si->posInstrHandle = -1, si->board_type = 0, si->dmiInitialized = 0;
    si->intfRadiusScale = sysRadiusScale{};
    si->encodedRadiusScale = sysRadiusScale{};
    sys.reset();
    g_clock = nullptr;
  }
  sysInfo* si() { return sys->si; }
  // The counts of every Z move in the controller's log.
  std::vector<int> z_moves() const {
    std::vector<int> counts;
    std::istringstream in(motion.log());
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("Move Z ", 0) == 0) counts.push_back(std::atoi(line.c_str() + 7));
    return counts;
  }
  double load_mm() const { return world.travel_at(clock.now()) * 1e3; }
};

TEST(ZDmiMoves, ConvergesOrGivesUp) {
  struct Row {
    const char* what;
    Mechanics mechanics;
    sysRadiusScale scale;  // present, in use, targTol, backlash, numAdjust, maxTol
    double target_mm;
    int result;
    size_t moves;  // the Z moves made
  };
  SimGauge noisy;
  noisy.noise = 0.1e-6;
  const Row rows[] = {
      {"exact mechanics: one move", {}, {1, 1, 0.0005, 0, 10, 0}, 0.5, 0, 1},
      {"a scale error of 2 %: corrected", {0, 0.02, {}}, {1, 1, 0.0005, 0, 10, 0}, 0.5, 0, 2},
      {"play of 10 um on the way back", {0.01, 0, {}}, {1, 1, 0.0005, 0, 10, 0}, -0.3, 0, 2},
      {"play, scale error and noise", {0.01, -0.03, noisy}, {1, 1, 0.001, 0, 10, 0}, -0.7, 0, 0},
      {"no corrections allowed", {0, 0.02, {}}, {1, 1, 0.0005, 0, 0, 0}, 0.5, ERR_MC_MISC, 0},
      {"one correction, not enough", {0, 0.3, {}}, {1, 1, 0.0005, 0, 1, 0}, 0.5, ERR_MC_MISC, 1},
      {"the looser tolerance met", {0, 0.004, {}}, {1, 1, 0.0005, 0, 1, 0.0025}, 0.5, 0, 1},
      {"the looser tolerance missed", {0, 0.3, {}}, {1, 1, 0.0005, 0, 1, 0.0025}, 0.5, ERR_MC_MISC, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ZRig rig(r.mechanics);
    rig.si()->intfRadiusScale = r.scale;
    CapturePrintf log;
    const double start = rig.clock.now(), start_mm = rig.load_mm();
    EXPECT_EQ(mc_move_z_dmi(rig.si(), r.target_mm), r.result) << log.text();
    if (r.moves) {
      EXPECT_EQ(rig.z_moves().size(), r.moves) << rig.motion.log();
    }
    // The interpolator's origin is where the load stood at the first reading.
    if (r.result == 0) {
      EXPECT_NEAR(rig.load_mm() - start_mm, r.target_mm, r.scale.factor3 > 0 ? r.scale.factor3 : r.scale.factor1 + 5e-4);
    }
    if (r.result && r.scale.factor3 <= 0) {
      EXPECT_NE(log.text().find("mc_move_z_dmi failed: posErr = "), std::string::npos);
      EXPECT_NE(log.text().find(", numAdjust >= " + std::to_string(r.scale.count) + "\n"), std::string::npos);
    }
    if (r.result && r.scale.factor3 > 0) {
      EXPECT_NE(log.text().find(", maxTol = 0.0025, numAdjust >= 1\n"), std::string::npos) << log.text();
    }
    if (r.result) {
      EXPECT_NE(log.text().find("mc_move_z_dmi: ERR_MC_MISC\n"), std::string::npos);
    }
    // Moves at 0.1 inch a second and quarter-second settling waits, in virtual time.
    EXPECT_LT(rig.clock.now() - start, 60.0);
    EXPECT_GT(rig.clock.now() - start, 0.0);
  }
}

// A first reading within the target tolerance moves nothing; a negative looser tolerance is none.
TEST(ZDmiMoves, AlreadyThereOrNoLooserTolerance) {
  {
    ZRig rig;
    rig.si()->intfRadiusScale = sysRadiusScale{1, 1, 0.0005, 0, 10, 0};
    double mm = 0;
    ASSERT_EQ(mc_read_stepnet_settled(rig.si(), false, &mm), 0);
    EXPECT_EQ(mc_move_z_dmi(rig.si(), mm + 0.0004), 0);
    EXPECT_TRUE(rig.z_moves().empty()) << rig.motion.log();
  }
  ZRig rig(Mechanics{0, 0.3, {}});
  rig.si()->intfRadiusScale = sysRadiusScale{1, 1, 0.0005, 0, 1, -1};
  CapturePrintf log;
  EXPECT_EQ(mc_move_z_dmi(rig.si(), 0.5), ERR_MC_MISC);
  EXPECT_NE(log.text().find(", targTol = 0.0005, numAdjust >= 1\n"), std::string::npos) << log.text();
}

// With a backlash of 0.05 mm a correction of +0.02 mm overshoots by 0.02 mm and comes back.
TEST(ZDmiMoves, BacklashTakeUp) {
  ZRig rig;
  rig.si()->intfRadiusScale = sysRadiusScale{1, 1, 0.0005, 0.05, 10, 0};
  const double start_mm = rig.load_mm();
  ASSERT_EQ(mc_move_z_dmi(rig.si(), 0.02), 0);
  const std::vector<int> moves = rig.z_moves();
  ASSERT_GE(moves.size(), 2u) << rig.motion.log();
  EXPECT_NEAR(moves[0], 0.04 / 25.4 * kZCountsPerInch, 1.0);
  EXPECT_NEAR(moves[1], -0.02 / 25.4 * kZCountsPerInch, 1.0);
  EXPECT_EQ(moves.size(), 2u) << rig.motion.log();
  EXPECT_NEAR(rig.load_mm() - start_mm, 0.02, 0.0005);
}

TEST(ZDmiMoves, SettledReads) {
  struct Row {
    const char* what;
    double drift_m_per_s;
    double waited_s;
  };
  const Row rows[] = {
      {"still: one wait", 0, 0.25},
      {"0.0005 mm apart: one wait", 0.0005e-3 / 0.25, 0.25},
      {"drifting 0.0025 mm a wait: five readings", 0.0025e-3 / 0.25, 1.0},
      {"0.00099 mm apart: one wait", 0.00099e-3 / 0.25, 0.25},
      {"0.00101 mm apart: five readings", 0.00101e-3 / 0.25, 1.0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Mechanics m;
    m.gauge.drift = r.drift_m_per_s;
    ZRig rig(m);
    // The controller's opening waits in whole seconds for as long as its thread takes, a time of
    // the machine's load: the drift counts from its end, so that each run reads the same counts
    // (the rows lie within a count of the tolerance).
    m.gauge.offset = -m.gauge.drift * rig.clock.now();
    rig.can.set_stepnet(kNode, 2 * 6.32992e-7 / (64 * 1.0002714), 0, 0, &m.gauge);
    double mm = 0;
    ASSERT_EQ(mc_read_stepnet_settled(rig.si(), false, &mm), 0);  // opens and sets the origin
    const double t0 = rig.clock.now();
    ASSERT_EQ(mc_read_stepnet_settled(rig.si(), true, &mm), 0);
    EXPECT_DOUBLE_EQ(rig.clock.now() - t0, r.waited_s);
    // The mean of the last two readings, the drift since the origin was set at t0.
    const double expected = r.drift_m_per_s * 1e3 * (r.waited_s - 0.125);
    EXPECT_NEAR(mm, expected, 2e-5);
  }
}

TEST(ZDmiMoves, UnsupportedKinds) {
  ZRig rig;
  rig.si()->posInstrType = 3;
  CapturePrintf log;
  double mm = 0;
  EXPECT_EQ(mc_get_dmi_pos(rig.si(), true, &mm), ERR_INVALID_PARAM);
  EXPECT_TRUE(std::isinf(mm));
  EXPECT_EQ(mc_move_z_dmi(rig.si(), 0.1), ERR_INVALID_PARAM);
  EXPECT_NE(log.text().find("mc_get_dmi_pos: Unsupported position instrument type\n"), std::string::npos);
  EXPECT_NE(log.text().find("mc_move_z_dmi: ERR_INVALID_PARAM\n"), std::string::npos);
  EXPECT_TRUE(rig.z_moves().empty());
  // A StepNet reading in error ends the move with its error.
  rig.si()->posInstrType = 11;
  rig.can.set_stepnet(kNode, 1e-8, 0x80, 1, nullptr);
  EXPECT_EQ(mc_move_z_dmi(rig.si(), 0.1), ERR_POS_INSTR_INIT);
  EXPECT_FALSE(mc_z_dmi_enabled(rig.si()));
  EXPECT_TRUE(mc_any_dmi_enabled(rig.si()));
}

// Homing by system type: the controller's own Z homing, a home search even when homed (type 17),
// or the focus zero of a homed axis; where the focus is homed with the position instrument, the
// zero is the instrument's reading.
TEST(ZDmiMoves, SmartZHome) {
  struct Row {
    int system_type;
    bool homed_first;
    bool searched;
  };
  const Row rows[] = {{4, true, true},   {23, true, true},  {17, true, true},  {1, true, false},  {1, false, true},
                      // The edges of the controller-homed ranges 4-7, 11-13, 19-23 and 27-35.
                      {3, true, false},  {7, true, true},   {8, true, false},  {10, true, false}, {11, true, true},
                      {13, true, true},  {14, true, false}, {16, true, false}, {18, true, false}, {19, true, true},
                      {24, true, false}, {26, true, false}, {27, true, true},  {35, true, true},  {36, true, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.system_type);
    ZRig rig;
    mcInfo* mc = rig.sys->mc();
    rig.si()->system_type = r.system_type;
    mc->axis[mc->z_axis].homed = r.homed_first ? 1 : 0;
    rig.motion.clear_log();
    ASSERT_EQ(mc_smart_z_home(rig.si(), mc), 0);
    EXPECT_EQ(std::string(rig.motion.log()).find("FindHome Z") != std::string::npos, r.searched) << rig.motion.log();
  }
  ZRig rig;
  mcInfo* mc = rig.sys->mc();
  ASSERT_EQ(mc->axis[mc->z_axis].home_type, 5);
  rig.si()->encodedRadiusScale = sysRadiusScale{1, 1, 0.0005, 0, 10, 0};
  ASSERT_EQ(pi_dmiCtrl_initDmi(rig.si(), 0), 0);
  rig.world.stage_travel = 1.27e-3;  // the workpiece 0.05 inch further
  ASSERT_EQ(mc_smart_z_home(rig.si(), mc), 0);
  EXPECT_NEAR(mc_get_focus_zero(mc), -0.05, 1e-6);
  CapturePrintf log;
  EXPECT_EQ(mc_smart_z_home(nullptr, mc), ERR_INVALID_PARAM);
  EXPECT_EQ(log.text(), "mc_smart_z_home: System info parameter is NULL\n");
}

}  // namespace

}  // namespace z_dmi_moves_test
