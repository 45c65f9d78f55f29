#include "analysis/wavelength_tuning/sdc_calibration.h"

#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/map/matrix_copy.h"
#include "core/window.h"

namespace {

// The largest distance from (cx, cy), in window coordinates, to a valid pixel of the map; 0
// without one. Every row is looked at: a centre off the middle of the map still finds its
// farthest pixel.
double mt_data_max_radius(const datamat* m, double cx, double cy) {
  const int w = m->window.width, h = m->window.height;
  double far2 = 0;
  for (int r = 0; r < h; ++r) {
    const int32_t* row = m->matrix + size_t(r) * size_t(w);
    for (int c = 0; c < w; ++c)
      if (dm_valid(row[c])) far2 = std::fmax(far2, (c - cx) * (c - cx) + (r - cy) * (r - cy));
  }
  return std::sqrt(far2);
}

}  // namespace

int mt_sdc_calibration(const datamat* m, double* diamPix, double* ctrX, double* ctrY, double* na, double radCrvM,
                       double diamM, double* latRes) {
  if (!m || !m->matrix || !diamPix || !ctrX || !ctrY || !na || !latRes) return ERR_INVALID_PARAM;
  // Not a finite radius beyond half the diameter: no arc, no aperture (also NaN inputs).
  if (!(radCrvM > diamM / 2) || !std::isfinite(radCrvM) || !(diamM > 0)) return ERR_PARAM_OUT_OF_RANGE;
  const int w = m->window.width, h = m->window.height;
  double sx = 0, sy = 0;
  long n = 0;
  for (int r = 0; r < h; ++r) {
    const int32_t* row = m->matrix + size_t(r) * size_t(w);
    for (int c = 0; c < w; ++c)
      if (row[c] < kNoDataMin) {
        sx += c;
        sy += r;
        ++n;
      }
  }
  if (n == 0) return ERR_ALL_BAD_DATA;
  const double cx = sx / double(n), cy = sy / double(n);
  double d = *diamPix;
  if (!(d > 0)) {
    d = 2 * mt_data_max_radius(m, cx, cy);
    // A single valid point spans no diameter: no resolution can come from it.
    if (!(d > 0)) return ERR_ALL_BAD_DATA;
  }
  *diamPix = d;
  *ctrX = cx + m->window.x;
  *ctrY = cy + m->window.y;
  *na = (diamM / 2) / radCrvM;
  *latRes = 2 * radCrvM * std::asin(*na) / d;
  return 0;
}

namespace {

// The value at the fractional position (x, y) of a w x h map: the least-squares plane of the four
// pixels around it, or, with one of them missing, the plane of the other three where the point
// lies in their triangle (its edges included, to within the rounding of the position); rounded
// half away from zero.
int32_t interp_point(const int32_t* m, int w, int h, double x, double y) {
  if (!(x >= 0 && y >= 0) || std::ceil(x) >= w || std::ceil(y) >= h) return kNoData;
  const int x0 = int(x), y0 = int(y), x1 = int(std::ceil(x)), y1 = int(std::ceil(y));
  const int32_t a = m[size_t(y0) * w + x0], b = m[size_t(y0) * w + x1], c = m[size_t(y1) * w + x0],
                d = m[size_t(y1) * w + x1];
  const bool va = dm_valid(a), vb = dm_valid(b), vc = dm_valid(c), vd = dm_valid(d);
  const double z00 = a, z01 = b, z10 = c, z11 = d, fx = x - x0, fy = y - y0;
  constexpr double e = 1e-9;
  double v = 0;
  if (va && vb && vc && vd) {
    v = 0.5 * (fx * (z11 - z10 + z01 - z00) + fy * (z11 + z10 - z01 - z00)) + (z10 - z11 + z01 + 3 * z00) / 4;
  } else if (va + vb + vc + vd != 3) {
    return kNoData;
  } else if (!vd) {
    if (fx + fy > 1 + e) return kNoData;
    v = z00 + fx * (z01 - z00) + fy * (z10 - z00);
  } else if (!vc) {
    if (fy > fx + e) return kNoData;
    v = z00 + fx * (z01 - z00) + fy * (z11 - z01);
  } else if (!vb) {
    if (fy < fx - e) return kNoData;
    v = z00 + fx * (z11 - z10) + fy * (z10 - z00);
  } else {
    if (fx + fy < 1 - e) return kNoData;
    v = z01 + z10 - z11 + fx * (z11 - z10) + fy * (z11 - z01);
  }
  return int32_t(std::lround(v));
}

}  // namespace

int mt_pupil_distortion_correct(const datamat* src, datamat* dst, double cx, double cy, double* s, double radius,
                                double calDiam, double* k) {
  if (!src || !dst || !s || !k || !src->matrix || !dst->matrix) return ERR_INVALID_PARAM;
  if (!(*s > 0)) return mt_copy(src, dst);
  if (!(*s < 1) || !(calDiam > 0)) return ERR_PARAM_OUT_OF_RANGE;
  if (src == dst || src->matrix == dst->matrix) return ERR_INVALID_PARAM;
  if (!same_window(src->window, dst->window)) return ERR_IMPROPER_WINDOW;
  const int w = src->window.width, h = src->window.height;
  std::fill(dst->matrix, dst->matrix + size_t(w) * size_t(h), kNoData);
  if (cx < 0 || cy < 0) {
    cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
  } else {
    cx -= src->window.x, cy -= src->window.y;
  }
  const double D = 2 * mt_data_max_radius(src, cx, cy);
  if (!(D > 0)) return ERR_ALL_BAD_DATA;
  tb_printf("(meas_dia > cal_dia) (%le %le)\n", D, calDiam);
  // A pupil measured wider than it was calibrated reaches a larger angle; beyond 90 degrees there
  // is no sphere to map onto.
  const double sNew = *s * D / calDiam;
  if (!(sNew < 1)) return ERR_PARAM_OUT_OF_RANGE;
  *s = sNew;
  const double g = std::asin(sNew);
  *k = 2 * radius * g / D;
  for (int i = 0; i < h; ++i)
    for (int j = 0; j < w; ++j) {
      const double dx = j - cx, dy = i - cy, r = std::sqrt(dx * dx + dy * dy), theta = std::atan2(dy, dx);
      const double rho = std::sin(2 * r * g / D) * (D / 2) / sNew;
      dst->matrix[size_t(i) * size_t(w) + j] = interp_point(src->matrix, w, h, cx + rho * std::cos(theta), cy + rho * std::sin(theta));
    }
  return 0;
}
