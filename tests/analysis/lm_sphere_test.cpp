// The single-precision Levenberg-Marquardt minimiser and the sphere fits built on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "analysis/kernels/lm_minimize.h"
#include "analysis/texture/fits/sphere_fit.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/matrix_test_maps.h"

namespace lm_sphere_test {

namespace {
using namespace matrix_test;
// These, not the like-named ones of test_maps.h that a batch-mate may bring.
using matrix_test::W;
using matrix_test::Map;

// y = a exp(b t) sampled exactly: the minimum is the generating pair with zero residual.
void exp_residual(int m, int, const float* x, float* f, int*) {
  for (int i = 0; i < m; ++i) {
    const float t = 0.1f * i;
    f[i] = x[0] * std::exp(x[1] * t) - 2.5f * std::exp(-1.3f * t);
  }
}

// A linear model with residuals that do not vanish: its minimum is the normal-equation solution.
const double kT[8] = {0, 1, 2, 3, 4, 5, 6, 7};
const double kY[8] = {1.1, 2.9, 5.2, 6.8, 9.1, 11.2, 12.7, 15.3};
void line_residual(int m, int, const float* x, float* f, int*) {
  for (int i = 0; i < m; ++i) f[i] = float(x[0] + x[1] * kT[i] - kY[i]);
}

int g_calls = 0;
void stopping_residual(int m, int, const float*, float* f, int* flag) {
  ++g_calls;
  for (int i = 0; i < m; ++i) f[i] = 1;
  *flag = -1;
}

TEST(LmMinimize, FindsMinimaOfZeroAndNonzeroResidualProblems) {
  float x[2] = {1.0f, -0.5f};
  int nfev = 0;
  const int info = lmdif1_f(exp_residual, 30, 2, x, 1e-5f, &nfev);
  EXPECT_GE(info, 1);
  EXPECT_LE(info, 4);
  EXPECT_NEAR(x[0], 2.5f, 1e-4f);
  EXPECT_NEAR(x[1], -1.3f, 1e-4f);
  EXPECT_GT(nfev, 2);
  EXPECT_LE(nfev, 600);

  double st = 0, stt = 0, sy = 0, sty = 0;
  for (int i = 0; i < 8; ++i) {
    st += kT[i];
    stt += kT[i] * kT[i];
    sy += kY[i];
    sty += kT[i] * kY[i];
  }
  const double slope = (8 * sty - st * sy) / (8 * stt - st * st), offset = (sy - slope * st) / 8;
  float p[2] = {0, 0};
  lmdif1_f(line_residual, 8, 2, p, 1e-6f, nullptr);
  EXPECT_NEAR(p[0], offset, 1e-4);
  EXPECT_NEAR(p[1], slope, 1e-5);
}

// A line through four points started at its least-squares solution, tolerance 0: the residuals
// are orthogonal to the Jacobian's columns but for rounding, a cosine below the machine precision
// and yet not 0, so the first trial step finds nothing to gain and the run stops with the "too
// small" form of the orthogonality test, which answers as orthogonality itself (code 4).
float g_line_y[4];
void four_points(int m, int, const float* x, float* f, int*) {
  for (int i = 0; i < m; ++i) f[i] = x[0] + x[1] * float(i) - g_line_y[i];
}

TEST(LmMinimize, AStartAtTheMinimumEndsAsOrthogonal) {
  const float rows[][4] = {{-2.07373428f, -7.85269403f, 0.196205571f, -7.95729542f},
                           {-5.69273424f, 1.91408145f, -2.7735467f, 8.30604649f},
                           {-6.7765069f, 7.51742744f, -9.79492474f, 6.22847509f}};
  for (const auto& y : rows) {
    SCOPED_TRACE(y[0]);
    std::copy(y, y + 4, g_line_y);
    double sy = 0, sty = 0;
    for (int i = 0; i < 4; ++i) sy += y[i], sty += i * double(y[i]);
    const double slope = (4 * sty - 6 * sy) / (4 * 14 - 6 * 6), offset = (sy - slope * 6) / 4;
    float x[2] = {float(offset), float(slope)};
    int nfev = 0;
    EXPECT_EQ(lmdif1_f(four_points, 4, 2, x, 0.0f, &nfev), 4);
    EXPECT_EQ(nfev, 4) << "one evaluation, the Jacobian's two and one trial step";
    EXPECT_FLOAT_EQ(x[0], float(offset));
    EXPECT_FLOAT_EQ(x[1], float(slope));
  }
}

TEST(LmMinimize, ImproperInputAndStopFlag) {
  float x[3] = {1, 2, 3};
  EXPECT_EQ(lmdif1_f(line_residual, 1, 2, x, 1e-6f, nullptr), 0) << "m < n";
  EXPECT_EQ(lmdif1_f(line_residual, 8, 0, x, 1e-6f, nullptr), 0);
  EXPECT_EQ(lmdif1_f(line_residual, 8, 2, x, -1.0f, nullptr), 0);
  EXPECT_EQ(x[0], 1);
  EXPECT_EQ(x[1], 2);
  g_calls = 0;
  EXPECT_EQ(lmdif1_f(stopping_residual, 8, 2, x, 1e-6f, nullptr), -1);
  EXPECT_EQ(g_calls, 1);
  EXPECT_EQ(x[0], 1);
  EXPECT_EQ(x[1], 2);
}

void square_residual(int m, int, const float* x, float* f, int*) {
  for (int i = 0; i < m; ++i) f[i] = x[0] + x[1] * float(i) - float(3 + 2 * i);
}

void one_residual(int m, int, const float* x, float* f, int*) {
  for (int i = 0; i < m; ++i) f[i] = x[0] - 4.5f;
}

std::vector<float> g_trials;
void far_residual(int, int, const float* x, float* f, int* flag) {
  if (*flag == 1) g_trials.push_back(x[0]);
  f[0] = x[0] - 50.0f;
}

// The first step is bounded by 100 times the start's scaled norm (the Jacobian's column norm is
// 1 here): from 1 the solution 50, 49 away, lies within it, so the first trial point is there
// (a bound of 10 would stop it near 11).
TEST(LmMinimize, TheFirstStepBoundIsAHundredTimesTheStart) {
  float x[1] = {1};
  g_trials.clear();
  EXPECT_EQ(lmdif1_f(far_residual, 1, 1, x, 1e-6f, nullptr), 2);
  EXPECT_NEAR(x[0], 50, 1e-4);
  ASSERT_GE(g_trials.size(), 2u);
  EXPECT_EQ(g_trials[0], 1.0f) << "the start";
  EXPECT_NEAR(g_trials[1], 50, 0.1) << "the first trial";
}

TEST(LmMinimize, SmallestProperInput) {
  // As many residuals as parameters, one parameter, and a tolerance of 0 are proper input.
  float line[2] = {0, 0};
  EXPECT_GE(lmdif1_f(square_residual, 2, 2, line, 1e-6f, nullptr), 1);
  EXPECT_NEAR(line[0], 3, 1e-4);
  EXPECT_NEAR(line[1], 2, 1e-4);
  float one[1] = {0};
  EXPECT_GE(lmdif1_f(one_residual, 3, 1, one, 0.0f, nullptr), 1);
  EXPECT_NEAR(one[0], 4.5, 1e-5);
}

int quiet(const char*, ...) { return 0; }
std::string g_log;
int capture(const char* fmt, ...) {
  g_log += fmt;
  return 0;
}

struct SphereCase {
  const char* name;
  int side;
  float radius;        // metres; negative: lower half
  float cx, cy, cz;    // camera pixels and counts
};

TEST(SphereFit, RecoversGeneratedSpheres) {
  const tb_printf_fn saved = tb_printf;
  tb_printf = quiet;
  const double pixel = 1e-5, scale = 1e-9;
  const SphereCase cases[] = {
      {"centred", 90, 5e-3f, 45.0f, 45.0f, -4.9e6f},
      {"off centre with holes", 110, 8e-3f, 40.5f, 71.0f, -7.9e6f},
  };
  for (const SphereCase& c : cases) {
    SCOPED_TRACE(c.name);
    Map m(W(0, 0, c.side, c.side));
    m.fill(0);
    const float sphere[3] = {c.cx, c.cy, c.cz};
    ASSERT_EQ(gen_sphere_surface(&m, nullptr, c.radius, sphere, pixel, scale), 0);
    // The top of the sphere is one radius above its centre.
    EXPECT_NEAR(m.at(int(c.cx), int(c.cy)), c.cz + c.radius / scale, 10000 * 1.0);
    for (int y = 0; y < c.side; y += 7)
      for (int x = 0; x < c.side; x += 5) m.at(x, y) = kNoData;
    // Variable radius from a start 10 % off, then the fixed radius.
    float r = c.radius * 1.1f, fit[3];
    ASSERT_EQ(fi_conic(&m, nullptr, &r, fit, pixel, scale), 0);
    EXPECT_NEAR(fit[0], c.cx, 1.0);
    EXPECT_NEAR(fit[1], c.cy, 1.0);
    EXPECT_NEAR(r, c.radius, 0.01 * c.radius);
    float fixed[3];
    ASSERT_EQ(fi_sphere_fixed_radius(&m, nullptr, c.radius, fixed, pixel, scale), 0);
    EXPECT_NEAR(fixed[0], c.cx, 1.0);
    EXPECT_NEAR(fixed[1], c.cy, 1.0);
    EXPECT_NEAR(fixed[2], c.cz, 0.002 * std::fabs(c.cz));
  }
  tb_printf = saved;
}

TEST(SphereFit, FootprintLowerHalfAndLimits) {
  Map m(W(0, 0, 21, 21));
  m.fill(5);
  const float s[3] = {10, 10, 100};
  // Radius 8 pixels of 1 unit: corners lie beyond the footprint.
  ASSERT_EQ(gen_sphere_surface(&m, nullptr, 8.0f, s, 1.0, 1.0), 0);
  EXPECT_EQ(m.at(0, 0), kNoData);
  EXPECT_EQ(m.at(10, 10), 108);
  EXPECT_EQ(m.at(10, 2), 100) << "the rim lies at the centre height";
  EXPECT_EQ(m.at(13, 14), int32_t(std::lround(100 + std::sqrt(64.0 - 9 - 16))));
  m.fill(5);
  ASSERT_EQ(gen_sphere_surface(&m, nullptr, -8.0f, s, 1.0, 1.0), 0);
  EXPECT_EQ(m.at(10, 10), 92) << "a negative radius gives the lower half";
  EXPECT_EQ(gen_sphere_surface(&m, nullptr, 1e-6f, s, 1.0, 1.0), ERR_PARAM_OUT_OF_RANGE);
  const windowInfo outside = W(15, 15, 10, 10);
  EXPECT_EQ(gen_sphere_surface(&m, &outside, 8.0f, s, 1.0, 1.0), ERR_IMPROPER_WINDOW);

  const tb_printf_fn saved = tb_printf;
  g_log.clear();
  tb_printf = capture;
  float r = 1e-6f, fit[3] = {-1, -1, -1};
  EXPECT_EQ(fi_conic(&m, nullptr, &r, fit, 1e-5, 1e-9), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(g_log, "TIMING_START(%d)\n") << "only the opening line before the checks fail";
  EXPECT_EQ(fit[0], -1);
  tb_printf = saved;
  EXPECT_EQ(fi_sphere_fixed_radius(&m, nullptr, 5e-7f, fit, 1e-5, 1e-9), ERR_PARAM_OUT_OF_RANGE);
}

// Each radius limit on, and either side of, its edge: the variable fit refuses a pixel larger than
// the radius's size (the same size is fitted), the fixed fit a size below 1e-6, the surface a
// size of 1e-6 or less; and a window equal to the map's is inside it.
TEST(SphereFit, RadiusLimitsAtTheirEdges) {
  const tb_printf_fn saved = tb_printf;
  tb_printf = quiet;
  Map m(W(0, 0, 21, 21));
  m.fill(5);
  const float s[3] = {10, 10, 100};
  ASSERT_EQ(gen_sphere_surface(&m, nullptr, 8.0f, s, 1.0, 1.0), 0);
  const struct {
    double pixel;
    float radius;
    bool refused;
  } conic[] = {{0.5, 0.5f, false}, {0.5, -0.5f, false}, {0.50000001, 0.5f, true}, {0.50000001, -0.5f, true}};
  for (const auto& c : conic) {
    float r = c.radius, fit[3] = {-1, -1, -1};
    EXPECT_EQ(fi_conic(&m, nullptr, &r, fit, c.pixel, 1.0) == ERR_PARAM_OUT_OF_RANGE, c.refused) << c.pixel << " " << c.radius;
  }
  const struct {
    float radius;
    bool fixedRefused, surfaceRefused;
  } sizes[] = {{0.99e-6f, true, true}, {-0.99e-6f, true, true}, {1e-6f, false, true},
               {-1e-6f, false, true},  {1.01e-6f, false, false}, {-1.01e-6f, false, false}};
  for (const auto& c : sizes) {
    SCOPED_TRACE(c.radius);
    float fit[3] = {-1, -1, -1};
    EXPECT_EQ(fi_sphere_fixed_radius(&m, nullptr, c.radius, fit, 1e-7, 1e-9) == ERR_PARAM_OUT_OF_RANGE, c.fixedRefused);
    Map g(W(0, 0, 5, 5));
    g.fill(0);
    EXPECT_EQ(gen_sphere_surface(&g, nullptr, c.radius, s, 1e-7, 1e-9) == ERR_PARAM_OUT_OF_RANGE, c.surfaceRefused);
  }
  const windowInfo same = W(0, 0, 21, 21), wider = W(0, 0, 22, 21);
  EXPECT_EQ(gen_sphere_surface(&m, &same, 8.0f, s, 1.0, 1.0), 0);
  EXPECT_EQ(gen_sphere_surface(&m, &wider, 8.0f, s, 1.0, 1.0), ERR_IMPROPER_WINDOW);
  float fit[3];
  EXPECT_EQ(fi_sphere_fixed_radius(&m, &wider, 8.0f, fit, 1.0, 1.0), ERR_IMPROPER_WINDOW);
  float r = 8.0f;
  EXPECT_EQ(fi_conic(&m, &wider, &r, fit, 1.0, 1.0), ERR_IMPROPER_WINDOW);
  tb_printf = saved;
}

// The minimisations of the fits, seen from outside: each allocates m n + 5 n + 2 m + 1 floats of
// work memory for its m residuals of n parameters, then its n pivot ints.
std::vector<int64_t> g_residuals;
int64_t g_pending_m = 0;
int g_parameters = 4;
dm_alloc_fn g_plain = nullptr;
void* counting_alloc(size_t bytes) {
  const int64_t n = g_parameters;
  if (g_pending_m && bytes == size_t(n) * sizeof(int)) g_residuals.push_back(g_pending_m);
  const int64_t floats = int64_t(bytes / sizeof(float));
  g_pending_m = bytes % sizeof(float) == 0 && floats > 5 * n + 1 && (floats - 5 * n - 1) % (n + 2) == 0
                    ? (floats - 5 * n - 1) / (n + 2)
                    : 0;
  return g_plain(bytes);
}

// The residual counts of the minimisations in order, runs of equal counts taken once.
std::vector<int64_t> minimisations(int parameters, const std::function<int()>& fit, int* err) {
  g_residuals.clear();
  g_pending_m = 0;
  g_parameters = parameters;
  g_plain = dm_alloc;
  const tb_printf_fn saved = tb_printf;
  tb_printf = quiet;
  dm_alloc = counting_alloc;
  *err = fit();
  dm_alloc = g_plain;
  tb_printf = saved;
  std::vector<int64_t> runs;
  for (int64_t m : g_residuals)
    if (runs.empty() || runs.back() != m) runs.push_back(m);
  return runs;
}

// The variable-radius fit's strides: from count / 1000 - 1 (2 when count / 1000 is 3 or less)
// halving to 1 in every pass, each pass starting again at the first; the fixed radius's from
// count / 10000 - 1 (2 likewise) in one pass.
TEST(SphereFit, StridesHalveFromTheBaseStrideToEveryPoint) {
  const double pixel = 1e-5, scale = 1e-9;
  const struct {
    int side;
    std::vector<int64_t> conic_pass, fixed;
  } cases[] = {
      {50, {1250, 2500}, {1250, 2500}},                  // 2500 points: strides 2 and 1
      {100, {1111, 2500, 5000, 10000}, {5000, 10000}},  // 10000 points: 9, 4, 2, 1; fixed 2, 1
      {64, {1365, 4096}, {2048, 4096}},                  // 4096 points: 3 and 1; fixed 2, 1
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.side);
    Map m(W(0, 0, c.side, c.side));
    m.fill(0);
    const float sphere[3] = {c.side / 2.0f, c.side / 2.0f, -4.9e6f};
    ASSERT_EQ(gen_sphere_surface(&m, nullptr, 5e-3f, sphere, pixel, scale), 0);
    float r = 5.5e-3f, fit[3];
    int err = -1;
    const std::vector<int64_t> conic =
        minimisations(4, [&] { return fi_conic(&m, nullptr, &r, fit, pixel, scale); }, &err);
    ASSERT_EQ(err, 0);
    ASSERT_GE(conic.size(), c.conic_pass.size());
    ASSERT_EQ(conic.size() % c.conic_pass.size(), 0u) << "whole passes";
    for (size_t i = 0; i < conic.size(); ++i) EXPECT_EQ(conic[i], c.conic_pass[i % c.conic_pass.size()]) << i;
    const std::vector<int64_t> fixed =
        minimisations(3, [&] { return fi_sphere_fixed_radius(&m, nullptr, 5e-3f, fit, pixel, scale); }, &err);
    ASSERT_EQ(err, 0);
    EXPECT_EQ(fixed, c.fixed);
  }
}

int always_abort(void*) { return 1; }

TEST(SphereFit, AbortWritesNeitherSphereNorRadius) {
  Map m(W(0, 0, 40, 40));
  m.fill(0);
  const float s[3] = {20, 20, -4.9e6f};
  ASSERT_EQ(gen_sphere_surface(&m, nullptr, 5e-3f, s, 1e-5, 1e-9), 0);
  const tb_printf_fn saved_print = tb_printf;
  const tb_check_abort_fn saved_abort = tb_check_abort;
  g_log.clear();
  tb_printf = capture;
  tb_check_abort = always_abort;
  float r = 5e-3f, fit[3] = {-1, -1, -1};
  EXPECT_EQ(fi_conic(&m, nullptr, &r, fit, 1e-5, 1e-9), ERR_TIDEBASE_ABORTED);
  tb_check_abort = saved_abort;
  tb_printf = saved_print;
  EXPECT_EQ(r, 5e-3f);
  EXPECT_EQ(fit[0], -1);
  EXPECT_NE(g_log.find("TIMING_END"), std::string::npos) << "the closing line follows an abort";
}

}  // namespace

}  // namespace lm_sphere_test
