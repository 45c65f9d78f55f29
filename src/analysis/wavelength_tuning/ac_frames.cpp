#include "analysis/wavelength_tuning/ac_frames.h"

#include <cstring>

#include "core/errors.h"
#include "core/window.h"

int mt_copy_ac_frames(const acmat* src, acmat* dst) {
  if (wn_compare(&src->window, &dst->window) != WN_EQUAL || src->n_frames < dst->n_frames)
    return ERR_WINDOWS_MISMATCHED;
  size_t n = size_t(wn_area(dst->window)) * size_t(dst->n_frames > 0 ? dst->n_frames : 0);
  if (n) std::memcpy(dst->matrix, src->matrix, n * sizeof(uint16_t));
  dst->range = src->range;
  return 0;
}

int mt_copy_ac_to_double(const acmat* src, doublemat* dst) {
  if (wn_compare(&src->window, &dst->window) != WN_EQUAL) return ERR_WINDOWS_MISMATCHED;
  int64_t n = wn_area(src->window);
  for (int64_t i = 0; i < n; ++i)
    dst->matrix[i] = src->matrix[i] == 0xFFFF ? kNoDouble : double(src->matrix[i]);
  return 0;
}

int mt_copy_double_to_ac(const doublemat* src, acmat* dst) {
  if (wn_compare(&src->window, &dst->window) != WN_EQUAL) return ERR_WINDOWS_MISMATCHED;
  int64_t n = wn_area(src->window);
  for (int64_t i = 0; i < n; ++i) {
    double v = src->matrix[i];
    dst->matrix[i] = v >= 0.0 && v < 65535.0 ? uint16_t(v) : uint16_t(0xFFFF);
  }
  return 0;
}
