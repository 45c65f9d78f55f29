// The algebra of camera-pixel windows. Edges are computed in 32 bits and stored back as int16.
#pragma once
#include <cstdint>

#include "core/records.h"

// Relations answered by wn_compare.
enum : int {
  WN_DISJOINT = 1,
  WN_EQUAL = 2,
  WN_OVERLAP = 3,
  WN_A_IN_B = 4,
  WN_B_IN_A = 5,
};

int wn_compare(const windowInfo* a, const windowInfo* b);
int wn_intersect(const windowInfo* a, const windowInfo* b, windowInfo* out);
int wn_intersect_n(const windowInfo* const* wins, int n, windowInfo* out);
void wn_union(const windowInfo* a, const windowInfo* b, windowInfo* out);
int wn_union_n(const windowInfo* const* wins, int n, windowInfo* out);
void wn_center(const windowInfo* w, int16_t* x, int16_t* y);
void wn_center_d(const windowInfo* w, double* x, double* y);
// Corner pixels as (x, y) pairs: left-top, right-top, left-bottom, right-bottom.
void wn_corners(const windowInfo* w, int16_t out[8]);
// Edges relative to an origin; a negative origin coordinate stands for the window's centre.
void wn_offsets(const windowInfo* w, int16_t ox, int16_t oy, int16_t* left, int16_t* top,
                int16_t* right, int16_t* bottom);
int wn_expand_within(const windowInfo* outer, windowInfo* inner);
void wn_align4_x(windowInfo* w);
void wn_align4_y(windowInfo* w);
void wn_align8_x(windowInfo* w);
// The window widened to multiples of 4 on both axes.
windowInfo wn_aligned4(windowInfo w);

// The same place and size, field by field; two identical empty windows count as the same.
inline bool same_window(const windowInfo& a, const windowInfo& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
// True when a lies inside b (equal included).
inline bool wn_inside(const windowInfo* a, const windowInfo* b) {
  int r = wn_compare(a, b);
  return r == WN_A_IN_B || r == WN_EQUAL;
}
inline int32_t wn_area(const windowInfo& w) { return int32_t(w.width) * int32_t(w.height); }
inline int32_t wn_right(const windowInfo& w) { return int32_t(w.x) + w.width - 1; }
inline int32_t wn_bottom(const windowInfo& w) { return int32_t(w.y) + w.height - 1; }

// Maps a window between two frames whose sizes are whole multiples of each other in at least one
// direction (only the frames' sizes count). Both sizes multiples: each axis scales by its own
// ratio, the target no smaller than the source in both directions or no larger in both. Only one
// size a multiple: that axis's ratio scales both, and the window is centred along the other. The
// scales are +k when the target is k times larger, -k when k times smaller (set to 0 first; each
// output may be null). A window is mapped only when it and the out window are given. 242 without
// frames; 231 ("wn_map_window: cannot map windows") when neither size is a multiple, or when the
// target is smaller in one direction and larger in the other; 231 also for an empty frame or a
// mapped window that does not fit 16 bits. wn_map_window2 further maps a source frame larger in
// both directions by the smaller of the two ratios, centred vertically (the live image of a
// camera whose acquisition image has another shape).
int wn_map_window(const windowInfo* from, const windowInfo* window, const windowInfo* to,
                  windowInfo* out, int32_t* x_scale, int32_t* y_scale = nullptr);
int wn_map_window2(const windowInfo* from, const windowInfo* window, const windowInfo* to,
                   windowInfo* out, int32_t* x_scale, int32_t* y_scale = nullptr);
