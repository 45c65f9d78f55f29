#include "core/fit/mode_plane.h"

#include <cmath>

#include "core/errors.h"
#include "core/fit/curve_peaks.h"
#include "core/fit/savitzky_golay.h"
#include "core/fit/surface_remove.h"
#include "core/map/map_statistics.h"
#include "core/map/matrix_arith.h"
#include "core/map/matrix_clip.h"
#include "core/map/matrix_copy.h"
#include "core/numeric/numeric_util.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/window.h"

namespace {

// Bins and slope-filter width of the mode band.
constexpr int32_t kBandBins = 300;
constexpr int32_t kBandWidth = 19;




int filtered(const datamat* src, datamat* dst, int kind, int direction, int m) {
  switch (direction) {
    case 0: return mt_copy(src, dst);
    case 1: return mt_savgol_rows(src, dst, m, kind);
    case 2: return mt_savgol_cols(src, dst, m, kind);
    case 3: return mt_savgol_gradient(src, dst, m, kind);
    default: return ERR_PARAM_OUT_OF_RANGE;
  }
}

// The histogram of a map's values over [min - margin, max + margin] in `bins` bins, where the
// margin keeps the occupied bins clear of the ends the slope filter of `width` cannot reach.
struct Histogram {
  CurveOwner curve, slope;
  int32_t start = 0, end = 0;
  double spacing = 0;
};

// The values are whole numbers: on bins finer than half a unit the histogram of a map of little
// spread (a low-noise plane's slopes) is a comb of teeth with empty bins between them, where the
// slope filter finds its crossing (the mode band then fails), or of a single level with no range
// at all (its mode read as 0). With `unit_bins` such a range grows to one unit a bin about the
// values, which keeps them clear of the ends; a histogram of wider spread is left as it is.
int histogram_of(const datamat* m, int32_t bins, int32_t width, bool unit_bins, Histogram* h) {
  int32_t lo, hi;
  if (int err = mt_min_max(m, &lo, &hi)) return err;
  const float span = float(int64_t(hi) - lo);
  const int32_t margin = int32_t(float(width - 1) * (span / float(bins - 2 * width + 1)) + 0.5f);
  h->start = lo - margin;
  h->end = hi + margin;
  h->spacing = double(int64_t(h->end) - h->start) / double(bins - 1);
  if (unit_bins && h->spacing < 0.5) {
    h->start = int32_t(lo - (int64_t(bins - 1) - (int64_t(hi) - lo)) / 2);
    h->end = h->start + (bins - 1);
    h->spacing = 1;
  }
  return hi_histo_linear(m, bins, h->start, h->spacing, &h->curve.a);
}

int band_of(const Histogram& h, double factor, int32_t* low, int32_t* high) {
  int32_t peak, cross, a, b;
  float level, refined;
  sm_profile_find_peak(&h.curve.a, &h.slope.a, kBandWidth, h.start, h.end, &peak, &cross, &level, &refined);
  if (int err = sm_peak_extent(&h.curve.a, cross, factor, &a, &b)) return err;
  *low = u_round_half_away<int32_t>(a * h.spacing + h.start);
  *high = u_round_half_away<int32_t>(b * h.spacing + h.start);
  return 0;
}

int band_histogram(const datamat* src, datamat* dst, int kind, int direction, int m, bool unit_bins, Histogram* h) {
  if (!src || !dst) return ERR_INVALID_PARAM;
  if (wn_compare(&src->window, &dst->window) != WN_EQUAL) return ERR_IMPROPER_WINDOW;
  if (int err = filtered(src, dst, kind, direction, m)) return err;
  if (int err = histogram_of(dst, kBandBins, kBandWidth, unit_bins, h)) return err;
  return sm_profile_smooth(&h->curve.a, &h->slope.a, kBandWidth);
}

// The refined mode of a slope map; `smooth_err` receives the slope filter's error, on which the
// mode stays 0.
int slope_mode(const datamat* slopes, int32_t bins, int32_t width, double* mode, int* smooth_err) {
  *mode = 0;
  *smooth_err = 0;
  Histogram h;
  if (int err = histogram_of(slopes, bins, width, true, &h)) return err;
  if ((*smooth_err = sm_profile_smooth(&h.curve.a, &h.slope.a, width))) return 0;
  int32_t peak, cross;
  float level, refined;
  sm_profile_find_peak(&h.curve.a, &h.slope.a, width, h.start, h.end, &peak, &cross, &level, &refined);
  *mode = refined;
  return 0;
}

}  // namespace

int hi_histo_linear(const datamat* m, int32_t n, int32_t start, double spacing, flt_pnt2_ary* curve) {
  curve->count = n;
  if (int err = dm_alloc_flt_pnt2_ary(curve)) {
    dm_free_flt_pnt2_ary(curve);
    return err;
  }
  flt_pnt2* y = curve->items;
  for (int32_t i = 0; i < n; ++i) y[i] = {float(i), 0.0f};
  if (spacing == 0 || !m || !m->matrix) return 0;
  const int64_t count = int64_t(m->window.width) * m->window.height;
  for (int64_t i = 0; i < count; ++i) {
    const int32_t v = m->matrix[i];
    if (v >= kNoDataMin) continue;
    const float d = float(double(int64_t(v) - start) / spacing);
    if (!(d >= 0 && d < float(n))) continue;  // callers' margins keep values inside
    const int32_t e = int32_t(d);
    const float phi = d - float(e);
    y[e].y += 1.0f - phi;
    if (e + 1 != n) y[e + 1].y += phi;
  }
  return 0;
}

int mt_mode_band(const datamat* src, datamat* dst, int kind, int direction, int m, double factor,
                 int32_t* low, int32_t* high) {
  *low = *high = 0;
  Histogram h;
  if (int err = band_histogram(src, dst, kind, direction, m, false, &h)) return err;
  return band_of(h, factor, low, high);
}

int mt_mode_height_band(const datamat* src, datamat* dst, double factor, int32_t* low, int32_t* high) {
  return mt_mode_band(src, dst, 0, 0, 1, factor, low, high);
}

namespace {
// The mode band of the plane's slope maps, on bins of at least one unit.
int slope_band(const datamat* src, datamat* dst, int direction, int32_t* low, int32_t* high) {
  Histogram h;
  if (int err = band_histogram(src, dst, 1, direction, 3, true, &h)) return err;
  return band_of(h, 2.0, low, high);
}
}  // namespace

int mt_derivative_band(const datamat* src, datamat* dst, int order, int method, int kernel, double factor,
                       int32_t* low, int32_t* high) {
  if (method < 0 || method > 3) {
    *low = *high = 0;
    return ERR_PARAM_OUT_OF_RANGE;
  }
  return mt_mode_band(src, dst, order, method, kernel, factor, low, high);
}

int mt_mode_band_select(const datamat* src, datamat* dst, int kind, int direction, int m, int32_t side,
                        double suppression, double extent, int32_t* low, int32_t* high) {
  Histogram h;
  if (int err = band_histogram(src, dst, kind, direction, m, false, &h)) return err;
  if (int err = sm_suppress_peak(&h.slope.a, kBandWidth, side, suppression)) return err;
  return band_of(h, extent, low, high);
}

int fi_plane_by_mode(const datamat* m, const windowInfo* w, surfInfo* plane, int32_t bins) {
  *plane = surfInfo{};
  plane->type = FIT_PLANE;
  if (!m) return ERR_INVALID_PARAM;
  if (!w) w = &m->window;
  if (!wn_inside(w, &m->window)) return ERR_IMPROPER_WINDOW;
  wn_center(w, &plane->center_x, &plane->center_y);
  if (int err = mt_count_valid(m, w, &plane->npoints)) return err;
  DataOwner copy(*w), qx(*w), qy(*w);
  if (int err = dm_alloc_data(&copy.m)) return err;
  if (int err = mt_copy_window(m, w, &copy.m, w)) return err;
  if (int err = dm_alloc_data(&qx.m)) return err;
  if (int err = dm_alloc_data(&qy.m)) return err;
  datamat* slopes[2] = {&qx.m, &qy.m};
  for (int axis = 0; axis < 2; ++axis) {
    int32_t lo, hi;
    if (int err = slope_band(&copy.m, slopes[axis], 1 + axis, &lo, &hi)) return err;
    if (int err = mt_clip_below(slopes[axis], w, lo)) return err;
    if (int err = mt_clip_above(slopes[axis], w, hi)) return err;
  }
  const int32_t width = (bins / 4 | 1) > 5 ? (bins / 4 | 1) : 5;
  if (bins - 2 * width + 1 < 1) return ERR_PARAM_OUT_OF_RANGE;
  double sx, sy;
  int smooth_err;
  if (int err = slope_mode(&qx.m, bins, width, &sx, &smooth_err)) return err;
  if (int err = slope_mode(&qy.m, bins, width, &sy, &smooth_err)) return err;
  if (smooth_err) return smooth_err;
  plane->type = FIT_PLANE;
  plane->offset = 0;
  plane->x_coef = sx;
  plane->y_coef = sy;
  if (int err = mt_subtract_fit(&copy.m, w, plane, INT32_MIN, INT32_MAX)) return err;
  double rms;
  if (int err = fi_fit_poly_surf(&copy.m, w, FIT_PISTON, plane, &rms)) return err;
  plane->type = FIT_PLANE;
  plane->x_coef = sx;
  plane->y_coef = sy;
  return 0;
}
