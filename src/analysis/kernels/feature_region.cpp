/*
 * Locates connected areas inside a window of a map by flood fill and reports the bounding window
 * in the map's coordinates. One search ranks enclosed patches without value by area; the other
 * looks for valid pixels above a level and keeps the area with the largest volume. Both join
 * pixels through their four side neighbours only and use an explicit stack, so large areas do not
 * deepen the call stack. Pixels are marked as seen when pushed, not when popped, so none is
 * counted twice.
 */
#include "analysis/kernels/feature_region.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/errors.h"
#include "core/window.h"

namespace {
// Bounds are inclusive and relative to the searched window; sx and sy add up the pixel positions
// for the centroid.
struct Hole {
  int32_t area, first;
  int x0, y0, x1, y1;
  double sx, sy;
};
}  // namespace

int fid_find_region(const datamat* m, const windowInfo* w, int mode, int number, int max_width, int max_height,
                    int min_area, int max_area, windowInfo* out, double* x, double* y) {
  if (!m || !m->matrix || m->size == 0) return ERR_INVALID_PARAM;
  // number counts from 1. A maximum of 0 means no limit.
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
        // A patch touching the border of the searched window may go on outside it, so it is not
        // enclosed. It is still filled to the end, or its remaining pixels would start a new
        // patch.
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
  // Largest first, and stable so that equal areas keep their scan order: among areas 25, 40 and
  // 25, number 2 is the 25 met first.
  std::stable_sort(holes.begin(), holes.end(), [](const Hole& a, const Hole& b) { return a.area > b.area; });
  const Hole& h = holes[size_t(number - 1)];
  *out = {int16_t(w->x + h.x0), int16_t(w->y + h.y0), int16_t(h.x1 - h.x0 + 1), int16_t(h.y1 - h.y0 + 1)};
  *x = w->x + h.sx / h.area;
  *y = w->y + h.sy / h.area;
  return 0;
}

// With keep_sign 0 the values are negated, so the same search finds pits: level 50 then selects
// values below -50. A given level is compared with the negated values, and volume comes out
// positive either way.
int fid_find_feature_by_level(const datamat* m, const windowInfo* w, int keep_sign, int32_t level, double factor,
                              int max_width, int max_height, int min_area, int max_area, windowInfo* out,
                              double* area, double* volume) {
  if (!m || !m->matrix || !w) return ERR_INVALID_PARAM;
  if (max_width < 0 || max_height < 0 || min_area < 0 || max_area < 0) return ERR_PARAM_OUT_OF_RANGE;
  if (!wn_inside(w, &m->window)) return ERR_IMPROPER_WINDOW;
  const int W = w->width, H = w->height;
  // Widened to 64 bits because negating the smallest 32-bit value would overflow.
  auto value = [&](int c, int r) -> int64_t {
    const int64_t v = m->matrix[size_t(w->y - m->window.y + r) * m->window.width + (w->x - m->window.x + c)];
    return keep_sign ? v : -v;
  };
  // Validity is tested on the stored value, since the no-value marker would not be recognised
  // after negation.
  auto valid = [&](int c, int r) {
    return dm_valid(m->matrix[size_t(w->y - m->window.y + r) * m->window.width + (w->x - m->window.x + c)]);
  };
  double lv = level;
  if (level == kAutoLevel) {
    double s = 0, s2 = 0;
    int64_t n = 0;
    for (int r = 0; r < H; ++r)
      for (int c = 0; c < W; ++c)
        if (valid(c, r)) s += double(value(c, r)), s2 += double(value(c, r)) * double(value(c, r)), ++n;
    if (!n) return ERR_NOT_ENOUGH_DATA;
    // Rounding can push the variance of a flat area slightly below zero; the clamp keeps the root
    // from becoming NaN.
    const double mean = s / double(n), rms = std::sqrt(std::max(0.0, s2 / double(n) - mean * mean));
    const double t = mean + factor * rms;
    // Rounds halves away from zero: 12.5 becomes 13 and -12.5 becomes -13.
    lv = t < 0 ? std::trunc(t - 0.5) : std::trunc(t + 0.5);
  }
  std::vector<uint8_t> seen(size_t(W) * H, 0);
  std::vector<int> stack;
  bool found = false;
  double best_volume = -1;
  for (int r0 = 0; r0 < H; ++r0)
    for (int c0 = 0; c0 < W; ++c0) {
      if (seen[size_t(r0) * W + c0] || !valid(c0, r0) || double(value(c0, r0)) <= lv) continue;
      int64_t n = 0;
      double vol = 0;
      int x0 = c0, x1 = c0, y0 = r0, y1 = r0;
      stack.assign(1, r0 * W + c0);
      seen[size_t(r0) * W + c0] = 1;
      while (!stack.empty()) {
        const int p = stack.back();
        stack.pop_back();
        const int c = p % W, r = p / W;
        // Only the excess over the level counts: values 12 and 15 over level 10 add 7.
        ++n, vol += double(value(c, r)) - lv;
        x0 = std::min(x0, c), x1 = std::max(x1, c), y0 = std::min(y0, r), y1 = std::max(y1, r);
        const int nb[4][2] = {{c - 1, r}, {c + 1, r}, {c, r - 1}, {c, r + 1}};
        for (const auto& q : nb) {
          if (q[0] < 0 || q[1] < 0 || q[0] >= W || q[1] >= H) continue;
          const size_t k = size_t(q[1]) * W + q[0];
          if (seen[k] || !valid(q[0], q[1]) || double(value(q[0], q[1])) <= lv) continue;
          seen[k] = 1;
          stack.push_back(q[1] * W + q[0]);
        }
      }
      const bool fits = n >= min_area && (max_area == 0 || n <= max_area) &&
                        (max_width == 0 || x1 - x0 + 1 <= max_width) && (max_height == 0 || y1 - y0 + 1 <= max_height);
      // Of equal volumes the first in scan order stays. Areas touching the window's border are
      // accepted here, unlike in the hole search.
      if (!fits || vol <= best_volume) continue;
      found = true;
      best_volume = vol;
      *out = {int16_t(w->x + x0), int16_t(w->y + y0), int16_t(x1 - x0 + 1), int16_t(y1 - y0 + 1)};
      *area = double(n);
      *volume = vol;
    }
  return found ? 0 : ERR_NOT_ENOUGH_DATA;
}
