// Element-wise operations on maps (square root, absolute value, added noise), the area under a
// single-precision material-ratio curve, and the natural cubic spline with its evaluation.
#pragma once
#include <cstdint>

#include "core/records.h"

// Every valid value v of the map's window becomes sqrt(max(v, 0)) rounded half up, or |v|.
void mt_sqrt(datamat* m);
void mt_abs(datamat* m);
// Seeds the generator (seed 0: the current time) and adds trunc(u A - A / 2) to every valid value,
// u uniform in [0, 1), A = |amplitude|.
void mt_add_uniform_noise(datamat* m, int32_t seed, double amplitude);
// Bell-shaped noise: d = (sum of six uniform draws) h / 6, h = |amplitude| / 2, trunc(d) added to
// every valid value; then every valid value is lowered by the middle of the drawn range.
void mt_add_gauss_noise(datamat* m, int32_t seed, double amplitude);

// Stores a surface value q (already a whole number) at p: generation (subtract 0) writes it,
// removal subtracts it from a valid value and leaves invalid ones. A value or a difference the
// map cannot hold (below -2^31, at or above the no-data value, or not a number) writes no data,
// so that a wild coefficient never wraps into a plausible height.
inline void mt_store_surface_value(int32_t* p, double q, int subtract) {
  const auto fits = [](double v) { return v > -2147483649.0 && v < double(kNoDataMin); };
  if (!subtract) {
    *p = fits(q) ? int32_t(q) : kNoData;
  } else if (dm_valid(*p)) {
    const double d = double(*p) - q;
    *p = fits(q) && fits(d) ? int32_t(d) : kNoData;
  }
}

// Area under the first n points of a curve (x ascending) between ratios a <= b, by trapezoids
// with the heights at a and b interpolated. ERR_PARAM_OUT_OF_RANGE when a lies before the first
// point, b after the last, or a > b; a = b gives 0.
int afc_area_between_f(const flt_pnt2_ary* curve, int32_t n, double a, double b, double* area);

// Second derivatives of the natural cubic spline through n points (2 .. 32768, x increasing), both
// end values 0. ERR_NOT_ENOUGH_DATA below 2 points.
[[nodiscard]] int u_spline_natural(const double* x, const double* y, int32_t n, double* y2);
// The spline's value at xv (outside the table: the end interval's cubic). 1 when the bracketing
// abscissae are equal, else 0.
int u_spline_eval(const double* x, const double* y, const double* y2, int32_t n, double xv, double* yv);
