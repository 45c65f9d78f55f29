#include "analysis/wavelength_tuning/min_zone_flatness.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "analysis/kernels/simplex_nl_solve.h"
#include "core/errors.h"
#include "core/fit/surface_fit.h"
#include "core/hooks.h"
#include "core/system/timer.h"
#include "core/window.h"

namespace {

// What the two objectives read: set up by the search for one call.
struct ZoneState {
  double* points = nullptr;  // x, y, z triples
  int32_t pointCount = 0;
  int32_t stride = 1;
  double refUpper = -1.0, refLower = -1.0;
  double penaltyScale = 0.0;
  bool penaltyOff = false;
};
ZoneState g_zone;

constexpr double kRejected = 3.4028234663852886e38;

bool angles_too_great(const double* t) {
  constexpr double limit = 0.9 * std::numbers::pi;
  if (std::fabs(t[0]) > limit || std::fabs(t[1]) > limit) {
    std::fputs("ERROR Angles to great\n", stderr);
    return true;
  }
  return false;
}

// The least and greatest height above the plane z = -a x - b y over every stride-th point.
void zone_of(const double* t, int32_t stride, double* dmin, double* dmax) {
  const double a = std::tan(t[0]), b = std::tan(t[1]);
  double lo = HUGE_VAL, hi = -HUGE_VAL;
  const double* p = g_zone.points;
  for (int64_t i = 0; i < g_zone.pointCount; i += stride) {
    const double d = p[3 * i + 2] + a * p[3 * i] + b * p[3 * i + 1];
    lo = d < lo ? d : lo;
    hi = d > hi ? d : hi;
  }
  *dmin = lo;
  *dmax = hi;
}

}  // namespace

// The zone's width along z over a subsample: the coarse search.
class FlatSolveVer : public SimplexNLSolve {
 public:
  FlatSolveVer() : SimplexNLSolve(2) {}
  double objective(const double* t) override {
    if (angles_too_great(t)) return kRejected;
    if (g_zone.stride < 1) g_zone.stride = 1;
    double lo, hi;
    zone_of(t, g_zone.stride, &lo, &hi);
    return hi - lo;
  }
};

// The zone's width along its normal over every point, inflated smoothly above the width of the
// first evaluation so that the search stays near its start.
class FlatSolve : public SimplexNLSolve {
 public:
  FlatSolve() : SimplexNLSolve(2) {}
  double objective(const double* t) override {
    if (angles_too_great(t)) return kRejected;
    double lo, hi;
    zone_of(t, 1, &lo, &hi);
    const double a = std::tan(t[0]), b = std::tan(t[1]);
    const double w = (hi - lo) / std::sqrt(1.0 + a * a + b * b);
    if (g_zone.penaltyOff) return w;
    if (g_zone.refLower < 0.0) {
      g_zone.refUpper = w;
      g_zone.refLower = 0.7 * w;
      if (std::fabs(w - g_zone.refLower) > 1e-15) {
        g_zone.penaltyScale = 10.0 / (g_zone.refUpper - g_zone.refLower);
      } else {
        g_zone.penaltyScale = 0.0;
        g_zone.penaltyOff = true;
      }
    }
    if (w <= g_zone.refUpper) return w;
    double e = (w - g_zone.refUpper) * g_zone.penaltyScale;
    if (e > 1.0) e = 1.0;
    return (std::pow(10.0, e) + 1.0) * 0.5 * w;
  }
};

namespace {

double offset_draw() {
  return (u_rand() - 0.5) * 0.02;
}

// Solves from (p, q) with the given offsets, then restarts about the best vertex with random
// offsets until a solve no longer changes its value, ten solves at most.
void search(SimplexNLSolve& s, double p, double q, double step) {
  s.vertices[0][0] = p, s.vertices[0][1] = q;
  s.vertices[1][0] = p + step, s.vertices[1][1] = q;
  s.vertices[2][0] = p, s.vertices[2][1] = q + step;
  double f = s.evaluate_vertex(0);
  for (int i = 0; i < 10; ++i) {
    if (i > 0) {
      p = s.vertices[0][0], q = s.vertices[0][1];
      double t = offset_draw(), r = offset_draw();
      while (std::fabs(t) < 1e-4) t = offset_draw();
      while (std::fabs(r) < 1e-4) r = offset_draw();
      s.vertices[1][0] = p + t, s.vertices[1][1] = q;
      s.vertices[2][0] = p, s.vertices[2][1] = q + r;
    }
    // A solve ended by its evaluation limit still leaves its best vertex first.
    (void)s.solve();
    const double g = s.values[0];
    if (2.0 * std::fabs(f - g) / (std::fabs(g) + std::fabs(f)) < 1e-10) break;
    f = g;
  }
}

struct Source {
  const datamat* m;
  windowInfo w;
};

}  // namespace

int iso_flatness_min_zone(const datamat* m1, const windowInfo* w1, const datamat* m2, const windowInfo* w2,
                          double* flatness, surfInfo* plane, int offset_mode, double lateral_scale,
                          double height_scale) {
  FlatSolveVer coarse;
  FlatSolve fine;
  if (!coarse.ready() || !fine.ready()) return ERR_NO_MEM;
  u_srand(1);
  if (plane) {
    std::memset(plane, 0, sizeof *plane);
    plane->type = FIT_PLANE;
  }
  if (!m1 && !m2) return ERR_INVALID_PARAM;
  if (height_scale == 0.0) return ERR_PARAM_OUT_OF_RANGE;
  Source src[2];
  int sources = 0;
  if (m1) src[sources++] = {m1, w1 ? *w1 : m1->window};
  if (m2) src[sources++] = {m2, w2 ? *w2 : m2->window};
  int64_t n = 0;
  int32_t zmin = kNoData;
  for (int k = sources - 1; k >= 0; --k) {
    const Source& s = src[k];
    if (!s.m->matrix) return ERR_INVALID_PARAM;
    const int rel = wn_compare(&s.w, &s.m->window);
    if (rel != WN_A_IN_B && rel != WN_EQUAL) return ERR_IMPROPER_WINDOW;
    if (plane) wn_center(&s.w, &plane->center_x, &plane->center_y);
    for (int r = 0; r < s.w.height; ++r) {
      const int32_t* row = s.m->matrix + size_t(s.w.y - s.m->window.y + r) * size_t(s.m->window.width) +
                           (s.w.x - s.m->window.x);
      for (int c = 0; c < s.w.width; ++c)
        if (dm_valid(row[c])) {
          ++n;
          zmin = row[c] < zmin ? row[c] : zmin;
        }
    }
  }
  if (n == 0) return ERR_ALL_BAD_DATA;
  if (n > INT32_MAX / 3) return ERR_NO_MEM;
  double* points = static_cast<double*>(dm_alloc(size_t(n) * 3 * sizeof(double)));
  if (!points) return ERR_NO_MEM;
  double* p = points;
  for (int k = 0; k < sources; ++k) {
    const Source& s = src[k];
    for (int r = 0; r < s.w.height; ++r) {
      const int32_t* row = s.m->matrix + size_t(s.w.y - s.m->window.y + r) * size_t(s.m->window.width) +
                           (s.w.x - s.m->window.x);
      for (int c = 0; c < s.w.width; ++c)
        if (dm_valid(row[c])) {
          *p++ = (s.w.x + c) * lateral_scale;
          *p++ = (s.w.y + r) * lateral_scale;
          *p++ = (double(row[c]) - zmin) * height_scale;
        }
    }
  }
  g_zone = ZoneState{points, int32_t(n)};

  // A failed start fit leaves a horizontal start.
  surfInfo start{};
  double rms = 0.0;
  if (sources == 1)
    (void)fi_fit_poly_surf(src[0].m, &src[0].w, FIT_PLANE, &start, &rms);
  else
    (void)fi_fit_poly_surf_pair(src[0].m, &src[0].w, src[1].m, &src[1].w, FIT_PLANE, &start, &rms);
  const double tx = std::atan2(-start.x_coef * height_scale, lateral_scale);
  const double ty = std::atan2(-start.y_coef * height_scale, lateral_scale);

  g_zone.stride = int32_t(n / 38400) - 1;
  if (g_zone.stride < 1) g_zone.stride = 1;
  search(coarse, tx, ty, 0.01);

  g_zone.stride = 1;
  g_zone.refUpper = g_zone.refLower = -1.0;
  g_zone.penaltyOff = false;
  fine.tolerance = 1e-10 / 100;
  search(fine, coarse.vertices[0][0], coarse.vertices[0][1], 0.001);

  g_zone.penaltyOff = true;
  const double* best = fine.vertices[0];
  const double a = std::tan(best[0]), b = std::tan(best[1]);
  const double c = std::sqrt(1.0 + a * a + b * b);
  double dmin, dmax;
  zone_of(best, 1, &dmin, &dmax);
  const double mid = (dmin + dmax) / 2;
  double sum = 0.0;
  for (int64_t i = 0; i < n; ++i) {
    const double e = (points[3 * i + 2] + a * points[3 * i] + b * points[3 * i + 1] - mid) / c;
    sum += e * e;
  }
  *flatness = (dmax - dmin) / c / height_scale;
  if (plane) {
    plane->x_coef = -(a * lateral_scale) / height_scale;
    plane->y_coef = -(b * lateral_scale) / height_scale;
    const double level = offset_mode == 1 ? dmin : offset_mode == 2 ? dmax : mid;
    plane->offset = plane->center_x * plane->x_coef + plane->center_y * plane->y_coef + level / height_scale + zmin;
    plane->npoints = int32_t(n);
    plane->rms = std::sqrt(sum / double(n)) / height_scale;
  }
  g_zone = ZoneState{};
  dm_free(points);
  return 0;
}
