// The four-point twist areas of a generic two-rail slider drawn by hand: rails of 10 columns, so
// areas of size 6 (drawn 7 wide), inset 2, centred on the rails' middle columns.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "analysis/slider/twist_areas.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "support/capture_printf.h"
#include "test_maps.h"

namespace twist_areas_test {

namespace {

windowInfo W(int x, int y, int w, int h) { return windowInfo{int16_t(x), int16_t(y), int16_t(w), int16_t(h)}; }

// 40 x 60 at (3, 4): "Left ABS" in columns 5-14, "Right ABS" in columns 25-34, all rows.
struct Generic {
  Map data;
  shortmat regions{};
  Generic() : data(W(3, 4, 40, 60), 100) {
    dm_init_short(&regions);
    regions.window = data.m.window;
    EXPECT_EQ(dm_alloc_short(&regions), 0);
    for (int r = 0; r < 60; ++r)
      for (int c = 0; c < 40; ++c) code(r, c) = c >= 5 && c < 15 ? 130 : c >= 25 && c < 35 ? 144 : 0;
  }
  ~Generic() { dm_free_short(&regions); }
  int16_t& code(int r, int c) { return regions.matrix[r * 40 + c]; }
  int count(int bits) {
    int n = 0;
    for (int i = 0; i < 40 * 60; ++i) n += (regions.matrix[i] & bits) == bits && regions.matrix[i] != int16_t(0x8000);
    return n;
  }
};

TEST(TwistAreas, BoxesNearBothEndsOfBothRails) {
  Generic g;
  ASSERT_EQ(rw_four_pt_twist_areas(&g.data.m, &g.regions, 0, 1, 0), 0);
  // A square of 7 whose inside is 5 x 5: rows 3-7 and 53-57, columns 8-12 and 28-32.
  EXPECT_EQ(g.count(512), 75);
  EXPECT_EQ(g.count(1024), 25);
  EXPECT_EQ(g.code(5, 10), 130 | 512);
  EXPECT_EQ(g.code(55, 30), 144 | 1024);
  EXPECT_EQ(g.code(55, 10), 130 | 512);
  EXPECT_EQ(g.code(2, 10), 130);
  EXPECT_EQ(g.code(5, 13), 130);
  // Shown: the border of each square is outline, without data.
  Generic shown;
  ASSERT_EQ(rw_four_pt_twist_areas(&shown.data.m, &shown.regions, 0, 1, 1), 0);
  EXPECT_EQ(shown.code(2, 10), int16_t(0x8000));
  EXPECT_EQ(shown.code(5, 13), int16_t(0x8000));
  EXPECT_EQ(shown.code(5, 7), int16_t(0x8000));
  EXPECT_FALSE(dm_valid(shown.data.at(2, 10)));
  EXPECT_TRUE(dm_valid(shown.data.at(5, 10)));
  // A skewed slider (0.3 columns per row) turns the squares: the 1024 box's upper rows move left.
  Generic skew;
  ASSERT_EQ(rw_four_pt_twist_areas(&skew.data.m, &skew.regions, 0.3, 1, 0), 0);
  EXPECT_EQ(skew.code(53, 27) & 1024, 1024);
  EXPECT_EQ(skew.code(57, 27) & 1024, 0);
  EXPECT_EQ(g.code(53, 27) & 1024, 0);
  // Turned by 0.5 columns a row about (row 30, column 20): row r spans the columns about
  // (int)(0.5 r + 20 - 15), column q the rows about (int)(-0.5 q + 30 + 10); at column 22 the
  // rows 27-31.
  Generic turned;
  rw_twist_box_at(&turned.data.m, 20, 30, 6, 512, &turned.regions, 0.5, 0);
  EXPECT_EQ(turned.code(31, 22) & 512, 512);
  EXPECT_EQ(turned.code(32, 22) & 512, 0);
  EXPECT_EQ(turned.code(30, 20) & 512, 512);
}

// A box reaching the window's last row and column codes them, but its outline stops a row and a
// column short of them.
TEST(TwistAreas, BoxesAtTheWindowsEdges) {
  Generic last;
  rw_twist_box_at(&last.data.m, 38, 58, 6, 512, &last.regions, 0, 0);
  EXPECT_EQ(last.code(59, 38) & 512, 512);
  EXPECT_EQ(last.code(58, 39) & 512, 512);
  Generic shown;
  rw_twist_box_at(&shown.data.m, 36, 56, 6, 512, &shown.regions, 0, 1);
  EXPECT_EQ(shown.code(53, 36), int16_t(0x8000));  // the top border
  EXPECT_EQ(shown.code(56, 33), int16_t(0x8000));  // the left border
  EXPECT_NE(shown.code(59, 36), int16_t(0x8000));  // the bottom border lies in the last row
  EXPECT_NE(shown.code(56, 39), int16_t(0x8000));  // the right border in the last column
  EXPECT_TRUE(dm_valid(shown.data.at(59, 36)));
  EXPECT_TRUE(dm_valid(shown.data.at(56, 39)));
}

// Each area's column is the middle of the region's data in its first (or last) 2g rows: a left
// rail 16 columns wide in rows 6-11 (average width 10.6: g = 6, inset 2) puts the top box's column
// at 5 + 16 / 2 = 13.
TEST(TwistAreas, TheColumnOfTheRegionsDataInTheAreasRows) {
  Generic g;
  for (int r = 6; r < 12; ++r)
    for (int c = 15; c <= 20; ++c) g.code(r, c) = 130;
  ASSERT_EQ(rw_four_pt_twist_areas(&g.data.m, &g.regions, 0, 1, 0), 0);
  EXPECT_EQ(g.code(5, 15) & 512, 512);
  EXPECT_EQ(g.code(5, 10) & 512, 0);
  EXPECT_EQ(g.code(55, 10) & 512, 512);  // the bottom rows keep the rail's 10 columns
}

// Rails of 15 columns: size (int)(0.6 * 15) = 9, inset (int)(0.2 * 15) = 3, so a 9-square whose
// inside is 7 x 7 about row 3 + 9 / 2 = 7 at the top and 60 - 3 - 4 = 53 at the bottom.
TEST(TwistAreas, SizeAndInsetFollowTheRailWidth) {
  Generic g;
  for (int r = 0; r < 60; ++r)
    for (int c = 0; c < 40; ++c) g.code(r, c) = c >= 5 && c < 20 ? 130 : c >= 25 ? 144 : 0;
  ASSERT_EQ(rw_four_pt_twist_areas(&g.data.m, &g.regions, 0, 1, 0), 0);
  EXPECT_EQ(g.count(1024), 49);
  EXPECT_EQ(g.count(512), 3 * 49);
  for (const auto& [r, c, in] : {std::tuple{4, 12, true}, {10, 12, true}, {3, 12, false}, {11, 12, false},
                                 {7, 9, true}, {7, 8, false}, {7, 15, true}, {7, 16, false}}) {
    EXPECT_EQ((g.code(r, c) & 512) != 0, in) << r << "," << c;
  }
  for (const auto& [r, c, in] : {std::tuple{50, 32, true}, {56, 32, true}, {49, 32, false}, {57, 32, false}}) {
    EXPECT_EQ((g.code(r, c) & 1024) != 0, in) << r << "," << c;
  }
}

TEST(TwistAreas, CirclesAndModes) {
  Generic g;
  ASSERT_EQ(rw_four_pt_twist_areas(&g.data.m, &g.regions, 0, 2, 0), 0);
  // Radius 3: the 25 lattice points closer than 3 to each centre.
  EXPECT_EQ(g.count(512), 75);
  EXPECT_EQ(g.count(1024), 25);
  // A circle 1 row from the top of the window loses the points above it.
  Generic top;
  rw_twist_circle_at(&top.data.m, 10, 1, 6, 512, &top.regions, 0);
  EXPECT_EQ(top.count(512), 20);
  // Shown, its outline reaches row 0 (offsets 2 and 3 from the centre) and no further.
  Generic topShown;
  rw_twist_circle_at(&topShown.data.m, 10, 2, 6, 512, &topShown.regions, 1);
  EXPECT_EQ(topShown.code(0, 13), int16_t(0x8000));
  EXPECT_EQ(topShown.code(0, 7), int16_t(0x8000));
  EXPECT_FALSE(dm_valid(topShown.data.at(0, 13)));
  // Size 7: radius (int)(3.5 + 0.5) = 4 for the outline, which passes through the points 4 away
  // along the row and the column.
  Generic seven;
  rw_twist_circle_at(&seven.data.m, 20, 30, 7, 512, &seven.regions, 1);
  for (const auto& [r, c] : {std::pair{30, 24}, {30, 16}, {26, 20}, {34, 20}})
    EXPECT_EQ(seven.code(r, c), int16_t(0x8000)) << r << "," << c;
  EXPECT_EQ(seven.code(30, 23) & 512, 512);
  // Mode 4: a line per area and nothing written; modes 0 and 3 write nothing.
  Generic bad;
  CapturePrintf log;
  ASSERT_EQ(rw_four_pt_twist_areas(&bad.data.m, &bad.regions, 0, 4, 0), 0);
  std::string four;
  for (int i = 0; i < 4; ++i) four += "Cannot establish Four Pt Twist selction\n";
  EXPECT_EQ(log.text(), four);
  EXPECT_EQ(bad.count(512) + bad.count(1024), 0);
  for (const int quiet : {0, 3}) {
    SCOPED_TRACE(quiet);
    Generic none;
    CapturePrintf silent;
    ASSERT_EQ(rw_four_pt_twist_areas(&none.data.m, &none.regions, 0, quiet, 0), 0);
    EXPECT_EQ(silent.text(), "");
    EXPECT_EQ(none.count(512) + none.count(1024), 0);
  }
  // Without a right rail the left rail's areas are written, then the region is missing.
  Generic left;
  for (int i = 0; i < 40 * 60; ++i)
    if (left.regions.matrix[i] == 144) left.regions.matrix[i] = 0;
  EXPECT_EQ(rw_four_pt_twist_areas(&left.data.m, &left.regions, 0, 1, 0), ERR_ALL_BAD_DATA);
  EXPECT_EQ(left.count(512), 50);
}

}  // namespace

}  // namespace twist_areas_test
