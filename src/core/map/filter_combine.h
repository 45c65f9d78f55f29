// The padding and write-back that moving-window filters share: a window padded with no data for
// kernels that reach past it, and the filtered values written back into the map as low-pass or
// high-pass results, with the edges trimmed or kept.
#pragma once
#include <cstdint>

#include "core/records.h"

// The window of src copied into a fresh map `padded` of origin (0, 0) and size (w + kw - 1) x
// (h + kh - 1), at column kw/2 and row kh/2, everything else no data. padded is initialised here
// (any buffer it held is not released); on failure it is released and the error answered.
[[nodiscard]] int mt_filter_pad(const datamat* src, const windowInfo* w, datamat* padded, int kw, int kh);
// The block of dst_w's size at (kw/2, kh/2) of the padded map copied back into dst's window.
int mt_filter_unpad(datamat* dst, const windowInfo* dst_w, const datamat* padded, int kw, int kh);
// Writes the result into the data rows: no data where the data point or the filtered value has
// none, else the filtered value or, with high_pass == 1, the data value minus it (no data when
// the difference leaves the range of valid values). Then trims the edges when keep_edges == 0.
void mt_filter_combine(int32_t* const* data_rows, int32_t* const* filt_rows, int width, int height, int half_w,
                       int half_h, int high_pass, int keep_edges);
// The first and last half_h rows and half_w columns become no data (strips cut to the window).
void mt_filter_trim_edges(int32_t* const* rows, int width, int height, int half_w, int half_h);

namespace mt_filter {

// One row of mt_filter_combine: d the data as it was, f the filtered values, into dst.
inline void combine_row(int32_t* dst, const int32_t* d, const int32_t* f, int n, int high_pass) {
  if (high_pass == 1) {
    for (int c = 0; c < n; ++c) {
      const int64_t diff = int64_t(d[c]) - f[c];
      const bool ok = (d[c] < kNoDataMin) & (f[c] < kNoDataMin) & (diff < kNoDataMin) & (diff >= INT32_MIN);
      dst[c] = ok ? int32_t(diff) : kNoData;
    }
  } else {
    for (int c = 0; c < n; ++c) dst[c] = ((d[c] < kNoDataMin) & (f[c] < kNoDataMin)) ? f[c] : kNoData;
  }
}

}  // namespace mt_filter
