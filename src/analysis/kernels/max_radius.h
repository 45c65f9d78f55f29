// The normalisation radius of a fit about a centre: the farthest valid point of a window.
#pragma once
#include <cstdint>

// The largest dx^2 + dy^2 over the valid points of a window of `height` rows of `width` values,
// (dx, dy) the offset from column cx, row cy (window-relative); 0 when no point is valid. A row is
// only scanned while the largest value so far is below (width / 2)^2 + dy^2, the most that row can
// give about a centred column.
int32_t mt_max_radius2(int height, int width, int cx, int cy, const int32_t* const* rows);
