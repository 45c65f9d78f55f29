// The centroid of the part of a map under a point: the region of valid data 4-connected to the
// point, with the holes it encloses counted as its own.
#pragma once
#include <cstdint>

#include "core/map/data_extent.h"
#include "core/records.h"

// sizeInfo of that region (centroid_x the column, centroid_y the matrix row, both absolute) within
// the window (null: the map's own). ERR_INVALID_PARAM for a map without data, ERR_IMPROPER_WINDOW
// for a window not inside the map's, ERR_POINT_OUT_OF_WINDOW for a point outside the window,
// ERR_POINT_OFF_OF_PART when the map has no value at the point, ERR_NO_MEM.
[[nodiscard]] int mt_centroid_at_point(const datamat* m, const windowInfo* w, int32_t x, int32_t y, sizeInfo* out);
