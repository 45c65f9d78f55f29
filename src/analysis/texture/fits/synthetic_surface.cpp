/*
 * Adds uniform or roughly bell-shaped noise to the valid points of a map, reseeding the generator
 * on each call that has a matrix to work on. Numbers are drawn for valid points only, so a repeat
 * needs the same pattern of valid points as well as the same seed.
 */
#include "analysis/texture/fits/synthetic_surface.h"

#include <algorithm>
#include <cmath>

#include "core/system/timer.h"

namespace {

void seedFrom(int32_t seed) { u_srand(seed != 0 ? seed : int32_t(u_time_sec())); }

}  // namespace

void gen_noise_uniform(datamat* m, int32_t seed, double a) {
  if (!m || !m->matrix) return;
  seedFrom(seed);
  const double amp = std::fabs(a);
  // With a = 10, a draw of 0.95 adds 4 and a draw of 0.1 subtracts 4.
  for (int32_t i = 0; i < m->size; ++i)
    if (dm_valid(m->matrix[i])) m->matrix[i] += int32_t(u_rand() * amp - amp / 2);
}

void gen_noise_gauss(datamat* m, int32_t seed, double a) {
  if (!m || !m->matrix) return;
  seedFrom(seed);
  const double amp = std::fabs(a);
  int32_t lowest = 0, highest = 0;
  bool any = false;
  for (int32_t i = 0; i < m->size; ++i) {
    if (!dm_valid(m->matrix[i])) continue;
    double s = 0;
    for (int k = 0; k < 6; ++k) s += u_rand();
    const auto v = int32_t(s * (amp / 2) / 6);
    m->matrix[i] += v;
    lowest = any ? std::min(lowest, v) : v;
    highest = any ? std::max(highest, v) : v;
    any = true;
  }
  // The added values are never negative, so a highest of 0 means nothing was added and there is
  // nothing to centre.
  if (!any || highest == 0) return;
  const auto mid = int32_t((double(lowest) + double(highest)) / 2);
  for (int32_t i = 0; i < m->size; ++i)
    if (dm_valid(m->matrix[i])) m->matrix[i] -= mid;
}
