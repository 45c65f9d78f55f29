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
int fid_find_region(const datamat* m, const windowInfo* w, int mode, int number, int max_width, int max_height,
                    int min_area, int max_area, windowInfo* out, double* x, double* y);

// The automatic level of fid_find_feature_by_level.
constexpr int32_t kAutoLevel = 0x7FFFFFF8;
// The 4-connected regions of points above the level inside the window (keep_sign 0: of the
// negated data; automatic level: mean + factor x rms of the window's valid points, rounded), of at
// least min_area points (at most max_area, 0 = no limit) within max_width x max_height: the
// bounding window of the one with the largest volume above the level, its area and that volume.
// ERR_INVALID_PARAM, ERR_PARAM_OUT_OF_RANGE, ERR_IMPROPER_WINDOW, ERR_NOT_ENOUGH_DATA.
int fid_find_feature_by_level(const datamat* m, const windowInfo* w, int keep_sign, int32_t level, double factor,
                              int max_width, int max_height, int min_area, int max_area, windowInfo* out,
                              double* area, double* volume);
