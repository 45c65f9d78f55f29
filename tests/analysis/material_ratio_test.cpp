// The material ratio curve and its core parameters, on a surface whose curve is known in closed
// form, and the small map and spline operations beside it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/kernels/map_curve_ops.h"
#include "analysis/texture/statistics/material_ratio.h"
#include "core/errors.h"
#include "core/matrix_test_maps.h"
#include "core/record_alloc.h"

namespace material_ratio_test {

namespace {
using namespace matrix_test;
// These, not the like-named ones of test_maps.h that a batch-mate may bring.
using matrix_test::W;
using matrix_test::Map;

// Heights by material ratio x (percent): a steep top (10000 down to 6000 over 0..10 %), a gentle
// core (30 per percent down to 3900 at 80 %) and a steep bottom (down to 0 at 100 %).
double two_slope_height(double x) {
  if (x <= 10) return 10000 - 400 * x;
  if (x <= 80) return 6000 - 30 * (x - 10);
  return 3900 - 195 * (x - 80);
}
// Core line 6300 - 30 x: Rk 3000; Mr1 where the top meets 6300, Mr2 where the bottom meets 3300;
// the peak and valley triangles give Rpk = 10000 - 6300 and Rvk = 3300 - 0.
constexpr double kMr1 = 9.25, kMr2 = 80 + 600.0 / 195;
constexpr double kArea = 80000 + 346500 + 39000;

struct Curve {
  afcInfo a{};
  Curve() {
    dm_init_flt_pnt2_ary(&a.curve);
    a.curve.count = 2000;
    EXPECT_EQ(dm_alloc_flt_pnt2_ary(&a.curve), 0);
    a.npoints = 2000;
  }
  ~Curve() { dm_free_flt_pnt2_ary(&a.curve); }
};

void expect_two_slope(const afcInfo& a, double tol) {
  EXPECT_NEAR(a.rk, 3000, 3000 * tol);
  EXPECT_NEAR(a.mr1, kMr1, 0.1);
  EXPECT_NEAR(a.mr2, kMr2, 0.1);
  EXPECT_NEAR(a.rpk, 3700, 3700 * tol);
  EXPECT_NEAR(a.rvk, 3300, 3300 * tol);
  EXPECT_NEAR(a.rpk_threshold, 6300, 6300 * tol);
  EXPECT_NEAR(a.rvk_threshold, 3300, 3300 * tol);
  EXPECT_EQ(a.rk_midpoint, (a.rpk_threshold + a.rvk_threshold) / 2);
  EXPECT_NEAR(a.a1, 100 * kMr1 * 3700 / 2 / kArea, 0.05);
  EXPECT_NEAR(a.a2, 100 * (100 - kMr2) * 3300 / 2 / kArea, 0.05);
}

TEST(MaterialRatio, TwoSlopeSurfaceAsMapAndProfile) {
  constexpr int kW = 400, kH = 250, kN = kW * kH;
  Map m(W(3, 2, kW, kH));
  slice s;
  dm_init_slice(&s);
  s.count = kN;
  ASSERT_EQ(dm_alloc_slice(&s), 0);
  std::vector<int32_t> values(kN);
  for (int i = 0; i < kN; ++i) values[i] = int32_t(std::lround(two_slope_height(100.0 * (i + 0.5) / kN)));
  for (int i = 0; i < kN; ++i) {
    const int j = int((i * 7919LL) % kN);  // scattered, so nothing depends on the order
    m.r.matrix[i] = values[j];
    s.items[i] = {i, 0, values[j]};
  }
  Curve map_curve, slice_curve;
  ASSERT_EQ(calc_afc_info(&m, 10000, 0, &map_curve.a), 0);
  EXPECT_EQ(map_curve.a.npoints, 2000);
  EXPECT_EQ(map_curve.a.curve.items[0].x, 0);
  EXPECT_EQ(map_curve.a.curve.items[0].y, 0);
  EXPECT_NEAR(map_curve.a.curve.items[1999].x, 100, 1e-3);
  EXPECT_NEAR(map_curve.a.curve.items[1999].y, -10001, 1e-3);
  expect_two_slope(map_curve.a, 0.01);
  // Volumes above and below the core limits, summed directly.
  double above = 0, below = 0;
  for (int32_t v : values) {
    if (v > map_curve.a.rpk_threshold) above += v - map_curve.a.rpk_threshold;
    if (v <= map_curve.a.rvk_threshold) below += map_curve.a.rvk_threshold - v;
  }
  EXPECT_DOUBLE_EQ(map_curve.a.peak_volume, above);
  EXPECT_DOUBLE_EQ(map_curve.a.valley_volume, below);

  ASSERT_EQ(calc_afc_info_slice(&s, 10000, 0, &slice_curve.a), 0);
  expect_two_slope(slice_curve.a, 0.01);
  EXPECT_EQ(slice_curve.a.peak_volume, HUGE_VAL) << "volumes are for maps only";
  dm_free_slice(&s);
}

// Fifty levels from 1000 with 2000 points asked: one bin a level, so the curve is the counts'
// cumulative share from the top. Steep top (2 a level), uneven core (20 .. 24), steep bottom (3);
// every value below comes from the construction redone in numpy (np.polyfit for the core line,
// np.trapz for the areas, single-precision curve points for the map), the thresholds from the
// data's own minimum.
TEST(MaterialRatio, ParametersOfAFewLevelsAboveAnOffset) {
  std::vector<int32_t> counts;  // lowest level first
  for (int i = 0; i < 10; ++i) counts.push_back(3);
  for (int i = 0; i < 30; ++i) counts.push_back(20 + (7 * i) % 5);
  for (int i = 0; i < 10; ++i) counts.push_back(2);
  std::vector<int32_t> values;
  for (int level = 0; level < 50; ++level) values.insert(values.end(), size_t(counts[size_t(level)]), 1000 + level);
  const int32_t n = int32_t(values.size());
  Map m(W(0, 0, n, 1));
  slice s;
  dm_init_slice(&s);
  s.count = n + 1;
  ASSERT_EQ(dm_alloc_slice(&s), 0);
  for (int32_t i = 0; i < n; ++i) {
    m.r.matrix[i] = values[size_t(i)];
    s.items[i] = {i, 0, values[size_t(i)]};
  }
  s.items[n] = {n, 0, kNoData};  // a profile point without data is no level
  Curve map_curve, slice_curve;
  ASSERT_EQ(calc_afc_info(&m, 1049, 1000, &map_curve.a), 0);
  ASSERT_EQ(calc_afc_info_slice(&s, 1049, 1000, &slice_curve.a), 0);
  // The profile's centred bins (bin k = floor(d / 50 * 49 + 0.5)) leave the top bin empty and
  // put two levels into bin 25: another curve, the same construction.
  struct Want {
    const afcInfo* a;
    double top_share, rk, rpk, rvk, mr1, mr2, a1, a2, rpk_threshold, rvk_threshold;
  } wants[] = {{&map_curve.a, 200.0 / n, 32.221321464172, 9.06056998700108, 8.71811081974683, 2.55227330978229,
                96.3162917923517, 0.466973439644477, 0.648510613795918, 1041, 1009},
               {&slice_curve.a, 0, 29.2116728431163, 9.90715998752734, 9.88116716935639, 2.79074929226122,
                95.8248589425255, 0.568996052280943, 0.84902143155449, 1039, 1010}};
  for (const Want& w : wants) {
    const afcInfo* a = w.a;
    SCOPED_TRACE(a == &map_curve.a ? "map" : "profile");
    EXPECT_EQ(a->npoints, 51);
    EXPECT_NEAR(a->curve.items[1].x, w.top_share, 1e-5) << "the top bin's share";
    EXPECT_EQ(a->curve.items[1].y, -1);
    EXPECT_NEAR(a->curve.items[50].x, 100, 1e-4);
    EXPECT_EQ(a->curve.items[50].y, -50);
    EXPECT_NEAR(a->rk, w.rk, 2e-5);
    EXPECT_NEAR(a->rpk, w.rpk, 2e-5);
    EXPECT_NEAR(a->rvk, w.rvk, 2e-5);
    EXPECT_NEAR(a->mr1, w.mr1, 2e-6);
    EXPECT_NEAR(a->mr2, w.mr2, 2e-5);
    EXPECT_NEAR(a->a1, w.a1, 2e-6);
    EXPECT_NEAR(a->a2, w.a2, 2e-6);
    EXPECT_EQ(a->rpk_threshold, w.rpk_threshold) << "1000 + trunc(line level at 0 % + 0.5)";
    EXPECT_EQ(a->rvk_threshold, w.rvk_threshold);
    EXPECT_EQ(a->rk_midpoint, (w.rpk_threshold + w.rvk_threshold) / 2);
  }
  EXPECT_EQ(map_curve.a.peak_volume, 72) << "two values at each of 1042 .. 1049 above 1041";
  EXPECT_EQ(map_curve.a.valley_volume, 135) << "three at each of 1000 .. 1008 below 1009";
  // A profile without data has no valid values at all, which is not an empty range.
  for (int32_t i = 0; i <= n; ++i) s.items[i].z = kNoData;
  Curve none;
  EXPECT_EQ(calc_afc_info_slice(&s, 1049, 1000, &none.a), ERR_ALL_BAD_DATA);
  EXPECT_EQ(none.a.npoints, 0);
  dm_free_slice(&s);
  // No value within the range asked: an empty histogram, and the record is emptied.
  Map outside(W(0, 0, 10, 10));
  outside.fill(5000);
  Curve c;
  EXPECT_EQ(calc_afc_info(&outside, 100, 0, &c.a), ERR_CANT_CALCULATE);
  EXPECT_EQ(c.a.npoints, 0);
  EXPECT_EQ(c.a.rk, HUGE_VAL);
}

TEST(MaterialRatio, FlatCurvesNarrowRangesAndFewLevels) {
  // Evenly spread values: a straight curve, Mr1 0, no parameters but success.
  Map even(W(0, 0, 100, 50));
  for (int i = 0; i < 5000; ++i) even.r.matrix[i] = i / 10;
  Curve c;
  ASSERT_EQ(calc_afc_info_auto(&even, &c.a), 0);
  EXPECT_EQ(c.a.npoints, 501) << "500 levels: 500 bins";
  EXPECT_EQ(c.a.rk, HUGE_VAL);
  EXPECT_EQ(c.a.mr1, HUGE_VAL);
  // Two levels only: not enough, and the record is emptied.
  Map two(W(0, 0, 10, 10));
  for (int i = 0; i < 100; ++i) two.r.matrix[i] = i % 2;
  Curve d;
  EXPECT_EQ(calc_afc_info_auto(&two, &d.a), ERR_NOT_ENOUGH_DATA);
  EXPECT_EQ(d.a.npoints, 0);
  EXPECT_EQ(d.a.rvk, HUGE_VAL);
}

TEST(MaterialRatio, AreaUnderACurve) {
  const flt_pnt2 pts[4] = {{0, 10}, {20, 6}, {60, 2}, {100, 0}};
  flt_pnt2_ary c{4, 4, const_cast<flt_pnt2*>(pts)};
  double area = -1;
  ASSERT_EQ(afc_area_between_f(&c, 4, 0, 100, &area), 0);
  EXPECT_DOUBLE_EQ(area, 160 + 160 + 40);
  ASSERT_EQ(afc_area_between_f(&c, 4, 10, 80, &area), 0);
  EXPECT_DOUBLE_EQ(area, (8 + 6) / 2.0 * 10 + 160 + (2 + 1) / 2.0 * 20);
  ASSERT_EQ(afc_area_between_f(&c, 4, 30, 30, &area), 0);
  EXPECT_EQ(area, 0);
  EXPECT_EQ(afc_area_between_f(&c, 4, -1, 50, &area), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(afc_area_between_f(&c, 4, 50, 101, &area), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(afc_area_between_f(&c, 4, 60, 50, &area), ERR_PARAM_OUT_OF_RANGE);
}

TEST(MaterialRatio, TheCoreSecantsLimitsAndTheLevelCrossings) {
  // A secant spans at least 40 %: the one of exactly 40 % counts, and of two equally flat the
  // first stays. Worked out: the secant 0..1 (gradient 1, tied with 1..3), line 100 - x.
  // A secant starts below 60 %: the flatter one from 60 % is not taken; the line is the least
  // squares one through (45, 50), (60, 45), (100, 44) (numpy.polyfit).
  // A curve that ends short of 100 %: the line's level is still taken at 100 %, its point placed
  // at the last ratio (numpy.polyfit through (45, 50), (60, 45), (90, 44)).
  struct Case {
    std::vector<dbl_pnt2> curve;
    double s0x, s1x, l0, l100, last = 100;
  } cases[] = {
      {{{0, 100}, {40, 60}, {50, 59}, {100, 0}}, 0, 40, 100, 0},
      {{{0, 100}, {45, 50}, {60, 45}, {100, 44}}, 45, 100, 52.60309278350515, 43.42783505154638},
      {{{0, 100}, {45, 50}, {60, 45}, {90, 44}}, 45, 90, 54.07142857142856, 42.166666666666686, 90},
      // Heights of millions: every secant is steeper than a thousand per percent.
      {{{0, 1e6}, {40, 9e5}, {100, 0}}, 0, 40, 1e6, 7.5e5},
  };
  for (const Case& c : cases) {
    dbl_pnt2 s0{}, s1{}, l0{}, l100{};
    ASSERT_EQ(afc_core_line(c.curve.data(), int32_t(c.curve.size()), &s0, &s1, &l0, &l100), 0);
    EXPECT_EQ(s0.x, c.s0x);
    EXPECT_EQ(s1.x, c.s1x);
    EXPECT_NEAR(l0.y, c.l0, 1e-9) << c.s0x;
    EXPECT_NEAR(l100.y, c.l100, 1e-9) << c.s0x;
    EXPECT_EQ(l100.x, c.last);
  }
  {
    const dbl_pnt2 flat[3] = {{0, 10}, {40, 10}, {100, 10}};
    dbl_pnt2 s0{}, s1{}, l0{}, l100{};
    EXPECT_EQ(afc_core_line(flat, 3, &s0, &s1, &l0, &l100), ERR_NOT_ENOUGH_DATA) << "a level core line";
  }
  // Where the curve {0, 10} {20, 6} {60, 2} {100, 0} falls to a level.
  const std::vector<dbl_pnt2> c = {{0, 10}, {20, 6}, {60, 2}, {100, 0}};
  struct Level {
    double level, ratio;
  } levels[] = {{11, 0}, {10, 0}, {9, 5}, {6, 20}, {4, 40}, {0, 100}, {-1, 0}};
  for (const Level& l : levels) {
    double r = -1;
    ASSERT_EQ(afc_ratio_at_level(c.data(), 4, l.level, &r), 0);
    EXPECT_DOUBLE_EQ(r, l.ratio) << l.level;
  }
}

TEST(MaterialRatio, BinsFollowTheRangeUpToThePointsAsked) {
  // Evenly spread values over R levels with 11 points asked: B = min(10, R), npoints B + 1; three
  // levels are the fewest accepted.
  struct Case {
    int32_t levels, npoints, err;
  } cases[] = {{9, 10, 0}, {10, 11, 0}, {11, 11, 0}, {3, 4, 0}, {2, 0, ERR_NOT_ENOUGH_DATA}};
  for (const Case& k : cases) {
    Map m(W(0, 0, 30, 11));
    for (int i = 0; i < 330; ++i) m.r.matrix[i] = i % k.levels;
    Curve c;
    c.a.npoints = 11;
    EXPECT_EQ(calc_afc_info_auto(&m, &c.a), k.err) << k.levels;
    EXPECT_EQ(c.a.npoints, k.npoints) << k.levels;
  }
}

TEST(MapCurveOps, RootsAbsoluteValuesNoiseAndSplines) {
  Map m(W(0, 0, 3, 2));
  const int32_t in[6] = {-4, 2, 3, 10, kNoData, 0};
  for (int i = 0; i < 6; ++i) m.r.matrix[i] = in[i];
  mt_sqrt(&m);
  const int32_t roots[6] = {0, 1, 2, 3, kNoData, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(m.r.matrix[i], roots[i]) << i;
  for (int i = 0; i < 6; ++i) m.r.matrix[i] = in[i];
  mt_abs(&m);
  EXPECT_EQ(m.r.matrix[0], 4);
  EXPECT_EQ(m.r.matrix[4], kNoData);
  for (int i = 0; i < 6; ++i) m.r.matrix[i] = in[i];
  mt_add_uniform_noise(&m, 7, 0);
  mt_add_gauss_noise(&m, 7, 0);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(m.r.matrix[i], in[i]) << "amplitude 0 leaves the map";
  Map big(W(0, 0, 100, 100));
  big.fill(1000);
  mt_add_uniform_noise(&big, 3, 100);
  int lo = 1 << 30, hi = -lo;
  for (int32_t v : big.values()) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_GE(lo, 950);
  EXPECT_LE(hi, 1050);
  EXPECT_GT(hi - lo, 90);
  // Bell-shaped noise of amplitude 600 draws 0 .. 300 and is then lowered by the middle of what
  // it drew: centred on the map's value, within +-150 of it.
  big.fill(1000);
  mt_add_gauss_noise(&big, 3, 600);
  double sum = 0;
  lo = 1 << 30, hi = -lo;
  for (int32_t v : big.values()) {
    sum += v;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_NEAR(sum / 10000, 1000, 10);
  EXPECT_GE(lo, 850);
  EXPECT_LE(hi, 1150);

  // Natural spline: two points give a straight line; on sin it interpolates closely, and the
  // value at a knot is the knot's.
  const double x2[2] = {0, 2}, y2v[2] = {1, 5};
  double d2[2], v;
  ASSERT_EQ(u_spline_natural(x2, y2v, 2, d2), 0);
  EXPECT_EQ(d2[0], 0);
  EXPECT_EQ(d2[1], 0);
  ASSERT_EQ(u_spline_eval(x2, y2v, d2, 2, 0.5, &v), 0);
  EXPECT_DOUBLE_EQ(v, 2);
  ASSERT_EQ(u_spline_eval(x2, y2v, d2, 2, 3, &v), 0);
  EXPECT_DOUBLE_EQ(v, 7) << "extrapolates with the end interval";
  std::vector<double> xs(21), ys(21), dd(21);
  for (int i = 0; i <= 20; ++i) {
    xs[i] = i * 0.3;
    ys[i] = std::sin(xs[i]);
  }
  ASSERT_EQ(u_spline_natural(xs.data(), ys.data(), 21, dd.data()), 0);
  ASSERT_EQ(u_spline_eval(xs.data(), ys.data(), dd.data(), 21, 2.05, &v), 0);
  EXPECT_NEAR(v, std::sin(2.05), 1e-3);
  ASSERT_EQ(u_spline_eval(xs.data(), ys.data(), dd.data(), 21, 0.9, &v), 0);
  EXPECT_NEAR(v, ys[3], 1e-15);
  EXPECT_EQ(u_spline_natural(xs.data(), ys.data(), 1, dd.data()), ERR_NOT_ENOUGH_DATA);
  const double same[3] = {1, 1, 1};
  EXPECT_EQ(u_spline_eval(same, ys.data(), dd.data(), 3, 1, &v), 1);

  // Uneven knots against scipy's CubicSpline(bc_type='natural'): its second derivatives at the
  // knots, and its values inside and beyond both ends.
  const double kx[6] = {0, 0.5, 1.7, 2.0, 3.6, 4.1}, ky[6] = {1.0, -0.5, 2.25, 0.75, 3.0, -1.0};
  const double scipy_d2[6] = {0, 17.730364138130629, -23.777698391370102, 21.022194027845252, -21.445954867750583, 0};
  double kd[6];
  ASSERT_EQ(u_spline_natural(kx, ky, 6, kd), 0);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(kd[i], scipy_d2[i], 1e-12) << i;
  const struct {
    double x, y;
  } at[] = {{1.1, 1.4192600827915542}, {3.0, 2.7506659871807484}, {-0.4, 2.4127643696575687}, {4.5, -4.4573514584130116}};
  for (const auto& a : at) {
    ASSERT_EQ(u_spline_eval(kx, ky, kd, 6, a.x, &v), 0);
    EXPECT_NEAR(v, a.y, 1e-12) << a.x;
  }
}

}  // namespace

}  // namespace material_ratio_test
