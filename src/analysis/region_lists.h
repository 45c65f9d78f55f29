// Building, copying, labelling, picking and ordering region lists outside phase connection. The
// region finders themselves (cn_find_regions) live with the phase connection in core. None of
// these functions keeps process-wide state.
#pragma once
#include <cstdint>

#include "core/phase_connect/region_list.h"
#include "core/records.h"

// One record per id (0 .. 32767) present in the id map, in ascending id order, with its point
// count and box (camera pixels). A value that is no id is invalidated when `invalidate` is set,
// else ERR_INVALID_REGION_ID. ERR_NO_VALID_REGION_IDS when no id is present; ERR_INVALID_PARAM.
[[nodiscard]] int region_map_to_list(datamat* ids, regionList* list, uint8_t invalidate);
// The destination (its block released first) receives a copy of the source's records.
[[nodiscard]] int region_list_copy(const regionList* src, regionList* dst);
// Labels the 4-connected areas of equal value of the map under the window (null: the map's own),
// numbered from 0 in scan order of their first point; areas below the minimum area are cleared
// and their ids reused. The region map (given the map's window when it has no storage) is
// kNoRegion elsewhere in the window; each record carries the area's value.
[[nodiscard]] int mt_label_equal_regions(const datamat* m, const windowInfo* w, int32_t min_area, shortmat* region_map,
                           regionList* list);
// The largest region of the map (under the window, null: all) within the size limits (0: no
// limit): its box and centroid. ERR_NOT_ENOUGH_DATA when none qualifies.
[[nodiscard]] int fid_find_sized_region(const datamat* m, const windowInfo* w, int32_t max_width, int32_t max_height,
                          int32_t min_area, int32_t max_area, windowInfo* out_w, double* cx, double* cy);
// The same on a copy of the map with the fit of the type removed and only heights within
// [low, high] kept (a limit at or above the no-data value is open).
[[nodiscard]] int fid_find_clipped_region(const datamat* m, const windowInfo* w, int32_t fit_type, int32_t low, int32_t high,
                            int32_t max_width, int32_t max_height, int32_t min_area, int32_t max_area,
                            windowInfo* out_w, double* cx, double* cy);
// out = the map's value where the region map holds the id, else no data, over out's window.
[[nodiscard]] int mt_extract_region(const datamat* m, const shortmat* region_map, int16_t id, datamat* out);
// Orders the three or six corner-cube facets by their box centres: all rightmost first, then the
// first three by increasing and (of six) the last three by decreasing row; equal centres by
// increasing region id. ERR_INVALID_PARAM (order unchanged) for another count.
[[nodiscard]] int mt_sort_corner_cube_regions(regionList* list);
// The name the corner-cube map knows the same ordering by.
[[nodiscard]] inline int cn_order_cube_sectors(regionList* list) { return mt_sort_corner_cube_regions(list); }
