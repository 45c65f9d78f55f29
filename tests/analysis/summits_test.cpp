// Summits of height maps, the statistics of value arrays, and the sort orders of feature lists.
#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <vector>

#include "analysis/texture/statistics/array_statistics.h"
#include "analysis/texture/regions/summits.h"
#include "core/errors.h"
#include "core/matrix_test_maps.h"
#include "support/counting_alloc.h"

namespace summits_test {

namespace {
using namespace matrix_test;
// These, not the like-named ones of test_maps.h that a batch-mate may bring.
using matrix_test::W;
using matrix_test::Map;

// A map at (x, y) whose rows are given top to bottom.
void set_rows(Map& m, const std::vector<std::vector<int32_t>>& rows) {
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c) m.r.matrix[r * size_t(m.r.window.width) + c] = rows[r][c];
}

struct List {
  summitList l{};
  ~List() { summit_list_free(&l); }
};

TEST(Summits, OneSummitAndItsProperties) {
  Map m(W(4, 7, 3, 3));
  set_rows(m, {{0, 0, 0}, {0, 10, 0}, {0, 0, 0}});
  summitInfo s[2];
  int32_t n = -1;
  ASSERT_EQ(mt_find_summits(&m, 2.0f, 9, 0, 2, s, &n), 0);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(s[0].x, 1);  // within the window
  EXPECT_EQ(s[0].y, 1);
  EXPECT_EQ(s[0].height, 10);
  EXPECT_EQ(s[0].mean_height, 10);
  EXPECT_EQ(s[0].slope, 57);  // round(sqrt(3200))
  EXPECT_FLOAT_EQ(s[0].rad_curv, 4.0f / 20);

  List list;
  ASSERT_EQ(mt_summits(&m, 2.0f, 9, 0, 10, 1.0f, &list.l), 0);
  ASSERT_EQ(list.l.count, 1);
  EXPECT_EQ(list.l.npoints, 9);
  EXPECT_EQ(list.l.avg_height, 10);
  EXPECT_EQ(list.l.avg_slope, 57);
  EXPECT_FLOAT_EQ(float(list.l.avg_rad_curv), 0.2f);

  // The centre must stand above each neighbour by more than the threshold.
  EXPECT_EQ(mt_summits(&m, 2.0f, 10, 0, 10, 1.0f, &list.l), ERR_ALL_BAD_DATA);
  EXPECT_EQ(list.l.count, 0);
  EXPECT_EQ(mt_summits(&m, 2.0f, 9, 11, 10, 1.0f, &list.l), ERR_ALL_BAD_DATA) << "below the minimum height";
  m.at(4, 8) = kNoData;
  EXPECT_EQ(mt_summits(&m, 2.0f, 9, 0, 10, 1.0f, &list.l), ERR_ALL_BAD_DATA) << "a missing neighbour";
  EXPECT_EQ(mt_find_summits(&m, 1.0f, 0, 0, 2, s, &n), ERR_PARAM_OUT_OF_RANGE);
}

TEST(Summits, NeighbourSumTruncatesTowardZeroAndEdgesAreSkipped) {
  Map m(W(0, 0, 4, 3));
  // The edge points 50 and 60 are higher than everything but lie on the window's border.
  set_rows(m, {{50, -3, 0, 0}, {-4, 5, -2, 60}, {0, -1, 0, 0}});
  summitInfo s[4];
  int32_t n = 0;
  ASSERT_EQ(mt_find_summits(&m, 1.0f, 1, INT32_MIN, 4, s, &n), 0);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(s[0].x, 1);
  EXPECT_EQ(s[0].mean_height, 5 - (-10 / 4)) << "-10 / 4 truncates to -2";
  EXPECT_FLOAT_EQ(s[0].rad_curv, -2.0f / (-4 - 10 - 2 - 3 - 10 - 1));

  // Differences beyond the 32-bit range are compared as they are.
  Map big(W(0, 0, 3, 3));
  big.fill(-2000000000);
  big.at(1, 1) = 2000000000;
  ASSERT_EQ(mt_find_summits(&big, 1.0f, INT32_MAX, INT32_MIN, 4, s, &n), 0);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(s[0].mean_height, kNoDataMin - 1) << "kept a value";
  big.fill(0);
  big.at(1, 1) = 10;
  ASSERT_EQ(mt_find_summits(&big, 1.0f, INT32_MAX, INT32_MIN, 4, s, &n), 0);
  EXPECT_EQ(n, 0);
  big.fill(INT32_MIN);
  big.at(1, 1) = INT32_MIN + 5;
  ASSERT_EQ(mt_find_summits(&big, 1.0f, 4, INT32_MIN, 4, s, &n), 0);
  EXPECT_EQ(n, 1);
  ASSERT_EQ(mt_find_summits(&big, 1.0f, 5, INT32_MIN, 4, s, &n), 0);
  EXPECT_EQ(n, 0);
}

TEST(Summits, CapacityKeepFractionSortingAndMapping) {
  // Five summits of heights 50, 10, 40, 20, 30 on a 11 x 3 map.
  Map m(W(0, 0, 11, 3));
  m.fill(0);
  const int32_t heights[5] = {50, 10, 40, 20, 30};
  for (int k = 0; k < 5; ++k) m.at(1 + 2 * k, 1) = heights[k];
  summitInfo s[2];
  int32_t n = 0;
  EXPECT_EQ(mt_find_summits(&m, 1.0f, 1, 0, 2, s, &n), ERR_TOO_MANY_SUMMITS);
  EXPECT_EQ(n, 2);
  List list;
  EXPECT_EQ(mt_summits(&m, 1.0f, 1, 0, 3, 1.0f, &list.l), ERR_TOO_MANY_SUMMITS);

  ASSERT_EQ(mt_summits(&m, 1.0f, 1, 0, 10, 0.5f, &list.l), 0);
  ASSERT_EQ(list.l.count, 2) << "trunc(5 * 0.5) of the lowest";
  EXPECT_EQ(list.l.items[0].height, 10);
  EXPECT_EQ(list.l.items[1].height, 20);
  EXPECT_EQ(list.l.avg_height, 15);
  ASSERT_EQ(mt_summits(&m, 1.0f, 1, 0, 10, 0.0f, &list.l), 0);
  EXPECT_EQ(list.l.count, 0);
  ASSERT_EQ(mt_summits(&m, 1.0f, 1, 0, 10, 0.1f, &list.l), 0);
  EXPECT_EQ(list.l.count, 0) << "a keep count of 0";

  ASSERT_EQ(mt_summits(&m, 1.0f, 1, 0, 10, 1.0f, &list.l), 0);
  pv_sort_summits(&list.l, 0, 1);
  std::vector<int32_t> order;
  for (int i = 0; i < list.l.count; ++i) order.push_back(list.l.items[i].height);
  EXPECT_EQ(order, (std::vector<int32_t>{50, 40, 30, 20, 10}));
  pv_sort_summits(&list.l, 4, 0);
  EXPECT_EQ(list.l.items[0].x, 1);
  EXPECT_EQ(list.l.items[4].x, 9);
  list.l.items[2].rad_curv = FLT_MAX;  // no value: first in ascending order
  pv_sort_summits(&list.l, 3, 0);
  EXPECT_EQ(list.l.items[0].rad_curv, FLT_MAX);
  pv_sort_summits(&list.l, 4, 0);
  pv_sort_summits(&list.l, 6, 1);
  EXPECT_EQ(list.l.items[0].x, 1) << "an unknown key leaves the order";

  Map out(W(0, 0, 11, 3));
  out.fill(7);
  ASSERT_EQ(mt_from_summits(&out, &list.l, 2), 0);
  int valid = 0;
  for (int32_t v : out.values()) valid += v != kNoData;
  EXPECT_EQ(valid, 5);
  EXPECT_EQ(out.at(3, 1), list.l.items[1].slope);
  ASSERT_EQ(mt_from_summits(&out, &list.l, 9), 0);
  for (int32_t v : out.values()) EXPECT_EQ(v, kNoData);
}

TEST(Summits, NoLeakOnAllocationFailure) {
  Map m(W(0, 0, 5, 3));
  m.fill(0);
  m.at(1, 1) = 9;
  m.at(3, 1) = 8;
  for (long fail = 0; fail < 2; ++fail) {
    CountingAllocator alloc;
    alloc.fail_after(fail);
    summitList l{};
    EXPECT_EQ(mt_summits(&m, 1.0f, 1, 0, 10, 1.0f, &l), ERR_NO_MEM);
    EXPECT_EQ(alloc.live_bytes(), 0u);
  }
}

TEST(ArrayStats, IntAndDoubleArrays) {
  const int32_t v[4] = {2, kNoData, 4, 0x7FFFFFFC};  // both no-data forms are skipped
  intStatsInfo s{};
  s.count = 4;
  ASSERT_EQ(u_int_stats_cv(v, &s), 0);
  EXPECT_EQ(s.nvalid, 2);
  EXPECT_EQ(s.mean, 3);
  EXPECT_EQ(s.variance, 1);
  EXPECT_EQ(s.std_dev, 1);
  EXPECT_DOUBLE_EQ(s.cv, 1.0 / 3);
  const int32_t zero_mean[2] = {-1, 1};
  s.count = 2;
  ASSERT_EQ(u_int_stats_cv(zero_mean, &s), 0);
  EXPECT_EQ(s.cv, 0);
  const int32_t none[2] = {kNoData, kNoData};
  EXPECT_EQ(u_int_stats_sd(none, &s), ERR_ALL_BAD_DATA);
  EXPECT_EQ(s.nvalid, 0);

  double items[3] = {1, HUGE_VAL, 3};
  dbl_ary a{3, 3, items};
  double lo, hi, mean, sd;
  EXPECT_EQ(dbl_ary_stats(&a, &lo, &hi, &mean, &sd), 2);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 3);
  EXPECT_EQ(mean, 2);
  EXPECT_EQ(sd, 1);
  items[0] = items[2] = HUGE_VAL;
  EXPECT_EQ(dbl_ary_stats(&a, &lo, &hi, &mean, &sd), 0);
  EXPECT_EQ(lo, HUGE_VAL);
  EXPECT_EQ(sd, HUGE_VAL);
  dbl_ary empty{0, 0, nullptr};
  EXPECT_EQ(dbl_ary_stats(&empty, &lo, &hi, &mean, &sd), 0);
  EXPECT_EQ(mean, HUGE_VAL);
}

}  // namespace

namespace {

TEST(Summits, EdgesOfTheSearchAndTheKeptShare) {
  Map m(W(0, 0, 3, 3));
  set_rows(m, {{0, 0, 0}, {0, 10, 0}, {0, 0, 0}});
  summitInfo s[2];
  int32_t n = -1;
  // A summit at exactly the minimum height counts; one unit above it does not.
  ASSERT_EQ(mt_find_summits(&m, 1.0f, 9, 10, 2, s, &n), 0);
  EXPECT_EQ(n, 1);
  ASSERT_EQ(mt_find_summits(&m, 1.0f, 9, 11, 2, s, &n), 0);
  EXPECT_EQ(n, 0);
  // Threshold 1 is the least allowed; a capacity of exactly the number found is enough.
  ASSERT_EQ(mt_find_summits(&m, 1.0f, 1, 0, 1, s, &n), 0);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(mt_find_summits(&m, 1.0f, -1, 0, 1, s, &n), ERR_PARAM_OUT_OF_RANGE);
  // A radius of curvature beyond the float range is stored as FLT_MAX and stays out of the mean.
  List list;
  ASSERT_EQ(mt_summits(&m, 1e20f, 9, 0, 1, 1.0f, &list.l), 0);
  ASSERT_EQ(list.l.count, 1);
  EXPECT_EQ(list.l.items[0].rad_curv, FLT_MAX);
  EXPECT_EQ(list.l.avg_rad_curv, 0);
  EXPECT_EQ(list.l.avg_height, 10);
  // Two rows are too few to hold a summit: no error.
  Map flat(W(0, 0, 3, 2));
  flat.fill(0);
  flat.at(1, 0) = 50;
  n = -1;
  ASSERT_EQ(mt_find_summits(&flat, 1.0f, 1, 0, 2, s, &n), 0);
  EXPECT_EQ(n, 0);

  // Ten summits 10, 20, ... 100: the kept share trunc(10 * keep), the product in single precision
  // (10 * 0.7f is 7 in float, 6.99999988 in double).
  Map ten(W(0, 0, 21, 3));
  ten.fill(0);
  for (int k = 0; k < 10; ++k) ten.at(1 + 2 * k, 1) = 10 * (10 - k);
  struct Keep {
    float keep;
    int32_t count;
  } const keeps[] = {{0.7f, 7}, {0.39f, 3}, {0.4f, 4}, {1.0f, 10}, {0.09f, 0}, {0.1f, 1}};
  for (const Keep& k : keeps) {
    ASSERT_EQ(mt_summits(&ten, 1.0f, 1, 0, 10, k.keep, &list.l), 0) << k.keep;
    ASSERT_EQ(list.l.count, k.count) << k.keep;
    for (int32_t i = 0; i < list.l.count; ++i) EXPECT_EQ(list.l.items[i].height, 10 * (i + 1)) << "the lowest first";
  }
}

TEST(Summits, SortKeysWithoutValues) {
  summitInfo items[3] = {};
  for (int i = 0; i < 3; ++i) items[i].x = int16_t(i), items[i].y = int16_t(i);
  summitList l{};
  l.items = items;
  l.count = 3;
  auto xs = [&] {
    std::vector<int> v;
    for (auto& it : items) v.push_back(it.x);
    return v;
  };
  // Item 1 has no value, item 2 the smaller one: ascending 1, 2, 0.
  for (auto& it : items) {
    const size_t k = size_t(it.x);
    it.height = std::array<int32_t, 3>{9, kNoData, 5}[k];
    it.mean_height = std::array<int32_t, 3>{kNoDataMin - 1, kNoDataMin + 1, 5}[k];
    it.slope = std::array<int32_t, 3>{9, kNoData, 5}[k];
    it.rad_curv = std::array<float, 3>{9, FLT_MAX, 5}[k];
  }
  for (int key : {0, 1, 2, 3}) {
    pv_sort_summits(&l, key, 0);
    EXPECT_EQ(xs(), (std::vector<int>{1, 2, 0})) << "key " << key;
    pv_sort_summits(&l, key, 1);
    EXPECT_EQ(xs(), (std::vector<int>{0, 2, 1})) << "key " << key;
  }
  // Rows, with 0x7FFF for none.
  for (auto& it : items) it.y = std::array<int16_t, 3>{9, 0x7FFF, 5}[size_t(it.x)];
  pv_sort_summits(&l, 5, 0);
  EXPECT_EQ(xs(), (std::vector<int>{1, 2, 0}));
  pv_sort_summits(&l, -1, 1);
  EXPECT_EQ(xs(), (std::vector<int>{1, 2, 0})) << "an unknown key leaves the order";
  // Key 4 is the column, key 5 the row: columns 2, 0, 1 in rows 0, 2, 1.
  for (auto& it : items) it.y = std::array<int16_t, 3>{2, 0, 1}[size_t(it.x)];
  auto ys = [&] {
    std::vector<int> v;
    for (auto& it : items) v.push_back(it.y);
    return v;
  };
  pv_sort_summits(&l, 4, 0);
  EXPECT_EQ(xs(), (std::vector<int>{0, 1, 2}));
  pv_sort_summits(&l, 5, 0);
  EXPECT_EQ(ys(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(xs(), (std::vector<int>{1, 2, 0}));
}

// The neighbours' mean is their sum over four: 20 above four 3s stands 20 - 12 / 4 = 17 above
// them. A keep fraction of 0 keeps nothing and is no failure, with or without summits.
TEST(Summits, MeanHeightOverFourAndNothingKept) {
  Map m(W(0, 0, 3, 3));
  set_rows(m, {{0, 3, 0}, {3, 20, 3}, {0, 3, 0}});
  summitInfo s[1];
  int32_t n = 0;
  ASSERT_EQ(mt_find_summits(&m, 1.0f, 9, 0, 1, s, &n), 0);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(s[0].mean_height, 17);
  Map flat(W(0, 0, 3, 3));
  flat.fill(0);
  List list;
  EXPECT_EQ(mt_summits(&flat, 1.0f, 9, 0, 4, 0.0f, &list.l), 0);
  EXPECT_EQ(list.l.count, 0);
}

}  // namespace

}  // namespace summits_test
