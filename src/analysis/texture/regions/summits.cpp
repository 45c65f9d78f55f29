/*
 * Scans the interior of a height map for cells that stand clear of their four neighbours, and
 * turns each hit into a record of height, slope and curvature. The list builder runs that scan
 * into a scratch array, sorts it by height, copies the lowest fraction into the list and averages
 * each property over what was kept. Sorting and averaging both leave out or set apart values that
 * mark a property as missing. The remaining functions work on a finished list: one paints a
 * property back into a map, the other reorders the records in place.
 */
#include "analysis/texture/regions/summits.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "analysis/texture/regions/feature_sort.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/map/map_statistics.h"
#include "core/map/matrix_fill.h"

namespace {

// Keeps a derived integer inside the valid range, so that a value never reads as missing.
int32_t clamp_valid(int64_t v) {
  if (v >= kNoDataMin) return kNoDataMin - 1;
  if (v < INT32_MIN) return INT32_MIN;
  return int32_t(v);
}

// With height 10, neighbours 7, 8, 6, 8 and s2 = 1, the sum is 29 and 29 / 4 gives 7, so
// mean_height is 3. The squared differences add up to 33, sqrt(264) is 16.25 and slope becomes 16.
// The Laplacian is -11, so rad_curv is 2 / 11, about 0.18.
summitInfo make_summit(int c, int r, int32_t h, int32_t l, int32_t rt, int32_t u, int32_t d, float s2) {
  summitInfo s;
  s.x = int16_t(c);
  s.y = int16_t(r);
  s.height = h;
  const int64_t sum = int64_t(l) + rt + u + d;
  s.mean_height = clamp_valid(int64_t(h) - sum / 4);
  double sq = 0;
  for (int32_t n : {l, rt, u, d}) {
    const double dv = double(n) - h;
    sq += dv * dv;
  }
  s.slope = clamp_valid(int64_t(std::sqrt(8 * sq) + 0.5));
  // Every neighbour lies at least one unit below, so the Laplacian is at most -4.
  const int64_t lap = (int64_t(l) - 2 * int64_t(h) + rt) + (int64_t(u) - 2 * int64_t(h) + d);
  const double rc = -2.0 * double(s2) / double(lap);
  s.rad_curv = rc <= double(FLT_MAX) ? float(rc) : FLT_MAX;
  return s;
}

using feature_sort::sort_items;
constexpr double kMissingKey = feature_sort::kMissing;

// Maps each property's missing marker to one common key, so the sort can group such entries
// whatever the field. Any key outside 0 to 4 reads y, so callers must check the range first.
double summit_key(const summitInfo& s, int key) {
  switch (key) {
    case 0: return s.height == kNoData ? kMissingKey : s.height;
    case 1: return s.mean_height >= kNoDataMin ? kMissingKey : s.mean_height;
    case 2: return s.slope == kNoData ? kMissingKey : s.slope;
    case 3: return s.rad_curv == FLT_MAX ? kMissingKey : s.rad_curv;
    case 4: return s.x == 0x7FFF ? kMissingKey : s.x;
    default: return s.y == 0x7FFF ? kMissingKey : s.y;
  }
}

}  // namespace

int mt_find_summits(const datamat* m, float spacing, int32_t threshold, int32_t min_height, int32_t capacity,
                    summitInfo* out, int32_t* count) {
  *count = 0;
  // A threshold of at least 1 keeps the Laplacian in make_summit below zero, so its division is
  // defined, and keeps INT32_MIN + threshold from overflowing.
  if (threshold < 1) return ERR_PARAM_OUT_OF_RANGE;
  const int W = m->window.width, H = m->window.height;
  if (H < 3 || W < 3 || !m->matrix) return 0;
  auto* hits = static_cast<uint8_t*>(dm_alloc(size_t(W) + 8));
  if (!hits) return ERR_NO_MEM;
  const float s2 = spacing * spacing;
  // h - n > threshold is n < h - threshold; the difference saturates at INT32_MIN (where no
  // value lies below it), so the test stays in 32 bits.
  const int32_t lowest = INT32_MIN + threshold;
  int32_t n = 0;
  int err = 0;
  for (int r = 1; r < H - 1 && !err; ++r) {
    const int32_t* up = m->matrix + int64_t(r - 1) * W;
    const int32_t* cur = up + W;
    const int32_t* dn = cur + W;
    // First the flags of the whole row, branch-free, then the rare hits.
    for (int c = 1; c < W - 1; ++c) {
      const int32_t h = cur[c], l = cur[c - 1], rt = cur[c + 1], u = up[c], d = dn[c];
      const int32_t lim = h >= lowest ? h - threshold : INT32_MIN;
      // Missing neighbours need no test of their own: h is below kNoDataMin and lim is lower
      // still, so a missing value can't be under lim. With h = 100 and threshold 10, lim is 90: a
      // neighbour of 89 passes and one of 90 fails.
      hits[c] = uint8_t((h < kNoDataMin) & (h >= min_height) & (l < lim) & (rt < lim) & (u < lim) & (d < lim));
    }
    for (int c = 1; c < W - 1; ++c) {
      if (!hits[c]) continue;
      // Tested before the write, so a map with exactly `capacity` summits succeeds and only one
      // more raises the error. The records already written stay in out.
      if (n >= capacity) {
        n = capacity < 0 ? 0 : capacity;
        err = ERR_TOO_MANY_SUMMITS;
        break;
      }
      out[n++] = make_summit(c, r, cur[c], cur[c - 1], cur[c + 1], up[c], dn[c], s2);
    }
  }
  dm_free(hits);
  *count = n;
  return err;
}

// items must be null or come from dm_alloc, so a new list has to be initialised before its first
// use. Clearing the pointer lets the call be repeated.
void summit_list_free(summitList* list) {
  if (list->items) dm_free(list->items);
  list->items = nullptr;
  list->count = 0;
}

int mt_summits(const datamat* m, float spacing, int32_t threshold, int32_t min_height, int32_t capacity,
               float keep, summitList* list) {
  summit_list_free(list);
  list->avg_height = list->avg_mean_height = list->avg_slope = list->avg_rad_curv = 0;
  if (keep == 0) return 0;
  if (capacity < 0) return ERR_PARAM_OUT_OF_RANGE;
  if (int err = mt_count_valid(m, nullptr, &list->npoints)) return err;
  // At least one record is requested, so a capacity of 0 doesn't ask for an empty block.
  auto* work = static_cast<summitInfo*>(dm_alloc(sizeof(summitInfo) * size_t(capacity > 0 ? capacity : 1)));
  if (!work) return ERR_NO_MEM;
  int32_t found = 0;
  int err = mt_find_summits(m, spacing, threshold, min_height, capacity, work, &found);
  if (!err && found == 0) err = ERR_ALL_BAD_DATA;
  if (!err) {
    // Direction 0 leaves the order ascending, which makes the first `kept` records the lowest
    // ones.
    sort_items(work, found, 0, [](const summitInfo& s) { return summit_key(s, 0); });
    // The product is formed in single precision, as the summit cell's percentages are.
    const float kept_f = float(found) * keep;
    // Truncates: 7 summits at keep 0.5 give 3.5, so 3 stay. A negative fraction keeps none and one
    // above 1 keeps all.
    int32_t kept = kept_f > 0 ? int32_t(kept_f) : 0;
    if (kept > found) kept = found;
    if (kept > 0) {
      list->items = static_cast<summitInfo*>(dm_alloc(sizeof(summitInfo) * size_t(kept)));
      if (!list->items) {
        err = ERR_NO_MEM;
      } else {
        std::memcpy(list->items, work, sizeof(summitInfo) * size_t(kept));
        list->count = kept;
      }
    }
  }
  if (!err) {
    double sh = 0, smh = 0, ss = 0, sr = 0;
    // Each property has its own divisor, so a record lacking one value still counts in the other
    // means. A mean without any values stays 0.
    int32_t nh = 0, nmh = 0, ns = 0, nr = 0;
    for (int32_t i = 0; i < list->count; ++i) {
      const summitInfo& s = list->items[i];
      if (s.height < kNoDataMin) sh += s.height, ++nh;
      if (s.mean_height < kNoDataMin) smh += s.mean_height, ++nmh;
      if (s.slope < kNoDataMin) ss += s.slope, ++ns;
      if (s.rad_curv < FLT_MAX) sr += s.rad_curv, ++nr;
    }
    if (nh) list->avg_height = sh / nh;
    if (nmh) list->avg_mean_height = smh / nmh;
    if (ns) list->avg_slope = ss / ns;
    if (nr) list->avg_rad_curv = sr / nr;
  }
  dm_free(work);
  return err;
}

int mt_from_summits(datamat* m, const summitList* list, int kind) {
  mt_fill(m, kNoData);
  if (kind < 0 || kind > 2 || !m->matrix) return 0;
  const int W = m->window.width, H = m->window.height;
  for (int32_t i = 0; i < list->count; ++i) {
    const summitInfo& s = list->items[i];
    if (s.x < 0 || s.y < 0 || s.x >= W || s.y >= H) continue;
    // When two records share a position, the later one in the list wins.
    m->matrix[int64_t(s.y) * W + s.x] = kind == 0 ? s.height : kind == 1 ? s.mean_height : s.slope;
  }
  return 0;
}

void pv_sort_summits(summitList* list, int key, int32_t direction) {
  if (key < 0 || key > 5) return;
  sort_items(list->items, list->count, direction, [key](const summitInfo& s) { return summit_key(s, key); });
}
