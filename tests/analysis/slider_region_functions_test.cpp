// The measures of one slider's regions: the spread of a pad's part means against the sample
// standard deviation, crown and camber of a cylinder, and the rails' corner flatness.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "analysis/slider/region_functions.h"
#include "core/errors.h"
#include "core/map/matrix_fill.h"
#include "core/record_alloc.h"

namespace {

struct Map {
  explicit Map(int16_t w, int16_t h) {
    dm_init_data(&m);
    m.window = {0, 0, w, h};
    EXPECT_EQ(dm_alloc_data(&m), 0);
    mt_fill(&m, kNoData);
  }
  ~Map() { dm_free_data(&m); }
  void box(int x0, int y0, int w, int h, const std::vector<int32_t>& values) {
    size_t k = 0;
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) m.matrix[y * m.window.width + x] = values[k++ % values.size()];
  }
  datamat m;
};

// The sample standard deviation (ddof 1) by the two-pass formula.
double sample_std(const std::vector<double>& v) {
  double mean = 0, ss = 0;
  for (double x : v) mean += x / double(v.size());
  for (double x : v) ss += (x - mean) * (x - mean);
  return std::sqrt(ss / double(v.size() - 1));
}

TEST(SliderRegionFunctions, PartMeansSpread) {
  {
    Map a(30, 10);
    a.box(1, 1, 4, 4, {10});
    a.box(10, 1, 3, 5, {20});
    double s = 0;
    ASSERT_EQ(mt_part_means_stdev(&a.m, &s), 0);
    EXPECT_NEAR(s, 7.0710678118654755, 1e-9);
  }
  {
    // Three parts of unequal sizes whose values vary inside each part.
    Map a(40, 12);
    a.box(0, 0, 5, 5, {3, 7, 11});
    a.box(10, 2, 4, 6, {-40, 0});
    a.box(20, 0, 7, 3, {100, 101, 105, 90});
    auto part_mean = [&](int x0, int y0, int w, int h) {
      double sum = 0;
      for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) sum += a.m.matrix[y * 40 + x];
      return sum / (w * h);
    };
    double s = 0;
    ASSERT_EQ(mt_part_means_stdev(&a.m, &s), 0);
    EXPECT_NEAR(s, sample_std({part_mean(0, 0, 5, 5), part_mean(10, 2, 4, 6), part_mean(20, 0, 7, 3)}), 1e-9);
  }
  Map one(10, 10);
  one.box(2, 2, 3, 3, {5});
  double s = 0;
  ASSERT_EQ(mt_part_means_stdev(&one.m, &s), 0);
  EXPECT_EQ(s, DBL_MAX) << "one part has no spread";
  Map none(10, 10);
  EXPECT_EQ(mt_part_means_stdev(&none.m, &s), ERR_NOT_ENOUGH_DATA);
}

TEST(SliderRegionFunctions, CrownAndCamberOfACylinder) {
  Map a(60, 50);
  a.box(5, 3, 40, 30, {1});  // valid data 40 wide, 30 high
  surfInfo cyl{};
  cyl.type = 3;
  cyl.y2_coef = -0.5;
  cyl.x2_coef = -0.25;
  cyl.rms = 2.5;
  cyl.npoints = 1200;
  double crown = 0, camber = 0;
  ASSERT_EQ(fi_crown(&a.m, &cyl, 0, 1e-6, &crown), 0);
  EXPECT_DOUBLE_EQ(crown, 0.5 * 30 * 30 / 4);
  ASSERT_EQ(fi_crown(&a.m, &cyl, 20e-6, 1e-6, &crown), 0);
  EXPECT_NEAR(crown, 0.5 * 20 * 20 / 4, 1e-9) << "the nominal length in pixels";
  ASSERT_EQ(fi_camber(&a.m, &cyl, 0, 1e-6, &camber), 0);
  EXPECT_DOUBLE_EQ(camber, 0.25 * 40 * 40 / 4);
  double rms = 0, points = 0;
  ASSERT_EQ(fi_rail_crown(&a.m, &cyl, 1e-6, 0, &crown, &rms, &points), 0);
  EXPECT_DOUBLE_EQ(crown, 0.5 * 30 * 30 / 4);
  EXPECT_EQ(rms, 2.5);
  EXPECT_EQ(points, 1200);
  cyl.npoints = 0;
  crown = -7;
  ASSERT_EQ(fi_crown(&a.m, &cyl, 0, 1e-6, &crown), 0);
  EXPECT_EQ(crown, -7) << "a fit of no points writes nothing";
}

TEST(SliderRegionFunctions, CornerFlatness) {
  surfInfo whole{};
  whole.type = 1;
  whole.offset = 100;
  whole.x_coef = 0.5;
  whole.y_coef = -0.25;
  whole.center_x = 30;
  whole.center_y = 20;
  whole.npoints = 100;
  const windowInfo lw{5, 0, 10, 40}, rw{45, 0, 10, 40};
  const struct {
    double leftRaise, rightRaise;
    double high, low, flatness;
  } rows[] = {{0, 0, 0, 0, 0}, {3, 0, 3, 0, 3}, {3, -2, 3, -2, 5}, {-4, -1, 0, -4, 4}};
  for (const auto& r : rows) {
    surfInfo left = whole, right = whole;
    left.offset += r.leftRaise;
    right.offset += r.rightRaise;
    double high = 1, low = 1, flat = 1;
    ASSERT_EQ(fi_corner_flatness(&whole, &left, &lw, &right, &rw, 39, &high, &low, &flat), 0);
    EXPECT_EQ(high, r.high) << r.leftRaise << " " << r.rightRaise;
    EXPECT_EQ(low, r.low);
    EXPECT_EQ(flat, r.flatness);
  }
}

}  // namespace
