/*
 * Measures the mean distance between neighbouring dots of a grid and turns a spacing into a system
 * magnification. Both calculations write into one process-wide record, which the accessor hands
 * out by pointer, so a later run overwrites what an earlier caller still holds. The spacing is
 * normally computed first, because its mean is the input of the magnification.
 */
#include "instrument/lat_cal.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/errors.h"

namespace {

latCalStats g_stats{};

struct Spread {
  // The extremes start at the opposite ends of the range, so the first value added replaces both.
  double sum = 0, max = -DBL_MAX, min = DBL_MAX;
  int64_t n = 0;
  void add(double v) {
    sum += v;
    max = std::max(max, v);
    min = std::min(min, v);
    ++n;
  }
  double mean() const { return n ? sum / double(n) : 0; }
};

double distance(const sizeInfo& a, const sizeInfo& b) {
  return std::hypot(b.centroid_x - a.centroid_x, b.centroid_y - a.centroid_y);
}

}  // namespace

latCalStats* cal_lat_cal_stats() { return &g_stats; }

int cal_grid_spacing(const dotGrid& grid, int32_t* rows, int32_t* columns, double* mean, uint8_t square) {
  if (mean) *mean = 0;
  if (!rows || !columns || !mean || *rows < 1 || *columns < 1 || *rows > kDotGridRows || *columns > kDotGridCols)
    return ERR_INVALID_PARAM;
  int32_t r0 = 0, c0 = 0, nr = *rows, nc = *columns;
  if (square) {
    const int32_t n = std::min(nr, nc);
    // For 45 rows and 60 columns n is 45 and c0 is 7, so columns 7 to 51 are used.
    r0 = (nr - n) / 2;
    c0 = (nc - n) / 2;
    nr = nc = n;
    *rows = *columns = n;
  }
  Spread hor, ver;
  for (int32_t r = r0; r < r0 + nr; ++r)
    for (int32_t c = c0; c < c0 + nc; ++c) {
      if (c + 1 < c0 + nc) hor.add(distance(grid[r][c], grid[r][c + 1]));
      if (r + 1 < r0 + nr) ver.add(distance(grid[r][c], grid[r + 1][c]));
    }
  // Returning here leaves the statistics of the previous run in place.
  if (hor.n + ver.n == 0) return ERR_NOT_ENOUGH_DATA;
  latCalStats& s = g_stats;
  s.cal_rows = nr;
  s.cal_columns = nc;
  s.hor_mean = hor.mean();
  s.hor_max = hor.n ? hor.max : 0;
  s.hor_min = hor.n ? hor.min : 0;
  s.ver_mean = ver.mean();
  s.ver_max = ver.n ? ver.max : 0;
  s.ver_min = ver.n ? ver.min : 0;
  s.ovl_mean = (double(ver.n) * s.ver_mean + double(hor.n) * s.hor_mean) / double(ver.n + hor.n);
  // An empty set still holds its starting extremes, which lose both comparisons, so a single row
  // or column gives the other set's values.
  s.ovl_max = std::max(hor.max, ver.max);
  s.ovl_min = std::min(hor.min, ver.min);
  *mean = s.ovl_mean;
  return 0;
}

int cal_calc_sys_mag(double spacing, double pixel_size, double pitch, double, double, double* sys_mag) {
  const double mag = spacing * pixel_size / pitch;
  if (sys_mag) *sys_mag = mag;
  if (mag != DBL_MAX) g_stats.sys_mag = mag;
  return 0;
}
