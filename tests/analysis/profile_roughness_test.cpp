// Profile statistics, the peak-to-valley family and profile polynomial fits.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/texture/fits/profile_fit.h"
#include "analysis/texture/statistics/profile_roughness.h"
#include "core/errors.h"
#include "core/record_alloc.h"

namespace profile_roughness_test {

namespace {

struct Profile {
  slice s;
  explicit Profile(const std::vector<int32_t>& z) {
    dm_init_slice(&s);
    s.count = int32_t(z.size());
    if (s.count) {
      EXPECT_EQ(dm_alloc_slice(&s), 0);
    }
    for (int32_t i = 0; i < s.count; ++i) s.items[i] = {100 + i, 7, z[size_t(i)]};
  }
  ~Profile() { dm_free_slice(&s); }
};

TEST(ProfileStatistics, MeansDeviationsAndMoments) {
  double out = 5;
  Profile one({3});
  EXPECT_EQ(sm_mean(&one.s, &out), ERR_NOT_ENOUGH_DATA);
  EXPECT_EQ(out, 0);
  Profile none({kNoData, 0x7FFFFFFF});
  EXPECT_EQ(sm_mean(&none.s, &out), ERR_ALL_BAD_DATA);
  // What each deviation leaves in its output when it cannot answer: a profile too short, or one
  // without a valid value, whose failure the mean reports.
  struct Case {
    const char* name;
    int (*fn)(const slice*, double*);
    const Profile& p;
    int err;
    double left;
  } const refusals[] = {
      {"sm_ra", sm_ra, one, ERR_NOT_ENOUGH_DATA, 0},      {"sm_rq", sm_rq, one, ERR_NOT_ENOUGH_DATA, 0},
      {"sm_rsk", sm_rsk, one, ERR_NOT_ENOUGH_DATA, HUGE_VAL}, {"sm_rku", sm_rku, one, ERR_NOT_ENOUGH_DATA, HUGE_VAL},
      {"sm_ra", sm_ra, none, ERR_ALL_BAD_DATA, HUGE_VAL}, {"sm_rq", sm_rq, none, ERR_ALL_BAD_DATA, HUGE_VAL},
  };
  for (const Case& c : refusals) {
    out = 5;
    EXPECT_EQ(c.fn(&c.p.s, &out), c.err) << c.name;
    EXPECT_EQ(out, c.left) << c.name;
  }
  Profile p({1, kNoData, 2, 0x7FFFFFFF, 3, 6});  // both no-data forms are missing
  ASSERT_EQ(sm_ra(&p.s, &out), 0);
  EXPECT_EQ(out, 1.5);
  ASSERT_EQ(sm_rq(&p.s, &out), 0);
  EXPECT_DOUBLE_EQ(out, std::sqrt((4 + 1 + 0 + 9) / 4.0));
  Profile cubes({2000, -1000, -1000});
  ASSERT_EQ(sm_rsk_zero(&cubes.s, &out), 0);
  EXPECT_NEAR(out, 6e9 / (3 * std::pow(std::sqrt(2e6), 3)), 1e-12);
  EXPECT_NEAR(out, 0.70711, 1e-5);
  Profile flat({4, 4, 4});
  ASSERT_EQ(sm_rsk(&flat.s, &out), 0);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(sm_rku(&flat.s, &out), ERR_CANT_CALCULATE);
  EXPECT_EQ(out, HUGE_VAL);
  Profile zeros({0, 0});
  EXPECT_EQ(sm_rku_zero(&zeros.s, &out), ERR_CANT_CALCULATE);
  EXPECT_EQ(sm_rku_zero(&one.s, &out), ERR_CANT_CALCULATE) << "fewer than two points";
}

TEST(ProfileStatistics, PeakValleyBandsAndCrossSections) {
  Profile p({5, 9, 9, 1, 1});
  peakvalInfo pv;
  ASSERT_EQ(pv_peakval_1d(&p.s, &pv), 0);
  EXPECT_EQ(pv.peak, 9);
  EXPECT_EQ(pv.peak_x, 101);
  EXPECT_EQ(pv.valley_x, 103);
  EXPECT_EQ(pv.peak_y, 7);
  EXPECT_EQ(pv.pv, 8);
  // Each position is the point's own x and y.
  for (int32_t i = 0; i < p.s.count; ++i) p.s.items[i].y = 20 + i;
  ASSERT_EQ(pv_peakval_1d(&p.s, &pv), 0);
  EXPECT_EQ(pv.peak_y, 21);
  EXPECT_EQ(pv.valley_y, 23);
  EXPECT_EQ(pv.valley_x, 103);
  Profile wide({2000000000, -2000000000});
  EXPECT_EQ(pv_peakval_1d(&wide.s, &pv), ERR_PEAKVAL_OVERFLOW);
  EXPECT_EQ(pv.pv, 0);
  int32_t a, b, between, t;
  Profile bands({10, 11, -11, -10, kNoData});
  ASSERT_EQ(sm_count_bands(&bands.s, 10, -10, &a, &b, &between, &t), 0);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(between, 2);
  EXPECT_EQ(t, 4);
  crossSectionInfo area;
  Profile cs({3, -1, 0});
  ASSERT_EQ(sm_cross_section_area(&cs.s, 0, &area), 0);
  EXPECT_EQ(area.above, 3);
  EXPECT_EQ(area.below, 1);
  EXPECT_EQ(area.net, 2);
  EXPECT_EQ(area.total, 4);
  flt_pnt2 fp[] = {{0, 1.5f}, {1, kNoFloat}, {2, -2.0f}};
  flt_pnt2_ary f{3, 3, fp};
  dpeakvalInfo dpv;
  ASSERT_EQ(sm_profile_peakval(&f, kNoFloat, &dpv), 0);
  EXPECT_EQ(dpv.pv, 3.5);
  EXPECT_EQ(dpv.valley_x, 2);
  EXPECT_EQ(dpv.npoints, 2);
  EXPECT_EQ(dpv.mean, (1.5 - 2.0) / 2);
}

TEST(ProfileStatistics, TenPointHeightsAndSegments) {
  // Five hills and five dales about a mean of 0, each a separate run.
  std::vector<int32_t> z;
  const int hills[] = {50, 40, 30, 20, 10}, dales[] = {-45, -35, -25, -15, -5};
  for (int k = 0; k < 5; ++k) {
    z.insert(z.end(), {hills[k], hills[k] / 2, 0, dales[k], dales[k] / 2, 0});
  }
  Profile p(z);
  double out;
  ASSERT_EQ(sm_rzi(&p.s, &out), 0);
  EXPECT_EQ(out, (150 + 125) / 5.0);
  ASSERT_EQ(sm_r3zi(&p.s, &out), 0);
  EXPECT_EQ(out, 30 + 25);
  EXPECT_EQ(sm_rz_points(&p.s, &out, 4), ERR_INVALID_PARAM);
  std::vector<int32_t> four(z.begin(), z.begin() + 24);
  Profile q(four);
  EXPECT_EQ(sm_rzi(&q.s, &out), ERR_NOT_ENOUGH_DATA) << "only four hills";
  // Eleven points: RzD segments of 2, 2, 2, 2, 3; ISO segments (k = 5) of 3, 2, 2, 2, 2.
  Profile e({0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 9});
  ASSERT_EQ(sm_rzd(&e.s, &out), 0);
  EXPECT_EQ(out, (1 + 2 + 3 + 4 + 9) / 5.0);
  double largest = 0;
  ASSERT_EQ(pv_iso_segments_1d(&e.s, 5, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &largest), 0);
  EXPECT_EQ(largest, 4) << "the first segment takes the extra point, so 5 and 9 share one";
  double mean_pv;
  ASSERT_EQ(pv_iso_segments_1d(&e.s, 5, nullptr, nullptr, &mean_pv, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(mean_pv, (1 + 2 + 3 + 4 + 4) / 5.0);  // {0,1,0} {2,0} {3,0} {4,0} {5,9}
  Profile ten(std::vector<int32_t>(10, 1));
  EXPECT_EQ(sm_rzd(&ten.s, &out), ERR_NOT_ENOUGH_DATA);
}

TEST(ProfileFit, PistonLineAndParabola) {
  Profile gap({kNoData, kNoData, kNoData, 10, kNoData, 20, kNoData});
  curvInfo fit;
  fit.x3_coef = 42;
  sm_fit_poly(1, &gap.s, &fit);
  EXPECT_DOUBLE_EQ(fit.x_coef, 5);
  EXPECT_DOUBLE_EQ(fit.offset, -5);
  EXPECT_EQ(fit.x3_coef, 42) << "reserved fields are left alone";
  EXPECT_EQ(fit.x1, 103);
  EXPECT_EQ(fit.x2, 105);
  EXPECT_EQ(fit.length, 3);
  EXPECT_EQ(fit.xn, 106);
  sm_fit_poly(2, &gap.s, &fit);
  EXPECT_EQ(fit.type, 2);
  EXPECT_EQ(fit.x2_coef, 0) << "two points give a line";
  std::vector<int32_t> z;
  for (int i = 0; i < 9; ++i) z.push_back(3 * i * i - 7 * i + 11);
  Profile par(z);
  sm_fit_poly(2, &par.s, &fit);
  EXPECT_NEAR(fit.x2_coef, 3, 1e-9);
  EXPECT_NEAR(fit.x_coef, -7, 1e-9);
  sm_remove_fit(&par.s, &fit);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(par.s.items[i].z, 0);
  Profile empty({kNoData, kNoData});
  sm_fit_poly(2, &empty.s, &fit);
  EXPECT_EQ(fit.npoints, 0);
  EXPECT_EQ(fit.length, 0);
  EXPECT_EQ(fit.x1, -1);
  EXPECT_EQ(fit.offset, 0);
  // Removal rounds the fitted value: -2.5 subtracts -3.
  Profile r({0, 0});
  curvInfo piston{};
  piston.type = 0;
  piston.offset = -2.5;
  sm_remove_fit(&r.s, &piston);
  EXPECT_EQ(r.s.items[0].z, 3);
}

}  // namespace

namespace {

// Fits of each order against numpy.polyfit over the valid points (their indices as abscissa),
// higher orders taken as the parabola, the no-data edge, and removal of each order's terms only.
TEST(ProfileFits, EachOrderAgainstNumpyPolyfit) {
  const std::vector<int32_t> z = {5, 9, 4, kNoData, 12, 7, 15, kNoData, 8, 20};
  Profile p(z);
  const struct {
    int order;
    double c0, c1, c2;
  } cases[] = {
      {0, 9.999999999999996, 0, 0},
      {1, 5.025380710659901, 1.1370558375634519, 0},
      {2, 5.959295929592967, 0.3639036980621114, 0.08629516797833661},
      {3, 5.959295929592967, 0.3639036980621114, 0.08629516797833661},
      {-1, 5.959295929592967, 0.3639036980621114, 0.08629516797833661},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.order);
    curvInfo fit{};
    sm_fit_poly(c.order, &p.s, &fit);
    EXPECT_EQ(fit.type, c.order);
    EXPECT_EQ(fit.npoints, 8);
    EXPECT_NEAR(fit.offset, c.c0, 1e-9);
    EXPECT_NEAR(fit.x_coef, c.c1, 1e-11);
    EXPECT_NEAR(fit.x2_coef, c.c2, 1e-12);
  }
  // The largest value with data is one below the no-data marker.
  Profile edge({0x7FFFFFF7, 0x7FFFFFF8, 0x7FFFFFFF, 6});
  curvInfo fit{};
  sm_fit_poly(2, &edge.s, &fit);
  EXPECT_EQ(fit.npoints, 2);
  EXPECT_EQ(fit.x2, 103);
  EXPECT_EQ(fit.length, 4);
  Profile one({kNoData, 7, kNoData});
  sm_fit_poly(2, &one.s, &fit);
  EXPECT_EQ(fit.npoints, 1);
  EXPECT_EQ(fit.offset, 7);
  EXPECT_EQ(fit.x_coef, 0);

  // Removal uses the terms of the fit's type only; a half rounds away from zero either way.
  const struct {
    int32_t type;
    std::vector<int32_t> after;  // of {0, 0, 0, no data} less 2.5 + 1 i + 0.5 i^2
  } removals[] = {
      {0, {-3, -3, -3, kNoData}},
      {1, {-3, -4, -5, kNoData}},
      {2, {-3, -4, -7, kNoData}},
      {5, {-3, -4, -7, kNoData}},
  };
  for (const auto& r : removals) {
    SCOPED_TRACE(r.type);
    Profile q({0, 0, 0, kNoData});
    curvInfo f{};
    f.type = r.type;
    f.offset = 2.5, f.x_coef = 1, f.x2_coef = 0.5;
    sm_remove_fit(&q.s, &f);
    for (size_t i = 0; i < r.after.size(); ++i) EXPECT_EQ(q.s.items[i].z, r.after[i]) << i;
  }
}

TEST(ProfileStatistics, AboutZeroTotalHeightAndSegments) {
  // About zero rather than about the mean (2.75 here): the mean |z| and the root mean square.
  Profile p({1, kNoData, 2, 3, 5});
  double out = 0;
  ASSERT_EQ(sm_ra_zero(&p.s, &out), 0);
  EXPECT_DOUBLE_EQ(out, (1 + 2 + 3 + 5) / 4.0);
  Profile signs({1, -2, 3, -5});
  ASSERT_EQ(sm_ra_zero(&signs.s, &out), 0);
  EXPECT_DOUBLE_EQ(out, (1 + 2 + 3 + 5) / 4.0) << "the mean of |z|, not |mean z|";
  ASSERT_EQ(sm_rms(&p.s, &out), 0);
  EXPECT_DOUBLE_EQ(out, std::sqrt((1 + 4 + 9 + 25) / 4.0));
  Profile one({4});
  EXPECT_EQ(sm_rms(&one.s, &out), ERR_NOT_ENOUGH_DATA);
  peakvalInfo rt;
  ASSERT_EQ(sm_rt(&p.s, &rt), 0);
  EXPECT_EQ(rt.pv, 4);
  EXPECT_EQ(rt.peak_x, 104);

  // Two segments of six: peaks 5 and 4, valleys -3 and -6, peak-to-valleys 8 and 10.
  Profile seg({0, 5, -3, 2, 1, -1, 4, -6, 2, 3, 0, 1});
  double peak, valley, pv, pv2, max_pv, r3z, max_pv2;
  ASSERT_EQ(pv_iso_segments_1d(&seg.s, 2, &peak, &valley, &pv, &pv2, &max_pv, &r3z, &max_pv2), 0);
  EXPECT_EQ(peak, 4.5);
  EXPECT_EQ(valley, 4.5);  // a depth
  EXPECT_EQ(pv, 9);
  EXPECT_EQ(pv2, 9);
  EXPECT_EQ(max_pv, 10);
  EXPECT_EQ(max_pv2, 10);
  EXPECT_EQ(pv_iso_segments_1d(&p.s, 2, &peak, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            ERR_NOT_ENOUGH_DATA);
  // R3z is the mean over the sampling lengths that have a three-point height: five lengths of
  // 20, four of them a wave of period 5 (peaks 951, valleys -951: 1902 each), the middle one flat
  // (no peaks to take), which leaves the mean at 1902.
  std::vector<int32_t> waves(100);
  for (int i = 0; i < 100; ++i)
    waves[size_t(i)] = i / 20 == 2 ? 0 : int32_t(std::lround(1000 * std::sin(2 * M_PI * (i % 5) / 5.0)));
  Profile five(waves);
  ASSERT_EQ(pv_iso_segments_1d(&five.s, 5, nullptr, nullptr, nullptr, nullptr, nullptr, &r3z, nullptr), 0);
  EXPECT_NEAR(r3z, 1902, 1e-9);

  // Band counts of a float profile: above 2, below -1, between them (inclusive).
  flt_pnt2 pts[6] = {{0, 3.5f}, {1, 2.0f}, {2, -1.0f}, {3, -1.5f}, {4, 0.0f}, {5, 1e30f}};
  flt_pnt2_ary fp{};
  fp.count = 6;
  fp.items = pts;
  int32_t above, below, between, total;
  ASSERT_EQ(sm_profile_count_bands(&fp, 0.0f, 2, -1, &above, &below, &between, &total), 0);
  EXPECT_EQ(above, 1);
  EXPECT_EQ(below, 1);
  EXPECT_EQ(between, 3);
  EXPECT_EQ(total, 5);  // 1e30 has no value
}

}  // namespace

namespace {

// The edges each statistic states: two points are enough, fewer are not; only values below the
// no-data value count; the overflow limit of peak-to-valley; the order of the refusals.
TEST(ProfileStatistics, EdgesOfCountsAndRefusals) {
  Profile two({1, 4});
  struct Fn {
    const char* name;
    int (*fn)(const slice*, double*);
    double want;
  } const twos[] = {
      {"sm_mean", sm_mean, 2.5},          {"sm_ra", sm_ra, 1.5},
      {"sm_rq", sm_rq, 1.5},              {"sm_ra_zero", sm_ra_zero, 2.5},
      {"sm_rms", sm_rms, std::sqrt(17 / 2.0)}, {"sm_rsk", sm_rsk, 0},
      {"sm_rku", sm_rku, 1},              {"sm_rsk_zero", sm_rsk_zero, (1 + 64) / (2 * std::pow(17 / 2.0, 1.5))},
      {"sm_rku_zero", sm_rku_zero, (1 + 256) / (2 * std::pow(17 / 2.0, 2))},
  };
  for (const Fn& f : twos) {
    double out = -1;
    EXPECT_EQ(f.fn(&two.s, &out), 0) << f.name << ": two points are enough";
    EXPECT_NEAR(out, f.want, 1e-12) << f.name;
  }
  // The moments about zero look for a valid point before the length: one missing point is 27,
  // one valid point is a skewness of 0 and no kurtosis.
  Profile lone_missing({kNoData}), lone({7}), zeros({0, 0});
  double out = 5;
  EXPECT_EQ(sm_rsk_zero(&lone_missing.s, &out), ERR_ALL_BAD_DATA);
  EXPECT_EQ(out, 0);
  out = 5;
  EXPECT_EQ(sm_rku_zero(&lone_missing.s, &out), ERR_ALL_BAD_DATA);
  EXPECT_EQ(out, 0);
  out = 5;
  EXPECT_EQ(sm_rsk_zero(&lone.s, &out), 0);
  EXPECT_EQ(out, 0);
  out = 5;
  EXPECT_EQ(sm_rku_zero(&lone.s, &out), ERR_CANT_CALCULATE);
  EXPECT_EQ(out, HUGE_VAL);
  out = 5;
  EXPECT_EQ(sm_rsk_zero(&zeros.s, &out), 0);
  EXPECT_EQ(out, 0) << "no spread";

  // Peak-to-valley up to 2147483647 is kept; one more overflows and clears the record.
  struct Pv {
    int32_t peak, valley;
    int err;
  } const spans[] = {{2147483000, -647, 0}, {2147483000, -648, ERR_PEAKVAL_OVERFLOW}, {0x7FFFFFF7, 0, 0}};
  for (const Pv& c : spans) {
    Profile p({c.valley, c.peak});
    peakvalInfo pv;
    EXPECT_EQ(pv_peakval_1d(&p.s, &pv), c.err) << c.peak << " " << c.valley;
    EXPECT_EQ(pv.peak, c.err ? 0 : c.peak);
    EXPECT_EQ(pv.npoints, c.err ? 0 : 2);
    EXPECT_EQ(double(pv.pv), c.err ? 0.0 : double(c.peak) - c.valley);
  }
  Profile missing({kNoData, 0x7FFFFFF9});
  peakvalInfo pv;
  EXPECT_EQ(pv_peakval_1d(&missing.s, &pv), ERR_ALL_BAD_DATA);
  EXPECT_EQ(pv.npoints, 0);

  // A float profile without a point below the cutoff; a point at the cutoff does not count.
  flt_pnt2 fp[] = {{0, 3.0f}, {1, 3.0f}};
  flt_pnt2_ary f{2, 2, fp};
  dpeakvalInfo dpv;
  EXPECT_EQ(sm_profile_peakval(&f, 3.0f, &dpv), ERR_ALL_BAD_DATA);
  EXPECT_EQ(dpv.npoints, 0);
  ASSERT_EQ(sm_profile_peakval(&f, 3.5f, &dpv), 0);
  EXPECT_EQ(dpv.npoints, 2);
  EXPECT_EQ(dpv.peak_x, 0) << "ties go to the first point";
  // The float band count takes every y below 2^31, compared with the levels as floats.
  flt_pnt2 big[] = {{0, 2147483648.0f}, {1, 2147483520.0f}, {2, 5.0f}, {3, 4.0f}};
  flt_pnt2_ary fb{4, 4, big};
  int32_t a = -1, b = -1, between = -1, t = -1;
  ASSERT_EQ(sm_profile_count_bands(&fb, 0.0f, 5, 5, &a, &b, &between, &t), 0);
  EXPECT_EQ(t, 3);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(between, 1) << "a value equal to both levels";
  EXPECT_EQ(b, 1);

  // Band counts and cross sections of profiles without a point or without a valid one.
  Profile empty({}), all_missing({kNoData, kNoData});
  a = b = between = t = -1;
  EXPECT_EQ(sm_count_bands(&empty.s, 1, 0, &a, &b, &between, &t), ERR_ALL_BAD_DATA);
  EXPECT_EQ(a + b + between + t, 0);
  a = b = between = t = -1;
  EXPECT_EQ(sm_count_bands(&all_missing.s, 1, 0, &a, &b, &between, &t), ERR_ALL_BAD_DATA);
  EXPECT_EQ(a + b + between + t, 0);
  crossSectionInfo area;
  EXPECT_EQ(sm_cross_section_area(&empty.s, 0, &area), ERR_NOT_ENOUGH_DATA);
  EXPECT_EQ(sm_cross_section_area(&all_missing.s, 0, &area), ERR_ALL_BAD_DATA);
  EXPECT_EQ(area.total, 0);
}

TEST(ProfileStatistics, PeakToValleyLevelsAndSegmentLimits) {
  // Mean -50/70: the level is the mean truncated toward zero, 0, and points at the level are out
  // of both searches, so the zeros part the five hills of 10 and the five dales of -20. A level
  // of -1 (the floor) or points at the level kept would join the hills into one run.
  std::vector<int32_t> z;
  for (int k = 0; k < 5; ++k) z.insert(z.end(), {10, 0});
  for (int k = 0; k < 5; ++k) z.insert(z.end(), {-20, 0});
  z.insert(z.end(), 50, 0);
  Profile p(z);
  double out = -1;
  ASSERT_EQ(sm_rzi(&p.s, &out), 0);
  EXPECT_EQ(out, (50 + 100) / 5.0);
  ASSERT_EQ(sm_r3zi(&p.s, &out), 0);
  EXPECT_EQ(out, 30);
  for (int32_t n : {2, 4, 6}) EXPECT_EQ(sm_rz_points(&p.s, &out, n), ERR_INVALID_PARAM) << n;
  // A hill at the profile's start is removed whole, back to its first point: the separate peaks
  // are 9, 5 and 4 (mean and level 0), the valleys -9, -9 and -8, so R3z is 4 + 8.
  Profile start({8, 9, 0, 5, 0, 4, 0, -8, 0, -9, 0, -9, 0});
  ASSERT_EQ(sm_r3zi(&start.s, &out), 0);
  EXPECT_EQ(out, 12);

  // A segment of RzD without a valid point: not enough data.
  Profile gap({kNoData, kNoData, 0, 1, 0, 2, 0, 3, 0, 4, 5});
  EXPECT_EQ(sm_rzd(&gap.s, &out), ERR_NOT_ENOUGH_DATA);
  EXPECT_EQ(out, 0);

  // Sampling lengths: at least one, on a profile of more than ten points; the length is looked at
  // first. No segment with a valid point leaves every output at HUGE_VAL and still answers 0.
  Profile eleven({0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 9}), ten(std::vector<int32_t>(10, 1));
  double peak = 5;
  EXPECT_EQ(pv_iso_segments_1d(&eleven.s, 0, &peak, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            ERR_INVALID_PARAM);
  EXPECT_EQ(pv_iso_segments_1d(&eleven.s, -1, &peak, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            ERR_INVALID_PARAM);
  EXPECT_EQ(pv_iso_segments_1d(&ten.s, 0, &peak, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            ERR_NOT_ENOUGH_DATA);
  double largest = 0;
  ASSERT_EQ(pv_iso_segments_1d(&eleven.s, 1, &peak, nullptr, nullptr, nullptr, &largest, nullptr, nullptr), 0);
  EXPECT_EQ(peak, 9);
  EXPECT_EQ(largest, 9);
  Profile none(std::vector<int32_t>(11, kNoData));
  double r3z = 5;
  ASSERT_EQ(pv_iso_segments_1d(&none.s, 5, &peak, nullptr, nullptr, nullptr, &largest, &r3z, nullptr), 0);
  EXPECT_EQ(peak, HUGE_VAL);
  EXPECT_EQ(largest, HUGE_VAL);
  EXPECT_EQ(r3z, HUGE_VAL);
  // Six-point segments hold two runs above their mean, too few for R3z: that output stays unset
  // while the peak outputs are written.
  Profile seg({0, 5, -3, 2, 1, -1, 4, -6, 2, 3, 0, 1});
  ASSERT_EQ(pv_iso_segments_1d(&seg.s, 2, &peak, nullptr, nullptr, nullptr, nullptr, &r3z, nullptr), 0);
  EXPECT_EQ(peak, 4.5);
  EXPECT_EQ(r3z, HUGE_VAL);
}

}  // namespace

}  // namespace profile_roughness_test
