#include "core/numeric/numeric_util.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace numeric_util_test {

namespace {

TEST(Numeric, IntegerPower) {
  struct {
    double x;
    int32_t n;
    double want;
  } cases[] = {
      {3, 5, 243}, {2, -2, 0.25}, {-2, 3, -8}, {7.5, 0, 1}, {0, 0, 1}, {2, 31, 2147483648.0},
      {2, INT_MIN, 0},  // |INT_MIN| does not fit an int32; the result underflows to 0
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(u_ipow(c.x, c.n), c.want) << c.x << "^" << c.n;
}

// Halves go away from zero; values a hair below a half, and odd integers past 2^52, are not moved
// up by the addition; what lies beyond the type's range saturates, and NaN gives 0.
TEST(Numeric, RoundHalfAwayFromZero) {
  const double below_half = 0.49999999999999994;
  const double odd_past_2_52 = 4503599627370497.0;
  struct {
    double v;
    int64_t want64;
    int32_t want32;
  } cases[] = {
      {0.5, 1, 1},
      {-0.5, -1, -1},
      {1.5, 2, 2},
      {-1.5, -2, -2},
      {2.5, 3, 3},
      {-2.5, -3, -3},
      {2.4999999999999996, 2, 2},
      {below_half, 0, 0},
      {-below_half, 0, 0},
      {-0.0, 0, 0},
      {odd_past_2_52, 4503599627370497, INT32_MAX},
      {-odd_past_2_52, -4503599627370497, INT32_MIN},
      {2147483647.4, 2147483647, INT32_MAX},
      {2147483647.5, 2147483648, INT32_MAX},
      {-2147483648.4, -2147483648, INT32_MIN},
      {-2147483648.5, -2147483649, INT32_MIN},
      {9223372036854774784.0, 9223372036854774784, INT32_MAX},  // the largest double below 2^63
      {9223372036854775808.0, INT64_MAX, INT32_MAX},
      {-9223372036854775808.0, INT64_MIN, INT32_MIN},
      {1e300, INT64_MAX, INT32_MAX},
      {-1e300, INT64_MIN, INT32_MIN},
      {HUGE_VAL, INT64_MAX, INT32_MAX},
      {-HUGE_VAL, INT64_MIN, INT32_MIN},
      {NAN, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(u_round_half_away(c.v), c.want64) << c.v;
    EXPECT_EQ(u_round_half_away<int32_t>(c.v), c.want32) << c.v;
  }
  // Against the C library's exact rounding over values of every magnitude.
  std::mt19937_64 random(7);
  for (int i = 0; i < 100000; ++i) {
    const double v = std::ldexp(std::uniform_real_distribution<double>(-1, 1)(random), int(random() % 62));
    ASSERT_EQ(u_round_half_away(v), std::llround(v)) << v;
    const double half = double(int64_t(random() % (int64_t(1) << 52)) - (int64_t(1) << 51)) + 0.5;
    ASSERT_EQ(u_round_half_away(half), std::llround(half)) << half;
  }
}

// Powers of two from the smallest to the largest size a caller may ask for, without the overflow
// of doubling a 32-bit count past 2^30.
TEST(Numeric, CeilingPowerOfTwo) {
  struct {
    int64_t n, want;
  } cases[] = {{-5, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 4}, {1000, 1024}, {1024, 1024},
               {(int64_t(1) << 30) + 1, int64_t(1) << 31}, {INT32_MAX, int64_t(1) << 31},
               {(int64_t(1) << 62) - 1, int64_t(1) << 62}, {INT64_MAX, int64_t(1) << 62}};
  for (const auto& c : cases) EXPECT_EQ(u_ceil_pow2(c.n), c.want) << c.n;
}

TEST(Numeric, SmallHelpers) {
  EXPECT_EQ(u_fabsf(-2.5f), 2.5f);
  int32_t v[] = {INT32_MAX, -3};
  EXPECT_DOUBLE_EQ(u_sum_squares(v, 2), double(INT32_MAX) * INT32_MAX + 9);
  EXPECT_EQ(u_floor_mod(7, 5), 2);
  EXPECT_EQ(u_floor_mod(-7, 5), 3);  // a pattern's phase left of its origin
  EXPECT_EQ(u_floor_mod(-10, 5), 0);
  EXPECT_DOUBLE_EQ(u_lerp(0.25, 10, 20), 12.5);
  EXPECT_DOUBLE_EQ(u_inv_lerp(12.5, 10, 20), 0.25);
  std::vector<float> f(5, 1.0f);
  u_fill_floats(f.data(), 4, 7.0f);
  EXPECT_EQ(f, (std::vector<float>{7, 7, 7, 7, 1}));
  double x = 3, y = 1;
  u_rotate_point(&x, &y, 1, 1, M_PI / 2);
  EXPECT_NEAR(x, 1, 1e-12);
  EXPECT_NEAR(y, 3, 1e-12);
  float a = 1, b = 2;
  EXPECT_EQ(u_float_cmp(&a, &b), -1);
  EXPECT_EQ(u_float_cmp(&b, &a), 1);
  EXPECT_EQ(u_float_cmp(&a, &a), 0);
}

TEST(Numeric, MedianIgnoresNoValueEntries) {
  struct {
    std::vector<float> values;
    float median;
  } cases[] = {
      {{3, 1, kNoFloat, 2}, 2},
      {{4, 1, 3, 2}, 2.5f},
      {{kNoFloat, 5, kNoFloat, 1}, 3},
      {{3.0e38f, 3.2e38f}, float((double(3.0e38f) + double(3.2e38f)) / 2)},  // no float overflow
      {{kNoFloat, kNoFloat}, kNoFloat},
      {{9}, 9},
  };
  for (auto& c : cases) {
    float m = 0;
    u_median_float(c.values.data(), int32_t(c.values.size()), &m);
    EXPECT_EQ(m, c.median);
  }
}

TEST(Numeric, SortDataPutsNoDataLast) {
  int32_t values[6] = {5, kNoData, -2, 7, kNoData, 0};
  datamat m{};
  m.window = {0, 0, 3, 2};
  m.matrix = values;
  mt_sort_data(&m);
  EXPECT_EQ(std::vector<int32_t>(values, values + 6),
            (std::vector<int32_t>{-2, 0, 5, 7, kNoData, kNoData}));
}

}  // namespace

}  // namespace numeric_util_test
