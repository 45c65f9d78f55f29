// What the per-window filter computations share: the rows of the data window as they were, the
// write of each filtered row into the data, and the way back on failure.
// Internal to the filters.
#pragma once
#include <cstdint>

#include "core/records.h"

namespace mt_filter {

// The kernel positions to compute. Inside: only centres whose whole kernel lies in the window
// (the per-window computations). Clipped: every point of the window, its kernel cut to the window,
// which gives what the edge-keeping filters compute on the window padded with no data, without
// building the padded map.
struct Span {
  int row_lo, row_hi, col_lo, col_hi;  // centres, half-open ranges
  int hx, hy;
  Span(int W, int H, int kw, int kh, bool clipped) : hx(kw / 2), hy(kh / 2) {
    row_lo = clipped ? 0 : hy;
    row_hi = clipped ? H : H - hy;
    col_lo = clipped ? 0 : hx;
    col_hi = clipped ? W : W - hx;
    if (H < kh && !clipped) row_hi = row_lo;
    if (W < kw && !clipped) col_hi = col_lo;
  }
  bool empty() const { return row_hi <= row_lo || col_hi <= col_lo; }
};

[[nodiscard]] int average_filter(datamat* d, const windowInfo* w, int kw, int kh, int high_pass, int keep_edges, bool clipped);
[[nodiscard]] int median_filter(datamat* d, const windowInfo* w, int kw, int kh, int high_pass, int keep_edges, bool clipped);
[[nodiscard]] int two_sigma_filter(datamat* d, const windowInfo* w, int kw, int kh, int high_pass, int keep_edges, bool clipped);

// The filters write each row of centres straight into the data, in order, after keeping a copy
// of the row as it was: later rows read their kernels from the copies, and a failure (an abort,
// memory running out) puts every written row back, so that the map is left as it was. Nothing
// is copied back in the usual case, and no map-sized buffer of filtered values is written and
// read again.
class Work {
 public:
  // Takes the copies' memory (the thread's kept scratch, so one Work at a time per thread) and
  // the row tables; err() answers ERR_PARAM_OUT_OF_RANGE for an empty window or ERR_NO_MEM.
  // high_pass == 1: the data get the data value minus the filtered value.
  // kept_rows > 0: only the copies of the last kept_rows rows written are kept (enough for the
  // kernel's rows above the centre, and held in the cache instead of a map-sized copy), for
  // computations too short to be worth stopping once they have begun: they ask the abort hook
  // before the first row only, and must not fail once more than kept_rows rows are written, as
  // the older rows can no longer be put back.
  // bands > 1 (with kept_rows > 0): for bands of rows on threads, reach the kernel's rows on each
  // side of its centre (see copy_band_edge).
  Work(datamat* d, const windowInfo* w, int high_pass, int kept_rows = 0, int bands = 1, int reach = 0);
  // Puts the written rows back unless finish() was called.
  ~Work();
  Work(const Work&) = delete;
  Work& operator=(const Work&) = delete;

  int err() const { return err_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Rows of the window as they were before any was written, top row first.
  int32_t* const* data() const { return in_rows_; }
  // Copies row r and answers where the filtered values of its centres go: no data where the rule
  // gives none, else the filtered value. That is what the data get with high_pass == 0, so then
  // the data row itself; otherwise a row buffer that end_row() takes from. Rows come in order.
  // copied: the copy of row r was made already, at copy_of(r), while the row was read.
  int32_t* begin_row(int r, bool copied = false);
  // Where the copy of row r goes, for a computation that makes it while reading the row, before
  // row r is begun: one row ahead, which with kept rows leaves the copies a kernel still reads
  // alone while kept_rows exceeds its rows above the centre by two.
  int32_t* copy_of(int r) const { return copies_ + size_t(kept_rows_ ? r % kept_rows_ : r) * stride_; }
  // Completes row r: with high_pass == 1, columns c_lo .. c_hi - 1 get no data where the data
  // point or the filtered value has none, else the data value minus the filtered value (no data
  // when the difference leaves the range of valid values).
  void end_row(int r, int c_lo, int c_hi);
  // For computations spread over threads, with kept_rows == 0: copy_rows copies rows first ..
  // end - 1 (threads may copy rows of their own at once), rows_copied records that every row is
  // copied, once all are; then each thread writes rows of its own, out_row answering where row r's
  // values go (the thread's row buffer of the window's width when high_pass == 1) and end_row
  // completing it from that buffer.
  void copy_rows(int first, int end);
  void rows_copied();
  int32_t* out_row(int r, int32_t* buffer) const;
  // For computations spread over bands of rows on threads, the work made with `bands` > 1: each
  // band keeps its own kept_rows copies of the last rows it wrote, and the rows by the edges
  // between bands, which the band beside reads as they were, are copied first. copy_band_edge
  // copies rows first - reach .. first + reach - 1 of the window (`edge` counting the edges
  // from 0, at most bands - 1 of them), before any band writes; then each band's thread begins
  // its rows in order with begin_band_row, which copies row r unless it was copied as an edge
  // and answers where row r's values go (the thread's row buffer of the window's width when
  // high_pass == 1), and completes them with end_row from that buffer. Such a work cannot put
  // the map back: it must not fail once a band has begun a row.
  void copy_band_edge(int edge, int first);
  int32_t* begin_band_row(int r, int band, int32_t* buffer);
  void end_row(int r, int c_lo, int c_hi, const int32_t* buffer);
  // Asks the abort hook; true when the computation must stop.
  static bool aborted();
  // Sets the edges no kernel within the window is centred on to no data when trim is true (the
  // trimmed edges, or any computation over a window without padding); the rows written stay.
  void finish(int kw, int kh, bool trim);

 private:
  int err_ = 0;
  int width_ = 0, height_ = 0;
  int high_pass_ = 0;
  int saved_lo_ = 0, saved_hi_ = 0;  // the rows written (and copied) so far
  int kept_rows_ = 0;
  int bands_ = 1, reach_ = 0;
  bool done_ = false;
  size_t stride_ = 0;  // between the copies' rows
  int32_t* copies_ = nullptr;
  int32_t* row_ = nullptr;
  int32_t** data_rows_ = nullptr;
  int32_t** in_rows_ = nullptr;
};

// The small kernels the median computes with comparator networks, and that computation: every
// centre of the span written. It asks the abort hook before the first row only.
bool small_median_kernel(int kw, int kh);
// From this many centres the small kernels run in bands of rows (at least kMedianBandRows each)
// on the shared workers: small_median_shares answers how many (1: on this thread). The work keeps
// kh + 1 rows (for each of that many bands, with the kernel's reach kh / 2).
constexpr int64_t kThreadedMedianPoints = int64_t(1) << 18;
constexpr int kMedianBandRows = 32;
constexpr int kMedianBandsPerThread = 4;
int small_median_shares(const Span& sp);
int small_median(Work& work, const Span& sp, int kw, int kh, bool keep, int shares);

}  // namespace mt_filter
