// The error function, finite runs and the material probability curve of a two-process surface.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "analysis/kernels/error_function.h"
#include "analysis/kernels/material_probability.h"
#include "core/system/parallel_bands.h"
#include "core/errors.h"
#include "core/record_alloc.h"

namespace material_probability_test {

namespace {

TEST(ErrorFunction, AgreesWithTheLibraryErfAndRuns) {
  gammaParms p;
  u_gamma_params_init(&p);
  EXPECT_EQ(p.itmax, 100);
  EXPECT_EQ(u_erf(&p, 0), 0);
  EXPECT_NEAR(u_erf(&p, 1), 0.8427008, 3e-7);
  // Both sides of the series / continued-fraction switch at x^2 = 1.5, and odd symmetry.
  for (double x : {0.05, 0.3, 0.9, 1.2, 1.22, 1.23, 1.6, 2.2, 3.1}) {
    EXPECT_NEAR(u_erf(&p, x), std::erf(x), 3e-7) << x;
    EXPECT_EQ(u_erf(&p, -x), -u_erf(&p, x)) << x;
  }
  EXPECT_NEAR(u_gamma_ln(4.5), std::lgamma(4.5), 1e-10);

  const double run[7] = {FLT_MAX, 1, 2, 3, 4, 5, FLT_MAX};
  int32_t start = 0, last = -1;
  EXPECT_EQ(u_finite_run(run, 7, &start, &last), 0);
  EXPECT_EQ(start, 1);
  EXPECT_EQ(last, 5);
  const double short_run[7] = {FLT_MAX, 1, 2, 3, 4, FLT_MAX, 6};
  start = 0;
  EXPECT_EQ(u_finite_run(short_run, 7, &start, &last), ERR_NOT_ENOUGH_DATA);
  EXPECT_EQ(last, 4);
  int32_t first;
  EXPECT_EQ(u_finite_span(short_run, 7, &first, &last), 0);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 6);
  const double one[3] = {FLT_MAX, 2, FLT_MAX};
  EXPECT_EQ(u_finite_span(one, 3, &first, &last), ERR_NOT_ENOUGH_DATA);
}

// ln Gamma by the six-term Lanczos sum as written (evaluated by python3 from its constants), the
// incomplete gamma function's two halves against scipy.special.gammainc / gammaincc at the
// accuracy asked of them, and the edges of the finite runs.
TEST(ErrorFunction, GammaKernelsAndRunEdges) {
  gammaParms p;
  u_gamma_params_init(&p);
  EXPECT_EQ(p.eps, 3e-7);
  EXPECT_EQ(p.fpmin, 1e-30);
  const struct {
    double x, lanczos;
  } lns[] = {{0.5, 0.572364942924743},  {2.5, 0.2846828704729183}, {4.5, 2.453736570842444},
             {10.0, 12.801827480081961}, {30.0, 71.25703896719452}};
  for (const auto& c : lns) EXPECT_DOUBLE_EQ(u_gamma_ln(c.x), c.lanczos) << c.x;
  const struct {
    double a, x, P;
  } series[] = {{0.5, 0.2, 0.47291074313446196}, {0.5, 1.2, 0.8786647496415179},
                {2.0, 1.0, 0.2642411176571153},  {3.5, 2.0, 0.22022259152428406}};
  for (const auto& c : series) {
    double P = -1, gln = 0;
    u_gamma_series(&p, &P, c.a, c.x, &gln);
    EXPECT_NEAR(P, c.P, 3e-7 * c.P) << c.a << " " << c.x;
    EXPECT_NEAR(gln, std::lgamma(c.a), 1e-9);
  }
  double P = -1, gln = 0;
  u_gamma_series(&p, &P, 0.5, 0, &gln);
  EXPECT_EQ(P, 0);
  const struct {
    double a, x, Q;
  } fractions[] = {{0.5, 1.6, 0.07363827012030258}, {0.5, 4.0, 0.004677734981047276},
                   {2.0, 5.0, 0.04042768199451279}, {3.5, 8.0, 0.02511636074685276}};
  for (const auto& c : fractions) {
    double Q = -1;
    u_gamma_cfrac(&p, &Q, c.a, c.x, &gln);
    EXPECT_NEAR(Q, c.Q, 3e-7 * c.Q) << c.a << " " << c.x;
  }

  // FLT_MAX and above are missing; the largest float below it is a value.
  const double below = std::nextafter(double(FLT_MAX), 0.0);
  const struct {
    const char* what;
    std::vector<double> v;
    int32_t start;
    int answer, start_after, last;
  } runs[] = {
      {"a run to the end of the line", {FLT_MAX, 1, 2, 3, 4, 5}, 0, 0, 1, 5},
      {"the largest value below FLT_MAX counts", {FLT_MAX, 1, 2, 3, 4, below, FLT_MAX}, 0, 0, 1, 5},
      {"above FLT_MAX is missing too", {1, 2, 3, 4, 5, DBL_MAX, 7}, 0, 0, 0, 4},
      {"from a later start", {1, FLT_MAX, 1, 2, 3, 4, 5}, 1, 0, 2, 6},
      {"nothing found: the start stays, and ends the run at once", {FLT_MAX, FLT_MAX, FLT_MAX}, 1, ERR_NOT_ENOUGH_DATA, 1, 0},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(r.what);
    int32_t start = r.start, last = -9;
    EXPECT_EQ(u_finite_run(r.v.data(), int32_t(r.v.size()), &start, &last), r.answer);
    EXPECT_EQ(start, r.start_after);
    EXPECT_EQ(last, r.last);
  }
  const struct {
    std::vector<double> v;
    int answer, first, last;
  } spans[] = {
      {{FLT_MAX, FLT_MAX}, ERR_NOT_ENOUGH_DATA, 0, 0},
      {{FLT_MAX, 3, 4}, 0, 1, 2},
      {{5, FLT_MAX, FLT_MAX, below}, 0, 0, 3},
  };
  for (const auto& s : spans) {
    int32_t first = -9, last = -9;
    EXPECT_EQ(u_finite_span(s.v.data(), int32_t(s.v.size()), &first, &last), s.answer);
    EXPECT_EQ(first, s.first);
    EXPECT_EQ(last, s.last);
  }
}

// A two-process surface on the probability scale: a plateau of slope -100 per sigma and a valley
// of slope -400, joined smoothly at sigma 1 (their straight continuations cross there).
double two_process_height(double s) {
  const double w = 0.12, knee = 1.0;
  return -100 * s - 300 * w * std::log1p(std::exp((s - knee) / w));
}

struct Input {
  flt_pnt2_ary c{};
  Input() {
    dm_init_flt_pnt2_ary(&c);
    c.count = 15001;
    EXPECT_EQ(dm_alloc_flt_pnt2_ary(&c), 0);
    for (int i = 0; i < c.count; ++i) {
      const double s = -3.75 + 0.0005 * i;
      c.items[i] = {float(50 * std::erfc(-s / std::sqrt(2.0))), float(two_process_height(s))};
    }
  }
  ~Input() { dm_free_flt_pnt2_ary(&c); }
};

TEST(MaterialProbability, TwoProcessSurface) {
  Input in;
  probInfo out{};
  ASSERT_EQ(calc_prob_info(&in.c, &out, -3.5, 3.5), 0);
  EXPECT_NEAR(out.rpq, 100, 2);
  EXPECT_NEAR(out.rvq, 400, 8);
  EXPECT_NEAR(out.rmq, 0.5 * std::erfc(-1.0 / std::sqrt(2.0)), 0.01);
  EXPECT_LT(out.std_upl, out.std_lpl);
  EXPECT_LT(out.std_lpl, out.std_lvl);
  EXPECT_LT(out.std_upl, out.std_uvl);
  EXPECT_LT(out.std_uvl, out.std_lvl);
  EXPECT_NEAR(out.hgt_upl, two_process_height(out.std_upl) - two_process_height(0), 1.0);
  ASSERT_EQ(out.curve.count, 7000);
  EXPECT_FLOAT_EQ(out.curve.items[0].x, -3.5f);
  EXPECT_NEAR(out.curve.items[6999].x, 3.499f, 1e-6);
  EXPECT_NEAR(out.curve.items[4500].y, two_process_height(1.0), 0.5);
  // Equal limits mean the whole range.
  probInfo again{};
  ASSERT_EQ(calc_prob_info(&in.c, &again, 0.7, 0.7), 0);
  EXPECT_EQ(again.rpq, out.rpq);
  // A low limit below -3.5 and a high one above 3.5 are brought to it first: when that makes
  // them equal they mean the whole range too; a low limit above the high one finds nothing.
  const struct {
    double lo, hi;
    int err;
  } limits[] = {{-3.6, -3.5, 0}, {3.5, 3.6, 0}, {-5, 5, 0},
                {-5, -4, ERR_CANT_CALCULATE}, {4, 5, ERR_CANT_CALCULATE}, {1.2, 1.1, ERR_CANT_CALCULATE}};
  for (const auto& k : limits) {
    probInfo p{};
    EXPECT_EQ(calc_prob_info(&in.c, &p, k.lo, k.hi), k.err) << k.lo << " " << k.hi;
    if (k.err == 0) {
      EXPECT_NEAR(p.rpq, out.rpq, 2) << k.lo << " " << k.hi;
    }
    dm_free_flt_pnt2_ary(&p.curve);
  }
  // The curvatures are taken in bands on the shared workers: one thread and four give the same.
  probInfo one{}, four{};
  u_set_parallel_threads(1);
  ASSERT_EQ(calc_prob_info(&in.c, &one, -3.5, 3.5), 0);
  u_set_parallel_threads(4);
  ASSERT_EQ(calc_prob_info(&in.c, &four, -3.5, 3.5), 0);
  u_set_parallel_threads(0);
  const auto fields = [](const probInfo& p) {
    return std::vector<double>{p.rpq, p.rvq, p.rmq, p.std_upl, p.std_lpl, p.std_uvl, p.std_lvl, p.hgt_upl,
                               p.hgt_lpl, p.hgt_uvl, p.hgt_lvl, p.slope1, p.offset1, p.slope2, p.offset2};
  };
  EXPECT_EQ(fields(one), fields(four));
  EXPECT_EQ(fields(one), fields(out));
  for (probInfo* p : {&out, &again, &one, &four}) dm_free_flt_pnt2_ary(&p->curve);
}

TEST(MaterialProbability, FailuresKeepTheCurve) {
  // A straight line on the probability scale has no knee: the analysis fails, the curve stays.
  Input in;
  for (int i = 0; i < in.c.count; ++i) in.c.items[i].y = float(-100 * (-3.75 + 0.0005 * i));
  probInfo out{};
  EXPECT_EQ(calc_prob_info(&in.c, &out, -3.5, 3.5), ERR_CANT_CALCULATE);
  EXPECT_EQ(out.rpq, HUGE_VAL);
  EXPECT_EQ(out.hgt_lvl, HUGE_VAL);
  EXPECT_EQ(out.curve.count, 7000);
  EXPECT_NEAR(out.curve.items[3500].y, 0, 0.1);
  EXPECT_EQ(calc_prob_info(nullptr, &out, -3.5, 3.5), ERR_INVALID_PARAM);
  dm_free_flt_pnt2_ary(&out.curve);
}

}  // namespace

}  // namespace material_probability_test
