// Peak and valley regions: limits, areas, region records, sort orders and failures.
#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <functional>
#include <vector>

#include "analysis/texture/regions/peak_valley_regions.h"
#include "core/errors.h"
#include "core/matrix_test_maps.h"
#include "support/counting_alloc.h"

namespace peak_valley_regions_test {

namespace {
using namespace matrix_test;
// These, not the like-named ones of test_maps.h that a batch-mate may bring.
using matrix_test::W;
using matrix_test::Map;

// An 8 x 6 map at (20, 30): a 3 x 3 hill with a centre of 9 at columns 1..3, a two-point ridge of
// 8s at column 6 and a two-point pit (-3, -7) in row 4; zero elsewhere.
void make_map(Map& m) {
  const int32_t rows[6][8] = {
      {0, 0, 0, 0, 0, 0, 0, 0},  {0, 4, 5, 4, 0, 0, 8, 0},   {0, 5, 9, 6, 0, 0, 8, 0},
      {0, 4, 5, 4, 0, 0, 0, 0},  {0, 0, 0, 0, -3, -7, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 8; ++c) m.r.matrix[r * 8 + c] = rows[r][c];
}

struct Found {
  pvRegionList l{};
  ~Found() { pv_region_list_free(&l); }
};

TEST(PeakValleyRegions, RecordsOfPeaksAndValleys) {
  Map src(W(20, 30, 8, 6)), work(W(20, 30, 8, 6));
  make_map(src);
  Found peaks;
  ASSERT_EQ(pv_find_peaks(&src, 4, kNoData, kNoData, 1, 0, 10, &work, &peaks.l, 0), 0);
  ASSERT_EQ(peaks.l.count, 2u);
  EXPECT_EQ(peaks.l.npoints, 11u);
  const pvRegionInfo& hill = peaks.l.items[0];  // found first in row order
  EXPECT_EQ(hill.area, 9u);
  EXPECT_EQ(hill.ninterior, 1);
  EXPECT_EQ(hill.height, 9);
  EXPECT_EQ(hill.x, 2);
  EXPECT_EQ(hill.y, 2);
  EXPECT_EQ(hill.mean, 46 / 9);
  EXPECT_EQ(hill.slope, 2) << "sqrt(4 * ((5 - 6)^2 + (5 - 5)^2))";
  EXPECT_EQ(hill.xmin, 1);
  EXPECT_EQ(hill.ymax, 3);
  EXPECT_EQ(hill.fill, 100.0f);
  EXPECT_EQ(hill.rad_curv, FLT_MAX);
  EXPECT_EQ(hill.max_ext, FLT_MAX);
  EXPECT_EQ(hill.angle, FLT_MAX);
  const pvRegionInfo& ridge = peaks.l.items[1];
  EXPECT_EQ(ridge.area, 2u);
  EXPECT_EQ(ridge.ninterior, 0);
  EXPECT_EQ(ridge.slope, kNoData);
  EXPECT_EQ(ridge.x, 6);
  EXPECT_EQ(ridge.y, 1) << "the first of equal highest points visited";
  EXPECT_EQ(peaks.l.avg_area, 5.5);
  EXPECT_EQ(peaks.l.avg_height, 8.5);
  EXPECT_EQ(peaks.l.avg_mean, 6.5);
  EXPECT_EQ(peaks.l.avg_fill, 100);
  EXPECT_EQ(peaks.l.avg_box_width, 2);
  EXPECT_EQ(peaks.l.avg_box_height, 2);
  EXPECT_EQ(peaks.l.avg_slope, 2);
  EXPECT_EQ(peaks.l.avg_rad_curv, HUGE_VAL);
  EXPECT_EQ(work.at(22, 32), 9) << "the work map keeps the regions";
  Found shaped;
  ASSERT_EQ(pv_find_peaks(&src, 4, kNoData, kNoData, 1, 0, 10, &work, &shaped.l, 1), 0);
  EXPECT_EQ(shaped.l.count, 2u) << "the shape measures match the regions one to one";
  EXPECT_EQ(work.at(20, 30), kNoData);

  Found valleys;
  ASSERT_EQ(pv_find_valleys(&src, 4, -kNoData, -kNoData, 1, 0, 10, &work, &valleys.l, 0), 0);
  ASSERT_EQ(valleys.l.count, 1u);
  EXPECT_EQ(valleys.l.items[0].height, -7);
  EXPECT_EQ(valleys.l.items[0].x, 5);
  EXPECT_EQ(valleys.l.items[0].mean, -5);
  EXPECT_EQ(valleys.l.items[0].area, 2u);
  EXPECT_EQ(work.at(25, 34), -7) << "back in its own sign";
  EXPECT_EQ(work.at(22, 32), kNoData);
  // A pit of -3 and -8: its mean -5.5 truncates towards zero; two points have no interior one,
  // so the list has no mean slope.
  src.at(25, 34) = -8;
  Found deeper;
  ASSERT_EQ(pv_find_valleys(&src, 4, -kNoData, -kNoData, 1, 0, 10, &work, &deeper.l, 0), 0);
  ASSERT_EQ(deeper.l.count, 1u);
  EXPECT_EQ(deeper.l.items[0].mean, -5);
  EXPECT_EQ(deeper.l.items[0].slope, kNoData);
  EXPECT_EQ(deeper.l.avg_slope, HUGE_VAL);
}

TEST(PeakValleyRegions, HeightAndAreaLimits) {
  Map src(W(0, 0, 8, 6)), work(W(0, 0, 8, 6));
  make_map(src);
  Found f;
  struct Case {
    int32_t upper, lower, min_area, max_area;
    std::vector<uint32_t> areas;
  };
  const Case cases[] = {
      {8, kNoData, 1, 0, {8, 2}},  // the hill loses its top and becomes a ring
      {kNoData, 5, 1, 0, {5, 2}},  // the hill loses its corners
      {kNoData, kNoData, 3, 0, {9}},
      {kNoData, kNoData, 1, 5, {2}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(pv_find_peaks(&src, 4, c.upper, c.lower, c.min_area, c.max_area, 10, &work, &f.l, 0), 0);
    std::vector<uint32_t> areas;
    for (uint32_t i = 0; i < f.l.count; ++i) areas.push_back(f.l.items[i].area);
    EXPECT_EQ(areas, c.areas) << c.upper << " " << c.lower << " " << c.min_area << " " << c.max_area;
  }
  // Valley depths are given as negative limits.
  ASSERT_EQ(pv_find_valleys(&src, 4, -5, -kNoData, 1, 0, 10, &work, &f.l, 0), 0);
  ASSERT_EQ(f.l.count, 1u);
  EXPECT_EQ(f.l.items[0].area, 1u) << "the pit deeper than 5 is cut";
  EXPECT_EQ(f.l.items[0].height, -3);
}

TEST(PeakValleyRegions, Failures) {
  Map src(W(0, 0, 8, 6)), work(W(0, 0, 8, 6));
  make_map(src);
  Found f;
  ASSERT_EQ(pv_find_peaks(&src, 4, kNoData, kNoData, 1, 0, 10, &work, &f.l, 0), 0);
  pvRegionInfo* old = f.l.items;
  EXPECT_EQ(pv_find_peaks(&src, 4, kNoData, kNoData, 1, 0, 1, &work, &f.l, 0), ERR_TOO_MANY_PEAKS_OR_VALLEYS);
  EXPECT_EQ(f.l.count, 0u);
  EXPECT_EQ(f.l.items, old) << "the old items stay with the list";
  EXPECT_EQ(pv_find_peaks(&src, 20, kNoData, kNoData, 1, 0, 10, &work, &f.l, 0), ERR_ALL_BAD_DATA);
  EXPECT_EQ(pv_find_peaks(&src, 4, kNoData, 10, 1, 0, 10, &work, &f.l, 0), ERR_ALL_BAD_DATA);
  EXPECT_EQ(pv_find_peaks(&src, 4, kNoData, kNoData, 10, 0, 10, &work, &f.l, 0), ERR_ALL_BAD_DATA);
  Map other(W(1, 0, 8, 6));
  EXPECT_EQ(pv_find_peaks(&src, 4, kNoData, kNoData, 1, 0, 10, &other, &f.l, 0), ERR_WINDOWS_MISMATCHED);
  EXPECT_EQ(pv_find_valleys(&src, 4, -kNoData, -kNoData, 1, 0, 0, &work, &f.l, 0), ERR_TOO_MANY_PEAKS_OR_VALLEYS);
  EXPECT_EQ(work.at(5, 4), -7) << "the work map is back in its own sign after a failure";

  for (long fail = 0; fail < 3; ++fail) {
    CountingAllocator alloc;
    alloc.fail_after(fail);
    pvRegionList l{};
    EXPECT_NE(pv_find_peaks(&src, 4, kNoData, kNoData, 1, 0, 10, &work, &l, 0), 0);
    pv_region_list_free(&l);
    EXPECT_EQ(alloc.live_bytes(), 0u);
  }

  // Growing from a seed without a value, or outside, is refused.
  int32_t row0[2] = {kNoData, 5};
  int32_t* rows[1] = {row0};
  uint8_t mrow[2] = {1, 1};
  uint8_t* mrows[1] = {mrow};
  int32_t stack[8];
  pvRegionInfo r;
  EXPECT_EQ(pv_grow_region(rows, mrows, 1, 2, 0, 0, &r, stack, 8, 1), ERR_BAD_PARAM);
  EXPECT_EQ(pv_grow_region(rows, mrows, 1, 2, 2, 0, &r, stack, 8, 1), ERR_BAD_PARAM);
  ASSERT_EQ(pv_grow_region(rows, mrows, 1, 2, 1, 0, &r, stack, 8, 1), 0);
  EXPECT_EQ(r.area, 1u);
}

TEST(PeakValleyRegions, SortOrders) {
  pvRegionInfo items[3] = {};
  const int32_t heights[3] = {-3, -7, -5};
  const uint32_t areas[3] = {4, 9, 1};
  for (int i = 0; i < 3; ++i) {
    items[i].height = heights[i];
    items[i].area = areas[i];
    items[i].x = int16_t(i);
  }
  pvRegionList l{};
  l.items = items;
  l.count = 3;
  auto heights_of = [&] {
    std::vector<int32_t> v;
    for (auto& it : items) v.push_back(it.height);
    return v;
  };
  pv_sort_valley_regions(&l, 0, 1);
  EXPECT_EQ(heights_of(), (std::vector<int32_t>{-7, -5, -3})) << "deepest first";
  pv_sort_valley_regions(&l, 0, 0);
  EXPECT_EQ(heights_of(), (std::vector<int32_t>{-3, -5, -7}));
  pv_sort_valley_regions(&l, 2, 1);
  EXPECT_EQ(items[0].area, 9u) << "by area as for peaks";
  pv_sort_regions(&l, 0, 1);
  EXPECT_EQ(heights_of(), (std::vector<int32_t>{-3, -5, -7}));
  pv_sort_regions(&l, 3, 0);
  EXPECT_EQ(heights_of(), (std::vector<int32_t>{-3, -5, -7})) << "key 3 changes nothing";
  items[1].height = kNoData;
  pv_sort_regions(&l, 0, 0);
  EXPECT_EQ(items[0].height, kNoData) << "no value first";
}

}  // namespace

namespace {

// The level is half the threshold rounded up (one more for valleys), a point at the level, at the
// lower limit or at the upper limit stays, and both area limits are inclusive.
TEST(PeakValleyRegions, LevelAndLimitEdges) {
  Map src(W(0, 0, 8, 6)), work(W(0, 0, 8, 6));
  make_map(src);
  Found f;
  struct Case {
    bool peaks;
    int32_t threshold, upper, lower, min_area, max_area;
    int err;
    std::vector<uint32_t> areas;
  };
  const int32_t none = kNoData, vnone = -kNoData;
  const Case cases[] = {
      {true, 8, none, none, 1, 0, 0, {9, 2}},   // level 4 keeps the corners of 4
      {true, 9, none, none, 1, 0, 0, {5, 2}},   // level ceil(4.5) = 5 drops them
      {true, 4, 9, none, 1, 0, 0, {9, 2}},      // the top at the upper limit stays
      {true, 4, 8, none, 1, 0, 0, {8, 2}},
      {true, 4, none, 4, 1, 0, 0, {9, 2}},      // the corners at the lower limit stay
      {true, 4, none, 9, 1, 0, 0, {1}},
      {true, 4, none, none, 2, 0, 0, {9, 2}},   // the ridge of two at the smallest area
      {true, 4, none, none, 1, 9, 0, {9, 2}},   // the hill of nine at the largest area
      {true, 4, none, none, 1, 8, 0, {2}},
      {true, 4, none, none, 1, 1, ERR_ALL_BAD_DATA, {}},
      // The pit (-3, -7) is a hill of 3 and 7 at level ceil(t / 2) + 1.
      {false, 4, vnone, vnone, 1, 0, 0, {2}},   // level 3 keeps the 3
      {false, 5, vnone, vnone, 1, 0, 0, {1}},   // level 4 drops it
      {false, 12, vnone, vnone, 1, 0, 0, {1}},  // level 7 keeps the 7
      {false, 13, vnone, vnone, 1, 0, ERR_ALL_BAD_DATA, {}},
      {false, 4, -7, vnone, 1, 0, 0, {2}},      // a depth at the limit stays
      {false, 4, -6, vnone, 1, 0, 0, {1}},
      {false, 4, vnone, -3, 1, 0, 0, {2}},
      {false, 4, vnone, -4, 1, 0, 0, {1}},
  };
  for (const Case& c : cases) {
    const int err = c.peaks ? pv_find_peaks(&src, c.threshold, c.upper, c.lower, c.min_area, c.max_area, 10, &work, &f.l, 0)
                            : pv_find_valleys(&src, c.threshold, c.upper, c.lower, c.min_area, c.max_area, 10, &work,
                                              &f.l, 0);
    std::vector<uint32_t> areas;
    for (uint32_t i = 0; i < f.l.count; ++i) areas.push_back(f.l.items[i].area);
    EXPECT_EQ(err, c.err) << c.peaks << " " << c.threshold << " " << c.upper << " " << c.lower << " " << c.min_area << " "
                          << c.max_area;
    EXPECT_EQ(areas, c.areas) << c.peaks << " " << c.threshold << " " << c.upper << " " << c.lower << " " << c.min_area
                              << " " << c.max_area;
  }
  // A capacity of exactly the number of regions is enough.
  ASSERT_EQ(pv_find_peaks(&src, 4, none, none, 1, 0, 2, &work, &f.l, 0), 0);
  EXPECT_EQ(f.l.count, 2u);
}

TEST(PeakValleyRegions, EveryKeyAndItsMissingValue) {
  pvRegionInfo items[3] = {};
  for (int i = 0; i < 3; ++i) items[i].x = int16_t(i);
  pvRegionList l{};
  l.items = items;
  l.count = 3;
  auto xs = [&] {
    std::vector<int> v;
    for (auto& it : items) v.push_back(it.x);
    return v;
  };
  // Item x = 0, 1, 2 get the values a, b, c of the key's field; ascending order is 1, 2, 0.
  struct Key {
    int key;
    std::function<void(pvRegionInfo&, int)> set;
  };
  const Key keys[] = {
      {0, [](pvRegionInfo& p, int k) { p.height = std::array<int32_t, 3>{9, 1, 5}[size_t(k)]; }},
      {1, [](pvRegionInfo& p, int k) { p.mean = std::array<int32_t, 3>{kNoData, kNoData + 1, 5}[size_t(k)]; }},
      {2, [](pvRegionInfo& p, int k) { p.area = std::array<uint32_t, 3>{0xFFFFFFFEu, 0xFFFFFFFFu, 1}[size_t(k)]; }},
      {4, [](pvRegionInfo& p, int k) { p.slope = std::array<int32_t, 3>{9, kNoData, 5}[size_t(k)]; }},
      {5, [](pvRegionInfo& p, int k) { p.rad_curv = std::array<float, 3>{9, FLT_MAX, 5}[size_t(k)]; }},
      {8, [](pvRegionInfo& p, int k) { p.min_ext = std::array<float, 3>{9, 1, 5}[size_t(k)]; }},
      {9, [](pvRegionInfo& p, int k) { p.max_ext = std::array<float, 3>{9, 1, 5}[size_t(k)]; }},
      {10, [](pvRegionInfo& p, int k) { p.aspect = std::array<float, 3>{9, 1, 5}[size_t(k)]; }},
  };
  for (const Key& k : keys) {
    for (auto& it : items) k.set(it, it.x);
    pv_sort_regions(&l, k.key, 0);
    EXPECT_EQ(xs(), (std::vector<int>{1, 2, 0})) << "key " << k.key;
    pv_sort_regions(&l, k.key, 1);
    EXPECT_EQ(xs(), (std::vector<int>{0, 2, 1})) << "key " << k.key << " decreasing";
  }
  // Positions: 0x7FFF has no value.
  items[0].x = 0x7FFF;
  pv_sort_regions(&l, 6, 0);
  EXPECT_EQ(items[0].x, 0x7FFF);
  for (int i = 0; i < 3; ++i) items[i].y = int16_t(3 - i);
  pv_sort_regions(&l, 7, 0);
  EXPECT_EQ(items[0].y, 1);
  items[2].y = 0x7FFF;
  pv_sort_regions(&l, 7, 0);
  EXPECT_EQ(items[0].y, 0x7FFF);
  // Keys outside 0 .. 10 change nothing.
  for (int i = 0; i < 3; ++i) items[i].aspect = float(i);
  items[0].aspect = 7;
  const std::vector<int> before = xs();
  pv_sort_regions(&l, 11, 0);
  pv_sort_regions(&l, -1, 0);
  EXPECT_EQ(xs(), before);
  // Valleys turn the direction for the height and the mean, not for the others.
  for (int i = 0; i < 3; ++i) items[i].mean = std::array<int32_t, 3>{-3, -7, -5}[size_t(i)], items[i].min_ext = float(i);
  pv_sort_valley_regions(&l, 1, 1);
  EXPECT_EQ(items[0].mean, -7) << "deepest mean first";
  pv_sort_valley_regions(&l, 1, 0);
  EXPECT_EQ(items[0].mean, -3);
  pv_sort_valley_regions(&l, 8, 1);
  EXPECT_EQ(items[0].min_ext, 2.0f);
}

}  // namespace

}  // namespace peak_valley_regions_test
