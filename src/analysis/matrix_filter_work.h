// What the per-window filter computations share: the work map of filtered values (all no data at
// first), row pointers into the data window and the work map, and the final write-back.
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

int average_filter(datamat* d, const windowInfo* w, int kw, int kh, int high_pass, int keep_edges, bool clipped);
int median_filter(datamat* d, const windowInfo* w, int kw, int kh, int high_pass, int keep_edges, bool clipped);
int two_sigma_filter(datamat* d, const windowInfo* w, int kw, int kh, int high_pass, int keep_edges, bool clipped);

class Work {
 public:
  // Takes the work map for the window (which must lie inside d; the thread's kept scratch, so
  // one Work at a time per thread) and allocates the row tables; err() answers
  // ERR_PARAM_OUT_OF_RANGE for an empty window or ERR_NO_MEM.
  // fill: the work map starts as no data; a computation that writes every centre of its span
  // passes false (in trimmed rows the values left are never read: the trim overwrites them).
  Work(datamat* d, const windowInfo* w, bool fill = true);
  ~Work();
  Work(const Work&) = delete;
  Work& operator=(const Work&) = delete;

  int err() const { return err_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Rows of the data window and of the work map, top row first.
  int32_t* const* data() const { return data_rows_; }
  int32_t* const* out() const { return out_rows_; }
  // Asks the abort hook; true when the computation must stop.
  static bool aborted();
  // mt_filter_combine over the window.
  void finish(int kw, int kh, int high_pass, int keep_edges);

 private:
  int err_ = 0;
  int width_ = 0, height_ = 0;
  int32_t** data_rows_ = nullptr;
  int32_t** out_rows_ = nullptr;
};

// The small kernels the median computes with comparator networks, and that computation: the
// work map's rows of the span's centres filled (the write-back left to the caller).
bool small_median_kernel(int kw, int kh);
int small_median(Work& work, const Span& sp, int kw, int kh, bool keep);

}  // namespace mt_filter
