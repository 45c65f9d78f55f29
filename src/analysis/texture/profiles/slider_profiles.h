// The magnetic-head slider analyses on two-rail slider maps: the ski jump at the trailing end of
// a rail, and the core and glass recession across both rails; with the straight profile and the
// tilted-box mask they share.
#pragma once
#include <cstdint>

#include "core/records.h"

// Private results of the slider analyses, beside the error numbers; the cells turn them into
// their messages.
enum : int {
  SLIDER_BAD_CONTROL = 1094,       // ski jump: a control value out of order or beyond the map
  SLIDER_BAD_END_OFFSET = 1095,
  SLIDER_NO_SEGMENTS = 1096,       // the profile's rail segments cannot be found
  SLIDER_BAD_CORE_LOCATION = 1097,
  SLIDER_BAD_CORE_TOLERANCE = 1098,
  SLIDER_NO_RAILS = 1099,
};

struct skiJumpParms {
  int32_t rail;          // 0 left, 1 right
  float edge_fraction;   // the share of a rail's width trimmed, half on each side
  int32_t end_offset;    // rows from the rail start to the profile start
  int32_t a1, a2;        // far and near end of the reference band, rows after the profile start
  int32_t b;             // profile points searched for the ski jump
  int32_t reference;     // 0 plane, 1 sphere, 2 cylinder
  double angle;          // slider angle, radians
};

struct skiJumpResult {
  int32_t end_offset_error;
  int32_t ski_jump1, ski_jump2;
};

struct coreGlassParms {
  int32_t core_rail;  // 0 left, 1 right
  float edge_fraction;
  int32_t end_offset;
  int32_t core_nominal;    // pixels from the rail's outer end
  int32_t core_tolerance;  // pixels
  double angle;            // rows per column of the profile
};

struct coreGlassResult {
  int32_t end_offset_error;
  int32_t core_recession, core_location, core_index;
  int32_t glass_recession, glass_location, glass_index;
};

// Bresenham's line from (x0, y0) up to, not including, (x1, y1) (window-relative): each point
// gets its column, row and map value. Along a mostly horizontal line a column or row past the
// map's last is moved onto it; any other position outside the map reads as no data. At most the
// profile's capacity of points is written; the count is set to the points written.
void mt_bresenham_slice(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const datamat* m, slice* profile);
// In the half of the map holding column a, everything outside the box of columns a..b and rows
// c..d-1 tilted by slope s (rows per column) about its centre becomes no data.
void mt_keep_rotated_box(datamat* m, int32_t a, int32_t b, int32_t c, int32_t d, double s);
// 0, an error number of the steps, or SLIDER_BAD_CONTROL, SLIDER_BAD_END_OFFSET, SLIDER_NO_RAILS.
[[nodiscard]] int mt_ski_jump(const datamat* m, const skiJumpParms* p, slice* profile1, slice* profile2,
                              skiJumpResult* result);

// 0, an error number, or one of the private codes.
[[nodiscard]] int mt_core_glass_recession(const datamat* m, slice* profile, const coreGlassParms* p,
                                          coreGlassResult* result);
[[nodiscard]] int sm_glass_recession(slice* profile, const coreGlassParms* p, coreGlassResult* result);
[[nodiscard]] int sm_core_recession(const slice* profile, const coreGlassParms* p, coreGlassResult* result);
