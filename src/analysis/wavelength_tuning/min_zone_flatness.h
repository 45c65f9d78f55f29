// Minimum-zone flatness: the least distance, along their normal, between two parallel planes that
// enclose every valid point of one or two maps, and the plane of that zone.
#pragma once

#include "core/records.h"
#include "core/result_records.h"

// offset_mode 1 puts the plane record on the zone's lower plane, 2 on its upper plane, anything
// else halfway. lateral_scale is the length of a pixel, height_scale the same length per map
// count. A null window stands for its map's own window; with two maps their valid points form one
// surface (the windows must then be equal for the start plane) and the first window's centre is
// the plane's. The flatness is in map counts and is written only on success.
// ERR_INVALID_PARAM when both maps are null, ERR_IMPROPER_WINDOW for a window not inside its
// map, ERR_ALL_BAD_DATA when no point is valid, ERR_PARAM_OUT_OF_RANGE for a height scale of 0,
// ERR_NO_MEM. The search keeps process-wide state: one call at a time.
[[nodiscard]] int iso_flatness_min_zone(const datamat* m1, const windowInfo* w1, const datamat* m2,
                                        const windowInfo* w2, double* flatness, surfInfo* plane, int offset_mode,
                                        double lateral_scale, double height_scale);
