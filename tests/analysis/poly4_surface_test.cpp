// The fourth-order polynomial surface: fit, removal, generation and the orientation flip.
#include <gtest/gtest.h>

#include <cstring>

#include "analysis/texture/fits/poly4_surface.h"
#include "core/errors.h"
#include "core/matrix_test_maps.h"

namespace poly4_surface_test {

namespace {
using namespace matrix_test;
// These, not the like-named ones of test_maps.h that a batch-mate may bring.
using matrix_test::W;
using matrix_test::Map;

TEST(Poly4Surface, FitsAndRemovesASurfaceOfItsFamily) {
  Map m(W(4, 6, 41, 33));
  poly4Info gen{};
  const double c[kPoly4Terms] = {1000, 30, -20, 1.5, -0.02, 0.0004, 2.0, 0.01, -0.0003, 0.5, 0.01, 0.0002, 0.0001, -0.02, 0.0003};
  for (int k = 0; k < kPoly4Terms; ++k) gen.coef[k] = c[k];
  gen.center_x = gen.center_y = -1;
  ASSERT_EQ(poly4_surface_generate(&m, &gen), 0);
  EXPECT_EQ(m.at(24, 22), 1000) << "the window centre is the origin";
  m.at(5, 7) = kNoData;
  poly4Info fit;
  ASSERT_EQ(fi_poly4_surface(&m, nullptr, &fit), 0);
  EXPECT_EQ(fit.center_x, 24);
  EXPECT_EQ(fit.center_y, 22);
  EXPECT_EQ(fit.npoints, 41 * 33 - 1);
  EXPECT_LT(fit.rms, 0.5);
  for (int k = 0; k < kPoly4Terms; ++k) EXPECT_NEAR(fit.coef[k], c[k], 0.01 + std::abs(c[k]) * 0.01) << k;
  ASSERT_EQ(poly4_surface_remove(&m, nullptr, &fit), 0);
  for (int32_t v : m.values()) {
    if (v != kNoData) {
      EXPECT_LE(std::abs(v), 1);
    }
  }
  EXPECT_EQ(m.at(5, 7), kNoData);
}

TEST(Poly4Surface, ResidualRmsDoesNotDependOnThePiston) {
  // Raw-value sums lose the residual to cancellation under a large piston.
  poly4Info base{};
  for (double p : {0.0, 1e7, 1e9}) {
    SCOPED_TRACE(p);
    Map m(W(0, 0, 64, 64));
    for (int r = 0; r < 64; ++r)
      for (int c = 0; c < 64; ++c) m.at(c, r) = int32_t(p) + (3 * c + 7 * r) % 5;
    m.at(0, 0) = 0x7FFFFFFF;
    poly4Info fit;
    ASSERT_EQ(fi_poly4_surface(&m, nullptr, &fit), 0);
    if (p == 0) base = fit;
    // numpy's least squares over the 4095 points: sqrt(residual sum / (4095 - 15)).
    EXPECT_NEAR(fit.rms, 1.416806940, 1e-6);
    EXPECT_EQ(fit.npoints, 4095);
    EXPECT_EQ(fit.rms, base.rms);
    EXPECT_NEAR(fit.coef[0] - p, base.coef[0], 1e-6);
    EXPECT_NEAR(fit.coef[3], base.coef[3], 1e-12);
  }
}

TEST(Poly4Surface, ConstantsCountsAndFlips) {
  Map m(W(0, 0, 5, 4));
  poly4Info gen{};
  gen.center_x = gen.center_y = -1;
  gen.coef[0] = 2.5;
  ASSERT_EQ(poly4_surface_generate(&m, &gen), 0);
  EXPECT_EQ(m.values(), std::vector<int32_t>(20, 3));
  gen.coef[0] = -2.5;
  ASSERT_EQ(poly4_surface_generate(&m, &gen), 0);
  EXPECT_EQ(m.values(), std::vector<int32_t>(20, -3));
  for (int i = 14; i < 20; ++i) m.r.matrix[i] = kNoData;
  poly4Info fit;
  EXPECT_EQ(fi_poly4_surface(&m, nullptr, &fit), ERR_NOT_ENOUGH_DATA);
  EXPECT_EQ(fit.npoints, 14);
  {
    // Fifteen points are enough for the fifteen terms: the lattice c + r <= 4 of a 5 x 5 map
    // determines a fourth-order surface, here the constant 7.
    Map t(W(0, 0, 5, 5));
    for (int r = 0; r < 5; ++r)
      for (int c = 0; c < 5; ++c) t.at(c, r) = c + r <= 4 ? 7 : kNoData;
    ASSERT_EQ(fi_poly4_surface(&t, nullptr, &fit), 0);
    EXPECT_EQ(fit.npoints, 15);
    EXPECT_NEAR(fit.coef[0], 7, 1e-6);
    // The map's own window given as the window is inside it.
    EXPECT_EQ(fi_poly4_surface(&t, &t.r.window, &fit), 0);
  }
  {
    // Twenty points on four rows: y^4 is a sum of lower powers of y there, no unique solution.
    Map flat(W(0, 0, 5, 4));
    for (int i = 0; i < 20; ++i) flat.r.matrix[i] = 1;
    EXPECT_EQ(fi_poly4_surface(&flat, nullptr, &fit), ERR_NO_UNIQUE_SOLUTION);
  }
  {
    // Exact members of the family leave no residual, whatever the rounding of the sums.
    for (int k = 1; k < kPoly4Terms; ++k) {
      poly4Info g{};
      g.coef[0] = 100;
      g.coef[k] = 3;
      g.center_x = g.center_y = -1;
      Map e(W(0, 0, 9, 9));
      ASSERT_EQ(poly4_surface_generate(&e, &g), 0);
      ASSERT_EQ(fi_poly4_surface(&e, nullptr, &fit), 0);
      EXPECT_LT(fit.rms, 1e-3) << k;  // NaN fails too
    }
  }
  windowInfo beyond = W(0, 0, 6, 4);
  EXPECT_EQ(fi_poly4_surface(&m, &beyond, &fit), ERR_IMPROPER_WINDOW);
  EXPECT_EQ(poly4_surface_remove(&m, &beyond, &fit), ERR_IMPROPER_WINDOW);
  poly4Info f{};
  for (int k = 0; k < kPoly4Terms; ++k) f.coef[k] = k + 1;
  f.center_y = 10;
  poly4Info g = f;
  poly4_info_flip_y(&g, 99);
  EXPECT_EQ(g.center_y, 89);
  EXPECT_EQ(g.coef[2], -3);
  EXPECT_EQ(g.coef[6], 7) << "even powers of y keep their sign";
  poly4_info_flip_y(&g, 99);
  EXPECT_EQ(std::memcmp(&f, &g, sizeof f), 0);
  g.center_y = -1;
  poly4_info_flip_y(&g, 99);
  EXPECT_EQ(g.center_y, -1);
  g.center_y = -2;  // only -1 stands for the window centre here
  poly4_info_flip_y(&g, 99);
  EXPECT_EQ(g.center_y, 101);
}

// Turned, the record describes the same surface seen with y the other way up: generated from it,
// the map is the first one's rows in reverse order, whichever coefficients are set.
TEST(Poly4Surface, TheFlippedRecordGeneratesTheMirroredMap) {
  const int w = 21, h = 15;  // odd: the window centre, the origin of both, stays on its row
  for (int term = 0; term < kPoly4Terms; ++term) {
    SCOPED_TRACE(term);
    poly4Info f{};
    f.coef[term] = 40.0 / (1 + term);
    f.coef[0] += 500;
    f.center_x = f.center_y = -1;
    Map up(W(0, 0, w, h)), down(W(0, 0, w, h));
    ASSERT_EQ(poly4_surface_generate(&up, &f), 0);
    poly4Info g = f;
    poly4_info_flip_y(&g, h - 1);
    ASSERT_EQ(poly4_surface_generate(&down, &g), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_EQ(down.at(x, y), up.at(x, h - 1 - y)) << x << "," << y;
  }
}

TEST(Poly4Surface, RemovalRoundsHalfAwayAndValuesTheMapCannotHoldHaveNoData) {
  // Generation writes round(v) and removal value - round(v), halves away from zero; where that is
  // no int32 below the no-data value the point has no data, not a wrapped height. Constants
  // alone, so v is known.
  struct Case {
    double c0;
    int32_t before;  // kNoData: generate; else remove from this value
    int32_t after;
  } cases[] = {
      {3e9, kNoData, kNoData},         {-3e9, kNoData, kNoData},   {1e300, kNoData, kNoData},
      {2147483000.4, kNoData, 2147483000}, {-2147483000, 1000, kNoData}, {1e300, 5, kNoData},
      {2147483000, -1000, kNoData},    {2147483000, 1000, -2147482000},
      {-0.5, 0, 1},                    {-0.4, 0, 0},                {0.5, 0, -1},   {-1.5, 10, 12},
  };
  for (const Case& k : cases) {
    Map m(W(0, 0, 3, 2));
    poly4Info rec{};
    rec.center_x = rec.center_y = -1;
    rec.coef[0] = k.c0;
    if (k.before == kNoData) {
      ASSERT_EQ(poly4_surface_generate(&m, &rec), 0);
    } else {
      m.fill(k.before);
      ASSERT_EQ(poly4_surface_remove(&m, nullptr, &rec), 0);
    }
    EXPECT_EQ(m.values(), std::vector<int32_t>(6, k.after)) << k.c0 << " " << k.before;
  }
}

}  // namespace

}  // namespace poly4_surface_test
