// The wall angles of a slider's raised flat band (ABS) and the recessed bands (TPC) beside it:
// the wall lines, the band maps, the depth of the recessed bands, the ABS width and, per row, the
// width of each recessed band and the slope of each wall.
#pragma once
#include <cstdint>
#include <vector>

#include "core/records.h"

// One side's per-row results and their summary. Arrays hold one entry per map row: the wall slope
// in phase counts per pixel (FLT_MAX: none) and the recessed band's width in pixels (the no-data
// value as a float: none).
struct wallAngInfo {
  std::vector<float> slope, width;
  float mean_width = 0, mean_slope = 0, slope_dev = 0, min_slope = 0, max_slope = 0, median_slope = 0;
  float tpc_height = 0;   // depth below the ABS plane, phase counts, not negative
  int32_t rows = -1;      // the map's rows once the side is filled
  int32_t valid_slopes = 0;
};

// flags in/out: -1 decides; 1 a recessed band on the left, 2 on the right, 3 both. The map is
// levelled in place; the ABS and TPC maps must have its window and are filled. depth is taken
// by magnitude, below the ABS; scale (1 or 2) sets the analysis's windows and distances.
// ERR_WINDOWS_MISMATCHED, ERR_ALL_BAD_DATA (no slope profile), ERR_RW_NOT_ENOUGH_WALL_DATA,
// ERR_NOT_ENOUGH_DATA (no wall line), ERR_RW_CANT_FIND_TPC, ERR_INVALID_PARAM (a map narrower
// than the slope window), ERR_NO_MEM and the fits' errors.
[[nodiscard]] int rw_wall_angle(datamat* m, datamat* abs_map, datamat* left_tpc, datamat* right_tpc, int32_t depth,
                                int32_t* flags, int scale, double* abs_width, double* tpc_height, wallAngInfo* left,
                                wallAngInfo* right);

// Four times the least-squares slope along each row over n points (odd, 3 .. width), truncated;
// the first and last (n - 1) / 2 columns, and the columns whose window holds no data, get none.
// Single holes of the source are filled first. ERR_WINDOWS_MISMATCHED, ERR_INVALID_PARAM.
[[nodiscard]] int mt_row_slope(datamat* src, datamat* dst, int n, int absolute);

// Where a least-squares parabola through the profile (against its positions) last falls through
// 0 (p) and the level D (q), interpolated between positions. ERR_RW_NO_WALL_ANGLE for a profile
// with a gap, no crossing or p = q; ERR_NOT_ENOUGH_DATA when the parabola is not fixed.
[[nodiscard]] int rw_wall_crossings(const int32_t* profile, int count, int32_t level, float* p, float* q);
