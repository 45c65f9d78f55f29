#include "analysis/kernels/feature_region.h"

#include <algorithm>
#include <vector>

#include "core/errors.h"
#include "core/window.h"

namespace {
struct Hole {
  int32_t area, first;
  int x0, y0, x1, y1;
  double sx, sy;
};
}  // namespace

int fid_find_region(const datamat* m, const windowInfo* w, int mode, int number, int max_width, int max_height,
                    int min_area, int max_area, windowInfo* out, double* x, double* y) {
  if (!m || !m->matrix || m->size == 0) return ERR_INVALID_PARAM;
  if (mode != 0 || number < 1 || max_width < 0 || max_height < 0 || min_area < 0 || max_area < 0)
    return ERR_PARAM_OUT_OF_RANGE;
  if (!w) w = &m->window;
  if (!wn_inside(w, &m->window)) return ERR_IMPROPER_WINDOW;
  const int W = w->width, H = w->height;
  auto value = [&](int c, int r) {
    return m->matrix[size_t(w->y - m->window.y + r) * m->window.width + (w->x - m->window.x + c)];
  };
  std::vector<uint8_t> seen(size_t(W) * H, 0);
  std::vector<int> stack;
  std::vector<Hole> holes;
  for (int r = 0; r < H; ++r)
    for (int c = 0; c < W; ++c) {
      if (seen[size_t(r) * W + c] || dm_valid(value(c, r))) continue;
      Hole h{0, r * W + c, c, r, c, r, 0, 0};
      bool edge = false;
      stack.assign(1, r * W + c);
      seen[size_t(r) * W + c] = 1;
      while (!stack.empty()) {
        const int p = stack.back();
        stack.pop_back();
        const int pc = p % W, pr = p / W;
        ++h.area;
        h.sx += pc;
        h.sy += pr;
        h.x0 = std::min(h.x0, pc);
        h.x1 = std::max(h.x1, pc);
        h.y0 = std::min(h.y0, pr);
        h.y1 = std::max(h.y1, pr);
        if (pc == 0 || pr == 0 || pc == W - 1 || pr == H - 1) edge = true;
        const int nb[4][2] = {{pc - 1, pr}, {pc + 1, pr}, {pc, pr - 1}, {pc, pr + 1}};
        for (const auto& q : nb) {
          if (q[0] < 0 || q[1] < 0 || q[0] >= W || q[1] >= H) continue;
          const size_t qi = size_t(q[1]) * W + q[0];
          if (seen[qi] || dm_valid(value(q[0], q[1]))) continue;
          seen[qi] = 1;
          stack.push_back(int(qi));
        }
      }
      const bool fits = (max_width == 0 || h.x1 - h.x0 + 1 <= max_width) &&
                        (max_height == 0 || h.y1 - h.y0 + 1 <= max_height);
      if (!edge && fits && h.area >= min_area && (max_area == 0 || h.area <= max_area)) holes.push_back(h);
    }
  if (int(holes.size()) < number) return ERR_NOT_ENOUGH_DATA;
  std::stable_sort(holes.begin(), holes.end(), [](const Hole& a, const Hole& b) { return a.area > b.area; });
  const Hole& h = holes[size_t(number - 1)];
  *out = {int16_t(w->x + h.x0), int16_t(w->y + h.y0), int16_t(h.x1 - h.x0 + 1), int16_t(h.y1 - h.y0 + 1)};
  *x = w->x + h.sx / h.area;
  *y = w->y + h.sy / h.area;
  return 0;
}
