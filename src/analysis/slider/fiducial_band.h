// A fiducial found as a band of heights: after the window's best plane is removed, the connected
// areas of the points whose height lies inside [low, high] (no value in either bound: open on
// that side), ordered by size, largest first; the first one of at least min_area (1 for 0) and at
// most max_area points (0 = no limit) within max_width x max_height (0 = no limit) is found.
#pragma once
#include <cstdint>

#include "core/records.h"

// The bounding window and centroid (camera pixels) of the area found. ERR_INVALID_PARAM for an
// absent map or window, ERR_PARAM_OUT_OF_RANGE for negative limits or a max area below the min
// area, ERR_IMPROPER_WINDOW for a window not inside the map, ERR_NOT_ENOUGH_DATA when no area
// qualifies; the fit's errors. The outputs are zero on failure.
[[nodiscard]] int fid_find_band(const datamat* m, const windowInfo* w, int32_t low, int32_t high, int32_t max_width,
                                int32_t max_height, int32_t min_area, int32_t max_area, windowInfo* out, double* cx,
                                double* cy);
