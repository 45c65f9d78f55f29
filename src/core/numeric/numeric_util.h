// Small numeric helpers shared across the program: integer powers, floor modulo, interpolation,
// point rotation, sums, fills, and medians and sorts of data that may hold no-value entries.
#pragma once
#include <algorithm>
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <limits>

#include "core/records.h"

// x to the power n by repeated squaring over the bits of |n|; a negative n gives the reciprocal.
double u_ipow(double x, int32_t n);
float u_fabsf(float v);
double u_sum_squares(const int32_t* values, int32_t n);
// Whether v is one of the listed values (a system type among the kinds that have some part).
inline bool u_one_of(int v, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), v) != set.end(); }
// a modulo m (m > 0) in [0, m), also for a negative a: the phase of a repeating pattern.
inline int32_t u_floor_mod(int32_t a, int32_t m) {
  int32_t r = a % m;
  return r < 0 ? r + m : r;
}
// v rounded to the nearest integer, halves away from zero, exactly; saturated at Int's range and
// 0 for NaN. The shift is the largest double below one half: adding 0.5 itself would round
// 0.49999999999999994 up to 1 and, from 2^52 on, odd integers up by one before the truncation.
template <typename Int = int64_t>
constexpr Int u_round_half_away(double v) {
  const double shifted = v + (v < 0 ? -0.49999999999999994 : 0.49999999999999994);
  if (shifted != shifted) return Int(0);
  if (shifted >= double(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
  if (shifted <= double(std::numeric_limits<Int>::min()) - 1.0) return std::numeric_limits<Int>::min();
  return Int(shifted);
}
// The smallest power of two >= n: 1 for n <= 1, exact up to n = 2^62 (beyond, 2^62).
inline int64_t u_ceil_pow2(int64_t n) {
  return n <= 1 ? 1 : int64_t(std::bit_ceil(uint64_t(std::min<int64_t>(n, int64_t(1) << 62))));
}
// (b - a) * t + a, and its inverse (v - a) / (b - a).
double u_lerp(double t, double a, double b);
double u_inv_lerp(double v, double a, double b);
void u_fill_floats(float* values, int32_t n, float value);
// Rotates (x, y) in place about (cx, cy) by angle radians, counter-clockwise for y up.
void u_rotate_point(double* x, double* y, double cx, double cy, double angle);
// Ascending order of two floats for qsort: -1, 0 or 1.
int u_float_cmp(const void* a, const void* b);
// Sorts values ascending in place, then the median of those below the largest float (mean of the
// middle two, in double, for an even count); the first element when none is valid, kNoFloat
// when n is 0 or below.
void u_median_float(float* values, int32_t n, float* median);
// Sorts all width x height values of the map ascending in place; no-data values end up last.
void mt_sort_data(datamat* m);
