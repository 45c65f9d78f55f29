// Fiducial features of a height map: the strongest connected area above (or below) a level, and
// the areas without data enclosed by data (holes), with their bounding window and centroid. A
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

// Finds a small pattern map inside a search window of a map by direct cross-correlation: every
// position where the pattern lies wholly inside the window is scored by the sum, over the pixels
// where both are valid, of (map - map valley) x (pattern - pattern valley), counted only when at
// least percent of the pattern's pixels take part. Scores sit under the pattern's centre (integer
// halves) in the correlation map (given or local; it takes the search window, others hold no
// data); they are summed in double precision and, when the largest would not fit the map's range,
// all are scaled down by one power of two so that the peak's place and shape are kept. The peak is
// refined by a sphere fit over at most 3 x 3 scores; when that fit or its extremum fails, x and y
// are the integer peak and the failure is returned. ERR_IMPROPER_WINDOW for a search window not
// inside the map or smaller than the pattern; the errors of the valley searches; ERR_NO_MEM.
[[nodiscard]] int fid_find_pattern(const datamat* m, const windowInfo* search, const datamat* pattern, double percent,
                                   datamat* correlation, double* x, double* y);
