// Bounding windows of the points that hold data: valid values of a map, inside pixels of a mask,
// matching points of a region map, pixels below 0xFFFF of an intensity frame. A window argument
// may be null for the record's own; a given one must lie inside the record's window.
#pragma once
#include <cstdint>

#include "core/records.h"

// Region matching of mt_find_region_window.
enum : int {
  MT_MATCH_EQUAL = 1,     // value == id
  MT_MATCH_ALL_BITS = 2,  // value has every bit of id set
  MT_MATCH_ANY_BIT = 3,   // value has at least one bit of id set
};

// out is zeroed first; ERR_ALL_BAD_DATA when no point is valid.
int mt_find_data_window(const datamat* m, const windowInfo* w, windowInfo* out);
// out is left unchanged on ERR_ALL_BAD_DATA.
int mt_find_mask_window(const mask* m, const windowInfo* w, windowInfo* out);
// A match type outside 1..3 is ERR_INVALID_PARAM, before out is touched; otherwise out is zeroed.
int mt_find_region_window(const shortmat* m, const windowInfo* w, int id, int match, windowInfo* out);
// One frame of the set; a frame index outside the set is ERR_PARAM_OUT_OF_RANGE. out is zeroed.
int mt_find_ac_window(const acmat* m, const windowInfo* w, int frame, windowInfo* out);

// Centre (as wn_center_d) of the bounding window of the map's valid values. Errors of the search
// come back unchanged, with x and y untouched.
int mt_data_center(const datamat* m, double* x, double* y);
