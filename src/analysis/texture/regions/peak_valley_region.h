// The peak and valley region records of the areal texture analysis: one region with its measures,
// and the list of the regions of one map with their means.
#pragma once
#include <cstdint>

struct pvRegionInfo {
  uint32_t area;                   // points
  int32_t ninterior;               // points with four valid neighbours, off the window edge
  float fill;                      // area / box area, per cent
  int16_t xmin, ymin, xmax, ymax;  // bounding box, columns and rows within the window
  int16_t x, y;                    // position of the extreme
  int32_t height;                  // the extreme value
  int32_t mean;                    // mean value, truncated toward zero
  int32_t slope;                   // mean slope of the interior points, no data when none
  float rad_curv;                  // FLT_MAX: no value
  // Shape, FLT_MAX when not asked for.
  float max_ext;  // length: distance of the two boundary points farthest apart
  float min_ext;  // width across the length
  float aspect;   // max_ext / min_ext
  float angle;    // orientation of the length, degrees, -90 .. 90
};

struct pvRegionList {
  pvRegionInfo* items;  // from the allocation hooks
  uint32_t count;
  uint32_t npoints;  // valid points left after the height limits
  double avg_area, avg_height, avg_slope, avg_rad_curv, avg_mean, avg_fill;
  int16_t avg_box_width, avg_box_height;
};
