/*
 * Computes height-difference maps, each entry point checking that the windows match before it
 * builds a Grid over both matrices. The slope maps write their interior directly and then clear
 * the borders. The two largest-difference maps fill the output with no data and share
 * max_difference, which merges a horizontal and a vertical pass in the output itself. Input and
 * output must be separate matrices, since neighbours are read after output points have been
 * written.
 */
#include "analysis/texture/maps/slope_maps.h"

#include <cmath>
#include <cstdlib>

#include "core/errors.h"
#include "core/map/matrix_fill.h"
#include "core/window.h"

namespace {

constexpr int64_t kSlopeMin = -67108864, kSlopeMax = 67108863;
constexpr int64_t kSlopeXyMin = -67108865, kSlopeXyMax = 67108862;
// The largest multiples that fit the factors used: 2 x 33554431 and 4 x 16777215 (0xFFFFFF).
constexpr int64_t kCentralMax = 67108862, kForwardMax = 67108860;

struct Grid {
  const int32_t* v;
  int32_t* o;
  int32_t w, h;
  int32_t in(int32_t r, int32_t c) const { return v[int64_t(r) * w + c]; }
  int32_t& out(int32_t r, int32_t c) const { return o[int64_t(r) * w + c]; }
};

Grid grid(const datamat* in, datamat* out) { return {in->matrix, out->matrix, in->window.width, in->window.height}; }

// Takes 64 bits so that the range is tested before the value is narrowed.
int32_t in_range(int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi ? int32_t(v) : kNoData; }

// A difference term between two points, or -1 when either is invalid or the term leaves 0..max.
int64_t abs_term(int32_t a, int32_t b, int64_t factor, int64_t max) {
  if (!dm_valid(a) || !dm_valid(b)) return -1;
  // Widened before subtracting, as the difference of two 32-bit heights can overflow 32 bits. A
  // real term is never negative, which leaves -1 free as the mark for none.
  int64_t t = factor * std::llabs(int64_t(a) - b);
  return t <= max ? t : -1;
}

void invalidate_col(const Grid& g, int32_t c) {
  for (int32_t r = 0; r < g.h; ++r) g.out(r, c) = kNoData;
}
void invalidate_row(const Grid& g, int32_t r) {
  for (int32_t c = 0; c < g.w; ++c) g.out(r, c) = kNoData;
}
void invalidate_corners(const Grid& g) {
  g.out(0, 0) = g.out(0, g.w - 1) = g.out(g.h - 1, 0) = g.out(g.h - 1, g.w - 1) = kNoData;
}

// The two passes of the largest-difference maps: horizontal terms first, then vertical terms
// where they are valid and larger. `reach` is how far the pair's second point lies (1 central
// from both sides, forward otherwise).
void max_difference(const Grid& g, bool central, int64_t factor, int64_t max) {
  // The central pair needs a point on both sides, so the first column gets no horizontal term and
  // the first row no vertical one.
  int32_t c0 = central ? 1 : 0, r0 = central ? 1 : 0;
  for (int32_t r = 0; r < g.h; ++r)
    for (int32_t c = c0; c + 1 < g.w; ++c) {
      int64_t t = central ? abs_term(g.in(r, c - 1), g.in(r, c + 1), factor, max)
                          : abs_term(g.in(r, c), g.in(r, c + 1), factor, max);
      g.out(r, c) = t < 0 ? kNoData : int32_t(t);
    }
  for (int32_t c = 0; c < g.w; ++c)
    for (int32_t r = r0; r + 1 < g.h; ++r) {
      int64_t t = central ? abs_term(g.in(r - 1, c), g.in(r + 1, c), factor, max)
                          : abs_term(g.in(r, c), g.in(r + 1, c), factor, max);
      int32_t& o = g.out(r, c);
      // Validity is tested first because no data is a large number that no term would exceed. The
      // output must therefore hold no data wherever the first pass did not write. A missing or too
      // large term leaves the other direction's result standing. Forward, point 10, right 13,
      // below 5: 12, then 20 replaces it.
      if (t >= 0 && (!dm_valid(o) || t > o)) o = int32_t(t);
    }
}

}  // namespace

int mt_slope_map(const datamat* in, datamat* out) {
  if (!same_window(in->window, out->window)) return ERR_IMPROPER_WINDOW;
  Grid g = grid(in, out);
  for (int32_t r = 1; r + 1 < g.h; ++r)
    for (int32_t c = 1; c + 1 < g.w; ++c) {
      // The point's own height is not consulted, so a hole with four valid neighbours still gets a
      // slope.
      int32_t l = g.in(r, c - 1), rt = g.in(r, c + 1), up = g.in(r - 1, c), dn = g.in(r + 1, c);
      if (!dm_valid(l) || !dm_valid(rt) || !dm_valid(up) || !dm_valid(dn)) {
        g.out(r, c) = kNoData;
        continue;
      }
      // Differences of 3 and 4 give 2 x 5 = 10, which is 4 x the slope because each spans two
      // pixels. The range is tested on the double, since converting one that does not fit an
      // int32_t is undefined.
      double dx = double(l) - rt, dy = double(up) - dn;
      double v = std::trunc(2.0 * std::sqrt(dx * dx + dy * dy) + 0.5);
      g.out(r, c) = v <= double(kSlopeMax) && v >= double(kSlopeMin) ? int32_t(v) : kNoData;
    }
  // With one or two rows the loop above writes nothing and these calls clear the whole map.
  if (g.h > 0) invalidate_row(g, 0), invalidate_row(g, g.h - 1);
  if (g.w > 0) invalidate_col(g, 0), invalidate_col(g, g.w - 1);
  return 0;
}

int mt_slope_x_map(const datamat* in, datamat* out) {
  if (!same_window(in->window, out->window)) return ERR_IMPROPER_WINDOW;
  Grid g = grid(in, out);
  for (int32_t r = 0; r < g.h; ++r)
    for (int32_t c = 1; c + 1 < g.w; ++c) {
      int32_t a = g.in(r, c + 1), b = g.in(r, c - 1);
      // The doubled difference is even, so the results that can pass run from -67108864 to
      // 67108862.
      g.out(r, c) = dm_valid(a) && dm_valid(b) ? in_range(2 * (int64_t(a) - b), kSlopeXyMin, kSlopeXyMax) : kNoData;
    }
  if (g.w > 0) invalidate_col(g, 0), invalidate_col(g, g.w - 1);
  return 0;
}

int mt_slope_y_map(const datamat* in, datamat* out) {
  if (!same_window(in->window, out->window)) return ERR_IMPROPER_WINDOW;
  Grid g = grid(in, out);
  for (int32_t c = 0; c < g.w; ++c)
    for (int32_t r = 1; r + 1 < g.h; ++r) {
      // Upper minus lower: heights that grow towards smaller rows give a positive slope.
      int32_t a = g.in(r - 1, c), b = g.in(r + 1, c);
      g.out(r, c) = dm_valid(a) && dm_valid(b) ? in_range(2 * (int64_t(a) - b), kSlopeXyMin, kSlopeXyMax) : kNoData;
    }
  if (g.h > 0) invalidate_row(g, 0), invalidate_row(g, g.h - 1);
  return 0;
}

int mt_max_central_difference_map(const datamat* in, datamat* out) {
  if (!same_window(in->window, out->window)) return ERR_IMPROPER_WINDOW;
  Grid g = grid(in, out);
  mt_fill(out, kNoData);
  max_difference(g, true, 2, kCentralMax);
  if (g.w > 0 && g.h > 0) invalidate_corners(g);
  return 0;
}

int mt_max_forward_difference_map(const datamat* in, datamat* out) {
  if (!same_window(in->window, out->window)) return ERR_IMPROPER_WINDOW;
  Grid g = grid(in, out);
  mt_fill(out, kNoData);
  max_difference(g, false, 4, kForwardMax);
  // The first point may have received a forward difference and is cleared all the same. The last
  // point has no forward neighbour and keeps the fill.
  if (g.w > 0 && g.h > 0) g.out(0, 0) = kNoData;
  return 0;
}

int mt_max_neighbour_slope(const datamat* in, datamat* out) {
  if (!same_window(in->window, out->window)) return ERR_IMPROPER_WINDOW;
  const Grid g = grid(in, out);
  mt_fill(out, kNoData);
  for (int32_t r = 0; r + 1 < g.h; ++r)
    for (int32_t c = 0; c + 1 < g.w; ++c) {
      // The limit applies before the factor 4, so the largest result is 67108860, as in the
      // forward map; here, though, one missing term invalidates the point.
      const int64_t a = abs_term(g.in(r, c), g.in(r, c + 1), 1, 0xFFFFFF);
      const int64_t b = abs_term(g.in(r, c), g.in(r + 1, c), 1, 0xFFFFFF);
      if (a >= 0 && b >= 0) g.out(r, c) = int32_t(4 * std::max(a, b));
    }
  if (g.w > 0 && g.h > 0) g.out(0, 0) = kNoData;
  return 0;
}
