// Pixel stores of the software framebuffer: 32-bit (0x00RRGGBB), 8-bit and 1-bit with a colour
// table. Rows run top-down and are padded to 4 bytes; a 1-bit row holds its first pixel in the
// most significant bit of its first byte.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/gdi/gdi_types.h"

namespace gdi {

struct Surface {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bpp = 0;     // 1, 8 or 32
  int32_t stride = 0;  // bytes per row, a multiple of 4
  uint8_t* bits = nullptr;
  int32_t ncolors = 0;  // colour-table entries in use (1- and 8-bit surfaces)
  RGBQUAD colors[256] = {};
};

inline int32_t surface_stride(int32_t width, int32_t bpp) {
  return int32_t(((int64_t(width) * bpp + 31) / 32) * 4);
}
// Largest width or height a surface may have; keeps every size computation inside 32 bits.
constexpr int32_t kMaxSurfaceSide = 32767;

// Allocates zeroed pixels (through the allocation hooks). A 1-bit surface gets the table black,
// white. Answers 0 or an error number; the surface is left empty on failure.
[[nodiscard]] int surface_init(Surface* s, int32_t width, int32_t height, int32_t bpp);
void surface_free(Surface* s);

inline uint32_t* surface_row32(const Surface* s, int32_t y) {
  return reinterpret_cast<uint32_t*>(s->bits + size_t(y) * size_t(s->stride));
}
inline uint8_t* surface_row8(const Surface* s, int32_t y) { return s->bits + size_t(y) * size_t(s->stride); }

// The value mask of a pixel: only these bits of a pixel value are ever stored.
inline uint32_t surface_value_mask(const Surface* s) {
  return s->bpp == 32 ? 0x00FFFFFFu : s->bpp == 8 ? 0xFFu : 1u;
}

uint32_t surface_get(const Surface* s, int32_t x, int32_t y);
void surface_put(Surface* s, int32_t x, int32_t y, uint32_t v);

// Colour of a pixel value as 0x00RRGGBB, and the pixel value nearest to an RGB colour.
uint32_t surface_value_rgb(const Surface* s, uint32_t v);
uint32_t surface_rgb_value(const Surface* s, uint32_t rgb);

// Index of the entry of a colour table nearest to rgb (smallest squared distance, first of
// equal ones).
int nearest_color(const RGBQUAD* table, int n, uint32_t rgb);

inline uint32_t rgb_of_colorref(COLORREF c) {
  return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}
inline COLORREF colorref_of_rgb(uint32_t rgb) { return RGB(int(rgb >> 16) & 255, int(rgb >> 8) & 255, int(rgb) & 255); }
inline uint32_t rgb_of_quad(const RGBQUAD& q) {
  return (uint32_t(q.rgbRed) << 16) | (uint32_t(q.rgbGreen) << 8) | q.rgbBlue;
}

// Unpacks pixels x0 .. x0 + n - 1 of row y into one value each, and packs them back.
void surface_read_values(const Surface* s, int32_t y, int32_t x0, int32_t n, uint32_t* out);
void surface_write_values(Surface* s, int32_t y, int32_t x0, int32_t n, const uint32_t* in);

}  // namespace gdi
