/*
 * Fits height as a quadratic in the distance from a centre, using one pass of power sums and a 3
 * by 3 solve; the ogive offset is derived from its linear coefficient.
 */
#include "analysis/texture/fits/radial_fit.h"

#include <cmath>

#include "core/errors.h"
#include "core/fit/normal_solve.h"

int mt_radial_quadratic_fit(const datamat* m, double cx, double cy, double* c2, double* c1, double* c0) {
  if (!m || !c2 || !c1 || !c0) return ERR_INVALID_PARAM;
  *c2 = *c1 = *c0 = 0;
  // Sums of r^0 .. r^4 and of z, z r, z r^2.
  double s[5] = {0, 0, 0, 0, 0}, t[3] = {0, 0, 0};
  const int w = m->window.width, h = m->window.height;
  // A map without a matrix skips the loop, leaving the sums 0 and the system singular.
  for (int j = 0; m->matrix && j < h; ++j)
    for (int i = 0; i < w; ++i) {
      const int32_t v = m->matrix[static_cast<size_t>(j) * static_cast<size_t>(w) + static_cast<size_t>(i)];
      if (!dm_valid(v)) continue;
      const double r = std::hypot(i - cx, j - cy), z = v;
      double p = 1;
      for (int k = 0; k < 5; ++k, p *= r) s[k] += p;
      t[0] += z, t[1] += z * r, t[2] += z * r * r;
    }
  // Entry (i, j) is the sum of r^(i + j), so five sums fill all nine places.
  const double a[9] = {s[0], s[1], s[2], s[1], s[2], s[3], s[2], s[3], s[4]};
  double c[3];
  if (int err = fi_solve_normal(3, 3, a, c, t)) return err;
  *c0 = c[0], *c1 = c[1], *c2 = c[2];
  return 0;
}

int mt_ogive_offset(const datamat* m, double radius, double* offset) {
  if (!m || !offset) return ERR_INVALID_PARAM;
  *offset = 0;
  double c2, c1, c0;
  // The slope c1 + 2 c2 r is c1 at the centre, r = 0.
  if (int err = mt_radial_quadratic_fit(m, (m->window.width - 1) / 2.0, (m->window.height - 1) / 2.0, &c2, &c1, &c0))
    return err;
  *offset = c1 * radius;
  return 0;
}
