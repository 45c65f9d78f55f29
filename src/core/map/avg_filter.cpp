#include "core/map/avg_filter.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

#include "core/errors.h"
#include "core/window.h"

int mt_avg_filter(datamat* m, const windowInfo* w, int nx, int ny, int mode, int flag) {
  if (!m || !m->matrix) return ERR_BAD_PARAM;
  if (mode != 0 || flag != 1) return ERR_INVALID_PARAM;
  if (nx < 1 || ny < 1 || nx > 50 || ny > 50) return ERR_PARAM_OUT_OF_RANGE;
  const windowInfo win = w ? *w : m->window;
  if (!wn_inside(&win, &m->window)) return ERR_IMPROPER_WINDOW;
  const int32_t W = win.width, H = win.height, stride = m->window.width;
  if (W <= 0 || H <= 0) return 0;
  std::vector<int32_t> copy;
  try {
    copy.resize(size_t(W) * size_t(H));
  } catch (const std::bad_alloc&) {
    return ERR_NO_MEM;
  }
  int32_t* base = m->matrix + int64_t(win.y - m->window.y) * stride + (win.x - m->window.x);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) copy[size_t(y) * size_t(W) + size_t(x)] = base[int64_t(y) * stride + x];
  const int32_t least = nx * ny / 8;
  const int32_t left = nx / 2, up = ny / 2;
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      const int32_t c = copy[size_t(y) * size_t(W) + size_t(x)];
      if (!dm_valid(c)) continue;
      int64_t sum = 0;
      int32_t count = 0;
      for (int32_t v = std::max(0, y - up); v < std::min(H, y - up + ny); ++v)
        for (int32_t u = std::max(0, x - left); u < std::min(W, x - left + nx); ++u) {
          const int32_t d = copy[size_t(v) * size_t(W) + size_t(u)];
          if (!dm_valid(d) || std::llabs(int64_t(d) - c) > 65535) continue;
          sum += d;
          ++count;
        }
      base[int64_t(y) * stride + x] = count <= least ? kNoData : int32_t(sum / count);
    }
  return 0;
}
