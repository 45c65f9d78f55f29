// Profiles of the means of window rows or columns of a map.
#pragma once
#include <cstdint>

#include "core/records.h"

// The slice is resized to the window height; point i is (0, window.y + i, mean), the mean being
// that of the valid values of window row i at columns 0, step, 2 step, ..., truncated toward zero,
// or the no-data value when none is valid. The window is required (null is ERR_BAD_PARAM) and must
// lie inside the map's; a step below 1 is ERR_PARAM_OUT_OF_RANGE.
[[nodiscard]] int sm_row_means(const datamat* m, const windowInfo* w, int step, slice* out);
// The same down the columns: point j is (window.x + j, 0, mean of column j at rows 0, step, ...).
[[nodiscard]] int sm_column_means(const datamat* m, const windowInfo* w, int step, slice* out);
