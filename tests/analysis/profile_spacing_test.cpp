// Profile spacing (Sm, S), length ratio, radius and sag on profiles whose answers are known.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/texture/statistics/profile_spacing.h"
#include "core/errors.h"
#include "core/record_alloc.h"

namespace profile_spacing_test {

namespace {

struct Profile {
  slice s{};
  explicit Profile(const std::vector<int32_t>& z) {
    dm_init_slice(&s);
    s.count = int32_t(z.size());
    EXPECT_EQ(dm_alloc_slice(&s), 0);
    for (size_t i = 0; i < z.size(); ++i) s.items[i] = {int32_t(i), 3, z[i]};
  }
  ~Profile() { dm_free_slice(&s); }
};

constexpr int32_t X = kNoData;

TEST(ProfileSpacing, MeanSpacingOfElements) {
  struct Case {
    const char* name;
    std::vector<int32_t> z;
    int err;
    double sm;
  } cases[] = {
      {"square wave about its mean", {0, 10, 0, 10, 0, 10, 0, 10, 0, 10}, 0, 2.0},
      {"one upward crossing", {0, 0, 10, 10, 10}, ERR_NOT_ENOUGH_DATA, HUGE_VAL},
      // Elements 0..10 apart by 4, then a gap of two missing values: the spacing across it is
      // not counted (upward crossings at 0.5, 4.5, 14.5 and 18.5).
      {"gap breaks the chain", {0, 10, 10, 10, 0, 10, 10, X, X, 10, 10, 10, 10, 0, 10, 10, 10, 0, 10, 10}, 0, 4.0},
      {"two points", {0, 10}, ERR_NOT_ENOUGH_DATA, HUGE_VAL},
      // A value equal to the mean starts an upward crossing (z_j <= m < z_j+1), at the point itself.
      {"values on the mean", {5, 10, 0, 5, 10, 0, 5, 10, 0}, 0, 3.0},
      // Neighbours 4e9 apart: mean -8e8, crossings at 0.3 (pair 0-1) and 2.6 (pair 2-3), both
      // coordinates moved by the fraction: hypot(2.3, 0.3).
      {"steps beyond 32 bits", {-2000000000, 2000000000, -2000000000, 0, -2000000000}, 0, std::hypot(2.3, 0.3)},
  };
  for (const Case& c : cases) {
    Profile p(c.z);
    double sm = 0;
    EXPECT_EQ(sm_mean_spacing(&p.s, &sm), c.err) << c.name;
    if (c.sm == HUGE_VAL) EXPECT_EQ(sm, c.sm) << c.name;
    else EXPECT_NEAR(sm, c.sm, 1e-12) << c.name;
  }
}

TEST(ProfileSpacing, PeakSpacingThresholdAndGaps) {
  // pv 1000: a peak rising 9 above the valley before it does not count, one rising 10 does.
  // Counted peaks at 5, 7 and 11 (not 3 or 9; the walk starts with a valley search): spacings 2, 4.
  Profile p({0, 1000, 0, 9, 0, 10, 0, 1000, 0, 9, 0, 30, 0});
  double s = 0;
  ASSERT_EQ(sm_peak_spacing(&p.s, &s), 0);
  EXPECT_DOUBLE_EQ(s, 3.0);
  // Three missing values break the chain: spacings 2 (3 to 5) and 2 (13 to 15), not 8 across.
  Profile gap({0, 1000, 0, 100, 0, 100, 0, X, X, X, 0, 200, 0, 150, 0, 150, 0});
  ASSERT_EQ(sm_peak_spacing(&gap.s, &s), 0);
  EXPECT_DOUBLE_EQ(s, 2.0);
  // Flat bottoms and flat tops: the first point of a level valley is the valley (z <= the next),
  // the first of a level top the peak (z >= the next).
  Profile bottoms({0, 1000, 0, 0, 1000, 0, 0, 1000, 0});
  ASSERT_EQ(sm_peak_spacing(&bottoms.s, &s), 0);
  EXPECT_DOUBLE_EQ(s, 3.0);
  Profile tops({1000, 0, 1000, 1000, 0, 1000, 1000, 0});
  ASSERT_EQ(sm_peak_spacing(&tops.s, &s), 0);
  EXPECT_DOUBLE_EQ(s, 3.0);
  Profile flat({5, 5, 5, 5});
  EXPECT_EQ(sm_peak_spacing(&flat.s, &s), ERR_NOT_ENOUGH_DATA);
  EXPECT_EQ(s, HUGE_VAL);
}

TEST(ProfileSpacing, LengthRadiusAndSag) {
  Profile p({0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0});
  double proj = -1, dev = -1, ratio = -1;
  ASSERT_EQ(sm_profile_length(&p.s, 1.0, 1.0, &proj, &dev, &ratio), 0);
  EXPECT_DOUBLE_EQ(proj, 10);
  EXPECT_NEAR(dev, 10 * std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(ratio, std::sqrt(2.0), 1e-12);
  // Neighbours 4e9 apart: each step is hypot(1, 4e9), not a difference wrapped in 32 bits.
  Profile steep({-2000000000, 2000000000, -2000000000});
  ASSERT_EQ(sm_profile_length(&steep.s, 1.0, 1.0, &proj, &dev, &ratio), 0);
  EXPECT_DOUBLE_EQ(dev, 2 * std::hypot(1.0, 4e9));
  Profile holes({X, 3, X, 4});
  ratio = -1;
  EXPECT_EQ(sm_profile_length(&holes.s, 1.0, 1.0, &proj, &dev, &ratio), ERR_NOT_ENOUGH_DATA);
  EXPECT_EQ(ratio, -1);
  EXPECT_EQ(sm_profile_length(nullptr, 1.0, 1.0, &proj, &dev, &ratio), ERR_INVALID_PARAM);

  curvInfo fit{};
  fit.x2_coef = -0.5;
  fit.length = 10;
  double r = 0, sag = 0;
  sm_fit_radius(&fit, 2.0, &r);
  sm_fit_sag(&fit, &sag);
  EXPECT_DOUBLE_EQ(r, 4);
  EXPECT_DOUBLE_EQ(sag, 12.5);
  fit.x2_coef = 0;
  sm_fit_radius(&fit, 2.0, &r);
  EXPECT_EQ(r, 0);
}

}  // namespace

}  // namespace profile_spacing_test
