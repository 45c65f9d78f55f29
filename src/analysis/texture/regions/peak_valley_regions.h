// Peak and valley regions of a height map: connected areas of points above (below) a level and
// within height and area limits, each described by its area, extreme, mean, mean slope, bounding
// box, fill of the box and, on request, its shape. Boxes and positions are columns and rows
// within the map's window.
#pragma once
#include <cstdint>

#include "analysis/texture/regions/peak_valley_region.h"
#include "core/records.h"

// Releases the list's items and leaves it empty.
void pv_region_list_free(pvRegionList* list);

// Finds the peak (peaks 1) or valley regions of src. The work map, which must have src's window,
// receives a copy of src and keeps the points of the regions found. Points below the level
// ceil(threshold / 2) are dropped (for valleys the data, the limits and the level, plus one, are
// negated first), then those below `lower` (kNoData: no limit) and above `upper`; the remaining
// points are connected and the regions of min_area .. max_area points (0: no limit) are kept, at
// most `capacity` of them. shapes asks for the four shape measures. ERR_ALL_BAD_DATA when nothing
// is left, ERR_TOO_MANY_PEAKS_OR_VALLEYS, ERR_INTERNAL_TB, ERR_NO_MEM and the errors of the
// record, copy, connection and shape functions. After a failure the list keeps its old items with
// count 0.
[[nodiscard]] int pv_find_regions(const datamat* src, int32_t threshold, int32_t upper, int32_t lower, int32_t min_area,
                    int32_t max_area, int32_t capacity, datamat* work, pvRegionList* list, uint8_t shapes,
                    uint8_t peaks);
int pv_find_peaks(const datamat* src, int32_t threshold, int32_t upper, int32_t lower, int32_t min_area,
                  int32_t max_area, int32_t capacity, datamat* work, pvRegionList* list, uint8_t shapes);
int pv_find_valleys(const datamat* src, int32_t threshold, int32_t upper, int32_t lower, int32_t min_area,
                    int32_t max_area, int32_t capacity, datamat* work, pvRegionList* list, uint8_t shapes);

// Stack entries pv_grow_region needs for a map of that many points: every point joining pushes at
// most three neighbours besides the one it came from, the seed four.
inline int64_t pv_grow_stack_size(int64_t points) { return 3 * points + 2; }

// Grows the 4-connected region of mask-1 points from the seed (depth first, neighbours pushed
// left, up, right, down), clearing their mask bytes, and describes it in out. Rows are the work
// map's and the mask's row tables over a window of height x width; the stack holds stack_size
// packed positions (pv_grow_stack_size of the window's points suffices). For valleys (peaks 0)
// the data are negated and the record gets the values back in their own sign. ERR_BAD_PARAM for
// a seed outside, without a value or not marked in the mask, and for a stack too small.
[[nodiscard]] int pv_grow_region(int32_t* const* rows, uint8_t* const* mask_rows, int height, int width, int col, int row,
                   pvRegionInfo* out, int32_t* stack, int64_t stack_size, uint8_t peaks);

// Mask byte 1 where the map's value is not kNoData, else 0, over the map's window, which must lie
// inside the mask's (ERR_IMPROPER_WINDOW).
[[nodiscard]] int mt_valid_to_mask(const datamat* m, mask* msk);

// Sorts ascending by height (key 0), mean (1), area (2), slope (4), rad_curv (5), x (6), y (7),
// min_ext (8), max_ext (9) or aspect (10), entries without a value first; direction 1 reverses
// the order afterwards. Other keys leave the list alone. Equal keys keep row order.
void pv_sort_regions(pvRegionList* list, int key, int32_t direction);
// The same for valleys, whose heights and means are negative: for keys 0 and 1 the order is
// reversed unless direction is 1, so that 1 puts the deepest first.
void pv_sort_valley_regions(pvRegionList* list, int key, int32_t direction);
