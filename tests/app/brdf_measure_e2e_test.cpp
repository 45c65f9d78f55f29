// The BRDF of a grating measured by a microscope application: the world's sinusoidal surface, of
// a period of a few pixels, gives a curve that peaks where the grating equation puts the first
// order, on the simulated white-light profiler (a vertical scan) and on the simulated VKTR
// phase-measuring interferometer (phase-shifted frames).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "applications/microscope/brdf_dc.h"
#include "instrument/boards/vktr_board.h"
#include "instrument/inst_dispatch.h"
#include "instrument/phase_rig.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "profiler_rig.h"
#include "support/capture_printf.h"
#include "views/params/num_pc.h"

namespace {

constexpr double kIncidence = 30;      // degrees
constexpr double kLambda = 632.8e-9;   // the BRDF's own wavelength

// The BRDF of the application's measured map at 30 degrees' incidence: the scatter angle of its
// largest value (degrees from the specular direction) and that value.
struct Peak {
  double at = 0, value = -1;
};
Peak brdf_peak(App2* app, CapturePrintf& cap) {
  Peak p;
  auto* brdf = dynamic_cast<BrdfDC*>(app->lookupCell("APP/D_REF_TST_MAT/D_PH_TST_MAT/D_BRDF"));
  EXPECT_NE(brdf, nullptr);
  if (!brdf) return p;
  auto param = [&](const char* ident) {
    return dynamic_cast<NumPC*>(app->lookupCell((std::string("APP/D_REF_TST_MAT/D_PH_TST_MAT/D_BRDF/") + ident).c_str()));
  };
  param("P_REFRACTIVE_INDEX")->number(1.5);
  param("P_SCATTER_ANGLE")->number(0);
  param("P_INCIDENT_ANGLE")->number(kIncidence);
  brdf->requestData();
  EXPECT_EQ(brdf->dataValid(), 1) << app->errorNum() << " " << cap.text();
  const flt_pnt2_ary* v = brdf->brdfVectorPtr();
  for (int32_t k = 0; v && k < v->count; ++k)
    if (v->items[k].y > p.value) p.value = v->items[k].y, p.at = v->items[k].x;
  return p;
}

// The first order's angle from the specular direction by the grating equation.
double first_order(double period) {
  const double to_deg = 180 / std::numbers::pi;
  return std::asin(std::sin(kIncidence / to_deg) + kLambda / period) * to_deg - kIncidence;
}

}  // namespace

TEST(BrdfMeasureEndToEnd, AGratingScannedOnTheProfilerPeaksAtItsGratingAngle) {
  CapturePrintf cap;
  resetStartupOptions();
  userAbortFlag = 0;
  App2::quietFlag = 0;
  ProfilerRig r([](SimWorld& w) { w.noise = 0; }, 128, 128);
  ASSERT_TRUE(r.ok) << cap.text();
  ASSERT_GT(r.rig->si->pixelSize, 0);
  // Eight camera pixels of the part a period: the first order a little under a degree away.
  const double period = 8 * r.rig->world.pitch;
  r.rig->world.ripple_amplitude = 40e-9;
  r.rig->world.ripple_period = period;
  r.rig->world.ripple_angle = 0;
  userAbortFlag = 0;
  r.measure->press();
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << " " << cap.text();
  ASSERT_EQ(r.app->dataValid(), 1);
  const Peak p = brdf_peak(r.app, cap);
  std::printf("[ brdf     ] profiler: period %.3g m, peak at %.3f deg, grating equation %.3f deg\n", period, p.at,
              first_order(period));
  EXPECT_GT(p.value, 1e-15);
  EXPECT_NEAR(p.at, first_order(period), 0.03);
  userAbortFlag = 0;
  resetStartupOptions();
}

// The grating on the phase-measuring interferometer: five phase-shifted frames of the 12-bit mode,
// the part flat and level but for the grating, laterally calibrated at the part's pitch.
TEST(BrdfMeasureEndToEnd, AGratingMeasuredOnThePhaseInterferometerPeaksAtItsGratingAngle) {
  CapturePrintf cap;
  resetStartupOptions();
  userAbortFlag = 0;
  App2::quietFlag = 0;
  PhaseRig rig;
  ASSERT_EQ(rig.result, 0) << cap.text();
  ASSERT_EQ(rig.use_mode(0), 0) << cap.text();
  SimWorld& world = rig.world;
  set_surface_for_mode(world, 0);
  world.radius = 0, world.tilt_x = world.tilt_y = 0, world.piston = 0;
  world.noise = 0;
  const double period = 8 * world.pitch;
  world.ripple_amplitude = 40e-9;
  world.ripple_period = period;
  world.ripple_angle = 0;
  sysInfo* si = rig.si;
  si->instOn = 1;
  for (sysLlcSet& s : si->llc) s.rangeLow = 0, s.rangeHigh = 4095;  // the VKTR board's counts
  vk_attach_sequences();
  App2* app = rt::class_named("VexorApp")->perform(rt::sel<"new">).as<App2>();
  ASSERT_NE(app, nullptr);
  userAbortFlag = 0;
  InterfHw* hw = nullptr;
  MeasureCal* cal = nullptr;
  measure_bind(app, si, world.wavelength, &hw, &cal);
  cal->resolutionValue = world.pitch * 1e3;  // mm a pixel
  auto* measure = dynamic_cast<ActPC*>(app->lookupCell("APP/B_MEASURE"));
  ASSERT_NE(measure, nullptr);
  userAbortFlag = 0;
  measure->press();
  EXPECT_EQ(userAbortFlag, 0) << app->errorNum() << " " << cap.text();
  EXPECT_EQ(app->dataValid(), 1);
  if (app->dataValid() == 1) {
    const Peak p = brdf_peak(app, cap);
    std::printf("[ brdf     ] phase: period %.3g m, peak at %.3f deg, grating equation %.3f deg\n", period, p.at,
                first_order(period));
    EXPECT_GT(p.value, 1e-15);
    EXPECT_NEAR(p.at, first_order(period), 0.03);
  }
  userAbortFlag = 0;
  measure_unbind(app, hw, cal);
  inst_reset_sequences();
  resetStartupOptions();
}
