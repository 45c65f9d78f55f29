#include "analysis/texture/statistics/areal_statistics.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "analysis/texture/statistics/map_window.h"
#include "analysis/texture/statistics/row_extremes.h"
#include "core/errors.h"
#include "core/map/map_statistics.h"
#include "core/map/matrix_loops.h"
#include "core/numeric/sort.h"
#include "core/system/parallel_bands.h"
#include "core/system/vector_clones.h"

using analysis::examined_window;
using analysis::window_empty;
using mt_loops::rows_of;

namespace {

// Sums of powers of the valid values of a window, about a given centre. Each sum is formed in
// double, point by point in row order.
struct Moments {
  int64_t n = 0;
  double s1 = 0, s2 = 0, s3 = 0, s4 = 0;
};

// From kParallelSpreadPoints points the rows' passes are spread over the shared workers; their
// results are then taken in row order, as one thread takes them.
template <int Order, bool Abs>
Moments row_moments(const int32_t* p, int width, double centre) {
  double s1 = 0, s2 = 0, s3 = 0, s4 = 0;
  int64_t n = 0;
  for (int c = 0; c < width; ++c) {
    const bool ok = p[c] < kNoDataMin;
    const double z = ok ? double(p[c]) - centre : 0.0;
    n += ok;
    if constexpr (Order == 1) s1 += Abs ? std::fabs(z) : z;
    if constexpr (Order >= 2) s2 += z * z;
    if constexpr (Order >= 3) s3 += z * z * z;
    if constexpr (Order >= 4) s4 += z * z * z * z;
  }
  return {n, s1, s2, s3, s4};
}

template <int Order, bool Abs>
Moments moments_of(const datamat* m, const windowInfo* w, double centre) {
  Moments mo;
  if (window_empty(*w)) return mo;
  auto rows = rows_of(m, w);
  std::vector<Moments> per_row;
  if (int64_t(w->width) * w->height >= kParallelSpreadPoints) {
    per_row.resize(size_t(w->height));
    auto body = [&](int32_t first, int32_t end) {
      for (int32_t r = first; r < end; ++r) per_row[size_t(r)] = row_moments<Order, Abs>(rows.row(r), w->width, centre);
    };
    u_parallel_bands(w->height, 16, body);
  }
  for (int r = 0; r < w->height; ++r) {
    const Moments e = per_row.empty() ? row_moments<Order, Abs>(rows.row(r), w->width, centre) : per_row[size_t(r)];
    mo.n += e.n;
    mo.s1 += e.s1;
    mo.s2 += e.s2;
    mo.s3 += e.s3;
    mo.s4 += e.s4;
  }
  return mo;
}

}  // namespace

namespace analysis {

// Eight points at a time, each lane keeping its own extremes, count and sum, then the lanes
// combined: the same integers as one point at a time. A lane's sum is kept as the sums of the
// points' high and low 16 bits, which 32 bits hold for any row of a map (at most 4096 points a
// lane), and put together in 64 bits at the end.
using Ints8 = int32_t __attribute__((vector_size(32)));

TS_V3_CLONES RowExtremes row_extremes(const int32_t* p, int width) {
  int32_t hi = INT32_MIN, lo = INT32_MAX;
  int64_t row_sum = 0, row_n = 0;
  int c = 0;
  if (width >= 16) {
    Ints8 vhi = Ints8{} + INT32_MIN, vlo = Ints8{} + INT32_MAX, vn = Ints8{}, vhigh = Ints8{}, vlow = Ints8{};
    for (; c + 8 <= width; c += 8) {
      Ints8 v;
      std::memcpy(&v, p + c, sizeof v);
      const Ints8 ok = v < kNoDataMin;  // all ones where valid
      const Ints8 vh = (v & ok) | ((Ints8{} + INT32_MIN) & ~ok), vl = (v & ok) | ((Ints8{} + INT32_MAX) & ~ok);
      const Ints8 higher = vh > vhi, lower = vl < vlo;
      vhi = (vh & higher) | (vhi & ~higher);
      vlo = (vl & lower) | (vlo & ~lower);
      vn -= ok;
      const Ints8 kept = v & ok;
      vhigh += kept >> 16;
      vlow += kept & 0xFFFF;
    }
    for (int k = 0; k < 8; ++k) {
      hi = vhi[k] > hi ? vhi[k] : hi;
      lo = vlo[k] < lo ? vlo[k] : lo;
      row_sum += int64_t(vhigh[k]) * 65536 + vlow[k];
      row_n += vn[k];
    }
  }
  for (; c < width; ++c) {
    const int32_t v = p[c];
    const bool ok = v < kNoDataMin;
    const int32_t vh = ok ? v : INT32_MIN, vl = ok ? v : INT32_MAX;
    hi = vh > hi ? vh : hi;
    lo = vl < lo ? vl : lo;
    row_sum += ok ? v : 0;
    row_n += ok;
  }
  return {hi, lo, row_sum, row_n};
}

void rows_extremes(const int32_t* const* rows, int width, int height, RowExtremes* out) {
  auto body = [&](int32_t first, int32_t end) {
    for (int32_t r = first; r < end; ++r) out[r] = row_extremes(rows[r], width);
  };
  if (int64_t(width) * height >= kParallelSpreadPoints)
    u_parallel_bands(height, 16, body);
  else
    body(0, height);
}

int extremes_of(const int32_t* const* rows, const RowExtremes* ex, int height, Extremes* out) {
  int32_t peak = INT32_MIN, valley = INT32_MAX;
  int peak_r = 0, peak_c = 0, valley_r = 0, valley_c = 0;
  double sum = 0;
  int64_t n = 0;
  for (int r = 0; r < height; ++r) {
    // The position is looked up only when a row beats the running extreme, and the first point
    // holding the row's extreme wins, as in scan order.
    const RowExtremes& e = ex[r];
    if (e.n == 0) continue;
    sum += double(e.sum);
    n += e.n;
    const int32_t* p = rows[r];
    if (e.hi > peak) {
      peak = e.hi;
      peak_r = r;
      for (peak_c = 0; p[peak_c] != e.hi; ++peak_c) {
      }
    }
    if (e.lo < valley) {
      valley = e.lo;
      valley_r = r;
      for (valley_c = 0; p[valley_c] != e.lo; ++valley_c) {
      }
    }
  }
  // A peak is found only by beating the most negative integer: when every valid value is that
  // integer none was found, and the answer is the one for no valid value rather than a peak
  // placed at the window's first point, which may hold no data.
  if (n == 0 || peak == INT32_MIN) return ERR_ALL_BAD_DATA;
  if (double(peak) - double(valley) > 2147483647.0) return ERR_PEAKVAL_OVERFLOW;
  *out = {peak, valley, peak_r, peak_c, valley_r, valley_c, sum, n};
  return 0;
}

}  // namespace analysis

int pv_peakval(const datamat* m, const windowInfo* w, peakvalInfo* pv) {
  std::memset(pv, 0, sizeof *pv);
  if (int err = examined_window(m, &w)) return err;
  if (window_empty(*w)) return ERR_ALL_BAD_DATA;
  auto rows = rows_of(m, w);
  std::vector<const int32_t*> row(size_t(w->height));
  for (int r = 0; r < w->height; ++r) row[size_t(r)] = rows.row(r);
  std::vector<analysis::RowExtremes> per_row(size_t(w->height));
  analysis::rows_extremes(row.data(), w->width, w->height, per_row.data());
  analysis::Extremes e;
  if (int err = analysis::extremes_of(row.data(), per_row.data(), w->height, &e)) return err;
  pv->pv = e.peak - e.valley;
  pv->peak = e.peak;
  pv->valley = e.valley;
  pv->mean = e.sum / double(e.n);
  pv->peak_x = int16_t(w->x + e.peak_c);
  pv->peak_y = int16_t(w->y + e.peak_r);
  pv->valley_x = int16_t(w->x + e.valley_c);
  pv->valley_y = int16_t(w->y + e.valley_r);
  pv->npoints = int32_t(e.n);
  return 0;
}

int mt_median(const datamat* m, const windowInfo* w, uint8_t sort_flag, double* median) {
  *median = 0;
  if (int err = examined_window(m, &w)) return err;
  int32_t n = 0;
  mt_loops::Scratch<int32_t> v(0);
  if (int err = mt_sorted_valid_values(m, w, sort_flag, &v.p, &n)) return err;
  *median = n % 2 ? double(v.p[n / 2]) : (double(v.p[n / 2 - 1]) + double(v.p[n / 2])) / 2.0;
  return 0;
}

int mt_ra(const datamat* m, const windowInfo* w, double* ra) {
  *ra = 0;
  if (int err = examined_window(m, &w)) return err;
  Moments mo = moments_of<1, true>(m, w, 0.0);
  if (mo.n == 0) return ERR_ALL_BAD_DATA;
  *ra = mo.s1 / double(mo.n);
  return 0;
}

int mt_ra_mean(const datamat* m, const windowInfo* w, double* ra) {
  *ra = 0;
  if (int err = examined_window(m, &w)) return err;
  double mean;
  if (int err = mt_mean(m, w, &mean)) return err;
  Moments mo = moments_of<1, true>(m, w, mean);
  *ra = mo.s1 / double(mo.n);
  return 0;
}

int mt_rms(const datamat* m, const windowInfo* w, double* rms) {
  *rms = 0;
  if (int err = examined_window(m, &w)) return err;
  Moments mo = moments_of<2, false>(m, w, 0.0);
  if (mo.n == 0) return ERR_ALL_BAD_DATA;
  *rms = std::sqrt(mo.s2 / double(mo.n));
  return 0;
}

int mt_rq(const datamat* m, const windowInfo* w, double* rq) {
  *rq = 0;
  if (int err = examined_window(m, &w)) return err;
  double mean;
  if (int err = mt_mean(m, w, &mean)) return err;
  Moments mo = moments_of<2, false>(m, w, mean);
  *rq = std::sqrt(mo.s2 / double(mo.n));
  return 0;
}

int mt_skew_kurt(const datamat* m, const windowInfo* w, double rms, double* skew, double* kurt) {
  *skew = *kurt = 0;
  if (rms == 0) return ERR_PARAM_OUT_OF_RANGE;
  if (int err = examined_window(m, &w)) return err;
  Moments mo = moments_of<4, false>(m, w, 0.0);
  if (mo.n == 0) return ERR_ALL_BAD_DATA;
  const double n = double(mo.n);
  *skew = mo.s3 / (rms * rms * rms * n);
  *kurt = mo.s4 / (rms * rms * rms * rms * n);
  return 0;
}

int mt_rsk_rku(const datamat* m, const windowInfo* w, double* skew, double* kurt) {
  *skew = *kurt = 0;
  double rms;
  if (int err = mt_rms(m, w, &rms)) return err;
  if (rms == 0) return ERR_CANT_CALCULATE;
  return mt_skew_kurt(m, w, rms, skew, kurt);
}

float u_sqrtf(float v) { return std::sqrt(v); }
