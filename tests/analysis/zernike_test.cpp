// Zernike terms, fits, Seidel values, flips and surfaces. Coefficients are checked against numpy
// least-squares fits of the same maps with the basis written out from the term table
// (tools/zernike_reference.py, tests/data/zernike_reference.txt).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/surf_info_helpers.h"
#include "analysis/texture/fits/zernike_fit.h"
#include "analysis/texture/fits/zernike_surface.h"
#include "analysis/kernels/zernike_terms.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/matrix_test_maps.h"
#include "core/system/parallel_bands.h"
#include "test_data.h"

namespace zernike_test {

namespace {
using namespace matrix_test;
// These, not the like-named ones of test_maps.h that a batch-mate may bring.
using matrix_test::W;
using matrix_test::Map;

// The integer test map of tools/zernike_reference.py.
void fill_test_map(Map& m, int ap2) {
  const windowInfo w = m.r.window;
  const int cx = (w.width - 1) >> 1, cy = (w.height - 1) >> 1;
  for (int r = 0; r < w.height; ++r)
    for (int c = 0; c < w.width; ++c) {
      const int x = w.x + c, y = w.y + r;
      const uint32_t u = uint32_t(uint64_t(x) * 2654435761u + uint64_t(y) * 40503u);
      const int dx = c - cx, dy = r - cy;
      int32_t& v = m.at(x, y);
      if ((u >> 3) % 9 == 0 || (ap2 >= 0 && dx * dx + dy * dy > ap2)) {
        v = kNoData;
        continue;
      }
      const int noise = int((u >> 7) % 41) - 20;
      v = 20000 + 370 * dx - 230 * dy + 3 * dx * dx - 2 * dy * dy + dx * dy + dx * dx * dx - 2 * dx * dy * dy + noise;
    }
}

struct Order {
  int j, m;
  double rms;
  std::vector<double> coef;
};
struct FitCase {
  std::string name;
  int x0, y0, w, h, ap2, nterms, step;
  std::vector<Order> orders;
};
struct GenCase {
  int w, h, radius2;
  std::vector<double> coef;
  std::vector<std::array<double, 3>> values;
};

void read_reference(std::vector<FitCase>& fits, std::vector<GenCase>& gens) {
  std::ifstream f(std::string(TS_TEST_DATA) + "/zernike_reference.txt");
  ASSERT_TRUE(f) << "reference file missing";
  std::string line;
  while (std::getline(f, line)) {
    std::istringstream s(line);
    std::string kind;
    s >> kind;
    if (kind == "fit") {
      FitCase c;
      s >> c.name >> c.x0 >> c.y0 >> c.w >> c.h >> c.ap2 >> c.nterms >> c.step;
      fits.push_back(c);
    } else if (kind == "order") {
      Order o;
      s >> o.j >> o.m >> o.rms;
      o.coef.resize(o.m);
      for (double& v : o.coef) s >> v;
      fits.back().orders.push_back(o);
    } else if (kind == "gen") {
      GenCase g;
      int n;
      s >> g.w >> g.h >> g.radius2 >> n;
      g.coef.resize(n);
      for (double& v : g.coef) s >> v;
      gens.push_back(g);
    } else if (kind == "value") {
      std::array<double, 3> v;
      s >> v[0] >> v[1] >> v[2];
      gens.back().values.push_back(v);
    }
  }
}

// The reference file, read once.
const std::pair<std::vector<FitCase>, std::vector<GenCase>>& reference() {
  static const auto ref = [] {
    std::pair<std::vector<FitCase>, std::vector<GenCase>> r;
    read_reference(r.first, r.second);
    return r;
  }();
  return ref;
}

TEST(ZernikeTerms, OrderTablesAndSpecialPoints) {
  const int n[] = {2, 3, 8, 9, 35, 36, 37, 38}, idx[] = {-1, 0, 1, 2, 4, 5, 6, -2};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(zernike_order_index(n[i]), idx[i]) << n[i];
  EXPECT_EQ(zernike_order_terms(-1), -3);
  EXPECT_EQ(zernike_order_terms(7), -4);
  EXPECT_EQ(zernike_order_terms(4), 25);

  // At the centre only the symmetric terms survive, alternating -1 and 1; on the unit circle they
  // are all 1.
  ASSERT_EQ(zernike_polar_table(21, 21, 10, 10), 0);
  zernikePolarCursor c = zernike_cursor_at_row(10);
  c.col += 10;
  c.inv_R = 1.0 / 10;
  double z[37] = {1};
  zernike_terms_37(&c, z);
  for (int k = 1; k < 37; ++k) {
    const double want = k == 3 || k == 15 || k == 35 ? -1 : k == 8 || k == 24 || k == 36 ? 1 : 0;
    EXPECT_EQ(z[k], want) << k;
  }
  c = zernike_cursor_at_row(4);  // dy = -6, dx = 8: r = 10
  c.col += 18;
  c.inv_R = 1.0 / 10;
  zernike_terms_37(&c, z);
  for (int k : {3, 8, 15, 24, 35, 36}) EXPECT_NEAR(z[k], 1.0, 1e-12) << k;
  EXPECT_NEAR(z[1], 0.8, 1e-15);
  EXPECT_NEAR(z[2], -0.6, 1e-15) << "rows grow downward: a row above the centre has negative sine";
  // A second call with a smaller window keeps the table; a larger one grows it.
  ASSERT_EQ(zernike_polar_table(5, 5, 2, 2), 0);
  ASSERT_EQ(zernike_polar_table(301, 41, 150, 20), 0);
  c = zernike_cursor_at_row(0);
  EXPECT_NEAR(zernike_cursor_entry(c).r, std::hypot(20.0, 150.0), 1e-9);
}

TEST(ZernikeFit, MatchesNumpyLeastSquaresPerOrder) {
  const auto& [fits, gens] = reference();
  ASSERT_EQ(fits.size(), 3u);
  for (const FitCase& fc : fits) {
    SCOPED_TRACE(fc.name);
    Map m(W(fc.x0, fc.y0, fc.w, fc.h));
    fill_test_map(m, fc.ap2);
    zernikeInfo info;
    zerngenInfo gen;
    ASSERT_EQ(zernike_fit(&m, nullptr, -1, -1, fc.step, fc.nterms, &info, &gen, nullptr), 0);
    EXPECT_EQ(info.center_x, fc.x0 + ((fc.w - 1) >> 1));
    EXPECT_EQ(info.center_y, fc.y0 + ((fc.h - 1) >> 1));
    for (const Order& o : fc.orders) {
      double scale = 0;
      for (double v : o.coef) scale = std::max(scale, std::fabs(v));
      for (int k = 0; k < 37; ++k) {
        const double want = k < o.m ? o.coef[k] : 0.0;
        EXPECT_NEAR(info.coef[o.j][k], want, 1e-9 * scale) << "order " << o.j << " term " << k;
      }
      // The rms comes from S - x.b, which cancels down to the residual: a few 1e-9 are lost there.
      EXPECT_NEAR(info.rms[o.j], o.rms, 1e-7 * o.rms) << "order " << o.j;
    }
    for (int j = int(fc.orders.size()); j < 7; ++j) EXPECT_EQ(info.rms[j], 0.0);
    const Order& top = fc.orders.back();
    for (int k = 0; k < top.m; ++k) EXPECT_EQ(gen.coef[k], info.coef[top.j][k]);
  }
}

TEST(ZernikeFit, PlaneCountsSamplingAndErrors) {
  // A plane over a full window: c0 = a, c1 = b R, c2 = c R, rms 0.
  Map m(W(0, 0, 41, 31));
  for (int y = 0; y < 31; ++y)
    for (int x = 0; x < 41; ++x) m.at(x, y) = 500 + 6 * (x - 20) - 4 * (y - 15);
  zernikeInfo info;
  seidelInfo sd;
  ASSERT_EQ(zernike_fit(&m, nullptr, -1, -1, 1, 3, &info, nullptr, &sd), 0);
  const double R = std::sqrt(20.0 * 20 + 15 * 15);
  EXPECT_EQ(info.radius2, 625);
  EXPECT_EQ(info.npoints, 41 * 31 - 1) << "every point but the centre";
  EXPECT_NEAR(info.coef[0][0], 500, 1e-9);
  EXPECT_NEAR(info.coef[0][1], 6 * R, 1e-9);
  EXPECT_NEAR(info.coef[0][2], -4 * R, 1e-9);
  EXPECT_NEAR(info.rms[0], 0, 1e-5);  // an exact fit leaves only the rounding of S - x.b
  EXPECT_EQ(sd.nterms, 0);
  EXPECT_EQ(sd.tiltMag, 0);
  zernikeInfo sampled;
  ASSERT_EQ(zernike_fit(&m, nullptr, 7, 9, 3, 9, &sampled, nullptr, nullptr), 0);
  EXPECT_LT(sampled.npoints, info.npoints);
  EXPECT_EQ(sampled.center_x, 7);
  EXPECT_EQ(sampled.center_y, 9);
  zernikeInfo step0;
  ASSERT_EQ(zernike_fit(&m, nullptr, -1, -1, 0, 9, &step0, nullptr, nullptr), 0);
  EXPECT_EQ(step0.npoints, info.npoints) << "a step below 1 is 1";

  zernikeInfo untouched{};
  untouched.nterms = 99;
  const windowInfo outside = W(30, 0, 20, 10);
  EXPECT_EQ(zernike_fit(&m, nullptr, -1, -1, 1, 5, &untouched, nullptr, nullptr), ERR_BAD_PARAM);
  EXPECT_EQ(zernike_fit(&m, nullptr, -1, -1, 1, 38, &untouched, nullptr, nullptr), ERR_BAD_PARAM);
  EXPECT_EQ(zernike_fit(&m, &outside, -1, -1, 1, 9, &untouched, nullptr, nullptr), ERR_IMPROPER_WINDOW);
  m.fill(kNoData);
  m.at(20, 15) = 7;
  EXPECT_EQ(zernike_fit(&m, nullptr, -1, -1, 1, 9, &untouched, nullptr, nullptr), ERR_NO_UNIQUE_SOLUTION);
  EXPECT_EQ(zernike_fit(&m, nullptr, -1, -1, 1, 37, &untouched, nullptr, nullptr), ERR_NO_UNIQUE_SOLUTION);
  EXPECT_EQ(untouched.nterms, 99);
}

TEST(ZernikeFit, ResidualRmsDoesNotDependOnThePiston) {
  // The sums cancel catastrophically when taken of the raw values: at a piston of 1e9 the rms of
  // this map grew from 1.41 to 124. Every order of both paths must give the rms of piston 0 and a
  // piston coefficient shifted by exactly the offset.
  const double offsets[] = {0, 1e7, 1e9};
  for (int nterms : {36, 37}) {
    zernikeInfo base{};
    for (double p : offsets) {
      SCOPED_TRACE(testing::Message() << nterms << " terms, piston " << p);
      Map m(W(0, 0, 64, 64));
      for (int r = 0; r < 64; ++r)
        for (int c = 0; c < 64; ++c) m.at(c, r) = int32_t(p) + (3 * c + 7 * r) % 5;
      m.at(5, 0) = kNoData;  // the reference value is the first valid one, wherever it is
      m.at(0, 0) = 0x7FFFFFFF;
      zernikeInfo info;
      ASSERT_EQ(zernike_fit(&m, nullptr, -1, -1, 1, nterms, &info, nullptr, nullptr), 0);
      if (p == 0) base = info;
      for (int j = 0; j <= zernike_order_index(nterms); ++j) {
        EXPECT_GT(info.rms[j], 1.3) << "order " << j;
        EXPECT_NEAR(info.rms[j], base.rms[j], 1e-12 * base.rms[j]) << "order " << j;
        EXPECT_NEAR(info.coef[j][0] - p, base.coef[j][0], 1e-6) << "order " << j;
        EXPECT_NEAR(info.coef[j][4], base.coef[j][4], 1e-12) << "order " << j;
      }
    }
  }
}

TEST(ZernikeFit, SeidelTermsFromCoefficients) {
  double c[37] = {0, 3, -1, 2, 0.5, -1.5, 1, 0.25, 0.5};
  seidelInfo s;
  zernike_seidel(c, 9, &s);
  EXPECT_EQ(s.nterms, 9);
  EXPECT_DOUBLE_EQ(s.tiltMag, std::hypot(3 - 2.0, -1 - 0.5));
  EXPECT_DOUBLE_EQ(s.tiltAng, std::atan2(-1.5, 1.0));
  EXPECT_DOUBLE_EQ(s.focusMag, 4 - 3);
  EXPECT_DOUBLE_EQ(s.astigMag, 2 * std::hypot(0.5, -1.5));
  EXPECT_DOUBLE_EQ(s.astigAng, std::atan2(-1.5, 0.5) / 2);
  EXPECT_DOUBLE_EQ(s.comaMag, 3 * std::hypot(1.0, 0.25));
  EXPECT_DOUBLE_EQ(s.comaAng, std::atan2(0.25, 1.0));
  EXPECT_DOUBLE_EQ(s.sphAberr, 3);
  // Eight terms are enough for the Seidel values; with seven the record is all zero.
  zernike_seidel(c, 8, &s);
  EXPECT_EQ(s.nterms, 8);
  EXPECT_DOUBLE_EQ(s.focusMag, 1);
  zernike_seidel(c, 7, &s);
  EXPECT_EQ(s.nterms, 0);
  for (double v : {s.tiltMag, s.tiltAng, s.focusMag, s.astigMag, s.astigAng, s.comaMag, s.comaAng, s.sphAberr})
    EXPECT_EQ(v, 0);
  const double zero[37] = {};
  zernike_seidel(zero, 16, &s);
  EXPECT_EQ(s.tiltAng, 0);
  EXPECT_EQ(s.astigAng, 0);
  EXPECT_EQ(s.comaAng, 0);
}

TEST(ZernikeFit, FlipMatchesTheFitOfTheMirroredMap) {
  // With an odd height the centre row maps onto itself, so the fit of the upside-down map is the
  // flipped fit: sine-type terms change sign, the rest stay.
  Map m(W(2, 4, 45, 39)), f(W(2, 4, 45, 39));
  fill_test_map(m, 19 * 19);
  for (int y = 4; y < 43; ++y)
    for (int x = 2; x < 47; ++x) f.at(x, y) = m.at(x, 4 + 42 - y);
  for (int nterms : {36, 37}) {
    zernikeInfo a, b;
    seidelInfo sa, sb;
    zerngenInfo ga;
    ASSERT_EQ(zernike_fit(&m, nullptr, -1, -1, 1, nterms, &a, &ga, &sa), 0);
    ASSERT_EQ(zernike_fit(&f, nullptr, -1, -1, 1, nterms, &b, nullptr, &sb), 0);
    zernike_info_flip_y(&a, 2 * 4 + 38);
    seidel_info_flip_y(&sa);
    for (int j = 0; j < 7; ++j)
      for (int k = 0; k < 37; ++k) EXPECT_NEAR(a.coef[j][k], b.coef[j][k], 1e-7 * (1 + std::fabs(b.coef[j][k])));
    EXPECT_EQ(a.center_y, b.center_y);
    EXPECT_NEAR(sa.comaAng, sb.comaAng, 1e-9);
    EXPECT_NEAR(sa.tiltAng, sb.tiltAng, 1e-9);
    zerngenInfo g2 = ga;
    zerngen_info_flip_y(&g2, 10);
    zerngen_info_flip_y(&g2, 10);
    EXPECT_EQ(0, std::memcmp(&g2.coef, &ga.coef, sizeof ga.coef));
    EXPECT_EQ(g2.center_y, ga.center_y);
  }
  zerngenInfo g{};
  g.center_y = -1;
  zerngen_info_flip_y(&g, 100);
  EXPECT_EQ(g.center_y, -1);
}

TEST(ZernikeSurface, EvaluatorsMatchNumpyValues) {
  const auto& [fits, gens] = reference();
  ASSERT_EQ(gens.size(), 2u);
  for (const GenCase& g : gens) {
    const int n = int(g.coef.size());
    SCOPED_TRACE(n);
    Map m(W(3, 5, g.w, g.h));
    zerngenInfo rec{};
    rec.nterms = int16_t(n);
    for (int k = 0; k < n; ++k) rec.coef[k] = g.coef[k];
    rec.center_x = rec.center_y = -1;
    rec.radius2 = g.radius2;
    ASSERT_EQ(zernike_surface(&m, &rec, 0), 0);
    for (const auto& v : g.values) {
      const int c = int(v[0]), r = int(v[1]);
      const int dx = c - (g.w - 1) / 2, dy = r - (g.h - 1) / 2;
      if (dx * dx + dy * dy > g.radius2) {
        EXPECT_EQ(m.at(3 + c, 5 + r), kNoData) << c << "," << r;
        continue;
      }
      // The fast evaluator rounds to nearest, the 37-term one truncates.
      const int32_t want = n < 37 ? int32_t(std::lround(v[2])) : int32_t(std::trunc(v[2]));
      EXPECT_EQ(m.at(3 + c, 5 + r), want) << c << "," << r;
    }
  }
}

TEST(ZernikeSurface, GenerateRemoveAndRecover) {
  const auto& gens = reference().second;
  for (const GenCase& g : gens) {
    const int n = int(g.coef.size());
    SCOPED_TRACE(n);
    Map m(W(0, 0, g.w, g.h));
    zerngenInfo rec{};
    rec.nterms = int16_t(n);
    for (int k = 0; k < n; ++k) rec.coef[k] = 1000 * g.coef[k];
    rec.center_x = rec.center_y = -1;
    rec.radius2 = g.radius2;
    ASSERT_EQ(zernike_surface(&m, &rec, 0), 0);
    // Recovered by the fit of the same term count, up to the rounding of the map values.
    zernikeInfo info;
    ASSERT_EQ(zernike_fit(&m, nullptr, -1, -1, 1, n, &info, nullptr, nullptr), 0);
    const int top = zernike_order_index(n);
    for (int k = 0; k < n; ++k) EXPECT_NEAR(info.coef[top][k], rec.coef[k], 2.0) << k;
    ASSERT_EQ(zernike_surface(&m, &rec, 1), 0);
    int valid = 0;
    for (int32_t v : m.values())
      if (v != kNoData) {
        ++valid;
        ASSERT_EQ(v, 0);
      }
    EXPECT_GT(valid, 2700);
  }
}

// The 37-term surface of a map large enough for the shared workers, generated and subtracted
// from a map with holes, off-centre: the same values on 3 and 40 threads as on one.
TEST(ZernikeSurface, ThirtySevenTermsAreTheSameOnAnyThreads) {
  const int w = 700, h = 500;
  zerngenInfo rec{};
  rec.nterms = 37;
  for (int k = 0; k < 37; ++k) rec.coef[k] = 97.0 * (k + 1) * (k % 3 ? -1 : 1);
  rec.center_x = 330, rec.center_y = 260;
  rec.radius2 = 240 * 240;
  std::vector<std::vector<int32_t>> got[2];
  for (int threads : {1, 3, 40}) {
    u_set_parallel_threads(threads);
    for (int subtract = 0; subtract < 2; ++subtract) {
      Map m(W(0, 0, w, h));
      for (int i = 0; i < w * h; ++i) m.r.matrix[i] = i % 11 == 0 ? kNoData : (i * 37) % 5001;
      ASSERT_EQ(zernike_surface(&m, &rec, subtract), 0);
      got[subtract].push_back(m.values());
    }
  }
  u_set_parallel_threads(0);
  for (int subtract = 0; subtract < 2; ++subtract) {
    EXPECT_GT(std::count_if(got[subtract][0].begin(), got[subtract][0].end(), [](int32_t v) { return v != kNoData; }),
              100000);
    for (size_t t = 1; t < got[subtract].size(); ++t) EXPECT_TRUE(got[subtract][t] == got[subtract][0]) << subtract << " " << t;
  }
}

// The 37-term fit of a map large enough for the shared workers (holes, a surface of many terms
// and noise): the same coefficients, rms values and point count on 3 and 40 threads as on one.
TEST(ZernikeFit, ThirtySevenTermsAreTheSameOnAnyThreads) {
  const int w = 700, h = 520;
  Map m(W(0, 0, w, h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double u = (x - 350) / 260.0, v = (y - 260) / 260.0;
      m.at(x, y) = (x * 7 + y * 3) % 23 == 0 ? kNoData
                                              : int32_t(3000 * u * u - 2000 * v * v * v + 500 * u * v + (x * 31 + y * 17) % 41);
    }
  std::vector<zernikeInfo> got;
  for (int threads : {1, 3, 40}) {
    u_set_parallel_threads(threads);
    zernikeInfo info{};
    ASSERT_EQ(zernike_fit(&m, nullptr, -1, -1, 1, 37, &info, nullptr, nullptr), 0);
    got.push_back(info);
  }
  u_set_parallel_threads(0);
  EXPECT_GT(got[0].npoints, 100000);
  for (size_t t = 1; t < got.size(); ++t) {
    EXPECT_EQ(got[t].npoints, got[0].npoints);
    EXPECT_EQ(std::memcmp(got[t].coef, got[0].coef, sizeof got[0].coef), 0) << t;
    EXPECT_EQ(std::memcmp(got[t].rms, got[0].rms, sizeof got[0].rms), 0) << t;
  }
}

TEST(ZernikeSurface, DefaultsAndRoundingOfTheTwoEvaluators) {
  // radius2 -1 on 101 x 101: the fast evaluator uses R^2 = 2500, the 37-term one 2550.25.
  Map m(W(0, 0, 101, 101));
  zerngenInfo rec{};
  rec.center_x = rec.center_y = -1;
  rec.radius2 = -1;
  auto count_inside = [](double R2) {
    int n = 0;
    for (int y = 0; y < 101; ++y)
      for (int x = 0; x < 101; ++x) n += (x - 50) * (x - 50) + (y - 50) * (y - 50) <= R2;
    return n;
  };
  for (double piston : {2.6, -2.6}) {
    rec.coef[0] = piston;
    for (int n : {36, 37}) {
      rec.nterms = int16_t(n);
      ASSERT_EQ(zernike_surface(&m, &rec, 0), 0);
      const int32_t want = n == 36 ? (piston > 0 ? 3 : -3) : (piston > 0 ? 2 : -2);
      int inside = 0;
      for (int32_t v : m.values())
        if (v != kNoData) {
          ++inside;
          ASSERT_EQ(v, want);
        }
      EXPECT_EQ(inside, count_inside(n == 36 ? 2500 : 2550.25));
    }
  }
  // A centre far outside: nothing within radius2, the fast evaluator leaves the filled map.
  rec.nterms = 9;
  rec.center_x = 5000;
  rec.center_y = 5000;
  rec.radius2 = 100;
  ASSERT_EQ(zernike_surface(&m, &rec, 0), 0);
  for (int32_t v : m.values()) ASSERT_EQ(v, kNoData);
}

// The default centres on an even window differ by one pixel: ((width - 1) >> 1) for the fast
// evaluator, width / 2 for the 37-term one; the fast one takes the default only when both
// coordinates are -1. Halves round away from zero there and are cut toward zero in the other.
TEST(ZernikeSurface, DefaultCentresAndHalves) {
  struct Case {
    int nterms, cx, cy;  // the record's centre
    double piston;
    int want_cx, want_cy;  // the circle's centre, or -100 for none in the window
    int32_t value;
  } cases[] = {
      {9, -1, -1, 2.5, 12, 12, 3},    {9, -1, -1, -2.5, 12, 12, -3},  {37, -1, -1, 2.5, 13, 13, 2},
      {37, -1, -1, -2.5, 13, 13, -2}, {9, -1, 12, 2.5, -100, 0, 0},   {37, -1, 7, 2.5, 13, 13, 2},
      {9, 8, 9, 2.49, 8, 9, 2},       {37, 8, 9, 2.99, 8, 9, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nterms << " (" << c.cx << "," << c.cy << ") " << c.piston);
    Map m(W(3, 5, 20, 16));
    zerngenInfo rec{};
    rec.nterms = int16_t(c.nterms);
    rec.coef[0] = c.piston;
    rec.center_x = int16_t(c.cx);
    rec.center_y = int16_t(c.cy);
    rec.radius2 = 9;
    ASSERT_EQ(zernike_surface(&m, &rec, 0), 0);
    for (int y = 5; y < 21; ++y)
      for (int x = 3; x < 23; ++x) {
        const int dx = x - c.want_cx, dy = y - c.want_cy;
        const bool inside = c.want_cx != -100 && dx * dx + dy * dy <= 9;
        ASSERT_EQ(m.at(x, y), inside ? c.value : kNoData) << x << "," << y;
      }
  }
}

// A record of fewer than three terms is evaluated with three: its tilt terms count.
TEST(ZernikeSurface, FewerThanThreeTermsCountAsThree) {
  for (int n : {0, 1, 2}) {
    Map m(W(0, 0, 21, 21));
    zerngenInfo rec{};
    rec.nterms = int16_t(n);
    rec.coef[1] = 40;
    rec.coef[2] = 40;
    rec.center_x = rec.center_y = -1;
    rec.radius2 = 100;
    ASSERT_EQ(zernike_surface(&m, &rec, 0), 0);
    EXPECT_NE(m.at(20, 10), 0) << n;
    EXPECT_EQ(m.at(20, 10), -m.at(0, 10)) << n;
    EXPECT_NE(m.at(10, 20), 0) << n;
  }
}

}  // namespace

namespace {

int always_abort(void*) { return 1; }

TEST(ZernikeFit, AbortLeavesTheRecordsAlone) {
  matrix_test::Map m(matrix_test::W(0, 0, 31, 31));
  fill_test_map(m, -1);
  zernikeInfo info{};
  info.nterms = 77;
  const tb_check_abort_fn saved = tb_check_abort;
  tb_check_abort = always_abort;
  EXPECT_EQ(zernike_fit(&m, nullptr, -1, -1, 1, 16, &info, nullptr, nullptr), ERR_TIDEBASE_ABORTED);
  tb_check_abort = saved;
  EXPECT_EQ(info.nterms, 77);
}

TEST(SurfaceFitFlips, YTermsAndCentre) {
  surfInfo f{};
  f.y_coef = 2;
  f.xy_coef = -3;
  f.x_coef = 5;
  f.center_y = 10;
  surf_info_flip_y(&f, 40);
  EXPECT_EQ(f.y_coef, -2);
  EXPECT_EQ(f.xy_coef, 3);
  EXPECT_EQ(f.x_coef, 5);
  EXPECT_EQ(f.center_y, 30);
  surf_info_flip_y(&f, 40);
  EXPECT_EQ(f.center_y, 10);
  allSurfInfo a{};
  a.pln_y_coef = 1;
  a.sph_y_coef = 2;
  a.cyl_y_coef = 3;
  a.cyl_xy_coef = 4;
  a.cyl_x2_coef = 5;
  a.center_y = -1;
  all_surf_info_flip_y(&a, 40);
  EXPECT_EQ(a.pln_y_coef + a.sph_y_coef + a.cyl_y_coef + a.cyl_xy_coef, -10);
  EXPECT_EQ(a.cyl_x2_coef, 5);
  EXPECT_EQ(a.center_y, -1);
}

}  // namespace

namespace {

TEST(ZernikeSurface, ValuesTheMapCannotHoldBecomeNoData) {
  matrix_test::Map m(matrix_test::W(0, 0, 21, 21));
  zerngenInfo rec{};
  rec.center_x = rec.center_y = -1;
  rec.radius2 = 100;
  rec.coef[0] = 1e300;
  for (int n : {9, 37}) {
    rec.nterms = int16_t(n);
    ASSERT_EQ(zernike_surface(&m, &rec, 0), 0);
    for (int32_t v : m.values()) ASSERT_EQ(v, kNoData) << n;
    m.fill(5);
    ASSERT_EQ(zernike_surface(&m, &rec, 1), 0);
    EXPECT_EQ(m.at(10, 10), kNoData) << n;
    EXPECT_EQ(m.at(0, 0), 5) << "outside the circle nothing changes";
  }
  rec.coef[0] = 3;
  rec.radius2 = 0;
  rec.nterms = 37;
  m.fill(5);
  ASSERT_EQ(zernike_surface(&m, &rec, 1), 0);
  EXPECT_EQ(m.at(10, 10), 5) << "no circle, nothing removed";
}

}  // namespace

}  // namespace zernike_test
