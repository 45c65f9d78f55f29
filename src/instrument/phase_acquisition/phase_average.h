// Averaging the connected phase maps of several acquisitions pixel by pixel: a counted sum (each
// map's piston removed first when a pixel may be averaged over fewer maps than were taken, so that
// the piston of one acquisition does not step the average where a map has holes), and the
// population standard deviation of the plane-removed maps (a pixel invalid in any map is invalid
// there). The sums are 64-bit: full-range 27-bit phase counts of up to 32767 maps fit.
#pragma once
#include <cstdint>
#include <vector>

#include "core/records.h"

struct phaseAverage {
  windowInfo window{};
  int32_t iterations = 0;  // the number of maps the deviation divides by
  int16_t min_n = 1;       // the least number of valid samples of an averaged pixel
  bool deviation = false;
  std::vector<int64_t> sum;
  std::vector<int16_t> count;
  std::vector<int64_t> plane_sum;  // INT64_MIN once a map had no value there
  std::vector<double> squares;
  datamat work{};
};

// For maps of the window w, iterations of them, min_n as above (below 1 counts as 1); with
// deviation the plane-removed sums are kept too. ERR_PARAM_OUT_OF_RANGE for fewer than 2 or more
// than 32767 iterations, or an empty window; an allocation error as the library answers it.
[[nodiscard]] int pa_begin(phaseAverage* a, const windowInfo* w, int32_t iterations, int16_t min_n, bool deviation);
// Adds one connected map of the window given to pa_begin (ERR_WINDOWS_MISMATCHED otherwise); a
// fit that fails (no valid point) leaves the sums as they were and is answered.
[[nodiscard]] int pa_add(phaseAverage* a, const datamat* map);
// out (of the window) = the average, rounded half away from zero, where at least min_n maps had a
// value, else kNoData; deviation, when given and kept, resized to the window and filled with the
// rounded population standard deviation in phase counts.
[[nodiscard]] int pa_finish(phaseAverage* a, datamat* out, datamat* deviation);
void pa_free(phaseAverage* a);
