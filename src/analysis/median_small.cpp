// The median of 3 x 3, 5 x 5 and 7 x 7 kernels: whole vectors of centres through a comparator
// network where the kernel lies inside the window, one point at a time by sorting elsewhere.
#include <algorithm>
#include <atomic>

#include "analysis/kernels/processor_level.h"
#include "analysis/matrix_filter.h"
#include "analysis/matrix_filter_work.h"
#include "analysis/median_network.h"
#include "analysis/median_rows.h"
#include "core/errors.h"
#include "core/map/matrix_loops.h"
#include "core/system/parallel_bands.h"

namespace median_lanes {

namespace {

std::atomic<int>& chosen() {
  static std::atomic<int> level{best_level()};
  return level;
}

}  // namespace

int best_level() { return processor_vector_level(); }

int set_level(int level) {
  const int best = best_level();
  return chosen().exchange(level < 0 ? 0 : level > best ? best : level);
}

int level() { return chosen().load(std::memory_order_relaxed); }

RowFn rows_at_level() {
  switch (chosen().load(std::memory_order_relaxed)) {
#if defined(__x86_64__) && defined(__GNUC__)
    case 2: return median_rows_avx512;
    case 1: return median_rows_avx2;
#endif
    default: return median_rows_base;
  }
}

const MeanSteps& mean_steps_at_level() {
  switch (chosen().load(std::memory_order_relaxed)) {
#if defined(__x86_64__) && defined(__GNUC__)
    case 2: return mean_steps_avx512;
    case 1: return mean_steps_avx2;
#endif
    default: return mean_steps_base;
  }
}

}  // namespace median_lanes

namespace mt_filter {

namespace {

// The median of one point's kernel cut to the window, by insertion sort of its valid values
// (at most 49); no data where the rule gives none.
int32_t point_median(int32_t* const* in, int W, int H, int r, int c, int kw, int kh, bool keep) {
  if (keep && in[r][c] >= kNoDataMin) return kNoData;
  int32_t v[49];
  int n = 0;
  const int hx = kw / 2, hy = kh / 2;
  for (int y = r - hy; y <= r + hy; ++y)
    for (int x = c - hx; x <= c + hx; ++x) {
      if (y < 0 || y >= H || x < 0 || x >= W) continue;
      const int32_t e = in[y][x];
      if (e >= kNoDataMin) continue;
      int k = n++;
      for (; k > 0 && v[k - 1] > e; --k) v[k] = v[k - 1];
      v[k] = e;
    }
  if (n == 0 || (!keep && n != kw * kh)) return kNoData;
  return n % 2 ? v[n / 2] : int32_t((int64_t(v[n / 2 - 1]) + v[n / 2]) / 2);
}

// point_median for a 3 x 3 kernel without branches on the values (one for the centre): the
// kernel's nine places, no data standing for those outside the window, sorted up to the middle
// by a network, and the middle places picked by the count.
int32_t point_median3(int32_t* const* in, int W, int H, int r, int c, bool keep) {
  if (keep && in[r][c] >= kNoDataMin) return kNoData;
  static constexpr median_lanes::Network net = median_lanes::make_network(9, 0, 4);
  int32_t v[9];
  int n = 0;
  for (int dy = 0; dy < 3; ++dy)
    for (int dx = 0; dx < 3; ++dx) {
      const int y = r - 1 + dy, x = c - 1 + dx;
      const int32_t e = y >= 0 && y < H && x >= 0 && x < W ? in[y][x] : kNoData;
      v[dy * 3 + dx] = e;
      n += e < kNoDataMin;
    }
#pragma GCC unroll 64
  for (int k = 0; k < net.count; ++k) {
    const int32_t a = v[net.lo[k]], b = v[net.hi[k]];
    v[net.lo[k]] = a < b ? a : b;
    v[net.hi[k]] = a < b ? b : a;
  }
  if (n == 0 || (!keep && n != 9)) return kNoData;
  return n % 2 ? v[n / 2] : int32_t((int64_t(v[n / 2 - 1]) + v[n / 2]) / 2);
}

// The centres of window columns x0 .. x0 + kSide - 1 of row r through the vector rows, on a patch
// of the kernel rows with no data beyond the window (which the kept edges count as no data):
// the centres by the left side (x0 = 0) or the right (x0 = W - kSide) take their values from it.
// Answers the first column after the side's centres, or the first of them when the vector rows
// left the patch undone.
constexpr int kSide = 16;  // a whole vector at every level
int side_columns(median_lanes::RowFn vector_rows, int32_t* const* in, int W, int H, int r, int kw, int kh, int x0,
                 int32_t* out) {
  const int hx = kw / 2, hy = kh / 2;
  const bool left = x0 == 0;
  // Centres without data (outside an aperture) cost the point-by-point path nearly nothing.
  bool any = false;
  for (int c = left ? 0 : W - hx; c < (left ? hx : W); ++c) any |= in[r][c] < kNoDataMin;
  if (!any) return left ? 0 : W - hx;
  int32_t patch[7][kSide + 6], result[kSide + 6];
  const int32_t* rows[7];
  for (int dy = 0; dy < kh; ++dy) {
    const int y = r - hy + dy;
    for (int j = 0; j < kSide + 2 * hx; ++j) {
      const int x = x0 - hx + j;
      patch[dy][j] = y >= 0 && y < H && x >= 0 && x < W ? in[y][x] : kNoData;
    }
    rows[dy] = patch[dy];
  }
  if (vector_rows(median_lanes::RowJob{rows, result, hy, hx, hx + kSide, false, nullptr, nullptr}, kw, kh, true) != hx + kSide)
    return left ? 0 : W - hx;
  if (left) {
    for (int c = 0; c < hx; ++c) out[c] = result[hx + c];
    return hx;
  }
  for (int c = W - hx; c < W; ++c) out[c] = result[hx + c - x0];
  return W;
}

}  // namespace

// Without AVX2 the 4-lane networks of the larger kernels (no 32-bit minimum in SSE2, registers
// spilled) lose to the rank histogram; 3 x 3 still gains.
bool small_median_kernel(int kw, int kh) {
  return kw == kh && (kw == 3 || ((kw == 5 || kw == 7) && median_lanes::level() > 0));
}

namespace {

// What a run of rows needs beside the work, had before any row is written: where the centre's
// data decide (keep) and the kernel reaches past the top or bottom row, a row of no data and a
// table of the kernel's rows for each band.
struct EdgeRows {
  bool needed = false;
  mt_loops::Scratch<int32_t> no_data;
  mt_loops::Scratch<const int32_t*> tables;
  EdgeRows(int W, int H, const Span& sp, bool keep, int shares)
      : needed(keep && (sp.row_lo < sp.hy || sp.row_hi > H - sp.hy)),
        no_data(needed ? W : 0),
        tables(needed ? int32_t(int64_t(H + 2 * sp.hy) * shares) : 0) {
    for (int c = 0; needed && no_data.p && c < W; ++c) no_data.p[c] = kNoData;
  }
  bool ok() const { return !needed || (no_data.p && tables.p); }
};

// The centres of rows r_begin .. r_end - 1. buffer == nullptr: the rows in order on this thread,
// each copied as it is begun (the work keeping the last rows only); else the rows of one band
// (`band`) of a threaded run, the rows by the bands' edges copied already, the band's filtered
// values going through buffer (a row of the window's width) where the data do not take them
// directly. Fails before the first row is written only.
int median_rows(Work& work, const Span& sp, int kw, int kh, bool keep, int r_begin, int r_end, int band,
                int32_t* buffer, const EdgeRows& edges) {
  const int W = work.width(), H = work.height(), hx = sp.hx, hy = sp.hy;
  int32_t* const* in = work.data();
  const median_lanes::RowFn vector_rows = median_lanes::rows_at_level();
  // Where the centre's data decide (keep), a kernel row outside the window counts as a row of
  // no data, which the vector rows skip like any other: the top and bottom rows then go through
  // them too, with such a row in the kernel's place: table[y + hy] stands for row y.
  const bool edge_rows = edges.needed;
  const int32_t* const no_data = edges.no_data.p;
  const int32_t** const table = edge_rows ? edges.tables.p + size_t(band) * size_t(H + 2 * hy) : nullptr;
  // The 3 x 3 vector rows take the first and last column too, the kernel column outside the
  // window counted as no data; the larger kernels take their side columns from a patch.
  const bool edges3 = keep && kw == 3 && kh == 3 && sp.col_lo == 0 && sp.col_hi == W;
  const bool edge_columns = keep && kw > 3 && sp.col_lo < hx && sp.col_hi > W - hx && W >= kSide + hx;
  // A map larger than the caches keep between calls comes from memory row by row, faster when
  // the 3 x 3 rows ask for the next row's lines as they go; a smaller one is in the caches
  // already, where asking costs more than it saves.
  const bool far = kw == 3 && kh == 3 && size_t(W) * size_t(H) * sizeof(int32_t) > (size_t(8) << 20);
  // Whether the row's copy was made by the row before's vector rows.
  bool copied = false;
  for (int r = r_begin; r < r_end; ++r) {
    int32_t* out = buffer ? work.begin_band_row(r, band, buffer) : work.begin_row(r, copied);
    copied = false;
    int c = sp.col_lo;
    const bool inside = r >= hy && r + hy < H;
    if ((inside || edge_rows) && W > 2 * hx) {
      if (edge_columns) c = side_columns(vector_rows, in, W, H, r, kw, kh, 0, out);
      if (kw == 3 && kh == 3 && c < 1 && !edges3) out[c++] = point_median3(in, W, H, r, 0, keep);
      for (; c < hx && !edges3; ++c) out[c] = point_median(in, W, H, r, c, kw, kh, keep);
      const int32_t* const* rows = in;
      if (!inside) {
        // Rows already written are read from their copies: the table is filled afresh.
        for (int y = r - hy; y <= r + hy; ++y) table[y + hy] = y >= 0 && y < H ? in[y] : no_data;
        rows = table + hy;
      }
      // A band asks ahead for rows of its own or of its edges only: the band below points the
      // work's table at its rows' copies as it goes.
      const int32_t* const ahead = far && r + hy + 1 < H && (!buffer || r + 1 < r_end) ? in[r + hy + 1] : nullptr;
      // The 3 x 3 rows with edges read every column of the row below, so they copy it as well.
      int32_t* const copy_below = !buffer && edges3 && r + 1 < sp.row_hi ? work.copy_of(r + 1) : nullptr;
      const median_lanes::RowJob job{rows, out, r, edges3 ? 0 : hx, edges3 ? W : W - hx, edges3, ahead, copy_below};
      const int done = vector_rows(job, kw, kh, keep);
      if (done < 0) return ERR_BAD_PARAM;
      copied = copy_below && done == W;
      c = done;
      if (edge_columns && c == W - hx) c = side_columns(vector_rows, in, W, H, r, kw, kh, W - kSide, out);
    }
    if (kw == 3 && kh == 3)
      for (; c < sp.col_hi; ++c) out[c] = point_median3(in, W, H, r, c, keep);
    for (; c < sp.col_hi; ++c) out[c] = point_median(in, W, H, r, c, kw, kh, keep);
    if (buffer)
      work.end_row(r, sp.col_lo, sp.col_hi, buffer);
    else
      work.end_row(r, sp.col_lo, sp.col_hi);
  }
  return 0;
}

}  // namespace

int small_median_shares(const Span& sp) {
  const int64_t rows = sp.row_hi - sp.row_lo, points = rows * (sp.col_hi - sp.col_lo);
  if (sp.empty() || points < kThreadedMedianPoints) return 1;
  // Bands of rows are not equal work (centres without data, as outside an aperture, cost nearly
  // nothing): a few bands for each thread, handed out as the threads come free.
  const int threads = u_parallel_threads();
  if (threads <= 1) return 1;
  return int(std::max<int64_t>(1, std::min<int64_t>(int64_t(threads) * kMedianBandsPerThread, rows / kMedianBandRows)));
}

int small_median(Work& work, const Span& sp, int kw, int kh, bool keep, int shares) {
  // Asked once, before any row is written: the work keeps copies of the last rows only.
  if (Work::aborted()) return ERR_TIDEBASE_ABORTED;
  const EdgeRows edges(work.width(), work.height(), sp, keep, shares);
  if (!edges.ok()) return ERR_NO_MEM;
  if (shares <= 1) return median_rows(work, sp, kw, kh, keep, sp.row_lo, sp.row_hi, 0, nullptr, edges);
  // Bands of rows on the shared workers, each centre from the same values as on one thread:
  // each band keeps copies of the rows it wrote that its kernels still read, and the rows by
  // the edges between bands, which a band reads while the band beside writes them, are copied
  // first.
  const int W = work.width(), rows = sp.row_hi - sp.row_lo;
  auto start = [&](int share) { return sp.row_lo + int(int64_t(rows) * share / shares); };
  mt_loops::Scratch<int32_t> buffers(int32_t(int64_t(W) * shares));
  if (!buffers.p) return ERR_NO_MEM;
  for (int share = 1; share < shares; ++share) work.copy_band_edge(share - 1, start(share));
  std::atomic<int> failed{0};
  auto bands = [&](int32_t first, int32_t end) {
    for (int32_t share = first; share < end; ++share)
      if (int err = median_rows(work, sp, kw, kh, keep, start(share), start(share + 1), share,
                                buffers.p + size_t(share) * size_t(W), edges))
        failed = err;
  };
  u_parallel_bands(shares, 1, bands);
  return failed.load();
}

}  // namespace mt_filter
