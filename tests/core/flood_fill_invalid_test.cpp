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

}  // namespace

}  // namespace flood_fill_invalid_test
