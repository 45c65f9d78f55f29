// The simulated camera looks at a dot-grid target of known pitch through a known system
// magnification; the calibration finds that magnification from one grabbed frame.
#include <gtest/gtest.h>

#include "acq_test_support.h"
#include "calibration/lat_cal.h"
#include "core/errors.h"
#include "core/test_maps.h"

namespace {

TEST(DotGridScenario, FindsTheWorldsMagnification) {
  constexpr double kCell = 7.4;  // camera pixel, micrometres
  struct Case { double mag, pitch_um, x0_um, y0_um, angle; bool dark; };
  const Case cases[] = {
      {11.84, 25, 0, 0, 0, false},          // 40 pixels between dots
      {5, 25, 1.3, -2.2, 0.012, false},     // 16.9 pixels, some 1000 dots
      {10, 50, -7.7, 3.9, -0.02, false},
      {20, 25, 0.4, 0.9, 0.005, true},      // dark dots on a bright ground
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mag);
    Started s;
    ASSERT_EQ(s.result, 0);
    s.si->acqModeSlot = 0;
    SimWorld& w = *s.sim.world();
    w.visibility = 0;  // an intensity image, no fringes
    w.noise = 3;
    w.pitch = kCell * 1e-6 / c.mag;
    w.dot_target = {true, c.pitch_um * 1e-6, 0.55 * c.pitch_um * 1e-6, c.x0_um * 1e-6, c.y0_um * 1e-6, c.angle,
                    c.dark ? 0.1 : 1.0, c.dark ? 1.0 : 0.1};
    FrameBuffer fb(windowInfo{0, 0, 640, 480}, 1);
    ASSERT_EQ(fg_grab_buckets(s.si, &fb.fb, 1, 1), 0);
    DataMap map(W(0, 0, 640, 480), 0);
    const int stride = fb.fb.stored.width;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) map.buf[size_t(y) * 640 + x] = fb.frame(0)[size_t(y) * stride + x];
    double mag = 0;
    ASSERT_EQ(cal_auto_sys_mag(map.p(), kCell, c.pitch_um, 10, 1, &mag), 0);
    EXPECT_NEAR(mag, c.mag, 2e-4 * c.mag);
    EXPECT_EQ(cal_lat_cal_stats()->sys_mag, mag);
  }
}

}  // namespace
