// Maps of local height differences between neighbouring points: slope magnitude, x and y slopes
// (4 x the central-difference slope per pixel) and the largest central or forward difference at
// each point. All take maps of equal windows (else ERR_IMPROPER_WINDOW, output untouched); an
// output point is invalid where a value it needs is invalid, on the borders the kernel does not
// reach, or where the result leaves the kernel's range.
#pragma once

#include "core/records.h"

[[nodiscard]] int mt_slope_map(const datamat* in, datamat* out);
[[nodiscard]] int mt_slope_x_map(const datamat* in, datamat* out);
[[nodiscard]] int mt_slope_y_map(const datamat* in, datamat* out);
[[nodiscard]] int mt_max_central_difference_map(const datamat* in, datamat* out);
[[nodiscard]] int mt_max_forward_difference_map(const datamat* in, datamat* out);
// 4 x the larger absolute difference to the right and to the lower neighbour, where the point and
// both neighbours are valid and neither difference exceeds 0xFFFFFF counts; the last row and
// column (a neighbour missing) and the first point are invalid.
[[nodiscard]] int mt_max_neighbour_slope(const datamat* in, datamat* out);
