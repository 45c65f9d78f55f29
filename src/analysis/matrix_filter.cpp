#include "analysis/matrix_filter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "analysis/matrix_filter_work.h"
#include "analysis/median_rows.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/map/matrix_loops.h"
#include "core/record_alloc.h"
#include "core/row_access.h"
#include "core/system/parallel_bands.h"
#include "core/window.h"

namespace mt_filter {

Work::Work(datamat* d, const windowInfo* w, int high_pass, int kept_rows, int bands, int reach)
    : high_pass_(high_pass) {
  width_ = w->width;
  height_ = w->height;
  if (width_ <= 0 || height_ <= 0) {
    err_ = ERR_PARAM_OUT_OF_RANGE;
    return;
  }
  kept_rows_ = kept_rows > 0 && kept_rows < height_ ? kept_rows : 0;
  if (kept_rows_ && bands > 1) {
    bands_ = bands;
    reach_ = reach > 0 ? reach : 0;
  }
  // Each band's kept rows, then the rows by the edges between bands.
  const size_t kept_total = size_t(kept_rows_) * size_t(bands_) + size_t(bands_ - 1) * 2 * size_t(reach_);
  // The copies are the thread's kept scratch: filters run again and again on maps of one size,
  // and fresh memory would cost a page fault per page on every call.
  // Kept rows start one value past a 64-byte boundary, a whole number of such blocks apart: the
  // vector rows read a vector of centres' kernel columns from one column to its left, so those
  // reads, and the stores of a copy made as its row is read, then take whole vectors.
  stride_ = kept_rows_ ? (size_t(width_) + 15) / 16 * 16 : size_t(width_);
  // Kept rows a whole number of 4 KB pages apart (1024 or 2048 values wide) are set a quarter
  // page further apart: the 3 x 3 rows store the copy of the row below at the columns whose
  // copies above they read next, and a load whose address shares a just-stored one's low 12
  // bits waits for that store.
  if (kept_rows_ && stride_ % 1024 == 0) stride_ += 256;
  mt_loops::KeptScratch<int32_t, 0> copies(stride_ * (kept_rows_ ? kept_total : size_t(height_)) + (kept_rows_ ? 17 : 0));
  // The row tables and the row buffer in one block.
  data_rows_ = static_cast<int32_t**>(dm_alloc(sizeof(int32_t*) * 2 * size_t(height_) + sizeof(int32_t) * size_t(width_)));
  if (!copies.p || !data_rows_) {
    err_ = ERR_NO_MEM;
    return;
  }
  copies_ = copies.p;
  if (kept_rows_) copies_ = reinterpret_cast<int32_t*>((reinterpret_cast<uintptr_t>(copies.p) + 63) & ~uintptr_t(63)) + 1;
  in_rows_ = data_rows_ + height_;
  row_ = reinterpret_cast<int32_t*>(in_rows_ + height_);
  mt_get_data_rows(d, w, data_rows_);
  for (int r = 0; r < height_; ++r) in_rows_[r] = data_rows_[r];
}

Work::~Work() {
  if (!done_) {
    // With kept rows only the last ones still have their copies.
    const int from = kept_rows_ && saved_hi_ - saved_lo_ > kept_rows_ ? saved_hi_ - kept_rows_ : saved_lo_;
    for (int r = from; r < saved_hi_; ++r) std::memcpy(data_rows_[r], in_rows_[r], sizeof(int32_t) * size_t(width_));
  }
  if (data_rows_) dm_free(data_rows_);
}

int32_t* Work::begin_row(int r, bool copied) {
  int32_t* copy = copy_of(r);
  if (!copied) std::memcpy(copy, data_rows_[r], sizeof(int32_t) * size_t(width_));
  in_rows_[r] = copy;
  if (saved_hi_ == saved_lo_) saved_lo_ = r;
  saved_hi_ = r + 1;
  return high_pass_ == 1 ? row_ : data_rows_[r];
}

void Work::end_row(int r, int c_lo, int c_hi) { end_row(r, c_lo, c_hi, row_); }

void Work::copy_rows(int first, int end) {
  for (int r = first; r < end; ++r) {
    int32_t* copy = copy_of(r);
    std::memcpy(copy, data_rows_[r], sizeof(int32_t) * size_t(width_));
    in_rows_[r] = copy;
  }
}

void Work::rows_copied() {
  saved_lo_ = 0;
  saved_hi_ = height_;
}

int32_t* Work::out_row(int r, int32_t* buffer) const { return high_pass_ == 1 ? buffer : data_rows_[r]; }

void Work::copy_band_edge(int edge, int first) {
  int32_t* const edges = copies_ + size_t(kept_rows_) * size_t(bands_) * stride_;
  const int lo = std::max(0, first - reach_), hi = std::min(height_, first + reach_);
  for (int r = lo; r < hi; ++r) {
    int32_t* copy = edges + (size_t(edge) * 2 * size_t(reach_) + size_t(r - (first - reach_))) * stride_;
    std::memcpy(copy, data_rows_[r], sizeof(int32_t) * size_t(width_));
    in_rows_[r] = copy;
  }
}

int32_t* Work::begin_band_row(int r, int band, int32_t* buffer) {
  // A row still read from the data is no band's edge: it goes to the band's own copies.
  if (in_rows_[r] == data_rows_[r]) {
    int32_t* copy = copies_ + (size_t(band) * size_t(kept_rows_) + size_t(r % kept_rows_)) * stride_;
    std::memcpy(copy, data_rows_[r], sizeof(int32_t) * size_t(width_));
    in_rows_[r] = copy;
  }
  return out_row(r, buffer);
}

void Work::end_row(int r, int c_lo, int c_hi, const int32_t* buffer) {
  if (high_pass_ == 1 && c_hi > c_lo)
    combine_row(data_rows_[r] + c_lo, in_rows_[r] + c_lo, buffer + c_lo, c_hi - c_lo, high_pass_);
}

bool Work::aborted() { return tb_check_abort(nullptr) != 0; }

void Work::finish(int kw, int kh, bool trim) {
  done_ = true;
  if (trim) mt_filter_trim_edges(data_rows_, width_, height_, kw / 2, kh / 2);
}

}  // namespace mt_filter

using mt_filter::Work;

namespace mt_filter {

namespace {

// The box mean of the centres of rows first .. end - 1 from the rows as they were (in): the
// column totals of the valid values (sum and count, packed) over the kernel's rows, gathered for
// the first row and moved down one row per row of centres; along a row, their running totals, so
// that a kernel's total is the difference of two. The sums are exact, so the truncated means
// equal those of the definition, and a band of rows gives the same means as the whole. begin(r)
// answers where row r's means go, end(r, c_lo, c_hi) completes it; false from end stops the band.
template <typename Begin, typename End>
void mean_rows(int32_t* const* in, const Span& sp, int W, int H, int kw, int kh, int keep_edges, int first, int end,
               uint64_t* col, uint64_t* run, Begin&& begin, End&& finish_row) {
  const int hx = sp.hx, hy = sp.hy, full = kw * kh;
  const median_lanes::MeanSteps& steps = median_lanes::mean_steps_at_level();
  for (int c = 0; c < W; ++c) col[c] = 0;
  for (int r = first - hy; r < first + hy; ++r)
    if (r >= 0 && r < H) steps.move_columns(in[r], nullptr, col, W);
  const uint64_t* T = run;
  for (int r = first; r < end; ++r) {
    // The kernel's rows move down one: the row below comes in, the one above goes out.
    const bool leaves = r > first && r - hy - 1 >= 0;
    steps.move_columns(r + hy < H ? in[r + hy] : nullptr, leaves ? in[r - hy - 1] : nullptr, col, W);
    steps.prefix(col, run, W);
    int32_t* dst = begin(r);
    const int32_t* centre = in[r];
    // Kernels cut by the window's sides (at most kernel-half of them at each side, or the
    // whole of a window narrower than the kernel) through the same steps, their totals at the
    // cut sides gathered first; the whole ones straight from the running totals.
    auto cut_means = [&](int from, int to) {
      uint64_t left[2 * kMaxFilterKernel], right[2 * kMaxFilterKernel];
      for (int c = from; c < to; ++c) {
        left[c - from] = T[c - hx > 0 ? c - hx : 0];
        right[c - from] = T[c + hx + 1 < W ? c + hx + 1 : W];
      }
      steps.means(left, right, centre + from, dst + from, to - from, full, keep_edges != 0);
    };
    const int inner_lo = sp.col_lo > hx ? sp.col_lo : hx;
    const int inner_hi = sp.col_hi < W - hx ? sp.col_hi : W - hx;
    int c = sp.col_lo;
    if (c < inner_lo) {
      const int to = inner_lo < sp.col_hi ? inner_lo : sp.col_hi;
      cut_means(c, to);
      c = to;
    }
    if (c < inner_hi) {
      steps.means(T + c - hx, T + c + hx + 1, centre + c, dst + c, inner_hi - c, full, keep_edges != 0);
      c = inner_hi;
    }
    if (c < sp.col_hi) cut_means(c, sp.col_hi);
    if (!finish_row(r, sp.col_lo, sp.col_hi)) return;
  }
}

// From this many centres the mean is taken in bands of rows on the shared workers, each band
// at least kMeanBandRows rows: every band gathers its kernel's rows above afresh, which a band
// of many rows repays.
constexpr int64_t kThreadedMeanPoints = int64_t(1) << 18;
constexpr int kMeanBandRows = 64;

int mean_shares(const Span& sp) {
  const int64_t rows = sp.row_hi - sp.row_lo, points = rows * (sp.col_hi - sp.col_lo);
  if (points < kThreadedMeanPoints) return 1;
  return int(std::max<int64_t>(1, std::min<int64_t>(u_parallel_threads(), rows / kMeanBandRows)));
}

}  // namespace

int average_filter(datamat* d, const windowInfo* w, int kw, int kh, int high_pass, int keep_edges, bool clipped) {
  const Span probe(w->width, w->height, kw, kh, clipped);
  const int shares = probe.empty() ? 1 : mean_shares(probe);
  // A large map on one thread keeps the copies of the rows its kernels still read alone, in a
  // ring of kh + 1 rows that stays in the cache, instead of a copy of the whole map: past the
  // cache that copy was a second map's worth of memory written and read again. As on the
  // workers, the abort hook is then asked before the first row only, the earlier rows' copies
  // being gone.
  const bool ring = shares == 1 && !probe.empty() &&
                    int64_t(probe.row_hi - probe.row_lo) * (probe.col_hi - probe.col_lo) >= kThreadedMeanPoints;
  Work work(d, w, high_pass, ring ? kh + 1 : 0);
  if (work.err()) return work.err();
  const int W = work.width(), H = work.height();
  const Span sp(W, H, kw, kh, clipped);
  int32_t* const* in = work.data();
  if (shares == 1) {
    mt_loops::Scratch<uint64_t> col(W > 0 ? W : 1), run(W + 1);
    if (!col.p || !run.p) return ERR_NO_MEM;
    if (!sp.empty()) {
      bool stopped = ring && Work::aborted();
      if (stopped) return ERR_TIDEBASE_ABORTED;
      mean_rows(in, sp, W, H, kw, kh, keep_edges, sp.row_lo, sp.row_hi, col.p, run.p,
                [&](int r) { return work.begin_row(r); },
                [&](int r, int c_lo, int c_hi) {
                  work.end_row(r, c_lo, c_hi);
                  stopped = !ring && Work::aborted();
                  return !stopped;
                });
      if (stopped) return ERR_TIDEBASE_ABORTED;
    }
    work.finish(kw, kh, keep_edges == 0 || !clipped);
    return 0;
  }
  // In bands on the shared workers: every row copied first (the bands read rows their neighbours
  // write), each band with totals and a row of means of its own. The abort hook is asked before
  // the first row is written only, as it is not the workers' to ask.
  const size_t band_words = 2 * size_t(W) + 1 + (size_t(W) + 1) / 2;
  mt_loops::Scratch<uint64_t> scratch(int32_t(band_words * size_t(shares)));
  if (!scratch.p) return ERR_NO_MEM;
  if (Work::aborted()) return ERR_TIDEBASE_ABORTED;
  auto copy_rows = [&](int32_t first, int32_t end) { work.copy_rows(first, end); };
  u_parallel_bands(H, 16, copy_rows);
  work.rows_copied();
  auto bands = [&](int32_t first, int32_t end) {
    for (int32_t share = first; share < end; ++share) {
      uint64_t* col = scratch.p + size_t(share) * band_words;
      uint64_t* run = col + W;
      int32_t* row = reinterpret_cast<int32_t*>(run + W + 1);
      const int rows = sp.row_hi - sp.row_lo;
      const int r0 = sp.row_lo + int(int64_t(rows) * share / shares);
      const int r1 = sp.row_lo + int(int64_t(rows) * (share + 1) / shares);
      mean_rows(in, sp, W, H, kw, kh, keep_edges, r0, r1, col, run, [&](int r) { return work.out_row(r, row); },
                [&](int r, int c_lo, int c_hi) {
                  work.end_row(r, c_lo, c_hi, row);
                  return true;
                });
    }
  };
  u_parallel_bands(shares, 1, bands);
  work.finish(kw, kh, keep_edges == 0 || !clipped);
  return 0;
}

int two_sigma_filter(datamat* d, const windowInfo* w, int kw, int kh, int high_pass, int keep_edges, bool clipped) {
  Work work(d, w, high_pass);
  if (work.err()) return work.err();
  const int W = work.width(), H = work.height();
  const Span sp(W, H, kw, kh, clipped);
  const int hx = sp.hx, hy = sp.hy, full = kw * kh;
  int32_t* const* in = work.data();
  mt_loops::Scratch<int64_t> col_sum(W > 0 ? W : 1);
  mt_loops::Scratch<double> col_sq(W > 0 ? W : 1);
  mt_loops::Scratch<int32_t> col_cnt(W > 0 ? W : 1);
  if (!col_sum.p || !col_sq.p || !col_cnt.p) return ERR_NO_MEM;
  for (int r = sp.row_lo; r < sp.row_hi && !sp.empty(); ++r) {
    const int r0 = r - hy > 0 ? r - hy : 0, r1 = r + hy < H ? r + hy : H - 1;
    // Column statistics of this row of centres, gathered afresh.
    for (int c = 0; c < W; ++c) {
      int64_t s = 0;
      double q = 0;
      int32_t n = 0;
      for (int k = r0; k <= r1; ++k) {
        const int32_t v = in[k][c];
        if (v >= kNoDataMin) continue;
        s += v;
        q += double(v) * double(v);
        ++n;
      }
      col_sum.p[c] = s, col_sq.p[c] = q, col_cnt.p[c] = n;
    }
    int32_t* out = work.begin_row(r);
    for (int c = sp.col_lo; c < sp.col_hi; ++c) {
      out[c] = kNoData;
      const int c0 = c - hx > 0 ? c - hx : 0, c1 = c + hx < W ? c + hx : W - 1;
      int64_t s = 0;
      double q = 0;
      int32_t n = 0;
      for (int k = c0; k <= c1; ++k) s += col_sum.p[k], q += col_sq.p[k], n += col_cnt.p[k];
      const bool ok = keep_edges ? in[r][c] < kNoDataMin : n == full;
      if (!ok || n == 0) continue;
      const double mean = double(s) / n;
      const double var = q / n - (double(s) / n) * (double(s) / n);
      // Rounding can make the variance of equal values slightly negative: take it as 0.
      const double sd = var > 0 ? std::sqrt(var) : 0.0;
      const int64_t hi = int64_t(mean + 2 * sd), lo = int64_t(mean - 2 * sd);
      int64_t in_sum = 0;
      int32_t in_n = 0;
      for (int k = r0; k <= r1; ++k) {
        const int32_t* row = in[k];
        for (int j = c0; j <= c1; ++j) {
          const int32_t v = row[j];
          const bool take = (v < kNoDataMin) & (v >= lo) & (v <= hi);
          in_sum += take ? v : 0;
          in_n += take;
        }
      }
      if (in_n > 0) out[c] = int32_t(in_sum / in_n);
    }
    work.end_row(r, sp.col_lo, sp.col_hi);
    if (Work::aborted()) return ERR_TIDEBASE_ABORTED;
  }
  work.finish(kw, kh, keep_edges == 0 || !clipped);
  return 0;
}

}  // namespace mt_filter

int mt_filter_average_core(datamat* d, const windowInfo* w, int kw, int kh, int high_pass, int keep_edges) {
  return mt_filter::average_filter(d, w, kw, kh, high_pass, keep_edges, false);
}

int mt_filter_2sigma_core(datamat* d, const windowInfo* w, int kw, int kh, int high_pass, int keep_edges) {
  return mt_filter::two_sigma_filter(d, w, kw, kh, high_pass, keep_edges, false);
}

int mt_filter_median_core(datamat* d, const windowInfo* w, int kw, int kh, int high_pass, int keep_edges) {
  return mt_filter::median_filter(d, w, kw, kh, high_pass, keep_edges, false);
}

namespace {

using Impl = int (*)(datamat*, const windowInfo*, int, int, int, int, bool);
using Core = int (*)(datamat*, const windowInfo*, int, int, int, int);

// The shared shape of the entry functions once the sizes are settled. Trimmed edges are the
// per-window computation on the filter window itself. Keeping the edges is that computation on
// the window padded with no data; the clipped kernels give exactly that result without the padded
// copy (mt_filter_pad and mt_filter_unpad remain for filters of other kinds).
int run_filter(Impl impl, Core core, datamat* m, const windowInfo* w, int kw, int kh, int high_pass,
               int keep_edges) {
  if (!m || !m->matrix) return ERR_BAD_PARAM;
  const windowInfo win = w ? *w : m->window;
  if (win.width <= 0 || win.height <= 0) return ERR_PARAM_OUT_OF_RANGE;
  if (!wn_inside(&win, &m->window)) return ERR_IMPROPER_WINDOW;
  if (keep_edges == 0) return core(m, &win, kw, kh, high_pass, keep_edges);
  return impl(m, &win, kw, kh, high_pass, keep_edges, true);
}

// Size rule of the mean and two-sigma filters: even sizes are raised to the next odd one.
int odd_size(int* kw, int* kh) {
  if (*kw > kMaxFilterKernel || *kh > kMaxFilterKernel) return ERR_PARAM_OUT_OF_RANGE;
  // Sizes below 1 are no kernel at all; refusing them keeps the loops' bounds sound.
  if (*kw < 0 || *kh < 0) return ERR_INVALID_PARAM;
  if (*kw % 2 == 0) ++*kw;
  if (*kh % 2 == 0) ++*kh;
  if (*kw > kMaxFilterKernel || *kh > kMaxFilterKernel) return ERR_PARAM_OUT_OF_RANGE;
  return 0;
}

}  // namespace

int mt_filter_average(datamat* m, const windowInfo* w, int kw, int kh, int high_pass, int keep_edges) {
  int err = odd_size(&kw, &kh);
  return err ? err : run_filter(mt_filter::average_filter, mt_filter_average_core, m, w, kw, kh, high_pass, keep_edges);
}

int mt_filter_2sigma(datamat* m, const windowInfo* w, int kw, int kh, int high_pass, int keep_edges) {
  int err = odd_size(&kw, &kh);
  return err ? err : run_filter(mt_filter::two_sigma_filter, mt_filter_2sigma_core, m, w, kw, kh, high_pass, keep_edges);
}

int mt_filter_median(datamat* m, const windowInfo* w, int kw, int kh, int high_pass, int keep_edges) {
  if (kw > kMaxFilterKernel || kh > kMaxFilterKernel) return ERR_PARAM_OUT_OF_RANGE;
  if (kw == 1 && kh == 1) return 0;
  if (kw % 2 == 0 || kw < 0) return ERR_INVALID_PARAM;
  if (kh % 2 == 0 || kh < 0) return ERR_INVALID_PARAM;
  return run_filter(mt_filter::median_filter, mt_filter_median_core, m, w, kw, kh, high_pass, keep_edges);
}
