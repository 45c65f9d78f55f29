#include "analysis/wavelength_tuning/sdc_calibration.h"

#include <cmath>

#include "core/errors.h"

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
    double far2 = 0;
    for (int r = 0; r < h; ++r) {
      const int32_t* row = m->matrix + size_t(r) * size_t(w);
      for (int c = 0; c < w; ++c)
        if (row[c] < kNoDataMin) far2 = std::fmax(far2, (c - cx) * (c - cx) + (r - cy) * (r - cy));
    }
    d = 2 * std::sqrt(far2);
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
