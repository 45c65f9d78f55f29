// The simulated camera looks at calibration targets: a dot grid of known pitch through a known
// system magnification, which the calibration finds from one grabbed frame; and a planted
// fiducial mark, which the pattern search finds where it was planted.
#include <gtest/gtest.h>

#include "instrument/acq_test_support.h"
#include "analysis/slider/fiducial.h"
#include "calibration/lat_cal.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "core/test_maps.h"

namespace target_scenario_test {

namespace {

constexpr int kW = 640, kH = 480;

// One frame of the 640 x 480 12-bit mode as a map.
int grab_map(Started& s, DataMap* map) {
  s.si->acqModeSlot = 0;
  FrameBuffer fb(windowInfo{0, 0, kW, kH}, 1);
  if (int e = fg_grab_buckets(s.si, &fb.fb, 1, 1)) return e;
  const int stride = fb.fb.stored.width;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) map->buf[size_t(y) * kW + x] = fb.frame(0)[size_t(y) * stride + x];
  return 0;
}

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
    SimWorld& w = *s.sim.world();
    w.visibility = 0;  // an intensity image, no fringes
    w.noise = 3;
    w.pitch = kCell * 1e-6 / c.mag;
    w.dot_target = {true, c.pitch_um * 1e-6, 0.55 * c.pitch_um * 1e-6, c.x0_um * 1e-6, c.y0_um * 1e-6, c.angle,
                    c.dark ? 0.1 : 1.0, c.dark ? 1.0 : 0.1};
    DataMap map(W(0, 0, kW, kH), 0);
    ASSERT_EQ(grab_map(s, &map), 0);
    double mag = 0;
    ASSERT_EQ(cal_auto_sys_mag(map.p(), kCell, c.pitch_um, 10, 1, &mag), 0);
    EXPECT_NEAR(mag, c.mag, 2e-4 * c.mag);
    EXPECT_EQ(cal_lat_cal_stats()->sys_mag, mag);
  }
}

// The pattern is cut from a frame of the mark at a known pixel; the mark is then planted
// elsewhere, by whole and by fractions of pixels, and searched for.
TEST(FiducialScenario, FindsThePlantedMark) {
  Started s;
  ASSERT_EQ(s.result, 0);
  SimWorld& w = *s.sim.world();
  w.visibility = 0;
  w.noise = 2;
  w.reflectivity = 0.5;
  // The mark's centre on pixel (320, 240): half a pixel off the frame's middle.
  const double px = w.pitch, cx = 320, cy = 240;
  w.fiducial = {true, 0.5 * px, 0.5 * px, 3 * px, 0.8};
  DataMap frame(W(0, 0, kW, kH), 0);
  ASSERT_EQ(grab_map(s, &frame), 0);
  const windowInfo pw = W(int(cx) - 15, int(cy) - 15, 31, 31);
  DataMap pattern(pw, 0);
  for (int y = 0; y < pw.height; ++y)
    for (int x = 0; x < pw.width; ++x)
      pattern.buf[size_t(y) * pw.width + x] = frame.buf[size_t(pw.y + y) * kW + pw.x + x];
  struct Case { double dx, dy; };
  for (const Case& c : {Case{37, -21}, Case{-88, 54}, Case{12.3, -7.6}, Case{-40.5, 30.25}}) {
    SCOPED_TRACE(c.dx);
    w.fiducial.x0 = (0.5 + c.dx) * px;
    w.fiducial.y0 = (0.5 + c.dy) * px;
    DataMap map(W(0, 0, kW, kH), 0);
    ASSERT_EQ(grab_map(s, &map), 0);
    const windowInfo search = W(180, 130, 280, 220);
    double x = 0, y = 0;
    ASSERT_EQ(fid_find_pattern(map.p(), &search, pattern.p(), 90, nullptr, &x, &y), 0);
    EXPECT_NEAR(x, cx + c.dx, 0.1);
    EXPECT_NEAR(y, cy + c.dy, 0.1);
  }
}

}  // namespace

}  // namespace target_scenario_test
