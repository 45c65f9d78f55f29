/*
 * Checks least-squares fits of a constant, line or parabola to float pairs, comparing coefficients
 * and the number of pairs used. Each case wraps its points in an array view, runs a fit into a
 * curvInfo and reads back the fields. The two entry points differ on missing values:
 * u_fit_parabola skips them, u_fit_line_pnt2 does not.
 */
#include "core/fit/point_pair_fits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace point_pair_fits_test {

namespace {

struct Pairs {
  std::vector<flt_pnt2> v;
  flt_pnt2_ary a{};
  explicit Pairs(std::vector<flt_pnt2> p) : v(std::move(p)) {
    a.capacity = a.count = int32_t(v.size());
    // The view borrows v's buffer, so v must not be resized afterwards, and a copied Pairs would
    // still point into the source's buffer.
    a.items = v.data();
  }
};

TEST(PointPairFits, PolynomialsThroughExactData) {
  struct Case {
    const char* what;
    int type;
    std::vector<flt_pnt2> pts;
    double offset, x_coef, x2_coef;
    int32_t npoints;
  } cases[] = {
      {"line data as a parabola", 2, {{0, 1}, {1, 3}, {2, 5}}, 1, 2, 0, 3},
      {"parabola", 2, {{0, 1}, {1, 2}, {2, 5}}, 1, 0, 1, 3},
      {"parabola over many", 2, {{-2, -5}, {-1, -1.5}, {0, 1}, {1, 2.5}, {2, 3}, {3, 2.5}, {4, 1}},
       1, 2, -0.5, 7},
      {"line", 1, {{1, 4}, {2, 6.5}, {4, 11.5}}, 1.5, 2.5, 0, 3},
      {"mean", 0, {{1, 4}, {2, 6}, {4, 11}}, 7, 0, 0, 3},
      {"one pair is a constant", 2, {{3, 7}}, 7, 0, 0, 1},
      {"two pairs are a line", 2, {{1, 1}, {3, 5}}, -1, 2, 0, 2},
      {"equal x: singular line", 1, {{2, 1}, {2, 5}, {2, 9}}, 0, 0, 0, 3},
      {"missing values skipped", 1, {{0, 1}, {1, kNoFloat}, {kNoFloat, 3}, {2, 5}}, 1, 2, 0, 2},
      {"nothing usable", 0, {{kNoFloat, 1}}, 0, 0, 0, 0},
      {"equal x: singular parabola", 2, {{2, 1}, {2, 5}, {2, 9}}, 0, 0, 0, 3},
      {"two pairs of equal x: singular line", 2, {{2, 1}, {2, 5}}, 0, 0, 0, 2},
      // The largest float and above (infinity) mean no value; the float just below it is one.
      {"just below the largest float", 0, {{0, 1}, {std::nextafter(kNoFloat, 0.0f), 3}}, 2, 0, 0, 2},
      {"infinity", 0, {{0, 1}, {1, std::numeric_limits<float>::infinity()}, {-std::numeric_limits<float>::infinity(), 9}},
       (1.0 + 9.0) / 2, 0, 0, 2},
  };
  for (const Case& c : cases) {
    Pairs p(c.pts);
    curvInfo f;
    // Filling with a nonzero pattern exposes any checked field the fit fails to write, even where
    // zero is expected.
    std::memset(&f, 0x5A, sizeof f);
    u_fit_parabola(c.type, &p.a, &f);
    // The requested type is kept even when too few pairs lower the degree: two pairs with type 2
    // give x2_coef 0 but type 2.
    EXPECT_EQ(f.type, c.type) << c.what;
    EXPECT_NEAR(f.offset, c.offset, 1e-9) << c.what;
    EXPECT_NEAR(f.x_coef, c.x_coef, 1e-9) << c.what;
    EXPECT_NEAR(f.x2_coef, c.x2_coef, 1e-9) << c.what;
    EXPECT_EQ(f.npoints, c.npoints) << c.what;
    EXPECT_EQ(f.x3_coef, 0) << c.what << ": other fields zeroed";
    EXPECT_EQ(f.length, 0) << c.what;
  }
}

TEST(PointPairFits, LineThroughAllPairsUsesMissingValuesToo) {
  Pairs p({{0, 1}, {1, 3}, {2, 5}});
  curvInfo f;
  u_fit_line_pnt2(&p.a, &f);
  EXPECT_EQ(f.type, 1);
  EXPECT_EQ(f.npoints, 3);
  EXPECT_NEAR(f.offset, 1, 1e-12);
  EXPECT_NEAR(f.x_coef, 2, 1e-12);
  Pairs q({{0, 1}, {1, kNoFloat}, {2, 5}});
  u_fit_line_pnt2(&q.a, &f);
  EXPECT_EQ(f.npoints, 3);
  // The slope is (5 - 1) / 2 = 2 and the mean x is 1, so the offset is about a third of the
  // largest float, roughly 1.1e38.
  EXPECT_GT(f.offset, 1e37) << "the largest float takes part as a value";
  u_fit_parabola(1, &q.a, &f);
  EXPECT_EQ(f.npoints, 2);
  // Equal x values leave the slope undefined; the expected result is zeros, not NaN or the mean.
  Pairs same({{2, 1}, {2, 3}});
  u_fit_line_pnt2(&same.a, &f);
  EXPECT_EQ(f.offset, 0);
  EXPECT_EQ(f.x_coef, 0);
}

}  // namespace

}  // namespace point_pair_fits_test
