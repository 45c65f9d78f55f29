// Fiducial features of a height map: the features found by level (level_features.h: the strongest
// connected area above or below a level, the holes enclosed by data) and a small pattern found by
// cross-correlation.
#pragma once
#include <cstdint>

#include "analysis/texture/statistics/level_features.h"
#include "core/records.h"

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
