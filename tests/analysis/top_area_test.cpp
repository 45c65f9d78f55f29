// The top area of a dome: the quadratic-fit and the edge-following methods on the analytic
// paraboloid z = 1000 - (x - 50)^2 - 2 (y - 40)^2 cut 100 below its peak (the ellipse
// (x - 50)^2 + 2 (y - 40)^2 <= 100), and the radial fit of a cone against numpy.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "analysis/slider/top_area.h"
#include "analysis/texture/fits/radial_fit.h"
#include "core/errors.h"
#include "slider_reference.h"
#include "test_maps.h"

namespace top_area_test {

namespace {

windowInfo W(int x, int y, int w, int h) { return windowInfo{int16_t(x), int16_t(y), int16_t(w), int16_t(h)}; }

// The paraboloid in map coordinates over a window that does not start at 0.
struct Dome : Map {
  explicit Dome(double sign = 1) : Map(W(5, 3, 90, 75)) {
    for (int r = 0; r < 75; ++r)
      for (int c = 0; c < 90; ++c) {
        const double x = c + 5, y = r + 3;
        at(r, c) = int32_t(sign * (1000 - (x - 50) * (x - 50) - 2 * (y - 40) * (y - 40)));
      }
  }
};

struct Outputs {
  double meanX = 0, meanY = 0, sizeX = 0, sizeY = 0, area = 0, peak = 0, peakX = 0, peakY = 0;
  topAreaOut all() { return {&meanX, &meanY, &sizeX, &sizeY, &area, &peak, &peakX, &peakY}; }
};

// The mean chord of the ellipse over the lines a .. b every 0.1, half-width at offset d: f(d).
template <class F>
double mean_chord(double a, double b, F half) {
  double s = 0;
  int n = 0;
  for (int i = 0; a + i * 0.1 <= b + 1e-9; ++i, ++n) s += 2 * half(a + i * 0.1);
  return s / n;
}

TEST(TopArea, ParaboloidFitGivesTheAnalyticCap) {
  Dome d;
  Outputs o;
  ASSERT_EQ(fi_top_area_fit(&d.m, 50, 40, 6, 10, 100, o.all()), 0);
  EXPECT_NEAR(o.peak, 1000, 1e-6);
  EXPECT_NEAR(o.peakX, 50, 1e-6);
  EXPECT_NEAR(o.peakY, 40, 1e-6);
  EXPECT_NEAR(o.sizeX, 20, 1e-6);
  EXPECT_NEAR(o.sizeY, 2 * std::sqrt(50.0), 1e-6);
  EXPECT_NEAR(o.area, M_PI * 10 * std::sqrt(50.0), 0.1);
  // Along x on the rows 35 .. 45, along y on the columns 47 .. 53.
  EXPECT_NEAR(o.meanX, mean_chord(35, 45, [](double y) { return std::sqrt(100 - 2 * (y - 40) * (y - 40)); }), 1e-6);
  EXPECT_NEAR(o.meanY, mean_chord(47, 53, [](double x) { return std::sqrt((100 - (x - 50) * (x - 50)) / 2); }), 1e-6);

  // The centre found from the data: the lines move, the peak does not.
  Outputs f;
  ASSERT_EQ(fi_top_area_fit(&d.m, -1, -1, 6, 10, 100, f.all()), 0);
  EXPECT_NEAR(f.peakX, 50, 1e-6);
  EXPECT_NEAR(f.sizeX, 20, 1e-6);
  // Lines that miss the cap: no mean size (rather than a division by no lines), no size.
  Outputs miss;
  ASSERT_EQ(fi_top_area_fit(&d.m, 80, 10, 2, 2, 100, miss.all()), 0);
  EXPECT_EQ(miss.meanX, DBL_MAX);
  EXPECT_EQ(miss.meanY, DBL_MAX);
  EXPECT_EQ(miss.sizeX, 0);
  // Only the wanted outputs are written.
  double peak = 0;
  topAreaOut one;
  one.peak = &peak;
  ASSERT_EQ(fi_top_area_fit(&d.m, 50, 40, 6, 10, 100, one), 0);
  EXPECT_NEAR(peak, 1000, 1e-6);
}

TEST(TopArea, Refusals) {
  Dome d, bowl(-1);
  Outputs o;
  struct Case {
    const char* what;
    const datamat* m;
    double rx, ry, depth;
    int err;
  };
  const Case cases[] = {
      {"range x 0.1", &d.m, 0.1, 10, 100, ERR_INVALID_PARAM},
      {"range y 0", &d.m, 6, 0, 100, ERR_INVALID_PARAM},
      {"depth 0", &d.m, 6, 10, 0, ERR_INVALID_PARAM},
      {"a bowl has no top", &bowl.m, 6, 10, 100, ERR_CANT_CALCULATE},
      {"range y 0.1", &d.m, 6, 0.1, 100, ERR_INVALID_PARAM},
      {"depth below 0", &d.m, 6, 10, -1, ERR_INVALID_PARAM},
      {"ranges just above 0.1", &d.m, 0.11, 0.11, 100, 0},
      {"a small depth", &d.m, 6, 10, 1, 0},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(fi_top_area_fit(k.m, 50, 40, k.rx, k.ry, k.depth, o.all()), k.err) << k.what;
    if (k.err == ERR_INVALID_PARAM || k.err == 0) {
      EXPECT_EQ(mt_top_area_edges(k.m, 50, 40, k.rx, k.ry, k.depth, o.all()), k.err) << k.what;
    }
  }
  // A saddle falls along x and rises along y (4 g l - h^2 < 0): no single top either.
  Map saddle(W(5, 3, 90, 75));
  saddle.fill([](int r, int c) {
    const double x = c + 5, y = r + 3;
    return int32_t(1000 - (x - 50) * (x - 50) + 2 * (y - 40) * (y - 40));
  });
  EXPECT_EQ(fi_top_area_fit(&saddle.m, 50, 40, 6, 10, 100, o.all()), ERR_CANT_CALCULATE);
  // The edge method's peak position is -1 until a peak is found.
  o.peakX = o.peakY = 7;
  EXPECT_EQ(mt_top_area_edges(&d.m, 50, 40, 0.1, 10, 100, o.all()), ERR_INVALID_PARAM);
  EXPECT_EQ(o.peakX, -1);
  EXPECT_EQ(o.peakY, -1);
  Map empty(W(0, 0, 10, 10), kNoData);
  EXPECT_NE(mt_top_area_edges(&empty.m, -1, -1, 6, 10, 100, o.all()), 0);
}

TEST(TopArea, EdgesFollowTheSampledSurface) {
  Dome d;
  QuadricCache cache;
  // From the centre in all four directions, within 0.1 pixel of the ellipse.
  const double half_y = std::sqrt(50.0);
  EXPECT_NEAR(mt_level_crossing(&d.m, 50, 40, 0, 900, &cache), 60, 0.1);
  EXPECT_NEAR(mt_level_crossing(&d.m, 50, 40, 2, 900, &cache), 40, 0.1);
  EXPECT_NEAR(mt_level_crossing(&d.m, 50, 40, 1, 900, &cache), 40 + half_y, 0.1);
  EXPECT_NEAR(mt_level_crossing(&d.m, 50, 40, 3, 900, &cache), 40 - half_y, 0.1);
  // A start below the level has no crossing from above; a level under the whole map none at all.
  EXPECT_EQ(mt_level_crossing(&d.m, 70, 40, 0, 900, &cache), FLT_MAX);
  EXPECT_EQ(mt_level_crossing(&d.m, 50, 40, 0, -1e9, &cache), FLT_MAX);

  Outputs o;
  ASSERT_EQ(mt_top_area_edges(&d.m, 50, 40, 6, 10, 100, o.all()), 0);
  EXPECT_EQ(o.peak, 1000);
  EXPECT_EQ(o.peakX, 50);
  EXPECT_EQ(o.peakY, 40);
  EXPECT_NEAR(o.sizeX, 20, 0.2);
  EXPECT_NEAR(o.sizeY, 2 * half_y, 0.2);
  EXPECT_NEAR(o.area, M_PI * 10 * half_y, 2.5);
  EXPECT_NEAR(o.meanX, mean_chord(35, 45, [](double y) { return std::sqrt(100 - 2 * (y - 40) * (y - 40)); }), 0.2);
  auto half_chord_y = [](double x) { return std::sqrt((100 - (x - 50) * (x - 50)) / 2); };
  EXPECT_NEAR(o.meanY, mean_chord(47, 53, half_chord_y), 0.1);
  // Without a centre: the centroid of the valid points, (5 + 44.5, 3 + 37), so the columns 46.5 .. 52.5.
  Outputs c;
  ASSERT_EQ(mt_top_area_edges(&d.m, -1, -1, 6, 10, 100, c.all()), 0);
  EXPECT_NEAR(c.meanY, mean_chord(46.5, 52.5, half_chord_y), 0.1);
  EXPECT_NEAR(c.meanX, o.meanX, 0.1);
  // Columns from 35 start outside the cap (below the level): the first has no lower edge, and no
  // later column is measured.
  Outputs wide;
  ASSERT_EQ(mt_top_area_edges(&d.m, 50, 40, 30, 10, 100, wide.all()), 0);
  EXPECT_EQ(wide.meanY, -1);
  EXPECT_EQ(wide.sizeY, 0);
  EXPECT_NEAR(wide.sizeX, 20, 0.2);

  // The crossing is sought up to 20 pixels past the window: the dome cut at columns 5 .. 57 falls
  // below 856 at column 62, on the local fits at the window's edge.
  Map cut(W(5, 3, 53, 75));
  cut.fill([](int r, int col) {
    const double x = col + 5, y = r + 3;
    return int32_t(1000 - (x - 50) * (x - 50) - 2 * (y - 40) * (y - 40));
  });
  QuadricCache edgeCache;
  EXPECT_NEAR(mt_level_crossing(&cut.m, 50, 40, 0, 856, &edgeCache), 62, 0.1);
}

TEST(TopArea, LocalQuadricGrowsPastMissingData) {
  // A quadratic surface with a 9 x 9 hole: next to the hole the block grows until it holds 8
  // points and still gives the surface; deep inside a hole wider than the largest block, nothing.
  auto z = [](int x, int y) { return 300 + 2 * x - 3 * y + x * y / 4 + x * x; };
  Map m(W(0, 0, 40, 40));
  m.fill([&](int r, int c) { return (r >= 10 && r < 19 && c >= 10 && c < 19) ? kNoData : z(c, r); });
  QuadricCache cache;
  int32_t v = 0;
  mt_local_quadric_value(&m.m, 11.0, 11.0, &cache, &v);
  EXPECT_NEAR(v, 300 + 22 - 33 + 121 / 4.0 + 121, 2);
  Map hole(W(0, 0, 40, 40), kNoData);
  hole.fill([&](int r, int c) { return (r < 2 || c < 2) ? z(c, r) : kNoData; });
  QuadricCache other;
  mt_local_quadric_value(&hole.m, 35.0, 35.0, &other, &v);
  EXPECT_EQ(v, kNoData);
  // Ten blocks at most: at x = 35 (block index 36) the tenth spans columns 26 .. 46, so data up to
  // column 28 is reached (three columns, the fewest the x squared term needs) and data up to 27 is not.
  auto exact = [](int x, int y) { return 300 + 2 * x - 3 * y + x * x; };
  for (auto [lastData, reached] : {std::pair{28, true}, {27, false}}) {
    SCOPED_TRACE(lastData);
    const int lastColumn = lastData;
    Map side(W(0, 0, 60, 60));
    const int last = lastColumn;
    side.fill([&](int r, int c) { return c <= last ? exact(c, r) : kNoData; });
    QuadricCache fresh;
    mt_local_quadric_value(&side.m, 35.0, 30.0, &fresh, &v);
    if (reached) {
      EXPECT_NEAR(v, exact(35, 30), 1);
    } else {
      EXPECT_EQ(v, kNoData);
    }
  }
  // Eight valid points of the first 3 x 3 block are enough: they lie on z, the ring around them
  // does not, and the value is z's.
  Map ring(W(0, 0, 40, 40));
  ring.fill([&](int r, int c) {
    if (r == 21 && c == 21) return kNoData;
    const bool inner = r >= 20 && r <= 22 && c >= 20 && c <= 22;
    return inner ? z(c, r) : z(c, r) + 500;
  });
  QuadricCache eight;
  mt_local_quadric_value(&ring.m, 20.0, 20.0, &eight, &v);
  EXPECT_NEAR(v, z(20, 20), 1);
}

TEST(Ogive, RadialFitMatchesNumpyOnACone) {
  const auto& s = slider_reference().maps.at("cone");
  Map cone(W(7, 2, s.w, s.h));
  std::copy(s.v.begin(), s.v.end(), cone.m.matrix);
  const auto& want = slider_reference().with("radial").at(0)->values;
  double c2, c1, c0;
  ASSERT_EQ(mt_radial_quadratic_fit(&cone.m, 20, 15, &c2, &c1, &c0), 0);
  EXPECT_NEAR(c2, want[0], 1e-9);
  EXPECT_NEAR(c1, want[1], 1e-9);
  EXPECT_NEAR(c0, want[2], 1e-9);
  double offset = 0;
  ASSERT_EQ(mt_ogive_offset(&cone.m, 250, &offset), 0);
  EXPECT_NEAR(offset, want[1] * 250, 1e-7);
  EXPECT_NEAR(offset, -3 * 250, 5);
  Map empty(W(0, 0, 5, 5), kNoData);
  EXPECT_EQ(mt_ogive_offset(&empty.m, 250, &offset), ERR_NO_UNIQUE_SOLUTION);
  EXPECT_EQ(offset, 0);
}

}  // namespace

}  // namespace top_area_test
