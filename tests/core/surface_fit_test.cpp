// Surface fits against numpy's least squares (tests/data/fits, made by tools/fit_reference.py),
// the centre and rms rules, the pair and all-in-one fits, tilt, and the normal-equation solver.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/fit/normal_solve.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "core/system/parallel_bands.h"
#include "matrix_test_maps.h"
#include "support/capture_printf.h"
#include "test_data.h"

namespace surface_fit_test {

namespace {
using namespace matrix_test;
// These, not the like-named ones of test_maps.h that a batch-mate may bring.
using matrix_test::W;
using matrix_test::Map;

// |got - want| within rel of the larger of |want| and `scale` (coefficients that are 0 by model).
::testing::AssertionResult Near(double got, double want, double rel, double scale = 1e-6) {
  double tol = rel * std::fmax(std::fabs(want), scale);
  if (std::fabs(got - want) <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << got << " vs " << want << " (tolerance " << tol << ")";
}

struct RefFit {
  std::string map, map2;
  windowInfo win;
  int type, npoints, cx, cy;
  double c[8];  // offset, x, y, x2y2, xy, x2, y2, rms
};

struct RefTilt {
  std::string map;
  double pixel, t[4];
};

struct Reference {
  std::map<std::string, std::unique_ptr<Map>> maps;
  std::vector<RefFit> fits, pairs;
  std::vector<RefTilt> tilts;
};

const Reference& reference() {
  static Reference ref = [] {
    Reference r;
    std::ifstream in(std::string(TS_TEST_DATA) + "/fits/fit_reference.txt");
    EXPECT_TRUE(in.good()) << "missing fit reference data";
    std::string line;
    auto read_fit = [](std::istringstream& s, RefFit& f) {
      int x, y, w, h;
      s >> x >> y >> w >> h >> f.type >> f.npoints >> f.cx >> f.cy;
      f.win = W(x, y, w, h);
      for (double& v : f.c) s >> v;
    };
    while (std::getline(in, line)) {
      std::istringstream s(line);
      std::string kind;
      s >> kind;
      if (kind == "map") {
        std::string name;
        int x, y, w, h;
        s >> name >> x >> y >> w >> h;
        auto m = std::make_unique<Map>(W(x, y, w, h));
        for (int row = 0; row < h; ++row) {
          std::getline(in, line);
          std::istringstream vs(line);
          for (int col = 0; col < w; ++col) {
            long long v;
            vs >> v;
            m->at(x + col, y + row) = int32_t(v);
          }
        }
        r.maps[name] = std::move(m);
      } else if (kind == "fit") {
        RefFit f;
        s >> f.map;
        read_fit(s, f);
        r.fits.push_back(f);
      } else if (kind == "pair") {
        RefFit f;
        s >> f.map >> f.map2;
        read_fit(s, f);
        r.pairs.push_back(f);
      } else if (kind == "tilt") {
        RefTilt t;
        s >> t.map >> t.pixel >> t.t[0] >> t.t[1] >> t.t[2] >> t.t[3];
        r.tilts.push_back(t);
      }
    }
    return r;
  }();
  return ref;
}

Map& ref_map(const std::string& name) { return *reference().maps.at(name); }

void expect_fit(const surfInfo& got, const RefFit& want) {
  EXPECT_EQ(got.type, want.type);
  EXPECT_EQ(got.npoints, want.npoints);
  EXPECT_EQ(got.center_x, want.cx);
  EXPECT_EQ(got.center_y, want.cy);
  const double coef[7] = {got.offset, got.x_coef, got.y_coef, got.x2y2_coef, got.xy_coef, got.x2_coef, got.y2_coef};
  static const char* names[7] = {"offset", "x", "y", "x2y2", "xy", "x2", "y2"};
  for (int i = 0; i < 7; ++i) EXPECT_TRUE(Near(coef[i], want.c[i], 1e-9)) << names[i];
  // The rms comes from the normal equations (sum of squares minus the fitted part), which loses
  // digits to cancellation on large heights; numpy takes it from the residuals themselves.
  EXPECT_TRUE(Near(got.rms, want.c[7], 1e-6)) << "rms";
}

TEST(SurfaceFit, AgreesWithNumpyLeastSquares) {
  ASSERT_EQ(reference().fits.size(), 20u);
  for (const RefFit& f : reference().fits) {
    SCOPED_TRACE(f.map + " type " + std::to_string(f.type) + " window x " + std::to_string(f.win.x));
    surfInfo fit;
    double rms = -1;
    ASSERT_EQ(fi_fit_poly_surf(&ref_map(f.map), &f.win, f.type, &fit, &rms), 0);
    expect_fit(fit, f);
    EXPECT_EQ(rms, fit.rms);
  }
}

TEST(SurfaceFit, AllInOneFitMatchesTheSingleFits) {
  for (const RefFit& f : reference().fits) {
    if (f.type != FIT_CYLINDER) continue;
    SCOPED_TRACE(f.map);
    allSurfInfo all;
    ASSERT_EQ(fi_fit_all_surfs(&ref_map(f.map), &f.win, &all), 0);
    EXPECT_EQ(all.npoints, f.npoints);
    EXPECT_EQ(all.center_x, f.cx);
    EXPECT_EQ(all.center_y, f.cy);
    const RefFit* by_type[4];
    for (const RefFit& g : reference().fits)
      if (g.map == f.map && same(g.win, f.win)) by_type[g.type] = &g;
    const RefFit &pst = *by_type[0], &pln = *by_type[1], &sph = *by_type[2], &cyl = *by_type[3];
    EXPECT_TRUE(Near(all.pst_offset, pst.c[0], 1e-9));
    const double got[] = {all.pln_offset, all.pln_x_coef, all.pln_y_coef, all.sph_offset, all.sph_x_coef,
                          all.sph_y_coef, all.sph_x2y2_coef, all.cyl_offset, all.cyl_x_coef, all.cyl_y_coef,
                          all.cyl_xy_coef, all.cyl_x2_coef, all.cyl_y2_coef};
    const double want[] = {pln.c[0], pln.c[1], pln.c[2], sph.c[0], sph.c[1], sph.c[2], sph.c[3],
                           cyl.c[0], cyl.c[1], cyl.c[2], cyl.c[4], cyl.c[5], cyl.c[6]};
    for (size_t i = 0; i < std::size(got); ++i) EXPECT_TRUE(Near(got[i], want[i], 1e-9)) << "coefficient " << i;
    EXPECT_TRUE(Near(all.pln_rms, pln.c[7], 1e-6));
    EXPECT_TRUE(Near(all.sph_rms, sph.c[7], 1e-6));
    EXPECT_TRUE(Near(all.cyl_rms, cyl.c[7], 1e-6));
  }
}

TEST(SurfaceFit, PairFitAgreesWithNumpyOverBothMaps) {
  ASSERT_EQ(reference().pairs.size(), 4u);
  for (const RefFit& f : reference().pairs) {
    SCOPED_TRACE("type " + std::to_string(f.type));
    surfInfo fit;
    double rms;
    ASSERT_EQ(fi_fit_poly_surf_pair(&ref_map(f.map), &f.win, &ref_map(f.map2), &f.win, f.type, &fit, &rms), 0);
    expect_fit(fit, f);
  }
}

TEST(SurfaceFit, PairOfAMapWithItselfGivesTheSingleFitAndTwiceTheCount) {
  Map& m = ref_map("sub");
  for (int type = 0; type < 4; ++type) {
    surfInfo one, two;
    ASSERT_EQ(fi_fit_poly_surf(&m, nullptr, type, &one, nullptr), 0);
    ASSERT_EQ(fi_fit_poly_surf_pair(&m, nullptr, &m, nullptr, type, &two, nullptr), 0);
    EXPECT_EQ(two.npoints, 2 * one.npoints);
    EXPECT_TRUE(Near(two.offset, one.offset, 1e-12));
    EXPECT_TRUE(Near(two.x_coef, one.x_coef, 1e-12));
    EXPECT_TRUE(Near(two.x2_coef, one.x2_coef, 1e-12));
    EXPECT_TRUE(Near(two.rms, one.rms, 1e-9));
  }
}

TEST(SurfaceFit, PairRefusesUnequalWindows) {
  Map& a = ref_map("pair_a");
  Map& b = ref_map("pair_b");
  windowInfo w1 = W(3, 3, 6, 5), w2 = W(4, 3, 6, 5), outside = W(10, 8, 6, 5);
  surfInfo fit;
  EXPECT_EQ(fi_fit_poly_surf_pair(&a, &w1, &b, &w2, 1, &fit, nullptr), ERR_IMPROPER_WINDOW);
  EXPECT_EQ(fi_fit_poly_surf_pair(&a, &outside, &b, &outside, 1, &fit, nullptr), ERR_IMPROPER_WINDOW);
  // Null windows stand for the maps' own, which differ here.
  EXPECT_EQ(fi_fit_poly_surf_pair(&a, nullptr, &b, nullptr, 1, &fit, nullptr), ERR_IMPROPER_WINDOW);
}

TEST(SurfaceFit, SurfTiltAgreesWithNumpyPlane) {
  for (const RefTilt& t : reference().tilts) {
    SCOPED_TRACE(t.map);
    tiltInfo got;
    ASSERT_EQ(u_surf_tilt(&ref_map(t.map), t.pixel, &got), 0);
    EXPECT_TRUE(Near(got.x_tilt, t.t[0], 1e-9));
    EXPECT_TRUE(Near(got.y_tilt, t.t[1], 1e-9));
    EXPECT_TRUE(Near(got.tilt_mag, t.t[2], 1e-9));
    EXPECT_TRUE(Near(got.tilt_ang, t.t[3], 1e-9));
  }
}

// z(x, y) over a window, with x and y offsets from the window's centre rounded down.
template <typename F>
void fill_surface(Map& m, F z) {
  int16_t cx = int16_t((2 * m.r.window.x + m.r.window.width - 1) >> 1);
  int16_t cy = int16_t((2 * m.r.window.y + m.r.window.height - 1) >> 1);
  for (int y = m.r.window.y; y < m.r.window.y + m.r.window.height; ++y)
    for (int x = m.r.window.x; x < m.r.window.x + m.r.window.width; ++x) m.at(x, y) = z(x - cx, y - cy);
}

TEST(SurfaceFit, ExactPlaneAndEvenCentres) {
  // Width 4 runs x = -1 .. 2 and height 6 runs y = -2 .. 3: the centre is the left (upper) middle.
  Map m(W(10, 20, 4, 6));
  fill_surface(m, [](int x, int y) { return 3 + 2 * x - y; });
  surfInfo fit;
  ASSERT_EQ(fi_fit_poly_surf(&m, nullptr, FIT_PLANE, &fit, nullptr), 0);
  EXPECT_EQ(fit.center_x, 11);
  EXPECT_EQ(fit.center_y, 22);
  EXPECT_NEAR(fit.offset, 3, 1e-12);
  EXPECT_NEAR(fit.x_coef, 2, 1e-12);
  EXPECT_NEAR(fit.y_coef, -1, 1e-12);
  EXPECT_EQ(fit.x2y2_coef, 0);
  EXPECT_EQ(fit.npoints, 24);
  EXPECT_LT(fit.rms, 1e-6);
  // The same surface through the sphere and cylinder leaves their quadratic terms at 0.
  ASSERT_EQ(fi_fit_poly_surf(&m, nullptr, FIT_CYLINDER, &fit, nullptr), 0);
  EXPECT_NEAR(fit.x2_coef, 0, 1e-12);
  EXPECT_NEAR(fit.xy_coef, 0, 1e-12);
}

// A map large enough for the rows' sums in bands on the shared workers (odd sides, holes): every
// model's fit the same to the bit on one thread and on four, and an exact plane recovered.
TEST(SurfaceFit, LargeMapSameBitsOnOneAndFourThreads) {
  Map m(W(3, 1, 733, 411));
  fill_surface(m, [](int x, int y) { return -7000 + 3 * x - 2 * y + (x * x) / 64 + (x * y) / 128; });
  for (int i = 0; i < m.r.size; i += 19) m.r.matrix[i] = kNoData;
  for (int type : {FIT_PISTON, FIT_PLANE, FIT_SPHERE, FIT_CYLINDER}) {
    SCOPED_TRACE("type " + std::to_string(type));
    surfInfo one{}, four{};
    u_set_parallel_threads(1);
    ASSERT_EQ(fi_fit_poly_surf(&m, nullptr, type, &one, nullptr), 0);
    u_set_parallel_threads(4);
    ASSERT_EQ(fi_fit_poly_surf(&m, nullptr, type, &four, nullptr), 0);
    u_set_parallel_threads(0);
    EXPECT_EQ(std::memcmp(&one, &four, sizeof one), 0);
  }
  Map p(W(0, 0, 701, 401));
  fill_surface(p, [](int x, int y) { return 40 + 5 * x - 3 * y; });
  for (int i = 7; i < p.r.size; i += 23) p.r.matrix[i] = kNoData;
  surfInfo fit{};
  ASSERT_EQ(fi_fit_poly_surf(&p, nullptr, FIT_PLANE, &fit, nullptr), 0);
  EXPECT_NEAR(fit.x_coef, 5, 1e-9);
  EXPECT_NEAR(fit.y_coef, -3, 1e-9);
  EXPECT_NEAR(fit.offset, 40, 1e-6);  // at the centre, where the surface is given from
}

TEST(SurfaceFit, PistonIsTheMeanWithThePopulationDeviation) {
  Map m(W(0, 0, 3, 2));
  const int32_t v[6] = {1, 2, 3, kNoData, 6, 0x7FFFFFFF};  // both invalid kinds are left out
  for (int i = 0; i < 6; ++i) m.r.matrix[i] = v[i];
  surfInfo fit;
  ASSERT_EQ(fi_fit_poly_surf(&m, nullptr, FIT_PISTON, &fit, nullptr), 0);
  EXPECT_DOUBLE_EQ(fit.offset, 3.0);
  EXPECT_DOUBLE_EQ(fit.rms, std::sqrt((4 + 1 + 0 + 9) / 4.0));
  EXPECT_EQ(fit.npoints, 4);
  // The no-data floor is 0x7FFFFFF8: the value just below it is a height like any other.
  Map top(W(0, 0, 3, 1));
  const int32_t near_floor[3] = {0x7FFFFFF7, kNoData, 0x7FFFFFF7 - 4};
  for (int i = 0; i < 3; ++i) top.r.matrix[i] = near_floor[i];
  ASSERT_EQ(fi_fit_poly_surf(&top, nullptr, FIT_PISTON, &fit, nullptr), 0);
  EXPECT_EQ(fit.npoints, 2);
  EXPECT_DOUBLE_EQ(fit.offset, double(0x7FFFFFF7 - 2));
  EXPECT_DOUBLE_EQ(fit.rms, 2.0);
  // A constant map: the rms quotient is exactly 0, not a tiny negative's square root.
  m.fill(-7);
  ASSERT_EQ(fi_fit_poly_surf(&m, nullptr, FIT_PISTON, &fit, nullptr), 0);
  EXPECT_EQ(fit.rms, 0.0);
}

TEST(SurfaceFit, RefusalsLeaveAClearedRecord) {
  // Valid points only on row 2: enough for a piston, not for a plane.
  Map m(W(0, 0, 5, 4));
  m.fill(kNoData);
  for (int x = 0; x < 5; ++x) m.at(x, 2) = 10 * x;
  windowInfo outside = W(1, 1, 5, 4), top_rows = W(0, 0, 5, 2);
  struct Case {
    const char* name;
    const windowInfo* w;
    int type;
    int err;
  } cases[] = {
      {"no valid point in the window", &top_rows, FIT_PISTON, ERR_NO_UNIQUE_SOLUTION},
      {"window not inside", &outside, FIT_PLANE, ERR_IMPROPER_WINDOW},
      {"type outside 0..3", nullptr, 7, ERR_INVALID_PARAM},
      {"plane from one row", nullptr, FIT_PLANE, ERR_NO_UNIQUE_SOLUTION},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    surfInfo fit;
    fit.offset = 99;
    fit.npoints = 99;
    EXPECT_EQ(fi_fit_poly_surf(&m, c.w, c.type, &fit, nullptr), c.err);
    EXPECT_EQ(fit.type, c.type);
    EXPECT_EQ(fit.offset, 0);
    EXPECT_EQ(fit.npoints, 0);
  }
  allSurfInfo all;
  all.pln_rms = 42;
  EXPECT_EQ(fi_fit_all_surfs(&m, nullptr, &all), ERR_NO_UNIQUE_SOLUTION);
  EXPECT_EQ(all.pln_rms, 42) << "an rms field is written only when its fit is made";
  EXPECT_EQ(all.center_x, 2);
}

TEST(SurfaceFit, LargeOffsetsKeepTheRms) {
  // 16,000,000 plus a checkerboard of 0 and 1: the checkerboard is orthogonal to 1, x, y and
  // x^2 + y^2 on an even square, so the fits are flat at 16,000,000.5 and leave an rms of 0.5.
  Map m(W(0, 0, 64, 64));
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) m.at(x, y) = 16000000 + (x + y) % 2;
  for (int type : {FIT_PISTON, FIT_PLANE, FIT_SPHERE}) {
    SCOPED_TRACE(type);
    surfInfo fit;
    double rms = 0;
    ASSERT_EQ(fi_fit_poly_surf(&m, nullptr, type, &fit, &rms), 0);
    EXPECT_NEAR(rms, 0.5, 1e-9);
    EXPECT_NEAR(fit.offset, 16000000.5, 1e-6);
  }
  allSurfInfo all{};
  ASSERT_EQ(fi_fit_all_surfs(&m, nullptr, &all), 0);
  EXPECT_NEAR(all.pln_rms, 0.5, 1e-9);
  EXPECT_NEAR(all.sph_rms, 0.5, 1e-9);
  EXPECT_NEAR(all.pst_offset, 16000000.5, 1e-6);
  surfInfo pair;
  double rms = 0;
  ASSERT_EQ(fi_fit_poly_surf_pair(&m, nullptr, &m, nullptr, FIT_PLANE, &pair, &rms), 0);
  EXPECT_NEAR(rms, 0.5, 1e-9);
  EXPECT_NEAR(pair.offset, 16000000.5, 1e-6);
}

TEST(SurfaceFit, CylinderThroughTwoRowsIsRefused) {
  // On two rows y^2 is a combination of 1 and y (here y = -499 and 500: y^2 = y + 249500): the
  // cylinder is undetermined, the plane and the sphere are not. The sums are large enough that
  // rounding leaves the dependent column far above any fixed pivot limit.
  Map m(W(0, 0, 100, 1000));
  m.fill(kNoData);
  for (int x = 0; x < 100; ++x) {
    m.at(x, 0) = 1000 * x + 12345 + (x * 7919) % 13;
    m.at(x, 999) = 1000 * x - 54321 + (x * 104729) % 17;
  }
  surfInfo fit;
  EXPECT_EQ(fi_fit_poly_surf(&m, nullptr, FIT_CYLINDER, &fit, nullptr), ERR_NO_UNIQUE_SOLUTION);
  EXPECT_EQ(fi_fit_poly_surf(&m, nullptr, FIT_SPHERE, &fit, nullptr), 0);
  EXPECT_EQ(fi_fit_poly_surf(&m, nullptr, FIT_PLANE, &fit, nullptr), 0);
  allSurfInfo all{};
  EXPECT_EQ(fi_fit_all_surfs(&m, nullptr, &all), ERR_NO_UNIQUE_SOLUTION);
}

TEST(SurfaceFit, AccumulatedMomentsAreTheNormalEquations) {
  // 3 x 3 window, x and y in -1 .. 1, z = 10 * (x + 2) + (y + 5).
  Map m(W(0, 0, 3, 3));
  fill_surface(m, [](int x, int y) { return 10 * (x + 2) + (y + 5); });
  int32_t* rows[3];
  for (int r = 0; r < 3; ++r) rows[r] = m.r.matrix + 3 * r;
  double M[3 * kNormalMax], b[3], zz;
  fi_accumulate_moments(FIT_PLANE, 3, 3, 3, rows, M, b, &zz);
  const double want_m[3][3] = {{9, 0, 0}, {0, 6, 0}, {0, 0, 6}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(M[i * kNormalMax + j], want_m[i][j]) << i << "," << j;
  EXPECT_EQ(b[0], 9 * 25.0);      // sum of z
  EXPECT_EQ(b[1], 6.0);           // sum of y z
  EXPECT_EQ(b[2], 60.0);          // sum of x z
  double want_zz = 0;
  for (int i = 0; i < 9; ++i) want_zz += double(m.r.matrix[i]) * m.r.matrix[i];
  EXPECT_EQ(zz, want_zz);
}

TEST(SurfaceFit, ValueAtAPixelRoundsHalfAwayFromZero) {
  surfInfo fit{};
  fit.type = FIT_PLANE;
  fit.center_x = 10;
  fit.center_y = 20;
  fit.offset = 0.5;
  fit.x_coef = 1;
  struct Case {
    int x, y;
    int32_t want;
  } cases[] = {{10, 20, 1}, {12, 20, 3}, {7, 20, -3}, {9, 20, -1}, {8, 99, -2}};
  for (const auto& c : cases) {
    int32_t v;
    ASSERT_EQ(mt_fit_value_at(&fit, c.x, c.y, &v), 0);
    EXPECT_EQ(v, c.want) << "at " << c.x;
  }
  fit.type = FIT_CYLINDER;
  fit.offset = 1;
  fit.x_coef = fit.y_coef = 0;
  fit.xy_coef = 0.5;
  fit.x2_coef = 0.25;
  fit.y2_coef = -1;
  int32_t v;
  ASSERT_EQ(mt_fit_value_at(&fit, 12, 21, &v), 0);  // 1 + 0.5*2*1 + 0.25*4 - 1 = 2
  EXPECT_EQ(v, 2);
  for (int bad : {-1, 4}) {
    fit.type = bad;
    EXPECT_EQ(mt_fit_value_at(&fit, 0, 0, &v), ERR_PARAM_OUT_OF_RANGE) << bad;
  }
  // Far beyond the 32-bit range the value saturates instead of overflowing.
  fit.type = FIT_PLANE;
  fit.x_coef = 1e12;
  ASSERT_EQ(mt_fit_value_at(&fit, 30000, 0, &v), 0);
  EXPECT_EQ(v, INT32_MAX);
}

TEST(SurfaceFit, TiltAngles) {
  struct Case {
    const char* name;
    double x, y;
    double ang;
  } cases[] = {
      {"level", 0, 0, 0},
      {"positive x", 2, 0, 0},
      {"negative x", -2, 0, M_PI},
      {"positive y", 0, 3, M_PI / 2},
      {"diagonal", 1, 1, M_PI / 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    surfInfo plane{};
    plane.type = FIT_PLANE;
    plane.x_coef = c.x;
    plane.y_coef = c.y;
    tiltInfo t;
    EXPECT_DOUBLE_EQ(fi_tilt_angles(&plane, 4.0, &t), c.ang);
    EXPECT_DOUBLE_EQ(t.tilt_ang, c.ang);
    EXPECT_DOUBLE_EQ(t.x_tilt, std::atan2(c.x, 4.0));
    EXPECT_DOUBLE_EQ(t.y_tilt, std::atan2(c.y, 4.0));
    EXPECT_DOUBLE_EQ(t.tilt_mag, std::atan2(std::hypot(c.x, c.y), 4.0));
  }
}

TEST(SurfaceFit, TiltHeightAcrossTheTurnedData) {
  Map m(W(3, 4, 21, 11));
  m.fill(5);
  tiltInfo t{0.1, 0, 0.1, 0};
  double z = -1;
  // Along x the data are 21 pixels wide.
  ASSERT_EQ(fi_tilt_z_mag(&m, &t, 2.0, &z), 0);
  EXPECT_NEAR(z, std::tan(0.1) * 21 * 2.0, 1e-12);
  // A tilt toward y turns the map a quarter: the data are then 11 pixels wide.
  t.tilt_ang = M_PI / 2;
  ASSERT_EQ(fi_tilt_z_mag(&m, &t, 2.0, &z), 0);
  EXPECT_NEAR(z, std::tan(0.1) * 11 * 2.0, 1e-12);
  EXPECT_EQ(m.values(), std::vector<int32_t>(21 * 11, 5)) << "the map itself is never turned";

  t.tilt_mag = 0;
  ASSERT_EQ(fi_tilt_z_mag(&m, &t, 2.0, &z), 0);
  EXPECT_EQ(z, 0);

  CapturePrintf cap;
  EXPECT_EQ(fi_tilt_z_mag(nullptr, &t, 2.0, &z), ERR_BAD_PARAM);
  EXPECT_EQ(cap.text(), " error in fi_tilt_z_mag \n");
  EXPECT_EQ(fi_tilt_z_mag(&m, nullptr, 2.0, &z), ERR_BAD_PARAM);
  Map none(W(0, 0, 4, 4));
  none.fill(kNoData);
  t.tilt_mag = 0.2;
  EXPECT_EQ(fi_tilt_z_mag(&none, &t, 2.0, &z), ERR_ALL_BAD_DATA);
  const std::string line = " error in fi_tilt_z_mag \n";
  EXPECT_EQ(cap.text(), line + line + line) << "each refusal writes the line once";
}

TEST(SurfaceFit, SquareSumTable) {
  fi_init_tables();
  EXPECT_TRUE(fi_tables_built());
  EXPECT_EQ(fi_square_sums[0], 0);
  EXPECT_EQ(fi_square_sums[3], 14);
  EXPECT_EQ(fi_square_sums[32767], 32767.0 * 32768 * 65535 / 6);
}

TEST(NormalSolve, PivotingAndSingularSystems) {
  double x[3] = {7, 7, 7};
  // Two identical rows.
  double a[2 * kNormalMax] = {};
  a[0] = 1, a[1] = 2, a[kNormalMax] = 1, a[kNormalMax + 1] = 2;
  const double b2[2] = {3, 3};
  EXPECT_EQ(fi_solve_normal(2, kNormalMax, a, x, b2), ERR_NO_UNIQUE_SOLUTION);
  EXPECT_EQ(x[0], 7) << "the solution is not written on failure";
  EXPECT_EQ(fi_solve_normal(0, kNormalMax, a, x, b2), 0);
  EXPECT_EQ(x[0], 7);
  // A pivot of 5e-11 is refused even though scaling would make the system fine.
  const double tiny[1] = {5e-11}, one[1] = {1};
  EXPECT_EQ(fi_solve_normal(1, 1, tiny, x, one), ERR_NO_UNIQUE_SOLUTION);
  // A pivot of exactly 1e-10 is still taken.
  const double limit[1] = {1e-10};
  ASSERT_EQ(fi_solve_normal(1, 1, limit, x, limit), 0);
  EXPECT_EQ(x[0], 1);
  // A zero leading entry needs the row exchange; matrix and right side stay unchanged.
  double m3[9] = {0, 2, 1, 1, 1, 1, 2, 1, 3};
  const double b3[3] = {7, 6, 13};
  const double m3_copy[9] = {0, 2, 1, 1, 1, 1, 2, 1, 3};
  ASSERT_EQ(fi_solve_normal(3, 3, m3, x, b3), 0);
  EXPECT_NEAR(x[0], 1, 1e-12);
  EXPECT_NEAR(x[1], 2, 1e-12);
  EXPECT_NEAR(x[2], 3, 1e-12);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(m3[i], m3_copy[i]);
}

}  // namespace

}  // namespace surface_fit_test
