/*
 * Fits a tilted cone to the valid points of a height map, and subtracts a cone from a map or
 * writes it there. fi_cone estimates apex and slope, gathers the points into the process-wide
 * g_cone, then has a least-squares minimizer call the residual functions: a simple vertical one
 * for the coarse passes, and one measured along the tilted axis for the last. Those functions read
 * points and slope setting from g_cone, so it must be filled before the minimizer runs.
 * cone_remove needs only the finished cone record and gets its heights from cone_height.
 */
#include "analysis/texture/fits/cone_fit.h"

#include <cmath>

#include "analysis/texture/statistics/level_features.h"
#include "analysis/kernels/lm_minimize.h"
#include "analysis/kernels/map_curve_ops.h"
#include "analysis/kernels/point_circles.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "analysis/texture/profiles/profile_extraction.h"
#include "analysis/texture/fits/profile_fit.h"
#include "core/map/data_window.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/profile/profile_range.h"
#include "core/record_alloc.h"
#include "core/result_records.h"
#include "core/window.h"

namespace {

struct ConePoint {
  double x, y, z;
};

// The point set shared with the residual functions.
struct ConeSet {
  ConePoint* pts = nullptr;
  int32_t count = 0;
  int32_t stride = 1;
  double fixed_slope = 0;
  bool slope_fixed = false;
  bool aborted = false;
};
ConeSet g_cone;

bool poll_abort(int* flag) {
  if (tb_check_abort(nullptr)) {
    // Both signals are needed: the negative flag tells the minimizer to stop, and the stored one
    // lets fi_cone tell an abort from a normal return.
    g_cone.aborted = true;
    *flag = -1;
    return true;
  }
  return false;
}

// With a fixed slope the minimizer is given five parameters, so x[5] is not among its variables.
double slope_of(const float* x) { return g_cone.slope_fixed ? g_cone.fixed_slope : x[5]; }

void cone_residual_vertical(int m, int, const float* x, float* f, int* flag) {
  if (poll_abort(flag)) return;
  const double tx = std::tan(x[3]), ty = std::tan(x[4]), s = slope_of(x);
  for (int i = 0; i < m; ++i) {
    // The caller passes m = k / G with stride G, which keeps the last index, (m - 1) * G, below k.
    const ConePoint& p = g_cone.pts[size_t(i) * g_cone.stride];
    const double dx = p.x - x[0], dy = p.y - x[1];
    // Treats the tilt as a plane added to an upright cone, which is exact only at zero tilt.
    // Upright with s = 0.5, offsets 3 and 4 give a height of 2.5 above the apex.
    f[i] = float(p.z - x[2] - (dx * tx + s * std::sqrt(dx * dx + dy * dy) + dy * ty));
  }
}

void cone_residual_axial(int m, int, const float* x, float* f, int* flag) {
  if (poll_abort(flag)) return;
  const double tx = std::tan(x[3]), ty = std::tan(x[4]), s = slope_of(x);
  const double N = std::sqrt(1 + tx * tx + ty * ty);
  for (int i = 0; i < m; ++i) {
    const ConePoint& p = g_cone.pts[i];
    const double dx = p.x - x[0], dy = p.y - x[1], dz = p.z - x[2];
    // Projects the offset from the apex onto the unit axis (-tx, -ty, 1) / N.
    const double t = (dz - dx * tx - dy * ty) / N;
    // Pythagoras gives the distance from the axis; the clamp catches a slightly negative
    // difference from rounding near it. Upright with s = 1, offsets 3, 4 and 6 give t = 6, rho = 5
    // and a residual of 1.
    const double rho = std::sqrt(std::fmax(dx * dx + dy * dy + dz * dz - t * t, 0.0));
    f[i] = float(t - s * rho);
  }
}

void release_points() {
  dm_free(g_cone.pts);
  // Cleared so that a later release cannot free the same block twice.
  g_cone.pts = nullptr;
  g_cone.count = 0;
}

int32_t count_valid(const datamat* m, const windowInfo& w) {
  int32_t n = 0;
  for (int r = 0; r < w.height; ++r) {
    // Window positions are absolute, so the map's origin is subtracted: a map at x = 100 and a
    // window at x = 130 start at column 30. This holds only for a window inside the map's.
    const int32_t* row = m->matrix + size_t(w.y - m->window.y + r) * m->window.width + (w.x - m->window.x);
    for (int c = 0; c < w.width; ++c) n += dm_valid(row[c]);
  }
  return n;
}

// The radial mean profile about the apex estimate and the line fitted to it over the point index.
int profile_line(const datamat* m, const windowInfo& box, double xc, double yc, double* offset, double* slope) {
  slice prof;
  dm_init_slice(&prof);
  // Twice the diagonal of the box: 300 by 400 gives 1000 points.
  prof.count = int32_t(2 * std::sqrt(double(box.width) * box.width + double(box.height) * box.height));
  if (int err = dm_alloc_slice(&prof)) return err;
  sm_radial_mean_profile(m, int(xc + 0.5), int(yc + 0.5), &prof, 100);
  int32_t first, last;
  // Takes five points off each end before the line is fitted; a short profile keeps all of its
  // points.
  if (sm_slice_valid_range(&prof, &first, &last) == 0 && last - first > 40)
    for (int k = 0; k < 5; ++k) prof.items[first + k].z = prof.items[last - k].z = kNoData;
  curvInfo fit{};
  sm_fit_poly(1, &prof, &fit);
  *offset = fit.offset;
  *slope = fit.x_coef;
  dm_free_slice(&prof);
  return 0;
}

}  // namespace

int fi_cone_apex(const datamat* m, const windowInfo* w, double* x, double* y) {
  windowInfo hole;
  double hx, hy;
  int err = fid_find_region(m, w, 0, 1, 0, 0, 10, 0x7FFFFFFF, &hole, &hx, &hy);
  if (err == 0) {
    double r;
    if ((err = mt_max_inscribed_circle(m, w, &hx, &hy, &r))) return err;
    *x = hx;
    *y = hy;
    return 0;
  }
  // This one code means no hole was found, and the search goes on with the extremes; other errors
  // go back to the caller.
  if (err != ERR_NOT_ENOUGH_DATA) return err;
  peakvalInfo pv;
  if ((err = pv_peakval(m, w, &pv))) return err;
  const windowInfo& a = w ? *w : m->window;
  const double cx = a.x + a.width / 2, cy = a.y + a.height / 2;
  const double dp = std::hypot(pv.peak_x - cx, pv.peak_y - cy), dv = std::hypot(pv.valley_x - cx, pv.valley_y - cy);
  // With the centre at (50, 50), a peak at (52, 50) beats a valley at (90, 50). A tie goes to the
  // valley.
  if (dp < dv) {
    *x = pv.peak_x;
    *y = pv.peak_y;
  } else {
    *x = pv.valley_x;
    *y = pv.valley_y;
  }
  return 0;
}

int fi_cone(const datamat* m, const windowInfo* w, double pixel, double scale, float cone[6], uint8_t fixed_angle) {
  g_cone.aborted = false;
  if (!w) w = &m->window;
  if (!wn_inside(w, &m->window)) return ERR_IMPROPER_WINDOW;
  windowInfo box;
  if (int err = mt_find_data_window(m, w, &box)) return err;
  double xc, yc;
  if (int err = fi_cone_apex(m, &box, &xc, &yc)) return err;
  double line_offset, line_slope;
  if (int err = profile_line(m, box, xc, yc, &line_offset, &line_slope)) return err;
  const int32_t k = count_valid(m, *w);
  if (k < 1000) return ERR_CANT_CALCULATE;
  release_points();
  g_cone.pts = static_cast<ConePoint*>(dm_alloc(size_t(k) * sizeof(ConePoint)));
  if (!g_cone.pts) return ERR_NO_MEM;
  int32_t n = 0;
  for (int r = 0; r < w->height; ++r) {
    const int32_t* row = m->matrix + size_t(w->y - m->window.y + r) * m->window.width + (w->x - m->window.x);
    for (int c = 0; c < w->width; ++c)
      if (dm_valid(row[c])) g_cone.pts[n++] = {(w->x + c) * pixel, (w->y + r) * pixel, row[c] * scale};
  }
  g_cone.count = k;
  // Start values; the slope is the tangent of the angle, or from the radial profile.
  const float start[3] = {float(xc * pixel), float(yc * pixel), float(line_offset * scale)};
  float x[6] = {start[0], start[1], start[2], 0, 0, 0};
  const bool no_angle = std::isinf(cone[5]) && cone[5] > 0;
  // The profile's slope is in counts per point, so it is converted to a ratio of lengths: 50
  // counts at scale 0.001 and pixel 0.5 give 0.1.
  const double s0 = fixed_angle || !no_angle ? std::tan(double(cone[5])) : line_slope * scale / pixel;
  g_cone.slope_fixed = fixed_angle != 0;
  g_cone.fixed_slope = s0;
  x[5] = float(s0);
  const int np = fixed_angle ? 5 : 6;
  int err = 0;
  // For k = 60000 the first pass takes every 5th point; below 30000 points G starts at 1.
  int G = std::max(k / 10000 - 1, 1);
  while (G >= 1) {
    g_cone.stride = G;
    int nfev = 0;
    lmdif1_f(cone_residual_vertical, k / G, np, x, 3e-4f, &nfev);
    if (g_cone.aborted) {
      err = ERR_TIDEBASE_ABORTED;
      break;
    }
    // A pass that needed few evaluations skips one halving. Requiring G >= 4 means G is still at
    // least 1 after both divisions, so the pass over every point is not skipped: 5 goes to 2, then
    // 1.
    if (nfev <= 20 && G >= 4) G /= 2;
    G /= 2;
  }
  if (!err) {
    // Position and tilt go back to their start values; only the slope in x[5] carries over from
    // the coarse passes.
    x[0] = start[0];
    x[1] = start[1];
    x[2] = start[2];
    x[3] = x[4] = 0;
    g_cone.stride = 1;
    lmdif1_f(cone_residual_axial, k, np, x, 1e-7f, nullptr);
    if (g_cone.aborted) err = ERR_TIDEBASE_ABORTED;
  }
  for (int i = 0; i < 5; ++i) cone[i] = x[i];
  // The fit works with the tangent of the slope angle, while the record holds the angle itself.
  cone[5] = float(std::atan(fixed_angle ? g_cone.fixed_slope : double(x[5])));
  release_points();
  return err;
}

double cone_height(double a, double b, double A, double B, double s) {
  static int reported = 0;  // diagnostics of a negative discriminant, process-wide
  const double s2 = s * s, l = A * a + B * b;
  // On the cone, the axial coordinate equals s times the distance from the axis. Squaring this
  // gives qa * r^2 - qb * r + qc = 0 for the height r, so qb is the linear coefficient with its
  // sign already turned.
  const double qa = (A * A + B * B) * s2 - 1, qb = 2 * (s2 + 1) * l;
  const double cross = a * B - b * A;
  const double qc = (cross * cross + a * a + b * b) * s2 - l * l;
  const double D = qb * qb - 4 * qa * qc;
  double r = 0;
  if (D >= 0) {
    r = std::sqrt(D);
  } else if (reported < 20) {
    tb_printf("a=%lg b=%lg s^2 = %lg aa=%lg bb=%lg\n", A, B, s2, A * A, B * B);
    tb_printf("a_coef=%lg b_coef=%lg c_coef=%lg\n", qa, qb, qc);
    tb_printf("tmp=%le b_coef^2 = %le 4ac=%le\n", D, qb * qb, 4 * qa * qc);
    tb_printf("tmp==0 eval_cnt=%d\n", reported);
    ++reported;
  }
  // Squaring also admits the opposite half of the cone, and the sign of s picks the root. Upright
  // with a = 3, b = 4: s = 1 gives qa = -1, qc = 25, D = 100 and height 5, while s = -1 gives -5.
  return s < 0 ? -(-qb - r) / (2 * qa) : -(r - qb) / (2 * qa);
}

int cone_remove(datamat* m, const windowInfo* w, const float cone[6], double pixel, double scale, uint8_t subtract,
                double* mean_sq) {
  if (!w) w = &m->window;
  if (!wn_inside(w, &m->window)) return ERR_IMPROPER_WINDOW;
  // The minus signs give the same axis direction that cone_residual_axial projects onto.
  const double A = -std::tan(double(cone[3])), B = -std::tan(double(cone[4])), s = std::tan(double(cone[5]));
  double sum = 0;
  int32_t n = 0;
  for (int r = 0; r < w->height; ++r) {
    int32_t* row = m->matrix + size_t(w->y - m->window.y + r) * m->window.width + (w->x - m->window.x);
    for (int c = 0; c < w->width; ++c) {
      if (!dm_valid(row[c])) continue;
      const double a = (w->x + c) * pixel - cone[0], b = (w->y + r) * pixel - cone[1];
      const double v = std::trunc((cone_height(a, b, A, B, s) + cone[2]) / scale + 0.5);
      // Saved first, because the store below replaces the value that the difference needs.
      const int32_t old = row[c];
      mt_store_surface_value(&row[c], v, subtract);
      if (!dm_valid(row[c])) continue;  // a value the map cannot hold
      // Data minus cone in both modes: after a subtraction the stored value already is that
      // difference.
      const double diff = subtract ? double(row[c]) : double(old) - row[c];
      sum += diff * diff;
      ++n;
    }
  }
  // A window without valid points has no differences: its mean square is reported as 0.
  *mean_sq = n ? sum / n : 0.0;
  return 0;
}
