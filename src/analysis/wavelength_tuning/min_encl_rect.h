// The minimum-area rectangle around the valid points of a map.
#pragma once

#include "analysis/kernels/min_area_rect.h"
#include "core/records.h"

// Boundary points, their convex hull and the rotating-calipers rectangle; corners in window
// coordinates. ERR_NO_DATA for an absent map, ERR_NOT_ENOUGH_DATA for a window of fewer than four
// points, ERR_PARAM_OUT_OF_RANGE for fewer than four valid points, ERR_TOO_FEW_HULL_POINTS when the
// hull has three vertices or fewer, ERR_NO_MEM.
[[nodiscard]] int mt_min_encl_rect(const datamat* m, minRectInfo* out);
