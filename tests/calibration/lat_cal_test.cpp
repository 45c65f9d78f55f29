// Dot-grid calibration: finding and sorting the dots of target maps (regions and centroids
// against scipy.ndimage, spacings against numpy and exact grids), the spacing statistics, the
// system magnification and the statistics file.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "calibration/lat_cal.h"
#include "core/errors.h"
#include "core/map/map_clone.h"
#include "core/map/matrix_arith.h"
#include "core/phase_connect/phase_connect.h"
#include "core/phase_connect/region_list.h"
#include "core/record_alloc.h"
#include "core/test_maps.h"
#include "support/capture_printf.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace lat_cal_test {

namespace {

// numpy's answer for the grid's centroids, cut to the middle square as the calibration cuts it:
// overall mean, max, min, then horizontal and vertical mean, max, min.
const char* kReference = R"(import sys, numpy as np
d = np.loadtxt(sys.argv[1]); rows, cols = int(sys.argv[2]), int(sys.argv[3])
g = d.reshape(rows, cols, 2); n = min(rows, cols); r0, c0 = (rows - n) // 2, (cols - n) // 2
g = g[r0:r0 + n, c0:c0 + n]
h = np.hypot(*np.moveaxis(np.diff(g, axis=1), -1, 0)).ravel()
v = np.hypot(*np.moveaxis(np.diff(g, axis=0), -1, 0)).ravel()
a = np.concatenate([h, v])
print(" ".join("%.12f" % x for x in (a.mean(), a.max(), a.min(), h.mean(), h.max(), h.min(), v.mean(), v.max(), v.min())))
)";

TEST(LatCal, GridSpacingAgreesWithNumpy) {
  static dotGrid grid;
  std::mt19937 rng(134);
  std::normal_distribution<double> jitter(0, 0.3);
  struct Case { int rows, cols; double pitch, angle; };
  for (const Case& c : {Case{5, 5, 40, 0}, Case{4, 6, 33.5, 0.02}, Case{9, 7, 21, -0.05}, Case{45, 60, 12, 0.01}}) {
    SCOPED_TRACE(c.rows * 100 + c.cols);
    TempDir dir;
    std::ofstream f(dir / "g.txt"), py(dir / "r.py");
    py << kReference;
    py.close();
    for (int r = 0; r < c.rows; ++r)
      for (int k = 0; k < c.cols; ++k) {
        sizeInfo& d = grid[r][k];
        d.centroid_x = 100 + c.pitch * (k * std::cos(c.angle) - r * std::sin(c.angle)) + jitter(rng);
        d.centroid_y = 80 + c.pitch * (k * std::sin(c.angle) + r * std::cos(c.angle)) + jitter(rng);
        f.precision(17);
        f << d.centroid_x << ' ' << d.centroid_y << '\n';
      }
    f.close();
    std::istringstream want(run_shell("/usr/bin/python3 " + (dir / "r.py") + " " + (dir / "g.txt") + " " +
                                      std::to_string(c.rows) + " " + std::to_string(c.cols)));
    double w[9] = {};
    for (double& v : w) want >> v;
    int32_t rows = c.rows, cols = c.cols;
    double mean = 0;
    ASSERT_EQ(cal_grid_spacing(grid, &rows, &cols, &mean, 1), 0);
    const int n = std::min(c.rows, c.cols);
    EXPECT_EQ(rows, n);
    EXPECT_EQ(cols, n);
    const latCalStats& s = *cal_lat_cal_stats();
    EXPECT_EQ(s.cal_rows, n);
    EXPECT_EQ(s.cal_columns, n);
    const double got[9] = {s.ovl_mean, s.ovl_max, s.ovl_min, s.hor_mean, s.hor_max,
                           s.hor_min,  s.ver_mean, s.ver_max, s.ver_min};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(got[i], w[i], 1e-9) << i;
    EXPECT_DOUBLE_EQ(mean, s.ovl_mean);
  }
}

TEST(LatCal, SpacingWithoutSquareAndRefusals) {
  static dotGrid grid;
  for (int r = 0; r < 2; ++r)
    for (int k = 0; k < 3; ++k) grid[r][k].centroid_x = 10.0 * k, grid[r][k].centroid_y = 20.0 * r;
  int32_t rows = 2, cols = 3;
  double mean = 0;
  ASSERT_EQ(cal_grid_spacing(grid, &rows, &cols, &mean, 0), 0);
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(cols, 3);
  EXPECT_DOUBLE_EQ(mean, (4 * 10.0 + 3 * 20.0) / 7);  // 4 along rows, 3 along columns
  EXPECT_DOUBLE_EQ(cal_lat_cal_stats()->ovl_max, 20);
  EXPECT_DOUBLE_EQ(cal_lat_cal_stats()->ovl_min, 10);
  rows = 1, cols = 1;
  EXPECT_EQ(cal_grid_spacing(grid, &rows, &cols, &mean, 1), ERR_NOT_ENOUGH_DATA);
  rows = 46, cols = 3;
  EXPECT_EQ(cal_grid_spacing(grid, &rows, &cols, &mean, 0), ERR_INVALID_PARAM);
  rows = 2, cols = 61;
  EXPECT_EQ(cal_grid_spacing(grid, &rows, &cols, &mean, 0), ERR_INVALID_PARAM);
}

TEST(LatCal, SystemMagnification) {
  double mag = 0;
  for (double nominal : {1.0, 10.0, 50.0}) {
    EXPECT_EQ(cal_calc_sys_mag(40, 7.4, 25, nominal, 0.5 * nominal, &mag), 0);
    EXPECT_NEAR(mag, 11.84, 1e-12);
    EXPECT_NEAR(cal_lat_cal_stats()->sys_mag, 11.84, 1e-12);
  }
  // The largest double is a result, never stored.
  EXPECT_EQ(cal_calc_sys_mag(DBL_MAX, 1, 1, 1, 1, &mag), 0);
  EXPECT_EQ(mag, DBL_MAX);
  EXPECT_NEAR(cal_lat_cal_stats()->sys_mag, 11.84, 1e-12);
}

// A two-level target: `marks` holds 1 where a dot covers a pixel centre. Dots are discs of
// radius r (or squares of side 2r when square) on a grid of pitch p turned by angle, dot (0, 0)
// at (x0, y0).
struct Target {
  int w, h;
  std::vector<int32_t> marks;
  Target(int w_, int h_) : w(w_), h(h_), marks(size_t(w_) * h_, 0) {}
  void dot(double cx, double cy, double r, bool square) {
    for (int y = std::max(0, int(cy - r - 1)); y <= std::min(h - 1, int(cy + r + 1)); ++y)
      for (int x = std::max(0, int(cx - r - 1)); x <= std::min(w - 1, int(cx + r + 1)); ++x) {
        const double dx = x - cx, dy = y - cy;
        if (square ? (dx >= -r && dx < r && dy >= -r && dy < r) : dx * dx + dy * dy <= r * r)
          marks[size_t(y) * w + x] = 1;
      }
  }
  // rows < 0: dots everywhere, cut by the map's edges where they reach them.
  void grid(int rows, int cols, double p, double angle, double x0, double y0, double r, bool square) {
    const double c = std::cos(angle), s = std::sin(angle);
    const bool everywhere = rows < 0;
    for (int i = everywhere ? -20 : 0; i < (everywhere ? 40 : rows); ++i)
      for (int k = everywhere ? -20 : 0; k < (everywhere ? 40 : cols); ++k)
        dot(x0 + p * (k * c - i * s), y0 + p * (k * s + i * c), r, square);
  }
  // A region of area 100 x 100 by its widths and heights: the outline of a square, 2 pixels wide,
  // with its corner at (x0, x0). Its lines may run in the gaps between dots without touching them.
  void frame(int x0) {
    for (int y = x0; y < x0 + 100; ++y)
      for (int x = x0; x < x0 + 100; ++x)
        if (x < x0 + 2 || x >= x0 + 98 || y < x0 + 2 || y >= x0 + 98) marks[size_t(y) * w + x] = 1;
  }
  // The map the camera would give: dots at `bright` over a ground at `dark`, under a light that
  // falls off across the field (the calibration removes that unevenness before thresholding).
  std::vector<int32_t> image(int32_t bright, int32_t dark) const {
    std::vector<int32_t> v(marks.size());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        v[size_t(y) * w + x] = (marks[size_t(y) * w + x] ? bright : dark) + int32_t(0.4 * x - 0.25 * y);
    return v;
  }
};

// Finding (dark dots negated), cropping and sorting, as the calibration does them, into the grid.
int sorted_grid(DataMap& map, bool dark, dotGrid* grid, int32_t* rows, int32_t* cols) {
  regionList list{};
  shortmat ids;
  dm_init_short(&ids);
  ids.window = map.rec.window;
  int err = dm_alloc_short(&ids);
  datamat work;
  dm_init_data(&work);
  if (!err) err = dm_clone(map.p(), &work);
  if (!err && dark) err = mt_negate(&work);
  if (!err) err = cal_threshold_dots(&work, 25, 1);
  if (!err) err = cn_find_regions(&work, 1, 25, &list, &ids);
  if (!err && list.count > 16) err = cal_crop_to_dot_grid(&work, &list, &ids);
  if (!err) err = cal_sort_dot_grid(&list, &ids, grid, rows, cols);
  region_list_empty(&list);
  dm_free_short(&ids);
  dm_free_data(&work);
  return err;
}

// Bright and dark dots, whole and cut by the map's edge, on slightly turned grids: the sorted
// grid's centroids and the spacing are scipy.ndimage's labels and centres of mass.
TEST(LatCal, DotsAndCentroidsAgreeWithScipy) {
  struct Case { int w, h, rows, cols; double p, angle, x0, y0, r; bool dark; };
  const Case cases[] = {
      {320, 240, -1, -1, 30, 0.01, 7.3, 11.6, 9, false},   // partial dots along every edge
      {400, 300, 11, 15, 24.5, -0.02, 20.2, 18.9, 7, false},  // whole grid inside
      {300, 260, -1, -1, 26, 0.015, 3.1, 9.4, 8.5, true},  // dark dots on a bright ground
  };
  static dotGrid grid;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    Target t(c.w, c.h);
    t.grid(c.rows, c.cols, c.p, c.angle, c.x0, c.y0, c.r, false);
    TempDir dir;
    {
      std::ofstream f(dir / "m.raw", std::ios::binary);
      f.write(reinterpret_cast<const char*>(t.marks.data()), std::streamsize(t.marks.size() * 4));
    }
    std::istringstream want(run_shell(std::string("/usr/bin/python3 ") + TS_DOT_GRID_REFERENCE + " " + (dir / "m.raw") + " " +
                                      std::to_string(c.w) + " " + std::to_string(c.h) + " " + std::to_string(c.p)));
    int wr = 0, wc = 0;
    double wspacing = 0;
    ASSERT_TRUE(want >> wr >> wc >> wspacing);
    DataMap map(W(0, 0, c.w, c.h), c.dark ? t.image(300, 2300) : t.image(2300, 300));
    int32_t rows = 0, cols = 0;
    ASSERT_EQ(sorted_grid(map, c.dark, &grid, &rows, &cols), 0);
    ASSERT_EQ(rows, wr);
    ASSERT_EQ(cols, wc);
    for (int r = 0; r < rows; ++r)
      for (int k = 0; k < cols; ++k) {
        double x = 0, y = 0;
        want >> x >> y;
        EXPECT_NEAR(grid[r][k].centroid_x, x, 1e-9) << r << "," << k;
        EXPECT_NEAR(grid[r][k].centroid_y, y, 1e-9) << r << "," << k;
      }
    double spacing = 0;
    ASSERT_EQ(cal_find_dot_grid(map.p(), &spacing), 0);
    EXPECT_NEAR(spacing, wspacing, 1e-9);
    EXPECT_NEAR(spacing, c.p, 0.05);
  }
}

// Square dots of whole pixels: centroids and spacings are exact, so the outcomes follow from the
// layout alone.
TEST(LatCal, GridOutcomesByLayout) {
  struct Case {
    const char* name;
    int w, h, rows, cols;
    double p, x0, r;
    int frame_at;  // the corner (x = y) of a square outline of 100 x 100 pixels (0: none)
    int skip;    // the dot left out, row-major (-1: none)
    int result, want_rows, want_cols, cal;
    const char* log;
  };
  const Case cases[] = {
      {"5x5", 170, 170, 5, 5, 30, 25, 8, 0, -1, 0, 5, 5, 5, ""},
      {"4x6 cut to its middle", 200, 140, 4, 6, 30, 25, 8, 0, -1, 0, 4, 6, 4, ""},
      {"one missing", 170, 170, 5, 5, 30, 25, 8, 0, 12, ERR_AUTO_LAT_CAL_SORTING_FAILED, 5, 5, 0,
       "Rows: 5 Cols: 5 Regions: 24\n"},
      // the count logged is the negated pass's: the ground, one region
      {"fifteen", 170, 110, 3, 5, 30, 25, 8, 0, -1, ERR_AUTO_LAT_CAL_TOO_FEW_REGIONS, 0, 0, 0,
       "Did Not Find Enough Dots For Calibration\n  Found 1"},
      {"large region dropped among 100", 146, 146, 10, 10, 14, 10, 5, 16, -1, 0, 10, 10, 10, ""},
      {"large region kept among 25", 104, 104, 5, 5, 14, 24, 5, 2, -1, ERR_AUTO_LAT_CAL_SORTING_FAILED, 5, 5, 0,
       "Rows: 5 Cols: 5 Regions: 26\n"},
      // The area bounds lie 7.5 standard deviations from the mean (numpy: 64 dots and the outline
      // give an upper bound of 9392, 49 give 10694; at 6.5 and 8.5 the outcomes swap).
      {"large region dropped among 64", 118, 118, 8, 8, 14, 10, 5, 16, -1, 0, 8, 8, 8, ""},
      {"large region kept among 49", 104, 104, 7, 7, 14, 10, 5, 2, -1, ERR_AUTO_LAT_CAL_SORTING_FAILED, 0, 0, 0,
       nullptr},
      // Sixteen dots are enough.
      {"sixteen", 140, 140, 4, 4, 30, 25, 8, 0, -1, 0, 4, 4, 4, ""},
      // Sixteen dots are not cropped: with the first row and column on the map's edge they fail.
      {"sixteen on the edge", 140, 140, 4, 4, 30, 8, 8, 0, -1, ERR_AUTO_LAT_CAL_REGIONS_ON_BORDER, 0, 0, 0, ""},
      {"61 columns", 489, 25, 3, 61, 8, 4, 2.5, 0, -1, ERR_AUTO_LAT_CAL_SORTING_FAILED, 0, 0, 0, nullptr},
      {"2760 dots", 481, 369, 46, 60, 8, 4, 2.5, 0, -1, ERR_AUTO_LAT_CAL_SORTING_FAILED, 0, 0, 0, nullptr},
      {"46 rows", 41, 369, 46, 5, 8, 4, 2.5, 0, -1, ERR_AUTO_LAT_CAL_SORTING_FAILED, 0, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Target t(c.w, c.h);
    for (int i = 0; i < c.rows; ++i)
      for (int k = 0; k < c.cols; ++k)
        if (i * c.cols + k != c.skip) t.dot(c.x0 + k * c.p, c.x0 + i * c.p, c.r, true);
    if (c.frame_at) t.frame(c.frame_at);
    DataMap map(W(0, 0, c.w, c.h), t.image(2300, 300));
    CapturePrintf log;
    double spacing = -1;
    ASSERT_EQ(cal_find_dot_grid(map.p(), &spacing), c.result);
    if (c.log) {
      EXPECT_EQ(log.text(), c.log);
    }
    const latCalStats& s = *cal_lat_cal_stats();
    if (c.want_rows) {
      EXPECT_EQ(s.rows, c.want_rows);
      EXPECT_EQ(s.columns, c.want_cols);
    }
    if (c.result) continue;
    EXPECT_EQ(s.cal_rows, c.cal);
    EXPECT_EQ(s.cal_columns, c.cal);
    EXPECT_NEAR(spacing, c.p, 1e-12);
    EXPECT_NEAR(s.ovl_max, c.p, 1e-12);
    EXPECT_NEAR(s.ovl_min, c.p, 1e-12);
  }
}

// Dots 15 pixels wide: a row's next dot lies less than 5 pixels (a third of the width) above or
// below the dot before it, and a row's first dot less than 5 pixels beside the first of the row
// above; one shifted by 4 stays in its place, one shifted by 5 breaks the grid. A dot left out of
// the middle of its row fails the sort though the rows times the first row's length still count
// every dot: the short row would leave a slot of the grid unfilled.
TEST(LatCal, RowAndColumnBandsAreAThirdOfTheDotWidth) {
  // Round dots of radius 9 are 19 pixels at their widest (their mean width is near 13.3): the
  // band, a third of the largest width, reaches past 6 pixels.
  struct Case {
    int row, col, dx, dy, result;
    bool round = false;
  } cases[] = {{2, 2, 0, 4, 0}, {2, 2, 0, 5, ERR_AUTO_LAT_CAL_SORTING_FAILED},
               {2, 2, 0, -4, 0}, {2, 2, 0, -5, ERR_AUTO_LAT_CAL_SORTING_FAILED},
               {2, 0, 4, 0, 0}, {2, 0, 5, 0, ERR_AUTO_LAT_CAL_SORTING_FAILED},
               {2, 2, 0, 6, 0, true}, {2, 2, 0, 7, ERR_AUTO_LAT_CAL_SORTING_FAILED, true},
               {2, 0, 6, 0, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << "," << c.col << " by " << c.dx << "," << c.dy);
    Target t(190, 190);
    for (int i = 0; i < 5; ++i)
      for (int k = 0; k < 5; ++k) {
        const bool moved = i == c.row && k == c.col;
        t.dot(30 + k * 30 + (moved ? c.dx : 0), 30 + i * 30 + (moved ? c.dy : 0), c.round ? 9 : 7.5, !c.round);
      }
    DataMap map(W(0, 0, 190, 190), t.image(2300, 300));
    CapturePrintf log;
    double spacing = -1;
    EXPECT_EQ(cal_find_dot_grid(map.p(), &spacing), c.result);
  }
}

// The area statistics of the 100 dots of 10 x 10 pixels and the square outline: population
// statistics of all 101 areas, the large one still counted though it is left out of the grid.
TEST(LatCal, AreaStatisticsCountEveryRegion) {
  Target t(146, 146);
  for (int i = 0; i < 10; ++i)
    for (int k = 0; k < 10; ++k) t.dot(10 + k * 14, 10 + i * 14, 5, true);
  t.frame(16);  // through the gaps between the dots
  DataMap map(W(0, 0, 146, 146), t.image(2300, 300));
  double spacing = 0;
  ASSERT_EQ(cal_find_dot_grid(map.p(), &spacing), 0);
  const latCalStats& s = *cal_lat_cal_stats();
  const double mean = (100 * 100.0 + 10000) / 101;
  const double var = (100 * (100 - mean) * (100 - mean) + (10000 - mean) * (10000 - mean)) / 101;
  EXPECT_EQ(s.area_count, 101);
  EXPECT_EQ(s.valid_area_count, 101);
  EXPECT_NEAR(s.area_mean, mean, 1e-9);
  EXPECT_NEAR(s.area_variance, var, 1e-6);
  EXPECT_NEAR(s.area_sdev, std::sqrt(var), 1e-9);
  EXPECT_DOUBLE_EQ(s.area_max, 10000);
  EXPECT_DOUBLE_EQ(s.area_min, 100);
}

// A round dot's area is its mean width times its mean height, not its pixel count: a disc of
// radius 9 on whole pixels holds 253 points over 19 rows and 19 columns, so 253 * 253 / 361.
TEST(LatCal, AreaOfARoundDotIsMeanWidthTimesMeanHeight) {
  Target t(190, 190);
  for (int i = 0; i < 5; ++i)
    for (int k = 0; k < 5; ++k) t.dot(30 + k * 30, 30 + i * 30, 9, false);
  DataMap map(W(0, 0, 190, 190), t.image(2300, 300));
  double spacing = 0;
  ASSERT_EQ(cal_find_dot_grid(map.p(), &spacing), 0);
  const latCalStats& s = *cal_lat_cal_stats();
  EXPECT_NEAR(s.area_max, 253.0 * 253 / 361, 1e-9);
  EXPECT_NEAR(s.area_min, 253.0 * 253 / 361, 1e-9);
  EXPECT_DOUBLE_EQ(s.area_mean, 177);  // whole pixels
  EXPECT_DOUBLE_EQ(s.area_sdev, 0);
  EXPECT_NEAR(spacing, 30, 1e-9);
}

// Points without data inside a dot (a speck on the target, a saturated pixel) are filled before
// thresholding when the hole holds at most 25 points; a larger one stays and pulls the dot's
// centroid away from it. Squares of 16 x 16 pixels 30 apart; the middle one has a hole right of
// its centre: 5 x 5 points, filled, so every spacing is 30; or 8 x 8 (some of which the fill of
// single points between valid ones may take, but more than 25 stay), which moves that centroid
// left by at least a quarter of a pixel.
TEST(LatCal, HolesInDotsAreFilledUpToTwentyFivePoints) {
  for (int side : {5, 8}) {
    SCOPED_TRACE(side);
    Target t(170, 170);
    for (int i = 0; i < 5; ++i)
      for (int k = 0; k < 5; ++k) t.dot(25 + k * 30, 25 + i * 30, 8, true);
    std::vector<int32_t> v = t.image(2300, 300);
    for (int y = 85 - side / 2; y < 85 - side / 2 + side; ++y)
      for (int x = 84; x < 84 + side; ++x) v[size_t(y) * 170 + x] = kNoData;
    DataMap map(W(0, 0, 170, 170), v);
    double spacing = 0;
    ASSERT_EQ(cal_find_dot_grid(map.p(), &spacing), 0);
    const latCalStats& s = *cal_lat_cal_stats();
    if (side == 5) {
      EXPECT_NEAR(s.ovl_max, 30, 1e-9);
      EXPECT_NEAR(s.ovl_min, 30, 1e-9);
    } else {
      EXPECT_GT(s.ovl_max, 30.25);
      EXPECT_LT(s.ovl_min, 29.75);
    }
  }
}

TEST(LatCal, RefusalsOfTheSteps) {
  uint8_t flag = 7;
  const windowInfo w = W(0, 0, 10, 10);
  regionList empty{};
  EXPECT_EQ(cal_regions_off_border(nullptr, &empty, &flag), ERR_INVALID_PARAM);
  EXPECT_EQ(cal_regions_off_border(&w, &empty, &flag), ERR_INVALID_PARAM);
  regionInfo r[2] = {{30, 0, 0, 0, 2, 2, 6, 6}, {30, 1, 0, 0, 3, 3, 9, 5}};
  regionList list{1, r};
  ASSERT_EQ(cal_regions_off_border(&w, &list, &flag), 0);
  EXPECT_EQ(flag, 1);
  list.count = 2;  // the second reaches the last column
  ASSERT_EQ(cal_regions_off_border(&w, &list, &flag), 0);
  EXPECT_EQ(flag, 0);
  // Each side of a window that does not start at 0: columns 2 to 11, rows 3 to 10.
  const windowInfo off_origin = W(2, 3, 10, 8);
  struct Box { int16_t xmin, ymin, xmax, ymax; uint8_t off; } boxes[] = {
      {3, 4, 10, 9, 1}, {2, 4, 10, 9, 0}, {3, 3, 10, 9, 0}, {3, 4, 11, 9, 0}, {3, 4, 10, 10, 0}};
  for (const Box& b : boxes) {
    SCOPED_TRACE(testing::Message() << b.xmin << "," << b.ymin << " to " << b.xmax << "," << b.ymax);
    regionInfo one{30, 0, 0, 0, b.xmin, b.ymin, b.xmax, b.ymax};
    regionList single{1, &one};
    ASSERT_EQ(cal_regions_off_border(&off_origin, &single, &flag), 0);
    EXPECT_EQ(flag, b.off);
  }
  // A map without valid data, and one without dots in either sense.
  DataMap none(W(0, 0, 64, 64), kNoData), flat(W(0, 0, 64, 64), 500);
  double spacing = 1;
  EXPECT_EQ(cal_find_dot_grid(none.p(), &spacing), ERR_ALL_BAD_DATA);
  EXPECT_EQ(spacing, 0);
  CapturePrintf log;
  EXPECT_EQ(cal_find_dot_grid(flat.p(), &spacing), ERR_AUTO_LAT_CAL_TOO_FEW_REGIONS);
  EXPECT_EQ(cal_find_dot_grid(nullptr, &spacing), ERR_INVALID_PARAM);
  // A grid turned by 40 degrees: every crop cuts through the next dots, until too few are left.
  Target t(200, 200);
  t.grid(-1, -1, 24, 0.7, 3, 5, 7, false);
  DataMap turned(W(0, 0, 200, 200), t.image(2300, 300));
  EXPECT_EQ(cal_find_dot_grid(turned.p(), &spacing), ERR_AUTO_LAT_CAL_GRID_TOO_ROTATED);
}

TEST(LatCal, StatisticsFile) {
  latCalStats s{};
  s.rows = 4, s.columns = 6, s.cal_rows = s.cal_columns = 4;
  s.ovl_mean = 30.25, s.ovl_max = 31.5, s.ovl_min = 29.125;
  s.hor_mean = 30.5, s.hor_max = 31.5, s.hor_min = 29.5;
  s.ver_mean = 30, s.ver_max = 30.75, s.ver_min = 29.125;
  s.area_max = 120, s.area_min = 96, s.area_mean = 100.5, s.area_sdev = 2.25;
  s.sys_mag = 11.84;
  const std::string head = "# Quor Auto Lateral Calibration Statistics File\n";
  const std::string mag =
      "#\n\n## System magnification\nsys_mag:\t\t11.840000\n## Grid size statistics, calibration size \n"
      "n_cal_rows:\t\t4\nn_cal_cols:\t\t4\n";
  const std::string actual = "## Grid size statistics, actual size \nn_rows:\t\t\t4\nn_cols:\t\t\t6\n";
  const std::string overall =
      "## Grid centroid spacing statistics (units: camera pixels)\n## \tOverall\novl_mean:\t\t30.250000\n"
      "ovl_max:\t\t31.500000\novl_min:\t\t29.125000\n";
  const std::string rest =
      "## \tHorizontal\nhor_mean:\t\t30.500000\nhor_max:\t\t31.500000\nhor_min:\t\t29.500000\n"
      "## \tVertical\nver_mean:\t\t30.000000\nver_max:\t\t30.750000\nver_min:\t\t29.125000\n##\n"
      "## Grid area statistics (units: camera pixels)\narea_mean:\t\t100.500000\narea_sdev:\t\t2.250000\n"
      "area_max:\t\t120.000000\narea_min:\t\t96.000000\n";
  TempDir dir;
  const std::string path = dir / "latcal.txt";
  for (uint8_t full : {1, 0}) {
    SCOPED_TRACE(int(full));
    { std::ofstream(path) << "an older file, longer than the new one\n" << std::string(4000, 'x'); }
    ASSERT_EQ(cal_write_lat_cal_stats(path.c_str(), &s, full), 0);
    std::ifstream f(path);
    std::stringstream all;
    all << f.rdbuf();
    const std::string text = all.str();
    ASSERT_EQ(text.compare(0, head.size(), head), 0) << text;
    // The time as the C library writes it (24 characters), then user and host.
    const size_t when = head.size(), user = text.find('\n', when) + 1;
    EXPECT_EQ(text.substr(when, 11), "# Modified ");
    EXPECT_EQ(user - when, 11 + 24 + 1);
    const size_t end_user = text.find('\n', user) + 1;
    EXPECT_EQ(text.compare(user, 8, "# User \""), 0);
    EXPECT_NE(text.substr(user, end_user - user).find("\" on host \""), std::string::npos);
    EXPECT_EQ(text.substr(end_user), mag + (full ? actual : "") + overall + (full ? rest : ""));
  }
  // The process record when none is given.
  cal_lat_cal_stats()->sys_mag = 2.5;
  ASSERT_EQ(cal_write_lat_cal_stats(path.c_str(), nullptr, 0), 0);
  std::ifstream f(path);
  std::stringstream all;
  all << f.rdbuf();
  EXPECT_NE(all.str().find("sys_mag:\t\t2.500000\n"), std::string::npos);
  EXPECT_EQ(cal_write_lat_cal_stats(nullptr, &s, 1), ERR_INVALID_PARAM);
  EXPECT_EQ(cal_write_lat_cal_stats("", &s, 1), ERR_INVALID_PARAM);
  EXPECT_EQ(cal_write_lat_cal_stats((dir / "no/such/dir/f.txt").c_str(), &s, 1), ERR_CANT_OPEN_FILE);
}

}  // namespace

}  // namespace lat_cal_test
