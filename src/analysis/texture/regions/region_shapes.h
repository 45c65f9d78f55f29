// Shape measures of labelled regions: length (the farthest pair of boundary points), width across
// that length, aspect ratio and orientation. The point-set functions work on any array of 16-bit
// points.
#pragma once
#include <cstdint>

#include "core/phase_connect/region_list.h"
#include "core/records.h"

struct pvRegionList;

struct pt16s {
  int16_t x, y;
};

// For each region of the list, in order, the shape fields of the record whose box is the region's
// box relative to the region map's window. ERR_BAD_PARAM for missing arguments or lists of
// different lengths; ERR_INTERNAL_TB for a region whose box is empty, lies outside the region map
// or matches no record; ERR_NO_MEM; ERR_TIDEBASE_ABORTED when the abort hook answers (the records
// measured so far keep their values).
[[nodiscard]] int pv_region_shapes(const shortmat* regions, const regionList* list, pvRegionList* records);
// The points of the box (width x height, rows given as a table) holding the id that lie on the box
// edge or next to a point of no region, in scan order as {column, row}. At most `capacity` points
// are written; ERR_BAD_PARAM for missing arguments or a region with more boundary points than that.
[[nodiscard]] int pv_region_boundary(int32_t width, int32_t height, int16_t* const* rows, int16_t id, pt16s* out,
                       int32_t capacity, int32_t* count);
// Indices i < j of the first pair of points farthest apart. ERR_BAD_PARAM for fewer than two
// points; ERR_TIDEBASE_ABORTED.
[[nodiscard]] int u_point_diameter(const pt16s* pts, int32_t n, int32_t* i, int32_t* j);
// The extent of the points across the direction from point i to point j: the indices of the
// largest and the smallest projection and their difference. ERR_BAD_PARAM for fewer than two
// points, ERR_CANT_CALCULATE when every projection is 0.
[[nodiscard]] int u_point_width(const pt16s* pts, int32_t n, int32_t i, int32_t j, int32_t* kmax, int32_t* kmin, double* width);
