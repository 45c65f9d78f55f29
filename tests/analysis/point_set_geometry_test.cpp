// Outlines, circles, convex hulls and minimum rectangles of the valid area of a map.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "analysis/kernels/boundary_trace.h"
#include "analysis/kernels/circle_fit.h"
#include "analysis/kernels/convex_hull.h"
#include "analysis/kernels/point_circles.h"
#include "analysis/kernels/simplex_nl_solve.h"
#include "analysis/wavelength_tuning/min_encl_rect.h"
#include "core/errors.h"
#include "core/matrix_test_maps.h"
#include "core/record_alloc.h"
#include "support/run_shell.h"
#include "test_data.h"

namespace point_set_geometry_test {

namespace {
using namespace matrix_test;
// These, not the like-named ones of test_maps.h that a batch-mate may bring.
using matrix_test::W;
using matrix_test::Map;
using Points = std::vector<std::pair<int, int>>;

struct Slice {
  slice s;
  Slice() { dm_init_slice(&s); }
  ~Slice() { dm_free_slice(&s); }
  Points points() const {
    Points p;
    for (int32_t i = 0; i < s.count; ++i) p.emplace_back(s.items[i].x, s.items[i].y);
    return p;
  }
};

// A map with no data except where the predicate of the absolute position holds (value 7).
template <typename F>
void paint(Map& m, F inside) {
  const windowInfo& w = m.r.window;
  for (int y = w.y; y < w.y + w.height; ++y)
    for (int x = w.x; x < w.x + w.width; ++x) m.at(x, y) = inside(x, y) ? 7 : kNoData;
}

// A ring about (cx, cy): inner <= distance <= outer.
auto ring(double cx, double cy, double inner, double outer) {
  return [=](int x, int y) {
    const double d = std::hypot(x - cx, y - cy);
    return d >= inner && d <= outer;
  };
}

TEST(BoundaryTrace, FollowsTheOutlineFromTheFirstPointLeftOfTheStart) {
  Map m(W(10, 20, 8, 5));
  paint(m, [](int x, int y) { return x >= 11 && x <= 13 && y >= 21 && y <= 23; });
  Slice t;
  ASSERT_EQ(mt_trace_boundary(&m, &t.s, 16, 22, 1), 0);
  EXPECT_EQ(t.points(), (Points{{13, 22}, {13, 21}, {12, 21}, {11, 21}, {11, 22}, {11, 23}, {12, 23}, {13, 23}}));
  EXPECT_EQ(t.s.items[0].z, 7);
}

TEST(BoundaryTrace, DeadEndsStepBackAndOnlyAllStepsRecordsRevisits) {
  Map m(W(0, 0, 5, 3));
  paint(m, [](int x, int y) { return y == 1 && x <= 2; });
  Slice all, once;
  ASSERT_EQ(mt_trace_boundary(&m, &all.s, 4, 1, 1), 0);
  EXPECT_EQ(all.points(), (Points{{2, 1}, {1, 1}, {0, 1}, {1, 1}}));
  ASSERT_EQ(mt_trace_boundary(&m, &once.s, 4, 1, 0), 0);
  EXPECT_EQ(once.points(), (Points{{2, 1}, {1, 1}, {0, 1}}));
}

TEST(BoundaryTrace, IsolatedPointAndMissedStart) {
  Map m(W(0, 0, 6, 4));
  paint(m, [](int x, int y) { return x == 2 && y == 2; });
  Slice t;
  ASSERT_EQ(mt_trace_boundary(&m, &t.s, 5, 2, 0), 0);
  EXPECT_EQ(t.points(), (Points{{2, 2}}));
  EXPECT_EQ(mt_trace_boundary(&m, &t.s, 5, 1, 1), ERR_CANT_CALCULATE) << "nothing left of the start";
  EXPECT_EQ(t.s.count, 0);
  EXPECT_EQ(mt_trace_boundary(&m, &t.s, 2, 9, 1), ERR_CANT_CALCULATE) << "start row outside the window";
}

std::vector<flt_pnt2> hull_of(std::vector<flt_pnt2> pts) {
  std::vector<flt_pnt2> out(pts.size() + 1);
  int32_t n = mt_convex_hull(pts.data(), int32_t(pts.size()), out.data());
  out.resize(n < 0 ? 0 : n);
  return out;
}

TEST(ConvexHull, CountsDistinctVerticesAndDegenerateSets) {
  EXPECT_EQ(hull_of({{0, 0}, {0, 2}, {1, 1}, {2, 0}, {2, 2}}).size(), 4u) << "the centre is not a vertex";
  EXPECT_EQ(hull_of({{0, 0}, {1, 1}, {2, 2}}).size(), 2u) << "collinear";
  // A point in the middle of a hull edge is no vertex, on the lower and on the upper chain.
  EXPECT_EQ(hull_of({{0, 0}, {1, -1}, {2, -2}, {2, 2}, {4, 0}}).size(), 4u) << "lower";
  EXPECT_EQ(hull_of({{0, 0}, {1, 1}, {2, -2}, {2, 2}, {4, 0}}).size(), 4u) << "upper";
  EXPECT_EQ(hull_of({{3, 0}, {3, 1}, {3, 5}}).size(), 2u) << "one vertical line";
  EXPECT_EQ(hull_of({{3, 4}}).size(), 1u);
  EXPECT_EQ(hull_of({}).size(), 0u);
  flt_pnt2 p{0, 0};
  EXPECT_EQ(mt_convex_hull(&p, 1, nullptr), -1);
  EXPECT_EQ(mt_convex_hull(&p, -1, &p), -1);
  // The closing repeat follows the last vertex.
  std::vector<flt_pnt2> pts{{0, 0}, {0, 2}, {1, 1}, {2, 0}, {2, 2}}, out(6);
  ASSERT_EQ(mt_convex_hull(pts.data(), 5, out.data()), 4);
  EXPECT_EQ(out[4].x, out[0].x);
  EXPECT_EQ(out[4].y, out[0].y);
}

TEST(ConvexHull, ReverseTailKeepsTheFirstElement) {
  std::vector<flt_pnt2> v{{0, 0}, {1, 0}, {2, 0}, {3, 0}};
  u_reverse_tail(v.data(), 4);
  EXPECT_EQ(v[0].x, 0);
  EXPECT_EQ(v[1].x, 3);
  EXPECT_EQ(v[3].x, 1);
  u_reverse_tail(nullptr, 4);
  EXPECT_DOUBLE_EQ(pt_distance({0, 0}, {3, 4}), 5.0);
}

TEST(ConvexHull, BoundaryPointsAreSortedEdgePoints) {
  Map m(W(5, 5, 4, 4));
  paint(m, [](int x, int y) { return x >= 5 && x <= 7 && y >= 6 && y <= 8; });
  std::vector<flt_pnt2> out(16);
  ASSERT_EQ(mt_boundary_points(&m, out.data()), 8) << "all but the centre of the 3 x 3 block";
  EXPECT_EQ(out[0].x, 0);
  EXPECT_EQ(out[0].y, 1);
  EXPECT_EQ(out[3].x, 1);
  EXPECT_EQ(out[3].y, 1) << "window coordinates, column by column";
}

TEST(MinEnclosingRect, AxisParallelAndDiagonalAreas) {
  struct Case {
    const char* name;
    bool (*inside)(int, int);
    double min_len, max_len, angle;
  };
  const Case cases[] = {
      {"10 x 4 block", [](int x, int y) { return x >= 2 && x < 12 && y >= 3 && y < 7; }, 4, 10, 0},
      {"4 x 10 block", [](int x, int y) { return x >= 2 && x < 6 && y >= 1 && y < 11; }, 4, 10, M_PI / 2},
      // A staircase two pixels thick down to the right: long side along (1, 1) in rows-down terms.
      {"diagonal band", [](int x, int y) { return x <= 9 && (y == x + 1 || y == x + 2); }, 1 + std::sqrt(0.5),
       1 + 9.5 * std::sqrt(2.0), 3 * M_PI / 4},
  };
  for (const Case& c : cases) {
    Map m(W(0, 0, 14, 14));
    paint(m, c.inside);
    minRectInfo r{};
    ASSERT_EQ(mt_min_encl_rect(&m, &r), 0) << c.name;
    EXPECT_NEAR(r.min_length, c.min_len, 1e-4) << c.name;
    EXPECT_NEAR(r.max_length, c.max_len, 1e-4) << c.name;
    EXPECT_NEAR(r.angle, c.angle, 1e-4) << c.name;
  }
  Map block(W(0, 0, 14, 14));
  paint(block, cases[0].inside);
  minRectInfo r{};
  ASSERT_EQ(mt_min_encl_rect(&block, &r), 0);
  const float want[4][2] = {{2, 3}, {11, 3}, {11, 6}, {2, 6}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(r.corners[k].x, want[k][0], 1e-4) << "corner " << k;
    EXPECT_NEAR(r.corners[k].y, want[k][1], 1e-4) << "corner " << k;
  }
}

TEST(MinEnclosingRect, HullListOfEitherTurningSense) {
  // A tilted square of side 5: it is its own smallest rectangle.
  const flt_pnt2 pts[4] = {{0, 0}, {3, 4}, {7, 1}, {4, -3}};
  for (int sense = 0; sense < 2; ++sense) {
    hullVertex v[4];
    for (int i = 0; i < 4; ++i) {
      const flt_pnt2 p = pts[sense ? 3 - i : i];
      v[i] = {p.x, p.y, &v[(i + 1) % 4], &v[(i + 3) % 4]};
    }
    minRectInfo r{};
    ASSERT_EQ(mt_min_area_rect_of_hull(v, &r), 0);
    EXPECT_NEAR(r.min_length, 6, 1e-4) << "sense " << sense;
    EXPECT_NEAR(r.max_length, 6, 1e-4) << "sense " << sense;
    EXPECT_GE(r.angle, 0);
    EXPECT_LT(r.angle, M_PI);
  }
  minRectInfo r{};
  EXPECT_EQ(mt_min_area_rect_of_hull(nullptr, &r), ERR_BAD_PARAM);
  hullVertex open[2] = {{0, 0, &open[1], nullptr}, {1, 1, nullptr, &open[0]}};
  EXPECT_EQ(mt_min_area_rect_of_hull(open, &r), ERR_BAD_PARAM);
}

TEST(MinEnclosingRect, RandomPointSetsAsOpenCvFindsThem) {
  // Forty random clouds at every angle (tools/min_rect_reference.py): the hull of each, as a
  // linked list, gives the rectangle's sides (less the one pixel the result adds) as OpenCV's
  // minAreaRect does, to its single precision.
  std::istringstream in(run_shell("/usr/bin/python3 " + std::string(TS_TEST_DATA) +
                                  "/../../tools/min_rect_reference.py 40 11"));
  int sets = 0;
  for (int n; in >> n; ++sets) {
    double shorter, longer;
    in >> shorter >> longer;
    std::vector<flt_pnt2> pts(static_cast<size_t>(n));
    for (flt_pnt2& p : pts) in >> p.x >> p.y;
    std::vector<flt_pnt2> hull(pts.size() + 1);
    const int32_t k = mt_convex_hull(pts.data(), n, hull.data());
    ASSERT_GE(k, 3) << sets;
    std::vector<hullVertex> v(static_cast<size_t>(k));
    for (int32_t i = 0; i < k; ++i)
      v[size_t(i)] = {hull[size_t(i)].x, hull[size_t(i)].y, &v[size_t((i + 1) % k)], &v[size_t((i + k - 1) % k)]};
    minRectInfo r{};
    ASSERT_EQ(mt_min_area_rect_of_hull(v.data(), &r), 0) << sets;
    EXPECT_NEAR(r.min_length - 1, shorter, 1e-4 * longer) << "set " << sets;
    EXPECT_NEAR(r.max_length - 1, longer, 1e-4 * longer) << "set " << sets;
    EXPECT_GE(r.angle, 0);
    EXPECT_LT(r.angle, M_PI);
  }
  EXPECT_EQ(sets, 40);
}

// Chords across a 20 x 10 block (columns 5 to 24, rows 5 to 14): the rows measure the long side,
// the columns the short one, each from its first to its last point with data, plus one. A chord
// counts only when longer than half the side it measures; with none counting the mean keeps the
// value it had.
TEST(MinEnclosingRect, MeanChordsAcrossEachDirection) {
  auto block = [](int x, int y) { return x >= 5 && x <= 24 && y >= 5 && y <= 14; };
  Map m(W(0, 0, 30, 20));
  paint(m, block);
  minRectInfo r{};
  ASSERT_EQ(mt_min_encl_rect(&m, &r), 0);
  EXPECT_NEAR(r.max_length, 20, 1e-4);
  EXPECT_NEAR(r.min_length, 10, 1e-4);
  EXPECT_NEAR(r.angle, 0, 1e-4);
  double major = -1, minor = -1;
  ASSERT_EQ(mt_min_encl_rect_maj_mean(&m, &r, &major), 0);
  ASSERT_EQ(mt_min_encl_rect_min_mean(&m, &r, &minor), 0);
  EXPECT_NEAR(major, 20, 1e-9);
  EXPECT_NEAR(minor, 10, 1e-9);
  // Row 7 starts at column 13 (12 long, counted), row 8 at column 16 (9 long, not above 10): the
  // rectangle is the same, the rows' mean (8 x 20 + 12) / 9; every column still spans 10 rows.
  paint(m, [&](int x, int y) { return block(x, y) && !(y == 7 && x <= 12) && !(y == 8 && x <= 15); });
  ASSERT_EQ(mt_min_encl_rect_maj_mean(&m, &r, &major), 0);
  ASSERT_EQ(mt_min_encl_rect_min_mean(&m, &r, &minor), 0);
  EXPECT_NEAR(major, (8 * 20 + 12) / 9.0, 1e-9);
  EXPECT_NEAR(minor, 10, 1e-9);
  // Every row 10 long, just half of the long side: nothing counts and the mean is left alone; 11
  // long rows all count.
  for (const std::pair<int, double>& c : {std::pair{14, -1.0}, std::pair{15, 11.0}}) {
    const int last = c.first;
    paint(m, [&](int x, int y) { return block(x, y) && x <= last; });
    major = -1;
    ASSERT_EQ(mt_min_encl_rect_maj_mean(&m, &r, &major), 0) << last;
    EXPECT_NEAR(major, c.second, 1e-9) << last;
  }
}

TEST(MinEnclosingRect, RejectsTooLittleData) {
  minRectInfo r{};
  EXPECT_EQ(mt_min_encl_rect(nullptr, &r), ERR_NO_DATA);
  Map tiny(W(0, 0, 3, 1));
  tiny.fill(1);
  EXPECT_EQ(mt_min_encl_rect(&tiny, &r), ERR_NOT_ENOUGH_DATA);
  Map sparse(W(0, 0, 5, 5));
  paint(sparse, [](int x, int y) { return x == y && x < 3; });
  EXPECT_EQ(mt_min_encl_rect(&sparse, &r), ERR_PARAM_OUT_OF_RANGE);
  Map line(W(0, 0, 5, 8));
  paint(line, [](int x, int) { return x == 2; });
  EXPECT_EQ(mt_min_encl_rect(&line, &r), ERR_TOO_FEW_HULL_POINTS);
}

TEST(PointCircles, EnclosingCircleOfABlockStartsAtTheExtentCentre) {
  Map m(W(0, 0, 30, 30));
  paint(m, [](int x, int y) { return x >= 10 && x <= 20 && y >= 10 && y <= 20; });
  double cx = -1, cy = -1, r = 0;
  ASSERT_EQ(mt_min_enclosing_circle(&m, nullptr, &cx, &cy, &r), 0);
  EXPECT_NEAR(cx, 15, 1e-3);
  EXPECT_NEAR(cy, 15, 1e-3);
  EXPECT_NEAR(r, 5 * std::sqrt(2.0), 1e-3);
}

TEST(PointCircles, RingRimsFromInsideTheHole) {
  Map m(W(0, 0, 64, 64));
  paint(m, ring(32, 31, 8, 20));
  double cx = 30, cy = 30, r = 0;
  ASSERT_EQ(mt_fit_boundary_circle(&m, nullptr, &cx, &cy, &r), 0);
  EXPECT_NEAR(cx, 32, 0.2);
  EXPECT_NEAR(cy, 31, 0.2);
  EXPECT_GT(r, 8.0);
  EXPECT_LT(r, 9.0);
  // The simplex search is local: the guess must lie near the hole's middle.
  cx = 31, cy = 31;
  ASSERT_EQ(mt_max_inscribed_circle(&m, nullptr, &cx, &cy, &r), 0);
  EXPECT_NEAR(cx, 32, 1e-3);
  EXPECT_NEAR(cy, 31, 1e-3);
  EXPECT_NEAR(r, 8, 1e-3) << "the nearest rim points lie exactly 8 from the ring's centre";
}

TEST(PointCircles, ErrorsLeaveRadiusMinusOne) {
  Map m(W(0, 0, 10, 10));
  paint(m, [](int x, int) { return x >= 5; });
  double cx = 1, cy = 1, r = 0;
  windowInfo empty_part = W(0, 0, 4, 4), outside = W(8, 8, 4, 4);
  EXPECT_EQ(mt_min_enclosing_circle(&m, &empty_part, &cx, &cy, &r), ERR_ALL_BAD_DATA);
  EXPECT_EQ(r, -1.0);
  EXPECT_EQ(mt_fit_boundary_circle(&m, &outside, &cx, &cy, &r), ERR_IMPROPER_WINDOW);
  EXPECT_EQ(r, -1.0);
  // The trace meets only a straight edge: no circle through collinear points.
  cx = 8, cy = 4;
  EXPECT_EQ(mt_max_inscribed_circle(&m, nullptr, &cx, &cy, &r), 0);
  cx = 2, cy = 4;
  EXPECT_EQ(mt_fit_boundary_circle(&m, nullptr, &cx, &cy, &r), ERR_CANT_CALCULATE);
  EXPECT_EQ(r, -1.0);
}

TEST(CircleFit, ThreePointsAndTooFew) {
  Slice s;
  s.s.count = 4;
  ASSERT_EQ(dm_alloc_slice(&s.s), 0);
  // The value only selects: a negative one and the last below the no-data mark count (without
  // either, two points are left), the mark itself does not.
  s.s.items[0] = {105, 200, -7};
  s.s.items[1] = {100, 205, 0x7FFFFFF7};
  s.s.items[2] = {95, 200, 0};
  s.s.items[3] = {0, 0, kNoData};
  double cx = 0, cy = 0, r = 0;
  ASSERT_EQ(u_fit_circle_slice(&s.s, &cx, &cy, &r), 0);
  EXPECT_NEAR(cx, 100, 1e-9);
  EXPECT_NEAR(cy, 200, 1e-9);
  EXPECT_NEAR(r, 5, 1e-9);
  // A failure leaves the results as they were.
  cx = cy = r = -3;
  s.s.count = 2;
  EXPECT_EQ(u_fit_circle_slice(&s.s, &cx, &cy, &r), ERR_CANT_CALCULATE);
  s.s.count = 0;
  EXPECT_EQ(u_fit_circle_slice(&s.s, &cx, &cy, &r), ERR_CANT_CALCULATE);
  EXPECT_EQ(cx, -3);
  EXPECT_EQ(cy, -3);
  EXPECT_EQ(r, -3);
}

TEST(CircleFit, ElevenRoughPointsAgreeWithNumpy) {
  // Points within a pixel or two of a circle of 50 about (320, 240); the reference is numpy's
  // least squares of x^2 + y^2 + D x + E y + F = 0 over the same points.
  const int32_t pts[11][2] = {{368, 243}, {362, 266}, {345, 285}, {320, 289}, {295, 285}, {279, 266},
                              {270, 243}, {273, 217}, {292, 200}, {315, 189}, {339, 196}};
  Slice s;
  s.s.count = 11;
  ASSERT_EQ(dm_alloc_slice(&s.s), 0);
  for (int i = 0; i < 11; ++i) s.s.items[i] = {pts[i][0], pts[i][1], 7};
  double cx = 0, cy = 0, r = 0;
  ASSERT_EQ(u_fit_circle_slice(&s.s, &cx, &cy, &r), 0);
  EXPECT_NEAR(cx, 319.1896069136, 1e-8);
  EXPECT_NEAR(cy, 240.2788401997, 1e-8);
  EXPECT_NEAR(r, 49.7729765112, 1e-8);
}

// An objective given by a function; counts its calls.
struct Fn : SimplexNLSolve {
  double (*f)(const double*);
  int calls = 0;
  Fn(int n, double (*f_)(const double*)) : SimplexNLSolve(n), f(f_) {}
  double objective(const double* x) override {
    ++calls;
    return f(x);
  }
  // Vertex 0 at the start point, vertex i offset by step along coordinate i - 1.
  void start(const std::vector<double>& x0, double step) {
    for (int i = 0; i <= dimension; ++i)
      for (int k = 0; k < dimension; ++k) vertices[i][k] = x0[size_t(k)] + (i == k + 1 ? step : 0.0);
  }
};

// Optima from scipy.optimize.minimize(method='Nelder-Mead') (tools/simplex_reference.py).
TEST(SimplexSolve, MeetsTheReferenceOptimaOnSmoothObjectives) {
  struct Case {
    const char* name;
    int n;
    double (*f)(const double*);
    std::vector<double> x0, x;
    double value;
  } cases[] = {
      {"rosenbrock", 2, [](const double* p) { return 1 + 100 * std::pow(p[1] - p[0] * p[0], 2) + std::pow(1 - p[0], 2); },
       {-1.2, 1.0}, {0.999999996, 0.999999992}, 1.0},
      {"tilted bowl", 2,
       [](const double* p) { return 5 + std::pow(p[0] - 3, 2) + 2 * std::pow(p[1] + 2, 2) + (p[0] - 3) * (p[1] + 2); },
       {0.0, 0.0}, {2.999999992, -2.000000005}, 5.0},
      {"exp valley", 2,
       [](const double* p) { return std::exp(0.3 * p[0]) + std::exp(-0.5 * p[0]) + std::pow(p[1] - 0.5 * p[0], 2) + 2; },
       {4.0, -3.0}, {0.638531997, 0.319265998}, 3.937819240878},
      {"three unknowns", 3,
       [](const double* p) {
         return 10 + std::pow(p[0] - 1, 2) + 3 * std::pow(p[1] - 2, 2) + 0.5 * std::pow(p[2] + 1, 2) + 0.2 * p[0] * p[2] +
                0.3 * p[0] * p[1];
       },
       {0.0, 0.0, 0.0}, {0.822622115, 1.958868909, -1.164524452}, 10.341902313625},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fn s(c.n, c.f);
    s.start(c.x0, 0.5);
    // Restarts about the best vertex, as the minimum-zone search does, until a solve no longer moves it.
    for (int round = 0; round < 20; ++round) {
      const double before = s.values[0];
      ASSERT_EQ(s.solve(), 0);
      if (round > 0 && std::fabs(before - s.values[0]) < 1e-13) break;
      s.start(std::vector<double>(s.vertices[0], s.vertices[0] + c.n), 0.01);
    }
    for (int k = 0; k < c.n; ++k) EXPECT_NEAR(s.vertices[0][k], c.x[size_t(k)], 2e-4) << k;
    EXPECT_NEAR(s.values[0], c.value, 1e-8);
    EXPECT_EQ(s.values[0], c.f(s.vertices[0])) << "slot 0 holds the best vertex's own value";
  }
}

// Step by step as the rules say, against tools/simplex_trace_reference.py, which follows them in
// Python: on integer plateaus, where vertex values tie at every step, and on a smooth bowl, both
// cut short by the evaluation limit, every vertex and value after the solve are the reference's
// to the bit.
TEST(SimplexSolve, EachStepFollowsTheRules) {
  struct Case {
    const char* name;
    int n;
    double (*f)(const double*);
    std::vector<double> x0;
    double step;
    int32_t limit;
  } cases[] = {
      {"plateaus", 3,
       [](const double* p) {
         return 1.0 + std::floor(std::fabs(p[0] - 3.0)) + std::floor(0.5 * std::fabs(p[1] + 1.0)) +
                std::floor(3.0 * std::fabs(p[2] - 2.0));
       },
       {0.0, 0.0, 0.0}, 0.7, 200},
      {"bowl3", 3,
       [](const double* p) {
         return 2.0 + (p[0] - 1.0) * (p[0] - 1.0) + 3.0 * ((p[1] + 2.0) * (p[1] + 2.0)) + 0.5 * (p[2] * p[2]) +
                0.25 * (p[0] * p[1]);
       },
       {0.0, 0.0, 0.0}, 0.7, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream ref(run_shell("/usr/bin/python3 " + std::string(TS_TEST_DATA) +
                                     "/../../tools/simplex_trace_reference.py " + c.name));
    std::string name;
    int rc = -1, evaluations = -1;
    ASSERT_TRUE(ref >> name >> rc >> evaluations);
    Fn s(c.n, c.f);
    s.start(c.x0, c.step);
    s.maxEvaluations = c.limit;
    testing::internal::CaptureStderr();
    EXPECT_EQ(s.solve(), rc);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.evaluations, evaluations);
    for (int i = 0; i <= c.n; ++i) {
      for (int k = 0; k < c.n; ++k) {
        double want = 0;
        ASSERT_TRUE(ref >> want);
        EXPECT_EQ(s.vertices[i][k], want) << "vertex " << i << " coordinate " << k;
      }
      double value = 0;
      ASSERT_TRUE(ref >> value);
      EXPECT_EQ(s.values[i], value) << "vertex " << i;
    }
  }
}

TEST(SimplexSolve, StopsAsTheRulesSay) {
  // Zero everywhere: the spread is no number, never convergence; the limit ends it. Each step
  // takes two values (a reflection and an inside contraction), from the three of the vertices: the
  // first count above the limit of 1000 is 1001, above a limit of 999 also 1001 (999 is not above).
  Fn zero(2, [](const double*) { return 0.0; });
  EXPECT_EQ(zero.tolerance, 1e-10);
  EXPECT_EQ(zero.maxEvaluations, 1000);
  zero.start({0, 0}, 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(zero.solve(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Too many iterations in SIMPLEX\n");
  EXPECT_EQ(zero.evaluations, 1001);
  EXPECT_EQ(zero.calls, zero.evaluations);
  Fn odd(2, [](const double*) { return 0.0; });
  odd.maxEvaluations = 999;
  odd.start({0, 0}, 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(odd.solve(), 1);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(odd.evaluations, 1001);
  // A non-zero constant converges at the first test, after the n + 1 vertices.
  Fn flat(2, [](const double*) { return 7.0; });
  flat.start({0, 0}, 1);
  EXPECT_EQ(flat.solve(), 0);
  EXPECT_EQ(flat.evaluations, 3);
  // The limit leaves the best vertex found in slot 0: start vertex 2 is the best and stays so
  // with a limit too small for any step.
  Fn bowl(2, [](const double* p) { return 1 + p[0] * p[0] + p[1] * p[1]; });
  const double v[3][2] = {{5, 5}, {4, 4}, {0.1, 0.1}};
  for (int i = 0; i < 3; ++i) std::copy(v[i], v[i] + 2, bowl.vertices[i]);
  bowl.maxEvaluations = 2;
  testing::internal::CaptureStderr();
  EXPECT_EQ(bowl.solve(), 1);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(bowl.vertices[0][0], 0.1);
  EXPECT_DOUBLE_EQ(bowl.values[0], 1.02);
  EXPECT_EQ(bowl.vertices[2][0], 5.0) << "swapped with the old vertex 0";
  // Ties: of two vertices with the smallest value the lower-numbered one ends in slot 0.
  Fn tie(2, [](const double* p) { return p[0] == 9 ? 3.0 : 1.0 + p[1]; });
  const double t[3][2] = {{9, 0}, {1, 0}, {2, 0}};
  for (int i = 0; i < 3; ++i) std::copy(t[i], t[i] + 2, tie.vertices[i]);
  tie.maxEvaluations = 0;
  testing::internal::CaptureStderr();
  tie.solve();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(tie.vertices[0][0], 1.0);
  EXPECT_EQ(SimplexNLSolve(0).solve(), 1);
}

}  // namespace

}  // namespace point_set_geometry_test
