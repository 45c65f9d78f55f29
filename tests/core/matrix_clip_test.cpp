// Clipping by height, outlier passes and the percentile band.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/errors.h"
#include "core/fit/outlier_clip.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "core/map/matrix_clip.h"
#include "matrix_test_maps.h"

namespace matrix_clip_test {

namespace {
using namespace matrix_test;
// These, not the like-named ones of test_maps.h that a batch-mate may bring.
using matrix_test::W;
using matrix_test::Map;

// One row holding 98 .. 102 and an invalid value that is not the exact no-data value.
std::vector<int32_t> clipped(int (*op)(datamat*, const windowInfo*, int32_t, int32_t), int32_t lo, int32_t hi,
                             int* err) {
  Map m(W(0, 0, 6, 1));
  const int32_t v[6] = {98, 99, 100, 101, 102, 0x7FFFFFFC};
  for (int i = 0; i < 6; ++i) m.r.matrix[i] = v[i];
  *err = op(&m, nullptr, lo, hi);
  return m.values();
}

TEST(Clip, RangesAndOpenBounds) {
  constexpr int32_t N = kNoData;
  struct Case {
    const char* name;
    bool inside;
    int32_t lo, hi;
    int err;
    std::vector<int32_t> want;
  } cases[] = {
      {"range", false, 99, 101, 0, {N, 99, 100, 101, N, N}},
      {"range, low open", false, N, 100, 0, {98, 99, 100, N, N, N}},
      {"range, high open", false, 100, N, 0, {N, N, 100, 101, 102, 0x7FFFFFFC}},
      {"range, lo = hi", false, 100, 100, ERR_PARAM_OUT_OF_RANGE, {98, 99, 100, 101, 102, 0x7FFFFFFC}},
      {"range, both open", false, N, N, ERR_PARAM_OUT_OF_RANGE, {98, 99, 100, 101, 102, 0x7FFFFFFC}},
      {"inside", true, 99, 101, 0, {98, N, N, N, 102, 0x7FFFFFFC}},
      {"inside, low open", true, N, 100, 0, {N, N, 100, 101, 102, 0x7FFFFFFC}},
      {"inside, high open", true, 100, N, 0, {98, 99, 100, N, N, N}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int err;
    auto got = clipped(c.inside ? mt_clip_inside : mt_clip_range, c.lo, c.hi, &err);
    EXPECT_EQ(err, c.err);
    EXPECT_EQ(got, c.want);
  }
  Map m(W(0, 0, 4, 3));
  fill_codes(m);
  windowInfo w = W(1, 1, 2, 2), outside = W(2, 2, 4, 4);
  EXPECT_EQ(mt_clip_above(&m, nullptr, kNoData), ERR_INVALID_PARAM);
  EXPECT_EQ(mt_clip_above(nullptr, nullptr, 0), ERR_INVALID_PARAM);
  EXPECT_EQ(mt_clip_range(nullptr, nullptr, 0, 1), ERR_NO_DATA);
  EXPECT_EQ(mt_clip_below(&m, &outside, 0), ERR_IMPROPER_WINDOW);
  ASSERT_EQ(mt_clip_below(&m, &w, 2000), 0);
  EXPECT_EQ(m.values(), (std::vector<int32_t>{0, 1, 2, 3, 1000, kNoData, kNoData, 1003, 2000, 2001, 2002, 2003}));
  ASSERT_EQ(mt_clip_above(&m, nullptr, 2001), 0);
  EXPECT_EQ(m.at(2, 2), kNoData);
  EXPECT_EQ(m.at(1, 2), 2001) << "a value on the limit stays";
  EXPECT_EQ(m.at(0, 2), 2000);
  ASSERT_EQ(mt_clip_below(&m, nullptr, 2000), 0);
  EXPECT_EQ(m.at(0, 2), 2000) << "a value on the limit stays";
  EXPECT_EQ(m.at(3, 1), kNoData);
  EXPECT_EQ(m.at(1, 1), kNoData) << "invalid points are rewritten as the no-data value";
}

// A flat 10 x 10 map with gentle noise and one point raised by 1000.
Map& flat_with_outlier(Map& m) {
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) m.at(x, y) = 500 + ((x * 7 + y * 3) % 5) - 2;
  m.at(6, 3) += 1000;
  return m;
}

TEST(Clip, OutlierPasses) {
  {
    Map m(W(0, 0, 10, 10));
    flat_with_outlier(m);
    const auto before = m.values();
    ASSERT_EQ(mt_clip_outliers_fit(&m, nullptr, FIT_PLANE, 3.0, 1, 1, 1), 0);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x)
        EXPECT_EQ(m.at(x, y), x == 6 && y == 3 ? kNoData : before[size_t(y * 10 + x)]) << x << "," << y;
  }
  {
    Map m(W(0, 0, 10, 10));
    flat_with_outlier(m);
    const auto before = m.values();
    EXPECT_EQ(mt_clip_outliers(&m, nullptr, 3.0, 0, 0, 2), ERR_INVALID_PARAM);
    EXPECT_EQ(m.values(), before);
    EXPECT_EQ(mt_clip_outliers(&m, nullptr, 3.0, 1, 1, 0), 0);
    EXPECT_EQ(m.values(), before);
    // Only the low side: the raised point stays.
    ASSERT_EQ(mt_clip_outliers(&m, nullptr, 3.0, 1, 0, 2), 0);
    EXPECT_EQ(m.at(6, 3), before[36]);
    ASSERT_EQ(mt_clip_outliers(&m, nullptr, 3.0, 0, 1, 2), 0);
    EXPECT_EQ(m.at(6, 3), kNoData);
  }
  {
    // Only the window is examined.
    Map m(W(0, 0, 10, 10));
    flat_with_outlier(m);
    windowInfo left = W(0, 0, 5, 10);
    ASSERT_EQ(mt_clip_outliers_fit(&m, &left, FIT_PISTON, 3.0, 1, 1, 1), 0);
    EXPECT_NE(m.at(6, 3), kNoData);
  }
  {
    // Spike removal inside the passes.
    Map m(W(0, 0, 10, 10));
    flat_with_outlier(m);
    ASSERT_EQ(mt_clip_outliers_spikes(&m, FIT_PLANE, 1, 3.0, 0.0, 1), 0);
    EXPECT_EQ(m.at(6, 3), kNoData);
    EXPECT_EQ(m.at(5, 3), 500 + ((5 * 7 + 3 * 3) % 5) - 2);
    // The spike filter runs only for a flag of 1; with neither it nor clipping nothing goes.
    for (uint8_t flag : {0, 2}) {
      Map q(W(0, 0, 10, 10));
      flat_with_outlier(q);
      const auto kept = q.values();
      ASSERT_EQ(mt_clip_outliers_spikes(&q, FIT_PLANE, flag, 3.0, 0.0, 1), 0);
      EXPECT_EQ(q.values(), kept) << int(flag);
    }
    Map empty(W(0, 0, 4, 4));
    empty.fill(kNoData);
    EXPECT_EQ(mt_clip_outliers_spikes(&empty, FIT_PLANE, 1, 3.0, 1.0, 1), ERR_NO_UNIQUE_SOLUTION);
  }
}

TEST(Clip, FirstOutlierPassUsesTheRobustPlane) {
  // A tilted plane in fine units with noise and a step of 30000 over its right part: the robust
  // plane keeps the tilt and the step stands out of it; the least-squares plane tilts towards the
  // step and clips other points. The first pass of mt_clip_outliers is the robust plane's.
  auto noise = [](int x, int y) {
    uint32_t u = uint32_t(x) * 0x9E3779B1u + uint32_t(y) * 0x85EBCA77u;
    u ^= u >> 15;
    u *= 0x2C1B3C6Du;
    u ^= u >> 12;
    return int32_t(u % 401) - 200;
  };
  auto make = [&](Map& m) {
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 96; ++x) m.at(x, y) = 500 + 374 * x - 126 * y + noise(x, y) + (x >= 70 ? 30000 : 0);
  };
  Map a(W(0, 0, 96, 64)), robust(W(0, 0, 96, 64)), least(W(0, 0, 96, 64));
  make(a);
  make(robust);
  make(least);
  ASSERT_EQ(mt_clip_outliers(&a, nullptr, 1.5, 1, 1, 1), 0);
  ASSERT_EQ(mt_clip_outliers_fit(&robust, nullptr, FIT_MODE_PLANE, 1.5, 1, 1, 1), 0);
  ASSERT_EQ(mt_clip_outliers_fit(&least, nullptr, FIT_PLANE, 1.5, 1, 1, 1), 0);
  ASSERT_NE(robust.values(), least.values()) << "the map tells the two planes apart";
  EXPECT_EQ(a.values(), robust.values());
}

TEST(Clip, PercentileBand) {
  // A ramp with steps that the cylinder cannot follow.
  auto make = [](Map& m) {
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 25; ++x) m.at(x, y) = 1000 + 10 * x + ((x + 25 * y) % 10) * 100;
  };
  Map m(W(0, 0, 25, 4));
  make(m);
  EXPECT_EQ(mt_percentile_band(&m, 20, 10, 0), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(mt_percentile_band(&m, -1, 10, 0), ERR_PARAM_OUT_OF_RANGE);
  // The band's own check (0 <= low < high <= 100) refuses before the map is touched; a high of
  // 100 passes it and is refused by the percentile function after the cylinder is removed.
  struct {
    double low, high;
    bool touched;
  } refused[] = {{10, 10, false}, {10, 100.5, false}, {0, 0, false}, {-0.5, 50, false}, {10, 100, true}};
  for (const auto& c : refused) {
    Map r(W(0, 0, 25, 4)), untouched(W(0, 0, 25, 4));
    make(r);
    make(untouched);
    EXPECT_EQ(mt_percentile_band(&r, c.low, c.high, 0), ERR_PARAM_OUT_OF_RANGE) << c.low << ".." << c.high;
    EXPECT_EQ(r.values() != untouched.values(), c.touched) << c.low << ".." << c.high;
  }
  Map before(W(0, 0, 25, 4)), residual(W(0, 0, 25, 4));
  make(before);
  make(residual);
  ASSERT_EQ(u_fit_remove(&residual, FIT_CYLINDER, nullptr), 0);
  std::vector<int32_t> sorted = residual.values();
  std::sort(sorted.begin(), sorted.end());
  ASSERT_EQ(mt_percentile_band(&m, 10, 90, 0), 0);
  // The band runs from the 10th to the 90th of the 100 sorted heights.
  int kept = 0;
  for (int i = 0; i < 100; ++i) {
    const bool in_band = residual.r.matrix[i] >= sorted[9] && residual.r.matrix[i] <= sorted[89];
    EXPECT_EQ(m.r.matrix[i], in_band ? before.r.matrix[i] : kNoData) << i;
    kept += in_band;
  }
  EXPECT_GE(kept, 81);
  EXPECT_LE(kept, 85);

  Map p(W(0, 0, 25, 4));
  make(p);
  p.at(0, 0) = kNoData;
  ASSERT_EQ(mt_percentile_band(&p, 10, 90, 1), 0);
  EXPECT_EQ(p.at(0, 0), kNoData);
  // Every point valid before gets the plane's value: the map is flat to within rounding in its
  // second differences, where the stepped heights differ by hundreds.
  for (int y = 0; y < 4; ++y)
    for (int x = 1; x < 25; ++x) {
      ASSERT_NE(p.at(x, y), kNoData) << x << "," << y;
      if (x >= 2 && !(x == 2 && y == 0)) {
        EXPECT_LE(std::abs(p.at(x, y) - 2 * p.at(x - 1, y) + p.at(x - 2, y)), 1) << x << "," << y;
      }
      if (y >= 2) {
        EXPECT_LE(std::abs(p.at(x, y) - 2 * p.at(x, y - 1) + p.at(x, y - 2)), 1) << x << "," << y;
      }
    }

  Map z(W(0, 0, 25, 4));
  make(z);
  EXPECT_EQ(mt_percentile_band(&z, 0, 90, 0), ERR_PARAM_OUT_OF_RANGE) << "from the percentile function";
  EXPECT_NE(z.values(), before.values()) << "the cylinder was removed before";
}

}  // namespace

}  // namespace matrix_clip_test
