// Summits of a height map: single points standing above each of their four neighbours by more
// than a threshold, with their height, height above the neighbours' mean, slope and radius of
// curvature. Positions are columns and rows within the map's own window.
#pragma once
#include <cstdint>

#include "core/records.h"

struct summitInfo {
  int16_t x, y;
  int32_t height;
  int32_t mean_height;  // height - (sum of the four neighbours) / 4, truncated toward zero
  int32_t slope;        // round(sqrt(8 * sum of (neighbour - height)^2))
  float rad_curv;       // -2 s^2 / (discrete Laplacian); FLT_MAX when larger than that
};

// The summits one map keeps, with the means of their properties. Items come from the allocation
// hooks and belong to the list.
struct summitList {
  summitInfo* items;
  int32_t count;
  int32_t npoints;  // valid points of the map
  double avg_height, avg_mean_height, avg_slope, avg_rad_curv;
};

// Finds the summits of the map's window, scanning rows 1 .. H-2 and columns 1 .. W-2: a valid
// point at least min_height whose four neighbours are valid and lie more than `threshold` below
// it. Up to `capacity` records go into out. ERR_PARAM_OUT_OF_RANGE for a threshold below 1;
// ERR_TOO_MANY_SUMMITS (count = capacity) when a further summit is found, ERR_NO_MEM for the row
// flags. A window fewer than three rows or columns across has none.
[[nodiscard]] int mt_find_summits(const datamat* m, float spacing, int32_t threshold, int32_t min_height, int32_t capacity,
                    summitInfo* out, int32_t* count);

// Releases the list's items, then finds up to `capacity` summits, keeps the lowest
// trunc(count * keep) of them (in ascending height) and forms the means over those. A keep
// fraction of 0 leaves the list empty and answers 0; no summit at all is ERR_ALL_BAD_DATA.
// ERR_NO_MEM, ERR_PARAM_OUT_OF_RANGE for a negative capacity, and the errors of mt_find_summits.
[[nodiscard]] int mt_summits(const datamat* m, float spacing, int32_t threshold, int32_t min_height, int32_t capacity,
               float keep, summitList* list);

// Releases the list's items and leaves it empty.
void summit_list_free(summitList* list);

// Makes the whole map no data, then writes each summit's height (kind 0), mean_height (1) or
// slope (2) at its position; other kinds write nothing. Summits outside the window are skipped.
int mt_from_summits(datamat* m, const summitList* list, int kind);

// Sorts the list ascending by height (key 0), mean_height (1), slope (2), rad_curv (3), x (4) or
// y (5), entries without a value first; direction 1 reverses the order afterwards. Other keys
// leave the list alone. Equal keys keep their order.
void pv_sort_summits(summitList* list, int key, int32_t direction);
