#include "analysis/kernels/circle_fit.h"

#include <cmath>

#include "core/errors.h"
#include "core/fit/normal_solve.h"

int u_fit_circle_slice(const slice* s, double* cx, double* cy, double* radius) {
  if (!s || !cx || !cy || !radius) return ERR_BAD_PARAM;
  // The sums are taken about the first valid point so that large camera coordinates do not cost
  // precision; the centre is moved back at the end.
  bool have_origin = false;
  double ox = 0, oy = 0;
  double sxx = 0, sxy = 0, syy = 0, sx = 0, sy = 0, n = 0, sxr = 0, syr = 0, sr = 0;
  for (int32_t i = 0; i < s->count; ++i) {
    const slice_pt& p = s->items[i];
    if (!dm_valid(p.z)) continue;
    if (!have_origin) {
      ox = p.x;
      oy = p.y;
      have_origin = true;
    }
    const double x = p.x - ox, y = p.y - oy, r = x * x + y * y;
    sxx += x * x;
    sxy += x * y;
    syy += y * y;
    sx += x;
    sy += y;
    n += 1;
    sxr += x * r;
    syr += y * r;
    sr += r;
  }
  const double a[9] = {sxx, sxy, sx, sxy, syy, sy, sx, sy, n};
  const double b[3] = {-sxr, -syr, -sr};
  double def[3];
  if (n < 3 || fi_solve_normal(3, 3, a, def, b)) return ERR_CANT_CALCULATE;
  const double x0 = -def[0] / 2, y0 = -def[1] / 2, r2 = x0 * x0 + y0 * y0 - def[2];
  if (!(r2 >= 0)) return ERR_CANT_CALCULATE;
  *cx = x0 + ox;
  *cy = y0 + oy;
  *radius = std::sqrt(r2);
  return 0;
}
