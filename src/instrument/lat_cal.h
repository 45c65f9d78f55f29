// Lateral calibration by a dot grid: the grid's neighbour spacing in camera pixels and the system
// magnification it gives, with the statistics of the last calibration kept for the process.
#pragma once
#include <cstdint>

#include "core/map/data_extent.h"

// The working storage's fixed capacity: 45 rows of 60 dots.
constexpr int32_t kDotGridRows = 45, kDotGridCols = 60;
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
