/*
 * Finds circles for a set of points or for the valid area of a map. The map functions first turn
 * the map into a slice of points: the fitted and the inscribed circle use a traced outline, the
 * enclosing circle takes every valid point of the area. The inscribed and enclosing searches then
 * run a two-variable simplex whose objectives read the points from one file-wide variable, so only
 * one search may run at a time. The centre arguments are both the starting guess and the result.
 */
#include "analysis/kernels/point_circles.h"

#include <cmath>

#include "analysis/kernels/boundary_trace.h"
#include "analysis/kernels/circle_fit.h"
#include "analysis/kernels/simplex_nl_solve.h"
#include "core/errors.h"
#include "core/map/data_window.h"
#include "core/record_alloc.h"
#include "core/window.h"

namespace {

// The point set the circle objectives read; set by the search just before it solves.
struct CirclePoints {
  int32_t count;
  const slice_pt* items;
};
// Borrows the search's copy of the points; it is set before solve and emptied before that copy is
// freed.
CirclePoints g_circle_points{0, nullptr};

// Computed in double but returned as float, so distances are compared at single precision.
float squared_distance(const slice_pt& p, const double* c) {
  const double dx = p.x - c[0], dy = p.y - c[1];
  return float(dx * dx + dy * dy);
}

}  // namespace

// Minimising the negated distance to the nearest point moves the centre away from every point.
class MaxCircleSolve : public SimplexNLSolve {
 public:
  using SimplexNLSolve::SimplexNLSolve;
  // c holds the trial centre as x, y. With the nearest point 3 away the value is -3, and a centre
  // 4 away from its nearest point scores better with -4.
  double objective(const double* c) override {
    float least = HUGE_VALF;
    for (int32_t i = 0; i < g_circle_points.count; ++i) {
      const float d = squared_distance(g_circle_points.items[i], c);
      if (d < least) least = d;
    }
    return -std::sqrt(least);
  }
};

class MinCircleSolve : public SimplexNLSolve {
 public:
  using SimplexNLSolve::SimplexNLSolve;
  // The farthest point decides: distances 3 and 5 give 5, and the search shrinks that.
  double objective(const double* c) override {
    float most = 0.0f;
    for (int32_t i = 0; i < g_circle_points.count; ++i) {
      const float d = squared_distance(g_circle_points.items[i], c);
      if (d > most) most = d;
    }
    return std::sqrt(most);
  }
};

namespace {

constexpr double kCircleTolerance = 1e-7;

// The shared search. sign turns the objective back into a positive radius: -1 for the negated
// nearest distance, 1 for the farthest. When it returns an error, the centre is still the caller's
// guess and a valid radius pointer holds -1.
template <typename Solver>
int circle_of_points(const slice* s, double* cx, double* cy, double* radius, double sign) {
  if (!s || !cx || !cy || !radius) return ERR_BAD_PARAM;
  *radius = -1.0;
  Solver solver(2);
  if (!solver.ready()) return ERR_NO_MEM;
  solver.tolerance = kCircleTolerance;
  int32_t n = 0;
  // Counts first, so that the copy is allocated at its exact size and the objectives need no
  // validity test.
  for (int32_t i = 0; i < s->count; ++i) n += dm_valid(s->items[i].z);
  slice copy;
  dm_init_slice(&copy);
  copy.count = n;
  int err = dm_alloc_slice(&copy);
  if (err) return err;
  n = 0;
  for (int32_t i = 0; i < s->count; ++i)
    if (dm_valid(s->items[i].z)) copy.items[n++] = s->items[i];
  g_circle_points = {n, copy.items};
  // Two unknowns need three starting vertices: the guess and one unit step along each axis, which
  // span a real triangle.
  const double start[3][2] = {{*cx, *cy}, {*cx + 1, *cy}, {*cx, *cy + 1}};
  for (int i = 0; i < 3; ++i) {
    solver.vertices[i][0] = start[i][0];
    solver.vertices[i][1] = start[i][1];
  }
  // An exceeded evaluation limit still leaves the best vertex found, which is good enough here.
  solver.solve();
  *cx = solver.vertices[0][0];
  *cy = solver.vertices[0][1];
  *radius = sign * solver.values[0];
  g_circle_points = {0, nullptr};
  dm_free_slice(&copy);
  solver.free_vectors();
  return 0;
}

// The window check and data extent shared by the map functions.
int data_window_of(const datamat* m, const windowInfo* w, windowInfo* box) {
  // A null w stands for the whole map.
  if (!m || !m->matrix) return ERR_INVALID_PARAM;
  if (w && !wn_inside(w, &m->window)) return ERR_IMPROPER_WINDOW;
  return mt_find_data_window(m, w, box);
}

// Traces the outline from the centre guess into a slice the caller releases.
int trace_from_centre(const datamat* m, const windowInfo* w, double cx, double cy, slice* s) {
  windowInfo box;
  int err = data_window_of(m, w, &box);
  if (err) return err;
  const double diag = std::sqrt(double(box.width) * box.width + double(box.height) * box.height);
  // Room for the outline, scaled to the data's diagonal: a box of 300 by 400 has diagonal 500 and
  // gets 3 * 501 = 1503 points.
  s->count = 3 * int32_t(diag + 1);
  err = dm_alloc_slice(s);
  if (err) return err;
  // floor, unlike a plain cast, also rounds negative coordinates down: -0.5 becomes -1. A failed
  // trace leaves the slice allocated, which is why callers free it on every path.
  return mt_trace_boundary(m, s, int32_t(std::floor(cx)), int32_t(std::floor(cy)), 1);
}

}  // namespace

int mt_inscribed_circle_of_points(const slice* s, double* cx, double* cy, double* radius) {
  return circle_of_points<MaxCircleSolve>(s, cx, cy, radius, -1.0);
}

int mt_enclosing_circle_of_points(const slice* s, double* cx, double* cy, double* radius) {
  return circle_of_points<MinCircleSolve>(s, cx, cy, radius, 1.0);
}

// s is initialised before the trace, so it can be released even when the trace failed before
// allocating.
int mt_fit_boundary_circle(const datamat* m, const windowInfo* w, double* cx, double* cy, double* radius) {
  if (!cx || !cy || !radius) return ERR_BAD_PARAM;
  *radius = -1.0;
  slice s;
  dm_init_slice(&s);
  int err = trace_from_centre(m, w, *cx, *cy, &s);
  if (!err) err = u_fit_circle_slice(&s, cx, cy, radius);
  dm_free_slice(&s);
  return err;
}

int mt_max_inscribed_circle(const datamat* m, const windowInfo* w, double* cx, double* cy, double* radius) {
  if (!cx || !cy || !radius) return ERR_BAD_PARAM;
  *radius = -1.0;
  slice s;
  dm_init_slice(&s);
  int err = trace_from_centre(m, w, *cx, *cy, &s);
  if (!err) err = mt_inscribed_circle_of_points(&s, cx, cy, radius);
  dm_free_slice(&s);
  return err;
}

int mt_min_enclosing_circle(const datamat* m, const windowInfo* w, double* cx, double* cy, double* radius) {
  if (!cx || !cy || !radius) return ERR_BAD_PARAM;
  *radius = -1.0;
  windowInfo box;
  int err = data_window_of(m, w, &box);
  if (err) return err;
  const windowInfo& mw = m->window;
  // The area is in the same coordinates as the map's window, so the window's origin is subtracted
  // before indexing the matrix.
  const windowInfo& area = w ? *w : mw;
  int32_t n = 0;
  for (int y = area.y; y < area.y + area.height; ++y) {
    const int32_t* row = m->matrix + int64_t(y - mw.y) * mw.width;
    for (int x = area.x - mw.x; x < area.x - mw.x + area.width; ++x) n += dm_valid(row[x]);
  }
  slice s;
  dm_init_slice(&s);
  s.count = n;
  err = dm_alloc_slice(&s);
  if (err) return err;
  n = 0;
  for (int y = area.y; y < area.y + area.height; ++y) {
    const int32_t* row = m->matrix + int64_t(y - mw.y) * mw.width;
    // Points keep the window's coordinates, not matrix indices, so the centre found is in those
    // coordinates too.
    for (int x = area.x; x < area.x + area.width; ++x)
      if (dm_valid(row[x - mw.x])) s.items[n++] = {x, y, row[x - mw.x]};
  }
  // A negative coordinate asks for a default start, the middle of the data's bounding window; it
  // replaces both coordinates even if only one is negative.
  if (*cx < 0 || *cy < 0) {
    *cx = box.x + box.width / 2;
    *cy = box.y + box.height / 2;
  }
  err = mt_enclosing_circle_of_points(&s, cx, cy, radius);
  dm_free_slice(&s);
  return err;
}
