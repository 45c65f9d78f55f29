// The developed-to-projected area ratio of a map's surface, and the cumulative volume curve of
// its height histogram.
#pragma once
#include <cstdint>

#include "core/records.h"

struct rVolumeInfo {
  flt_pnt2_ary curve;  // capacity: the points wanted; count: the points used
  double total;
};

// Over every 2 x 2 block split along its b-a diagonal, the triangles whose corners have values.
// ratio is HUGE_VAL until computed. ERR_LATERAL_RES_UNKNOWN for a pixel size of 0,
// ERR_NOT_ENOUGH_DATA for a window of one row or no triangle, ERR_IMPROPER_WINDOW.
[[nodiscard]] int mt_surface_area_ratio(const datamat* m, const windowInfo* window, double pixel, double* ratio);
// The volume against the level below the top, from a histogram of min(capacity, max - min + 1)
// bins; x in percent of the total with the percent flag, else height units x pixels.
// ERR_CANT_CALCULATE when max - min < 2, ERR_NO_MEM.
[[nodiscard]] int mt_volume_curve(const datamat* m, int32_t max, int32_t min, uint8_t mode, uint8_t percent,
                                  rVolumeInfo* info);
[[nodiscard]] int calc_r_volume_info(const datamat* m, uint8_t mode, uint8_t percent, rVolumeInfo* info);
