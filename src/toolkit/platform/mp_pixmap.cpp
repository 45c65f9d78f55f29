/*
 * Creates off-screen pixmaps and draws, copies and exchanges images on them by passing requests to
 * the bitmap layer. The platform bitmap can come late: operations call mp_ensureBitmap before they
 * touch it, so a record may at first hold only a size and a depth. Images pass in and out as
 * packed rows through mp_setImage and mp_getImage, which go through a temporary pixmap when the
 * size asked for differs; colour mapping and the list of used colours build on them. In the create
 * functions a failed record allocation ends the program, while mp_loadBMP returns null.
 */
#include "toolkit/platform/mp_pixmap.h"

#include <cstdlib>
#include <cstring>

#include "core/hooks.h"
#include "core/text/wide_text.h"
#include "platform/gdi/bmp_file.h"
#include "toolkit/platform/gp_bitmap.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/platform/gp_host.h"
#include "toolkit/platform/gp_palette.h"
#include "toolkit/platform/gp_rows.h"

using namespace gdi;

namespace {
constexpr int kRecordBytes = 32;  // the size the messages report
// The result list of mp_usedColors, shared by its callers: the next call overwrites it.
uint16_t g_used[256];

struct Clip {
  int32_t l, t, r, b;
  bool empty() const { return r <= l || b <= t; }
};

// Cuts a rectangle to the pixmap, right and bottom edges excluded; no rectangle means the whole
// pixmap. In a pixmap 100 wide, x -5 with width 20 gives columns 0 to 15.
Clip clip_to(const mp_pixmap* pm, const GpRect* rect) {
  if (!rect) return Clip{0, 0, pm->width, pm->height};
  int32_t x = rect->x, y = rect->y, w = rect->width, h = rect->height;
  Clip c{x > 0 ? x : 0, y > 0 ? y : 0, 0, 0};
  // A rectangle that only touches an edge passes this test but still comes out empty: x 100 with
  // width 10 in a pixmap 100 wide gives left 100 and right 100.
  if (x + w < 0 || y + h < 0 || x > pm->width || y > pm->height) {
    c.r = c.l;
    c.b = c.t;
    return c;
  }
  c.r = pm->width < x + w ? pm->width : x + w;
  c.b = pm->height < y + h ? pm->height : y + h;
  return c;
}

// A null point counts as outside, so the pixel functions need no check of their own.
bool inside(const mp_pixmap* pm, const GpPoint* p) {
  return p && p->x >= 0 && p->y >= 0 && p->x < pm->width && p->y < pm->height;
}

[[noreturn]] void fail_alloc(const char* fmt, int bytes, int code) {
  gp_error(fmt, bytes);
  std::exit(code);
}

// Two-bit toolkit rows widened to four bits a pixel, the nearest depth the platform holds.
uint8_t* widen_2bit(const uint8_t* rows, int w, int h) {
  int32_t in_len = gp_imageRowBytes(w, 2), out_len = gp_imageRowBytes(w, 4);
  // The buffer must start as zeros, because the pixels are put in with OR.
  uint8_t* out = static_cast<uint8_t*>(dm_calloc(size_t(out_len), size_t(h)));
  if (!out) return nullptr;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The leftmost pixel sits in the lowest bits. Pixel 5 is read from byte 1, shifted by 2, and
      // goes to the upper half of byte 2.
      int v = (rows[size_t(y) * size_t(in_len) + size_t(x >> 2)] >> ((x & 3) * 2)) & 3;
      out[size_t(y) * size_t(out_len) + size_t(x >> 1)] |= uint8_t(v << ((x & 1) * 4));
    }
  return out;
}
}  // namespace

int mp_illegalDepth(const char* function, int depth) {
  gp_error("%s Tidepool: function %s: illegal pixel depth %d", "NT 3.1", function, depth);
  return -1;
}

mp_pixmap* mp_create(PT size) {
  mp_pixmap* pm = static_cast<mp_pixmap*>(dm_calloc(1, sizeof(mp_pixmap)));
  if (!pm) fail_alloc("mp_create - malloc(%d) failed", kRecordBytes, 1);
  pm->width = pt_x(size);
  pm->height = pt_y(size);
  pm->depth = int16_t(gp_displayDepth());
  mp_ensureBitmap(pm);
  return pm;
}

mp_pixmap* mp_createAny(PT size, int depth) {
  // Checked before anything is allocated, so a refused depth leaves nothing to release.
  if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) {
    mp_illegalDepth("mp_createAny", depth);
    return nullptr;
  }
  mp_pixmap* pm = static_cast<mp_pixmap*>(dm_calloc(1, sizeof(mp_pixmap)));
  if (!pm) fail_alloc("mp_createAny - calloc(%d) failed", kRecordBytes, -1);
  pm->width = pt_x(size);
  pm->height = pt_y(size);
  pm->depth = int16_t(depth);
  mp_ensureBitmap(pm);
  return pm;
}

// The pixmap takes the bitmap over: mp_destroy deletes it. The depth recorded is the display's,
// whatever the bitmap holds.
mp_pixmap* mp_createFromBitmap(HBITMAP bm) {
  mp_pixmap* pm = static_cast<mp_pixmap*>(dm_calloc(1, sizeof(mp_pixmap)));
  if (!pm) fail_alloc("mp_create - malloc(%d) failed", kRecordBytes, 1);
  PT s = gp_bitmapSize(bm);
  pm->width = pt_x(s);
  pm->height = pt_y(s);
  pm->depth = int16_t(gp_displayDepth());
  pm->bitmap = bm;
  return pm;
}

int gp_loadBMP(const char* path, HBITMAP* out, int* width, int* height, int* bpp) {
  BmpInfo info;
  HBITMAP bm = nullptr;
  // On failure none of the results is written. On success the caller owns the bitmap; width,
  // height and bpp may be null, out may not.
  if (bmp_load_file(path, &bm, &info) != 0) return 0;
  *out = bm;
  if (width) *width = info.width;
  if (height) *height = info.height;
  if (bpp) *bpp = info.bits_per_pixel;
  return 1;
}

int gp_loadBMPW(const char16_t* path, HBITMAP* out, int* width, int* height, int* bpp) {
  if (!path) return 0;
  char narrow[4096];
  size_t n = 0;
  // Unit by unit: a surrogate pair becomes two 3-byte sequences.
  for (size_t i = 0; path[i] && n + 4 < sizeof narrow; ++i)
    n += size_t(u_utf8_encode(path[i], narrow + n));
  narrow[n] = 0;
  return gp_loadBMP(narrow, out, width, height, bpp);
}

mp_pixmap* mp_loadBMP(mp_pixmap* pm, PT* out_size, int* out_bpp, const char* path) {
  // A pixmap passed in is returned as it is: no file is read, and out_size and out_bpp are left
  // alone.
  if (pm) return pm;
  pm = static_cast<mp_pixmap*>(dm_calloc(1, sizeof(mp_pixmap)));
  if (!pm) return nullptr;
  HBITMAP bm;
  int w, h, bpp;
  // Here a failed load gives null instead of ending the program, so the record has to be released
  // first.
  if (!gp_loadBMP(path, &bm, &w, &h, &bpp)) {
    dm_free(pm);
    return nullptr;
  }
  pm->width = int16_t(w);
  pm->height = int16_t(h);
  pm->depth = int16_t(bpp);
  pm->bitmap = bm;
  if (out_size) *out_size = pt_make(w, h);
  if (out_bpp) *out_bpp = bpp;
  return pm;
}

void mp_destroy(mp_pixmap* pm) {
  if (!pm) return;
  if (pm->bitmap) DeleteObject(pm->bitmap);
  dm_free(pm);
}

void mp_ensureBitmap(mp_pixmap* pm) {
  // Does nothing once a bitmap exists, so it can be called before each operation. Size and depth
  // must be set by then, since the bitmap is made from them.
  if (pm && !pm->bitmap) pm->bitmap = gp_createBitmap(pm->width, pm->height, pm->depth);
}

void mp_fill(mp_pixmap* pm, const GpRect* rect, int rule, int index) {
  if (!pm) return;
  mp_ensureBitmap(pm);
  Clip c = clip_to(pm, rect);
  if (c.empty()) return;
  gp_fillBitmapRect(pm->bitmap, c.l, c.t, c.r - c.l, c.b - c.t, rule, index);
}

int mp_copy(mp_pixmap* dst, const GpRect* dst_rect, int rule, mp_pixmap* src, const void* stencil,
            const GpPoint* src_point) {
  // A stencil only brings up the warning; the copy then goes on without it.
  if (stencil) gp_warningBox("No stencils");
  if (!dst || !src) return 0;
  mp_ensureBitmap(dst);
  mp_ensureBitmap(src);
  // The block's size serves for source and destination alike, so the pixels are never scaled. With
  // no rectangle the destination's whole size is used.
  GpRect block = dst_rect ? *dst_rect : GpRect{0, 0, dst->width, dst->height};
  GpRect from{src_point ? src_point->x : int16_t(0), src_point ? src_point->y : int16_t(0), block.width, block.height};
  gp_copyBitmapRect(dst->bitmap, src->bitmap, &from, pt_make(block.x, block.y), gp_copyRop(rule));
  return 0;
}

void mp_copyWithin(mp_pixmap* pm, const GpRect* src, const GpPoint* dst, int rule) {
  if (!pm || !src || !dst) return;
  mp_ensureBitmap(pm);
  // The source is cut first and its remaining size is laid at the destination, which is then cut
  // in turn. In a pixmap 100 wide, source x 10 with width 20 sent to x -5 loses 5 columns: the
  // copy reads from 15 with width 15 and writes at 0.
  Clip s = clip_to(pm, src);
  if (s.empty()) return;
  int32_t sx = s.l, sy = s.t, w = s.r - s.l, h = s.b - s.t;
  GpRect at{dst->x, dst->y, int16_t(w), int16_t(h)};
  Clip d = clip_to(pm, &at);
  if (d.empty()) return;
  // Columns lost at the destination's left (rows at its top) come off the source's start; a
  // cut at the right or bottom keeps the source's left and top part.
  sx += d.l - dst->x;
  sy += d.t - dst->y;
  w = d.r - d.l;
  h = d.b - d.t;
  if (w > s.r - sx) w = s.r - sx;
  if (h > s.b - sy) h = s.b - sy;
  if (w <= 0 || h <= 0) return;
  GpRect from{int16_t(sx), int16_t(sy), int16_t(w), int16_t(h)};
  gp_copyBitmapRect(pm->bitmap, pm->bitmap, &from, pt_make(d.l, d.t), gp_copyRop(rule));
}

int mp_tile(mp_pixmap* pm, const GpPoint* origin, int, mp_pixmap* tile, const GpRect* rect, int rule) {
  if (!pm) return 1;
  Clip c = clip_to(pm, rect);
  if (c.empty() || !tile) return 1;
  mp_ensureBitmap(pm);
  mp_ensureBitmap(tile);
  RECT area{c.l, c.t, c.r, c.b};
  // The tiling starts from this point, not from the corner of the cut area; with no origin given
  // it starts from 0, 0.
  PT o = origin ? pt_make(origin->x, origin->y) : 0;
  gp_tileOntoBitmap(pm->bitmap, tile->bitmap, &area, o, gp_copyRop(rule));
  return 1;
}

int mp_line(mp_pixmap* pm, const GpPoint* from, const GpPoint* to, const GpRect* clip, int index, int rule) {
  if (!pm || !from || !to) return 0;
  mp_ensureBitmap(pm);
  GpRect whole{0, 0, pm->width, pm->height};
  GpPoint a, b;
  // The end points are cut before drawing, and a line wholly outside the clip draws nothing.
  // Without a clip the pixmap's own bounds serve.
  if (!gp_clipLine(clip ? clip : &whole, from, to, &a, &b)) return 0;
  // A one-bit pixmap knows two values only: index 1 draws white, and any other index, 5 for
  // example, draws black.
  if (pm->depth == 1) index = index == 1 ? gp_whiteIndex() : gp_blackIndex();
  gp_lineOnBitmap(pm->bitmap, a.x, a.y, b.x, b.y, index, gp_penRop(rule));
  return 0;
}

int mp_textwrite(mp_pixmap* pm, const GpPoint* point, const char* text, int length, GpFontRecord* font, int fg,
                 int bg, const GpRect* clip, int rule) {
  if (!font || !font->font) {
    gp_error("mp_textwrite: Invalid font (0)");
    return -1;
  }
  if (!pm || !text) return 0;
  mp_ensureBitmap(pm);
  GpPoint at = point ? *point : GpPoint{0, 0};
  // Only the low 16 bits are compared, so -1 and 0xFFFF mean the same background.
  bool transparent = uint16_t(bg) == kGpTransparent;
  COLORREF fore = gp_deviceColor(fg), back = transparent ? RGB(255, 255, 255) : gp_deviceColor(bg);
  if (gp_isWideText(text)) {
    // Wide text is converted first; if the conversion yields no units nothing is drawn, and the
    // result is still 0.
    GpWideText w(text, length);
    if (w.units())
      gp_bitmapTextW(pm->bitmap, w.units(), font->font, fore, back, transparent, at, clip, gp_penRop(rule), length);
  } else {
    gp_bitmapText(pm->bitmap, text, font->font, fore, back, transparent, at, clip, gp_penRop(rule), length);
  }
  return 0;
}

int mp_putpixel(mp_pixmap* pm, const GpPoint* pt, int index, int rule) {
  if (!pm || !inside(pm, pt)) return 0;
  mp_ensureBitmap(pm);
  // Rule 3 stores the index directly; other rules combine it with the pixel already there through
  // a raster operation.
  if (rule == 3) gp_bitmapPixel(pm->bitmap, pt->x, pt->y, index);
  else gp_bitmapPixelRule(pm->bitmap, pt->x, pt->y, index, gp_penRop(rule));
  return 0;
}

int mp_getPixel(mp_pixmap* pm, const GpPoint* pt) {
  // The 0 for a point outside looks the same as a pixel of index 0, so callers that care must
  // check the bounds themselves.
  if (!pm || !inside(pm, pt)) return 0;
  mp_ensureBitmap(pm);
  return gp_bitmapGetPixel(pm->bitmap, pt->x, pt->y);
}

mp_pixmap* mp_setImage(mp_pixmap* pm, int depth, const GpPoint* size, const uint8_t* rows) {
  // A new pixmap needs a size; an existing one can supply its own. Without rows the pixmap is
  // returned with its pixels not set from an image.
  if (!pm && !size) return nullptr;
  if (!pm) {
    pm = mp_createAny(pt_make(size->x, size->y), depth);
    if (!pm) return nullptr;
  }
  mp_ensureBitmap(pm);
  if (!rows) return pm;
  int w = size ? size->x : pm->width, h = size ? size->y : pm->height;
  // Rows of another size are put into a temporary pixmap of exactly that size, so the inner call
  // does not come here again. The copy then lines up the top left corners and does not stretch.
  if (w != pm->width || h != pm->height) {
    mp_pixmap* tmp = mp_create(pt_make(w, h));
    GpPoint same{int16_t(w), int16_t(h)};
    mp_setImage(tmp, depth, &same, rows);
    mp_copy(pm, nullptr, 3, tmp, nullptr, nullptr);
    mp_destroy(tmp);
    return pm;
  }
  uint8_t* wide = nullptr;
  // Rows and depth have to change together, since the conversion below works out the row length
  // from the depth.
  if (depth == 2) {
    wide = widen_2bit(rows, w, h);
    if (!wide) return pm;
    rows = wide;
    depth = 4;
  }
  // If the conversion fails the old pixels stay, and the pixmap is returned all the same.
  uint8_t* dib = gp_imageToDIB(rows, w, h, depth);
  if (dib) {
    gp_setBitmapImage(pm->bitmap, depth, dib);
    dm_free(dib);
  }
  if (wide) dm_free(wide);
  return pm;
}

// Returns the pixels as toolkit rows. A caller's buffer is filled and returned; with none, a new
// block is allocated, which the caller releases with dm_free.
uint8_t* mp_getImage(mp_pixmap* pm, int depth, const GpPoint* size, uint8_t* out) {
  if (!pm) return nullptr;
  mp_ensureBitmap(pm);
  int w = size ? size->x : pm->width, h = size ? size->y : pm->height;
  if (w != pm->width || h != pm->height) {
    mp_pixmap* tmp = mp_create(pt_make(w, h));
    mp_copy(tmp, nullptr, 3, pm, nullptr, nullptr);
    // With no size given, the temporary pixmap's own is used, which ends the recursion after one
    // step.
    uint8_t* r = mp_getImage(tmp, depth, nullptr, out);
    mp_destroy(tmp);
    return r;
  }
  // The rows come out at the storage depth, so a buffer passed in must hold the row length for
  // that depth times the height.
  int d = gp_storageDepth(depth);
  int32_t n = 0;
  uint8_t* img = gp_readBitmapImage(pm->bitmap, d, &n);
  if (!img) return nullptr;
  // Platform rows and toolkit rows have lengths of their own, so the image is copied row by row
  // and the platform's padding is dropped.
  int32_t in_len = gp_dibRowBytes(w, d), out_len = gp_imageRowBytes(w, d);
  uint8_t* rows = out ? out : static_cast<uint8_t*>(dm_alloc(size_t(out_len) * size_t(h)));
  if (rows)
    for (int y = 0; y < h; ++y)
      std::memcpy(rows + size_t(y) * size_t(out_len), img + size_t(y) * size_t(in_len), size_t(out_len));
  dm_free(img);
  return rows;
}

int mp_convertMono(mp_pixmap* pm, int first, int second) {
  if (!pm) return 0;
  // Set before the bitmap is looked at, because mp_ensureBitmap creates one of this depth.
  pm->depth = 8;
  if (pm->bitmap) pm->bitmap = gp_monoToColorBitmap(pm->bitmap, PALETTEINDEX(first), PALETTEINDEX(second));
  else mp_ensureBitmap(pm);
  return 1;
}

int mp_convertColor(mp_pixmap* pm, int from, int to) {
  if (!pm) return 0;
  pm->depth = 8;
  if (!pm->bitmap) {
    mp_ensureBitmap(pm);
    return 1;
  }
  // A one-bit bitmap is turned into a black and white colour one first, so that the loop below can
  // store colours in it.
  if (pm->bitmap->s.bpp == 1)
    pm->bitmap = gp_monoToColorBitmap(pm->bitmap, RGB(0, 0, 0), RGB(255, 255, 255));
  // On a true-colour surface the pixels showing the first colour take the second; every other
  // pixel keeps its exact colour.
  uint8_t fr = 0, fg = 0, fb = 0, tr = 0, tg = 0, tb = 0;
  gp_getRGB(from, &fr, &fg, &fb);
  gp_getRGB(to, &tr, &tg, &tb);
  const uint8_t find[3] = {fb, fg, fr}, repl[3] = {tb, tg, tr};
  Surface& s = pm->bitmap->s;
  // Both colours are put together as red, green, blue from high to low, pure red being 0xFF0000,
  // and changed to the surface's own pixel value. Pixels are compared by that value, so another
  // index with the same colour is replaced too.
  uint32_t fv = surface_rgb_value(&s, (uint32_t(find[2]) << 16) | (uint32_t(find[1]) << 8) | find[0]);
  uint32_t tv = surface_rgb_value(&s, (uint32_t(repl[2]) << 16) | (uint32_t(repl[1]) << 8) | repl[0]);
  for (int32_t y = 0; y < s.height; ++y)
    for (int32_t x = 0; x < s.width; ++x)
      if (surface_get(&s, x, y) == fv) surface_put(&s, x, y, tv);
  return 1;
}

const uint16_t* mp_usedColors(mp_pixmap* pm, int* count) {
  *count = 0;
  // On failure the count is 0 but the pointer is not null, so callers must go by the count.
  if (!pm) return g_used;
  uint8_t* rows = mp_getImage(pm, 8, nullptr, nullptr);
  if (!rows) return g_used;
  bool seen[256] = {};
  int32_t step = gp_imageRowBytes(pm->width, 8);
  for (int y = 0; y < pm->height; ++y)
    for (int x = 0; x < pm->width; ++x) seen[rows[size_t(y) * size_t(step) + size_t(x)]] = true;
  dm_free(rows);
  // Going through the indexes in order gives a rising list without duplicates.
  for (int i = 0; i < 256; ++i)
    if (seen[i]) g_used[(*count)++] = uint16_t(i);
  return g_used;
}

int32_t* mp_asColorIndexes(mp_pixmap* pm) {
  if (!pm) return nullptr;
  mp_ensureBitmap(pm);
  return gp_bitmapToColorIndexes(pm->bitmap);
}

int mp_mapColors(mp_pixmap* target, mp_pixmap* source, const uint8_t table[256]) {
  if (!target || !source) return 0;
  uint8_t* src = mp_getImage(source, 8, nullptr, nullptr);
  uint8_t* dst = mp_getImage(target, 8, nullptr, nullptr);
  if (src && dst) {
    int32_t sstep = gp_imageRowBytes(source->width, 8), dstep = gp_imageRowBytes(target->width, 8);
    // Only the shared top left part is mapped: a source of 10 by 10 and a target of 8 by 20 give 8
    // by 10. The rest of the target is written back with the indexes it was read with.
    int w = source->width < target->width ? source->width : target->width;
    int h = source->height < target->height ? source->height : target->height;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        dst[size_t(y) * size_t(dstep) + size_t(x)] = table[src[size_t(y) * size_t(sstep) + size_t(x)]];
    mp_setImage(target, 8, nullptr, dst);
  }
  if (src) dm_free(src);
  if (dst) dm_free(dst);
  return 1;
}

// Allocates for a null block and otherwise reallocates. Failure ends the program, so callers such
// as the font cache use the result unchecked.
void* anyAlloc(void* block, int32_t elem_size, int32_t count) {
  size_t bytes = size_t(elem_size) * size_t(count);
  void* p = block ? dm_realloc(block, bytes) : dm_alloc(bytes);
  if (!p) fail_alloc(block ? "anyAlloc - realloc(%d) failed" : "anyAlloc - malloc(%d) failed", int(bytes), 1);
  return p;
}

int gp_gopen(int mode, HWND w, int depth) {
  const GpKernelHooks& k = gp_kernelHooks();
  int dev = k.gopen("", 0, "winNT", mode, depth);
  // A device that did not open is given neither surface nor window, and the -1 goes back to the
  // caller. With no window given, the main window is used.
  if (dev != -1) {
    k.gdev_resize_surface(dev, 10, 10, depth);
    k.gdev_set_window(dev, w ? w : gp_windowHost()->mainWindow());
  }
  return dev;
}

void gp_gclose(int device) { gp_kernelHooks().gclose(device); }
