// The spline filter with tension and its robust variant: transmission of sines against the
// filter's closed-form response, a weighted line against scipy's banded solver, the robust filter
// against a numpy transcription of the biweight iteration, and the profile filters' rules.
#include "analysis/kernels/spline_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "analysis/spectral_fixture.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"

namespace spline_filter_test {

namespace {

// Amplitude of the sine of wavelength l (samples) in v[from .. to), by least squares on sin and cos.
double amplitude(const std::vector<double>& v, double l, int from, int to) {
  // Solves the 2 by 2 normal equations for v = a sin + b cos. Keeping the cross sum sc makes the
  // result right even when the range is not a whole number of periods, and hypot(a, b) drops the
  // phase. The determinant d must not vanish, as it nearly would at l = 2, where each sine is
  // about 0.
  double ss = 0, cc = 0, sc = 0, vs = 0, vc = 0;
  for (int i = from; i < to; ++i) {
    const double s = std::sin(2 * M_PI * i / l), c = std::cos(2 * M_PI * i / l);
    ss += s * s, cc += c * c, sc += s * c, vs += v[i] * s, vc += v[i] * c;
  }
  const double d = ss * cc - sc * sc;
  const double a = (vs * cc - vc * sc) / d, b = (vc * ss - vs * sc) / d;
  return std::hypot(a, b);
}

TEST(SplineFilter, TransmissionOfSinesMatchesTheClosedForm) {
  struct Case {
    double beta, ratio;  // wavelength / cut-off
  } cases[] = {{0, 1}, {0, 0.5}, {0, 2}, {0, 4}, {0.25, 1}, {0.25, 0.7}, {0.625, 1.5}, {1, 1}, {1, 3}};
  // Spacing is in um and cut-offs in mm, hence the factor 1000: 0.08 * 1000 / 1 = 80 samples.
  const double dx = 1.0, lc = 0.08;  // 80 samples per cut-off
  const int n = 3000;
  for (const Case& c : cases) {
    const double l = c.ratio * lc * 1000 / dx;
    std::vector<double> z(n), out(n);
    for (int i = 0; i < n; ++i) z[i] = 1000 * std::sin(2 * M_PI * i / l + 0.3);
    ASSERT_TRUE(sm_spline_filter(z.data(), out.data(), dx, n, lc, c.beta, nullptr));
    const double alpha = 1 / (2 * std::sin(M_PI * dx / (1000 * lc)));
    const double s2 = std::pow(std::sin(M_PI * dx / l), 2);
    // At the cut-off alpha^2 * s2 is 1/4, so the two terms are beta and 1 - beta and the response
    // is 1 / (1 + 1) = 0.5 whatever the tension. The check for ratio 1 below pins this.
    const double expect = 1 / (1 + 4 * c.beta * alpha * alpha * s2 +
                               16 * (1 - c.beta) * std::pow(alpha, 4) * s2 * s2);
    // Measured on the middle third, 1000 samples or 12.5 cut-offs from either end, to keep end
    // effects out of the comparison.
    EXPECT_NEAR(amplitude(out, l, 1000, 2000) / 1000, expect, 1e-6) << c.beta << " " << c.ratio;
    if (c.ratio == 1) {
      EXPECT_NEAR(expect, 0.5, 1e-12);
    }
  }
}

TEST(SplineFilter, ConstantsPassUnchangedAtEveryLength) {
  // Below five points no row of the five-band system has all its neighbours, so these lengths
  // exercise the end rows alone. The cut-off of 10 samples is also longer than the shortest lines.
  for (int n : {2, 3, 4, 5, 50}) {
    std::vector<double> z(n, 123.5), out(n);
    ASSERT_TRUE(sm_spline_filter(z.data(), out.data(), 1.0, n, 0.01, 0.5, nullptr));
    for (double v : out) EXPECT_NEAR(v, 123.5, 1e-9) << n;
  }
}

TEST(SplineFilter, WeightedLineMatchesScipyBandedSolve) {
  const auto& z = spectral_ref("spline_z");
  const auto& w = spectral_ref("spline_w");
  const auto& ref = spectral_ref("spline_out");
  std::vector<double> out(z.size());
  ASSERT_TRUE(sm_spline_filter(z.data(), out.data(), 1.0, int(z.size()), 0.01, 0.25, w.data()));
  // The tolerance is relative, with a small absolute floor for reference values near zero. The
  // arrays must be equally long, since z's size drives the loop.
  for (size_t i = 0; i < z.size(); ++i) EXPECT_NEAR(out[i], ref[i], 1e-7 * std::fabs(ref[i]) + 1e-9) << i;
}

TEST(SplineFilter, RobustFilterIgnoresSpikes) {
  const auto& z = spectral_ref("robust_z");
  const auto& ref = spectral_ref("robust_out");
  const int n = int(z.size());
  std::vector<double> out(n), plain(n);
  ASSERT_TRUE(sm_robust_spline_filter(z.data(), out.data(), 1.0, n, 0.008, 0.0, kRobustSplineK));
  for (int i = 0; i < n; ++i) EXPECT_NEAR(out[i], ref[i], 1e-6 * (std::fabs(ref[i]) + 1)) << i;
  // Next to the +5000 spike the robust line stays on the cosine; the plain one is pulled up.
  ASSERT_TRUE(sm_spline_filter(z.data(), plain.data(), 1.0, n, 0.008, 0.0, nullptr));
  // At point 17 the cosine is 200 * cos(204 degrees), about -182.7. The robust line must therefore
  // lie between about -202.7 and -162.7, and the plain one above about 317.
  const double smooth = 200 * std::cos(2 * M_PI * 17 / 30.0);
  EXPECT_LT(std::fabs(out[17] - smooth), 20);
  EXPECT_GT(plain[17] - smooth, 500);
}

TEST(SplineFilter, CutoffOfThreeSamplesIsTheShortest) {
  std::vector<double> z(20, 1.0), out(20, -7.0);
  EXPECT_TRUE(sm_spline_filter(z.data(), out.data(), 1.0, 20, 0.003, 0, nullptr));
  // The value -7 marks the buffer: a refused call must return false before it writes. The three
  // refusals can share one buffer because a write by any of them would show in the final loop.
  // 0.0029 mm is 2.9 samples, just under the limit.
  std::vector<double> untouched(20, -7.0);
  EXPECT_FALSE(sm_spline_filter(z.data(), untouched.data(), 1.0, 20, 0.0029, 0, nullptr));
  EXPECT_FALSE(sm_robust_spline_filter(z.data(), untouched.data(), 1.0, 20, 0.0029, 0, kRobustSplineK));
  EXPECT_FALSE(sm_spline_filter(z.data(), untouched.data(), 1.0, 20, 0.0, 0, nullptr));
  for (double v : untouched) EXPECT_EQ(v, -7.0);
}

TEST(SplineFilter, RunsShorterThanFourAreLeftUnwritten) {
  const double X = kNoDouble;
  // Runs of 3, 5, 1, 2 and 4 finite samples, between and after missing ones.
  std::vector<double> z = {5, 5, 5, X, 1, 2, 3, 4, 5, X, 9, X, 7, 7, X, X, 2, 4, 6, 8, X};
  std::vector<double> out(z.size(), -1.0);
  // Success is reported although some runs are skipped, so a caller has to prefill the output to
  // recognise the points that were not written.
  EXPECT_TRUE(sm_spline_filter_runs(z.data(), out.data(), 1.0, int(z.size()), 0.01, 0, nullptr));
  for (int i : {0, 1, 2, 3, 9, 10, 11, 12, 13, 14, 15, 20}) EXPECT_EQ(out[i], -1.0) << i;
  for (int i = 4; i <= 8; ++i) EXPECT_NEAR(out[i], i - 3, 1e-9);  // a line passes at beta 0
  for (int i = 16; i <= 19; ++i) EXPECT_NEAR(out[i], 2 * (i - 15), 1e-9) << "a run of four is filtered";
}

TEST(SplineKernels, PentadiagonalSolveAndMedians) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1, 1);
  const int n = 9;
  std::vector<double> e(n), c(n), d(n), a(n), b(n), rhs(n), x(n);
  // The diagonal lies in 5..7 and the four other entries of a row add up to at most 4 in size, so
  // the matrix is diagonally dominant and cannot be singular.
  for (int i = 0; i < n; ++i) e[i] = u(rng), c[i] = u(rng), d[i] = 6 + u(rng), a[i] = u(rng), b[i] = u(rng), rhs[i] = u(rng);
  // The solver gets writable pointers to the bands, so the residual is formed from copies. The
  // right-hand side has no copy: the check relies on the solver leaving it as it was.
  const auto e0 = e, c0 = c, d0 = d, a0 = a, b0 = b;
  u_solve_pentadiagonal(n, e.data(), c.data(), d.data(), a.data(), b.data(), x.data(), rhs.data());
  for (int i = 0; i < n; ++i) {
    // Row i multiplied out. The lower bands are indexed by column (c[i - 1], e[i - 2]) and the
    // upper ones by row (a[i], b[i]); mixing up the two conventions shifts a band by one or two
    // places.
    double r = d0[i] * x[i];
    if (i >= 1) r += c0[i - 1] * x[i - 1];
    if (i >= 2) r += e0[i - 2] * x[i - 2];
    if (i + 1 < n) r += a0[i] * x[i + 1];
    if (i + 2 < n) r += b0[i] * x[i + 2];
    EXPECT_NEAR(r, rhs[i], 1e-12) << i;
  }
  std::vector<double> four = {4, 1, 3, 2};
  // For an even count the upper of the two middle values is taken, not their mean: 1, 2, 3, 4
  // gives 3, not 2.5.
  EXPECT_EQ(u_median_doubles(four.data(), 4), 3);
  const std::vector<double> p = {1, 2, 3, 4, 5}, q = {1, 1, 1, 1, 1};
  EXPECT_DOUBLE_EQ(u_robust_scale(p.data(), q.data(), 5, 2.0), 4.0);  // median |p - q| = 2
  std::vector<double> w(5);
  // The residuals are 0, 1, 2, 3, 4 and c is 2. The cut beyond c matters because the bare formula
  // rises again there: at r = 4 it would give (1 - 4)^2 = 9 instead of 0.
  u_biweight(p.data(), q.data(), w.data(), 5, 2.0);
  EXPECT_DOUBLE_EQ(w[0], 1.0);
  EXPECT_DOUBLE_EQ(w[1], 0.5625);  // (1 - 1/4)^2
  EXPECT_DOUBLE_EQ(w[2], 0.0);     // r = c: (1 - 1)^2
  EXPECT_DOUBLE_EQ(w[4], 0.0);     // beyond c
}

// Puts v[i] at x = i. A failed ASSERT here returns from this helper only, and the calling test
// goes on.
void fill(SliceOwner& p, const std::vector<int32_t>& v) {
  ASSERT_EQ(p.alloc(int32_t(v.size())), 0);
  for (size_t i = 0; i < v.size(); ++i) p.a.items[i] = {int32_t(i), 3, v[i]};
}

TEST(SplineProfileFilter, GapsAreBridgedAndStayEmpty) {
  SliceOwner p;
  std::vector<int32_t> v(200);
  for (int i = 0; i < 200; ++i) v[i] = 1000 + 40 * i;
  // Covers a gap at each end and one of two points inside. If the inner gap entered the filter as
  // anything off the line, its neighbours would no longer come out as exactly 0.
  v[0] = v[57] = v[58] = v[199] = kNoData;
  fill(p, v);
  // A line passes the beta-0 spline unchanged, so the high pass leaves zeros.
  ASSERT_EQ(sm_filter_spline(&p.a, 1.0, 0.025, 0.0, 1, SPLINE_PLAIN), 0);
  for (int i = 0; i < 200; ++i) {
    if (v[i] == kNoData)
      EXPECT_EQ(p.a.items[i].z, kNoData) << i;
    else
      EXPECT_EQ(p.a.items[i].z, 0) << i;
  }
}

TEST(SplineProfileFilter, BandPassAndBandRejectAddUpAndRefusalsLeaveTheProfile) {
  std::vector<int32_t> v(400);
  std::mt19937 rng(3);
  std::normal_distribution<double> noise(0, 300);
  for (int i = 0; i < 400; ++i) v[i] = int32_t(2000 * std::sin(i / 30.0) + noise(rng));
  SliceOwner pass, reject;
  fill(pass, v);
  fill(reject, v);
  ASSERT_EQ(sm_filter_spline_band(&pass.a, 1.0, 0.08, 0.008, 0.0, 1, SPLINE_ROBUST), 0);
  ASSERT_EQ(sm_filter_spline_band(&reject.a, 1.0, 0.08, 0.008, 0.0, 0, SPLINE_ROBUST), 0);
  // Equality is exact, in integers: rounding the two results may not gain or lose a unit between
  // them.
  for (int i = 0; i < 400; ++i) EXPECT_EQ(pass.a.items[i].z + reject.a.items[i].z, v[i]);

  SliceOwner p;
  fill(p, v);
  // The profile is 400 points of 1 um, or 0.4 mm, so 0.401 is just too long. The next calls try a
  // cut-off of 2.9 samples, an unknown filter kind and a long cut-off below the short one. All of
  // them use the same profile, which the loop then finds unchanged.
  EXPECT_EQ(sm_filter_spline(&p.a, 1.0, 0.401, 0.0, 0, SPLINE_PLAIN), ERR_CANT_CALCULATE);  // > profile
  EXPECT_EQ(sm_filter_spline(&p.a, 1.0, 0.0029, 0.0, 0, SPLINE_PLAIN), ERR_CANT_CALCULATE);
  EXPECT_EQ(sm_filter_spline(&p.a, 1.0, 0.05, 0.0, 0, 3), ERR_CANT_CALCULATE);
  EXPECT_EQ(sm_filter_spline_band(&p.a, 1.0, 0.01, 0.02, 0.0, 1, SPLINE_PLAIN), ERR_CANT_CALCULATE);
  for (int i = 0; i < 400; ++i) ASSERT_EQ(p.a.items[i].z, v[i]);

  // The cut-off of 5 samples fits the 10 points, so it is the single point with data that is
  // refused, with an error code of its own.
  std::vector<int32_t> lone(10, kNoData);
  lone[4] = 7;
  SliceOwner q;
  fill(q, lone);
  EXPECT_EQ(sm_filter_spline(&q.a, 1.0, 0.005, 0.0, 0, SPLINE_PLAIN), ERR_NOT_ENOUGH_DATA);
}

TEST(SplineProfileFilter, CutoffBoundsModesAndPassesAtTheirEdges) {
  // A negative constant passes the low pass unchanged and leaves nothing after the high pass;
  // any mode but 1 keeps the smooth line.
  struct Mode {
    // The negative value also guards the rounding: truncating a filtered -22.9999 would give -22.
    int mode;
    int32_t expect;
  } modes[] = {{0, -23}, {2, -23}, {1, 0}};
  for (const Mode& k : modes) {
    SliceOwner p;
    fill(p, std::vector<int32_t>(100, -23));
    ASSERT_EQ(sm_filter_spline(&p.a, 1.0, 0.02, 0.0, k.mode, SPLINE_PLAIN), 0) << k.mode;
    for (int i = 0; i < 100; ++i) ASSERT_EQ(p.a.items[i].z, k.expect) << k.mode << " " << i;
  }
  // The cut-off may be as long as the profile (100 samples of 1 um: 0.1 mm), not longer.
  struct Cutoff {
    double lc;
    int err;
  } cutoffs[] = {{0.0999, 0}, {0.1, 0}, {0.1001, ERR_CANT_CALCULATE}};
  for (const Cutoff& k : cutoffs) {
    SliceOwner p;
    fill(p, std::vector<int32_t>(100, 40));
    EXPECT_EQ(sm_filter_spline(&p.a, 1.0, k.lc, 0.0, 0, SPLINE_PLAIN), k.err) << k.lc;
  }
  // Two neighbouring points with data are enough to filter.
  std::vector<int32_t> two(10, kNoData);
  two[2] = 5, two[3] = 5;
  SliceOwner q;
  fill(q, two);
  EXPECT_EQ(sm_filter_spline(&q.a, 1.0, 0.005, 0.0, 0, SPLINE_PLAIN), 0);
  EXPECT_EQ(q.a.items[2].z, 5);
  EXPECT_EQ(q.a.items[3].z, 5);
  // Filtering does not extend the line past the last point with data.
  EXPECT_EQ(q.a.items[4].z, kNoData);

  // Band limits: the long cut-off may equal the short one; any pass but 1 rejects the band.
  std::vector<int32_t> v(300);
  // The waves are about 25 and 251 samples long. With cut-offs of 8 and 80 samples the first falls
  // inside the band and the second outside, so rejecting the band visibly alters the profile.
  for (int i = 0; i < 300; ++i) v[i] = int32_t(1500 * std::sin(i / 4.0) + 900 * std::sin(i / 40.0));
  SliceOwner equal;
  fill(equal, v);
  EXPECT_EQ(sm_filter_spline_band(&equal.a, 1.0, 0.02, 0.02, 0.0, 1, SPLINE_PLAIN), 0);
  SliceOwner reject, other;
  fill(reject, v);
  fill(other, v);
  ASSERT_EQ(sm_filter_spline_band(&reject.a, 1.0, 0.08, 0.008, 0.0, 0, SPLINE_PLAIN), 0);
  ASSERT_EQ(sm_filter_spline_band(&other.a, 1.0, 0.08, 0.008, 0.0, 2, SPLINE_PLAIN), 0);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(other.a.items[i].z, reject.a.items[i].z) << i;
  // Without this check, two calls that both did nothing would pass the comparison above.
  bool changed = false;
  for (int i = 0; i < 300; ++i) changed |= reject.a.items[i].z != v[i];
  EXPECT_TRUE(changed);
}

TEST(SplineProfileFilter, AbortLeavesTheProfile) {
  // The hook is global, so it must be put back for later tests. The checks before the restore are
  // EXPECTs, since a failing ASSERT would leave the test with the hook still set.
  const auto saved = tb_check_abort;
  tb_check_abort = [](void*) { return 1; };
  SliceOwner p;
  std::vector<int32_t> v(50, 9);
  fill(p, v);
  EXPECT_EQ(sm_filter_spline(&p.a, 1.0, 0.01, 0.0, 1, SPLINE_PLAIN), ERR_TIDEBASE_ABORTED);
  EXPECT_EQ(sm_filter_spline_band(&p.a, 1.0, 0.02, 0.01, 0.0, 1, SPLINE_PLAIN), ERR_TIDEBASE_ABORTED);
  tb_check_abort = saved;
  // A completed high pass or band pass would turn this constant into 0, so a surviving 9 shows
  // that nothing was written before the abort.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(p.a.items[i].z, 9);
}

}  // namespace

}  // namespace spline_filter_test
