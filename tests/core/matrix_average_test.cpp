#include "core/map/matrix_average.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "core/errors.h"
#include "core/system/parallel_bands.h"
#include "core/test_maps.h"

namespace matrix_average_test {

namespace {

constexpr int32_t ND = kNoData;
constexpr double DM = FLT_MAX;

// Three maps into one integer sum; the second is shifted one column to the right, so the first
// column keeps what it had and the second map's last column falls outside the sum.
TEST(MatrixAverage, IntegerSumOverShiftedMaps) {
  DataMap sum(W(0, 0, 4, 1), std::vector<int32_t>{0, 0, 0, ND});
  // The last point starts with a stale count at an invalid sum.
  ShortMap count(W(0, 0, 4, 1), std::vector<int16_t>{0, 0, 0, 5});
  DataMap m1(W(0, 0, 4, 1), std::vector<int32_t>{10, ND, 30, 7});
  DataMap m2(W(1, 0, 4, 1), std::vector<int32_t>{21, 40, 50, 99});
  DataMap m3(W(0, 0, 4, 1), std::vector<int32_t>{11, 0x7FFFFFF9, 31, ND});
  ASSERT_EQ(mt_accumulate_int(m1.p(), sum.p(), count.p()), 0);
  EXPECT_EQ(sum.buf, (std::vector<int32_t>{10, 0, 30, 7}));
  EXPECT_EQ(count.buf, (std::vector<int16_t>{1, 0, 1, 1}));
  ASSERT_EQ(mt_accumulate_int(m2.p(), sum.p(), count.p()), 0);
  EXPECT_EQ(sum.buf, (std::vector<int32_t>{10, 21, 70, 57}));
  EXPECT_EQ(count.buf, (std::vector<int16_t>{1, 1, 2, 2}));
  ASSERT_EQ(mt_accumulate_int(m3.p(), sum.p(), count.p()), 0);
  EXPECT_EQ(sum.buf, (std::vector<int32_t>{21, 21, 101, 57}));
  EXPECT_EQ(count.buf, (std::vector<int16_t>{2, 1, 3, 2}));
  ASSERT_EQ(mt_average_int(sum.p(), count.p(), 2), 0);
  EXPECT_EQ(sum.buf, (std::vector<int32_t>{11, ND, 34, 29}));
}

TEST(MatrixAverage, AveragesRoundHalfAwayFromZero) {
  struct Case {
    const char* what;
    double sum;
    int16_t count, min_count;
    int32_t want_float;  // mt_average of the sum kept in double
    int32_t want_int;    // mt_average_int of the same sum as an integer
  } cases[] = {
      {"7 / 2", 7, 2, 1, 4, 4},
      {"-7 / 2", -7, 2, 1, -4, -4},
      {"-5 / 3", -5, 3, 0, -2, -2},
      {"count below the minimum", 7, 2, 3, ND, ND},
      {"count at the minimum", 9, 3, 3, 3, 3},
      {"no contribution, minimum 0", 5, 0, 0, ND, ND},
      {"wrapped count", 5, -3, 0, ND, ND},
      {"most negative", -2147483648.0, 1, 1, INT32_MIN, INT32_MIN},
  };
  for (const auto& c : cases) {
    windowInfo w = W(0, 0, 1, 1);
    DoubleMap fsum(w, std::vector<double>{c.sum});
    ShortMap count(w, std::vector<int16_t>{c.count});
    DataMap out(w, -1), isum(w, std::vector<int32_t>{int32_t(c.sum)});
    EXPECT_EQ(mt_average(out.p(), fsum.p(), count.p(), c.min_count), 0);
    EXPECT_EQ(out.buf[0], c.want_float) << c.what;
    EXPECT_EQ(mt_average_int(isum.p(), count.p(), c.min_count), 0);
    EXPECT_EQ(isum.buf[0], c.want_int) << c.what;
  }
}

// Sums whose average is no 32-bit value, and invalid sums.
TEST(MatrixAverage, FloatAverageWithoutAnIntegerValue) {
  struct Case {
    double sum;
    int32_t want;
  } cases[] = {
      {DM, ND}, {3e38, ND}, {2147483648.0, ND}, {2147483520.0, 2147483520}, {-2147483904.0, ND},
      {2147483639.4, 2147483639}, {-2147483648.4, INT32_MIN},
  };
  for (const auto& c : cases) {
    DoubleMap sum(W(0, 0, 1, 1), std::vector<double>{c.sum});
    ShortMap count(W(0, 0, 1, 1), std::vector<int16_t>{1});
    DataMap out(W(0, 0, 1, 1), 0);
    EXPECT_EQ(mt_average(out.p(), sum.p(), count.p(), 1), 0);
    EXPECT_EQ(out.buf[0], c.want) << c.sum;
  }
  // An invalid integer sum is left as it is.
  DataMap isum(W(0, 0, 1, 1), std::vector<int32_t>{0x7FFFFFFF});
  ShortMap count(W(0, 0, 1, 1), std::vector<int16_t>{3});
  EXPECT_EQ(mt_average_int(isum.p(), count.p(), 1), 0);
  EXPECT_EQ(isum.buf[0], 0x7FFFFFFF);
}

// The sum starts over where the count is 0 (whatever the sum holds) and stops at a sum that
// would reach FLT_MAX, leaving that point and the rest alone.
TEST(MatrixAverage, FloatAccumulation) {
  DoubleMap sum(W(0, 0, 5, 1), std::vector<double>{2.5, 1.0, DM, 0, 0});
  ShortMap count(W(0, 0, 5, 1), std::vector<int16_t>{0, 2, 1, 0, 0});
  DataMap src(W(0, 0, 5, 1), std::vector<int32_t>{4, 3, 6, 7, 8});
  EXPECT_EQ(mt_accumulate(src.p(), sum.p(), count.p()), ERR_FP_OVERFLOW);
  EXPECT_EQ(sum.buf, (std::vector<double>{4, 4, DM, 0, 0}));
  EXPECT_EQ(count.buf, (std::vector<int16_t>{1, 3, 1, 0, 0}));

  DataMap more(W(0, 0, 5, 1), std::vector<int32_t>{ND, 1, 0x7FFFFFF9, 7, 8});
  count.buf[2] = 0;  // start the blocked point over
  EXPECT_EQ(mt_accumulate(more.p(), sum.p(), count.p()), 0);
  EXPECT_EQ(sum.buf, (std::vector<double>{4, 5, DM, 7, 8}));
  EXPECT_EQ(count.buf, (std::vector<int16_t>{1, 4, 0, 1, 1}));

  // Past 2^24 a float sum drops units: two maps of 2^24 + 1 average to 2^24 + 1 here.
  DoubleMap exact(W(0, 0, 1, 1), 0.0);
  ShortMap n(W(0, 0, 1, 1), int16_t(0));
  DataMap big(W(0, 0, 1, 1), (1 << 24) + 1), avg(W(0, 0, 1, 1), 0);
  for (int k = 0; k < 3; ++k) ASSERT_EQ(mt_accumulate(big.p(), exact.p(), n.p()), 0);
  ASSERT_EQ(mt_average(avg.p(), exact.p(), n.p(), 1), 0);
  EXPECT_EQ(avg.buf[0], (1 << 24) + 1);

  // On the shared workers the overflow stops at the first point in row order, whichever band
  // meets it: the rows before it are summed, it and the rest are not.
  for (int threads : {1, 4}) {
    u_set_parallel_threads(threads);
    const int w = 600, h = 600, bad_row = 450, bad_col = 7;
    DoubleMap s(W(0, 0, w, h), 0.0);
    ShortMap c(W(0, 0, w, h), int16_t(1));
    s.buf[size_t(bad_row) * w + bad_col] = DM;
    DataMap one(W(0, 0, w, h), 1);
    EXPECT_EQ(mt_accumulate(one.p(), s.p(), c.p()), ERR_FP_OVERFLOW) << threads;
    EXPECT_EQ(c.buf[size_t(bad_row) * w + bad_col - 1], 2) << threads;
    EXPECT_EQ(c.buf[size_t(bad_row) * w + bad_col], 1) << threads;
    EXPECT_EQ(c.buf[size_t(bad_row) * w + bad_col + 1], 1) << threads;
    EXPECT_EQ(c.buf[size_t(h - 1) * w + w - 1], 1) << threads;
    EXPECT_EQ(s.buf[0], 1.0) << threads;
  }
  u_set_parallel_threads(0);
}

// Where the first sum to leave the float range lies among the bands the workers share (the first
// point, a band's edge, the middle of a later band, the last point), the sums before it in row
// order are those of the plain per-point arithmetic and it and every later point keep what they
// held, on any number of threads. Sums at or above 2^65 that stay in range, a huge sum whose
// count is 0 (it starts over) and a not-a-number sum whose value is missing do not stop it.
TEST(MatrixAverage, OverflowStopsAtTheFirstPointOnAnyThreads) {
  const int w = 640, h = 520;
  std::mt19937 rng(31);
  std::vector<int32_t> values(size_t(w) * h);
  for (auto& v : values) v = rng() % 9 == 0 ? ND : int32_t(rng() % 4000001) - 2000000;
  std::vector<double> sums(values.size());
  std::vector<int16_t> counts(values.size());
  for (size_t i = 0; i < sums.size(); ++i) {
    sums[i] = double(int32_t(rng() % 2000001) - 1000000);
    counts[i] = int16_t(rng() % 5);
  }
  // In range although far above 32-bit sums: they are added like any other.
  sums[size_t(3) * w + 5] = std::ldexp(1.0, 70), counts[size_t(3) * w + 5] = 2, values[size_t(3) * w + 5] = 9;
  sums[size_t(300) * w + 1] = -std::ldexp(1.0, 126), counts[size_t(300) * w + 1] = 1, values[size_t(300) * w + 1] = 1;
  // Out of range but starting over, and out of range with nothing to add.
  sums[size_t(100) * w + 2] = DM, counts[size_t(100) * w + 2] = 0, values[size_t(100) * w + 2] = 4;
  sums[size_t(200) * w + 9] = std::nan(""), counts[size_t(200) * w + 9] = 3, values[size_t(200) * w + 9] = ND;
  for (const size_t bad : {size_t(0), size_t(16) * w, size_t(250) * w + 333, values.size() - 1}) {
    std::vector<double> start = sums;
    std::vector<int16_t> start_count = counts;
    start[bad] = -DM;
    start_count[bad] = 7;
    if (values[bad] >= kNoDataMin) values[bad] = 1;
    std::vector<double> want_sum = start;
    std::vector<int16_t> want_count = start_count;
    for (size_t i = 0; i < bad; ++i) {
      if (values[i] >= kNoDataMin) continue;
      want_sum[i] = want_count[i] > 0 ? want_sum[i] + values[i] : double(values[i]);
      want_count[i] = int16_t(want_count[i] > 0 ? want_count[i] + 1 : 1);
    }
    for (int threads : {1, 3, 40}) {
      u_set_parallel_threads(threads);
      DoubleMap sum(W(0, 0, w, h), start);
      ShortMap count(W(0, 0, w, h), start_count);
      DataMap src(W(0, 0, w, h), values);
      EXPECT_EQ(mt_accumulate(src.p(), sum.p(), count.p()), ERR_FP_OVERFLOW) << bad << " " << threads;
      EXPECT_TRUE(std::memcmp(sum.buf.data(), want_sum.data(), want_sum.size() * sizeof(double)) == 0)
          << bad << " " << threads;
      EXPECT_EQ(count.buf, want_count) << bad << " " << threads;
    }
  }
  u_set_parallel_threads(0);
}

// The double sum that overflows is stored, but its count is not advanced.
TEST(MatrixAverage, DoubleAccumulationAndAverage) {
  const double big = std::ldexp(1.5, 127), step = std::ldexp(1.0, 127);  // 2.55e38, 1.7e38
  DoubleMap sum(W(0, 0, 3, 1), std::vector<double>{1, big, 1});
  ShortMap count(W(0, 0, 3, 1), std::vector<int16_t>{1, 1, 1});
  DoubleMap src(W(0, 0, 3, 1), std::vector<double>{1, step, 1});
  EXPECT_EQ(mt_accumulate_double(src.p(), sum.p(), count.p()), ERR_FP_OVERFLOW);
  EXPECT_EQ(sum.buf, (std::vector<double>{2, big + step, 1}));
  EXPECT_EQ(count.buf, (std::vector<int16_t>{2, 1, 1}));

  // A new sum exactly at +-FLT_MAX overflows too; a sum below it does not.
  for (double half : {DM / 2, -DM / 2}) {
    const double under = half / 2;
    DoubleMap at(W(0, 0, 2, 1), std::vector<double>{under, half}), add(W(0, 0, 2, 1), half);
    ShortMap n(W(0, 0, 2, 1), std::vector<int16_t>{1, 1});
    EXPECT_EQ(mt_accumulate_double(add.p(), at.p(), n.p()), ERR_FP_OVERFLOW) << half;
    EXPECT_EQ(at.buf, (std::vector<double>{under + half, 2 * half})) << half;
    EXPECT_EQ(n.buf, (std::vector<int16_t>{2, 1})) << half;
  }

  DoubleMap s2(W(0, 0, 4, 1), std::vector<double>{6, 6, DM, 5});
  ShortMap c2(W(0, 0, 4, 1), std::vector<int16_t>{2, 0, 3, 1});
  for (int16_t min_count : {0, 1}) {
    DoubleMap out(W(0, 0, 4, 1), -1.0);
    EXPECT_EQ(mt_average_double(out.p(), s2.p(), c2.p(), min_count), 0);
    EXPECT_EQ(out.buf, (std::vector<double>{3, DM, DM, 5})) << min_count;
  }
  DoubleMap out(W(0, 0, 4, 1), -1.0);
  EXPECT_EQ(mt_average_double(out.p(), s2.p(), c2.p(), 2), 0);
  EXPECT_EQ(out.buf, (std::vector<double>{3, DM, DM, DM}));
}

// The exact sums and averages of maps large enough for the shared workers (shifted against the
// sum, holes everywhere) against the plain per-point arithmetic, on 1, 3 and 40 threads; a count
// at its ceiling is reported on any number of threads.
TEST(MatrixAverage, ExactSumsAndAveragesAreThePlainOnesOnAnyThreads) {
  const int w = 700, h = 500;
  std::mt19937 rng(12);
  std::vector<std::vector<int32_t>> maps(5, std::vector<int32_t>(size_t(w) * h));
  for (auto& m : maps)
    for (auto& v : m) v = rng() % 7 == 0 ? ND : int32_t(rng() % 2000001) - 1000000;
  // Map k lies k columns to the right and k rows down of the sum.
  std::vector<double> want_sum(size_t(w) * h, 0);
  std::vector<int16_t> want_count(size_t(w) * h, 0);
  for (int k = 0; k < 5; ++k)
    for (int r = k; r < h; ++r)
      for (int c = k; c < w; ++c) {
        const int32_t v = maps[size_t(k)][size_t(r - k) * w + (c - k)];
        if (v >= kNoDataMin) continue;
        const size_t at = size_t(r) * w + c;
        want_sum[at] = want_count[at] ? want_sum[at] + v : double(v);
        ++want_count[at];
      }
  std::vector<int32_t> want(size_t(w) * h);
  for (size_t i = 0; i < want.size(); ++i)
    want[i] = want_count[i] >= 2 ? int32_t(std::round(want_sum[i] / want_count[i])) : ND;
  for (int threads : {1, 3, 40}) {
    u_set_parallel_threads(threads);
    DoubleMap sum(W(0, 0, w, h), 0.0);
    ShortMap count(W(0, 0, w, h), int16_t(0));
    for (int k = 0; k < 5; ++k) {
      DataMap m(W(k, k, w, h), maps[size_t(k)]);
      ASSERT_EQ(mt_accumulate(m.p(), sum.p(), count.p()), 0);
    }
    DataMap out(W(0, 0, w, h), 0);
    ASSERT_EQ(mt_average(out.p(), sum.p(), count.p(), 2), 0);
    EXPECT_EQ(count.buf, want_count) << threads;
    EXPECT_TRUE(sum.buf == want_sum) << threads;
    EXPECT_EQ(out.buf, want) << threads;
    count.buf[size_t(h - 1) * w + w - 1] = INT16_MAX;
    DataMap last(W(0, 0, w, h), 5);
    EXPECT_EQ(mt_accumulate(last.p(), sum.p(), count.p()), ERR_PARAM_OUT_OF_RANGE) << threads;
    EXPECT_EQ(count.buf[size_t(h - 1) * w + w - 1], INT16_MAX);
  }
  u_set_parallel_threads(0);
}

TEST(MatrixAverage, WindowErrorsChangeNothing) {
  DataMap isum(W(0, 0, 3, 3), 1), far(W(10, 10, 2, 2), 5), out(W(0, 0, 3, 3), 9);
  DoubleMap fsum(W(0, 0, 3, 3), 1.0);
  DoubleMap dsum(W(0, 0, 3, 3), 1.0), dfar(W(10, 10, 2, 2), 5.0), dout(W(0, 0, 3, 3), 9.0);
  ShortMap count(W(0, 0, 3, 3), int16_t(1)), bad_count(W(0, 0, 3, 2), int16_t(1));
  EXPECT_EQ(mt_accumulate_int(far.p(), isum.p(), count.p()), ERR_WINDOWS_DISJOINT);
  EXPECT_EQ(mt_accumulate(far.p(), fsum.p(), count.p()), ERR_WINDOWS_DISJOINT);
  EXPECT_EQ(mt_accumulate_double(dfar.p(), dsum.p(), count.p()), ERR_WINDOWS_DISJOINT);
  EXPECT_EQ(mt_accumulate_int(isum.p(), isum.p(), bad_count.p()), ERR_WINDOWS_MISMATCHED);
  EXPECT_EQ(mt_accumulate(isum.p(), fsum.p(), bad_count.p()), ERR_WINDOWS_MISMATCHED);
  EXPECT_EQ(mt_accumulate_double(dsum.p(), dsum.p(), bad_count.p()), ERR_WINDOWS_MISMATCHED);
  EXPECT_EQ(mt_average_int(isum.p(), bad_count.p(), 1), ERR_WINDOWS_MISMATCHED);
  EXPECT_EQ(mt_average(out.p(), fsum.p(), bad_count.p(), 1), ERR_WINDOWS_MISMATCHED);
  EXPECT_EQ(mt_average_double(dout.p(), dsum.p(), bad_count.p(), 1), ERR_WINDOWS_MISMATCHED);
  EXPECT_EQ(isum.buf, std::vector<int32_t>(9, 1));
  EXPECT_EQ(fsum.buf, std::vector<double>(9, 1.0));
  EXPECT_EQ(dsum.buf, std::vector<double>(9, 1.0));
  EXPECT_EQ(out.buf, std::vector<int32_t>(9, 9));
  EXPECT_EQ(dout.buf, std::vector<double>(9, 9.0));
  EXPECT_EQ(count.buf, std::vector<int16_t>(9, 1));
}

}  // namespace

}  // namespace matrix_average_test
