/*
 * Builds, copies, searches and orders lists of labelled regions, whose records hold an id, a point
 * count and a box with inclusive bounds. Regions come from a map that already holds ids, from
 * flood filling points of equal value, or from the region finder that the size search calls. The
 * clipped search removes a fit from a copy of the map and hands that copy to the size search.
 * Functions that fill a list empty it before the work starts, so a later failure leaves no stale
 * records.
 */
#include "analysis/region_lists.h"

#include <algorithm>
#include <cstring>

#include "core/errors.h"
#include "core/fit/surface_remove.h"
#include "core/hooks.h"
#include "core/map/data_extent.h"
#include "core/map/matrix_clip.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_fill.h"
#include "core/phase_connect/phase_connect.h"
#include "core/phase_connect/phase_connect_kernels.h"
#include "core/record_alloc.h"
#include "core/numeric/flood_fill_span.h"
#include "core/row_access.h"
#include "core/window.h"

namespace {

constexpr int32_t kIds = 32768;

// Region records of one call, by id; released with the call.
struct RecordTable {
  // Null until the array is allocated. The destructor walks kIds entries, so the array must have
  // that length; it also runs on the early returns, which therefore need no clean-up.
  regionInfo** slots = nullptr;
  ~RecordTable() {
    if (!slots) return;
    for (int32_t i = 0; i < kIds; ++i)
      if (slots[i]) dm_free(slots[i]);
    dm_free(slots);
  }
};

}  // namespace

int region_map_to_list(datamat* m, regionList* list, uint8_t invalidate) {
  if (!m || !list) return ERR_INVALID_PARAM;
  region_list_empty(list);
  if (!m->matrix && m->window.width > 0 && m->window.height > 0) return ERR_INVALID_PARAM;
  RecordTable t;
  t.slots = static_cast<regionInfo**>(dm_calloc(kIds, sizeof(regionInfo*)));
  if (!t.slots) return ERR_NO_MEM;
  const windowInfo& w = m->window;
  int32_t present = 0;
  for (int32_t r = 0; r < w.height; ++r) {
    int32_t* row = m->matrix + int64_t(r) * w.width;
    const int16_t y = int16_t(w.y + r);
    for (int32_t c = 0; c < w.width; ++c) {
      const int32_t id = row[c];
      // Without invalidate, the first value that is not an id ends the call with an empty list;
      // with it, the caller's map itself is changed.
      if (id < 0 || id >= kIds) {
        if (!invalidate) return ERR_INVALID_REGION_ID;
        row[c] = kNoData;
        continue;
      }
      const int16_t x = int16_t(w.x + c);
      regionInfo*& rec = t.slots[id];
      if (!rec) {
        rec = static_cast<regionInfo*>(dm_calloc(1, sizeof(regionInfo)));
        if (!rec) return ERR_NO_MEM;
        rec->npoints = 1;
        rec->region = id;
        rec->xmin = rec->xmax = x;
        rec->ymin = rec->ymax = y;
        ++present;
        continue;
      }
      ++rec->npoints;
      rec->xmin = std::min(rec->xmin, x), rec->xmax = std::max(rec->xmax, x);
      rec->ymin = std::min(rec->ymin, y), rec->ymax = std::max(rec->ymax, y);
    }
  }
  if (present == 0) return ERR_NO_VALID_REGION_IDS;
  auto* block = static_cast<regionInfo*>(dm_calloc(size_t(present), sizeof(regionInfo)));
  if (!block) return ERR_NO_MEM;
  int32_t n = 0;
  // Walking the table by id gives increasing ids whatever order the map showed them in: points 7,
  // 2, 7 give two records, 2 with npoints 1, then 7 with npoints 2.
  for (int32_t id = 0; id < kIds; ++id)
    if (t.slots[id]) block[n++] = *t.slots[id];
  list->items = block;
  list->count = n;
  return 0;
}

int region_list_copy(const regionList* src, regionList* dst) {
  if (!src || !dst || (src->count > 0 && !src->items)) return ERR_INVALID_PARAM;
  // Emptying dst would destroy the source when both are the same list.
  if (src == dst) return 0;
  region_list_empty(dst);
  if (src->count <= 0) return 0;
  auto* block = static_cast<regionInfo*>(dm_alloc(size_t(src->count) * sizeof(regionInfo)));
  if (!block) return ERR_NO_MEM;
  std::memcpy(block, src->items, size_t(src->count) * sizeof(regionInfo));
  dst->items = block;
  dst->count = src->count;
  return 0;
}

// Scans row by row; a valid point not yet taken seeds a flood fill over connected points of the
// same value, which get the next id. Coordinates inside are relative to the searched window, so
// they run from 0 to W - 1 and H - 1.
int mt_label_equal_regions(const datamat* m, const windowInfo* w, int32_t min_area, shortmat* region_map,
                           regionList* list) {
  if (!m || !m->matrix) return ERR_INVALID_PARAM;
  const windowInfo sw = w ? *w : m->window;
  if (w && !wn_inside(w, &m->window)) return ERR_IMPROPER_WINDOW;
  if (!list || !region_map) return ERR_INVALID_PARAM;
  region_list_empty(list);
  if (!region_map->matrix) {
    region_map->window = m->window;
    if (int err = dm_alloc_short(region_map)) return err;
  }
  if (!wn_inside(&sw, &region_map->window)) return ERR_IMPROPER_WINDOW;
  const int32_t W = sw.width, H = sw.height;
  if (W <= 0 || H <= 0) return 0;
  auto* flags = static_cast<uint8_t*>(dm_alloc(size_t(W) * size_t(H)));
  auto* regions = static_cast<regionInfo*>(dm_alloc(sizeof(regionInfo) * kRegionArraySize));
  if (!flags || !regions) {
    if (flags) dm_free(flags);
    if (regions) dm_free(regions);
    return ERR_NO_MEM;
  }
  const int32_t* d0 = mt_data_elem(m, sw.x, sw.y);
  const int64_t ds = m->window.width;
  int16_t* g0 = mt_i16_ptr_at(region_map, sw.x, sw.y);
  const int64_t gs = region_map->window.width;
  for (int32_t r = 0; r < H; ++r) {
    const int32_t* d = d0 + r * ds;
    for (int32_t c = 0; c < W; ++c) flags[int64_t(r) * W + c] = d[c] < kNoDataMin;
    // The reset covers the searched window alone; labels elsewhere in a map passed in with a
    // matrix stay as they were.
    std::fill_n(g0 + r * gs, W, kNoRegion);
  }
  auto value = [&](int32_t x, int32_t y) { return d0[y * ds + x]; };
  auto flag = [&](int32_t x, int32_t y) -> uint8_t& { return flags[int64_t(y) * W + x]; };
  auto id_at = [&](int32_t x, int32_t y) -> int16_t& { return g0[y * gs + x]; };
  int32_t n = 0;
  int err = 0;
  for (int32_t y = 0; y < H && !err; ++y)
    for (int32_t x = 0; x < W; ++x) {
      if (!flag(x, y)) continue;
      // Ids are 16-bit: one more region than they can tell apart ends the labelling.
      if (n > kMaxRegionId) {
        err = ERR_TOO_MANY_REGIONS;
        break;
      }
      regionInfo& rec = regions[n];
      rec = {};
      rec.region = n;
      rec.value = value(x, y);
      int32_t xmin = x, xmax = x, ymin = y, ymax = y, count = 1;
      // Clearing the seed's flag before the fill keeps it from being counted twice, since count
      // already starts at 1.
      flag(x, y) = 0;
      id_at(x, y) = int16_t(n);
      const int32_t v = rec.value;
      const int16_t id = int16_t(n);
      err = flood::fill(
          x, y, 0, 0, W - 1, H - 1, [&](int px, int py) { return flag(px, py) && value(px, py) == v; },
          [&](int px, int py) {
            flag(px, py) = 0;
            id_at(px, py) = id;
            xmin = std::min(xmin, px), xmax = std::max(xmax, px);
            ymin = std::min(ymin, py), ymax = std::max(ymax, py);
            ++count;
          });
      if (err) break;
      rec.npoints = count;
      rec.xmin = int16_t(xmin), rec.xmax = int16_t(xmax), rec.ymin = int16_t(ymin), rec.ymax = int16_t(ymax);
      if (count < min_area) {
        // n does not advance, so the id is reused and these labels must go, or two regions would
        // share it. With min_area 5, a 3-point region labelled 2 is erased and the next region
        // takes 2. The flags stay cleared, so the erased points seed nothing again.
        for (int32_t yy = ymin; yy <= ymax; ++yy)
          for (int32_t xx = xmin; xx <= xmax; ++xx)
            if (id_at(xx, yy) == id) id_at(xx, yy) = kNoRegion;
        continue;
      }
      ++n;
    }
  if (!err) err = cn_store_regions(list, n, regions, sw.x, sw.y);
  dm_free(flags);
  dm_free(regions);
  return err;
}

int fid_find_sized_region(const datamat* m, const windowInfo* w, int32_t max_width, int32_t max_height,
                          int32_t min_area, int32_t max_area, windowInfo* out_w, double* cx, double* cy) {
  if (out_w) *out_w = {};
  if (cx) *cx = 0;
  if (cy) *cy = 0;
  if (!m || !m->matrix) return ERR_INVALID_PARAM;
  // A max_area of 0 means no limit, so it is compared with min_area only when positive; a
  // max_width or max_height of 0 is no limit either.
  if (min_area < 0 || max_area < 0 || (max_area > 0 && max_area < min_area) || max_width < 0 || max_height < 0)
    return ERR_PARAM_OUT_OF_RANGE;
  datamat part;
  dm_init_data(&part);
  const datamat* searched = m;
  if (w) {
    const int rel = wn_compare(w, &m->window);
    if (rel == WN_A_IN_B) {
      part.window = *w;
      if (int err = dm_alloc_data(&part)) return err;
      if (int err = mt_extract(m, &part)) {
        dm_free_data(&part);
        return err;
      }
      searched = &part;
    } else if (rel != WN_EQUAL) {
      return ERR_IMPROPER_WINDOW;
    }
  }
  shortmat ids;
  dm_init_short(&ids);
  ids.window = searched->window;
  regionList list{0, nullptr};
  int err = dm_alloc_short(&ids);
  if (!err) {
    mt_fill_short(&ids, kNoRegion);
    err = cn_find_regions(searched, 1, min_area > 0 ? min_area : 1, &list, &ids);
  }
  if (!err) {
    // This error stands unless a region passes the limits. The first that does ends the search,
    // even if measuring it fails, and then that failure is the answer.
    err = ERR_NOT_ENOUGH_DATA;
    for (int32_t i = 0; i < list.count; ++i) {
      const regionInfo& r = list.items[i];
      if (max_area > 0 && r.npoints > max_area) continue;
      if (max_width > 0 && r.xmax - r.xmin + 1 > max_width) continue;
      if (max_height > 0 && r.ymax - r.ymin + 1 > max_height) continue;
      const windowInfo box{r.xmin, r.ymin, int16_t(r.xmax - r.xmin + 1), int16_t(r.ymax - r.ymin + 1)};
      sizeInfo si;
      err = mt_region_size_info(&ids, &box, r.region, &si);
      if (!err) {
        if (out_w) *out_w = box;
        if (cx) *cx = si.centroid_x;
        if (cy) *cy = si.centroid_y;
      }
      break;
    }
  }
  region_list_empty(&list);
  dm_free_short(&ids);
  dm_free_data(&part);
  return err;
}

int fid_find_clipped_region(const datamat* m, const windowInfo* w, int32_t fit_type, int32_t low, int32_t high,
                            int32_t max_width, int32_t max_height, int32_t min_area, int32_t max_area,
                            windowInfo* out_w, double* cx, double* cy) {
  // Cleared here too, because a failure before the inner search would otherwise leave the caller's
  // old values in place.
  if (out_w) *out_w = {};
  if (cx) *cx = 0;
  if (cy) *cy = 0;
  if (!m || !m->matrix) return ERR_INVALID_PARAM;
  datamat copy;
  dm_init_data(&copy);
  copy.window = m->window;
  int err = dm_alloc_data(&copy);
  if (!err) err = mt_copy(m, &copy);
  // The fit goes first so that low and high apply to the heights left after it; working on the
  // copy keeps m unchanged.
  if (!err) err = u_fit_remove(&copy, fit_type, nullptr);
  // Clipping is skipped when both limits are at or above kNoDataMin. If just one is, both are
  // still passed, with that one capped at kNoData.
  if (!err && (low < kNoDataMin || high < kNoDataMin))
    err = mt_clip_range(&copy, nullptr, std::min(low, kNoData), std::min(high, kNoData));
  if (!err)
    err = fid_find_sized_region(&copy, w, max_width, max_height, min_area, max_area, out_w, cx, cy);
  dm_free_data(&copy);
  return err;
}

int mt_extract_region(const datamat* m, const shortmat* region_map, int16_t id, datamat* out) {
  if (!m || !region_map || !out || !m->matrix || !region_map->matrix || !out->matrix) return ERR_INVALID_PARAM;
  // out must lie within m, and m within the region map, so the row pointers below can run out's
  // full width in each.
  if (!wn_inside(&m->window, &region_map->window) || !wn_inside(&out->window, &m->window))
    return ERR_IMPROPER_WINDOW;
  const windowInfo& w = out->window;
  for (int32_t r = 0; r < w.height; ++r) {
    const int16_t y = int16_t(w.y + r);
    const int32_t* s = mt_data_elem(m, w.x, y);
    const int16_t* g = mt_i16_ptr_at(region_map, w.x, y);
    int32_t* o = out->matrix + int64_t(r) * w.width;
    for (int32_t c = 0; c < w.width; ++c) o[c] = g[c] == id ? s[c] : kNoData;
  }
  return 0;
}

int mt_sort_corner_cube_regions(regionList* list) {
  if (!list || (list->count != 3 && list->count != 6) || !list->items) return ERR_INVALID_PARAM;
  // The sum is made in int, so two 16-bit bounds cannot overflow it; the half is cut to a whole
  // number, so 10 and 13 give 11.
  auto cx = [](const regionInfo& r) { return int16_t((r.xmin + r.xmax) / 2); };
  auto cy = [](const regionInfo& r) { return int16_t((r.ymin + r.ymax) / 2); };
  // Equal box centres go in increasing region id, so the facets' order depends only on the
  // regions found, never on the order the finder happened to list them in.
  auto by = [](auto key, bool descending) {
    // Both are captured by value because the returned comparer outlives this call.
    return [key, descending](const regionInfo& l, const regionInfo& r) {
      const int16_t a = key(l), b = key(r);
      if (a != b) return descending ? a > b : a < b;
      return l.region < r.region;
    };
  };
  regionInfo* a = list->items;
  // Six regions end in a loop: the three with the largest x by rising y, then the others by
  // falling y. Centres (90, 10), (100, 50), (90, 90), (10, 90), (0, 50), (10, 10) are in final
  // order. With three, the next sort covers them all, so they end by rising y.
  std::sort(a, a + list->count, by(cx, true));
  std::sort(a, a + 3, by(cy, false));
  if (list->count == 6) std::sort(a + 3, a + 6, by(cy, true));
  return 0;
}
