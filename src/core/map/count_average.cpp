#include "core/map/count_average.h"

#include <cmath>

#include "core/errors.h"
#include "core/map/matrix_loops.h"

using namespace mt_loops;

int mt_accumulate_exact(const datamat* src, doublemat* sum, shortmat* count) {
  if (!has_storage(src) || !has_storage(sum) || !has_storage(count)) return ERR_INVALID_PARAM;
  if (!same_window(sum->window, count->window)) return ERR_WINDOWS_MISMATCHED;
  Overlap o;
  if (!overlap_of(src->window, sum->window, &o)) return ERR_WINDOWS_DISJOINT;
  bool saturated = false;
  for (int32_t r = 0; r < o.rows; ++r) {
    const int32_t* ps = src->matrix + o.a_first + int64_t(r) * src->window.width;
    double* pm = sum->matrix + o.b_first + int64_t(r) * sum->window.width;
    int16_t* pc = count->matrix + o.b_first + int64_t(r) * sum->window.width;
    for (int32_t i = 0; i < o.cols; ++i) {
      const int32_t v = ps[i];
      if (!dm_valid(v)) continue;
      const int16_t c = pc[i];
      pm[i] = c > 0 ? pm[i] + double(v) : double(v);
      if (c == INT16_MAX) saturated = true;
      pc[i] = c > 0 ? int16_t(c < INT16_MAX ? c + 1 : c) : int16_t(1);
    }
  }
  return saturated ? ERR_PARAM_OUT_OF_RANGE : 0;
}

int mt_average_exact(datamat* out, const doublemat* sum, const shortmat* count, int16_t min_count) {
  if (!has_storage(out) || !has_storage(sum) || !has_storage(count)) return ERR_INVALID_PARAM;
  if (!same_window(out->window, sum->window) || !same_window(sum->window, count->window))
    return ERR_WINDOWS_MISMATCHED;
  const int16_t least = min_count < 1 ? int16_t(1) : min_count;
  const int64_t n = area(out->window);
  for (int64_t i = 0; i < n; ++i) {
    const int16_t c = count->matrix[i];
    // Averages of 32-bit values stay inside the 32-bit range; std::round rounds halves away
    // from zero.
    out->matrix[i] = c >= least ? int32_t(std::round(sum->matrix[i] / c)) : kNoData;
  }
  return 0;
}
