// The measures of one slider's regions: the spread of a pad's part means against the sample
// standard deviation, crown and camber of a cylinder, and the rails' corner flatness.
#include <gtest/gtest.h>

#include <cfloat>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "analysis/slider/region_functions.h"
#include "core/errors.h"
#include "core/map/matrix_fill.h"
#include "core/record_alloc.h"

namespace slider_region_functions_test {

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

TEST(SliderRegionFunctions, RegionStatisticsOfATiltedRegion) {
  // z = 40 + 3x - 2y over columns 10-19, rows 5-14 with one hole; pixels of 500 counts.
  Map a(30, 20);
  double sum = 0;
  int n = 0;
  for (int y = 5; y < 15; ++y)
    for (int x = 10; x < 20; ++x) {
      if (x == 12 && y == 7) continue;
      a.m.matrix[y * 30 + x] = 40 + 3 * x - 2 * y;
      sum += 40 + 3 * x - 2 * y;
      ++n;
    }
  double mean = 0, rms = -1, tx = 0, ty = 0, points = 0;
  ASSERT_EQ(mt_region_stats(&a.m, nullptr, 500, nullptr, &mean, &rms, &tx, &ty, &points), 0);
  EXPECT_NEAR(mean, sum / n, 1e-9);
  EXPECT_NEAR(rms, 0, 1e-6);
  EXPECT_NEAR(tx, std::atan2(3.0, 500), 1e-9);
  EXPECT_NEAR(ty, std::atan2(2.0, 500), 1e-9) << "world y runs up the rows";
  EXPECT_EQ(points, n);
  // A window of its own: the rows 5-6 only, counted without a fit.
  const windowInfo top{0, 5, 30, 2};
  ASSERT_EQ(mt_region_stats(&a.m, &top, 500, nullptr, &mean, nullptr, nullptr, nullptr, &points), 0);
  EXPECT_EQ(points, 20);
  EXPECT_NEAR(mean, 40 + 3 * 14.5 - 2 * 5.5, 1e-9);
  // A given fit is used as it is.
  surfInfo given{};
  given.x_coef = 500;
  given.rms = 9;
  given.npoints = 3;
  ASSERT_EQ(mt_region_stats(&a.m, nullptr, 500, &given, nullptr, &rms, &tx, nullptr, &points), 0);
  EXPECT_NEAR(tx, M_PI / 4, 1e-12);
  EXPECT_EQ(rms, 9);
  EXPECT_EQ(points, 3);
  // The plane, sphere and cylinder of one pass over a bowl z = x^2 + y^2 about (15, 10).
  Map bowl(30, 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) bowl.m.matrix[y * 30 + x] = (x - 15) * (x - 15) + (y - 10) * (y - 10);
  surfInfo plane{}, sphere{}, cyl{};
  ASSERT_EQ(fi_fit_surf_infos(&bowl.m, &plane, &sphere, &cyl), 0);
  EXPECT_EQ(plane.type, 1);
  EXPECT_EQ(sphere.type, 2);
  EXPECT_EQ(cyl.type, 3);
  EXPECT_NEAR(sphere.x2y2_coef, 1, 1e-9);
  EXPECT_NEAR(sphere.rms, 0, 1e-6);
  EXPECT_EQ(plane.x2y2_coef, 0);
  EXPECT_EQ(plane.npoints, 600);
  Map empty(5, 5);
  EXPECT_EQ(fi_fit_surf_infos(&empty.m, &plane, nullptr, nullptr), ERR_ALL_BAD_DATA);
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

TEST(SliderRegionFunctions, SigmaFilterRemovesOnlyTheOutliers) {
  // A tilted plane with a small ripple and four outliers far above and below it.
  Map map(40, 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) map.m.matrix[y * 40 + x] = 200 + 3 * x - 2 * y + ((x * 7 + y * 3) % 5) - 2;
  const int outliers[4][3] = {{5, 5, 900}, {30, 12, -800}, {17, 25, 700}, {2, 28, -950}};
  for (const auto& o : outliers) map.m.matrix[o[1] * 40 + o[0]] += o[2];
  std::vector<int32_t> before(map.m.matrix, map.m.matrix + 1200);
  ASSERT_EQ(mt_sigma_filter(&map.m, 1, 0, 3, 0), 0);
  EXPECT_EQ(std::vector<int32_t>(map.m.matrix, map.m.matrix + 1200), before) << "no passes remove nothing";
  for (int32_t trim : {0, 2}) {
    SCOPED_TRACE(trim);
    std::copy(before.begin(), before.end(), map.m.matrix);
    ASSERT_EQ(mt_sigma_filter(&map.m, 1, trim, 3, 2), 0);
    int removed = 0, changed = 0;
    for (int i = 0; i < 1200; ++i) {
      removed += map.m.matrix[i] == kNoData;
      changed += map.m.matrix[i] != kNoData && map.m.matrix[i] != before[size_t(i)];
    }
    EXPECT_EQ(removed, 4);
    EXPECT_EQ(changed, 0);
    for (const auto& o : outliers) EXPECT_EQ(map.m.matrix[o[1] * 40 + o[0]], kNoData);
  }
}

TEST(SliderRegionFunctions, AbsPlaneLevelsTheSliderOnItsRails) {
  // Two rails (130 and 144) and a cavity between them on a plane z = 500 + 4x - 3y.
  Map slider(50, 20), left(50, 20), right(50, 20);
  shortmat ids;
  dm_init_short(&ids);
  ids.window = {0, 0, 50, 20};
  ASSERT_EQ(dm_alloc_short(&ids), 0);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 50; ++x) {
      const int16_t id = x < 12 ? 130 : x >= 38 ? 144 : 2048;
      ids.matrix[y * 50 + x] = id;
      slider.m.matrix[y * 50 + x] = 500 + 4 * x - 3 * y - (id == 2048 ? 1000 : 0);
    }
  datamat whole;
  dm_init_data(&whole);
  AbsPlaneSettings s;
  EXPECT_EQ(mt_remove_abs_plane(&slider.m, &ids, &whole, nullptr, nullptr, nullptr, s), ERR_INVALID_PARAM);
  ASSERT_EQ(mt_remove_abs_plane(&slider.m, &ids, &whole, &left.m, &right.m, nullptr, s), 0);
  int worst = 0, railPoints = 0;
  for (int i = 0; i < 1000; ++i) {
    const int x = i % 50;
    if (x < 12 || x >= 38) {
      worst = std::max(worst, std::abs(slider.m.matrix[i]));
      ++railPoints;
      EXPECT_EQ(x < 12 ? left.m.matrix[i] : right.m.matrix[i], slider.m.matrix[i]);
    } else {
      EXPECT_NEAR(slider.m.matrix[i], -1000, 1);
      EXPECT_EQ(left.m.matrix[i], kNoData);
    }
  }
  EXPECT_LE(worst, 1);
  EXPECT_EQ(railPoints, 480);
  EXPECT_EQ(whole.window.width, 50);
  dm_free_data(&whole);
  dm_free_short(&ids);
}

TEST(SliderRegionFunctions, CleanPadDropsLowOutliersAndSpikesPartByPart) {
  // Flat parts: the 67th and 85th percentiles are both the flat value, an empty band, so nothing
  // is clipped and each part's mean and rms include its outlier: 937.5 and 559 for the first
  // (low cut -2417: the -4000 goes), 427 and 265 for the second (spike limit 1590: the 3000 goes,
  // its neighbours, 325 from the mean of their blocks, stay).
  Map pad(30, 10);
  pad.box(1, 1, 10, 8, {1000});
  pad.box(16, 1, 12, 8, {400});
  pad.m.matrix[4 * 30 + 5] = -4000;  // far below its part
  pad.m.matrix[5 * 30 + 22] = 3000;  // a spike inside the second part
  std::vector<int32_t> before(pad.m.matrix, pad.m.matrix + 300);
  ASSERT_EQ(mt_clean_pad(&pad.m), 0);
  std::vector<int> gone;
  for (int i = 0; i < 300; ++i) {
    if (before[size_t(i)] == kNoData) continue;
    if (pad.m.matrix[i] == kNoData)
      gone.push_back(i);
    else
      EXPECT_EQ(pad.m.matrix[i], before[size_t(i)]);
  }
  EXPECT_EQ(gone, (std::vector<int>{4 * 30 + 5, 5 * 30 + 22}));
  Map empty(5, 5);
  EXPECT_EQ(mt_clean_pad(&empty.m), ERR_NOT_ENOUGH_DATA);
}

// The low cut lies six rms below the mean. k equal low points of depth d among N flat ones sit
// d (1 - p) below the mean with an rms of d sqrt(p (1 - p)), p = k / N: they go while
// 1 - p > 36 p (a little less with the rms over N - 1), so two of 80 go and three of 96 stay;
// side by side they are no spikes either.
TEST(SliderRegionFunctions, CleanPadCutsSixRmsBelowTheMean) {
  Map pad(30, 10);
  pad.box(1, 1, 10, 8, {1000});
  pad.box(16, 1, 12, 8, {1000});
  const std::vector<int> two = {4 * 30 + 5, 4 * 30 + 6}, three = {4 * 30 + 21, 4 * 30 + 22, 4 * 30 + 23};
  for (int i : two) pad.m.matrix[i] = -1000;
  for (int i : three) pad.m.matrix[i] = -1000;
  ASSERT_EQ(mt_clean_pad(&pad.m), 0);
  for (int i : two) EXPECT_EQ(pad.m.matrix[i], kNoData) << i;
  for (int i : three) EXPECT_EQ(pad.m.matrix[i], -1000) << i;
}

// The mean and rms come from the values between the heights at 67 % and 85 % of the sorted part:
// on a ramp 0 .. 99 those are 66 .. 84, mean 75 and rms 5.48 (5.63 over n - 1), so the cut six rms
// below lies at 42 (41) and 42 (41) points go. Another band moves it: 67 .. 84 to 44 (43), 66 .. 85
// to 40 (40).
TEST(SliderRegionFunctions, CleanPadMeasuresTheBandFromSixtySevenToEightyFivePercent) {
  Map pad(12, 12);
  std::vector<int32_t> ramp(100);
  for (int i = 0; i < 100; ++i) ramp[size_t(i)] = i;
  pad.box(1, 1, 10, 10, ramp);
  ASSERT_EQ(mt_clean_pad(&pad.m), 0);
  int kept = 0;
  int32_t lowest = 1000;
  for (int i = 0; i < 144; ++i)
    if (pad.m.matrix[i] != kNoData) ++kept, lowest = std::min(lowest, pad.m.matrix[i]);
  EXPECT_TRUE(kept == 58 || kept == 59) << kept;
  EXPECT_EQ(lowest, 100 - kept) << "the cut takes the lowest values";
}

}  // namespace slider_region_functions_test
