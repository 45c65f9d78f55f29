// The cavity length of a chirp: a two-surface cavity's fringes rendered over a tuning ramp with
// a quadratic chirp, traced against the monitor phases of the 0.635 m reference, give the cavity
// within one bin (4 / 6000 m); the window's median, saturated and flat pixels left out, and the
// refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "analysis/chirp_cavity.h"
#include "core/errors.h"
#include "core/frame_queue.h"
#include "core/record_alloc.h"
#include "core/sys_info.h"
#include "support/capture_printf.h"

namespace chirp_cavity_test {

namespace {

constexpr double kPi = 3.14159265358979323846, kC = 299792458.0, kMon = 0.635;

struct Chirp {
  fbmat f;
  std::vector<double> phases;
  dbl_ary phase;
  // Buckets whose frequency steps by a chirp; pixel x of row y sees a cavity of length[x + 4 y].
  Chirp(int32_t n, const std::vector<double>& length) {
    dm_init_fbmat(&f);
    f.window = {10, 20, 4, 2};
    f.n_buckets = int16_t(n);
    f.elem_size = 2;
    f.elem_res = 12;
    EXPECT_EQ(dm_alloc_fbmat(&f), 0);
    phases.resize(size_t(n));
    for (int32_t k = 0; k < n; ++k) {
      const double u = double(k) / (n - 1);
      const double dnu = 19e9 * (0.8 * u + 0.2 * u * u);  // not linear in time
      phases[size_t(k)] = 2 * kPi * dnu * kMon / kC;     // the monitor's unwrapped phase
      auto* v = static_cast<uint16_t*>(f.blocks[k]);
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
          const double L = length[size_t(x + 4 * y)];
          const double intensity = L > 0 ? 1500 + 900 * std::cos(4 * kPi * dnu * L / kC + 0.3) : 2000;
          v[(20 + y - f.stored.y) * f.stored.width + (10 + x - f.stored.x)] = uint16_t(std::lround(intensity));
        }
    }
    phase = {n, n, phases.data()};
  }
  ~Chirp() { dm_free_fbmat(&f); }
};

}  // namespace

TEST(ChirpCavity, TwentyMillimetresWithinOneBin) {
  Chirp c(240, std::vector<double>(8, 0.020));
  double L = 0;
  ASSERT_EQ(ac_wm_chirp_calc_cav_opd(&c.f, &c.phase, &c.f.window, kMon, &L), 0);
  EXPECT_NEAR(L, 0.020, 4.0 / 6000);
  // The value is on the grid of bins: (L / 2) f_j with f_j = j 8 / (6000 L).
  const double bin = 4.0 / 6000;
  EXPECT_NEAR(L / bin, std::round(L / bin), 1e-9);
}

TEST(ChirpCavity, MedianOfTheAcceptedPixels) {
  // Lengths of 12, 14, 16, 18, 20 and 22 mm, one flat pixel (no fringes) and one saturating.
  Chirp c(240, {0.012, 0.014, 0.016, 0.018, 0.020, 0.022, 0, 0.015});
  auto* last = static_cast<uint16_t*>(c.f.blocks[100]);
  last[(21 - c.f.stored.y) * c.f.stored.width + (13 - c.f.stored.x)] = 4095;
  double each[6];
  for (int x = 0; x < 6; ++x) {
    const int32_t packed = ((20 + x / 4) << 16) | (10 + x % 4);
    ASSERT_EQ(ac_wm_chirp_pixel_opd(&c.f, &c.phase, 240, packed, kMon, &each[x]), 0);
    EXPECT_NEAR(each[x], 0.012 + 0.002 * x, 4.0 / 6000);
  }
  double flat = 0;
  EXPECT_EQ(ac_wm_chirp_pixel_opd(&c.f, &c.phase, 240, (21 << 16) | 12, kMon, &flat), ERR_CHIRP_NO_VAL_CAL_PIXELS);
  EXPECT_EQ(ac_wm_chirp_pixel_opd(&c.f, &c.phase, 240, (21 << 16) | 13, kMon, &flat), ERR_AC_OVER_SATURATION);
  double L = 0;
  ASSERT_EQ(ac_wm_chirp_calc_cav_opd(&c.f, &c.phase, &c.f.window, kMon, &L), 0);
  std::qsort(each, 6, sizeof(double), u_cmp_double);
  EXPECT_EQ(L, each[3]) << "the upper of the two middle values";
  // One accepted pixel gives its own value.
  const windowInfo two = {12, 21, 2, 1};  // the flat pixel and the saturated one
  EXPECT_EQ(ac_wm_chirp_calc_cav_opd(&c.f, &c.phase, &two, kMon, &L), ERR_CHIRP_CAL_PIXEL_SATURATED);
  const windowInfo one = {11, 21, 3, 1};
  ASSERT_EQ(ac_wm_chirp_calc_cav_opd(&c.f, &c.phase, &one, kMon, &L), 0);
  EXPECT_EQ(L, each[5]);
  // Fewer monitor phases than buckets.
  dbl_ary short_phase = {239, 239, c.phases.data()};
  CapturePrintf cap;
  EXPECT_EQ(ac_wm_chirp_calc_cav_opd(&c.f, &short_phase, &c.f.window, kMon, &L), ERR_INVALID_PARAM);
  EXPECT_EQ(cap.text(),
            "ac_wm_chirp_calc_cav_opd: mon phase array invalid, p_da_ppf->npoints = 239, fbmat->n_buckets = 240\n");
}

TEST(ChirpCavity, DoublesInAscendingOrder) {
  double v[] = {4, 1, 3, 2};
  std::qsort(v, 4, sizeof(double), u_cmp_double);
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[3], 4);
  const double a = 1, b = 1;
  EXPECT_EQ(u_cmp_double(&a, &b), 0);
}

TEST(ChirpCavity, TraceWindowScaledToTheAcquisition) {
  sysInfo si{};
  si.acqWidth = 1280, si.acqHeight = 960, si.acqSubsample = 2;  // 640 x 480 acquired
  struct Case {
    int32_t ref_w, ref_h;
    windowInfo in;
    int16_t x, y;
  };
  // 640 / 1000 x 501 = 320.64 -> 320; 480 / 800 x 3 = 1.8 -> 1, below the height 4 -> 5. At the scale of
  // the acquisition itself a corner as far in as the window is large stays; one pixel less moves.
  for (const Case& c : {Case{1000, 800, {501, 3, 6, 4}, 320, 5}, Case{1000, 800, {2, 400, 6, 4}, 7, 240},
                        Case{640, 480, {6, 4, 6, 4}, 6, 4}, Case{640, 480, {5, 3, 6, 4}, 11, 7}}) {
    SCOPED_TRACE(c.in.x);
    windowInfo w = c.in;
    ASSERT_EQ(ac_wm_scale_cls_window(&si, c.ref_w, c.ref_h, &w), 0);
    EXPECT_EQ(w.x, c.x);
    EXPECT_EQ(w.y, c.y);
    EXPECT_EQ(w.width, 6);
    EXPECT_EQ(w.height, 4);
  }
  windowInfo w = {1, 1, 1, 1};
  EXPECT_EQ(ac_wm_scale_cls_window(&si, 0, 800, &w), ERR_INVALID_PARAM);
}

}  // namespace chirp_cavity_test
