// Where the data of a map, mask or region map lies and how it is spread: the extent (bounding box
// and counts of rows, columns and points holding data) and size statistics (row and column span
// widths and heights, centroids). A point holds data when a map value is valid, when a mask pixel
// is inside, or when a region-map value equals the region id.
#pragma once
#include <cstdint>

#include "core/records.h"

struct dataExtent {
  int16_t x, y;           // top-left corner of the bounding window of the points holding data
  int16_t width, height;  // size of that window
  int16_t n_columns;      // columns of the examined window holding at least one such point
  int16_t n_rows;         // rows of the examined window holding at least one such point
  int32_t n_points;       // points holding data
};

// A row's span runs from its first to its last point holding data, gaps included; columns alike.
// Coordinates are absolute pixel positions.
struct sizeInfo {
  double avg_width;  // over the rows holding data
  int32_t min_width, max_width;
  double avg_height;  // over the columns holding data
  int32_t min_height, max_height;
  double centroid_x, centroid_y;
  // Weighted by value - smallest value + 1; maps only, 0 for masks and region maps.
  double weighted_centroid_x, weighted_centroid_y;
};

// The window is required (null is ERR_BAD_PARAM) and must lie inside the record's. out is zeroed
// first; ERR_ALL_BAD_DATA when nothing in the window holds data.
[[nodiscard]] int mt_data_extent(const datamat* m, const windowInfo* w, dataExtent* out);
[[nodiscard]] int mt_mask_extent(const mask* m, const windowInfo* w, dataExtent* out);

// A null window is the record's own. out is zeroed first; ERR_ALL_BAD_DATA when no row holds data.
[[nodiscard]] int mt_size_info(const datamat* m, const windowInfo* w, sizeInfo* out);
[[nodiscard]] int mt_mask_size_info(const mask* m, const windowInfo* w, sizeInfo* out);
[[nodiscard]] int mt_region_size_info(const shortmat* m, const windowInfo* w, int id, sizeInfo* out);

// The largest squared distance, in pixels, from the window's integer centre (wn_center) to a valid
// point of the window (null: the map's own; a given one must lie inside it, else
// ERR_IMPROPER_WINDOW). ERR_ALL_BAD_DATA when that distance is 0: no valid point, or only the
// centre. A row is skipped once no point of it can beat the best found.
[[nodiscard]] int mt_max_valid_radius2(const datamat* m, const windowInfo* w, int32_t* radius2);
