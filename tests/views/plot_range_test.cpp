/*
 * Runs computePlotMinMax over a table of modes, pairs of settings and data ranges, and compares
 * the axis range and the returned value with the expected ones. The meaning of the two settings
 * depends on the mode: limits in 0, centre and range in 1, maximum and range in 2, minimum and
 * range in 3.
 */
#include "views/plot_range.h"

#include <gtest/gtest.h>

namespace plot_range_test {
namespace {

struct RangeCase {
  const char* what;
  int32_t mode;
  plotLimitSetting first, second;
  double low, high;            // data range in
  double want_low, want_high;  // axis range out
  // The function's return value. It is one end of the new range, except in the first row (99) and
  // the unknown mode (2), where it is a setting's own value.
  double answer;
};

// The 99 lies outside every expected range, so an automatic value used as a limit would show up.
constexpr plotLimitSetting kAuto{PLOT_LIMIT_AUTO, 99.0};
plotLimitSetting fixed(double v) { return {PLOT_LIMIT_FIXED, v}; }

TEST(ComputePlotMinMax, Table) {
  // With only a maximum, the low end is the lower of the data's low and the maximum less the span:
  // data 4..6 with maximum 5 gives 5 - 2 = 3, while -9..1 keeps -9.
  const RangeCase cases[] = {
      {"both automatic", 1, kAuto, kAuto, 1, 4, 1, 4, 99},
      {"limits: both", 0, fixed(8), fixed(-2), 1, 4, -2, 8, -2},
      {"limits: maximum only", 0, fixed(8), kAuto, 1, 4, 1, 8, 8},
      {"limits: minimum only", 0, kAuto, fixed(-2), 1, 4, -2, 4, -2},
      {"centre and range", 1, fixed(10), fixed(-4), 1, 4, 8, 12, 8},
      {"centre only", 1, fixed(0), kAuto, -3, 1, -3, 3, -3},
      {"range only", 1, kAuto, fixed(6), 0, 10, 2, 8, 2},
      {"max and range", 2, fixed(10), fixed(-4), 0, 3, 6, 10, 6},
      {"max only keeps a lower low", 2, fixed(5), kAuto, -9, 1, -9, 5, -9},
      {"max only moves the low", 2, fixed(5), kAuto, 4, 6, 3, 5, 3},
      {"max: positive range", 2, kAuto, fixed(4), 0, 10, 6, 10, 6},
      {"max: negative range within span", 2, kAuto, fixed(-5), 0, 10, 0, 5, 5},
      {"max: negative range beyond span", 2, kAuto, fixed(-15), 0, 10, -15, -5, -15},
      {"min and range", 3, fixed(-1), fixed(-4), 0, 3, -1, 3, 3},
      {"min only keeps a higher high", 3, fixed(-5), kAuto, 0, 9, -5, 9, 9},
      {"min only moves the high", 3, fixed(5), kAuto, 0, 2, 5, 7, 7},
      {"min: positive range", 3, kAuto, fixed(4), 0, 10, 0, 4, 4},
      {"min: negative range within span", 3, kAuto, fixed(-5), 0, 10, 5, 10, 5},
      {"min: negative range beyond span", 3, kAuto, fixed(-15), 0, 10, 15, 25, 25},
      // A range of 0 counts as not positive; a negative range exactly the span's length keeps the far end.
      {"max: zero range", 2, kAuto, fixed(0), 0, 10, 0, 10, 10},
      {"max: negative range of the span", 2, kAuto, fixed(-10), 0, 10, 0, 0, 0},
      {"min: zero range", 3, kAuto, fixed(0), 0, 10, 0, 10, 0},
      {"min: negative range of the span", 3, kAuto, fixed(-10), 0, 10, 10, 10, 10},
      {"range only, negative", 1, kAuto, fixed(-6), 0, 10, 2, 8, 2},
      {"max only with reversed data", 2, fixed(5), kAuto, 6, 4, 3, 5, 3},
      {"unknown mode", 7, fixed(1), fixed(2), 0, 10, 0, 10, 2},
  };
  for (const auto& c : cases) {
    // The call overwrites both ends through the pointers, so each row works on copies.
    double low = c.low, high = c.high;
    double answer = computePlotMinMax(c.mode, c.first, c.second, &low, &high);
    EXPECT_DOUBLE_EQ(low, c.want_low) << c.what;
    EXPECT_DOUBLE_EQ(high, c.want_high) << c.what;
    EXPECT_DOUBLE_EQ(answer, c.answer) << c.what;
  }
}

}  // namespace
}  // namespace plot_range_test
