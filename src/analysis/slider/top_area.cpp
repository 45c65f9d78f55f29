/*
 * Measures the cap of a dome above a level set `depth` below its peak, in two independent ways.
 * fi_top_area_fit solves one quadratic fitted to the whole map, so the peak and the chords come
 * from closed formulas. mt_top_area_edges takes the peak from pv_peakval and walks outward from
 * the centre with mt_level_crossing, which asks mt_local_quadric_value for a small local fit at
 * each step. The walks of one call share a QuadricCache, because neighbouring steps need the same
 * fits again. In both ways the centre places the scan lines, while the level comes from the peak.
 */
#include "analysis/slider/top_area.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "analysis/texture/regions/data_centre.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "core/errors.h"
#include "core/fit/surface_fit.h"
#include "core/map/data_extent.h"
#include "core/numeric/numeric_util.h"
#include "core/window.h"

namespace {

// Pixels between scan lines and between the steps of a walk; the edge area also uses it as its
// strip width, so changing it alters accuracy and run time together.
constexpr double kStep = 0.1;


void put(double* p, double v) {
  if (p) *p = v;
}

// The positions a .. b every `step` (b included when reached), as a + i step.
template <class F>
void each_position(double a, double b, double step, F f) {
  for (int64_t i = 0;; ++i) {
    const double x = a + double(i) * step;
    // The tolerance keeps the last position when rounding lifts it just past b: 0 to 1 in steps of
    // 0.1 gives 11 positions.
    if (x > b + 1e-9) break;
    f(x);
  }
}

// The cap's chords on the fitted quadric: along one axis at the offset d of the other, the roots
// of a Y^2 + (h d + t) Y + (g d^2 + u d + w - L) = 0; false where the discriminant is not positive
// (or negative, with `touching`).
struct Quadric {
  // Coefficients about the fit's centre (cx, cy): X and Y in at() are offsets from it, so map
  // coordinates need cx and cy taken off first.
  double w, u, t, h, g, l;
  double cx, cy;
  double at(double X, double Y) const { return w + u * X + t * Y + h * X * Y + g * X * X + l * Y * Y; }
};
bool roots(double a, double b, double c, bool touching, double* lo, double* hi) {
  const double disc = b * b - 4 * a * c;
  if (disc < 0 || (!touching && disc == 0) || a == 0) return false;
  const double s = std::sqrt(disc);
  // With a negative a the root taken with -s is the larger one, hence the min and max: a = -1, b =
  // 0, c = 4 gives s = 4, r1 = 2 and r2 = -2.
  const double r1 = (-b - s) / (2 * a), r2 = (-b + s) / (2 * a);
  *lo = std::min(r1, r2);
  *hi = std::max(r1, r2);
  return true;
}
// Along y at column x (map coordinates).
bool chord_y(const Quadric& q, double x, double level, bool touching, double* lo, double* hi) {
  const double D = x - q.cx;
  // Fixing the column leaves a quadratic in Y alone. The roots are offsets from cy, not map rows,
  // which is enough here because the callers use differences of the two ends.
  return roots(q.l, q.h * D + q.t, q.g * D * D + q.u * D + q.w - level, touching, lo, hi);
}
// Along x at row y.
bool chord_x(const Quadric& q, double y, double level, bool touching, double* lo, double* hi) {
  const double E = y - q.cy;
  return roots(q.g, q.h * E + q.u, q.l * E * E + q.t * E + q.w - level, touching, lo, hi);
}

// The largest chord and the mean chord (mean of the upper ends less the mean of the lower ends)
// over the lines a .. b; the mean has no value when no line cuts the cap.
template <class Chord>
void chords(double a, double b, Chord chord, double* largest, double* mean) {
  double big = 0, sum_hi = 0, sum_lo = 0;
  int64_t n = 0;
  each_position(a, b, kStep, [&](double p) {
    double lo, hi;
    if (!chord(p, &lo, &hi)) return;
    big = std::max(big, hi - lo);
    sum_hi += hi;
    sum_lo += lo;
    ++n;
  });
  put(largest, big);
  put(mean, n ? (sum_hi - sum_lo) / double(n) : DBL_MAX);
}

}  // namespace

int fi_top_area_fit(const datamat* m, double cx, double cy, double range_x, double range_y, double depth,
                    const topAreaOut& out) {
  // Negated comparisons, so that a NaN argument is refused too.
  if (!(range_x > 0.1) || !(range_y > 0.1) || !(depth > 0)) return ERR_INVALID_PARAM;
  surfInfo f{};
  if (int err = fi_fit_poly_surf(m, nullptr, FIT_CYLINDER, &f, nullptr)) return err;
  const Quadric q{f.offset, f.x_coef, f.y_coef, f.xy_coef, f.x2_coef, f.y2_coef, double(f.center_x), double(f.center_y)};
  if (cx < 0 || cy < 0) {
    double radius = 0;
    if (int err = mt_find_center(m, &cx, &cy, &radius, CENTER_FILLED_CENTROID, 1)) return err;
  }
  // Setting both derivatives to zero gives the stationary point; a negative g with a positive det
  // makes it a maximum and forces l below zero as well. With g = l = -1, u = 2, h = t = 0 and w =
  // 100, det is 4, the top lies at offset (1, 0) with height 101, and the chord through it at
  // depth 4 is 4 long.
  const double det = 4 * q.g * q.l - q.h * q.h;
  if (!(q.g < 0) || !(det > 0)) return ERR_CANT_CALCULATE;
  const double X0 = (q.t * q.h - 2 * q.l * q.u) / det, Y0 = (q.u * q.h - 2 * q.g * q.t) / det;
  const double peak = q.at(X0, Y0), level = peak - depth;
  put(out.peak, peak);
  put(out.peak_x, q.cx + X0);
  put(out.peak_y, q.cy + Y0);
  chords(cx - range_x / 2, cx + range_x / 2,
         [&](double x, double* lo, double* hi) { return chord_y(q, x, level, false, lo, hi); }, out.size_y,
         out.mean_size_y);
  chords(cy - range_y / 2, cy + range_y / 2,
         [&](double y, double* lo, double* hi) { return chord_x(q, y, level, false, lo, hi); }, out.size_x,
         out.mean_size_x);
  if (out.area) {
    double area = 0, lo, hi;
    // Adds strips 0.01 wide from cx to the right, then from cx - 0.01 to the left so that no strip
    // counts twice. Both loops end because a positive det makes the discriminant fall with the
    // square of the distance.
    for (double x = cx; chord_y(q, x, level, true, &lo, &hi); x += 0.01) area += (hi - lo) * 0.01;
    for (double x = cx - 0.01; chord_y(q, x, level, true, &lo, &hi); x -= 0.01) area += (hi - lo) * 0.01;
    *out.area = area;
  }
  return NO_ERROR;
}

void mt_local_quadric_value(const datamat* m, double x, double y, QuadricCache* cache, int32_t* value) {
  *value = kNoData;
  const windowInfo& w = m->window;
  const double X = x + w.x, Y = y + w.y;
  // X = 10.2 gives xi = 11, so the first block covers columns 10 to 12.
  const int32_t xi = u_round_half_away<int32_t>(X + 0.5), yi = u_round_half_away<int32_t>(Y + 0.5);
  // The key names the pixel but neither the map nor the block size. A cache must therefore serve
  // one map, and the first block that succeeded is reused for later points with the same xi and
  // yi.
  const int32_t key = xi * 10000 + yi;
  int32_t bx = xi - 1, by = yi - 1, bw = 3, bh = 3;
  const surfInfo* fit = nullptr;
  surfInfo fresh{};
  for (int attempt = 0; attempt < 10 && !fit; ++attempt, --bx, --by, bw += 2, bh += 2) {
    const int32_t x0 = std::max<int32_t>(bx, w.x), y0 = std::max<int32_t>(by, w.y);
    const int32_t x1 = std::min<int32_t>(bx + bw, w.x + w.width), y1 = std::min<int32_t>(by + bh, w.y + w.height);
    // A point outside the window can start with an empty block; growing it may still reach the
    // window.
    if (x1 <= x0 || y1 <= y0) continue;
    const windowInfo block{int16_t(x0), int16_t(y0), int16_t(x1 - x0), int16_t(y1 - y0)};
    // A block that has grown to the whole window ends the search without a value.
    if (wn_compare(&block, &w) == WN_EQUAL) return;
    if (auto it = cache->fits.find(key); it != cache->fits.end()) {
      fit = &it->second;
    } else if (fi_fit_poly_surf(m, &block, FIT_CYLINDER, &fresh, nullptr) == 0 && fresh.npoints >= 8) {
      fit = &(cache->fits[key] = fresh);
    }
  }
  if (!fit) return;
  const double dx = X - fit->center_x, dy = Y - fit->center_y;
  const double v = fit->offset + fit->x_coef * dx + fit->y_coef * dy + fit->xy_coef * dx * dy + fit->x2_coef * dx * dx +
                   fit->y2_coef * dy * dy;
  // Keeps the result within 32 bits and below the no-data code; a larger value, or NaN, leaves the
  // point without data.
  if (std::fabs(v) < 2147483000.0) *value = u_round_half_away<int32_t>(v);
}

double mt_level_crossing(const datamat* m, double x, double y, int direction, double level, QuadricCache* cache) {
  const windowInfo& w = m->window;
  const double dx = direction == 0 ? kStep : direction == 2 ? -kStep : 0;
  const double dy = direction == 1 ? kStep : direction == 3 ? -kStep : 0;
  const double s = direction == 0 || direction == 1 ? 1 : -1;
  bool above = false;
  double p = 0, e = 0;
  for (int64_t i = 0;; ++i) {
    const double px = x + double(i) * dx, py = y + double(i) * dy;
    // Also ends a walk that never drops below the level.
    if (px < w.x - 20 || px > w.x + w.width + 20 || py < w.y - 20 || py > w.y + w.height + 20) return FLT_MAX;
    int32_t v;
    mt_local_quadric_value(m, px - w.x, py - w.y, cache, &v);
    if (!dm_valid(v)) continue;  // no surface here: neither above nor below the level
    const double pos = direction == 0 || direction == 2 ? px : py;
    if (v >= level) {
      above = true;
      p = pos;
      e = v;
      continue;
    }
    if (!above) return FLT_MAX;
    // The fraction lies between 0 and 1: e = 105, v = 95 and level 100 give 0.5, so from p = 12
    // the crossing is 12.05 walking to +x and 11.95 walking to -x.
    return p + s * kStep * (level - e) / (double(v) - e);
  }
}

int mt_top_area_edges(const datamat* m, double cx, double cy, double range_x, double range_y, double depth,
                      const topAreaOut& out) {
  QuadricCache cache;
  // Set before the checks, so a refused call leaves -1 here.
  put(out.peak_x, -1);
  put(out.peak_y, -1);
  if (!(range_x > 0.1) || !(range_y > 0.1) || !(depth > 0)) return ERR_INVALID_PARAM;
  if (cx < 0 || cy < 0) {
    sizeInfo size{};
    if (int err = mt_size_info(m, nullptr, &size)) return err;
    cx = size.centroid_x;
    cy = size.centroid_y;
  }
  peakvalInfo pv{};
  if (pv_peakval(m, &m->window, &pv)) return ERR_CANT_CALCULATE;
  put(out.peak, pv.peak);
  put(out.peak_x, pv.peak_x);
  put(out.peak_y, pv.peak_y);
  const double level = double(pv.peak) - depth;
  // These stay 0 unless the matching mean size is asked for, since the largest extents come out of
  // the same scans.
  put(out.size_x, 0);
  put(out.size_y, 0);
  auto found = [](double v) { return v < FLT_MAX; };
  if (out.mean_size_y) {
    double big = 0, sum_hi = 0, sum_lo = 0;
    int64_t n = 0;
    bool stopped = false;
    each_position(cx - range_x / 2, cx + range_x / 2, kStep, [&](double x) {
      if (stopped) return;
      const double hi = mt_level_crossing(m, x, cy, 1, level, &cache);
      const double lo = mt_level_crossing(m, x, cy, 3, level, &cache);
      // each_position has no early exit, so the flag turns the remaining lines into no-ops once a
      // walk to -y finds no crossing; a missing +y crossing alone drops just its own line.
      if (!found(lo)) stopped = true;
      if (!found(hi) || !found(lo)) return;
      big = std::max(big, std::fabs(hi - lo));
      sum_hi += hi;
      sum_lo += lo;
      ++n;
    });
    put(out.size_y, big);
    *out.mean_size_y = n ? (sum_hi - sum_lo) / double(n) : -1;
  }
  if (out.mean_size_x) {
    double big = 0, sum_hi = 0, sum_lo = 0;
    int64_t n = 0;
    each_position(cy - range_y / 2, cy + range_y / 2, kStep, [&](double y) {
      const double hi = mt_level_crossing(m, cx, y, 0, level, &cache);
      if (!found(hi)) return;
      const double lo = mt_level_crossing(m, cx, y, 2, level, &cache);
      if (!found(lo)) return;
      big = std::max(big, std::fabs(hi - lo));
      sum_hi += hi;
      sum_lo += lo;
      ++n;
    });
    put(out.size_x, big);
    *out.mean_size_x = n ? (sum_hi - sum_lo) / double(n) : -1;
  }
  if (out.area) {
    double area = 0;
    for (int side = 0; side < 2; ++side) {
      for (int64_t i = 0;; ++i) {
        // The left side starts one step away from cx, so the strip at cx counts once. A side ends
        // at its first strip without both crossings.
        const double x = side == 0 ? cx + double(i) * kStep : cx - double(i + 1) * kStep;
        const double hi = mt_level_crossing(m, x, cy, 1, level, &cache);
        const double lo = found(hi) ? mt_level_crossing(m, x, cy, 3, level, &cache) : FLT_MAX;
        if (!found(hi) || !found(lo) || !(hi > lo)) break;
        area += (hi - lo) * kStep;
      }
    }
    *out.area = area;
  }
  return NO_ERROR;
}
