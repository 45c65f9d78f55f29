// New windows and storage for maps, under-sampling, and conversions between integer and real maps.
#include <gtest/gtest.h>

#include "support/capture_printf.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <iomanip>
#include <limits>
#include <memory>
#include <random>
#include <string>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/map/matrix_convert.h"
#include "core/map/matrix_resize.h"
#include "matrix_test_maps.h"
#include "support/counting_alloc.h"

namespace matrix_resize_test {

namespace {
using namespace matrix_test;
// These, not the like-named ones of test_maps.h that a batch-mate may bring.
using matrix_test::W;
using matrix_test::Map;


// A map whose values name their pixels inside `data` and are invalid elsewhere.
void fill_data_in(Map& m, const windowInfo& data) {
  // Codes go in everywhere first, then the points outside `data` are overwritten with 0x7FFFFFFF.
  // This is invalid without being kNoData itself, so comparing with kNoData alone would not find
  // the edges of the data.
  fill_codes(m);
  for (int y = m.r.window.y; y < m.r.window.y + m.r.window.height; ++y)
    for (int x = m.r.window.x; x < m.r.window.x + m.r.window.width; ++x)
      if (x < data.x || x >= data.x + data.width || y < data.y || y >= data.y + data.height)
        m.at(x, y) = 0x7FFFFFFF;
}

TEST(MatrixResize, ShrinkToData) {
  {
    SCOPED_TRACE("data already touch every edge");
    Map m(W(4, 6, 10, 20));
    fill_data_in(m, m.r.window);
    m.at(5, 7) = kNoData;
    // The invalid point at (5, 7) lies inside the data, so it does not narrow the window. With
    // nothing to cut off, the map must keep the very same storage.
    int32_t* before = m.r.matrix;
    ASSERT_EQ(mt_shrink_to_data(&m), 0);
    EXPECT_EQ(m.r.matrix, before);
    EXPECT_TRUE(WindowIs(m.r.window, W(4, 6, 10, 20)));
  }
  {
    SCOPED_TRACE("data in rows 10-19 and columns 5-7 of the window");
    CountingAllocator counter;
    Map m(W(4, 6, 10, 30));
    // Relative to the window origin (4, 6) this is column 9 - 4 = 5 and row 16 - 6 = 10.
    fill_data_in(m, W(9, 16, 3, 10));
    ASSERT_EQ(mt_shrink_to_data(&m), 0);
    EXPECT_TRUE(WindowIs(m.r.window, W(9, 16, 3, 10)));
    EXPECT_EQ(m.r.size, 30);
    EXPECT_EQ(m.r.rows, nullptr);
    for (int y = 16; y < 26; ++y)
      for (int x = 9; x < 12; ++x) ASSERT_EQ(m.at(x, y), code(x, y));
    EXPECT_EQ(counter.live_blocks(), 1u);  // the old storage went back through the hooks
  }
  {
    SCOPED_TRACE("no valid point");
    Map m(W(0, 0, 3, 3));
    m.fill(0x7FFFFFFA);
    EXPECT_EQ(mt_shrink_to_data(&m), ERR_ALL_BAD_DATA);
    EXPECT_TRUE(WindowIs(m.r.window, W(0, 0, 3, 3)));
  }
  {
    SCOPED_TRACE("allocation failure leaves the map as it was");
    CountingAllocator counter;
    Map m(W(0, 0, 6, 6));
    fill_data_in(m, W(1, 1, 2, 2));
    int32_t* before = m.r.matrix;
    // Set after the map has its storage, so the allocation that fails is the one for the smaller
    // copy.
    counter.fail_after(0);
    EXPECT_EQ(mt_shrink_to_data(&m), ERR_NO_MEM);
    EXPECT_EQ(m.r.matrix, before);
    EXPECT_TRUE(WindowIs(m.r.window, W(0, 0, 6, 6)));
  }
}

TEST(MatrixResize, CropToCommonAndExtendToUnion) {
  Map a(W(0, 0, 100, 100)), b(W(50, 50, 100, 100));
  fill_codes(a);
  fill_codes(b);
  datamat* both[] = {&a, &b};
  ASSERT_EQ(mt_crop_to_common(both, 2), 0);
  // & on a Map yields the datamat pointer that the calls take, as the array above shows, so
  // std::addressof is needed to reach the Map itself.
  for (Map* m : {std::addressof(a), std::addressof(b)}) {
    EXPECT_TRUE(WindowIs(m->r.window, W(50, 50, 50, 50)));
    EXPECT_EQ(m->at(50, 50), code(50, 50));
    EXPECT_EQ(m->at(99, 99), code(99, 99));
  }

  Map c(W(0, 0, 100, 100)), d(W(50, 50, 100, 100));
  fill_codes(c);
  fill_codes(d);
  datamat* pair[] = {&c, &d};
  ASSERT_EQ(mt_extend_to_union(pair, 2), 0);
  EXPECT_TRUE(WindowIs(c.r.window, W(0, 0, 150, 150)));
  EXPECT_TRUE(WindowIs(d.r.window, W(0, 0, 150, 150)));
  EXPECT_EQ(c.at(99, 99), code(99, 99));
  EXPECT_EQ(c.at(100, 50), kNoData);
  EXPECT_EQ(d.at(49, 50), kNoData);
  EXPECT_EQ(d.at(149, 149), code(149, 149));
  EXPECT_EQ(d.at(0, 0), kNoData);

  Map e(W(0, 0, 10, 10)), f(W(20, 0, 10, 10));
  datamat* apart[] = {&e, &f};
  EXPECT_EQ(mt_crop_to_common(apart, 2), ERR_WINDOWS_DISJOINT);
  EXPECT_TRUE(WindowIs(e.r.window, W(0, 0, 10, 10)));

  // A union wider than a window can hold.
  Map g(W(-30000, 0, 2, 2)), h(W(30000, 0, 2, 2));
  datamat* wide[] = {&g, &h};
  EXPECT_EQ(mt_extend_to_union(wide, 2), ERR_IMPROPER_WINDOW);
  EXPECT_TRUE(WindowIs(g.r.window, W(-30000, 0, 2, 2)));
}

TEST(MatrixResize, ListFailuresStopWhereTheyHappen) {
  CountingAllocator counter;
  Map a(W(0, 0, 10, 10)), b(W(5, 5, 10, 10)), c(W(2, 2, 10, 10));
  fill_codes(a);
  fill_codes(b);
  datamat* maps[] = {&a, &b, &c};
  counter.fail_after(0);
  EXPECT_EQ(mt_crop_to_common(maps, 3), ERR_NO_MEM);  // the window list itself
  EXPECT_TRUE(WindowIs(a.r.window, W(0, 0, 10, 10)));
  counter.fail_after(2);  // the list and a's new storage, then b's fails
  EXPECT_EQ(mt_crop_to_common(maps, 3), ERR_NO_MEM);
  // The list is not rolled back: a is already cropped to the window common to all three, columns
  // and rows 5-9, while b and c keep their old windows. After an error a caller must expect a mix.
  EXPECT_TRUE(WindowIs(a.r.window, W(5, 5, 5, 5)));
  EXPECT_EQ(a.at(9, 9), code(9, 9));
  EXPECT_TRUE(WindowIs(b.r.window, W(5, 5, 10, 10)));
  EXPECT_TRUE(WindowIs(c.r.window, W(2, 2, 10, 10)));
  counter.fail_after(-1);
}

TEST(MatrixUnderSample, CrunchKeepsEvenRowsAndColumnsInPlace) {
  Map m(W(3, 4, 4, 2));
  // Rows are 1 2 3 4 and 5 6 7 8. Columns 0 and 2 of row 0 remain, which gives 1 and 3; the origin
  // stays and both sides halve.
  for (int i = 0; i < 8; ++i) m.r.matrix[i] = i + 1;
  ASSERT_EQ(mt_under_sample_crunch_data(&m), 0);
  EXPECT_TRUE(WindowIs(m.r.window, W(3, 4, 2, 1)));
  EXPECT_EQ(m.r.matrix[0], 1);
  EXPECT_EQ(m.r.matrix[1], 3);

  Map big(W(0, 0, 6, 4));
  fill_codes(big);
  ASSERT_EQ(mt_under_sample_crunch_data(&big), 0);
  EXPECT_EQ(big.values(), (std::vector<int32_t>{code(0, 0), code(2, 0), code(4, 0), code(0, 2), code(2, 2),
                                                code(4, 2)}));

  Map odd(W(0, 0, 5, 2));
  {
    CapturePrintf cap;
    EXPECT_EQ(mt_under_sample_crunch_data(&odd), ERR_INVALID_PARAM);
    EXPECT_EQ(cap.text(), "mt_under_sample_crunch_data: width = 5  or height = 2 not a mult of 2\n");
  }
  EXPECT_TRUE(WindowIs(odd.r.window, W(0, 0, 5, 2)));
  Map odd_rows(W(0, 0, 4, 3));
  {
    CapturePrintf cap;
    EXPECT_EQ(mt_under_sample_crunch_data(&odd_rows), ERR_INVALID_PARAM);
    EXPECT_EQ(cap.text(), "mt_under_sample_crunch_data: width = 4  or height = 3 not a mult of 2\n");
  }
  EXPECT_TRUE(WindowIs(odd_rows.r.window, W(0, 0, 4, 3)));
}

TEST(MatrixUnderSample, StepsAndWindows) {
  struct Case {
    windowInfo in;
    int step, err;
    windowInfo out;
  } cases[] = {
      {W(3, 4, 7, 7), 3, 0, W(3, 4, 2, 2)},
      {W(3, 4, 7, 7), 4, ERR_PARAM_OUT_OF_RANGE, W(3, 4, 1, 1)},
      {W(0, 0, 100, 5), 2, 0, W(0, 0, 50, 2)},
      {W(0, 0, 100, 5), 3, ERR_PARAM_OUT_OF_RANGE, W(0, 0, 33, 1)},
      {W(0, 0, 10, 10), 0, ERR_PARAM_OUT_OF_RANGE, W(0, 0, 0, 0)},
      // The width has the same lower limit as the height: 2 is enough, 1 is not.
      {W(0, 0, 5, 100), 3, ERR_PARAM_OUT_OF_RANGE, W(0, 0, 1, 33)},
      {W(0, 0, 6, 9), 3, 0, W(0, 0, 2, 3)},
  };
  for (const auto& c : cases) {
    // Filled with 9s to show that the output window is written even when the call fails. Sides are
    // divided rounding down: 7 / 3 = 2 is accepted, 7 / 4 = 1 is refused but still stored. Step 0
    // gives a 0 by 0 window.
    windowInfo out = W(9, 9, 9, 9);
    EXPECT_EQ(wn_under_sample(&c.in, &out, c.step), c.err);
    EXPECT_TRUE(WindowIs(out, c.out));
  }

  Map src(W(10, 20, 7, 7));
  fill_codes(src);
  src.at(13, 23) = 0x7FFFFFFF;  // invalid values are sampled like any other
  datamat dst;
  dm_init_data(&dst);
  ASSERT_EQ(mt_under_sample_data(&src, &dst, 3), 0);
  EXPECT_TRUE(WindowIs(dst.window, W(10, 20, 2, 2)));
  // The output window is packed while the codes still name the source pixels: dst point (11, 20)
  // holds the value of source point (13, 20), one step of 3 further on.
  EXPECT_EQ(std::vector<int32_t>(dst.matrix, dst.matrix + 4),
            (std::vector<int32_t>{code(10, 20), code(13, 20), code(10, 23), 0x7FFFFFFF}));
  dm_free_data(&dst);

  // A window wider than high: rows are a source width apart.
  Map wide(W(0, 0, 7, 5));
  fill_codes(wide);
  dm_init_data(&dst);
  ASSERT_EQ(mt_under_sample_data(&wide, &dst, 2), 0);
  EXPECT_TRUE(WindowIs(dst.window, W(0, 0, 3, 2)));
  EXPECT_EQ(std::vector<int32_t>(dst.matrix, dst.matrix + 6),
            (std::vector<int32_t>{code(0, 0), code(2, 0), code(4, 0), code(0, 2), code(2, 2), code(4, 2)}));
  dm_free_data(&dst);

  dm_init_data(&dst);
  // A side of 7 / 4 = 1 is reported here as ERR_IMPROPER_WINDOW, though wn_under_sample returns
  // ERR_PARAM_OUT_OF_RANGE for the same sizes. A step of 0 gives the latter in both. Neither
  // failure may leave storage or a window in dst.
  EXPECT_EQ(mt_under_sample_data(&src, &dst, 4), ERR_IMPROPER_WINDOW);
  EXPECT_EQ(mt_under_sample_data(&src, &dst, 0), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(dst.matrix, nullptr);
  EXPECT_TRUE(WindowIs(dst.window, W(0, 0, 0, 0)));
}

TEST(MatrixConvert, RealToDataRoundsHalfAwayAndKeepsToItsRange) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    // Used as it is for the double map and narrowed for the float map, so one row can test two
    // different inputs. The rows for doubles fit a range of -67108864 to 67108863, tested before
    // rounding: 67108863.4 is refused although it would round to 67108863. For floats both ends,
    // plus and minus 2^26, are included.
    double v;
    int32_t from_float, from_double;
  } cases[] = {
      {0.0, 0, 0},
      {2.5, 3, 3},
      {-2.5, -3, -3},
      {1.4999999, 1, 1},
      {-0.5, -1, -1},
      {0.49999997f, 0, 0},  // adding 0.5 in float precision would give 1
      {0.49999999999999994, 1, 0},  // 0.5 as a float; adding 0.5 in double precision would give 1
      {67108864.0, 67108864, kNoData},  // 2^26: the float range includes it, the double range does not
      {67108863.0, 67108864, 67108863},  // floats are 4 apart here
      {67108863.4, 67108864, kNoData},  // as a float this is 2^26 itself
      {-67108864.0, -67108864, -67108864},
      {-67108864.5, -67108864, kNoData},  // as a float this is -2^26
      {-67108872.0, kNoData, kNoData},
      {1e9, kNoData, kNoData},
      {double(FLT_MAX), kNoData, kNoData},
      {nan, kNoData, kNoData},
      {-inf, kNoData, kNoData},
  };
  const int n = int(std::size(cases));
  Floats f(W(0, 0, n, 1));
  Doubles d(W(0, 0, n, 1));
  Map from_f(W(0, 0, n, 1)), from_d(W(0, 0, n, 1));
  for (int i = 0; i < n; ++i) {
    f.r.matrix[i] = float(cases[i].v);
    d.r.matrix[i] = cases[i].v;
  }
  ASSERT_EQ(mt_copy_float_to_data(&f, &from_f), 0);
  ASSERT_EQ(mt_copy_double_to_data(&d, &from_d), 0);
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(testing::Message() << "value " << std::setprecision(17) << cases[i].v);
    EXPECT_EQ(from_f.r.matrix[i], cases[i].from_float);
    EXPECT_EQ(from_d.r.matrix[i], cases[i].from_double);
  }
  Map other(W(1, 0, n, 1));
  EXPECT_EQ(mt_copy_float_to_data(&f, &other), ERR_WINDOWS_MISMATCHED);
  EXPECT_EQ(mt_copy_double_to_data(&d, &other), ERR_WINDOWS_MISMATCHED);
}

// Every value in range rounds as std::round does (nearest, halves away from zero): halves and their
// neighbours one step either side at every scale, and random values.
TEST(MatrixConvert, RoundingMatchesRoundHalfAwayAcrossTheRange) {
  std::vector<double> values;
  // The fixed seed makes every run test the same values.
  std::mt19937_64 rng(99);
  for (int e = -3; e <= 26; ++e)
    for (int k = 0; k < 40; ++k) {
      // From e = 10 up ldexp gives a whole number, so adding 0.5 lands exactly on a tie. Below
      // that the product can have fraction bits of its own.
      double half = std::ldexp(double(rng() % 1024), e - 10) + 0.5;
      if (std::fabs(half) > 67108863.0) continue;
      for (double h : {half, -half}) {
        values.push_back(h);
        values.push_back(std::nextafter(h, 0.0));
        // 1e9 * h has the sign of h and a larger magnitude, so this steps away from zero for both
        // signs.
        values.push_back(std::nextafter(h, 1e9 * h));
        // A double step is too small to survive narrowing to float, so the neighbours are also
        // taken in float steps.
        values.push_back(double(std::nextafter(float(h), 0.0f)));
        values.push_back(double(std::nextafter(float(h), float(1e9 * h))));
      }
    }
  for (int i = 0; i < 20000; ++i) values.push_back((double(rng() % 2000000001) - 1000000000.0) / double(1 + rng() % 100));
  // Keeps to the range both conversions share. Narrowing may still lift a value to 2^26, which the
  // float conversion accepts.
  values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return std::fabs(v) > 67108863.0; }),
               values.end());
  const int n = int(values.size());
  Floats f(W(0, 0, n, 1));
  Doubles d(W(0, 0, n, 1));
  Map from_f(W(0, 0, n, 1)), from_d(W(0, 0, n, 1));
  for (int i = 0; i < n; ++i) {
    f.r.matrix[i] = float(values[i]);
    d.r.matrix[i] = values[i];
  }
  ASSERT_EQ(mt_copy_float_to_data(&f, &from_f), 0);
  ASSERT_EQ(mt_copy_double_to_data(&d, &from_d), 0);
  for (int i = 0; i < n; ++i) {
    // The expected value comes from the stored float, not from values[i], because narrowing can
    // move a value onto or across a tie.
    ASSERT_EQ(from_f.r.matrix[i], int32_t(std::round(f.r.matrix[i]))) << std::setprecision(9) << f.r.matrix[i];
    ASSERT_EQ(from_d.r.matrix[i], int32_t(std::round(values[i]))) << std::setprecision(17) << values[i];
  }
}

TEST(MatrixConvert, DataToRealMarksInvalidValues) {
  // 16777217 is 2^24 + 1, which a float cannot hold, so it becomes 16777216 there and stays exact
  // as a double. kNoData - 1 is the largest valid value and must be converted as a number; from
  // kNoData up the result is the FLT_MAX marker, in the double map as well.
  const int32_t values[] = {0, -5, 16777217, kNoData - 1, kNoData, 0x7FFFFFFF};
  Map m(W(2, 2, 6, 1));
  for (int i = 0; i < 6; ++i) m.r.matrix[i] = values[i];
  Floats f(W(2, 2, 6, 1));
  Doubles d(W(2, 2, 6, 1));
  ASSERT_EQ(mt_copy_data_to_float(&m, &f), 0);
  ASSERT_EQ(mt_copy_data_to_double(&m, &d), 0);
  EXPECT_EQ(f.values(), (std::vector<float>{0.0f, -5.0f, 16777216.0f, float(kNoData - 1), FLT_MAX, FLT_MAX}));
  EXPECT_EQ(d.values(), (std::vector<double>{0.0, -5.0, 16777217.0, double(kNoData - 1), 3.4028234663852886e38,
                                             3.4028234663852886e38}));
  Doubles other(W(2, 2, 6, 2));
  EXPECT_EQ(mt_copy_data_to_double(&m, &other), ERR_WINDOWS_MISMATCHED);
}

}  // namespace

}  // namespace matrix_resize_test
