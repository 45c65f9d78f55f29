#include "analysis/wavelength_tuning/min_zone_flatness.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <vector>

#include "analysis/kernels/simplex_nl_solve.h"
#include "core/errors.h"
#include "core/fit/surface_fit.h"
#include "core/hooks.h"
#include "core/system/timer.h"
#include "core/window.h"

namespace {

// Points as three columns, which the extremes below read two at a time.
struct Columns {
  std::vector<double> x, y, z;
  int64_t size() const { return int64_t(z.size()); }
  void clear() { x.clear(), y.clear(), z.clear(); }
  void add(double px, double py, double pz) { x.push_back(px), y.push_back(py), z.push_back(pz); }
};

// What the two objectives read: set up by the search for one call.
struct ZoneState {
  int32_t stride = 1;
  double refUpper = -1.0, refLower = -1.0;
  double penaltyScale = 0.0;
  bool penaltyOff = false;
  // Every point, and every stride-th point for the coarse search (`subStride` 0: not made yet).
  Columns every, sub;
  int32_t subStride = 0;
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

// The least and greatest height z + a x + b y of the points. The heights are formed as in a
// plain loop over the points, and the least and greatest of them do not depend on the order in
// which they are compared, so the answer is that loop's; four pairs of lanes keep the
// comparisons' chains apart.
void extremes(const Columns& p, double a, double b, double* dmin, double* dmax) {
  using V = double __attribute__((vector_size(16)));
  const int64_t n = p.size();
  const double *px = p.x.data(), *py = p.y.data(), *pz = p.z.data();
  const V va = {a, a}, vb = {b, b};
  V lo[4], hi[4];
  for (int k = 0; k < 4; ++k) lo[k] = V{HUGE_VAL, HUGE_VAL}, hi[k] = V{-HUGE_VAL, -HUGE_VAL};
  int64_t i = 0;
  for (; i + 8 <= n; i += 8)
    for (int k = 0; k < 4; ++k) {
      V x, y, z;
      std::memcpy(&x, px + i + 2 * k, sizeof x);
      std::memcpy(&y, py + i + 2 * k, sizeof y);
      std::memcpy(&z, pz + i + 2 * k, sizeof z);
      const V d = z + va * x + vb * y;
      lo[k] = d < lo[k] ? d : lo[k];
      hi[k] = d > hi[k] ? d : hi[k];
    }
  double l = HUGE_VAL, h = -HUGE_VAL;
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < 2; ++j) {
      l = lo[k][j] < l ? lo[k][j] : l;
      h = hi[k][j] > h ? hi[k][j] : h;
    }
  for (; i < n; ++i) {
    const double d = pz[i] + a * px[i] + b * py[i];
    l = d < l ? d : l;
    h = d > h ? d : h;
  }
  *dmin = l;
  *dmax = h;
}

// The points of every stride-th one.
const Columns& points_of(int32_t stride) {
  ZoneState& z = g_zone;
  if (stride <= 1) return z.every;
  if (z.subStride != stride) {
    z.sub.clear();
    for (int64_t i = 0; i < z.every.size(); i += stride) z.sub.add(z.every.x[i], z.every.y[i], z.every.z[i]);
    z.subStride = stride;
  }
  return z.sub;
}

// The least and greatest height above the plane z = -a x - b y over every stride-th point, with
// a = tan t[0] and b = tan t[1].
void zone_of(const double* t, int32_t stride, double* dmin, double* dmax) {
  extremes(points_of(stride), std::tan(t[0]), std::tan(t[1]), dmin, dmax);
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
  // A zone of no width cannot narrow (the points lie in that plane): a solve would only go on to
  // its evaluation limit, ten times, and end where it started.
  if (f == 0.0) return;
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
  g_zone = ZoneState{};
  Columns& points = g_zone.every;
  for (std::vector<double>* v : {&points.x, &points.y, &points.z}) v->reserve(size_t(n));
  for (int k = 0; k < sources; ++k) {
    const Source& s = src[k];
    for (int r = 0; r < s.w.height; ++r) {
      const int32_t* row = s.m->matrix + size_t(s.w.y - s.m->window.y + r) * size_t(s.m->window.width) +
                           (s.w.x - s.m->window.x);
      for (int c = 0; c < s.w.width; ++c)
        if (dm_valid(row[c]))
          points.add((s.w.x + c) * lateral_scale, (s.w.y + r) * lateral_scale, (double(row[c]) - zmin) * height_scale);
    }
  }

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
    const double e = (points.z[size_t(i)] + a * points.x[size_t(i)] + b * points.y[size_t(i)] - mid) / c;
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
  return 0;
}
