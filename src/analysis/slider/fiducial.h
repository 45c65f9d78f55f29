// Fiducial features of a height map: the features found by level (level_features.h: the strongest
// connected area above or below a level, the holes enclosed by data) and a small pattern found by
// cross-correlation.
#pragma once
#include <cstdint>

#include "analysis/texture/statistics/level_features.h"
#include "core/records.h"

// Finds a small pattern map inside a search window of a map by direct cross-correlation: every
// position where the pattern lies wholly inside the window is scored, over the pixels where both
// are valid, by the correlation coefficient of the map under the pattern and the pattern (each
// less its mean over those pixels; 0 where either is flat), counted only when at least percent of
// the pattern's pixels take part. A copy scores 1 whatever its level and gain, a flat area 0
// however bright, so the pattern is found by its shape. Scores sit under the pattern's centre
// (integer halves) in the correlation map (given or local; it takes the search window, others
// hold no data) in steps of 2^-20, truncated. The peak is refined by a sphere fit over at most
// 3 x 3 scores; when that fit or its extremum fails, x and y are the integer peak and the failure
// is returned. The scores are those of direct sums over each position in row order; for a wholly
// valid pattern they come from transforms and box sums, as fast as a transform-based search, with
// the direct sums kept for the few whose step is in doubt. ERR_IMPROPER_WINDOW for a search window not inside the map or smaller than the
// pattern; ERR_ALL_BAD_DATA for a window or a pattern without valid points; ERR_NO_MEM.
[[nodiscard]] int fid_find_pattern(const datamat* m, const windowInfo* search, const datamat* pattern, double percent,
                                   datamat* correlation, double* x, double* y);
