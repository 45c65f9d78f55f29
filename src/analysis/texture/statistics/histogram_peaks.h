// The height levels a map clusters around: the peaks of its histogram, each with the half-height
// band, the range between the valleys to its neighbours and the range between the midpoints to
// them. The test/reference division and the focus and tilt search cut maps by these ranges.
#pragma once
#include <cstdint>

#include "core/records.h"

// One peak; levels are map heights, bins histogram bin indexes. Eighteen int32 in this order.
struct histoPeak {
  int32_t bin;    // the peak bin
  int32_t level;  // its level
  int32_t count;  // the histogram count there
  int32_t half_lo_level, half_hi_level;
  int32_t half_lo_bin, half_hi_bin;
  int32_t valley_lo_level, valley_hi_level;
  int32_t valley_lo_bin, valley_hi_bin;
  int32_t mid_lo_level, mid_hi_level;
  int32_t mid_lo_bin, mid_hi_bin;
  int32_t half_points;    // points in the half-height band
  int32_t valley_points;  // points in the valley-bounded range
  int32_t mid_points;     // points in the midpoint-bounded range
};
static_assert(sizeof(histoPeak) == 18 * sizeof(int32_t));

// Owned by the caller; hi_get_peak_list replaces its contents and the destructor releases them.
struct histoPeakList {
  int32_t count = 0;  // peaks
  int32_t nbins = 0;  // histogram bins used
  histoPeak* items = nullptr;  // rising bin order, through dm_calloc
  uint8_t keep_histogram = 0;  // set by the caller: hand the histogram {x = bin, y = count} back
  flt_pnt2_ary histogram = {};
  // Set by the caller: hand the peak curve back (y = count at the bins chosen at the slope's zero
  // crossings, 0 elsewhere).
  uint8_t keep_peak_curve = 0;
  flt_pnt2_ary peak_curve = {};
  double spacing = 0;  // level step per bin, (max - min) / nbins; bin k lies at trunc(k spacing) + min
  int32_t min = 0, max = 0;  // the map's extremes

  histoPeakList() = default;
  ~histoPeakList();
  histoPeakList(const histoPeakList&) = delete;
  histoPeakList& operator=(const histoPeakList&) = delete;
};

// The peaks of the histogram of the map's valid values in `bins` bins (below 1: a hundredth of the
// valid points, at least 127; never more than max - min + 1). Its slope over the odd `smoothing`
// window falls through zero at the candidate bins; those whose count is above width x height x
// *threshold of the window (no threshold: 0) are peaks, a candidate fewer than
// `min_separation` heights (in bins, at least one) after the current peak merging into it. While
// fewer than `expected` are found, the threshold is above 4 and `lowering` is 1, the threshold
// drops by a quarter and the search is repeated. With `debug` the steps are printed through
// tb_printf and the raw and smoothed histograms written to "histo.txt" and "shisto.txt" in the log
// directory. 0 (also without a crossing: an empty list); ERR_INVALID_PARAM for a null record or a
// smoothing that is not positive and odd, ERR_ALL_BAD_DATA without a valid point, ERR_NO_MEM. The
// list is empty after an error.
[[nodiscard]] int hi_get_peak_list(const datamat* m, int32_t smoothing, const double* threshold, int32_t expected,
                                   int32_t min_separation, int32_t bins, int32_t lowering, histoPeakList* out,
                                   int32_t debug);
// Drops every peak whose mid_points is below min_points, keeping the others' order.
void hi_remove_small_peaks(histoPeakList* list, int32_t min_points);
// Highest level first.
void hi_sort_peaks_by_level(histoPeakList* list);
// Most points in the valley-bounded range first.
void hi_sort_peaks_by_size(histoPeakList* list);
// Releases the peaks and both curves; count 0.
void hi_clear_peak_list(histoPeakList* list);

// The height range of the surface a focus search keeps among several: the peaks of the map's
// histogram (smoothing 11, threshold 0.03 % of the window's points, `expected` of them) and, with
// more than one, the valley-bounded range of the highest (focus_surface 0) or the largest (1)
// peak (another focus_surface: ERR_INVALID_PARAM); *npeaks receives the count. With one peak or
// none the range is the map's extremes.
[[nodiscard]] int hi_focus_surface_range(const datamat* m, int32_t expected, int32_t focus_surface, int32_t debug,
                                         int32_t* npeaks, int32_t* lo, int32_t* hi);

// The file names of the debug histograms.
extern const char* const kRawHistogramFileName;
extern const char* const kSmoothedHistogramFileName;
