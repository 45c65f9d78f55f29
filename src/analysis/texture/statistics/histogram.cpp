#include "analysis/texture/statistics/histogram.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "analysis/kernels/processor_level.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/map/matrix_arith.h"
#include "core/map/matrix_loops.h"
#include "core/record_alloc.h"
#include "core/row_access.h"
#include "core/system/parallel_bands.h"
#include "core/system/processor_count.h"

namespace {

// Maps of fewer points are binned on the calling thread by the threaded variant.
constexpr int64_t kHistogramThreadedPoints = int64_t(1) << 18;

// The binning rule of one call: bounds, bin count, bin width and the split threshold.
struct Binning {
  int32_t min, bins;
  double width, split, inverse;
  Binning(int32_t lo, int32_t hi, int32_t b)
      : min(lo), bins(b), width(double(int64_t(hi) - lo + 1) / b), split((width - 1) / width),
        inverse(1.0 / width) {}
};

// Adds the units of `n` values of one row. Reciprocal: t = d * (1 / w) as the workers form it,
// else d / w. Padded: the units have one entry past the last bin, which takes the share of a
// value past the last bin (dropped) and lets the split be written without a branch.
template <bool Reciprocal, bool Padded, typename Unit>
void bin_row(const int32_t* p, int32_t n, const Binning& b, Unit* units) {
  const Unit whole = Unit(b.bins);
  for (int32_t c = 0; c < n; ++c) {
    const int32_t v = p[c];
    if (v >= kNoDataMin) continue;
    const double d = double(int64_t(v) - b.min);
    const double t = Reciprocal ? d * b.inverse : d / b.width;
    if (!(t >= 0 && t < double(b.bins))) continue;  // outside [min, max]: callers never pass it
    const int32_t k = int32_t(t);
    const double f = t - k;
    // Past the split threshold the value's unit interval reaches over the bin's top edge and its
    // weight is shared with the next bin.
    if constexpr (Padded) {
      const Unit share = Unit(((k + 1) * b.width - d) * b.bins + 0.5);
      const Unit part = f > b.split ? share : whole;
      units[k] += part;
      units[k + 1] += whole - part;
    } else if (f > b.split) {
      const Unit part = Unit(((k + 1) * b.width - d) * b.bins + 0.5);
      units[k] += part;
      if (k + 1 < b.bins) units[k + 1] += whole - part;
    } else {
      units[k] += whole;
    }
  }
}

// The padded rule of bin_row in two passes over chunks of a row: first each value's bin and the
// part of its weight that stays there, four values at a time in vector registers (the same
// operations in the same order, so the same numbers: d is formed as double(v) - double(min),
// which is exact like the 64-bit difference), then the additions. Points without data and values
// outside the bins go to a spare entry two past the last bin, which the units must have
// (bins + 3 entries).
constexpr int32_t kBinChunk = 256;
constexpr int kBinLanes = 4;
using Ints = int32_t __attribute__((vector_size(kBinLanes * 4)));
using Longs = int64_t __attribute__((vector_size(kBinLanes * 8)));
using Doubles = double __attribute__((vector_size(kBinLanes * 8)));

// The bins and kept parts of m <= kBinChunk values q.
template <bool Reciprocal>
void bin_chunk(const int32_t* q, int32_t m, const Binning& b, int32_t* bin, int32_t* part) {
  const int32_t spare = b.bins + 1;
  const double lo = b.min, top = b.bins;
  int32_t i = 0;
  for (; i + kBinLanes <= m; i += kBinLanes) {
    // Every test is a comparison of doubles (double(v) is exact, so v < kNoDataMin reads the
    // same), whose masks select doubles directly; only the two results become integers.
    Ints v;
    std::memcpy(&v, q + i, sizeof v);
    const Doubles x = __builtin_convertvector(v, Doubles);
    const Doubles d = x - lo;
    const Doubles t = Reciprocal ? d * b.inverse : d / b.width;
    const Longs ok = (x < double(kNoDataMin)) & (t >= 0) & (t < top);
    const Ints k = __builtin_convertvector(ok ? t : double(spare), Ints);
    const Doubles kd = __builtin_convertvector(k, Doubles);
    const Longs shared = ok & (t - kd > b.split);
    // The share is below one bin's weight where it is taken; elsewhere it is dropped before
    // its conversion (it may not fit).
    const Doubles g = ((kd + 1.0) * b.width - d) * top + 0.5;
    const Ints kept = __builtin_convertvector(shared ? g : top, Ints);
    std::memcpy(bin + i, &k, sizeof k);
    std::memcpy(part + i, &kept, sizeof kept);
  }
  for (; i < m; ++i) {
    const int32_t v = q[i];
    const double d = double(v) - lo;
    const double t = Reciprocal ? d * b.inverse : d / b.width;
    const bool ok = (v < kNoDataMin) & (t >= 0) & (t < top);
    const int32_t k = int32_t(ok ? t : 0.0);
    const bool shared = ok & (t - k > b.split);
    const double g = ((k + 1) * b.width - d) * top + 0.5;
    bin[i] = ok ? k : spare;
    part[i] = shared ? int32_t(g) : b.bins;
  }
}

template <bool Reciprocal>
void bin_row_chunked(const int32_t* p, int32_t n, const Binning& b, int64_t* units) {
  const int64_t whole = b.bins;
  alignas(64) int32_t bin[kBinChunk];
  alignas(64) int32_t part[kBinChunk];
  for (int32_t c0 = 0; c0 < n; c0 += kBinChunk) {
    const int32_t m = n - c0 < kBinChunk ? n - c0 : kBinChunk;
    bin_chunk<Reciprocal>(p + c0, m, b, bin, part);
    for (int32_t i = 0; i < m; ++i) {
      units[bin[i]] += part[i];
      units[bin[i] + 1] += whole - part[i];
    }
  }
}

// Values spread over a range not much wider than their number (a measured map) are tallied per
// value first, one increment each, and the rule is then applied once per value of the range,
// weighted by its tally: the same units, since they are sums of integers. Values outside
// [min, max] (which callers do not pass) take the rule one by one. Nothing is added when the
// range is too wide or the tally cannot be had.
constexpr int64_t kMaxTally = int64_t(1) << 22;

bool tally_pays(int64_t range, int64_t points) {
  return range >= 1 && range <= kMaxTally && range <= 2 * points + 65536;
}

// Adds the rows' valid values inside the range to the tally (range entries, and a spare one at
// range that the values outside it touch, adding nothing); answers how many valid values lay
// outside it. Most of a call's time (65536 bins: 75 % at 512 x 512). The points without data are
// passed over by a branch: they lie in runs (outside an aperture, in its holes) that the branch
// predicts, where counting each of them into one spare entry made a chain of additions to the
// same memory, each waiting for the one before (11-13 % of a call's time at every size; sending
// them to 16 spare entries in turn measured slower still, and so did two tallies of alternate
// columns, for the sum of the two that the rule then needs).
int64_t tally_values(const int32_t* p, int32_t n, int32_t min, int64_t range, uint32_t* tally) {
  int64_t outside = 0;
  for (int32_t c = 0; c < n; ++c) {
    const int32_t v = p[c];
    if (v >= kNoDataMin) continue;
    const int64_t d = int64_t(v) - min;
    const bool inside = uint64_t(d) < uint64_t(range);
    outside += !inside;
    tally[inside ? d : range] += inside;
  }
  return outside;
}

// The level the tally runs at: 2 the AVX-512 copy below where the processor has it, else 0.
std::atomic<int>& tally_level() {
  static std::atomic<int> level{processor_vector_level() >= 2 ? 2 : 0};
  return level;
}

#if defined(__x86_64__) && defined(__GNUC__)
// Sixteen values at a time: the tally entries of a vector's values inside the range gathered,
// raised by one and scattered back, which keeps many more of the entries' cache misses in flight
// than one increment after another (a map's tally is larger than the first-level cache). A vector
// with two values of one entry (rare in a measured map, whose neighbours differ) is tallied one by
// one; the counts are the same either way. The range is below 2^23, so every index fits.
__attribute__((target("avx512f,avx512cd"))) int64_t tally_values_avx512(const int32_t* p, int32_t n, int32_t min,
                                                                         int64_t range, uint32_t* tally) {
  const __m512i lo = _mm512_set1_epi32(min), top = _mm512_set1_epi32(int32_t(range));
  const __m512i noData = _mm512_set1_epi32(kNoDataMin), one = _mm512_set1_epi32(1);
  int64_t outside = 0;
  int32_t c = 0;
  for (; c + 16 <= n; c += 16) {
    const __m512i v = _mm512_loadu_si512(p + c);
    const __mmask16 valid = _mm512_cmplt_epi32_mask(v, noData);
    if (!valid) continue;
    // v - min read as unsigned is the distance exactly wherever v >= min.
    const __m512i d = _mm512_sub_epi32(v, lo);
    const __mmask16 inside = __mmask16(valid & _mm512_cmpge_epi32_mask(v, lo) & _mm512_cmplt_epu32_mask(d, top));
    outside += __builtin_popcount(unsigned(valid & ~inside));
    const __m512i earlier = _mm512_maskz_conflict_epi32(inside, d);
    if (_mm512_mask_test_epi32_mask(inside, earlier, _mm512_set1_epi32(inside))) {
      alignas(64) int32_t at[16];
      _mm512_store_si512(at, d);
      for (int i = 0; i < 16; ++i)
        if ((inside >> i) & 1) tally[at[i]] += 1;
      continue;
    }
    const __m512i counts = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), inside, d, tally, 4);
    _mm512_mask_i32scatter_epi32(tally, inside, d, _mm512_add_epi32(counts, one), 4);
  }
  return outside + tally_values(p + c, n - c, min, range, tally);
}
#endif

int64_t tally_rows(const int32_t* first, int64_t stride, int32_t rows, int32_t width, int32_t min, int64_t range,
                   uint32_t* tally) {
  int64_t outside = 0;
#if defined(__x86_64__) && defined(__GNUC__)
  if (tally_level().load(std::memory_order_relaxed) >= 2) {
    for (int32_t r = 0; r < rows; ++r) outside += tally_values_avx512(first + r * stride, width, min, range, tally);
    return outside;
  }
#endif
  for (int32_t r = 0; r < rows; ++r) outside += tally_values(first + r * stride, width, min, range, tally);
  return outside;
}

// The rule for the valid values outside the range, one by one.
template <bool Reciprocal>
void add_outside(const int32_t* first, int64_t stride, int32_t rows, int32_t width, const Binning& b, int64_t range,
                 int64_t* units) {
  for (int32_t r = 0; r < rows; ++r) {
    const int32_t* p = first + r * stride;
    for (int32_t c = 0; c < width; ++c)
      if (p[c] < kNoDataMin && uint64_t(int64_t(p[c]) - b.min) >= uint64_t(range))
        bin_row<Reciprocal, true>(p + c, 1, b, units);
  }
}

// The rule applied to the values that occur only, gathered a chunk at a time: a map's heights
// often take a fraction of the values of their range (a scaled or quantised map).
template <bool Reciprocal>
void apply_tally(const uint32_t* tally, int64_t range, const Binning& b, int64_t* units) {
  const int64_t whole = b.bins;
  alignas(64) int32_t value[kBinChunk];
  alignas(64) uint32_t times[kBinChunk];
  alignas(64) int32_t bin[kBinChunk];
  alignas(64) int32_t part[kBinChunk];
  auto apply = [&](int32_t m) {
    bin_chunk<Reciprocal>(value, m, b, bin, part);
    for (int32_t i = 0; i < m; ++i) {
      const int64_t n = times[i];
      units[bin[i]] += n * part[i];
      units[bin[i] + 1] += n * (whole - part[i]);
    }
  };
  int32_t m = 0;
  for (int64_t d = 0; d < range; ++d) {
    if (!tally[d]) continue;
    value[m] = int32_t(b.min + d);
    times[m] = tally[d];
    if (++m == kBinChunk) {
      apply(m);
      m = 0;
    }
  }
  if (m) apply(m);
}

template <bool Reciprocal>
bool tallied(const int32_t* first, int64_t stride, int32_t rows, int32_t width, const Binning& b, int32_t max,
             int64_t* units) {
  const int64_t range = int64_t(max) - b.min + 1;
  if (!tally_pays(range, int64_t(rows) * width)) return false;
  mt_loops::KeptScratch<uint32_t, 0> tally(size_t(range + 1));  // the last entry: points without data
  if (!tally.p) return false;
  std::memset(tally.p, 0, sizeof(uint32_t) * size_t(range + 1));
  const int64_t outside = tally_rows(first, stride, rows, width, b.min, range, tally.p);
  apply_tally<Reciprocal>(tally.p, range, b, units);
  if (outside) add_outside<Reciprocal>(first, stride, rows, width, b, range, units);
  return true;
}

// (u + B / 2) / B for every bin. A 64-bit division costs tens of cycles, which over 65536 bins
// weighed as much as binning a small map; below 2^52 the quotient is taken in doubles instead
// (within one of the true one, as double(u + B / 2) is exact) and set right by its remainder.
int32_t round_unit(int64_t u, int32_t bins, double inverse) {
  const int64_t n = u + bins / 2;
  int64_t q = int64_t(double(n) * inverse);
  const int64_t r = n - q * bins;
  q += (r >= bins) - (r < 0);
  return int32_t(q);
}

template <typename Unit>
void round_units(const Unit* units, int32_t* counts, int32_t bins) {
  if ((bins & (bins - 1)) == 0) {
    // A power of two (65536 bins, the usual count): the quotient of a unit that is not negative
    // is a shift, a cycle a bin where even the quotient in doubles costs several.
    const int shift = __builtin_ctz(uint32_t(bins));
    for (int32_t k = 0; k < bins; ++k)
      counts[k] = units[k] >= 0 ? int32_t((int64_t(units[k]) + bins / 2) >> shift)
                                : int32_t((units[k] + bins / 2) / bins);
    return;
  }
  constexpr int64_t kExact = int64_t(1) << 52;
  const double inverse = 1.0 / bins;
  for (int32_t k = 0; k < bins; ++k)
    counts[k] = units[k] >= 0 && units[k] < kExact ? round_unit(int64_t(units[k]), bins, inverse)
                                                   : int32_t((units[k] + bins / 2) / bins);
}

// Binned mode over rows given by a first row and a stride, with d / w (hi_histo) or d * (1 / w)
// (the threaded variant). The units are counted in 64 bits (a bin's count times B overflows 32
// bits on large maps) when the scratch can be had, else in the caller's counts.
template <bool Reciprocal>
void binned(const int32_t* first, int64_t stride, int32_t rows, int32_t width, const Binning& b, int32_t max,
            int32_t* counts) {
  mt_loops::KeptScratch<int64_t, 0> units(size_t(b.bins) + 3);
  if (units.p) {
    std::memset(units.p, 0, sizeof(int64_t) * size_t(b.bins + 3));
    if (!tallied<Reciprocal>(first, stride, rows, width, b, max, units.p))
      for (int32_t r = 0; r < rows; ++r) bin_row_chunked<Reciprocal>(first + r * stride, width, b, units.p);
    round_units(units.p, counts, b.bins);
    return;
  }
  std::memset(counts, 0, sizeof(int32_t) * size_t(b.bins));
  for (int32_t r = 0; r < rows; ++r) bin_row<Reciprocal, false>(first + r * stride, width, b, counts);
  for (int32_t k = 0; k < b.bins; ++k) counts[k] = (counts[k] + b.bins / 2) / b.bins;
}

// The rows of a threaded count handed out a few at a time to the shares that count them: each
// share takes the next chunk until none is left, so a share whose thread is held up (its core
// busy with another program) counts fewer rows, and the call waits for at most one chunk of
// that thread's rather than its whole share. What each share counts is a sum of integers, the
// same whichever share counts which rows.
class RowChunks {
 public:
  RowChunks(int32_t rows, int32_t shares) : rows_(rows), size_(std::max<int32_t>(1, rows / (8 * shares))) {}
  // The next chunk's first row and its end; false when all are taken.
  bool next(int32_t* r0, int32_t* r1) {
    const int64_t first = int64_t(next_.fetch_add(1, std::memory_order_relaxed)) * size_;
    if (first >= rows_) return false;
    *r0 = int32_t(first);
    *r1 = int32_t(std::min<int64_t>(rows_, first + size_));
    return true;
  }

 private:
  const int32_t rows_, size_;
  std::atomic<int32_t> next_{0};
};

// The threaded variant's tally: the rows tallied on the shared workers, each share into a tally
// of its own, the tallies added up a band of values at a time, then the rule applied once per
// value that occurs. False (nothing written) when the tally does not pay or cannot be had.
bool tallied_threaded(const datamat* m, int32_t rows_n, const Binning& b, int32_t max, int32_t shares,
                      int32_t* counts) {
  const int32_t width = m->window.width;
  const int64_t range = int64_t(max) - b.min + 1, points = int64_t(rows_n) * width;
  if (!tally_pays(range, points)) return false;
  // No more tallies than the map has points to fill them.
  shares = int32_t(std::min<int64_t>(shares, std::max<int64_t>(1, 4 * points / (range + 1))));
  if (shares < 2) return false;
  const int64_t stride = range + 1;
  mt_loops::KeptScratch<uint32_t, 1> tallies(stride * shares > INT32_MAX ? 0 : size_t(stride * shares));
  mt_loops::KeptScratch<int64_t, 0> units(size_t(b.bins) + 3);
  if (!tallies.p || !units.p) return false;
  std::atomic<int64_t> outside{0};
  RowChunks chunks(rows_n, shares);
  auto tally_shares = [&](int32_t first, int32_t end) {
    for (int32_t share = first; share < end; ++share) {
      uint32_t* t = tallies.p + share * stride;
      std::memset(t, 0, sizeof(uint32_t) * size_t(stride));
      int64_t out = 0;
      for (int32_t r0, r1; chunks.next(&r0, &r1);)
        out += tally_rows(m->matrix + int64_t(r0) * width, width, r1 - r0, width, b.min, range, t);
      outside += out;
    }
  };
  // The tallies added up and the rule applied a band of values at a time on the workers. Values
  // rise with d and so do their bins: a band adds to bins from its first value's bin up, and
  // the band before it reaches at most one bin past that one. Each band therefore keeps the
  // additions to its first two bins apart, and they are added in once all are done (sums of
  // integers: the same in any order).
  constexpr int32_t kValueBand = 16384;
  const int32_t value_bands = int32_t((range + kValueBand - 1) / kValueBand);
  std::vector<int64_t> edges(size_t(value_bands) * 2, 0);
  std::vector<int32_t> edge_bin(size_t(value_bands), 0);
  auto apply_bands = [&](int32_t first, int32_t end) {
    alignas(64) int32_t value[kBinChunk];
    alignas(64) uint32_t times[kBinChunk];
    alignas(64) int32_t bin[kBinChunk];
    alignas(64) int32_t part[kBinChunk];
    const int64_t whole = b.bins;
    for (int32_t band = first; band < end; ++band) {
      const int64_t d0 = int64_t(band) * kValueBand, d1 = std::min<int64_t>(range, d0 + kValueBand);
      value[0] = int32_t(b.min + d0);
      bin_chunk<true>(value, 1, b, bin, part);
      const int32_t kf = bin[0];
      int64_t* edge = edges.data() + 2 * size_t(band);
      edge_bin[size_t(band)] = kf;
      auto add = [&](int32_t k, int64_t v) {
        const uint32_t off = uint32_t(k - kf);
        if (off < 2) edge[off] += v;
        else units.p[k] += v;
      };
      auto apply = [&](int32_t count) {
        bin_chunk<true>(value, count, b, bin, part);
        for (int32_t i = 0; i < count; ++i) {
          const int64_t n = times[i];
          add(bin[i], n * part[i]);
          add(bin[i] + 1, n * (whole - part[i]));
        }
      };
      int32_t count = 0;
      for (int64_t d = d0; d < d1; ++d) {
        uint32_t n = tallies.p[d];
        for (int32_t share = 1; share < shares; ++share) n += tallies.p[share * stride + d];
        if (!n) continue;
        value[count] = int32_t(b.min + d);
        times[count] = n;
        if (++count == kBinChunk) {
          apply(count);
          count = 0;
        }
      }
      if (count) apply(count);
    }
  };
  u_parallel_bands(shares, 1, tally_shares);
  std::memset(units.p, 0, sizeof(int64_t) * size_t(b.bins + 3));
  u_parallel_bands(value_bands, 1, apply_bands);
  for (int32_t band = 0; band < value_bands; ++band) {
    units.p[edge_bin[size_t(band)]] += edges[2 * size_t(band)];
    units.p[edge_bin[size_t(band)] + 1] += edges[2 * size_t(band) + 1];
  }
  if (outside) add_outside<true>(m->matrix, width, rows_n, width, b, range, units.p);
  round_units(units.p, counts, b.bins);
  return true;
}

void indexed(const datamat* m, int32_t* bins, int32_t* counts) {
  const int64_t n = mt_loops::area(m->window);
  int32_t largest = 0;
  for (int64_t i = 0; i < n; ++i) {
    const int32_t v = m->matrix[i];
    if (v >= kNoDataMin || v < 0) continue;
    counts[v] += 1;
    largest = v > largest ? v : largest;
  }
  *bins = largest + 1;
}

}  // namespace

int hi_set_tally_level(int level) {
  const int best = processor_vector_level() >= 2 ? 2 : 0;
  return tally_level().exchange(level >= 2 ? best : 0);
}

void hi_bin_values(const int32_t* first, int64_t stride, int32_t* counts, int32_t min, int32_t max, int32_t bins,
                   int32_t width, int32_t rows_n) {
  if (bins <= 0 || (!first && rows_n > 0)) return;
  if (rows_n < 0) rows_n = 0;  // no rows: the counts are cleared and stay 0
  binned<false>(first, stride, rows_n, width, Binning(min, max, bins), max, counts);
}

void hi_histo(const datamat* m, int32_t min, int32_t max, int32_t* bins, int32_t* counts) {
  if (!m || !m->matrix) return;
  if (*bins == 0) {
    indexed(m, bins, counts);
    return;
  }
  if (*bins < 0) return;
  hi_bin_values(m->matrix, m->window.width, counts, min, max, *bins, m->window.width, m->window.height);
}

void hi_bin_values_threaded(const datamat* m, int32_t* counts, int32_t min, int32_t max, int32_t bins,
                            int32_t rows_n) {
  if (!m || !m->matrix || bins <= 0) return;
  if (rows_n > m->window.height) rows_n = m->window.height;
  // Where the processor has one core the call has always binned as hi_histo does; elsewhere with
  // the reciprocal of the bin width, on however many threads take part.
  if (u_num_processors() <= 1 || rows_n < 2) {
    hi_bin_values(m->matrix, m->window.width, counts, min, max, bins, m->window.width, rows_n);
    return;
  }
  const Binning b(min, max, bins);
  const int32_t width = m->window.width;
  // Shares of the rows, each counted into units of its own by one of the shared workers (or by
  // this thread), then added up: sums of integers, the same for any number of shares. A small
  // map stays on this thread, where starting the workers and clearing and adding their units
  // would cost more than they save.
  const int64_t points = int64_t(rows_n) * width;
  int32_t shares = points < kHistogramThreadedPoints ? 1 : u_parallel_threads();
  shares = std::max<int32_t>(1, std::min<int64_t>({shares, rows_n, points / (kHistogramThreadedPoints / 4)}));
  if (shares == 1) {
    binned<true>(m->matrix, width, rows_n, width, b, max, counts);
    return;
  }
  if (tallied_threaded(m, rows_n, b, max, shares, counts)) return;
  const int64_t stride = int64_t(bins) + 3;  // each share's units, with the chunked kernel's spares
  mt_loops::KeptScratch<int64_t, 1> units(stride * shares > INT32_MAX ? 0 : size_t(stride * shares));
  if (!units.p) {
    // Without room for the shares' units the call bins on its own thread.
    binned<true>(m->matrix, width, rows_n, width, b, max, counts);
    return;
  }
  RowChunks chunks(rows_n, shares);
  auto count_shares = [&](int32_t first, int32_t end) {
    for (int32_t share = first; share < end; ++share) {
      int64_t* u = units.p + share * stride;
      std::memset(u, 0, sizeof(int64_t) * size_t(stride));
      for (int32_t r0, r1; chunks.next(&r0, &r1);)
        for (int32_t r = r0; r < r1; ++r) bin_row_chunked<true>(m->matrix + int64_t(r) * width, width, b, u);
    }
  };
  // The exact units of every share added and rounded once, a band of bins at a time.
  const double inverse = 1.0 / bins;
  auto merge = [&](int32_t first, int32_t end) {
    constexpr int64_t kExact = int64_t(1) << 52;
    for (int32_t k = first; k < end; ++k) {
      int64_t u = 0;
      for (int32_t share = 0; share < shares; ++share) u += units.p[share * stride + k];
      counts[k] = u < kExact ? round_unit(u, bins, inverse) : int32_t((u + bins / 2) / bins);
    }
  };
  u_parallel_bands(shares, 1, count_shares);
  u_parallel_bands(bins, 4096, merge);
}

void hi_histo_mt(const datamat* m, int32_t min, int32_t max, int32_t* bins, int32_t* counts) {
  if (!m || !m->matrix) return;
  if (*bins == 0) {
    indexed(m, bins, counts);
    return;
  }
  if (*bins < 0) return;
  hi_bin_values_threaded(m, counts, min, max, *bins, m->window.height);
}

int hi_histo_curve(const datamat* m, int32_t* min, int32_t* max, double* spacing, double* first,
                   int32_t* bins, flt_pnt2_ary* curve) {
  dm_free_flt_pnt2_ary(curve);
  if (!m) return ERR_INVALID_PARAM;
  if (int err = mt_min_max(m, min, max)) return err;
  int32_t b = *bins;
  double step = 1, start = 0;
  if (b > 0) {
    const int64_t range = int64_t(*max) - *min + 1;
    if (b > range) b = int32_t(range);
    *bins = b;
    step = b > 1 ? double(int64_t(*max) - *min) / (b - 1) : 0.0;  // one bin: no spacing
    start = *min;
  } else {
    if (*min < 0) return ERR_PARAM_OUT_OF_RANGE;
    if (*max == INT32_MAX) return ERR_NO_MEM;
    b = *max + 1;
  }
  int32_t* counts = static_cast<int32_t*>(dm_calloc(size_t(b), sizeof(int32_t)));
  if (!counts) return ERR_NO_MEM;
  int32_t used = *bins > 0 ? b : 0;
  hi_histo(m, *min, *max, &used, counts);
  if (*bins <= 0) *bins = used;
  curve->count = b;
  int err = dm_alloc_flt_pnt2_ary(curve);
  if (!err)
    for (int32_t k = 0; k < b; ++k) curve->items[k] = {float(k), float(counts[k])};
  dm_free(counts);
  if (err) {
    dm_free_flt_pnt2_ary(curve);
    return err;
  }
  if (spacing) *spacing = step;
  if (first) *first = start;
  return 0;
}

namespace {

template <typename T>
int centred(const T* values, int32_t n, int32_t* counts, int32_t bins, double min, double range, T missing,
            int32_t* largest) {
  for (int32_t k = 0; k < bins; ++k) counts[k] = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (values[i] == missing) continue;
    const double k = std::floor((double(values[i]) - min) / range * (bins - 1) + 0.5);
    if (k >= 0 && k < bins) counts[int32_t(k)] += 1;
  }
  if (largest) {
    *largest = 0;
    for (int32_t k = 0; k < bins; ++k) *largest = counts[k] > *largest ? counts[k] : *largest;
  }
  return 0;
}

template <typename T>
bool any_value(const T* values, int32_t n, T missing) {
  for (int32_t i = 0; i < n; ++i)
    if (values[i] != missing) return true;
  return false;
}

}  // namespace

int hi_histo_doubles(const double* values, int32_t n, int32_t* counts, int32_t bins, double min, double max,
                     int32_t* largest) {
  if (n <= 0 || !any_value(values, n, HUGE_VAL)) return ERR_ALL_BAD_DATA;
  const double r = std::fabs(max - min);
  if (!(r > 0) || bins <= 0) return ERR_BAD_PARAM;
  return centred(values, n, counts, bins, min, r, HUGE_VAL, largest);
}

int hi_histo_ints(const int32_t* values, int32_t n, int32_t* counts, int32_t bins, int32_t min, int32_t max,
                  int32_t* largest) {
  if (n <= 0 || !any_value(values, n, int32_t(INT_MAX))) return ERR_ALL_BAD_DATA;
  const double r = std::fabs(double(max) - double(min) + 1);
  if (r <= 1 || bins <= 0) return ERR_BAD_PARAM;
  return centred(values, n, counts, bins, double(min), r, int32_t(INT_MAX), largest);
}

void hi_fill_gaps(int32_t* values, int32_t n) {
  int32_t i = 0;
  while (i < n) {
    if (values[i] < kNoDataMin) {
      ++i;
      continue;
    }
    int32_t j = i;
    while (j < n && values[j] >= kNoDataMin) ++j;
    if (i > 0 && j < n) {
      const int64_t a = values[i - 1], b = values[j];
      for (int32_t m = 1; m <= j - i; ++m) values[i - 1 + m] = int32_t(a + (m * (b - a)) / (j - i + 1));
    }
    i = j;
  }
}

int hi_normal_curve(int32_t* counts, int32_t* curve, double mean, int32_t bins) {
  hi_fill_gaps(counts, bins);
  double total = 0, s1 = 0;
  for (int32_t i = 0; i < bins; ++i)
    if (counts[i] < kNoDataMin) {
      total += counts[i];
      s1 += double(i) * counts[i];
    }
  if (total == 0) {  // nothing to draw
    for (int32_t k = 0; k < bins; ++k) curve[k] = 0;
    return 0;
  }
  const double mu = mean < 0 ? s1 / total : mean;
  double s2 = 0;
  for (int32_t i = 0; i < bins; ++i)
    if (counts[i] < kNoDataMin) s2 += counts[i] * (i - mu) * (i - mu);
  double sigma = std::sqrt(s2 / total), scale;
  if (sigma != 0) {
    scale = total / sigma;
  } else {
    scale = total / bins;
    sigma = 1e-30;
  }
  const double norm = scale / std::sqrt(2 * std::numbers::pi);
  for (int32_t k = 0; k < bins; ++k) {
    const double z = (k - mu) / sigma;
    curve[k] = int32_t(norm * std::exp(-z * z / 2) + 0.5);
  }
  return 0;
}

int mt_ac_line_contrast(const acmat* frames, int by_rows, flt_pnt2_ary* curve) {
  const int32_t w = frames->window.width, h = frames->window.height;
  const int32_t lines = by_rows ? h : w, len = by_rows ? w : h;
  if (int err = dm_resize_flt_pnt2_ary(curve, lines, 1)) return err;
  for (int32_t i = 0; i < lines; ++i) {
    double sum = 0;
    for (int32_t j = 0; j + 1 < len; ++j) {
      const int64_t ia = by_rows ? int64_t(i) * w + j : int64_t(j) * w + i;
      const int64_t ib = by_rows ? ia + 1 : ia + w;
      const double a = frames->matrix[ia], b = frames->matrix[ib];
      if (a < 0xFFFF && b < 0xFFFF && a + b > 0) sum += std::fabs(a - b) / (a + b);
    }
    curve->items[i] = {float(i), float(sum)};
  }
  return 0;
}
