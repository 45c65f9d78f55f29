/*
 * Stores one value over a whole map or over one window of it. Whole-map fills treat the storage as
 * a single run of elements, while window fills step from row to row by the record's width, not the
 * window's. The window fills finish their checks before the first write, so an error leaves the
 * map as it was.
 */
#include "core/map/matrix_fill.h"

#include <algorithm>

#include "core/errors.h"
#include "core/row_access.h"
#include "core/window.h"

namespace {

template <typename Rec, typename T>
void fill_all(Rec* m, T value) {
  if (!m || !m->matrix) return;
  int64_t n = int64_t(wn_area(m->window));
  if (n > 0) std::fill_n(m->matrix, n, value);
}

// Fills a window already known to lie inside the record: rows are contiguous, one record width apart.
template <typename T>
void fill_rows(T* first, int64_t stride, const windowInfo& w, T value) {
  if (w.width <= 0) return;
  for (int32_t r = 0; r < w.height; ++r) std::fill_n(first + r * stride, w.width, value);
}

}  // namespace

void mt_fill(datamat* m, int32_t value) { fill_all(m, value); }
void mt_fill_short(shortmat* m, int16_t value) { fill_all(m, value); }
void mt_fill_float(floatmat* m, float value) { fill_all(m, value); }
void mt_fill_double(doublemat* m, double value) { fill_all(m, value); }

void mt_fill_ac(acmat* m, uint16_t value) {
  if (!m || !m->matrix) return;
  // The cast on the first factor makes the whole product 64-bit: 1024 frames of 2048 x 2048 are
  // 4294967296 values, too many for 32 bits.
  const int64_t n = int64_t(m->window.width) * m->window.height * m->n_frames;
  if (n <= 0) return;
  std::fill(m->matrix, m->matrix + n, value);
}

int mt_fill_window(datamat* m, const windowInfo* w, int32_t value) {
  if (!m || !m->matrix) return ERR_BAD_PARAM;
  if (!w) w = &m->window;
  if (!wn_inside(w, &m->window)) return ERR_IMPROPER_WINDOW;
  fill_rows(mt_data_elem(m, w->x, w->y), m->window.width, *w, value);
  return 0;
}

int mt_fill_intersection(datamat* m, const windowInfo* a, const windowInfo* b, int32_t value) {
  if (!m || !m->matrix || !a || !b) return ERR_BAD_PARAM;
  windowInfo common;
  // a and b may each stick out of the record as long as their common part does not. With record
  // columns 0 to 9 and a on 5 to 14, b on 0 to 7 fills columns 5 to 7, but b on 8 to 12 is
  // refused.
  if (wn_compare(a, &m->window) == WN_DISJOINT || wn_compare(b, &m->window) == WN_DISJOINT ||
      wn_intersect(a, b, &common) != 0 || !wn_inside(&common, &m->window))
    return ERR_IMPROPER_WINDOW;
  fill_rows(mt_data_elem(m, common.x, common.y), m->window.width, common, value);
  return 0;
}

int mt_fill_short_window(shortmat* m, const windowInfo* w, int16_t value) {
  if (!m || !m->matrix || !w) return ERR_BAD_PARAM;
  if (!wn_inside(w, &m->window)) return ERR_IMPROPER_WINDOW;
  fill_rows(mt_i16_ptr_at(m, w->x, w->y), m->window.width, *w, value);
  return 0;
}
