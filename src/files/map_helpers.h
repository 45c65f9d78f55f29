// Map operations the file formats need from the analysis library, which this library may not
// depend on: peak and valley with the count of valid points, and bilinear samples. The grid sag
// writer differentiates over hundredths of a pixel, so its samples are the unrounded bilinear
// surface through the four pixels around them (the analysis library's sampler rounds, and fits a
// plane that has no cross term).
#pragma once
#include <cstdint>

#include "core/records.h"

namespace df_detail {

struct PeakValley {
  int32_t peak, valley, npoints;
};
[[nodiscard]] int peak_valley(const datamat* m, PeakValley* out);

// The value at the fractional position (x, y) from the window's origin, interpolated between the
// four pixels around it and rounded half away from zero; kNoData outside the window or when any
// of the four has no data.
int32_t bilinear_at(const datamat* m, double x, double y);
// The same interpolation unrounded; false where bilinear_at gives kNoData.
bool bilinear_value(const datamat* m, double x, double y, double* out);

}  // namespace df_detail
