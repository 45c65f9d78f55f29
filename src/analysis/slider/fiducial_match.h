// Finds a stored pattern in a search window of a map by normalised cross-correlation: at every
// position where the pattern lies wholly inside the window, the pattern and the map under it, each
// reduced by its mean, are correlated and divided by both their norms (a score of 1 for an exact
// copy up to scale and offset). Points without data count as the mean (they add nothing), and a
// position is skipped when fewer than `percent` of the pattern's valid points meet valid data.
// The correlations are made with FFTs and the local sums with integral tables, so the cost grows
// with the window's area times its logarithm, not with the pattern's area.
#pragma once
#include <cstdint>

#include "core/records.h"

// The pattern's centre at the best position ((pattern width - 1) / 2 right of its left column,
// camera pixels; ties: the first in row order), refined to a fraction of a pixel by a sphere fit
// over the 3 x 3 scores round it (not refined at the edge of the positions or for a pattern under
// 3 pixels across); the best score in *score (may be null). ERR_INVALID_PARAM for absent maps or a
// pattern without valid points, ERR_IMPROPER_WINDOW for a window not inside the map or smaller
// than the pattern, ERR_NOT_ENOUGH_DATA when no position has the overlap, ERR_NO_MEM.
[[nodiscard]] int fid_match_pattern(const datamat* m, const windowInfo* search, const datamat* pattern, double percent,
                                    double* x, double* y, double* score);
