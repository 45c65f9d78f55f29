// Features of a height map found by level: the strongest connected area above (or below) a level,
// and the areas without data enclosed by data (holes), with their bounding window and centroid. A
// limit of 0 means no limit; areas are point counts, widths and heights pixels.
#pragma once
#include <cstdint>

#include "core/records.h"

// The level given, or 0x7FFFFFF8 for the mean plus factor x rms of the window. Without `raised`
// the areas at or below the level are searched. The area with the largest volume above the level
// wins. Outputs (each may be null) are zero on failure: ERR_INVALID_PARAM, ERR_PARAM_OUT_OF_RANGE,
// ERR_IMPROPER_WINDOW, ERR_NOT_ENOUGH_DATA when no area qualifies.
[[nodiscard]] int fid_find_feature_by_level(const datamat* m, const windowInfo* w, uint8_t raised, int32_t level,
                                            double factor, int32_t max_width, int32_t max_height, int32_t min_area,
                                            int32_t max_area, windowInfo* out, double* cx, double* cy);
// The n-th hole from the largest one that meets the limits (whole-area: all holes together),
// within the window (null: the map's own). The outputs are untouched on failure.
[[nodiscard]] int fid_find_region(const datamat* m, const windowInfo* w, uint8_t whole_area, int32_t n,
                                  int32_t max_width, int32_t max_height, int32_t min_area, int32_t max_area,
                                  windowInfo* out, double* cx, double* cy);
// Every point of the window (null: the map's own) enclosed by the points holding id (not joined
// to the window's edge through points without it, side by side) takes the id.
[[nodiscard]] int mt_fill_region_holes(shortmat* map, const windowInfo* w, int16_t id);
