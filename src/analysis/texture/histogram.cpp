#include "analysis/texture/histogram.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <system_error>
#include <thread>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/map/matrix_arith.h"
#include "core/map/matrix_loops.h"
#include "core/record_alloc.h"
#include "core/row_access.h"
#include "core/system/processor_count.h"

namespace {

constexpr int kMaxWorkers = 4;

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
// [min, max] (which callers do not pass) take the rule one by one. False when the range is too
// wide or the tally cannot be had; nothing is added then.
constexpr int64_t kMaxTally = int64_t(1) << 22;

bool tallied(const int32_t* first, int64_t stride, int32_t rows, int32_t width, const Binning& b, int32_t max,
             int64_t* units) {
  const int64_t range = int64_t(max) - b.min + 1;
  if (range < 1 || range > kMaxTally || range > 2 * int64_t(rows) * width + 65536) return false;
  mt_loops::KeptScratch<uint32_t, 0> tally(size_t(range + 1));  // the last entry: points without data
  if (!tally.p) return false;
  std::memset(tally.p, 0, sizeof(uint32_t) * size_t(range + 1));
  for (int32_t r = 0; r < rows; ++r) {
    const int32_t* p = first + r * stride;
    for (int32_t c = 0; c < width; ++c) {
      const int32_t v = p[c];
      const int64_t d = int64_t(v) - b.min;
      const bool valid = v < kNoDataMin, inside = uint64_t(d) < uint64_t(range);
      if (valid & !inside) {
        bin_row<false, true>(p + c, 1, b, units);
        continue;
      }
      ++tally.p[valid ? d : range];
    }
  }
  const int64_t whole = b.bins;
  alignas(64) int32_t value[kBinChunk];
  alignas(64) int32_t bin[kBinChunk];
  alignas(64) int32_t part[kBinChunk];
  for (int64_t d0 = 0; d0 < range; d0 += kBinChunk) {
    const int32_t m = int32_t(range - d0 < kBinChunk ? range - d0 : kBinChunk);
    for (int32_t i = 0; i < m; ++i) value[i] = int32_t(b.min + d0 + i);
    bin_chunk<false>(value, m, b, bin, part);
    for (int32_t i = 0; i < m; ++i) {
      const int64_t n = tally.p[d0 + i];
      units[bin[i]] += n * part[i];
      units[bin[i] + 1] += n * (whole - part[i]);
    }
  }
  return true;
}

template <typename Unit>
void round_units(const Unit* units, int32_t* counts, int32_t bins) {
  for (int32_t k = 0; k < bins; ++k) counts[k] = int32_t((units[k] + bins / 2) / bins);
}

// Binned mode over rows given by a first row and a stride. The units are counted in 64 bits (a
// bin's count times B overflows 32 bits on large maps) when the scratch can be had, else in the
// caller's counts.
void binned(const int32_t* first, int64_t stride, int32_t rows, int32_t width, const Binning& b, int32_t max,
            int32_t* counts) {
  mt_loops::KeptScratch<int64_t, 0> units(size_t(b.bins) + 3);
  if (units.p) {
    std::memset(units.p, 0, sizeof(int64_t) * size_t(b.bins + 3));
    if (!tallied(first, stride, rows, width, b, max, units.p))
      for (int32_t r = 0; r < rows; ++r) bin_row_chunked<false>(first + r * stride, width, b, units.p);
    round_units(units.p, counts, b.bins);
    return;
  }
  std::memset(counts, 0, sizeof(int32_t) * size_t(b.bins));
  for (int32_t r = 0; r < rows; ++r) bin_row<false, false>(first + r * stride, width, b, counts);
  for (int32_t k = 0; k < b.bins; ++k) counts[k] = (counts[k] + b.bins / 2) / b.bins;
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

struct Worker {
  int32_t first_row = 0, end_row = 0;
  int64_t* units = nullptr;
};

}  // namespace

void hi_bin_values(const int32_t* const* rows, int32_t* counts, int32_t min, int32_t max, int32_t bins,
                   int32_t width, int32_t rows_n) {
  if (bins <= 0) return;
  const Binning b(min, max, bins);
  mt_loops::Scratch<int64_t> units(bins + 3);
  if (!units.p) {
    std::memset(counts, 0, sizeof(int32_t) * size_t(bins));
    for (int32_t r = 0; r < rows_n; ++r) bin_row<false, false>(rows[r], width, b, counts);
    for (int32_t k = 0; k < bins; ++k) counts[k] = (counts[k] + bins / 2) / bins;
    return;
  }
  std::memset(units.p, 0, sizeof(int64_t) * size_t(bins + 3));
  for (int32_t r = 0; r < rows_n; ++r) bin_row_chunked<false>(rows[r], width, b, units.p);
  round_units(units.p, counts, bins);
}

void hi_histo(const datamat* m, int32_t min, int32_t max, int32_t* bins, int32_t* counts) {
  if (!m || !m->matrix) return;
  if (*bins == 0) {
    indexed(m, bins, counts);
    return;
  }
  if (*bins < 0) return;
  binned(m->matrix, m->window.width, m->window.height, m->window.width, Binning(min, max, *bins), max, counts);
}

void hi_bin_values_threaded(const datamat* m, int32_t* counts, int32_t min, int32_t max, int32_t bins,
                            int32_t rows_n) {
  if (!m || !m->matrix || bins <= 0) return;
  if (rows_n > m->window.height) rows_n = m->window.height;
  int n = u_num_processors();
  n = n > kMaxWorkers ? kMaxWorkers : n;
  if (n <= 1 || rows_n < 2) {
    binned(m->matrix, m->window.width, rows_n, m->window.width, Binning(min, max, bins), max, counts);
    return;
  }
  const Binning b(min, max, bins);
  // The worker table lives in the call, so that calls from several threads do not meet.
  Worker workers[kMaxWorkers];
  const int64_t stride = int64_t(bins) + 3;  // each worker's units, with the chunked kernel's spares
  mt_loops::KeptScratch<int64_t, 1> units(stride * n > INT32_MAX ? 0 : size_t(stride * n));
  if (!units.p) {
    // Without room for the workers' counts the call bins on its own thread.
    binned(m->matrix, m->window.width, rows_n, m->window.width, b, max, counts);
    return;
  }
  std::memset(units.p, 0, sizeof(int64_t) * size_t(stride) * size_t(n));
  const int32_t q = rows_n / n;
  for (int i = 0; i < n; ++i) {
    workers[i].first_row = i * q;
    workers[i].end_row = i == n - 1 ? rows_n : (i + 1) * q;
    workers[i].units = units.p + int64_t(i) * stride;
  }
  const int32_t width = m->window.width;
  auto work = [&](const Worker& w) {
    for (int32_t r = w.first_row; r < w.end_row; ++r)
      bin_row_chunked<true>(m->matrix + int64_t(r) * width, width, b, w.units);
  };
  std::thread threads[kMaxWorkers];
  int started = 0;
  for (int i = 1; i < n; ++i) {
    try {
      threads[i] = std::thread(work, std::cref(workers[i]));
      ++started;
    } catch (const std::system_error& e) {
      tb_printf("hi_histo - create_histo_data_threads - error creating thread at: %d, Last Error: %d\n", i,
                e.code().value());
      work(workers[i]);  // the band is counted all the same, on this thread
    }
  }
  work(workers[0]);
  for (int i = 1; i < n; ++i)
    if (threads[i].joinable()) threads[i].join();
  (void)started;
  // Merge the exact units, then round once.
  for (int32_t k = 0; k < bins; ++k) {
    int64_t u = 0;
    for (int i = 0; i < n; ++i) u += workers[i].units[k];
    counts[k] = int32_t((u + bins / 2) / bins);
  }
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
  const double norm = scale / std::sqrt(2 * M_PI);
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
