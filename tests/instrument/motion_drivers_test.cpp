// The motion layer's moves, homing, travel limits and aborted waits as one table run unchanged
// over the three drivers, each against its simulated controller: the TSX driver on the
// motion-wrapper library, the Nova controller on its serial line and the PMAC controller through
// its communication library. Where each axis ends is read from the simulator, in its counts over
// the stage's counts an inch.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "core/errors.h"
#include "motion_sim.h"
#include "nova_rig.h"
#include "pmac_rig.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"

namespace motion_drivers_test {

namespace {

// A set-up stage with X and Y homed, and where the simulator has X and Y (inches).
struct Stage {
  virtual ~Stage() = default;
  virtual mcInfo* mc() = 0;
  virtual double at(int axis) = 0;
  virtual void advance(double seconds) = 0;
  virtual void kill() = 0;
  // The user aborts at the n-th abort check from now.
  virtual void abort_after(int n) = 0;
};

struct TsxStage : Stage {
  TempDir dir;
  SimMotion sim;
  std::string config = dir / "stage.cfg";
  std::unique_ptr<TsxSystem> sys;
  TsxStage() {
    std::ofstream(config) << "# the library reads its own configuration\n";
    sys = std::make_unique<TsxSystem>(config);
    EXPECT_EQ(sys->result, 0);
  }
  mcInfo* mc() override { return sys->mc(); }
  double at(int axis) override { return sim.position(axis) / 100000.0; }  // the library's stage
  void advance(double seconds) override { motion_sim::g_now.store(motion_sim::g_now.load() + seconds); }
  void kill() override { sim.control("kill", 0, 1); }
  void abort_after(int n) override { sim.abort_after(n); }
};

struct NovaStage : Stage {
  NovaRig rig;
  NovaStage() {
    rig.nova().axis[2].home_seconds = 3;
    EXPECT_EQ(rig.set_up(), 0);
  }
  mcInfo* mc() override { return rig.mc(); }
  double at(int axis) override { return rig.nova().axis[axis].position(rig.clock().now()) / 10000.0; }
  void advance(double seconds) override { rig.clock().advance(seconds); }
  void kill() override { rig.port().send_bytes(rig.nova().kill_switch()); }
  void abort_after(int n) override { rig.abort_after(n); }
};

struct PmacStage : Stage {
  PmacRig rig;
  PmacStage() { EXPECT_EQ(rig.set_up(), 0); }
  mcInfo* mc() override { return rig.mc(); }
  double at(int axis) override { return rig.position(axis + 1) / 10000.0; }  // motors 1 and 2
  void advance(double seconds) override { pmac_rig::g_now += seconds; }
  void kill() override { rig.control("kill", 0, 1); }
  void abort_after(int n) override { rig.abort_after(n); }
};

struct Driver {
  const char* name;
  std::function<std::unique_ptr<Stage>()> make;
};
const Driver kDrivers[] = {
    {"TSX", [] { return std::unique_ptr<Stage>(new TsxStage); }},
    {"Nova", [] { return std::unique_ptr<Stage>(new NovaStage); }},
    {"PMAC", [] { return std::unique_ptr<Stage>(new PmacStage); }},
};

TEST(MotionDrivers, OneTableOfMovesHomingAndLimitsOverEveryDriver) {
  // Where an aborted move leaves X: short of its target, standing.
  constexpr double kShort = -99;
  struct Case {
    const char* name;
    int (*run)(mcInfo*);
    int result;
    double x, y;  // inches, where the simulator has the axes at the end
    int abort_at = -1;
  } cases[] = {
      {"absolute move", [](mcInfo* mc) { return mc_move_axis_abs(mc, 0, 1, 0.5, true); }, 0, 0.5, 0},
      {"relative move with take-up",
       [](mcInfo* mc) {
         if (int e = mc_move_axis_abs(mc, 0, 1, 0.5, true)) return e;
         return mc_adjust_axis(mc, 0, -0.125, 0.01, true);
       },
       0, 0.375, 0},
      {"two axes together", [](mcInfo* mc) { return mc_move_xy_abs(mc, -0.25, 0.75, true); }, 0, -0.25, 0.75},
      {"beyond the travel: refused, nothing moves",
       [](mcInfo* mc) { return mc_move_axis_abs(mc, 0, 1, 2.00001, true); }, ERR_MC_RANGE, 0, 0},
      {"the far end of the travel", [](mcInfo* mc) { return mc_move_axis_abs(mc, 1, 1, -2, true); }, 0, 0, -2},
      {"homing after a move returns to the home",
       [](mcInfo* mc) {
         if (int e = mc_move_xy_abs(mc, 1, -1, true)) return e;
         return mc_find_stage_home(mc);
       },
       0, 0, 0},
      {"a wait the user aborts stops the axis", [](mcInfo* mc) { return mc_move_axis_abs(mc, 0, 1, 1, true); },
       ERR_TIDEBASE_ABORTED, kShort, 0, 3},
  };
  for (const Driver& d : kDrivers) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(d.name) + ": " + c.name);
      CapturePrintf cap;
      std::unique_ptr<Stage> stage = d.make();
      ASSERT_NE(stage->mc(), nullptr) << cap.text();
      ASSERT_EQ(mc_find_stage_home(stage->mc()), 0) << cap.text();
      stage->abort_after(c.abort_at);
      EXPECT_EQ(c.run(stage->mc()), c.result) << cap.text();
      if (c.x == kShort) {
        const double x = stage->at(0);
        stage->advance(5);
        EXPECT_EQ(stage->at(0), x);
        EXPECT_LT(x, 0.999);
      } else {
        EXPECT_NEAR(stage->at(0), c.x, 1e-4);
      }
      EXPECT_NEAR(stage->at(1), c.y, 1e-4);
      EXPECT_EQ(stage->mc()->joystick_bits, 0x3F) << "the joysticks given back";
    }
  }
}

// The kill switch stops every axis of each controller where it stands, in the middle of a move.
TEST(MotionDrivers, KillSwitchStopsEveryAxisOfEveryController) {
  for (const Driver& d : kDrivers) {
    SCOPED_TRACE(d.name);
    CapturePrintf cap;
    std::unique_ptr<Stage> stage = d.make();
    ASSERT_NE(stage->mc(), nullptr) << cap.text();
    ASSERT_EQ(mc_find_stage_home(stage->mc()), 0) << cap.text();
    ASSERT_EQ(mc_move_xy_abs(stage->mc(), 1, -1, false), 0) << cap.text();
    stage->advance(0.2);
    stage->kill();
    const double x = stage->at(0), y = stage->at(1);
    stage->advance(5);
    EXPECT_EQ(stage->at(0), x);
    EXPECT_EQ(stage->at(1), y);
    EXPECT_GT(x, 0);
    EXPECT_LT(x, 1);
    EXPECT_LT(y, 0);
    EXPECT_GT(y, -1);
  }
}

}  // namespace

}  // namespace motion_drivers_test
