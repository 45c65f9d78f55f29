/*
 * Finds the outline pixels of a map's valid area and wraps points in a convex hull. The hull walk
 * relies on points sorted by x, then y, which is the order the boundary scan produces, so that
 * output can be passed on directly. The closed hull can then be reversed in place, keeping its
 * first vertex.
 */
#include "analysis/kernels/convex_hull.h"

#include <cmath>
#include <utility>

int32_t mt_boundary_points(const datamat* m, flt_pnt2* out) {
  if (!m || !m->matrix || !out) return 0;
  const int W = m->window.width, H = m->window.height;
  auto valid = [&](int x, int y) {
    return x >= 0 && x < W && y >= 0 && y < H && dm_valid(m->matrix[int64_t(y) * W + x]);
  };
  // Column by column, each top to bottom: the points come out sorted by x, then y.
  int32_t n = 0;
  for (int x = 0; x < W; ++x)
    for (int y = 0; y < H; ++y) {
      if (!valid(x, y)) continue;
      if (!valid(x - 1, y) || !valid(x + 1, y) || !valid(x, y - 1) || !valid(x, y + 1))
        out[n++] = {float(x), float(y)};
    }
  return n;
}

namespace {

// > 0 when c lies left of the line a -> b, < 0 right of it, 0 on it.
inline float is_left(flt_pnt2 a, flt_pnt2 b, flt_pnt2 c) {
  return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
}

}  // namespace

int32_t mt_convex_hull(const flt_pnt2* P, int32_t n, flt_pnt2* H) {
  if (!H || n < 0) return -1;
  if (n == 0 || !P) return 0;
  int32_t top = -1;
  const int32_t minmin = 0;
  int32_t i = 1;
  while (i < n && P[i].x == P[0].x) ++i;
  // Points 0 to minmax share the smallest x; with nothing beyond them the hull is one point or a
  // vertical segment.
  const int32_t minmax = i - 1;
  if (minmax == n - 1) {
    H[++top] = P[minmin];
    if (P[minmax].y != P[minmin].y) H[++top] = P[minmax];
    return top + 1;
  }
  const int32_t maxmax = n - 1;
  i = n - 2;
  while (i >= 0 && P[i].x == P[n - 1].x) --i;
  const int32_t maxmin = i + 1;

  H[++top] = P[minmin];
  for (i = minmax + 1; i <= maxmin; ++i) {
    // A point on or left of the line joining the chain's ends cannot belong to this chain.
    if (i < maxmin && is_left(P[minmin], P[maxmin], P[i]) >= 0) continue;
    while (top > 0 && is_left(H[top - 1], H[top], P[i]) <= 0) --top;
    H[++top] = P[i];
  }
  if (maxmax != maxmin) H[++top] = P[maxmax];
  // The second chain may not pop below this index, or it would eat into the finished first chain.
  const int32_t bottom = top;
  for (i = maxmin - 1; i >= minmax; --i) {
    if (i > minmax && is_left(P[maxmax], P[minmax], P[i]) >= 0) continue;
    while (top > bottom && is_left(H[top - 1], H[top], P[i]) <= 0) --top;
    H[++top] = P[i];
  }
  // When several points share the smallest x, the loop ended on another of them, so the first
  // vertex is added here to close the hull.
  if (minmax != minmin) H[++top] = P[minmin];
  // H[top] repeats H[0].
  return top;
}

void u_reverse_tail(flt_pnt2* items, int32_t count) {
  if (!items || count <= 1) return;
  for (int32_t a = 1, b = count - 1; a < b; ++a, --b) std::swap(items[a], items[b]);
}

double pt_distance(flt_pnt2 a, flt_pnt2 b) {
  const double dx = double(a.x) - b.x, dy = double(a.y) - b.y;
  return std::sqrt(dx * dx + dy * dy);
}
