// Pixel positions turned into buffer indices. A packed position holds x in the low and y in the
// high 16 bits; each index counts in rows of the window named.
#pragma once
#include <cstdint>

#include "core/records.h"

// ERR_PARAM_OUT_OF_RANGE for a position outside the window.
[[nodiscard]] int wn_pixel_index(const windowInfo* w, int32_t packed, int32_t* index);
// Against the frame buffer's stored (4-aligned) window.
int mt_fb_buffer_index(const fbmat* f, int32_t packed, int32_t* index);
// Against the frame buffer's window, converted into the storage's index.
[[nodiscard]] int mt_fb_pixel_index(const fbmat* f, int32_t packed, int32_t* index);
[[nodiscard]] int mt_fb_window_index(const fbmat* f, int32_t i, int32_t* index);

// The packed position of (x, y).
inline int32_t wn_pack_pixel(int32_t x, int32_t y) {
  return int32_t(uint32_t(uint16_t(x)) | (uint32_t(uint16_t(y)) << 16));
}
