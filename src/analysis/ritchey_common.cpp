/*
 * Converts height maps of a tilted flat from camera pixels to the flat's own surface and combines
 * two such maps taken at different angles. A camera map is turned into the test frame, where the
 * tilt acts along y, and padded. Its traced rim then gives the lateral scale, and with that scale
 * the centre; both are needed before pupil_to_surface can resample the heights, which are finally
 * turned back. The two-angle procedure also fits piston, tilt and power for each map to the
 * difference of the surfaces. The centre fit passes its data through the file-level g_center, so
 * two fits must not run at once.
 */
#include "analysis/ritchey_common.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "analysis/kernels/boundary_trace.h"
#include "analysis/kernels/lm_minimize.h"
#include "analysis/matrix_rotate90.h"
#include "analysis/texture/maps/polar_sampling.h"
#include "core/errors.h"
#include "core/fit/normal_solve.h"
#include "core/fit/point_pair_fits.h"
#include "core/hooks.h"
#include "core/map/data_window.h"
#include "core/map/matrix_arith.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_fill.h"
#include "core/map/matrix_flip.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/region/hole_fill.h"
#include "core/row_access.h"
#include "core/system/timer.h"
#include "core/window.h"
#include "files/data_file/data_file_header.h"

namespace {

constexpr double kDegToRad = 0.017453292519943295;


// A row table made for one call; empty when the allocation failed or none was wanted.
struct RowTable {
  int32_t** p = nullptr;
  RowTable(const datamat* m, const windowInfo* w, bool wanted = true) {
    if (!wanted) return;
    const int rows = (w ? w : &m->window)->height;
    // An empty window still asks for one pointer, so a null p means that the allocation failed or
    // was not wanted.
    p = static_cast<int32_t**>(dm_alloc(size_t(rows > 0 ? rows : 1) * sizeof(int32_t*)));
    if (p) mt_get_data_rows(m, w, p);
  }
  RowTable(const RowTable&) = delete;
  RowTable& operator=(const RowTable&) = delete;
  ~RowTable() { dm_free(p); }
};

// E and W use opposite quarter turns for the two directions. The N flip undoes itself and S is a
// plain copy, so `back` makes no difference to them. Callers must pass one of these letters: any
// other returns 0 with dst untouched.
int orient(const datamat* src, datamat* dst, char letter, bool back) {
  switch (letter) {
    case 'E': case 'e': return mt_rotate90(src, nullptr, dst, back ? 90 : -90);
    case 'W': case 'w': return mt_rotate90(src, nullptr, dst, back ? -90 : 90);
    case 'N': case 'n': {
      const int err = mt_copy(src, dst);
      if (!err) mt_flip_y(dst);
      return err;
    }
    case 'S': case 's': return mt_copy(src, dst);
    default: return 0;
  }
}

// The test-frame window of a camera window: transposed for a quarter turn.
windowInfo surface_window(int camera_width, int camera_height, char letter) {
  const bool turned = letter == 'E' || letter == 'e' || letter == 'W' || letter == 'w';
  return turned ? windowInfo{0, 0, int16_t(camera_height), int16_t(camera_width)}
                : windowInfo{0, 0, int16_t(camera_width), int16_t(camera_height)};
}

// The pixels without data that border the flat's image, found by tracing the map of missing
// points from a quarter of the way down the data, as (x, y) in camera pixels.
int outline_points(const datamat* m, std::vector<flt_pnt2>* points, windowInfo* data_window) {
  if (int e = mt_find_data_window(m, nullptr, data_window)) return e;
  DataOwner bad;
  if (int e = bad.alloc(m->window)) return e;
  if (int e = mt_bad_point_map(m, &bad.m)) return e;
  slice trace{};
  const windowInfo& w = *data_window;
  // The trace runs on the map of missing points, so the data needs a border of empty pixels around
  // it; rc_pad_map provides that border before the callers get here.
  int e = mt_trace_boundary(&bad.m, &trace, w.x + w.width / 2, w.y + w.height / 4, 1);
  if (!e) {
    points->resize(size_t(trace.count));
    for (int32_t i = 0; i < trace.count; ++i) (*points)[size_t(i)] = {float(trace.items[i].x), float(trace.items[i].y)};
  }
  dm_free_slice(&trace);
  return e;
}

// The vertex value of the parabola fitted to the pairs: the extreme of the rim on that side.
double vertex_of(const flt_pnt2* pairs, int32_t n) {
  flt_pnt2_ary a{n, n, const_cast<flt_pnt2*>(pairs)};
  curvInfo fit{};
  u_fit_parabola(2, &a, &fit);
  // For offset + b x + a x^2 the extreme value is offset - b^2 / (4 a): 3 - 4 x + x^2 gives 3 - 16
  // / 4 = -1. Without a quadratic part there is no vertex, and the offset is used.
  return fit.x2_coef != 0 ? fit.offset - fit.x_coef * fit.x_coef / (4 * fit.x2_coef) : fit.offset;
}

// The extents of the rim along one axis: pairs (across, along) sorted by "along", the first and
// the last `part`-th of them fitted.
void rim_extent(std::vector<flt_pnt2> pairs, int32_t divisor, double* low, double* high) {
  std::stable_sort(pairs.begin(), pairs.end(), [](const flt_pnt2& a, const flt_pnt2& b) { return a.y < b.y; });
  // With 800 rim points and a divisor of 16, each end is fitted over k = 50 points.
  const int32_t n = int32_t(pairs.size()), k = n / divisor;
  *low = vertex_of(pairs.data(), k);
  // The far end is copied over the near end, which has already been fitted. A divisor of at least
  // 2 keeps the two ranges apart, and the caller's points are untouched because the vector is
  // passed by value.
  for (int32_t i = 0; i < k; ++i) pairs[size_t(i)] = pairs[size_t(n - 1 - i)];
  *high = vertex_of(pairs.data(), k);
}

// The centre fit's residual context: the minimiser hands the residual function the parameters
// only.
struct CenterContext {
  std::vector<flt_pnt2> points;
  // theta is in radians and R is the flat's radius in pixels; L is a length in the units of scale,
  // so the residuals divide it by scale to get pixels.
  float theta = 0, scale = 1, L = 0, R = 0;
} g_center;

// A test-frame copy of a camera map, padded.
int test_frame_copy(const datamat* camera_map, char letter, DataOwner* copy) {
  if (int e = copy->alloc(camera_map->window)) return e;
  if (int e = rc_orient(camera_map, &copy->m, letter)) return e;
  rc_pad_map(&copy->m);
  return 0;
}

}  // namespace

int rc_orient(const datamat* src, datamat* dst, char letter) { return orient(src, dst, letter, false); }

int rc_orient_back(const datamat* src, datamat* dst, char letter) { return orient(src, dst, letter, true); }

void rc_pad_map(datamat* m) {
  const windowInfo& w = m->window;
  // A window from 5 with width 10 becomes one from 4 with width 12, an empty pixel on each side. A
  // window starting at 0 cannot move back, so both added pixels then fall at its far end.
  const windowInfo grown{int16_t(std::max(w.x - 1, 0)), int16_t(std::max(w.y - 1, 0)), int16_t(w.width + 2),
                         int16_t(w.height + 2)};
  // The data is held in tmp while m is resized. Failures are not reported to the caller.
  DataOwner tmp;
  if (tmp.alloc(grown)) return;
  mt_fill(&tmp.m, kNoData);
  mt_copy_overlap(m, &tmp.m);
  if (dm_resize_data(m, &grown, 1)) return;
  (void)mt_copy(&tmp.m, m);
}

int pupil_to_surface(datamat* pupil, double cx, double cy, double scale, double L, double theta, datamat* surface,
                     double fx, double fy) {
  static constexpr const char* kNoMemory = "pupil_to_surface() can't allocate memory\n ";
  // The caller's row table serves when the map has one.
  RowTable own(pupil, nullptr, !pupil->rows);
  if (!pupil->rows && !own.p) return tb_printf(kNoMemory), 1;
  const int32_t* const* rows = pupil->rows ? pupil->rows : own.p;
  windowInfo data{};
  if (int e = mt_find_data_window(pupil, nullptr, &data)) return e;
  // The width sets the size of the square in both directions, because the tilt shortens the image
  // along y (the factor c below) and the height would give too small a diameter.
  const int N = data.width;
  mt_fill(surface, kNoData);
  const windowInfo& sw = surface->window;
  if (fx <= 0) fx = sw.width / 2.0;
  if (fy <= 0) fy = sw.height / 2.0;
  // Centres the square on (fx, fy), where zero or less means the middle of the surface: fx = 320
  // and N = 200 start it at 220. The square must lie wholly inside the surface window, since the
  // loop writes all its rows without further checks.
  const int X0 = int(fx - N / 2.0), Y0 = int(fy - N / 2.0);
  if (X0 < sw.x || Y0 < sw.y || X0 + N > sw.x + sw.width || Y0 + N > sw.y + sw.height)
    return tb_printf("Check settings. Zoom OUT or check angle of tilt\n"), 1;
  const windowInfo square{int16_t(X0), int16_t(Y0), int16_t(N), int16_t(N)};
  RowTable out(surface, &square);
  if (!out.p) return tb_printf(kNoMemory), 1;
  const windowInfo& pw = pupil->window;
  const double s = std::sin(theta), c = std::cos(theta);
  for (int i = 0; i < N; ++i) {
    // Works backwards from each surface pixel to the pupil position that shows it, so the output
    // has no gaps from scattered targets. X and Y are lengths from the flat's centre, m is the
    // perspective factor that varies with Y, and c shortens Y. Subtracting pw.x and pw.y makes the
    // position relative to the pupil window.
    const double Y = (Y0 + i - fy) * scale, m = 1 + s * Y / L, yp = c * Y / m;
    const double py = yp / scale + cy - pw.y;
    for (int j = 0; j < N; ++j) {
      const double xp = (X0 + j - fx) * scale / m, px = xp / scale + cx - pw.x;
      // A position beside a hole or the pupil's rim still takes a value from its three valid
      // neighbours: the plane interpolation keeps those pixels that a bilinear one would lose.
      int32_t v = kNoData;
      mt_plane_interp_at(rows, px, py, &pw, &v);
      if (!dm_valid(v)) continue;
      // The cosine of the angle of incidence at this point. At the centre it equals c, so at 60
      // degrees the height is divided by 2 * 0.5 = 1 and kept, while at normal incidence it is
      // halved.
      const double cos_i = (L * c - yp * s) / std::sqrt(yp * yp + xp * xp + L * L);
      out.p[i][j] = int32_t(v / (2 * cos_i));
    }
  }
  return 0;
}

void rc_pupil_term(const datamat* tmpl, double piston, double x_coef, double y_coef, double power, double cx, double cy,
                   datamat* out) {
  const windowInfo& w = tmpl->window;
  for (int r = 0; r < w.height; ++r)
    for (int col = 0; col < w.width; ++col) {
      // The same index serves both maps, so out must have tmpl's window. Points missing in tmpl
      // are not written and keep what out held before.
      const int64_t at = int64_t(r) * w.width + col;
      if (!dm_valid(tmpl->matrix[at])) continue;
      const double dx = w.x + col - cx, dy = w.y + r - cy;
      out->matrix[at] = int32_t((dx * dx + dy * dy) * power + dx * x_coef + piston + dy * y_coef + 0.5);
    }
}

int influence_functions(datamat* const* out, const double* coefs, int count, datamat* pupil, datamat* scratch,
                        double cx, double cy, double scale, double L, double theta, double fx, double fy) {
  // One fill is enough for all the terms: each writes the same valid points of the pupil, so the
  // missing ones stay empty throughout.
  mt_fill(scratch, kNoData);
  RowTable pupil_rows(pupil, nullptr), scratch_rows(scratch, nullptr);
  if (!pupil_rows.p || !scratch_rows.p) {
    std::printf(" can't allocate memory\n ");
    std::puts("ERROR in influence_functions");
    return 1;
  }
  // Lending the table to the map lets pupil_to_surface use it for each term instead of allocating
  // its own.
  pupil->rows = pupil_rows.p;
  scratch->rows = scratch_rows.p;
  int result = 0;
  for (int k = 0; k < count && !result; ++k) {
    double term[4] = {0, 0, 0, 0};
    // One coefficient at a time is non-zero, in the order piston, x, y, power, so count may not
    // exceed 4. Each term goes through the same resampling as the measured map, and therefore
    // shows how that term would appear on the surface.
    term[k] = coefs[k];
    rc_pupil_term(pupil, term[0], term[1], term[2], term[3], cx, cy, scratch);
    result = pupil_to_surface(scratch, cx, cy, scale, L, theta, out[k], fx, fy);
    if (result) std::puts("ERROR in influence_functions");
  }
  // The tables are freed on return, so the maps must not keep pointers to them.
  pupil->rows = nullptr;
  scratch->rows = nullptr;
  return result;
}

int rc_lateral_scale(const datamat* m, double* scale, double D, double L, double theta) {
  std::vector<flt_pnt2> points;
  windowInfo data{};
  if (int e = outline_points(m, &points, &data)) return e;
  for (flt_pnt2& p : points) std::swap(p.x, p.y);  // (y, x): the fits give x as a function of y
  double t = 0, v = 0;
  rim_extent(std::move(points), 16, &t, &v);
  // The perspective of a tilted flat widens its image by 1 / w, which is divided out here. At
  // theta = 0, w is 1, and a flat of D = 100 seen over 500 pixels gives a scale of 0.2.
  const double s = D * std::sin(theta) / (2 * L), w = std::sqrt(1 - s * s);
  if (t >= v) return 1;
  *scale = D / (w * (v - t));
  return 0;
}

int rc_angle_from_extent(const datamat* m, double L, double* theta, double scale, double D) {
  std::vector<flt_pnt2> points;
  windowInfo data{};
  if (int e = outline_points(m, &points, &data)) return e;
  double t = 0, v = 0;
  rim_extent(std::move(points), 4, &t, &v);
  // The rim points at +R and -R along the tilt project to a height Nn = 2 R A cos / (A - R^2
  // sin^2). This is a quadratic in cos(theta), and the smaller root is taken. For large L it tends
  // to Nn / (2 R): a height of 250 with R = 250 gives about 60 degrees.
  const double Nn = v - t, A = (L / scale) * (L / scale), R = D / (2 * scale);
  *theta = std::acos((A - std::sqrt(A * A - (A - R * R) * Nn * Nn)) / (Nn * R));
  return 0;
}

int rc_measure_angle(const datamat* camera_map, char letter, double L, double* theta, double D) {
  DataOwner copy;
  if (int e = test_frame_copy(camera_map, letter, &copy)) return e;
  double scale = 0;
  // The angle is not known yet, so the scale is measured as if it were 0, without the perspective
  // correction.
  if (int e = rc_lateral_scale(&copy.m, &scale, D, L, 0)) return e;
  return rc_angle_from_extent(&copy.m, L, theta, scale, D);
}

void rc_center_residuals(int m, int, const float* p, float* residuals, int*) {
  const CenterContext& c = g_center;
  const float Lp = c.L / c.scale, tan_t = std::tan(c.theta), cos_t = std::cos(c.theta);
  for (int i = 0; i < m; ++i) {
    const flt_pnt2& pt = c.points[size_t(i)];
    // The inverse of the projection in pupil_to_surface, in pixels: q is 1 / m there. A rim point
    // taken back to the flat lies on a circle of radius R, so with R = 250 a point at (150, 200)
    // leaves a residual of 0 and one at (150, 210) leaves -4100.
    const float q = 1 - tan_t * (pt.y - p[1]) / Lp;
    const float X = (pt.x - p[0]) / q, Y = ((pt.y - p[1]) / cos_t) / q;
    residuals[i] = c.R * c.R - X * X - Y * Y;
  }
}

int rc_fit_center(const datamat* m, double L, double theta, double scale, double* x, double* y, double D) {
  windowInfo w{};
  if (int e = outline_points(m, &g_center.points, &w)) return e;
  // The context must be complete before the minimiser starts, as the residual function reads
  // everything but the centre from it.
  g_center.theta = float(theta), g_center.scale = float(scale), g_center.L = float(L);
  g_center.R = float(D / 2 / scale);
  // The third parameter enters no residual; the minimiser leaves it where it starts.
  float p[3] = {float(w.x + w.width / 2), float(w.y + w.height / 2), 0};
  const int info = lmdif1_f(rc_center_residuals, int(g_center.points.size()), 3, p, 0.01f, nullptr);
  *x = p[0];
  *y = p[1];
  // Only info values 1 to 3 count as success; x and y have been written by then in either case.
  if (info == 0 || info > 3) return tb_printf("error in finding center - nl_err = %d \n", info), 1;
  return 0;
}

int rc_find_center(const datamat* camera_map, char letter, double L, double theta, double D, double* x, double* y) {
  DataOwner copy;
  if (int e = test_frame_copy(camera_map, letter, &copy)) return e;
  double scale = 0;
  if (int e = rc_lateral_scale(&copy.m, &scale, D, L, theta)) return e;
  if (int e = rc_fit_center(&copy.m, L, theta, scale, x, y, D)) return e;
  const windowInfo& w = camera_map->window;
  const double xt = *x, yt = *y;
  // The fit ran in the test frame, so the centre is taken back to camera pixels; for S the two
  // frames agree.
  switch (letter) {
    case 'E': case 'e': *x = yt, *y = 2 * w.y + w.height - xt; break;
    case 'W': case 'w': *x = 2 * w.x + w.width - yt, *y = xt; break;
    // The rows were reversed within the window: row r of the copy is row h - 1 - r of the map.
    case 'N': case 'n': *y = 2 * w.y + w.height - 1 - yt; break;
    default: break;
  }
  return 0;
}

int rc_transform_map(const datamat* camera_map, char letter, double L, double theta_deg, double D, dfAttr* attr,
                     datamat* out, double fx, double fy) {
  // The angle arrives in degrees here, while the helpers called below take radians.
  const double theta = theta_deg * kDegToRad;
  DataOwner copy;
  if (int e = test_frame_copy(camera_map, letter, &copy)) return e;
  double scale = 0, cx = 0, cy = 0;
  if (int e = rc_lateral_scale(&copy.m, &scale, D, L, theta)) return e;
  attr->lateral_res = float(scale);
  if (int e = rc_fit_center(&copy.m, L, theta, scale, &cx, &cy, D)) return e;
  const windowInfo camera{0, 0, attr->camera_width, attr->camera_height};
  if (int e = dm_resize_data(out, &camera, 0)) return e;
  DataOwner surface;
  if (int e = surface.alloc(surface_window(attr->camera_width, attr->camera_height, letter))) return e;
  if (int e = pupil_to_surface(&copy.m, cx, cy, scale, L, theta, &surface.m, fx, fy)) return e;
  return rc_orient_back(&surface.m, out, letter);
}

int rc_masked_dot(const datamat* a, const datamat* b, const datamat* c, double* sum) {
  *sum = 0;
  if (!same_window(a->window, b->window) || !same_window(a->window, c->window)) return ERR_WINDOWS_MISMATCHED;
  const int64_t n = int64_t(a->window.width) * a->window.height;
  double total = 0;
  for (int64_t i = 0; i < n; ++i)
    if (dm_valid(c->matrix[i])) total += double(a->matrix[i]) * double(b->matrix[i]);
  *sum = total;
  return 0;
}

int rc_subtract_terms(datamat* target, int count, int32_t factor, const double* coefs, const datamat* const* maps) {
  if (!same_window(target->window, maps[0]->window)) return ERR_WINDOWS_MISMATCHED;
  const int64_t n = int64_t(target->window.width) * target->window.height;
  for (int64_t i = 0; i < n; ++i) {
    if (!dm_valid(target->matrix[i])) continue;
    double fit = 0;
    for (int k = 0; k < count; ++k) fit += coefs[k] * maps[k]->matrix[i];
    // The sum of the terms is truncated to an integer before the factor is applied; a factor of -1
    // adds the fit instead of removing it. Only the first map's window is checked, so the others
    // must share it.
    target->matrix[i] -= int32_t(fit) * factor;
  }
  return 0;
}

namespace {

bool touches_frame(const windowInfo& w, const dfAttr& attr) {
  // Padding needs a free pixel on each side: with a 640-pixel camera, a window from 1 with width
  // 638 just grows to the full frame.
  return w.x == 0 || w.y == 0 || w.x + w.width == attr.camera_width || w.y + w.height == attr.camera_height;
}

}  // namespace

int rc_procedure(double angle1, double angle2, double L, char letter, double D, datamat* map1, datamat* map2,
                 dfAttr* attr, datamat* mean, datamat* half_difference, double fx, double fy) {
  const double started = u_time_sec();
  tb_printf("TIMING_START(%d)\n", 0);
  if (touches_frame(map1->window, *attr) || touches_frame(map2->window, *attr)) {
    std::printf("can't do if data present at camera frame's edge ");
    return 1;
  }
  // This enlarges the caller's maps, not copies of them.
  rc_pad_map(map1);
  rc_pad_map(map2);
  const double theta1 = angle1 * kDegToRad, theta2 = angle2 * kDegToRad;
  DataOwner p, q;
  if (int e = p.alloc(map1->window)) return e;
  if (int e = q.alloc(map2->window)) return e;
  if (int e = rc_orient(map1, &p.m, letter)) return e;
  if (int e = rc_orient(map2, &q.m, letter)) return e;
  double scale1 = 0, scale2 = 0;
  if (int e = rc_lateral_scale(&p.m, &scale1, D, L, theta1)) return e;
  if (int e = rc_lateral_scale(&q.m, &scale2, D, L, theta2)) return e;
  const double E1 = D / scale1, E2 = D / scale2;
  // D / scale is the flat's diameter in pixels, which should not depend on the angle: 500 against
  // 496 passes, 500 against 495 does not.
  if (std::fabs(E1 - E2) >= 5) {
    std::printf("error in lateral calibration, %f != %f horizontal pixels", E1, E2);
    return 1;
  }
  // Both maps are resampled with one common scale, so that the same pixel of r and s is the same
  // point of the flat.
  const double scale = (scale1 + scale2) / 2;
  attr->lateral_res = float(scale);

  const windowInfo camera{0, 0, attr->camera_width, attr->camera_height};
  const windowInfo surface = surface_window(attr->camera_width, attr->camera_height, letter);
  if (int e = dm_resize_data(mean, &camera, 0)) return e;
  if (int e = dm_resize_data(half_difference, &camera, 0)) return e;
  DataOwner r, s, d, influence[8], scratch_p, scratch_q;
  for (DataOwner* t : {&r, &s, &d}) {
    if (int e = t->alloc(surface)) return e;
  }
  for (DataOwner& t : influence) {
    if (int e = t.alloc(surface)) return e;
  }
  // The scratch maps follow the windows after orientation, since rc_pupil_term indexes them like p
  // and q.
  if (int e = scratch_p.alloc(p.m.window)) return e;
  if (int e = scratch_q.alloc(q.m.window)) return e;

  double cx1 = 0, cy1 = 0, cx2 = 0, cy2 = 0;
  if (int e = rc_fit_center(&p.m, L, theta1, scale, &cx1, &cy1, D)) return e;
  if (int e = pupil_to_surface(&p.m, cx1, cy1, scale, L, theta1, &r.m, fx, fy)) return e;
  if (int e = rc_fit_center(&q.m, L, theta2, scale, &cx2, &cy2, D)) return e;
  if (int e = pupil_to_surface(&q.m, cx2, cy2, scale, L, theta2, &s.m, fx, fy)) return e;
  if (int e = mt_subtract(&r.m, &s.m, &d.m, INT32_MIN, INT32_MAX)) return e;

  // At 100 pixels from the centre each term reaches 10000 (100 * 100 for tilt, 1 * 100^2 for
  // power), which keeps the fit balanced and integer rounding small. The values cancel later,
  // because the same maps are fitted and subtracted.
  static constexpr double kCoefs[4] = {10000, 100, 100, 1};
  datamat* M[8];
  for (int k = 0; k < 8; ++k) M[k] = &influence[k].m;
  if (int e = influence_functions(M, kCoefs, 4, &p.m, &scratch_p.m, cx1, cy1, scale, L, theta1, fx, fy)) return e;
  if (int e = influence_functions(M + 4, kCoefs, 4, &q.m, &scratch_q.m, cx2, cy2, scale, L, theta2, fx, fy)) return e;

  double A[8][8], B[8], c[8];
  for (int i = 0; i < 8; ++i) {
    for (int j = i; j < 8; ++j) {
      // Normal equations of the fit of all eight maps to r - s, over the points where that
      // difference is valid. The matrix is symmetric, so the upper half is computed and mirrored.
      if (int e = rc_masked_dot(M[i], M[j], &d.m, &A[i][j])) return e;
      A[j][i] = A[i][j];
    }
    if (int e = rc_masked_dot(M[i], &d.m, &d.m, &B[i])) return e;
  }
  if (int e = fi_solve_normal(8, 8, &A[0][0], c, B)) return e;
  // The fit describes r - s, so its first four terms are taken from r and its last four added to
  // s; the corrected difference is then the fit's remainder.
  if (int e = rc_subtract_terms(&r.m, 4, 1, c, M)) return e;
  if (int e = rc_subtract_terms(&s.m, 4, -1, c + 4, M + 4)) return e;

  // The mean of the corrected maps, and half their difference.
  if (int e = mt_add_into(&r.m, &s.m)) return e;
  if (int e = mt_divide(&s.m, 2)) return e;
  // s already holds the mean, so mean - r leaves (s - r) / 2 in r: corrected values of 10 and 14
  // give a mean of 12 and a half difference of 2. r must stay unchanged until this step.
  if (int e = mt_subtract(&s.m, &r.m, &r.m, INT32_MIN, INT32_MAX)) return e;
  if (int e = rc_orient_back(&s.m, mean, letter)) return e;
  if (int e = rc_orient_back(&r.m, half_difference, letter)) return e;
  tb_printf("TIMING_END(%d)   %11.4f s  %s\n", 0, u_time_sec() - started, "  Time for Ritchey Common procedure ");
  std::printf("Sucsessful termination \n");
  return 0;
}
