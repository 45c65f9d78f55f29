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

#include "core/map/filter_combine.h"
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

