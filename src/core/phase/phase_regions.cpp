// Region growing, seeding, deleting, ordering and storing of the phase connection.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/phase/phase_connect_kernels.h"
#include "core/row_access.h"
#include "core/window.h"

// Each answer is a power of two, which the bit mask in unwrap_to needs of its period.
int32_t cn_counts_per_fringe(int phase_res) {
  switch (phase_res) {
    case 1: return 32768;
    case 2: return 131072;
    default: return 4096;
  }
}

// Resets both maps before any seeding: usable points become kUnvisited, no-data points kNoData,
// and no point has an id. The work and id maps are packed at W values a row, while the data keeps
// its own stride.
void cn_init_work(const cnGrid& g) {
  for (int32_t r = 0; r < g.H; ++r) {
    const int32_t* d = g.data + r * g.data_stride;
    int32_t* o = g.work + int64_t(r) * g.W;
    int16_t* m = g.ids + int64_t(r) * g.W;
    for (int32_t c = 0; c < g.W; ++c) o[c] = d[c] >= kNoDataMin ? kNoData : kUnvisited;
    std::fill_n(m, g.W, kNoRegion);
  }
}

// Searches in row order from the position passed in, that point included, so successive calls
// resume where the last one stopped. The caller must have overwritten the previous seed in the
// work map, or it would be found again. When nothing is left, row and col stay as they were.
int cn_next_seed(const int32_t* work, int32_t rows, int32_t cols, int32_t* row, int32_t* col) {
  const int64_t all = int64_t(rows) * cols;
  for (int64_t i = int64_t(*row) * cols + *col; i < all; ++i)
    if (work[i] == kUnvisited) {
      *row = int32_t(i / cols);
      *col = int32_t(i % cols);
      return 1;
    }
  return 0;
}

namespace {

// v brought within [-F/2, F/2) of the connected neighbour c: v - F * floor((v - c + F/2) / F),
// in wrapping 32-bit arithmetic as the whole connection is.
inline int32_t unwrap_to(int32_t v, int32_t c, uint32_t half, uint32_t neg_f) {
  // The mask rounds down to a multiple of F and works only for a power of two. With F = 4096, v =
  // 5000 and c = 100, the sum 4900 + 2048 = 6948 is masked to 4096, giving 904, which is 804 from
  // c.
  return int32_t(uint32_t(v) - ((uint32_t(v) - uint32_t(c) + half) & neg_f));
}

// Fills by horizontal runs with an explicit stack instead of recursion. The seed must already hold
// its value and id, and rec its region number. A point is marked before it is pushed, so none is
// pushed twice. The record's count and box are written only on success.
template <bool kUnwrap>
int grow(const cnGrid& g, int32_t seed_row, int32_t seed_col, regionInfo* rec, int32_t F, cnPoint* stack,
         int64_t capacity) {
  const uint32_t half = uint32_t(F / 2), neg_f = uint32_t(-F);
  const int16_t id = int16_t(rec->region);
  const int32_t W = g.W, H = g.H;
  auto value = [&](int32_t v, int32_t from) {
    if constexpr (kUnwrap) return unwrap_to(v, from, half, neg_f);
    else return (void)from, v;
  };
  int32_t count = 1;
  int32_t rmin = 32767, rmax = -32768, cmin = 32767, cmax = -32768;
  int64_t top = 0;
  stack[top++] = {int16_t(seed_row), int16_t(seed_col)};
  while (top > 0) {
    const cnPoint p = stack[--top];
    const int32_t r = p.r, c = p.c;
    rmin = std::min(rmin, r), rmax = std::max(rmax, r);
    int32_t* o = g.work + int64_t(r) * W;
    const int32_t* d = g.data + r * g.data_stride;
    int16_t* m = g.ids + int64_t(r) * W;
    int32_t L = c, R = c;
    // Each step unwraps against the neighbour just connected, not against the seed, so the values
    // may drift over many fringes along a run while adjacent points stay within half a fringe.
    while (L > 0 && o[L - 1] == kUnvisited) {
      o[L - 1] = value(d[L - 1], o[L]);
      m[L - 1] = id;
      --L;
    }
    while (R < W - 1 && o[R + 1] == kUnvisited) {
      o[R + 1] = value(d[R + 1], o[R]);
      m[R + 1] = id;
      ++R;
    }
    // The popped point was counted when it was pushed (the seed by the initial 1), so only the
    // others are added: popped at column 5 with a run from 3 to 8, this adds 5 for six points.
    count += R - L;
    cmin = std::min(cmin, L), cmax = std::max(cmax, R);
    // One point of every unvisited run of the rows below and above is connected and pushed; its
    // own extension reaches the rest of its run.
    for (int32_t nr : {r + 1, r - 1}) {
      if (nr < 0 || nr >= H) continue;
      int32_t* on = g.work + int64_t(nr) * W;
      const int32_t* dn = g.data + nr * g.data_stride;
      int16_t* mn = g.ids + int64_t(nr) * W;
      int32_t x = L;
      while (x <= R) {
        if (on[x] != kUnvisited) {
          ++x;
          continue;
        }
        if (top >= capacity) return ERR_REGION_STACK_OVERFLOW;
        // The first point of a run takes its value from the point directly above or below it in
        // the current row, which is already connected.
        on[x] = value(dn[x], o[x]);
        mn[x] = id;
        ++count;
        stack[top++] = {int16_t(nr), int16_t(x)};
        ++x;
        while (x <= R && on[x] == kUnvisited) ++x;
      }
    }
  }
  rec->npoints = count;
  rec->xmin = int16_t(cmin), rec->xmax = int16_t(cmax);
  rec->ymin = int16_t(rmin), rec->ymax = int16_t(rmax);
  return 0;
}

}  // namespace

int cn_flood_fill_region(const cnGrid& g, int32_t seed_row, int32_t seed_col, regionInfo* rec, int32_t F,
                         bool unwrap, cnPoint* stack, int64_t capacity) {
  return unwrap ? grow<true>(g, seed_row, seed_col, rec, F, stack, capacity)
                : grow<false>(g, seed_row, seed_col, rec, F, stack, capacity);
}

// Scans only the region's box, and the id test spares other regions that reach into it. The work
// map gets kNoData rather than kUnvisited, so the points are not seeded again.
void cn_delete_region(const cnGrid& g, regionInfo* rec) {
  const int16_t id = int16_t(rec->region);
  for (int32_t r = rec->ymin; r <= rec->ymax; ++r) {
    int32_t* o = g.work + int64_t(r) * g.W;
    int16_t* m = g.ids + int64_t(r) * g.W;
    for (int32_t c = rec->xmin; c <= rec->xmax; ++c)
      if (m[c] == id) {
        o[c] = kNoData;
        m[c] = kNoRegion;
      }
  }
  rec->npoints = 0;
}

int cn_flood_regions(const cnGrid& g, int32_t F, bool unwrap, regionInfo* regions, int32_t* count,
                     int32_t min_area, int32_t max_area, int16_t first_id) {
  *count = 0;
  cn_init_work(g);
  if (g.W <= 0 || g.H <= 0) return 0;
  // Every push marks a new point of the window, so a stack of one entry per point never
  // overflows, whatever the pattern of invalid points.
  const int64_t all = int64_t(g.W) * g.H;
  auto* stack = static_cast<cnPoint*>(dm_alloc(sizeof(cnPoint) * size_t(all)));
  if (!stack) return ERR_NO_MEM;
  int32_t n = -1, row = 0, col = 0;
  int err = 0;
  while (cn_next_seed(g.work, g.H, g.W, &row, &col)) {
    // Ids are 16-bit: a region beyond the last representable id cannot be labelled.
    if (n + first_id >= kMaxRegionId || n >= kRegionArraySize - 1) {
      err = ERR_TOO_MANY_REGIONS;
      break;
    }
    ++n;
    const int64_t at = int64_t(row) * g.W + col;
    // The seed keeps its raw data value and so fixes the level that the rest of the region is
    // unwrapped to. It also stops being unvisited here, as the fill expects.
    g.work[at] = g.data[row * g.data_stride + col];
    g.ids[at] = int16_t(first_id + n);
    regionInfo& rec = regions[n];
    rec = {};
    rec.region = first_id + n;
    if ((err = cn_flood_fill_region(g, row, col, &rec, F, unwrap, stack, all))) break;
    // Stepping n back hands the id and the record slot to the next region, so the kept ids stay
    // consecutive from first_id.
    if (rec.npoints < min_area || rec.npoints > max_area) {
      cn_delete_region(g, &rec);
      --n;
    } else if (rec.npoints == all) {
      break;
    }
  }
  dm_free(stack);
  *count = n + 1;
  return err;
}

// Distances run between box centres and are truncated to whole pixels: offsets of 3 and 4 give 5,
// while 1 and 1 give 1. Regions at equal distance keep their earlier order. The reference is read
// before the sort moves any record.
void cn_sort_by_distance(regionInfo* regions, int32_t ref, int32_t first, int32_t count) {
  if (count <= 0) return;
  auto cx = [](const regionInfo& r) { return r.xmin + (r.xmax - r.xmin) / 2; };
  auto cy = [](const regionInfo& r) { return r.ymin + (r.ymax - r.ymin) / 2; };
  const int32_t rx = cx(regions[ref]), ry = cy(regions[ref]);
  regions[ref].dist = 0;
  for (int32_t i = first; i < first + count; ++i) {
    const double dx = int16_t(cx(regions[i]) - rx), dy = int16_t(cy(regions[i]) - ry);
    regions[i].dist = uint16_t(int32_t(std::sqrt(dx * dx + dy * dy)));
  }
  std::stable_sort(regions + first, regions + first + count,
                   [](const regionInfo& a, const regionInfo& b) { return a.dist < b.dist; });
}

// Reorders the records only; the ids in the map stay, so a record is matched to its points by its
// region field and not by its position.
void cn_order_regions(const shortmat* ids, int32_t n, regionInfo* regions, const connectParms* p) {
  if (n <= 1) return;
  auto by_size = [](const regionInfo& a, const regionInfo& b) { return a.npoints > b.npoints; };
  int32_t k = 0;
  const mask* mk = p->ref_mask;
  const bool use_mask = mk && mk->matrix && ids && ids->matrix;
  if (use_mask) {
    // Regions with a point on a set pixel of the reference mask come first.
    uint8_t touches[kMaxRegionId + 1] = {};
    windowInfo o;
    if (!wn_intersect(&mk->window, &ids->window, &o)) {
      for (int32_t y = o.y; y < o.y + o.height; ++y) {
        const int16_t* m = mt_i16_ptr_at(ids, o.x, int16_t(y));
        const uint8_t* b = mt_mask_elem(mk, o.x, int16_t(y));
        // The sign test leaves out points without a region, whose id is negative and could not
        // index the table.
        for (int32_t i = 0; i < o.width; ++i)
          if (m[i] >= 0 && (b[i] & mk->bits)) touches[m[i]] = 1;
      }
    }
    k = int32_t(std::stable_partition(regions, regions + n,
                                      [&](const regionInfo& r) {
                                        return r.region >= 0 && r.region <= kMaxRegionId && touches[r.region];
                                      }) -
                regions);
    if (k > 1) {
      std::stable_sort(regions, regions + k, by_size);
      // The largest region on the mask stays first as the reference, and the others on the mask
      // follow by distance from it.
      if (p->order_by_size == 0 && k > 2) cn_sort_by_distance(regions, 0, 1, k - 1);
    }
  }
  if (use_mask && k > 0) {
    // The regions off the mask are sorted among themselves behind the first k, either by size or
    // by distance from the leading region.
    if (p->order_by_size == 1) std::stable_sort(regions + k, regions + n, by_size);
    else cn_sort_by_distance(regions, 0, k, n - k);
    return;
  }
  // No region on the mask (or none given): the largest region leads.
  std::stable_sort(regions, regions + n, by_size);
  if (p->order_by_size == 0) cn_sort_by_distance(regions, 0, 1, n - 1);
}

// Moves the boxes by (x0, y0) in the caller's array as well, so a second call on the same records
// would shift them twice. The list should arrive empty, because its items pointer is replaced
// without being released.
int cn_store_regions(regionList* list, int32_t n, regionInfo* regions, int16_t x0, int16_t y0) {
  if (!list || n <= 0) return 0;
  for (int32_t i = 0; i < n; ++i) {
    regionInfo& r = regions[i];
    r.xmin = int16_t(r.xmin + x0), r.xmax = int16_t(r.xmax + x0);
    r.ymin = int16_t(r.ymin + y0), r.ymax = int16_t(r.ymax + y0);
  }
  void* block = dm_alloc(size_t(n) * sizeof(regionInfo));
  if (!block) return ERR_NO_MEM;
  std::memcpy(block, regions, size_t(n) * sizeof(regionInfo));
  list->items = static_cast<regionInfo*>(block);
  list->count = n;
  return 0;
}
