// Box extremes, phase change on reflection, fit-record helpers and the region and correlation map
// functions.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "analysis/box_extremes.h"
#include "analysis/phase_change.h"
#include "analysis/region_map_functions.h"
#include "analysis/surf_info_helpers.h"
#include "core/errors.h"
#include "core/test_maps.h"

namespace map_functions_test {

namespace {

bool same(const windowInfo& a, const windowInfo& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST(BoxExtremes, FirstHighestAndLowestInVisitingOrder) {
  const int32_t N = kNoData;
  // 1 x 1 boxes: the first highest and the first lowest point row by row.
  DataMap m(W(10, 20, 4, 3), std::vector<int32_t>{5, 9, 1, 9, N, 1, 7, 3, 9, 0, 0, N});
  windowInfo hi{}, lo{};
  ASSERT_EQ(mt_box_extremes(m.p(), nullptr, 1, 1, 1, &hi, &lo), 0);
  EXPECT_TRUE(same(hi, W(11, 20, 1, 1)));
  EXPECT_TRUE(same(lo, W(11, 22, 1, 1)));
  // Truncated means tie: 2 x 1 boxes with means 2.5, 2 and 2.5 all count as 2.
  DataMap t(W(0, 0, 4, 1), std::vector<int32_t>{3, 2, 2, 3});  // boxes: 2.5, 2, 2.5 -> 2, 2, 2
  ASSERT_EQ(mt_box_extremes(t.p(), nullptr, 2, 1, 1, &hi, &lo), 0);
  EXPECT_TRUE(same(hi, W(0, 0, 2, 1)));
  EXPECT_TRUE(same(lo, W(0, 0, 2, 1)));
  // A box of the window's own size.
  const windowInfo w = W(11, 21, 3, 2);
  ASSERT_EQ(mt_box_extremes(m.p(), &w, 3, 2, 4, &hi, &lo), 0);
  EXPECT_TRUE(same(hi, w));
  EXPECT_TRUE(same(lo, w));
  // Minimum counts: boxes with too few points never qualify, and 0 still needs one point.
  DataMap holes(W(0, 0, 3, 3), std::vector<int32_t>{N, N, N, N, 4, N, N, N, N});
  EXPECT_EQ(mt_box_extremes(holes.p(), nullptr, 2, 2, 2, &hi, &lo), ERR_NOT_ENOUGH_DATA);
  DataMap none(W(0, 0, 3, 3), N);
  EXPECT_EQ(mt_box_extremes(none.p(), nullptr, 1, 1, 0, &hi, &lo), ERR_NOT_ENOUGH_DATA);
  // Sliding sums over rows and columns against the brute-force means.
  std::vector<int32_t> v(15 * 11);
  for (size_t i = 0; i < v.size(); ++i) v[i] = i % 13 == 0 ? N : int32_t((i * 7919) % 211) - 100;
  DataMap big(W(0, 0, 15, 11), v);
  ASSERT_EQ(mt_box_extremes(big.p(), nullptr, 4, 3, 10, &hi, &lo), 0);
  int64_t best_hi = INT64_MIN, best_lo = INT64_MAX;
  windowInfo bh{}, bl{};
  for (int j = 0; j + 3 <= 11; ++j)
    for (int k = 0; k + 4 <= 15; ++k) {
      int64_t s = 0, n = 0;
      for (int r = j; r < j + 3; ++r)
        for (int c = k; c < k + 4; ++c)
          if (dm_valid(v[r * 15 + c])) s += v[r * 15 + c], ++n;
      if (n < 10) continue;
      if (s / n > best_hi) best_hi = s / n, bh = W(k, j, 4, 3);
      if (s / n < best_lo) best_lo = s / n, bl = W(k, j, 4, 3);
    }
  EXPECT_TRUE(same(hi, bh));
  EXPECT_TRUE(same(lo, bl));
}

TEST(BoxExtremes, ImproperWindows) {
  DataMap m(W(0, 0, 6, 6), 1);
  const windowInfo w = W(1, 1, 4, 4), outside = W(4, 4, 4, 4);
  windowInfo hi = W(9, 9, 9, 9);
  EXPECT_EQ(mt_box_extremes(m.p(), &w, 5, 1, 1, &hi, nullptr), ERR_IMPROPER_WINDOW);
  EXPECT_EQ(mt_box_extremes(m.p(), &outside, 1, 1, 1, &hi, nullptr), ERR_IMPROPER_WINDOW);
  EXPECT_TRUE(same(hi, W(9, 9, 9, 9)));
}

TEST(PhaseChange, NormalIncidence) {
  EXPECT_EQ(pcor_normal(5e-7, -5e-7), 0);
  // An index within 1e-6 of 0 counts as 0; just beyond it, a k of 0 over a negative x is a half turn.
  EXPECT_EQ(pcor_normal(1e-6, 0), 0);
  EXPECT_DOUBLE_EQ(pcor_normal(1.1e-6, 0), std::numbers::pi);
  EXPECT_DOUBLE_EQ(pcor_normal(0, 1.1e-6), std::atan2(2.2e-6, 1.1e-6 * 1.1e-6 - 1));
  EXPECT_EQ(pcor_normal(1, 0), 0);
  EXPECT_EQ(pcor_normal(1.5, 0), 0);
  EXPECT_DOUBLE_EQ(pcor_normal(0.5, 0), std::numbers::pi);
  // Aluminium-like metal: atan2(2k, n^2 + k^2 - 1).
  EXPECT_DOUBLE_EQ(pcor_normal(1.2, 7.26), std::atan2(2 * 7.26, 1.44 + 7.26 * 7.26 - 1));
}

TEST(PhaseChange, ObliqueIncidence) {
  const double na = 1.0002714, n = 1.2, k = 7.26;
  double s = 0, p = 0;
  const double mean = pcor_oblique(n, k, 0, &s, &p);
  // At normal incidence both phases equal atan(2 na n k / (n^2 (1 + k^2) - na^2)).
  const double want = std::atan(2 * na * n * k / (n * n * (1 + k * k) - na * na)) * 57.2957795131;
  EXPECT_NEAR(s, want, 1e-9);
  EXPECT_NEAR(p, want, 1e-9);
  EXPECT_NEAR(mean, want, 1e-9);
  // It differs from the normal-incidence function, which takes its arguments otherwise.
  EXPECT_GT(std::fabs(mean - pcor_normal(n, k) * 57.2957795131), 1.0);
  // Null outputs: nothing written, the average still returned; phases within (-90, 90).
  const double at30 = pcor_oblique(n, k, 30, nullptr, nullptr);
  EXPECT_EQ(pcor_oblique(n, k, 30, &s, &p), at30);
  EXPECT_NEAR(at30, (s + p) / 2, 1e-12);
  EXPECT_LT(std::fabs(s), 90);
  EXPECT_LT(std::fabs(p), 90);
  EXPECT_FALSE(std::isnan(pcor_oblique(1.5, 0, 10, nullptr, nullptr)));
  // Values from the Fresnel coefficients in complex arithmetic (tools/oblique_phase_reference.py).
  struct Case {
    double angle, s, p, mean;
  } cases[] = {{30, 11.132157729388, 14.852700536717, 12.992429133053},
               {60, 6.420785814812, 25.532877708770, 15.976831761791}};
  for (const Case& c : cases) {
    EXPECT_NEAR(pcor_oblique(n, k, c.angle, &s, &p), c.mean, 1e-9) << c.angle;
    EXPECT_NEAR(s, c.s, 1e-9) << c.angle;
    EXPECT_NEAR(p, c.p, 1e-9) << c.angle;
  }
}

TEST(SurfInfoHelpers, SplitAndPeak) {
  allSurfInfo all{};
  all.pst_offset = 1;
  all.pln_offset = 2, all.pln_x_coef = 3, all.pln_y_coef = 4, all.pln_rms = 5;
  all.sph_offset = 6, all.sph_x_coef = 7, all.sph_y_coef = 8, all.sph_x2y2_coef = -0.5, all.sph_rms = 9;
  all.cyl_offset = 10, all.cyl_x_coef = 11, all.cyl_y_coef = 12, all.cyl_xy_coef = 13;
  all.cyl_x2_coef = 14, all.cyl_y2_coef = 15, all.cyl_rms = 16;
  all.center_x = 100, all.center_y = 50, all.npoints = 999;
  surfInfo pst, pln, sph, cyl;
  all_surf_info_split(&all, &pst, &pln, &sph, nullptr);
  all_surf_info_split(&all, nullptr, nullptr, nullptr, &cyl);
  EXPECT_EQ(pst.type, 0);
  EXPECT_EQ(pst.offset, 1);
  EXPECT_EQ(pst.rms, 0);
  EXPECT_EQ(pln.type, 1);
  EXPECT_EQ(pln.y_coef, 4);
  EXPECT_EQ(pln.x2y2_coef, 0);
  EXPECT_EQ(sph.x2y2_coef, -0.5);
  EXPECT_EQ(sph.xy_coef, 0);
  EXPECT_EQ(cyl.type, 3);
  EXPECT_EQ(cyl.x2y2_coef, 0);
  EXPECT_EQ(cyl.y2_coef, 15);
  EXPECT_EQ(cyl.rms, 16);
  EXPECT_EQ(cyl.center_x, 100);
  EXPECT_EQ(cyl.npoints, 999);

  double x = 1, y = 1, z = 1;
  EXPECT_EQ(fi_peakval(&pln, &x, &y, &z), ERR_INVALID_PARAM);
  EXPECT_EQ(x + y + z, 0);
  // Sphere 6 + 7x + 8y - 0.5 (x^2 + y^2): top at (7, 8) from the centre, height 6 + 24.5 + 32.
  ASSERT_EQ(fi_peakval(&sph, &x, &y, &z), 0);
  EXPECT_DOUBLE_EQ(x, 107);
  EXPECT_DOUBLE_EQ(y, 58);
  EXPECT_DOUBLE_EQ(z, 6 + 24.5 + 32);
  sph.x2y2_coef = 0.1;
  EXPECT_EQ(fi_peakval(&sph, &x, &y, &z), ERR_COEF_OUT_OF_RANGE);
  // Cylinder: an elliptic cap has a top where the gradient vanishes; a saddle or x2 > 0 has none.
  surfInfo cap{};
  cap.type = 3, cap.offset = 1, cap.x_coef = 2, cap.y_coef = -3, cap.x2_coef = -1, cap.y2_coef = -2,
  cap.xy_coef = 0.5;
  ASSERT_EQ(fi_peakval(&cap, &x, &y, &z), 0);
  const double xv = x, yv = y;
  EXPECT_NEAR(2 + 0.5 * yv + 2 * -1 * xv, 0, 1e-12);
  EXPECT_NEAR(-3 + 0.5 * xv + 2 * -2 * yv, 0, 1e-12);
  cap.xy_coef = 4;  // 4 a g - b^2 = 8 - 16 < 0
  EXPECT_EQ(fi_peakval(&cap, &x, &y, &z), ERR_COEF_OUT_OF_RANGE);
  cap.xy_coef = 0, cap.x2_coef = 1;
  EXPECT_EQ(fi_peakval(&cap, &x, &y, &z), ERR_COEF_OUT_OF_RANGE);
  // On the edges of the two tests: a flat sphere term, a determinant of 0 with x2 <= 0, and x2 of
  // 0, all pass (and have no finite top); x2 just above 0 does not.
  struct Edge {
    const char* what;
    int type;
    double x2y2, x2, xy, y2;
    int result;
  } const edges[] = {{"sphere term 0", 2, 0, 0, 0, 0, 0},
                     {"sphere term just above 0", 2, 1e-12, 0, 0, 0, ERR_COEF_OUT_OF_RANGE},
                     {"determinant 0", 3, 0, -1, 2, -1, 0},
                     {"determinant just below 0", 3, 0, -1, 2.000001, -1, ERR_COEF_OUT_OF_RANGE},
                     {"x2 of 0", 3, 0, 0, 0, -1, 0},
                     {"x2 just above 0", 3, 0, 1e-12, 0, 1, ERR_COEF_OUT_OF_RANGE}};
  for (const Edge& e : edges) {
    surfInfo f{};
    f.type = e.type, f.offset = 1, f.x_coef = 2, f.y_coef = 3;
    f.x2y2_coef = e.x2y2, f.x2_coef = e.x2, f.xy_coef = e.xy, f.y2_coef = e.y2;
    EXPECT_EQ(fi_peakval(&f, &x, &y, &z), e.result) << e.what;
    if (e.result == 0) {
      EXPECT_FALSE(std::isfinite(x) && std::isfinite(y) && std::isfinite(z)) << e.what;
    }
  }
}

TEST(SurfInfoHelpers, AxisAngleAndTurnedAxes) {
  surfInfo c{};
  c.type = 3, c.x2_coef = 2, c.y2_coef = 2;
  double a = 1;
  ASSERT_EQ(fi_cyl_axis_angle(&c, &a), 0);
  EXPECT_DOUBLE_EQ(a, std::numbers::pi / 4);
  // Otherwise half the arc tangent of xy over x2 - y2, of either sign.
  struct Angle {
    double x2, y2, xy, want;
  } const angles[] = {{3, 1, 2, std::numbers::pi / 8}, {1, 3, 2, -std::numbers::pi / 8}, {2, 2, 0, std::numbers::pi / 4},
                      {1, 2, 0, 0}};
  for (const Angle& g : angles) {
    c.x2_coef = g.x2, c.y2_coef = g.y2, c.xy_coef = g.xy;
    ASSERT_EQ(fi_cyl_axis_angle(&c, &a), 0);
    EXPECT_NEAR(a, g.want, 1e-15) << g.x2 << " " << g.y2 << " " << g.xy;
  }
  c.type = 2;
  EXPECT_EQ(fi_cyl_axis_angle(&c, &a), ERR_INVALID_PARAM);
  EXPECT_EQ(a, 0);

  // Turning the axes describes the same surface: z at new coordinates (u, v) equals z at the old
  // ones (u cos t - v sin t, u sin t + v cos t).
  surfInfo f{};
  f.type = 3, f.offset = 3, f.x_coef = 1.5, f.y_coef = -2, f.xy_coef = 0.7, f.x2_coef = -0.3, f.y2_coef = 0.9;
  const surfInfo orig = f;
  const double t = 0.6;
  ASSERT_EQ(fi_rotate_surf_info(&f, t), 0);
  auto z = [](const surfInfo& s, double x, double y) {
    return s.offset + s.x_coef * x + s.y_coef * y + s.xy_coef * x * y + s.x2_coef * x * x + s.y2_coef * y * y;
  };
  for (double u : {-3.0, 0.5, 2.0})
    for (double v : {-1.0, 4.0})
      EXPECT_NEAR(z(f, u, v), z(orig, u * std::cos(t) - v * std::sin(t), u * std::sin(t) + v * std::cos(t)), 1e-9);
  ASSERT_EQ(fi_rotate_surf_info(&f, -t), 0);
  EXPECT_NEAR(f.x2_coef, orig.x2_coef, 1e-12);
  EXPECT_NEAR(f.xy_coef, orig.xy_coef, 1e-12);
  EXPECT_NEAR(f.y_coef, orig.y_coef, 1e-12);
  surfInfo p{};
  p.type = 0, p.x_coef = 5;
  EXPECT_EQ(fi_rotate_surf_info(&p, 1.0), ERR_INVALID_PARAM);
  EXPECT_EQ(p.x_coef, 5);
  p.type = 4;
  EXPECT_EQ(fi_rotate_surf_info(&p, 1.0), ERR_INVALID_PARAM);
  EXPECT_EQ(p.x_coef, 5);
  // A plane keeps its offset and turns its tilt.
  surfInfo q{};
  q.type = 1, q.offset = 7, q.x_coef = 1, q.y_coef = 0;
  ASSERT_EQ(fi_rotate_surf_info(&q, std::numbers::pi / 2), 0);
  EXPECT_NEAR(q.x_coef, 0, 1e-15);
  EXPECT_NEAR(q.y_coef, -1, 1e-15);
  EXPECT_EQ(q.offset, 7);
  surfInfo s{};
  s.type = 2, s.x_coef = 1, s.x2y2_coef = 0.25, s.x2_coef = 9;
  ASSERT_EQ(fi_rotate_surf_info(&s, std::numbers::pi / 2), 0);
  EXPECT_NEAR(s.y_coef, -1, 1e-12);
  EXPECT_EQ(s.x2y2_coef, 0.25);
  EXPECT_EQ(s.x2_coef, 9);  // a sphere's record changes only in its tilt terms

  allSurfInfo all{};
  all.cyl_x2_coef = orig.x2_coef, all.cyl_y2_coef = orig.y2_coef, all.cyl_xy_coef = orig.xy_coef;
  all.cyl_x_coef = orig.x_coef, all.cyl_y_coef = orig.y_coef, all.sph_x2y2_coef = 3;
  fi_rotate_all_surf_info(&all, t);
  surfInfo again = orig;
  ASSERT_EQ(fi_rotate_surf_info(&again, t), 0);
  EXPECT_DOUBLE_EQ(all.cyl_x2_coef, again.x2_coef);
  EXPECT_DOUBLE_EQ(all.cyl_xy_coef, again.xy_coef);
  EXPECT_DOUBLE_EQ(all.cyl_x_coef, again.x_coef);
  EXPECT_EQ(all.sph_x2y2_coef, 3);
}

TEST(RegionMapFunctions, LinearDependence) {
  std::vector<int32_t> av(20), bv(20);
  for (int i = 0; i < 20; ++i) bv[i] = 100 + 13 * i, av[i] = 3 * bv[i] - 50;
  av[4] = kNoData;
  DataMap a(W(0, 0, 5, 4), av), b(W(0, 0, 5, 4), bv);
  ASSERT_EQ(mt_remove_linear_dependence(a.p(), b.p()), 0);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(a.buf[i], i == 4 ? kNoData : 0) << i;
  DataMap flat(W(0, 0, 5, 4), 9);
  DataMap a2(W(0, 0, 5, 4), av);
  EXPECT_EQ(mt_remove_linear_dependence(a2.p(), flat.p()), ERR_NOT_ENOUGH_DATA);
  EXPECT_EQ(a2.buf, av);
  DataMap apart(W(50, 50, 5, 4), bv);
  EXPECT_EQ(mt_remove_linear_dependence(a2.p(), apart.p()), ERR_WINDOWS_DISJOINT);
  EXPECT_EQ(a2.buf, av);
  // A fit of exactly +-0.5 everywhere (slope 0) is rounded away from zero before it is taken off.
  DataMap x(W(0, 0, 4, 1), std::vector<int32_t>{0, 1, 2, 3});
  for (const auto& [values, want] : {std::pair{std::vector<int32_t>{1, 0, 0, 1}, std::vector<int32_t>{0, -1, -1, 0}},
                                     std::pair{std::vector<int32_t>{-1, 0, 0, -1}, std::vector<int32_t>{0, 1, 1, 0}}}) {
    DataMap y(W(0, 0, 4, 1), values);
    ASSERT_EQ(mt_remove_linear_dependence(y.p(), x.p()), 0);
    EXPECT_EQ(y.buf, want);
  }
}

TEST(RegionMapFunctions, BandStats) {
  // Region 3 holds a 6-wide, 10-high block whose value is 10 * row; the bands are rows 0-2, 3-5
  // and 6-8 of it, row 9 in none.
  DataMap s(W(0, 0, 10, 14), 0);
  ShortMap r(W(0, 0, 10, 14), int16_t(0));
  for (int y = 2; y < 12; ++y)
    for (int x = 3; x < 9; ++x) s.buf[y * 10 + x] = 10 * (y - 2), r.buf[y * 10 + x] = 3;
  DataMap o(W(0, 0, 10, 14), 0);
  const int16_t ids[] = {5, 3};
  double mean, b1, b2, b3, extent;
  surfInfo plane;
  ASSERT_EQ(mt_region_band_stats(s.p(), o.p(), r.p(), ids, 2, 1, 1, &mean, &b1, &b2, &b3, &extent, &plane), 0);
  EXPECT_DOUBLE_EQ(mean, 45);
  EXPECT_DOUBLE_EQ(b1, 10);
  EXPECT_DOUBLE_EQ(b2, 40);
  EXPECT_DOUBLE_EQ(b3, 70);
  EXPECT_DOUBLE_EQ(extent, 6);
  EXPECT_NEAR(plane.y_coef, 10, 1e-9);
  EXPECT_NEAR(plane.x_coef, 0, 1e-9);
  EXPECT_EQ(o.buf[0], kNoData);
  EXPECT_EQ(o.buf[2 * 10 + 3], 0);
  ASSERT_EQ(mt_region_band_stats(s.p(), o.p(), r.p(), ids, 2, 1, 0, nullptr, &b1, nullptr, nullptr, &extent,
                                 nullptr),
            0);
  EXPECT_DOUBLE_EQ(b1, 45);  // first two columns
  EXPECT_DOUBLE_EQ(extent, 10);
  // The match mode is passed on: id 1 matches region 3 by any bit, not by equality.
  const int16_t anyBit[] = {1};
  ASSERT_EQ(mt_region_band_stats(s.p(), o.p(), r.p(), anyBit, 1, 3, 1, &mean, nullptr, nullptr, nullptr, nullptr,
                                 nullptr),
            0);
  EXPECT_DOUBLE_EQ(mean, 45);
  EXPECT_EQ(mt_region_band_stats(s.p(), o.p(), r.p(), anyBit, 1, 1, 1, &mean, nullptr, nullptr, nullptr, nullptr,
                                 nullptr),
            ERR_ALL_BAD_DATA);
  // Values that tell the bands apart: 10 x column across (column bands 0-1, 2-3, 4-5), and the
  // square of the row down, whose least-squares slope over rows 6-8 (36, 49, 64) is 14.
  DataMap across(W(0, 0, 10, 14), 0), down(W(0, 0, 10, 14), 0);
  for (int y = 2; y < 12; ++y)
    for (int x = 3; x < 9; ++x) across.buf[y * 10 + x] = 10 * (x - 3), down.buf[y * 10 + x] = (y - 2) * (y - 2);
  ASSERT_EQ(mt_region_band_stats(across.p(), o.p(), r.p(), ids, 2, 1, 0, nullptr, &b1, &b2, &b3, nullptr, nullptr), 0);
  EXPECT_DOUBLE_EQ(b1, 5);
  EXPECT_DOUBLE_EQ(b2, 25);
  EXPECT_DOUBLE_EQ(b3, 45);
  ASSERT_EQ(mt_region_band_stats(down.p(), o.p(), r.p(), ids, 2, 1, 1, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 &plane),
            0);
  EXPECT_NEAR(plane.y_coef, 14, 1e-9);
  const int16_t missing[] = {4};
  EXPECT_EQ(mt_region_band_stats(s.p(), o.p(), r.p(), missing, 1, 1, 1, &mean, nullptr, nullptr, nullptr, nullptr,
                                 nullptr),
            ERR_ALL_BAD_DATA);
}

}  // namespace

}  // namespace map_functions_test
