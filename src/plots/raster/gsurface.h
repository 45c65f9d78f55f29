// The raster surface of a graphics device: a packed device-independent bitmap (8-bit indexed or
// 24-bit blue-green-red, rows bottom-up and padded to 4 bytes), an optional 16-bit z-buffer and,
// for window devices, the window with its borrowed device context, pen, brush, font and viewport.
// All surface memory comes from the C run-time allocator.
#pragma once
#include <cstdint>

#include "platform/gdi/gdi.h"

// One character of a font's glyph atlas.
struct gglyph {
  int32_t code;          // the character code, in the first byte
  int32_t cell_width;    // glyph width + 1, rounded up to a multiple of 32
  int32_t glyph_width;   // the character's advance (its height when the text is turned)
  int32_t cell_right;    // the atlas column where the next cell starts
  int32_t glyph_height;  // the character's height (its advance when the text is turned)
};

// The glyph table of a surface's font: every code 0..255 rendered once into a one-bit atlas
// (rows bottom-up, 0 = ink), so that each string afterwards is a matter of bit copies.
struct gglyphs {
  uint8_t* bits;  // null when there is no atlas
  void* alloc;
  gglyph glyph[256];
  int16_t orientation;  // 0 horizontal, 1 running upward, 2 running downward
  int16_t atlas_height;
  int32_t atlas_width;  // a multiple of 32 (wider than 16 bits for large fonts)
  int16_t descent;
  int16_t height;  // ascent + descent
};

struct gsurface {
  int16_t width;
  int16_t height;
  int16_t row_bytes;
  uint8_t* bits;     // the pixel rows inside dib
  int16_t* zbuffer;  // width x height depths, null until first needed; smaller is nearer
  uint8_t* dib;      // header, colour table, pixel rows
  gdi::HBITMAP ddb;
  gdi::HPALETTE saved_palette;
  gdi::HDC hdc;  // borrowed from the window cache while held (or a printer's context)
  gdi::HBRUSH brush;
  gdi::HPEN pen;
  gdi::HFONT font;
  gdi::HWND window;
  int16_t view_x, view_y, view_width, view_height;
  gglyphs glyphs;
  int32_t bytes_per_pixel;
  int32_t row_pixels;
};

// The surface the raster writers draw into and its inclusive clip rectangle x1, y1, x2, y2 in
// stored pixel rows; both are kept by the kernel when it selects a device.
extern gsurface* gcurrent_target;
extern int16_t gclip_box[4];

// The depth an unwritten z-buffer entry holds (every byte 0x7F); the kernel's depths stay below.
constexpr int16_t kZFar = 0x7F7F;
// Largest width or height of a surface: coordinates are 16-bit.
constexpr int kMaxGSurfaceSide = 32767;

gsurface* gsurf_create(int width, int height, int depth);
uint8_t* gsurf_new_dib(int width, int height, int with_pixels, int depth);
int64_t gsurf_color_table_bytes(const gdi::BITMAPINFOHEADER* header, int depth);
int64_t gsurf_image_bytes(int width, int height, int depth);
void gsurf_free(gsurface* s);
int gsurf_fill_rgb(gsurface* s, uint8_t red, uint8_t green, uint8_t blue);
void gsurf_clear(gsurface* s, int32_t index, uint8_t red, uint8_t green, uint8_t blue, uint8_t mask);
void gsurf_fill_rect(gsurface* s, int x1, int y1, int x2, int y2, int32_t index, uint8_t mask, int clip);
void gsurf_set_color(gsurface* s, int index, uint8_t red, uint8_t green, uint8_t blue);
int gsurf_alloc_zbuffer(gsurface* s);
void gsurf_free_zbuffer(gsurface* s);
gdi::HDC gsurf_get_dc(gsurface* s);
void gsurf_release_dc(gsurface* s);
void gsurf_forget_dc(gsurface* s);
gdi::HBITMAP gsurf_make_ddb(gsurface* s);
void gsurf_drop_ddb(gsurface* s);
inline int gsurf_lock(gsurface*, int) { return 1; }

// The colour bytes of an index as they lie in a pixel: the index on 8-bit surfaces, blue, green,
// red of the platform palette's entry on 24-bit ones.
void gsurf_color_bytes(const gsurface* s, int32_t index, uint8_t out[3]);
inline uint8_t* gsurf_pixel(const gsurface* s, int x, int row) {
  return s->bits + int64_t(row) * s->row_bytes + int64_t(x) * s->bytes_per_pixel;
}
