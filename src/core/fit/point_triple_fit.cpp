/*
 * Adds every usable point's terms into the normal equations in one pass and has fi_solve_normal
 * find the coefficients. The rms then comes from the same sums, so the points are not visited
 * again.
 */
#include "core/fit/point_triple_fit.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "core/errors.h"
#include "core/fit/normal_solve.h"

int fi_fit_poly_surf_to_flt_pnt3_ary(const flt_pnt3_ary* points, int type, surfInfo* out) {
  if (type < 0 || type > 3) return ERR_PARAM_OUT_OF_RANGE;
  std::memset(out, 0, sizeof *out);
  out->type = type;
  static constexpr int kTerms[4] = {1, 3, 4, 6};
  const int n = kTerms[type];
  // Rows are kNormalMax doubles apart, the spacing passed to the solver; just the leading n x n
  // block is filled.
  double a[kNormalMax * 6] = {}, b[6] = {}, c[6] = {};
  double zz = 0;
  int32_t used = 0;
  const int32_t count = points && points->items ? points->count : 0;
  for (int32_t i = 0; i < count; ++i) {
    const flt_pnt3& p = points->items[i];
    if (p.x >= FLT_MAX || p.y >= FLT_MAX || p.z >= FLT_MAX) continue;
    const double x = p.x, y = p.y, z = p.z;
    // The order 1, y, x is shared by the types, and the coefficients are read back below by these
    // same positions, so both places must change together.
    double t[6] = {1, y, x, 0, 0, 0};
    if (type == 2) t[3] = x * x + y * y;
    if (type == 3) t[3] = x * y, t[4] = y * y, t[5] = x * x;
    for (int r = 0; r < n; ++r) {
      for (int k = 0; k < n; ++k) a[r * kNormalMax + k] += t[r] * t[k];
      b[r] += z * t[r];
    }
    zz += z * z;
    ++used;
  }
  out->npoints = used;
  // On failure the record keeps its type and npoints, with coefficients and rms still 0.
  if (int e = fi_solve_normal(n, kNormalMax, a, c, b)) return e;
  out->offset = c[0];
  if (type >= 1) out->y_coef = c[1], out->x_coef = c[2];
  if (type == 2) out->x2y2_coef = c[3];
  if (type == 3) out->xy_coef = c[3], out->y2_coef = c[4], out->x2_coef = c[5];
  double resid = zz;
  for (int r = 0; r < n; ++r) resid -= c[r] * b[r];
  // For a near-perfect fit, rounding can leave resid slightly negative, whose root would be NaN.
  out->rms = used > 0 && resid / used > 0 ? std::sqrt(resid / used) : 0;
  return 0;
}
