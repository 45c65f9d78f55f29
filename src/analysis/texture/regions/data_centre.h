// Where the part lies in a map: its centre (and for some methods its radius), the centroid of a
// hole in it, the centroid with holes filled, its outer edge circle, and the holes under a mask.
// Positions are camera pixels.
#pragma once
#include <cstdint>

#include "core/map/data_extent.h"
#include "core/records.h"

// Methods of mt_find_center.
enum : int32_t {
  CENTER_DATA_WINDOW = 0,       // centre of the bounding window of the valid values
  CENTER_ENCLOSING_CIRCLE = 1,  // smallest circle around the valid values, from that centre
  CENTER_CENTROID = 2,          // centroid of the valid values
  CENTER_FILLED_CENTROID = 3,   // centroid with the holes filled
  CENTER_INNER_RIM = 4,         // circle fitted to the rim met walking left from the centre
  CENTER_OUTER_EDGE = 5,        // circle fitted to the part's outer edge
};

// With `largest` 1 only the largest connected region counts (ERR_NOT_ENOUGH_DATA when there is
// none); methods 4 and 5 need it (else ERR_INVALID_PARAM). The radius is 0 except from methods 1,
// 4 and 5; a rim circle of radius below 1 gives radius 0 and ERR_CANT_CALC_INNER_RADIUS (method 4)
// or ERR_CANT_CALC_OUTER_RADIUS (method 5). Other methods set nothing and answer 0.
[[nodiscard]] int mt_find_center(const datamat* m, double* x, double* y, double* radius, int32_t method, int32_t largest);
// sizeInfo of the hole (the 4-connected points without value) at (x, y) within the window (null:
// the map's own). ERR_INVALID_PARAM for a map without storage, ERR_IMPROPER_WINDOW,
// ERR_POINT_OUT_OF_WINDOW, ERR_POINT_OFF_OF_PART when (x, y) lies outside the part even with its
// holes filled, ERR_CENTRIOD_ON_DATA when the map has a value there.
[[nodiscard]] int mt_hole_centroid_at(const datamat* m, const windowInfo* w, int32_t x, int32_t y, sizeInfo* out);
// sizeInfo of the map with its holes filled.
[[nodiscard]] int mt_filled_centroid(const datamat* m, sizeInfo* out);
// The circle of the part's outer edge: the rim of the area around the part. Centre and radius are
// -1.0 until found.
[[nodiscard]] int mt_edge_circle(const datamat* m, double* cx, double* cy, double* radius);
// sizeInfo of the points inside the mask that have no value in the map, over the bounding window of
// the mask's inside pixels within the map's window. ERR_INVALID_PARAM without storage,
// ERR_IMPROPER_WINDOW for disjoint windows.
[[nodiscard]] int mt_mask_hole_info(const datamat* m, const mask* mk, sizeInfo* out);
