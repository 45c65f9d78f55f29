/*
 * Splits the valid points of a map into connected regions, using the region map itself as working
 * state. Both entry points mark valid points as kMember and the rest as kNoRegion, then hand the
 * map to region_label::label, which grows, filters, orders and stores the regions. Growth turns
 * each kMember it reaches into an id, or back into kNoRegion when the region is rejected. After an
 * error the entry points, not label, clear the members left over. The phase connection finally
 * copies the source values of labelled points to its destination.
 */
#include "core/phase_connect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "core/flood_fill_span.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/region_label.h"
#include "core/row_access.h"
#include "core/window.h"

// The list must be initialised, since a non-null items pointer is freed. Clearing the pointer
// makes a repeated call harmless.
void region_list_empty(regionList* list) {
  if (list->items) dm_free(list->items);
  list->items = nullptr;
  list->count = 0;
}

namespace {

// Regions in window coordinates while the connection runs.
class RegionArray {
 public:
  ~RegionArray() {
    if (items_) dm_free(items_);
  }
  // Capacity goes 64, 128, 256 and so on. Growing may move the block, so references and pointers
  // into the array do not outlive an add. When growing fails, the old block stays in place for the
  // destructor to free.
  bool add(const regionInfo& r) {
    if (count_ == capacity_) {
      int32_t cap = capacity_ ? capacity_ * 2 : 64;
      void* p = dm_realloc(items_, size_t(cap) * sizeof(regionInfo));
      if (!p) return false;
      items_ = static_cast<regionInfo*>(p);
      capacity_ = cap;
    }
    items_[count_++] = r;
    return true;
  }
  void drop_last() { --count_; }
  regionInfo* begin() { return items_; }
  regionInfo* end() { return items_ + count_; }
  int32_t count() const { return count_; }
  regionInfo& operator[](int32_t i) { return items_[i]; }

 private:
  regionInfo* items_ = nullptr;
  int32_t count_ = 0, capacity_ = 0;
};

// The region map's window, row-major.
struct Grid {
  int16_t* ids;
  int W, H;
  int16_t* id(int x, int y) const { return ids + int64_t(y) * W + x; }
};

// Grows region n from the seed (already labelled); answers its record in window coordinates.
int grow(const Grid& g, int sx, int sy, int16_t n, regionInfo* r) {
  // Starts at 1 because the seed is labelled by the caller and does not pass through mark.
  int32_t count = 1;
  int xmin = sx, xmax = sx, ymin = sy, ymax = sy;
  // The map doubles as the visited set: once mark has written n, the point no longer tests as a
  // member.
  auto member = [&](int x, int y) { return *g.id(x, y) == region_label::kMember; };
  auto mark = [&](int x, int y) {
    *g.id(x, y) = n;
    ++count;
    xmin = std::min(xmin, x), xmax = std::max(xmax, x);
    ymin = std::min(ymin, y), ymax = std::max(ymax, y);
  };
  int err = flood::fill(sx, sy, 0, 0, g.W - 1, g.H - 1, member, mark);
  *r = {};
  r->npoints = count;
  r->region = n;
  r->xmin = int16_t(xmin), r->xmax = int16_t(xmax), r->ymin = int16_t(ymin), r->ymax = int16_t(ymax);
  return err;
}

// The id comparison matters because boxes of different regions can overlap. Writing kNoRegion
// instead of kMember keeps the scan in grow_all from seeding these points again.
void delete_region(const Grid& g, regionInfo* r) {
  for (int y = r->ymin; y <= r->ymax; ++y)
    for (int x = r->xmin; x <= r->xmax; ++x)
      if (*g.id(x, y) == r->region) *g.id(x, y) = kNoRegion;
  r->npoints = 0;
}

// One forward scan is enough, since each seed's region is labelled or cleared before the scan
// moves on.
int grow_all(const Grid& g, const connectParms& p, RegionArray* regions) {
  const int64_t all = int64_t(g.W) * g.H;
  for (int64_t pos = 0; pos < all; ++pos) {
    if (g.ids[pos] != region_label::kMember) continue;
    if (regions->count() >= kMaxRegions) return ERR_TOO_MANY_REGIONS;
    const int sx = int(pos % g.W), sy = int(pos / g.W);
    // The id equals the record's index to be. A rejected region is not added, so its id is used
    // again: with 0 and 1 kept and the next one too small, the region after that becomes 2.
    const int16_t n = int16_t(regions->count());
    g.ids[pos] = n;
    regionInfo r;
    if (int err = grow(g, sx, sy, n, &r)) return err;
    if (r.npoints < p.min_area_pixels || r.npoints > p.max_area_pixels) {
      delete_region(g, &r);
      continue;
    }
    if (!regions->add(r)) return ERR_NO_MEM;
    if (r.npoints == all) break;
  }
  return 0;
}

// Box centres and distances from the reference region, then the records from `first` on sorted by
// distance.
void sort_by_distance(RegionArray& a, int32_t ref, int32_t first, int32_t count) {
  auto centre = [](const regionInfo& r, int* x, int* y) {
    *x = r.xmin + (r.xmax - r.xmin) / 2;
    *y = r.ymin + (r.ymax - r.ymin) / 2;
  };
  int rx, ry;
  centre(a[ref], &rx, &ry);
  a[ref].dist = 0;
  for (int32_t i = first; i < first + count; ++i) {
    int x, y;
    centre(a[i], &x, &y);
    const double dx = int16_t(x - rx), dy = int16_t(y - ry);
    a[i].dist = uint16_t(std::sqrt(dx * dx + dy * dy));
  }
  std::stable_sort(a.begin() + first, a.begin() + first + count,
                   [](const regionInfo& l, const regionInfo& r) { return l.dist < r.dist; });
}

// Regions touching the mask come first, led by the largest, which then serves as the reference for
// distances. If there is no mask, or no region touches it, the largest of all regions leads.
void order_regions(const Grid& g, const windowInfo& dw, const connectParms& p, RegionArray& a) {
  const int32_t n = a.count();
  if (n <= 1) return;
  auto by_size = [](const regionInfo& l, const regionInfo& r) { return l.npoints > r.npoints; };
  int32_t k = 0;
  if (p.ref_mask && p.ref_mask->matrix) {
    // Regions with a point on a set pixel of the reference mask come first.
    const mask* mk = p.ref_mask;
    windowInfo o;
    std::vector<uint8_t> touches;
    if (!wn_intersect(&mk->window, &dw, &o)) {
      touches.assign(size_t(n), 0);
      for (int y = o.y; y < o.y + o.height; ++y)
        for (int x = o.x; x < o.x + o.width; ++x) {
          // The overlap is in camera pixels and the grid starts at 0, so the window's origin is
          // taken off: x = 120 in a window starting at 100 is column 20.
          const int16_t id = *g.id(x - dw.x, y - dw.y);
          if (id >= 0 && (*mt_mask_elem(mk, int16_t(x), int16_t(y)) & mk->bits)) touches[size_t(id)] = 1;
        }
      // Looking up by id is within bounds because the ids still run from 0 to n - 1, one per kept
      // region.
      auto mid = std::stable_partition(a.begin(), a.end(), [&](const regionInfo& r) { return touches[size_t(r.region)] != 0; });
      k = int32_t(mid - a.begin());
    }
    if (k > 1) {
      std::stable_sort(a.begin(), a.begin() + k, by_size);
      if (p.order_by_size == 0 && k > 2) sort_by_distance(a, 0, 1, k - 1);
    }
  }
  if (p.order_by_size == 1) {
    std::stable_sort(a.begin() + k, a.end(), by_size);
  } else if (k == 0) {
    // The size sort comes first to bring the largest region to index 0, the reference for the next
    // step.
    std::stable_sort(a.begin(), a.end(), by_size);
    sort_by_distance(a, 0, 1, n - 1);
  } else {
    sort_by_distance(a, 0, k, n - k);
  }
}

// The records are copied to a block the list owns, as the array frees its own on return. With no
// regions the list is left as it came.
int store_regions(regionList* list, RegionArray& a, const windowInfo& dw) {
  if (!list || a.count() <= 0) return 0;
  for (regionInfo& r : a) {
    r.xmin = int16_t(r.xmin + dw.x), r.xmax = int16_t(r.xmax + dw.x);
    r.ymin = int16_t(r.ymin + dw.y), r.ymax = int16_t(r.ymax + dw.y);
  }
  void* block = dm_alloc(size_t(a.count()) * sizeof(regionInfo));
  if (!block) return ERR_NO_MEM;
  std::memcpy(block, a.begin(), size_t(a.count()) * sizeof(regionInfo));
  list->items = static_cast<regionInfo*>(block);
  list->count = a.count();
  return 0;
}

}  // namespace

int ac_connect_phase(const datamat* src, datamat* dst, const connectParms* p, regionList* list,
                     shortmat* region_map) {
  if (!src || !dst || !p || !src->matrix || !dst->matrix) return ERR_INVALID_PARAM;
  if (list) region_list_empty(list);
  const windowInfo dw = dst->window;
  // The destination's window selects the part of the source to connect, so it has to lie inside
  // the source's.
  if (!wn_inside(&dw, &src->window)) return ERR_IMPROPER_WINDOW;
  if (tb_check_abort_now && tb_check_abort_now()) return ERR_TIDEBASE_ABORTED;
  const int W = dw.width, H = dw.height;
  if (W <= 0 || H <= 0) return 0;
  shortmat temp;
  dm_init_short(&temp);
  shortmat* ids = region_map ? region_map : &temp;
  int err = 0;
  if (!ids->matrix) {
    ids->window = dw;
    err = dm_alloc_short(ids);
  } else if (wn_compare(&ids->window, &dw) != WN_EQUAL) {
    err = dm_resize_short(ids, &dw, 1);
  }
  // Points at the source value under the destination's first point. Source rows advance by the
  // source's width, while the map and the destination advance by W.
  const int32_t* first = err ? nullptr : mt_data_elem(src, dw.x, dw.y);
  const int64_t stride = src->window.width;
  if (!err) {
    for (int y = 0; y < H; ++y) {
      const int32_t* s = first + y * stride;
      int16_t* id = ids->matrix + int64_t(y) * W;
      for (int x = 0; x < W; ++x) id[x] = s[x] < kNoDataMin ? region_label::kMember : kNoRegion;
    }
    err = region_label::label(ids, *p, list);
    // The labelled points carry their values; every other point is no data.
    for (int y = 0; y < H; ++y) {
      const int32_t* s = first + y * stride;
      const int16_t* id = ids->matrix + int64_t(y) * W;
      int32_t* d = dst->matrix + int64_t(y) * W;
      // This also runs after a failed labelling, so the destination then holds the regions
      // labelled up to that point. The values are copied unchanged.
      for (int x = 0; x < W; ++x) d[x] = id[x] >= 0 ? s[x] : kNoData;
    }
    // Points that an early stop left unlabelled belong to no region.
    if (err)
      for (int64_t i = 0; i < int64_t(W) * H; ++i)
        if (ids->matrix[i] == region_label::kMember) ids->matrix[i] = kNoRegion;
  }
  dm_free_short(&temp);
  return err;
}

int cn_find_regions(const datamat* m, uint8_t order_by_size, int32_t min_area, regionList* list,
                    shortmat* region_map) {
  if (!m || !m->matrix) return ERR_INVALID_PARAM;
  if (list) region_list_empty(list);
  // The connection's values are not wanted here: the regions are labelled straight into the map.
  shortmat temp;
  dm_init_short(&temp);
  shortmat* ids = region_map ? region_map : &temp;
  const windowInfo& w = m->window;
  int err = 0;
  if (!ids->matrix) {
    ids->window = w;
    err = dm_alloc_short(ids);
  } else if (wn_compare(&ids->window, &w) != WN_EQUAL) {
    err = dm_resize_short(ids, &w, 1);
  }
  if (!err) {
    const int64_t n = int64_t(w.width) * w.height;
    for (int64_t i = 0; i < n; ++i) ids->matrix[i] = m->matrix[i] < kNoDataMin ? region_label::kMember : kNoRegion;
    // Zeroed fields mean no reference mask, so order_by_size alone decides the order. The largest
    // int as upper limit leaves only min_area to reject regions.
    connectParms p{};
    p.algorithm = 0;
    p.type = 3;
    p.phase_res = 1;
    p.min_area_pixels = min_area;
    p.max_area_pixels = 2147483647;
    p.order_by_size = order_by_size;
    err = region_label::label(ids, p, list);
    if (err)
      for (int64_t i = 0; i < n; ++i)
        if (ids->matrix[i] == region_label::kMember) ids->matrix[i] = kNoRegion;
  }
  dm_free_short(&temp);
  return err;
}

namespace region_label {

// The list is emptied first, so it holds no stale regions after an error. Sorting moves records
// but not ids: the first item of the list may well have region 5, and that is the value to look
// for in the map.
int label(shortmat* ids, const connectParms& p, regionList* list) {
  if (list) region_list_empty(list);
  const windowInfo& w = ids->window;
  if (w.width <= 0 || w.height <= 0) return 0;
  const Grid g{ids->matrix, w.width, w.height};
  RegionArray regions;
  int err = grow_all(g, p, &regions);
  // Returns with the map partly labelled and possibly still holding kMember, which the callers
  // turn into kNoRegion.
  if (err) return err;
  order_regions(g, w, p, regions);
  return store_regions(list, regions, w);
}

}  // namespace region_label
