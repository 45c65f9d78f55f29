// The minimum-area rectangle around the valid points of a map.
#pragma once

#include "analysis/kernels/min_area_rect.h"
#include "core/records.h"

// Boundary points, their convex hull and the rotating-calipers rectangle; corners in window
// coordinates. ERR_NO_DATA for an absent map, ERR_NOT_ENOUGH_DATA for a window of fewer than four
// points, ERR_PARAM_OUT_OF_RANGE for fewer than four valid points, ERR_TOO_FEW_HULL_POINTS when the
// hull has three vertices or fewer, ERR_NO_MEM.
[[nodiscard]] int mt_min_encl_rect(const datamat* m, minRectInfo* out);

// The mean length of the data's chords across the rectangle's shorter (min) or longer (maj)
// direction: chords join the points of equal index along the rectangle's two sides that run the
// other way (corners rounded half away from zero), each measured from its first to its last point
// holding data, plus one; only chords longer than half of the side they measure count. The mean is
// written only when a chord counts. ERR_NO_DATA for an absent map, ERR_BAD_PARAM without a
// rectangle or output, ERR_NO_MEM.
[[nodiscard]] int mt_min_encl_rect_min_mean(const datamat* m, const minRectInfo* r, double* mean);
[[nodiscard]] int mt_min_encl_rect_maj_mean(const datamat* m, const minRectInfo* r, double* mean);
