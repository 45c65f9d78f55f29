// Height levels of a map from the peaks of its histogram: the peak search that the test/reference
// division uses to cut areas by level bands.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "core/records.h"

// One peak; the fields the division reads, by index.
enum : int {
  HI_PEAK_LEVEL = 1,      // the level of the peak's bin
  HI_PEAK_COUNT = 2,      // the smoothed count there
  HI_PEAK_HALF_LOW = 3,   // outermost levels where the smoothed count stays at or above half the
  HI_PEAK_HALF_HIGH = 4,  // peak's
  HI_PEAK_MID_LOW = 11,   // midpoints to the neighbouring peaks (the histogram's ends beyond the
  HI_PEAK_MID_HIGH = 12,  // outermost peaks)
  HI_PEAK_POINTS = 17,    // valid points from the low to the high midpoint
};
using histoPeak = std::array<int32_t, 18>;

struct histoPeakList {
  int32_t bins = 0;
  std::vector<histoPeak> peaks;  // rising level
};

// The histogram of the valid values of the map's window (bins: the number given, else the larger
// of 127 and a hundredth of the points; never more than one bin per count of the value range, nor
// more than 65536), smoothed with the odd moving window; the local maxima above a count threshold
// of width x height x threshold are peaks, and a peak closer than min_separation to a higher one
// is dropped. While fewer than `expected` are found, the count threshold is above 4 and lowering
// is allowed, the threshold is lowered by a quarter and the search repeated. ERR_INVALID_PARAM for
// a null record or a window that is not a positive odd number, ERR_ALL_BAD_DATA without a valid
// point.
[[nodiscard]] int hi_get_peak_list(const datamat* m, int32_t window, double threshold, int32_t expected,
                                   int32_t min_separation, int32_t bins, int32_t lowering, histoPeakList* out);
// Drops every peak with fewer than min_points points, keeping the others' order.
void hi_remove_small_peaks(histoPeakList* list, int32_t min_points);
// Highest level first.
void hi_sort_peaks_by_level(histoPeakList* list);
