// Regions of a map window found for the slider and form analyses.
#pragma once

#include "core/records.h"

// Mode 0 (the only one built): the holes of the window, that is the 4-connected regions of points
// without value that touch no window edge, of at least min_area (and at most max_area, 0 = no
// limit) points and within max_width x max_height (0 = no limit), ordered by size, largest first
// (ties: the one met first in raster order). Answers the bounding window and the centroid
// (camera pixels) of region number `number` (1 = the largest). ERR_INVALID_PARAM for a map
// without data, ERR_PARAM_OUT_OF_RANGE for negative limits or another mode, ERR_IMPROPER_WINDOW,
// ERR_NOT_ENOUGH_DATA when there is no such region, ERR_NO_MEM.
[[nodiscard]] int fid_find_region(const datamat* m, const windowInfo* w, int mode, int number, int max_width, int max_height,
                    int min_area, int max_area, windowInfo* out, double* x, double* y);
