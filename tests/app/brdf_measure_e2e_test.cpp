// The BRDF of a grating measured by the microscope application on the simulated profiler: the
// world's sinusoidal surface, of a period of a few pixels, gives a curve that peaks where the
// grating equation puts the first order.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "applications/microscope/brdf_dc.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "profiler_rig.h"
#include "support/capture_printf.h"
#include "views/params/num_pc.h"

TEST(BrdfMeasureEndToEnd, AMeasuredGratingPeaksAtItsGratingAngle) {
  CapturePrintf cap;
  resetStartupOptions();
  userAbortFlag = 0;
  App2::quietFlag = 0;
  ProfilerRig r([](SimWorld& w) { w.noise = 0; }, 128, 128);
  ASSERT_TRUE(r.ok) << cap.text();
  const double pixel = r.rig->si->pixelSize;
  ASSERT_GT(pixel, 0);
  // Eight camera pixels of the part a period: the first order a little under a degree away.
  const double period = 8 * r.rig->world.pitch;
  r.rig->world.ripple_amplitude = 40e-9;
  r.rig->world.ripple_period = period;
  r.rig->world.ripple_angle = 0;
  userAbortFlag = 0;
  r.measure->press();
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << " " << cap.text();
  ASSERT_EQ(r.app->dataValid(), 1);
  auto* brdf = dynamic_cast<BrdfDC*>(r.app->lookupCell("APP/D_REF_TST_MAT/D_PH_TST_MAT/D_BRDF"));
  ASSERT_NE(brdf, nullptr);
  auto param = [&](const char* ident) {
    return dynamic_cast<NumPC*>(r.app->lookupCell((std::string("APP/D_REF_TST_MAT/D_PH_TST_MAT/D_BRDF/") + ident).c_str()));
  };
  param("P_REFRACTIVE_INDEX")->number(1.5);
  param("P_SCATTER_ANGLE")->number(0);
  param("P_INCIDENT_ANGLE")->number(30);
  brdf->requestData();
  ASSERT_EQ(brdf->dataValid(), 1) << r.app->errorNum() << " " << cap.text();
  const flt_pnt2_ary* v = brdf->brdfVectorPtr();
  double best = -1, at = 0;
  for (int32_t k = 0; k < v->count; ++k)
    if (v->items[k].y > best) best = v->items[k].y, at = v->items[k].x;
  const double lambda = 632.8e-9;  // the BRDF's own wavelength
  const double ts = std::asin(std::sin(30 * std::numbers::pi / 180) + lambda / period) * 180 / std::numbers::pi;
  std::printf("[ brdf     ] pixel %.3g m, period %.3g m, peak at %.3f deg, grating equation %.3f deg\n", pixel, period,
              at, ts - 30);
  EXPECT_GT(best, 1e-15);
  EXPECT_NEAR(at, ts - 30, 0.03);
  userAbortFlag = 0;
  resetStartupOptions();
}
