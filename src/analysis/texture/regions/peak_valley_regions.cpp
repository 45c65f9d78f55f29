/*
 * Finds peaks as connected regions above a level, and valleys as the peaks of the negated map. The
 * search copies the source to the work map, drops points outside the limits, has the regions
 * connected and labelled, then grows each region again from a mask of the valid points to measure
 * it. Both passes must arrive at the same number of regions, because the shape step pairs labelled
 * regions with grown records. The records reach the caller's list only after all regions are
 * grown, and the averages are computed from them last.
 */
#include "analysis/texture/regions/peak_valley_regions.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "analysis/texture/regions/feature_sort.h"
#include "analysis/texture/regions/region_shapes.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/map/map_statistics.h"
#include "core/map/matrix_arith.h"
#include "core/map/matrix_copy.h"
#include "core/phase_connect/region_list.h"
#include "core/record_alloc.h"
#include "core/region/region_ops.h"
#include "core/row_access.h"
#include "core/window.h"

namespace {

// Saturates instead of wrapping, which the negated limits need: minus INT32_MIN does not fit in 32
// bits and becomes INT32_MAX.
int32_t clamp_to_int32(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v); }

// Drops the points below the level and outside the limits; answers whether any point is left.
bool apply_limits(datamat* w, int32_t level, int32_t lower, int32_t upper) {
  const int64_t n = int64_t(w->window.width) * w->window.height;
  const bool use_lower = lower != kNoData;
  bool any = false;
  for (int64_t i = 0; i < n; ++i) {
    int32_t& v = w->matrix[i];
    if (!dm_valid(v)) continue;
    if (v < level || (use_lower && v < lower) || v > upper) v = kNoData;
    else any = true;
  }
  return any;
}

// The work records of one search, released on every path.
struct RegionWork {
  int32_t* stack = nullptr;
  pvRegionInfo* records = nullptr;
  void** rows = nullptr;
  mask msk;
  shortmat map;
  regionList regions{0, nullptr};
  RegionWork() {
    dm_init_mask(&msk);
    dm_init_short(&map);
  }
  ~RegionWork() {
    if (stack) dm_free(stack);
    if (records) dm_free(records);
    if (rows) dm_free(rows);
    dm_free_mask(&msk);
    dm_free_short(&map);
    region_list_empty(&regions);
  }
  // A copy would make two destructors free the same blocks.
  RegionWork(const RegionWork&) = delete;
  RegionWork& operator=(const RegionWork&) = delete;
};

// *negated is true while the work map holds negated values, so that pv_find_regions can restore
// the sign after an early return.
int find_regions(const datamat* src, int32_t threshold, int32_t upper, int32_t lower, int32_t min_area,
                 int32_t max_area, int32_t capacity, datamat* work, pvRegionList* list, uint8_t shapes,
                 bool peaks, bool* negated) {
  RegionWork rw;
  const int W = src->window.width, H = src->window.height;
  const int64_t points = int64_t(W > 0 ? W : 0) * (H > 0 ? H : 0);
  const int64_t stack_size = pv_grow_stack_size(points);
  rw.stack = static_cast<int32_t*>(dm_alloc(size_t(stack_size) * sizeof(int32_t)));
  // A capacity of zero or less still gets one record; the growing loop then answers
  // ERR_TOO_MANY_PEAKS_OR_VALLEYS at the first region.
  rw.records = static_cast<pvRegionInfo*>(dm_alloc(sizeof(pvRegionInfo) * size_t(capacity > 0 ? capacity : 1)));
  if (!rw.stack || !rw.records) return ERR_NO_MEM;
  rw.msk.window = src->window;
  if (int err = dm_alloc_mask(&rw.msk)) return err;
  if (int err = mt_copy(src, work)) return err;

  // The level halves the threshold, rounding up.
  int64_t level = threshold >= 0 ? (int64_t(threshold) + 1) / 2 : int64_t(threshold) / 2;
  int64_t lo = lower, hi = upper;
  if (!peaks) {
    // Valleys are found as the peaks of the negated data.
    if (int err = mt_negate(work)) return err;
    *negated = true;
    // apply_limits keeps values equal to the level, so this makes the valley level stricter:
    // threshold 10 gives level 5 for peaks, keeping 5 and up, but 6 for valleys, keeping source
    // values of -6 and below.
    level += 1;
    // The limits change sign but not roles: lower -100 and upper -500 become 100 and 500, which
    // keeps source values from -500 to -100.
    lo = -lo;
    hi = -hi;
  }
  if (!apply_limits(work, clamp_to_int32(level), clamp_to_int32(lo), clamp_to_int32(hi))) return ERR_ALL_BAD_DATA;

  if (int err = dm_resize_short(&rw.map, &work->window, 0)) return err;
  if (int err = cn_reconnect_regions(work, nullptr, min_area, max_area, &rw.regions, &rw.map)) return err;
  if (rw.regions.count == 0) return ERR_ALL_BAD_DATA;
  int32_t npoints = 0;
  if (int err = mt_count_valid(work, nullptr, &npoints)) return err;
  if (npoints == 0) return ERR_ALL_BAD_DATA;
  list->npoints = uint32_t(npoints);
  // Taken after the connection step, so the mask marks the points still valid then. From here on
  // it records which points have not been grown yet.
  if (int err = mt_valid_to_mask(work, &rw.msk)) return err;

  // One block holds both tables: H data row pointers, then H mask row pointers.
  rw.rows = static_cast<void**>(dm_alloc(sizeof(void*) * 2 * size_t(H)));
  if (!rw.rows) return ERR_NO_MEM;
  int32_t** data_rows = reinterpret_cast<int32_t**>(rw.rows);
  uint8_t** mask_rows = reinterpret_cast<uint8_t**>(rw.rows + H);
  mt_get_data_rows(work, nullptr, data_rows);
  mt_get_mask_rows(&rw.msk, nullptr, mask_rows);
  int32_t grown = 0;
  for (int r = 0; r < H; ++r)
    for (int c = 0; c < W; ++c) {
      // Growing clears the mask bytes of a whole region, so a byte still 1 in this scan belongs to
      // a region not yet recorded.
      if (mask_rows[r][c] != 1) continue;
      if (grown >= capacity) return ERR_TOO_MANY_PEAKS_OR_VALLEYS;
      if (int err = pv_grow_region(data_rows, mask_rows, H, W, c, r, &rw.records[grown], rw.stack, stack_size,
                                   peaks ? 1 : 0))
        return err;
      ++grown;
    }
  if (grown != rw.regions.count) return ERR_INTERNAL_TB;

  // list->items is replaced only when the call succeeds, so after a failure the list still has its
  // former pointer to free.
  void* items = dm_realloc(list->items, sizeof(pvRegionInfo) * size_t(grown));
  if (!items) return ERR_NO_MEM;
  list->items = static_cast<pvRegionInfo*>(items);
  std::memcpy(list->items, rw.records, sizeof(pvRegionInfo) * size_t(grown));
  list->count = uint32_t(grown);
  if (shapes) {
    if (int err = pv_region_shapes(&rw.map, &rw.regions, list)) return err;
  } else {
    for (int32_t i = 0; i < grown; ++i) {
      pvRegionInfo& p = list->items[i];
      p.max_ext = p.min_ext = p.aspect = p.angle = FLT_MAX;
    }
  }
  if (*negated) {
    if (int err = mt_negate(work)) return err;
    *negated = false;
  }

  double area = 0, height = 0, mean = 0, fill = 0, box_w = 0, box_h = 0, slope = 0, interior = 0;
  for (int32_t i = 0; i < grown; ++i) {
    pvRegionInfo& p = list->items[i];
    // Box limits are inclusive, hence the plus one: columns 2 to 4 and rows 5 to 8 make a box of 3
    // by 4, which 6 points fill to 50 per cent.
    const int32_t bw = p.xmax - p.xmin + 1, bh = p.ymax - p.ymin + 1;
    p.fill = float(p.area) / float(bw * bh) * 100.0f;
    area += p.area;
    height += p.height;
    mean += p.mean;
    fill += p.fill;
    box_w += bw;
    box_h += bh;
    // Weighting by interior points turns region means back into sums: slope 10 over 3 points and
    // 20 over 1 average 12.5. A region without interior points has no data as its slope and must
    // stay out of the sum.
    if (p.ninterior > 0) {
      slope += double(p.slope) * p.ninterior;
      interior += p.ninterior;
    }
  }
  // grown is at least 1 here, since it equals the region count, which was checked against zero.
  list->avg_area = area / grown;
  list->avg_height = height / grown;
  list->avg_mean = mean / grown;
  list->avg_fill = fill / grown;
  // The cast drops the fraction: widths 3 and 4 average to 3.
  list->avg_box_width = int16_t(box_w / grown);
  list->avg_box_height = int16_t(box_h / grown);
  // The mean slope of all interior points of all regions; no region has a radius of curvature.
  list->avg_slope = interior > 0 ? slope / interior : HUGE_VAL;
  list->avg_rad_curv = HUGE_VAL;
  return 0;
}

// pv_sort_regions lets through only 0 to 2 and 4 to 10, so the default case stands for key 10.
double region_key(const pvRegionInfo& p, int key) {
  constexpr double kMissing = feature_sort::kMissing;
  switch (key) {
    case 0: return p.height == kNoData ? kMissing : p.height;
    case 1: return p.mean > kNoData ? kMissing : p.mean;
    case 2: return p.area == 0xFFFFFFFFu ? kMissing : p.area;
    case 4: return p.slope == kNoData ? kMissing : p.slope;
    case 5: return p.rad_curv == FLT_MAX ? kMissing : p.rad_curv;
    case 6: return p.x == 0x7FFF ? kMissing : p.x;
    case 7: return p.y == 0x7FFF ? kMissing : p.y;
    case 8: return p.min_ext;
    case 9: return p.max_ext;
    default: return p.aspect;
  }
}

}  // namespace

void pv_region_list_free(pvRegionList* list) {
  // Clearing the pointer and count afterwards lets a second call find nothing to free; the
  // averages and npoints keep their values.
  if (list->items) dm_free(list->items);
  list->items = nullptr;
  list->count = 0;
}

int pv_find_regions(const datamat* src, int32_t threshold, int32_t upper, int32_t lower, int32_t min_area,
                    int32_t max_area, int32_t capacity, datamat* work, pvRegionList* list, uint8_t shapes,
                    uint8_t peaks) {
  // Only the counts are reset. items must already be null or a block from the allocation hooks,
  // because a successful search resizes it.
  list->count = 0;
  list->npoints = 0;
  if (!src || !work) return ERR_BAD_PARAM;
  bool negated = false;
  int err = find_regions(src, threshold, upper, lower, min_area, max_area, capacity, work, list, shapes, peaks != 0,
                         &negated);
  // The work map is shown by the caller, so its values go back to their own sign on every path.
  if (negated) (void)mt_negate(work);  // cannot fail on the map that was negated before
  // The shape step can fail after the new records are already in the list, so the count is cleared
  // again.
  if (err) list->count = 0;
  return err;
}

int pv_find_peaks(const datamat* src, int32_t threshold, int32_t upper, int32_t lower, int32_t min_area,
                  int32_t max_area, int32_t capacity, datamat* work, pvRegionList* list, uint8_t shapes) {
  return pv_find_regions(src, threshold, upper, lower, min_area, max_area, capacity, work, list, shapes, 1);
}

int pv_find_valleys(const datamat* src, int32_t threshold, int32_t upper, int32_t lower, int32_t min_area,
                    int32_t max_area, int32_t capacity, datamat* work, pvRegionList* list, uint8_t shapes) {
  return pv_find_regions(src, threshold, upper, lower, min_area, max_area, capacity, work, list, shapes, 0);
}

// Uses an explicit stack instead of recursion, so a large region does not deepen the call stack.
// out is written only at the end; an error on the way leaves it untouched, though mask bytes may
// already be cleared.
int pv_grow_region(int32_t* const* rows, uint8_t* const* mask_rows, int height, int width, int col, int row,
                   pvRegionInfo* out, int32_t* stack, int64_t stack_size, uint8_t peaks) {
  if (col < 0 || row < 0 || col >= width || row >= height || !dm_valid(rows[row][col]) || mask_rows[row][col] != 1 ||
      stack_size < 1)
    return ERR_BAD_PARAM;
  int64_t sp = 0;
  // The row goes into the upper 16 bits and the column into the lower: row 3, column 5 is 196613,
  // and the shift and mask below give 3 and 5 again.
  stack[sp++] = row * 65536 + col;
  int16_t xmin = int16_t(col), xmax = int16_t(col), ymin = int16_t(row), ymax = int16_t(row);
  // The first point visited is the extreme until a strictly larger value comes.
  int64_t largest = INT64_MIN;
  int x = col, y = row;
  double sum = 0, slope_sum = 0;
  uint32_t area = 0;
  int32_t interior = 0;
  while (sp > 0) {
    const int32_t pos = stack[--sp];
    const int r = pos >> 16, c = pos & 0xFFFF;
    const int32_t v = rows[r][c];
    // Several neighbours can push the same point before it is popped. The first pop clears its
    // mask byte, so later copies end here and nothing is counted twice.
    if (mask_rows[r][c] != 1 || !dm_valid(v)) continue;
    mask_rows[r][c] = 0;
    sum += v;
    ++area;
    if (v > largest) {
      largest = v;
      x = c;
      y = r;
    }
    // Points on the window edge count for area, mean and extreme but lack a neighbour, so they
    // give no slope.
    if (r > 0 && c > 0 && r < height - 1 && c < width - 1) {
      const int32_t l = rows[r][c - 1], rt = rows[r][c + 1], u = rows[r - 1][c], d = rows[r + 1][c];
      if (dm_valid(l) && dm_valid(rt) && dm_valid(u) && dm_valid(d)) {
        const double dx = double(l) - rt, dy = double(u) - d;
        // This is twice the length of the difference vector: dx 3 and dy 4 give 10.
        slope_sum += std::sqrt(4 * (dx * dx + dy * dy));
        ++interior;
      }
    }
    const int nc[4] = {c - 1, c, c + 1, c};
    const int nr[4] = {r, r - 1, r, r + 1};
    for (int k = 0; k < 4; ++k) {
      // The bounds tests must come before the mask lookup, which would otherwise read outside the
      // row tables.
      if (nc[k] < 0 || nr[k] < 0 || nc[k] >= width || nr[k] >= height || mask_rows[nr[k]][nc[k]] != 1) continue;
      if (sp >= stack_size) return ERR_BAD_PARAM;
      stack[sp++] = nr[k] * 65536 + nc[k];
      // The box may grow already at the push, because a mask built by mt_valid_to_mask marks only
      // valid points, and those are counted when popped.
      if (nc[k] < xmin) xmin = int16_t(nc[k]);
      if (nc[k] > xmax) xmax = int16_t(nc[k]);
      if (nr[k] < ymin) ymin = int16_t(nr[k]);
      if (nr[k] > ymax) ymax = int16_t(nr[k]);
    }
  }
  std::memset(out, 0, sizeof *out);
  out->area = area;
  out->ninterior = interior;
  out->xmin = xmin;
  out->ymin = ymin;
  out->xmax = xmax;
  out->ymax = ymax;
  out->x = int16_t(x);
  out->y = int16_t(y);
  out->height = clamp_to_int32(peaks ? largest : -largest);
  // The area is at least 1, since the seed was checked for a value and a mask byte. The cast
  // truncates: a sum of -7 over 2 points gives -3.
  out->mean = clamp_to_int32(int64_t((peaks ? sum : -sum) / area));
  out->rad_curv = FLT_MAX;
  if (interior > 0) {
    const int64_t s = int64_t(slope_sum) / interior;
    // The cap keeps a very steep slope below the no-data range, so it cannot be read as a missing
    // value.
    out->slope = s >= kNoDataMin ? kNoDataMin - 1 : int32_t(s);
  } else {
    out->slope = kNoData;
  }
  return 0;
}

int mt_valid_to_mask(const datamat* m, mask* msk) {
  if (!wn_inside(&m->window, &msk->window)) return ERR_IMPROPER_WINDOW;
  const int W = m->window.width, H = m->window.height;
  if (W <= 0 || H <= 0) return 0;
  const int64_t step = mask_padded_width(msk->window);
  uint8_t* top = mt_mask_elem(msk, m->window.x, m->window.y);
  for (int r = 0; r < H; ++r) {
    const int32_t* src = m->matrix + int64_t(r) * W;
    // Mask rows lie in memory in the opposite order to map rows, so each further map row is one
    // padded mask width lower.
    uint8_t* dst = top - r * step;
    for (int c = 0; c < W; ++c) dst[c] = dm_valid(src[c]);
  }
  return 0;
}

void pv_sort_regions(pvRegionList* list, int key, int32_t direction) {
  // Without this test key 3 and unknown numbers would reach the default case of region_key and
  // sort by aspect.
  if (key < 0 || key == 3 || key > 10) return;
  feature_sort::sort_items(list->items, int32_t(list->count), direction,
                           [key](const pvRegionInfo& p) { return region_key(p, key); });
}

void pv_sort_valley_regions(pvRegionList* list, int key, int32_t direction) {
  // With means -50 and -10, direction 1 becomes a plain ascending sort with -50 first; other
  // directions become 1 and put -10 first.
  if (key == 0 || key == 1) direction = direction == 1 ? 0 : 1;
  pv_sort_regions(list, key, direction);
}
