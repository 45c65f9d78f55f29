// The slider analyses on synthetic maps of known geometry, against numpy and scipy
// (tools/slider_reference.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <sstream>
#include <vector>

#include "analysis/slider/pole_tip_levels.h"
#include "analysis/slider/ptr_region_stats.h"
#include "analysis/slider/trim_measurements.h"
#include "analysis/slider/trim_regions.h"
#include "analysis/slider/wall_angle.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "core/region/mask_ops.h"
#include "core/row_access.h"
#include "slider_reference.h"
#include "test_maps.h"

namespace slider_test {

namespace {

windowInfo W(int x, int y, int w, int h) { return windowInfo{int16_t(x), int16_t(y), int16_t(w), int16_t(h)}; }

// A reference map placed at the given origin.
struct RefMap : Map {
  RefMap(const std::string& name, int x0, int y0)
      : Map(W(x0, y0, slider_reference().maps.at(name).w, slider_reference().maps.at(name).h)) {
    const auto& s = slider_reference().maps.at(name);
    std::copy(s.v.begin(), s.v.end(), m.matrix);
  }
};

struct MaskOwner {
  mask k{};
  explicit MaskOwner(windowInfo w) {
    dm_init_mask(&k);
    k.window = w;
    k.bits = 1;
    EXPECT_EQ(dm_alloc_mask(&k), 0);
    // Cleared as the application's masks are: a fill sets one plane and keeps the others' bits,
    // which would otherwise be whatever the allocation held.
    mt_fill_mask(&k, 0);
  }
  ~MaskOwner() { dm_free_mask(&k); }
  bool in(int x, int y) {  // map coordinates
    windowInfo one = W(x, y, 1, 1);
    uint8_t* row = nullptr;
    mt_get_mask_rows(&k, &one, &row);
    return (*row & k.bits) != 0;
  }
};

TEST(PtrRegionStats, MatchesNumpyOverWindowsAndCounts) {
  RefMap poles("poles", 100, 200);
  const auto refs = slider_reference().with("stats");
  ASSERT_GE(refs.size(), 18u);
  for (const SliderRef* ref : refs) {
    std::istringstream k(ref->key);
    std::string word;
    int x, y, w, h, n;
    k >> word >> x >> y >> w >> h >> n;
    SCOPED_TRACE(ref->key);
    const auto& v = ref->values;
    const windowInfo win = W(100 + x, 200 + y, w, h);
    int32_t nn = n;
    double lo = 0, mean = 0, med = 0, hi = 0, nmean = 0;
    windowInfo chosen{};
    MaskOwner chosenMask(W(90, 190, 80, 60));
    ASSERT_EQ(rw_ptr_region_stats(&poles.m, &win, &nn, &lo, &mean, &med, &hi, &nmean, &chosen, &chosenMask.k), 0);
    EXPECT_EQ(lo, v[0]);
    EXPECT_NEAR(mean, v[1], 1e-9 * std::abs(v[1]));
    EXPECT_EQ(med, v[2]);
    EXPECT_EQ(hi, v[3]);
    EXPECT_NEAR(nmean, v[4], 1e-9 * std::abs(v[4]));
    EXPECT_EQ(nn, int32_t(v[5]));
    EXPECT_EQ(chosen.x, v[6]);
    EXPECT_EQ(chosen.y, v[7]);
    EXPECT_EQ(chosen.width, v[8]);
    EXPECT_EQ(chosen.height, v[9]);
    // The mask marks exactly the |n| chosen points: those at or beyond the n-th value.
    int marked = 0;
    for (int r = 190; r < 250; ++r)
      for (int c = 90; c < 170; ++c) marked += chosenMask.in(c, r);
    EXPECT_EQ(marked, std::abs(nn));
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c)
        if (chosenMask.in(100 + x + c, 200 + y + r)) {
          const int32_t z = poles.at(y + r, x + c);
          ASSERT_TRUE(dm_valid(z));
          EXPECT_TRUE(c >= chosen.x - 100 - x && c < chosen.x - 100 - x + chosen.width);
        }
  }
}

TEST(PtrRegionStats, SmallCases) {
  struct Case {
    std::vector<int32_t> row;
    int32_t n;
    double median, nmean;
    int32_t nOut;
  };
  const Case cases[] = {
      {{42}, 5, 42, 42, 1},
      {{42}, -5, 42, 42, -1},
      {{10, 20}, 1, 15, 10, 1},
      {{1, 2, 3, 4}, -2, 2.5, 3.5, -2},
      {{7, kNoData, 3, 5}, 5, 5, 5, 3},
  };
  for (const Case& c : cases) {
    Map m(W(0, 0, int(c.row.size()), 1));
    std::copy(c.row.begin(), c.row.end(), m.m.matrix);
    int32_t n = c.n;
    double med = 0, nmean = 0;
    ASSERT_EQ(rw_ptr_region_stats(&m.m, &m.m.window, &n, nullptr, nullptr, &med, nullptr, &nmean, nullptr, nullptr), 0);
    EXPECT_EQ(med, c.median);
    EXPECT_EQ(nmean, c.nmean);
    EXPECT_EQ(n, c.nOut);
  }
}

TEST(PtrRegionStats, Refusals) {
  Map m(W(100, 200, 10, 8), 5);
  Map empty(W(0, 0, 4, 4), kNoData);
  MaskOwner small(W(101, 201, 3, 3));
  const windowInfo outside = W(95, 200, 10, 8);
  struct Case {
    const char* what;
    Map* map;
    windowInfo win;
    int32_t n;
    mask* mk;
    int err;
  };
  const Case cases[] = {
      {"n of 0", &m, m.m.window, 0, nullptr, ERR_BAD_PARAM},
      {"window outside the map", &m, outside, 3, nullptr, ERR_IMPROPER_WINDOW},
      {"no valid point", &empty, empty.m.window, 3, nullptr, ERR_NOT_ENOUGH_DATA},
      {"mask smaller than the window", &m, m.m.window, 3, &small.k, ERR_IMPROPER_WINDOW},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t n = c.n;
    double mean = -1;
    EXPECT_EQ(rw_ptr_region_stats(&c.map->m, &c.win, &n, nullptr, &mean, nullptr, nullptr, nullptr, nullptr, c.mk),
              c.err);
    // Only the mask refusal comes after the statistics were written.
    EXPECT_EQ(mean, c.mk ? 5.0 : -1.0);
    EXPECT_EQ(n, c.n);
  }
}

}  // namespace

namespace {

TEST(PoleTipLevels, RowMeansAndCurvatureMatchScipy) {
  RefMap lev("levels", 0, 0);
  const windowInfo region = W(0, 5, 40, 50);
  for (const SliderRef* ref : slider_reference().with("levels")) {
    SCOPED_TRACE(ref->key);
    const int curve = ref->key.back() - '0';
    int32_t l1, l2, r1, r2;
    ASSERT_EQ(rw_pole_tip_levels(&lev.m, curve, &lev.m.window, &region, nullptr, 3, 0, 0, &l1, &l2, &r1, &r2), 0);
    EXPECT_EQ(l1, ref->values[0]);
    EXPECT_EQ(r1, ref->values[1]);
    EXPECT_EQ(l2, ref->values[2]);
    EXPECT_EQ(r2, ref->values[3]);
  }
}

// Rows of one column with the given values (kNoData: a row without data) as a region map.
struct Column : Map {
  explicit Column(const std::vector<int32_t>& v) : Map(W(0, 0, 1, int(v.size()))) {
    std::copy(v.begin(), v.end(), m.matrix);
  }
};

TEST(PoleTipLevels, SearchRules) {
  const int32_t N = kNoData;
  std::vector<int32_t> rows20(40, N);
  for (int r = 10; r < 30; ++r) rows20[size_t(r)] = 100 - r;
  struct Case {
    const char* what;
    std::vector<int32_t> rows;
    double percent1;
    int32_t level1, row1;
    int mode = 1;
    double percent2 = 0;
    int32_t level2 = kNoData, row2 = -1;
    int curve = 0;
  };
  const Case cases[] = {
      // 50 % of rows 10..29: row 10 + 10.
      {"percentage", rows20, 50, 80, 20},
      // The first two rows are never considered; the run of 5s ends at its last row; the later 6
      // does not replace it (stop = 7).
      {"equal run", {9, 8, 5, 5, 5, 7, 6, 1, 1, 1, 1, 1, 1, 1}, 0, 5, 4},
      // A row without data in the first half: the row before it gives the level, the gap's last
      // row the row.
      {"gap", {50, 40, 30, 20, N, N, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10}, 0, 20, 5},
      {"row first + 1 is not considered", {9, 1, 5, 5, 5, 7, 6, 1, 1, 1, 1, 1, 1, 1}, 0, 5, 4},
      // 15 rows: stop = 0 + (14 + 2) / 2 = 8, so row 7 is still searched.
      {"the first half of an odd count", {9, 8, 5, 5, 5, 7, 6, 2, 1, 1, 1, 1, 1, 1, 1}, 0, 2, 7},
      // Row 1 at 20, s = 21: row 2 = 21 + trunc(8 x 0.7 + 0.5) = 27.
      {"second level by percentage, rounded", rows20, 50, 80, 20, 3, 70, 73, 27},
      // Rows k with k - 2 > 21 and k + 2 < 29: 24..26, the lowest the last of them.
      {"second level searched to last - 3", rows20, 50, 80, 20, 3, 0, 74, 26},
      {"mode 2 has no second level", rows20, 50, 80, 20, 2, 70, kNoData, -1},
      // The second derivative (2, -1, -2, -1, 2) / 7 of a single 2 at row 4: 4/7, -2/7, -4/7, -2/7,
      // 4/7 on rows 2-6, rounded half away from zero to 1, 0, -1, 0, 1 (first 2, last 11, stop 7).
      {"curvature rounded half away from zero", {0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, -1, 4, 1, 0, kNoData, -1,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Column col(c.rows);
    const windowInfo w = col.m.window;
    int32_t l1, l2, r1, r2;
    ASSERT_EQ(rw_pole_tip_levels(&col.m, c.curve, &w, &w, nullptr, c.mode, c.percent1, c.percent2, &l1, &l2, &r1, &r2), 0);
    EXPECT_EQ(l1, c.level1);
    EXPECT_EQ(r1, c.row1);
    EXPECT_EQ(l2, c.level2);
    EXPECT_EQ(r2, c.row2);  // only mode 3 has a second level
  }
  // A region without data keeps the initial outputs.
  Column empty(std::vector<int32_t>(10, N));
  int32_t l1, l2, r1, r2;
  ASSERT_EQ(rw_pole_tip_levels(&empty.m, 0, &empty.m.window, &empty.m.window, nullptr, 3, 0, 0, &l1, &l2, &r1, &r2), 0);
  EXPECT_EQ(l1, kNoData);
  EXPECT_EQ(r1, -1);
}

// An intensity map of 128 x 100 at (50, 20): dark (100) with a bright band over rows 40-49 (1000)
// and bright tips (900) over columns 60-67 of rows 30-39.
struct TipsMap : Map {
  TipsMap() : Map(W(50, 20, 128, 100)) {
    fill([](int r, int c) {
      if (r >= 40 && r < 50) return 1000;
      if (r >= 30 && r < 40 && c >= 60 && c < 68) return 900;
      return 100;
    });
  }
};

TEST(PoleTipLocation, FindsTheTipsAboveTheBand) {
  TipsMap tips;
  int16_t pos[2] = {0, 0};
  int32_t level = 0;
  ASSERT_EQ(rw_find_mr_pole_tips(&tips.m, 8, 20, pos, &level), 0);
  // Tips at columns 60-67, band rows 40-49: x = (60 + 67) / 2, y = (40 + 49) / 2 - 20 / 4.
  EXPECT_EQ(pos[0], 50 + 63);
  EXPECT_EQ(pos[1], 20 + 39);
  // Rows 0-29 have the mean 100, rows 30-39 100 + 8 x 800 / 128 = 150: L = (30 x 100 + 10 x 150) / 40.
  EXPECT_EQ(level, int32_t(1.25 * ((30 * 100 + 10 * 150) / 40)));

  // Refusals: all dark (no band edge above the threshold), and no data at all.
  struct Case {
    const char* what;
    int32_t value;
    int err;
  };
  for (const Case& c : {Case{"flat", 100, ERR_PTR_NO_POLE_DATA}, Case{"no data", kNoData, ERR_NOT_ENOUGH_DATA}}) {
    SCOPED_TRACE(c.what);
    Map flat(W(0, 0, 64, 64), c.value);
    level = 0;
    EXPECT_EQ(rw_find_mr_pole_tips(&flat.m, 8, 20, pos, &level), c.err);
    EXPECT_EQ(level, kNoData);
  }
}

// Each rule of the search on a 40 x 60 map (a = 20, w = 2): rows of one value (100 unless given),
// the band rows 25-34 of 1000, and in the tip box (the 10 rows above the band's top) columns of 100
// with tips of 900 over columns 18-21 unless given. Expected values worked by hand from the rules:
// u = trunc(P + S / n) / 2 over the background rows, v likewise over the background columns.
TEST(PoleTipLocation, EachRuleOfTheSearch) {
  const int32_t N = kNoData;
  struct Span {
    int from, to;
    int32_t v;
  };
  struct Case {
    const char* what;
    std::vector<Span> rows, cols;
    int top;  // the band's top, where the tip box ends
    int err;
    int16_t x, y;
    int32_t level;
  };
  const std::vector<Span> tips{{18, 21, 900}};
  const Case cases[] = {
      // The only background row with data is row e + a = 45: u = (1000 + 400) / 2.
      {"row e + a is background", {{0, 4, N}, {25, 34, 1000}, {45, 45, 400}, {46, 59, N}}, tips, 25, 0, 19, 24, 175},
      // The only one with data is row e - a - 1 = 4.
      {"row e - a - 1 is background", {{0, 3, N}, {4, 4, 400}, {25, 34, 1000}, {45, 59, N}}, tips, 25, 0, 19, 24, 190},
      // u = (1000 + 2600 / 20) / 2 = 565 and row 45 (700) is the band's bottom: y = (25 + 45) / 2 - 5.
      {"the bottom is sought from row e + a", {{25, 34, 1000}, {45, 45, 700}}, tips, 25, 0, 19, 30, 165},
      // Row e - a = 5 (700) is the band's top: the tip box is rows 0-9.
      {"the top is sought from row e - a", {{5, 5, 700}, {25, 34, 1000}}, tips, 5, 0, 19, 14, 225},
      // u = 550: row 36 (500) is below it.
      {"the band edges are above half the level", {{25, 34, 1000}, {36, 36, 500}}, tips, 25, 0, 19, 24, 165},
      // The only background column with data is p + 2w = 22.
      {"column p + 2w is background", {{25, 34, 1000}}, {{0, 13, N}, {18, 21, 900}, {23, 39, N}}, 25, 0, 19, 24, 302},
      // The only one with data is p - 2w - 1 = 13; column 22, without data, is the right edge.
      {"column p - 2w - 1 is background", {{25, 34, 1000}}, {{0, 12, N}, {18, 21, 900}, {22, 39, N}}, 25, 0, 20, 24, 302},
      // v = (900 + 100) / 2 = 500: column 15 (400) is not an edge.
      {"the tip edges are above half the level", {{25, 34, 1000}}, {{15, 15, 400}, {18, 21, 900}}, 25, 0, 19, 24, 167},
      {"a column without data is an edge", {{25, 34, 1000}}, {{14, 14, N}, {18, 21, 900}}, 25, 0, 17, 24, 165},
      {"a tip one column wide", {{25, 34, 1000}}, {{18, 18, 900}}, 25, 0, 18, 24, 135},
      // Rows 0-4 (108, then 100) and 15-24 (180) average 2308 / 15 = 153.9, truncated to 153 before
      // the 1.25.
      {"the level base is an integer mean", {{0, 0, 108}, {5, 14, N}, {25, 34, 1000}}, tips, 25, 0, 19, 24, 191},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int32_t> rows(60, 100), cols(40, 100);
    for (const Span& s : c.rows) std::fill(rows.begin() + s.from, rows.begin() + s.to + 1, s.v);
    for (const Span& s : c.cols) std::fill(cols.begin() + s.from, cols.begin() + s.to + 1, s.v);
    Map m(W(0, 0, 40, 60));
    m.fill([&](int r, int col) { return r >= std::max(0, c.top - 10) && r < c.top ? cols[size_t(col)] : rows[size_t(r)]; });
    int16_t pos[2] = {-1, -1};
    int32_t level = 0;
    ASSERT_EQ(rw_find_mr_pole_tips(&m.m, 2, 20, pos, &level), c.err);
    EXPECT_EQ(pos[0], c.x);
    EXPECT_EQ(pos[1], c.y);
    EXPECT_EQ(level, c.level);
  }
  // The tip box begins a/2 rows above the band: its first row (15) alone holds a bright column 30.
  Map m(W(0, 0, 40, 60), 100);
  m.fill([](int r, int c) {
    if (r >= 25 && r < 35) return 1000;
    if (r == 15) return c == 30 ? 9000 : 100;
    return r > 15 && r < 25 && c >= 18 && c <= 21 ? 900 : 100;
  });
  int16_t pos[2] = {-1, -1};
  int32_t level = 0;
  ASSERT_EQ(rw_find_mr_pole_tips(&m.m, 2, 20, pos, &level), 0);
  EXPECT_EQ(pos[0], 30);
}

TEST(PoleTipLocation, MasksMovedToThePosition) {
  const windowInfo bounds = W(0, 0, 640, 480);
  const windowInfo region = W(200, 200, 100, 50);
  struct Case {
    int16_t px;
    int err;
    int16_t ax, ay, bx, by;  // expected windows (unchanged on refusal)
    int16_t cx, cy;
  };
  // A = (100, 100, 60, 40) with centre (129, 119); B = (100, 150, 60, 20). Offsets a = 10, b = 5:
  // A' y = 200 - 15 = 185, B' y = 150 + 200 - 100 - 15 = 235; moved by px - 129.
  const Case cases[] = {
      {300, 0, 271, 185, 271, 235, 0, 0},
      {620, ERR_IMPROPER_MASK, 100, 100, 100, 150, int16_t(620 - 320), int16_t(185 - (480 - 70) / 2)},
  };
  for (const Case& c : cases) {
    windowInfo a = W(100, 100, 60, 40), b = W(100, 150, 60, 20);
    const int16_t pos[2] = {c.px, 300};
    int16_t corr[2] = {-1, -1};
    EXPECT_EQ(rw_move_mr_pole_tip_masks(&bounds, &a, 10, 5, &b, &region, pos, corr), c.err);
    EXPECT_EQ(a.x, c.ax);
    EXPECT_EQ(a.y, c.ay);
    EXPECT_EQ(b.x, c.bx);
    EXPECT_EQ(b.y, c.by);
    EXPECT_EQ(corr[0], c.cx);
    EXPECT_EQ(corr[1], c.cy);
  }
  // Bounds away from the origin: the correction's x is taken from their middle column, its y
  // from the moved masks alone (U = (591, 185, 60, 70) leaves the bounds' last column 649).
  {
    const windowInfo offBounds = W(10, 20, 640, 480);
    windowInfo a = W(100, 100, 60, 40), b = W(100, 150, 60, 20);
    const int16_t pos[2] = {620, 300};
    int16_t corr[2] = {-1, -1};
    EXPECT_EQ(rw_move_mr_pole_tip_masks(&offBounds, &a, 10, 5, &b, &region, pos, corr), ERR_IMPROPER_MASK);
    EXPECT_EQ(corr[0], 620 - 320 - 10);
    EXPECT_EQ(corr[1], 185 - (480 - 70) / 2);
  }
  const windowInfo a = W(100, 100, 60, 40), b = W(100, 150, 60, 20);
  const int16_t inside[2] = {300, 300}, outside[2] = {620, 300}, below[2] = {300, 470};
  EXPECT_TRUE(rw_moved_windows_inside(&bounds, &a, &b, inside));
  EXPECT_FALSE(rw_moved_windows_inside(&bounds, &a, &b, outside));
  // Moved down by 470 - 119 the union (rows 100-169) ends at row 520, below the bounds.
  EXPECT_FALSE(rw_moved_windows_inside(&bounds, &a, &b, below));
  int16_t off[2];
  wn_offset_from_center(&a, inside, off);
  EXPECT_EQ(off[0], 300 - 129);
  EXPECT_EQ(off[1], 300 - 119);
}

TEST(PoleTipLocation, MaskAboveLevel) {
  Map m(W(10, 10, 4, 1));
  m.m.matrix[0] = 5;
  m.m.matrix[1] = 10;
  m.m.matrix[2] = kNoData;
  m.m.matrix[3] = 9;
  MaskOwner mk(W(10, 10, 4, 1));
  mt_fill_mask(&mk.k, 0);
  ASSERT_EQ(rw_mask_above_level(&m.m, &m.m.window, 10, &mk.k), 0);
  EXPECT_FALSE(mk.in(10, 10));
  EXPECT_TRUE(mk.in(11, 10));
  EXPECT_TRUE(mk.in(12, 10));
  EXPECT_FALSE(mk.in(13, 10));
}

}  // namespace

namespace {

TEST(WallAngle, RowSlopeIsFourSavitzkyGolaySlopes) {
  for (const SliderRef* ref : slider_reference().with("rowslope")) {
    SCOPED_TRACE(ref->key);
    const int n = std::stoi(ref->key.substr(9));
    RefMap z("rowslope", 3, 4);
    Map out(z.m.window, 0);
    ASSERT_EQ(mt_row_slope(&z.m, &out.m, n, 0), 0);
    for (size_t i = 0; i < ref->values.size(); ++i) {
      const double want = ref->values[i];
      const int32_t got = out.m.matrix[i];
      if (std::isnan(want)) {
        EXPECT_FALSE(dm_valid(got)) << i;
        continue;
      }
      // Truncated toward zero, away from a whole number that rounding could land either side of.
      EXPECT_NEAR(got, want, 1.0) << i;
      if (std::abs(want - std::round(want)) > 1e-6) {
        EXPECT_EQ(got, int32_t(std::trunc(want))) << i;
      }
    }
  }
  // Absolute values; a gap of two points invalidates exactly the slopes whose window holds it.
  Map row(W(0, 0, 30, 1));
  row.fill([](int, int c) { return -20 * c; });
  row.at(0, 12) = row.at(0, 13) = kNoData;
  Map abs(row.m.window, 0);
  ASSERT_EQ(mt_row_slope(&row.m, &abs.m, 5, 1), 0);
  for (int c = 0; c < 30; ++c) {
    const bool window_clear = c >= 2 && c <= 27 && (c + 2 < 12 || c - 2 > 13);
    EXPECT_EQ(abs.at(0, c), window_clear ? 80 : kNoData) << c;
  }
}

TEST(WallAngle, CrossingsOfNumpysParabola) {
  for (const SliderRef* ref : slider_reference().with("crossings")) {
    SCOPED_TRACE(ref->key);
    std::istringstream k(ref->key);
    std::string word;
    int depth, n;
    k >> word >> depth >> n;
    std::vector<int32_t> prof(ref->values.begin(), ref->values.begin() + n);
    const double a = ref->values[size_t(n)], b = ref->values[size_t(n + 1)], c = ref->values[size_t(n + 2)];
    float p = 0, q = 0;
    ASSERT_EQ(rw_wall_crossings(prof.data(), n, depth, &p, &q), 0);
    // Linear between the parabola's rounded values at whole positions: within a few hundredths of
    // its roots for these gentle curvatures.
    EXPECT_NEAR(p, ref->values[size_t(n + 3)], 0.05);
    EXPECT_NEAR(q, ref->values[size_t(n + 4)], 0.05);
    // And exactly the interpolation of numpy's fitted values about q.
    const int kq = int(q);
    auto f = [&](int i) { return std::round(a * i * i + b * i + c); };
    EXPECT_NEAR(q, kq + (depth - f(kq)) / (f(kq + 1) - f(kq)), 1e-5);
  }
}

TEST(WallAngle, Refusals) {
  const int32_t N = kNoData;
  struct Case {
    const char* what;
    std::vector<int32_t> prof;
    int32_t level;
    int err;
  };
  const Case cases[] = {
      {"a gap", {10, -50, N, -200}, -150, ERR_RW_NO_WALL_ANGLE},
      {"depth 0: the two crossings coincide", {10, -50, -120, -200}, 0, ERR_RW_NO_WALL_ANGLE},
      {"never reaches the level", {10, -50, -120, -200}, -500, ERR_RW_NO_WALL_ANGLE},
      {"two points fix no parabola", {10, -50}, -20, ERR_NOT_ENOUGH_DATA},
  };
  for (const Case& c : cases) {
    float p, q;
    EXPECT_EQ(rw_wall_crossings(c.prof.data(), int(c.prof.size()), c.level, &p, &q), c.err) << c.what;
  }
  Map m(W(0, 0, 8, 4)), other(W(0, 0, 9, 4));
  EXPECT_EQ(mt_row_slope(&m.m, &other.m, 9, 1), ERR_WINDOWS_MISMATCHED);
  Map same(W(0, 0, 8, 4));
  EXPECT_EQ(mt_row_slope(&m.m, &same.m, 9, 1), ERR_INVALID_PARAM);  // wider than the map
  EXPECT_EQ(mt_row_slope(&m.m, &same.m, 4, 1), ERR_INVALID_PARAM);  // even
}

}  // namespace

namespace {

struct WallRun {
  Map absMap, leftMap, rightMap;
  wallAngInfo left, right;
  double absWidth = 0, tpcHeight = 0;
  int32_t flags = -1;
  explicit WallRun(const windowInfo& w) : absMap(w), leftMap(w), rightMap(w) {}
  int run(Map& m, int32_t depth, int scale = 1) {
    return rw_wall_angle(&m.m, &absMap.m, &leftMap.m, &rightMap.m, depth, &flags, scale, &absWidth, &tpcHeight, &left,
                         &right);
  }
};

TEST(WallAngle, SyntheticWallsGiveTheirGeometryBack) {
  for (const char* name : {"walls_both", "walls_left"}) {
    SCOPED_TRACE(name);
    const SliderRef* ref = nullptr;
    for (const SliderRef* r : slider_reference().with("walls"))
      if (r->map == name) ref = r;
    ASSERT_NE(ref, nullptr);
    const auto& v = ref->values;
    RefMap m(name, 20, 30);
    WallRun w(m.m.window);
    // Records that held an earlier analysis: a side this map has no band on ends without a depth.
    w.left.tpc_height = w.right.tpc_height = 1234.0f;
    ASSERT_EQ(w.run(m, 6000), 0);
    const int sides = std::stoi(ref->key.substr(6));
    EXPECT_EQ(w.flags, sides);
    EXPECT_NEAR(w.absWidth, v[0], 1.5);
    EXPECT_NEAR(w.tpcHeight, v[1], 0.02 * v[1]);
    const wallAngInfo* recs[2] = {&w.left, &w.right};
    for (int side = 0; side < 2; ++side) {
      SCOPED_TRACE(side);
      const wallAngInfo& r = *recs[side];
      if (v[size_t(3 + side)] < 0) {
        EXPECT_EQ(r.rows, -1);
        EXPECT_EQ(r.tpc_height, 0.0f);
        continue;
      }
      EXPECT_EQ(r.rows, m.m.window.height);
      EXPECT_GT(r.valid_slopes, m.m.window.height * 9 / 10);
      // The parabola through the wall's profile rounds the corner at its top, and with it the
      // crossings move apart: a few percent below the straight wall's slope.
      EXPECT_NEAR(r.mean_slope, v[2], 0.1 * v[2]);
      EXPECT_NEAR(r.median_slope, v[2], 0.1 * v[2]);
      EXPECT_LT(r.mean_slope, v[2]);
      EXPECT_NEAR(r.tpc_height, v[1], 0.02 * v[1]);
      EXPECT_NEAR(r.mean_width, v[size_t(3 + side)], 1.5);
      ASSERT_EQ(r.slope.size(), size_t(m.m.window.height));
      // The published spread of the rows' slopes: their least, largest and standard deviation
      // (population), from the rows' slopes by the formula.
      double lo = HUGE_VAL, hi = -HUGE_VAL, sum = 0, sum2 = 0;
      int n = 0;
      for (float s : r.slope)
        if (s < FLT_MAX) lo = std::min(lo, double(s)), hi = std::max(hi, double(s)), sum += s, ++n;
      const double mean = sum / n;
      for (float s : r.slope)
        if (s < FLT_MAX) sum2 += (s - mean) * (s - mean);
      const double dev = std::sqrt(sum2 / n);
      EXPECT_EQ(r.valid_slopes, n);
      EXPECT_FLOAT_EQ(r.min_slope, float(lo));
      EXPECT_FLOAT_EQ(r.max_slope, float(hi));
      EXPECT_NEAR(r.slope_dev, dev, 1e-3 * mean);
      EXPECT_GT(dev, 1e-2 * mean) << "the rows differ: a deviation, not its square";
    }
    // The ABS map holds the raised band only: valid in its middle, not over the recessed bands.
    EXPECT_TRUE(dm_valid(w.absMap.at(30, 70)));
    EXPECT_FALSE(dm_valid(w.absMap.at(30, 5)));
  }
  // The one-wall map mirrored: its band lies on the right, and the left record, used before,
  // ends without rows and without a depth.
  RefMap src("walls_left", 20, 30);
  Map mirrored(src.m.window);
  const int w = src.m.window.width;
  mirrored.fill([&](int r, int c) { return src.at(r, w - 1 - c); });
  WallRun run(mirrored.m.window);
  run.left.tpc_height = run.right.tpc_height = 1234.0f;
  ASSERT_EQ(run.run(mirrored, 6000), 0);
  EXPECT_EQ(run.flags, 2);
  EXPECT_EQ(run.left.rows, -1);
  EXPECT_EQ(run.left.tpc_height, 0.0f);
  EXPECT_EQ(run.right.rows, mirrored.m.window.height);
  EXPECT_GT(run.right.tpc_height, 1000.0f);
}

TEST(WallAngle, AnalysisRefusalsAndDepthZero) {
  // Depth 0: the crossings of 0 and of the level coincide, so no row has a slope; the ABS width
  // and the band depth are still measured.
  RefMap both("walls_both", 0, 0);
  WallRun zero(both.m.window);
  ASSERT_EQ(zero.run(both, 0), 0);
  EXPECT_EQ(zero.left.valid_slopes, 0);
  EXPECT_EQ(zero.right.valid_slopes, 0);
  EXPECT_EQ(zero.left.mean_slope, 0);
  EXPECT_GT(zero.absWidth, 60);
  EXPECT_GT(zero.tpcHeight, 7000);

  Map narrow(W(0, 0, 8, 40));
  narrow.fill([](int, int c) { return c < 4 ? 0 : -500; });
  Map sparse(W(0, 0, 140, 60), kNoData);
  {
    RefMap src("walls_both", 0, 0);
    for (int r = 0; r < 15; ++r)
      for (int c = 0; c < 140; ++c) sparse.at(r, c) = src.at(r, c);
  }
  Map third(W(0, 0, 140, 60), kNoData);
  {
    RefMap src("walls_both", 0, 0);
    for (int r = 0; r < 20; ++r)
      for (int c = 0; c < 140; ++c) third.at(r, c) = src.at(r, c);
  }
  Map wrongAbs(W(0, 0, 8, 41));
  struct Case {
    const char* what;
    Map* map;
    int err;
  };
  const Case cases[] = {
      {"narrower than the slope window", &narrow, ERR_INVALID_PARAM},
      {"the wall in a quarter of the rows", &sparse, ERR_RW_NOT_ENOUGH_WALL_DATA},
      {"the wall in exactly a third of the rows", &third, ERR_RW_NOT_ENOUGH_WALL_DATA},
  };
  for (const Case& c : cases) {
    WallRun w(c.map->m.window);
    EXPECT_EQ(w.run(*c.map, 6000), c.err) << c.what;
  }
  int32_t flags = -1;
  double a, t;
  wallAngInfo l, r;
  Map tpc(W(0, 0, 8, 40));
  EXPECT_EQ(rw_wall_angle(&narrow.m, &wrongAbs.m, &tpc.m, &tpc.m, 600, &flags, 1, &a, &t, &l, &r),
            ERR_WINDOWS_MISMATCHED);
}

TEST(WallAngle, TheWallIsSoughtFromTheHighestPointOfItsSlopeProfile) {
  // A raised band over columns 0-49, a wall from column 50 on and the recessed band after it; each
  // row carries an offset of its own, which no row slope sees. The edge search about the profile's
  // highest point takes the first largest slope; the ABS ends 2 columns before the wall line.
  struct Case {
    const char* what;
    int32_t (*wall)(int c);  // the height at column c, before the row's offset
    int32_t depth;
    double absWidth;
  };
  const Case cases[] = {
      // A straight wall falling 200 a column over 50-78: the 9-point row slopes are equal over
      // columns 54-74, so the profile's highest point is the mean of those, column 64; the edge
      // search over 56-72 takes column 56: 54 columns wide.
      {"a straight wall", [](int c) { return -200 * std::clamp(c - 50, 0, 29); }, 5800, 54.0},
      // A wall steepening as -10 (c - 50)^2 over 50-74, then flat: its slope grows to the foot,
      // so the window's width decides where the row slope is largest. numpy's least-squares
      // slopes over 9 points peak at column 70 (1600 against 1520 and 1549 beside it); over 7
      // points they would peak at 71 and over 11 at 69. 68 columns wide.
      {"a wall steepening to its foot",
       [](int c) {
         const int d = std::clamp(c - 50, 0, 24);
         return -10 * d * d;
       },
       5760, 68.0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Map m(W(0, 0, 120, 40));
    m.fill([&k](int r, int c) {
      const int32_t offset = int32_t((r * 7919) % 37) * 3;
      return offset + k.wall(c);
    });
    WallRun w(m.m.window);
    ASSERT_EQ(w.run(m, k.depth), 0);
    EXPECT_EQ(w.flags, 2);
    EXPECT_DOUBLE_EQ(w.absWidth, k.absWidth);
  }
}

}  // namespace

namespace {

struct Regions {
  shortmat s{};
  explicit Regions(windowInfo w) {
    dm_init_short(&s);
    s.window = w;
    if (dm_alloc_short(&s)) std::abort();
  }
  ~Regions() { dm_free_short(&s); }
  int16_t at(int r, int c) const { return s.matrix[r * s.window.width + c]; }
};

TEST(TrimRegions, FiveRegionsOfASyntheticTrimmedPole) {
  const auto& v = slider_reference().with("trim").at(0)->values;
  auto inside = [&](int k, int r, int c) {
    const int x = int(v[size_t(4 * k)]), y = int(v[size_t(4 * k + 1)]), w = int(v[size_t(4 * k + 2)]),
              h = int(v[size_t(4 * k + 3)]);
    return c >= x && c < x + w && r >= y && r < y + h;
  };
  for (double width : {0.0, 10.0}) {
    SCOPED_TRACE(width);
    RefMap m("trim", 0, 0);
    const std::vector<int32_t> before(m.m.matrix, m.m.matrix + 80 * 70);
    Regions reg(m.m.window);
    ASSERT_EQ(rw_trim_regions_by_phase(&m.m, &reg.s, width, 10), 0);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), m.m.matrix));  // the caller's map stays
    int counts[6] = {};
    for (int r = 0; r < 70; ++r)
      for (int c = 0; c < 80; ++c) {
        const int16_t id = reg.at(r, c);
        ASSERT_GE(id, 0);
        ASSERT_LE(id, 5);
        ++counts[id];
        // Each id only where its part of the geometry lies; the band is all 5.
        const bool where[6] = {true, !inside(2, r, c), inside(0, r, c),
                               inside(2, r, c) && !inside(0, r, c) && !inside(1, r, c), inside(1, r, c), r >= 60};
        EXPECT_TRUE(where[id]) << id << " at " << r << "," << c;
        EXPECT_EQ(r >= 60, id == 5) << r << "," << c;
      }
    EXPECT_GT(counts[1], 1500);  // the glass, trimmed by three layers
    EXPECT_GT(counts[2], 60);    // the unetched pole inside the trimmed area
    EXPECT_GT(counts[3], 400);
    if (width > 0) {
      EXPECT_EQ(counts[4], 100);  // the lowest 10 x 10 box
    } else {
      EXPECT_GT(counts[4], 150);  // the whole etched pole left after the trims
    }
    EXPECT_EQ(reg.at(45, 40), 4);
    EXPECT_EQ(reg.at(20, 40), 2);
    EXPECT_EQ(reg.at(40, 27), 3);
  }
  RefMap m("trim", 0, 0);
  Regions reg(m.m.window);
  EXPECT_EQ(rw_trim_regions_by_phase(&m.m, &reg.s, 0, 70), ERR_RW_REF_REGION_TOO_LONG);
}

}  // namespace

namespace {

// The trimmed pole's regions drawn from its geometry: the unetched pole (34, 15, 12, 15) and the
// etched pole (34, 30, 12, 20) inside the etched glass (20, 10, 40, 40), the glass around it and
// the band of the last 10 rows.
struct TrimRegionsByGeometry : Regions {
  TrimRegionsByGeometry() : Regions(W(0, 0, 80, 70)) {
    for (int r = 0; r < 70; ++r)
      for (int c = 0; c < 80; ++c) {
        int16_t id = 1;
        if (r >= 60) id = 5;
        else if (c >= 34 && c < 46 && r >= 15 && r < 30) id = 2;
        else if (c >= 34 && c < 46 && r >= 30 && r < 50) id = 4;
        else if (c >= 20 && c < 60 && r >= 10 && r < 50) id = 3;
        s.matrix[r * 80 + c] = id;
      }
  }
};

TEST(TrimMeasurements, GlassReferencesAndPoleGeometry) {
  RefMap m("trim", 0, 0);
  TrimRegionsByGeometry reg;
  Map pole(W(34, 15, 12, 15));
  pole.fill([&](int r, int c) { return m.at(r + 15, c + 34); });
  double toEtched = 0, toUnetched = 0;
  ASSERT_EQ(rw_trim_glass_references(&m.m, &pole.m, &reg.s, &toEtched, &toUnetched), 0);
  // The planes take the tilt away: -200 against the glass at 0, 1300 against the etched glass at
  // -1500, within the noise's mean (+-40 over 180 points).
  EXPECT_NEAR(toUnetched, -200, 8);
  EXPECT_NEAR(toEtched, 1300, 8);

  polesGeometry g{};
  ASSERT_EQ(rw_poles_geometry(&m.m, &reg.s, &g), 0);
  EXPECT_NEAR(g.align_x, 0, 1e-9);
  EXPECT_NEAR(g.align_y, 39.5 - 22.0, 1e-9);  // centroid rows 22 and 39.5
  EXPECT_EQ(g.top_offset, 15 - 30);
  // -200 against -2500, and the y tilt of -12.6 per row between the centroids.
  EXPECT_NEAR(g.mill_depth, 2300 + 12.6 * (39.5 - 22), 8);
  EXPECT_NEAR(g.mill_depth_median, g.mill_depth, 20);
  EXPECT_EQ(g.top_width, 12);
  EXPECT_EQ(g.bottom_width, 12);

  // Regions 2, 3 and 4 cover the trimmed area without holes: the composite is the plain angle
  // there, and a hole punched into the etched glass is filled from its surroundings.
  const windowInfo trimmed = W(20, 10, 40, 40);
  double plain = 0, composite = 0;
  ASSERT_EQ(rw_trim_wall_angle(&m.m, &trimmed, 100, &plain), 0);
  for (int r = 12; r < 14; ++r) m.at(r, 25) = kNoData;
  ASSERT_EQ(rw_trim_wall_angle_composite(&m.m, &reg.s, &trimmed, 100, &composite), 0);
  EXPECT_NEAR(composite, plain, 1e-12);
  EXPECT_GT(plain, std::atan(1000.0 / 100) - 0.05);  // the 1300-count steps round the pole
}

TEST(TrimMeasurements, WallAngleOfTheSteepestSteps) {
  // A step of 500 counts along a column: every step point gives atan(500 / 100).
  Map step(W(0, 0, 30, 20));
  step.fill([](int, int c) { return c < 15 ? 0 : -500; });
  // Three single points 300 counts down on a flat map: each makes three steps of 300 (from the point
  // to its left, the point above it, and itself to its neighbours); the tenth steepest is flat.
  Map few(W(0, 0, 30, 20), 7);
  for (int c : {5, 12, 20}) few.at(10, c) = -293;
  Map empty(W(0, 0, 30, 20), kNoData);
  // A 3 x 3 ramp has only four points with both neighbours: their mean, not a tenth of a sum.
  Map tiny(W(0, 0, 3, 3));
  tiny.fill([](int, int c) { return 100 * c; });
  struct Case {
    const char* what;
    Map* map;
    int32_t pixel;
    double angle;
    int err;
  };
  // The window's first point gives no step: a map whose only step starts there is flat.
  Map corner(W(0, 0, 3, 3), 1000);
  corner.at(0, 0) = 0;
  const double few_angle = 9 * std::atan(3.0) / 10;
  const Case cases[] = {
      {"a straight step", &step, 100, std::atan(5.0), 0},
      {"three dips", &few, 100, few_angle, 0},
      {"no valid step", &empty, 100, 0, 0},
      {"four steps only", &tiny, 100, std::atan(1.0), 0},
      {"a step from the first point only", &corner, 100, 0, 0},
      {"no pixel size", &step, 0, 0, ERR_LATERAL_RES_UNKNOWN},
  };
  for (const Case& c : cases) {
    double a = -1;
    EXPECT_EQ(rw_trim_wall_angle(&c.map->m, &c.map->m.window, c.pixel, &a), c.err) << c.what;
    EXPECT_NEAR(a, c.angle, 1e-12) << c.what;
  }
}

}  // namespace

namespace {

TEST(TrimMeasurements, WriteGapAndAbsRoughness) {
  // A pole of 20 x 15 heights of 100 on a wider intensity of 1000 with a dark row (500) across it
  // at the pole's row 8: the gap row, the track as wide as the pole, 1 row above the centroid (7).
  Map intensity(W(0, 0, 40, 30), 1000);
  for (int c = 0; c < 40; ++c) intensity.at(18, c) = 500;
  Map pole(W(10, 10, 20, 15), 100);
  poleGapInfo gap{};
  ASSERT_EQ(rw_pole_gap(&pole.m, &intensity.m, &gap), 0);
  EXPECT_EQ(gap.track_width, 20);
  EXPECT_DOUBLE_EQ(gap.alignment, 7.0 - 8.0);
  EXPECT_DOUBLE_EQ(gap.band_rms, 100.0);
  for (int c = 0; c < 20; ++c) EXPECT_FALSE(dm_valid(pole.at(8, c))) << c;
  EXPECT_TRUE(dm_valid(pole.at(7, 0)));
  // Six rows: no candidate row, the pole unchanged.
  Map low(W(10, 10, 20, 6), 100);
  ASSERT_EQ(rw_pole_gap(&low.m, &intensity.m, &gap), 0);
  EXPECT_EQ(gap.track_width, -1);
  EXPECT_EQ(gap.alignment, 0);
  EXPECT_TRUE(std::all_of(low.m.matrix, low.m.matrix + 120, [](int32_t v) { return v == 100; }));

  // The band's roughness on its bright material only: 2 x 2 bright blocks (a quarter of the
  // pixels) whose heights alternate +-10 about a tilt, between dark pixels of +-500.
  Map abs(W(0, 0, 40, 20)), bright(W(0, 0, 40, 20));
  bright.fill([](int r, int c) { return (r / 2) % 2 == 0 && (c / 2) % 2 == 0 ? 1000 : 200; });
  abs.fill([&](int r, int c) {
    if (bright.at(r, c) == 200) return ((r * 7 + c * 13) % 2 ? 500 : -500);
    return 3 * c + 2 * r + ((r + c) % 2 ? 10 : -10);
  });
  double rms = 0;
  const windowInfo band = W(0, 0, 40, 20);
  ASSERT_EQ(rw_abs_roughness(&abs.m, &bright.m, &band, &rms), 0);
  EXPECT_NEAR(rms, 10, 0.5);
  const windowInfo outside = W(0, 0, 41, 20);
  EXPECT_EQ(rw_abs_roughness(&abs.m, &bright.m, &outside, &rms), ERR_IMPROPER_WINDOW);
  EXPECT_EQ(rms, DBL_MAX);
}

}  // namespace

namespace {

// The gap row search: rows from the fourth to the fourth from last, each with more than 5 points.
TEST(TrimMeasurements, TheGapRowsSearchedAndTheirLeastCount) {
  struct Case {
    const char* what;
    int16_t width, height;
    std::vector<int> dark;  // pole rows made dark (500 against 1000)
    int track;              // -1: no gap row
    double alignment;       // centroid row less the gap row
  } cases[] = {
      {"seven rows: row 3 only, the darker row 2 not tried", 20, 7, {2}, 20, 3.0 - 3.0},
      {"seven rows: row 3 when it is the dark one", 20, 7, {3}, 20, 3.0 - 3.0},
      {"six points a row are enough", 6, 10, {5}, 6, 4.5 - 5.0},
      {"five points a row are not", 5, 10, {5}, -1, 0},
  };
  for (const Case& c : cases) {
    Map intensity(W(0, 0, 40, 30), 1000);
    for (int r : c.dark)
      for (int x = 0; x < 40; ++x) intensity.at(10 + r, x) = 500;
    Map pole(W(10, 10, c.width, c.height), 100);
    poleGapInfo gap{};
    ASSERT_EQ(rw_pole_gap(&pole.m, &intensity.m, &gap), 0) << c.what;
    EXPECT_EQ(gap.track_width, c.track) << c.what;
    EXPECT_DOUBLE_EQ(gap.alignment, c.alignment) << c.what;
  }
  // The smallest pixel size accepted is 1.
  Map step(W(0, 0, 30, 20));
  step.fill([](int, int col) { return col < 15 ? 0 : -1; });
  double a = -1;
  EXPECT_EQ(rw_trim_wall_angle(&step.m, &step.m.window, 1, &a), 0);
  EXPECT_NEAR(a, std::atan(1.0), 1e-12);
}

TEST(PoleTipAreas, GrowsTheRecessedAreasBelowTheLevel) {
  // A plane with a 5 x 5 dip 500 deep and a 4 x 4 dip 300 deep inside the region (10, 20, 40, 20).
  Map m(W(0, 0, 60, 60));
  m.fill([](int r, int c) {
    int32_t z = 5 * c + 3 * r;
    if (c >= 15 && c < 20 && r >= 25 && r < 30) z -= 500;
    if (c >= 35 && c < 39 && r >= 30 && r < 34) z -= 300;
    return z;
  });
  const windowInfo region = W(10, 20, 40, 20);
  struct Case {
    int areas;
    int marked;
  };
  // With two areas the second valley (-300) lies below -100 - (-500 + 100) / 2 and grows too.
  for (const Case& c : {Case{1, 25}, Case{2, 25 + 16}}) {
    MaskOwner out(m.m.window);
    ASSERT_EQ(rw_find_pole_tip_areas(&m.m, &m.m.window, &region, -100, c.areas, 0, &out.k, 1), 0);
    int marked = 0;
    for (int r = 0; r < 60; ++r)
      for (int col = 0; col < 60; ++col)
        if (out.in(col, r)) {
          ++marked;
          const bool deep = col >= 15 && col < 20 && r >= 25 && r < 30;
          const bool second = col >= 35 && col < 39 && r >= 30 && r < 34;
          EXPECT_TRUE(deep || (c.areas == 2 && second)) << col << "," << r;
        }
    EXPECT_EQ(marked, c.marked) << c.areas;
  }
  // On a curved surface (the fit's x squared term), a point at the level joins the area, and a
  // second valley at the second area's threshold does not grow: with a first valley of -501 and
  // the level -367 that is -367 - trunc((-501 + 367) / 2) = -300, the second dip's depth.
  for (const bool second : {false, true}) {
    SCOPED_TRACE(second ? "second valley at the threshold" : "a point at the level");
    Map edge(W(0, 0, 60, 60));
    edge.fill([&](int r, int c) {
      int32_t z = 5 * c + 3 * r + (c - 30) * (c - 30);
      if (c >= 15 && c < 20 && r >= 25 && r < 30) z -= 501;
      if (!second && c == 20 && r == 27) z -= 367;
      if (second && c >= 35 && c < 39 && r >= 30 && r < 34) z -= 300;
      return z;
    });
    MaskOwner out(edge.m.window);
    ASSERT_EQ(rw_find_pole_tip_areas(&edge.m, &edge.m.window, &region, -367, second ? 2 : 1, 0, &out.k, 1), 0);
    int marked = 0;
    for (int r = 0; r < 60; ++r)
      for (int col = 0; col < 60; ++col) marked += out.in(col, r);
    EXPECT_EQ(marked, second ? 25 : 26);
    EXPECT_EQ(out.in(20, 27), !second);
  }
  // Negated: a bump grows like a dip.
  Map bump(W(0, 0, 60, 60));
  bump.fill([](int r, int c) { return 5 * c + 3 * r + (c >= 15 && c < 20 && r >= 25 && r < 30 ? 500 : 0); });
  MaskOwner up(bump.m.window);
  ASSERT_EQ(rw_find_pole_tip_areas(&bump.m, &bump.m.window, &region, 100, 1, 1, &up.k, 1), 0);
  EXPECT_TRUE(up.in(17, 27));
  EXPECT_FALSE(up.in(25, 27));

  struct Refusal {
    const char* what;
    windowInfo win, reg;
    int areas;
    int err;
  };
  const Refusal refusals[] = {
      {"window outside the map", W(0, 0, 61, 60), region, 1, ERR_POLE_TEST_MASK},
      {"region outside the window", W(0, 0, 40, 60), region, 1, ERR_POLE_REGION_TOO_LARGE},
      {"three areas", m.m.window, region, 3, ERR_PARAM_OUT_OF_RANGE},
  };
  for (const Refusal& r : refusals) {
    MaskOwner out(m.m.window);
    EXPECT_EQ(rw_find_pole_tip_areas(&m.m, &r.win, &r.reg, -100, r.areas, 0, &out.k, 0), r.err) << r.what;
  }
}

}  // namespace

namespace {

TEST(PoleTipAreas, MaskOfTheFitResidual) {
  // A plane with a 300 bump and a 300 dip in the region (10, 20, 40, 20); the rows around it are
  // the plane alone, so the fit's rms is 0 and the limit is -offset.
  Map m(W(0, 0, 60, 60));
  auto bump = [](int r, int c) { return c >= 15 && c < 20 && r >= 25 && r < 30; };
  auto dip = [](int r, int c) { return c >= 35 && c < 40 && r >= 25 && r < 30; };
  m.fill([&](int r, int c) { return 5 * c + 3 * r + (bump(r, c) ? 300 : 0) - (dip(r, c) ? 300 : 0); });
  const windowInfo region = W(10, 20, 40, 20);
  MaskOwner all(m.m.window), noBump(m.m.window);
  mt_fill_mask(&all.k, 1);
  mt_fill_mask(&noBump.k, 1);
  for (int r = 25; r < 30; ++r)
    for (int c = 15; c < 20; ++c) {
      windowInfo one = W(c, r, 1, 1);
      uint8_t* row = nullptr;
      mt_get_mask_rows(&noBump.k, &one, &row);
      *row = 0;
    }
  struct Case {
    const char* what;
    MaskOwner* in;
    int32_t offset;
    bool bumpKept, dipKept, flatKept;
  };
  Case cases[] = {
      {"offset 0: only residuals above 0 go", &all, 0, false, true, true},
      {"offset -100: residuals above 100 go", &all, -100, false, true, true},
      {"offset 400: everything above -400 goes", &all, 400, false, false, false},
      {"the bump outside the input mask stays", &noBump, 0, true, true, true},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    MaskOwner out(m.m.window);
    mt_fill_mask(&out.k, 0);
    ASSERT_EQ(rw_mask_fit_residual(&m.m, &m.m.window, &region, c.offset, 3.0, &c.in->k, &out.k), 0);
    EXPECT_EQ(out.in(17, 27), c.bumpKept);
    EXPECT_EQ(out.in(37, 27), c.dipKept);
    EXPECT_EQ(out.in(30, 35), c.flatKept);
    EXPECT_TRUE(out.in(5, 5));  // outside the region: set
  }
  // The limit is the fit's rms times the factor rounded half away from zero: rows of +-1 about a
  // curved surface (x squared) outside the region give an rms of about 1, and 2.6 times it rounds to 3, which keeps a
  // residual of 3 and not one of 4.
  {
    Map rough(W(0, 0, 60, 60));
    rough.fill([](int r, int c) {
      const int32_t plane = 5 * c + 3 * r + (c - 30) * (c - 30);
      if (r < 20 || r >= 40) return plane + ((r + c) % 2 ? 1 : -1);
      return plane + (r == 30 && c == 30 ? 3 : r == 30 && c == 32 ? 4 : 0);
    });
    MaskOwner out(rough.m.window);
    mt_fill_mask(&out.k, 0);
    ASSERT_EQ(rw_mask_fit_residual(&rough.m, &rough.m.window, &region, 0, 2.6, &all.k, &out.k), 0);
    EXPECT_TRUE(out.in(30, 30));
    EXPECT_FALSE(out.in(32, 30));
    EXPECT_TRUE(out.in(31, 30));
  }
  MaskOwner small(W(0, 0, 30, 30));
  MaskOwner out(m.m.window);
  EXPECT_EQ(rw_mask_fit_residual(&m.m, &m.m.window, &region, 0, 3.0, &small.k, &out.k), ERR_IMPROPER_WINDOW);
}

}  // namespace

namespace {

TEST(TrimRegions, IntensitySearchFindsTheBrightPoles) {
  // Heights: glass at 0 around a trimmed area (20, 10, 40, 40) etched to -1500 holding the
  // unetched pole (34, 30, 12, 10) at -200 above the etched pole (34, 40, 12, 10) at -2500; the
  // last 10 rows the band. Intensity: glass 1000, etched glass 800, unetched pole 3000, etched pole
  // 2500: the poles are the bright pixels of the lower half of the trimmed area.
  auto unetched = [](int r, int c) { return c >= 34 && c < 46 && r >= 30 && r < 40; };
  auto etched = [](int r, int c) { return c >= 34 && c < 46 && r >= 40 && r < 50; };
  auto trimmed = [](int r, int c) { return c >= 20 && c < 60 && r >= 10 && r < 50; };
  Map m(W(0, 0, 80, 70)), in(W(0, 0, 80, 70));
  m.fill([&](int r, int c) {
    const int base = 37 * c - 12 * r + (r * 31 + c * 17) % 41 - 20;
    return base + (unetched(r, c) ? -200 : etched(r, c) ? -2500 : trimmed(r, c) ? -1500 : 0);
  });
  in.fill([&](int r, int c) { return unetched(r, c) ? 3000 : etched(r, c) ? 2500 : trimmed(r, c) ? 800 : 1000; });
  struct Case {
    double percent;
    int cutoff;
    int err;
  };
  for (const Case& k : {Case{40, 0, 0}, Case{40, 1, 0}, Case{0, 0, ERR_PARAM_OUT_OF_RANGE}}) {
    SCOPED_TRACE(k.percent);
    Regions reg(m.m.window);
    ASSERT_EQ(rw_trim_regions_by_intensity(&m.m, &in.m, &reg.s, 0, 10, k.percent, k.cutoff), k.err);
    if (k.err) continue;
    int counts[6] = {};
    for (int r = 0; r < 70; ++r)
      for (int c = 0; c < 80; ++c) {
        const int16_t id = reg.at(r, c);
        ++counts[id];
        const bool where[6] = {true, !trimmed(r, c), unetched(r, c),
                               trimmed(r, c) && !unetched(r, c) && !etched(r, c), etched(r, c), r >= 60};
        EXPECT_TRUE(where[id]) << id << " at " << r << "," << c;
      }
    EXPECT_EQ(counts[2], 120);  // the whole unetched pole
    EXPECT_GT(counts[4], k.cutoff ? 20 : 100);
    EXPECT_GT(counts[1], 1500);
    EXPECT_GT(counts[3], 800);
  }
}

}  // namespace

namespace {

windowInfo drawn_window(int x, int y, int w, int h) { return windowInfo{int16_t(x), int16_t(y), int16_t(w), int16_t(h)}; }

struct DrawnRegions {
  shortmat m{};
  explicit DrawnRegions(windowInfo w) {
    dm_init_short(&m);
    m.window = w;
    EXPECT_EQ(dm_alloc_short(&m), 0);
    std::fill(m.matrix, m.matrix + int64_t(w.width) * w.height, int16_t(0));
  }
  ~DrawnRegions() { dm_free_short(&m); }
  int16_t& at(int r, int c) { return m.matrix[r * m.window.width + c]; }
};

// The unetched pole (region 2) in columns 5-9, rows 2-10, at 100; the etched pole (region 4) in
// columns 8-15, rows 11-22, plus the point (16, 16), at 0 with five points at 90. The union of the
// two windows is rows 2-22 (thirds of 7 rows): the top third holds the unetched pole only (5
// columns), the bottom third, from row 16, the etched pole with its extra point (9 columns).
TEST(TrimMeasurements, PolesGeometryByHand) {
  Map m(drawn_window(0, 0, 20, 30), kNoData);
  DrawnRegions g(m.m.window);
  std::vector<std::pair<int, int>> four;
  for (int r = 2; r <= 10; ++r)
    for (int c = 5; c <= 9; ++c) g.at(r, c) = 2, m.at(r, c) = 100;
  for (int r = 11; r <= 22; ++r)
    for (int c = 8; c <= 15; ++c) g.at(r, c) = 4, m.at(r, c) = 0, four.emplace_back(r, c);
  g.at(16, 16) = 4, m.at(16, 16) = 0, four.emplace_back(16, 16);
  for (int k = 0; k < 5; ++k) m.at(12 + k, 9) = 90;
  double cx4 = 0, cy4 = 0;
  for (const auto& [r, c] : four) cx4 += c, cy4 += r;
  cx4 /= double(four.size());
  cy4 /= double(four.size());
  polesGeometry p{};
  ASSERT_EQ(rw_poles_geometry(&m.m, &g.m, &p), 0);
  EXPECT_NEAR(p.align_x, 7 - cx4, 1e-9);
  EXPECT_NEAR(p.align_y, cy4 - 6, 1e-9);
  EXPECT_EQ(p.top_offset, 2 - 11);
  EXPECT_NEAR(p.mill_depth, 100 - 5 * 90.0 / double(four.size()), 1e-9);
  EXPECT_EQ(p.mill_depth_median, 100) << "the etched pole's median is 0";
  EXPECT_EQ(p.top_width, 5);
  EXPECT_EQ(p.bottom_width, 9);
}

// The wall angle keeps a step of 2000000 counts (below the 0xFFFFFF limit): of the two positions of
// a 2 x 3 map the first gives no step and the second 4 x 2000000, so the angle is atan(2000000 / s).
TEST(TrimMeasurements, WallAngleKeepsStepsUpToTheLimit) {
  Map m(drawn_window(0, 0, 3, 2), 0);
  for (int r = 0; r < 2; ++r) m.at(r, 2) = 2000000;
  double angle = 0;
  ASSERT_EQ(rw_trim_wall_angle(&m.m, &m.m.window, 1000, &angle), 0);
  EXPECT_NEAR(angle, std::atan(2000000.0 / 1000), 1e-12);
}

// The glass references: the unetched glass (region 1) is fitted only over the pole's rows, where it
// lies at 0; above and below them it stands at 1000. The etched glass (region 3) is flat at 20. A
// pole at 50 lies 50 above the one and 30 above the other.
TEST(TrimMeasurements, GlassReferencesOverThePolesRows) {
  Map m(drawn_window(0, 0, 20, 20), kNoData);
  DrawnRegions g(m.m.window);
  for (int r = 0; r < 20; ++r) {
    for (int c = 0; c <= 4; ++c) g.at(r, c) = 1, m.at(r, c) = r >= 5 && r <= 9 ? 0 : 1000;
    for (int c = 15; c <= 19; ++c) g.at(r, c) = 3, m.at(r, c) = 20;
  }
  Map pole(drawn_window(8, 5, 4, 5), 50);
  double etched = 0, unetched = 0;
  ASSERT_EQ(rw_trim_glass_references(&m.m, &pole.m, &g.m, &etched, &unetched), 0);
  EXPECT_NEAR(unetched, 50, 1e-6);
  EXPECT_NEAR(etched, 30, 1e-6);
}

}  // namespace

}  // namespace slider_test
