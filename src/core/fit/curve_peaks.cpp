/*
 * Finds the main peak of a curve through a slope curve derived from it. The caller first runs
 * sm_profile_smooth, may then let sm_suppress_peak erase the steepest rise in favour of a second
 * one, and passes curve and slope to sm_profile_find_peak, which calls sm_slope_zero_crossing. The
 * crossing index can serve as the centre for sm_peak_extent. Functions that return an error code
 * do so without printing, and nothing is shared between calls.
 */
#include "core/fit/curve_peaks.h"

#include <cmath>

#include "core/errors.h"
#include "core/map/map_clone.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"

namespace {

constexpr float kTooLarge = 2147483648.0f;  // values from here on take no part in maximum searches

float magnitude(float v) { return std::fabs(v); }

}  // namespace

int sm_profile_smooth(const flt_pnt2_ary* src, flt_pnt2_ary* dst, int32_t width) {
  const int32_t n = src->count;
  dst->count = n;
  if (int err = dm_alloc_flt_pnt2_ary(dst)) {
    dm_free_flt_pnt2_ary(dst);
    return err;
  }
  for (int32_t i = 0; i < n; ++i) dst->items[i] = {float(i), 0.0f};
  if (width <= 0 || width >= n) return ERR_PARAM_OUT_OF_RANGE;
  const int32_t c = (width - 1) / 2;
  if (n - c - 1 < c) return ERR_PARAM_OUT_OF_RANGE;
  // Equals -c for even widths too, as division truncates towards zero: width 4 gives c = 1 and w0
  // = -1. With width 3, the values 0, 2, 4 give -1 * 0 + 0 * 2 + 1 * 4 = 4. The first and last c
  // points keep their 0.
  const int32_t w0 = (1 - width) / 2;
  for (int32_t k = 0; k <= n - 2 * c - 1; ++k) {
    float s = 0;
    for (int32_t j = 0; j <= 2 * c; ++j) s += float(w0 + j) * src->items[k + j].y;
    dst->items[k + c].y = s;
  }
  return 0;
}

void sm_slope_zero_crossing(const flt_pnt2_ary* slope, int32_t* index) {
  const flt_pnt2* s = slope->items;
  const int32_t n = slope->count;
  *index = 0;
  if (n < 3) return;
  int32_t m = 1;
  float big = -kNoFloat;
  for (int32_t i = 1; i <= n - 2; ++i)
    if (s[i].y < kTooLarge && s[i].y > big) {
      big = s[i].y;
      m = i;
    }
  // A falling flank counts only when it is at least about a third as steep as the steepest rise: a
  // rise of 30 asks for a slope below -10. This keeps small ripples from setting the direction.
  const float t = big / -3.0f;
  int32_t b = n - 1, a = 0;
  bool below = false;
  for (int32_t i = m; i < n; ++i)
    if (s[i].y < t) {
      b = i;
      break;
    }
  for (int32_t i = m; i >= 0; --i)
    if (s[i].y < t) {
      a = i;
      below = true;
      break;
    }
  // The walk goes towards the nearer falling flank. Without any falling flank below the steepest
  // rise (a broad peak whose steepest rise lies low on its flank), walking down would only reach
  // the slope curve's zero border, where the curve holds nothing: the walk goes up to the peak.
  const int32_t dir = below && m - a < b - m ? -1 : 1;
  auto clamp = [n](int32_t i) { return i < 0 ? 0 : i > n - 1 ? n - 1 : i; };
  int32_t j = m;
  while (j >= 0 && j < n && s[j].y > 0) j += dir;
  if (j < 0 || j >= n) {
    if (dir > 0) return;  // no zero walking up: 0
    j = 0;  // walking down the choice falls between indexes 0 and 1
  }
  // i is the point visited just before the sign changed, and the one of the two with the slope
  // nearer zero wins: 6 at index 10 and -2 at index 11 give 11. A tie goes to i.
  const int32_t i = clamp(j - dir);
  *index = magnitude(s[i].y) <= magnitude(s[j].y) ? i : j;
}

void sm_profile_find_peak(const flt_pnt2_ary* curve, const flt_pnt2_ary* slope, int32_t width,
                          int32_t start, int32_t end, int32_t* peak_index, int32_t* cross_index,
                          float* peak_level, float* refined_level) {
  *peak_index = *cross_index = 0;
  *peak_level = *refined_level = 0;
  const int32_t n = curve->count;
  const flt_pnt2* y = curve->items;
  if (n <= 0) return;
  // Two points are too few for a slope, so the higher one decides; equal heights fall through to
  // the end level and index 1.
  if (n == 1 || (n == 2 && y[0].y > y[1].y)) {
    *peak_level = *refined_level = float(start);
    return;
  }
  if (n == 2) {
    *peak_level = *refined_level = float(end);
    *peak_index = *cross_index = 1;
    return;
  }
  int32_t k;
  sm_slope_zero_crossing(slope, &k);
  *cross_index = k;
  // Level units per index: start 100, end 400 and 301 points give 1.
  const float step = float(end - start) / float(n - 1);
  float big = -kNoFloat;
  int32_t first = 0, equal = 0;
  int64_t index_sum = 0;
  for (int32_t i = 0; i < n; ++i) {
    const float v = y[i].y;
    // Written as a negation so that NaN is skipped as well.
    if (!(v < kTooLarge)) continue;
    if (v > big) {
      big = v;
      first = i;
      equal = 0;
      index_sum = 0;
    }
    if (v == big) {
      ++equal;
      index_sum += i;
    }
  }
  // Places a flat top at its middle: highest points 4, 5 and 6 give 5, while 4 and 5 give 4
  // because the division truncates.
  const int32_t mean_index = equal ? int32_t(index_sum / equal) : 0;
  // A curve with nothing positive keeps both levels at 0, though the crossing index is already
  // set.
  if (big <= 0) {
    *peak_index = mean_index;
    return;
  }
  *peak_index = first;
  *peak_level = float(start) + float(mean_index) * step;
  // No sign change with distinct values near the crossing: the peak level stands.
  *refined_level = *peak_level;
  const flt_pnt2* s = slope->items;
  const int32_t sn = slope->count < n ? slope->count : n;
  const int32_t h = (width - 1) / 2;
  const int32_t lo = k - h > 0 ? k - h : 0;
  const int32_t hi = k + h < sn - 2 ? k + h : sn - 2;
  for (int32_t j = lo; j < hi; ++j) {
    const float a = s[j].y, b = s[j + 1].y;
    // a != b skips pairs of equal slopes, zeros included, which would divide by zero below.
    if (a * b <= 0 && a != b) {
      // Linear interpolation of the zero: a = 6 and b = -2 at j = 10 give 10 + 6 / 8 = 10.75. When
      // several points share the maximum, the index is left whole.
      const float x = equal == 1 ? float(j) + a / (a - b) : float(j);
      *refined_level = float(start) + x * step;
      break;
    }
  }
}

int sm_suppress_peak(flt_pnt2_ary* slope, int32_t width, int32_t side, double factor) {
  CurveOwner held;  // freed on every way out
  flt_pnt2_ary& copy = held.a;
  // The steepest rise is erased in the copy to expose the second one, so slope itself stays intact
  // unless the test below passes.
  if (int err = dm_copy_flt_pnt2_ary(slope, &copy)) return err;
  const int32_t n = copy.count;
  auto largest = [&](int32_t* at) {
    float big = -kNoFloat;
    *at = 0;
    for (int32_t i = 0; i < n; ++i)
      if (copy.items[i].y > big) {
        big = copy.items[i].y;
        *at = i;
      }
    return big;
  };
  int32_t g, u;
  const float top = largest(&g);
  const int32_t h = (width + 1) / 2;
  const int32_t lo = g - h > 0 ? g - h : 0, hi = g + h < n - 1 ? g + h : n - 1;
  for (int32_t i = lo; i <= hi; ++i) copy.items[i].y = 0;
  const float second = largest(&u);
  // With factor 0.5, a top of 40 at index 50 and a second rise of 24 at 120 pass for side 1, as 24
  // > 20 and 50 < 120. Width 19 then clears indexes 40 to 60.
  if (double(second) > double(top) * factor && ((side == 1 && g < u) || (side == 0 && u < g)))
    for (int32_t i = lo; i <= hi; ++i) slope->items[i].y = 0;
  return 0;
}

// Offsets are measured from centre, so the running sums w, s1 and s2 give mean and variance
// without rescanning. For heights 1, 4, 1 with zeros around and factor 2, the deviation is sqrt(2
// / 6) = 0.577; r = 1 does not exceed 1.155 but r = 2 does, giving centre - 2 to centre + 2.
int sm_peak_extent(const flt_pnt2_ary* curve, int32_t centre, double factor, int32_t* low, int32_t* high) {
  const int32_t n = curve->count;
  const flt_pnt2* y = curve->items;
  if (centre < 0 || centre >= n) return ERR_PARAM_OUT_OF_RANGE;
  if (!(y[centre].y > 0)) return ERR_ALL_BAD_DATA;
  float w = y[centre].y, s1 = 0;
  double s2 = 0;
  int32_t lo = centre, hi = centre;
  for (int32_t r = 1;; ++r) {
    lo = centre - r;
    hi = centre + r;
    if (lo >= 0) {
      w += y[lo].y;
      s1 += float(-r) * y[lo].y;
      s2 += double(r) * r * y[lo].y;
    }
    if (hi < n) {
      w += y[hi].y;
      s1 += float(r) * y[hi].y;
      s2 += double(r) * r * y[hi].y;
    }
    const double mean = s1 / w;
    // If the variance comes out negative, the root is NaN and the comparison false, so the window
    // grows on until it covers the whole curve and the next test ends the loop.
    if (double(r) > factor * std::sqrt(s2 / w - mean * mean)) break;
    if (lo < 0 && hi >= n) {
      *low = 0;
      *high = n - 1;
      return 0;
    }
  }
  *low = lo > 0 ? lo : 0;
  *high = hi < n - 1 ? hi : n - 1;
  return 0;
}
