/*
 * Lends slice_along_line a reader that turns row and column, counted from the window's corner,
 * into a stored value, and counts points passing dm_valid.
 */
#include "core/profile/line_slice.h"

void mt_line_slice(const datamat* m, int x1, int y1, int x2, int y2, slice* out, int* first, int* last) {
  const windowInfo& w = m->window;
  slice_along_line(w, x1, y1, x2, y2, out, first, last,
                   [m, &w](int row, int col) { return m->matrix[int64_t(row) * w.width + col]; });
}

int sm_count_valid(const slice* s, int32_t* count) {
  int32_t n = 0;
  for (int32_t i = 0; i < s->count; ++i) n += dm_valid(s->items[i].z);
  *count = n;
  return 0;
}
