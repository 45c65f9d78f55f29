#include "analysis/kernels/boundary_trace.h"

#include <cstring>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/record_alloc.h"

namespace {

// Directions 0..7 clockwise from straight up; x to the right, y downward.
constexpr int kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

}  // namespace

int mt_trace_boundary(const datamat* m, slice* out, int32_t start_x, int32_t start_y, int32_t all_steps) {
  if (!m || !m->matrix || !out) return ERR_BAD_PARAM;
  const windowInfo& w = m->window;
  const int W = w.width, H = w.height;
  if (W <= 0 || H <= 0) return ERR_BAD_PARAM;
  uint8_t* unseen = nullptr;
  if (!all_steps) {
    unseen = static_cast<uint8_t*>(dm_alloc(size_t(W) * H));
    if (!unseen) return ERR_NO_MEM;
    std::memset(unseen, 1, size_t(W) * H);
  }
  const int32_t size = 10 * (W + H);
  int err = dm_resize_slice(out, size, 0);
  if (err) {
    if (unseen) dm_free(unseen);
    return err;
  }
  out->count = 0;
  auto value = [&](int x, int y) { return m->matrix[int64_t(y) * W + x]; };
  auto has_value = [&](int x, int y) { return x >= 0 && x < W && y >= 0 && y < H && dm_valid(value(x, y)); };

  // Window-relative start; a start right of the window walks in from its right edge.
  int x = start_x - w.x, y = start_y - w.y;
  if (x >= W) x = W - 1;
  while (x >= 0 && y >= 0 && y < H && !has_value(x, y)) --x;
  if (x < 0 || y < 0 || y >= H) {
    if (unseen) dm_free(unseen);
    return ERR_CANT_CALCULATE;
  }
  const int sx = x, sy = y;
  int32_t count = 0;
  auto append = [&](int px, int py) {
    if (unseen) {
      uint8_t& u = unseen[int64_t(py) * W + px];
      if (!u) return false;
      u = 0;
    }
    out->items[count++] = {px + w.x, py + w.y, value(px, py)};
    return count >= size;
  };
  bool full = append(sx, sy);
  int d = 6;  // as if the start had been reached moving left
  while (!full) {
    const int back = (d + 4) & 7;
    int next = -1;
    for (int k = 1; k <= 7; ++k) {
      const int dir = (back - k) & 7;
      if (has_value(x + kDx[dir], y + kDy[dir])) {
        next = dir;
        break;
      }
    }
    if (next < 0) {
      // A dead end: step back the way we came; the start has no way back and ends the trace.
      if (x == sx && y == sy) break;
      next = back;
    }
    x += kDx[next];
    y += kDy[next];
    d = next;
    if (x == sx && y == sy) break;
    full = append(x, y);
  }
  out->count = count;
  if (unseen) dm_free(unseen);
  return full ? ERR_CANT_CALCULATE : 0;
}
