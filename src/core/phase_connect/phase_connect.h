// Phase connection: turning a wrapped phase map (one fringe = a fixed number of counts) into a
// connected one, region by region, and the labelling of the connected regions of valid points
// that the region finders use. Region ids are 16-bit, so one connection tells at most 32,768
// regions apart; a map with more gives ERR_TOO_MANY_REGIONS. A region's growth keeps its pending
// points on a stack sized to the window, so no pattern of invalid points overflows it.
#pragma once
#include <cstdint>

#include "core/phase_connect/region_list.h"
#include "core/records.h"

// Connects the wrapped phase of data under out's window (inside or equal to data's, else
// ERR_IMPROPER_WINDOW) into out: regions are grown from seeds in scan order, each point brought
// within half a fringe of the neighbour it was reached from; regions outside the area limits are
// dropped. Noise filtering (pre_filter once, and rising thresholds when discon_action is 1 and
// discontinuities remain) cleans data in place. discon_action 0 deletes discontinuous regions
// (ERR_DELETED_DISCONTINUOUS_REGIONS), 1 retries and ends with ERR_EXITED_WITH_DISCONTINUITY when
// every threshold leaves one, 2 ignores them. Regions are ordered and, unless type is 3, brought
// to the first region's fringe order. The list (when given; emptied first) receives the regions
// in camera pixels, the region map (when given, else a temporary) their ids. discon_filter is
// written back: the last retry threshold, or 0. Errors: ERR_PARAM_OUT_OF_RANGE (discon_filter
// outside 0..100), ERR_BAD_PARAM (pre_filter above 100), ERR_TIDEBASE_ABORTED, the region limits,
// ERR_NO_UNIQUE_SOLUTION, ERR_NO_MEM. A nonzero `algorithm` hands the call to the noise-tolerant
// connection, cn_fconnect_noise.
[[nodiscard]] int cn_fconn(datamat* data, datamat* out, connectParms* parms, regionList* list, shortmat* region_map);
// cn_fconn with retries from 60 % on, every region connected, then the whole output moved so that
// its value at its centroid equals the data's at the data's centroid (or, where either lacks a
// value there, at the nearest point where both have one; ERR_FPD_CONNECT_NEAREST_CNTR_NOT_FOUND
// when there is none).
[[nodiscard]] int cn_fconn_keep_center(datamat* data, datamat* out, uint8_t phase_res);
// The post phase connection of a segmented area: a's phase connected again into b (b's window
// equal to a's or inside it, else ERR_IMPROPER_WINDOW; regions of 1 to 10,000,000 points, retries
// on discontinuities from 60 %, no reference mask) and b moved by the constant that makes it agree
// with a at their centroids, or at the nearest point where both have a value
// (ERR_FPD_CONNECT_NEAREST_CNTR_NOT_FOUND without one): the connection that keeps the centre.
[[nodiscard]] inline int cn_post_connect_align(datamat* a, datamat* b, uint8_t phase_res) {
  return cn_fconn_keep_center(a, b, phase_res);
}

// Labels the 4-connected regions of valid points of src under dst's window (inside or equal to
// src's, else ERR_IMPROPER_WINDOW), seeded in scan order and numbered from 0, and copies their
// values into dst unchanged; other points of dst are no data. Regions outside [min_area_pixels,
// max_area_pixels] are dropped and their ids reused; growth stops once one region covers the
// window. The kept regions are ordered (reference mask, size, distance as the parameters ask) and
// stored in the list (when given; emptied first) in camera pixels. The region map may be null (a
// temporary is used); one without storage, or of another window, is given dst's window.
// ERR_TIDEBASE_ABORTED, ERR_TOO_MANY_REGIONS, ERR_NO_MEM.
int ac_connect_phase(const datamat* src, datamat* dst, const connectParms* parms, regionList* list,
                     shortmat* region_map);
// The same with the region ids counted from first_id (0 .. 32767; ERR_INVALID_PARAM otherwise),
// so that several labellings can share one region map. The ids stay 16-bit: ERR_TOO_MANY_REGIONS
// once one would pass 32767.
[[nodiscard]] int cn_label_regions(const datamat* src, datamat* dst, const connectParms* parms, regionList* list,
                     shortmat* region_map, int16_t first_id);
// The connected regions of the valid points of the map (which is not changed), of at least min_area
// points, into the list and (when given) the region map; ordered largest first with order_by_size
// 1, else largest first and the rest by distance from it.
[[nodiscard]] int cn_find_regions(const datamat* m, uint8_t order_by_size, int32_t min_area, regionList* list,
                    shortmat* region_map);
int cn_find_regions_min7(const datamat* m, uint8_t order_by_size, regionList* list, shortmat* region_map);
