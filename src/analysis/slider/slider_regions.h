// Slider region maps: the 16-bit code of every point of a slider's map, made of bits for its band
// of columns (outside, left rail, middle, right rail) and of rows (lopoff at the trailing edge,
// ABS, taper at the leading edge), with the named combinations the slider cells read.
#pragma once
#include <cstdint>

#include "core/records.h"

namespace slider_code {
constexpr int16_t kLeftLopoff = 66, kCenterLopoff = 72, kRightLopoff = 80;
constexpr int16_t kLeftAbs = 130, kCenterAbs = 136, kRightAbs = 144;
constexpr int16_t kCenterTaper = 264, kCavity = 2048;
}  // namespace slider_code

// rows[k] for every column k of the map's window: the line through the first (side 0) or last
// (side 1) data row at the mean column of its points, tilted by -slope rows per column and moved
// max(offset, 0) rows into the data less one. ERR_ALL_BAD_DATA without data.
[[nodiscard]] int rw_edge_row_line(const datamat* m, int32_t* rows, int32_t offset, double slope, int side);

// "AAB 2": the cavity in the middle third (2048), the taper step in the last quarter (264), the
// lopoff band of the pole-tip cut rows (66 left, 80 right) and the ABS pads left and right of the
// hogout band (130, 144). The data's window is shrunk to its valid data first. omega: a lower
// height cut of the pads, 0x7FFFFFF8 for none. Without data in half of the middle window there is
// no cavity ("NO HOGOUT AREA FOUND" is written).
[[nodiscard]] int rw_aab2_regions(datamat* data, shortmat* regions, int32_t cut, int32_t hogout, int32_t omega,
                                  double* angle);
