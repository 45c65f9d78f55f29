// Moving-window mean, median and two-sigma filters: agreement with scipy.ndimage where the edge and
// no-data rules coincide (tests/data/filters, made by tools/filter_reference.py), a brute-force
// median over maps full of ties and holes, the size rules, the small worked cases, and failures
// that must leave the map as it was.
#include "analysis/matrix_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/median_rows.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/system/parallel_bands.h"
#include "core/test_maps.h"
#include "support/counting_alloc.h"
#include "test_data.h"

namespace matrix_filter_test {

namespace {

using Filter = int (*)(datamat*, const windowInfo*, int, int, int, int);

struct RefMap {
  int w = 0, h = 0;
  std::vector<int32_t> v;
};
struct Ref {
  std::string map, kind;
  int kw = 0, kh = 0;
  std::vector<double> v;  // NaN: no value
};

struct Reference {
  std::map<std::string, RefMap> maps;
  std::vector<Ref> refs;
};

const Reference& reference() {
  static const Reference r = [] {
    Reference out;
    std::ifstream in(std::string(TS_TEST_DATA) + "/filters/filter_reference.txt");
    std::string word;
    while (in >> word) {
      if (word == "map") {
        std::string name;
        RefMap m;
        in >> name >> m.w >> m.h;
        m.v.resize(size_t(m.w) * m.h);
        for (auto& x : m.v) in >> x;
        out.maps[name] = m;
      } else {
        Ref ref;
        in >> ref.map >> ref.kind >> ref.kw >> ref.kh;
        const RefMap& m = out.maps.at(ref.map);
        ref.v.resize(size_t(m.w) * m.h);
        for (auto& x : ref.v) {
          std::string t;
          in >> t;
          x = t == "nan" ? NAN : std::stod(t);
        }
        out.refs.push_back(ref);
      }
    }
    return out;
  }();
  return r;
}

std::vector<int32_t> run(Filter f, const RefMap& m, int kw, int kh, int high_pass, int keep) {
  DataMap d(W(3, 5, m.w, m.h), m.v);
  EXPECT_EQ(f(d.p(), nullptr, kw, kh, high_pass, keep), 0);
  return d.buf;
}

TEST(FilterReference, DataLoaded) {
  ASSERT_EQ(reference().maps.size(), 2u);
  ASSERT_EQ(reference().refs.size(), 24u);
}

// Trimmed edges: where the whole kernel lies inside the map and holds data, the mean is scipy's
// uniform_filter truncated toward zero and the median is its median_filter; everywhere else the
// filters fix no data (scipy reflects the map at its border and has no notion of no data).
TEST(FilterReference, TrimmedEdgesAgreeWithScipyInside) {
  for (const Ref& ref : reference().refs) {
    if (ref.kind != "uniform" && ref.kind != "median") continue;
    const RefMap& m = reference().maps.at(ref.map);
    const bool median = ref.kind == "median";
    const auto got = run(median ? mt_filter_median : mt_filter_average, m, ref.kw, ref.kh, 0, 0);
    int compared = 0;
    for (int r = 0; r < m.h; ++r)
      for (int c = 0; c < m.w; ++c) {
        SCOPED_TRACE(ref.map + " " + ref.kind + " " + std::to_string(ref.kw) + "x" + std::to_string(ref.kh) +
                     " at " + std::to_string(c) + "," + std::to_string(r));
        const int hx = ref.kw / 2, hy = ref.kh / 2;
        bool whole = r >= hy && r < m.h - hy && c >= hx && c < m.w - hx;
        for (int i = r - hy; whole && i <= r + hy; ++i)
          for (int j = c - hx; j <= c + hx; ++j) whole = whole && dm_valid(m.v[size_t(i) * m.w + j]);
        const int32_t g = got[size_t(r) * m.w + c];
        if (!whole) {
          EXPECT_EQ(g, kNoData);
          continue;
        }
        const double e = ref.v[size_t(r) * m.w + c];
        if (!median && std::fabs(e - std::nearbyint(e)) < 2e-3) {
          EXPECT_NEAR(g, e, 1.0);  // scipy's running sums leave the side of the integer open
          continue;
        }
        EXPECT_EQ(g, int32_t(std::trunc(e)));
        ++compared;
      }
    if (ref.map == "full") {
      EXPECT_GT(compared, 400);
    }
  }
}

// Kept edges: every point with data gets the statistic of the points with data of its kernel
// that lie inside the window; scipy's result (normalised uniform_filter, nanmedian) is truncated
// toward zero. Points without data stay without, though scipy gives them a value.
TEST(FilterReference, KeptEdgesAgreeWithScipyOnValidPoints) {
  for (const Ref& ref : reference().refs) {
    if (ref.kind != "mean_valid" && ref.kind != "median_valid") continue;
    const RefMap& m = reference().maps.at(ref.map);
    const bool median = ref.kind == "median_valid";
    const auto got = run(median ? mt_filter_median : mt_filter_average, m, ref.kw, ref.kh, 0, 1);
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(ref.map + " " + ref.kind + " " + std::to_string(ref.kw) + "x" + std::to_string(ref.kh) +
                   " point " + std::to_string(i));
      if (!dm_valid(m.v[i])) {
        EXPECT_EQ(got[i], kNoData);
        continue;
      }
      const double e = ref.v[i];
      if (!median && std::fabs(e - std::nearbyint(e)) < 2e-3) {
        EXPECT_NEAR(got[i], e, 1.0);
        continue;
      }
      EXPECT_EQ(got[i], int32_t(std::trunc(e)));
    }
  }
}

// The median of the definition: the middle of each kernel's sorted values (the mean of the two
// middle ones, truncated toward zero, for an even count). The middle places are picked with
// nth_element, which leaves there what a full sort would; raw pointers and one kernel buffer,
// since this code is compiled unoptimised and runs over large kernels.
std::vector<int32_t> brute_median(const std::vector<int32_t>& in, int w, int h, int kw, int kh, int keep) {
  std::vector<int32_t> result(in.size(), kNoData);
  std::vector<int32_t> kernel(size_t(kw) * kh);
  const int32_t* v = in.data();
  int32_t* out = result.data();
  int32_t* k = kernel.data();
  const int hx = kw / 2, hy = kh / 2;
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      if (!(v[size_t(r) * w + c] < kNoDataMin)) continue;
      const int i0 = std::max(r - hy, 0), i1 = std::min(r + hy, h - 1);
      const int j0 = std::max(c - hx, 0), j1 = std::min(c + hx, w - 1);
      bool whole = i0 == r - hy && i1 == r + hy && j0 == c - hx && j1 == c + hx;
      size_t n = 0;
      for (int i = i0; i <= i1; ++i) {
        const int32_t* row = v + size_t(i) * w;
        for (int j = j0; j <= j1; ++j) {
          const int32_t x = row[j];
          if (x < kNoDataMin) k[n++] = x;
          else whole = false;
        }
      }
      if (!keep && !whole) continue;
      std::nth_element(k, k + n / 2, k + n);
      const int32_t upper = k[n / 2];
      out[size_t(r) * w + c] =
          n % 2 ? upper : int32_t((int64_t(*std::max_element(k, k + n / 2)) + upper) / 2);
    }
  return result;
}

TEST(MedianFilter, EqualsTheSortedDefinitionWithTiesHolesAndExtremes) {
  std::mt19937 rng(7);
  struct Case {
    int w, h, kw, kh, range, holes_pct;
  } cases[] = {
      {30, 20, 3, 3, 4, 10},     {30, 20, 5, 5, 1000, 30},  {25, 40, 7, 3, 3, 50},
      {60, 50, 15, 15, 50, 20},  {12, 70, 1, 9, 9, 25},     {70, 12, 9, 1, 2000000000, 5},
      {55, 55, 49, 49, 100, 10}, {20, 20, 25, 25, 10, 0},
  };
  for (const Case& k : cases)
    for (int keep = 0; keep < 2; ++keep) {
      SCOPED_TRACE(std::to_string(k.w) + "x" + std::to_string(k.h) + " kernel " + std::to_string(k.kw) + "x" +
                   std::to_string(k.kh) + " keep " + std::to_string(keep));
      std::vector<int32_t> v(size_t(k.w) * k.h);
      std::uniform_int_distribution<int64_t> val(-int64_t(k.range), k.range);
      std::uniform_int_distribution<int> pct(0, 99);
      for (auto& x : v) x = pct(rng) < k.holes_pct ? kNoData : int32_t(val(rng));
      DataMap d(W(-4, 2, k.w, k.h), v);
      ASSERT_EQ(mt_filter_median(d.p(), nullptr, k.kw, k.kh, 0, keep), 0);
      EXPECT_EQ(d.buf, brute_median(v, k.w, k.h, k.kw, k.kh, keep));
    }
}

// The mean of the definition: the sum of the kernel's valid values divided by their count,
// truncated toward zero; with edges trimmed, only where the whole kernel has data. The kernel's
// sum and count are those of its columns, each summed once per row of centres (this code is
// compiled unoptimised, and the large kernels would otherwise cost seconds).
std::vector<int32_t> brute_mean(const std::vector<int32_t>& in, int w, int h, int kw, int kh, int keep) {
  std::vector<int32_t> result(in.size(), kNoData);
  std::vector<int64_t> col_sum_buf(static_cast<size_t>(w)), col_n_buf(static_cast<size_t>(w));
  const int32_t* v = in.data();
  int32_t* out = result.data();
  int64_t* col_sum = col_sum_buf.data();
  int64_t* col_n = col_n_buf.data();
  for (int r = 0; r < h; ++r) {
    const int i0 = std::max(r - kh / 2, 0), i1 = std::min(r + kh / 2, h - 1);
    for (int j = 0; j < w; ++j) {
      int64_t sum = 0, n = 0;
      for (int i = i0; i <= i1; ++i) {
        const int32_t x = v[size_t(i) * w + j];
        if (x < kNoDataMin) sum += x, ++n;
      }
      col_sum[j] = sum;
      col_n[j] = n;
    }
    for (int c = 0; c < w; ++c) {
      if (!(v[size_t(r) * w + c] < kNoDataMin)) continue;
      int64_t sum = 0, n = 0;
      for (int j = std::max(c - kw / 2, 0); j <= std::min(c + kw / 2, w - 1); ++j) sum += col_sum[j], n += col_n[j];
      if (keep || n == int64_t(kw) * kh) out[size_t(r) * w + c] = int32_t(sum / n);
    }
  }
  return result;
}

// The vector paths (the 3 x 3, 5 x 5 and 7 x 7 medians and the mean, at every instruction-set
// level this processor runs) against the definitions: widths around the vector lengths,
// windows narrower or lower than the kernel, holes of every no-data code, ties, and the extreme
// valid values (whose sums and half-sums leave 32 bits), low-pass and high-pass.
TEST(MovingFilters, VectorPathsEqualTheDefinitionsAtEveryLevel) {
  std::mt19937 rng(46);
  struct Case {
    int w, h, kw, kh, holes_pct;
    int64_t lo, hi;
  } cases[] = {
      {37, 23, 3, 3, 10, -5, 5},       {16, 9, 5, 5, 30, -1000, 1000},      {53, 31, 7, 7, 5, INT32_MIN, kNoDataMin - 1},
      {4, 20, 5, 5, 10, 0, 100},       {40, 3, 7, 7, 0, -3, 3},             {65, 17, 5, 5, 60, INT32_MIN, kNoDataMin - 1},
      {33, 12, 3, 3, 0, 2147483000, kNoDataMin - 1}, {21, 19, 7, 7, 95, -50, 50}, {70, 60, 49, 49, 5, INT32_MIN, kNoDataMin - 1},
      // Rows longer than the median's chunks of columns.
      {531, 5, 3, 3, 10, -5, 5},       {300, 9, 7, 7, 5, -100, 100},       {290, 6, 5, 5, 20, INT32_MIN, kNoDataMin - 1},
      // Few holes: whole vectors of kernels missing at most two values, which read the two
      // middle places alone, mixed with vectors that need the general pick.
      {120, 14, 5, 5, 3, -1000, 1000}, {200, 7, 3, 3, 2, INT32_MIN, kNoDataMin - 1},
      // Rows a little longer than a vector at some level, and whole rows of several chunks: the
      // 3 x 3 kernels of the first and last column, which reach outside the window, in vectors.
      {5, 6, 3, 3, 10, -9, 9},         {9, 5, 3, 3, 0, -100, 100},         {17, 7, 3, 3, 5, INT32_MIN, kNoDataMin - 1},
      {18, 4, 3, 3, 0, -3, 3},         {1030, 4, 3, 3, 0, -1000, 1000},
      // Rows a whole number of pages wide, whose kept copies lie a part of a page further apart.
      {1024, 6, 3, 3, 5, -1000, 1000}, {2048, 5, 5, 5, 5, -1000, 1000},
  };
  const int best = median_lanes::best_level();
  for (int level = 0; level <= best; ++level) {
    const int before = median_lanes::set_level(level);
    for (const Case& k : cases)
      for (int keep = 0; keep < 2; ++keep) {
        SCOPED_TRACE("level " + std::to_string(level) + " " + std::to_string(k.w) + "x" + std::to_string(k.h) +
                     " kernel " + std::to_string(k.kw) + "x" + std::to_string(k.kh) + " keep " + std::to_string(keep));
        std::vector<int32_t> v(size_t(k.w) * k.h);
        std::uniform_int_distribution<int64_t> val(k.lo, k.hi);
        std::uniform_int_distribution<int32_t> hole(kNoDataMin, INT32_MAX);
        std::uniform_int_distribution<int> pct(0, 99);
        for (auto& x : v) x = pct(rng) < k.holes_pct ? hole(rng) : int32_t(val(rng));
        // Every other case high-pass: the data value minus the filtered one, where both have
        // data and the difference is a valid value.
        const int high = int(&k - cases) % 2;
        auto expect = [&](std::vector<int32_t> f) {
          if (high)
            for (size_t i = 0; i < f.size(); ++i) {
              const int64_t diff = int64_t(v[i]) - f[i];
              f[i] = dm_valid(v[i]) && dm_valid(f[i]) && diff >= INT32_MIN && diff < kNoDataMin ? int32_t(diff) : kNoData;
            }
          return f;
        };
        if (k.kw <= 7) {  // the large kernels have no vector path and their own test above
          DataMap med(W(-4, 2, k.w, k.h), v);
          ASSERT_EQ(mt_filter_median(med.p(), nullptr, k.kw, k.kh, high, keep), 0);
          EXPECT_EQ(med.buf, expect(brute_median(v, k.w, k.h, k.kw, k.kh, keep)));
        }
        DataMap avg(W(-4, 2, k.w, k.h), v);
        ASSERT_EQ(mt_filter_average(avg.p(), nullptr, k.kw, k.kh, high, keep), 0);
        EXPECT_EQ(avg.buf, expect(brute_mean(v, k.w, k.h, k.kw, k.kh, keep)));
      }
    // A filter window inside a larger map: rows of the map's stride, the rest left alone.
    for (int kernel : {3, 5, 7})
      for (int keep = 0; keep < 2; ++keep) {
        const int mw = 61, mh = 29;
        std::vector<int32_t> v(size_t(mw) * mh);
        for (auto& x : v) x = rng() % 9 == 0 ? kNoData : int32_t(rng() % 2001) - 1000;
        const windowInfo win = W(7, 4, 45, 20);  // map columns 5 .. 49, rows 2 .. 21
        DataMap m(W(2, 2, mw, mh), v);
        ASSERT_EQ(mt_filter_median(m.p(), &win, kernel, kernel, 0, keep), 0);
        std::vector<int32_t> sub;
        for (int r = 2; r < 22; ++r) sub.insert(sub.end(), v.begin() + r * mw + 5, v.begin() + r * mw + 50);
        const auto want = brute_median(sub, 45, 20, kernel, kernel, keep);
        for (int r = 0; r < mh; ++r)
          for (int c = 0; c < mw; ++c) {
            const bool inside = r >= 2 && r < 22 && c >= 5 && c < 50;
            ASSERT_EQ(m.buf[size_t(r) * mw + c], inside ? want[size_t(r - 2) * 45 + c - 5] : v[size_t(r) * mw + c])
                << "kernel " << kernel << " keep " << keep << " at " << c << "," << r;
          }
      }
    // An aperture: data in an ellipse and two narrow bands, no data elsewhere, so that whole
    // chunks and vectors of centres without data occur beside ones with a few centres with data.
    for (int kernel : {3, 5, 7})
      for (int keep = 0; keep < 2; ++keep) {
        const int mw = 600, mh = 14;
        std::vector<int32_t> v(size_t(mw) * mh);
        for (int r = 0; r < mh; ++r)
          for (int c = 0; c < mw; ++c) {
            const double ex = (c - 330) / 150.0, ey = (r - 6.5) / 7.0;
            const bool inside = ex * ex + ey * ey <= 1 || (c >= 20 && c < 26) || (c >= 590 && c < 598);
            v[size_t(r) * mw + c] = inside && rng() % 20 != 0 ? int32_t(rng() % 2001) - 1000 : kNoData;
          }
        DataMap m(W(0, 0, mw, mh), v);
        ASSERT_EQ(mt_filter_median(m.p(), nullptr, kernel, kernel, 0, keep), 0);
        EXPECT_EQ(m.buf, brute_median(v, mw, mh, kernel, kernel, keep)) << "aperture, kernel " << kernel << " keep " << keep;
      }
    // Rows without data beside rows with (the 3 x 3 median takes two rows a pass): every third
    // row empty, and a band of data in a row's first chunk only, at an odd height; in some of
    // those rows the band starts some vectors in, above a row with data from the first column.
    for (int keep = 0; keep < 2; ++keep) {
      const int mw = 1100, mh = 13;
      std::vector<int32_t> v(size_t(mw) * mh);
      for (int r = 0; r < mh; ++r)
        for (int c = 0; c < mw; ++c) {
          const bool has = r % 3 != 1 && (r % 2 == 0 || c < 300) && (r % 4 != 3 || c >= 200) && rng() % 15 != 0;
          v[size_t(r) * mw + c] = has ? int32_t(rng() % 2001) - 1000 : kNoData;
        }
      DataMap m(W(0, 0, mw, mh), v);
      ASSERT_EQ(mt_filter_median(m.p(), nullptr, 3, 3, 0, keep), 0);
      EXPECT_EQ(m.buf, brute_median(v, mw, mh, 3, 3, keep)) << "empty rows, keep " << keep;
    }
    median_lanes::set_level(before);
  }
}

int abort_after_rows = 0;
int abort_hook(void*) { return --abort_after_rows < 0; }

// A map large enough to be averaged in bands of rows on the shared workers: the same means as
// the definition on one thread, on three, and on more threads than bands, inside a larger map
// (rows of the map's stride, the columns around the window left alone), low-pass and high-pass,
// edges kept and trimmed; an abort asked before the first row leaves the map as it was.
// A filter in bands of rows on the shared workers (a window of more than 2^18 centres): the
// definition's values on 1, 3 and 40 threads, with and without kept edges and high pass; and an
// abort leaves the map as it was.
template <typename Filter, typename Brute>
void expect_banded_definition(Filter filter, Brute brute, std::initializer_list<int> kernels) {
  std::mt19937 rng(7);
  const int mw = 620, w = 600, h = 480, x0 = 12;  // the window: map columns 12 .. 611
  std::vector<int32_t> v(size_t(mw) * h);
  for (auto& x : v) x = rng() % 10 == 0 ? kNoData : int32_t(rng() % 200001) - 100000;
  std::vector<int32_t> inside;
  for (int r = 0; r < h; ++r) inside.insert(inside.end(), v.begin() + r * mw + x0, v.begin() + r * mw + x0 + w);
  const windowInfo win = W(x0, 0, w, h);
  for (int kernel : kernels)
    for (int keep = 0; keep < 2; ++keep) {
      const std::vector<int32_t> filtered = brute(inside, w, h, kernel, kernel, keep);
      for (int high = 0; high < 2; ++high) {
        // The whole map as it must come out: the window filtered, the columns around it as they were.
        std::vector<int32_t> expected = v;
        for (int r = 0; r < h; ++r)
          for (int c = 0; c < w; ++c) {
            const int32_t d = inside[size_t(r) * w + c], f = filtered[size_t(r) * w + c];
            expected[size_t(r) * mw + x0 + c] = !high ? f : dm_valid(d) && dm_valid(f) ? d - f : kNoData;
          }
        for (int threads : {1, 3, 40})
          for (int level : {0, 2}) {
            if (level > 0 && threads > 1) continue;
            SCOPED_TRACE("kernel " + std::to_string(kernel) + " keep " + std::to_string(keep) + " high " +
                         std::to_string(high) + " threads " + std::to_string(threads) + " level " +
                         std::to_string(level));
            const int before = median_lanes::set_level(level);
            u_set_parallel_threads(threads);
            DataMap m(W(0, 0, mw, h), v);
            ASSERT_EQ(filter(m.p(), &win, kernel, kernel, high, keep), 0);
            u_set_parallel_threads(0);
            median_lanes::set_level(before);
            if (m.buf == expected) continue;
            const size_t at = size_t(std::mismatch(m.buf.begin(), m.buf.end(), expected.begin()).first - m.buf.begin());
            ASSERT_EQ(m.buf[at], expected[at]) << "at " << at % mw << "," << at / mw;
          }
      }
    }
  const auto saved = tb_check_abort;
  tb_check_abort = [](void*) { return 1; };
  u_set_parallel_threads(3);
  DataMap m(W(0, 0, mw, h), v);
  EXPECT_EQ(filter(m.p(), &win, *kernels.begin(), *kernels.begin(), 0, 1), ERR_TIDEBASE_ABORTED);
  u_set_parallel_threads(0);
  tb_check_abort = saved;
  EXPECT_EQ(m.buf, v);
  // An abort asked for after some rows on one thread: the map aborted as it was, or filtered
  // whole, never half (a large map's rows are not all kept to go back to).
  tb_check_abort = abort_hook;
  abort_after_rows = 40;  // more rows than a kernel reads
  u_set_parallel_threads(1);
  DataMap once(W(0, 0, mw, h), v);
  const int err = filter(once.p(), &win, *kernels.begin(), *kernels.begin(), 0, 1);
  u_set_parallel_threads(0);
  tb_check_abort = saved;
  if (err == ERR_TIDEBASE_ABORTED) {
    EXPECT_EQ(once.buf, v);
  } else {
    ASSERT_EQ(err, 0);
    DataMap whole(W(0, 0, mw, h), v);
    ASSERT_EQ(filter(whole.p(), &win, *kernels.begin(), *kernels.begin(), 0, 1), 0);
    EXPECT_EQ(once.buf, whole.buf);
  }
}

TEST(MovingFilters, BandedMeanEqualsTheDefinitionOnAnyThreads) {
  expect_banded_definition(mt_filter_average, brute_mean, {9, 15});
}

TEST(MovingFilters, BandedMedianEqualsTheDefinitionOnAnyThreads) {
  expect_banded_definition(mt_filter_median, brute_median, {3, 5, 7});
}

// A map larger than the caches keep (over 8 MB), which the 3 x 3 median with kept edges takes
// through its rows that fetch the next row ahead: rows by the top, the middle and the bottom
// against the definition, each on the three map rows its kernels read. Holes everywhere, and
// holes only from column 1600 on, where the rows' first chunks of centres are whole.
TEST(MovingFilters, LargeMapMedianEqualsTheDefinitionAtEveryLevel) {
  const int w = 2100, h = 1002;
  for (int holes_from : {0, 1600}) {
    std::mt19937 rng(58);
    std::vector<int32_t> v(size_t(w) * h);
    for (size_t i = 0; i < v.size(); ++i) {
      const bool hole = rng() % 12 == 0;
      v[i] = hole && int(i % size_t(w)) >= holes_from ? kNoData : int32_t(rng() % 2001) - 1000;
    }
    const int best = median_lanes::best_level();
    for (int level = 0; level <= best; ++level) {
      const int before = median_lanes::set_level(level);
      DataMap m(W(0, 0, w, h), v);
      ASSERT_EQ(mt_filter_median(m.p(), nullptr, 3, 3, 0, 1), 0);
      for (int r : {0, 1, 2, 500, 501, h - 3, h - 2, h - 1}) {
        const int r0 = std::max(r - 1, 0), r1 = std::min(r + 1, h - 1);
        const std::vector<int32_t> band(v.begin() + size_t(r0) * w, v.begin() + size_t(r1 + 1) * w);
        const auto want = brute_median(band, w, r1 - r0 + 1, 3, 3, 1);
        ASSERT_TRUE(std::equal(want.begin() + size_t(r - r0) * w, want.begin() + size_t(r - r0 + 1) * w,
                               m.buf.begin() + size_t(r) * w))
            << "holes from column " << holes_from << ", level " << level << " row " << r;
      }
      median_lanes::set_level(before);
    }
  }
}

// Means of sums near the extremes whose quotients are whole or just short of whole, at every
// kernel count from 1 to 2401: where a quotient computed through a reciprocal would truncate to
// the wrong side.
TEST(MovingFilters, MeanTruncatesAtTheExtremes) {
  constexpr int w = 120, h = 49, x0 = 60;
  const int best = median_lanes::best_level();
  for (int level = 0; level <= best; ++level) {
    const int before = median_lanes::set_level(level);
    for (int32_t base : {kNoDataMin - 1, INT32_MIN, INT32_MIN + 1, 2147480000, -7})
      for (int32_t nudge : {0, 1, -1}) {
        SCOPED_TRACE("level " + std::to_string(level) + " base " + std::to_string(base) + " nudge " +
                     std::to_string(nudge));
        // One point of row 24 moved by one (where that stays valid): the kernels holding it sum
        // to a multiple of their count plus or minus one, the others to a multiple.
        std::vector<int32_t> v(size_t(w) * h, base);
        const int64_t moved = int64_t(base) + nudge;
        if (moved >= INT32_MIN && moved < kNoDataMin) v[24 * w + x0] = int32_t(moved);
        for (int keep = 0; keep < 2; ++keep) {
          std::vector<int32_t> want(v.size(), kNoData);
          for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
              const int64_t n = int64_t(std::min(r + 24, h - 1) - std::max(r - 24, 0) + 1) *
                                (std::min(c + 24, w - 1) - std::max(c - 24, 0) + 1);
              const int64_t sum = n * base + (std::abs(c - x0) <= 24 ? v[24 * w + x0] - base : 0);
              if (keep || n == 2401) want[size_t(r) * w + c] = int32_t(sum / n);
            }
          DataMap m(W(0, 0, w, h), v);
          ASSERT_EQ(mt_filter_average(m.p(), nullptr, 49, 49, 0, keep), 0);
          EXPECT_EQ(m.buf, want);
        }
      }
    median_lanes::set_level(before);
  }
}

// The size rules of the three entry functions on a 1 x 1 kernel and around the limits.
TEST(MovingFilters, SizeRules) {
  struct Case {
    Filter f;
    const char* name;
    int kw, kh, err;
  } cases[] = {
      {mt_filter_average, "average", 49, 49, 0},   {mt_filter_average, "average", 50, 3, ERR_PARAM_OUT_OF_RANGE},
      {mt_filter_average, "average", 3, 51, ERR_PARAM_OUT_OF_RANGE},
      {mt_filter_2sigma, "2sigma", 50, 1, ERR_PARAM_OUT_OF_RANGE},
      {mt_filter_2sigma, "2sigma", 1, 51, ERR_PARAM_OUT_OF_RANGE},
      {mt_filter_median, "median", 49, 49, 0},     {mt_filter_median, "median", 4, 3, ERR_INVALID_PARAM},
      {mt_filter_median, "median", 3, 4, ERR_INVALID_PARAM},
      {mt_filter_median, "median", 50, 3, ERR_INVALID_PARAM},
      {mt_filter_median, "median", 51, 3, ERR_PARAM_OUT_OF_RANGE},
      {mt_filter_median, "median", 3, 51, ERR_PARAM_OUT_OF_RANGE},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.name) + " " + std::to_string(k.kw) + "x" + std::to_string(k.kh));
    DataMap d(W(0, 0, 8, 6), 5);
    d.buf[7] = 11;
    const auto before = d.buf;
    EXPECT_EQ(k.f(d.p(), nullptr, k.kw, k.kh, 0, 1), k.err);
    if (k.err) {
      EXPECT_EQ(d.buf, before);
    }
  }
  // Even sizes of the mean and two-sigma filters are filtered as the next odd size.
  for (Filter f : {mt_filter_average, mt_filter_2sigma}) {
    std::vector<int32_t> v(100);
    for (int i = 0; i < 100; ++i) v[i] = (i * 37) % 101;
    DataMap a(W(0, 0, 10, 10), v), b(W(0, 0, 10, 10), v);
    ASSERT_EQ(f(a.p(), nullptr, 4, 2, 0, 1), 0);
    ASSERT_EQ(f(b.p(), nullptr, 5, 3, 0, 1), 0);
    EXPECT_EQ(a.buf, b.buf);
  }
}

TEST(MovingFilters, OneByOneKernels) {
  DataMap m(W(0, 0, 4, 3), std::vector<int32_t>{1, 2, kNoData, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  const auto before = m.buf;
  // A 1 x 1 median does nothing at all, even as a high-pass filter.
  EXPECT_EQ(mt_filter_median(m.p(), nullptr, 1, 1, 1, 0), 0);
  EXPECT_EQ(m.buf, before);
  // A 1 x 1 high-pass mean takes each point from itself.
  EXPECT_EQ(mt_filter_average(m.p(), nullptr, 1, 1, 1, 0), 0);
  for (size_t i = 0; i < m.buf.size(); ++i) EXPECT_EQ(m.buf[i], i == 2 ? kNoData : 0) << i;
}

TEST(MovingFilters, EvenCountMedianAndTheWorkedKernels) {
  // Keep-edges 3 x 3 medians at the centre of a 3 x 3 window, whose kernel is the whole window.
  const int32_t N = kNoData;
  DataMap six(W(0, 0, 3, 3), std::vector<int32_t>{9, N, 1, 6, 3, N, 2, 4, N});
  ASSERT_EQ(mt_filter_median(six.p(), nullptr, 3, 3, 0, 1), 0);
  EXPECT_EQ(six.buf[4], 3);  // (3 + 4) / 2 truncated
  DataMap neg(W(0, 0, 3, 3), std::vector<int32_t>{-9, N, -1, -6, -3, N, -2, -4, N});
  ASSERT_EQ(mt_filter_median(neg.p(), nullptr, 3, 3, 0, 1), 0);
  EXPECT_EQ(neg.buf[4], -3);  // (-4 + -3) / 2 truncated toward zero
  DataMap five(W(0, 0, 3, 3), std::vector<int32_t>{9, N, 1, N, 3, N, 2, 4, N});
  ASSERT_EQ(mt_filter_median(five.p(), nullptr, 3, 3, 0, 1), 0);
  EXPECT_EQ(five.buf[4], 3);  // third smallest of 1, 2, 3, 4, 9

  // Two-sigma: eight 10s and a 1000 give the range [-502, 742], which leaves the 1000 out.
  DataMap ts(W(0, 0, 3, 3), 10);
  ts.buf[4] = 1000;
  ASSERT_EQ(mt_filter_2sigma(ts.p(), nullptr, 3, 3, 0, 0), 0);
  EXPECT_EQ(ts.buf[4], 10);
  EXPECT_EQ(ts.buf[0], kNoData);  // the trimmed ring
  // The deviation is the population one: for these nine values (mean 15.56) it is 16.41, and the
  // range [-17, 48] leaves the 50 out, giving 90 / 8 = 11; the sample deviation (17.40) would
  // take the 50 in and give 15.
  DataMap pop(W(0, 0, 3, 3), std::vector<int32_t>{20, 0, 0, 0, 30, 20, 50, 20, 0});
  ASSERT_EQ(mt_filter_2sigma(pop.p(), nullptr, 3, 3, 0, 0), 0);
  EXPECT_EQ(pop.buf[4], 11);

  // Trimmed 3 x 3 mean on a 10 x 10 window with one hole.
  std::vector<int32_t> v(100);
  for (int i = 0; i < 100; ++i) v[i] = i * 7 % 23 - 11;
  v[5 * 10 + 5] = N;
  DataMap avg(W(0, 0, 10, 10), v);
  ASSERT_EQ(mt_filter_average(avg.p(), nullptr, 3, 3, 0, 0), 0);
  for (int r = 0; r < 10; ++r)
    for (int c = 0; c < 10; ++c) {
      int32_t want = kNoData;
      if (r > 0 && r < 9 && c > 0 && c < 9 && (std::abs(r - 5) > 1 || std::abs(c - 5) > 1)) {
        int s = 0;
        for (int i = -1; i <= 1; ++i)
          for (int j = -1; j <= 1; ++j) s += v[(r + i) * 10 + c + j];
        want = s / 9;
      }
      EXPECT_EQ(avg.buf[r * 10 + c], want) << c << "," << r;
    }
}

TEST(MovingFilters, HighPassOfAConstantIsZero) {
  for (Filter f : {mt_filter_average, mt_filter_median, mt_filter_2sigma}) {
    DataMap m(W(0, 0, 9, 7), 1234);
    m.buf[10] = kNoData;
    ASSERT_EQ(f(m.p(), nullptr, 3, 5, 1, 1), 0);
    for (size_t i = 0; i < m.buf.size(); ++i) EXPECT_EQ(m.buf[i], i == 10 ? kNoData : 0);
  }
}

// Points outside the filter window are neither read nor written, and a window lower than the
// kernel comes out as no data when the edges are trimmed.
TEST(MovingFilters, FilterWindowInsideTheMap) {
  for (Filter f : {mt_filter_average, mt_filter_median, mt_filter_2sigma}) {
    DataMap m(W(10, 20, 8, 8), 1000);
    const windowInfo w = W(12, 22, 4, 3);  // columns 2..5, rows 2..4 of the map
    for (int r = 2; r <= 4; ++r)
      for (int c = 2; c <= 5; ++c) m.buf[r * 8 + c] = 10 * r + c;
    ASSERT_EQ(f(m.p(), &w, 3, 3, 0, 1), 0);
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) {
        const bool in = r >= 2 && r <= 4 && c >= 2 && c <= 5;
        if (!in) {
          EXPECT_EQ(m.buf[r * 8 + c], 1000);
        } else {
          EXPECT_LT(m.buf[r * 8 + c], 100) << "the 1000s around the window must not be read";
        }
      }
    // Corner (2, 2): the mean of its four in-window neighbours 22, 23, 32, 33.
    if (f == mt_filter_average) {
      EXPECT_EQ(m.buf[2 * 8 + 2], (22 + 23 + 32 + 33) / 4);
    }

    const windowInfo low = W(12, 22, 4, 2);
    ASSERT_EQ(f(m.p(), &low, 3, 3, 0, 0), 0);
    for (int c = 2; c <= 5; ++c) EXPECT_EQ(m.buf[2 * 8 + c], kNoData);
    EXPECT_EQ(m.buf[1 * 8 + 2], 1000);
  }
}

TEST(MovingFilters, BadWindows) {
  DataMap m(W(0, 0, 8, 8), 1);
  const windowInfo outside = W(4, 4, 5, 2), empty = W(1, 1, 0, 3);
  for (Filter f : {mt_filter_average, mt_filter_median, mt_filter_2sigma}) {
    EXPECT_EQ(f(m.p(), &outside, 3, 3, 0, 0), ERR_IMPROPER_WINDOW);
    EXPECT_EQ(f(m.p(), &empty, 3, 3, 0, 1), ERR_PARAM_OUT_OF_RANGE);
  }
}

// Keeping the edges is filtering the window padded with no data: the per-window computation on
// the padded map, copied back, gives what the entry functions give.
TEST(MovingFilters, KeptEdgesEqualThePaddedComputation) {
  struct Pair {
    Filter entry, core;
  } pairs[] = {{mt_filter_average, mt_filter_average_core},
               {mt_filter_median, mt_filter_median_core},
               {mt_filter_2sigma, mt_filter_2sigma_core}};
  std::vector<int32_t> v(17 * 13);
  for (size_t i = 0; i < v.size(); ++i) v[i] = i % 11 == 3 ? kNoData : int32_t((i * 7919) % 503) - 250;
  const windowInfo w = W(3, 2, 11, 8);
  for (const Pair& p : pairs)
    for (int high_pass = 0; high_pass < 2; ++high_pass) {
      DataMap a(W(1, 1, 17, 13), v), b(W(1, 1, 17, 13), v);
      ASSERT_EQ(p.entry(a.p(), &w, 5, 3, high_pass, 1), 0);
      datamat padded;
      ASSERT_EQ(mt_filter_pad(b.p(), &w, &padded, 5, 3), 0);
      EXPECT_EQ(padded.window.width, 11 + 4);
      EXPECT_EQ(padded.window.height, 8 + 2);
      ASSERT_EQ(p.core(&padded, &padded.window, 5, 3, high_pass, 1), 0);
      ASSERT_EQ(mt_filter_unpad(b.p(), &w, &padded, 5, 3), 0);
      dm_free_data(&padded);
      EXPECT_EQ(a.buf, b.buf);
    }
}

// The per-window computations without padding: no kernel within the window is centred on the
// outer ring (or anywhere in a window smaller than the kernel), so those points come out as no
// data whether the edges are kept or not; inside, a constant smooths to itself, or to 0 when
// high-passed. Points outside the window stay as they were.
TEST(MovingFilters, UnpaddedComputationsLeaveNoDataWhereNoKernelIsCentred) {
  const Filter cores[] = {mt_filter_average_core, mt_filter_median_core, mt_filter_2sigma_core};
  struct Case {
    windowInfo w;
    int k;
  } cases[] = {{W(1, 1, 8, 6), 3}, {W(2, 2, 3, 3), 5}, {W(1, 1, 8, 6), 5}};
  for (const Case& c : cases)
    for (Filter f : cores)
      for (int high_pass = 0; high_pass < 2; ++high_pass)
        for (int keep = 0; keep < 2; ++keep) {
          SCOPED_TRACE("kernel " + std::to_string(c.k) + " high " + std::to_string(high_pass) + " keep " +
                       std::to_string(keep));
          DataMap m(W(0, 0, 10, 8), 77);
          m.buf[4 * 10 + 4] = kNoData;
          ASSERT_EQ(f(m.p(), &c.w, c.k, c.k, high_pass, keep), 0);
          const int h = c.k / 2;
          for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 10; ++x) {
              const int32_t v = m.buf[size_t(y) * 10 + size_t(x)];
              const bool inside = x >= c.w.x && x < c.w.x + c.w.width && y >= c.w.y && y < c.w.y + c.w.height;
              const bool centred = x >= c.w.x + h && x < c.w.x + c.w.width - h && y >= c.w.y + h &&
                                   y < c.w.y + c.w.height - h;
              // Trimmed edges need every kernel point: the hole empties its neighbourhood.
              const bool reached = keep ? !(x == 4 && y == 4) : std::abs(x - 4) > h || std::abs(y - 4) > h;
              if (!inside) {
                EXPECT_EQ(v, x == 4 && y == 4 ? kNoData : 77) << x << "," << y;
              } else if (!centred || !reached) {
                EXPECT_EQ(v, kNoData) << x << "," << y;
              } else {
                EXPECT_EQ(v, high_pass ? 0 : 77) << x << "," << y;
              }
            }
        }
}

// An abort, or memory running out at any allocation, leaves the map exactly as it was and
// releases everything. The small medians ask the abort hook before they begin only: an abort
// asked for later lets them finish, never leaving a map half filtered.
TEST(MovingFilters, FailuresLeaveTheMapUnchanged) {
  std::vector<int32_t> v(400);
  for (int i = 0; i < 400; ++i) v[i] = i % 7 == 0 ? kNoData : (i * 31) % 97;
  struct Case {
    Filter f;
    int k;
    bool asked_once;
  } cases[] = {{mt_filter_average, 5, false}, {mt_filter_2sigma, 5, false}, {mt_filter_median, 9, false},
               {mt_filter_median, 3, true},   {mt_filter_median, 5, median_lanes::level() > 0}};
  for (const Case& c : cases)
    for (int keep = 0; keep < 2; ++keep) {
      SCOPED_TRACE("kernel " + std::to_string(c.k) + " keep " + std::to_string(keep));
      const Filter f = c.f;
      DataMap whole(W(0, 0, 20, 20), v);
      ASSERT_EQ(f(whole.p(), nullptr, c.k, c.k, 0, keep), 0);
      for (int after : {0, 5}) {
        const auto saved = tb_check_abort;
        tb_check_abort = abort_hook;
        abort_after_rows = after;
        DataMap m(W(0, 0, 20, 20), v);
        const int err = f(m.p(), nullptr, c.k, c.k, 0, keep);
        tb_check_abort = saved;
        if (c.asked_once && after > 0) {
          EXPECT_EQ(err, 0);
          EXPECT_EQ(m.buf, whole.buf);
        } else {
          EXPECT_EQ(err, ERR_TIDEBASE_ABORTED);
          EXPECT_EQ(m.buf, v);
        }
      }

      for (long n = 0;; ++n) {
        CountingAllocator alloc;
        alloc.fail_after(n);
        DataMap d(W(0, 0, 20, 20), v);
        const int err = f(d.p(), nullptr, c.k, c.k, 0, keep);
        EXPECT_EQ(alloc.live_blocks(), 0u);
        if (err == 0) break;
        EXPECT_EQ(err, ERR_NO_MEM);
        EXPECT_EQ(d.buf, v);
        ASSERT_LT(n, 20);
      }
    }
}

}  // namespace

}  // namespace matrix_filter_test
