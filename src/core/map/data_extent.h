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
int mt_data_extent(const datamat* m, const windowInfo* w, dataExtent* out);
int mt_mask_extent(const mask* m, const windowInfo* w, dataExtent* out);

// A null window is the record's own. out is zeroed first; ERR_ALL_BAD_DATA when no row holds data.
int mt_size_info(const datamat* m, const windowInfo* w, sizeInfo* out);
int mt_mask_size_info(const mask* m, const windowInfo* w, sizeInfo* out);
int mt_region_size_info(const shortmat* m, const windowInfo* w, int id, sizeInfo* out);
