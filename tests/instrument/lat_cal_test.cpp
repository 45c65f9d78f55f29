// Dot-grid spacing and system magnification, the spacing statistics checked against numpy.
#include <gtest/gtest.h>

#include <cfloat>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "core/errors.h"
#include "instrument/lat_cal.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"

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

// Each case writes one jittered dot grid both to the array and to a text file, so that the
// calibration and numpy work from the same centroids. The cases cover a square grid, a wide one, a
// tall one and a 45 by 60 one. With 4 rows and 6 columns, numpy keeps columns 1 to 4 and all rows,
// which leaves 12 horizontal and 12 vertical spacings.
TEST(LatCal, GridSpacingAgreesWithNumpy) {
  // The array keeps its contents between cases, so the 4 by 6 case still has the fifth row of the
  // 5 by 5 case behind it. The spacing must depend on the given rows and columns alone.
  static dotGrid grid;
  std::mt19937 rng(134);
  std::normal_distribution<double> jitter(0, 0.3);
  struct Case { int rows, cols; double pitch, angle; };
  for (const Case& c : {Case{5, 5, 40, 0}, Case{4, 6, 33.5, 0.02}, Case{9, 7, 21, -0.05}, Case{45, 60, 12, 0.01}}) {
    SCOPED_TRACE(c.rows * 100 + c.cols);
    TempDir dir;
    std::ofstream f(dir / "g.txt"), py(dir / "r.py");
    py << kReference;
    // The script has to be flushed to disk before python runs it, and the same holds for the grid
    // file closed after the loop.
    py.close();
    for (int r = 0; r < c.rows; ++r)
      for (int k = 0; k < c.cols; ++k) {
        sizeInfo& d = grid[r][k];
        d.centroid_x = 100 + c.pitch * (k * std::cos(c.angle) - r * std::sin(c.angle)) + jitter(rng);
        d.centroid_y = 80 + c.pitch * (k * std::sin(c.angle) + r * std::cos(c.angle)) + jitter(rng);
        // Seventeen significant digits carry a double through text unchanged, which the 1e-9
        // comparison below relies on.
        f.precision(17);
        f << d.centroid_x << ' ' << d.centroid_y << '\n';
      }
    f.close();
    std::istringstream want(run_shell("/usr/bin/python3 " + (dir / "r.py") + " " + (dir / "g.txt") + " " +
                                      std::to_string(c.rows) + " " + std::to_string(c.cols)));
    // If python prints nothing the values stay zero and the comparisons fail, since no spacing
    // here is near zero.
    double w[9] = {};
    for (double& v : w) want >> v;
    // Both counts go in as the grid's size and come back as the size used, so 9 by 7 returns as 7
    // by 7.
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
  // A single dot has no neighbour and so no spacing to average.
  rows = 1, cols = 1;
  EXPECT_EQ(cal_grid_spacing(grid, &rows, &cols, &mean, 1), ERR_NOT_ENOUGH_DATA);
  // The 45 by 60 grid above is accepted; 46 rows or 61 columns is one past it and is refused.
  rows = 46, cols = 3;
  EXPECT_EQ(cal_grid_spacing(grid, &rows, &cols, &mean, 0), ERR_INVALID_PARAM);
  rows = 2, cols = 61;
  EXPECT_EQ(cal_grid_spacing(grid, &rows, &cols, &mean, 0), ERR_INVALID_PARAM);
}

TEST(LatCal, SystemMagnification) {
  // The expected value is 40 * 7.4 / 25 = 11.84. The last two arguments grow together, so their
  // ratio and the result stay the same for all three nominal values.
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

}  // namespace
