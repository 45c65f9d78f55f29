/*
 * Answers height-distribution questions for map windows and profiles. Rank-based questions share
 * one path: the valid values are copied out and sorted, then a helper reads heights, percents or
 * quantiles from the sorted array, so map and profile versions differ only in how that array is
 * gathered. Sums, counts and band means skip the sort and pass over the stored values directly,
 * and the colour-scale range reads a histogram instead. A tpSorted keeps one sorted array between
 * calls; it has to be filled before it is asked and freed afterwards. Map functions settle the
 * window through examined_window before they read through it.
 */
#include "analysis/texture/statistics/height_distribution.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <utility>
#include <vector>

#include "analysis/texture/statistics/histogram.h"
#include "analysis/texture/statistics/map_window.h"
#include "core/errors.h"
#include "core/map/map_statistics.h"
#include "core/map/matrix_arith.h"
#include "core/map/matrix_loops.h"
#include "core/numeric/sort.h"
#include "core/system/parallel_bands.h"

using analysis::examined_window;
using analysis::window_empty;
using mt_loops::rows_of;

namespace {

constexpr int32_t kColourBins = 10000;

// Calls f(v) for every stored value of the window.
template <typename F>
void each_value(const datamat* m, const windowInfo* w, F f) {
  // Guards the row access below against a window without points. Entries without data are passed
  // to f as well, so each callback has to exclude them itself.
  if (window_empty(*w)) return;
  auto rows = rows_of(m, w);
  for (int r = 0; r < w->height; ++r) {
    const int32_t* p = rows.row(r);
    for (int c = 0; c < w->width; ++c) f(p[c]);
  }
}

// The sorted valid values of a map window; *n is their count.
int sorted_map_values(const datamat* m, const windowInfo* w, uint8_t sort_flag, mt_loops::Scratch<int32_t>* out,
                      int32_t* n) {
  return mt_sorted_valid_values(m, w, sort_flag, &out->p, n);
}

// Gathers the values in two passes, counting first so that the array is allocated at its exact
// size. out must come in empty, since its pointer is overwritten. When the allocation fails *n
// already holds the count, so callers that keep n have to reset it.
int sorted_profile_values(const slice* s, mt_loops::Scratch<int32_t>* out, int32_t* n) {
  *n = 0;
  for (int32_t i = 0; i < s->count; ++i) *n += s->items[i].z < kNoDataMin;
  if (*n == 0) return ERR_ALL_BAD_DATA;
  out->p = static_cast<int32_t*>(dm_alloc(sizeof(int32_t) * size_t(*n)));
  if (!out->p) return ERR_NO_MEM;
  int32_t k = 0;
  for (int32_t i = 0; i < s->count; ++i)
    if (s->items[i].z < kNoDataMin) out->p[k++] = s->items[i].z;
  u_sort_int(out->p, *n);
  return 0;
}

// Expects n >= 1 and sorted in ascending order. Entries asking for no level are skipped and keep
// what preset_heights wrote, so that call has to come first.
void heights_at(const int32_t* sorted, int32_t n, const double* percents, int32_t* heights, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const double p = percents[i];
    if (p == HUGE_VAL) continue;
    int64_t k;
    // Subtracting the truncated difference from n rounds the position up: for n = 5 and p = 30 the
    // position is 1.2, 5 - 1.2 = 3.8 is cut to 3, and k = 2. The clamp below keeps percents
    // outside 0 to 100 within the array.
    if (p == 0) k = 0;
    else if (p == 100) k = n - 1;
    else k = n - int64_t(n - (p / 100) * (n - 1));
    heights[i] = sorted[k < 0 ? 0 : k > n - 1 ? n - 1 : k];
  }
}

// Requested heights start at 0, which is what a caller still sees when gathering or sorting the
// values fails later.
void preset_heights(const double* percents, int32_t* heights, int32_t count) {
  for (int32_t i = 0; i < count; ++i) heights[i] = percents[i] == HUGE_VAL ? kNoData : 0;
}

// Marks the percents of unrequested heights; answers whether any height is left.
bool preset_percents(const int32_t* heights, double* percents, int32_t count) {
  bool any = false;
  for (int32_t i = 0; i < count; ++i) {
    // Only the unrequested entries are written; requested percents keep the caller's content until
    // percents_below fills them, so an error in between leaves them as they were.
    if (heights[i] == kNoData) percents[i] = HUGE_VAL;
    else any = true;
  }
  return any;
}

void percents_below(const int32_t* sorted, int32_t n, const int32_t* heights, double* percents, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (heights[i] == kNoData) continue;
    // lower_bound lands on the first value not less than the height, so its index is the number of
    // values strictly below. In 1, 2, 2, 5 the height 2 has index 1 and gives 25 percent.
    const int32_t below = int32_t(std::lower_bound(sorted, sorted + n, heights[i]) - sorted);
    percents[i] = 100.0 * below / n;
  }
}

// Linear interpolation of the sorted values at f (n - 1).
double quantile(const int32_t* s, int32_t n, double f) {
  const double p = f * (n - 1);
  const int32_t k = int32_t(std::floor(p));
  // A whole position needs no interpolation, and the second test keeps s[k + 1] from being read
  // past the end. For 10, 20, 40 and f = 0.75 the position is 1.5, giving 20 + 20 * 0.5 = 30. The
  // difference is taken in double because two int32 values can lie further apart than int32 holds.
  if (p == k || k + 1 >= n) return s[k];
  return s[k] + (double(s[k + 1]) - s[k]) * (p - k);
}

// Written as a negated acceptance so that a NaN, which fails every comparison, is rejected too.
bool bad_fractions(double a, double b) { return !(a >= 0 && b <= 1 && a <= b); }

}  // namespace

int mt_count_bands(const datamat* m, const windowInfo* w, int32_t upper, int32_t lower, int32_t* above,
                   int32_t* below, int32_t* between, int32_t* total) {
  // A null w is replaced here by the map's own window, so this has to precede any use of *w.
  if (int err = examined_window(m, &w)) return err;
  int32_t a = 0, b = 0, t = 0;
  each_value(m, w, [&](int32_t v) {
    const bool ok = v < kNoDataMin;
    t += ok;
    a += ok & (v > upper);
    // The test v <= upper keeps the classes disjoint even when upper is less than lower, so
    // between cannot become negative. With upper 20 and lower 10 the values 5, 10, 20, 25 give one
    // above, one below and two between.
    b += ok & (v <= upper) & (v < lower);
  });
  *above = a;
  *below = b;
  *between = t - a - b;
  *total = t;
  return t ? 0 : ERR_ALL_BAD_DATA;
}

int mt_volume_up_down(const datamat* m, const windowInfo* w, int32_t level, double* net, double* above,
                      double* below) {
  *net = *above = *below = 0;
  if (int err = examined_window(m, &w)) return err;
  if (window_empty(*w)) return 0;
  // The sums are of integers: exact as 64-bit integers in any order (at most 2^30 points, each
  // within 2^32 of the level), and each row's taken on the shared workers for a large window.
  // While a sum stays below 2^53 every partial sum is exact in double too, so it is the double
  // sum taken point by point; beyond that the point-by-point sum's roundings are kept.
  auto rows = rows_of(m, w);
  // Three slots per row: sum above, sum below, valid count. Each row writes only its own slots, so
  // bands running at the same time need no locking.
  std::vector<int64_t> per_row(3 * size_t(w->height));
  auto body = [&](int32_t first, int32_t end) {
    for (int32_t r = first; r < end; ++r) {
      const int32_t* p = rows.row(r);
      int64_t up = 0, down = 0, n = 0;
      for (int c = 0; c < w->width; ++c) {
        // The 64-bit difference cannot overflow. For level 10 the values 7, 10 and 15 give 3
        // below, 5 above and a net of 2; a value at the level adds 0.
        const int64_t v = p[c], d = v - level;
        const bool ok = v < kNoDataMin;
        n += ok;
        up += ok && d > 0 ? d : 0;
        down += ok && d <= 0 ? -d : 0;
      }
      per_row[3 * size_t(r)] = up;
      per_row[3 * size_t(r) + 1] = down;
      per_row[3 * size_t(r) + 2] = n;
    }
  };
  if (int64_t(w->width) * w->height >= kParallelSpreadPoints)
    u_parallel_bands(w->height, 16, body);
  else
    body(0, w->height);
  int64_t up = 0, down = 0, n = 0;
  for (int r = 0; r < w->height; ++r) {
    up += per_row[3 * size_t(r)];
    down += per_row[3 * size_t(r) + 1];
    n += per_row[3 * size_t(r) + 2];
  }
  // The outputs were cleared on entry, so a window without valid values answers zeros and success.
  if (!n) return 0;
  constexpr int64_t kExact = int64_t(1) << 53;
  if (up < kExact && down < kExact) {
    *above = double(up);
    *below = double(down);
  } else {
    double u = 0, dn = 0;
    // Taken when either sum is too large; both are then recomputed, in row order on the calling
    // thread.
    each_value(m, w, [&](int32_t v) {
      if (v >= kNoDataMin) return;
      if (v > level) u += double(v) - level;
      else dn += double(level) - v;
    });
    *above = u;
    *below = dn;
  }
  *net = *above - *below;
  return 0;
}

int mt_volume_below(const datamat* m, const windowInfo* w, int32_t level, double* volume) {
  if (int err = examined_window(m, &w)) return err;
  // With the level below kNoDataMin, the single test v < level also excludes every entry without
  // data.
  if (level >= kNoDataMin) return ERR_INVALID_PARAM;
  *volume = 0;
  double sum = 0;
  int64_t n = 0;
  each_value(m, w, [&](int32_t v) {
    if (v < level) {
      sum += double(level) - v;
      ++n;
    }
  });
  // n counts only values below the level, so a window whose valid values all lie at or above it
  // ends here too.
  if (!n) return ERR_ALL_BAD_DATA;
  *volume = sum;
  return 0;
}

int mt_hist_percentile_range(const datamat* m, double upper, int32_t* upper_level, double lower,
                             int32_t* lower_level, uint8_t hist_flag) {
  // The negated comparison also refuses NaN percents, before either output is written.
  if (!(upper > lower)) return ERR_PARAM_OUT_OF_RANGE;
  *upper_level = *lower_level = kNoData;
  if (!m) return ERR_INVALID_PARAM;
  upper = upper > 100 ? 100 : upper;
  lower = lower < 0 ? 0 : lower;
  int32_t lo, hi;
  if (int err = mt_min_max(m, &lo, &hi)) return err;
  mt_loops::Scratch<int32_t> counts(kColourBins);
  if (!counts.p) return ERR_NO_MEM;
  int32_t n;
  if (int err = mt_count_valid(m, nullptr, &n)) return err;
  // Numbers of points to pass over at each end: 1000 valid points with percents 98 and 2 give 20
  // for both. The scans stop at the first bin that takes the running count beyond this.
  const int64_t t_up = int64_t((1 - upper / 100) * n), t_lo = int64_t(n * lower / 100);
  // A bin count other than 0 selects the binned mode of the histogram; 0 would make it index the
  // counts by the values themselves.
  int32_t bins = kColourBins;
  if (hist_flag) hi_histo_mt(m, lo, hi, &bins, counts.p);
  else hi_histo(m, lo, hi, &bins, counts.p);
  const float step = float(int64_t(hi) - lo) / float(kColourBins);
  *upper_level = hi;
  int64_t sum = 0;
  // The scan from the top takes the upper edge of the bin it stops in, the one from the bottom the
  // lower edge. With lo = 100 and a step of 0.5, stopping at i = 9899 gives 100 + 4950 = 5050. Bin
  // counts are rounded one by one and need not add up to n, so hi and lo are set beforehand as the
  // answers of a scan that never stops.
  for (int32_t i = bins - 1; i >= 0; --i) {
    sum += counts.p[i];
    if (sum > t_up) {
      const int64_t v = int64_t(lo) + int64_t(float(i + 1) * step);
      *upper_level = int32_t(v < hi ? v : hi);
      break;
    }
  }
  *lower_level = lo;
  sum = 0;
  for (int32_t j = 0; j < bins; ++j) {
    sum += counts.p[j];
    if (sum > t_lo) {
      *lower_level = int32_t(int64_t(lo) + int64_t(float(j) * step));
      break;
    }
  }
  return 0;
}

int mt_tp_heights(const datamat* m, const windowInfo* w, const double* percents, int32_t* heights,
                  int32_t count, uint8_t sort_flag) {
  if (int err = examined_window(m, &w)) return err;
  preset_heights(percents, heights, count);
  mt_loops::Scratch<int32_t> sorted(0);
  int32_t n;
  if (int err = sorted_map_values(m, w, sort_flag, &sorted, &n)) return err;
  heights_at(sorted.p, n, percents, heights, count);
  return 0;
}

int sm_tp_heights(const slice* s, const double* percents, int32_t* heights, int32_t count) {
  preset_heights(percents, heights, count);
  mt_loops::Scratch<int32_t> sorted(0);
  int32_t n;
  if (int err = sorted_profile_values(s, &sorted, &n)) return err;
  heights_at(sorted.p, n, percents, heights, count);
  return 0;
}

int mt_tp_percents(const datamat* m, const windowInfo* w, const int32_t* heights, double* percents,
                   int32_t count) {
  if (!heights || !percents || count < 0) return ERR_INVALID_PARAM;
  if (int err = examined_window(m, &w)) return err;
  // With no height requested the call succeeds without sorting, even for a window that has no
  // valid values.
  if (!preset_percents(heights, percents, count)) return 0;
  mt_loops::Scratch<int32_t> sorted(0);
  int32_t n;
  if (int err = sorted_map_values(m, w, 1, &sorted, &n)) return err;
  percents_below(sorted.p, n, heights, percents, count);
  return 0;
}

int sm_tp_percents(const slice* s, const int32_t* heights, double* percents, int32_t count) {
  if (!heights || !percents || count < 0) return ERR_INVALID_PARAM;
  if (!preset_percents(heights, percents, count)) return 0;
  mt_loops::Scratch<int32_t> sorted(0);
  int32_t n;
  if (int err = sorted_profile_values(s, &sorted, &n)) return err;
  percents_below(sorted.p, n, heights, percents, count);
  return 0;
}

int mt_tp_sorted(const datamat* m, const windowInfo* w, uint8_t sort_flag, tpSorted* out) {
  // Releases what out held, so out must be initialised before its first use. Any later failure
  // leaves it empty.
  tp_sorted_free(out);
  if (int err = examined_window(m, &w)) return err;
  mt_loops::Scratch<int32_t> sorted(0);
  // The count may already be set when the sort fails; clearing it keeps n at 0 whenever v is null.
  if (int err = sorted_map_values(m, w, sort_flag, &sorted, &out->n)) return out->n = 0, err;
  // Ownership moves to out, and the scratch is left with the null pointer that tp_sorted_free
  // stored, so the array outlives this call.
  std::swap(out->v, sorted.p);
  return 0;
}

int sm_tp_sorted(const slice* s, tpSorted* out) {
  tp_sorted_free(out);
  mt_loops::Scratch<int32_t> sorted(0);
  if (int err = sorted_profile_values(s, &sorted, &out->n)) return out->n = 0, err;
  std::swap(out->v, sorted.p);
  return 0;
}

void tp_sorted_heights(const tpSorted* s, const double* percents, int32_t* heights, int32_t count) {
  preset_heights(percents, heights, count);
  // Without stored values the requested heights stay at the preset 0, whereas tp_sorted_percents
  // leaves requested percents unchanged.
  if (s->v && s->n > 0) heights_at(s->v, s->n, percents, heights, count);
}

void tp_sorted_percents(const tpSorted* s, const int32_t* heights, double* percents, int32_t count) {
  if (preset_percents(heights, percents, count) && s->v && s->n > 0)
    percents_below(s->v, s->n, heights, percents, count);
}

void tp_sorted_free(tpSorted* s) {
  if (s->v) dm_free(s->v);
  // Resetting both fields makes a second free harmless and lets the struct be filled again.
  s->v = nullptr;
  s->n = 0;
}

int mt_band_mean(const datamat* m, const windowInfo* w, int32_t lower, int32_t upper, double* mean) {
  *mean = 0;
  if (int err = examined_window(m, &w)) return err;
  // One branch-free pass, four values at a time: the values inside the band are masked in,
  // turned to doubles and summed per lane. Every partial sum is an integer below 2^53, so the sums
  // are exact and the order of the additions cannot change the result.
  typedef int32_t Lanes4i __attribute__((vector_size(16)));
  typedef double Lanes4d __attribute__((vector_size(32)));
  auto rows = rows_of(m, w);
  // Each row's sums on its own (in bands on the shared workers for a large window), then added in
  // row order.
  std::vector<double> sums(size_t(w->height));
  std::vector<int64_t> counts(size_t(w->height));
  auto band = [&](int32_t first, int32_t end) {
    for (int32_t r = first; r < end; ++r) {
      const int32_t* p = rows.row(r);
      Lanes4d row_sum = {};
      Lanes4i row_n = {};
      auto add = [&](Lanes4i v) {
        // The band is the only test made, so entries without data stay out only while upper is
        // below kNoDataMin.
        const Lanes4i in = (v >= lower) & (v <= upper);  // all ones or zero per lane
        row_sum += __builtin_convertvector(v & in, Lanes4d);
        // A matching lane holds -1, so subtracting the mask counts it. For the band 5 to 9 the
        // values 3, 7, 9, 12 become 0, 7, 9, 0: sum 16, count 2, mean 8.
        row_n -= in;
      };
      int c = 0;
      for (; c + 4 <= w->width; c += 4) {
        Lanes4i v;
        // memcpy reads four values without requiring the row to be aligned to the vector size.
        std::memcpy(&v, p + c, sizeof v);
        add(v);
      }
      // The last one to three values of a row go into lane 0, since a full vector would read past
      // the window's edge.
      for (; c < w->width; ++c) {
        const bool in = (p[c] >= lower) & (p[c] <= upper);
        row_sum[0] += in ? double(p[c]) : 0.0;
        row_n[0] += in;
      }
      sums[size_t(r)] = (row_sum[0] + row_sum[1]) + (row_sum[2] + row_sum[3]);
      counts[size_t(r)] = int64_t(row_n[0]) + row_n[1] + row_n[2] + row_n[3];
    }
  };
  if (int64_t(w->width) * w->height >= kParallelSpreadPoints)
    u_parallel_bands(w->height, 16, band);
  else
    band(0, w->height);
  double sum = 0;
  int64_t n = 0;
  for (size_t r = 0; r < sums.size(); ++r) sum += sums[r], n += counts[r];
  if (!n) return ERR_ALL_BAD_DATA;
  *mean = sum / double(n);
  return 0;
}

int sm_band_mean(const slice* s, int32_t lower, int32_t upper, double* mean) {
  *mean = 0;
  double sum = 0;
  int64_t n = 0;
  for (int32_t i = 0; i < s->count; ++i) {
    const int32_t v = s->items[i].z;
    // As in mt_band_mean, the band alone decides which points count.
    if (v >= lower && v <= upper) {
      sum += v;
      ++n;
    }
  }
  if (!n) return ERR_ALL_BAD_DATA;
  *mean = sum / double(n);
  return 0;
}

int mt_quantile_range(const datamat* m, const windowInfo* w, double a, double b, double* range) {
  *range = 0;
  if (bad_fractions(a, b)) return ERR_BAD_PARAM;
  if (int err = examined_window(m, &w)) return err;
  mt_loops::Scratch<int32_t> sorted(0);
  int32_t n;
  if (int err = sorted_map_values(m, w, 0, &sorted, &n)) return err;
  *range = quantile(sorted.p, n, b) - quantile(sorted.p, n, a);
  return 0;
}

// Spread from the 10 percent to the 95 percent quantile: the 101 values 0 to 100 give 95 - 10 =
// 85.
int mt_swht(const datamat* m, const windowInfo* w, double* range) { return mt_quantile_range(m, w, 0.1, 0.95, range); }

// Here *range is written only on success, while mt_quantile_range clears it first.
int sm_quantile_range(const slice* s, double a, double b, double* range) {
  if (bad_fractions(a, b)) return ERR_BAD_PARAM;
  mt_loops::Scratch<int32_t> sorted(0);
  int32_t n;
  if (int err = sorted_profile_values(s, &sorted, &n)) return err;
  *range = quantile(sorted.p, n, b) - quantile(sorted.p, n, a);
  return 0;
}

int sm_swht(const slice* s, double* range) { return sm_quantile_range(s, 0.1, 0.95, range); }
