// Operations that combine a map with a region map (a shortmat of region ids), a region list or a
// per-column edge. Operations on several records work on the intersection of their windows
// (ERR_WINDOWS_DISJOINT when there is none).
#pragma once
#include <cstdint>

#include "core/phase_connect/region_list.h"
#include "core/records.h"

// Match rules for a region id against a region-map value (taken as a signed 16-bit number):
// 1 equal, 2 every bit of the id set in the value, 3 a bit in common. Others: ERR_INVALID_PARAM.

// dst = src where the map matches the id, over (w, null: src's window) ∩ map ∩ dst; w must lie
// inside src (ERR_IMPROPER_WINDOW). Other points of dst are unchanged.
[[nodiscard]] int mt_copy_region_data(const datamat* src, const windowInfo* w, const shortmat* map, int16_t id, int match,
                        datamat* dst);
// The same for a list of ids: a point is copied when any of them matches.
[[nodiscard]] int mt_copy_regions_data(const datamat* src, const shortmat* map, const int16_t* ids, int n, int match,
                         datamat* dst);
// The no-data value where the map matches.
[[nodiscard]] int mt_invalidate_region(datamat* d, const shortmat* map, int32_t id, int match);
// value added (32-bit, wrapping) to the valid points where the map matches.
[[nodiscard]] int mt_add_to_region(datamat* d, const shortmat* map, int32_t id, int match, int32_t value);
// The id written into the map where the data (over w, null: the data's window) are valid.
[[nodiscard]] int mt_mark_data_in_region_map(const datamat* d, const windowInfo* w, shortmat* map, int16_t id);
// Where map a holds the id: mode 1 writes value into map b, mode 4 ORs it in.
[[nodiscard]] int mt_relabel_region(const shortmat* a, int16_t id, shortmat* b, int16_t value, int mode);
// The slider analyses' name for it: the code put where the id map holds the id.
[[nodiscard]] inline int mt_put_region_code(const shortmat* ids, int16_t id, shortmat* regions, int16_t code, int mode) {
  return mt_relabel_region(ids, id, regions, code, mode);
}
// Map points holding the id inside the region's box and the window.
[[nodiscard]] int mt_count_region_in_window(const windowInfo* w, const regionInfo* r, int16_t id, const shortmat* map,
                              int32_t* count);
// For each listed region in order: its slot in ids (when given) becomes -32768, then the region is
// chosen when its box lies in the window, or when at least percent % of its points lie in the
// window; a chosen region is invalidated in the data when `invalidate` is set and its id goes into
// its slot. The first error ends the call.
[[nodiscard]] int mt_select_regions_in_window(datamat* d, const windowInfo* w, const regionList* list, const shortmat* map,
                                double percent, uint8_t invalidate, int16_t* ids);
[[nodiscard]] int mt_invalidate_listed_regions(datamat* d, const windowInfo* w, const regionList* list, const shortmat* map,
                                 double percent);
// Invalidates the regions that straddle the window's border with an overlap of at most percent %
// of their points (and, when a second window is given, that have a point in it).
[[nodiscard]] int mt_invalidate_edge_regions(datamat* d, const windowInfo* w, const windowInfo* w2, const regionList* list,
                               const shortmat* map, double percent);
// Id of the first listed region whose box holds (x, y) and whose id the map holds there; -1 when
// none. ERR_INVALID_PARAM without list or map, ERR_PARAM_OUT_OF_RANGE for an empty list.
[[nodiscard]] int mt_region_id_at(int32_t x, int32_t y, const regionList* list, const shortmat* map, int32_t* id);
// edge[j] is the row (from the window's first row) where the edge crosses column j. Side 1
// invalidates the part before the edge (rows above it), any other side the part after it; with
// `inclusive` the edge row goes too.
void mt_invalidate_by_edge(datamat* d, const int32_t* edge, uint8_t side, uint8_t inclusive);
void mt_invalidate_past_edge(datamat* d, const int32_t* edge, uint8_t side);

// Runs the phase connection again on the map in place (on the window's part when a window other
// than the map's is given, which must lie inside it). List and region map are both given or both
// null (else ERR_INVALID_PARAM). A maximum area of 0 means no limit.
[[nodiscard]] int cn_reconnect_regions(datamat* m, const windowInfo* w, int32_t min_area, int32_t max_area, regionList* list,
                         shortmat* map);
[[nodiscard]] int cn_reconnect(datamat* m, const windowInfo* w, int32_t min_area);
[[nodiscard]] int cn_reconnect_window(datamat* m, const windowInfo* w, int32_t min_area, int32_t max_area);
