// Valid counts, means and percentile heights of map windows; straight-line profiles; spike
// removal; cloning maps.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/map/map_clone.h"
#include "core/map/map_statistics.h"
#include "core/map/spike_removal.h"
#include "core/profile/line_slice.h"
#include "core/record_alloc.h"
#include "core/system/parallel_bands.h"
#include "matrix_test_maps.h"

namespace map_statistics_test {

namespace {
using namespace matrix_test;
// These, not the like-named ones of test_maps.h that a batch-mate may bring.
using matrix_test::W;
using matrix_test::Map;

TEST(MapStatistics, CountAndMean) {
  Map m(W(2, 3, 4, 3));
  fill_codes(m);  // 1000 y + x
  m.at(2, 3) = kNoData;
  m.at(5, 5) = 0x7FFFFFFE;
  int32_t n = -1;
  double mean = -1;
  ASSERT_EQ(mt_count_valid(&m, nullptr, &n), 0);
  EXPECT_EQ(n, 10);
  windowInfo w = W(3, 4, 2, 2), outside = W(0, 0, 4, 4);
  ASSERT_EQ(mt_mean(&m, &w, &mean), 0);
  EXPECT_DOUBLE_EQ(mean, (4003 + 4004 + 5003 + 5004) / 4.0);
  EXPECT_EQ(mt_count_valid(&m, &outside, &n), ERR_IMPROPER_WINDOW);
  EXPECT_EQ(n, 0);
  m.fill(kNoData);
  ASSERT_EQ(mt_count_valid(&m, nullptr, &n), 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(mt_mean(&m, nullptr, &mean), ERR_ALL_BAD_DATA);
  EXPECT_EQ(mean, 0);
}

TEST(MapStatistics, PercentileHeights) {
  // The values 1 .. 1000, shuffled, with holes between them.
  Map m(W(0, 0, 50, 25));
  m.fill(kNoData);
  for (int i = 0; i < 1000; ++i) m.r.matrix[(i * 7919) % 1250] = i + 1;
  for (uint8_t sort_flag : {0, 1}) {
    int32_t hi, lo;
    ASSERT_EQ(mt_percentile_heights(&m, nullptr, 1, &hi, 1, &lo, sort_flag), 0);
    EXPECT_EQ(hi, 990);
    EXPECT_EQ(lo, 10);
    ASSERT_EQ(mt_percentile_heights(&m, nullptr, 99.99, &hi, 0.01, &lo, sort_flag), 0);
    EXPECT_EQ(hi, 1) << "positions clamp to the first value";
    EXPECT_EQ(lo, 1);
  }
  int32_t hi = 5, lo = 5;
  EXPECT_EQ(mt_percentile_heights(&m, nullptr, 0, &hi, 1, &lo, 1), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(mt_percentile_heights(&m, nullptr, 1, &hi, 100, &lo, 1), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(hi, 0);
  m.fill(kNoData);
  EXPECT_EQ(mt_percentile_heights(&m, nullptr, 5, &hi, 5, &lo, 1), ERR_ALL_BAD_DATA);
}

// A window large enough for bands of rows on the shared workers (odd sides, holes): the count,
// the mean and the sorted values against a plain pass over the window, on one thread and on four.
TEST(MapStatistics, LargeWindowOnOneAndFourThreads) {
  Map m(W(0, 0, 811, 523));
  for (int i = 0; i < m.r.size; ++i) m.r.matrix[i] = i % 13 == 5 ? kNoData : int32_t((i * 2654435761u) >> 8) - (1 << 23);
  const windowInfo w = W(3, 2, 801, 517);
  int32_t want_n = 0;
  double want_sum = 0;
  std::vector<int32_t> want;
  for (int y = w.y; y < w.y + w.height; ++y)
    for (int x = w.x; x < w.x + w.width; ++x)
      if (m.at(x, y) < kNoDataMin) ++want_n, want_sum += m.at(x, y), want.push_back(m.at(x, y));
  std::sort(want.begin(), want.end());
  for (int threads : {1, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    u_set_parallel_threads(threads);
    int32_t n = 0, *values = nullptr;
    double mean = 0;
    EXPECT_EQ(mt_count_valid(&m, &w, &n), 0);
    EXPECT_EQ(n, want_n);
    EXPECT_EQ(mt_mean(&m, &w, &mean), 0);
    EXPECT_EQ(mean, want_sum / want_n);  // every partial sum an exact integer in a double
    ASSERT_EQ(mt_sorted_valid_values(&m, &w, 1, &values, &n), 0);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), values));
    dm_free(values);
    u_set_parallel_threads(0);
  }
}

TEST(LineSlice, BresenhamWalkAndWindowIndices) {
  Map m(W(0, 0, 6, 4));
  fill_codes(m);
  slice s;
  dm_init_slice(&s);
  s.count = 20;
  ASSERT_EQ(dm_alloc_slice(&s), 0);
  int first, last;
  // The diagonal step is taken on an error term of exactly 0.
  mt_line_slice(&m, 0, 0, 4, 2, &s, &first, &last);
  ASSERT_EQ(s.count, 5);
  const int want[5][2] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(s.items[i].x, want[i][0]);
    EXPECT_EQ(s.items[i].y, want[i][1]);
    EXPECT_EQ(s.items[i].z, code(want[i][0], want[i][1]));
  }
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 4);
  // Leaving the window: outside points carry no data and first/last bracket the inside part.
  m.at(2, 3) = 0x7FFFFFFA;
  mt_line_slice(&m, -2, 3, 7, 3, &s, &first, &last);
  ASSERT_EQ(s.count, 10);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(last, 7);
  EXPECT_EQ(s.items[0].z, kNoData);
  EXPECT_EQ(s.items[4].z, 0x7FFFFFFA) << "values inside are copied as stored";
  int32_t n;
  EXPECT_EQ(sm_count_valid(&s, &n), 0);
  EXPECT_EQ(n, 5) << "every value at or above the no-data value is missing";
  mt_line_slice(&m, 10, 10, 12, 20, &s, &first, &last);
  EXPECT_EQ(s.count, 11);
  EXPECT_EQ(first, -1);
  EXPECT_EQ(last, -1);
  mt_line_slice(&m, 3, 3, 3, 3, &s, &first, &last);
  EXPECT_EQ(s.count, 1);
  // A profile with too little room receives what fits.
  mt_line_slice(&m, 0, 0, 40, 0, &s, &first, &last);
  EXPECT_EQ(s.count, 20);
  dm_free_slice(&s);
}

TEST(SpikeRemoval, JudgesEachPointAgainstItsValidNeighbours) {
  Map m(W(0, 0, 6, 5));
  m.fill(100);
  m.at(2, 2) = 160;  // a spike well inside
  m.at(0, 0) = 150;  // a corner spike, judged against the corner block's eight neighbours
  m.at(5, 2) = 141;  // on the edge, five neighbours
  m.at(4, 4) = 120;  // within the threshold
  ASSERT_EQ(mt_remove_spikes(&m, 40), 0);
  EXPECT_EQ(m.at(2, 2), kNoData);
  EXPECT_EQ(m.at(0, 0), kNoData);
  EXPECT_EQ(m.at(5, 2), kNoData);
  EXPECT_EQ(m.at(4, 4), 120);
  // Neighbours are judged against the unchanged copy: the spike does not drag them along.
  EXPECT_EQ(m.at(1, 1), 100);
  EXPECT_EQ(m.at(3, 2), 100);

  // With only three valid neighbours a point is left alone.
  Map sparse(W(0, 0, 3, 3));
  sparse.fill(kNoData);
  sparse.at(1, 1) = 1000;
  sparse.at(0, 0) = sparse.at(2, 0) = sparse.at(0, 2) = 0;
  ASSERT_EQ(mt_remove_spikes(&sparse, 10), 0);
  EXPECT_EQ(sparse.at(1, 1), 1000);
  sparse.at(2, 2) = 0;
  ASSERT_EQ(mt_remove_spikes(&sparse, 10), 0);
  EXPECT_EQ(sparse.at(1, 1), kNoData);

  Map thin(W(0, 0, 9, 2));
  thin.fill(0);
  thin.at(4, 0) = 1000;
  ASSERT_EQ(mt_remove_spikes(&thin, 1), 0);
  EXPECT_EQ(thin.at(4, 0), 1000) << "maps two rows high are left alone";
}

TEST(MapClone, CopiesWindowAndValues) {
  Map a(W(3, 4, 5, 2));
  fill_codes(a);
  datamat b, c;
  ASSERT_EQ(dm_clone(&a.r, &b), 0);
  EXPECT_TRUE(WindowIs(b.window, a.r.window));
  EXPECT_EQ(std::vector<int32_t>(b.matrix, b.matrix + 10), a.values());
  ASSERT_EQ(dm_alloc_like(&a.r, &c), 0);
  EXPECT_TRUE(WindowIs(c.window, a.r.window));
  EXPECT_GE(c.size, 10);
  dm_free_data(&b);
  dm_free_data(&c);
}

}  // namespace

}  // namespace map_statistics_test
