/*
 * Builds, fills, converts and frees raster surfaces whose header, colour table and pixel rows
 * share one allocation. gsurf_create makes the block through gsurf_new_dib and points bits into
 * it; the fill functions then write through gsurf_pixel or with straight memory fills. The
 * z-buffer is added on demand, while the window context is borrowed and handed back. On 8-bit
 * surfaces a pixel is a table index, on 24-bit ones three colour bytes. gsurf_free releases it
 * all, and the surface pointer is invalid afterwards.
 */
#include "plots/raster/gsurface.h"

#include <cstdlib>
#include <utility>
#include <cstring>

#include "core/system/message_box.h"
#include "toolkit/platform/gp_capture.h"
#include "toolkit/platform/gp_palette.h"

gsurface* gcurrent_target = nullptr;
int16_t gclip_box[4] = {0, 0, 0, 0};

namespace {
constexpr int kHeaderBytes = 40;

gdi::BITMAPINFOHEADER* header_of(const gsurface* s) { return reinterpret_cast<gdi::BITMAPINFOHEADER*>(s->dib); }
gdi::RGBQUAD* colors_of(const gsurface* s) { return reinterpret_cast<gdi::RGBQUAD*>(s->dib + kHeaderBytes); }

// Rounds up to the 4-byte row alignment of bitmaps: 15 becomes 16, 16 stays 16.
int64_t padded(int64_t bytes) { return (bytes + 3) & ~int64_t(3); }
}  // namespace

// A header, when given, overrides depth. Each entry takes 4 bytes, so depth 8 needs 256 * 4 =
// 1024; -1 marks a depth that is not handled.
int64_t gsurf_color_table_bytes(const gdi::BITMAPINFOHEADER* header, int depth) {
  if (header) depth = header->biBitCount;
  switch (depth) {
    case 1: return 8;
    case 4: return 64;
    case 8: return 1024;
    case 16:
    case 24:
    case 32: return 0;
    default: return -1;
  }
}

// Depths 1 and 4 are sized at a whole byte per pixel, like depth 8. A 24-bit image 5 wide and 2
// high takes 2 * 16 = 32 bytes.
int64_t gsurf_image_bytes(int width, int height, int depth) {
  if (width < 0 || height < 0) return -1;
  switch (depth) {
    case 1:
    case 4:
    case 8: return int64_t(height) * padded(width);
    case 24: return int64_t(height) * padded(int64_t(3) * width);
    default: return -1;
  }
}

// calloc leaves the colour table and pixels zero. Without pixels the block ends after the table,
// though biSizeImage still gives the size the rows would take. The caller releases the block with
// free.
uint8_t* gsurf_new_dib(int width, int height, int with_pixels, int depth) {
  int64_t table = gsurf_color_table_bytes(nullptr, depth);
  int64_t rows = with_pixels ? gsurf_image_bytes(width, height, depth) : 0;
  if (table < 0 || rows < 0) return nullptr;
  auto* dib = static_cast<uint8_t*>(std::calloc(size_t(kHeaderBytes + table + rows), 1));
  if (!dib) return nullptr;
  auto* h = reinterpret_cast<gdi::BITMAPINFOHEADER*>(dib);
  h->biSize = kHeaderBytes;
  h->biWidth = width;
  h->biHeight = height;  // positive: bottom-up rows
  h->biPlanes = 1;
  h->biBitCount = gdi::WORD(depth);
  h->biCompression = gdi::BI_RGB;
  h->biSizeImage = gdi::DWORD(gsurf_image_bytes(width, height, depth));
  return dib;
}

// Sizes come from callers' data (plot sizes, escape records): anything outside 1..32767 per side
// is refused before a byte is allocated, so a bad size can neither wrap the 16-bit fields nor ask
// for an absurd block.
gsurface* gsurf_create(int width, int height, int depth) {
  if (width < 1 || height < 1 || width > kMaxGSurfaceSide || height > kMaxGSurfaceSide) return nullptr;
  auto* s = static_cast<gsurface*>(std::calloc(1, sizeof(gsurface)));
  if (!s) return nullptr;
  // Any depth but 8 or 24 is replaced by the display's; when gsurf_new_dib refuses that one too,
  // the surface is given up.
  if (depth != 8 && depth != 24) depth = gp_displayDepth();
  s->bytes_per_pixel = depth == 24 ? 3 : 1;
  s->width = int16_t(width);
  s->height = int16_t(height);
  s->row_bytes = int16_t(padded(int64_t(width) * s->bytes_per_pixel));
  s->row_pixels = width;
  s->dib = gsurf_new_dib(width, height, 1, depth);
  if (!s->dib) {
    std::free(s);
    return nullptr;
  }
  // Offset 1064 for depth 8 and 40 for depth 24.
  s->bits = s->dib + kHeaderBytes + gsurf_color_table_bytes(nullptr, depth);
  gsurf_fill_rgb(s, 0, 0, 0);
  s->brush = static_cast<gdi::HBRUSH>(GetStockObject(gdi::NULL_BRUSH));
  s->pen = static_cast<gdi::HPEN>(GetStockObject(gdi::WHITE_PEN));
  s->font = static_cast<gdi::HFONT>(GetStockObject(gdi::SYSTEM_FONT));
  return s;
}

// When gp_getRGB fails, the colour is white. On 8-bit surfaces all three bytes are the low byte of
// the index, so callers can use out[0] alone.
void gsurf_color_bytes(const gsurface* s, int32_t index, uint8_t out[3]) {
  if (s->bytes_per_pixel == 1) {
    out[0] = out[1] = out[2] = uint8_t(index);
    return;
  }
  uint8_t r = 255, g = 255, b = 255;
  if (!gp_getRGB(index, &r, &g, &b)) r = g = b = 255;
  out[0] = b;
  out[1] = g;
  out[2] = r;
}

namespace {

// Columns x1..x2 of rows y1..y2 of a 24-bit surface in one colour: the first row pixel by pixel,
// the others copied from it.
void fill_span3(gsurface* s, int x1, int x2, int y1, int y2, const uint8_t c[3]) {
  if (y1 > y2 || x1 > x2) return;
  uint8_t* first = gsurf_pixel(s, x1, y1);
  const size_t bytes = size_t(x2 - x1 + 1) * 3;
  // With equal bytes the order within a pixel does not matter, so memset can fill the rows.
  if (c[0] == c[1] && c[1] == c[2]) {
    for (int r = y1; r <= y2; ++r) std::memset(gsurf_pixel(s, x1, r), c[0], bytes);
    return;
  }
  for (size_t k = 0; k < bytes; k += 3) std::memcpy(first + k, c, 3);
  for (int r = y1 + 1; r <= y2; ++r) std::memcpy(gsurf_pixel(s, x1, r), first, bytes);
}

}  // namespace

// Answers the number of bytes filled on an 8-bit surface, padding included, and 0 on a 24-bit one
// or when nothing can be filled.
int gsurf_fill_rgb(gsurface* s, uint8_t red, uint8_t green, uint8_t blue) {
  if (!s || s->width < 0 || s->height < 0 || !s->dib) return 0;
  if (s->bytes_per_pixel == 1) {
    const gdi::RGBQUAD* t = colors_of(s);
    int index = 0;
    // The first exact match wins; a colour that is not in the table is drawn with index 0.
    for (int i = 0; i < 256; ++i)
      if (t[i].rgbRed == red && t[i].rgbGreen == green && t[i].rgbBlue == blue) {
        index = i;
        break;
      }
    size_t n = size_t(s->row_bytes) * size_t(s->height);
    std::memset(s->bits, index, n);
    return int(n);
  }
  const uint8_t c[3] = {blue, green, red};
  if (s->width > 0) fill_span3(s, 0, s->width - 1, 0, s->height - 1, c);
  return 0;
}

void gsurf_clear(gsurface* s, int32_t index, uint8_t red, uint8_t green, uint8_t blue, uint8_t mask) {
  if (!s || !s->dib) return;
  gsurf_lock(s, 1);
  // Bytes of 0x7F set every depth to kZFar, so the next nearer depth passes its test.
  if (s->zbuffer) std::memset(s->zbuffer, 0x7F, size_t(s->width) * size_t(s->height) * 2);
  if (mask == 255) {
    gsurf_fill_rgb(s, red, green, blue);
  } else {
    // Only the bits set in mask change: index 5 under mask 0x0F turns a pixel of 0xA3 into 0xA5.
    const uint8_t v = uint8_t(index) & mask, keep = uint8_t(~mask);
    if (s->bytes_per_pixel == 1) {
      uint8_t* p = s->bits;
      for (size_t i = 0, n = size_t(s->row_bytes) * size_t(s->height); i < n; ++i) p[i] = uint8_t((p[i] & keep) | v);
    } else {
      for (int r = 0; r < s->height; ++r) {
        uint8_t* p = gsurf_pixel(s, 0, r);
        for (int i = 0; i < 3 * s->width; ++i) p[i] = uint8_t((p[i] & keep) | v);
      }
    }
  }
  gsurf_lock(s, 0);
}

// On a 24-bit surface a partial write mask applies to each of the three colour bytes alike, as
// the line and span writers do.
void gsurf_fill_rect(gsurface* s, int x1, int y1, int x2, int y2, int32_t index, uint8_t mask, int clip) {
  if (!s || !s->dib) return;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  int xmin = 0, ymin = 0, xmax = s->width - 1, ymax = s->height - 1;
  if (clip) {
    xmin = gclip_box[0];
    ymin = gclip_box[1];
    xmax = gclip_box[2];
    ymax = gclip_box[3];
    // The clip box always lies inside the surface it was made for; keep it there for any other.
    if (xmin < 0) xmin = 0;
    if (ymin < 0) ymin = 0;
    if (xmax > s->width - 1) xmax = s->width - 1;
    if (ymax > s->height - 1) ymax = s->height - 1;
  }
  // This has to come before the clamping: a rectangle wholly to the left would otherwise end with
  // x2 below x1, and the memset length would wrap around.
  if (x1 > xmax || y1 > ymax || x2 < xmin || y2 < ymin) return;
  if (x1 < xmin) x1 = xmin;
  if (y1 < ymin) y1 = ymin;
  if (x2 > xmax) x2 = xmax;
  if (y2 > ymax) y2 = ymax;
  uint8_t c[3];
  gsurf_color_bytes(s, index, c);
  const int bpp = s->bytes_per_pixel;
  const uint8_t keep = uint8_t(~mask);
  if (bpp == 3 && mask == 255) {
    fill_span3(s, x1, x2, y1, y2, c);
    return;
  }
  for (int r = y1; r <= y2; ++r) {
    uint8_t* p = gsurf_pixel(s, x1, r);
    if (bpp == 1 && mask == 255) {
      std::memset(p, c[0], size_t(x2 - x1 + 1));
      continue;
    }
    for (int x = x1; x <= x2; ++x, p += bpp)
      for (int k = 0; k < bpp; ++k) p[k] = uint8_t((p[k] & keep) | (c[k] & mask));
  }
}

void gsurf_set_color(gsurface* s, int index, uint8_t red, uint8_t green, uint8_t blue) {
  if (!s || !s->dib || s->bytes_per_pixel != 1 || index < 0 || index > 255) return;
  gdi::RGBQUAD& q = colors_of(s)[index];
  q.rgbBlue = blue;
  q.rgbGreen = green;
  q.rgbRed = red;
  gdi::BITMAPINFOHEADER* h = header_of(s);
  // biClrUsed only grows: setting entry 9 raises it to at least 10.
  if (h->biClrUsed < gdi::DWORD(index + 1)) h->biClrUsed = gdi::DWORD(index + 1);
  gsurf_drop_ddb(s);
}

// An existing buffer is kept with its depths; only a new one is set to kZFar. After a failed
// allocation zbuffer stays null and the answer is 0.
int gsurf_alloc_zbuffer(gsurface* s) {
  if (!s) return 0;
  if (s->zbuffer) return 1;
  size_t n = size_t(s->width) * size_t(s->height);
  s->zbuffer = static_cast<int16_t*>(std::malloc(n * 2));
  if (!s->zbuffer) {
    (void)u_warning_box("Z-BUFF alloc failed");
    return 0;
  }
  std::memset(s->zbuffer, 0x7F, n * 2);
  return 1;
}

void gsurf_free_zbuffer(gsurface* s) {
  if (!s) return;
  std::free(s->zbuffer);
  s->zbuffer = nullptr;
}

gdi::HDC gsurf_get_dc(gsurface* s) {
  if (!s) return nullptr;
  // The context stays in s->hdc until it is released or forgotten, so repeated calls give the same
  // one.
  if (s->hdc) return s->hdc;
  if (!s->window) return nullptr;
  s->hdc = gp_beginWindowDC(s->window);
  return s->hdc;
}

void gsurf_release_dc(gsurface* s) {
  if (!s || !s->hdc) return;
  gp_endWindowDC(s->window, s->hdc);
  s->hdc = nullptr;
}

void gsurf_forget_dc(gsurface* s) {
  if (s) s->hdc = nullptr;
}

// The bitmap is handed to the caller; s->ddb is not set here.
gdi::HBITMAP gsurf_make_ddb(gsurface* s) {
  if (!s || !s->dib) return nullptr;
  gdi::RGBQUAD* t = colors_of(s);
  const bool swap = s->bytes_per_pixel == 1 && gp_isCapturing() && gp_usingPrintColors();
  gdi::RGBQUAD saved[4] = {};
  static constexpr int kSwapped[4] = {11, 13, 14, 15};
  // The surface's own table is changed, so the swap has to be undone once CreateDIBitmap has read
  // it.
  if (swap) {
    for (int i = 0; i < 4; ++i) saved[i] = t[kSwapped[i]];
    t[0] = gdi::RGBQUAD{255, 255, 255, t[0].rgbReserved};
    t[255] = gdi::RGBQUAD{0, 0, 0, t[255].rgbReserved};
    t[11] = t[14] = gdi::RGBQUAD{255, 255, 255, 0};
    t[13] = t[15] = gdi::RGBQUAD{0, 0, 0, 0};
  }
  gdi::HDC screen = gdi::GetDC(nullptr);
  gdi::HPALETTE pal = gp_currentPaletteHandle();
  gdi::HPALETTE old = nullptr;
  // Colours are matched against the palette selected in the context, so it goes in before the
  // conversion.
  if (pal && screen) {
    old = SelectPalette(screen, pal, gdi::FALSE);
    RealizePalette(screen);
  }
  gdi::HBITMAP bm = CreateDIBitmap(screen, header_of(s), gdi::CBM_INIT, s->bits, reinterpret_cast<const gdi::BITMAPINFO*>(s->dib),
                              gdi::DIB_RGB_COLORS);
  if (old) SelectPalette(screen, old, gdi::FALSE);
  if (swap) {
    t[0] = gdi::RGBQUAD{0, 0, 0, t[0].rgbReserved};
    t[255] = gdi::RGBQUAD{255, 255, 255, t[255].rgbReserved};
    for (int i = 0; i < 4; ++i) t[kSwapped[i]] = saved[i];
  }
  if (screen) ReleaseDC(nullptr, screen);
  return bm;
}

void gsurf_drop_ddb(gsurface* s) {
  if (!s || !s->ddb) return;
  // The palette can be put back only while the context is still held, which is why gsurf_free
  // calls this before gsurf_release_dc.
  if (s->saved_palette && s->hdc) SelectPalette(s->hdc, s->saved_palette, gdi::FALSE);
  s->saved_palette = nullptr;
  DeleteObject(s->ddb);
  s->ddb = nullptr;
}

void gsurf_free(gsurface* s) {
  if (!s) return;
  if (gcurrent_target == s) gcurrent_target = nullptr;
  gsurf_drop_ddb(s);
  std::free(s->glyphs.alloc);
  s->glyphs = gglyphs{};
  gsurf_release_dc(s);
  // Stock objects ignore deletion.
  if (s->pen) DeleteObject(s->pen);
  if (s->brush) DeleteObject(s->brush);
  if (s->font) DeleteObject(s->font);
  // bits points into this block and needs no free of its own.
  std::free(s->dib);
  std::free(s->zbuffer);
  std::free(s);
}
