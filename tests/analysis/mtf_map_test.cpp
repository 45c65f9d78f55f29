// The MTF map of a wavefront and its profiles against the diffraction-limited MTF of a circular
// pupil, 2/pi (acos v - v sqrt(1 - v^2)) at v the fraction of the cutoff.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/wavelength_tuning/mtf_map.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/matrix_test_maps.h"

namespace mtf_map_test {

namespace {
using namespace matrix_test;
// These, not the like-named ones of test_maps.h that a batch-mate may bring.
using matrix_test::W;
using matrix_test::Map;

double diffraction_limited(double v) { return v >= 1 ? 0 : 2 / M_PI * (std::acos(v) - v * std::sqrt(1 - v * v)); }

// A flat wavefront over a disc filling a square region; no data outside it.
void flat_disc(Map& m, int side, int32_t value) {
  m.fill(kNoData);
  const double c = (side - 1) / 2.0;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      if ((x - c) * (x - c) + (y - c) * (y - c) <= side * side / 4.0) m.at(x + m.r.window.x, y + m.r.window.y) = value;
}

TEST(MtfMap, FlatPupilIsDiffractionLimited) {
  Map src(W(10, 20, 96, 96)), out(W(0, 0, 64, 64));
  flat_disc(src, 96, 1234);  // a constant height is a piston: no effect on the MTF
  const windowInfo region = src.r.window;
  mtfInfo info{};
  ASSERT_EQ(mtf_compute_map(&src, &region, &out, 1, 1.0, &info), 0);
  EXPECT_EQ(info.zero_frequency, out.at(32, 32));
  EXPECT_GT(info.zero_frequency, 0);
  for (int p = 0; p < 4; ++p) {
    SCOPED_TRACE(p);
    const bool axis = p % 2 == 0;
    for (int i = 0; i < kMtfProfileLength; ++i) {
      const double v = axis ? i * 0.05 : i * 32 * std::sqrt(2.0) / 29 / 32;
      if (axis && i > 20) {
        EXPECT_EQ(info.profile[p][i], 0) << i;
        continue;
      }
      EXPECT_NEAR(info.profile[p][i], diffraction_limited(v), 0.02) << i;
    }
  }
  EXPECT_EQ(info.profile[0][20], 0) << "the cutoff";
  // The map is symmetric about its centre, as the transform of a real PSF is.
  for (int k = 1; k < 31; ++k) EXPECT_NEAR(out.at(32 + k, 32), out.at(32 - k, 32), 1 + out.at(32, 32) * 1e-3) << k;
  // Values at a frequency: the table of rows (frequency, 0 degrees, 90 degrees or error).
  struct Case {
    double f;
    int err;
    double at0, at90;
  } cases[] = {{0, 0, 1, 1}, {1.0, 0, 0, 0}, {0.5, 0, diffraction_limited(0.5), diffraction_limited(0.5)},
               {0.525, 0, diffraction_limited(0.525), diffraction_limited(0.525)},
               {-0.01, ERR_PARAM_OUT_OF_RANGE, 0, 0}, {1.5, ERR_PARAM_OUT_OF_RANGE, 0, 0}};
  for (const Case& c : cases) {
    double a0 = -1, a45 = -1, a90 = -1, am45 = -1, mean = -1;
    ASSERT_EQ(mt_mtf_at_ref(&info, c.f, &a0, &a45, &a90, &am45, &mean), c.err) << c.f;
    if (c.err) continue;
    EXPECT_NEAR(a0, c.at0, 0.03) << c.f;
    EXPECT_NEAR(a90, c.at90, 0.03) << c.f;
    EXPECT_DOUBLE_EQ(mean, (a0 + a45 + a90 + am45) / 4);
    if (c.f == 0) {
      EXPECT_EQ(a0 + a45 + a90 + am45, 4);
    }
  }
}

TEST(MtfMap, NoDataAndBadArguments) {
  Map src(W(0, 0, 40, 30)), out(W(0, 0, 64, 64)), small(W(0, 0, 32, 32));
  src.fill(kNoData);
  const windowInfo region = src.r.window, outside = W(0, 0, 41, 30);
  mtfInfo info{};
  info.profile[1][3] = 5;
  ASSERT_EQ(mtf_compute_map(&src, &region, &out, 1, 1.0, &info), 0);
  EXPECT_EQ(info.zero_frequency, 0);
  EXPECT_EQ(info.profile[1][3], 0) << "no normalisation by a zero value";
  for (int32_t v : out.values()) ASSERT_EQ(v, 0);
  EXPECT_EQ(mtf_compute_map(&src, &region, &small, 1, 1.0, &info), ERR_BAD_PARAM);
  EXPECT_EQ(mtf_compute_map(&src, &outside, &out, 1, 1.0, &info), ERR_BAD_PARAM);
}

// A cylinder of 0.6 waves across the pupil's x radius, W = 0.6 (x / 16)^2 over a disc of 32 pixels,
// given in phase counts of 32768 a wave (resolution type 1) at an interferometric scale of 2. The
// MTF along x falls well below the diffraction limit; along y the pupil's phase does not change,
// so the MTF there stays diffraction-limited. Reference: numpy, |FFT(|FFT(exp(2 pi i W))|^2)| of
// the pupil padded to 64 x 64, its row and column through zero frequency resampled at 1.6 i.
TEST(MtfMap, CylinderLowersTheMtfAcrossItsAxisOnly) {
  Map src(W(3, 5, 32, 32)), out(W(0, 0, 64, 64));
  src.fill(kNoData);
  const double c = 15.5;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      if ((x - c) * (x - c) + (y - c) * (y - c) <= 256)
        src.at(x + 3, y + 5) = int32_t(std::lround(0.6 * (x - c) * (x - c) / 256 * 32768 / 2));
  const windowInfo region = src.r.window;
  mtfInfo info{};
  ASSERT_EQ(mtf_compute_map(&src, &region, &out, 1, 2.0, &info), 0);
  const double along_x[21] = {1.0,    0.8747, 0.6881, 0.4929, 0.3276, 0.2007, 0.1205, 0.0685, 0.0384, 0.0229, 0.018,
                              0.0177, 0.022,  0.0295, 0.0381, 0.0457, 0.0488, 0.0443, 0.0318, 0.0146, 0.0};
  for (int i = 0; i <= 20; ++i) {
    EXPECT_NEAR(info.profile[0][i], along_x[i], 0.02) << i;
    EXPECT_NEAR(info.profile[2][i], diffraction_limited(i * 0.05), 0.02) << i;
  }
}

// The user's abort is looked at after loading the pupil, after the first transform and after the
// second; an abort at any of them ends the computation with 308.
int abort_calls = 0, abort_at = 0;
int abort_on_call(void*) { return ++abort_calls == abort_at; }

TEST(MtfMap, AbortAtEachCheckEndsTheComputation) {
  Map src(W(0, 0, 40, 40)), out(W(0, 0, 64, 64));
  flat_disc(src, 40, 100);
  const windowInfo region = src.r.window;
  const tb_check_abort_fn saved = tb_check_abort;
  tb_check_abort = abort_on_call;
  for (int k = 1; k <= 3; ++k) {
    abort_calls = 0, abort_at = k;
    mtfInfo info{};
    EXPECT_EQ(mtf_compute_map(&src, &region, &out, 1, 1.0, &info), ERR_TIDEBASE_ABORTED) << k;
    EXPECT_EQ(abort_calls, k);
  }
  tb_check_abort = saved;
}

// A map falling linearly from 50000 at the centre, with a different slope along each of the four
// directions, shows which trace each profile follows, where its samples lie (1.6 i on the axes,
// 32 i / 29 on the diagonals) and that each trace ends on a zero at the map's edge. Row 0 and
// column 0 are zero, as the map computation leaves them.
TEST(MtfMap, ProfilesFollowTheirDirectionsToTheEdge) {
  Map map(W(0, 0, 64, 64));
  for (int r = 0; r < 64; ++r)
    for (int c = 0; c < 64; ++c) map.at(c, r) = r == 0 || c == 0 ? 0 : 50000 - 500 * (c - 32) - 300 * (32 - r);
  const int32_t* rows[64];
  for (int r = 0; r < 64; ++r) rows[r] = &map.at(0, r);
  mtfInfo info{};
  mtf_extract_profiles(rows, &info);
  ASSERT_EQ(info.zero_frequency, 50000);
  // Fall per trace step: 0 degrees along increasing column, 45 towards decreasing row and
  // increasing column, 90 along decreasing row, -45 towards increasing row and column.
  const double fall[4] = {500, 800, 300, 200};
  for (int p = 0; p < 4; ++p) {
    SCOPED_TRACE(p);
    const bool axis = p % 2 == 0;
    const int samples = axis ? 21 : 30;
    for (int i = 0; i < kMtfProfileLength; ++i) {
      const double pos = axis ? 1.6 * i : 32.0 * i / 29;
      const double want = i >= samples ? 0 : i == samples - 1 ? 0 : 1 - fall[p] * pos / 50000;
      EXPECT_NEAR(info.profile[p][i], want, 2.5e-5) << i;
    }
  }
}

// Linear interpolation between the samples at frequency / 0.05, the mean of the four, and the range
// 0 <= x < 30.
TEST(MtfMap, InterpolationBetweenSamplesAndItsRange) {
  mtfInfo info{};
  for (int p = 0; p < 4; ++p)
    for (int i = 0; i < kMtfProfileLength; ++i) info.profile[p][i] = (p + 1) * i * i;
  struct Case {
    double f;
    int err;
    double x;  // the sample position answered
  } cases[] = {{0, 0, 0},         {0.0725, 0, 1.45},  {0.05, 0, 1},   {1.0, 0, 20}, {1.45, 0, 29},
               {-1e-9, ERR_PARAM_OUT_OF_RANGE, 0}, {1.5, ERR_PARAM_OUT_OF_RANGE, 0},
               {2.0, ERR_PARAM_OUT_OF_RANGE, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.f);
    double v[5] = {-1, -1, -1, -1, -1};
    ASSERT_EQ(mt_mtf_at_ref(&info, c.f, &v[0], &v[1], &v[2], &v[3], &v[4]), c.err);
    if (c.err) continue;
    const int i0 = int(std::floor(c.x + 1e-9));
    const double t = c.x - i0, base = i0 * i0 + t * ((i0 + 1) * (i0 + 1) - i0 * i0);
    for (int p = 0; p < 4; ++p) EXPECT_NEAR(v[p], (p + 1) * base, 1e-6) << p;
    EXPECT_NEAR(v[4], 2.5 * base, 1e-6);
  }
}

}  // namespace

}  // namespace mtf_map_test
