// Automatic nulling on the bundled simulated CAN interferometer (its calibration file and bus) with
// a stage of X, Y, Z, roll and pitch, homed, whose X and Y axes tilt the cavity and whose Z
// changes its curvature: the interferometer application's Measure with "Auto Null:" on nulls the
// cavity first and measures the surface at the pose it ends in.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/engine/app2.h"
#include "bundled_instrument.h"
#include "instrument/autofocus_rig.h"
#include "instrument/can_rig.h"
#include "instrument/motion/motion.h"
#include "instrument/motion_sim.h"
#include "measure_e2e.h"
#include "null_bench.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"
#include "test_data.h"
#include "views/params/bool_pc.h"

namespace {

double rig_now() { return can_rig::g_clock->now(); }

}  // namespace

TEST(AutoNullCan, MeasureNullsTheCanInterferometersCavity) {
  CapturePrintf cap;
  resetStartupOptions();
  userAbortFlag = 0;
  App2::quietFlag = 0;
  CanRig rig(false, 0, false, (std::string(TS_BUNDLED_CFG) + "/sim_can_bus.ini").c_str(), bundled_instrument);
  ASSERT_EQ(rig.result, 0) << cap.text();
  ASSERT_EQ(rig.use_mode(1), 0) << cap.text();
  SimWorld& world = rig.world;
  set_surface_for_mode(world, 1);
  world.pitch = 2 * SimWorld{}.pitch;
  world.tilt_x = 1.2e-4, world.tilt_y = 0.6e-4, world.radius = 5;
  // The stage on the rig's clock, homed, posing the cavity through the library's knobs.
  SimMotion motion;
  ASSERT_NE(motion.handle, nullptr);
  motion.set_clock(rig_now);
  // The motion library's sleeps on the rig's clock too (the simulated library took them over).
  inst_sleep_ms = can_rig::sleep, inst_clock_sec = can_rig::clock_sec;
  TempDir dir;
  sysInfo* si = rig.si;
  ASSERT_EQ(af_rig::home_stage(si, dir / "stage.cfg"), 0) << cap.text();
  motion.attach_world(&world);
  ASSERT_NO_FATAL_FAILURE(null_bench::switch_on_bench(rig.acq.sim.control, world, rig_now()));
  App2* app = rt::class_named("OrvaneApp")->perform(rt::sel<"new">).as<App2>();
  ASSERT_NE(app, nullptr);
  InterfHw* hw = nullptr;
  MeasureCal* cal = nullptr;
  bind(app, si, world.wavelength, &hw, &cal);
  auto* modes = dynamic_cast<SelPC*>(app->valueCellWithIdent("P_CAMERA_MODE"));
  ASSERT_NE(modes, nullptr);
  modes->addKeyLabelSTR(0x111, "Half")->selectionKey(0x111);
  app->setInstrCameraParams();
  set_cell(app, "P_RAMP_GAIN", default_gain(si));
  const null_bench::BenchFactors f = null_bench::bench_factors(si, world);
  ASSERT_NO_FATAL_FAILURE(null_bench::null_settings(app, f, 5));
  const double r = f.half_diagonal, lambda = world.wavelength;
  auto residues = [&] {
    const SimWorld posed = world.posed(rig_now());
    return std::make_pair(std::hypot(posed.tilt_x, posed.tilt_y) * r / lambda,
                          posed.radius == 0 ? 0.0 : std::fabs(r * r / (2 * posed.radius) / lambda));
  };
  const auto before = residues();
  EXPECT_GT(before.first, 0.2);
  EXPECT_GT(before.second, 0.2);
  auto* measure = dynamic_cast<ActPC*>(app->lookupCell("APP/B_MEASURE"));
  ASSERT_NE(measure, nullptr);
  measure->press();
  EXPECT_EQ(userAbortFlag, 0) << app->errorNum() << " " << cap.text();
  const auto after = residues();
  EXPECT_LT(after.first, 0.02);
  EXPECT_LT(after.second, 0.02);
  EXPECT_TRUE(app->dataValid());
  // The measurement's frames are those of the final pose.
  EXPECT_LT(null_bench::map_error(app->map(), world, si, rig_now()), 0.15) << cap.text();
  userAbortFlag = 0;
  measure_unbind(app, hw, cal);
  motion.attach_world(nullptr);
  af_rig::release_stage(si);
}
