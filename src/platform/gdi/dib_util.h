// Helpers for device-independent bitmaps shared by the bitmap calls and the BMP reader.
#pragma once
#include <cstdint>

#include "platform/gdi/gdi.h"

namespace gdi {

// The one rule for the entries of a DIB's colour table: the colours-used count when set, else
// 2^bits up to 8 bits and none deeper. A count above what the depth can index (2^bits up to 8
// bits, 256 deeper) is a broken header: -1, and every reader refuses it.
int dib_color_entries(int bits, uint32_t colors_used);
int dib_color_entries(const BITMAPINFOHEADER* h);
int32_t dib_stride(int32_t width, int32_t bpp);
// An uncompressed DIB of a supported depth, a valid colour count and a size a surface can hold.
bool dib_supported(const BITMAPINFOHEADER* h);
// The colour table as 0x00RRGGBB values (palette indexes through the context's palette).
void dib_table_rgb(const BITMAPINFO* bmi, UINT usage, HDC hdc, uint32_t* out, int n);
void dib_decode_row(const BYTE* row, int32_t bpp, int32_t n, const uint32_t* table, int ntable, uint32_t* out);
void dib_encode_row(BYTE* row, int32_t bpp, int32_t n, const uint32_t* values);

// The red, green and blue fields of a 16- or 32-bit pixel given by bit masks.
struct DibMasks {
  uint32_t mask[3];
  int shift[3], width[3];
};
// Accepts masks that are each one run of set bits within the pixel's bits and share no bit.
bool dib_masks_from(uint32_t red, uint32_t green, uint32_t blue, int32_t bpp, DibMasks* out);
// A row of 16- or 32-bit pixels as 0x00RRGGBB, each field widened to 8 bits by repeating its bits
// (so its largest value is 255) or narrowed to its top 8 bits.
void dib_decode_row_masks(const BYTE* row, int32_t bpp, int32_t n, const DibMasks& masks, uint32_t* out);
// The whole DIB as a new 32-bit surface; 0 or -1.
int dib_to_surface(const void* bits, const BITMAPINFO* bmi, UINT usage, HDC hdc, Surface* out);

}  // namespace gdi
