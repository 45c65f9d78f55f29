/*
 * Draws fills, pixels and ellipses on windows and bitmaps and reads pixels back. The public calls
 * mostly follow one path: a guard object borrows a device context for the length of the call, a
 * shared helper or GDI call draws on it, and the guard's destructor gives it back. Colour indexes
 * become device colours through the active palette, and rules become raster operations through two
 * tables. The line clipper is plain arithmetic and needs no context.
 */
#include "toolkit/platform/gp_draw.h"

#include "core/hooks.h"
#include "toolkit/platform/gp_capture.h"
#include "toolkit/platform/gp_palette.h"

using namespace gdi;

int32_t gp_colorDisplay = 1;

namespace {
// Indexed by rule, in the same order as the copy table below, so one rule means the same mix for
// pens and for bitmaps: rule 1 is R2_MASKPEN here and SRCAND there, rule 3 is plain copy in both.
constexpr int kPenRops[16] = {R2_BLACK,   R2_MASKPEN, R2_MASKPENNOT, R2_COPYPEN,   R2_MASKNOTPEN, R2_NOP,
                              R2_XORPEN,  R2_MERGEPEN, R2_NOTMERGEPEN, R2_NOTXORPEN, R2_NOT,        R2_MERGEPENNOT,
                              R2_NOTCOPYPEN, R2_MERGENOTPEN, R2_NOTMASKPEN, R2_WHITE};
constexpr DWORD kCopyRops[16] = {BLACKNESS,  SRCAND,     SRCERASE,   SRCCOPY,    0x00220326, 0x00AA0029,
                                 SRCINVERT,  SRCPAINT,   NOTSRCERASE, 0x00990066, DSTINVERT,  0x00DD0228,
                                 NOTSRCCOPY, MERGEPAINT, 0x007700E6, WHITENESS};

// A memory context on a bitmap for the time of one primitive.
struct BitmapDC {
  HDC dc;
  // Takes the first memory slot, so it must not overlap another user of that slot; the second
  // begin would push the first one's context out.
  explicit BitmapDC(HBITMAP bm) : dc(bm ? gp_beginMemoryDC(bm, nullptr) : nullptr) {}
  ~BitmapDC() {
    if (dc) gp_endMemoryDC(dc);
  }
};
struct WindowDC {
  HWND w;
  HDC dc;
  // A null window is accepted while a capture is open, because gp_beginWindowDC then answers with
  // the capture's context whatever the window.
  explicit WindowDC(HWND wnd) : w(wnd), dc(wnd || gp_isCapturing() ? gp_beginWindowDC(wnd) : nullptr) {}
  ~WindowDC() {
    if (dc) gp_endWindowDC(w, dc);
  }
};

COLORREF plain_color(int index, bool* ok) {
  uint8_t r, g, b;
  *ok = gp_getRGB(index, &r, &g, &b) != 0;
  return RGB(r, g, b);
}

// Fills through Rectangle rather than a plain fill call, so that the raster operation set for the
// rule mixes the brush with what is already there. If no brush can be made from the
// palette-relative colour, the plain RGB one is tried.
void fill_rect(HDC dc, int x, int y, int width, int height, int rule, int index) {
  if (!dc) return;
  HBRUSH br = CreateSolidBrush(gp_deviceColor(index));
  if (!br) {
    bool ok;
    br = CreateSolidBrush(plain_color(index, &ok));
  }
  if (!br) return;
  int old_rop = SetROP2(dc, gp_penRop(rule));
  HGDIOBJ old_brush = SelectObject(dc, br);
  HGDIOBJ old_pen = SelectObject(dc, GetStockObject(NULL_PEN));
  Rectangle(dc, x, y, x + width, y + height);
  // The old objects go back first, since GDI does not delete a brush that is still selected.
  SelectObject(dc, old_pen);
  SelectObject(dc, old_brush);
  SetROP2(dc, old_rop);
  DeleteObject(br);
}

// LineTo leaves out its end point, so a line from x to x + 1 colours exactly one pixel. A pen is
// used because SetPixelV takes no raster operation. The context's current position is put back
// afterwards.
void pixel_rule(HDC dc, int x, int y, int index, int pen_rop) {
  if (!dc) return;
  HPEN pen = CreatePen(PS_SOLID, 1, gp_deviceColor(index));
  if (!pen) return;
  HGDIOBJ old_pen = SelectObject(dc, pen);
  int old_rop = SetROP2(dc, pen_rop);
  POINT old;
  MoveToEx(dc, x, y, &old);
  LineTo(dc, x + 1, y);
  MoveToEx(dc, old.x, old.y, nullptr);
  SetROP2(dc, old_rop);
  SelectObject(dc, old_pen);
  DeleteObject(pen);
}

// Answers the index of the nearest palette colour. Zero also stands for no context or a point
// outside the clipping region, so it does not prove that colour 0 was found.
int get_pixel(HDC dc, int x, int y) {
  if (!dc) return 0;
  COLORREF c = GetPixel(dc, x, y);
  if (c == CLR_INVALID) return 0;
  return gp_nearestColorIndex(GetRValue(c), GetGValue(c), GetBValue(c));
}
}  // namespace

int gp_penRop(int rule) { return rule >= 0 && rule < 16 ? kPenRops[rule] : R2_COPYPEN; }
DWORD gp_copyRop(int rule) { return rule >= 0 && rule < 16 ? kCopyRops[rule] : SRCCOPY; }

COLORREF gp_deviceColor(int index) {
  uint8_t r = 0, g = 0, b = 0;
  gp_getRGB(index, &r, &g, &b);
  return PALETTERGB(r, g, b);
}

void gp_fillWindowRect(HWND w, int x, int y, int width, int height, int rule, int index) {
  WindowDC d(w);
  fill_rect(d.dc, x, y, width, height, rule, index);
}

void gp_fillBitmapRect(HBITMAP bm, int x, int y, int width, int height, int rule, int index) {
  BitmapDC d(bm);
  fill_rect(d.dc, x, y, width, height, rule, index);
}

void gp_windowPixel(HWND w, int x, int y, int index) {
  WindowDC d(w);
  if (d.dc) SetPixelV(d.dc, x, y, gp_deviceColor(index));
}

void gp_bitmapPixel(HBITMAP bm, int x, int y, int index) {
  bool ok;
  // The colour is looked up before a context is taken; an index without one draws nothing.
  COLORREF c = plain_color(index, &ok);
  if (!ok) return;
  BitmapDC d(bm);
  if (d.dc) SetPixelV(d.dc, x, y, c);
}

void gp_windowPixelRule(HWND w, int x, int y, int index, int pen_rop) {
  WindowDC d(w);
  pixel_rule(d.dc, x, y, index, pen_rop);
}

void gp_bitmapPixelRule(HBITMAP bm, int x, int y, int index, int pen_rop) {
  BitmapDC d(bm);
  pixel_rule(d.dc, x, y, index, pen_rop);
}

int gp_windowGetPixel(HWND w, int x, int y) {
  WindowDC d(w);
  return get_pixel(d.dc, x, y);
}

int gp_bitmapGetPixel(HBITMAP bm, int x, int y) {
  BitmapDC d(bm);
  return get_pixel(d.dc, x, y);
}

void gp_windowEllipse(HWND w, PT c1, PT c2, int border, int edge_index, int inside_index, int rule,
                      const GpRect* clip) {
  WindowDC d(w);
  if (!d.dc) return;
  HPEN pen = CreatePen(PS_SOLID, border, gp_deviceColor(edge_index));
  HBRUSH br = CreateSolidBrush(gp_deviceColor(inside_index));
  if (!pen || !br) {
    if (pen) DeleteObject(pen);
    if (br) DeleteObject(br);
    return;
  }
  HGDIOBJ old_pen = SelectObject(d.dc, pen);
  HGDIOBJ old_brush = SelectObject(d.dc, br);
  int old_rop = SetROP2(d.dc, gp_penRop(rule));
  // The corners may come in any order; Ellipse gets them sorted as left, top, right and bottom.
  int l = pt_x(c1) < pt_x(c2) ? pt_x(c1) : pt_x(c2), r = pt_x(c1) < pt_x(c2) ? pt_x(c2) : pt_x(c1);
  int t = pt_y(c1) < pt_y(c2) ? pt_y(c1) : pt_y(c2), b = pt_y(c1) < pt_y(c2) ? pt_y(c2) : pt_y(c1);
  if (clip) {
    // The narrower clip is undone by RestoreDC, so it does not stay behind in a context that later
    // drawing shares.
    int saved = SaveDC(d.dc);
    IntersectClipRect(d.dc, clip->x, clip->y, clip->x + clip->width, clip->y + clip->height);
    Ellipse(d.dc, l, t, r, b);
    RestoreDC(d.dc, saved);
  } else {
    Ellipse(d.dc, l, t, r, b);
  }
  SetROP2(d.dc, old_rop);
  SelectObject(d.dc, old_pen);
  SelectObject(d.dc, old_brush);
  DeleteObject(pen);
  DeleteObject(br);
}

// Cuts a line to the clip rectangle, whose last column and row are x + width - 1 and y + height -
// 1. Returns 0 and leaves the outputs alone when nothing is to be drawn.
int gp_clipLine(const GpRect* clip, const GpPoint* from, const GpPoint* to, GpPoint* out_from, GpPoint* out_to) {
  int32_t xmin = clip->x, ymin = clip->y;
  int32_t xmax = int32_t(clip->x) + clip->width - 1, ymax = int32_t(clip->y) + clip->height - 1;
  int32_t x0 = from->x, y0 = from->y, x1 = to->x, y1 = to->y;
  // Distances of the two ends from the left, top, right and bottom edges; a negative one lies
  // outside that edge. Both ends outside the same edge means the line cannot enter.
  int32_t dp[4] = {x0 - xmin, y0 - ymin, xmax - x0, ymax - y0};
  int32_t dq[4] = {x1 - xmin, y1 - ymin, xmax - x1, ymax - y1};
  bool all_in = true;
  for (int k = 0; k < 4; ++k) {
    if (dp[k] < 0 && dq[k] < 0) return 0;
    if (dp[k] < 0 || dq[k] < 0) all_in = false;
  }
  if (all_in) {
    *out_from = *from;
    *out_to = *to;
    return 1;
  }
  // The visible stretch is kept as fractions of the line in 1/65536 steps. With a left edge of 0,
  // a line from x = -50 to x = 50 crosses at t = -50 * 65536 / -100 = 32768, and the new start is
  // x = 0.
  int32_t t0 = 0, t1 = 65536;
  for (int k = 0; k < 4; ++k) {
    if ((dp[k] < 0) == (dq[k] < 0)) continue;
    int32_t t = int32_t((int64_t(dp[k]) * 65536) / (int64_t(dp[k]) - dq[k]));
    if (dp[k] < 0) t0 = t > t0 ? t : t0;
    else t1 = t < t1 ? t : t1;
  }
  // The line enters after it has left, so it passes by a corner; a single touching point counts as
  // a miss too.
  if (t0 >= t1) return 0;
  auto at = [](int32_t c0, int32_t c1, int32_t t) {
    // Adding 32768 before the shift rounds to the nearest pixel. The product is formed in 64 bits
    // because a long line times 65536 does not fit in 32.
    return int16_t(c0 + int32_t((int64_t(c1 - c0) * t + 32768) >> 16));
  };
  GpPoint nf{at(x0, x1, t0), at(y0, y1, t0)};
  GpPoint nt{at(x0, x1, t1), at(y0, y1, t1)};
  *out_from = nf;
  *out_to = nt;
  return 1;
}

int gp_screenBitsPerPixel() {
  HDC dc = GetDC(nullptr);
  int bpp = dc ? GetDeviceCaps(dc, BITSPIXEL) : 0;
  if (dc) ReleaseDC(nullptr, dc);
  return bpp > 0 ? bpp : -1;
}
