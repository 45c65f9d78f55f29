/*
 * Averages phase maps pixel by pixel from running sums, so no map is kept once it has been added.
 * pa_begin sizes the buffers for one window, pa_add takes in one map per call, and pa_finish turns
 * the sums into the average and, when asked, the deviation. The work map is shared scratch that
 * each surface removal overwrites.
 */
#include "instrument/phase_acquisition/phase_average.h"

#include <climits>
#include <cmath>

#include "core/errors.h"
#include "core/fit/surface_remove.h"
#include "core/map/matrix_copy.h"
#include "core/record_alloc.h"
#include "core/window.h"

namespace {

// No real sum comes near this value: 32767 samples of 32 bits stay within 2^46.
constexpr int64_t kNoSum = INT64_MIN;

int64_t area(const windowInfo& w) { return int64_t(w.width) * w.height; }

// The map with one fitted surface removed (0 piston, 1 plane) in the work map.
int removed(phaseAverage* a, const datamat* map, int type) {
  if (int e = mt_copy(map, &a->work)) return e;
  return u_fit_remove(&a->work, type, nullptr);
}

}  // namespace

int pa_begin(phaseAverage* a, const windowInfo* w, int32_t iterations, int16_t min_n, bool deviation) {
  // Freeing first lets a record be begun again without leaking its work map.
  pa_free(a);
  if (iterations < 2 || iterations > INT16_MAX || w->width < 1 || w->height < 1) return ERR_PARAM_OUT_OF_RANGE;
  a->window = *w;
  a->iterations = iterations;
  a->min_n = min_n < 1 ? int16_t(1) : min_n;
  a->deviation = deviation;
  const size_t n = size_t(area(*w));
  a->sum.assign(n, 0);
  a->count.assign(n, 0);
  if (deviation) {
    a->plane_sum.assign(n, 0);
    a->squares.assign(n, 0.0);
  }
  dm_init_data(&a->work);
  a->work.window = *w;
  return dm_alloc_data(&a->work);
}

int pa_add(phaseAverage* a, const datamat* map) {
  if (!map || !map->matrix || !same_window(map->window, a->window)) return ERR_WINDOWS_MISMATCHED;
  const int64_t n = area(a->window);
  const int32_t* src = map->matrix;
  // With min_n equal to iterations, an averaged pixel has a sample from each map, so the pistons
  // shift all such pixels alike and can stay.
  if (a->min_n < a->iterations) {
    if (int e = removed(a, map, 0)) return e;
    src = a->work.matrix;
  }
  int64_t* sum = a->sum.data();
  int16_t* count = a->count.data();
  for (int64_t i = 0; i < n; ++i) {
    const int32_t v = src[i];
    if (!dm_valid(v)) continue;
    sum[i] += v;
    count[i] = int16_t(count[i] + 1);
  }
  if (!a->deviation) return 0;
  // The plane is fitted to a fresh copy of the map, which overwrites the piston-removed one; src
  // is no longer needed here.
  if (int e = removed(a, map, 1)) return e;
  const int32_t* p = a->work.matrix;
  int64_t* ps = a->plane_sum.data();
  double* sq = a->squares.data();
  for (int64_t i = 0; i < n; ++i) {
    const int32_t v = p[i];
    // Once a pixel holds kNoSum it keeps it, whatever later maps bring.
    const bool ok = dm_valid(v) && ps[i] != kNoSum;
    ps[i] = ok ? ps[i] + v : kNoSum;
    sq[i] += ok ? double(v) * double(v) : 0.0;
  }
  return 0;
}

int pa_finish(phaseAverage* a, datamat* out, datamat* deviation) {
  if (!out || !out->matrix || !same_window(out->window, a->window)) return ERR_WINDOWS_MISMATCHED;
  const int64_t n = area(a->window);
  for (int64_t i = 0; i < n; ++i) {
    const int16_t c = a->count[i];
    out->matrix[i] = c >= a->min_n ? int32_t(std::llround(double(a->sum[i]) / c)) : kNoData;
  }
  if (!deviation || !a->deviation) return 0;
  if (int e = dm_resize_data(deviation, &a->window, 1)) return e;
  const double inv = 1.0 / a->iterations;
  for (int64_t i = 0; i < n; ++i) {
    const int64_t s = a->plane_sum[i];
    if (s == kNoSum) {
      deviation->matrix[i] = kNoData;
      continue;
    }
    const double mean = double(s) * inv;
    // Mean of squares minus square of the mean: samples 1 and 3 give 10/2 - 2*2 = 1. Rounding can
    // push a zero variance slightly negative, hence the clamp below.
    const double var = a->squares[i] * inv - mean * mean;
    deviation->matrix[i] = int32_t(std::lround(std::sqrt(var > 0 ? var : 0.0)));
  }
  return 0;
}

void pa_free(phaseAverage* a) {
  if (a->work.matrix) dm_free_data(&a->work);
  dm_init_data(&a->work);
  a->sum.clear();
  a->count.clear();
  a->plane_sum.clear();
  a->squares.clear();
  a->sum.shrink_to_fit();
  a->count.shrink_to_fit();
  a->plane_sum.shrink_to_fit();
  a->squares.shrink_to_fit();
}
