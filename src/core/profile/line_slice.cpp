#include "core/profile/line_slice.h"

#include <cstdlib>

void mt_line_slice(const datamat* m, int x1, int y1, int x2, int y2, slice* out, int* first, int* last) {
  *first = *last = -1;
  const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
  const int sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
  const bool x_major = dx >= dy;
  const int major = x_major ? dx : dy, minor = x_major ? dy : dx;
  int count = major + 1;
  if (count > out->capacity) count = out->capacity < 0 ? 0 : out->capacity;
  out->count = count;
  const windowInfo& w = m->window;
  int x = x1, y = y1;
  int err = 2 * minor - major;
  for (int i = 0; i < count; ++i) {
    const int col = x - w.x, row = y - w.y;
    slice_pt& p = out->items[i];
    p.x = x;
    p.y = y;
    if (col >= 0 && col < w.width && row >= 0 && row < w.height) {
      p.z = m->matrix[int64_t(row) * w.width + col];
      if (*first < 0) *first = i;
      *last = i;
    } else {
      p.z = kNoData;
    }
    if (err >= 0) {
      x += sx;
      y += sy;
      err += 2 * minor - 2 * major;
    } else {
      if (x_major) x += sx;
      else y += sy;
      err += 2 * minor;
    }
  }
}

int sm_count_valid(const slice* s, int32_t* count) {
  int32_t n = 0;
  for (int32_t i = 0; i < s->count; ++i) n += s->items[i].z != kNoData;
  *count = n;
  return 0;
}
