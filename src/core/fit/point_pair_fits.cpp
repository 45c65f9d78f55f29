/*
 * Gathers the power sums of the pairs in one pass and solves the small normal equations in closed
 * form, as quotients of determinants. Both fits clear the record before anything else, so an early
 * return for an empty or singular system leaves zero coefficients behind, with the type and pair
 * count already set.
 */
#include "core/fit/point_pair_fits.h"

#include <cstring>

namespace {

struct Sums {
  double n = 0, x = 0, x2 = 0, x3 = 0, x4 = 0, y = 0, xy = 0, x2y = 0;
  void add(double px, double py) {
    const double q = px * px;
    n += 1;
    x += px;
    x2 += q;
    x3 += q * px;
    x4 += q * q;
    y += py;
    xy += px * py;
    x2y += q * py;
  }
};

// D is 0 when there is no pair, or when all x are equal. The pairs (0, 1) and (1, 3) give n = 2, x
// = 1, x2 = 1, y = 4, xy = 3, so D = 1, slope 6 - 4 = 2 and offset 4 - 3 = 1.
void line(const Sums& s, curvInfo* fit) {
  const double D = s.n * s.x2 - s.x * s.x;
  if (D == 0) return;
  fit->x_coef = (s.n * s.xy - s.y * s.x) / D;
  fit->offset = (s.y * s.x2 - s.xy * s.x) / D;
}

}  // namespace

void u_fit_parabola(int type, const flt_pnt2_ary* pairs, curvInfo* fit) {
  std::memset(fit, 0, sizeof *fit);
  Sums s;
  for (int32_t i = 0; pairs && i < pairs->count; ++i) {
    const flt_pnt2& p = pairs->items[i];
    // A NaN coordinate fails these comparisons too and is skipped.
    if (p.x < kNoFloat && p.y < kNoFloat) s.add(p.x, p.y);
  }
  fit->type = type;
  fit->npoints = int32_t(s.n);
  if (s.n == 0) return;  // nothing to fit: the coefficients stay 0
  if (s.n == 1 || type == 0) {
    fit->offset = s.y / s.n;
  } else if (s.n == 2 || type == 1) {
    line(s, fit);
  } else {
    // Determinant of the 3 x 3 system; with fewer than three different x it is 0 in exact
    // arithmetic. For x = -1, 0, 1 it is 3 * 2 * 2 - 2 * 2 * 2 = 4.
    const double D = 2 * s.x * s.x2 * s.x3 + s.n * s.x2 * s.x4 - s.x2 * s.x2 * s.x2 - s.n * s.x3 * s.x3 -
                     s.x4 * s.x * s.x;
    if (D == 0) return;
    fit->x_coef = (s.y * s.x3 * s.x2 + s.n * s.xy * s.x4 + s.x2 * s.x * s.x2y - s.xy * s.x2 * s.x2 -
                   s.n * s.x2y * s.x3 - s.x4 * s.x * s.y) /
                  D;
    fit->x2_coef = (s.n * s.x2 * s.x2y + s.xy * s.x * s.x2 + s.y * s.x * s.x3 - s.x2 * s.x2 * s.y -
                    s.n * s.xy * s.x3 - s.x2y * s.x * s.x) /
                   D;
    fit->offset = (s.x3 * s.x * s.x2y + s.y * s.x2 * s.x4 + s.xy * s.x2 * s.x3 - s.x2 * s.x2 * s.x2y -
                   s.x3 * s.x3 * s.y - s.xy * s.x4 * s.x) /
                  D;
  }
}

void u_fit_line_pnt2(const flt_pnt2_ary* pairs, curvInfo* fit) {
  std::memset(fit, 0, sizeof *fit);
  Sums s;
  for (int32_t i = 0; pairs && i < pairs->count; ++i) s.add(pairs->items[i].x, pairs->items[i].y);
  fit->type = 1;
  fit->npoints = int32_t(s.n);
  line(s, fit);
}
