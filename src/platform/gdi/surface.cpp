/*
 * Creates pixel buffers and converts between stored pixel values and colours at three depths.
 * surface_init must succeed before pixels are touched, and surface_free returns the memory to the
 * same allocation hooks. The single-pixel and row functions share one packing, so either may read
 * what the other wrote. None of them checks coordinates: callers clip to width and height first.
 */
#include "platform/gdi/surface.h"

#include <cstring>

#include "core/errors.h"
#include "core/hooks.h"

namespace gdi {

int surface_init(Surface* s, int32_t width, int32_t height, int32_t bpp) {
  *s = Surface{};
  // Runs before any size is computed: at the limit, 32 bits deep, a row takes 131068 bytes and the
  // whole surface 4294705156, just under 2^32.
  if (width < 1 || height < 1 || width > kMaxSurfaceSide || height > kMaxSurfaceSide) return ERR_BAD_PARAM;
  if (bpp != 1 && bpp != 8 && bpp != 32) return ERR_BAD_PARAM;
  int32_t stride = surface_stride(width, bpp);
  void* mem = dm_calloc(size_t(stride), size_t(height));
  if (!mem) return ERR_NO_MEM;
  s->width = width;
  s->height = height;
  s->bpp = bpp;
  s->stride = stride;
  s->bits = static_cast<uint8_t*>(mem);
  if (bpp == 1) {
    // Entry 0 is already black from the reset above, so only white needs setting.
    s->ncolors = 2;
    s->colors[1] = RGBQUAD{255, 255, 255, 0};
  } else if (bpp == 8) {
    s->ncolors = 256;
  }
  return 0;
}

void surface_free(Surface* s) {
  // The reset below nulls bits, so a second call frees nothing.
  if (s->bits) dm_free(s->bits);
  *s = Surface{};
}

uint32_t surface_get(const Surface* s, int32_t x, int32_t y) {
  switch (s->bpp) {
    case 32:
      return surface_row32(s, y)[x];
    case 8:
      return surface_row8(s, y)[x];
    default:
      // Pixel 10 lies in byte 1 (10 >> 3) and is shifted down by 5 (7 - 2).
      return (surface_row8(s, y)[x >> 3] >> (7 - (x & 7))) & 1u;
  }
}

void surface_put(Surface* s, int32_t x, int32_t y, uint32_t v) {
  switch (s->bpp) {
    case 32:
      surface_row32(s, y)[x] = v & 0x00FFFFFFu;
      break;
    case 8:
      surface_row8(s, y)[x] = uint8_t(v);
      break;
    default: {
      uint8_t* p = surface_row8(s, y) + (x >> 3);
      uint8_t bit = uint8_t(0x80u >> (x & 7));
      *p = (v & 1u) ? uint8_t(*p | bit) : uint8_t(*p & ~bit);
    }
  }
}

int nearest_color(const RGBQUAD* table, int n, uint32_t rgb) {
  int r = int(rgb >> 16) & 255, g = int(rgb >> 8) & 255, b = int(rgb) & 255;
  int best = 0;
  int64_t best_d = INT64_MAX;
  for (int i = 0; i < n; ++i) {
    int dr = table[i].rgbRed - r, dg = table[i].rgbGreen - g, db = table[i].rgbBlue - b;
    int64_t d = int64_t(dr) * dr + int64_t(dg) * dg + int64_t(db) * db;
    // Strictly less, so the earliest of equal entries wins; an empty table yields 0.
    if (d < best_d) {
      best_d = d;
      best = i;
      if (d == 0) break;
    }
  }
  return best;
}

uint32_t surface_value_rgb(const Surface* s, uint32_t v) {
  if (s->bpp == 32) return v & 0x00FFFFFFu;
  uint32_t i = v & surface_value_mask(s);
  // An index past the entries in use reads as black.
  return i < uint32_t(s->ncolors) ? rgb_of_quad(s->colors[i]) : 0;
}

uint32_t surface_rgb_value(const Surface* s, uint32_t rgb) {
  if (s->bpp == 32) return rgb & 0x00FFFFFFu;
  return uint32_t(nearest_color(s->colors, s->ncolors, rgb));
}

void surface_read_values(const Surface* s, int32_t y, int32_t x0, int32_t n, uint32_t* out) {
  if (s->bpp == 32) {
    std::memcpy(out, surface_row32(s, y) + x0, size_t(n) * 4);
  } else if (s->bpp == 8) {
    const uint8_t* row = surface_row8(s, y) + x0;
    for (int32_t i = 0; i < n; ++i) out[i] = row[i];
  } else {
    const uint8_t* row = surface_row8(s, y);
    for (int32_t i = 0; i < n; ++i) {
      int32_t x = x0 + i;
      out[i] = (row[x >> 3] >> (7 - (x & 7))) & 1u;
    }
  }
}

void surface_write_values(Surface* s, int32_t y, int32_t x0, int32_t n, const uint32_t* in) {
  if (s->bpp == 32) {
    uint32_t* row = surface_row32(s, y) + x0;
    for (int32_t i = 0; i < n; ++i) row[i] = in[i] & 0x00FFFFFFu;
  } else if (s->bpp == 8) {
    uint8_t* row = surface_row8(s, y) + x0;
    for (int32_t i = 0; i < n; ++i) row[i] = uint8_t(in[i]);
  } else {
    uint8_t* row = surface_row8(s, y);
    for (int32_t i = 0; i < n; ++i) {
      int32_t x = x0 + i;
      uint8_t bit = uint8_t(0x80u >> (x & 7));
      // Rewrites one bit and keeps the other seven, which belong to neighbouring pixels.
      row[x >> 3] = (in[i] & 1u) ? uint8_t(row[x >> 3] | bit) : uint8_t(row[x >> 3] & ~bit);
    }
  }
}

}  // namespace gdi
