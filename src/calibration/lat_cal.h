// Lateral calibration by a dot grid: the grid's neighbour spacing in camera pixels and the system
// magnification it gives, with the statistics of the last calibration kept for the process.
//
// A calibration finds the dots of a target map (bright on dark, or dark on bright on a second
// pass), crops away the dots cut by the map's edge, orders them into rows and columns and takes
// their mean neighbour spacing. Runs on the caller's thread, one calibration at a time.
#pragma once
#include <cstdint>

#include "core/map/data_extent.h"
#include "core/result_records.h"

// The working storage's fixed capacity: 45 rows of 60 dots.
constexpr int32_t kDotGridRows = 45, kDotGridCols = 60;
// At most this many regions take part in a sort; a grid needs at least kDotGridMinDots.
constexpr int32_t kDotGridMaxDots = 2700, kDotGridMinDots = 16;
using dotGrid = sizeInfo[kDotGridRows][kDotGridCols];  // row 0 the top row, column 0 the leftmost

struct latCalStats {
  int32_t rows, columns;          // of the sorted grid
  int32_t cal_rows, cal_columns;  // used for the spacing
  double ovl_mean, ovl_max, ovl_min;
  double hor_mean, hor_max, hor_min;
  double ver_mean, ver_max, ver_min;
  double area_max, area_min;
  int32_t area_count, valid_area_count;
  double area_mean, area_variance, area_sdev;
  double sys_mag;
};

// The process record, zero until a calibration fills it. Shared without a lock: calibrations run
// one at a time.
latCalStats* cal_lat_cal_stats();

// Neighbour distances between the dots' centroids: along rows (rows x (columns - 1)) and along
// columns ((rows - 1) x columns). With the square flag the longer side is cut to its middle n
// dots, n the shorter side, and the caller's rows and columns become n. Stores the used rows and
// columns and the nine statistics, and gives the overall mean (the count-weighted mean of the two
// sets). ERR_INVALID_PARAM for a size outside the grid's capacity, ERR_NOT_ENOUGH_DATA when
// there is no pair of neighbours.
[[nodiscard]] int cal_grid_spacing(const dotGrid& grid, int32_t* rows, int32_t* columns, double* mean,
                                   uint8_t square);

// spacing x pixel size / pitch (the nominal and zoom magnifications do not enter); stored in the
// statistics unless it is the largest double. Always 0.
int cal_calc_sys_mag(double spacing, double pixel_size, double pitch, double nominal_mag, double zoom_mag,
                     double* sys_mag);

// Finds and sorts the dot grid of the target map (not changed) and gives the mean centre-to-centre
// spacing in camera pixels. ERR_AUTO_LAT_CAL_TOO_FEW_REGIONS (logged with the count of the negated
// pass), ERR_AUTO_LAT_CAL_REGIONS_ON_BORDER, the errors of cropping and sorting (a failed sort is
// logged with rows, columns and regions), ERR_ALL_BAD_DATA, ERR_NO_MEM. Working maps are released
// on every path.
[[nodiscard]] int cal_find_dot_grid(const datamat* target, double* spacing);
// cal_find_dot_grid, then cal_calc_sys_mag.
[[nodiscard]] int cal_auto_sys_mag(const datamat* target, double pixel_size, double pitch, double nominal_mag,
                                   double zoom_mag, double* sys_mag);
// Writes the statistics (null: the process record) to path, afresh; without the full flag the
// actual-size, horizontal, vertical and area blocks are left out. ERR_INVALID_PARAM for a missing
// or empty path, ERR_CANT_OPEN_FILE when the file cannot be written.
[[nodiscard]] int cal_write_lat_cal_stats(const char* path, const latCalStats* stats, uint8_t full);

// Flattens the map in place (its cylinder fit over the valid data removed, so that uneven
// illumination does not move the threshold), fills enclosed holes up to largest_hole points when
// asked, and invalidates everything darker than the mean of its 85 % and 15 % levels.
[[nodiscard]] int cal_threshold_dots(datamat* m, int32_t largest_hole, uint8_t fill);
// flag 1 when no region of the list touches the window's edge rows or columns, else 0.
// ERR_INVALID_PARAM for a missing window, list or flag, or a list without items.
[[nodiscard]] int cal_regions_off_border(const windowInfo* w, const regionList* list, uint8_t* flag);
// While more than kDotGridMinDots regions are listed, shrinks the map's window past the regions
// that touch its edges and finds the regions (of at least 25 points) again, until none touches.
// ERR_CANT_CAL_INVALID_DATA when the window would turn inside out, ERR_AUTO_LAT_CAL_GRID_TOO_ROTATED
// when fewer than kDotGridMinDots regions are left.
[[nodiscard]] int cal_crop_to_dot_grid(datamat* m, regionList* list, shortmat* region_map);
// Orders the regions' dots (outliers by area dropped) into rows and columns, row 0 at the top.
// Clears the statistics and fills the grid size and area parts. ERR_AUTO_LAT_CAL_SORTING_FAILED when
// the rows and columns do not account for every kept dot, or when the list or the grid would pass
// the working storage's capacity.
[[nodiscard]] int cal_sort_dot_grid(const regionList* list, const shortmat* region_map, dotGrid* grid, int32_t* rows,
                                    int32_t* columns);
