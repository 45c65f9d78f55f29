// Removing one 4-connected area of valid points.
#include <gtest/gtest.h>

#include <vector>

#include "core/errors.h"
#include "core/records.h"
#include "core/region/flood_fill_invalid.h"

namespace flood_fill_invalid_test {

namespace {

TEST(FloodFillInvalid, RemovesOnlyTheConnectedArea) {
  constexpr int32_t N = kNoData;
  // A U-shaped area reached around its bend, a diagonal neighbour and a separate point.
  std::vector<int32_t> v = {1, N, 2, N,  //
                            3, N, 4, N,  //
                            5, 6, 7, N,  //
                            N, N, N, 8};
  int32_t* rows[4] = {&v[0], &v[4], &v[8], &v[12]};
  ASSERT_EQ(u_flood_fill_invalid(rows, 4, 4, 2, 0), 0);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(v[size_t(i)], N) << i;
  EXPECT_EQ(v[15], 8) << "diagonal points are not connected";
  EXPECT_EQ(u_flood_fill_invalid(rows, 4, 4, 0, 0), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(u_flood_fill_invalid(rows, 4, 4, 4, 3), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(u_flood_fill_invalid(rows, 4, 4, -1, 0), ERR_PARAM_OUT_OF_RANGE);
}

// The first and last rows the fill reached: a caller keeping per-row figures passes over only those.
TEST(FloodFillInvalid, ReportsTheRowsItReached) {
  constexpr int32_t N = kNoData;
  std::vector<int32_t> v = {N, N, 9, N,  //
                            1, N, N, N,  //
                            2, 3, N, 4,  //
                            N, 5, N, 6,  //
                            N, N, N, 7};
  int32_t* rows[5] = {&v[0], &v[4], &v[8], &v[12], &v[16]};
  struct Case {
    int col, row, top, bottom;
  } cases[] = {{1, 3, 1, 3}, {3, 4, 2, 4}, {2, 0, 0, 0}};
  for (const Case& c : cases) {
    int top = -1, bottom = -1;
    ASSERT_EQ(u_flood_fill_invalid(rows, 5, 4, c.col, c.row, &top, &bottom), 0) << c.col << " " << c.row;
    EXPECT_EQ(top, c.top) << c.col << " " << c.row;
    EXPECT_EQ(bottom, c.bottom) << c.col << " " << c.row;
  }
  for (int32_t x : v) EXPECT_EQ(x, N);
}

}  // namespace

}  // namespace flood_fill_invalid_test
