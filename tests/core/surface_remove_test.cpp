// Surface removal: the fixed-point rounding of each kernel, against a plain transcription of the
// rounding rule in 64-bit arithmetic; generated surfaces removing to zero; the one-call removal.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <cmath>
#include <random>
#include <vector>

#include "core/errors.h"
#include "core/fit/surface_fit.h"
#include "core/fit/mode_plane.h"
#include "core/fit/surface_remove.h"
#include "matrix_test_maps.h"

namespace surface_remove_test {

namespace {
using namespace matrix_test;
// These, not the like-named ones of test_maps.h that a batch-mate may bring.
using matrix_test::W;
using matrix_test::Map;

// ---- a slow model of the fixed-point evaluation -------------------------------------------------
// Every running value is an (integer part, fraction in 2^-30) pair of int64, written out step by
// step as the removal rule describes it, without the kernels' 32-bit shortcuts or column strips.
constexpr int64_t kOne = int64_t(1) << 30, kHalf = kOne / 2;
// The value is ip + f / 2^30. The two parts may differ in sign, so 2.5 can be held as {2, +half}
// or as {3, -half}.
struct Fx {
  int64_t ip, f;
};
// Both casts truncate toward zero, so the fraction takes the sign of s and stays below 2^30 in
// size: -2.75 becomes ip = -2, f = -0.75 * 2^30. Anything finer than 2^-30 is dropped.
Fx split(double s) {
  double t = std::trunc(s);
  return {int64_t(t), int64_t((s - t) * double(kOne))};
}
// A tie moves away from ip in the direction of the fraction's sign, so the result depends on how
// the value is held: {2, +half} gives 3 but {3, -half} gives 2. The carries in the model therefore
// have to happen at the right steps, not just add up to the right value.
int64_t rounded(Fx v) { return v.ip + (v.f >= kHalf ? 1 : v.f <= -kHalf ? -1 : 0); }
// Carries as soon as the fraction reaches a whole unit: 0.75 + 0.25 gives ip + 1 and f = 0. One
// carry is enough because both inputs have fractions below one unit in size.
Fx add_reaching(Fx a, Fx b) {
  Fx s{a.ip + b.ip, a.f + b.f};
  if (s.f >= kOne) s.f -= kOne, s.ip += 1;
  if (s.f <= -kOne) s.f += kOne, s.ip -= 1;
  return s;
}

// The reduction of every window point (row-major), whether it is valid or not.
std::vector<int64_t> model_reductions(const surfInfo& s, int l, int t, int r, int b) {
  // l, t, r and b are offsets from the fit's centre, with both ends included, hence the + 1.
  const int w = r - l + 1, h = b - t + 1;
  std::vector<int64_t> out;
  if (s.type == FIT_PISTON) {
    // Half away from zero: 2.5 becomes 3.0 and gives 3, -2.5 becomes -3.0 and gives -3.
    double q = s.offset < 0 ? s.offset - 0.5 : s.offset + 0.5;
    out.assign(size_t(w) * h, int64_t(std::trunc(q)));
  } else if (s.type == FIT_PLANE) {
    // start is the plane at the window's top left point. From there it is only stepped, so the
    // truncation of sx and sy builds up with the distance from that corner.
    Fx start = split(s.offset + s.x_coef * l + s.y_coef * t), sx = split(s.x_coef), sy = split(s.y_coef);
    for (int row = 0; row < h; ++row) {
      Fx run = start;
      for (int c = 0; c < w; ++c) {
        // Output comes before the step, since run already holds the value of column c. A fraction
        // left at exactly one unit by the strict comparison below still rounds to ip + 1, as it
        // would after a carry.
        out.push_back(rounded(run));
        run.ip += sx.ip;
        run.f += sx.f;
        if (run.f > kOne) run.f -= kOne, run.ip += 1;  // "exceeds" along a row
        if (run.f < -kOne) run.f += kOne, run.ip -= 1;
      }
      start.ip += sy.ip;
      start.f += sy.f;
      // Division and remainder both go toward zero, so 1.25 units carry 1 and leave 0.25, and
      // -1.25 carry -1 and leave -0.25. Unlike the step along a row, this one also carries at
      // exactly one unit.
      start.ip += start.f / kOne;
      start.f %= kOne;
    }
  } else if (s.type == FIT_SPHERE) {
    for (int row = 0; row < h; ++row) {
      double v = t + row;
      // The square (l + i)^2 is shared out: the row part takes l^2 and the column part below takes
      // i^2 + 2 * l * i. Each part is split on its own, and the two truncated fractions are then
      // added. Splitting the full sum once could differ in the last bit and turn a tie.
      Fx rp = split(s.offset + s.x_coef * l + s.x2y2_coef * (double(l) * l) + s.y_coef * v + s.x2y2_coef * (v * v));
      for (int i = 0; i < w; ++i) {
        Fx cp = split(s.x2y2_coef * (double(i) * i) + (s.x_coef + 2.0 * s.x2y2_coef * l) * i);
        out.push_back(rounded(add_reaching(cp, rp)));
      }
    }
  } else {
    // col[i] is what column i adds to the row part, starting at the top row t. step[i] is its
    // change per row, xy * (l + i).
    std::vector<Fx> col(w), step(w);
    for (int i = 0; i < w; ++i) {
      double di = i;
      col[i] = split((2.0 * s.x2_coef * l + s.x_coef + s.x2_coef * di + s.xy_coef * t) * di);
      step[i] = split(s.xy_coef * (l + di));
    }
    for (int row = 0; row < h; ++row) {
      double v = t + row;
      // The xy term uses the fixed t here, not v. The change from t to v for the whole of l + i is
      // already in the steps added to col, so using v would count the part for l twice.
      Fx rp = split((s.xy_coef * t + s.x_coef + s.x2_coef * l) * l + s.offset + (s.y2_coef * v + s.y_coef) * v);
      for (int i = 0; i < w; ++i) {
        // The sum is taken before col moves on, because on the first pass col already stands for
        // row t.
        out.push_back(rounded(add_reaching(col[i], rp)));
        col[i] = add_reaching(col[i], step[i]);
      }
    }
  }
  return out;
}

// The seven coefficients are plain doubles in a row, so a swapped pair compiles silently. rms and
// npoints stay 0. A centre of -32768 fits int16_t and keeps bit 15 set.
surfInfo make_fit(int type, double offset, double x, double y, double x2y2, double xy, double x2, double y2,
                  int cx, int cy) {
  surfInfo s{};
  s.type = type;
  s.offset = offset, s.x_coef = x, s.y_coef = y, s.x2y2_coef = x2y2;
  s.xy_coef = xy, s.x2_coef = x2, s.y2_coef = y2;
  s.center_x = int16_t(cx);
  s.center_y = int16_t(cy);
  return s;
}

TEST(SurfaceRemoval, KernelsFollowTheFixedPointRounding) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> coef(-3, 3), small(-0.02, 0.02), off(-5000, 5000);
  struct Shape {
    windowInfo map, win;
  } shapes[] = {
      {W(0, 0, 37, 23), W(0, 0, 37, 23)},
      {W(-5, 3, 30, 20), W(-2, 5, 17, 9)},
      // wider than one strip of the column tables
      {W(0, 0, 2100, 3), W(0, 0, 2100, 3)},
      // a strip large enough for bands of rows on the shared workers, then a narrow one
      {W(0, 0, 1030, 300), W(0, 0, 1030, 300)},
  };
  for (const auto& sh : shapes)
    for (int type = 0; type < 4; ++type)
      for (int trial = 0; trial < 6; ++trial) {
        SCOPED_TRACE("type " + std::to_string(type) + " width " + std::to_string(sh.win.width) + " trial " +
                     std::to_string(trial));
        Map m(sh.map);
        // About one point in eleven gets kNoData plus 0 to 7, so that other values above the floor
        // are tried as well as kNoData itself. Heights run from -100000 to 99999.
        for (int i = 0; i < m.r.size; ++i) m.r.matrix[i] = gen() % 11 == 0 ? kNoData + int32_t(gen() % 8) : int32_t(gen() % 200000) - 100000;
        // The subtraction works in place, so the old heights have to be kept for the expected
        // values.
        const std::vector<int32_t> before = m.values();
        // Centres inside, outside, and "the window centre" (bit 15 set).
        int cx = trial % 3 == 2 ? -32768 : sh.win.x + int(gen() % 40) - 10;
        // For a window starting at 0 the random centre can also come out negative (down to -10 in
        // x, -8 in y) and then means the window centre too. x and y are decided separately.
        int cy = trial % 3 == 2 ? -32768 : sh.win.y + int(gen() % 30) - 8;
        // Whole and half coefficients hit the rounding ties exactly; the others run the carries.
        double frac = trial == 0 ? 0.5 : trial == 1 ? 0.25 : 0;
        surfInfo s = make_fit(type, trial < 2 ? std::trunc(off(gen)) + frac : off(gen),
                              trial < 2 ? std::trunc(coef(gen)) + frac : coef(gen),
                              trial < 2 ? -frac : coef(gen), small(gen), small(gen), small(gen), small(gen), cx, cy);
        ASSERT_EQ(mt_subtract_fit(&m, &sh.win, &s, INT32_MIN, INT32_MAX), 0);
        int16_t l, t, r, b;
        // A centre with bit 15 set (any negative one) stands for the window centre.
        int16_t ccx = cx < 0 ? int16_t((2 * sh.win.x + sh.win.width - 1) >> 1) : int16_t(cx);
        // The shift rounds down, also for windows at negative positions: y = 5 with height 9 gives
        // 18 >> 1 = 9, and x = -2 with width 17 gives 12 >> 1 = 6, so l = -8 and r = 8.
        int16_t ccy = cy < 0 ? int16_t((2 * sh.win.y + sh.win.height - 1) >> 1) : int16_t(cy);
        l = int16_t(sh.win.x - ccx), t = int16_t(sh.win.y - ccy);
        r = int16_t(l + sh.win.width - 1), b = int16_t(t + sh.win.height - 1);
        const std::vector<int64_t> red = model_reductions(s, l, t, r, b);
        int bad = 0;
        // The whole map is walked, not just the window, so a write outside the window or onto an
        // invalid point shows up as well.
        for (int y = sh.map.y; y < sh.map.y + sh.map.height; ++y)
          for (int x = sh.map.x; x < sh.map.x + sh.map.width; ++x) {
            int32_t old = before[size_t((y - sh.map.y) * sh.map.width + (x - sh.map.x))];
            bool in = x >= sh.win.x && x < sh.win.x + sh.win.width && y >= sh.win.y && y < sh.win.y + sh.win.height;
            int32_t want = old;
            if (in && old < kNoDataMin)
              want = int32_t(old - red[size_t((y - sh.win.y) * sh.win.width + (x - sh.win.x))]);
            // Every mismatch is counted but only the first four are printed. The assertion after
            // the loops then ends the test at the first bad combination.
            if (m.at(x, y) != want && ++bad < 5) ADD_FAILURE() << "(" << x << ", " << y << "): " << m.at(x, y) << " vs " << want;
          }
        ASSERT_EQ(bad, 0);
      }
}

// The centre at x = 1 puts point (0, 0) at offset -1, so the slope or square term takes part. The
// plane gives 3.5 - 1 = 2.5 and subtracts 3, the sphere 1 + 0.5 = 1.5 and subtracts 2, the
// cylinder -1 - 0.5 = -1.5 and adds 2.
TEST(SurfaceRemoval, RoundingTies) {
  struct Case {
    const char* name;
    surfInfo fit;
    int32_t want;  // value left at (0, 0) of a map of zeros
  } cases[] = {
      {"piston 2.5 subtracts 3", make_fit(FIT_PISTON, 2.5, 0, 0, 0, 0, 0, 0, 0, 0), -3},
      {"piston -2.5 adds 3", make_fit(FIT_PISTON, -2.5, 0, 0, 0, 0, 0, 0, 0, 0), 3},
      {"plane at k + 0.5 subtracts k + 1", make_fit(FIT_PLANE, 3.5, 1.0, 0, 0, 0, 0, 0, 1, 0), -3},
      {"plane at k + 0.49 subtracts k", make_fit(FIT_PLANE, 3.49, 1.0, 0, 0, 0, 0, 0, 1, 0), -2},
      {"sphere at k + 0.5", make_fit(FIT_SPHERE, 1.0, 0, 0, 0.5, 0, 0, 0, 1, 0), -2},
      {"cylinder at -(k + 0.5)", make_fit(FIT_CYLINDER, -1.0, 0, 0, 0, 0, -0.5, 0, 1, 0), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Map m(W(0, 0, 3, 2));
    m.fill(0);
    ASSERT_EQ(mt_subtract_fit(&m, &m.r.window, &c.fit, INT32_MIN, INT32_MAX), 0);
    EXPECT_EQ(m.at(0, 0), c.want);
  }
}

TEST(SurfaceRemoval, GeneratedSurfaceRemovesToZero) {
  for (int type = 0; type < 4; ++type)
    for (windowInfo w : {W(0, 0, 31, 17), W(7, -3, 20, 14), W(0, 0, 1500, 2)}) {
      SCOPED_TRACE("type " + std::to_string(type) + " width " + std::to_string(w.width));
      surfInfo fit = make_fit(type, 123.456, 3.3, -2.75, 0.013, -0.021, 0.0071, -0.0043, w.x + 3, -32768);
      Map m(w);
      ASSERT_EQ(mt_generate_fit_surface(&m, &fit), 0);
      // The generated values are the surface within rounding (the centre row stands in for the
      // window centre that bit 15 asks for).
      surfInfo at = fit;
      at.center_y = int16_t((2 * w.y + w.height - 1) >> 1);
      for (int x : {int(w.x), w.x + 5, w.x + w.width - 1}) {
        int32_t v;
        ASSERT_EQ(mt_fit_value_at(&at, x, w.y + 1, &v), 0);
        // One unit of slack, because the fixed-point value and the directly evaluated one may fall
        // on different sides of a tie.
        EXPECT_NEAR(m.at(x, w.y + 1), v, 1);
      }
      // No slack here: generating and subtracting must round alike at every point, or a stray 1 or
      // -1 stays behind.
      ASSERT_EQ(mt_subtract_fit(&m, &w, &fit, INT32_MIN, INT32_MAX), 0);
      EXPECT_EQ(m.values(), std::vector<int32_t>(size_t(w.width) * w.height, 0));
    }
  Map m(W(0, 0, 4, 4));
  m.fill(9);
  surfInfo bad = make_fit(5, 1, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(mt_generate_fit_surface(&m, &bad), ERR_INVALID_PARAM);
  EXPECT_EQ(m.values(), std::vector<int32_t>(16, 0)) << "the map is set to 0 before the type is refused";
}

// The fitted coefficients may be off by floating-point error, but each reduction is rounded to a
// whole number, so the differences still come out as exactly 0.
TEST(SurfaceRemoval, ExactPlaneMinusItsOwnFitIsZero) {
  Map m(W(2, 3, 12, 9));
  for (int y = 3; y < 12; ++y)
    for (int x = 2; x < 14; ++x) m.at(x, y) = 1000 - 7 * x + 4 * y;
  ASSERT_EQ(u_fit_remove(&m, FIT_PLANE, nullptr), 0);
  EXPECT_EQ(m.values(), std::vector<int32_t>(12 * 9, 0));
}

TEST(SurfaceRemoval, SubtractFitChecksAndLeavesOutsidePoints) {
  Map m(W(0, 0, 6, 5));
  fill_codes(m);
  // Both holes lie inside the inner window. The second is a value other than kNoData above the
  // floor, and it too must come through unchanged.
  m.at(2, 2) = kNoData;
  m.at(3, 2) = 0x7FFFFFFB;
  const std::vector<int32_t> before = m.values();
  surfInfo fit = make_fit(FIT_PISTON, 10, 0, 0, 0, 0, 0, 0, 0, 0);
  windowInfo inner = W(1, 1, 4, 3), outside = W(3, 3, 4, 4);
  EXPECT_EQ(mt_subtract_fit(&m, &outside, &fit, 0, 0), ERR_IMPROPER_WINDOW);
  for (int type : {-1, 4, 9}) {
    fit.type = type;
    EXPECT_EQ(mt_subtract_fit(&m, &inner, &fit, 0, 0), ERR_INVALID_PARAM) << type;
  }
  // Neither the refused window nor the refused types may have touched a point.
  EXPECT_EQ(m.values(), before);
  fit.type = FIT_PISTON;
  // The limits are not applied: every difference is stored.
  ASSERT_EQ(mt_subtract_fit(&m, &inner, &fit, 0, 0), 0);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      bool in = x >= 1 && x <= 4 && y >= 1 && y <= 3;
      int32_t old = before[size_t(y * 6 + x)];
      EXPECT_EQ(m.at(x, y), in && old < kNoDataMin ? old - 10 : old) << x << "," << y;
    }
}

TEST(SurfaceRemoval, FitRemoveAndTilt) {
  Map m(W(0, 0, 9, 7));
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) m.at(x, y) = 50 + 3 * x - 2 * y + (x * y) % 3;
  const std::vector<int32_t> before = m.values();
  tiltInfo t;
  EXPECT_EQ(u_surf_tilt(&m, 0.0, &t), ERR_LATERAL_RES_UNKNOWN);
  EXPECT_EQ(u_surf_tilt(&m, -1.5, &t), ERR_LATERAL_RES_UNKNOWN);
  // Any positive pixel size is meant to pass, however small; only zero and negative ones are
  // refused above.
  EXPECT_EQ(u_surf_tilt(&m, 1e-9, &t), 0);
  ASSERT_EQ(u_surf_tilt(&m, 1.5, &t), 0);
  EXPECT_EQ(m.values(), before);
  surfInfo plane;
  ASSERT_EQ(fi_fit_poly_surf(&m, nullptr, FIT_PLANE, &plane, nullptr), 0);
  EXPECT_DOUBLE_EQ(t.y_tilt, std::atan2(-plane.y_coef, 1.5)) << "rows count downward; the tilt's y is upward";

  surfInfo out;
  // Preset to a value no fit has, so the check below proves that the record was filled in. The
  // mode plane reports itself as FIT_PLANE, with all 9 * 7 = 63 points counted.
  out.type = -1;
  ASSERT_EQ(u_fit_remove(&m, FIT_MODE_PLANE, &out), 0);
  EXPECT_EQ(out.type, FIT_PLANE);
  EXPECT_EQ(out.npoints, 63);

  // The robust plane is the histogram-mode plane of 500 bins: on a rough map a histogram one bin
  // coarser or finer gives another plane.
  Map rough(W(0, 0, 40, 30));
  std::mt19937 gen(5);
  std::uniform_int_distribution<int32_t> noise(-400, 400);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) rough.at(x, y) = 20 * x - 13 * y + noise(gen);
  surfInfo by500, by499;
  // Both reference planes have to be taken before u_fit_remove, which changes the map.
  ASSERT_EQ(fi_plane_by_mode(&rough, nullptr, &by500, 500), 0);
  ASSERT_EQ(fi_plane_by_mode(&rough, nullptr, &by499, 499), 0);
  // Guards the comparison below: if 499 and 500 bins gave the same slope, a match would not show
  // which count was used.
  ASSERT_NE(by500.x_coef, by499.x_coef);
  ASSERT_EQ(u_fit_remove(&rough, FIT_MODE_PLANE, &out), 0);
  EXPECT_EQ(out.x_coef, by500.x_coef);
  EXPECT_EQ(out.y_coef, by500.y_coef);
  EXPECT_EQ(out.offset, by500.offset);

  Map empty(W(0, 0, 4, 4));
  empty.fill(kNoData);
  EXPECT_EQ(u_fit_remove(&empty, FIT_SPHERE, &out), ERR_NO_UNIQUE_SOLUTION);
  // A refused fit must leave the map as it was.
  EXPECT_EQ(empty.values(), std::vector<int32_t>(16, kNoData));
}

TEST(SurfaceRemoval, NegatingTwiceRestores) {
  // Each coefficient has its own magnitude, so a sign change that lands in the wrong field is
  // noticed.
  surfInfo a = make_fit(FIT_CYLINDER, 1, -2, 3, -4, 5, -6, 7, 8, 9);
  a.rms = 11;
  a.npoints = 12;
  surfInfo b = a;
  mt_negate_fit(&b);
  const double coefs[7] = {b.offset, b.x_coef, b.y_coef, b.x2y2_coef, b.xy_coef, b.x2_coef, b.y2_coef};
  const double want[7] = {-1, 2, -3, 4, -5, 6, -7};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(coefs[i], want[i]) << i;
  EXPECT_EQ(b.type, FIT_CYLINDER);
  EXPECT_EQ(b.npoints, 12);
  EXPECT_EQ(b.rms, 11);
  EXPECT_EQ(b.center_x, 8);
  mt_negate_fit(&b);
  // Compares the whole record byte by byte, so type, centre, rms and npoints must be intact along
  // with the coefficients.
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

}  // namespace

}  // namespace surface_remove_test
