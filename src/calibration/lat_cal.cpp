/*
 * Measures the mean centre-to-centre spacing of a dot target in pixels and turns it into a
 * magnification. cal_auto_sys_mag runs the chain: cal_find_dot_grid thresholds a clone of the
 * target, finds its regions, crops, sorts the dots into a static grid and passes that to
 * cal_grid_spacing, whose mean goes to cal_calc_sys_mag. The region list and region map must
 * describe the same window as the working map, so thresholding and cropping both find the regions
 * afresh. Figures gather in g_stats, which sorting clears, so spacing and magnification have to be
 * stored after the sort and the file written last.
 */
#include "calibration/lat_cal.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <vector>

#include "analysis/kernels/work_map.h"
#include "analysis/surf_info_helpers.h"
#include "analysis/texture/statistics/array_statistics.h"
#include "analysis/texture/statistics/height_distribution.h"
#include "core/errors.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "core/fs/replacing_file.h"
#include "core/hooks.h"
#include "core/map/data_window.h"
#include "core/map/map_clone.h"
#include "core/map/matrix_arith.h"
#include "core/map/matrix_clip.h"
#include "core/map/matrix_copy.h"
#include "core/phase_connect/phase_connect.h"
#include "core/region/hole_fill.h"
#include "core/system/system_names.h"

namespace {

// A run that ends before the sort leaves the previous run's figures here; one that fails in the
// sort leaves the spacing and magnification at zero.
latCalStats g_stats{};

// One set of neighbour distances, in fixed storage (a grid's capacity holds fewer pairs than
// dots), with its smallest, largest and mean value.
struct Distances {
  double values[kDotGridRows * kDotGridCols];
  int32_t n = 0;
  double min = 0, max = 0, mean = 0;
  // Needs no bounds check: a full 45 by 60 grid gives 45 x 59 = 2655 horizontal and 44 x 60 = 2640
  // vertical pairs, both under the 2700 slots.
  void add(double v) { values[n++] = v; }
  void summarise() {
    if (!n) return;  // an empty set stays at 0, so it adds nothing to the overall figures
    const dbl_ary a{n, n, values};
    double sdev = 0;
    (void)dbl_ary_stats(&a, &min, &max, &mean, &sdev);
  }
};

// Straight-line distance, so a tilted grid gives its true spacing and not its projection on an
// axis: offsets of 30 and 4 pixels give about 30.27.
double distance(const sizeInfo& a, const sizeInfo& b) {
  return std::hypot(b.centroid_x - a.centroid_x, b.centroid_y - a.centroid_y);
}

}  // namespace

latCalStats* cal_lat_cal_stats() { return &g_stats; }

// The size is trimmed before the check for pairs, so a 1 by 5 grid with the square flag comes back
// as 1 by 1 together with ERR_NOT_ENOUGH_DATA, and g_stats is untouched.
int cal_grid_spacing(const dotGrid& grid, int32_t* rows, int32_t* columns, double* mean, uint8_t square) {
  if (mean) *mean = 0;
  if (!rows || !columns || !mean || *rows < 1 || *columns < 1 || *rows > kDotGridRows || *columns > kDotGridCols)
    return ERR_INVALID_PARAM;
  int32_t r0 = 0, c0 = 0, nr = *rows, nc = *columns;
  // For 20 rows and 31 columns n is 20 and c0 is (31 - 20) / 2 = 5, so columns 5 to 24 are used;
  // an odd surplus leaves the extra column on the right.
  if (square) {
    const int32_t n = std::min(nr, nc);
    r0 = (nr - n) / 2;
    c0 = (nc - n) / 2;
    nr = nc = n;
    *rows = *columns = n;
  }
  static Distances hor, ver;  // the fixed working storage; calibrations run one at a time
  hor.n = ver.n = 0;
  // summarise skips an empty set, so without this the figures of an earlier call would pass for
  // those of a set with no pairs.
  hor.min = hor.max = hor.mean = ver.min = ver.max = ver.mean = 0;
  for (int32_t r = r0; r < r0 + nr; ++r)
    for (int32_t c = c0; c < c0 + nc; ++c) {
      // Pairing a dot just with its right and lower neighbours counts each pair once, and the
      // limits are those of the trimmed block, so no pair reaches outside it.
      if (c + 1 < c0 + nc) hor.add(distance(grid[r][c], grid[r][c + 1]));
      if (r + 1 < r0 + nr) ver.add(distance(grid[r][c], grid[r + 1][c]));
    }
  if (hor.n + ver.n == 0) return ERR_NOT_ENOUGH_DATA;
  hor.summarise();
  ver.summarise();
  latCalStats& s = g_stats;
  s.cal_rows = nr;
  s.cal_columns = nc;
  s.hor_mean = hor.mean;
  s.hor_max = hor.max;
  s.hor_min = hor.min;
  s.ver_mean = ver.mean;
  s.ver_max = ver.max;
  s.ver_min = ver.min;
  // Two rows of five have 8 horizontal and 5 vertical pairs; with means of 30 and 32.6 the result
  // is (163 + 240) / 13 = 31, not the plain average of 31.3.
  s.ovl_mean = (double(ver.n) * s.ver_mean + double(hor.n) * s.hor_mean) / double(ver.n + hor.n);
  // An empty set's extremes are 0 and must stay out, or a single row of dots would report an
  // overall minimum of 0.
  s.ovl_max = !ver.n ? hor.max : !hor.n ? ver.max : std::max(hor.max, ver.max);
  s.ovl_min = !ver.n ? hor.min : !hor.n ? ver.min : std::min(hor.min, ver.min);
  *mean = s.ovl_mean;
  return 0;
}

// pixel_size and pitch must be in the same unit, which then cancels: 50 pixels of 10 µm over a
// pitch of 100 µm give 5.
int cal_calc_sys_mag(double spacing, double pixel_size, double pitch, double, double, double* sys_mag) {
  const double mag = spacing * pixel_size / pitch;
  if (sys_mag) *sys_mag = mag;
  if (mag != DBL_MAX) g_stats.sys_mag = mag;
  return 0;
}

namespace {

constexpr int32_t kSmallestDot = 25;  // points; smaller regions are noise or fragments
constexpr int32_t kLargestHole = 25;

// The regions of the working map, largest first, into the list and the region map (which takes
// the map's window).
int find_dots(const datamat* m, SliderRegions* r) {
  if (int err = dm_resize_short(&r->s, &m->window, 0)) return err;
  return cn_find_regions(m, 1, kSmallestDot, &r->list, &r->s);
}

// A fresh working copy of the target (negated for dark dots), thresholded, and its regions.
int threshold_and_find(const datamat* target, bool negate, SliderWorkMap* work, SliderRegions* r) {
  // The negated pass arrives with the first pass's map still in work, so that data is released
  // before the new clone takes its place.
  dm_free_data(&work->m);
  if (int err = dm_clone(target, &work->m)) return err;
  // The threshold keeps the high side of the map, so dark dots have to be turned into high values
  // before it is applied.
  if (negate)
    if (int err = mt_negate(&work->m)) return err;
  if (int err = cal_threshold_dots(&work->m, kLargestHole, 1)) return err;
  return find_dots(&work->m, r);
}

// Region bounds are inclusive, hence the - 1: a window at x = 10 with width 100 has its last
// column at 109.
bool touches(const regionInfo& r, const windowInfo& w) {
  return r.xmin == w.x || r.ymin == w.y || r.xmax == w.x + w.width - 1 || r.ymax == w.y + w.height - 1;
}

}  // namespace

int cal_threshold_dots(datamat* m, int32_t largest_hole, uint8_t fill) {
  if (!m || !m->matrix) return ERR_INVALID_PARAM;
  windowInfo w;
  if (int err = mt_find_data_window(m, nullptr, &w)) return err;
  allSurfInfo fits{};
  if (int err = fi_fit_all_surfs(m, &w, &fits)) return err;
  surfInfo cylinder{};
  all_surf_info_split(&fits, nullptr, nullptr, nullptr, &cylinder);
  if (int err = mt_subtract_fit(m, &w, &cylinder, kNoData, kNoData)) return err;
  // Filling has to come before the clip, which turns the ground between the dots into missing data
  // as well.
  if (fill)
    if (int err = mt_fill_data_holes(m, largest_hole)) return err;
  int32_t upper = kNoData, lower = kNoData;
  // Percentiles instead of the extremes keep a few very bright or very dark points from moving the
  // level.
  if (int err = mt_hist_percentile_range(m, 85, &upper, 15, &lower, 0)) return err;
  // Levels of 900 and 100 give 500. The sum is taken in double because two large int32_t values
  // could overflow.
  const int32_t level = int32_t((double(upper) + double(lower)) / 2);
  return mt_clip_range(m, nullptr, level, kNoData);
}

// One touching region is enough for 0, and an empty list with storage gives 1. The flag is not
// written on an error, so callers start it at 0.
int cal_regions_off_border(const windowInfo* w, const regionList* list, uint8_t* flag) {
  if (!w || !list || !list->items || !flag) return ERR_INVALID_PARAM;
  *flag = 1;
  for (int32_t i = 0; i < list->count; ++i)
    if (touches(list->items[i], *w)) {
      *flag = 0;
      break;
    }
  return 0;
}

int cal_crop_to_dot_grid(datamat* m, regionList* list, shortmat* region_map) {
  if (!m || !m->matrix || !list || !region_map) return ERR_INVALID_PARAM;
  // With exactly 16 regions nothing is cropped, even if one touches an edge; cal_find_dot_grid
  // tests the border again for that case.
  while (list->count > kDotGridMinDots) {
    const windowInfo w = m->window;
    const int32_t last_x = w.x + w.width - 1, last_y = w.y + w.height - 1;
    // left and top are the first column and row kept, right and bottom the first ones past the
    // end.
    int32_t left = w.x, top = w.y, right = w.x + w.width, bottom = w.y + w.height;
    for (int32_t i = 0; i < list->count; ++i) {
      const regionInfo& r = list->items[i];
      // In a window of columns 0 to 499, a region over 0 to 14 moves left to 15 and one over 480
      // to 499 moves right to 480. A region across the full width does both, giving left 500,
      // right 0 and a width of -500, which is refused below.
      if (r.xmin == w.x) left = std::max(left, r.xmax + 1);
      if (r.ymin == w.y) top = std::max(top, r.ymax + 1);
      if (r.xmax == last_x) right = std::min<int32_t>(right, r.xmin);
      if (r.ymax == last_y) bottom = std::min<int32_t>(bottom, r.ymin);
    }
    const int32_t width = right - left, height = bottom - top;
    if (width < 0 || height < 0) return ERR_CANT_CAL_INVALID_DATA;
    SliderWorkMap cropped(slider_window(left, top, width, height));
    if (int err = dm_alloc_data(&cropped.m)) return err;
    if (int err = mt_extract(m, &cropped.m)) return err;
    // The caller's map takes over the cropped data and window, and the old data leaves with the
    // local work map.
    std::swap(*m, cropped.m);
    // The old entries hold bounds from the former window and would not match the new region map.
    region_list_empty(list);
    if (int err = dm_resize_short(region_map, &m->window, 0)) return err;
    if (int err = cn_find_regions(m, 1, kSmallestDot, list, region_map)) return err;
    uint8_t off = 0;
    // Moving an edge past one dot can slice others in a tilted grid, so the new regions are tested
    // too. A touching region narrows the window on the next turn, so the loop comes to an end.
    if (list->count > kDotGridMinDots && !cal_regions_off_border(&m->window, list, &off) && off) break;
  }
  return list->count < kDotGridMinDots ? ERR_AUTO_LAT_CAL_GRID_TOO_ROTATED : 0;
}

// Starts at the top left dot, walks right from dot to dot until none follows, then steps down from
// the row's first dot to start the next row. Slots outside the returned size keep what the
// caller's grid held before. The size is also given when the final check fails, so that it can be
// logged.
int cal_sort_dot_grid(const regionList* list, const shortmat* region_map, dotGrid* grid, int32_t* rows,
                      int32_t* columns) {
  if (!list || !region_map || !grid || !rows || !columns) return ERR_INVALID_PARAM;
  latCalStats& s = g_stats;
  s = {};
  *rows = *columns = 0;
  const int32_t n = list->count;
  if (n <= 0 || !list->items) return ERR_AUTO_LAT_CAL_SORTING_FAILED;
  if (n > kDotGridMaxDots) return ERR_AUTO_LAT_CAL_SORTING_FAILED;
  const size_t count = size_t(n);
  std::vector<sizeInfo> dots(count);
  std::vector<double> area(count);
  std::vector<int32_t> whole(count);
  double area_sum = 0;
  // The area figures cover all the listed regions, including the outliers dropped further down.
  // The extremes start reversed so that the first dot replaces both.
  s.area_max = -DBL_MAX;
  s.area_min = DBL_MAX;
  for (int32_t i = 0; i < n; ++i) {
    const regionInfo& r = list->items[i];
    // The bounds are inclusive, so columns 10 to 34 make a width of 25.
    const windowInfo box = slider_window(r.xmin, r.ymin, r.xmax - r.xmin + 1, r.ymax - r.ymin + 1);
    if (int err = mt_region_size_info(region_map, &box, r.region, &dots[size_t(i)])) return err;
    area[size_t(i)] = dots[size_t(i)].avg_width * dots[size_t(i)].avg_height;
    // The statistics routine takes integers, so 812.7 counts as 812 there; the centre of the
    // limits uses the exact sum instead.
    whole[size_t(i)] = int32_t(area[size_t(i)]);
    area_sum += area[size_t(i)];
    s.area_max = std::max(s.area_max, area[size_t(i)]);
    s.area_min = std::min(s.area_min, area[size_t(i)]);
  }
  intStatsInfo st{};
  st.count = n;
  if (int err = u_int_stats_sd(whole.data(), &st)) return err;
  s.area_count = st.count;
  s.valid_area_count = st.nvalid;
  s.area_mean = st.mean;
  s.area_variance = st.variance;
  s.area_sdev = st.std_dev;
  // Dots far from the typical area (merged dots, dirt, the grid's marks) take no part. The spread
  // is that of the whole-pixel areas, which hides differences below a pixel: the bounds reach one
  // pixel further, so that dots of (nearly) one area, with no spread at all, are kept.
  const double mean = area_sum / n, reach = 7.5 * st.std_dev + 1;
  // With a mean of 800 and a spread of 10 the reach is 76, and areas strictly between 724 and 876
  // stay.
  const double lo = std::max(0.0, mean - reach), hi = mean + reach;
  std::vector<int32_t> kept;
  kept.reserve(count);
  double widths = 0;
  for (int32_t i = 0; i < n; ++i)
    if (area[size_t(i)] > lo && area[size_t(i)] < hi) {
      kept.push_back(i);
      widths += dots[size_t(i)].max_width;
    }
  if (kept.empty()) return ERR_AUTO_LAT_CAL_SORTING_FAILED;
  // Neighbours in a row lie within a third of a dot's width of each other's line.
  const double band = widths / double(kept.size()) / 3;
  // Gives the index of the accepted dot with the smallest key, or -1 when none is accepted, which
  // is what ends the walks below. On a tie the dot earlier in the list wins.
  const auto best = [&](auto ahead, auto key) {
    int32_t found = -1;
    for (int32_t i : kept)
      if (ahead(dots[size_t(i)]) && (found < 0 || key(dots[size_t(i)]) < key(dots[size_t(found)]))) found = i;
    return found;
  };
  // The smallest x + y marks the top left corner: of dots at (10, 12), (40, 11) and (9, 42) the
  // sums are 22, 51 and 51.
  int32_t row_start = best([](const sizeInfo&) { return true; },
                           [](const sizeInfo& d) { return d.centroid_x + d.centroid_y; });
  int32_t nrows = 0, ncols = 0;
  // A dot that fell out of its row leaves that row short, and a dot of a row below may fill the
  // count back up: every row must be as long as the first, or the spacing would read a slot that
  // this sort never filled.
  bool ragged = false;
  while (row_start >= 0) {
    if (nrows == kDotGridRows) return ERR_AUTO_LAT_CAL_SORTING_FAILED;
    int32_t c = 0;
    for (int32_t at = row_start; at >= 0; ++c) {
      // Tested before the write, so a 61st dot in a row never lands outside the grid.
      if (c == kDotGridCols) return ERR_AUTO_LAT_CAL_SORTING_FAILED;
      const sizeInfo here = dots[size_t(at)];
      (*grid)[nrows][c] = here;
      // The line is compared with the current dot, not the row's first, so a tilted row can be
      // followed. For dots 30 pixels wide the band is 10, and a drop of 9 per step still holds. x
      // must grow strictly, so the walk ends.
      at = best([&](const sizeInfo& d) {
                  return d.centroid_x > here.centroid_x && std::fabs(d.centroid_y - here.centroid_y) < band;
                },
                [](const sizeInfo& d) { return d.centroid_x; });
    }
    if (nrows == 0) ncols = c;
    ragged = ragged || c != ncols;
    ++nrows;
    const sizeInfo first = dots[size_t(row_start)];
    row_start = best([&](const sizeInfo& d) {
                       return d.centroid_y > first.centroid_y && std::fabs(d.centroid_x - first.centroid_x) < band;
                     },
                     [](const sizeInfo& d) { return d.centroid_y; });
  }
  s.rows = *rows = nrows;
  s.columns = *columns = ncols;
  // Twelve rows of 15 need exactly 180 kept dots; a dot no row reached makes the counts differ and
  // fails the sort.
  return !ragged && int64_t(nrows) * ncols == int64_t(kept.size()) ? 0 : ERR_AUTO_LAT_CAL_SORTING_FAILED;
}

int cal_find_dot_grid(const datamat* target, double* spacing) {
  if (spacing) *spacing = 0;
  if (!target || !target->matrix || !spacing) return ERR_INVALID_PARAM;
  SliderWorkMap work;
  SliderRegions regions(target->window);
  if (int err = dm_alloc_short(&regions.s)) return err;
  if (int err = threshold_and_find(target, false, &work, &regions)) return err;
  if (regions.list.count < kDotGridMinDots)  // dark dots on a bright ground
    if (int err = threshold_and_find(target, true, &work, &regions)) return err;
  // Exactly 16 dots skip the crop, since losing one would leave too few.
  if (regions.list.count > kDotGridMinDots)
    if (int err = cal_crop_to_dot_grid(&work.m, &regions.list, &regions.s)) return err;
  if (regions.list.count < kDotGridMinDots) {
    tb_printf("Did Not Find Enough Dots For Calibration\n  Found %d", int(regions.list.count));
    return ERR_AUTO_LAT_CAL_TOO_FEW_REGIONS;
  }
  uint8_t off = 0;
  if (int err = cal_regions_off_border(&work.m.window, &regions.list, &off)) return err;
  // Still needed after a crop, which stops without a border test once exactly 16 dots are left.
  if (!off) return ERR_AUTO_LAT_CAL_REGIONS_ON_BORDER;
  static dotGrid grid;  // the fixed working storage; calibrations run one at a time
  int32_t rows = 0, columns = 0;
  if (int err = cal_sort_dot_grid(&regions.list, &regions.s, &grid, &rows, &columns)) {
    tb_printf("Rows: %d Cols: %d Regions: %d\n", int(rows), int(columns), int(regions.list.count));
    return err;
  }
  // The square flag trims just the local size, while g_stats keeps both the sorted and the used
  // one.
  return cal_grid_spacing(grid, &rows, &columns, spacing, 1);
}

// sys_mag is left unwritten when no grid is found.
int cal_auto_sys_mag(const datamat* target, double pixel_size, double pitch, double nominal_mag, double zoom_mag,
                     double* sys_mag) {
  double spacing = 0;
  if (int err = cal_find_dot_grid(target, &spacing)) return err;
  return cal_calc_sys_mag(spacing, pixel_size, pitch, nominal_mag, zoom_mag, sys_mag);
}

int cal_write_lat_cal_stats(const char* path, const latCalStats* stats, uint8_t full) {
  if (!path || !*path) return ERR_INVALID_PARAM;
  const latCalStats& s = stats ? *stats : g_stats;
  ReplacingFile out;
  if (out.open(path)) return ERR_CANT_OPEN_FILE;
  FILE* f = out.file();
  u_write_file_stamp(f, "Quor Auto Lateral Calibration Statistics File", kSystemNameBytes);
  std::fprintf(f, "#\n\n");
  std::fprintf(f, "## System magnification\n");
  std::fprintf(f, "sys_mag:\t\t%f\n", s.sys_mag);
  std::fprintf(f, "## Grid size statistics, calibration size \n");
  std::fprintf(f, "n_cal_rows:\t\t%d\n", int(s.cal_rows));
  std::fprintf(f, "n_cal_cols:\t\t%d\n", int(s.cal_columns));
  if (full) {
    std::fprintf(f, "## Grid size statistics, actual size \n");
    std::fprintf(f, "n_rows:\t\t\t%d\n", int(s.rows));
    std::fprintf(f, "n_cols:\t\t\t%d\n", int(s.columns));
  }
  std::fprintf(f, "## Grid centroid spacing statistics (units: camera pixels)\n");
  std::fprintf(f, "## \tOverall\n");
  std::fprintf(f, "ovl_mean:\t\t%f\n", s.ovl_mean);
  std::fprintf(f, "ovl_max:\t\t%f\n", s.ovl_max);
  std::fprintf(f, "ovl_min:\t\t%f\n", s.ovl_min);
  if (full) {
    std::fprintf(f, "## \tHorizontal\n");
    std::fprintf(f, "hor_mean:\t\t%f\n", s.hor_mean);
    std::fprintf(f, "hor_max:\t\t%f\n", s.hor_max);
    std::fprintf(f, "hor_min:\t\t%f\n", s.hor_min);
    std::fprintf(f, "## \tVertical\n");
    std::fprintf(f, "ver_mean:\t\t%f\n", s.ver_mean);
    std::fprintf(f, "ver_max:\t\t%f\n", s.ver_max);
    std::fprintf(f, "ver_min:\t\t%f\n", s.ver_min);
    std::fprintf(f, "##\n");
    std::fprintf(f, "## Grid area statistics (units: camera pixels)\n");
    std::fprintf(f, "area_mean:\t\t%f\n", s.area_mean);
    std::fprintf(f, "area_sdev:\t\t%f\n", s.area_sdev);
    std::fprintf(f, "area_max:\t\t%f\n", s.area_max);
    std::fprintf(f, "area_min:\t\t%f\n", s.area_min);
  }
  // A failed commit gives the same code as a failed open, so the caller cannot tell them apart.
  return out.commit() ? ERR_CANT_OPEN_FILE : 0;
}
