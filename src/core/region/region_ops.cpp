/*
 * Works on map points chosen by their label in a 16-bit region map: copying, invalidating,
 * offsetting, marking and counting them, or picking whole regions by how much of them lies in a
 * window. Point operations intersect the windows of their records and visit the overlap with
 * each_point. The functions over a region list decide by bounding boxes where they can, look into
 * the region map where they must, and invalidate through mt_invalidate_region. The reconnect
 * functions instead run ac_connect_phase on a copy of the data and put its result into the map.
 */
#include "core/region/region_ops.h"

#include <algorithm>

#include "core/errors.h"
#include "core/map/map_clone.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_fill.h"
#include "core/phase_connect/phase_connect.h"
#include "core/record_alloc.h"
#include "core/row_access.h"
#include "core/window.h"

namespace {

bool match_ok(int match) { return match >= 1 && match <= 3; }

// Mode 1 wants the exact label, 2 all bits of id, 3 at least one of them. For id 5, label 7 passes
// modes 2 and 3 (7 & 5 = 5), while label 4 passes only mode 3 (4 & 5 = 4). With id 0, mode 2 takes
// every label and mode 3 none.
inline bool matches(int16_t v, int32_t id, int match) {
  const int32_t x = v;
  switch (match) {
    case 1: return x == id;
    case 2: return (x & id) == id;
    default: return (x & id) != 0;
  }
}

int32_t* data_at(const datamat* d, int x, int y) { return mt_data_elem(d, int16_t(x), int16_t(y)); }
int16_t* id_at(const shortmat* m, int x, int y) { return mt_i16_ptr_at(m, int16_t(x), int16_t(y)); }

// Calls f(x, y) for every point of window w (absolute coordinates), rows then columns.
template <typename F>
void each_point(const windowInfo& w, F f) {
  for (int y = w.y; y < w.y + w.height; ++y)
    for (int x = w.x; x < w.x + w.width; ++x) f(x, y);
}

template <typename F>
int over_matches(datamat* d, const shortmat* map, int32_t id, int match, F f) {
  // The mode is checked before the pointers, so a bad mode answers ERR_INVALID_PARAM even for null
  // records.
  if (!match_ok(match)) return ERR_INVALID_PARAM;
  if (!d || !map || !d->matrix || !map->matrix) return ERR_BAD_PARAM;
  windowInfo o;
  if (int err = wn_intersect(&d->window, &map->window, &o)) return err;
  each_point(o, [&](int x, int y) {
    if (matches(*id_at(map, x, y), id, match)) f(data_at(d, x, y));
  });
  return 0;
}

int64_t area_of_meet(const windowInfo& a, const windowInfo& b) {
  windowInfo o;
  return wn_intersect(&a, &b, &o) ? 0 : int64_t(o.width) * o.height;
}

// The region's limits are inclusive, hence the + 1: xmin 3 and xmax 7 give a width of 5.
windowInfo box_of(const regionInfo& r) {
  return {r.xmin, r.ymin, int16_t(r.xmax - r.xmin + 1), int16_t(r.ymax - r.ymin + 1)};
}

// Whether the map holds the id anywhere in window a ∩ b (and the map).
bool holds_id_in(const shortmat* map, const windowInfo& a, const windowInfo& b, int16_t id) {
  windowInfo o;
  if (wn_intersect(&a, &b, &o) || wn_intersect(&o, &map->window, &o)) return false;
  bool found = false;
  for (int y = o.y; y < o.y + o.height && !found; ++y) {
    const int16_t* p = id_at(map, o.x, y);
    for (int i = 0; i < o.width; ++i)
      if (p[i] == id) {
        found = true;
        break;
      }
  }
  return found;
}

}  // namespace

int mt_copy_region_data(const datamat* src, const windowInfo* w, const shortmat* map, int16_t id, int match,
                        datamat* dst) {
  if (!match_ok(match)) return ERR_INVALID_PARAM;
  if (!src || !map || !dst || !src->matrix || !map->matrix || !dst->matrix) return ERR_BAD_PARAM;
  if (!w) w = &src->window;
  else if (!wn_inside(w, &src->window)) return ERR_IMPROPER_WINDOW;
  const windowInfo* wins[3] = {w, &map->window, &dst->window};
  windowInfo o;
  if (int err = wn_intersect_n(wins, 3, &o)) return err;
  each_point(o, [&](int x, int y) {
    if (matches(*id_at(map, x, y), id, match)) *data_at(dst, x, y) = *data_at(src, x, y);
  });
  return 0;
}

int mt_copy_regions_data(const datamat* src, const shortmat* map, const int16_t* ids, int n, int match,
                         datamat* dst) {
  if (!match_ok(match)) return ERR_INVALID_PARAM;
  if (!src || !map || !dst || !src->matrix || !map->matrix || !dst->matrix || (n > 0 && !ids)) return ERR_BAD_PARAM;
  const windowInfo* wins[3] = {&src->window, &map->window, &dst->window};
  windowInfo o;
  if (int err = wn_intersect_n(wins, 3, &o)) return err;
  each_point(o, [&](int x, int y) {
    const int16_t v = *id_at(map, x, y);
    // One matching id settles the point. With n at 0 or below nothing is copied.
    for (int k = 0; k < n; ++k)
      if (matches(v, ids[k], match)) {
        *data_at(dst, x, y) = *data_at(src, x, y);
        break;
      }
  });
  return 0;
}

int mt_invalidate_region(datamat* d, const shortmat* map, int32_t id, int match) {
  return over_matches(d, map, id, match, [](int32_t* p) { *p = kNoData; });
}

int mt_add_to_region(datamat* d, const shortmat* map, int32_t id, int match, int32_t value) {
  return over_matches(d, map, id, match, [value](int32_t* p) {
    // Added as unsigned so that an overflow wraps instead of being undefined; invalid points are
    // not shifted.
    if (*p < kNoDataMin) *p = int32_t(uint32_t(*p) + uint32_t(value));
  });
}

int mt_mark_data_in_region_map(const datamat* d, const windowInfo* w, shortmat* map, int16_t id) {
  if (!map || !map->matrix) return ERR_INVALID_PARAM;
  if (!d || !d->matrix) return ERR_BAD_PARAM;
  if (!w) w = &d->window;
  else if (!wn_inside(w, &d->window)) return ERR_IMPROPER_WINDOW;
  windowInfo o;
  if (int err = wn_intersect(w, &map->window, &o)) return err;
  each_point(o, [&](int x, int y) {
    if (*data_at(d, x, y) < kNoDataMin) *id_at(map, x, y) = id;
  });
  return 0;
}

int mt_relabel_region(const shortmat* a, int16_t id, shortmat* b, int16_t value, int mode) {
  if (!a || !b || !a->matrix || !b->matrix || (mode != 1 && mode != 4)) return ERR_INVALID_PARAM;
  windowInfo o;
  if (int err = wn_intersect(&a->window, &b->window, &o)) return err;
  // Mode 1 replaces the label in b, mode 4 adds value's bits to it: label 5 with value 2 becomes
  // 7.
  each_point(o, [&](int x, int y) {
    if (*id_at(a, x, y) != id) return;
    int16_t* p = id_at(b, x, y);
    *p = mode == 1 ? value : int16_t(*p | value);
  });
  return 0;
}

int mt_count_region_in_window(const windowInfo* w, const regionInfo* r, int16_t id, const shortmat* map,
                              int32_t* count) {
  if (count) *count = 0;
  if (!w || !r || !map || !count || !map->matrix) return ERR_BAD_PARAM;
  const windowInfo box = box_of(*r);
  const windowInfo* wins[3] = {w, &box, &map->window};
  windowInfo o;
  // No common area is not an error: the count stays 0. Because the region's box takes part, points
  // with this label outside the box are not counted.
  if (wn_intersect_n(wins, 3, &o)) return 0;
  int32_t n = 0;
  each_point(o, [&](int x, int y) { n += *id_at(map, x, y) == id; });
  *count = n;
  return 0;
}

// d is used only when invalidate is set, so a pure selection may pass null. ids, when given, needs
// room for list->count entries; entry i belongs to region i, and unselected regions hold
// kNoRegion.
int mt_select_regions_in_window(datamat* d, const windowInfo* w, const regionList* list, const shortmat* map,
                                double percent, uint8_t invalidate, int16_t* ids) {
  if (!w || !list || !map || !map->matrix || (list->count > 0 && !list->items)) return ERR_BAD_PARAM;
  if (!wn_inside(w, &map->window)) return ERR_IMPROPER_WINDOW;
  const double p = percent / 100;
  for (int32_t i = 0; i < list->count; ++i) {
    const regionInfo& r = list->items[i];
    if (ids) ids[i] = kNoRegion;
    const windowInfo box = box_of(r);
    const int rel = wn_compare(&box, w);
    if (rel == WN_DISJOINT) continue;
    // A region whose box lies wholly in the window is chosen whatever the percentage.
    bool chosen = rel == WN_EQUAL || rel == WN_A_IN_B;
    const int16_t id = int16_t(r.region);
    if (!chosen) {
      // The common area is the most points the region can have in the window. With 200 points and
      // 50 percent, 100 are needed, so a common area of 90 rules the region out without scanning
      // the map.
      if (r.npoints * p > double(area_of_meet(box, *w))) continue;
      if (!holds_id_in(map, box, *w, id)) continue;
      int32_t n;
      if (int err = mt_count_region_in_window(w, &r, id, map, &n)) return err;
      // The exact share decides: 120 of 200 points is 0.6 and passes 50 percent. The npoints test
      // keeps an empty region from dividing by zero.
      chosen = r.npoints > 0 && double(n) / r.npoints >= p;
    }
    if (!chosen) continue;
    // Removes the region over the whole overlap of d and the map, not only inside w. An error ends
    // the loop with the regions handled earlier already invalidated.
    if (invalidate)
      if (int err = mt_invalidate_region(d, map, r.region, 1)) return err;
    if (ids) ids[i] = id;
  }
  return 0;
}

int mt_invalidate_listed_regions(datamat* d, const windowInfo* w, const regionList* list, const shortmat* map,
                                 double percent) {
  return mt_select_regions_in_window(d, w, list, map, percent, 1, nullptr);
}

int mt_invalidate_edge_regions(datamat* d, const windowInfo* w, const windowInfo* w2, const regionList* list,
                               const shortmat* map, double percent) {
  if (!w || !list || !map || !map->matrix || (list->count > 0 && !list->items)) return ERR_BAD_PARAM;
  const double p = percent / 100;
  for (int32_t i = 0; i < list->count; ++i) {
    const regionInfo& r = list->items[i];
    const windowInfo box = box_of(r);
    const int rel = wn_compare(&box, w);
    // What remains are regions whose box crosses the window's border or encloses the window.
    if (rel == WN_DISJOINT || rel == WN_EQUAL || rel == WN_A_IN_B) continue;
    // The box area stands in for a point count here, and a large one spares the region: with 200
    // points and 50 percent, a common area of 120 keeps it, while 90 lets it go on to be
    // invalidated.
    if (double(area_of_meet(box, *w)) > r.npoints * p) continue;
    if (w2 && !holds_id_in(map, box, *w2, int16_t(r.region))) continue;
    if (int err = mt_invalidate_region(d, map, r.region, 1)) return err;
  }
  return 0;
}

int mt_region_id_at(int32_t x, int32_t y, const regionList* list, const shortmat* map, int32_t* id) {
  if (!list || !map || !id || !map->matrix) return ERR_INVALID_PARAM;
  if (list->count <= 0 || !list->items) return ERR_PARAM_OUT_OF_RANGE;
  *id = -1;
  const windowInfo& mw = map->window;
  // Must come before id_at, which narrows the coordinates to 16 bits and reads the map. A point
  // outside the map is answered with -1 and result 0.
  if (x < mw.x || x > wn_right(mw) || y < mw.y || y > wn_bottom(mw)) return 0;
  const int16_t v = *id_at(map, x, y);
  // The label alone is not enough: a listed region must carry it and have the point in its box,
  // otherwise the answer stays -1.
  for (int32_t i = 0; i < list->count; ++i) {
    const regionInfo& r = list->items[i];
    if (x >= r.xmin && x <= r.xmax && y >= r.ymin && y <= r.ymax && r.region == v) {
      *id = r.region;
      return 0;
    }
  }
  return 0;
}

void mt_invalidate_by_edge(datamat* d, const int32_t* edge, uint8_t side, uint8_t inclusive) {
  if (!d || !d->matrix || !edge) return;
  const int W = d->window.width, H = d->window.height;
  if (W <= 0 || H <= 0) return;
  const int32_t e0 = edge[0], en = edge[W - 1];
  // Only the edge's first and last values set the band lo .. hi - 1 that is tested point by point,
  // so the edge is expected to run between them. For edge {2, 3, 4}, H = 6, side 1 and not
  // inclusive, rows 0 and 1 go whole, row 2 loses columns 1 and 2, and row 3 column 2.
  const int32_t lo = std::clamp(std::min(e0, en), 0, H), hi = std::clamp(std::max(e0, en), 0, H);
  auto row = [&](int r) { return d->matrix + int64_t(r) * W; };
  auto whole = [&](int from, int to) {
    for (int r = from; r < to; ++r) std::fill_n(row(r), W, kNoData);
  };
  if (side == 1) whole(0, lo);
  else whole(hi, H);
  for (int r = lo; r < hi; ++r) {
    int32_t* p = row(r);
    for (int j = 0; j < W; ++j) {
      const bool before = inclusive ? r <= edge[j] : r < edge[j];
      const bool after = inclusive ? r >= edge[j] : r > edge[j];
      if (side == 1 ? before : after) p[j] = kNoData;
    }
  }
}

void mt_invalidate_past_edge(datamat* d, const int32_t* edge, uint8_t side) { mt_invalidate_by_edge(d, edge, side, 1); }

int cn_reconnect_regions(datamat* m, const windowInfo* w, int32_t min_area, int32_t max_area, regionList* list,
                         shortmat* map) {
  // The region list and the region map are wanted together or not at all.
  if (!list != !map) return ERR_INVALID_PARAM;
  if (!m || !m->matrix) return ERR_INVALID_PARAM;
  connectParms p{};
  p.phase_res = 1;
  p.min_area_pixels = min_area;
  // A maximum of 0 means no upper limit, which is how cn_reconnect calls this.
  p.max_area_pixels = max_area == 0 ? 2147483647 : max_area;
  p.pre_filter = 0;
  p.discon_action = 2;
  p.discon_filter = 0;
  p.order_by_size = 1;
  p.ref_mask = nullptr;
  datamat a, b;
  // Both are initialised before any step can fail, so the frees at the end suit either branch,
  // including the one that never allocates b.
  dm_init_data(&a);
  dm_init_data(&b);
  int err;
  if (w && wn_compare(w, &m->window) != WN_EQUAL) {
    if (!wn_inside(w, &m->window)) return ERR_INVALID_PARAM;
    // For a part of the map the result is built in b and inserted only on success, so an error
    // before that leaves m unchanged.
    a.window = b.window = *w;
    err = dm_alloc_data(&a);
    if (!err) err = dm_alloc_data(&b);
    if (!err) err = mt_extract(m, &a);
    if (!err) err = ac_connect_phase(&a, &b, &p, list, map);
    if (!err) err = mt_insert(&b, m);
  } else {
    err = dm_clone(m, &a);
    if (!err) {
      // m itself is the output here, so it is blanked only after the clone has succeeded; from
      // then on its former data exists only in a.
      mt_fill(m, kNoData);
      err = ac_connect_phase(&a, m, &p, list, map);
    }
  }
  dm_free_data(&a);
  dm_free_data(&b);
  return err;
}

int cn_reconnect(datamat* m, const windowInfo* w, int32_t min_area) {
  return cn_reconnect_regions(m, w, min_area, 0, nullptr, nullptr);
}

int cn_reconnect_window(datamat* m, const windowInfo* w, int32_t min_area, int32_t max_area) {
  return cn_reconnect_regions(m, w, min_area, max_area, nullptr, nullptr);
}
