// Operations of the spectrum views on centred log-spectrum maps: keeping a central part, and
// finding the carrier as the strongest point on the rings from radius 9 outwards.
#pragma once
#include <cstdint>

#include "core/records.h"

// Keeps the central percent of each side (margins made even), moving the origin to (0, 0).
// ERR_NO_DATA without a map, ERR_PARAM_OUT_OF_RANGE outside 0 .. 100, allocation errors.
[[nodiscard]] int mt_crop_center_percent(datamat* m, double percent);
// The position (window-relative) of the strongest ring point in the second half of the rows.
// ERR_INVALID_PARAM for a missing argument.
[[nodiscard]] int mt_strongest_ring_point(const datamat* m, int16_t* x, int16_t* y);
