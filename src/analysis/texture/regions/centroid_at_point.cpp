/*
 * Finds the connected part of a map under a point and measures it together with what it encloses.
 * A cell grid the size of the window is flooded twice: from the point to mark the part, then from
 * the window's border to mark the outside. Cells the second flood does not reach become a
 * temporary map of ones, which mt_size_info measures.
 */
#include "analysis/texture/regions/centroid_at_point.h"

#include <new>
#include <vector>

#include "core/errors.h"
#include "core/window.h"

namespace {

// 0 outside, 1 the region, 2 outside reached from the border.
enum : uint8_t { kOther = 0, kRegion = 1, kOpen = 2 };

// Recolours the 4-connected cells around start. Cells change colour when pushed, so none is
// stacked twice, and a start of another colour does nothing, which lets the border loops call this
// for each edge cell.
void flood(std::vector<uint8_t>& cell, std::vector<int32_t>& stack, int32_t w, int32_t h, int32_t start,
           uint8_t from, uint8_t to) {
  stack.clear();
  if (cell[size_t(start)] != from) return;
  cell[size_t(start)] = to;
  stack.push_back(start);
  while (!stack.empty()) {
    const int32_t i = stack.back();
    stack.pop_back();
    const int32_t x = i % w, y = i / w;
    const int32_t next[4] = {x > 0 ? i - 1 : -1, x + 1 < w ? i + 1 : -1, y > 0 ? i - w : -1, y + 1 < h ? i + w : -1};
    for (int32_t j : next)
      if (j >= 0 && cell[size_t(j)] == from) cell[size_t(j)] = to, stack.push_back(j);
  }
}

}  // namespace

int mt_centroid_at_point(const datamat* m, const windowInfo* w, int32_t x, int32_t y, sizeInfo* out) {
  if (!m || !m->matrix || !out) return ERR_INVALID_PARAM;
  *out = {};
  if (w && !wn_inside(w, &m->window)) return ERR_IMPROPER_WINDOW;
  const windowInfo win = w ? *w : m->window;
  if (x < win.x || y < win.y || x >= win.x + win.width || y >= win.y + win.height) return ERR_POINT_OUT_OF_WINDOW;
  const int32_t W = win.width, H = win.height;
  // Takes absolute coordinates, because the window may start elsewhere than the map does.
  auto value = [&](int32_t c, int32_t r) {
    return m->matrix[(int64_t(r) - m->window.y) * m->window.width + (int64_t(c) - m->window.x)];
  };
  if (!dm_valid(value(x, y))) return ERR_POINT_OFF_OF_PART;
  try {
    std::vector<uint8_t> cell(size_t(W) * size_t(H), kOther);
    std::vector<int32_t> stack;
    // The valid points are marked as candidates (3), and the part under the point becomes the region.
    for (int32_t r = 0; r < H; ++r)
      for (int32_t c = 0; c < W; ++c)
        if (dm_valid(value(win.x + c, win.y + r))) cell[size_t(r) * size_t(W) + size_t(c)] = 3;
    flood(cell, stack, W, H, (y - win.y) * W + (x - win.x), 3, kRegion);
    // Other valid parts count as empty from here on, so the outside flood passes through them.
    for (uint8_t& v : cell)
      if (v == 3) v = kOther;
    // Whatever the border reaches without crossing the region lies outside; the rest is enclosed.
    for (int32_t c = 0; c < W; ++c) flood(cell, stack, W, H, c, kOther, kOpen), flood(cell, stack, W, H, (H - 1) * W + c, kOther, kOpen);
    for (int32_t r = 0; r < H; ++r) flood(cell, stack, W, H, r * W, kOther, kOpen), flood(cell, stack, W, H, r * W + W - 1, kOther, kOpen);
    std::vector<int32_t> part(cell.size());
    // Enclosed cells count like the region: a ring of 8 cells around one empty cell gives 9
    // points.
    for (size_t i = 0; i < cell.size(); ++i) part[i] = cell[i] == kOpen ? kNoData : 1;
    datamat d{};
    d.window = win;
    // The map only borrows the vector's storage, which must outlive the call below.
    d.matrix = part.data();
    return mt_size_info(&d, nullptr, out);
  } catch (const std::bad_alloc&) {
    return ERR_NO_MEM;
  }
}
