// Straight-line profiles cut from maps, and the count of the points of a profile that hold data.
#pragma once
#include <cstdint>
#include <cstdlib>

#include "core/records.h"

// The Bresenham walk behind every straight-line profile: fills out with the points of the line
// from (x1, y1) to (x2, y2) as mt_line_slice describes, taking the value of a point inside the
// window w from value_at(row, col) (row and column relative to the window).
template <class ValueAt>
void slice_along_line(const windowInfo& w, int x1, int y1, int x2, int y2, slice* out, int* first, int* last,
                      ValueAt value_at) {
  *first = *last = -1;
  const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
  const int sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
  const bool x_major = dx >= dy;
  const int major = x_major ? dx : dy, minor = x_major ? dy : dx;
  int count = major + 1;
  if (count > out->capacity) count = out->capacity < 0 ? 0 : out->capacity;
  out->count = count;
  int x = x1, y = y1, err = 2 * minor - major;
  for (int i = 0; i < count; ++i) {
    const int col = x - w.x, row = y - w.y;
    slice_pt& p = out->items[i];
    p = {x, y, kNoData};
    if (col >= 0 && col < w.width && row >= 0 && row < w.height) {
      p.z = value_at(row, col);
      if (*first < 0) *first = i;
      *last = i;
    }
    if (err >= 0) {
      x += sx;
      y += sy;
      err += 2 * minor - 2 * major;
    } else {
      (x_major ? x : y) += x_major ? sx : sy;
      err += 2 * minor;
    }
  }
}

// Fills the profile with the max(|dx|, |dy|) + 1 pixels of the Bresenham line from (x1, y1) to
// (x2, y2) (absolute pixels; the diagonal step is taken on an error term of 0): each point's x, y
// and the map's value there as it is stored, or the no-data value outside the map's window. first
// and last receive the indices of the first and last points inside the window (-1 when none). The
// profile's storage must hold the points; a profile with less room receives as many as fit.
void mt_line_slice(const datamat* m, int x1, int y1, int x2, int y2, slice* out, int* first, int* last);
// Number of points whose value is not exactly the no-data value; answers 0.
int sm_count_valid(const slice* s, int32_t* count);
