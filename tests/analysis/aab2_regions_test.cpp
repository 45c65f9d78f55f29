// The AAB 2 slider region map on a drawn slider: 60 x 80 at (2, 3), the ABS at 0 with +-20 of
// roughness, a cavity of -3000 in columns 20-39 and rows 10-59, a taper step of -800 over the last
// 20 rows; pole-tip cut 5 rows and a hogout of 20 columns.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "analysis/slider/slider_regions.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "support/capture_printf.h"
#include "test_maps.h"

namespace aab2_regions_test {

namespace {

windowInfo W(int x, int y, int w, int h) { return windowInfo{int16_t(x), int16_t(y), int16_t(w), int16_t(h)}; }

struct Aab2 {
  Map data;
  shortmat regions{};
  explicit Aab2(bool cavity_measured = true) : data(W(2, 3, 60, 80)) {
    data.fill([&](int r, int c) -> int32_t {
      const int32_t rough = int32_t((r * 37 + c * 91 + r * c) % 41) - 20;
      if (c >= 20 && c < 40 && r >= 10 && r < 60) return cavity_measured ? -3000 + rough : kNoData;
      return (r >= 60 ? -800 : 0) + rough;
    });
    dm_init_short(&regions);
    regions.window = data.m.window;
    EXPECT_EQ(dm_alloc_short(&regions), 0);
  }
  ~Aab2() { dm_free_short(&regions); }
  int16_t code(int r, int c) const { return regions.matrix[r * 60 + c]; }
};

TEST(Aab2Regions, CavityTaperLopoffAndPads) {
  Aab2 s;
  double angle = 1;
  CapturePrintf log;
  ASSERT_EQ(rw_aab2_regions(&s.data.m, &s.regions, 5, 20, kNoData, &angle), 0);
  EXPECT_EQ(log.text(), "");
  EXPECT_NEAR(angle, 0, 0.01);
  struct Point {
    int r, c;
    int16_t code;
  };
  const Point points[] = {
      // The cavity cut at the line of its own first row (the edge cut keeps a flat line's own
      // row 14), trimmed by three layers.
      {30, 30, 2048}, {17, 23, 2048}, {16, 30, 0}, {30, 22, 0},
      {70, 5, 264},   {70, 50, 264},  {70, 1, 0},   // the taper step, trimmed likewise
      {2, 5, 66},     {3, 50, 80},    {4, 5, 130},  // the lopoff rows before the cut line
      {30, 5, 130},   {30, 50, 144},  {8, 19, 130},  // the pads
      {8, 25, 0},     {8, 39, 0},                    // the hogout band between them
  };
  for (const Point& p : points) EXPECT_EQ(s.code(p.r, p.c), p.code) << p.r << "," << p.c;
  // A hogout wider than 90 % of the slider is held to 54 columns: pads of 3 and 3 columns.
  Aab2 wide;
  ASSERT_EQ(rw_aab2_regions(&wide.data.m, &wide.regions, 5, 100, kNoData, &angle), 0);
  EXPECT_EQ(wide.code(30, 2), 130);
  EXPECT_EQ(wide.code(30, 3), 0);
  EXPECT_EQ(wide.code(30, 57), 144);
  EXPECT_EQ(wide.code(30, 56), 0);
}

// The drawn slider with its leading edge rising a row every 10 columns (the last data row of
// column c is 79 - c / 10): the bottom edge's slope is -0.1 rows a column, so the slider angle is
// +0.1; the cut line 5 rows in runs against it, from row 7 at the left edge to row 1 at the right,
// and the lopoff band takes the rows down to it in each column, the pads the rows after it.
TEST(Aab2Regions, ASkewedSliderItsAngleAndLopoff) {
  Aab2 s;
  for (int c = 0; c < 60; ++c)
    for (int r = 79 - c / 10 + 1; r < 80; ++r) s.data.at(r, c) = kNoData;
  double angle = 0;
  CapturePrintf log;
  ASSERT_EQ(rw_aab2_regions(&s.data.m, &s.regions, 5, 20, kNoData, &angle), 0);
  EXPECT_NEAR(angle, 0.1, 0.01);
  // Row of the cut line in column k: round(0 - (k - 29) * angle + 5 - 1).
  for (const int c : {5, 12, 50, 57}) {
    SCOPED_TRACE(c);
    const int line = int(std::lround(4 - (c - 29) * angle));
    const int16_t lopoff = c < 30 ? 66 : 80, pad = c < 30 ? 130 : 144;
    EXPECT_EQ(s.code(line, c), lopoff);
    EXPECT_EQ(s.code(line + 1, c), pad);
  }
}

// A shelf of -1200 over the cavity's first ten rows lies above the cavity level, halfway from the
// 90 % height (about 0) to the central window's mean (about -3000): the cavity starts at row 20,
// so its cut line lies at row 20 + 5 - 1 (the cut keeps a flat line's own row, as above) and the
// cavity code, trimmed by three layers, starts at row 27.
TEST(Aab2Regions, AShallowShelfIsNoCavity) {
  Aab2 s;
  for (int r = 10; r < 20; ++r)
    for (int c = 20; c < 40; ++c) s.data.at(r, c) = -1200 + (r * 7 + c * 3) % 21 - 10;
  double angle = 1;
  CapturePrintf log;
  ASSERT_EQ(rw_aab2_regions(&s.data.m, &s.regions, 5, 20, kNoData, &angle), 0);
  for (const auto& [r, c, code] : {std::tuple{15, 30, 0}, {22, 30, 0}, {26, 30, 0}, {27, 30, 2048}, {40, 30, 2048}})
    EXPECT_EQ(s.code(r, c), code) << r << "," << c;
}

TEST(Aab2Regions, NoCavityAndNoCut) {
  // The cavity not measured: the middle window is less than half valid.
  Aab2 s(false);
  double angle = 0;
  CapturePrintf log;
  ASSERT_EQ(rw_aab2_regions(&s.data.m, &s.regions, 0, 20, kNoData, &angle), 0);
  EXPECT_EQ(log.text(), "NO HOGOUT AREA FOUND\n");
  int cavity = 0, lopoff = 0;
  for (int i = 0; i < 60 * 80; ++i) {
    cavity += s.regions.matrix[i] == 2048;
    lopoff += s.regions.matrix[i] == 66 || s.regions.matrix[i] == 80;
  }
  EXPECT_EQ(cavity, 0);
  EXPECT_EQ(lopoff, 0) << "no pole-tip cut, no lopoff";
  EXPECT_EQ(s.code(2, 5), 130);
  EXPECT_EQ(s.code(70, 30), 264);
}

}  // namespace

namespace {

TEST(EdgeRowLine, ThroughTheFirstOrLastDataRowAgainstTheSkew) {
  // Data in rows 3-15; row 3 holds columns 4-9 (mean 6.5, taken as 6), row 15 columns 10-13 (11).
  Map m(W(7, 2, 20, 18), kNoData);
  for (int c = 4; c <= 9; ++c) m.at(3, c) = 1;
  for (int r = 4; r <= 14; ++r) m.at(r, 2) = 1;
  for (int c = 10; c <= 13; ++c) m.at(15, c) = 1;
  std::vector<int32_t> rows(20);
  ASSERT_EQ(rw_edge_row_line(&m.m, rows.data(), 2, 0.5, 0), 0);
  for (int k : {0, 6, 10, 19}) EXPECT_EQ(rows[size_t(k)], int32_t(std::round(3 - (k - 6) * 0.5 + 1))) << k;
  ASSERT_EQ(rw_edge_row_line(&m.m, rows.data(), -4, 0.5, 1), 0);  // a negative offset counts as 0
  for (int k : {0, 11, 19}) EXPECT_EQ(rows[size_t(k)], int32_t(std::round(15 - (k - 11) * 0.5 + 1))) << k;
  Map empty(W(0, 0, 5, 5), kNoData);
  EXPECT_EQ(rw_edge_row_line(&empty.m, rows.data(), 0, 0, 0), ERR_ALL_BAD_DATA);
}

}  // namespace

}  // namespace aab2_regions_test
