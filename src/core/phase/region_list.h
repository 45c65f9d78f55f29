// The records that region finders and their users share: one region, a list of regions, and the
// parameters of the phase connection that finds them.
#pragma once
#include <cstdint>

#include "core/records.h"

// A region map (shortmat) holds a region id per point; this value stands for no region.
constexpr int16_t kNoRegion = -32768;

struct regionInfo {
  int32_t npoints;  // points of the region
  int32_t region;   // its id: the value the region map holds at its points
  uint16_t dist;    // box-centre distance from the reference region when ordered by distance
  int32_t value;    // the common data value, for regions of equal values; 0 otherwise
  int16_t xmin, ymin, xmax, ymax;  // inclusive bounding box, camera pixels in every stored list
};

// Owns its block of count records (from the allocation hooks), or null when empty.
struct regionList {
  int32_t count;
  regionInfo* items;
};

// Releases the block and leaves the list empty.
void region_list_empty(regionList* list);

struct connectParms {
  uint8_t algorithm;
  uint8_t type;
  uint8_t phase_res;  // 0 LO, 1 HI, 2 SUPER
  int32_t min_area_pixels;
  int32_t max_area_pixels;
  float pre_filter;
  int32_t discon_action;
  float discon_filter;
  float noise_thresh;
  int32_t error_correct;  // read by the application after the connection
  uint8_t order_by_size;
  const mask* ref_mask;
};
