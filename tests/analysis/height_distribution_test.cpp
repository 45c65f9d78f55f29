// Percentile and quantile heights, percents below heights, bands and volumes.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/texture/statistics/height_distribution.h"
#include "core/errors.h"
#include "core/map/map_statistics.h"
#include "core/matrix_test_maps.h"
#include "core/record_alloc.h"
#include "core/system/parallel_bands.h"
#include "test_data.h"

namespace height_distribution_test {

namespace {
using namespace matrix_test;
// These, not the like-named ones of test_maps.h that a batch-mate may bring.
using matrix_test::W;
using matrix_test::Map;

struct Profile {
  slice s;
  explicit Profile(const std::vector<int32_t>& z) {
    dm_init_slice(&s);
    s.count = int32_t(z.size());
    if (s.count) {
      EXPECT_EQ(dm_alloc_slice(&s), 0);
    }
    for (int32_t i = 0; i < s.count; ++i) s.items[i] = {i, 0, z[size_t(i)]};
  }
  ~Profile() { dm_free_slice(&s); }
};

// A one-row map of the values with a no-data point after every third.
struct ValuesMap {
  Map m;
  explicit ValuesMap(const std::vector<int32_t>& v) : m(W(3, 4, int(v.size() + v.size() / 3), 1)) {
    int k = 0;
    for (size_t i = 0; i < v.size(); ++i) {
      m.r.matrix[k++] = v[i];
      if (i % 3 == 2) m.r.matrix[k++] = kNoData;
    }
  }
};

TEST(HeightDistribution, QuantilesAndPercentHeightsMatchNumpy) {
  std::ifstream in(std::string(TS_TEST_DATA) + "/analysis/quantiles.txt");
  ASSERT_TRUE(in.good());
  std::string line, kind;
  std::vector<int32_t> values;
  int checks = 0;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    s >> kind;
    if (kind == "values") {
      int n;
      s >> n;
      values.resize(size_t(n));
      for (auto& v : values) s >> v;
      continue;
    }
    ValuesMap vm(values);
    Profile p(values);
    if (kind == "quantile") {
      double a, b, want, got;
      s >> a >> b >> want;
      ASSERT_EQ(mt_quantile_range(&vm.m, nullptr, a, b, &got), 0);
      EXPECT_NEAR(got, want, 1e-9) << a << " " << b;
      ASSERT_EQ(sm_quantile_range(&p.s, a, b, &got), 0);
      EXPECT_NEAR(got, want, 1e-9) << a << " " << b;
    } else if (kind == "higher") {
      double pct;
      int32_t want, got;
      s >> pct >> want;
      ASSERT_EQ(mt_tp_heights(&vm.m, nullptr, &pct, &got, 1, 0), 0);
      EXPECT_EQ(got, want) << pct;
      ASSERT_EQ(sm_tp_heights(&p.s, &pct, &got, 1), 0);
      EXPECT_EQ(got, want) << pct;
    }
    ++checks;
  }
  EXPECT_EQ(checks, 14);
}

TEST(HeightDistribution, WorkedIndexRules) {
  // Heights at percents over 1 .. 11: 0, 50, 100 and 5 % give 1, 6, 11 and 2; HUGE_VAL asks nothing.
  std::vector<int32_t> v11;
  for (int i = 11; i >= 1; --i) v11.push_back(i);
  Profile p(v11);
  const double pct[] = {0, 50, 100, 5, HUGE_VAL};
  int32_t h[5];
  ASSERT_EQ(sm_tp_heights(&p.s, pct, h, 5), 0);
  EXPECT_EQ(std::vector<int32_t>(h, h + 5), (std::vector<int32_t>{1, 6, 11, 2, kNoData}));
  // Percents below 20, 25, 5 and 35 over 10, 20, 20, 30.
  Profile q({10, 20, kNoData, 20, 30});
  const int32_t heights[] = {20, 25, 5, 35, kNoData};
  double per[5];
  ASSERT_EQ(sm_tp_percents(&q.s, heights, per, 5), 0);
  EXPECT_EQ(std::vector<double>(per, per + 5), (std::vector<double>{25, 75, 0, 100, HUGE_VAL}));
  ValuesMap qm({10, 20, 20, 30});
  ASSERT_EQ(mt_tp_percents(&qm.m, nullptr, heights, per, 5), 0);
  EXPECT_EQ(per[1], 75);
  EXPECT_EQ(mt_tp_percents(&qm.m, nullptr, heights, per, -1), ERR_INVALID_PARAM);
  // The percentile heights of ten values at 5 %: the second largest and (clamped) the smallest.
  ValuesMap ten({4, 9, 1, 7, 3, 8, 2, 6, 10, 5});
  int32_t up, lo;
  ASSERT_EQ(mt_percentile_heights(&ten.m, nullptr, 5, &up, 5, &lo, 0), 0);
  EXPECT_EQ(up, 9);
  EXPECT_EQ(lo, 1);
  // SwHt of 0, 10, ... 100 is 95 - 10; one value gives 0; reversed fractions are refused.
  std::vector<int32_t> tens;
  for (int i = 0; i <= 10; ++i) tens.push_back(10 * i);
  Profile t(tens);
  double r = -1;
  ASSERT_EQ(sm_swht(&t.s, &r), 0);
  EXPECT_EQ(r, 85);
  Profile one({kNoData, 42});
  ASSERT_EQ(sm_swht(&one.s, &r), 0);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(sm_quantile_range(&t.s, 0.5, 0.4, &r), ERR_BAD_PARAM);
  Profile none({kNoData});
  EXPECT_EQ(sm_swht(&none.s, &r), ERR_ALL_BAD_DATA);
}

TEST(HeightDistribution, LargeWindowsSortTheSameWay) {
  // 10000 values (sorted by radix) with holes: the same index rules as small windows.
  Map m(W(0, 0, 125, 100));
  m.fill(kNoData);
  for (int i = 0; i < 10000; ++i) m.r.matrix[(i * 7919) % 12500] = 3 * (i + 1) - 15000;
  for (uint8_t flag : {0, 1}) {
    int32_t hi, lo;
    ASSERT_EQ(mt_percentile_heights(&m, nullptr, 1, &hi, 1, &lo, flag), 0);
    EXPECT_EQ(hi, 3 * 9900 - 15000);
    EXPECT_EQ(lo, 3 * 100 - 15000);
    const double pct[] = {0, 50, 100};
    int32_t h[3];
    ASSERT_EQ(mt_tp_heights(&m, nullptr, pct, h, 3, flag), 0);
    EXPECT_EQ(h[0], -14997);
    EXPECT_EQ(h[1], 3 * 5001 - 15000);  // index ceil(0.5 * 9999) = 5000
    EXPECT_EQ(h[2], 15000);
  }
}

TEST(HeightDistribution, HistogramPercentileRange) {
  Map m(W(0, 0, 100, 100));
  for (int i = 0; i < 10000; ++i) m.r.matrix[i] = (i * 7919) % 10000;
  for (uint8_t flag : {0, 1}) {
    int32_t up = 0, lo = 0;
    ASSERT_EQ(mt_hist_percentile_range(&m, 99.5, &up, 0.5, &lo, flag), 0);
    EXPECT_EQ(up, 9949);
    EXPECT_EQ(lo, 49);
  }
  int32_t up = 5, lo = 6;
  EXPECT_EQ(mt_hist_percentile_range(&m, 50, &up, 50, &lo, 0), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(up, 5);
  EXPECT_EQ(lo, 6);
  m.fill(kNoData);
  EXPECT_EQ(mt_hist_percentile_range(&m, 99, &up, 1, &lo, 0), ERR_ALL_BAD_DATA);
  // A range of 33554435 levels: the single-precision step 3355.4436 puts the top of the last bin
  // at 33554436 (numpy.float32), one above the largest value, which the upper level never passes.
  Map wide(W(0, 0, 4, 1));
  const int32_t spread[4] = {0, 1000, 20000000, 33554435};
  std::copy(spread, spread + 4, wide.r.matrix);
  ASSERT_EQ(mt_hist_percentile_range(&wide, 100, &up, 0, &lo, 0), 0);
  EXPECT_EQ(up, 33554435);
  EXPECT_EQ(lo, 0);
}

TEST(HeightDistribution, BandsVolumesAndBandMeans) {
  ValuesMap vm({3, -1, 0, 10, 11, -11, 5});
  int32_t above, below, between, total;
  ASSERT_EQ(mt_count_bands(&vm.m, nullptr, 10, -10, &above, &below, &between, &total), 0);
  EXPECT_EQ(above, 1);
  EXPECT_EQ(below, 1);
  EXPECT_EQ(between, 5);
  EXPECT_EQ(total, 7);
  ASSERT_EQ(mt_count_bands(&vm.m, nullptr, 5, 5, &above, &below, &between, &total), 0);
  EXPECT_EQ(between, 1) << "a value at both levels counts as between";
  ValuesMap v3({3, -1, 0});
  double net, up, down;
  ASSERT_EQ(mt_volume_up_down(&v3.m, nullptr, 0, &net, &up, &down), 0);
  EXPECT_EQ(up, 3);
  EXPECT_EQ(down, 1);
  EXPECT_EQ(net, 2);
  double vol;
  ASSERT_EQ(mt_volume_below(&v3.m, nullptr, 1, &vol), 0);
  EXPECT_EQ(vol, 3);  // 1 - (-1) + 1 - 0
  EXPECT_EQ(mt_volume_below(&v3.m, nullptr, kNoData, &vol), ERR_INVALID_PARAM);
  EXPECT_EQ(mt_volume_below(&v3.m, nullptr, -5, &vol), ERR_ALL_BAD_DATA);
  double mean;
  ASSERT_EQ(mt_band_mean(&vm.m, nullptr, 0, 10, &mean), 0);
  EXPECT_DOUBLE_EQ(mean, 18 / 4.0);
  vm.m.fill(kNoData);
  ASSERT_EQ(mt_volume_up_down(&vm.m, nullptr, 0, &net, &up, &down), 0);
  EXPECT_EQ(net + up + down, 0);
  EXPECT_EQ(mt_count_bands(&vm.m, nullptr, 1, 0, &above, &below, &between, &total), ERR_ALL_BAD_DATA);
  windowInfo beyond = W(0, 0, 500, 1);
  EXPECT_EQ(mt_band_mean(&vm.m, &beyond, 0, 1, &mean), ERR_IMPROPER_WINDOW);
}

TEST(HeightDistribution, BandMeanOfLargeValuesIsExact) {
  // Rows of 37 (not a multiple of the four lanes) with values near the 32-bit limits and no-data
  // points: the mean is the exact integer sum over the count.
  std::vector<int32_t> v(37 * 23);
  for (size_t i = 0; i < v.size(); ++i)
    v[i] = i % 11 == 0 ? kNoData : int32_t(2000000000 - int64_t(i * 7919 % 4000000) * 1000);
  ValuesMap vm(v);
  const int32_t lo = -1500000000, hi = 1900000000;
  int64_t sum = 0, n = 0;
  for (int32_t x : v)
    if (x >= lo && x <= hi) sum += x, ++n;
  double mean;
  ASSERT_EQ(mt_band_mean(&vm.m, nullptr, lo, hi, &mean), 0);
  EXPECT_EQ(mean, double(sum) / double(n));
  // A window large enough for bands of rows on the shared workers (odd sides), on one thread and
  // on four.
  Map big(W(0, 0, 613, 449));
  sum = n = 0;
  for (int i = 0; i < big.r.size; ++i) {
    const int32_t x = i % 11 == 0 ? kNoData : int32_t(2000000000 - int64_t(uint32_t(i) * 7919u % 4000000) * 1000);
    big.r.matrix[i] = x;
    if (x >= lo && x <= hi) sum += x, ++n;
  }
  for (int threads : {1, 4}) {
    u_set_parallel_threads(threads);
    ASSERT_EQ(mt_band_mean(&big, nullptr, lo, hi, &mean), 0);
    u_set_parallel_threads(0);
    EXPECT_EQ(mean, double(sum) / double(n)) << threads << " threads";
  }
}

}  // namespace

namespace {

// Volumes of windows large enough for the shared workers: the point-by-point double sums on 1, 3
// and 40 threads, with holes, for sums below 2^53 and for sums beyond it (values near both ends
// of the 32-bit range about a level near the other end), where that sum's roundings count.
TEST(HeightDistribution, LargeWindowVolumesAreThePointByPointSumsOnAnyThreads) {
  struct Case {
    int w, h;
    int32_t level;
    std::function<int32_t(uint32_t)> value;
  };
  const Case cases[] = {
      {700, 520, 1234, [](uint32_t x) { return int32_t(x >> 8) - (1 << 23); }},
      {1600, 1420, INT32_MIN + 5, [](uint32_t x) { return kNoDataMin - 1 - int32_t(x >> 12); }},
      {1600, 1420, kNoDataMin - 3, [](uint32_t x) { return INT32_MIN + int32_t(x >> 12); }},
  };
  for (const Case& c : cases) {
    Map m(W(0, 0, c.w, c.h));
    uint32_t x = 5;
    double up = 0, down = 0;
    for (int y = 0; y < c.h; ++y)
      for (int col = 0; col < c.w; ++col) {
        x = x * 1664525u + 1013904223u;
        const int32_t v = (x >> 27) == 9 ? kNoData : c.value(x);
        m.at(col, y) = v;
        if (v == kNoData) continue;
        if (v > c.level) up += double(v) - c.level;
        else down += double(c.level) - v;
      }
    for (int threads : {1, 3, 40}) {
      u_set_parallel_threads(threads);
      double net = 0, above = 0, below = 0;
      EXPECT_EQ(mt_volume_up_down(&m, nullptr, c.level, &net, &above, &below), 0);
      u_set_parallel_threads(0);
      EXPECT_EQ(above, up) << c.w << " on " << threads;
      EXPECT_EQ(below, down) << c.w << " on " << threads;
      EXPECT_EQ(net, up - down) << c.w << " on " << threads;
    }
  }
}

}  // namespace

namespace {

// The limits each function states, just inside, on and just outside.
TEST(HeightDistribution, PercentAndFractionLimits) {
  // Percentile heights take percents strictly between 0 and 100; a refusal leaves both outputs 0.
  ValuesMap ten({4, 9, 1, 7, 3, 8, 2, 6, 10, 5});
  struct Pct {
    double upper, lower;
    int err;
    int32_t up, lo;
  } const pcts[] = {
      {0, 5, ERR_PARAM_OUT_OF_RANGE, 0, 0},   {100, 5, ERR_PARAM_OUT_OF_RANGE, 0, 0},
      {5, 0, ERR_PARAM_OUT_OF_RANGE, 0, 0},   {5, 100, ERR_PARAM_OUT_OF_RANGE, 0, 0},
      {-1, 5, ERR_PARAM_OUT_OF_RANGE, 0, 0},  {5, 101, ERR_PARAM_OUT_OF_RANGE, 0, 0},
      // trunc(9.9999) - 1 = 8 both ways, and trunc(0.0001) - 1 = -1 clamped to the smallest.
      {0.001, 99.999, 0, 9, 9},               {99.999, 0.001, 0, 1, 1},
      // trunc(9) - 1 = 8 and trunc(1) - 1 = 0.
      {10, 10, 0, 9, 1},
  };
  for (const Pct& c : pcts) {
    int32_t up = -7, lo = -7;
    EXPECT_EQ(mt_percentile_heights(&ten.m, nullptr, c.upper, &up, c.lower, &lo, 0), c.err) << c.upper << " " << c.lower;
    EXPECT_EQ(up, c.up) << c.upper << " " << c.lower;
    EXPECT_EQ(lo, c.lo) << c.upper << " " << c.lower;
  }

  // Quantile fractions: 0 <= a <= b <= 1. The map form clears its output on a refusal, the profile
  // form leaves it alone.
  std::vector<int32_t> tens;
  for (int i = 0; i <= 10; ++i) tens.push_back(10 * i);
  Profile t(tens);
  ValuesMap tm(tens);
  struct Frac {
    double a, b;
    int err;
    double range;
  } const fracs[] = {
      {0, 1, 0, 100},       {0.5, 0.5, 0, 0},         {0.1, 0.95, 0, 85},
      {-1e-9, 0.5, ERR_BAD_PARAM, 0}, {0.5, 1 + 1e-9, ERR_BAD_PARAM, 0}, {0.5, 0.5 - 1e-9, ERR_BAD_PARAM, 0},
  };
  for (const Frac& c : fracs) {
    double r = -1;
    EXPECT_EQ(mt_quantile_range(&tm.m, nullptr, c.a, c.b, &r), c.err) << c.a << " " << c.b;
    EXPECT_NEAR(r, c.range, 1e-9) << c.a << " " << c.b;
    r = -1;
    EXPECT_EQ(sm_quantile_range(&t.s, c.a, c.b, &r), c.err) << c.a << " " << c.b;
    EXPECT_NEAR(r, c.err ? -1 : c.range, 1e-9) << c.a << " " << c.b;
  }
  double r = -1;
  ASSERT_EQ(mt_swht(&tm.m, nullptr, &r), 0);
  EXPECT_EQ(r, 85) << "Q(0.95) - Q(0.1)";

  // The colour range: an upper percent just above the lower is taken; a map without a valid value
  // is refused with both levels marked missing.
  Map m(W(0, 0, 100, 100));
  for (int i = 0; i < 10000; ++i) m.r.matrix[i] = i;
  int32_t up = 0, lo = 0;
  EXPECT_EQ(mt_hist_percentile_range(&m, 50.0001, &up, 50, &lo, 0), 0);
  m.fill(kNoData);
  EXPECT_EQ(mt_hist_percentile_range(&m, 99.5, &up, 0.5, &lo, 0), ERR_ALL_BAD_DATA);
  EXPECT_EQ(up, kNoData);
  EXPECT_EQ(lo, kNoData);
}

TEST(HeightDistribution, BandAndVolumeLevelsAreInclusiveWhereStated) {
  // Values at either level count as between.
  ValuesMap vm({-10, -11, 10, 11, 0});
  int32_t above, below, between, total;
  ASSERT_EQ(mt_count_bands(&vm.m, nullptr, 10, -10, &above, &below, &between, &total), 0);
  EXPECT_EQ(above, 1);
  EXPECT_EQ(below, 1);
  EXPECT_EQ(between, 3);
  EXPECT_EQ(total, 5);

  // The volume below a level takes only values strictly below it; the highest level allowed is
  // one below the no-data value.
  ValuesMap v3({3, -1, 0});
  double vol = 5;
  EXPECT_EQ(mt_volume_below(&v3.m, nullptr, -1, &vol), ERR_ALL_BAD_DATA) << "-1 is at the level";
  EXPECT_EQ(vol, 0);
  ASSERT_EQ(mt_volume_below(&v3.m, nullptr, 0, &vol), 0);
  EXPECT_EQ(vol, 1);
  ASSERT_EQ(mt_volume_below(&v3.m, nullptr, kNoDataMin - 1, &vol), 0);
  EXPECT_EQ(vol, 3 * double(kNoDataMin - 1) - 2);
  EXPECT_EQ(mt_volume_below(&v3.m, nullptr, kNoDataMin, &vol), ERR_INVALID_PARAM);

  // The band mean of a profile includes both bounds.
  Profile p({3, -1, 0, 10, 11, -11, 5});
  struct Band {
    int32_t lower, upper;
    int err;
    double mean;
  } const bands[] = {{0, 10, 0, 18 / 4.0}, {11, 20, 0, 11}, {-11, -11, 0, -11}, {12, 20, ERR_ALL_BAD_DATA, 0},
                     {-20, -12, ERR_ALL_BAD_DATA, 0}};
  for (const Band& b : bands) {
    double mean = 5;
    EXPECT_EQ(sm_band_mean(&p.s, b.lower, b.upper, &mean), b.err) << b.lower << " " << b.upper;
    EXPECT_DOUBLE_EQ(mean, b.mean) << b.lower << " " << b.upper;
  }
  // Percents of no requested height are not an error, a negative count is.
  const int32_t none[] = {kNoData};
  double per[1] = {5};
  EXPECT_EQ(sm_tp_percents(&p.s, none, per, 1), 0);
  EXPECT_EQ(per[0], HUGE_VAL);
  EXPECT_EQ(sm_tp_percents(&p.s, none, per, -1), ERR_INVALID_PARAM);
  EXPECT_EQ(sm_tp_percents(&p.s, nullptr, per, 1), ERR_INVALID_PARAM);
}

}  // namespace

}  // namespace height_distribution_test
