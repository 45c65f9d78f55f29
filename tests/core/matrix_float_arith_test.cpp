/*
 * Checks the arithmetic on float and double maps point by point: which inputs count as invalid,
 * when a result is flushed to zero, and when it becomes the no-value marker or an error. The table
 * tests wrap each operation in a lambda that builds one-point maps, runs it and returns the stored
 * result, so one row of numbers makes a whole check. Maps of several points then show where an
 * overflow stops the work, and mismatched windows or failing allocations show that the outputs
 * stay as they were.
 */
#include "core/map/matrix_float_arith.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>

#include "core/errors.h"
#include "core/test_maps.h"
#include "support/counting_alloc.h"

namespace matrix_float_arith_test {

namespace {

constexpr float FM = FLT_MAX;
// The double maps use FLT_MAX as their limit and marker too, not DBL_MAX. That is why 1e300, an
// ordinary double, counts as invalid in the rows below.
constexpr double DM = FLT_MAX;
constexpr float NaNf = std::numeric_limits<float>::quiet_NaN();
constexpr int32_t ND = kNoData;

// One point through each float operation: validity, flush to zero and the no-value result.
TEST(MatrixFloatArith, FloatElementRules) {
  using Op = std::function<float(float, float)>;
  auto one = [](float v) { return std::vector<float>{v}; };
  // The result is read from B because the two-map call writes into its second argument; A is input
  // only.
  Op add = [&](float a, float b) {
    FloatMap A(W(0, 0, 1, 1), one(a)), B(W(0, 0, 1, 1), one(b));
    EXPECT_EQ(mt_float_add(A.p(), B.p()), 0);
    return B.buf[0];
  };
  Op mult = [&](float a, float b) {
    FloatMap A(W(0, 0, 1, 1), one(a)), B(W(0, 0, 1, 1), one(b));
    EXPECT_EQ(mt_float_mult_mat(A.p(), B.p()), 0);
    return B.buf[0];
  };
  Op scale = [&](float a, float f) {
    FloatMap A(W(0, 0, 1, 1), one(a));
    EXPECT_EQ(mt_float_scale(A.p(), f), 0);
    return A.buf[0];
  };
  // The second parameter is unused. It is there to fit the shared Op signature, and the rows for
  // square and sqrt pass 0 for it.
  Op square = [&](float a, float) {
    FloatMap A(W(0, 0, 1, 1), one(a));
    EXPECT_EQ(mt_float_square(A.p()), 0);
    return A.buf[0];
  };
  Op root = [&](float a, float) {
    FloatMap A(W(0, 0, 1, 1), one(a));
    mt_float_sqrt(A.p());
    return A.buf[0];
  };
  struct Case {
    const char* what;
    Op* op;
    float a, b, want;
  } cases[] = {
      {"add", &add, 1.5f, 2.25f, 3.75f},
      {"add: tiny sum flushed to zero", &add, 1e-38f, 1e-39f, 0.0f},
      {"add: smallest normal kept", &add, FLT_MIN, 0.0f, FLT_MIN},
      {"add: invalid a", &add, FM, 1.0f, FM},
      {"add: NaN is invalid", &add, 1.0f, NaNf, FM},
      {"mult: no validity test", &mult, FM, 0.5f, FM * 0.5f},
      {"scale", &scale, -3.0f, 0.5f, -1.5f},
      {"scale: invalid unchanged", &scale, INFINITY, 2.0f, INFINITY},
      {"square", &square, -3.0f, 0, 9.0f},
      {"square: invalid unchanged", &square, FM, 0, FM},
      {"sqrt", &root, 16.0f, 0, 4.0f},
      {"sqrt of a negative value", &root, -4.0f, 0, 0.0f},
      {"sqrt of -infinity (valid)", &root, -INFINITY, 0, 0.0f},
      {"sqrt: invalid unchanged", &root, FM, 0, FM},
  };
  // The comparison is exact. 1e-38 + 1e-39 = 1.1e-38 lies under FLT_MIN (about 1.18e-38) and
  // becomes 0, while FLT_MIN itself stays. The rows agree with a validity test of v < FLT_MAX: NaN
  // and +infinity fail it, -infinity passes and its root is 0.
  for (const auto& c : cases) EXPECT_EQ((*c.op)(c.a, c.b), c.want) << c.what;
}

TEST(MatrixFloatArith, DoubleElementRules) {
  using Op = std::function<double(double, double)>;
  auto one = [](double v) { return std::vector<double>{v}; };
  Op mult = [&](double a, double b) {
    DoubleMap A(W(0, 0, 1, 1), one(a)), B(W(0, 0, 1, 1), one(b));
    EXPECT_EQ(mt_double_mult_mat(A.p(), B.p()), 0);
    return B.buf[0];
  };
  Op subtract = [&](double a, double b) {
    // The output starts at -1.0, a value no subtract row expects, so a point left unwritten is
    // noticed.
    DoubleMap A(W(0, 0, 1, 1), one(a)), B(W(0, 0, 1, 1), one(b)), O(W(0, 0, 1, 1), -1.0);
    EXPECT_EQ(mt_double_subtract(A.p(), B.p(), O.p()), 0);
    return O.buf[0];
  };
  Op scale = [&](double a, double f) {
    DoubleMap A(W(0, 0, 1, 1), one(a));
    EXPECT_EQ(mt_double_scale(A.p(), f), 0);
    return A.buf[0];
  };
  struct Case {
    const char* what;
    Op* op;
    double a, b, want;
  } cases[] = {
      {"mult", &mult, 1.5, -4.0, -6.0},
      {"mult: tiny product flushed to zero", &mult, 1e-20, 1e-20, 0.0},
      {"mult: invalid b", &mult, 2.0, 1e300, DM},
      {"subtract", &subtract, 1.5, 4.0, -2.5},
      {"subtract: both invalid", &subtract, DM, DM, DM},
      {"subtract: difference beyond FLT_MAX", &subtract, 1e38, -3e38, DM},
      {"subtract: difference at -FLT_MAX", &subtract, -DM, 0.0, DM},
      {"subtract: difference just below FLT_MAX", &subtract, std::nextafter(DM, 0.0), 0.0,
       std::nextafter(DM, 0.0)},
      {"mult: smallest normal kept", &mult, FLT_MIN, 1.0, FLT_MIN},
      {"mult: just below the smallest normal flushed", &mult, FLT_MIN, 0.5, 0.0},
      {"scale", &scale, 3.0, 0.25, 0.75},
      {"scale: invalid unchanged", &scale, 1e300, 0.0, 1e300},
  };
  // Subtraction reports no overflow: 1e38 + 3e38 = 4e38 is past FLT_MAX, so the marker is stored
  // and the call returns 0. Two invalid inputs give the marker as well, not their difference of 0.
  // Small products are flushed at the float limit: FLT_MIN * 0.5 becomes 0 although a double could
  // hold it.
  for (const auto& c : cases) EXPECT_EQ((*c.op)(c.a, c.b), c.want) << c.what;
}

// An overflowing result stops the operation: earlier points keep their new values, the failing
// point and the later ones their old values.
TEST(MatrixFloatArith, OverflowStopsAtTheFailingPoint) {
  {
    FloatMap m(W(0, 0, 4, 1), std::vector<float>{1, 2, 3e38f, 4});
    EXPECT_EQ(mt_float_scale(m.p(), 2.0), ERR_FP_OVERFLOW);
    EXPECT_EQ(m.buf, (std::vector<float>{2, 4, 3e38f, 4}));
  }
  {
    FloatMap m(W(0, 0, 3, 1), std::vector<float>{3, 2e19f, 4});
    EXPECT_EQ(mt_float_square(m.p()), ERR_FP_OVERFLOW);
    EXPECT_EQ(m.buf, (std::vector<float>{9, 2e19f, 4}));
  }
  {
    FloatMap a(W(0, 0, 3, 1), std::vector<float>{1, -2e38f, 1}),
        b(W(0, 0, 3, 1), std::vector<float>{1, -FM + 2e38f, 1});
    EXPECT_EQ(mt_float_add(a.p(), b.p()), ERR_FP_OVERFLOW);  // the sum is exactly -FLT_MAX
    EXPECT_EQ(b.buf, (std::vector<float>{2, -FM + 2e38f, 1}));
  }
  {
    DoubleMap m(W(0, 0, 3, 1), std::vector<double>{1, -2e38, 1});
    EXPECT_EQ(mt_double_scale(m.p(), 2.0), ERR_FP_OVERFLOW);
    EXPECT_EQ(m.buf, (std::vector<double>{2, -2e38, 1}));
  }
  {
    DoubleMap a(W(0, 0, 3, 1), std::vector<double>{2, 1e20, 2}),
        b(W(0, 0, 3, 1), std::vector<double>{3, 1e19, 3});
    EXPECT_EQ(mt_double_mult_mat(a.p(), b.p()), ERR_FP_OVERFLOW);
    EXPECT_EQ(b.buf, (std::vector<double>{6, 1e19, 3}));
  }
  // A double product exactly at +FLT_MAX or -FLT_MAX fails; the double under it does not.
  for (double v : {DM / 2, -DM / 2}) {
    // Doubling only changes the exponent, so v * 2 is exactly FLT_MAX or -FLT_MAX with no rounding
    // to blur the limit.
    DoubleMap m(W(0, 0, 1, 1), std::vector<double>{v});
    EXPECT_EQ(mt_double_scale(m.p(), 2.0), ERR_FP_OVERFLOW) << v;
    DoubleMap a(W(0, 0, 1, 1), std::vector<double>{2.0}), b(W(0, 0, 1, 1), std::vector<double>{v});
    EXPECT_EQ(mt_double_mult_mat(a.p(), b.p()), ERR_FP_OVERFLOW) << v;
    DoubleMap under(W(0, 0, 1, 1), std::vector<double>{std::nextafter(v, 0.0)});
    EXPECT_EQ(mt_double_scale(under.p(), 2.0), 0) << v;
    EXPECT_EQ(under.buf[0], 2.0 * std::nextafter(v, 0.0));
  }
  // Far into a large map, past the chunks that are checked as a whole.
  std::vector<float> big(3000, 1.0f);
  // Row 2, column 100 of the 1000 by 3 map; doubling it gives 4e38. Its neighbours on both sides
  // are checked below, so the stop has to be exact to the point.
  big[2100] = 2e38f;
  FloatMap m(W(0, 0, 1000, 3), big);
  EXPECT_EQ(mt_float_scale(m.p(), 2.0), ERR_FP_OVERFLOW);
  EXPECT_EQ(m.buf[2099], 2.0f);
  EXPECT_EQ(m.buf[2100], 2e38f);
  EXPECT_EQ(m.buf[2101], 1.0f);
}

// A double result just below FLT_MAX that rounds to FLT_MAX as a float would store the no-value
// marker in a valid point; it counts as an overflow.
TEST(MatrixFloatArith, AFloatResultRoundingOntoTheMarkerIsAnOverflow) {
  const float below = std::nextafter(FM, 0.0f);
  // Must stay a double, since as a float it would round to 1. It adds almost one float step to
  // `below`, so the product is still under FLT_MAX but nearest to it. With 2^-26 only a quarter of
  // a step is added and the result rounds back to `below`.
  const double factor = 1.0 + std::ldexp(1.0, -24);  // product between `below` and FLT_MAX
  ASSERT_LT(double(below) * factor, DM);
  ASSERT_EQ(float(double(below) * factor), FM);
  FloatMap m(W(0, 0, 2, 1), std::vector<float>{1, below});
  EXPECT_EQ(mt_float_scale(m.p(), factor), ERR_FP_OVERFLOW);
  EXPECT_EQ(m.buf[1], below);
  // Products that round to the float below FLT_MAX are still fine.
  FloatMap ok(W(0, 0, 1, 1), std::vector<float>{below});
  EXPECT_EQ(mt_float_scale(ok.p(), 1.0 + std::ldexp(1.0, -26)), 0);
  EXPECT_EQ(ok.buf[0], below);
}

TEST(MatrixFloatArith, SubtractDoubleFromDataMap) {
  // The double is truncated and then subtracted from the map value: 10 - (-1) = 11 for -1.9.
  // kNoData is 2147483640, and results from there up are invalid, as are those down to INT32_MIN +
  // 8. -2147483640 - 16 wraps around to 2147483640 and so gives no data too. In none of these
  // cases does the call return an error.
  struct Case {
    const char* what;
    double d;
    int32_t m, want;
  } cases[] = {
      {"truncated toward zero", 1.9, 10, 9},
      {"negative truncated toward zero", -1.9, 10, 11},
      {"beyond 32 bits", 3e9, 5, ND},
      {"FLT_MAX", DM, 5, ND},
      {"NaN", std::nan(""), 5, ND},
      {"-infinity", -INFINITY, 5, ND},
      {"truncates to the no-data value", 2147483640.5, 0, ND},
      {"truncates to INT32_MAX", 2147483647.9, 0, ND},
      {"truncates to INT32_MIN", -2147483648.7, 0, ND},
      {"truncates just outside the special range", -2147483639.0, 0, 2147483639},
      {"invalid map value", 0.0, 0x7FFFFFF9, ND},
      {"difference wraps onto the no-data value", 16.0, -2147483640, ND},
      {"difference is INT32_MIN + 8", 1.0, INT32_MIN + 9, ND},
      {"difference is INT32_MIN + 9", 1.0, INT32_MIN + 10, INT32_MIN + 9},
  };
  for (const auto& c : cases) {
    DoubleMap d(W(5, 5, 1, 1), std::vector<double>{c.d});
    DataMap m(W(5, 5, 1, 1), std::vector<int32_t>{c.m});
    EXPECT_EQ(mt_subtract_double_mat(d.p(), m.p()), 0) << c.what;
    EXPECT_EQ(m.buf[0], c.want) << c.what;
  }
}

TEST(MatrixFloatArith, WindowAndAllocationErrorsChangeNothing) {
  FloatMap fa(W(0, 0, 2, 2), 1.0f), fb(W(0, 1, 2, 2), 2.0f);
  EXPECT_EQ(mt_float_add(fa.p(), fb.p()), ERR_WINDOWS_MISMATCHED);
  EXPECT_EQ(mt_float_mult_mat(fa.p(), fb.p()), ERR_WINDOWS_MISMATCHED);
  EXPECT_EQ(fb.buf, std::vector<float>(4, 2.0f));
  DoubleMap da(W(0, 0, 2, 2), 1.0), db(W(0, 0, 2, 2), 2.0), dc(W(0, 0, 2, 3), 3.0);
  EXPECT_EQ(mt_double_subtract(da.p(), db.p(), dc.p()), ERR_WINDOWS_MISMATCHED);
  EXPECT_EQ(mt_double_mult_mat(dc.p(), db.p()), ERR_WINDOWS_MISMATCHED);
  DataMap m(W(0, 0, 2, 3), 7);
  EXPECT_EQ(mt_subtract_double_mat(da.p(), m.p()), ERR_WINDOWS_MISMATCHED);

  DoubleMap out(W(0, 0, 2, 2), -1.0);
  // out and same have the window of da, so the calls get past the window check and reach their
  // allocations.
  DataMap same(W(0, 0, 2, 2), 7);
  CountingAllocator counter;
  counter.fail_after(0);
  EXPECT_EQ(mt_double_subtract(da.p(), db.p(), out.p()), ERR_NO_MEM);
  EXPECT_EQ(mt_subtract_double_mat(da.p(), same.p()), ERR_NO_MEM);
  counter.fail_after(1);  // the second of its two tables fails
  EXPECT_EQ(mt_subtract_double_mat(da.p(), same.p()), ERR_NO_MEM);
  EXPECT_EQ(out.buf, std::vector<double>(4, -1.0));
  EXPECT_EQ(same.buf, std::vector<int32_t>(4, 7));
  // The table that was allocated before the second one failed must have been released.
  EXPECT_EQ(counter.live_blocks(), 0u);
}

}  // namespace

}  // namespace matrix_float_arith_test
