/*
 * Runs the whole-map operations on small maps worked by hand and on large random ones, and checks
 * the values stored, the error returned and which points stay as they were. The test maps keep
 * their points in buf and pass a record through p(), so a result is read from buf after the call.
 * Operations differ in what they take as invalid: some look for the exact no-data value
 * 0x7FFFFFF8, others for that value and those above it, and the tables pin this down for each.
 * Thread count, allocation hooks and printed output are shared state, changed through scoped
 * objects.
 */
#include "core/map/matrix_arith.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>

#include "core/errors.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_float_arith.h"
#include "core/row_access.h"
#include "core/system/parallel_bands.h"
#include "core/system/timer.h"
#include "core/test_maps.h"
#include "support/counting_alloc.h"

namespace matrix_arith_test {

namespace {

// The exact no-data value. The largest valid value is one below it, 0x7FFFFFF7, and the values
// above it are the inexact no-data ones used throughout the tables.
constexpr int32_t ND = kNoData;
// The limits of a signed 27-bit number, -2^26 and 2^26 - 1.
constexpr int32_t kLo26 = -67108864, kHi26 = 67108863;

// One point through each two-map operation: which points count as invalid, what is written for
// them, and how valid values combine.
TEST(MatrixArith, ElementRulesOfTheTwoMapOperations) {
  using Op = std::function<int32_t(int32_t, int32_t)>;
  // Spelled out as a vector so that the map is built from a list of one point and not from a fill
  // value.
  auto one = [](int32_t v) { return std::vector<int32_t>{v}; };
  // The output starts at 0, so any other result must have been stored by the call.
  Op add = [&](int32_t a, int32_t b) {
    DataMap A(W(3, 4, 1, 1), one(a)), B(W(3, 4, 1, 1), one(b)), O(W(3, 4, 1, 1), 0);
    EXPECT_EQ(mt_add(A.p(), B.p(), O.p()), 0);
    return O.buf[0];
  };
  // The second record is the target in the three sums that follow, so B is read back.
  Op add_to = [&](int32_t a, int32_t b) {
    DataMap A(W(3, 4, 1, 1), one(a)), B(W(3, 4, 1, 1), one(b));
    EXPECT_EQ(mt_add_to(A.p(), B.p()), 0);
    return B.buf[0];
  };
  Op add_into = [&](int32_t a, int32_t b) {
    DataMap A(W(3, 4, 1, 1), one(a)), B(W(3, 4, 1, 1), one(b));
    EXPECT_EQ(mt_add_into(A.p(), B.p()), 0);
    return B.buf[0];
  };
  Op add_merge = [&](int32_t a, int32_t b) {
    DataMap A(W(3, 4, 1, 1), one(a)), B(W(3, 4, 1, 1), one(b));
    EXPECT_EQ(mt_add_merge(A.p(), B.p()), 0);
    return B.buf[0];
  };
  // The widest limits keep the range check from stopping any of the cases below, whose checked
  // differences fit in 32 bits.
  Op subtract = [&](int32_t a, int32_t b) {
    DataMap A(W(3, 4, 1, 1), one(a)), B(W(3, 4, 1, 1), one(b)), O(W(3, 4, 1, 1), 0);
    EXPECT_EQ(mt_subtract(A.p(), B.p(), O.p(), INT32_MIN, INT32_MAX), 0);
    return O.buf[0];
  };
  // Here the first record is the one changed, so A is read back.
  Op subtract_in_place = [&](int32_t a, int32_t b) {
    DataMap A(W(3, 4, 1, 1), one(a)), B(W(3, 4, 1, 1), one(b));
    EXPECT_EQ(mt_subtract_in_place(A.p(), B.p(), INT32_MIN, INT32_MAX), 0);
    return A.buf[0];
  };
  // Holds pointers to the wrappers above, which therefore have to outlive the table. Two cases
  // reach ND by different routes: mt_subtract works out 0x7FFFFFF9 - 1 = 0x7FFFFFF8, which happens
  // to be the no-data value, whereas mt_subtract_in_place recognises the operand as invalid and
  // writes ND for it.
  struct Case {
    const char* what;
    Op* op;
    int32_t a, b, want;
  } cases[] = {
      {"add: inexact no-data is added like a value", &add, 0x7FFFFFF9, 1, 0x7FFFFFFA},
      {"add: exact no-data in a", &add, ND, 5, ND},
      {"add: exact no-data in b", &add, 5, ND, ND},
      {"add: valid sums wrap", &add, 0x7FFFFFF0, 0x10, INT32_MIN},
      {"add_to: inexact no-data is invalid", &add_to, 0x7FFFFFF9, 1, ND},
      {"add_to: invalid b", &add_to, 1, 0x7FFFFFFF, ND},
      {"add_to: valid", &add_to, -7, 3, -4},
      {"add_into: invalid dst rewritten as exact no-data", &add_into, 4, 0x7FFFFFFF, ND},
      {"add_into: valid", &add_into, 4, 5, 9},
      {"add_merge: invalid dst takes the source", &add_merge, 4, 0x7FFFFFFF, 4},
      {"add_merge: invalid source leaves dst alone", &add_merge, 0x7FFFFFFB, 6, 6},
      {"add_merge: invalid both leaves dst as it was", &add_merge, ND, 0x7FFFFFFE, 0x7FFFFFFE},
      {"add_merge: valid", &add_merge, -4, 6, 2},
      {"subtract: inexact no-data is subtracted", &subtract, 0x7FFFFFF9, 1, ND},
      {"subtract: exact no-data", &subtract, 5, ND, ND},
      {"subtract: valid", &subtract, 5, 8, -3},
      {"subtract_in_place: inexact no-data is invalid", &subtract_in_place, 0x7FFFFFF9, 1, ND},
      {"subtract_in_place: valid", &subtract_in_place, 5, 8, -3},
  };
  for (const auto& c : cases) EXPECT_EQ((*c.op)(c.a, c.b), c.want) << c.what;
}

// dst (10,20) 4 x 3 holds 1..12; src (12,19) 4 x 3 holds 100, 200, ..., so that the overlap is
// columns 12..13 of rows 20..21: dst elements 2, 3, 6, 7 meet src 500, (invalid), 900, 1000.
TEST(MatrixArith, OverlapOperationsTreatThePointsOutsideTheOverlap) {
  const std::vector<int32_t> dst0 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  std::vector<int32_t> srcv;
  for (int i = 1; i <= 12; ++i) srcv.push_back(100 * i);
  srcv[5] = 0x7FFFFFFA;  // src point (13,20) invalid
  // In the overlap 3 + 500 = 503, 7 + 900 = 907 and 8 + 1000 = 1008. Outside it mt_add_into treats
  // the missing source as invalid and writes ND, and mt_add_merge keeps the old value; the invalid
  // source point at element 3 is handled the same way in each.
  struct Case {
    const char* what;
    int (*op)(datamat*, datamat*);
    std::vector<int32_t> want;
  } cases[] = {
      {"add_into", [](datamat* s, datamat* d) { return mt_add_into(s, d); },
       {ND, ND, 503, ND, ND, ND, 907, 1008, ND, ND, ND, ND}},
      {"add_merge", [](datamat* s, datamat* d) { return mt_add_merge(s, d); },
       {1, 2, 503, 4, 5, 6, 907, 1008, 9, 10, 11, 12}},
  };
  // Both maps are rebuilt for each case because the target is changed in place.
  for (const auto& c : cases) {
    DataMap src(W(12, 19, 4, 3), srcv), dst(W(10, 20, 4, 3), dst0);
    EXPECT_EQ(c.op(src.p(), dst.p()), 0) << c.what;
    EXPECT_EQ(dst.buf, c.want) << c.what;
  }
  // The same overlap for the in-place subtraction, the changed record being the first.
  DataMap a(W(10, 20, 4, 3), dst0), b(W(12, 19, 4, 3), srcv);
  // 3 - 500 = -497, 7 - 900 = -893 and 8 - 1000 = -992; points without a valid partner become ND,
  // as in mt_add_into.
  EXPECT_EQ(mt_subtract_in_place(a.p(), b.p(), INT32_MIN, INT32_MAX), 0);
  EXPECT_EQ(a.buf, (std::vector<int32_t>{ND, ND, -497, ND, ND, ND, -893, -992, ND, ND, ND, ND}));
}

// The source starts at the target's left edge and ends halfway, so there is a gap only on the
// right of each row. Covered points become 5 + 1 = 6.
TEST(MatrixArith, SourceOverTheLeftHalfOnly) {
  DataMap src(W(0, 0, 2, 2), 1);
  for (auto [op, want_right] : {std::pair{&mt_add_into, ND}, std::pair{&mt_add_merge, 5}}) {
    DataMap dst(W(0, 0, 4, 2), 5);
    ASSERT_EQ(op(src.p(), dst.p()), 0);
    EXPECT_EQ(dst.buf, (std::vector<int32_t>{6, 6, want_right, want_right, 6, 6, want_right,
                                             want_right}));
  }
}

// Two kinds of window error are told apart. Operations on the overlap fail only when no point is
// shared, as for columns 0 to 2 against 3 to 5, while the equal-window operations refuse any
// difference, even a shift by one column.
TEST(MatrixArith, WindowErrorsChangeNothing) {
  DataMap a(W(0, 0, 3, 3), 1), b(W(3, 0, 3, 3), 2), out(W(0, 0, 3, 3), 7);
  DataMap shifted(W(1, 0, 3, 3), 2);
  const std::vector<int32_t> twos(9, 2), sevens(9, 7);
  EXPECT_EQ(mt_add_into(a.p(), b.p()), ERR_WINDOWS_DISJOINT);
  EXPECT_EQ(mt_add_merge(a.p(), b.p()), ERR_WINDOWS_DISJOINT);
  // With limits 0 and 0 the difference 2 - 1 would already be out of range, so the error code also
  // shows that windows are checked before any point is subtracted.
  EXPECT_EQ(mt_subtract_in_place(b.p(), a.p(), 0, 0), ERR_WINDOWS_DISJOINT);
  EXPECT_EQ(b.buf, twos);
  EXPECT_EQ(mt_add(a.p(), shifted.p(), out.p()), ERR_WINDOWS_MISMATCHED);
  EXPECT_EQ(mt_add(a.p(), a.p(), shifted.p()), ERR_WINDOWS_MISMATCHED);
  EXPECT_EQ(mt_subtract(a.p(), shifted.p(), out.p(), 0, 0), ERR_WINDOWS_MISMATCHED);
  EXPECT_EQ(mt_add_to(a.p(), shifted.p()), ERR_WINDOWS_MISMATCHED);
  EXPECT_EQ(out.buf, sevens);
  EXPECT_EQ(shifted.buf, twos);
}

TEST(MatrixArith, RecordsThatAreNullOrWithoutStorageAreRefused) {
  // Each operation once with a null record and once with a record that has a window but no
  // storage, in every record position; the good records around them stay unchanged.
  DataMap a(W(0, 0, 2, 2), 3), b(W(0, 0, 2, 2), 4);
  FloatMap f(W(0, 0, 2, 2), 1.5f), g(W(0, 0, 2, 2), 2.5f);
  DoubleMap d(W(0, 0, 2, 2), 0.5), e(W(0, 0, 2, 2), 0.25);
  // Value initialisation leaves the storage pointer null. The window is the same as that of the
  // good records, so the refusal cannot come from a window mismatch.
  datamat bare{};
  bare.window = W(0, 0, 2, 2);
  floatmat bare_f{};
  bare_f.window = bare.window;
  doublemat bare_d{};
  bare_d.window = bare.window;
  int32_t lo = 0, hi = 0;
  // Every call receives one record of each element type and uses the one that its operation takes;
  // this lets a single loop drive integer, float and double operations.
  struct Case {
    const char* name;
    std::function<int(datamat*, floatmat*, doublemat*)> call;  // the record under test
  } cases[] = {
      {"mt_add_to source", [&](datamat* x, floatmat*, doublemat*) { return mt_add_to(x, b.p()); }},
      {"mt_add_to target", [&](datamat* x, floatmat*, doublemat*) { return mt_add_to(a.p(), x); }},
      {"mt_negate", [&](datamat* x, floatmat*, doublemat*) { return mt_negate(x); }},
      {"mt_min_max", [&](datamat* x, floatmat*, doublemat*) { return mt_min_max(x, &lo, &hi); }},
      {"mt_float_scale", [&](datamat*, floatmat* x, doublemat*) { return mt_float_scale(x, 2.0); }},
      {"mt_add", [&](datamat* x, floatmat*, doublemat*) { return mt_add(a.p(), x, b.p()); }},
      {"mt_add_into", [&](datamat* x, floatmat*, doublemat*) { return mt_add_into(x, b.p()); }},
      {"mt_add_merge", [&](datamat* x, floatmat*, doublemat*) { return mt_add_merge(a.p(), x); }},
      {"mt_subtract", [&](datamat* x, floatmat*, doublemat*) { return mt_subtract(a.p(), b.p(), x, 0, 9); }},
      {"mt_subtract_in_place", [&](datamat* x, floatmat*, doublemat*) { return mt_subtract_in_place(x, a.p(), 0, 9); }},
      {"mt_multiply", [&](datamat* x, floatmat*, doublemat*) { return mt_multiply(x, 2.0, -9, 9); }},
      {"mt_divide", [&](datamat* x, floatmat*, doublemat*) { return mt_divide(x, 2); }},
      {"mt_add_const", [&](datamat* x, floatmat*, doublemat*) { return mt_add_const(x, 1); }},
      {"mt_add_const_masked", [&](datamat* x, floatmat*, doublemat*) { return mt_add_const_masked(x, nullptr, nullptr, 1); }},
      {"mt_float_add", [&](datamat*, floatmat* x, doublemat*) { return mt_float_add(x, g.p()); }},
      {"mt_float_mult_mat", [&](datamat*, floatmat* x, doublemat*) { return mt_float_mult_mat(f.p(), x); }},
      {"mt_float_square", [&](datamat*, floatmat* x, doublemat*) { return mt_float_square(x); }},
      {"mt_double_scale", [&](datamat*, floatmat*, doublemat* x) { return mt_double_scale(x, 2.0); }},
      {"mt_double_mult_mat", [&](datamat*, floatmat*, doublemat* x) { return mt_double_mult_mat(x, e.p()); }},
      {"mt_double_subtract", [&](datamat*, floatmat*, doublemat* x) { return mt_double_subtract(d.p(), e.p(), x); }},
      {"mt_subtract_double_mat", [&](datamat* x, floatmat*, doublemat*) { return mt_subtract_double_mat(d.p(), x); }},
      {"mt_copy", [&](datamat* x, floatmat*, doublemat*) { return mt_copy(x, b.p()); }},
      {"mt_insert", [&](datamat* x, floatmat*, doublemat*) { return mt_insert(x, b.p()); }},
  };
  // The good maps are compared after both calls, so an operation that wrote to its target before
  // checking the other record would show up here.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.call(nullptr, nullptr, nullptr), ERR_BAD_PARAM);
    EXPECT_EQ(c.call(&bare, &bare_f, &bare_d), ERR_BAD_PARAM);
    EXPECT_EQ(a.buf, std::vector<int32_t>(4, 3));
    EXPECT_EQ(b.buf, std::vector<int32_t>(4, 4));
    EXPECT_EQ(f.buf, std::vector<float>(4, 1.5f));
    EXPECT_EQ(e.buf, std::vector<double>(4, 0.25));
  }
}

// mt_subtract stops at the first difference outside the limits and writes nothing from there on;
// mt_subtract_in_place stores every difference and reports afterwards.
TEST(MatrixArith, SubtractLimits) {
  // Both operations run on the same inputs with the same limits, and want_stop and want_all hold
  // their differing results. In the first case 30 exceeds 25: mt_subtract leaves -1 from that
  // point on, while the in-place form stores 30 and 40 too. In the overflow case 2000000000 +
  // 2000000000 = 4000000000 wraps to -294967296, which lies within the limits, so the check has to
  // be made on the unwrapped difference.
  struct Case {
    const char* what;
    std::vector<int32_t> a, b;
    int32_t lo, hi;
    std::vector<int32_t> want_stop;  // out of mt_subtract, pre-filled with -1
    int err_stop;
    std::vector<int32_t> want_all;  // a after mt_subtract_in_place
    int err_all;
  } cases[] = {
      {"one above hi", {10, 20, 30, 40}, {0, 0, 0, 0}, 0, 25, {10, 20, -1, -1},
       ERR_SUBTRACT_OVERFLOW, {10, 20, 30, 40}, ERR_SUBTRACT_OVERFLOW},
      {"on lo and on hi", {-1, kHi26}, {kHi26, 0}, kLo26, kHi26, {kLo26, kHi26}, 0, {kLo26, kHi26}, 0},
      {"one above hi at the end", {0, kHi26 + 1}, {0, 0}, kLo26, kHi26, {0, -1}, ERR_SUBTRACT_OVERFLOW,
       {0, kHi26 + 1}, ERR_SUBTRACT_OVERFLOW},
      {"at lo + 1 within 2^26", {0, 5, 0}, {kHi26, 1, 0}, kLo26, kHi26, {-kHi26, 4, 0}, 0,
       {-kHi26, 4, 0}, 0},
      {"one below lo", {-1, 5, 0}, {kHi26 + 1, 1, 0}, kLo26, kHi26, {-1, -1, -1},
       ERR_SUBTRACT_OVERFLOW, {kLo26 - 1, 4, 0}, ERR_SUBTRACT_OVERFLOW},
      // A true difference beyond 32 bits is out of any limits, though it wraps into them.
      {"32-bit overflow", {2000000000, 1}, {-2000000000, 1}, INT32_MIN, INT32_MAX, {-1, -1},
       ERR_SUBTRACT_OVERFLOW, {int32_t(uint32_t(4000000000u)), 0}, ERR_SUBTRACT_OVERFLOW},
      // mt_subtract checks every point it stores: all but the exact no-data ones.
      {"exact no-data", {ND, 3}, {0, 1}, 0, 10, {ND, 2}, 0, {ND, 2}, 0},
      {"inexact no-data", {0x7FFFFFF9, 3}, {0, 1}, 0, 10, {-1, -1}, ERR_SUBTRACT_OVERFLOW,
       {ND, 2}, 0},
  };
  for (const auto& c : cases) {
    // mt_subtract has to come first: it writes to a separate output and leaves a intact for
    // mt_subtract_in_place, which overwrites it.
    windowInfo w = W(0, 0, int(c.a.size()), 1);
    DataMap a(w, c.a), b(w, c.b), out(w, -1);
    EXPECT_EQ(mt_subtract(a.p(), b.p(), out.p(), c.lo, c.hi), c.err_stop) << c.what;
    EXPECT_EQ(out.buf, c.want_stop) << c.what;
    EXPECT_EQ(mt_subtract_in_place(a.p(), b.p(), c.lo, c.hi), c.err_all) << c.what;
    EXPECT_EQ(a.buf, c.want_all) << c.what;
  }
}

// The first failing point far into a long row, past the chunks that are checked as a whole, and
// in a later row; the output may be one of the inputs.
TEST(MatrixArith, SubtractStopsAtTheFirstFailingPointOfALargeMap) {
  const int w = 3000, h = 3;
  // The positions are the first point, both sides of index 1024, the end of the first row, and
  // column 2100 of the second row.
  for (int fail_at : {0, 1023, 1024, 2999, w + 2100}) {
    std::vector<int32_t> av(w * h), bv(w * h, 1);
    // Less 1, these values give -1 to 998, all within the limits -1 to 1000, so only the two
    // planted points fail.
    for (int i = 0; i < w * h; ++i) av[i] = i % 1000;
    av[fail_at] = 5000;
    av[w * h - 1] = 6000;  // a second failing point later on
    DataMap a(W(0, 0, w, h), av), b(W(0, 0, w, h), bv);
    // The output is the first input. Points before the failure hold their difference and those
    // from it on must still hold the input, since a block written ahead of its check would destroy
    // values here.
    EXPECT_EQ(mt_subtract(a.p(), b.p(), a.p(), -1, 1000), ERR_SUBTRACT_OVERFLOW);
    for (int i = 0; i < w * h; ++i) {
      int32_t want = i < fail_at ? av[i] - 1 : av[i];
      // Stops at the first wrong point, so that one fault does not print thousands of messages.
      if (a.buf[i] != want) {
        ADD_FAILURE() << "fail_at " << fail_at << ": point " << i << " is " << a.buf[i];
        break;
      }
    }
  }
}

TEST(MatrixArith, MultiplyRoundsAndStopsAtTheFirstResultOutOfRange) {
  // The map is changed in place, so want shows products up to the first failure and untouched
  // inputs after it: with factor 10 and limit 25, {1, 2, 3, 4} becomes {10, 20, 3, 4}. Halves
  // round away from zero, 1.5 to 2 and -2.5 to -3. Invalid values keep their exact bits,
  // 0x7FFFFFFF included. The printed line gives the offending product, held to the 32-bit range:
  // 3000000000 appears as 2147483647.
  struct Case {
    std::vector<int32_t> in;
    double factor;
    int32_t lo, hi;
    std::vector<int32_t> want;
    int err;
    const char* line;
  } cases[] = {
      {{3, -3, 5, -5, 1, ND, 0x7FFFFFFF}, 0.5, kLo26, kHi26, {2, -2, 3, -3, 1, ND, 0x7FFFFFFF}, 0,
       ""},
      {{33554432, 7}, 2.0, kLo26, kHi26, {33554432, 7}, ERR_MULTIPLY_OVERFLOW,
       "mt_multiply: 67108864 out of range [-67108864,67108863]\n"},
      {{1, 2, 3, 4}, 10.0, 0, 25, {10, 20, 3, 4}, ERR_MULTIPLY_OVERFLOW,
       "mt_multiply: 30 out of range [0,25]\n"},
      {{-1, -3}, 10.0, -25, 25, {-10, -3}, ERR_MULTIPLY_OVERFLOW,
       "mt_multiply: -30 out of range [-25,25]\n"},
      // The limits are inclusive: results on them are stored, one beyond is not.
      {{kLo26, kHi26, -7}, 1.0, kLo26, kHi26, {kLo26, kHi26, -7}, 0, ""},
      {{kHi26, kLo26 - 1, 4}, 1.0, kLo26, kHi26, {kHi26, kLo26 - 1, 4}, ERR_MULTIPLY_OVERFLOW,
       "mt_multiply: -67108865 out of range [-67108864,67108863]\n"},
      {{-5, 25}, -5.0, -125, 25, {25, -125}, 0, ""},
      // Invalid values are neither checked nor changed.
      {{ND, 2}, 1e9, 0, 2147483647, {ND, 2000000000}, 0, ""},
      // A product beyond 32 bits fails even against the widest limits.
      {{1, 1500000000}, 2.0, INT32_MIN, INT32_MAX, {2, 1500000000}, ERR_MULTIPLY_OVERFLOW,
       "mt_multiply: 2147483647 out of range [-2147483648,2147483647]\n"},
  };
  for (const auto& c : cases) {
    DataMap m(W(0, 0, int(c.in.size()), 1), c.in);
    // A new capture for each case keeps the text to that one call; successful calls must print
    // nothing.
    CapturePrintf cap;
    EXPECT_EQ(mt_multiply(m.p(), c.factor, c.lo, c.hi), c.err);
    EXPECT_EQ(m.buf, c.want);
    EXPECT_EQ(cap.text(), c.line);
  }
  // Far into a map, across the checked chunks.
  std::vector<int32_t> v(5000, 3);
  // 100 x 1.5 = 150 fails against the limit 10, while the threes before it become 4.5, rounded to
  // 5. Index 2500 is the start of row 25.
  v[2500] = 100;
  DataMap big(W(0, 0, 100, 50), v);
  CapturePrintf cap;
  EXPECT_EQ(mt_multiply(big.p(), 1.5, 0, 10), ERR_MULTIPLY_OVERFLOW);
  EXPECT_EQ(big.buf[2499], 5);
  EXPECT_EQ(big.buf[2500], 100);
  EXPECT_EQ(big.buf[2501], 3);
  EXPECT_EQ(cap.text(), "mt_multiply: 150 out of range [0,10]\n");
}

// Large maps (odd sides, holes, values of both signs) are subtracted and multiplied on the shared
// workers: each result equals the rule worked point by point here and is the same to the bit on
// one thread and on four, the failing cases included (the multiplication stops at the first
// product out of range, the subtraction stores every point and reports).
TEST(MatrixArith, LargeMapsGiveTheSameResultOnAnyNumberOfThreads) {
  const int w = 517, h = 513;  // above the size that the workers take
  // The seed is fixed, so every run sees the same maps.
  std::mt19937 gen(11);
  std::uniform_int_distribution<int32_t> value(-(1 << 24), 1 << 24);
  std::vector<int32_t> av(size_t(w) * h), bv(av.size());
  // About one point in nine of the first map is invalid and one in thirteen of the second, where
  // exact and inexact no-data values are mixed.
  for (size_t i = 0; i < av.size(); ++i) {
    av[i] = gen() % 9 == 0 ? ND : value(gen);
    bv[i] = gen() % 13 == 0 ? (gen() % 2 ? ND : kNoDataMin + 5) : value(gen);
  }
  // Sets the thread count back to 0 on any exit from the test, so that the 4 of the last pass does
  // not carry over into later tests.
  struct Threads {
    ~Threads() { u_set_parallel_threads(0); }
  } restore;
  // The first two factors stay in range: 2^24 x 2.5 = 41943040 is below 2^26. The last one fails
  // at the first valid point, because the product 0 lies below the lower limit 1. A fail_at above
  // 0 is where a bad value gets planted; the failing point that counts is worked out again below.
  struct Mul {
    double factor;
    int32_t lo, hi;
    int64_t fail_at;  // -1: none
  } muls[] = {{0.37, kLo26, kHi26, -1}, {-2.5, kLo26, kHi26, -1}, {3.0, kLo26, kHi26, 0},
              {1.0, kLo26, kHi26, int64_t(av.size()) - 7}, {0.0, 1, 2, 0}};
  for (const Mul& c : muls) {
    std::vector<int32_t> in = av;
    if (c.fail_at > 0) in[size_t(c.fail_at)] = kHi26 + 1;
    // Reducing the values below 2^20 keeps three times any of them under 2^26, so the planted
    // 2^25, whose product is 100663296, is the only one to fail.
    if (c.factor == 3.0) {
      // The first product out of range lies near the middle of the map.
      for (size_t i = 0; i < in.size(); ++i) in[i] = dm_valid(in[i]) ? in[i] % (1 << 20) : in[i];
      in[in.size() / 2 + 1] = 1 << 25;
    }
    // The reference starts as a copy of the input and stops at the first bad product, so the
    // points behind it keep their input values. Four threads must give that same picture, even
    // where a later part of the map could be finished before the failure is found.
    std::vector<int32_t> want = in;
    int64_t first_bad = -1;
    for (size_t i = 0; i < in.size() && first_bad < 0; ++i) {
      if (!dm_valid(in[i])) continue;
      const double r = std::round(double(in[i]) * c.factor);
      if (r < c.lo || r > c.hi) first_bad = int64_t(i);
      else want[i] = int32_t(r);
    }
    for (int threads : {1, 4}) {
      u_set_parallel_threads(threads);
      DataMap m(W(0, 0, w, h), in);
      // Keeps the line printed by the failing cases out of the test output.
      CapturePrintf cap;
      EXPECT_EQ(mt_multiply(m.p(), c.factor, c.lo, c.hi), first_bad < 0 ? 0 : ERR_MULTIPLY_OVERFLOW)
          << c.factor << " on " << threads;
      // Compared as a truth value so that a mismatch does not print two lists of 265221 numbers.
      EXPECT_TRUE(m.buf == want) << c.factor << " on " << threads;
    }
  }
  // Values reach 2^24 either way, so a difference is at most 2^25 and fits the first limit. The
  // second, 2^20, is exceeded by many points and gives the failing case.
  for (int32_t limit : {kHi26, 1 << 20}) {
    std::vector<int32_t> want = av;
    bool failed = false;
    for (size_t i = 0; i < av.size(); ++i) {
      const bool ok = dm_valid(av[i]) && dm_valid(bv[i]);
      // Worked in 64 bits so that the comparison with the limits sees the true difference. For an
      // invalid operand the number is unused, since ok guards both places.
      const int64_t d = int64_t(av[i]) - bv[i];
      failed |= ok && (d < -limit || d > limit);
      want[i] = ok ? int32_t(d) : ND;
    }
    for (int threads : {1, 4}) {
      u_set_parallel_threads(threads);
      DataMap a(W(0, 0, w, h), av), b(W(0, 0, w, h), bv);
      EXPECT_EQ(mt_subtract_in_place(a.p(), b.p(), -limit, limit), failed ? ERR_SUBTRACT_OVERFLOW : 0)
          << limit << " on " << threads;
      EXPECT_TRUE(a.buf == want) << limit << " on " << threads;
    }
  }
}

TEST(MatrixArith, DivideRoundsHalfAwayFromZero) {
  // Rounding goes by the size of the quotient, whatever the signs: 5 / -2 = -2.5 gives -3 and -5 /
  // -2 gives 3. 0x7FFFFFF7 / 2 = 1073741819.5 gives 1073741820, which an addition of half the
  // divisor in 32 bits would spoil by overflowing. Invalid inputs come out as exact ND, even for
  // divisor 1, unlike in mt_multiply, which leaves them as they are.
  struct Case {
    int32_t v, d, want;
  } cases[] = {
      {5, 2, 3},       {-5, 2, -3},           {4, 3, 1},          {-4, 3, -1},
      {0, 7, 0},       {0x7FFFFFF7, 2, 1073741820}, {INT32_MIN, 2, -1073741824},
      {INT32_MIN, 1, INT32_MIN}, {0x7FFFFFF7, 1, 0x7FFFFFF7}, {0x7FFFFFFF, 3, ND},
      {0x7FFFFFF9, 1, ND}, {5, -2, -3},   {-5, -2, 3},        {7, INT32_MIN, 0},
      {INT32_MIN, INT32_MIN, 1},
  };
  for (const auto& c : cases) {
    DataMap m(W(0, 0, 1, 1), std::vector<int32_t>{c.v});
    EXPECT_EQ(mt_divide(m.p(), c.d), 0);
    EXPECT_EQ(m.buf[0], c.want) << c.v << " / " << c.d;
  }
  // A zero divisor is refused before any point is changed.
  DataMap m(W(0, 0, 2, 1), std::vector<int32_t>{5, ND});
  EXPECT_EQ(mt_divide(m.p(), 0), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(m.buf, (std::vector<int32_t>{5, ND}));
}

// The rounded quotient against the integer rule, over the whole range of values and divisors.
TEST(MatrixArith, DivideMatchesTheIntegerRuleEverywhere) {
  std::mt19937 gen(12345);
  // The upper bound is the largest valid value, so the maps hold no invalid points and every
  // result can be compared with the rule.
  std::uniform_int_distribution<int32_t> value(INT32_MIN, 0x7FFFFFF7);
  std::vector<int32_t> divisors = {1, 2, 3, 7, 1000, 65536, 99999989, 1 << 30, INT32_MAX};
  // Gives 1 to INT32_MAX; the rule below holds for positive divisors only.
  for (int i = 0; i < 40; ++i) divisors.push_back(1 + int32_t(gen() % INT32_MAX));
  std::vector<int32_t> vals(4096);
  for (auto& v : vals) v = value(gen);
  // Quotients that land just beside an integer.
  for (int k = 0; k < 8; ++k) vals[k] = 0x7FFFFFF7 - k;
  for (int32_t d : divisors) {
    DataMap m(W(0, 0, 64, 64), vals);
    ASSERT_EQ(mt_divide(m.p(), d), 0);
    for (size_t i = 0; i < vals.size(); ++i) {
      // Adds half the divisor to the magnitude and truncates, in 64 bits so that the sum cannot
      // overflow. For v = -5 and d = 2, h is 1 and -((1 + 5) / 2) = -3; for v = 4 and d = 3, (4 +
      // 1) / 3 = 1.
      int64_t v = vals[i], h = d / 2;
      int64_t want = v >= 0 ? (v + h) / d : -((h - v) / d);
      if (m.buf[i] != want) {
        ADD_FAILURE() << vals[i] << " / " << d << " gave " << m.buf[i] << ", want " << want;
        break;
      }
    }
  }
}

TEST(MatrixArith, NegateAndAddConstantLeaveInvalidValuesAlone) {
  // INT32_MIN is a valid value without a positive counterpart in 32 bits, and negating it gives
  // itself. The constant is then added to the negated map, so the 7 ends as -7 + 10 = 3.
  DataMap m(W(0, 0, 5, 1), std::vector<int32_t>{7, INT32_MIN, ND, 0x7FFFFFFE, 0});
  EXPECT_EQ(mt_negate(m.p()), 0);
  EXPECT_EQ(m.buf, (std::vector<int32_t>{-7, INT32_MIN, ND, 0x7FFFFFFE, 0}));
  EXPECT_EQ(mt_add_const(m.p(), 10), 0);
  EXPECT_EQ(m.buf, (std::vector<int32_t>{3, INT32_MIN + 10, ND, 0x7FFFFFFE, 10}));
}

TEST(MatrixArith, AddConstantMasked) {
  // The mask (0,0) 5 x 4 is stored bottom-up in rows padded to 8 bytes.
  // Map (0,0) 4 x 3, all 0 but (2,1); window columns 1..2 of all rows.
  DataMap m(W(0, 0, 4, 3), std::vector<int32_t>{0, 0, 0, 0, 0, 0, ND, 0, 0, 0, 0, 0});
  // Four rows of 5 pixels, each padded to 8 bytes, make 32 bytes.
  std::vector<uint8_t> bytes(8 * 4, 0);
  mask mk{};
  mk.window = W(0, 0, 5, 4);
  mk.size = int32_t(bytes.size());
  mk.bits = 0x04;
  // The record only points into the vector, which has to keep its size and outlive it.
  mk.matrix = bytes.data();
  *mt_mask_elem(&mk, 1, 0) = 0x04;  // inside, top row
  *mt_mask_elem(&mk, 2, 1) = 0x0C;  // inside (shares a bit) but the map point is invalid
  *mt_mask_elem(&mk, 2, 2) = 0x04;  // inside, bottom row
  *mt_mask_elem(&mk, 3, 0) = 0x04;  // inside, but right of the window
  *mt_mask_elem(&mk, 1, 2) = 0x03;  // no bit in common: outside
  // Of the marked pixels, (1, 0) and (2, 2) qualify and get 5. At (2, 1) the byte 0x0C shares the
  // bit 0x04 but the map point is ND, and at (1, 2) 0x03 & 0x04 is 0.
  windowInfo w = W(1, 0, 2, 3);
  EXPECT_EQ(mt_add_const_masked(m.p(), &w, &mk, 5), 0);
  EXPECT_EQ(m.buf, (std::vector<int32_t>{0, 5, 0, 0, 0, 0, ND, 0, 0, 0, 5, 0}));
  // Without a mask every valid point of the window.
  EXPECT_EQ(mt_add_const_masked(m.p(), &w, nullptr, 1), 0);
  // The points raised before go from 5 to 6 and the other valid ones in columns 1 and 2 from 0 to
  // 1.
  EXPECT_EQ(m.buf, (std::vector<int32_t>{0, 6, 1, 0, 0, 1, ND, 0, 0, 1, 6, 0}));

  // The first window reaches column 4 of a map that ends at column 3. The second reaches row 4,
  // past the mask's last row 3.
  windowInfo outside_map = W(2, 0, 3, 3), outside_mask = W(0, 2, 4, 3);
  EXPECT_EQ(mt_add_const_masked(m.p(), &outside_map, nullptr, 1), ERR_IMPROPER_WINDOW);
  // Six rows high, so that the second window lies inside the map and the mask alone is the reason
  // for the refusal.
  DataMap tall(W(0, 0, 4, 6), 0);
  EXPECT_EQ(mt_add_const_masked(tall.p(), &outside_mask, &mk, 1), ERR_IMPROPER_WINDOW);
  EXPECT_EQ(tall.buf, std::vector<int32_t>(24, 0));
}

TEST(MatrixArith, MinMaxOverValidValues) {
  // With no valid point the error comes with min at INT32_MAX and max at INT32_MIN, so a caller
  // that ignores it gets a crossed pair. 0x7FFFFFF7 still counts as valid, and inexact no-data
  // values are skipped like the exact one.
  struct Case {
    std::vector<int32_t> v;
    int err;
    int32_t min, max;
  } cases[] = {
      {{5, -3, ND, 0x7FFFFFFF, 7}, 0, -3, 7},
      {{0x7FFFFFF7, INT32_MIN}, 0, INT32_MIN, 0x7FFFFFF7},
      {{ND, 0x7FFFFFF9, 0x7FFFFFFF}, ERR_ALL_BAD_DATA, INT32_MAX, INT32_MIN},
  };
  for (const auto& c : cases) {
    DataMap m(W(0, 0, int(c.v.size()), 1), c.v);
    int32_t mn = 0, mx = 0;
    EXPECT_EQ(mt_min_max(m.p(), &mn, &mx), c.err);
    EXPECT_EQ(mn, c.min);
    EXPECT_EQ(mx, c.max);
  }
  // Only two points are valid, and the minimum is the very last one, so the search has to reach
  // the end of the map.
  std::vector<int32_t> big(100 * 77, ND);
  big[100 * 77 - 1] = -12;
  big[4321] = 40;
  DataMap m(W(0, 0, 100, 77), big);
  int32_t mn, mx;
  EXPECT_EQ(mt_min_max(m.p(), &mn, &mx), 0);
  EXPECT_EQ(mn, -12);
  EXPECT_EQ(mx, 40);
}

TEST(MatrixArith, SumAndChecksum) {
  // The sum takes in the no-data values as plain numbers and wraps at 32 bits.
  DataMap m(W(2, 3, 3, 1), std::vector<int32_t>{ND, ND, 16});
  EXPECT_EQ(mt_sum_values(m.p()), 0u);  // 2 x 0x7FFFFFF8 + 16 wraps to 0
  EXPECT_EQ(mt_checksum(nullptr), 0u);
  // The checksum covers the three values as 12 bytes and not the window's position.
  EXPECT_EQ(mt_checksum(m.p()), u_crc32_buffer(12, m.buf.data()));
  // A copy of the record that shares m's points. It is taken afresh before the second change, so
  // that zero height and missing storage are each tried alone.
  datamat empty = m.rec;
  empty.window.height = 0;
  EXPECT_EQ(mt_checksum(&empty), 0u);
  empty = m.rec;
  empty.matrix = nullptr;
  EXPECT_EQ(mt_checksum(&empty), 0u);
}

// The equal-window operations borrow their row tables from the allocation hooks and give them
// back on every path.
TEST(MatrixArith, RowTablesComeFromTheHooks) {
  DataMap a(W(0, 0, 4, 4), 50), b(W(0, 0, 4, 4), 1), out(W(0, 0, 4, 4), -1);
  CountingAllocator counter;
  // The first request already fails, and both operations must report it before writing to the
  // output.
  counter.fail_after(0);
  EXPECT_EQ(mt_add(a.p(), b.p(), out.p()), ERR_NO_MEM);
  EXPECT_EQ(mt_subtract(a.p(), b.p(), out.p(), INT32_MIN, INT32_MAX), ERR_NO_MEM);
  EXPECT_EQ(out.buf, std::vector<int32_t>(16, -1));
  // Lifts the limit. The addition then succeeds, and the subtraction fails at its first point, 50
  // - 1 = 49 against a limit of 10, which covers the early way out.
  counter.fail_after(-1);
  EXPECT_EQ(mt_add(a.p(), b.p(), out.p()), 0);
  EXPECT_EQ(mt_subtract(a.p(), b.p(), out.p(), 0, 10), ERR_SUBTRACT_OVERFLOW);
  EXPECT_EQ(counter.live_blocks(), 0u);
  // One block for each of the two calls that got memory; the refused requests are not counted.
  EXPECT_EQ(counter.allocations(), 2u);
}

}  // namespace

}  // namespace matrix_arith_test
