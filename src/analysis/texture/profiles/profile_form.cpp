#include "analysis/texture/profiles/profile_form.h"

#include "core/errors.h"

double sm_curv_radius(const curvInfo* fit, double spacing) {
  const double c = -fit->x2_coef;
  return c == 0 ? 0.0 : spacing * spacing / (2.0 * c);
}

double sm_curv_sag(const curvInfo* fit) {
  const double L = fit->length;
  return -(fit->x2_coef * L * L) / 4.0;
}

int quad_test_pv(const slice* profile, peakvalInfo* pv, double* peakAngle, double* valleyAngle) {
  if (!profile || !pv || !peakAngle || !valleyAngle || (profile->count > 0 && !profile->items)) return ERR_BAD_PARAM;
  const int32_t n = profile->count;
  const int32_t span = (n + 2) / 4;
  const slice_pt* p = profile->items;
  int64_t best = 0;
  int32_t bestPeak = -1, bestValley = -1, bestCount = 0;
  double bestSum = 0;
  for (int32_t start = 0; start < n && span > 0; ++start) {
    int32_t peak = -1, valley = -1, count = 0;
    double sum = 0;
    for (int32_t k = 0; k < span; ++k) {
      const int32_t i = (start + k) % n;
      const int32_t z = p[i].z;
      if (!dm_valid(z)) continue;
      ++count;
      sum += z;
      if (peak < 0 || z > p[peak].z) peak = i;
      if (valley < 0 || z < p[valley].z) valley = i;
    }
    if (count == 0) continue;
    const int64_t range = int64_t(p[peak].z) - p[valley].z;
    if (range > best) {
      best = range;
      bestPeak = peak, bestValley = valley, bestCount = count, bestSum = sum;
    }
  }
  if (best <= 0) return ERR_NOT_ENOUGH_DATA;
  *pv = peakvalInfo{};
  pv->pv = static_cast<int32_t>(best);
  pv->peak = p[bestPeak].z;
  pv->valley = p[bestValley].z;
  pv->mean = bestSum / bestCount;
  pv->peak_x = static_cast<int16_t>(p[bestPeak].x);
  pv->peak_y = static_cast<int16_t>(p[bestPeak].y);
  pv->valley_x = static_cast<int16_t>(p[bestValley].x);
  pv->valley_y = static_cast<int16_t>(p[bestValley].y);
  pv->npoints = bestCount;
  *peakAngle = 360.0 * bestPeak / n;
  *valleyAngle = 360.0 * bestValley / n;
  return 0;
}
