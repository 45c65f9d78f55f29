// Moving-window filters of a map window: mean, median and two-sigma mean of a rectangular kernel,
// as low-pass (the smoothed value) or high-pass (the value minus the smoothed value), trimming
// the edges or keeping them.
//
// Points outside the filter window are neither read nor changed. Kernel sizes are odd and at most
// 49 in the computation. With edges trimmed, a point gets a value only when every point of its
// kernel has data, and the first and last kernel-half rows and columns of the window become no
// data. With edges kept, the window is padded with no data and every point that has data gets the
// statistic of the points with data in the part of its kernel inside the window.
// Every failure leaves the map unchanged; the abort hook is asked once per row of kernel
// positions. Nothing is printed.
#pragma once
#include <cstdint>

#include "core/records.h"

// The largest kernel width or height the filters take; larger ones are ERR_PARAM_OUT_OF_RANGE.
constexpr int kMaxFilterKernel = 50;

// Entry functions. The window may be null for the map's own; a given one must lie inside the map
// (ERR_IMPROPER_WINDOW). Sizes above 50: ERR_PARAM_OUT_OF_RANGE. The mean and two-sigma filters
// raise an even size to the next odd one (50 becomes 51: ERR_PARAM_OUT_OF_RANGE); the median
// answers 0 at once for a 1 x 1 kernel and refuses an even width, then an even height, with
// ERR_INVALID_PARAM. Empty window: ERR_PARAM_OUT_OF_RANGE. ERR_NO_MEM; ERR_TIDEBASE_ABORTED.
// high_pass == 1 selects the high-pass result; keep_edges == 0 trims the edges. The mean of
// 2^18 centres or more is taken in bands of rows on the shared workers (the same means on any
// number of threads), asking the abort hook before its first row only.
int mt_filter_average(datamat* m, const windowInfo* w, int kw, int kh, int high_pass, int keep_edges);
[[nodiscard]] int mt_filter_median(datamat* m, const windowInfo* w, int kw, int kh, int high_pass, int keep_edges);
int mt_filter_2sigma(datamat* m, const windowInfo* w, int kw, int kh, int high_pass, int keep_edges);

// The per-window computations: the window of the data filtered in place with odd sizes already
// checked, without padding of their own.
int mt_filter_average_core(datamat* d, const windowInfo* w, int kw, int kh, int high_pass, int keep_edges);
int mt_filter_median_core(datamat* d, const windowInfo* w, int kw, int kh, int high_pass, int keep_edges);
int mt_filter_2sigma_core(datamat* d, const windowInfo* w, int kw, int kh, int high_pass, int keep_edges);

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
