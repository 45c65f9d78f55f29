/*
 * Works on closed circular profiles, whose last point is followed by the first. Removing the first
 * harmonic fills the gaps of a copy, transforms that copy and subtracts the resulting sinusoid
 * from the valid points of the original. The quad test slides a quarter-turn window round the
 * circle and skips points without data instead of filling them.
 */
#include "analysis/texture/profiles/roundness.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "core/errors.h"
#include "core/numeric/numeric_util.h"

namespace {
constexpr double kRoundnessPi = 3.141592654;

}  // namespace

int u_dft_bins(int sign, int n, int m, double* re, double* im) {
  if (n <= 0 || m <= 0) return 1;
  // The bins go to separate arrays because every bin needs all n inputs, and re and im are
  // overwritten only at the end. Both must have room for the larger of n and m.
  std::vector<double> xr(size_t(m), 0.0), xi(size_t(m), 0.0);
  for (int k = 0; k < m; ++k) {
    double sr = 0, si = 0;
    for (int j = 0; j < n; ++j) {
      double phi = -sign * 2 * kRoundnessPi * double(j) * k / n;
      double c = std::cos(phi), s = std::sin(phi);
      sr += re[j] * c - im[j] * s;
      si += re[j] * s + im[j] * c;
    }
    xr[size_t(k)] = sign == 1 ? sr / n : sr;
    xi[size_t(k)] = sign == 1 ? si / n : si;
  }
  std::memcpy(re, xr.data(), size_t(m) * sizeof(double));
  std::memcpy(im, xi.data(), size_t(m) * sizeof(double));
  return 1;
}

int sm_fill_gaps_closed(slice* p) {
  const int32_t n = p->count;
  slice_pt* v = p->items;
  int32_t first = -1, last = -1;
  for (int32_t i = 0; i < n; ++i)
    if (dm_valid(v[i].z)) {
      if (first < 0) first = i;
      last = i;
    }
  if (first < 0) return ERR_NO_DATA;
  // The run round the end, filled from both sides with one slope.
  const int64_t a = (int64_t(v[first].z) - v[last].z) / (first + n - last);
  // With n = 10, value 50 at first = 2 and 0 at last = 7, the slope is 50 / 5 = 10: points 8 and 9
  // get 10 and 20, points 0 and 1 get 30 and 40. A single valid point gives slope 0 and fills the
  // circle with its value.
  for (int32_t i = last + 1, k = 1; i < n; ++i, ++k) v[i].z = int32_t(v[last].z + k * a);
  for (int32_t i = first - 1, k = 1; i >= 0; --i, ++k) v[i].z = int32_t(v[first].z - k * a);
  for (int32_t b = first; b < last;) {
    int32_t e = b + 1;
    while (!dm_valid(v[e].z)) ++e;
    if (e > b + 1) {
      const int64_t s = (int64_t(v[e].z) - v[b].z) / (e - b);
      // The truncated slope leaves its remainder to the final step: from 0 to 10 over 4 steps the
      // filled points are 2, 4 and 6.
      for (int32_t t = 1; t < e - b; ++t) v[b + t].z = int32_t(v[b].z + t * s);
    }
    b = e;
  }
  return 0;
}

int sm_remove_first_harmonic(slice* p) {
  const int32_t n = p->count;
  // The transform needs a value at every point, but the caller's gaps must remain, so only this
  // copy is filled.
  std::vector<slice_pt> copy(p->items, p->items + (n > 0 ? n : 0));
  slice scratch{n, n, copy.data()};
  int err = sm_fill_gaps_closed(&scratch);
  if (err) return err;
  std::vector<double> re(static_cast<size_t>(n)), im(static_cast<size_t>(n), 0.0);
  for (int32_t j = 0; j < n; ++j) re[size_t(j)] = copy[size_t(j)].z;
  // Sign -1 gives a positive phase, so the angle of bin 1 is directly the phase of the cosine. The
  // bin is not divided by n: amplitude 10 over 360 points gives amp 1800, and 2 * 1800 / 360
  // restores 10.
  if (!u_dft_bins(-1, n, 2, re.data(), im.data())) return ERR_NO_MEM;
  const double amp = std::sqrt(re[1] * re[1] + im[1] * im[1]);
  const double theta = std::atan2(im[1], re[1]);
  for (int32_t k = 0; k < n; ++k)
    if (dm_valid(p->items[k].z))
      p->items[k].z -= u_round_half_away<int32_t>(std::cos(2 * std::numbers::pi * k / n - theta) * 2 * amp / n);
  return 0;
}

int sm_quad_test(const slice* p, peakvalInfo* pv, double* peak_angle, double* valley_angle) {
  if (!p || !pv || !peak_angle || !valley_angle || (p->count > 0 && !p->items)) return ERR_BAD_PARAM;
  *pv = {};
  *peak_angle = *valley_angle = 0;
  // A quarter of the points, rounded: 360 gives 90 and 10 gives 3.
  const int32_t n = p->count, len = (n + 2) / 4;
  for (int32_t s = 0; s < n; ++s) {
    int32_t hi = 0, lo = 0, count = 0, hi_i = -1, lo_i = -1;
    double sum = 0;
    for (int32_t k = 0; k < len; ++k) {
      int32_t i = (s + k) % n;
      int32_t z = p->items[i].z;
      if (!dm_valid(z)) continue;
      if (hi_i < 0 || z > hi) hi = z, hi_i = i;
      if (lo_i < 0 || z < lo) lo = z, lo_i = i;
      sum += z;
      ++count;
    }
    // The first window with the largest range is kept. Flat windows are never recorded, so a pv of
    // 0 at the end means that none qualified.
    if (!count || int64_t(hi) - lo <= pv->pv) continue;
    pv->pv = hi - lo;
    pv->peak = hi;
    pv->valley = lo;
    pv->mean = sum / count;
    pv->peak_x = int16_t(p->items[hi_i].x);
    pv->peak_y = int16_t(p->items[hi_i].y);
    pv->valley_x = int16_t(p->items[lo_i].x);
    pv->valley_y = int16_t(p->items[lo_i].y);
    pv->npoints = count;
    *peak_angle = 360.0 * hi_i / n;
    *valley_angle = 360.0 * lo_i / n;
  }
  return pv->pv == 0 ? ERR_NOT_ENOUGH_DATA : 0;
}
