/*
 * Walks a profile point by point to find mean-line crossings or peaks, adds the distances between
 * successive finds and divides by the number of gaps. Crossings are measured against the level
 * from sm_mean, peaks against a rise taken from pv_peakval_1d, and an error of either call ends
 * the search. The length function sums over neighbour pairs, and the two fit functions are plain
 * formulas on a finished parabola fit.
 */
#include "analysis/texture/statistics/profile_spacing.h"

#include <cmath>

#include "analysis/texture/statistics/profile_roughness.h"
#include "core/errors.h"

namespace {
inline bool valid(const slice* s, int32_t i) { return dm_valid(s->items[i].z); }
}  // namespace

int sm_mean_spacing(const slice* s, double* out) {
  *out = HUGE_VAL;
  if (s->count <= 2) return ERR_NOT_ENOUGH_DATA;
  double m;
  if (int err = sm_mean(s, &m)) return err;
  *out = 0;
  double sum = 0, px = 0, py = 0;
  int32_t spacings = 0;
  // While upward is false the profile must first come back to the mean or below, so one rise
  // counts once; chain says that px and py hold a crossing to measure from.
  bool chain = false, upward = true;
  for (int32_t j = 0; j + 1 < s->count; ++j) {
    const slice_pt &a = s->items[j], &b = s->items[j + 1];
    const bool va = valid(s, j), vb = valid(s, j + 1);
    if (!va && !vb) {
      chain = false;
      upward = true;
      continue;
    }
    // One missing point only skips its two pairs and keeps the chain, so a spacing may reach
    // across it.
    if (!va || !vb) continue;
    // The strict right side keeps b.z - a.z above zero: heights 8 and 12 about a mean of 10 give f
    // = 0.5.
    if (upward && a.z <= m && m < b.z) {
      // Heights may lie more than 2^31 apart, so the step is formed in double.
      const double f = (m - a.z) / (double(b.z) - a.z);
      const double x = a.x + f, y = a.y + f;
      if (chain) {
        sum += std::hypot(x - px, y - py);
        ++spacings;
      }
      chain = true;
      px = x;
      py = y;
      upward = false;
    } else if (!upward && a.z > m && m >= b.z) {
      upward = true;
    }
  }
  if (spacings > 0) {
    *out = sum / spacings;
    return 0;
  }
  *out = HUGE_VAL;
  return ERR_NOT_ENOUGH_DATA;
}

int sm_peak_spacing(const slice* s, double* out) {
  *out = HUGE_VAL;
  if (s->count <= 2) return ERR_NOT_ENOUGH_DATA;
  peakvalInfo pv;
  if (int err = pv_peakval_1d(s, &pv)) return err;
  const float h = float(pv.pv) / 100;
  *out = 0;
  double sum = 0;
  float px = 0, py = 0;
  int32_t spacings = 0, v = 0;
  bool chain = false, valley_search = true;
  for (int32_t i = 1; i + 1 < s->count; ++i) {
    const bool v0 = valid(s, i - 1), v1 = valid(s, i), v2 = valid(s, i + 1);
    if (!v0 && !v1 && !v2) {
      chain = false;
      valley_search = true;
      continue;
    }
    if (!(v0 && v1 && v2)) continue;
    const int32_t zp = s->items[i - 1].z, z = s->items[i].z, zn = s->items[i + 1].z;
    if (valley_search) {
      // A flat bottom is taken at its first point: in 5 3 3 6 the first 3 passes.
      if (z < zp && z <= zn) {
        v = z;
        valley_search = false;
      }
    } else if (z > zp && z >= zn) {
      // A rise below h leaves v in place, so a later, higher peak is still measured from the same
      // valley.
      if (float(z - v) >= h) {
        const float x = float(s->items[i].x), y = float(s->items[i].y);
        if (chain) {
          sum += std::sqrt((x - px) * (x - px) + (y - py) * (y - py));
          ++spacings;
        }
        chain = true;
        px = x;
        py = y;
        valley_search = true;
      } else if (z < v) {
        valley_search = true;
      }
    }
  }
  if (spacings > 0) {
    *out = sum / spacings;
    return 0;
  }
  *out = HUGE_VAL;
  return ERR_NOT_ENOUGH_DATA;
}

int sm_profile_length(const slice* s, double lateral_scale, double height_scale, double* projected,
                      double* developed, double* ratio) {
  if (!s) return ERR_INVALID_PARAM;
  *projected = *developed = 0;
  const int32_t n = s->count;
  if (n > 1) {
    const slice_pt &first = s->items[0], &last = s->items[n - 1];
    const double d = std::hypot(double(last.x - first.x), double(last.y - first.y));
    const double f = d * lateral_scale / (n - 1);
    for (int32_t i = 1; i < n; ++i) {
      if (!valid(s, i) || !valid(s, i - 1)) continue;
      const double dz = (double(s->items[i].z) - s->items[i - 1].z) * height_scale;
      *projected += f;
      *developed += std::sqrt(f * f + dz * dz);
    }
  }
  // Also catches a zero step, and keeps the ratio from dividing by zero.
  if (*projected == 0) return ERR_NOT_ENOUGH_DATA;
  *ratio = *developed / *projected;
  return 0;
}

void sm_fit_radius(const curvInfo* fit, double spacing, double* out) {
  const double a = -fit->x2_coef;
  *out = a == 0 ? 0.0 : spacing * spacing / (2 * a);
}

void sm_fit_sag(const curvInfo* fit, double* out) {
  // The drop of the parabola a x^2 at x = L / 2: x2_coef -0.5 and L 4 give 2.
  const double L = fit->length;
  *out = -fit->x2_coef * L * L / 4;
}
