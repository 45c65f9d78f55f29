#include "core/region/hole_fill.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "core/errors.h"
#include "core/fit/surface_fit.h"
#include "core/hooks.h"
#include "core/map/map_statistics.h"
#include "core/map/matrix_loops.h"
#include "core/phase_connect/phase_connect_kernels.h"
#include "core/system/parallel_bands.h"
#include "core/window.h"

namespace {

// Four values a lane each, in vector code on every instruction set.
typedef int32_t Lanes __attribute__((vector_size(16)));
typedef uint64_t LaneBits __attribute__((vector_size(16)));
constexpr int kLanes = 4;

// (a + b) / 2 truncated toward zero, without leaving 32 bits: the floor of the half sum, then one
// up when the sum is odd and negative.
inline int32_t mean2(int32_t a, int32_t b) {
  const int32_t h = (a >> 1) + (b >> 1) + (a & b & 1);
  return h + ((a ^ b) & 1 & -int32_t(h < 0));
}
inline Lanes mean2(Lanes a, Lanes b) {
  const Lanes h = (a >> 1) + (b >> 1) + (a & b & 1);
  return h + ((a ^ b) & 1 & (h < 0));  // a comparison's lanes are all ones or zero
}

inline Lanes load_lanes(const int32_t* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Whether any lane of a comparison's result is set.
inline bool any_lane(Lanes mask) {
  const LaneBits b = reinterpret_cast<LaneBits>(mask);
  return (b[0] | b[1]) != 0;
}

// The number of lanes set over a row's comparisons, from their running difference (each set lane
// is -1).
inline int32_t lanes_counted(Lanes negative_count) {
  int32_t n = 0;
  for (int i = 0; i < kLanes; ++i) n -= negative_count[i];
  return n;
}

// Fills the holes of rows r0 .. r1, columns c0 .. c1, that lie between two valid neighbours at
// offsets -step and +step. A neighbour filled in the same pass can never serve: it would have
// needed the hole as its own valid neighbour, and so is not beside a hole. So every point depends
// only on values as they were, and a vector of points at a time is filled in place.
int32_t fill_between(datamat* m, int r0, int r1, int c0, int c1, int64_t step) {
  const int64_t W = m->window.width;
  int32_t n = 0;
  for (int r = r0; r <= r1; ++r) {
    int32_t* p = m->matrix + r * W;
    int c = c0;
    Lanes count = {};
    for (; c + kLanes <= c1 + 1; c += kLanes) {
      const Lanes v = load_lanes(p + c), a = load_lanes(p + c - step), b = load_lanes(p + c + step);
      const Lanes fill = (v == kNoData) & (a < kNoDataMin) & (b < kNoDataMin);
      if (!any_lane(fill)) continue;
      const Lanes out = (v & ~fill) | (mean2(a, b) & fill);
      std::memcpy(p + c, &out, sizeof out);
      count += fill;
    }
    n += lanes_counted(count);
    for (; c <= c1; ++c) {
      const int32_t a = p[c - step], b = p[c + step];
      if (p[c] == kNoData && dm_valid(a) && dm_valid(b)) {
        p[c] = mean2(a, b);
        ++n;
      }
    }
  }
  return n;
}

// The diagonal fill of one row (not the first or last) of a map of W >= 3 columns. Rows are
// taken in turn (a point filled in one row is a corner for the next), a vector of points of a row
// at a time: a row's fills read only the rows above and below it.
int32_t fill_diagonal_row(int32_t* p, int W) {
  const int32_t* up = p - W;
  const int32_t* down = p + W;
  int32_t n = 0;
  int c = 1;
  Lanes count = {};
  for (; c + kLanes <= W - 1; c += kLanes) {
    const Lanes v = load_lanes(p + c);
    const Lanes hole = v == kNoData;
    if (!any_lane(hole)) continue;
    const Lanes ul = load_lanes(up + c - 1), ur = load_lanes(up + c + 1), ll = load_lanes(down + c - 1),
                lr = load_lanes(down + c + 1);
    const Lanes vul = ul < kNoDataMin, vur = ur < kNoDataMin, vll = ll < kNoDataMin, vlr = lr < kNoDataMin;
    const Lanes rising = hole & vur & vll & ~vul & ~vlr;
    const Lanes falling = hole & vul & vlr & ~vur & ~vll;
    const Lanes fill = rising | falling;
    if (!any_lane(fill)) continue;
    const Lanes out = (v & ~fill) | (mean2(ur, ll) & rising) | (mean2(ul, lr) & falling);
    std::memcpy(p + c, &out, sizeof out);
    count += fill;
  }
  n += lanes_counted(count);
  for (; c < W - 1; ++c) {
    if (p[c] != kNoData) continue;
    const int32_t ul = up[c - 1], ur = up[c + 1], ll = down[c - 1], lr = down[c + 1];
    if (dm_valid(ur) && dm_valid(ll) && !dm_valid(ul) && !dm_valid(lr)) {
      p[c] = mean2(ur, ll);
      ++n;
    } else if (dm_valid(ul) && dm_valid(lr) && !dm_valid(ur) && !dm_valid(ll)) {
      p[c] = mean2(ul, lr);
      ++n;
    }
  }
  return n;
}

int32_t fill_rows(datamat* m, bool all_rows) {
  if (!m || !m->matrix) return 0;
  const int W = m->window.width, H = m->window.height;
  if (W < 3 || H < (all_rows ? 1 : 3)) return 0;
  return all_rows ? fill_between(m, 0, H - 1, 1, W - 2, 1) : fill_between(m, 1, H - 2, 1, W - 2, 1);
}

int32_t fill_cols(datamat* m, bool all_cols) {
  if (!m || !m->matrix) return 0;
  const int W = m->window.width, H = m->window.height;
  if (H < 3 || W < (all_cols ? 1 : 3)) return 0;
  return all_cols ? fill_between(m, 1, H - 2, 0, W - 1, W) : fill_between(m, 1, H - 2, 1, W - 2, W);
}

// Bit i set where point i of the len (at most 64) points from p has no data.
inline uint64_t invalid_bits(const int32_t* p, int len) {
  uint64_t bits = 0;
  int i = 0;
#if defined(__SSE2__)
  const __m128i valid_most = _mm_set1_epi32(kNoDataMin - 1);
  for (; i + 4 <= len; i += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    bits |= uint64_t(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(v, valid_most)))) << i;
  }
#endif
  for (; i < len; ++i) bits |= uint64_t(p[i] >= kNoDataMin) << i;
  return bits;
}

// The hole regions of a map, found from runs of invalid points rather than by growing each region
// over maps of the window: a run joins the runs of the row above that it overlaps (4-connected),
// the sets of runs are the regions, and a region's id is the place of its first run in scan order,
// as a seeded growth in scan order numbers them. The buffers stay with the thread from call to call.
struct Run {
  int32_t y, x0, x1;
  int32_t parent;  // its set's first run, then its region
};

class HoleRegions {
 public:
  // Takes the runs of row y (of the window) once the row is final, rows in order. ERR_NO_MEM.
  int add_row(const int32_t* p, int y, int W);
  // Numbers and orders the regions of the rows given; boxes are shifted by the window's origin.
  // ERR_TOO_MANY_REGIONS past the ids a 16-bit region map can hold, ERR_NO_MEM.
  int finish(int16_t x0, int16_t y0);
  int32_t count() const { return count_; }
  // Regions ordered by size, largest first, equal sizes in id order.
  const regionInfo& region(int32_t k) const { return regions_[order_[k]]; }
  // The runs of the k-th region in that order, in scan order; rows and columns of the window.
  const Run* runs_begin(int32_t k) const { return by_region_ + first_[order_[k]]; }
  const Run* runs_end(int32_t k) const { return by_region_ + first_[order_[k] + 1]; }

 private:
  // The runs as found, in a block that grows as needed and stays with the thread.
  struct RunBlock {
    Run* data = nullptr;
    size_t capacity = 0;
    ~RunBlock() { std::free(data); }
  };
  static RunBlock& run_block() {
    thread_local RunBlock b;
    return b;
  }
  // Tags of the kept buffers (one per buffer of a type).
  enum Tag { kByRegion = 0x4F10, kFirst, kOrder };
  Run* runs_ = run_block().data;
  int32_t n_ = 0;
  int32_t above_ = 0, above_end_ = 0;  // the runs of the row before
  Run* by_region_ = nullptr;
  int32_t* first_ = nullptr;  // region: index of its first run in by_region_
  int32_t* order_ = nullptr;
  regionInfo* regions_ = nullptr;
  int32_t count_ = 0;

  int32_t root(int32_t i) {
    Run* r = runs_;
    while (r[i].parent != i) {
      r[i].parent = r[r[i].parent].parent;
      i = r[i].parent;
    }
    return i;
  }
  void join(int32_t a, int32_t b) {
    a = root(a), b = root(b);
    if (a < b) runs_[b].parent = a;
    else if (b < a) runs_[a].parent = b;
  }
};

int HoleRegions::add_row(const int32_t* p, int y, int W) {
  // A row holds at most (W + 1) / 2 runs.
  RunBlock& block = run_block();
  const size_t need = size_t(n_) + size_t(W + 1) / 2;
  if (need > block.capacity) {
    const size_t capacity = std::max({need, 2 * block.capacity, size_t(4096)});
    Run* grown = static_cast<Run*>(std::realloc(block.data, capacity * sizeof(Run)));
    if (!grown) return ERR_NO_MEM;
    block.data = grown, block.capacity = capacity;
  }
  runs_ = block.data;
  Run* runs = runs_;
  int32_t n = n_;
  // The row in pieces of 64 points, each a word of invalid-point bits; a run may go on from one
  // piece into the next.
  int open = -1;  // where the run that reaches the piece began
  for (int at = 0; at < W; at += 64) {
    const int len = std::min(64, W - at);
    const uint64_t bits = invalid_bits(p + at, len);
    int pos = 0;
    while (pos < len) {
      if (open < 0) {
        const uint64_t rest = bits >> pos;
        if (!rest) break;
        pos += std::countr_zero(rest);
        open = at + pos;
      }
      // Past the row's end the bits are clear, so a run there ends at the piece's end.
      const uint64_t valid = ~bits >> pos;
      const int end = valid ? pos + std::countr_zero(valid) : 64;
      if (end >= len) break;
      runs[n] = {y, open, at + end - 1, n};
      ++n;
      open = -1;
      pos = end;
    }
  }
  if (open >= 0) {
    runs[n] = {y, open, W - 1, n};
    ++n;
  }
  // The runs of this row joined to those of the row above that they overlap.
  const int32_t first = n_;
  for (int32_t i = above_, j = first; i < above_end_ && j < n;) {
    if (runs[i].x0 <= runs[j].x1 && runs[j].x0 <= runs[i].x1) join(i, j);
    if (runs[i].x1 < runs[j].x1) ++i;
    else ++j;
  }
  above_ = first, above_end_ = n, n_ = n;
  return 0;
}

int HoleRegions::finish(int16_t x0, int16_t y0) {
  count_ = 0;
  const int32_t n = n_;
  if (n == 0) return 0;
  Run* runs = runs_;
  // Regions numbered in the order of their first runs. Every run is pointed at its set's first
  // run, which comes before it, and then takes over that run's region.
  for (int32_t i = 0; i < n; ++i) runs[i].parent = root(i);
  int32_t regions = 0;
  for (int32_t i = 0; i < n; ++i) runs[i].parent = runs[i].parent == i ? regions++ : runs[runs[i].parent].parent;
  if (regions > kMaxRegionId + 1) return ERR_TOO_MANY_REGIONS;
  regions_ = mt_loops::KeptScratch<regionInfo, 0>(size_t(regions)).p;
  first_ = mt_loops::KeptScratch<int32_t, kFirst>(size_t(regions) + 1).p;
  order_ = mt_loops::KeptScratch<int32_t, kOrder>(size_t(regions)).p;
  by_region_ = mt_loops::KeptScratch<Run, kByRegion>(size_t(n)).p;
  if (!regions_ || !first_ || !order_ || !by_region_) return ERR_NO_MEM;
  for (int32_t k = 0; k < regions; ++k) {
    regionInfo& r = regions_[k];
    r = {};
    r.region = k;
    r.xmin = r.ymin = 32767;
    r.xmax = r.ymax = -32768;
    first_[k] = 0;
  }
  first_[regions] = 0;
  for (int32_t i = 0; i < n; ++i) {
    const Run& u = runs[i];
    regionInfo& r = regions_[u.parent];
    r.npoints += u.x1 - u.x0 + 1;
    r.xmin = int16_t(std::min<int>(r.xmin, u.x0)), r.xmax = int16_t(std::max<int>(r.xmax, u.x1));
    r.ymin = int16_t(std::min<int>(r.ymin, u.y)), r.ymax = int16_t(std::max<int>(r.ymax, u.y));
    ++first_[u.parent + 1];
  }
  for (int32_t k = 0; k < regions; ++k) {
    regionInfo& r = regions_[k];
    // Boxes in camera pixels, as the region lists give them.
    r.xmin = int16_t(r.xmin + x0), r.xmax = int16_t(r.xmax + x0);
    r.ymin = int16_t(r.ymin + y0), r.ymax = int16_t(r.ymax + y0);
    first_[k + 1] += first_[k];
    order_[k] = k;
  }
  // Runs grouped by region (first_ serves as the cursor, then is moved back).
  for (int32_t i = 0; i < n; ++i) by_region_[first_[runs[i].parent]++] = runs[i];
  for (int32_t k = regions; k > 0; --k) first_[k] = first_[k - 1];
  first_[0] = 0;
  const regionInfo* info = regions_;
  std::stable_sort(order_, order_ + regions,
                   [info](int32_t a, int32_t b) { return info[a].npoints > info[b].npoints; });
  count_ = regions;
  return 0;
}

// Writes into the region's hole points the value that at(x, y) gives (camera pixels).
template <typename At>
void fill_region(datamat* m, const Run* begin, const Run* end, At at) {
  const int W = m->window.width, x0 = m->window.x, y0 = m->window.y;
  for (const Run* u = begin; u != end; ++u) {
    int32_t* p = m->matrix + int64_t(u->y) * W;
    for (int x = u->x0; x <= u->x1; ++x)
      if (p[x] == kNoData) p[x] = at(x + x0, u->y + y0);
  }
}

int fill_data_holes(datamat* m, int32_t limit, bool areal) {
  if (limit == 0) return 0;
  if (!m || !m->matrix) return ERR_BAD_PARAM;
  const bool unlimited = limit == -1 || (areal && limit == -2);
  const windowInfo& w = m->window;
  const int W = w.width, H = w.height;
  if (W <= 0 || H <= 0) return 0;
  // Single holes along the rows, then along the columns, then the diagonal fill, and the runs of
  // what is still invalid, in one sweep down the map: each row takes a step once the rows the
  // step reads are as the whole passes one after the other would leave them (row t across, row
  // t - 1 down, row t - 2 diagonally, then its runs). The areal variant's straight fills reach
  // the first and last rows and columns.
  const int across_first = areal ? 0 : 1, across_last = areal ? H - 1 : H - 2;
  const bool across = W >= 3 && H >= (areal ? 1 : 3);
  const bool down = H >= 3 && W >= (areal ? 1 : 3);
  const bool diagonal = W >= 3 && H >= 3;
  const int down_c0 = areal ? 0 : 1, down_c1 = areal ? W - 1 : W - 2;
  HoleRegions holes;
  // On a large map the straight fills run first, on the shared workers: a row's fill across reads
  // that row alone, and a fill down changes a point only where the points above and below are
  // valid, so no fill down reads a point another one writes, in whatever order the rows are taken
  // (the bands of rows are taken even ones, then odd ones, so that no two threads touch the rows on
  // either side of an edge at once). The diagonal fill and the runs follow down the map as before.
  const bool banded = int64_t(W) * H >= (int64_t(1) << 18) && u_parallel_threads() > 1;
  if (banded) {
    auto across_rows = [&](int32_t first, int32_t end) {
      for (int t = std::max(first, across_first); t < end && t <= across_last; ++t) (void)fill_between(m, t, t, 1, W - 2, 1);
    };
    if (across) u_parallel_bands(H, 16, across_rows);
    if (down) {
      const int32_t bands = std::max(1, std::min(64, H / 16));
      for (int parity = 0; parity < 2; ++parity) {
        auto down_rows = [&](int32_t first, int32_t end) {
          for (int32_t b = 2 * first + parity; b < 2 * end + parity && b < bands; b += 2)
            for (int d = std::max(1, int(int64_t(H) * b / bands)); d < int64_t(H) * (b + 1) / bands && d <= H - 2; ++d)
              (void)fill_between(m, d, d, down_c0, down_c1, W);
        };
        u_parallel_bands((bands - parity + 1) / 2, 1, down_rows);
      }
    }
  }
  for (int t = 0; t < H + 2; ++t) {
    if (!banded && across && t >= across_first && t <= across_last) (void)fill_between(m, t, t, 1, W - 2, 1);
    const int d = t - 1;
    if (!banded && down && d >= 1 && d <= H - 2) (void)fill_between(m, d, d, down_c0, down_c1, W);
    const int g = t - 2;
    if (g < 0) continue;
    int32_t* row = m->matrix + int64_t(g) * W;
    if (diagonal && g >= 1 && g <= H - 2) (void)fill_diagonal_row(row, W);
    if (int err = holes.add_row(row, g, W)) return err;
  }
  // The regions of what is still invalid, ordered by size.
  if (int err = holes.finish(w.x, w.y)) return err;

  const int x0 = w.x, y0 = w.y;
  for (int32_t k = 0; k < holes.count(); ++k) {
    const regionInfo r = holes.region(k);
    const int bw = r.xmax - r.xmin + 1, bh = r.ymax - r.ymin + 1;
    if (!unlimited && r.npoints > limit) continue;
    if (r.xmin == x0 && r.ymin == y0 && bw == W && bh == H) continue;
    if (areal && limit == -2 && (r.xmin == x0 || r.ymin == y0 || r.xmax == x0 + W - 1 || r.ymax == y0 + H - 1))
      continue;
    // A frame around the region: one pixel (the areal filter), or one before and three after it,
    // short of the map's last two columns and rows.
    const int fx = std::max(r.xmin - 1, x0), fy = std::max(r.ymin - 1, y0);
    const int fw = areal ? std::min(bw + 2, x0 + W - fx) : std::min(bw + 4, x0 + W - 2 - fx);
    const int fh = areal ? std::min(bh + 2, y0 + H - fy) : std::min(bh + 4, y0 + H - 2 - fy);
    if (fw <= 0 || fh <= 0) continue;
    const windowInfo fit_w{int16_t(fx), int16_t(fy), int16_t(fw), int16_t(fh)};
    surfInfo fit;
    if (r.npoints >= 2 && fi_fit_poly_surf(m, &fit_w, FIT_CYLINDER, &fit, nullptr) == 0) {
      fill_region(m, holes.runs_begin(k), holes.runs_end(k), [&](int x, int y) {
        int32_t v = kNoData;
        (void)mt_fit_value_at(&fit, x, y, &v);  // a value the fit cannot give stays missing
        return v;
      });
      continue;
    }
    double mean;
    if (mt_mean(m, &fit_w, &mean) == 0) {
      const int32_t v = int32_t(std::trunc(mean));
      fill_region(m, holes.runs_begin(k), holes.runs_end(k), [v](int, int) { return v; });
    }
  }
  return 0;
}

}  // namespace

int mt_good_bad_segementation(const datamat* m, datamat* out, int32_t bad, int32_t good) {
  if (!m || !out || !m->matrix || !out->matrix) return ERR_BAD_PARAM;
  if (wn_compare(&m->window, &out->window) != WN_EQUAL) {
    tb_printf("mt_good_bad_segementation: windows not matched\n");
    return ERR_WINDOWS_MISMATCHED;
  }
  const int64_t n = int64_t(m->window.width) * m->window.height;
  for (int64_t i = 0; i < n; ++i) out->matrix[i] = dm_valid(m->matrix[i]) ? good : bad;
  return 0;
}

int mt_bad_point_map(const datamat* m, datamat* out) { return mt_good_bad_segementation(m, out, 1, kNoData); }

int32_t mt_fill_holes_rows(datamat* m) { return fill_rows(m, false); }
int32_t mt_fill_holes_cols(datamat* m) { return fill_cols(m, false); }
int32_t mt_fill_holes_rows_all(datamat* m) { return fill_rows(m, true); }
int32_t mt_fill_holes_cols_all(datamat* m) { return fill_cols(m, true); }
int32_t mt_fill_single_holes(datamat* m) { return mt_fill_holes_rows(m) + mt_fill_holes_cols(m); }

int32_t mt_fill_holes_diag(datamat* m) {
  if (!m || !m->matrix) return 0;
  const int W = m->window.width, H = m->window.height;
  if (W < 3 || H < 3) return 0;
  int32_t n = 0;
  for (int r = 1; r < H - 1; ++r) n += fill_diagonal_row(m->matrix + int64_t(r) * W, W);
  return n;
}

int mt_fill_data_holes(datamat* m, int32_t limit) { return fill_data_holes(m, limit, false); }
int mt_fill_data_holes2(datamat* m, int32_t limit) { return fill_data_holes(m, limit, true); }
