// Map, array and curve histograms and the normal curve.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "analysis/texture/statistics/histogram.h"
#include "core/errors.h"
#include "core/matrix_test_maps.h"
#include "core/record_alloc.h"
#include "core/system/parallel_bands.h"
#include "core/system/timer.h"

namespace histogram_test {

namespace {
using namespace matrix_test;
// These, not the like-named ones of test_maps.h that a batch-mate may bring.
using matrix_test::W;
using matrix_test::Map;

TEST(Histogram, BinnedModeSharesUnitIntervalsBetweenBins) {
  Map m(W(0, 0, 4, 1));
  // Bounds 0..9 in 4 bins: w = 2.5, split threshold 0.6. The value 2 covers [2, 3), which reaches
  // half into bin 1; 7 covers [7, 8), whose fraction 0.8 is past the threshold: 0.5 of it stays
  // in bin 2 and 0.5 goes to bin 3.
  const int32_t v[] = {0, 2, 7, 9};
  for (int i = 0; i < 4; ++i) m.r.matrix[i] = v[i];
  int32_t bins = 4, counts[4] = {9, 9, 9, 9};
  hi_histo(&m, 0, 9, &bins, counts);
  // Bin 0: 1 + 0.5 -> 2 (halves round up); bin 1: 0.5 -> 1; bin 2: 0.5 -> 1; bin 3: 0.5 + 1 -> 2.
  EXPECT_EQ(std::vector<int32_t>(counts, counts + 4), (std::vector<int32_t>{2, 1, 1, 2}));
  // B = max - min + 1: w = 1, every value lands whole in its own bin.
  int32_t ten = 10, c10[10];
  hi_histo(&m, 0, 9, &ten, c10);
  EXPECT_EQ(std::vector<int32_t>(c10, c10 + 10), (std::vector<int32_t>{1, 0, 1, 0, 0, 0, 0, 1, 0, 1}));
}

TEST(Histogram, IndexModeCountsValuesAsBins) {
  Map m(W(0, 0, 3, 2));
  const int32_t v[] = {2, 0, kNoData, 2, 5, 0x7FFFFFFF};
  for (int i = 0; i < 6; ++i) m.r.matrix[i] = v[i];
  int32_t bins = 0, counts[8] = {};
  hi_histo_mt(&m, 0, 0, &bins, counts);
  EXPECT_EQ(bins, 6);
  EXPECT_EQ(std::vector<int32_t>(counts, counts + 6), (std::vector<int32_t>{1, 0, 2, 0, 0, 1}));
  m.fill(kNoData);
  int32_t untouched[2] = {4, 4};
  bins = 0;
  hi_histo(&m, 0, 0, &bins, untouched);
  EXPECT_EQ(bins, 1);
  EXPECT_EQ(untouched[0], 4);
}

TEST(Histogram, ThreadedCountsEqualSingleThreadedCounts) {
  // Row counts that do not divide among the workers, bin counts with and without splits.
  for (int rows : {1, 3, 257}) {
    Map m(W(5, 7, 301, rows));
    u_srand(rows);
    for (int i = 0; i < 301 * rows; ++i) m.r.matrix[i] = (i % 17 == 0) ? kNoData : u_rand_int() % 200001 - 100000;
    for (int32_t b : {1, 7, 1000, 65536, 200001}) {
      std::vector<int32_t> one(static_cast<size_t>(b)), many(static_cast<size_t>(b), 77);
      int32_t b1 = b, b2 = b;
      hi_histo(&m, -100000, 100000, &b1, one.data());
      hi_histo_mt(&m, -100000, 100000, &b2, many.data());
      EXPECT_EQ(one, many) << rows << " rows, " << b << " bins";
      int64_t total = 0;
      for (int32_t c : one) total += c;
      EXPECT_NEAR(double(total), double(301 * rows - (301 * rows + 16) / 17), b / 2.0 + 1);
    }
  }
}

// The binned rule in exact integers: with R = max - min + 1 and everything scaled by B, the value
// v covers [dB, dB + B) (d = v - min) and bin k covers [kR, (k + 1) R). Its units go to the bin
// holding dB and, past that bin's top edge, to the next one; counts are the units / B rounded
// half up. The vector and threaded kernels must give exactly these counts on maps with holes of
// every no-data code, values on the bounds, and row lengths around the vector and chunk sizes.
std::vector<int32_t> exact_counts(const std::vector<int32_t>& v, int32_t lo, int32_t hi, int32_t bins) {
  const int64_t R = int64_t(hi) - lo + 1, B = bins;
  std::vector<int64_t> units(size_t(bins) + 1, 0);
  for (int32_t x : v) {
    if (x >= kNoDataMin) continue;
    const int64_t at = (int64_t(x) - lo) * B, k = at / R;
    const int64_t stay = std::min<int64_t>((k + 1) * R - at, B);
    units[size_t(k)] += stay;
    units[size_t(k) + 1] += B - stay;
  }
  std::vector<int32_t> counts(static_cast<size_t>(bins));
  for (int32_t k = 0; k < bins; ++k) counts[size_t(k)] = int32_t((units[size_t(k)] + B / 2) / B);
  return counts;
}

TEST(Histogram, BinnedCountsEqualTheExactRule) {
  struct Case {
    int width, rows;
    int32_t lo, hi, bins;
  } cases[] = {{301, 7, -100000, 100000, 65536}, {3, 5, 0, 9, 4},           {257, 9, -7, 1000000, 1000},
               {1024, 3, INT32_MIN + 1, kNoDataMin - 1, 65536}, {19, 19, 5, 5, 1}, {517, 4, -3000, 2999, 6000},
               // large enough for the threaded variant to share the rows among the workers: tallied
               // per value, and (a range wider than a tally) binned point by point
               {1024, 513, -3000, 2999, 6000}, {700, 760, -100000, 100000, 65536},
               {1024, 513, -5000000, 5000000, 65536},
               // bins wider than the workers' bands of values: several bands add to one bin
               {1024, 1024, 0, 1999999, 16},
               // ten values over rows of whole vectors: most vectors hold one value twice or more
               {64, 8, 0, 9, 4}};
  u_srand(46);
  for (const Case& c : cases) {
    Map m(W(0, 0, c.width, c.rows));
    std::vector<int32_t> v(size_t(c.width) * c.rows);
    const int64_t span = int64_t(c.hi) - c.lo + 1;
    for (size_t i = 0; i < v.size(); ++i) {
      const uint32_t r = uint32_t(u_rand_int()) * 2654435761u + uint32_t(i) * 40503u;
      v[i] = i % 13 == 5 ? int32_t(kNoDataMin + int32_t(r % 8)) : i % 29 == 0 ? c.lo : i % 31 == 0 ? c.hi
             : int32_t(c.lo + int64_t(r % uint64_t(span)));
      m.r.matrix[i] = v[i];
    }
    const auto want = exact_counts(v, c.lo, c.hi, c.bins);
    // The tally's plain loop and its vector copy (where the processor has one).
    for (int level : {0, 2}) {
      const int before = hi_set_tally_level(level);
      std::vector<int32_t> one(size_t(c.bins), 9);
      int32_t b1 = c.bins;
      hi_histo(&m, c.lo, c.hi, &b1, one.data());
      EXPECT_EQ(one, want) << c.width << "x" << c.rows << " " << c.bins << " bins, level " << level;
      for (int32_t threads : {1, 3, 8}) {
        u_set_parallel_threads(threads);
        std::vector<int32_t> many(size_t(c.bins), 9);
        int32_t b2 = c.bins;
        hi_histo_mt(&m, c.lo, c.hi, &b2, many.data());
        EXPECT_EQ(many, want) << c.width << "x" << c.rows << " " << c.bins << " bins, " << threads << " threads, level "
                              << level;
      }
      u_set_parallel_threads(0);
      hi_set_tally_level(before);
    }
  }
}

// The binned kernel counts a window of a wider buffer row by row at the buffer's stride: the
// values right of the window, which a stride read as the width would take, stay out.
TEST(Histogram, TheBinnedKernelReadsAWindowsRowsByTheirStride) {
  constexpr int kStride = 40, kWidth = 23, kRows = 11;
  std::vector<int32_t> buffer(size_t(kStride) * kRows), window;
  u_srand(7);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kStride; ++c) {
      // Outside the window every value lands in the last bin, so that reading it shows.
      const int32_t v = c < kWidth ? int32_t(uint32_t(u_rand_int()) % 1000u) : 999;
      buffer[size_t(r) * kStride + size_t(c)] = v;
      if (c < kWidth) window.push_back(v);
    }
  const auto want = exact_counts(window, 0, 999, 7);
  std::vector<int32_t> got(7, 9);
  hi_bin_values(buffer.data(), kStride, got.data(), 0, 999, 7, kWidth, kRows);
  EXPECT_EQ(got, want);
  // No rows: the counts are cleared all the same.
  std::vector<int32_t> none(7, 9);
  hi_bin_values(buffer.data(), kStride, none.data(), 0, 999, 7, kWidth, 0);
  EXPECT_EQ(none, std::vector<int32_t>(7, 0));
}

TEST(Histogram, CurveOfAMap) {
  Map m(W(0, 0, 5, 1));
  const int32_t v[] = {10, 11, 11, 13, kNoData};
  for (int i = 0; i < 5; ++i) m.r.matrix[i] = v[i];
  flt_pnt2_ary c;
  dm_init_flt_pnt2_ary(&c);
  int32_t lo, hi, bins = 100;
  double spacing, first;
  ASSERT_EQ(hi_histo_curve(&m, &lo, &hi, &spacing, &first, &bins, &c), 0);
  EXPECT_EQ(bins, 4) << "no more bins than levels";
  ASSERT_EQ(c.count, 4);
  EXPECT_EQ(c.items[1].y, 2);
  EXPECT_EQ(c.items[3].x, 3);
  EXPECT_DOUBLE_EQ(first + 3 * spacing, 13.0);
  bins = 0;
  ASSERT_EQ(hi_histo_curve(&m, &lo, &hi, &spacing, &first, &bins, &c), 0);
  EXPECT_EQ(bins, 14);
  EXPECT_EQ(c.count, 14);
  EXPECT_EQ(c.items[11].y, 2);
  EXPECT_EQ(spacing, 1) << "index mode: the bin numbers are the levels";
  EXPECT_EQ(first, 0);
  m.r.matrix[0] = -1;
  bins = 0;
  EXPECT_EQ(hi_histo_curve(&m, &lo, &hi, &spacing, &first, &bins, &c), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(c.count, 0);
  m.fill(kNoData);
  bins = 5;
  EXPECT_EQ(hi_histo_curve(&m, &lo, &hi, &spacing, &first, &bins, &c), ERR_ALL_BAD_DATA);
  dm_free_flt_pnt2_ary(&c);
}

TEST(Histogram, ArraysWithCentredBins) {
  const double d[] = {0.0, 0.24, 0.26, 1.0, HUGE_VAL};
  int32_t counts[3] = {9, 9, 9}, largest = -1;
  ASSERT_EQ(hi_histo_doubles(d, 5, counts, 3, 0.0, 1.0, &largest), 0);
  EXPECT_EQ(std::vector<int32_t>(counts, counts + 3), (std::vector<int32_t>{2, 1, 1}));
  EXPECT_EQ(largest, 2);
  EXPECT_EQ(hi_histo_doubles(d, 5, counts, 3, 1.0, 1.0, nullptr), ERR_BAD_PARAM);
  const double missing[] = {HUGE_VAL};
  EXPECT_EQ(hi_histo_doubles(missing, 1, counts, 3, 0, 1, nullptr), ERR_ALL_BAD_DATA);
  // Integers divide by max - min + 1: 0..3 over 4 bins puts 3 at floor(3 / 4 * 3 + 0.5) = 2.
  const int32_t i[] = {0, 1, 2, 3, INT_MAX};
  int32_t ic[4];
  ASSERT_EQ(hi_histo_ints(i, 5, ic, 4, 0, 3, nullptr), 0);
  EXPECT_EQ(std::vector<int32_t>(ic, ic + 4), (std::vector<int32_t>{1, 1, 2, 0}));
  EXPECT_EQ(hi_histo_ints(i, 5, ic, 4, 3, 3, nullptr), ERR_BAD_PARAM);
  // Two levels are the narrowest integer range: 3 and 4 over 2 bins, floor((v - 3) / 2 + 0.5).
  const int32_t pair[] = {3, 4, 4};
  ASSERT_EQ(hi_histo_ints(pair, 3, ic, 2, 3, 4, &largest), 0);
  EXPECT_EQ(std::vector<int32_t>(ic, ic + 2), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(largest, 2);
  // No values at all, and INT_MAX alone, count as no data.
  EXPECT_EQ(hi_histo_ints(pair, 0, ic, 2, 3, 4, nullptr), ERR_ALL_BAD_DATA);
  const int32_t none[] = {INT_MAX, INT_MAX};
  EXPECT_EQ(hi_histo_ints(none, 2, ic, 2, 3, 4, nullptr), ERR_ALL_BAD_DATA);
  EXPECT_EQ(hi_histo_doubles(d, 0, counts, 3, 0.0, 1.0, nullptr), ERR_ALL_BAD_DATA);
}

TEST(Histogram, GapsAndNormalCurve) {
  int32_t g[] = {kNoData, 10, kNoData, 20, kNoData, kNoData, 5, kNoData};
  hi_fill_gaps(g, 8);
  EXPECT_EQ(std::vector<int32_t>(g, g + 8),
            (std::vector<int32_t>{kNoData, 10, 15, 20, 15, 10, 5, kNoData}));
  // All counts in one bin: sigma 0, so only the bin at the mean is drawn, T / (B sqrt(2 pi)).
  int32_t one[5] = {0, 0, 1000, 0, 0}, curve[5];
  EXPECT_EQ(hi_normal_curve(one, curve, -1, 5), 0);
  EXPECT_EQ(std::vector<int32_t>(curve, curve + 5),
            (std::vector<int32_t>{0, 0, int32_t(1000 / 5 / std::sqrt(2 * M_PI) + 0.5), 0, 0}));
  // A wide histogram: the curve's area matches the histogram's.
  std::vector<int32_t> h(101), n(101);
  for (int k = 0; k < 101; ++k) h[k] = int32_t(1000 * std::exp(-(k - 50) * (k - 50) / 200.0));
  hi_normal_curve(h.data(), n.data(), -1, 101);
  double ht = 0, nt = 0;
  for (int k = 0; k < 101; ++k) {
    ht += h[k];
    nt += n[k];
  }
  EXPECT_NEAR(nt, ht, ht * 0.01);
  EXPECT_NEAR(n[50], h[50], 15);
  // Each entry by the formula: the population deviation about the histogram's own mean (2 here),
  // or about a mean given in bin units, 0 included.
  auto drawn = [](const std::vector<double>& c, double mu) {
    double t = 0, s2 = 0;
    for (size_t i = 0; i < c.size(); ++i) t += c[i];
    for (size_t i = 0; i < c.size(); ++i) s2 += c[i] * (double(i) - mu) * (double(i) - mu);
    const double sigma = std::sqrt(s2 / t);
    std::vector<int32_t> out;
    for (size_t k = 0; k < c.size(); ++k)
      out.push_back(int32_t(t / sigma / std::sqrt(2 * M_PI) * std::exp(-std::pow((double(k) - mu) / sigma, 2) / 2) + 0.5));
    return out;
  };
  for (const int32_t scale : {1, 100})
    for (const double given : {-1.0, 0.0, 3.0}) {
      int32_t hist[5] = {scale, 2 * scale, 4 * scale, 2 * scale, scale}, fit[5];
      ASSERT_EQ(hi_normal_curve(hist, fit, given, 5), 0);
      EXPECT_EQ(std::vector<int32_t>(fit, fit + 5),
                drawn({1.0 * scale, 2.0 * scale, 4.0 * scale, 2.0 * scale, 1.0 * scale}, given < 0 ? 2.0 : given))
          << scale << " " << given;
    }
}

// Sum of |a - b| / (a + b) over the neighbour pairs of each row or column of the first frame,
// worked by hand; pairs with a saturated value (0xFFFF) or a zero sum add nothing, and the second
// frame is not looked at.
TEST(Histogram, LineContrastOfTheFirstFrameByRowsAndColumns) {
  acmat frames{};
  frames.window = W(0, 0, 4, 3);
  frames.n_frames = 2;
  ASSERT_EQ(dm_alloc_ac(&frames), 0);
  const uint16_t first[12] = {10, 30, 0xFFFF, 20,  // 20/40; the two saturated pairs skipped
                              0,  0,  5,      15,  // 0 + 0 skipped; 5/5; 10/20
                              100, 50, 50,    60};  // 50/150; 0; 10/110
  for (int k = 0; k < 12; ++k) {
    frames.matrix[k] = first[k];
    frames.matrix[12 + k] = uint16_t(k % 2 ? 1000 : 1);
  }
  struct {
    int by_rows;
    std::vector<double> sums;
  } cases[] = {
      {1, {0.5, 1.5, 1.0 / 3 + 1.0 / 11}},
      // columns: 10/10 + 100/100; 30/30 + 50/50; (saturated) + 45/55; 5/35 + 45/75
      {0, {2.0, 2.0, 9.0 / 11, 1.0 / 7 + 0.6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.by_rows);
    flt_pnt2_ary curve{};
    ASSERT_EQ(mt_ac_line_contrast(&frames, c.by_rows, &curve), 0);
    ASSERT_EQ(size_t(curve.count), c.sums.size());
    for (int i = 0; i < curve.count; ++i) {
      EXPECT_EQ(curve.items[i].x, float(i));
      EXPECT_NEAR(curve.items[i].y, c.sums[size_t(i)], 1e-6) << "line " << i;
    }
    dm_free_flt_pnt2_ary(&curve);
  }
  dm_free_ac(&frames);
}

}  // namespace

}  // namespace histogram_test
