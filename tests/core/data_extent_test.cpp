// Where data lie: bounding windows, extents, size statistics, profile ranges and window means.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <functional>
#include <random>

#include "core/errors.h"
#include "core/map/data_extent.h"
#include "core/map/data_window.h"
#include "core/profile/profile_range.h"
#include "core/profile/window_means.h"
#include "matrix_test_maps.h"

namespace data_extent_test {

namespace {
using namespace matrix_test;
// These, not the like-named ones of test_maps.h that a batch-mate may bring.
using matrix_test::W;
using matrix_test::Map;

// One above 0x7FFFFFF8, the lowest value that is not data. Code that tests for a single no-data
// value by equality would take this one for data and fail the tests below.
constexpr int32_t kBad = 0x7FFFFFF9;  // invalid though not the exact no-data value

// Brute-force answers over an examined window, from a "holds data" test on absolute pixels.
struct Reference {
  // True only if some point holds data. Otherwise box keeps its zeros, which is also what the data
  // queries are expected to report on failure.
  bool any = false;
  windowInfo box{};
  int n_columns = 0, n_rows = 0, n_points = 0;
  sizeInfo size{};
};

// Scans the window twice, by rows for the widths and by columns for the heights. Both callbacks
// get absolute positions, and value is asked only about points that hold data. Without value the
// weighted centroid stays zero, as is expected for masks.
Reference reference(const windowInfo& w, const std::function<bool(int, int)>& holds,
                    const std::function<int32_t(int, int)>& value = nullptr) {
  Reference ref;
  int l = INT32_MAX, t = INT32_MAX, r = INT32_MIN, b = INT32_MIN;
  double sum_x = 0, sum_y = 0;
  int row_n = 0, col_n = 0;
  long row_sum = 0, col_sum = 0;
  // Start values for the two minima, above any span the windows here can give. If no point is
  // found they are wiped with the rest of the record further down.
  ref.size.min_width = ref.size.min_height = 32767;
  for (int y = w.y; y < w.y + w.height; ++y) {
    int first = INT32_MIN, last = INT32_MIN;  // absolute positions may be negative
    for (int x = w.x; x < w.x + w.width; ++x)
      if (holds(x, y)) {
        if (first == INT32_MIN) first = x;
        last = x;
        ++ref.n_points;
        sum_x += x;
        sum_y += y;
        l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
      }
    if (first == INT32_MIN) continue;
    // A row's width runs from its first to its last point, gaps included: points at x = 2, 3 and
    // 15 give 15 - 2 + 1 = 14. Rows without data were skipped above, so they lower neither the
    // minimum nor the average.
    ++ref.n_rows, ++row_n, row_sum += last - first + 1;
    ref.size.min_width = std::min(ref.size.min_width, last - first + 1);
    ref.size.max_width = std::max(ref.size.max_width, last - first + 1);
  }
  for (int x = w.x; x < w.x + w.width; ++x) {
    int first = INT32_MIN, last = INT32_MIN;
    for (int y = w.y; y < w.y + w.height; ++y)
      if (holds(x, y)) {
        if (first == INT32_MIN) first = y;
        last = y;
      }
    if (first == INT32_MIN) continue;
    ++ref.n_columns, ++col_n, col_sum += last - first + 1;
    ref.size.min_height = std::min(ref.size.min_height, last - first + 1);
    ref.size.max_height = std::max(ref.size.max_height, last - first + 1);
  }
  if (!ref.n_points) {
    ref.size = {};  // a failed query leaves a zeroed record
    return ref;
  }
  ref.any = true;
  ref.box = W(l, t, r - l + 1, b - t + 1);
  // The divisor is the number of rows that hold data, not the height of the box. It cannot be zero
  // here, because at least one point was found.
  ref.size.avg_width = double(row_sum) / row_n;
  ref.size.avg_height = double(col_sum) / col_n;
  ref.size.centroid_x = sum_x / ref.n_points;
  ref.size.centroid_y = sum_y / ref.n_points;
  if (value) {
    // The start value is 0x7FFFFFF8 in decimal, above all data, so the first data value replaces
    // it. Long double leaves room for value differences that would overflow 32 bits.
    long double min_v = 2147483640, sw = 0, swx = 0, swy = 0;
    for (int y = w.y; y < w.y + w.height; ++y)
      for (int x = w.x; x < w.x + w.width; ++x)
        if (holds(x, y)) min_v = std::min<long double>(min_v, value(x, y));
    // A second pass is needed because the weights depend on the smallest value. That value gets
    // weight 1, so sw is never zero even when all values are equal; values 5, 7 and 6 get weights
    // 1, 3 and 2.
    for (int y = w.y; y < w.y + w.height; ++y)
      for (int x = w.x; x < w.x + w.width; ++x)
        if (holds(x, y)) {
          long double wt = value(x, y) - min_v + 1;
          sw += wt, swx += wt * x, swy += wt * y;
        }
    ref.size.weighted_centroid_x = double(swx / sw);
    ref.size.weighted_centroid_y = double(swy / sw);
  }
  return ref;
}

// Averages must agree to within a few units in the last place. Centroids get an absolute
// tolerance, since sums taken in another order or precision round differently.
void expect_size(const sizeInfo& got, const sizeInfo& want) {
  EXPECT_DOUBLE_EQ(got.avg_width, want.avg_width);
  EXPECT_EQ(got.min_width, want.min_width);
  EXPECT_EQ(got.max_width, want.max_width);
  EXPECT_DOUBLE_EQ(got.avg_height, want.avg_height);
  EXPECT_EQ(got.min_height, want.min_height);
  EXPECT_EQ(got.max_height, want.max_height);
  EXPECT_NEAR(got.centroid_x, want.centroid_x, 1e-9);
  EXPECT_NEAR(got.centroid_y, want.centroid_y, 1e-9);
  EXPECT_NEAR(got.weighted_centroid_x, want.weighted_centroid_x, 1e-9);
  EXPECT_NEAR(got.weighted_centroid_y, want.weighted_centroid_y, 1e-9);
}

// Compares bytes, not fields, so any padding counts too and a negative zero would fail.
void expect_zero(const sizeInfo& s) {
  sizeInfo zero{};
  EXPECT_EQ(std::memcmp(&s, &zero, sizeof s), 0);
}

// Random sparse maps and masks with random examined windows, against the brute force. Sparse
// enough that many windows hold nothing or only a few scattered points.
TEST(DataExtent, AgreesWithBruteForceOnRandomMapsAndMasks) {
  // The fixed seed repeats the same trials on each run, so the trial number in a failure message
  // is enough to find the case again.
  std::mt19937 rng(12345);
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE(trial);
    const int mw = 1 + int(rng() % 23), mh = 1 + int(rng() % 17);
    // Origins run from -20 to 19, so windows at negative positions and windows across zero both
    // occur.
    const windowInfo own = W(int(rng() % 40) - 20, int(rng() % 40) - 20, mw, mh);
    const int ew = 1 + int(rng() % mw), eh = 1 + int(rng() % mh);
    // The offset is drawn so that the examined window stays inside the map: with mw = 10 and ew =
    // 4 it is 0 to 6, and the right edge is at most 10.
    const windowInfo ex = W(own.x + int(rng() % (mw - ew + 1)), own.y + int(rng() % (mh - eh + 1)), ew, eh);
    const unsigned density = 1 + rng() % 12;  // in 1/16 of the points

    Map m(own);
    Mask k(own, 0x06);
    for (int y = own.y; y < own.y + mh; ++y)
      for (int x = own.x; x < own.x + mw; ++x) {
        // One draw decides for both the map and the mask, so they hold data at the same points.
        bool valid = rng() % 16 < density;
        m.at(x, y) = valid ? int32_t(rng() % 2000001) - 1000000 : (rng() % 2 ? kNoData : kBad);
        // The outside value 1 sets a bit that is not in 0x06, so a plain test for nonzero would
        // count it wrongly.
        k.at(x, y) = uint8_t(valid ? 2 + 4 * (rng() % 2) : (rng() % 2));  // 0/1 outside, 2/6 inside
      }
    const bool full = rng() % 4 == 0;  // now and then the whole map through a null window
    const windowInfo* arg = full ? nullptr : &ex;
    const windowInfo& used = full ? own : ex;

    Reference rm = reference(used, [&](int x, int y) { return m.at(x, y) < kNoData; },
                             [&](int x, int y) { return m.at(x, y); });
    // Filled with nonzero numbers first, so that on an empty window the check can tell a box that
    // was zeroed from one that was not written.
    windowInfo box = W(1, 2, 3, 4);
    dataExtent e;
    sizeInfo s;
    ASSERT_EQ(mt_find_data_window(&m, arg, &box), rm.any ? 0 : ERR_ALL_BAD_DATA);
    EXPECT_TRUE(WindowIs(box, rm.box));
    // This call gets the resolved window rather than arg, because mt_data_extent refuses a null
    // one. Its fields are compared on failure as well, when all of them must be zero.
    ASSERT_EQ(mt_data_extent(&m, &used, &e), rm.any ? 0 : ERR_ALL_BAD_DATA);
    EXPECT_TRUE(WindowIs(W(e.x, e.y, e.width, e.height), rm.box));
    EXPECT_EQ(e.n_columns, rm.n_columns);
    EXPECT_EQ(e.n_rows, rm.n_rows);
    EXPECT_EQ(e.n_points, rm.n_points);
    ASSERT_EQ(mt_size_info(&m, arg, &s), rm.any ? 0 : ERR_ALL_BAD_DATA);
    expect_size(s, rm.size);

    Reference rk = reference(used, [&](int x, int y) { return (k.at(x, y) & 0x06) != 0; });
    // Set again because the mask search differs from the data search here: on failure it must keep
    // what the caller had, while mt_mask_extent below must still report zeros.
    box = W(1, 2, 3, 4);
    ASSERT_EQ(mt_find_mask_window(&k, arg, &box), rk.any ? 0 : ERR_ALL_BAD_DATA);
    EXPECT_TRUE(WindowIs(box, rk.any ? rk.box : W(1, 2, 3, 4)));  // left alone when nothing is inside
    ASSERT_EQ(mt_mask_extent(&k, &used, &e), rk.any ? 0 : ERR_ALL_BAD_DATA);
    EXPECT_TRUE(WindowIs(W(e.x, e.y, e.width, e.height), rk.box));
    EXPECT_EQ(e.n_columns, rk.n_columns);
    EXPECT_EQ(e.n_rows, rk.n_rows);
    EXPECT_EQ(e.n_points, rk.n_points);
    ASSERT_EQ(mt_mask_size_info(&k, arg, &s), rk.any ? 0 : ERR_ALL_BAD_DATA);
    expect_size(s, rk.size);
  }
}

TEST(DataExtent, SinglePointRingAndTwoBlobs) {
  {
    SCOPED_TRACE("one valid point at window position (3, 5)");
    Map m(W(100, 200, 10, 10));
    m.fill(kNoData);
    m.at(103, 205) = 42;
    windowInfo box;
    ASSERT_EQ(mt_find_data_window(&m, nullptr, &box), 0);
    // The box is in absolute positions, not relative to the map's origin.
    EXPECT_TRUE(WindowIs(box, W(103, 205, 1, 1)));
    dataExtent e;
    ASSERT_EQ(mt_data_extent(&m, &m.r.window, &e), 0);
    EXPECT_EQ(e.n_columns, 1);
    EXPECT_EQ(e.n_rows, 1);
    EXPECT_EQ(e.n_points, 1);
    sizeInfo s;
    ASSERT_EQ(mt_size_info(&m, nullptr, &s), 0);
    // Six spans of 1, then the plain and the weighted centroid. A lone point has weight 42 - 42 +
    // 1 = 1 whatever its value, so the two centroids coincide.
    expect_size(s, {1, 1, 1, 1, 1, 1, 103, 205, 103, 205});
  }
  {
    SCOPED_TRACE("a ring: rows through the hole span the ring's full width");
    Mask k(W(0, 0, 7, 7));
    for (int i = 1; i <= 5; ++i) k.at(i, 1) = k.at(i, 5) = k.at(1, i) = k.at(5, i) = 1;
    sizeInfo s;
    ASSERT_EQ(mt_mask_size_info(&k, nullptr, &s), 0);
    // Row 3 holds only x = 1 and x = 5 yet counts as 5 wide, like the solid rows 1 and 5. The last
    // two numbers are 0 because a mask has no values to weight by.
    expect_size(s, {5, 5, 5, 5, 5, 5, 3, 3, 0, 0});
  }
  {
    SCOPED_TRACE("two blobs in the same rows");
    Map m(W(0, 0, 20, 4));
    m.fill(kBad);
    // The value 0 is data like any other; only the kBad background is not.
    for (int y = 1; y < 3; ++y) m.at(2, y) = m.at(3, y) = m.at(15, y) = 0;
    dataExtent e;
    ASSERT_EQ(mt_data_extent(&m, &m.r.window, &e), 0);
    EXPECT_TRUE(WindowIs(W(e.x, e.y, e.width, e.height), W(2, 1, 14, 2)));
    // Counts the occupied columns 2, 3 and 15, not the 14 columns the box spans. Two rows of three
    // points make the 6 below.
    EXPECT_EQ(e.n_columns, 3);
    EXPECT_EQ(e.n_points, 6);
  }
}

TEST(DataExtent, WeightedCentroidUsesValueAboveTheSmallest) {
  // Weights 1, 3, 2 at (10, 20), (12, 20), (11, 21).
  Map m(W(10, 20, 3, 2));
  m.fill(kNoData);
  m.at(10, 20) = 5, m.at(12, 20) = 7, m.at(11, 21) = 6;
  sizeInfo s;
  ASSERT_EQ(mt_size_info(&m, nullptr, &s), 0);
  // The x offsets 0, 2 and 1 with weights 1, 3 and 2 sum to 8, over a total weight of 6. Only the
  // weight 2 lies one row down, which gives 2/6 for y.
  EXPECT_DOUBLE_EQ(s.weighted_centroid_x, 10 + 8.0 / 6);
  EXPECT_DOUBLE_EQ(s.weighted_centroid_y, 20 + 2.0 / 6);
  EXPECT_DOUBLE_EQ(s.centroid_x, 11);
  EXPECT_DOUBLE_EQ(s.avg_width, 2);  // spans 3 and 1

  // Weights of 1 and 4e9 + 1 do not fit 32 bits.
  Map big(W(0, 0, 2, 1));
  big.at(0, 0) = -2000000000, big.at(1, 0) = 2000000000;
  // The left point at x = 0 adds nothing to the weighted sum, so the result is the right point's
  // weight over the sum of both.
  ASSERT_EQ(mt_size_info(&big, nullptr, &s), 0);
  EXPECT_DOUBLE_EQ(s.weighted_centroid_x, 4000000001.0 / 4000000002.0);
}

TEST(DataExtent, ArgumentAndWindowErrors) {
  Map m(W(0, 0, 4, 4));
  m.fill(1);
  windowInfo outside = W(2, 2, 4, 4), box;
  dataExtent e;
  sizeInfo s;
  // A nonzero pattern goes in first, so that expect_zero proves the record is cleared even when
  // the window is refused.
  std::memset(&s, 0x5A, sizeof s);
  EXPECT_EQ(mt_find_data_window(&m, &outside, &box), ERR_IMPROPER_WINDOW);
  EXPECT_TRUE(WindowIs(box, W(0, 0, 0, 0)));
  // Unlike mt_find_data_window and mt_size_info, which take null as the whole map, this call
  // requires a window.
  EXPECT_EQ(mt_data_extent(&m, nullptr, &e), ERR_BAD_PARAM);
  EXPECT_EQ(mt_data_extent(&m, &outside, &e), ERR_IMPROPER_WINDOW);
  EXPECT_EQ(mt_size_info(&m, &outside, &s), ERR_IMPROPER_WINDOW);
  expect_zero(s);
  m.fill(kBad);
  std::memset(&s, 0x5A, sizeof s);
  EXPECT_EQ(mt_size_info(&m, nullptr, &s), ERR_ALL_BAD_DATA);
  expect_zero(s);
}

TEST(DataWindow, RegionMatchTypes) {
  Shorts r(W(0, 0, 7, 1));
  // Probed with 6, binary 110. 7 and 14 contain both of its bits, 4 and 2 one each, 1 and 0 none.
  // Each value sits at the x of its index, so the boxes below can be read off the list.
  const int16_t values[] = {0, 6, 7, 14, 4, 2, 1};
  for (int i = 0; i < 7; ++i) r.r.matrix[i] = values[i];
  struct Case {
    int match, err;
    windowInfo box;
  } cases[] = {
      {MT_MATCH_EQUAL, 0, W(1, 0, 1, 1)},
      {MT_MATCH_ALL_BITS, 0, W(1, 0, 3, 1)},  // 6, 7, 14; not 4
      {MT_MATCH_ANY_BIT, 0, W(1, 0, 5, 1)},   // 4 and 2 as well; not 1
      {0, ERR_INVALID_PARAM, W(9, 9, 9, 9)},  // refused before out is touched
      {4, ERR_INVALID_PARAM, W(9, 9, 9, 9)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.match);
    // The same numbers stand in the refused cases as the expected box, which shows that a bad
    // match type leaves the output alone.
    windowInfo box = W(9, 9, 9, 9);
    EXPECT_EQ(mt_find_region_window(&r, nullptr, 6, c.match, &box), c.err);
    EXPECT_TRUE(WindowIs(box, c.box));
  }
  windowInfo box;
  EXPECT_EQ(mt_find_region_window(&r, nullptr, 5, MT_MATCH_EQUAL, &box), ERR_ALL_BAD_DATA);
  sizeInfo s;
  // Only the value at x = 3 equals 14, so the centroid is there. Region numbers give no weights,
  // and the weighted fields stay 0.
  ASSERT_EQ(mt_region_size_info(&r, nullptr, 14, &s), 0);
  EXPECT_DOUBLE_EQ(s.centroid_x, 3);
  EXPECT_EQ(s.weighted_centroid_x, 0);
}

TEST(DataWindow, IntensityFramesAndDataCentre) {
  acmat ac;
  dm_init_ac(&ac);
  windowInfo own = W(5, 5, 4, 3);
  ASSERT_EQ(dm_resize_ac(&ac, &own, 2, 0), 0);
  // Two frames of 4 by 3 make 24 samples. 0xFFFF marks a sample without data, and 0xFFFE is the
  // largest value that still counts.
  for (int i = 0; i < 24; ++i) ac.matrix[i] = 0xFFFF;
  // Frame 1 starts at 12, and row 1, column 2 adds 4 + 2. With the origin at (5, 5) that is pixel
  // (7, 6).
  ac.matrix[12 + 1 * 4 + 2] = 0xFFFE;  // frame 1, pixel (7, 6)
  windowInfo box;
  EXPECT_EQ(mt_find_ac_window(&ac, nullptr, 0, &box), ERR_ALL_BAD_DATA);
  ASSERT_EQ(mt_find_ac_window(&ac, nullptr, 1, &box), 0);
  EXPECT_TRUE(WindowIs(box, W(7, 6, 1, 1)));
  EXPECT_EQ(mt_find_ac_window(&ac, nullptr, 2, &box), ERR_PARAM_OUT_OF_RANGE);
  dm_free_ac(&ac);

  Map m(W(0, 0, 10, 10));
  m.fill(kNoData);
  m.at(2, 3) = m.at(5, 8) = 0;
  double x = -1, y = -1;
  ASSERT_EQ(mt_data_center(&m, &x, &y), 0);
  // Midway between the two points: (2 + 5) / 2 and (3 + 8) / 2. The halves must survive, so the
  // result may not be rounded to a pixel.
  EXPECT_DOUBLE_EQ(x, 3.5);
  EXPECT_DOUBLE_EQ(y, 5.5);
  m.fill(kBad);
  // Preset so that the checks below show both outputs untouched on failure.
  x = y = -1;
  EXPECT_EQ(mt_data_center(&m, &x, &y), ERR_ALL_BAD_DATA);
  EXPECT_EQ(x, -1);
  EXPECT_EQ(y, -1);
}

TEST(ProfileRange, FirstAndLastQualifyingPoints) {
  flt_pnt2_ary p;
  dm_init_flt_pnt2_ary(&p);
  ASSERT_EQ(dm_resize_flt_pnt2_ary(&p, 5, 0), 0);
  const float ys[] = {1, -1, 2, -3, 5};
  for (int i = 0; i < 5; ++i) p.items[i] = {float(i), ys[i]};
  int32_t first, last;
  // Points 1 and 3 are below 0. The range runs from the first to the last of them, although point
  // 2 in between does not qualify.
  ASSERT_EQ(sm_profile_range_below(&p, 0, &first, &last), 0);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 3);
  // The comparison is strict: a y equal to the limit is left out, so the last point stays 3 even
  // with FLT_MAX as limit. For the same reason a limit of -3, the smallest y, finds nothing and
  // sets both ends to -1.
  p.items[4].y = FLT_MAX;
  ASSERT_EQ(sm_profile_range_below(&p, FLT_MAX, &first, &last), 0);
  EXPECT_EQ(last, 3);
  EXPECT_EQ(sm_profile_range_below(&p, -3, &first, &last), ERR_ALL_BAD_DATA);
  EXPECT_EQ(first, -1);
  EXPECT_EQ(last, -1);
  dm_free_flt_pnt2_ary(&p);

  slice s;
  dm_init_slice(&s);
  ASSERT_EQ(dm_resize_slice(&s, 4, 0), 0);
  // 0x7FFFFFF7 is the largest value that is data, so the range ends at index 2.
  const int32_t zs[] = {kBad, 3, 0x7FFFFFF7, kNoData};
  for (int i = 0; i < 4; ++i) s.items[i] = {i, 0, zs[i]};
  ASSERT_EQ(sm_slice_valid_range(&s, &first, &last), 0);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 2);
  s.items[1].z = s.items[2].z = kBad;
  EXPECT_EQ(sm_slice_valid_range(&s, &first, &last), ERR_ALL_BAD_DATA);
  EXPECT_EQ(first, -1);
  dm_free_slice(&s);
}

TEST(WindowMeans, RowsAndColumnsWithAStep) {
  Map m(W(10, 10, 5, 4));
  const int32_t v[4][5] = {
      {1, 100, 2, 100, 4},           // step 2 takes 1, 2, 4: mean 7/3 -> 2
      {-1, 0, -2, 0, kBad},          // -3/2 truncates to -1
      {kNoData, 9, kBad, 9, kNoData},  // nothing valid at the sampled columns
      {6, 0, 6, 0, 6},
  };
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) m.at(10 + x, 10 + y) = v[y][x];
  slice s;
  dm_init_slice(&s);
  // Step 2 samples offsets 0, 2 and 4 of each row. The 100s and 9s at odd offsets are there to
  // spoil the mean if the step is ignored.
  ASSERT_EQ(sm_row_means(&m, &m.r.window, 2, &s), 0);
  ASSERT_EQ(s.count, 4);
  const int32_t rows[] = {2, -1, kNoData, 6};
  for (int i = 0; i < 4; ++i) {
    // A row mean carries its position in y and leaves x at 0; for column means it is the other way
    // round.
    EXPECT_EQ(s.items[i].x, 0);
    EXPECT_EQ(s.items[i].y, 10 + i);
    EXPECT_EQ(s.items[i].z, rows[i]);
  }
  windowInfo right = W(12, 10, 3, 4);
  ASSERT_EQ(sm_column_means(&m, &right, 2, &s), 0);  // rows 0 and 2 of the window
  ASSERT_EQ(s.count, 3);
  // Offset 2 has 2 and an invalid point, giving 2. Offset 3 has 100 and 9, and 109 / 2 truncates
  // to 54. Offset 4 has 4 and an invalid point, giving 4.
  const int32_t cols[] = {2, 54, 4};
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(s.items[j].x, 12 + j);
    EXPECT_EQ(s.items[j].y, 0);
    EXPECT_EQ(s.items[j].z, cols[j]);
  }
  EXPECT_EQ(sm_column_means(&m, &right, 0, &s), ERR_PARAM_OUT_OF_RANGE);
  windowInfo outside = W(12, 10, 5, 4);
  EXPECT_EQ(sm_row_means(&m, &outside, 1, &s), ERR_IMPROPER_WINDOW);
  dm_free_slice(&s);
}

}  // namespace

namespace {
// Largest squared distance from the window's integer centre to a valid point, by brute force.
int64_t brute_radius2(Map& m, const windowInfo& w) {
  // The shift rounds the centre down, so an even window leans to the left and top: columns 10 to
  // 13 give 23 >> 1 = 11.
  const int cx = (w.x + (w.x + w.width - 1)) >> 1, cy = (w.y + (w.y + w.height - 1)) >> 1;
  int64_t best = 0;
  for (int y = w.y; y < w.y + w.height; ++y)
    for (int x = w.x; x < w.x + w.width; ++x)
      if (m.at(x, y) < 0x7FFFFFF8) best = std::max<int64_t>(best, int64_t(x - cx) * (x - cx) + int64_t(y - cy) * (y - cy));
  return best;
}
}  // namespace

TEST(MaxValidRadius2, CornersCentreAndWindowChecks) {
  Map m(W(10, 20, 5, 5));
  m.fill(kNoData);
  for (int c : {0, 4})
    for (int r : {0, 4}) m.at(10 + c, 20 + r) = 7;
  int32_t r2 = -1;
  EXPECT_EQ(mt_max_valid_radius2(&m, nullptr, &r2), 0);
  // The centre is (12, 22) and each corner is 2 away on both axes, so 4 + 4 = 8.
  EXPECT_EQ(r2, 8);
  m.fill(kBad);
  m.at(12, 22) = 1;  // the centre alone
  // A radius of zero counts as no data, so a valid centre point does not help by itself.
  EXPECT_EQ(mt_max_valid_radius2(&m, nullptr, &r2), ERR_ALL_BAD_DATA);
  EXPECT_EQ(r2, 0);
  m.fill(kNoData);
  EXPECT_EQ(mt_max_valid_radius2(&m, nullptr, &r2), ERR_ALL_BAD_DATA);
  const windowInfo outside = W(9, 20, 5, 5);
  EXPECT_EQ(mt_max_valid_radius2(&m, &outside, &r2), ERR_IMPROPER_WINDOW);
}

// Values below 0x7FFFFFF8 are data; the window may equal the map's or lie inside it, never
// reach past any of its edges.
TEST(MaxValidRadius2, DataLimitAndWindowEdges) {
  Map m(W(10, 20, 5, 5));
  m.fill(kNoData);
  int32_t r2 = -1;
  for (int32_t v : {0x7FFFFFF7, -5, 0}) {
    m.at(10, 20) = v;
    EXPECT_EQ(mt_max_valid_radius2(&m, nullptr, &r2), 0) << v;
    EXPECT_EQ(r2, 8);
  }
  m.at(10, 20) = 0x7FFFFFF8;
  EXPECT_EQ(mt_max_valid_radius2(&m, nullptr, &r2), ERR_ALL_BAD_DATA);
  m.at(13, 22) = 4;  // the centre's right neighbour: one pixel is a radius
  EXPECT_EQ(mt_max_valid_radius2(&m, nullptr, &r2), 0);
  EXPECT_EQ(r2, 1);
  m.at(13, 22) = kNoData;
  m.at(10, 20) = 1;
  // Only (10, 20) is valid now. The 4 by 4 window at (11, 21) lies inside the map but misses that
  // point, so it fails for want of data; the last four each pass an edge by one pixel.
  struct Case { windowInfo w; int error; } cases[] = {
      {W(10, 20, 5, 5), 0}, {W(10, 20, 4, 4), 0}, {W(11, 21, 4, 4), ERR_ALL_BAD_DATA},
      {W(10, 20, 6, 5), ERR_IMPROPER_WINDOW}, {W(10, 20, 5, 6), ERR_IMPROPER_WINDOW},
      {W(10, 19, 5, 5), ERR_IMPROPER_WINDOW}, {W(11, 20, 5, 5), ERR_IMPROPER_WINDOW}};
  for (const Case& c : cases)
    EXPECT_EQ(mt_max_valid_radius2(&m, &c.w, &r2), c.error) << c.w.x << "," << c.w.y << " " << c.w.width << "x" << c.w.height;
}

TEST(MaxValidRadius2, RandomMapsAgreeWithBruteForce) {
  std::mt19937 rng(70);
  struct Case { windowInfo map, win; double keep; };
  // These cover a negative origin, windows smaller than their map, a strip three rows high, and a
  // large map with about 128 * 128 * 0.0005 = 8 valid points.
  const Case cases[] = {
      {W(0, 0, 64, 48), W(0, 0, 64, 48), 0.02}, {W(-5, 3, 33, 17), W(-2, 5, 20, 11), 0.1},
      {W(0, 0, 40, 40), W(3, 4, 16, 9), 0.5},   {W(7, 7, 101, 3), W(7, 7, 101, 3), 0.01},
      {W(0, 0, 128, 128), W(0, 0, 128, 128), 0.0005}};
  for (const Case& c : cases) {
    Map m(c.map);
    std::bernoulli_distribution valid(c.keep);
    for (int y = c.map.y; y < c.map.y + c.map.height; ++y)
      for (int x = c.map.x; x < c.map.x + c.map.width; ++x) m.at(x, y) = valid(rng) ? int32_t(rng() % 1000) : kNoData;
    int32_t r2 = -1;
    const int64_t want = brute_radius2(m, c.win);
    // A want of 0 means no valid point, or only the centre; both must give the error and a radius
    // of 0.
    EXPECT_EQ(mt_max_valid_radius2(&m, &c.win, &r2), want ? 0 : ERR_ALL_BAD_DATA);
    EXPECT_EQ(r2, want) << c.win.x << "," << c.win.y << " " << c.win.width << "x" << c.win.height;
  }
}

}  // namespace data_extent_test
