// The highest and the lowest box of a given size in a map window, by the truncated mean of the
// box's points with data.
#pragma once
#include <cstdint>

#include "core/records.h"

// Slides a bw x bh box over the window (null: the map's own) and reports the first box, in
// row-by-row order of its top-left corner, with the highest and with the lowest mean, counting only
// boxes with at least min_count (and at least 1) points with data. Outputs (map coordinates and
// the box size) may be null and are untouched on failure. ERR_IMPROPER_WINDOW: the window is not
// inside the map or the box does not fit in it; ERR_NOT_ENOUGH_DATA: no box qualifies.
[[nodiscard]] int mt_box_extremes(const datamat* m, const windowInfo* w, int bw, int bh, int min_count, windowInfo* highest,
                    windowInfo* lowest);
