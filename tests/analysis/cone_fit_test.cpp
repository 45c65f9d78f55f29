// Cone fits on generated cones: apex, tilt and slope recovered, removal leaving near zero, and the
// point-count limit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "analysis/slider/fiducial.h"
#include "analysis/texture/fits/cone_fit.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/matrix_test_maps.h"

namespace cone_fit_test {

namespace {
using namespace matrix_test;
// These, not the like-named ones of test_maps.h that a batch-mate may bring.
using matrix_test::W;
using matrix_test::Map;

constexpr double kPixel = 1.0, kScale = 0.001;

// Heights in counts of a cone with apex (ax, ay) pixels and height z0, tilts tx, ty and slope angle
// alpha, from the cone equation itself: the points at angle alpha from the tilted axis.
void make_cone(Map& m, double ax, double ay, double z0, double tx, double ty, double alpha) {
  const windowInfo w = m.r.window;
  const double A = -std::tan(tx), B = -std::tan(ty), s = std::tan(alpha);
  for (int y = w.y; y < w.y + w.height; ++y)
    for (int x = w.x; x < w.x + w.width; ++x) {
      const double a = x * kPixel - ax * kPixel, b = y * kPixel - ay * kPixel;
      // Closed form for the untilted cone checks cone_height: z0 + s rho.
      const double h = cone_height(a, b, A, B, s);
      m.at(x, y) = int32_t(std::lround((z0 + h) / kScale));
    }
}

TEST(ConeFit, HeightOfAnUntiltedConeIsSlopeTimesRadius) {
  for (double s : {0.4, -0.7})
    for (auto [a, b] : {std::pair{3.0, 4.0}, std::pair{-6.0, 0.5}})
      EXPECT_NEAR(cone_height(a, b, 0, 0, s), s * std::hypot(a, b), 1e-12);
  // Tilted: the point lies at the slope angle from the axis (A, B, 1).
  const double A = -std::tan(0.05), B = -std::tan(-0.03), s = std::tan(0.4);
  const double a = 7, b = -3, z = cone_height(a, b, A, B, s);
  const double n = std::sqrt(A * A + B * B + 1), t = (A * a + B * b + z) / n;
  const double rho = std::sqrt(a * a + b * b + z * z - t * t);
  EXPECT_NEAR(t, s * rho, 1e-9);
}

struct ConeCase {
  const char* name;
  double ax, ay, tx, ty, alpha;
  bool fixed, hole;
};

TEST(ConeFit, RecoversGeneratedCones) {
  const ConeCase cases[] = {
      {"untilted, fixed angle", 47.3, 41.6, 0, 0, 0.3, true, false},
      {"tilted, angle fitted", 45.0, 44.0, 0.02, -0.015, 0.35, false, false},
      {"apex in a hole, angle fitted", 44.6, 40.2, 0.01, 0.01, 0.25, false, true},
  };
  for (const ConeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Map m(W(5, 3, 84, 80));
    make_cone(m, c.ax, c.ay, 5.0, c.tx, c.ty, c.alpha);
    if (c.hole)
      for (int y = 3; y < 83; ++y)
        for (int x = 5; x < 89; ++x)
          if (std::hypot(x - c.ax, y - c.ay) < 5) m.at(x, y) = kNoData;
    float cone[6] = {0, 0, 0, 0, 0, c.fixed ? float(c.alpha) : INFINITY};
    ASSERT_EQ(fi_cone(&m, nullptr, kPixel, kScale, cone, c.fixed), 0);
    EXPECT_NEAR(cone[0], c.ax, 0.3);
    EXPECT_NEAR(cone[1], c.ay, 0.3);
    EXPECT_NEAR(cone[2], 5.0, 0.1);
    EXPECT_NEAR(cone[3], c.tx, 0.003);
    EXPECT_NEAR(cone[4], c.ty, 0.003);
    EXPECT_NEAR(cone[5], c.alpha, 0.003);
    double ms = -1;
    ASSERT_EQ(cone_remove(&m, nullptr, cone, kPixel, kScale, 1, &ms), 0);
    EXPECT_LT(ms, 400.0) << "residual under 20 counts rms of heights up to 30000";
  }
}

// The minimisations of one fit, seen from outside: each one allocates its work memory of
// m (n + 2) + 5 n + 1 floats for its m residuals of n = 5 parameters (angle held), then its n
// pivot ints, and its residual function asks the abort hook once per evaluation.
struct Minimisation {
  int64_t m = 0;
  int evaluations = 0;
};
std::vector<Minimisation> g_runs;
int64_t g_pending = 0;
dm_alloc_fn g_plain_alloc = nullptr;
void* watching_alloc(size_t bytes) {
  if (g_pending && bytes == 5 * sizeof(int)) g_runs.push_back({g_pending, 0});
  const int64_t floats = int64_t(bytes / sizeof(float));
  g_pending = bytes % sizeof(float) == 0 && floats > 26 && (floats - 26) % 7 == 0 ? (floats - 26) / 7 : 0;
  return g_plain_alloc(bytes);
}
int counting_abort(void*) {
  if (!g_runs.empty()) ++g_runs.back().evaluations;
  return 0;
}

TEST(ConeFit, CoarseStridesHalveDownToEveryPoint) {
  // k valid points: the first stride is k / 10000 - 1 (at least 1); after a pass of at most 20
  // evaluations with a stride of 4 or more it is halved once more, then halved; the final pass
  // takes all k points.
  // 25000 points: one coarse pass over all; 40000, 50000, 80000: first strides 3, 4 and 7.
  for (const auto& size : {std::pair{250, 100}, std::pair{200, 200}, std::pair{250, 200}, std::pair{400, 200}}) {
    Map m(W(0, 0, size.first, size.second));
    make_cone(m, size.first / 2, size.second / 2, 1.0, 0.01, -0.02, 0.3);
    const int64_t k = int64_t(size.first) * size.second;
    float cone[6] = {0, 0, 0, 0, 0, 0.3f};
    g_runs.clear();
    g_pending = 0;
    g_plain_alloc = dm_alloc;
    const tb_check_abort_fn saved = tb_check_abort;
    dm_alloc = watching_alloc;
    tb_check_abort = counting_abort;
    const int err = fi_cone(&m, nullptr, kPixel, kScale, cone, 1);
    dm_alloc = g_plain_alloc;
    tb_check_abort = saved;
    ASSERT_EQ(err, 0) << k;
    std::vector<int64_t> want;
    for (int64_t G = std::max<int64_t>(k / 10000 - 1, 1); G >= 1;) {
      want.push_back(k / G);
      const size_t pass = want.size() - 1;
      ASSERT_LT(pass, g_runs.size()) << k;
      if (g_runs[pass].evaluations <= 20 && G >= 4) G /= 2;
      G /= 2;
    }
    want.push_back(k);
    std::vector<int64_t> got;
    for (const auto& r : g_runs) got.push_back(r.m);
    EXPECT_EQ(got, want) << k;
    EXPECT_EQ(want.front(), k / std::max<int64_t>(k / 10000 - 1, 1)) << k;
    EXPECT_GE(want.size(), 2u);
  }
}

TEST(ConeFit, PointLimitReplaceAndHoles) {
  Map m(W(0, 0, 40, 25));
  make_cone(m, 20, 12, 1.0, 0, 0, 0.3);
  float cone[6] = {0, 0, 0, 0, 0, 0.3f};
  EXPECT_EQ(fi_cone(&m, nullptr, kPixel, kScale, cone, 1), 0) << "1000 points fit";
  m.at(0, 0) = kNoData;
  EXPECT_EQ(fi_cone(&m, nullptr, kPixel, kScale, cone, 1), ERR_CANT_CALCULATE) << "999 do not";
  const windowInfo outside = W(30, 20, 20, 20);
  EXPECT_EQ(fi_cone(&m, &outside, kPixel, kScale, cone, 1), ERR_IMPROPER_WINDOW);
  const tb_check_abort_fn saved = tb_check_abort;
  tb_check_abort = [](void*) { return 1; };
  Map full(W(0, 0, 40, 25));
  make_cone(full, 20, 12, 1.0, 0, 0, 0.3);
  EXPECT_EQ(fi_cone(&full, nullptr, kPixel, kScale, cone, 1), ERR_TIDEBASE_ABORTED);
  tb_check_abort = saved;
  // Without the subtract flag every valid point becomes the cone's own height.
  const float exact[6] = {20, 12, 1.0f, 0, 0, 0.3f};
  double ms = -1;
  Map copy(W(0, 0, 40, 25));
  make_cone(copy, 20, 12, 1.0, 0, 0, 0.3);
  copy.at(0, 0) = kNoData;
  ASSERT_EQ(cone_remove(&copy, nullptr, exact, kPixel, kScale, 0, &ms), 0);
  EXPECT_LT(ms, 1.0);
  EXPECT_EQ(copy.at(0, 0), kNoData);
  EXPECT_EQ(copy.at(20, 12), 1000);

  // Heights rounded half up to counts: a cone whose slope a float holds exactly (tan 0.25) is
  // given back point for point, and taken away to nothing.
  Map exact_cone(W(0, 0, 40, 25));
  make_cone(exact_cone, 20, 12, 1.0, 0, 0, 0.25);
  const std::vector<int32_t> before = exact_cone.values();
  const float quarter[6] = {20, 12, 1.0f, 0, 0, 0.25f};
  ASSERT_EQ(cone_remove(&exact_cone, nullptr, quarter, kPixel, kScale, 0, &ms), 0);
  EXPECT_EQ(ms, 0);
  EXPECT_EQ(exact_cone.values(), before);
  ASSERT_EQ(cone_remove(&exact_cone, nullptr, quarter, kPixel, kScale, 1, &ms), 0);
  EXPECT_EQ(ms, 0);
  EXPECT_EQ(exact_cone.values(), std::vector<int32_t>(before.size(), 0));

  // Without a hole the apex is the peak or the valley, whichever lies nearer the window's centre
  // (x + width / 2, y + height / 2 in whole pixels), the valley when both are as near.
  const struct {
    int w, px, py, vx, vy;
    double x, y;
  } apexes[] = {{11, 5, 7, 5, 2, 5, 7},  {11, 5, 8, 5, 3, 5, 3},  {11, 5, 8, 5, 2, 5, 2},
                {11, 6, 5, 4, 5, 4, 5}};
  for (const auto& c : apexes) {
    Map a(W(0, 0, c.w, c.w));
    a.fill(0);
    a.at(c.px, c.py) = 10;
    a.at(c.vx, c.vy) = -10;
    double x = -1, y = -1;
    ASSERT_EQ(fi_cone_apex(&a, nullptr, &x, &y), 0);
    EXPECT_EQ(x, c.x) << c.w << " " << c.py << " " << c.vy;
    EXPECT_EQ(y, c.y) << c.w << " " << c.py << " " << c.vy;
  }

  // Holes: the largest enclosed one, not the gap open to the edge.
  Map h(W(10, 10, 30, 30));
  h.fill(1);
  for (int y = 15; y < 20; ++y)
    for (int x = 15; x < 18; ++x) h.at(x, y) = kNoData;  // 15 points
  for (int y = 25; y < 27; ++y)
    for (int x = 25; x < 30; ++x) h.at(x, y) = kNoData;  // 10 points
  for (int y = 10; y < 20; ++y) h.at(39, y) = kNoData;   // touches the edge
  windowInfo box;
  double cx, cy;
  ASSERT_EQ(fid_find_region(&h, nullptr, 0, 1, 0, 0, 10, 0x7FFFFFFF, &box, &cx, &cy), 0);
  EXPECT_TRUE(WindowIs(box, W(15, 15, 3, 5)));
  EXPECT_DOUBLE_EQ(cx, 16);
  EXPECT_DOUBLE_EQ(cy, 17);
  ASSERT_EQ(fid_find_region(&h, nullptr, 0, 2, 0, 0, 10, 0x7FFFFFFF, &box, &cx, &cy), 0);
  EXPECT_TRUE(WindowIs(box, W(25, 25, 5, 2)));
  EXPECT_EQ(fid_find_region(&h, nullptr, 0, 1, 0, 0, 16, 0, &box, &cx, &cy), ERR_NOT_ENOUGH_DATA);
}

}  // namespace

}  // namespace cone_fit_test
