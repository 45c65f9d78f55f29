/*
 * Mirrors a map left to right by reversing each row's pixels, with 64-bit row offsets so large
 * maps cannot overflow.
 */
#include "analysis/wavelength_tuning/map_flip.h"

#include <algorithm>

#include "core/errors.h"

int mt_flip_x_at(datamat* m, int position, int /*limit*/) {
  if (!m || !m->matrix || position != -1) return ERR_INVALID_PARAM;
  const int32_t w = m->window.width;
  for (int32_t r = 0; r < m->window.height; ++r) std::reverse(m->matrix + int64_t(r) * w, m->matrix + int64_t(r + 1) * w);
  return 0;
}
