/*
 * Locates the circular edge of a bright field and measures the direction and density of fringes in
 * a map. The circle comes from edge points found along rays from the window centre, fitted once,
 * then fitted again without the points whose distance from the first centre is unusual. The fringe
 * direction is taken from the strongest peak of a power spectrum; the count then rotates the map
 * by that angle, averages its columns into one profile and counts the humps. The angle therefore
 * has to be known before the count.
 */
#include "analysis/texture/frames/field_circle.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "analysis/texture/statistics/areal_statistics.h"
#include "analysis/texture/statistics/histogram.h"
#include "analysis/texture/profiles/profile_extraction.h"
#include "analysis/texture/filters/profile_filters.h"
#include "analysis/texture/frames/spatial_carrier.h"
#include "core/errors.h"
#include "core/record_owner.h"
#include "core/numeric/fft.h"
#include "core/map/map_statistics.h"
#include "core/map/matrix_rotate.h"
#include "core/record_alloc.h"
#include "core/fit/savitzky_golay.h"
#include "core/result_records.h"
#include "analysis/kernels/circle_fit.h"

namespace {

int sign_of(int32_t a, int32_t b) {  // direction from a to b; 0 when equal or either is missing
  if (a >= kNoDataMin || b >= kNoDataMin || a == b) return 0;
  return b > a ? 1 : -1;
}

}  // namespace

// Finds the outermost rise of at least threshold between neighbouring samples of the smoothed
// profile from (x1, y1) to (x2, y2). A line without such a rise is no error: the result is 0 and x
// and y stay HUGE_VAL, which callers must test. work is resized here and can be reused from call
// to call.
int efi_line_edge_point(const datamat* m, int x1, int y1, int x2, int y2, slice* work, double width, double* x,
                        double* y, float threshold) {
  *x = *y = HUGE_VAL;
  const int n = int(std::sqrt(double(x2 - x1) * (x2 - x1) + double(y2 - y1) * (y2 - y1))) + 1;
  if (int err = dm_resize_slice(work, n, 1)) return err;
  int first = -1, last = -1;
  mt_wide_line_slice(m, x1, y1, x2, y2, width, work, &first, &last);
  flt_pnt2_ary curve;
  dm_init_flt_pnt2_ary(&curve);
  curve.count = n;
  int err = dm_alloc_flt_pnt2_ary(&curve);
  if (!err) {
    sm_convert_slice(work, &curve);
    err = sm_savgol_filter(&curve, 5, 1);
  }
  // The scan runs from the far end inward, so the first hit is the edge farthest from the start.
  // The point reported lies two samples before the upper one of the pair, held at sample 0 near
  // the start.
  if (!err)
    for (int k = curve.count - 1; k >= 1; --k) {
      const float a = curve.items[k - 1].y, b = curve.items[k].y;
      if (a < kNoFloat && b < kNoFloat && b - a >= threshold) {
        const slice_pt& p = work->items[std::max(k - 2, 0)];
        *x = p.x;
        *y = p.y;
        break;
      }
    }
  dm_free_flt_pnt2_ary(&curve);
  return err;
}

int efi_find_field_circle(const datamat* m, double first, double last, double step, double width, double* cx,
                          double* cy, double* radius) {
  *cx = *cy = *radius = HUGE_VAL;
  // One quadrant of angles is enough because each is mirrored into all four. The negated condition
  // also rejects NaN, and step > 0 lets the angle loop end.
  if (!m || !(first >= 0 && first <= std::numbers::pi / 2 && first < last && last <= std::numbers::pi / 2 && step > 0))
    return ERR_BAD_PARAM;
  peakvalInfo pv{};
  if (int err = pv_peakval(m, &m->window, &pv)) return err;
  // The angles come from repeated addition; the list is sized by counting them the same way.
  std::vector<double> angles;
  for (double a = first; a <= last; a += step) angles.push_back(a);
  SliceOwner points, work;
  points.a.count = int32_t(angles.size() * 4);
  if (int err = dm_alloc_slice(&points.a)) return err;
  int found = 0;
  const int hw = m->window.width / 2, hh = m->window.height / 2;
  const int ox = m->window.x + hw, oy = m->window.y + hh;
  for (double a : angles) {
    const double t = std::tan(a);
    // The ray is cut at the window's half extents: with hw = 100, hh = 50 and 45 degrees, ey would
    // pass 50, so the end becomes (50, 50).
    int ex = hw, ey = int(hw * t);
    if (ey > hh) ex = int(hh / t), ey = hh;
    const int signs[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    for (const auto& s : signs) {
      double px = 0, py = 0;
      if (int err = efi_line_edge_point(m, ox, oy, ox + s[0] * ex, oy + s[1] * ey, &work.a, width, &px, &py, 0.25f))
        return err;
      if (px != HUGE_VAL) points.a.items[found++] = {int32_t(px), int32_t(py), 0};
    }
  }
  // Rays without an edge left no entry, so the count shrinks from four per angle to the points
  // really stored.
  points.a.count = found;
  double x = 0, y = 0, r = 0;
  if (int err = u_fit_circle_slice(&points.a, &x, &y, &r)) return err;
  *cx = x, *cy = y, *radius = r;
  // The first circle is already in the outputs. Every exit from here on returns 0, and only a
  // successful second fit replaces that circle.
  std::vector<double> d(found);
  for (int i = 0; i < found; ++i) d[i] = std::hypot(points.a.items[i].x - x, points.a.items[i].y - y);
  if (found == 0) return 0;
  const double lo = *std::min_element(d.begin(), d.end()), hi = *std::max_element(d.begin(), d.end());
  // Bins are about two pixels wide: distances spread over 9 pixels give 5 bins of 1.8. A spread
  // below 3 pixels gives fewer than two bins, and the first fit stands.
  const int bins = int(hi - lo + 1) / 2;
  if (bins < 2) return 0;
  std::vector<int32_t> counts(bins);
  int32_t largest = 0;
  if (hi_histo_doubles(d.data(), found, counts.data(), bins, lo, hi, &largest)) return 0;
  const int v = int(std::max_element(counts.begin(), counts.end()) - counts.begin());
  const double w = (hi - lo) / bins, edge = lo + v * w;
  // Keeps the fullest bin and its existing neighbours. With lo = 95, w = 1.8 and v = 2, edge is
  // 98.6 and distances from 96.8 to 102.2 stay.
  const double keep_lo = v == 0 ? edge : edge - w, keep_hi = v == bins - 1 ? edge + w : edge + 2 * w;
  SliceOwner kept;
  kept.a.count = found;
  if (dm_alloc_slice(&kept.a)) return 0;
  int n = 0;
  for (int i = 0; i < found; ++i)
    if (d[i] >= keep_lo && d[i] <= keep_hi) kept.a.items[n++] = points.a.items[i];
  kept.a.count = n;
  if (!u_fit_circle_slice(&kept.a, &x, &y, &r)) *cx = x, *cy = y, *radius = r;
  return 0;
}

// Writes angle, in radians, only when a spectral peak is found. Only valid values above twice the
// mean take part; the rest enter the transform as zero.
int efi_fringe_angle(const datamat* m, double* angle) {
  double mean = 0;
  if (int err = mt_mean(m, nullptr, &mean)) return err;
  const double threshold = 2 * mean;
  const int W = m->window.width, H = m->window.height;
  int r0 = -1, r1 = -1, c0 = W, c1 = -1;
  for (int r = 0; r < H; ++r)
    for (int c = 0; c < W; ++c) {
      const int32_t v = m->matrix[size_t(r) * W + c];
      if (v >= kNoDataMin || v <= threshold) continue;
      if (r0 < 0) r0 = r;
      r1 = r;
      c0 = std::min(c0, c), c1 = std::max(c1, c);
    }
  if (r0 < 0) return ERR_ALL_BAD_DATA;
  // The box around the bright points is padded to a square so that rows and columns of the
  // spectrum have the same frequency step, and the peak's row and column give a direction
  // directly.
  const int bh = r1 - r0 + 1, bw = c1 - c0 + 1, side = std::max(bh, bw);
  floatmat re, im;
  dm_init_float(&re);
  dm_init_float(&im);
  re.window = im.window = windowInfo{0, 0, int16_t(side), int16_t(side)};
  int err = dm_alloc_float_zero(&re);
  if (!err) err = dm_alloc_float_zero(&im);
  if (!err) {
    const bool wide = bw >= bh;
    for (int k = 0; k < bh; ++k) {
      // A wide box is centred vertically: 300 by 100 points start at row 100 of 300. Placement
      // changes only the phase of the transform, not its power.
      const int row = wide ? (side - bh) / 2 + k : k;
      const int cols = wide ? side : bw;
      for (int j = 0; j < cols && c0 + j < W; ++j) {
        const int32_t v = m->matrix[size_t(r0 + k) * W + c0 + j];
        if (v < kNoDataMin && v > threshold) re.matrix[size_t(row) * side + j] = float(v) * 128;
      }
    }
    err = u_fft_any(&re, &im, 0, 2, 0);
  }
  if (!err) {
    floatmat half;
    dm_init_float(&half);
    err = efi_half_power(&re, &im, &half);
    if (!err) {
      int c = 0, r = 0;
      float top = 0;
      efi_peak_excluding_dc(&half, 10, &c, &r, &top);
      if (c < 0) {
        err = ERR_CANT_CALCULATE;
      } else {
        *angle = std::atan2(double(r), double(c));
        if (c > side / 2) *angle = -*angle;
      }
    }
    dm_free_float(&half);
  }
  dm_free_float(&re);
  dm_free_float(&im);
  return err;
}

int efi_fringe_count(const datamat* m, double angle, int32_t* count, double* per_pixel) {
  const int W = m->window.width, H = m->window.height;
  // The square's side is the map's diagonal, leaving room for any rotation: a 300 by 400 map gives
  // n = 500, starting 100 columns left of and 50 rows above the map's window.
  const int n = std::abs(int(std::hypot(W, H)));
  datamat work;
  dm_init_data(&work);
  work.window = windowInfo{int16_t(m->window.x - (n - W) / 2), int16_t(m->window.y - (n - H) / 2), int16_t(n),
                           int16_t(n)};
  if (int err = dm_alloc_data(&work)) return err;
  const double cx = m->window.x + (W - 1) / 2.0, cy = m->window.y + (H - 1) / 2.0;
  int err = mt_rotate(m, &work, cx, cy, angle * 57.2957795131);
  SliceOwner profile;
  if (!err) {
    profile.a.count = n;
    err = dm_alloc_slice(&profile.a);
  }
  if (!err) {
    for (int k = 0; k < n; ++k) {
      double sum = 0;
      int c = 0;
      for (int r = 0; r < n; ++r) {
        const int32_t v = work.matrix[size_t(r) * n + k];
        if (v < kNoDataMin && v > 0) sum += v, ++c;
      }
      // A column without positive valid values becomes 0 rather than no data, so the profile going
      // into the filter has no gaps.
      profile.a.items[k] = {k, 0, c ? int32_t(sum / c) : 0};
    }
    err = sm_filter_average(&profile.a, 3, 0);
  }
  dm_free_data(&work);
  if (err) return err;
  const slice_pt* p = profile.a.items;
  // Fringes: two rises, then two falls, make one.
  int32_t fringes = 0;
  int rises = 0, falls = 0;
  // Level steps are ignored, and a fall before the second rise starts over. So 1 3 5 5 4 2 counts
  // as one fringe, while the 1 3 2 of a small ripple counts as none.
  for (int k = 0; k + 1 < n; ++k) {
    const int s = sign_of(p[k].z, p[k + 1].z);
    if (s > 0 && rises < 2) ++rises;
    if (s < 0) {
      if (rises < 2) {
        rises = 0;
      } else if (++falls == 2) {
        ++fringes;
        rises = falls = 0;
      }
    }
  }
  *count = fringes;
  // The span: from before the first rising pair to after the last falling pair, then each end
  // found again from the middle with the same rule.
  int g = -1, h = -1;
  // g is the first sample of the first rising pair. h lies two samples past the last falling pair
  // and may exceed n - 1; both serve only to find the middle.
  for (int k = 1; k + 1 < n && g < 0; ++k)
    if (sign_of(p[k - 1].z, p[k].z) > 0 && sign_of(p[k].z, p[k + 1].z) > 0) g = k + 1 - 2;
  for (int k = n - 2; k >= 1 && h < 0; --k)
    if (sign_of(p[k - 1].z, p[k].z) < 0 && sign_of(p[k].z, p[k + 1].z) < 0) h = k + 1 + 2;
  // On this failure, and the one further down, count has already been written but per_pixel has
  // not.
  if (g < 0 || h < 0) return ERR_CANT_CALCULATE;
  const int mid = g + (h - g) / 2;
  int start = -1, end = -1;
  rises = falls = 0;
  for (int k = mid; k >= 1; --k) {
    const int s = sign_of(p[k].z, p[k - 1].z);
    // Walking outward, each completed pair of rises overwrites start, so it ends at the inner foot
    // of the outermost fringe reached; end mirrors this on the other side.
    if (s > 0 && rises < 2 && ++rises == 2) start = k + 2 - 1;
    if (s < 0) {
      if (rises < 2) rises = 0;
      else if (++falls == 2) rises = falls = 0;
    }
  }
  rises = falls = 0;
  for (int k = mid; k + 1 < n; ++k) {
    const int s = sign_of(p[k].z, p[k + 1].z);
    if (s > 0 && rises < 2 && ++rises == 2) end = k + 1 - 2;
    if (s < 0) {
      if (rises < 2) rises = 0;
      else if (++falls == 2) rises = falls = 0;
    }
  }
  // The two outermost fringes lie outside start to end, hence the count less 2: 12 fringes with
  // start = 40 and end = 239 give 10 / 200 = 0.05 per pixel.
  if (start < 0 || end < 0 || end - start + 1 == 0) return ERR_CANT_CALCULATE;
  *per_pixel = double(fringes - 2) / (end - start + 1);
  return 0;
}

int efi_fringe_angle_count(const datamat* m, double* angle, int32_t* count, double* per_pixel) {
  if (int err = efi_fringe_angle(m, angle)) return err;
  return efi_fringe_count(m, *angle, count, per_pixel);
}
