// Nice axis numbers: the thresholds, widening, tick steps and minor divisions, against values
// worked out by hand from the rules.
#include <gtest/gtest.h>

#include <cmath>

#include "core/errors.h"
#include "plots/tidegraph/tg_nice.h"

namespace tg_nice_test {

namespace {

TEST(NiceNumbers, ThresholdsPickOneTwoFiveOrTen) {
  const struct {
    double x;
    int nearest;
    double want;
  } cases[] = {{0.0123, 0, 0.02}, {0.0123, 1, 0.01}, {7.08, 1, 10}, {7.07, 1, 5}, {1.414, 1, 1}, {1.415, 1, 2},
               {3.16, 1, 2},      {3.17, 1, 5},      {2, 0, 2},     {2.01, 0, 5}, {500, 0, 500},  {5.01, 0, 10}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(tg_nice_num(c.x, c.nearest), c.want) << c.x << " " << c.nearest;
  EXPECT_EQ(tg_nice_num(0, 1), HUGE_VAL);
  EXPECT_EQ(tg_nice_num(-3, 0), HUGE_VAL);
}

TEST(NiceNumbers, AxisWidensToNiceIncrements) {
  double r[2] = {0.3, 9.7};
  ASSERT_EQ(tg_nice_axis(r, 5), 0);  // niceRange 10, increment nice(2.5) = 2
  EXPECT_DOUBLE_EQ(r[0], 0);
  EXPECT_DOUBLE_EQ(r[1], 10);
  double bad[2] = {3, 3};
  EXPECT_EQ(tg_nice_axis(bad, 5), ERR_BAD_PARAM);
  double few[2] = {0, 1};
  EXPECT_EQ(tg_nice_axis(few, 1), ERR_BAD_PARAM);
  double two[2] = {0.3, 9.7};
  ASSERT_EQ(tg_nice_axis(two, 2), 0);  // two ticks are enough: increment nice(10) = 10
  EXPECT_DOUBLE_EQ(two[0], 0);
  EXPECT_DOUBLE_EQ(two[1], 10);
}

TEST(NiceNumbers, TickStepsByTheRangesLeadingDigits) {
  const struct {
    double lo, hi, major, minor, first_major, first_minor;
    int count;
  } cases[] = {
      {0, 1, 0.2, 0.1, 0, 0, 6},       // f exactly 1
      {0, 8, 2, 0.5, 0, 0, 5},         // f >= 7
      {0.3, 2.8, 0.5, 0.1, 0.5, 0.4, 5},  // f < 3: majors 0.5 .. 2.5, minors from 0.4
      {0, 35, 10, 1, 0, 0, 4},         // f < 4: majors of the power itself, minors a tenth of it
      {0, 3, 1, 0.1, 0, 0, 4},         // f exactly 3 is past f < 3
      {0, 4, 1, 0.2, 0, 0, 5},         // f exactly 4 is past f < 4
      {-1, 4, 1, 0.2, -1, -1, 6},      // f < 7
  };
  for (const auto& c : cases) {
    const double r[2] = {c.lo, c.hi};
    double fm, fn, ms, ns;
    int n;
    ASSERT_EQ(tg_nice_ticks(r, &fm, &fn, &ms, &ns, &n), 0);
    EXPECT_DOUBLE_EQ(ms, c.major) << c.lo << ".." << c.hi;
    EXPECT_DOUBLE_EQ(ns, c.minor) << c.lo << ".." << c.hi;
    EXPECT_DOUBLE_EQ(fm, c.first_major) << c.lo << ".." << c.hi;
    EXPECT_NEAR(fn, c.first_minor, 1e-12) << c.lo << ".." << c.hi;
    EXPECT_EQ(n, c.count) << c.lo << ".." << c.hi;
  }
  const double bad[2] = {1, 0};
  EXPECT_EQ(tg_nice_ticks(bad, nullptr, nullptr, nullptr, nullptr, nullptr), ERR_BAD_PARAM);
}

TEST(NiceNumbers, MinorDivisionsSplitTheMajorStepEvenly) {
  const struct {
    double lo, hi;
    int majors, divisions;
  } cases[] = {
      {0, 10, 5, 5},    // step 2.5 -> 250
      {0, 6, 5, 3},     // step 1.5 -> 150
      {0, 5, 5, 5},     // step 1.25 -> 125
      {0, 4, 5, 4},     // step 1 -> 100
      {0, 3, 5, 5},     // step 0.75 -> 750: divisible by 250, the first rule
      {0, 7, 5, 0},     // step 1.75 -> 175
      {0, 1, 4, 0},     // step 0.333... not three digits
      {0, 4.00002, 5, 4},  // step 1.000005 -> 100.0005: within 0.001 of three digits
      {0, 4.00008, 5, 0},  // step 1.00002 -> 100.002: not
  };
  for (const auto& c : cases) {
    const double r[2] = {c.lo, c.hi};
    int d = -1;
    ASSERT_EQ(tg_minor_ticks(r, c.majors, &d), 0);
    EXPECT_EQ(d, c.divisions) << c.lo << ".." << c.hi << " / " << c.majors;
  }
  const double r[2] = {0, 1};
  int d = -1;
  EXPECT_EQ(tg_minor_ticks(r, 1, &d), ERR_BAD_PARAM);
  EXPECT_EQ(d, 0);
}

}  // namespace

}  // namespace tg_nice_test
