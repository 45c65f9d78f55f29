/*
 * Runs the ordinary phase connection and the plain labelling of connected regions, both on the
 * same flood fill. Each checks its windows, prepares a region map of the output's window and a
 * region table, floods, orders the regions and stores them in the list with the window's offset.
 * The phase connection also repeats the flood with stronger noise removal while discontinuities
 * remain, and joins the regions unless type is 3. The working buffers belong to a record that
 * frees them on every return.
 */
#include "core/phase_connect/phase_connect.h"

#include <cmath>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/map/data_extent.h"
#include "core/map/matrix_arith.h"
#include "core/phase_connect/noise_connect.h"
#include "core/phase_connect/phase_connect_kernels.h"
#include "core/record_alloc.h"
#include "core/row_access.h"
#include "core/window.h"

// The list itself must not be null. Clearing the pointer after the free makes a second call
// harmless and leaves the list ready to be filled again.
void region_list_empty(regionList* list) {
  if (list->items) dm_free(list->items);
  list->items = nullptr;
  list->count = 0;
}

namespace {

// The caller's region map, or the temporary, made to cover the window.
int prepare_region_map(shortmat* given, shortmat* temp, const windowInfo& w, shortmat** out) {
  // Must run before grid_of, which takes the map's storage pointer and assumes rows of the
  // window's width. The temporary has no storage yet and so takes the allocating branch.
  shortmat* ids = given ? given : temp;
  *out = ids;
  if (!ids->matrix) {
    ids->window = w;
    return dm_alloc_short(ids);
  }
  if (wn_compare(&ids->window, &w) != WN_EQUAL) return dm_resize_short(ids, &w, 0);
  return 0;
}

// The working records of one connection.
struct Work {
  // Used only when the caller passes no region map. The destructor releases this one and the
  // region table, but not a map given by the caller.
  shortmat temp_ids;
  regionInfo* regions = nullptr;
  Work() { dm_init_short(&temp_ids); }
  ~Work() {
    dm_free_short(&temp_ids);
    if (regions) dm_free(regions);
  }
  int alloc_regions() {
    regions = static_cast<regionInfo*>(dm_alloc(sizeof(regionInfo) * kRegionArraySize));
    return regions ? 0 : ERR_NO_MEM;
  }
};

cnGrid grid_of(const datamat* data, datamat* out, shortmat* ids) {
  const windowInfo& w = out->window;
  // The source keeps its own row stride because the window may be a part of it; output and ids are
  // addressed with the window's width. These are bare pointers, so the three maps must outlive the
  // grid and not be reallocated while it is used.
  return {mt_data_elem(data, w.x, w.y), data->window.width, out->matrix, ids->matrix, w.width, w.height};
}

// Points that a failed growth left unreached hold no data.
void clear_unvisited(datamat* out) {
  const int64_t n = int64_t(out->window.width) * out->window.height;
  for (int64_t i = 0; i < n; ++i)
    if (out->matrix[i] == kUnvisited) out->matrix[i] = kNoData;
}

bool aborted() { return tb_check_abort(nullptr) != 0; }

}  // namespace

int ac_connect_phase(const datamat* src, datamat* dst, const connectParms* p, regionList* list,
                     shortmat* region_map) {
  return cn_label_regions(src, dst, p, list, region_map, 0);
}

// Labels the regions without unwrapping them, numbering from first_id, which must not be negative.
// The list is emptied once the arguments pass the null checks, so the later failures and an empty
// window leave it empty.
int cn_label_regions(const datamat* src, datamat* dst, const connectParms* p, regionList* list, shortmat* region_map,
                     int16_t first_id) {
  if (!src || !dst || !p || !src->matrix || !dst->matrix || first_id < 0) return ERR_INVALID_PARAM;
  if (list) region_list_empty(list);
  const windowInfo w = dst->window;
  if (!wn_inside(&w, &src->window)) return ERR_IMPROPER_WINDOW;
  if (aborted()) return ERR_TIDEBASE_ABORTED;
  if (w.width <= 0 || w.height <= 0) return 0;
  Work k;
  shortmat* ids;
  if (int err = prepare_region_map(region_map, &k.temp_ids, w, &ids)) return err;
  if (int err = k.alloc_regions()) return err;
  const cnGrid g = grid_of(src, dst, ids);
  int32_t n = 0;
  int err = cn_flood_regions(g, cn_counts_per_fringe(p->phase_res), false, k.regions, &n, p->min_area_pixels,
                             p->max_area_pixels, first_id);
  if (err) {
    clear_unvisited(dst);
    return err;
  }
  cn_order_regions(ids, n, k.regions, p);
  return cn_store_regions(list, n, k.regions, w.x, w.y);
}

int cn_find_regions(const datamat* m, uint8_t order_by_size, int32_t min_area, regionList* list,
                    shortmat* region_map) {
  if (!m || !m->matrix) return ERR_INVALID_PARAM;
  if (list) region_list_empty(list);
  // The output of the connection is not wanted, only its regions, so it goes to a temporary and m
  // stays unchanged.
  datamat temp;
  dm_init_data(&temp);
  temp.window = m->window;
  if (int err = dm_alloc_data(&temp)) return err;
  connectParms p{};
  p.algorithm = 0;
  p.type = 3;
  p.phase_res = 1;
  p.min_area_pixels = min_area;
  // The largest 32-bit count, so no region is dropped for being too large.
  p.max_area_pixels = 2147483647;
  p.pre_filter = 0;
  p.discon_action = 2;
  p.discon_filter = 0;
  p.noise_thresh = 0;
  p.spider = 0;
  p.order_by_size = order_by_size;
  p.ref_mask = nullptr;
  int err = ac_connect_phase(m, &temp, &p, list, region_map);
  dm_free_data(&temp);
  return err;
}

int cn_find_regions_min7(const datamat* m, uint8_t order_by_size, regionList* list, shortmat* region_map) {
  return cn_find_regions(m, order_by_size, 7, list, region_map);
}

namespace {

int fconn(datamat* data, datamat* out, connectParms* p, regionList* list, shortmat* region_map, float* t) {
  if (!data || !out || !p || !data->matrix || !out->matrix) return ERR_INVALID_PARAM;
  const windowInfo w = out->window;
  if (!wn_inside(&w, &data->window)) return ERR_IMPROPER_WINDOW;
  // Written as a negated range test so that NaN, which fails both comparisons, is refused as well.
  if (!(p->discon_filter >= 0.0f && p->discon_filter <= 100.0f)) return ERR_PARAM_OUT_OF_RANGE;
  const int32_t F = cn_counts_per_fringe(p->phase_res);
  Work k;
  shortmat* ids;
  if (int err = prepare_region_map(region_map, &k.temp_ids, w, &ids)) return err;
  if (p->pre_filter > 0)
    if (int err = cn_remove_noise(data, out, p->pre_filter, p->phase_res)) return err;
  if (int err = k.alloc_regions()) return err;
  const cnGrid g = grid_of(data, out, ids);
  int32_t n = 0;
  int r = 0;
  for (;;) {
    if (aborted()) return ERR_TIDEBASE_ABORTED;
    n = 0;
    // *t starts at -1 and the filter limit is at least 0, so the first pass floods without this
    // noise removal; it comes in on a repeat, once the threshold has reached the limit.
    if (p->discon_action == 1 && *t >= p->discon_filter)
      if (int err = cn_remove_noise(data, out, *t, p->phase_res)) return err;
    if (aborted()) return ERR_TIDEBASE_ABORTED;
    if (int err = cn_flood_regions(g, F, true, k.regions, &n, p->min_area_pixels, p->max_area_pixels, 0)) {
      clear_unvisited(out);
      return err;
    }
    // Action 2 accepts the regions unchecked. Otherwise only ERR_EXITED_WITH_DISCONTINUITY leads
    // to another pass, and that only with action 1; any other result leaves the loop and is
    // returned unless joining the regions replaces it.
    r = p->discon_action == 2 ? 0 : cn_check_discontinuities(out, ids, k.regions, p->discon_action, p->phase_res, &n);
    if (r != ERR_EXITED_WITH_DISCONTINUITY) break;
    if (p->discon_action == 1 && cn_next_noise_threshold(t, &p->discon_filter)) continue;
    // Every threshold tried: the regions are given as they are, not connected to each other.
    (void)cn_store_regions(list, n, k.regions, w.x, w.y);  // an unallocated list stays empty
    return r;
  }
  if (n > 1) {
    cn_order_regions(ids, n, k.regions, p);
    if (p->type != 3) r = cn_connect_regions(out, ids, n, k.regions, p);
  }
  // A list that cannot be allocated stays empty; the connected map is still good.
  (void)cn_store_regions(list, n, k.regions, w.x, w.y);
  return r;
}

}  // namespace

// With algorithm 0, discon_filter is both input and output: it goes in as the limit and comes back
// as the threshold last reached, or 0 if none was, even after a failure. A caller that reuses its
// parameters must set it again before the next call. The noise-tolerant path leaves it alone.
int cn_fconn(datamat* data, datamat* out, connectParms* p, regionList* list, shortmat* region_map) {
  if (p && p->algorithm) return cn_fconnect_noise(data, out, p, list, region_map);
  if (list) region_list_empty(list);
  float t = -1;
  const int err = fconn(data, out, p, list, region_map, &t);
  if (p) p->discon_filter = t >= 0 ? t : 0;
  if (err) tb_printf("cn_fconn: %s\n", tb_err_name(err));
  return err;
}

// Connects the map, then shifts the whole output by one constant so that its value at the centre
// matches the input's. The constant is the plain difference, not rounded to whole fringes.
int cn_fconn_keep_center(datamat* data, datamat* out, uint8_t phase_res) {
  if (!data || !out || !data->matrix || !out->matrix) return ERR_INVALID_PARAM;
  if (!wn_inside(&out->window, &data->window)) return ERR_IMPROPER_WINDOW;
  sizeInfo before, after;
  if (int err = mt_size_info(data, nullptr, &before)) return err;
  connectParms p{};
  p.algorithm = 0;
  p.type = 0;
  p.phase_res = phase_res;
  p.min_area_pixels = 1;
  p.max_area_pixels = 10000000;
  p.pre_filter = 0;
  p.discon_action = 1;
  p.discon_filter = 60.0f;
  p.noise_thresh = 0;
  p.order_by_size = 1;
  p.ref_mask = nullptr;
  if (int err = cn_fconn(data, out, &p, nullptr, nullptr)) return err;
  if (int err = mt_size_info(out, nullptr, &after)) return err;
  const windowInfo& ow = out->window;
  // The value at a camera position, or no data outside the map.
  auto at = [](const datamat* m, int64_t x, int64_t y) {
    const windowInfo& mw = m->window;
    if (x < mw.x || y < mw.y || x >= mw.x + mw.width || y >= mw.y + mw.height) return kNoData;
    return m->matrix[(y - mw.y) * mw.width + (x - mw.x)];
  };
  // The input's centroid was measured before the connection, the output's after it, and the two
  // can differ when points were dropped. Both are cut to whole camera pixels.
  const int64_t cx = int64_t(before.centroid_x), cy = int64_t(before.centroid_y);
  const int64_t ocx = int64_t(after.centroid_x), ocy = int64_t(after.centroid_y);
  const int32_t a = at(data, cx, cy), b = at(out, ocx, ocy);
  // Each map is read at its own centroid: 500 in the input and 4596 in the output shift the output
  // by -4096. A centroid can fall in a hole, in which case the search below takes over.
  if (a < kNoDataMin && b < kNoDataMin) return a != b ? mt_add_const(out, a - b) : 0;
  // The nearest point to the output's centroid where both maps have a value.
  int64_t best = -1, bx = 0, by = 0;
  // Compares squared distances, which order points as the distances do. On a tie the first in row
  // order stays, and here both values come from the same camera position.
  for (int64_t y = ow.y; y < ow.y + ow.height; ++y)
    for (int64_t x = ow.x; x < ow.x + ow.width; ++x) {
      if (at(out, x, y) >= kNoDataMin || at(data, x, y) >= kNoDataMin) continue;
      const int64_t d2 = (x - ocx) * (x - ocx) + (y - ocy) * (y - ocy);
      if (best < 0 || d2 < best) best = d2, bx = x, by = y;
    }
  if (best < 0) return ERR_FPD_CONNECT_NEAREST_CNTR_NOT_FOUND;
  return mt_add_const(out, at(data, bx, by) - at(out, bx, by));
}
