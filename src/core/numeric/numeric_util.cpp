/*
 * Plain numeric helpers that work on caller-owned memory: powers, interpolation, rotation, fills,
 * medians and sorts. The median and the map sort both reorder their input through the sorts of
 * sort.h, so a caller that needs the old order must copy first.
 */
#include "core/numeric/numeric_util.h"

#include <cmath>

#include "core/numeric/sort.h"

double u_ipow(double x, int32_t n) {
  // Negating in unsigned arithmetic keeps INT32_MIN defined: its magnitude, 2147483648, fits a
  // uint32_t.
  uint32_t e = n < 0 ? 0u - uint32_t(n) : uint32_t(n);
  double r = 1.0, b = x;
  while (e) {
    if (e & 1u) r *= b;
    b *= b;
    e >>= 1;
  }
  return n < 0 ? 1.0 / r : r;
}

float u_fabsf(float v) { return std::fabs(v); }

double u_sum_squares(const int32_t* values, int32_t n) {
  double s = 0.0;
  for (int32_t i = 0; i < n; ++i) s += double(values[i]) * double(values[i]);
  return s;
}

double u_lerp(double t, double a, double b) { return (b - a) * t + a; }
double u_inv_lerp(double v, double a, double b) { return (v - a) / (b - a); }

void u_fill_floats(float* values, int32_t n, float value) {
  for (int32_t i = 0; i < n; ++i) values[i] = value;
}

void u_rotate_point(double* x, double* y, double cx, double cy, double angle) {
  double c = std::cos(angle), s = std::sin(angle);
  double dx = *x - cx, dy = *y - cy;
  *x = c * dx - s * dy + cx;
  *y = s * dx + c * dy + cy;
}

int u_float_cmp(const void* a, const void* b) {
  float x = *static_cast<const float*>(a), y = *static_cast<const float*>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

void u_median_float(float* values, int32_t n, float* median) {
  if (n <= 0) {
    *median = kNoFloat;
    return;
  }
  u_sort_float(values, n);
  int32_t valid = 0;
  while (valid < n && dm_valid(values[valid])) ++valid;
  // After the sort the valid values form a prefix, so the middle is taken within it: 1, 2, 4, 9
  // followed by no-value entries gives (2 + 4) / 2 = 3.
  if (valid == 0) *median = values[0];
  else if (valid % 2) *median = values[valid / 2];
  else *median = float((double(values[valid / 2 - 1]) + double(values[valid / 2])) / 2.0);
}

void mt_sort_data(datamat* m) {
  if (!m || !m->matrix) return;
  u_sort_int(m->matrix, int32_t(m->window.width) * m->window.height);
}
