// The linear-weighted histogram, the mode band and the mode plane.
#include <gtest/gtest.h>

#include <cmath>

#include "core/errors.h"
#include "core/fit/mode_plane.h"
#include "core/fit/surface_fit.h"
#include "core/record_alloc.h"
#include "core/system/timer.h"
#include "matrix_test_maps.h"

namespace mode_plane_test {

namespace {
using namespace matrix_test;
// These, not the like-named ones of test_maps.h that a batch-mate may bring.
using matrix_test::W;
using matrix_test::Map;

// A tilted plane with a step of `step` units over its right part and noise of +-noise / 2. Heights
// come in fine units (phase counts), so slopes span many units: on coarse integer slopes the fine
// histograms of the mode search are combs with empty bins between the levels.
void stepped_plane(Map& m, double sx, double sy, int step_at, int32_t step, double noise = 400) {
  u_srand(7);
  const windowInfo& w = m.r.window;
  for (int y = w.y; y < w.y + w.height; ++y)
    for (int x = w.x; x < w.x + w.width; ++x) {
      const double z = 500 + sx * x + sy * y + (u_rand() - 0.5) * noise;
      m.at(x, y) = int32_t(std::lround(z)) + (x >= step_at ? step : 0);
    }
}

TEST(ModePlane, LinearHistogramSharesEachValue) {
  Map m(W(0, 0, 3, 1));
  const int32_t v[] = {10, 11, kNoData};
  for (int i = 0; i < 3; ++i) m.r.matrix[i] = v[i];
  flt_pnt2_ary c;
  dm_init_flt_pnt2_ary(&c);
  ASSERT_EQ(hi_histo_linear(&m, 4, 10, 0.5, &c), 0);
  EXPECT_EQ(c.count, 4);
  EXPECT_EQ(c.items[0].y, 1.0f);
  EXPECT_EQ(c.items[2].y, 1.0f);
  EXPECT_EQ(c.items[1].y + c.items[3].y, 0.0f);
  dm_free_flt_pnt2_ary(&c);
  ASSERT_EQ(hi_histo_linear(&m, 4, 10, 0.0, &c), 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(c.items[i].y, 0.0f);
  dm_free_flt_pnt2_ary(&c);
}

TEST(ModePlane, ModeBandOfTheDominantLevel) {
  // Two thirds of the map near 1000, one third near 5000: the band brackets the larger level.
  Map src(W(2, 3, 60, 30)), dst(W(2, 3, 60, 30));
  stepped_plane(src, 0, 0, 42, 4000, 40);
  int32_t lo, hi;
  ASSERT_EQ(mt_mode_band(&src, &dst, 0, 0, 3, 2.0, &lo, &hi), 0);
  EXPECT_LT(lo, 500);
  EXPECT_GT(hi, 500);
  EXPECT_LT(hi, 4500);
  // Preferring the higher side when the other level is strong enough.
  ASSERT_EQ(mt_mode_band_select(&src, &dst, 0, 0, 3, 1, 0.2, 3.0, &lo, &hi), 0);
  EXPECT_LT(lo, 4500);
  EXPECT_GT(hi, 4500);
  Map other(W(2, 3, 60, 29));
  EXPECT_EQ(mt_mode_band(&src, &other, 0, 0, 3, 2.0, &lo, &hi), ERR_IMPROPER_WINDOW);
  EXPECT_EQ(mt_mode_band(&src, &dst, 0, 4, 3, 2.0, &lo, &hi), ERR_PARAM_OUT_OF_RANGE);
  src.fill(77);
  EXPECT_EQ(mt_mode_band(&src, &dst, 0, 0, 3, 2.0, &lo, &hi), ERR_ALL_BAD_DATA);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 0);
}

TEST(ModePlane, StepsDoNotTiltTheModePlane) {
  Map m(W(10, 20, 96, 64));
  stepped_plane(m, 374.2, -126.3, 70, 30000);
  surfInfo mode{}, ls{};
  ASSERT_EQ(fi_plane_by_mode(&m, nullptr, &mode, 500), 0);
  EXPECT_EQ(mode.type, FIT_PLANE);
  EXPECT_NEAR(mode.x_coef, 374.2, 5);
  EXPECT_NEAR(mode.y_coef, -126.3, 5);
  EXPECT_EQ(mode.npoints, 96 * 64);
  EXPECT_EQ(mode.center_x, 10 + 47);
  EXPECT_EQ(mode.center_y, 20 + 31);
  ASSERT_EQ(fi_fit_poly_surf(&m, nullptr, FIT_PLANE, &ls, nullptr), 0);
  EXPECT_GT(std::fabs(ls.x_coef - 374.2), 100.0) << "the least-squares plane follows the step";
  // The offset is the mean of the map with the mode tilt removed.
  EXPECT_NEAR(mode.offset, 500 + 374.2 * 57 - 126.3 * 51 + 30000 * 36 / 96.0, 30);
}

TEST(ModePlane, BinCountsAndDegenerateMaps) {
  Map m(W(0, 0, 40, 30));
  stepped_plane(m, 320, 110, 100, 0);
  surfInfo p;
  // The fine histogram's smoothing takes at least 5 bins a side: 10 bins leave one, 9 none.
  EXPECT_EQ(fi_plane_by_mode(&m, nullptr, &p, 9), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(fi_plane_by_mode(&m, nullptr, &p, 10), 0);
  EXPECT_EQ(fi_plane_by_mode(&m, nullptr, &p, 12), 0);
  windowInfo beyond = W(0, 0, 41, 30);
  EXPECT_EQ(fi_plane_by_mode(&m, &beyond, &p, 500), ERR_IMPROPER_WINDOW);
  // A perfect plane of whole-unit slopes: each slope map holds a single value, which is the slope.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) m.at(x, y) = 2 * x + 5 * y;
  ASSERT_EQ(fi_plane_by_mode(&m, nullptr, &p, 500), 0);
  EXPECT_EQ(p.x_coef, 2);
  EXPECT_EQ(p.y_coef, 5);
  EXPECT_NEAR(p.offset, 2 * p.center_x + 5 * p.center_y, 1e-9);  // the plane through the data
  // No valid point at all.
  m.fill(kNoData);
  EXPECT_EQ(fi_plane_by_mode(&m, nullptr, &p, 500), ERR_ALL_BAD_DATA);
}

TEST(ModePlane, LowNoisePlanesKeepTheirTilt) {
  // Slopes of few whole units: the histograms are held to bins of at least one unit, where a finer
  // range would leave empty bins between the levels. The 3-point slopes are rounded to whole
  // units, which moves the mode by up to half a unit.
  struct Case {
    double noise, sx, sy;
  };
  for (const Case& k : {Case{0, 37.3, -12.6}, Case{2, 3.3, -12.6}, Case{10, 0.3, 7.8}, Case{80, 37.3, -12.6}}) {
    for (int32_t bins : {500, 1000}) {
      SCOPED_TRACE(testing::Message() << k.noise << " " << k.sx << " " << bins);
      Map m(W(0, 0, 80, 70));
      stepped_plane(m, k.sx, k.sy, 100, 0, k.noise);
      surfInfo p{};
      ASSERT_EQ(fi_plane_by_mode(&m, nullptr, &p, bins), 0);
      EXPECT_NEAR(p.x_coef, k.sx, 0.5);
      EXPECT_NEAR(p.y_coef, k.sy, 0.5);
    }
  }
}

}  // namespace

}  // namespace mode_plane_test
