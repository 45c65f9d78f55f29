// Each row's extremes, sum and count of valid values, and the window's peak and valley found from
// them as pv_peakval finds them. Internal to the map statistics.
#pragma once
#include <cstdint>

namespace analysis {

struct RowExtremes {
  int32_t hi, lo;
  int64_t sum, n;
};

// One row's (a branch-free pass).
RowExtremes row_extremes(const int32_t* p, int width);
// Rows 0 .. height - 1 into out, spread over the shared workers from a size on.
void rows_extremes(const int32_t* const* rows, int width, int height, RowExtremes* out);

// The window's peak and valley and their places from its rows' extremes: the first point in row
// order holding each wins. Answers 0, ERR_ALL_BAD_DATA (no valid value, or every one the most
// negative integer) or ERR_PEAKVAL_OVERFLOW (peak - valley beyond the int32 range).
struct Extremes {
  int32_t peak, valley;
  int peak_r, peak_c, valley_r, valley_c;
  double sum;
  int64_t n;
};
int extremes_of(const int32_t* const* rows, const RowExtremes* ex, int height, Extremes* out);

}  // namespace analysis
