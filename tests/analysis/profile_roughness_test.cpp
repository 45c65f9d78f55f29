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

TEST(ProfileStatistics, AboutZeroTotalHeightAndSegments) {
  // About zero rather than about the mean (2.75 here): the mean |z| and the root mean square.
  Profile p({1, kNoData, 2, 3, 5});
  double out = 0;
  ASSERT_EQ(sm_ra_zero(&p.s, &out), 0);
  EXPECT_DOUBLE_EQ(out, (1 + 2 + 3 + 5) / 4.0);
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

}  // namespace profile_roughness_test
