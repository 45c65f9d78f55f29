/*
 * Fits a constant, line or parabola to the valid values of a profile from running power sums, and
 * subtracts the result. Both functions use the point's index in the profile as abscissa, so a fit
 * belongs to profiles with the same indexing.
 */
#include "analysis/texture/fits/profile_fit.h"

void sm_fit_poly(int order, const slice* profile, curvInfo* fit) {
  double n = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0, t0 = 0, t1 = 0, t2 = 0;
  int32_t first = -1, last = -1;
  for (int32_t i = 0; i < profile->count; ++i) {
    const int32_t v = profile->items[i].z;
    if (v >= kNoDataMin) continue;
    const double di = i, z = v;
    if (first < 0) first = i;
    last = i;
    n += 1;
    s1 += di;
    s2 += di * di;
    s3 += di * di * di;
    s4 += di * di * di * di;
    t0 += z;
    t1 += di * z;
    t2 += di * di * z;
  }
  fit->offset = fit->x_coef = fit->x2_coef = 0;
  // The degree drops until the points determine it, which keeps the divisors below from being 0:
  // indices are distinct, so two points suffice for a line and three for a parabola. Without valid
  // points the coefficients stay 0.
  if (n == 1 || (n > 0 && order == 0)) {
    fit->offset = t0 / n;
  } else if (n == 2 || (n > 0 && order == 1)) {
    // Example: values 3 and 5 at indices 0 and 2 give n = 2, s1 = 2, s2 = 4, t0 = 8, t1 = 10,
    // hence d = 4, offset 3 and slope 1.
    const double d = n * s2 - s1 * s1;
    fit->offset = (t0 * s2 - s1 * t1) / d;
    fit->x_coef = (n * t1 - s1 * t0) / d;
  } else if (n > 0) {
    const double d = 2 * s1 * s2 * s3 + n * s2 * s4 - s2 * s2 * s2 - n * s3 * s3 - s1 * s1 * s4;
    // Cramer's rule on [[n, s1, s2], [s1, s2, s3], [s2, s3, s4]] (c0, c1, c2) = (t0, t1, t2).
    fit->offset = (t0 * (s2 * s4 - s3 * s3) - s1 * (t1 * s4 - s3 * t2) + s2 * (t1 * s3 - s2 * t2)) / d;
    fit->x_coef = (n * (t1 * s4 - s3 * t2) - t0 * (s1 * s4 - s3 * s2) + s2 * (s1 * t2 - t1 * s2)) / d;
    fit->x2_coef = (n * (s2 * t2 - t1 * s3) - s1 * (s1 * t2 - t1 * s2) + t0 * (s1 * s3 - s2 * s2)) / d;
  }
  fit->type = order;
  const slice_pt& p0 = profile->items[0];
  const slice_pt& pn = profile->items[profile->count - 1];
  fit->x0 = p0.x;
  fit->y0 = p0.y;
  fit->xn = pn.x;
  fit->yn = pn.y;
  fit->npoints = int32_t(n);
  if (first < 0) {
    fit->x1 = fit->y1 = fit->x2 = fit->y2 = -1;
    fit->length = 0;
  } else {
    fit->x1 = profile->items[first].x;
    fit->y1 = profile->items[first].y;
    fit->x2 = profile->items[last].x;
    fit->y2 = profile->items[last].y;
    // Invalid points between the first and last valid ones count towards the length.
    fit->length = last - first + 1;
  }
}

void sm_remove_fit(slice* profile, const curvInfo* fit) {
  const double b = fit->type == 0 ? 0 : fit->x_coef;
  const double c = fit->type == 0 || fit->type == 1 ? 0 : fit->x2_coef;
  for (int32_t i = 0; i < profile->count; ++i) {
    int32_t& v = profile->items[i].z;
    if (v >= kNoDataMin) continue;
    const double z = fit->offset + b * i + c * double(i) * i;
    v = int32_t(v - int64_t(z < 0 ? z - 0.5 : z + 0.5));
  }
}
