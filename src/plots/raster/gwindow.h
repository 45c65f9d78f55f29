// Drawing of window devices through the platform's GDI: the surface's borrowed device context,
// its pen, brush and font, clipped to the device's viewport. Colours go as palette indexes so the
// window's realised palette supplies them. Also the text of memory devices: each font rendered
// once into a one-bit glyph atlas, each string laid out from it and blended into the pixels.
#pragma once
#include <cstdint>

#include "plots/raster/gfill.h"

// The kernel's drawing mode as a GDI mix.
int gdev_gdi_mix(int raster_op);

void gwin_set_pen(gsurface* s, int style, int width, gdi::COLORREF color);
void gwin_set_brush(gsurface* s, int style, gdi::COLORREF color, int hatch);
void gwin_rectangle(gsurface* s, int rop, int left, int top, int right, int bottom, int corner_w, int corner_h);
void gwin_clear(gsurface* s, int32_t color);
void gwin_ellipse(gsurface* s, int rop, int left, int top, int right, int bottom, int32_t fill, int32_t edge,
                  uint32_t interior);
void gwin_line(gsurface* s, int rop, int x0, int y0, int x1, int y1, int32_t color);
void gwin_polygon2d(gsurface* s, int count, const gvertex2* v, int rop, int32_t fill, int32_t edge,
                    uint32_t interior);
void gwin_polygon3d(gsurface* s, const gpoly3d* p, int rop, int32_t edge, uint32_t interior);

gdi::HFONT gfont_create(const char* face, int height, int italic, int bold, int underline, int strike_out,
                        int escapement);
void gsurf_set_font(gsurface* s, const char* face, int height, int italic, int bold, int underline, int strike_out,
                    int escapement);
void gglyphs_build(gglyphs* out, gdi::HFONT font, int orientation);

// A laid-out string: one byte per pixel, 0 ink, 1 background; rows bottom-up like the atlas.
struct gtext_mask {
  uint8_t* bytes;
  int row_length;  // a multiple of 4
  int rows;
};
void gglyphs_compose(gtext_mask* out, const char* text, const gglyphs* g);
int gsurf_draw_text(const char* text, int x, int y, gsurface* s, const gglyphs* g, int32_t color, float h, float v);
