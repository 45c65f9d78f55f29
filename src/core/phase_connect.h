// Finding the connected regions of the valid points of a map.
//
// Stand-in: ac_connect_phase here labels the regions and copies their values unchanged; it does not
// unwrap phase, filter noise or bring regions to a common fringe order. It lives in the core library
// because the core's hole filling and region re-connection call it; the phase connection of the
// acquisition subsystem takes its place.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "core/region_list.h"

// Most regions one connection keeps. Region ids are 16-bit, so the limit is that of the region map.
constexpr int32_t kMaxRegions = 32768;

// Grows 4-connected regions from the valid points of src under dst's window (which must lie inside
// src's, else ERR_IMPROPER_WINDOW), seeded in scan order and numbered from 0 in the region map; each
// region's values are written into dst, every other point of dst is no data. A region with fewer
// points than min_area_pixels or more than max_area_pixels is dropped again and its id reused.
// Growth stops once one region covers the whole window. The kept regions are ordered (those touching
// the reference mask first; by size, largest first, when order_by_size is 1, else by distance from
// the first) and stored in the list (when given; emptied first) with boxes in camera pixels. The
// region map may be null (a temporary is used); one without storage, or of another window, is given
// dst's window. ERR_TIDEBASE_ABORTED when the abort hook reports an abort, ERR_TOO_MANY_REGIONS past
// kMaxRegions regions, ERR_NO_MEM.
int ac_connect_phase(const datamat* src, datamat* dst, const connectParms* parms, regionList* list,
                     shortmat* region_map);
// The connected regions of the valid points of the map (which is not changed), of at least min_area
// points, into the list and (when given) the region map; ordered largest first with order_by_size
// 1, else largest first and the rest by distance from it.
int cn_find_regions(const datamat* m, uint8_t order_by_size, int32_t min_area, regionList* list,
                    shortmat* region_map);
