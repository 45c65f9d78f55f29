// Region growing, seeding, deleting, ordering and storing of the phase connection.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/map/matrix_loops.h"
#include "core/phase_connect/phase_connect_kernels.h"
#include "core/row_access.h"
#include "core/system/parallel_bands.h"
#include "core/window.h"

int32_t cn_counts_per_fringe(int phase_res) {
  switch (phase_res) {
    case 1: return 32768;
    case 2: return 131072;
    default: return 4096;
  }
}

void cn_init_work(const cnGrid& g) {
  for (int32_t r = 0; r < g.H; ++r) {
    const int32_t* d = g.data + r * g.data_stride;
    int32_t* o = g.work + int64_t(r) * g.W;
    int16_t* m = g.ids + int64_t(r) * g.W;
    for (int32_t c = 0; c < g.W; ++c) o[c] = d[c] >= kNoDataMin ? kNoData : kUnvisited;
    std::fill_n(m, g.W, kNoRegion);
  }
}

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
  return int32_t(uint32_t(v) - ((uint32_t(v) - uint32_t(c) + half) & neg_f));
}

// The region of id grown from the seed over rows r0 .. r1 - 1 of the grid.
template <bool kUnwrap>
int grow(const cnGrid& g, int32_t r0, int32_t r1, int32_t seed_row, int32_t seed_col, int16_t id, regionInfo* rec,
         int32_t F, cnPoint* stack, int64_t capacity) {
  const uint32_t half = uint32_t(F / 2), neg_f = uint32_t(-F);
  const int32_t W = g.W;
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
    // The entry below is the next one taken whenever this point's run adds none: on a large map
    // its lines have often left the caches since it was pushed, so they are fetched meanwhile.
    if (top > 0) {
      const cnPoint q = stack[top - 1];
      __builtin_prefetch(g.work + int64_t(q.r) * W + q.c, 1);
      __builtin_prefetch(g.data + q.r * g.data_stride + q.c);
      __builtin_prefetch(g.ids + int64_t(q.r) * W + q.c, 1);
    }
    rmin = std::min(rmin, r), rmax = std::max(rmax, r);
    int32_t* o = g.work + int64_t(r) * W;
    const int32_t* d = g.data + r * g.data_stride;
    int16_t* m = g.ids + int64_t(r) * W;
    int32_t L = c, R = c;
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
    count += R - L;
    cmin = std::min(cmin, L), cmax = std::max(cmax, R);
    // One point of every unvisited run of the rows below and above is connected and pushed; its
    // own extension reaches the rest of its run.
    for (int32_t nr : {r + 1, r - 1}) {
      if (nr < r0 || nr >= r1) continue;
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
  const int16_t id = int16_t(rec->region);
  return unwrap ? grow<true>(g, 0, g.H, seed_row, seed_col, id, rec, F, stack, capacity)
                : grow<false>(g, 0, g.H, seed_row, seed_col, id, rec, F, stack, capacity);
}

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

namespace {

// The banded growth. Each band of rows is flooded on its own, every part of a region inside a
// band (a piece) seeded at its first point in scan order and unwrapped from there; the pieces
// meeting across a band's edge are then joined, each moved by the whole fringes that bring the
// points of the edge within half a fringe of each other, and the regions numbered, filtered and
// written as the growth on one thread does. The values equal that growth's wherever every pair of
// 4-neighbours of a region differs by less than half a fringe: then only one set of whole-fringe
// orders keeps the pairs within half a fringe with the seed at its data value, and the growth on
// one thread, which brings each point within half a fringe of the neighbour it came from, finds
// the same. A region with any pair at half a fringe or more (a true discontinuity, or a seam
// where the joins disagree) is grown again on one thread from its seed, over its own points.

// A piece: its first point (scan index in the window), its points and box; parent and shift are
// the join of pieces into regions (the shift of a piece is relative to its parent, and the
// piece with the first seed of a region is its root, shifted by nothing).
struct Piece {
  int64_t seed;
  int32_t count;
  int16_t rmin, rmax, cmin, cmax;
  int32_t parent;
  uint32_t shift;
};

// What the final pass does with the points of a piece: work = (work & keep) + add, id = id.
// A kept piece keeps its values moved by its shift, a dropped one becomes no data, one past the
// last region that the ids can number stays unvisited.
struct PieceFate {
  uint32_t keep, add;
  int16_t id;
};
constexpr PieceFate kKeptFate(uint32_t shift, int16_t id) { return {~0u, shift, id}; }
constexpr PieceFate kDroppedFate{0, uint32_t(kNoData), kNoRegion};
constexpr PieceFate kUnvisitedFate{0, uint32_t(kUnvisited), kNoRegion};

// One band of rows r0 .. r1 - 1: its pieces in seed order, the pieces (by their number in the
// band) with a pair of neighbours half a fringe apart or more, and whether it held more pieces
// than a region map's ids can number.
struct Band {
  int32_t r0, r1;
  std::vector<Piece> pieces;
  std::vector<int32_t> seams;
  bool overflow = false;
};

// Whether b - a, wrapped, lies outside [-(half - 1), half - 1]: a seam. Branch-free, since rows
// are looked at whole before their points.
inline bool seam(int32_t a, int32_t b, uint32_t half) {
  return uint32_t(b) - uint32_t(a) + (half - 1) > 2 * (half - 1);
}

// Every pair of points of the band in one row, or in rows r and r + 1 of the band, lies in one
// piece, and a piece moves by whole fringes, so its seams can be told before the joins.
void band_seams(const cnGrid& g, Band& b, uint32_t half) {
  const int32_t W = g.W;
  auto note = [&](int32_t piece) {
    if (b.seams.empty() || b.seams.back() != piece) b.seams.push_back(piece);
  };
  for (int32_t r = b.r0; r < b.r1; ++r) {
    const int32_t* o = g.work + int64_t(r) * W;
    const int16_t* l = g.ids + int64_t(r) * W;
    int32_t any = 0;
    for (int32_t c = 0; c + 1 < W; ++c) any |= int32_t((l[c] | l[c + 1]) >= 0) & int32_t(seam(o[c], o[c + 1], half));
    if (any)
      for (int32_t c = 0; c + 1 < W; ++c)
        if (l[c] >= 0 && l[c + 1] >= 0 && seam(o[c], o[c + 1], half)) note(l[c]);
    if (r + 1 >= b.r1) continue;
    const int32_t* ob = o + W;
    const int16_t* lb = l + W;
    any = 0;
    for (int32_t c = 0; c < W; ++c) any |= int32_t((l[c] | lb[c]) >= 0) & int32_t(seam(o[c], ob[c], half));
    if (any)
      for (int32_t c = 0; c < W; ++c)
        if (l[c] >= 0 && lb[c] >= 0 && seam(o[c], ob[c], half)) note(l[c]);
  }
}

// The pieces of one band: the work rows initialised, every unvisited point seeding a piece, its
// number (from 0 in the band) in the region map. A band of more pieces than the map's ids can
// number is left unfinished (overflow set).
template <bool kUnwrap>
void grow_band(const cnGrid& g, Band& b, cnPoint* stack, int32_t F) {
  const int32_t W = g.W;
  cn_init_work({g.data + b.r0 * g.data_stride, g.data_stride, g.work + int64_t(b.r0) * W, g.ids + int64_t(b.r0) * W,
                W, b.r1 - b.r0});
  const int64_t first = int64_t(b.r0) * W, end = int64_t(b.r1) * W;
  const int32_t* const work = g.work;
  for (int64_t i = first; i < end; ++i) {
    if (work[i] != kUnvisited) continue;
    if (b.pieces.size() > size_t(kMaxRegionId)) {
      b.overflow = true;
      return;
    }
    const int32_t row = int32_t(i / W), col = int32_t(i % W);
    const int16_t id = int16_t(b.pieces.size());
    g.work[i] = g.data[row * g.data_stride + col];
    g.ids[i] = id;
    regionInfo rec{};
    // The stack holds one entry per point of the band, so the growth cannot overflow it.
    (void)grow<kUnwrap>(g, b.r0, b.r1, row, col, id, &rec, F, stack + first, end - first);
    b.pieces.push_back({i, rec.npoints, rec.ymin, rec.ymax, rec.xmin, rec.xmax, id, 0});
  }
  if (kUnwrap) band_seams(g, b, uint32_t(F / 2));
}

// The root of piece i among all pieces, with i's shift from it; the path is shortened on the way.
int32_t find_root(Piece* p, int32_t i, uint32_t* shift) {
  uint32_t s = 0;
  int32_t r = i;
  while (p[r].parent != r) s += p[r].shift, r = p[r].parent;
  // Shorten: every piece on the path points at the root with its whole shift.
  uint32_t rest = s;
  while (p[i].parent != i) {
    const int32_t next = p[i].parent;
    const uint32_t own = p[i].shift;
    p[i].parent = r, p[i].shift = rest;
    rest -= own;
    i = next;
  }
  *shift = s;
  return r;
}

// flood_banded's answer when a band holds more pieces than its ids can number, or its lists could
// not grow: the growth is to be made on one thread.
constexpr int kBandsOverflow = -1;

int flood_banded(const cnGrid& g, int32_t F, bool unwrap, regionInfo* regions, int32_t* count, int32_t min_area,
                 int32_t max_area, int16_t first_id, int32_t shares) {
  const int32_t W = g.W, H = g.H;
  const int64_t all = int64_t(W) * H;
  enum Tag { kStack = 0x5C01 };
  mt_loops::KeptScratch<cnPoint, kStack> stack{size_t(all)};
  if (!stack.p) return ERR_NO_MEM;
  auto bands = std::vector<Band>(size_t(shares));
  for (int32_t b = 0; b < shares; ++b) {
    bands[size_t(b)].r0 = int32_t(int64_t(H) * b / shares);
    bands[size_t(b)].r1 = int32_t(int64_t(H) * (b + 1) / shares);
  }
  auto grow_bands = [&](int32_t first, int32_t end) {
    for (int32_t b = first; b < end; ++b) {
      // A band whose lists cannot grow leaves the growth to one thread, like one of too many pieces.
      try {
        unwrap ? grow_band<true>(g, bands[size_t(b)], stack.p, F) : grow_band<false>(g, bands[size_t(b)], stack.p, F);
      } catch (const std::bad_alloc&) {
        bands[size_t(b)].overflow = true;
      }
    }
  };
  u_parallel_bands(shares, 1, grow_bands);

  for (const Band& b : bands)
    if (b.overflow) return kBandsOverflow;
  // All pieces in one array, band after band: their seeds are then in scan order.
  std::vector<int32_t> base(size_t(shares) + 1, 0);
  for (int32_t b = 0; b < shares; ++b) base[size_t(b) + 1] = base[size_t(b)] + int32_t(bands[size_t(b)].pieces.size());
  std::vector<Piece> pieces;
  pieces.reserve(size_t(base[size_t(shares)]));
  for (int32_t b = 0; b < shares; ++b)
    for (Piece p : bands[size_t(b)].pieces) {
      p.parent += base[size_t(b)];
      pieces.push_back(p);
    }
  Piece* P = pieces.data();

  // Joins across each band's top edge: the lower piece moved to within half a fringe of the
  // upper one at the first pair of points where they meet (a disagreement at a later pair shows
  // as a seam below).
  const uint32_t half = uint32_t(F / 2), neg_f = uint32_t(-F);
  for (int32_t b = 1; b < shares; ++b) {
    const int64_t lo = int64_t(bands[size_t(b)].r0) * W, up = lo - W;
    for (int32_t c = 0; c < W; ++c) {
      const int32_t lu = g.ids[up + c], ll = g.ids[lo + c];
      if (lu < 0 || ll < 0) continue;
      uint32_t su, sl;
      const int32_t ru = find_root(P, base[size_t(b) - 1] + lu, &su), rl = find_root(P, base[size_t(b)] + ll, &sl);
      if (ru == rl) continue;
      const int32_t wl = g.work[lo + c], wu = g.work[up + c];
      const uint32_t delta = unwrap ? uint32_t(unwrap_to(wl, wu, half, neg_f)) - uint32_t(wl) : 0;
      // Position of rl's root relative to ru's, so that the lower point moves by delta.
      const uint32_t d = delta - sl + su;
      if (P[ru].seed < P[rl].seed) P[rl].parent = ru, P[rl].shift = d;
      else P[ru].parent = rl, P[ru].shift = uint32_t(0) - d;
    }
  }

  // Each piece's whole shift; the regions' points and boxes gathered at their roots.
  const int32_t n_pieces = int32_t(pieces.size());
  auto fates = std::vector<PieceFate>(size_t(n_pieces));
  auto shift_of = std::vector<uint32_t>(size_t(n_pieces));
  auto root_of = std::vector<int32_t>(size_t(n_pieces));
  auto total = std::vector<regionInfo>(size_t(n_pieces));
  for (int32_t i = 0; i < n_pieces; ++i) {
    uint32_t s;
    const int32_t r = find_root(P, i, &s);
    root_of[size_t(i)] = r;
    shift_of[size_t(i)] = s;
    regionInfo& t = total[size_t(r)];
    if (r == i) t = {0, 0, 0, 0, P[i].cmin, P[i].rmin, P[i].cmax, P[i].rmax};
    t.npoints += P[i].count;
    t.xmin = std::min(t.xmin, P[i].cmin), t.xmax = std::max(t.xmax, P[i].cmax);
    t.ymin = std::min(t.ymin, P[i].rmin), t.ymax = std::max(t.ymax, P[i].rmax);
  }

  // The regions in the order of their seeds, numbered, filtered and limited as on one thread.
  std::vector<int64_t> seed_of;  // by region index
  int32_t n = -1;
  int err = 0;
  for (int32_t i = 0; i < n_pieces; ++i) {
    if (root_of[size_t(i)] != i) continue;
    PieceFate& f = fates[size_t(i)];
    if (err || n + first_id >= kMaxRegionId || n >= kRegionArraySize - 1) {
      err = ERR_TOO_MANY_REGIONS;
      f = kUnvisitedFate;
      continue;
    }
    ++n;
    regionInfo& rec = regions[n];
    rec = total[size_t(i)];
    rec.region = first_id + n;
    if (rec.npoints < min_area || rec.npoints > max_area) {
      rec.npoints = 0;
      f = kDroppedFate;
      --n;
      continue;
    }
    f = kKeptFate(0, int16_t(rec.region));
    seed_of.resize(size_t(n) + 1);
    seed_of[size_t(n)] = P[i].seed;
  }
  for (int32_t i = 0; i < n_pieces; ++i) {
    PieceFate& f = fates[size_t(i)];
    f = fates[size_t(root_of[size_t(i)])];
    if (f.keep) f.add = shift_of[size_t(i)];
  }

  // Every point takes its region's id and fringe order.
  auto finish = [&](int32_t first, int32_t end) {
    for (int32_t b = first; b < end; ++b) {
      const Band& band = bands[size_t(b)];
      const PieceFate* const f = fates.data();
      const int32_t at = base[size_t(b)];
      for (int32_t r = band.r0; r < band.r1; ++r) {
        int32_t* o = g.work + int64_t(r) * W;
        int16_t* m = g.ids + int64_t(r) * W;
        // By runs of one piece: holes are scattered, and a run's points share their fate.
        for (int32_t c = 0; c < W;) {
          const int16_t l = m[c];
          if (l < 0) {
            ++c;
            continue;
          }
          const PieceFate pf = f[at + l];
          if (pf.keep && pf.id == l) {
            // The piece's number is its region's id (the first piece of a band is most often
            // the first region's): only the values move, and those of the first band not at all.
            if (pf.add == 0) {
              while (++c < W && m[c] == l) {
              }
              continue;
            }
            do o[c] = int32_t(uint32_t(o[c]) + pf.add);
            while (++c < W && m[c] == l);
            continue;
          }
          do {
            o[c] = int32_t((uint32_t(o[c]) & pf.keep) + pf.add);
            m[c] = pf.id;
          } while (++c < W && m[c] == l);
        }
      }
    }
  };
  u_parallel_bands(shares, 1, finish);
  if (unwrap) {
    // The regions of the bands' seams, and of those across each band's top edge once joined.
    std::vector<int16_t> regrow;
    auto note = [&](int32_t piece) {
      if (fates[size_t(piece)].id != kNoRegion) regrow.push_back(fates[size_t(piece)].id);
    };
    for (int32_t b = 0; b < shares; ++b) {
      for (int32_t piece : bands[size_t(b)].seams) note(base[size_t(b)] + piece);
      if (b == 0) continue;
      const int64_t lo = int64_t(bands[size_t(b)].r0) * W, up = lo - W;
      for (int32_t c = 0; c < W; ++c)
        if (g.ids[up + c] != kNoRegion && g.ids[lo + c] != kNoRegion && seam(g.work[up + c], g.work[lo + c], half))
          regrow.push_back(g.ids[lo + c]);
    }
    std::sort(regrow.begin(), regrow.end());
    regrow.erase(std::unique(regrow.begin(), regrow.end()), regrow.end());
    for (int16_t id : regrow) {
      regionInfo rec = regions[id - first_id];
      for (int32_t r = rec.ymin; r <= rec.ymax; ++r) {
        int32_t* o = g.work + int64_t(r) * W;
        const int16_t* m = g.ids + int64_t(r) * W;
        for (int32_t c = rec.xmin; c <= rec.xmax; ++c)
          if (m[c] == id) o[c] = kUnvisited;
      }
      const int64_t s = seed_of[size_t(id - first_id)];
      const int32_t row = int32_t(s / W), col = int32_t(s % W);
      g.work[s] = g.data[row * g.data_stride + col];
      (void)grow<true>(g, 0, H, row, col, id, &rec, F, stack.p, all);
    }
  }
  *count = n + 1;
  return err;
}

}  // namespace

int32_t cn_flood_shares(int32_t W, int32_t H) {
  if (int64_t(W) * H < kBandedFloodPoints) return 1;
  return std::max<int32_t>(1, std::min<int32_t>({4 * u_parallel_threads(), H / kFloodBandRows, 256}));
}

int cn_flood_regions(const cnGrid& g, int32_t F, bool unwrap, regionInfo* regions, int32_t* count,
                     int32_t min_area, int32_t max_area, int16_t first_id) {
  *count = 0;
  if (g.W <= 0 || g.H <= 0) return 0;
  if (const int32_t shares = u_parallel_threads() > 1 ? cn_flood_shares(g.W, g.H) : 1; shares > 1) {
    // Lists that cannot grow leave the growth to one thread, which sets the maps up afresh.
    int err = kBandsOverflow;
    try {
      err = flood_banded(g, F, unwrap, regions, count, min_area, max_area, first_id, shares);
    } catch (const std::bad_alloc&) {
    }
    if (err != kBandsOverflow) return err;
  }
  cn_init_work(g);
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
    g.work[at] = g.data[row * g.data_stride + col];
    g.ids[at] = int16_t(first_id + n);
    regionInfo& rec = regions[n];
    rec = {};
    rec.region = first_id + n;
    if ((err = cn_flood_fill_region(g, row, col, &rec, F, unwrap, stack, all))) break;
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
      if (p->order_by_size == 0 && k > 2) cn_sort_by_distance(regions, 0, 1, k - 1);
    }
  }
  if (use_mask && k > 0) {
    if (p->order_by_size == 1) std::stable_sort(regions + k, regions + n, by_size);
    else cn_sort_by_distance(regions, 0, k, n - k);
    return;
  }
  // No region on the mask (or none given): the largest region leads.
  std::stable_sort(regions, regions + n, by_size);
  if (p->order_by_size == 0) cn_sort_by_distance(regions, 0, 1, n - 1);
}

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
