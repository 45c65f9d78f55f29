/*
 * Unwraps a map of wrapped counts by growing 8-connected regions, least noisy points first. A
 * merit is computed for the points, those below the noise limit are sorted into levels of similar
 * merit, and regions are seeded in scan order; growth takes queued points from the lowest level
 * that has one and derives their fringe order from connected neighbours. The output is the input
 * plus order times counts per fringe. Regions are then ordered, joined unless type is 3, and
 * stored. The merit routines read the counts per fringe from a per-thread variable, so it must be
 * set before them.
 */
#include "core/phase_connect/noise_connect.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/phase_connect/phase_connect_kernels.h"
#include "core/phase_connect/region_list.h"
#include "core/record_alloc.h"
#include "core/row_access.h"
#include "core/system/timer.h"
#include "core/window.h"

namespace {

// A buffer of the connection that could not be had: the log names its size, then the routine's
// failure line follows.
int no_memory(int64_t bytes) {
  // The size is clamped because the format takes an int. ERR_NO_MEM is returned so that a caller
  // can log and fail in one statement.
  char stamp[64];
  u_timestamp(stamp);
  tb_printf("%s dm_alloc(%d) failed during cn_fconnect_noise_ctype\n", stamp, int(std::min<int64_t>(bytes, INT32_MAX)));
  return ERR_NO_MEM;
}

// Per thread, so that connections on different threads keep their own resolution.
thread_local int32_t tFringe = 4096;

constexpr int32_t kMeritBins = 98304;
constexpr int32_t kTargetLevels = 30;
// The region table of one call; a call that reaches its last record fails.
constexpr int32_t kRegionTable = 50000;

// Distance of two counts on the fringe circle. The values need not lie within one fringe of each
// other (a gap map does not): the difference is reduced by whole fringes first.
int32_t wrapped_distance(int32_t a, int32_t b, int32_t fringe) {
  // The remainder lies in 0..fringe-1 and the shorter way round is taken: with fringe 4096, 4000
  // and 100 differ by 3900, which is over 2048, so the distance is 196.
  const int64_t d = std::llabs(int64_t(a) - b) % fringe;
  return int32_t(d <= fringe / 2 ? d : fringe - d);
}

// The whole fringes between two values: the nearest, half a fringe counting away from zero.
int32_t fringes_between(int64_t d, int32_t fringe, int32_t half) {
  // Integer division truncates toward zero, so the negative side is mirrored to round alike. With
  // fringe 4096, d = 3900 gives 5948 / 4096 = 1 and d = -2048 gives -1.
  return d >= 0 ? int32_t((d + half) / fringe) : -int32_t((-d + half) / fringe);
}

// Rows of a map under a window inside its own.
struct Rows {
  const int32_t* base;
  int64_t stride;
  const int32_t* row(int32_t r) const { return base + r * stride; }
};
// The stride stays that of the whole map, while row and column count from the window's corner. The
// result points into the map and holds no storage of its own.
Rows rows_of(const datamat* m, const windowInfo& w) { return {mt_data_elem(m, w.x, w.y), m->window.width}; }

// Neighbours outside the window are not looked at, even where the map has values there, so a point
// on the window's edge has at most five and a corner point three.
void merit_neighbours(const Rows& in, int32_t W, int32_t H, int32_t* merit) {
  const int32_t F = tFringe;
  for (int32_t r = 0; r < H; ++r)
    for (int32_t c = 0; c < W; ++c) {
      int32_t& m = merit[int64_t(r) * W + c];
      m = kNoData;
      const int32_t v = in.row(r)[c];
      if (!dm_valid(v)) continue;
      int64_t sum = 0;
      int n = 0;
      for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) {
          const int32_t rr = r + dr, cc = c + dc;
          if ((dr == 0 && dc == 0) || rr < 0 || cc < 0 || rr >= H || cc >= W) continue;
          const int32_t u = in.row(rr)[cc];
          if (!dm_valid(u)) continue;
          sum += wrapped_distance(u, v, F);
          ++n;
        }
      // Three valid neighbours at least: all of them at a corner.
      if (n >= 3) m = int32_t(sum / n);
    }
}

// Fits a plane through the centre value to each 3 x 3 block and takes the mean absolute residual,
// so a steady slope costs nothing: with 100 counts per column sx is 600 / 6 = 100 and the residual
// is 0. The neighbour-difference merit would charge that slope as noise.
int merit_plane(const Rows& in, int32_t W, int32_t H, int32_t* merit) {
  const int32_t F = tFringe, half = F / 2;
  double sum = 0;
  int64_t n = 0;
  for (int32_t r = 0; r < H; ++r)
    for (int32_t c = 0; c < W; ++c)
      if (dm_valid(in.row(r)[c])) sum += in.row(r)[c], ++n;
  // A work map one point wider on every side, the missing values filled with the mean.
  const int32_t mean = n ? int32_t(sum / double(n)) : 0;
  // The border lets the 3 x 3 loops below run without bounds tests. Border cells keep the mean, as
  // do cells without data, so they count as ordinary neighbours in the fit.
  const int64_t WW = int64_t(W) + 2;
  std::vector<int32_t> work;
  try {
    work.assign(size_t(WW * (H + 2)), mean);
  } catch (const std::bad_alloc&) {
    return ERR_NO_MEM;
  }
  for (int32_t r = 0; r < H; ++r)
    for (int32_t c = 0; c < W; ++c)
      if (dm_valid(in.row(r)[c])) work[size_t((r + 1) * WW + c + 1)] = in.row(r)[c];
  for (int32_t r = 0; r < H; ++r)
    for (int32_t c = 0; c < W; ++c) {
      int32_t& m = merit[int64_t(r) * W + c];
      const int32_t cv = in.row(r)[c];
      if (!dm_valid(cv)) {
        m = kNoData;
        continue;
      }
      // Each value is first moved by whole fringes to within half a fringe of the centre;
      // otherwise a wrap inside the block would look like a steep step.
      int64_t v[3][3];
      int64_t sx = 0, sy = 0;
      for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
          int64_t x = work[size_t((r + 1 + j) * WW + c + 1 + i)];
          while (x - cv > half) x -= F;
          while (x - cv < -half) x += F;
          v[j + 1][i + 1] = x;
          sx += i * x;
          sy += j * x;
        }
      // Least-squares slope over three columns by three rows: the squares of the offsets -1, 0, 1
      // sum to 2 per row, 6 in all.
      sx /= 6;
      sy /= 6;
      int64_t res = 0;
      for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) res += std::llabs(v[j + 1][i + 1] - (cv + i * sx + j * sy));
      // The centre lies on the plane and adds nothing, hence 8 and not 9. The cap keeps a very
      // large residual from being read as no data.
      m = int32_t(std::min<int64_t>(res / 8, kNoData - 1));
    }
  return 0;
}

int merit_into(const Rows& in, int32_t W, int32_t H, int32_t* merit, int mode) {
  if (mode == kMeritNeighbours) {
    merit_neighbours(in, W, H, merit);
    return 0;
  }
  return merit_plane(in, W, H, merit);
}

// The state of one connection over out's window (W x H, row order).
struct Unwrap {
  int32_t W = 0, H = 0, F = 4096, half = 2048;
  Rows in{};
  int32_t* out = nullptr;
  int16_t* ids = nullptr;
  int32_t discon_action = 0;
  // Indexed row * W + column. order is the fringe order, kNoData while a point is unconnected.
  // level is the queue a point may still enter; kNoData means it may not, because it has no value,
  // is too noisy, or has already been queued or used as a seed.
  std::vector<int32_t> merit, order, level;
  std::vector<int32_t> level_of_value;
  std::vector<int32_t> level_start, level_count;
  std::vector<uint32_t> queue;  // (x << 16 | y) entries, the levels' queues back to back
  int32_t nlevels = 0;

  // Clearing the level on entry means a point is queued at most once per call. That keeps each
  // level within its own stretch of the queue, which has room for exactly the points counted into
  // it. Row and column must each fit 16 bits.
  void push(int32_t r, int32_t c) {
    const int64_t i = int64_t(r) * W + c;
    const int32_t l = level[size_t(i)];
    queue[size_t(level_start[size_t(l)] + level_count[size_t(l)]++)] = uint32_t(c) << 16 | uint32_t(r);
    level[size_t(i)] = kNoData;
  }

  // Splits the merits below the limit into levels of roughly equal population, so that taking the
  // best queued point needs no full sort. Points at or above the limit get no level and can
  // neither seed nor join a region.
  void build_levels(int32_t noise_limit) {
    const int32_t limit = std::min(noise_limit, kMeritBins - 1);
    std::vector<int32_t> histogram(size_t(std::max(limit, 0)), 0);
    int64_t n = 0;
    for (int32_t m : merit)
      if (m < limit) ++histogram[size_t(std::max(m, 0))], ++n;
    // A level closes once it holds at least p points. With 3000 points p is 100: if merit 0 has 60
    // points and merit 1 has 70, level 0 takes both and level 1 starts at queue place 130.
    const int64_t p = std::max<int64_t>(n / kTargetLevels, 1);
    level_of_value.assign(histogram.size(), 0);
    level_start.assign(1, 0);
    level_count.assign(1, 0);
    int64_t sum = 0, place = 0;
    for (int32_t v = 0; v < limit; ++v) {
      sum += histogram[size_t(v)];
      // Set before the level may close, so the value that fills a level still belongs to it.
      level_of_value[size_t(v)] = int32_t(level_start.size() - 1);
      if (sum >= p) {
        place += sum;
        sum = 0;
        level_start.push_back(int32_t(place));
        level_count.push_back(0);
      }
    }
    nlevels = int32_t(level_start.size());
    for (size_t i = 0; i < merit.size(); ++i) {
      const bool ok = dm_valid(in.row(int32_t(i / size_t(W)))[i % size_t(W)]) && merit[i] < limit;
      level[i] = ok ? level_of_value[size_t(std::max(merit[i], 0))] : kNoData;
      // The caller's merit map is copied from this array, so points refused by the noise limit
      // show there as no data too.
      if (!ok) merit[i] = kNoData;
      order[i] = kNoData;
    }
  }

  // Pushes the unqueued, unconnected neighbours of (r, c); the lowest level pushed to, or k.
  int32_t push_neighbours(int32_t r, int32_t c, int32_t k) {
    int32_t lowest = k;
    for (int32_t rr = std::max(r - 1, 0); rr <= std::min(r + 1, H - 1); ++rr)
      for (int32_t cc = std::max(c - 1, 0); cc <= std::min(c + 1, W - 1); ++cc) {
        const size_t j = size_t(int64_t(rr) * W + cc);
        if (order[j] != kNoData || level[j] == kNoData) continue;
        lowest = std::min(lowest, level[j]);
        push(rr, cc);
      }
    return lowest;
  }

  // Takes the last point queued at level k and tries to connect it. Returns the level to go on
  // from, which is lower than k when a better point was queued. A point left out here keeps its
  // cleared level, so it is not tried again in this call.
  int32_t grow_one(int32_t k, regionInfo* rec) {
    const uint32_t e = queue[size_t(level_start[size_t(k)] + --level_count[size_t(k)])];
    const int32_t c = int32_t(e >> 16), r = int32_t(e & 0xFFFF);
    const int32_t cv = in.row(r)[c];
    int32_t chosen = kNoData, chosen_merit = -1;
    bool agree = true;
    for (int32_t rr = std::max(r - 1, 0); rr <= std::min(r + 1, H - 1); ++rr)
      for (int32_t cc = std::max(c - 1, 0); cc <= std::min(c + 1, W - 1); ++cc) {
        const size_t j = size_t(int64_t(rr) * W + cc);
        if (order[j] == kNoData) continue;
        const int64_t d = int64_t(in.row(rr)[cc]) - cv;
        // The order that brings this point within half a fringe of that neighbour. With 4096
        // counts per fringe, a neighbour of 4000 at order 0 and a value of 100 here give d = 3900
        // and order 1, so the point becomes 4196.
        const int32_t cand = order[j] + fringes_between(d, F, half);
        const int32_t m = merit[j] == kNoData ? -1 : merit[j];
        if (chosen == kNoData) {
          chosen = cand, chosen_merit = m;
          continue;
        }
        if (cand != chosen) agree = false;
        if (m < chosen_merit) chosen = cand, chosen_merit = m;
      }
    if (chosen == kNoData) return k;
    // Disagreeing neighbours: the least noisy one decides (a noisy one would carry its own order
    // error into the clean points around it), or the point stays out.
    if (!agree && discon_action != 2) return k;
    const size_t i = size_t(int64_t(r) * W + c);
    order[i] = chosen;
    out[i] = int32_t(int64_t(cv) + int64_t(chosen) * F);
    ids[i] = int16_t(rec->region);
    rec->xmin = int16_t(std::min<int32_t>(rec->xmin, c));
    rec->xmax = int16_t(std::max<int32_t>(rec->xmax, c));
    rec->ymin = int16_t(std::min<int32_t>(rec->ymin, r));
    rec->ymax = int16_t(std::max<int32_t>(rec->ymax, r));
    ++rec->npoints;
    return push_neighbours(r, c, k);
  }

  // Runs until no level has a queued point, so the queues are empty again before the next seed.
  // Taking the minimum drops back to a better level as soon as one receives a point.
  void grow_region(regionInfo* rec) {
    int32_t k = 0;
    for (;;) {
      while (k < nlevels && level_count[size_t(k)] == 0) ++k;
      if (k >= nlevels) return;
      k = std::min(k, grow_one(k, rec));
    }
  }

  // Undoes a region of unwanted size; its box bounds the search and the id test spares other
  // regions inside it. Levels are not restored, so these points cannot seed another region, and
  // the scan does not find the same one again.
  void erase(regionInfo* rec) {
    for (int32_t r = rec->ymin; r <= rec->ymax; ++r)
      for (int32_t c = rec->xmin; c <= rec->xmax; ++c) {
        const size_t i = size_t(int64_t(r) * W + c);
        if (ids[i] != rec->region) continue;
        order[i] = kNoData;
        out[i] = kNoData;
        ids[i] = kNoRegion;
      }
    rec->npoints = 0;
  }

  int core(const connectParms* p, int meritMode, regionInfo* table, int32_t* count) {
    *count = 0;
    if (p->noise_thresh < 0) return ERR_BAD_PARAM;
    // A percentage of one fringe: 25 with 4096 counts gives a limit of 1024. The comparison in
    // double comes before the cast, which would be undefined for a value beyond the int range.
    const double limit = double(p->noise_thresh) / 100.0 * F;
    const int32_t noise_limit = limit >= double(INT32_MAX) ? INT32_MAX : int32_t(limit);
    const size_t n = size_t(int64_t(W) * H);
    try {
      merit.resize(n);
      order.resize(n);
      level.resize(n);
      queue.resize(n);
    } catch (const std::bad_alloc&) {
      return no_memory(int64_t(n) * int64_t(3 * sizeof(int32_t) + sizeof(uint32_t)));
    }
    // The output is cleared before the input is read, so the two maps must not share storage.
    std::fill(out, out + n, kNoData);
    if (int e = merit_into(in, W, H, merit.data(), meritMode)) return e;
    build_levels(noise_limit);
    // Seeds leave out the outermost rows and columns; points there join by growth only. A window
    // less than three points wide or high therefore yields no region.
    for (int32_t r = 1; r < H - 1; ++r)
      for (int32_t c = 1; c < W - 1; ++c) {
        const size_t i = size_t(int64_t(r) * W + c);
        if (level[i] == kNoData) continue;
        // Region ids live in a 16-bit map: one more region than it can tell apart is refused.
        if (*count > kMaxRegionId || *count >= kRegionTable - 1) return ERR_TOO_MANY_REGIONS;
        regionInfo* rec = &table[*count];
        *rec = regionInfo{1, *count, 0, 0, int16_t(c), int16_t(r), int16_t(c), int16_t(r)};
        ids[i] = int16_t(*count);
        order[i] = 0;
        out[i] = in.row(r)[c];
        level[i] = kNoData;
        (void)push_neighbours(r, c, 0);
        grow_region(rec);
        // The count, which is also the next id, advances only for a kept region, so ids stay
        // without gaps and the record of a dropped region is overwritten by the next seed.
        if (rec->npoints < p->min_area_pixels || rec->npoints > p->max_area_pixels)
          erase(rec);
        else
          ++*count;
      }
    // Rebuilds the whole output from the orders, so that points without one, including those of
    // dropped regions, end as no data.
    for (int32_t r = 0; r < H; ++r)
      for (int32_t c = 0; c < W; ++c) {
        const size_t i = size_t(int64_t(r) * W + c);
        const int32_t v = in.row(r)[c];
        out[i] = dm_valid(v) && order[i] != kNoData ? int32_t(int64_t(v) + int64_t(order[i]) * F) : kNoData;
      }
    return 0;
  }
};

void log_failure(int err) {
  char stamp[64];
  u_timestamp(stamp);
  tb_printf("%s cn_fconnect_noise_ctype: %s\n", stamp, tb_err_name(err));
}

}  // namespace

// A connection passes through here as well, so a later cn_merit_map on the same thread uses that
// connection's resolution unless it is set again.
void cn_set_phase_res(int phase_res) { tFringe = cn_counts_per_fringe(phase_res); }

int cn_merit_map(const datamat* in, datamat* merit, int meritMode) {
  if (!in || !merit || !in->matrix || !merit->matrix) return ERR_INVALID_PARAM;
  const windowInfo w = merit->window;
  if (!wn_inside(&w, &in->window)) return ERR_IMPROPER_WINDOW;
  return merit_into(rows_of(in, w), w.width, w.height, merit->matrix, meritMode);
}

int cn_fconnect_noise_ctype(const datamat* in, datamat* out, datamat* merit, const connectParms* parms,
                            regionList* regions, shortmat* regionMap, int meritMode) {
  if (regions) region_list_empty(regions);
  int err = 0;
  if (!in || !out || !parms || !in->matrix || !out->matrix) {
    err = ERR_INVALID_PARAM;
  } else if (!wn_inside(&out->window, &in->window) ||
             (regionMap && regionMap->matrix && !wn_inside(&out->window, &regionMap->window))) {
    err = ERR_IMPROPER_WINDOW;
  }
  if (err) {
    log_failure(err);
    return err;
  }
  const windowInfo w = out->window;
  cn_set_phase_res(parms->phase_res);
  shortmat ids;
  dm_init_short(&ids);
  // The working id map has exactly the output's window, so one index serves both during growth.
  // The caller's map may be larger and is filled from this one at the end.
  ids.window = w;
  std::vector<regionInfo> table;
  try {
    table.resize(kRegionTable);
  } catch (const std::bad_alloc&) {
    err = no_memory(int64_t(kRegionTable) * int64_t(sizeof(regionInfo)));
  }
  if (!err) {
    err = dm_alloc_short(&ids);
    if (err == ERR_NO_MEM) no_memory(int64_t(w.width) * w.height * int64_t(sizeof(int16_t)));
  }
  int32_t count = 0;
  if (!err) {
    const int64_t n = int64_t(w.width) * w.height;
    std::fill(ids.matrix, ids.matrix + n, kNoRegion);
    Unwrap u;
    u.W = w.width;
    u.H = w.height;
    u.F = tFringe;
    u.half = tFringe / 2;
    u.in = rows_of(in, w);
    u.out = out->matrix;
    u.ids = ids.matrix;
    u.discon_action = parms->discon_action;
    err = u.core(parms, meritMode, table.data(), &count);
    // A mismatched merit map is noticed only here, after growth: the output then holds the
    // regions, but they are not joined and the list stays empty.
    if (!err && merit) {
      if (!merit->matrix || wn_compare(&merit->window, &w) != WN_EQUAL)
        err = ERR_WINDOWS_MISMATCHED;
      else
        std::copy(u.merit.begin(), u.merit.end(), merit->matrix);
    }
  }
  if (!err) {
    if (count > 1) {
      cn_order_regions(&ids, count, table.data(), parms);
      if (parms->type != 3) err = cn_connect_regions(out, &ids, count, table.data(), parms);
    }
    if (!err) err = cn_store_regions(regions, count, table.data(), w.x, w.y);
  }
  // Done after a failed growth as well, as long as the id map was allocated; the caller's map then
  // shows the ids assigned up to the failure.
  if (regionMap && regionMap->matrix && ids.matrix) {
    const int64_t n = int64_t(regionMap->window.width) * regionMap->window.height;
    std::fill(regionMap->matrix, regionMap->matrix + n, kNoRegion);
    for (int32_t r = 0; r < w.height; ++r)
      std::copy_n(ids.matrix + int64_t(r) * w.width, w.width,
                  mt_i16_ptr_at(regionMap, w.x, int16_t(w.y + r)));
  }
  dm_free_short(&ids);
  if (err) log_failure(err);
  return err;
}

int cn_fconnect_noise(const datamat* in, datamat* out, const connectParms* parms, regionList* regions,
                      shortmat* regionMap) {
  return cn_fconnect_noise_ctype(in, out, nullptr, parms, regions, regionMap, kMeritPlane);
}
