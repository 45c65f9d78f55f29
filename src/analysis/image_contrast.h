// The local contrast of an intensity frame: for each pixel and its right, lower and lower-right
// neighbours (storage order), scale x (|upper left - lower right| + |upper right - lower left|)
// over the sum of the four, in integer arithmetic. A neighbourhood with an intensity above 0xFFFE
// (saturated or no value) or with all four intensities 0 (the contrast is undefined) gives no
// data, as do the last column and the last row.
#pragma once
#include <cstdint>

#include "core/records.h"

// Frame 0 of src into dst over equal windows (else ERR_WINDOWS_MISMATCHED); ERR_BAD_PARAM for a
// record without frames or values.
[[nodiscard]] int mt_image_contrast(const acmat* src, int32_t scale, datamat* dst);
