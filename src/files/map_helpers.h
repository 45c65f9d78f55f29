// Map operations the file formats need from the numeric library, kept private to this folder
// until the library's own versions are at hand: range, peak and valley, bilinear samples,
// filling and region copies over whole records.
#pragma once
#include <cstdint>

#include "core/records.h"

namespace df_detail {

// Smallest and largest valid value of the whole map; ERR_ALL_BAD_DATA when there is none.
[[nodiscard]] int min_max(const datamat* m, int32_t* min, int32_t* max);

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

void fill(datamat* m, int32_t value);

// Copies the points of src whose region value matches id (mode 1 equal, 2 all bits of id set,
// 3 any bit of id set) into dst, over the part the three windows share.
void copy_region(const datamat* src, const shortmat* region, int16_t id, int mode, datamat* dst);

}  // namespace df_detail
