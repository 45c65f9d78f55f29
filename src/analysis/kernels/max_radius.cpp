/*
 * Finds the largest squared distance in one pass, passing over rows by a bound.
 */
#include "analysis/kernels/max_radius.h"

#include "core/records.h"

int32_t mt_max_radius2(int height, int width, int cx, int cy, const int32_t* const* rows) {
  int32_t best = 0;
  const int32_t half = width / 2;
  for (int y = 0; y < height; ++y) {
    const int32_t dy = y - cy;
    // With width 100 and dy 30 the bound is 2500 + 900 = 3400.
    if (best >= half * half + dy * dy) continue;
    const int32_t* row = rows[y];
    for (int x = 0; x < width; ++x) {
      if (!dm_valid(row[x])) continue;
      const int32_t dx = x - cx, d = dx * dx + dy * dy;
      if (d > best) best = d;
    }
  }
  return best;
}
