// The area, level and core-line operations of a material ratio curve, written once over the point
// type: single-precision curves of maps and double-precision curves of profiles. Points have x
// (material ratio, percent, ascending) and y (height, descending).
#pragma once
#include <cstdint>

#include "core/errors.h"

struct dbl_pnt2 {
  double x, y;
};

// Area between ratios a <= b by trapezoids, the heights at a and b interpolated between their
// neighbours. ERR_PARAM_OUT_OF_RANGE when a lies before the first point, b after the last or a > b.
template <typename P>
int afc_area_between_t(const P* c, int32_t n, double a, double b, double* area) {
  if (n < 1 || a < c[0].x || b > c[n - 1].x || a > b) return ERR_PARAM_OUT_OF_RANGE;
  *area = 0;
  if (a == b) return 0;
  auto height_at = [&](int32_t i, double r) {  // between points i - 1 and i
    const double x0 = c[i - 1].x, x1 = c[i].x, y0 = c[i - 1].y, y1 = c[i].y;
    return x1 == x0 ? y1 : y0 + (y1 - y0) * (r - x0) / (x1 - x0);
  };
  int32_t i = 1;
  while (i < n - 1 && c[i].x <= a) ++i;  // first point beyond a
  double px = a, py = height_at(i, a), sum = 0;
  for (; i < n && c[i].x < b; ++i) {
    sum += (c[i].x - px) * (c[i].y + py) / 2;
    px = c[i].x;
    py = c[i].y;
  }
  const int32_t j = i < n ? i : n - 1;
  const double yb = height_at(j, b);
  sum += (b - px) * (yb + py) / 2;
  *area = sum;
  return 0;
}

// The ratio where the curve falls to the level: the first point at or below it, interpolated
// from the point before; a level at or above the first point gives the first ratio, one below
// every point leaves 0. ERR_CANT_CALCULATE when the two points have equal heights.
template <typename P>
int afc_ratio_at_level_t(const P* c, int32_t n, double level, double* ratio) {
  *ratio = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (c[i].y > level) continue;
    if (c[i].y == level || i == 0) {
      *ratio = c[i].x;
      return 0;
    }
    const double y0 = c[i - 1].y, y1 = c[i].y;
    if (y0 == y1) return ERR_CANT_CALCULATE;
    *ratio = c[i - 1].x + (c[i].x - c[i - 1].x) * (level - y0) / (y1 - y0);
    return 0;
  }
  return 0;
}

// The core line: the flattest secant spanning 40 % of material ratio (its start below 60 %), then
// the least-squares line through the points it spans. Out: the secant's end points and the line
// at 0 % and at the last point's ratio ({ratio, height}). ERR_CANT_CALCULATE for a singular fit,
// ERR_NOT_ENOUGH_DATA for a flat line.
template <typename P>
int afc_core_line_t(const P* c, int32_t n, dbl_pnt2* s0, dbl_pnt2* s1, dbl_pnt2* l0, dbl_pnt2* l100) {
  double best = 1e30;
  int32_t bj = -1, bk = -1, k = 1;
  for (int32_t j = 0; j < n && c[j].x < 60; ++j) {
    if (k < j + 1) k = j + 1;
    while (k < n && c[k].x - c[j].x < 40) ++k;
    if (k >= n) break;
    const double g = (double(c[j].y) - c[k].y) / (double(c[k].x) - c[j].x);
    if (g < best) {
      best = g;
      bj = j;
      bk = k;
    }
  }
  if (bj < 0) return ERR_NOT_ENOUGH_DATA;
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  const double cnt = bk - bj + 1;
  for (int32_t i = bj; i <= bk; ++i) {
    sx += c[i].x;
    sy += c[i].y;
    sxx += double(c[i].x) * c[i].x;
    sxy += double(c[i].x) * c[i].y;
  }
  const double den = cnt * sxx - sx * sx;
  if (den == 0) return ERR_CANT_CALCULATE;
  const double g = (cnt * sxy - sx * sy) / den, h = (sy - g * sx) / cnt;
  if (g == 0) return ERR_NOT_ENOUGH_DATA;
  *s0 = {double(c[bj].x), double(c[bj].y)};
  *s1 = {double(c[bk].x), double(c[bk].y)};
  *l0 = {0.0, h};
  *l100 = {double(c[n - 1].x), 100 * g + h};
  return 0;
}
