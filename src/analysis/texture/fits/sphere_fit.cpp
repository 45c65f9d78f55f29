/*
 * Fits a sphere to the valid points of a height map, with free or given radius, and writes sphere
 * heights into a map. A fit copies the points into a shared set in micrometres, derives start
 * values, and calls the minimiser with ever smaller strides, so coarse passes over few points
 * supply the start for the full one. The residual callbacks read points and stride from that
 * shared set, so it has to be built before a minimiser call and stay unchanged during it. Results
 * are converted back to pixels and counts before the set is released.
 */
#include "analysis/texture/fits/sphere_fit.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "analysis/kernels/lm_minimize.h"
#include "analysis/kernels/map_curve_ops.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/row_access.h"
#include "core/system/timer.h"
#include "core/window.h"

namespace {

constexpr double kMicro = 1e6;

// The point set shared with the residual functions.
struct SphereSet {
  // Allocated by build_set and freed by release_set. Residual i reads pts[i * stride], so a call
  // may ask for at most count / stride residuals.
  flt_pnt3* pts = nullptr;
  int count = 0;
  int stride = 1;
  float radius = 0, radius2 = 0;  // fixed-radius fit
};
// Global because the residual callbacks receive just the parameter vector and no pointer to their
// data.
SphereSet g_set;

void release_set() {
  dm_free(g_set.pts);
  g_set.pts = nullptr;
  g_set.count = 0;
}

// The valid points of the window in micrometres, with the smallest and largest z.
int build_set(const datamat* m, const windowInfo& w, double pixel, double scale, float* zmin, float* zmax) {
  // Drops whatever an earlier fit left before the pointer is overwritten.
  release_set();
  int n = 0;
  for (int r = 0; r < w.height; ++r) {
    // Window coordinates are absolute, so the map window's origin is taken off to index the
    // matrix.
    const int32_t* row = m->matrix + size_t(w.y - m->window.y + r) * m->window.width + (w.x - m->window.x);
    for (int c = 0; c < w.width; ++c) n += dm_valid(row[c]);
  }
  if (n == 0) return ERR_ALL_BAD_DATA;
  g_set.pts = static_cast<flt_pnt3*>(dm_alloc(size_t(n) * sizeof(flt_pnt3)));
  if (!g_set.pts) return ERR_NO_MEM;
  const double p = pixel * kMicro, s = scale * kMicro;
  *zmin = FLT_MAX;
  *zmax = -FLT_MAX;
  int k = 0;
  for (int r = 0; r < w.height; ++r) {
    const int32_t* row = m->matrix + size_t(w.y - m->window.y + r) * m->window.width + (w.x - m->window.x);
    for (int c = 0; c < w.width; ++c) {
      if (!dm_valid(row[c])) continue;
      const float z = float(row[c] * s);
      g_set.pts[k++] = {float((w.x + c) * p), float((w.y + r) * p), z};
      *zmin = std::min(*zmin, z);
      *zmax = std::max(*zmax, z);
    }
  }
  g_set.count = n;
  return 0;
}

// The squared form needs no square root per point. x holds the centre and the radius, all in
// micrometres, and the radius enters only as its square.
void sphere_residual(int m, int, const float* x, float* f, int*) {
  const float r2 = x[3] * x[3];
  for (int i = 0; i < m; ++i) {
    const flt_pnt3& p = g_set.pts[size_t(i) * g_set.stride];
    const float dx = p.x - x[0], dy = p.y - x[1], dz = p.z - x[2];
    f[i] = r2 - (dx * dx + dy * dy + dz * dz);
  }
}

void sphere_residual_fixed_radius(int m, int, const float* x, float* f, int*) {
  for (int i = 0; i < m; ++i) {
    const flt_pnt3& p = g_set.pts[size_t(i) * g_set.stride];
    const float dx = p.x - x[0], dy = p.y - x[1], dz = p.z - x[2];
    f[i] = g_set.radius2 - (dx * dx + dy * dy + dz * dz);
  }
}

// A null window selects the whole map; a null result means the window reaches outside it.
const windowInfo* checked_window(const datamat* m, const windowInfo* w) {
  if (!w) return &m->window;
  return wn_inside(w, &m->window) ? w : nullptr;
}

// Start values in micrometres: the window centre (halves as reals) and the centre height one
// radius below the middle of the heights.
void start_values(const windowInfo& w, double pixel, float zmin, float zmax, float R, float* x) {
  const double p = pixel * kMicro;
  x[0] = float((w.width / 2.0 + w.x) * p);
  x[1] = float((w.height / 2.0 + w.y) * p);
  // With heights from 10 to 20 and R = 1000 the centre starts at -985; a negative R puts it above
  // the heights instead.
  x[2] = zmin + (zmax - zmin) / 2 - R;
}

void store(const float* x, double pixel, double scale, float sphere[3]) {
  sphere[0] = float(x[0] / (pixel * kMicro));
  sphere[1] = float(x[1] / (pixel * kMicro));
  sphere[2] = float(x[2] / (scale * kMicro));
}

}  // namespace

// Three nested loops: up to ten passes, in each the strides from G0 down to 1, and for each stride
// up to ten minimiser calls. A stride ends when a call moves the radius by no more than half a
// pixel, the passes end when a whole pass moves it by no more than one pixel.
int fi_conic(const datamat* m, const windowInfo* w, float* radius, float sphere[3], double pixel, double scale) {
  tb_printf("TIMING_START(%d)\n", 0);
  const double t0 = u_time_sec();
  w = checked_window(m, w);
  if (!w) return ERR_IMPROPER_WINDOW;
  if (pixel > std::fabs(*radius)) return ERR_PARAM_OUT_OF_RANGE;
  float zmin, zmax;
  int err = build_set(m, *w, pixel, scale, &zmin, &zmax);
  if (!err) {
    const float half_pixel = float(pixel * kMicro / 2), whole_pixel = float(pixel * kMicro);
    float x[4];
    x[3] = float(*radius * kMicro);
    start_values(*w, pixel, zmin, zmax, x[3], x);
    const float start_x = x[0], start_y = x[1];
    // 10000 points give a first stride of 9, followed by 4, 2 and 1; below 4000 points the strides
    // are 2 and 1.
    const int G0 = g_set.count / 1000 > 3 ? g_set.count / 1000 - 1 : 2;
    for (int pass = 0; pass < 10 && !err; ++pass) {
      const float r_pass = x[3];
      float tol = 1e-8f;
      for (int G = G0; G >= 1 && !err; G /= 2, tol *= 2) {
        g_set.stride = G;
        for (int rep = 0; rep < 10; ++rep) {
          // x and y restart from the window centre for each call, while the centre height and
          // radius carry over from the last one.
          x[0] = start_x;
          x[1] = start_y;
          const float r_call = x[3];
          lmdif1_f(sphere_residual, g_set.count / G, 4, x, tol, nullptr);
          if (tb_check_abort(nullptr)) {
            err = ERR_TIDEBASE_ABORTED;
            break;
          }
          // Written as a negated comparison so that a NaN radius also ends the repetition.
          if (!(std::fabs(x[3] - r_call) > half_pixel)) break;
        }
      }
      if (!(std::fabs(x[3] - r_pass) > whole_pixel)) break;
    }
    // After an abort or a failed build the caller's sphere and radius keep their values, while the
    // release below still runs.
    if (!err) {
      store(x, pixel, scale, sphere);
      *radius = float(x[3] / kMicro);
    }
  }
  release_set();
  tb_printf("TIMING_END(%d)   %11.4f s  %s\n", 0, u_time_sec() - t0, "  fi_conic Time");
  return err;
}

int fi_sphere_fixed_radius(const datamat* m, const windowInfo* w, float radius, float sphere[3], double pixel,
                           double scale) {
  w = checked_window(m, w);
  if (!w) return ERR_IMPROPER_WINDOW;
  if (std::fabs(radius) < 1e-6f) return ERR_PARAM_OUT_OF_RANGE;
  float zmin, zmax;
  if (int err = build_set(m, *w, pixel, scale, &zmin, &zmax)) {
    release_set();
    return err;
  }
  float x[3];
  const float R = float(radius * kMicro);
  start_values(*w, pixel, zmin, zmax, R, x);
  g_set.radius = R;
  g_set.radius2 = R * R;
  int G = g_set.count / 10000 > 3 ? g_set.count / 10000 - 1 : 2;
  float tol = 1e-6f;
  while (G >= 1) {
    g_set.stride = G;
    int nfev = 0;
    lmdif1_f(sphere_residual_fixed_radius, g_set.count / G, 3, x, tol, &nfev);
    // A quick convergence skips one stride: 9 goes to 2 rather than 4. The test G >= 4 keeps the
    // quotient at 1 or more, so the last call uses every point.
    if (nfev <= 20 && G >= 4) G /= 2;
    G /= 2;
    tol *= 4;
  }
  store(x, pixel, scale, sphere);
  release_set();
  return 0;
}

int gen_sphere_surface(datamat* m, const windowInfo* w, float radius, const float sphere[3], double pixel,
                       double scale) {
  w = checked_window(m, w);
  if (!w) return ERR_IMPROPER_WINDOW;
  if (std::fabs(radius) <= 1e-6f) return ERR_PARAM_OUT_OF_RANGE;
  // The centre height is turned from counts into length, the unit of R, u and v, before they are
  // combined.
  const double R = radius, h = sphere[2] * scale;
  for (int r = 0; r < w->height; ++r) {
    int32_t* row = m->matrix + size_t(w->y - m->window.y + r) * m->window.width + (w->x - m->window.x);
    const double v = (w->y + r) * pixel - sphere[1] * pixel;
    for (int c = 0; c < w->width; ++c) {
      if (!dm_valid(row[c])) continue;
      const double u = (w->x + c) * pixel - sphere[0] * pixel;
      // With R = 5, u = 3 and v = 0, q is 16 and the surface lies 4 above the centre, or 4 below
      // it for R = -5.
      const double q = R * R - u * u - v * v;
      if (q < 0) {
        row[c] = kNoData;
        continue;
      }
      const double z = (R > 0 ? h + std::sqrt(q) : h - std::sqrt(q)) / scale;
      mt_store_surface_value(&row[c], std::trunc(z >= 0 ? z + 0.5 : z - 0.5), 0);
    }
  }
  return 0;
}

int gen_sphere(datamat* m, const windowInfo* w, float radius, const float sphere[3], double pixel, double scale) {
  return gen_sphere_surface(m, w, radius, sphere, pixel, scale);
}
