// The special analyses: slope and difference maps, disk rotational derivatives, template
// matching, roundness harmonic removal and quad test, surface-area ratio and volume curve.
#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "analysis/edge_blend.h"
#include "analysis/kernels/rail_edges.h"
#include "analysis/kernels/template_match.h"
#include "analysis/texture/maps/rotational_derivative.h"
#include "analysis/texture/maps/slope_maps.h"
#include "analysis/texture/profiles/edge_probe.h"
#include "analysis/texture/profiles/roundness.h"
#include "analysis/texture/profiles/slider_profiles.h"
#include "analysis/texture/statistics/surface_area_volume.h"
#include "analysis/z_angle.h"
#include "core/errors.h"
#include "core/frame_queue.h"
#include "core/record_alloc.h"
#include "core/system/parallel_bands.h"
#include "support/capture_printf.h"
#include "support/run_shell.h"
#include "test_maps.h"

namespace special_analyses_test {

namespace {

int32_t round_away(double v) { return int32_t(v < 0 ? v - 0.5 : v + 0.5); }

}  // namespace

// ---- slope and difference maps ---------------------------------------------------------------

TEST(SlopeMaps, PlaneInvalidPointsRangeAndWindows) {
  windowInfo w{3, 4, 6, 5};
  Map plane(w), out(w);
  plane.fill([](int, int c) { return c; });
  using Fn = int (*)(const datamat*, datamat*);
  const struct {
    Fn fn;
    int32_t interior;
  } plane_cases[] = {{mt_slope_x_map, 4}, {mt_slope_y_map, 0}, {mt_slope_map, 4},
                     {mt_max_central_difference_map, 4}, {mt_max_forward_difference_map, 4}};
  for (const auto& c : plane_cases) {
    ASSERT_EQ(c.fn(&plane.m, &out.m), 0);
    EXPECT_EQ(out.at(2, 2), c.interior);
  }
  // borders: x map first and last column, y map first and last row, magnitude all four
  ASSERT_EQ(mt_slope_x_map(&plane.m, &out.m), 0);
  EXPECT_EQ(out.at(0, 0), kNoData);
  EXPECT_EQ(out.at(0, 1), 4);
  ASSERT_EQ(mt_max_central_difference_map(&plane.m, &out.m), 0);
  EXPECT_EQ(out.at(0, 1), 4);        // first row: horizontal term only
  EXPECT_EQ(out.at(1, 0), 0);        // first column: vertical term only
  EXPECT_EQ(out.at(4, 5), kNoData);  // corner

  // an invalid point takes out its neighbours along each kernel's direction
  Map holed(w);
  holed.fill([](int r, int c) { return r * 3 + c * c; });
  holed.at(2, 2) = kNoData;
  ASSERT_EQ(mt_slope_x_map(&holed.m, &out.m), 0);
  EXPECT_EQ(out.at(2, 1), kNoData);
  EXPECT_EQ(out.at(2, 3), kNoData);
  EXPECT_EQ(out.at(1, 2), 2 * (9 - 1));
  ASSERT_EQ(mt_slope_map(&holed.m, &out.m), 0);
  for (auto [r, c] : {std::pair{1, 2}, {3, 2}, {2, 1}, {2, 3}}) EXPECT_EQ(out.at(r, c), kNoData);
  // at (3, 3): dx = 13 - 25, dy = 15 - 21
  EXPECT_EQ(out.at(3, 3), int32_t(2 * std::sqrt(12.0 * 12 + 6 * 6) + 0.5));
  ASSERT_EQ(mt_max_forward_difference_map(&holed.m, &out.m), 0);
  EXPECT_EQ(out.at(2, 1), 4 * std::abs((2 * 3 + 1) - (3 * 3 + 1)));  // right neighbour invalid: vertical term
  // The central map beside the hole: the steeper horizontal term needs the invalid point, so the
  // point keeps its vertical term (rows 1 and 3 of column 1), and so does the point right of it.
  ASSERT_EQ(mt_max_central_difference_map(&holed.m, &out.m), 0);
  EXPECT_EQ(out.at(2, 1), 2 * std::abs((1 * 3 + 1) - (3 * 3 + 1)));
  EXPECT_EQ(out.at(2, 3), 2 * std::abs((1 * 3 + 9) - (3 * 3 + 9)));
  EXPECT_EQ(out.at(2, 4), 2 * std::abs((2 * 3 + 9) - (2 * 3 + 25)));  // both terms valid: the larger

  Map steep({0, 0, 3, 1});
  steep.at(0, 2) = 33554432;
  ASSERT_EQ(mt_slope_x_map(&steep.m, &out.m), ERR_IMPROPER_WINDOW);
  Map o3({0, 0, 3, 1}, 5);
  ASSERT_EQ(mt_slope_x_map(&steep.m, &o3.m), 0);
  EXPECT_EQ(o3.at(0, 1), kNoData);
  Map moved({4, 4, 6, 5}, 9);
  EXPECT_EQ(mt_slope_map(&plane.m, &moved.m), ERR_IMPROPER_WINDOW);
  EXPECT_EQ(moved.at(2, 2), 9);
}

TEST(SlopeMaps, SlopeLimitsJustInsideAndOutside) {
  // x and y slopes: 2 (right - left) kept from -67108865 to 67108862 (doubles are even, so
  // -67108864 is the lowest reachable).
  const struct {
    int32_t rise;
    bool valid;
  } steps[] = {{33554431, true}, {33554432, false}, {-33554432, true}, {-33554433, false}};
  for (const auto& st : steps) {
    Map row({0, 0, 3, 1}, 0), out({0, 0, 3, 1}, 5);
    row.at(0, 2) = st.rise;
    ASSERT_EQ(mt_slope_x_map(&row.m, &out.m), 0);
    EXPECT_EQ(out.at(0, 1), st.valid ? 2 * int64_t(st.rise) : kNoData) << st.rise;
    Map col({0, 0, 1, 3}, 0), o2({0, 0, 1, 3}, 5);
    col.at(0, 0) = st.rise;  // previous row minus next row
    ASSERT_EQ(mt_slope_y_map(&col.m, &o2.m), 0);
    EXPECT_EQ(o2.at(1, 0), st.valid ? 2 * int64_t(st.rise) : kNoData) << st.rise;
  }
  // Magnitude: trunc(2 sqrt(dx^2 + dy^2) + 0.5) kept up to 67108863; with dx = 33554431 that
  // holds up to dy = 7094 and fails from 7095 on (figures from double precision outside).
  const struct {
    int32_t dy;
    int32_t want;
  } mags[] = {{7094, 67108863}, {7095, kNoData}};
  for (const auto& mg : mags) {
    Map m({0, 0, 3, 3}, 0), out({0, 0, 3, 3}, 5);
    m.at(1, 0) = 33554431;  // left of the centre
    m.at(0, 1) = mg.dy;     // the row before it
    ASSERT_EQ(mt_slope_map(&m.m, &out.m), 0);
    EXPECT_EQ(out.at(1, 1), mg.want) << mg.dy;
  }
}

TEST(SlopeMaps, RangesOfTheResultsAtTheirEdges) {
  // Point (1, 1) of a 3 x 3 map of zeros whose left neighbour holds a and right neighbour b; for
  // the y map a above and b below. A result outside its kernel's range (x and y maps -67108865 ..
  // 67108862, magnitude up to 67108863, central differences up to 67108862, forward ones up to
  // 67108860) is invalid; the largest-difference maps then keep the other direction's term, 0.
  const int32_t N = kNoData;
  const struct {
    int32_t a, b;
    int32_t x, y, magnitude, central, forward;
  } cases[] = {
      {0, 33554431, 67108862, -67108862, 67108862, 67108862, 0},
      {0, 33554432, N, -67108864, N, 0, 0},
      {33554432, 0, -67108864, N, N, 0, 0},
      {33554433, 0, N, N, N, 0, 0},
      {0, 16777215, 33554430, -33554430, 33554430, 33554430, 67108860},
      {0, 16777216, 33554432, -33554432, 33554432, 33554432, 0},
  };
  for (const auto& k : cases) {
    Map row({0, 0, 3, 3}, 0), col({0, 0, 3, 3}, 0), out({0, 0, 3, 3});
    row.at(1, 0) = k.a, row.at(1, 2) = k.b;
    col.at(0, 1) = k.a, col.at(2, 1) = k.b;
    ASSERT_EQ(mt_slope_x_map(&row.m, &out.m), 0);
    EXPECT_EQ(out.at(1, 1), k.x) << k.a << " " << k.b;
    ASSERT_EQ(mt_slope_y_map(&col.m, &out.m), 0);
    EXPECT_EQ(out.at(1, 1), k.y) << k.a << " " << k.b;  // the row above minus the row below
    ASSERT_EQ(mt_slope_map(&row.m, &out.m), 0);
    EXPECT_EQ(out.at(1, 1), k.magnitude) << k.a << " " << k.b;
    ASSERT_EQ(mt_max_central_difference_map(&row.m, &out.m), 0);
    EXPECT_EQ(out.at(1, 1), k.central) << k.a << " " << k.b;
    // forward: the point itself (0) against its right neighbour b
    ASSERT_EQ(mt_max_forward_difference_map(&row.m, &out.m), 0);
    EXPECT_EQ(out.at(1, 1), k.forward) << k.a << " " << k.b;
  }
}

// ---- rotational derivative maps --------------------------------------------------------------

TEST(RotationalDerivative, PlaneAndConeAboutTheCentre) {
  windowInfo w{10, 20, 21, 17};
  Map plane(w), cone(w), out(w);
  const int k = 50;
  plane.fill([&](int, int c) { return k * c; });
  const double s = 40;
  int16_t cx = 10, cy = 8;
  cone.fill([&](int r, int c) { return round_away(s * std::hypot(c - cx, r - cy)); });
  double scale;
  ASSERT_EQ(mt_rotational_derivative(&plane.m, &out.m, 2.0, &scale, &cx, &cy, ROT_RADIAL_SLOPE), 0);
  EXPECT_EQ(scale, 1.0);
  for (int r = 1; r < 16; ++r)
    for (int c = 1; c < 20; ++c) {
      double X = c - cx, Y = r - cy, rho = std::hypot(X, Y);
      if (rho == 0) continue;
      // the quotient 2A / rho (A = gx X = 2 k X) rounded by half of rho truncated, away from 0
      ASSERT_NEAR(out.at(r, c), 4 * k * X / rho, 1.0) << r << "," << c;
      const int64_t twice = 4 * k * int64_t(X), half = int64_t(rho / 2);
      ASSERT_EQ(out.at(r, c), int32_t(double(twice >= 0 ? twice + half : twice - half) / rho)) << r << "," << c;
    }
  EXPECT_EQ(out.at(cy, cx), kNoData);
  ASSERT_EQ(mt_rotational_derivative(&plane.m, &out.m, 2.0, &scale, &cx, &cy, ROT_CIRCUMFERENTIAL_SLOPE), 0);
  EXPECT_NEAR(out.at(3, 15), 4 * k * (3 - cy) / std::hypot(5, 3 - cy), 1.0);

  // the cone: no circumferential slope, a radial slope of 4 s away from the tip
  ASSERT_EQ(mt_rotational_derivative(&cone.m, &out.m, 2.0, &scale, &cx, &cy, ROT_CIRCUMFERENTIAL_SLOPE), 0);
  for (int r = 1; r < 16; ++r)
    for (int c = 1; c < 20; ++c)
      if (std::hypot(c - cx, r - cy) >= 3) {
        ASSERT_LE(std::abs(out.at(r, c)), 3) << r << "," << c;
      }
  ASSERT_EQ(mt_rotational_derivative(&cone.m, &out.m, 2.0, &scale, &cx, &cy, ROT_RADIAL_SLOPE), 0);
  for (int r = 1; r < 16; ++r)
    for (int c = 1; c < 20; ++c)
      if (std::hypot(c - cx, r - cy) >= 3) {
        ASSERT_NEAR(out.at(r, c), 4 * s, 4 * s * 0.06) << r << "," << c;
      }
  for (int c = 0; c < 21; ++c) EXPECT_EQ(out.at(0, c), kNoData);

  // A plane tilted along both axes, z = k X + m Y (X = c - cx, Y = r - cy growing downward),
  // turning about the centre: a point moves by (dX, dY) / d theta = (Y, -X), so the height under
  // a head changes with d z / d theta = k Y - m X, and d2 z / d theta2 = -(k X + m Y). The
  // velocity map holds 4 (k Y - m X) (central differences of two pixels, doubled); the
  // acceleration map holds d2 z / d theta2 at the corner (c + 1/2, r + 1/2) of its four pixels.
  // A plane along x alone leaves every y difference zero and would hide their signs.
  const int m = -30;
  Map tilted(w);
  tilted.fill([&](int r, int c) { return k * c + m * r; });
  ASSERT_EQ(mt_rotational_derivative(&tilted.m, &out.m, 2.0, &scale, &cx, &cy, ROT_VELOCITY), 0);
  EXPECT_DOUBLE_EQ(scale, M_PI * 2);
  for (int r = 1; r < 16; ++r)
    for (int c = 1; c < 20; ++c)
      if (r != cy || c != cx) {
        ASSERT_EQ(out.at(r, c), 4 * (k * (r - cy) - m * (c - cx))) << r << "," << c;
      }
  ASSERT_EQ(mt_rotational_derivative(&tilted.m, &out.m, 2.0, &scale, &cx, &cy, ROT_ACCELERATION), 0);
  EXPECT_DOUBLE_EQ(scale, 16 * M_PI * M_PI);
  for (int r = 1; r < 15; ++r)
    for (int c = 1; c < 19; ++c)
      if (r != cy || c != cx) {
        ASSERT_EQ(out.at(r, c), -(k * (2 * (c - cx) + 1) + m * (2 * (r - cy) + 1)) / 2) << r << "," << c;
      }
  // With an odd slope the sum is odd: the halving is an arithmetic shift, rounding down.
  Map odd(w);
  odd.fill([&](int r, int c) { return (k + 1) * c + m * r; });
  ASSERT_EQ(mt_rotational_derivative(&odd.m, &out.m, 2.0, &scale, &cx, &cy, ROT_ACCELERATION), 0);
  for (int r = 1; r < 15; ++r)
    for (int c = 1; c < 19; ++c)
      if (r != cy || c != cx) {
        const double sum = -((k + 1) * (2 * (c - cx) + 1) + m * (2 * (r - cy) + 1));
        ASSERT_EQ(out.at(r, c), int32_t(std::floor(sum / 2))) << r << "," << c;
      }
  ASSERT_EQ(mt_rotational_derivative(&tilted.m, &out.m, 2.0, &scale, &cx, &cy, ROT_ACCELERATION), 0);
  EXPECT_EQ(out.at(15, 5), kNoData);  // second-to-last row
  EXPECT_EQ(out.at(5, 19), kNoData);  // second-to-last column

  // A hole of one pixel with four valid neighbours stays a hole in every derivative, and takes
  // out the neighbours whose differences reach it; points two pixels away keep their values.
  Map holed(w);
  holed.fill([&](int r, int c) { return k * c + m * r; });
  holed.at(4, 14) = kNoData;
  for (int type : {ROT_CIRCUMFERENTIAL_SLOPE, ROT_RADIAL_SLOPE, ROT_VELOCITY, ROT_ACCELERATION}) {
    ASSERT_EQ(mt_rotational_derivative(&holed.m, &out.m, 2.0, &scale, &cx, &cy, type), 0);
    EXPECT_EQ(out.at(4, 14), kNoData) << type;
    for (auto [r, c] : {std::pair{3, 14}, {5, 14}, {4, 13}, {4, 15}}) EXPECT_EQ(out.at(r, c), kNoData) << type;
    EXPECT_NE(out.at(4, 11), kNoData) << type;
  }
  ASSERT_EQ(mt_rotational_derivative(&holed.m, &out.m, 2.0, &scale, &cx, &cy, ROT_VELOCITY), 0);
  EXPECT_EQ(out.at(2, 14), 4 * (k * (2 - cy) - m * (14 - cx)));

  Map narrow({10, 0, 4, 3}), narrow_out({10, 0, 4, 3});
  int16_t mx = -1, my = -1;
  ASSERT_EQ(mt_rotational_derivative(&narrow.m, &narrow_out.m, 1, &scale, &mx, &my, ROT_RADIAL_SLOPE), 0);
  EXPECT_EQ(mx, 1);  // (10 + 13) >> 1 = 11, one column into the window
  EXPECT_EQ(my, 1);
  // Either centre argument at -2 asks for the data's centre, either at -1 for the window's: the
  // data fill the window, so both give (15, 28), (10, 8) inside it.
  for (auto [ax, ay] : {std::pair<int16_t, int16_t>{-2, 3}, {4, -2}, {-1, 3}, {4, -1}, {-2, -1}}) {
    int16_t qx = ax, qy = ay;
    ASSERT_EQ(mt_rotational_derivative(&plane.m, &out.m, 1, &scale, &qx, &qy, ROT_RADIAL_SLOPE), 0);
    EXPECT_EQ(qx, 10) << ax << " " << ay;
    EXPECT_EQ(qy, 8) << ax << " " << ay;
  }
  // Data in a block of columns 2 to 6 and rows 3 to 9 only: the data's centre is the block's
  // middle, (4, 6), not the window's.
  Map block(w);
  block.fill([&](int r, int c) { return c >= 2 && c <= 6 && r >= 3 && r <= 9 ? k * c : kNoData; });
  int16_t bx = -2, by = -2;
  ASSERT_EQ(mt_rotational_derivative(&block.m, &out.m, 1, &scale, &bx, &by, ROT_RADIAL_SLOPE), 0);
  EXPECT_EQ(bx, 4);
  EXPECT_EQ(by, 6);
  Map shifted({11, 20, 21, 17});
  EXPECT_EQ(mt_rotational_derivative(&plane.m, &shifted.m, 1, &scale, &cx, &cy, ROT_RADIAL_SLOPE),
            ERR_IMPROPER_WINDOW);
}

// ---- template matching -----------------------------------------------------------------------

namespace {

// A smooth random surface: sums of a few random waves, so that under-sampled copies still match.
void smooth_surface(Map* m, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  double a[6], fx[6], fy[6], ph[6];
  for (int i = 0; i < 6; ++i) a[i] = 500 + 500 * u(rng), fx[i] = 0.3 * u(rng), fy[i] = 0.3 * u(rng), ph[i] = 6 * u(rng);
  m->fill([&](int r, int c) {
    double v = 0;
    for (int i = 0; i < 6; ++i) v += a[i] * std::sin(fx[i] * c + fy[i] * r + ph[i]);
    return round_away(v);
  });
}

void cut(Map* image, int x0, int y0, Map* t) {
  for (int r = 0; r < t->m.window.height; ++r)
    for (int c = 0; c < t->m.window.width; ++c) t->at(r, c) = image->at(y0 + r, x0 + c);
}

}  // namespace

TEST(TemplateMatch, ACutOutTemplateScoresOneAtItsCentre) {
  Map image({5, 7, 48, 40}), t({0, 0, 12, 10});
  smooth_surface(&image, 11);
  cut(&image, 20, 12, &t);  // on the grid of every pyramid level
  for (uint8_t exact : {1, 0}) {
    double score, x, y, angle;
    ASSERT_EQ(mt_match_template(&image.m, nullptr, &t.m, 0, 0, 0, 1, 1, exact, &score, &x, &y, &angle), 0);
    EXPECT_NEAR(score, 1.0, 1e-12) << int(exact);
    EXPECT_EQ(x, 5 + 20 + 6);  // camera column of the cut-out centre
    EXPECT_EQ(y, 7 + 12 + 5);
    EXPECT_EQ(angle, 0);
  }
  // the pyramid finds the same place from a coarse start
  double score, x, y, angle;
  ASSERT_EQ(mt_match_template(&image.m, nullptr, &t.m, 0, 0, 0.5, 4, 1, 1, &score, &x, &y, &angle), 0);
  EXPECT_NEAR(score, 1.0, 1e-12);
  EXPECT_EQ(x, 31);
  EXPECT_EQ(y, 24);
  // a window around the place gives it too, in camera coordinates
  windowInfo around{20, 15, 30, 30};
  ASSERT_EQ(mt_match_template(&image.m, &around, &t.m, 0, 0, 0, 1, 1, 0, &score, &x, &y, &angle), 0);
  EXPECT_EQ(x, 31);
  EXPECT_EQ(y, 24);
}

TEST(TemplateMatch, ParameterAndWindowRefusalsAndAngleSearch) {
  Map image({0, 0, 40, 40}), t({0, 0, 10, 10});
  smooth_surface(&image, 4);
  cut(&image, 12, 9, &t);
  double score, x, y, angle;
  EXPECT_EQ(mt_match_template(&image.m, nullptr, &t.m, 0, 0, 0, 17, 1, 1, &score, &x, &y, &angle),
            ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(mt_match_template(&image.m, nullptr, &t.m, 0, 0, 0, 2, 4, 1, &score, &x, &y, &angle),
            ERR_PARAM_OUT_OF_RANGE);
  windowInfo narrow{0, 0, 9, 40};
  EXPECT_EQ(mt_match_angle_search(&image.m, &t.m, &narrow, 0, 1, 5, 1, &score, &x, &y, &angle), ERR_IMPROPER_WINDOW);
  // the hill climb from a few degrees off comes back to the unturned template
  ASSERT_EQ(mt_match_angle_search(&image.m, &t.m, nullptr, 3, 1, 10, 1, &score, &x, &y, &angle), 0);
  EXPECT_EQ(angle, 0);
  EXPECT_NEAR(score, 1.0, 1e-12);
  EXPECT_EQ(x, 17);
  EXPECT_EQ(y, 14);
}

// The decimations at their limits (16 the coarsest, 1 the finest, the coarsest not below the
// finest), a sampled template of fewer than 2 by 2 points (a width or height divided by the
// decimation, rounded down), and a search window at, and one point
// short of, the template's size or past the image.
TEST(TemplateMatch, DecimationsAndWindowsAtTheirEdges) {
  Map image({0, 0, 96, 96}), big({0, 0, 32, 32}), nine({0, 0, 9, 9}), sixteen({0, 0, 16, 16}), fifteen({0, 0, 15, 15});
  Map thin({0, 0, 1, 9});
  smooth_surface(&image, 7);
  cut(&image, 40, 40, &thin);
  cut(&image, 32, 32, &big);
  cut(&image, 40, 40, &nine);
  cut(&image, 40, 40, &sixteen);
  cut(&image, 40, 40, &fifteen);
  const struct {
    const char* what;
    const Map* t;
    int32_t D, E;
    int error;
  } cases[] = {
      {"16 and 16", &big, 16, 16, 0},
      {"17", &big, 17, 16, ERR_PARAM_OUT_OF_RANGE},
      {"1 and 1", &nine, 1, 1, 0},
      {"finest 0", &nine, 1, 0, ERR_PARAM_OUT_OF_RANGE},
      {"coarsest below finest", &nine, 2, 3, ERR_PARAM_OUT_OF_RANGE},
      {"16 points by 8: 2 by 2", &sixteen, 8, 8, 0},
      {"15 points by 8: 1 by 1", &fifteen, 8, 8, ERR_IMPROPER_WINDOW},
      {"a template one point wide, not sampled", &thin, 1, 1, ERR_IMPROPER_WINDOW},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    double score = -1, x = -1, y = -1, angle = -1;
    EXPECT_EQ(mt_match_template(&image.m, nullptr, &c.t->m, 0, 0, 0, c.D, c.E, 1, &score, &x, &y, &angle), c.error);
    if (!c.error) {
      EXPECT_NEAR(score, 1.0, 1e-12);
    }
  }
  double zero = 0;
  dbl_ary angles{1, 1, &zero};
  const struct {
    windowInfo w;
    int error;
  } windows[] = {{{40, 40, 9, 9}, 0},
                 {{40, 40, 8, 9}, ERR_IMPROPER_WINDOW},
                 {{40, 40, 9, 8}, ERR_IMPROPER_WINDOW},
                 {{87, 40, 9, 9}, 0},
                 {{88, 40, 9, 9}, ERR_IMPROPER_WINDOW}};
  for (const auto& c : windows) {
    SCOPED_TRACE(c.w.x * 1000 + c.w.width * 10 + c.w.height);
    double score = -1, x = -1, y = -1, angle = -1;
    EXPECT_EQ(mt_match_over_angles(&image.m, &nine.m, &c.w, &angles, 1, &score, &x, &y, &angle), c.error);
    if (c.w.x == 40 && !c.error) {
      EXPECT_NEAR(score, 1.0, 1e-12);
      EXPECT_EQ(x, 40 + 4.5);
      EXPECT_EQ(y, 40 + 4.5);
    }
  }
  // Rotations and extractions refuse what they cannot work on.
  Map out;
  datamat empty{};
  EXPECT_EQ(mt_rotate_about_center(nullptr, &out.m, 5), ERR_INVALID_PARAM);
  EXPECT_EQ(mt_rotate_about_center(&empty, &out.m, 5), ERR_INVALID_PARAM);
  EXPECT_EQ(mt_rotate_about_center(&image.m, nullptr, 5), ERR_INVALID_PARAM);
  const int32_t keep[1] = {2};
  EXPECT_EQ(mt_extract_regions(&image.m, &image.m, keep, -1, &out.m), ERR_INVALID_PARAM);
  EXPECT_EQ(mt_extract_regions(&image.m, &image.m, nullptr, 1, &out.m), ERR_INVALID_PARAM);
  EXPECT_EQ(mt_extract_regions(&image.m, &image.m, keep, 1, &out.m), 0);
}

// The hill climb's range: downward it scans while the next angle lies within the range of the
// start (at it too), upward while it lies strictly within the range of one step above the start.
// The score rises towards the unturned template at 0, so the edge of the range is where it stops.
TEST(TemplateMatch, AngleSearchRangeEdges) {
  Map image({0, 0, 40, 40}), t({0, 0, 10, 10});
  smooth_surface(&image, 4);
  cut(&image, 12, 9, &t);
  const struct {
    double start, range, angle;
  } cases[] = {{3, 2, 1}, {3, 3, 0}, {-3, 2, -1}, {-3, 3, 0}};
  for (const auto& c : cases) {
    double score, x, y, angle;
    ASSERT_EQ(mt_match_angle_search(&image.m, &t.m, nullptr, c.start, 1, c.range, 1, &score, &x, &y, &angle), 0);
    EXPECT_EQ(angle, c.angle) << "from " << c.start << " within " << c.range;
  }
}

// The coarsest level's angles step by atan(decimation / template height): 5.7106 degrees for a
// template 10 high (and 12 wide). From -6 to 6 that is -6, -0.2894, 5.4212, of which the one
// nearest the unturned template wins; from -5 to 5 it would be two, so the list becomes -5, 0, 5.
TEST(TemplateMatch, CoarsestAnglesStepByTheTemplateHeight) {
  Map image({5, 7, 48, 40}), t({0, 0, 12, 10});
  smooth_surface(&image, 11);
  cut(&image, 20, 12, &t);
  const double step = std::atan(1.0 / 10) * 180 / M_PI;
  const struct {
    double lo, hi, angle;
  } cases[] = {{-6, 6, -6 + step}, {-5, 5, 0}};
  for (const auto& c : cases) {
    double score, x, y, angle;
    ASSERT_EQ(mt_match_template(&image.m, nullptr, &t.m, c.lo, c.hi, 0, 1, 1, 1, &score, &x, &y, &angle), 0);
    EXPECT_NEAR(angle, c.angle, 1e-9) << c.lo << " .. " << c.hi;
  }
}

// Points without data take no part: a hole in the image under the template leaves the cut-out's
// exact score at 1 (the fast scan keeps the whole template's sums, so only the exact one). A flat template correlates with nothing: no placement, the starting score 1.4e-45
// and the position (-1, -1) even in a window away from the origin.
TEST(TemplateMatch, HolesAndFlatTemplates) {
  Map image({5, 7, 48, 40}), t({0, 0, 12, 10});
  smooth_surface(&image, 11);
  cut(&image, 20, 12, &t);
  image.at(15, 25) = kNoData;
  {
    double score, x, y, angle;
    ASSERT_EQ(mt_match_template(&image.m, nullptr, &t.m, 0, 0, 0, 1, 1, 1, &score, &x, &y, &angle), 0);
    EXPECT_NEAR(score, 1.0, 1e-12);
    EXPECT_EQ(x, 5 + 20 + 6);
    EXPECT_EQ(y, 7 + 12 + 5);
  }
  Map flat({0, 0, 6, 6});
  flat.fill([](int, int) { return 100; });
  double score = -1, x = 0, y = 0;
  windowInfo w{10, 10, 20, 20};
  mt_match_scan(&image.m, &w, &flat.m, &score, &x, &y);
  EXPECT_EQ(score, 1.4e-45);
  EXPECT_EQ(x, -1);
  EXPECT_EQ(y, -1);
}

// Half a turn about the window's centre (x + width / 2, y + height / 2): on a 5 by 5 window the
// point at (column, row) comes from (4 - column, 4 - row) of the window.
TEST(TemplateMatch, RotationAboutTheWindowCentre) {
  Map src({3, 2, 5, 5}), out;
  src.fill([](int r, int c) { return 10 * r + c; });
  ASSERT_EQ(mt_rotate_about_center(&src.m, &out.m, 180), 0);
  ASSERT_EQ(out.m.window.x, 3);
  ASSERT_EQ(out.m.window.y, 2);
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 5; ++c) EXPECT_EQ(out.at(r, c), 10 * (4 - r) + (4 - c)) << r << "," << c;
}

TEST(TemplateMatch, ExtractRegionsKeepsTheChosenIds) {
  Map data({0, 0, 4, 3}), ids({1, 0, 4, 3}), out;
  data.fill([](int r, int c) { return 10 * r + c; });
  ids.fill([](int r, int c) { return (r + c) % 6; });
  const int32_t keep[2] = {2, 5};
  ASSERT_EQ(mt_extract_regions(&data.m, &ids.m, keep, 2, &out.m), 0);
  ASSERT_EQ(out.m.window.x, 1);
  ASSERT_EQ(out.m.window.width, 3);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      int id = (r + c) % 6;
      EXPECT_EQ(out.at(r, c), id == 2 || id == 5 ? 10 * r + c + 1 : kNoData) << r << "," << c;
    }
  EXPECT_EQ(mt_extract_regions(&data.m, &ids.m, keep, 0, &out.m), ERR_INVALID_PARAM);
}

// ---- roundness -------------------------------------------------------------------------------

namespace {
std::vector<slice_pt> profile(std::vector<int32_t> z) {
  std::vector<slice_pt> p;
  for (size_t i = 0; i < z.size(); ++i) p.push_back({int32_t(i), 2 * int32_t(i), z[i]});
  return p;
}
}  // namespace

TEST(Roundness, GapsBridgedRoundTheCircle) {
  auto p = profile({kNoData, kNoData, 10, kNoData, kNoData, 40, kNoData, kNoData});
  slice s{8, 8, p.data()};
  ASSERT_EQ(sm_fill_gaps_closed(&s), 0);
  const int32_t want[8] = {22, 16, 10, 20, 30, 40, 34, 28};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(p[size_t(i)].z, want[i]) << i;
  auto none = profile({kNoData, kNoData});
  slice e{2, 2, none.data()};
  EXPECT_EQ(sm_remove_first_harmonic(&e), ERR_NO_DATA);
  EXPECT_EQ(none[0].z, kNoData);
}

TEST(Roundness, DftBinsAndFirstHarmonicRemoval) {
  // the bins against a direct complex sum (phase +2 pi j k / n for sign -1, unscaled)
  std::vector<double> re = {3, -1, 4, 1, -5, 9, 2}, im = {0.5, 0, -2, 1, 0, 0, 3};
  std::vector<std::complex<double>> x(7);
  for (int j = 0; j < 7; ++j) x[size_t(j)] = {re[size_t(j)], im[size_t(j)]};
  ASSERT_EQ(u_dft_bins(-1, 7, 3, re.data(), im.data()), 1);
  for (int k = 0; k < 3; ++k) {
    std::complex<double> want = 0;
    for (int j = 0; j < 7; ++j) want += x[size_t(j)] * std::polar(1.0, 2 * 3.141592654 * j * k / 7);
    EXPECT_NEAR(re[size_t(k)], want.real(), 1e-9) << k;
    EXPECT_NEAR(im[size_t(k)], want.imag(), 1e-9) << k;
  }
  EXPECT_EQ(re[3], 1);  // entries past m untouched
  // The phase is -sign 2 pi j k / n; sign 1 divides by n, any other sign leaves the sums unscaled.
  const struct {
    int sign;
    double phase, scale;
  } signs[] = {{1, -1, 1.0 / 7}, {2, -2, 1}, {-1, 1, 1}, {0, 0, 1}};
  for (const auto& c : signs) {
    std::vector<double> r2 = {3, -1, 4, 1, -5, 9, 2}, i2 = {0.5, 0, -2, 1, 0, 0, 3};
    ASSERT_EQ(u_dft_bins(c.sign, 7, 2, r2.data(), i2.data()), 1);
    std::complex<double> want = 0;
    for (int j = 0; j < 7; ++j) want += x[size_t(j)] * std::polar(1.0, c.phase * 2 * 3.141592654 * j / 7);
    EXPECT_NEAR(r2[1], want.real() * c.scale, 1e-9) << c.sign;
    EXPECT_NEAR(i2[1], want.imag() * c.scale, 1e-9) << c.sign;
  }

  std::vector<int32_t> z(64);
  for (int k = 0; k < 64; ++k) z[size_t(k)] = round_away(500 + 1000 * std::cos(2 * M_PI * k / 64 - 0.7));
  z[5] = kNoData;
  auto p = profile(z);
  slice s{64, 64, p.data()};
  ASSERT_EQ(sm_remove_first_harmonic(&s), 0);
  for (int k = 0; k < 64; ++k) {
    if (k == 5) {
      EXPECT_EQ(p[5].z, kNoData);
      continue;
    }
    EXPECT_NEAR(p[size_t(k)].z, 500, 3) << k;  // the offset (bin 0) stays
  }
  // Each point loses its share of the harmonic rounded half away from zero, measured on the
  // profile with its gaps bridged (here none): a direct transform in double precision.
  std::vector<int32_t> u(40);
  for (int k = 0; k < 40; ++k) u[size_t(k)] = int32_t((k * 7919) % 23) - 11 + round_away(37 * std::sin(2 * M_PI * k / 40 + 0.3));
  auto up = profile(u);
  slice us{40, 40, up.data()};
  ASSERT_EQ(sm_remove_first_harmonic(&us), 0);
  std::complex<double> x1 = 0;
  for (int j = 0; j < 40; ++j) x1 += double(u[size_t(j)]) * std::polar(1.0, 2 * M_PI * j / 40);
  for (int k = 0; k < 40; ++k)
    EXPECT_EQ(up[size_t(k)].z, u[size_t(k)] - round_away(std::cos(2 * M_PI * k / 40 - std::arg(x1)) * 2 * std::abs(x1) / 40))
        << k;
}

TEST(Roundness, QuadTestWindowsAndTies) {
  auto flat = profile(std::vector<int32_t>(8, 7));
  slice s{8, 8, flat.data()};
  peakvalInfo pv;
  double pa, va;
  EXPECT_EQ(sm_quad_test(&s, &pv, &pa, &va), ERR_NOT_ENOUGH_DATA);
  // 10 points: windows of 3; the largest swing lies between points 8 and 9 (wrapping to 0)
  auto p = profile({5, 0, 0, 0, 0, 0, 1, 0, -20, 30});
  slice q{10, 10, p.data()};
  ASSERT_EQ(sm_quad_test(&q, &pv, &pa, &va), 0);
  EXPECT_EQ(pv.pv, 50);
  EXPECT_EQ(pv.peak, 30);
  EXPECT_EQ(pv.valley, -20);
  EXPECT_EQ(pv.npoints, 3);
  EXPECT_DOUBLE_EQ(pv.mean, (0 - 20 + 30) / 3.0);  // the first window reaching 50: points 7, 8, 9
  EXPECT_EQ(pv.peak_x, 9);
  EXPECT_EQ(pv.valley_y, 16);
  EXPECT_DOUBLE_EQ(pa, 324);
  EXPECT_DOUBLE_EQ(va, 288);
  // 8 points: windows of (8 + 2) / 4 = 2, so 10 and -10 two points apart never share one; 9
  // points: windows of 2 as well; 10 points: windows of 3, and they do.
  const struct {
    int n, pv;
  } lengths[] = {{8, 10}, {9, 10}, {10, 20}};
  for (const auto& c : lengths) {
    std::vector<int32_t> z(size_t(c.n), 0);
    z[2] = 10, z[4] = -10;
    auto w = profile(z);
    slice ws{c.n, c.n, w.data()};
    ASSERT_EQ(sm_quad_test(&ws, &pv, &pa, &va), 0) << c.n;
    EXPECT_EQ(pv.pv, c.pv) << c.n;
  }
  // A point without data in the widest window: the mean and the count are over the other two;
  // of two equal lowest values the first is the valley.
  auto gap = profile({0, 0, 0, 0, -20, kNoData, 30, 0, -20, 0});
  slice g{10, 10, gap.data()};
  ASSERT_EQ(sm_quad_test(&g, &pv, &pa, &va), 0);
  EXPECT_EQ(pv.pv, 50);
  EXPECT_EQ(pv.npoints, 2);
  EXPECT_DOUBLE_EQ(pv.mean, 5);
  EXPECT_DOUBLE_EQ(va, 144);
  auto low = profile({0, 0, 0, 0, 0, 0, 0, -9, -9, 20});
  slice lw{10, 10, low.data()};
  ASSERT_EQ(sm_quad_test(&lw, &pv, &pa, &va), 0);
  EXPECT_DOUBLE_EQ(va, 252);
  // Two equal highest values in the window of points 7, 8, 9: the first of them is the peak.
  auto twin = profile({0, 0, 0, 0, 0, 0, 0, 9, 9, -20});
  slice t{10, 10, twin.data()};
  ASSERT_EQ(sm_quad_test(&t, &pv, &pa, &va), 0);
  EXPECT_EQ(pv.pv, 29);
  EXPECT_DOUBLE_EQ(pa, 252);
  EXPECT_DOUBLE_EQ(va, 324);
}

// ---- surface area ratio and volume curve -----------------------------------------------------

TEST(SurfaceAreaVolume, AreaRatioOfFlatAndTiltedMaps) {
  Map flat({0, 0, 5, 4}, 100), tilt({0, 0, 5, 4});
  tilt.fill([](int, int c) { return c; });
  double ratio;
  ASSERT_EQ(mt_surface_area_ratio(&flat.m, nullptr, 0.5, &ratio), 0);
  EXPECT_DOUBLE_EQ(ratio, 1.0);
  ASSERT_EQ(mt_surface_area_ratio(&tilt.m, nullptr, 1.0, &ratio), 0);
  EXPECT_NEAR(ratio, std::sqrt(2.0), 1e-12);
  EXPECT_EQ(mt_surface_area_ratio(&flat.m, nullptr, 0, &ratio), ERR_LATERAL_RES_UNKNOWN);
  EXPECT_EQ(ratio, HUGE_VAL);
  Map one_row({0, 0, 5, 1});
  EXPECT_EQ(mt_surface_area_ratio(&one_row.m, nullptr, 1, &ratio), ERR_NOT_ENOUGH_DATA);
  Map sparse({0, 0, 2, 2}, kNoData);
  sparse.at(0, 0) = 0;
  sparse.at(1, 1) = 0;
  EXPECT_EQ(mt_surface_area_ratio(&sparse.m, nullptr, 1, &ratio), ERR_NOT_ENOUGH_DATA);
}

// A window large enough for the shared workers, with holes, inside a larger map: the ratio of
// the triangles' plain running sum to within rounding, and the same bits on 1, 3 and 40 threads.
TEST(SurfaceAreaVolume, AreaRatioOfALargeMapOnAnyThreads) {
  Map m({0, 0, 640, 500});
  std::mt19937 rng(5);
  m.fill([&](int, int) { return rng() % 9 == 0 ? kNoData : int32_t(rng() % 4001) - 2000; });
  const windowInfo w{10, 3, 620, 490};
  const double p = 0.7, p2 = p * p, p4 = p2 * p2;
  double sum = 0;
  int64_t triangles = 0;
  auto ok = [&](int r, int c) { return m.at(r, c) < kNoDataMin; };
  for (int r = w.y; r + 1 < w.y + w.height; ++r)
    for (int c = w.x; c + 1 < w.x + w.width; ++c) {
      if (!ok(r, c) || !ok(r + 1, c + 1)) continue;
      const double b = m.at(r, c), a = m.at(r + 1, c + 1);
      for (const double o : {ok(r + 1, c) ? double(m.at(r + 1, c)) : NAN, ok(r, c + 1) ? double(m.at(r, c + 1)) : NAN}) {
        if (std::isnan(o)) continue;
        sum += std::sqrt(((b - o) * (b - o) + (a - o) * (a - o)) * p2 + p4);
        ++triangles;
      }
    }
  const double want = (sum / 2) / (double(triangles) * p2 / 2);
  std::vector<double> got;
  for (int threads : {1, 3, 40}) {
    u_set_parallel_threads(threads);
    double ratio = 0;
    ASSERT_EQ(mt_surface_area_ratio(&m.m, &w, p, &ratio), 0);
    got.push_back(ratio);
  }
  u_set_parallel_threads(0);
  EXPECT_NEAR(got[0], want, want * 1e-12);
  EXPECT_EQ(got[1], got[0]);
  EXPECT_EQ(got[2], got[0]);
}

TEST(SurfaceAreaVolume, VolumeCurveOfThreeLevels) {
  Map m({0, 0, 3, 1});
  m.fill([](int, int c) { return 10 * c; });  // 0, 10, 20 with capacity 3: one value per bin
  std::vector<flt_pnt2> pts(2000);
  rVolumeInfo info{{3, 0, pts.data()}, 0};
  ASSERT_EQ(calc_r_volume_info(&m.m, 0, 1, &info), 0);
  ASSERT_EQ(info.curve.count, 3);
  // from the top: s = 0 + 2, 1 + 2, 2 + 2; x accumulates 0, 2, 5 of 5; levels 0, -10, -20
  const float want_x[3] = {0, 40, 100}, want_y[3] = {0, -10, -20};
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(pts[size_t(i)].x, want_x[i]) << i;
    EXPECT_FLOAT_EQ(pts[size_t(i)].y, want_y[i]) << i;
  }
  EXPECT_DOUBLE_EQ(info.total, 50);
  ASSERT_EQ(calc_r_volume_info(&m.m, 1, 0, &info), 0);
  EXPECT_FLOAT_EQ(pts[0].x, 10);  // (s2 - s1) x step
  EXPECT_FLOAT_EQ(pts[1].x, 0);   // (s2 - s2) x step
  EXPECT_FLOAT_EQ(pts[2].x, 0);
  EXPECT_FLOAT_EQ(pts[0].y, 0);
  // The total is the area under the whole curve: (s2 - s1) + (s2 - s2) steps of 10.
  EXPECT_DOUBLE_EQ(info.total, 10);

  Map wide({0, 0, 301, 1});
  wide.fill([](int, int c) { return c; });
  rVolumeInfo big{{2000, 0, pts.data()}, 0};
  ASSERT_EQ(calc_r_volume_info(&wide.m, 0, 0, &big), 0);
  EXPECT_EQ(big.curve.count, 301);
  Map two({0, 0, 2, 1});
  two.fill([](int, int c) { return c; });
  EXPECT_EQ(calc_r_volume_info(&two.m, 0, 0, &big), ERR_CANT_CALCULATE);
  // Three levels (max - min = 2) are the fewest; any mode but 1 accumulates from the top.
  Map three({0, 0, 3, 1});
  three.fill([](int, int c) { return c; });
  for (uint8_t mode : {0, 2}) {
    ASSERT_EQ(calc_r_volume_info(&three.m, mode, 1, &big), 0) << int(mode);
    ASSERT_EQ(big.curve.count, 3);
    EXPECT_FLOAT_EQ(pts[1].x, 40) << int(mode);
    EXPECT_FLOAT_EQ(pts[2].y, -2) << int(mode);
  }
}

TEST(SurfaceAreaVolume, TrianglesOfOneBlockByItsValidCorners) {
  // One 2 x 2 block with p = 1: b = (0,0) and a = (1,1) on the diagonal, c = (1,0), e = (0,1).
  // b = 0, a = 2, c = 1, e = 4: twice the areas are sqrt(1 + 1 + 1) and sqrt(16 + 4 + 1).
  struct Case {
    bool c_valid, e_valid;
    double ratio;
  } cases[] = {{true, true, (std::sqrt(3.0) + std::sqrt(21.0)) / 2},
               {true, false, std::sqrt(3.0)},
               {false, true, std::sqrt(21.0)}};
  for (const Case& k : cases) {
    Map m({0, 0, 2, 2});
    m.at(0, 0) = 0, m.at(1, 1) = 2, m.at(1, 0) = k.c_valid ? 1 : kNoData, m.at(0, 1) = k.e_valid ? 4 : kNoData;
    double ratio = 0;
    ASSERT_EQ(mt_surface_area_ratio(&m.m, nullptr, 1.0, &ratio), 0);
    EXPECT_NEAR(ratio, k.ratio, 1e-12) << k.c_valid << k.e_valid;
  }
}

// ---- slider profiles: ski jump, core and glass recession -------------------------------------

namespace {

struct Profile {
  std::vector<slice_pt> pts;
  slice s{};
  explicit Profile(int n = 0) : pts(size_t(n)) { s = {n, 0, pts.data()}; }
  ~Profile() {
    if (s.items != pts.data()) dm_free_slice(&s);
  }
};

// Two rails of columns 4..15 and 24..35 starting at row 5 of a 40 x 60 map; no data elsewhere.
void two_rails(Map* m, int first_row) {
  m->fill([&](int r, int c) {
    bool rail = (c >= 4 && c <= 15) || (c >= 24 && c <= 35);
    return rail && r >= first_row ? 0 : kNoData;
  });
}

}  // namespace

TEST(SliderProfiles, BresenhamVisitsUpToTheEndPoint) {
  Map m({0, 0, 12, 12});
  m.fill([](int r, int c) { return 100 * r + c; });
  Profile p(20);
  mt_bresenham_slice(0, 0, 10, 3, &m.m, &p.s);
  ASSERT_EQ(p.s.count, 10);
  EXPECT_EQ(p.pts[9].x, 9);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(p.pts[size_t(i)].x, i);
    EXPECT_NEAR(p.pts[size_t(i)].y, 0.3 * i, 0.5 + 1e-9) << i;  // within half a row of the line
    EXPECT_EQ(p.pts[size_t(i)].z, 100 * p.pts[size_t(i)].y + i);
  }
  mt_bresenham_slice(0, 0, 3, 10, &m.m, &p.s);
  ASSERT_EQ(p.s.count, 10);
  EXPECT_EQ(p.pts[9].y, 9);
  // a steep line leaving the map reads no data there rather than memory past it
  mt_bresenham_slice(11, 0, 15, 11, &m.m, &p.s);
  EXPECT_EQ(p.pts[p.s.count - 1].z, kNoData);
}

TEST(SliderProfiles, KeepRotatedBoxWithoutSlopeKeepsTheCentredBox) {
  Map m({0, 0, 20, 10}, 1);
  mt_keep_rotated_box(&m.m, 2, 7, 3, 8, 0.0);  // half widths 2 and 2 about (4, 5)
  for (int r = 0; r < 10; ++r)
    for (int c = 0; c < 20; ++c) {
      bool kept = c >= 10 || (c >= 2 && c <= 6 && r >= 3 && r <= 7);
      ASSERT_EQ(m.at(r, c), kept ? 1 : kNoData) << r << "," << c;
    }
}

// Tilted both ways: a point is kept where its row's column range and its column's row range both
// cover it, each range about a centre moved by the slope (xc = cx - s (y - cy), yc = cy + s (x - cx),
// truncated); the right half is the left box's business only when the box starts there.
TEST(SliderProfiles, KeepRotatedBoxFollowsTheSlopeEachWay) {
  for (const double s : {0.4, -0.3}) {
    for (const int a : {3, 23}) {
      SCOPED_TRACE(testing::Message() << "slope " << s << ", first column " << a);
      Map m({0, 0, 40, 16}, 1);
      const int b = a + 12, c = 2, d = 14;
      mt_keep_rotated_box(&m.m, a, b, c, d, s);
      const int hx = (b - a) / 2, hy = (d - c) / 2, cx = a + hx, cy = c + hy;
      for (int r = 0; r < 16; ++r)
        for (int x = 0; x < 40; ++x) {
          const bool mine = a < 20 ? x < 20 : x >= 20;
          const int xc = int(cx - s * (r - cy)), yc = int(cy + s * (x - cx));
          const bool covered = r >= c && r < d && x >= a && x <= b && x >= xc - hx && x <= xc + hx &&
                               r >= yc - hy && r <= yc + hy;
          ASSERT_EQ(m.at(r, x), !mine || covered ? 1 : kNoData) << r << "," << x;
        }
    }
  }
}

TEST(SliderProfiles, SkiJumpIsTheHighestPointNearTheProfileStart) {
  Map m({0, 0, 40, 60});
  two_rails(&m, 5);
  for (int c = 4; c <= 35; ++c)
    if (m.at(9, c) != kNoData) m.at(9, c) = 300;  // a rise two rows into the profiles
  skiJumpParms p{0, 0.0f, 2, 20, 10, 5, 0, 0.0};
  Profile p1, p2;
  skiJumpResult res{};
  ASSERT_EQ(mt_ski_jump(&m.m, &p, &p1.s, &p2.s, &res), 0);
  EXPECT_EQ(res.end_offset_error, 0);
  EXPECT_EQ(res.ski_jump1, 300);
  EXPECT_EQ(res.ski_jump2, 300);
  // angle 0: straight down the trimmed rail columns from row 7 to the last row
  ASSERT_EQ(p1.s.count, 55 - 2);
  // positions on the map shrunk to its data (columns 4.., rows 5..), one column trimmed each side
  EXPECT_EQ(p1.s.items[0].x, 1);
  EXPECT_EQ(p2.s.items[0].x, 10);
  EXPECT_EQ(p1.s.items[0].y, 2);
  // A bar joining the rails one row above them starts the data there: the rail start lies one
  // row below the data start.
  Map barred({0, 0, 40, 60});
  two_rails(&barred, 5);
  for (int c = 4; c <= 35; ++c) barred.at(4, c) = 0;
  ASSERT_EQ(mt_ski_jump(&barred.m, &p, &p1.s, &p2.s, &res), 0);
  EXPECT_EQ(res.end_offset_error, 1);
  p.a2 = p.a1;
  EXPECT_EQ(mt_ski_jump(&m.m, &p, &p1.s, &p2.s, &res), SLIDER_BAD_CONTROL);
  Map one_rail({0, 0, 40, 20});
  one_rail.fill([](int, int c) { return c < 15 ? 0 : kNoData; });
  p.a2 = 10;
  EXPECT_EQ(mt_ski_jump(&one_rail.m, &p, &p1.s, &p2.s, &res), SLIDER_NO_RAILS);
}

// On the rails of two_rails (shrunk: 55 rows, rails in columns 0..11 and 20..31, profile start
// row 2): the reference band and the profile may reach the end of the map but not pass it, and
// the trim of a rail is edge / 2 x 11 + 0.5 truncated, at least 1.
TEST(SliderProfiles, SkiJumpControlLimitsAndRailTrims) {
  Map m({0, 0, 40, 60});
  two_rails(&m, 5);
  struct Case {
    int rail;
    float edge;
    int end_offset, a1, b;
    int err;
    int x1, x2;  // the profile columns, on success
  } cases[] = {
      {0, 0.0f, 2, 53, 5, 0, 1, 10},  {0, 0.0f, 2, 54, 5, SLIDER_BAD_CONTROL, 0, 0},
      {0, 0.0f, 2, 20, 53, 0, 1, 10}, {0, 0.0f, 2, 20, 54, SLIDER_BAD_CONTROL, 0, 0},
      // The profile start must be a row of the map: the last row (54) is one, 55 is not.
      {0, 0.0f, 54, 20, 5, SLIDER_BAD_CONTROL, 0, 0}, {0, 0.0f, 55, 20, 5, SLIDER_BAD_END_OFFSET, 0, 0},
      {0, 0.26f, 2, 20, 5, 0, 1, 10}, {0, 0.28f, 2, 20, 5, 0, 2, 9},
      {1, 0.0f, 2, 20, 5, 0, 21, 30}, {1, 0.28f, 2, 20, 5, 0, 22, 29},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rail " << c.rail << " edge " << c.edge << " offset " << c.end_offset << " a1 "
                                    << c.a1 << " b " << c.b);
    skiJumpParms p{c.rail, c.edge, c.end_offset, c.a1, 10, c.b, 0, 0.0};
    Profile p1, p2;
    skiJumpResult res{};
    ASSERT_EQ(mt_ski_jump(&m.m, &p, &p1.s, &p2.s, &res), c.err);
    if (c.err) continue;
    EXPECT_EQ(p1.s.items[0].x, c.x1);
    EXPECT_EQ(p2.s.items[0].x, c.x2);
  }
}

TEST(SliderProfiles, CoreAndGlassRecessionAcrossBothRails) {
  Map m({0, 0, 40, 20});
  m.fill([](int r, int c) {
    bool rail = (c >= 2 && c <= 17) || (c >= 22 && c <= 37);
    return rail && r >= 3 ? 0 : kNoData;
  });
  for (int r = 3; r < 20; ++r) {
    m.at(r, 10) = -300;  // glass
    m.at(r, 6) = 50;     // core: a sharp peak
  }
  coreGlassParms p{0, 0.0f, 2, 4, 2, 0.0};
  Profile prof;
  coreGlassResult res{};
  ASSERT_EQ(mt_core_glass_recession(&m.m, &prof.s, &p, &res), 0);
  EXPECT_EQ(prof.s.count, 40);
  EXPECT_EQ(prof.s.items[0].y, 5);
  EXPECT_EQ(res.end_offset_error, 0);
  EXPECT_EQ(res.glass_recession, -300);
  EXPECT_EQ(res.glass_index, 10);
  EXPECT_EQ(res.glass_location, 8);
  EXPECT_EQ(res.core_recession, 50);
  EXPECT_EQ(res.core_index, 6);
  EXPECT_EQ(res.core_location, 4);

  coreGlassParms bad = p;
  bad.core_tolerance = 4;
  EXPECT_EQ(sm_core_recession(&prof.s, &bad, &res), SLIDER_BAD_CORE_TOLERANCE);
  bad.core_nominal = -1;
  EXPECT_EQ(sm_core_recession(&prof.s, &bad, &res), SLIDER_BAD_CORE_LOCATION);
  // a reference zone of five points cannot level the profile
  Map narrow({0, 0, 40, 20});
  narrow.fill([](int r, int c) {
    bool rail = (c >= 2 && c <= 17) || (c >= 22 && c <= 27);
    return rail && r >= 3 ? 0 : kNoData;
  });
  EXPECT_EQ(mt_core_glass_recession(&narrow.m, &prof.s, &p, &res), SLIDER_NO_RAILS);
}

TEST(SliderProfiles, CoreAndGlassRecessionReadTheLevelledMap) {
  // A plane added to the slider is taken out before the profile is read: the peak of the inner
  // margin is the bump at column 14 whatever the tilt, so every result stays.
  auto slider = [](double tilt_x, double tilt_y) {
    return [=](int r, int c) {
      const bool rail = (c >= 2 && c <= 17) || (c >= 22 && c <= 37);
      if (!rail || r < 3) return kNoData;
      const int base = c == 10 ? -300 : c == 6 ? 50 : c == 14 ? 20 : 0;
      return int32_t(base + std::lround(tilt_x * c + tilt_y * r));
    };
  };
  coreGlassParms p{0, 0.4f, 2, 4, 2, 0.0};
  Map flat({0, 0, 40, 20});
  flat.fill(slider(0, 0));
  Profile want;
  coreGlassResult w{};
  ASSERT_EQ(mt_core_glass_recession(&flat.m, &want.s, &p, &w), 0);
  ASSERT_EQ(w.glass_index, 10);
  for (const auto& [tx, ty] : {std::pair{40.0, 0.0}, std::pair{-40.0, 15.0}}) {
    SCOPED_TRACE(tx);
    Map tilted({0, 0, 40, 20});
    tilted.fill(slider(tx, ty));
    Profile got;
    coreGlassResult g{};
    ASSERT_EQ(mt_core_glass_recession(&tilted.m, &got.s, &p, &g), 0);
    EXPECT_EQ(g.glass_index, w.glass_index);
    EXPECT_NEAR(g.glass_recession, w.glass_recession, 1);
    EXPECT_EQ(g.core_index, w.core_index);
    EXPECT_NEAR(g.core_recession, w.core_recession, 1);
    ASSERT_EQ(got.s.count, want.s.count);
    for (int32_t i = 0; i < got.s.count; ++i) {
      if (!dm_valid(want.s.items[i].z)) continue;
      EXPECT_NEAR(got.s.items[i].z, want.s.items[i].z, 1) << i;
    }
  }
}

// ---- edge probe, spur pruning, fringe frequency ----------------------------------------------

TEST(EdgeProbe, ProbesAcrossAHorizontalBandAndTheirRefusals) {
  Map m({5, 3, 40, 30}, kNoData);
  for (int r = 10; r < 22; ++r)
    for (int c = 0; c < 40; ++c) m.at(r, c) = 1;
  double slope;
  int lx, ly, rx, ry;
  ASSERT_EQ(imFindEdgeOfData(&m.m, PROBE_COUNT_UNEQUAL, kNoData, 5, 3 + 15, 0, 10, 1, 10, 1, 3, &slope, &lx, &ly, &rx,
                             &ry),
            0);
  // march along +x; the left probe looks toward smaller rows, the right toward larger ones
  EXPECT_EQ(lx, 5);
  EXPECT_EQ(ly, 3 + 12);
  EXPECT_EQ(rx, 5);
  EXPECT_EQ(ry, 3 + 18);
  EXPECT_EQ(slope, FLT_MAX);
  // A band ending just below the start: the left probe completes and its point is given, the
  // right one falls short and leaves its point as it was.
  {
    Map narrow({5, 3, 40, 30}, kNoData);
    for (int r = 10; r < 16; ++r)
      for (int c = 0; c < 40; ++c) narrow.at(r, c) = 1;
    int nlx = -1, nly = -1, nrx = -1, nry = -1;
    CapturePrintf log;
    EXPECT_EQ(imFindEdgeOfData(&narrow.m, PROBE_COUNT_UNEQUAL, kNoData, 5, 3 + 15, 0, 10, 1, 10, 1, 3, &slope, &nlx,
                               &nly, &nrx, &nry),
              ERR_CANT_CALCULATE);
    EXPECT_EQ(log.text(), "Couldn't find proper feature in imFindEdgeOfData.\n");
    EXPECT_EQ(nlx, 5);
    EXPECT_EQ(nly, 3 + 12);
    EXPECT_EQ(nrx, -1);
    EXPECT_EQ(nry, -1);
  }
  double angle = 1;
  ASSERT_EQ(rw_probe_edge_angle(&m.m, 8, 6, 50, &angle), 0);
  EXPECT_EQ(angle, 0);

  const struct {
    int x, y;
    double angle;
    int count;
    const char* line;
  } bad[] = {{5, 18, 361, 3, "Bad probe angle 361.000000 in imFindEdgeOfData.\n"},
             {5, 18, 0, 0, "Bad number of pixels specified in imFindEdgeOfData.\n"},
             {4, 18, 0, 3, "Bad starting point (4,18) in imFindEdgeOfData.\n"},
             {5, 18, -0.5, 3, "Bad probe angle -0.500000 in imFindEdgeOfData.\n"},
             {5, 18, 0, -1, "Bad number of pixels specified in imFindEdgeOfData.\n"},
             {45, 18, 0, 3, "Bad starting point (45,18) in imFindEdgeOfData.\n"},
             {5, 2, 0, 3, "Bad starting point (5,2) in imFindEdgeOfData.\n"},
             {5, 33, 0, 3, "Bad starting point (5,33) in imFindEdgeOfData.\n"}};
  for (const auto& b : bad) {
    CapturePrintf log;
    EXPECT_EQ(imFindEdgeOfData(&m.m, 0, kNoData, b.x, b.y, b.angle, 10, 1, 10, 1, b.count, &slope, &lx, &ly, &rx, &ry),
              ERR_BAD_PARAM);
    EXPECT_EQ(log.text(), b.line);
  }
  // Each probe's largest distance may equal its smallest, not fall below it.
  const struct {
    int left_max, left_min, right_max, right_min;
    const char* line;
  } distances[] = {{1, 2, 10, 1, "Bad specification for left probe distances in imFindEdgeOfData\n"},
                   {10, 1, 1, 2, "Bad specification for right probe distances in imFindEdgeOfData\n"}};
  for (const auto& d : distances) {
    CapturePrintf log;
    EXPECT_EQ(imFindEdgeOfData(&m.m, 0, kNoData, 5, 18, 0, d.left_max, d.left_min, d.right_max, d.right_min, 3, &slope,
                               &lx, &ly, &rx, &ry),
              ERR_BAD_PARAM);
    EXPECT_EQ(log.text(), d.line);
  }
  // The last window column and row, angles 0 and 360 and equal probe distances are proper.
  for (const auto& ok : {std::array<double, 3>{44, 32, 0}, std::array<double, 3>{5, 3, 360},
                         std::array<double, 3>{20, 15, 180}}) {
    CapturePrintf quiet;
    const int err = imFindEdgeOfData(&m.m, 0, kNoData, int(ok[0]), int(ok[1]), ok[2], 3, 3, 3, 3, 1, &slope, &lx, &ly,
                                     &rx, &ry);
    EXPECT_NE(err, ERR_BAD_PARAM) << ok[0] << " " << ok[1] << " " << ok[2];
    EXPECT_EQ(quiet.text().find("Bad"), std::string::npos);
  }
  CapturePrintf log;
  EXPECT_EQ(imFindEdgeOfData(&m.m, 0, kNoData, 5, 18, 0, 10, 1, 10, 1, 1000, &slope, &lx, &ly, &rx, &ry),
            ERR_CANT_CALCULATE);
  EXPECT_EQ(log.text(), "Couldn't find proper feature in imFindEdgeOfData.\n");
}

TEST(EdgeProbe, SpurPruningFollowsTheFillOrder) {
  shortmat r{};
  r.window = {0, 0, 8, 6};
  ASSERT_EQ(dm_alloc_short(&r), 0);
  std::fill(r.matrix, r.matrix + 48, int16_t(0));
  auto at = [&](int y, int x) -> int16_t& { return r.matrix[y * 8 + x]; };
  at(2, 2) = at(2, 3) = 260;  // two side by side
  at(4, 6) = 260;             // isolated
  ASSERT_EQ(mt_region_prune_spurs(&r, nullptr, 260), 0);
  EXPECT_EQ(at(2, 2), kSpurRegion);
  EXPECT_EQ(at(2, 3), 260);
  EXPECT_EQ(at(4, 6), 260);
  windowInfo outside{4, 0, 8, 6};
  EXPECT_EQ(mt_region_prune_spurs(&r, &outside, 260), ERR_IMPROPER_WINDOW);
  dm_free_short(&r);
}

TEST(EdgeProbe, StrongestFringeFrequency) {
  std::vector<slice_pt> fringe(64), flat(16), shortp(6);
  for (int i = 0; i < 64; ++i) fringe[size_t(i)] = {i, 0, round_away(1000 * std::cos(2 * M_PI * 8 * i / 64))};
  for (int i = 0; i < 16; ++i) flat[size_t(i)] = {i, 0, 0};
  for (int i = 0; i < 6; ++i) shortp[size_t(i)] = {i, 0, i};
  slice profiles[3] = {{6, 6, shortp.data()}, {16, 16, flat.data()}, {64, 64, fringe.data()}};
  double cycles, power;
  ASSERT_EQ(sm_spectrum_peak(&profiles[1], 0, 1.0, &cycles, &power, nullptr), 0);
  EXPECT_EQ(cycles, 0);
  EXPECT_EQ(power, 0);
  double cpp;
  int index;
  ASSERT_EQ(sm_strongest_fringe_slice(profiles, 3, 0.05, 1.0, &cpp, &index), 0);
  EXPECT_EQ(index, 2);
  EXPECT_DOUBLE_EQ(cpp, 8.0 / 64);
  ASSERT_EQ(sm_strongest_fringe_slice(profiles, 1, 0.05, 1.0, &cpp, &index), 0);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(cpp, 0);
  // Fringes of 3 cycles riding on a mean of 2000 beside a profile saturated throughout: the
  // profile is taken about its mean (numpy: the peak of the Hann-windowed spectrum of the
  // profile less its rounded mean is bin 3 of 64, at 3 cycles over 64 points), and the saturated
  // profile is skipped as one too short for a spectrum.
  std::vector<slice_pt> lit(64), dark(64);
  for (int i = 0; i < 64; ++i) {
    lit[size_t(i)] = {i, 0, int32_t(std::lround(2000 + 300 * std::cos(2 * std::numbers::pi * 3 * i / 64)))};
    dark[size_t(i)] = {i, 0, kNoData};
  }
  slice lifted[2] = {{64, 64, dark.data()}, {64, 64, lit.data()}};
  double peak = -1;
  ASSERT_EQ(sm_strongest_fringe_slice(lifted, 2, 0.01, 5.0, &cpp, &index, &peak), 0);
  EXPECT_EQ(index, 1);
  EXPECT_DOUBLE_EQ(cpp, 3.0 / 64);
  EXPECT_GT(peak, 0);
}

// ---- rail edge kernels -----------------------------------------------------------------------

TEST(RailEdges, ColumnGapsAndColumnMinima) {
  Map m({0, 0, 3, 30}, kNoData);
  // column 0: 5, gap of 3, 9; column 1: gap of 11 rows; column 2: gap of 12 rows
  m.at(0, 0) = 5, m.at(4, 0) = 9;
  m.at(0, 1) = 1, m.at(12, 1) = 2;
  m.at(0, 2) = 1, m.at(13, 2) = 2;
  ASSERT_EQ(mt_fill_col_gaps(&m.m, nullptr, 10), 0);
  EXPECT_EQ(m.at(1, 0), 5);
  EXPECT_EQ(m.at(2, 0), 5);
  EXPECT_EQ(m.at(3, 0), 9);
  for (int r = 1; r < 12; ++r) EXPECT_EQ(m.at(r, 1), r <= 6 ? 1 : 2) << r;
  for (int r = 1; r < 13; ++r) EXPECT_EQ(m.at(r, 2), kNoData) << r;
  windowInfo outside{1, 0, 3, 30};
  EXPECT_EQ(mt_fill_col_gaps(&m.m, &outside, 10), ERR_IMPROPER_WINDOW);

  Map c({0, 0, 2, 6});
  c.fill([](int r, int col) { return col == 0 ? 3 : (r == 2 || r == 4 ? -7 : 1); });
  int32_t rows[2];
  mt_col_min_rows(&c.m, rows, 0.0, 1);
  EXPECT_EQ(rows[0], kNoData);
  EXPECT_EQ(rows[1], 2);  // a later row wins only when strictly smaller
  int32_t edge[2];
  EXPECT_EQ(rw_trim_beyond_edge(&c.m, 0.0, edge, -1), ERR_RW_INVALID_TAPER_LOC);
  EXPECT_NE(rw_trim_beyond_edge(&c.m, 0.0, edge, 0), ERR_RW_INVALID_TAPER_LOC);
  // Only values below 0 count: a column whose smallest value is 0 has no row.
  Map z({0, 0, 1, 4}, 0);
  mt_col_min_rows(&z.m, rows, 0.0, 1);
  EXPECT_EQ(rows[0], kNoData);
}

TEST(RailEdges, EdgeLineOfATiltedBottomEdge) {
  Map m({2, 3, 40, 30}, kNoData);
  for (int c = 0; c < 40; ++c)
    for (int r = 0; r <= 20 + c / 4; ++r) m.at(r, c) = 100;
  std::vector<int32_t> edge(40);
  double slope;
  ASSERT_EQ(rw_find_edge_line(&m.m, edge.data(), 0.3, 2, 1, &slope), 0);
  EXPECT_NEAR(slope, 0.25, 0.02);
  for (int c = 0; c < 40; ++c) EXPECT_NEAR(edge[size_t(c)], 20 + c / 4, 1) << c;

  // a band three rows wide along a line, every column
  Map b({0, 0, 5, 8}, 1);
  const int32_t line[5] = {2, 3, 3, 4, 4};
  std::vector<int32_t> limits(8, -1);
  rw_invalidate_band(&b.m, nullptr, 1, limits.data(), line, 3);
  for (int c = 0; c < 5; ++c)
    for (int r = 0; r < 8; ++r) EXPECT_EQ(b.at(r, c), std::abs(r - line[c]) <= 1 ? kNoData : 1) << r << "," << c;
  // The band's half width by its width: one row up to 2, r +- 1 above 2, r +- 2 from 5 on.
  const struct {
    int width, half;
  } widths[] = {{1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 2}, {6, 2}};
  for (const auto& k : widths) {
    Map band({0, 0, 5, 8}, 1);
    rw_invalidate_band(&band.m, nullptr, 1, limits.data(), line, k.width);
    for (int c = 0; c < 5; ++c)
      for (int r = 0; r < 8; ++r)
        ASSERT_EQ(band.at(r, c), std::abs(r - line[c]) <= k.half ? kNoData : 1) << k.width << " " << r << "," << c;
  }

  Map s({0, 0, 3, 4});
  s.fill([](int r, int c) { return c == 2 && r == 0 ? kNoData : 10 * r + c; });
  const int32_t none[3] = {0, 0, 0};
  flt_pnt2_ary prof{};
  ASSERT_EQ(mt_shifted_row_means(&s.m, none, 1.0, &prof), 0);
  EXPECT_EQ(prof.items[0].y, FLT_MAX);  // two of the three values: below the fraction
  EXPECT_FLOAT_EQ(prof.items[1].y, 11);
  dm_free_flt_pnt2_ary(&prof);
}

// ---- edge blend ------------------------------------------------------------------------------

namespace {
// A parabolic roll-off -5 (20 - d)^2 over the 20 pixels next to the edge (d pixels from it), a
// flat land beyond, and a tilt of 10 counts per line along the edge.
int32_t blend_height(int d, int along) { return (d < 20 ? -5 * (20 - d) * (20 - d) : 0) + 10 * along; }
}  // namespace

TEST(EdgeBlend, ParabolicRollOffMeasuredInEveryOrientation) {
  int32_t step, start;
  u_sample_spacing(100, 5, &step, &start);
  EXPECT_EQ(step, 20);
  EXPECT_EQ(start, 9);

  struct Case {
    const char* name;
    int w, h;
    int (*dist)(int r, int c);
    int (*along)(int r, int c);
    uint8_t as_stored, unmirrored;
  } cases[] = {
      {"edge at the left", 60, 40, [](int, int c) { return c; }, [](int r, int) { return r; }, 1, 1},
      {"edge at the right", 60, 40, [](int, int c) { return 59 - c; }, [](int r, int) { return r; }, 1, 0},
      {"edge at the top", 40, 60, [](int r, int) { return r; }, [](int, int c) { return c; }, 0, 1},
  };
  for (const Case& k : cases) {
    Map m({3, 2, int16_t(k.w), int16_t(k.h)});
    m.fill([&](int r, int c) { return blend_height(k.dist(r, c), k.along(r, c)); });
    edgeBlendInfo info;
    ASSERT_EQ(mt_edge_blend(&m.m, 100, BLEND_FIT_NONE, 0, 2.0, 1, &info), 0) << k.name;
    EXPECT_EQ(info.as_stored, k.as_stored) << k.name;
    EXPECT_EQ(info.unmirrored, k.unmirrored) << k.name;
    EXPECT_EQ(info.blends_measured, 40) << k.name;
    EXPECT_EQ(info.blends_used, 40) << k.name;
    EXPECT_DOUBLE_EQ(info.max_blend_depth, 2000) << k.name;
    EXPECT_DOUBLE_EQ(info.avg_blend_depth, 2000) << k.name;
    EXPECT_DOUBLE_EQ(info.sdev_blend_depth, 0) << k.name;
    // the first level above -100 lies 16 pixels in; the roll-off's curvature is -5
    EXPECT_DOUBLE_EQ(info.avg_blend_length, 16) << k.name;
    EXPECT_NEAR(info.avg_blend_radius, 2.0 * 2.0 / (2 * 5), 1e-9) << k.name;
    // the map keeps its orientation, levelled, with the blend border shown as no data
    for (int r = 0; r < k.h; ++r)
      for (int c = 0; c < k.w; ++c) {
        int d = k.dist(r, c);
        ASSERT_EQ(m.at(r, c), d == 16 ? kNoData : blend_height(d, 0)) << k.name << " " << r << "," << c;
      }
  }
  Map flat({0, 0, 30, 30}, 7);
  edgeBlendInfo info;
  EXPECT_EQ(mt_edge_blend(&flat.m, 100, BLEND_FIT_NONE, 0, 1.0, 0, &info), ERR_NO_BLEND_DATA);
  EXPECT_EQ(flat.at(5, 5), 7);
}

TEST(EdgeBlend, BlendEndsAtTheFirstLevelStrictlyAboveTheDepthLimitOfEitherSign) {
  // Levels next to the edge: -5 (20 - d)^2, so -125 at d = 15, -80 at 16 and -45 at 17. The
  // depth limit is a negative height (a positive one is negated) and the blend ends at the first
  // level above it: a level equal to the limit is still inside the blend.
  struct Case {
    int32_t limit;
    double length;
  } cases[] = {{79, 17}, {80, 17}, {81, 16}, {-79, 17}, {-80, 17}, {-81, 16}, {125, 16}, {126, 15}};
  for (const Case& k : cases) {
    Map m({0, 0, 60, 40});
    m.fill([](int r, int c) { return blend_height(c, r); });
    edgeBlendInfo info;
    ASSERT_EQ(mt_edge_blend(&m.m, k.limit, BLEND_FIT_NONE, 0, 1.0, 0, &info), 0) << k.limit;
    EXPECT_DOUBLE_EQ(info.min_blend_length, k.length) << k.limit;
    EXPECT_DOUBLE_EQ(info.max_blend_length, k.length) << k.limit;
    EXPECT_EQ(info.blends_used, 40) << k.limit;
  }
}

TEST(EdgeBlend, AStraightChamferHasNoRadius) {
  // A chamfer rising 100 counts a pixel from -300 at the edge to the land: its levels lie on a
  // line, so the parabola through them has no curvature and no row gives a radius (a tilt along
  // the edge gives the orientation its energy across the rows).
  Map m({0, 0, 60, 40});
  m.fill([](int r, int c) { return (c < 3 ? -100 * (3 - c) : 0) + 10 * r; });
  edgeBlendInfo info;
  ASSERT_EQ(mt_edge_blend(&m.m, 100, BLEND_FIT_NONE, 0, 1.0, 0, &info), 0);
  EXPECT_EQ(info.blends_used, 40);
  EXPECT_DOUBLE_EQ(info.max_blend_depth, 300);
  EXPECT_DOUBLE_EQ(info.avg_blend_length, 3);
  EXPECT_EQ(info.min_blend_radius, 0);
  EXPECT_EQ(info.max_blend_radius, 0);
  EXPECT_EQ(info.avg_blend_radius, 0);
}

namespace special_analyses_test {
// The measurement written out step by step with numpy and scipy (a least-squares line levels the
// land, scipy's natural cubic spline rebuilds the blend, numpy's polyfit gives the parabolas), for
// a map whose rows run from the edge into the part as stored. Answers the fifteen statistics of
// each fit type and rejection, then the rewritten map.
const char* const kBlendReference = R"PY(
import sys, numpy as np
from scipy.interpolate import CubicSpline
def rnd(x): return float(np.sign(x) * np.floor(abs(x) + 0.5))
def blend(M, limit, fit, reject, s):
    H, W = M.shape
    M = M.copy()
    valid = ~np.isnan(M)
    firsts = [(r, np.argmax(valid[r])) for r in range(H) if valid[r].any()]
    cos_t = np.cos(np.arctan(np.polyfit([a for a, _ in firsts], [b for _, b in firsts], 1)[0]))
    pos = [None] * H
    for r in range(H):
        v = M[r]; ref = None
        for i in range(W - 5):
            if np.isnan(v[i]) or np.isnan(v[i + 4]): continue
            neg = v[i] - v[i + 4] < 0
            if ref is None: ref = neg
            elif neg != ref: pos[r] = i; break
    rows = [r for r in range(H) if pos[r] is not None]
    c = np.polyfit(rows, [pos[r] for r in rows], 2)
    land = [min(rnd(np.polyval(c, r)) + 4, W - 1) if pos[r] is not None else W - 1 for r in range(H)]
    start = [None] * H; height = [None] * H; end = [None] * H; curv = [None] * H; measured = 0
    for r in range(H):
        v = M[r]; L = int(land[r])
        idx = [i for i in range(L, W) if not np.isnan(v[i])]
        if len(idx) < 2: continue
        b, a = np.polyfit(idx, v[idx], 1)
        for i in range(W):
            if not np.isnan(v[i]): v[i] = rnd(v[i] - (a + b * i))
        measured += 1
        st = int(np.argmax(~np.isnan(v))); start[r] = st; height[r] = v[st]
        kx, ky, top = [], [], -np.inf
        for i in range(st, L + 1):
            if np.isnan(v[i]): continue
            if v[i] >= top: kx.append(i); ky.append(v[i])
            top = max(top, v[i])
        if len(kx) > 5:
            sp = CubicSpline(kx, ky, bc_type='natural')
            for i in range(st, kx[-1] + 1):
                if i not in kx: v[i] = float(np.trunc(sp(i)))
        seq = []
        for i in range(st, W):
            if np.isnan(v[i]): continue
            seq.append(v[i])
            if v[i] > limit:
                end[r] = i; curv[r] = np.polyfit(range(len(seq)), seq, 2)[0] if len(seq) >= 3 else 0.0
                break
    flag = [False] * H
    for r in range(H):
        ok = start[r] is not None and end[r] is not None and start[r] != end[r]
        if ok and reject:
            v = M[r]
            for i in range(start[r] + 1, end[r] + 1):
                if not np.isnan(v[i]) and not np.isnan(v[i - 1]) and v[i] < v[i - 1]: ok = False
        flag[r] = ok
        if not ok: start[r] = end[r] = None
    fitted = start
    def par(vals):
        rr = [r for r in range(H) if vals[r] is not None]
        cc = np.polyfit(rr, [vals[r] for r in rr], 2)
        return [rnd(np.polyval(cc, r)) if flag[r] and vals[r] is not None else None for r in range(H)]
    if fit in (1, 2):
        fitted = par(start)
        if fit == 2: end = par(end)
    F = [r for r in range(H) if flag[r]]
    L = np.array([end[r] - fitted[r] for r in F], float)
    hts = np.array([height[r] for r in F], float)
    k = np.array([abs(curv[r]) for r in F if curv[r] != 0])
    rad = s * s / (2 * k)
    out = [-hts.max(), -hts.min(), -hts.mean(), rad.min() * cos_t, rad.max() * cos_t,
           s * s / (2 * k.mean()) * cos_t, hts.std(), hts.std() / abs(hts.mean()),
           L.min() * cos_t, L.max() * cos_t, L.mean() * cos_t, L.std() * cos_t, L.std() / abs(L.mean()),
           measured, len(F)]
    return out, M
d = DATA.split()
H, W, limit, s = int(d[0]), int(d[1]), float(d[2]), float(d[3])
M = np.array([np.nan if t == 'n' else float(t) for t in d[4:4 + H * W]]).reshape(H, W)
for fit in (0, 1, 2):
    for reject in (0, 1):
        print(' '.join(repr(float(x)) for x in blend(M, limit, fit, reject, s)[0]))
print(' '.join('n' if np.isnan(x) else str(int(x)) for x in blend(M, limit, 0, 0, s)[1].ravel()))
)PY";

// A steep edge flattening at column 4 (a point below the rise at column 2 and a gap at column 3
// in every third row, rebuilt by the spline), a step up starting at column 16, 17, 18 or 19 by
// the row's tens, flat land, and a fall towards the far side. Every fourth row has a one-pixel
// bump at column 12, well beyond the land found at column 8 and before the blend's end; every
// fifth row from 1 on starts a column late; the last row keeps only one point beyond column 7. A
// tilt of 60 counts a line along the edge keeps the energy across the rows even, as stored.
int32_t rough_blend_height(int r, int c) {
  if ((r == 39 && c >= 8 && c < 59) || (r % 5 == 1 && c == 0) || (r % 3 == 0 && c == 3)) return kNoData;
  const int32_t edge[4] = {-3000, -2400, -2600, -1500};
  const int step = 16 + r / 10;
  int32_t v = c < 4      ? edge[c]
              : c < step ? -1200
              : c < step + 5 ? -1200 + 240 * (c - step + 1)
              : c < 40 ? 0
                       : -150 * (c - 39);
  if (r % 4 == 0 && c == 12) v += 300;
  return v + 60 * r;
}
}  // namespace special_analyses_test

TEST(EdgeBlend, FitTypesAndRoughRejectAgreeWithAStepByStepReference) {
  using special_analyses_test::rough_blend_height;
  constexpr int kW = 60, kH = 40;
  Map source({0, 0, kW, kH});
  source.fill(rough_blend_height);
  std::string data = std::to_string(kH) + " " + std::to_string(kW) + " -100 2.0";
  for (int r = 0; r < kH; ++r)
    for (int c = 0; c < kW; ++c) data += dm_valid(source.at(r, c)) ? " " + std::to_string(source.at(r, c)) : " n";
  const std::string answer = run_shell("/usr/bin/python3 - <<'PYEOF'\nDATA = '" + data + "'\n" +
                                       special_analyses_test::kBlendReference + "\nPYEOF\n:");
  std::istringstream in(answer);
  struct Case {
    const char* name;
    int fit;
    uint8_t reject;
  } cases[] = {
      {"None", BLEND_FIT_NONE, 0},         {"None, rough rejected", BLEND_FIT_NONE, 1},
      {"Edge", BLEND_FIT_EDGE, 0},         {"Edge, rough rejected", BLEND_FIT_EDGE, 1},
      {"Edge and Border", BLEND_FIT_EDGE_AND_BORDER, 0},
      {"Edge and Border, rough rejected", BLEND_FIT_EDGE_AND_BORDER, 1},
  };
  for (const Case& k : cases) {
    double want[15];
    for (double& x : want) ASSERT_TRUE(in >> x) << k.name << ": " << answer.substr(0, 2000);
    Map m({0, 0, kW, kH});
    m.fill(rough_blend_height);
    edgeBlendInfo info;
    ASSERT_EQ(mt_edge_blend(&m.m, 100, k.fit, k.reject, 2.0, 0, &info), 0) << k.name;
    EXPECT_EQ(info.as_stored, 1) << k.name;
    EXPECT_EQ(info.unmirrored, 1) << k.name;
    const double got[15] = {info.min_blend_depth, info.max_blend_depth, info.avg_blend_depth, info.min_blend_radius,
                            info.max_blend_radius, info.avg_blend_radius, info.sdev_blend_depth, info.cv_blend_depth,
                            info.min_blend_length, info.max_blend_length, info.avg_blend_length,
                            info.sdev_blend_length, info.cv_blend_length, double(info.blends_measured),
                            double(info.blends_used)};
    for (int i = 0; i < 15; ++i)
      EXPECT_NEAR(got[i], want[i], 1e-9 * std::max(1.0, std::fabs(want[i]))) << k.name << " " << i;
    // the wiggle rows (every fourth) go when rough blends are rejected; the one-point land row never counts
    EXPECT_EQ(info.blends_measured, kH - 1) << k.name;
    EXPECT_EQ(info.blends_used, k.reject ? kH - 1 - 10 : kH - 1) << k.name;
  }
  // the map comes back levelled, with the spline's values in the rebuilt points
  edgeBlendInfo info;
  ASSERT_EQ(mt_edge_blend(&source.m, 100, BLEND_FIT_NONE, 0, 2.0, 0, &info), 0);
  for (int r = 0; r < kH; ++r)
    for (int c = 0; c < kW; ++c) {
      std::string t;
      ASSERT_TRUE(in >> t) << r << "," << c;
      ASSERT_EQ(source.at(r, c), t == "n" ? kNoData : std::stoi(t)) << r << "," << c;
    }
}

// ---- Z angles --------------------------------------------------------------------------------

TEST(ZAngle, MvaAnglesAcrossTwoGapsOfAnUprightPart) {
  // three upright stripes: 0 at columns 0..7, 500 at 12..17, 0 at 22..29; gaps of 4 columns
  Map m({0, 0, 30, 60});
  m.fill([](int, int c) { return c <= 7 || c >= 22 ? 0 : c >= 12 && c <= 17 ? 500 : kNoData; });
  double a1, a2;
  ASSERT_EQ(mt_mva_z_angles(&m.m, &a1, &a2, 1.0, 1.0), 0);
  EXPECT_NEAR(a1, std::atan2(500.0, 5.0), 1e-9);
  EXPECT_NEAR(a2, std::atan2(500.0, 5.0), 1e-9);
  // Heights count h per unit and pixels l: 2 per pixel and 0.5 per unit flatten the walls.
  ASSERT_EQ(mt_mva_z_angles(&m.m, &a1, &a2, 2.0, 0.5), 0);
  EXPECT_NEAR(a1, std::atan2(500.0 * 0.5, 5.0 * 2.0), 1e-9);
  EXPECT_NEAR(a2, std::atan2(500.0 * 0.5, 5.0 * 2.0), 1e-9);
  edge_point* list = nullptr;
  ASSERT_EQ(mt_edge_walk(&m.m, M_PI, &list), 0);
  int n = 0;
  for (edge_point* p = list; p; p = p->next, ++n) EXPECT_EQ(p->x, 7.0f);
  EXPECT_EQ(n, 58);  // rows 1 .. 58 along the first stripe's right edge
  mt_free_edge_points(&list);

  // a part lying along x: the walk is not made and both results have no value
  Map wide({0, 0, 60, 30});
  wide.fill([](int r, int) { return r <= 7 || r >= 22 ? 0 : r >= 12 && r <= 17 ? 500 : kNoData; });
  ASSERT_EQ(mt_mva_z_angles(&wide.m, &a1, &a2, 1.0, 1.0), 0);
  EXPECT_EQ(a1, kNoAngle);
  EXPECT_EQ(a2, kNoAngle);
  edge_point dummy{};
  edge_point* not_empty = &dummy;
  EXPECT_EQ(mt_edge_walk(&m.m, 1.0, &not_empty), ERR_INVALID_PARAM);
}

TEST(ZAngle, OneProfileWithoutItsSecondGapLeavesBothMvaResultsWithoutValue) {
  // The stripes of the upright part, the right one missing on row 30: that row's profile finds no
  // data after the second gap, so neither result is the mean of the other rows' angles.
  Map m({0, 0, 30, 60});
  m.fill([](int r, int c) {
    if (c >= 22) return r == 30 ? kNoData : 0;
    return c <= 7 ? 0 : c >= 12 && c <= 17 ? 500 : kNoData;
  });
  double a1 = 0, a2 = 0;
  ASSERT_EQ(mt_mva_z_angles(&m.m, &a1, &a2, 1.0, 1.0), 0);
  EXPECT_EQ(a1, kNoAngle);
  EXPECT_EQ(a2, kNoAngle);
  // Data along the whole diagonal: there is no edge to start the walk from.
  Map flat({0, 0, 30, 60}, 5);
  edge_point* list = nullptr;
  EXPECT_EQ(mt_edge_walk(&flat.m, 1.0, &list), ERR_INVALID_PARAM);
  EXPECT_EQ(list, nullptr);
}

TEST(ZAngle, SpacerAngleAcrossTheRingAroundAFeature) {
  Map m({0, 0, 61, 61});
  m.fill([](int r, int c) {
    double d = std::hypot(c - 30, r - 30);
    return d <= 8 ? 1000 : d < 18 ? kNoData : 0;
  });
  double angle = -1;
  ASSERT_EQ(mt_spacer_z_angle(&m.m, 1.0, 1.0, &angle), 0);
  // every ray crosses about ten pixels of gap from 1000 down to 0
  EXPECT_NEAR(angle, std::atan2(1000.0, 10.0), 0.003);
  Map flat({0, 0, 30, 30}, 5);
  EXPECT_NE(mt_spacer_z_angle(&flat.m, 1.0, 1.0, &angle), 0);
  // A small tall bump in its own narrow gap, in a corner beside the central feature. The automatic
  // level (mean + 3 rms, numpy: 790) leaves the feature's 197 points 210 above it and the bump's
  // 20 points 2072 above: the feature's volume above the level less one (197 x 211) beats the
  // bump's (20 x 2073), so the rays start from the feature and cross its ten-pixel gap; scored
  // from the level itself (197 x 210 < 20 x 2072) they would start from the bump and cross its
  // three-pixel gap.
  Map bumped({0, 0, 81, 81});
  bumped.fill([](int r, int c) {
    if (r >= 8 && r < 12 && c >= 8 && c < 13) return 2862;
    if (r >= 5 && r < 15 && c >= 5 && c < 16) return kNoData;
    double d = std::hypot(c - 50, r - 50);
    return d <= 8 ? 1000 : d < 18 ? kNoData : 0;
  });
  angle = -1;
  ASSERT_EQ(mt_spacer_z_angle(&bumped.m, 1.0, 1.0, &angle), 0);
  EXPECT_NEAR(angle, std::atan2(1000.0, 10.0), 0.003);
  // The gaps of the most frequent width count, within a bin of it: the rays into the upper left
  // quarter cross a thirty-pixel gap, which stays out of the mean of the others' ten-pixel ones.
  Map lopsided({0, 0, 91, 91});
  lopsided.fill([](int r, int c) {
    const double d = std::hypot(c - 45, r - 45);
    return d <= 8 ? 1000 : d < (c < 45 && r < 45 ? 38 : 18) ? kNoData : 0;
  });
  angle = -1;
  ASSERT_EQ(mt_spacer_z_angle(&lopsided.m, 1.0, 1.0, &angle), 0);
  EXPECT_NEAR(angle, std::atan2(1000.0, 10.0), 0.003);
  // A feature whose gap runs to the map's edge on every ray has no gap to measure: nothing is
  // written.
  Map island({0, 0, 61, 61});
  island.fill([](int r, int c) { return std::hypot(c - 30, r - 30) <= 8 ? 1000 : kNoData; });
  angle = -1;
  ASSERT_EQ(mt_spacer_z_angle(&island.m, 1.0, 1.0, &angle), 0);
  EXPECT_EQ(angle, -1);
}

// The trim line lies round(margin sqrt(1 + slope^2)) + 1 rows below the data's top edge line
// (3/4 slope: 1.25 rows a margin row), and that row's value goes; far rows go only beyond round(spread)
// and a fit is done only below the limit; a band stops (mode 0) after, or skips (mode 1) before,
// the limit of its line row; column sums or means; column minima up to the last row.
TEST(RailEdges, TrimRejectionBandLimitsAndColumnProfiles) {
  for (int32_t margin : {0, 8}) {
    Map c({0, 0, 6, 16}, 1);
    for (int col = 0; col < 6; ++col) c.at(0, col) = c.at(1, col) = kNoData;
    int32_t edge[6], top[6];
    ASSERT_EQ(rw_edge_rows(&c.m, top, 0, 0.75, 0), 0);
    ASSERT_EQ(rw_trim_beyond_edge(&c.m, 0.75, edge, margin), 0);
    const int32_t extra = margin == 0 ? 1 : 10 + 1;
    for (int col = 0; col < 6; ++col) {
      EXPECT_EQ(edge[col], top[col] + extra) << margin << " " << col;
      if (edge[col] >= 0 && edge[col] < 16) {
        EXPECT_EQ(c.at(edge[col], col), kNoData) << margin << " " << col;
      }
    }
  }

  // A line of rows exactly: the spread 0 is not below a limit of 0, and no row lies beyond it.
  int32_t rows[8], line[8];
  std::fill(rows, rows + 8, 10);
  double slope = -1;
  uint8_t done = 9;
  ASSERT_EQ(rw_reject_far_rows(rows, line, 8, 0.0, &slope, &done), 0);
  EXPECT_EQ(done, 0);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(rows[i], 10) << i;
  EXPECT_EQ(slope, 0);
  ASSERT_EQ(rw_reject_far_rows(rows, line, 8, 1.0, &slope, &done), 0);
  EXPECT_EQ(done, 1);

  // Line row 3, its limit 2: mode 0 stops after column 2, mode 1 skips columns 0 and 1.
  const int32_t at3[5] = {3, 3, 3, 3, 3};
  std::vector<int32_t> limits(8, 99);
  limits[3] = 2;
  for (int mode : {0, 1}) {
    Map b({0, 0, 5, 8}, 1);
    rw_invalidate_band(&b.m, nullptr, mode, limits.data(), at3, 1);
    for (int col = 0; col < 5; ++col)
      EXPECT_EQ(b.at(3, col), (mode == 0 ? col <= 2 : col >= 2) ? kNoData : 1) << mode << " " << col;
  }

  Map p({0, 0, 3, 2});
  p.fill([](int r, int col) { return 10 * r + col + 1; });
  const int32_t none[2] = {0, 0};
  for (uint8_t mean : {0, 1}) {
    flt_pnt2_ary prof{};
    ASSERT_EQ(mt_shifted_col_means(&p.m, none, 0.0, &prof, mean), 0);
    ASSERT_EQ(prof.count, 3);
    for (int col = 0; col < 3; ++col)
      EXPECT_FLOAT_EQ(prof.items[col].y, mean ? (2 * col + 12) / 2.0f : float(2 * col + 12)) << int(mean);
    dm_free_flt_pnt2_ary(&prof);
  }

  // Rows 0 .. round((1 - fraction) 6) of the lower part, at most the last: the minimum in the last
  // row counts with fraction 0, not with fraction 0.5 (rows 0 .. 3); the upper part from row 3.
  Map z({0, 0, 1, 6}, 0);
  z.at(5, 0) = -3;
  z.at(1, 0) = -1;
  int32_t at[1];
  mt_col_min_rows(&z.m, at, 0.0, 0);
  EXPECT_EQ(at[0], 5);
  mt_col_min_rows(&z.m, at, 0.5, 0);
  EXPECT_EQ(at[0], 1);
  mt_col_min_rows(&z.m, at, 0.5, 1);
  EXPECT_EQ(at[0], 5);
  z.at(5, 0) = 0;
  mt_col_min_rows(&z.m, at, 0.5, 1);
  EXPECT_EQ(at[0], kNoData);
}

TEST(RailEdges, TaperLineAtTheStrongestDownwardCurvature) {
  // each column bends down over rows t..t+8 (t = 15 + c / 5) and runs on straight below
  Map m({0, 0, 40, 60});
  auto taper = [](int c) { return 15 + c / 5; };
  m.fill([&](int r, int c) {
    const int d = r - taper(c);
    return d <= 0 ? 0 : d <= 8 ? -10 * d * d : -640 - 160 * (d - 8);
  });
  std::vector<int32_t> line(40);
  double slope;
  ASSERT_EQ(rw_find_taper_line(&m.m, nullptr, 0.0, &slope, line.data(), 1, 3, 9), 0);
  EXPECT_NEAR(slope, 0.2, 0.05);
  for (int c = 0; c < 40; ++c) {
    EXPECT_NEAR(line[size_t(c)], taper(c) + 4, 1.5) << c;
    for (int r = line[size_t(c)] - 1; r <= line[size_t(c)] + 1; ++r) EXPECT_EQ(m.at(r, c), kNoData) << r << "," << c;
  }
}

TEST(EdgeProbe, FrameStoreGridProfiles) {
  fbmat f{};
  f.window = {0, 0, 16, 8};
  f.n_buckets = 1;
  f.elem_size = 1;
  f.elem_res = 8;
  ASSERT_EQ(dm_alloc_fbmat(&f), 0);
  auto* px = static_cast<uint8_t*>(f.matrix);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 16; ++c) px[r * f.stored.width + c] = uint8_t(10 * r + c);
  px[4 * f.stored.width + 3] = 255;
  std::vector<slice> prof(3);
  for (auto& p : prof) dm_init_slice(&p);
  ASSERT_EQ(mt_fb_grid_slices(&f, nullptr, 3, 0, prof.data()), 0);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(prof[size_t(i)].count, 16);  // one point per pixel of the window
    EXPECT_EQ(prof[size_t(i)].items[5].z, 10 * 2 * (i + 1) + 5) << i;  // rows 2, 4, 6
    EXPECT_EQ(prof[size_t(i)].items[15].z, 10 * 2 * (i + 1) + 15) << i;
  }
  EXPECT_EQ(prof[1].items[3].z, kNoData);   // saturated
  // Columns 4, 8 and 12 of rows 2 .. 5 of a window inside the frame, its last row the last point.
  const windowInfo inner{1, 2, 15, 4};
  ASSERT_EQ(mt_fb_grid_slices(&f, &inner, 3, 1, prof.data()), 0);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(prof[size_t(i)].count, 4);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(prof[size_t(i)].items[k].x, 1 + 3 * (i + 1));
      EXPECT_EQ(prof[size_t(i)].items[k].y, 2 + k);
      EXPECT_EQ(prof[size_t(i)].items[k].z, 10 * (2 + k) + 1 + 3 * (i + 1)) << i << " " << k;
    }
  }
  windowInfo outside{1, 0, 16, 8};
  EXPECT_EQ(mt_fb_grid_slices(&f, &outside, 3, 0, prof.data()), ERR_IMPROPER_WINDOW);
  f.elem_res = 0;
  EXPECT_EQ(mt_fb_grid_slices(&f, nullptr, 3, 0, prof.data()), ERR_BAD_PARAM);
  dm_free_fbmat(&f);
  // A frame of 12-bit pixels is read in its own size; full scale 4095 is saturated.
  fbmat g{};
  g.window = {0, 0, 16, 8};
  g.n_buckets = 1;
  g.elem_size = 2;
  g.elem_res = 12;
  ASSERT_EQ(dm_alloc_fbmat(&g), 0);
  auto* wide = static_cast<uint16_t*>(g.matrix);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 16; ++c) wide[r * g.stored.width + c] = uint16_t(1000 + 100 * r + c);
  wide[4 * g.stored.width + 7] = 4095;
  ASSERT_EQ(mt_fb_grid_slices(&g, nullptr, 3, 0, prof.data()), 0);
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 16; ++k)
      EXPECT_EQ(prof[size_t(i)].items[k].z, i == 1 && k == 7 ? kNoData : 1000 + 200 * (i + 1) + k) << i << " " << k;
  for (auto& p : prof) dm_free_slice(&p);
  dm_free_fbmat(&g);
}

}  // namespace special_analyses_test
