// End to end: five frames of a simulated tilted sphere with a 90-degree step, grabbed through
// the acquisition library and the frame-grabber layer, give the sphere's wrapped phase through
// the 5-bucket formula.
#include <cmath>
#include <vector>

#include "acq_test_support.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "phase/bucket_phase.h"
#include "support/capture_printf.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The 5-bucket (Hariharan) formula for steps of 90 degrees centred on the third frame: with
// I_k = A + B cos(phi - (k - 2) pi/2), phi = atan2(2 (I_4 - I_2), 2 I_3 - I_1 - I_5).
double five_bucket(const double i[5]) { return std::atan2(2 * (i[3] - i[1]), 2 * i[2] - i[0] - i[4]); }

double wrap(double a) { return std::remainder(a, 2 * kPi); }

TEST(GrabPhaseE2E, TiltedSphereThroughTheGrabPath) {
  CapturePrintf cap;
  Started s;
  ASSERT_EQ(s.result, 0) << cap.text();
  s.si->acqModeSlot = 0;  // the 12-bit mode
  SimWorld& w = *s.sim.world();
  w.radius = 0.8;
  w.tilt_x = 3e-5;
  w.tilt_y = -2e-5;
  w.phase0 = -kPi;  // frames at -180, -90, 0, 90, 180 degrees
  w.step = kPi / 2;
  const windowInfo win{100, 80, 128, 96};
  FrameBuffer fb(win, 5);
  ASSERT_EQ(fg_grab_buckets(s.si, &fb.fb, 5, 1), 0) << cap.text();
  const windowInfo& st = fb.fb.stored;
  double worst = 0, sum2 = 0;
  int n = 0;
  for (int r = 0; r < st.height; ++r)
    for (int c = 0; c < st.width; ++c) {
      double i[5];
      for (int k = 0; k < 5; ++k) i[k] = fb.frame(k)[r * st.width + c];
      double got = five_bucket(i);
      double want = wrap(w.surface_phase(st.x + c, st.y + r, 640, 480));
      double err = std::fabs(wrap(got - want));
      worst = std::max(worst, err);
      sum2 += err * err;
      ++n;
    }
  // 12-bit quantisation of a 1000-count modulation: a few milliradians at most
  EXPECT_LT(worst, 0.01);
  EXPECT_LT(std::sqrt(sum2 / n), 0.003);
}

}  // namespace

namespace {

// The same grab through the program's own 5-bucket algorithm on the frame buffer: against frames
// A + B cos(phi + k 90 degrees) it answers -phi; the simulator's frames are
// A + B cos(phi_s - k 90 degrees), so it answers phi_s, in 4096 counts per fringe.
TEST(GrabPhaseE2E, FiveBucketAlgorithmGivesTheSurfacePhase) {
  CapturePrintf cap;
  Started s;
  ASSERT_EQ(s.result, 0) << cap.text();
  s.si->acqModeSlot = 0;
  SimWorld& w = *s.sim.world();
  w.radius = 0.8;
  w.tilt_x = 3e-5;
  w.tilt_y = -2e-5;
  w.phase0 = 0;
  w.step = kPi / 2;
  FrameBuffer fb(windowInfo{100, 80, 128, 96}, 5);
  ASSERT_EQ(fg_grab_buckets(s.si, &fb.fb, 5, 1), 0) << cap.text();
  const windowInfo& st = fb.fb.stored;
  datamat phase;
  dm_init_data(&phase);
  phase.window = st;
  ASSERT_EQ(dm_alloc_data(&phase), 0);
  ASSERT_EQ(ac_phase_fb(&fb.fb, &phase, nullptr, 1, 0), 0);
  double worst = 0;
  for (int r = 0; r < st.height; ++r)
    for (int c = 0; c < st.width; ++c) {
      double got = phase.matrix[r * st.width + c] * 2 * kPi / 4096;
      double want = w.surface_phase(st.x + c, st.y + r, 640, 480);
      worst = std::max(worst, std::fabs(wrap(got - want)));
    }
  dm_free_data(&phase);
  EXPECT_LT(worst, 0.01);
}

}  // namespace
