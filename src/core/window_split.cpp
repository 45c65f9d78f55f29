#include "core/window_split.h"

#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "core/hooks.h"

int wn_split_window(int16_t width, int16_t height, int split_x, int16_t gap, windowInfo* left,
                    windowInfo* right) {
  if (split_x <= 0) split_x = width / 2;
  else if (split_x < width / 4 || split_x > 3 * width / 4) {
    tb_printf("Unreasonable split X coordinate = %d\n", split_x);
    return ERR_PARAM_OUT_OF_RANGE;
  }
  const int half_gap = gap < 0 ? 0 : (gap + 1) / 2;
  if (left) *left = {0, 0, int16_t(split_x - half_gap), height};
  if (right)
    *right = {int16_t(split_x + half_gap), 0, int16_t(width - split_x - half_gap), height};
  return 0;
}

void wn_rotate_bounds(windowInfo* w, double cx, double cy, double a) {
  const double xs[2] = {double(w->x), double(w->x) + w->width - 1};
  const double ys[2] = {double(w->y), double(w->y) + w->height - 1};
  const double c = std::cos(a), s = std::sin(a);
  long x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  bool first = true;
  for (double px : xs)
    for (double py : ys) {
      const double dx = px - cx, dy = cy - py;
      const long nx = std::lround(cx + c * dx - s * dy);
      const long ny = std::lround(cy - (s * dx + c * dy));
      x0 = first ? nx : std::min(x0, nx);
      x1 = first ? nx : std::max(x1, nx);
      y0 = first ? ny : std::min(y0, ny);
      y1 = first ? ny : std::max(y1, ny);
      first = false;
    }
  // A box past the 16-bit limit is held at it: a wrapped origin or size would name another part of
  // the plane, or a negative extent.
  auto clamp16 = [](long v) { return int16_t(std::clamp(v, -32768L, 32767L)); };
  *w = {clamp16(x0), clamp16(y0), clamp16(x1 - x0 + 1), clamp16(y1 - y0 + 1)};
}
