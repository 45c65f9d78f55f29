// Peak, valley and the amplitude statistics of map windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "analysis/texture/statistics/areal_statistics.h"
#include "core/errors.h"
#include "core/matrix_test_maps.h"
#include "core/system/parallel_bands.h"

namespace areal_statistics_test {

namespace {
using namespace matrix_test;
// These, not the like-named ones of test_maps.h that a batch-mate may bring.
using matrix_test::W;
using matrix_test::Map;

bool all_zero(const peakvalInfo& p) {
  return p.pv == 0 && p.peak == 0 && p.valley == 0 && p.mean == 0 && p.peak_x == 0 && p.peak_y == 0 &&
         p.valley_x == 0 && p.valley_y == 0 && p.npoints == 0;
}

TEST(PeakValley, TiesGoToTheFirstPointInScanOrder) {
  Map m(W(10, 20, 5, 4));
  m.fill(0);
  m.at(14, 21) = 7;  // the same highest value in row 21 (later column) ...
  m.at(12, 22) = 7;  // ... and row 22
  m.at(13, 21) = 7;  // ... and an earlier column of row 21: this one wins
  m.at(11, 23) = -4;
  m.at(10, 23) = -4;  // equal lowest values in one row: the smaller column
  m.at(10, 20) = kNoData;
  m.at(11, 20) = 0x7FFFFFFC;
  peakvalInfo p;
  ASSERT_EQ(pv_peakval(&m, nullptr, &p), 0);
  EXPECT_EQ(p.peak, 7);
  EXPECT_EQ(p.valley, -4);
  EXPECT_EQ(p.pv, 11);
  EXPECT_EQ(p.peak_x, 13);
  EXPECT_EQ(p.peak_y, 21);
  EXPECT_EQ(p.valley_x, 10);
  EXPECT_EQ(p.valley_y, 23);
  EXPECT_EQ(p.npoints, 18);
  {
    // Equal lowest values in two rows: the earlier row's.
    Map two(W(0, 0, 4, 3));
    two.fill(5);
    two.at(3, 1) = -2;
    two.at(0, 2) = -2;
    peakvalInfo q;
    ASSERT_EQ(pv_peakval(&two, nullptr, &q), 0);
    EXPECT_EQ(q.valley_x, 3);
    EXPECT_EQ(q.valley_y, 1);
  }
  EXPECT_DOUBLE_EQ(p.mean, (3 * 7 - 8) / 18.0);
  // Positions are absolute: the peak in the third column of the window's second row.
  windowInfo w = W(11, 21, 3, 2);
  ASSERT_EQ(pv_peakval(&m, &w, &p), 0);
  EXPECT_EQ(p.peak_x, 13);
  EXPECT_EQ(p.peak_y, 21);
}

// Rows wide enough for the points to be taken several at a time, with a remainder, over values
// from the bottom and the top of the valid range with holes between: the record is the
// definition's (the first highest and lowest point in scan order, the mean of the valid points).
TEST(PeakValley, WideRowsGiveTheDefinitionsRecordAtBothEndsOfTheRange) {
  struct Case {
    int width, height;
    int64_t low, span;  // the values low .. low + span - 1
  };
  const Case cases[] = {{16, 3, -50000, 100000},
                        {37, 9, int64_t(INT32_MIN), 20000},
                        {37, 9, int64_t(kNoDataMin) - 20000, 20000},
                        {1024, 40, -1000000000, 2000000000}};
  uint64_t seed = 12345;
  auto next = [&seed] { return (seed = seed * 6364136223846793005ULL + 1442695040888963407ULL) >> 33; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    Map m(W(3, 5, int16_t(c.width), int16_t(c.height)));
    int32_t peak = INT32_MIN, valley = INT32_MAX;
    int px = 0, py = 0, vx = 0, vy = 0;
    int64_t sum = 0, n = 0;
    for (int y = 5; y < 5 + c.height; ++y)
      for (int x = 3; x < 3 + c.width; ++x) {
        const bool hole = next() % 7 == 0;
        const int32_t v = hole ? int32_t(kNoData) : int32_t(c.low + int64_t(next() % uint64_t(c.span)));
        m.at(x, y) = v;
        if (hole) continue;
        if (v > peak) peak = v, px = x, py = y;
        if (v < valley) valley = v, vx = x, vy = y;
        sum += v;
        ++n;
      }
    peakvalInfo p;
    ASSERT_EQ(pv_peakval(&m, nullptr, &p), 0);
    EXPECT_EQ(p.peak, peak);
    EXPECT_EQ(p.valley, valley);
    EXPECT_EQ(p.pv, peak - valley);
    EXPECT_EQ(p.npoints, n);
    EXPECT_EQ(p.peak_x, px);
    EXPECT_EQ(p.peak_y, py);
    EXPECT_EQ(p.valley_x, vx);
    EXPECT_EQ(p.valley_y, vy);
    EXPECT_DOUBLE_EQ(p.mean, double(sum) / double(n));
  }
}

TEST(PeakValley, FailuresLeaveTheRecordAllZero) {
  Map m(W(0, 0, 4, 3));
  m.fill(1);
  peakvalInfo p;
  windowInfo same = W(0, 0, 4, 3), beyond = W(0, 0, 5, 3), flat = W(1, 1, 2, 0);
  EXPECT_EQ(pv_peakval(&m, &same, &p), 0);
  p.pv = 99;
  EXPECT_EQ(pv_peakval(&m, &beyond, &p), ERR_IMPROPER_WINDOW);
  EXPECT_TRUE(all_zero(p));
  EXPECT_EQ(pv_peakval(&m, &flat, &p), ERR_ALL_BAD_DATA);
  m.at(0, 0) = 2000000000;
  m.at(3, 2) = -2000000000;
  EXPECT_EQ(pv_peakval(&m, nullptr, &p), ERR_PEAKVAL_OVERFLOW);
  EXPECT_TRUE(all_zero(p));
  m.fill(kNoData);
  EXPECT_EQ(pv_peakval(&m, nullptr, &p), ERR_ALL_BAD_DATA);
  EXPECT_TRUE(all_zero(p));
  // The largest valid value is 2147483639 (0x7FFFFFF7); a peak-to-valley of 2147483647 is kept,
  // one more overflows.
  struct Edge {
    int32_t valley;
    int expected;
  } edges[] = {{-7, 0}, {-8, 0}, {-9, ERR_PEAKVAL_OVERFLOW}};
  for (const Edge& e : edges) {
    m.fill(kNoData);
    m.at(1, 1) = 2147483639;
    m.at(2, 1) = e.valley;
    EXPECT_EQ(pv_peakval(&m, nullptr, &p), e.expected) << e.valley;
    if (e.expected == 0) {
      EXPECT_EQ(p.peak, 2147483639);
      EXPECT_EQ(int64_t(p.pv), 2147483639LL - e.valley);
      EXPECT_EQ(p.npoints, 2);
    } else {
      EXPECT_TRUE(all_zero(p));
    }
  }
  // Every valid value the most negative integer: no peak is found, whatever the count.
  m.fill(INT32_MIN);
  m.at(0, 0) = kNoData;
  EXPECT_EQ(pv_peakval(&m, nullptr, &p), ERR_ALL_BAD_DATA);
  EXPECT_TRUE(all_zero(p));
}

TEST(AmplitudeStatistics, MedianOfOddAndEvenCounts) {
  struct Case {
    std::vector<int32_t> values;
    double median;
  } cases[] = {{{1, 2, 3, 10}, 2.5}, {{5, 1, 3}, 3}, {{-7}, -7}, {{4, -2, 9, 9, 0, 1}, 2.5}};
  for (const Case& c : cases) {
    Map m(W(0, 0, int(c.values.size()) + 1, 1));
    for (size_t i = 0; i < c.values.size(); ++i) m.r.matrix[i] = c.values[i];
    m.r.matrix[c.values.size()] = kNoData;
    for (uint8_t flag : {0, 1}) {
      double med = -1;
      ASSERT_EQ(mt_median(&m, nullptr, flag, &med), 0);
      EXPECT_EQ(med, c.median);
    }
  }
  Map none(W(0, 0, 2, 2));
  none.fill(kNoData);
  double med = 5;
  EXPECT_EQ(mt_median(&none, nullptr, 1, &med), ERR_ALL_BAD_DATA);
  EXPECT_EQ(med, 0);
}

TEST(AmplitudeStatistics, MomentsAboutZeroAndAboutTheMean) {
  Map m(W(0, 0, 3, 2));
  const int32_t v[] = {2000, -1000, -1000, 3, kNoData, 1};
  for (int i = 0; i < 6; ++i) m.r.matrix[i] = v[i];
  const double vals[] = {2000, -1000, -1000, 3, 1};
  double mean = 0, ra = 0, s2 = 0, s3 = 0, s4 = 0, dev = 0, q = 0;
  for (double z : vals) mean += z / 5;
  for (double z : vals) {
    ra += std::fabs(z) / 5;
    s2 += z * z;
    s3 += z * z * z;
    s4 += z * z * z * z;
    dev += std::fabs(z - mean) / 5;
    q += (z - mean) * (z - mean) / 5;
  }
  double out;
  ASSERT_EQ(mt_ra(&m, nullptr, &out), 0);
  EXPECT_NEAR(out, ra, 1e-9);
  ASSERT_EQ(mt_ra_mean(&m, nullptr, &out), 0);
  EXPECT_NEAR(out, dev, 1e-9);
  ASSERT_EQ(mt_rms(&m, nullptr, &out), 0);
  const double rms = std::sqrt(s2 / 5);
  EXPECT_NEAR(out, rms, 1e-9);
  ASSERT_EQ(mt_rq(&m, nullptr, &out), 0);
  EXPECT_NEAR(out, std::sqrt(q), 1e-9);
  double sk, ku;
  ASSERT_EQ(mt_rsk_rku(&m, nullptr, &sk, &ku), 0);
  EXPECT_NEAR(sk, s3 / (rms * rms * rms * 5), 1e-12);
  EXPECT_NEAR(ku, s4 / (rms * rms * rms * rms * 5), 1e-12);

  // Error order: a zero rms is refused before the window is looked at.
  windowInfo beyond = W(0, 0, 9, 9);
  EXPECT_EQ(mt_skew_kurt(&m, &beyond, 0, &sk, &ku), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(mt_skew_kurt(&m, &beyond, 1, &sk, &ku), ERR_IMPROPER_WINDOW);
  EXPECT_EQ(mt_rms(&m, &beyond, &out), ERR_IMPROPER_WINDOW);
  Map flat(W(0, 0, 2, 2));
  flat.fill(0);
  EXPECT_EQ(mt_rsk_rku(&flat, nullptr, &sk, &ku), ERR_CANT_CALCULATE);
  flat.fill(kNoData);
  for (auto f : {mt_ra, mt_ra_mean, mt_rms, mt_rq}) {
    out = 7;
    EXPECT_EQ(f(&flat, nullptr, &out), ERR_ALL_BAD_DATA);
    EXPECT_EQ(out, 0);
  }
  windowInfo empty = W(0, 0, 0, 2);
  EXPECT_EQ(mt_rms(&m, &empty, &out), ERR_ALL_BAD_DATA);
}

}  // namespace

namespace {

// A window large enough for the shared workers, holes among values of every size: peak, valley,
// median and moments within rounding of long-double sums, and bit-equal on 3 and 40 threads to
// one thread's.
TEST(AmplitudeStatistics, LargeWindowTheSameOnAnyThreads) {
  Map m(W(0, 0, 700, 520));
  uint32_t x = 99;
  for (int y = 0; y < 520; ++y)
    for (int c = 0; c < 700; ++c) {
      x = x * 1103515245u + 12345u;
      m.at(c, y) = (x >> 28) == 3 ? kNoData : int32_t(x >> 4) - (1 << 27) + (y == 300 && c == 11 ? (1 << 28) : 0);
    }
  const windowInfo w = W(5, 4, 690, 510);
  long double s1 = 0, s2 = 0, n = 0, abs_dev = 0;
  int32_t valley = INT32_MAX;
  for (int y = w.y; y < w.y + w.height; ++y)
    for (int c = w.x; c < w.x + w.width; ++c)
      if (m.at(c, y) != kNoData) {
        s1 += m.at(c, y), s2 += (long double)m.at(c, y) * m.at(c, y), ++n;
        valley = std::min(valley, m.at(c, y));
      }
  const long double mean = s1 / n;
  for (int y = w.y; y < w.y + w.height; ++y)
    for (int c = w.x; c < w.x + w.width; ++c)
      if (m.at(c, y) != kNoData) abs_dev += std::fabs((long double)m.at(c, y) - mean);
  struct Out {
    peakvalInfo pv;
    double median, ra_mean, rms, rq, skew, kurt;
  };
  std::vector<Out> got;
  for (int threads : {1, 3, 40}) {
    u_set_parallel_threads(threads);
    Out o{};
    EXPECT_EQ(pv_peakval(&m, &w, &o.pv), 0);
    EXPECT_EQ(mt_median(&m, &w, 1, &o.median), 0);
    EXPECT_EQ(mt_ra_mean(&m, &w, &o.ra_mean), 0);
    EXPECT_EQ(mt_rms(&m, &w, &o.rms), 0);
    EXPECT_EQ(mt_rq(&m, &w, &o.rq), 0);
    EXPECT_EQ(mt_rsk_rku(&m, &w, &o.skew, &o.kurt), 0);
    got.push_back(o);
  }
  u_set_parallel_threads(0);
  EXPECT_EQ(got[0].pv.peak, m.at(11, 300));
  EXPECT_EQ(got[0].pv.valley, valley);
  EXPECT_EQ(got[0].pv.peak_x, 11);
  EXPECT_EQ(got[0].pv.peak_y, 300);
  EXPECT_EQ(got[0].pv.npoints, int32_t(n));
  EXPECT_NEAR(got[0].pv.mean, double(mean), 1e-6);
  EXPECT_NEAR(got[0].ra_mean, double(abs_dev / n), 1e-3);
  EXPECT_NEAR(got[0].rms, double(std::sqrt(s2 / n)), 1e-3);
  for (size_t t = 1; t < got.size(); ++t) {
    EXPECT_EQ(std::memcmp(&got[t].pv, &got[0].pv, sizeof(peakvalInfo)), 0) << t;
    EXPECT_EQ(got[t].median, got[0].median) << t;
    EXPECT_EQ(got[t].ra_mean, got[0].ra_mean) << t;
    EXPECT_EQ(got[t].rms, got[0].rms) << t;
    EXPECT_EQ(got[t].rq, got[0].rq) << t;
    EXPECT_EQ(got[t].skew, got[0].skew) << t;
    EXPECT_EQ(got[t].kurt, got[0].kurt) << t;
  }
}

}  // namespace

}  // namespace areal_statistics_test
