// Memory pixmaps: off-screen images of a logical size and depth over a platform bitmap of the
// screen's format, drawn into with the same rules as windows, exchanging images as toolkit rows.
#pragma once
#include <cstdint>

#include "platform/gdi/gdi.h"
#include "toolkit/platform/gp_text.h"
#include "toolkit/platform/gp_types.h"

struct mp_pixmap {
  int16_t width;
  int16_t height;
  int16_t depth;
  gdi::HBITMAP bitmap;
};

mp_pixmap* mp_create(PT size);
mp_pixmap* mp_createAny(PT size, int depth);
mp_pixmap* mp_createFromBitmap(gdi::HBITMAP bm);
mp_pixmap* mp_loadBMP(mp_pixmap* pm, PT* out_size, int* out_bpp, const char* path);
int gp_loadBMP(const char* path, gdi::HBITMAP* out, int* width, int* height, int* bpp);
int gp_loadBMPW(const char16_t* path, gdi::HBITMAP* out, int* width, int* height, int* bpp);
void mp_destroy(mp_pixmap* pm);
void mp_ensureBitmap(mp_pixmap* pm);
int mp_illegalDepth(const char* function, int depth);

void mp_fill(mp_pixmap* pm, const GpRect* rect, int rule, int index);
int mp_copy(mp_pixmap* dst, const GpRect* dst_rect, int rule, mp_pixmap* src, const void* stencil,
            const GpPoint* src_point);
void mp_copyWithin(mp_pixmap* pm, const GpRect* src, const GpPoint* dst, int rule);
int mp_tile(mp_pixmap* pm, const GpPoint* origin, int, mp_pixmap* tile, const GpRect* rect, int rule);
int mp_line(mp_pixmap* pm, const GpPoint* from, const GpPoint* to, const GpRect* clip, int index, int rule);
// Text in a font record's font at a point (top left of the first line; none: (0, 0)), wide when
// it starts with a byte-order mark; a background of 0xFFFF leaves the background as it is.
int mp_textwrite(mp_pixmap* pm, const GpPoint* point, const char* text, int length, GpFontRecord* font, int fg,
                 int bg, const GpRect* clip, int rule);
int mp_putpixel(mp_pixmap* pm, const GpPoint* pt, int index, int rule);
int mp_getPixel(mp_pixmap* pm, const GpPoint* pt);

// size: width and height, or none for the pixmap's own.
mp_pixmap* mp_setImage(mp_pixmap* pm, int depth, const GpPoint* size, const uint8_t* rows);
uint8_t* mp_getImage(mp_pixmap* pm, int depth, const GpPoint* size, uint8_t* out);
int mp_convertMono(mp_pixmap* pm, int first, int second);
int mp_convertColor(mp_pixmap* pm, int from, int to);
const uint16_t* mp_usedColors(mp_pixmap* pm, int* count);
int32_t* mp_asColorIndexes(mp_pixmap* pm);
int mp_mapColors(mp_pixmap* target, mp_pixmap* source, const uint8_t table[256]);

void* anyAlloc(void* block, int32_t elem_size, int32_t count);
int gp_gopen(int mode, gdi::HWND w, int depth);
void gp_gclose(int device);
