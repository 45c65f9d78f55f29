// The window API front: clipping to the client area, fills, copies, images, lines, ellipses and
// points on a window record's window.
#include <algorithm>
#include <cstring>

#include "core/hooks.h"
#include "toolkit/platform/gp_api.h"
#include "toolkit/platform/gp_bitmap.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/platform/gp_window.h"
#include "toolkit/platform/mp_pixmap.h"

using gdi::HWND;

namespace {
// Gives null for a missing record and for one whose window has been destroyed, so one test covers
// both.
HWND live(const windowId* rec) { return rec && win::IsWindow(rec->handle) ? rec->handle : nullptr; }

bool client_size(HWND w, int32_t* width, int32_t* height) {
  gdi::RECT c{0, 0, 0, 0};
  if (!win::GetClientRect(w, &c)) return false;
  *width = c.right;
  *height = c.bottom;
  return true;
}

PT point_or_origin(const GpPoint* p) { return p ? pt_make(p->x, p->y) : pt_make(0, 0); }
}  // namespace

// The edges are computed in 32 bits: a rectangle reaching past 32767 is cut, not wrapped.
int gp_clipToWindow(windowId* rec, const GpRect* r, GpRect* out) {
  HWND w = live(rec);
  int32_t cw = 0, ch = 0;
  if (!w || !r || !client_size(w, &cw, &ch)) return -1;
  // With a client area 200 wide, a rectangle at x = -10 of width 50 gets left 0 and right 40, and
  // so a width of 40.
  int32_t left = std::max<int32_t>(0, r->x), top = std::max<int32_t>(0, r->y);
  int32_t right = std::min<int32_t>(cw, int32_t(r->x) + r->width);
  int32_t bottom = std::min<int32_t>(ch, int32_t(r->y) + r->height);
  // A rectangle with nothing visible fails just like a dead window, and callers take both as
  // nothing to draw. The output may be null when only this answer is wanted.
  if (right - left <= 0 || bottom - top <= 0) return -1;
  if (out) *out = GpRect{int16_t(left), int16_t(top), int16_t(right - left), int16_t(bottom - top)};
  return 0;
}

int gp_fillRect(windowId* rec, const GpRect* r, int index, int rule) {
  GpRect c;
  if (!rec || gp_clipToWindow(rec, r, &c) != 0) return 0;
  gp_fillWindowRect(rec->handle, c.x, c.y, c.width, c.height, rule, index);
  return 0;
}

int gp_fillPattern(windowId* rec, mp_pixmap* pattern, const GpRect* r, const GpPoint* offset, int rule) {
  HWND w = live(rec);
  if (!w || !pattern || !pattern->bitmap) return 0;
  gdi::RECT area{0, 0, 0, 0};
  // Without a rectangle the pattern covers the whole client area, whereas gp_fillRect draws
  // nothing in that case.
  if (r) {
    area = gdi::RECT{r->x, r->y, int32_t(r->x) + r->width, int32_t(r->y) + r->height};
  } else {
    win::GetClientRect(w, &area);
  }
  gp_tileOntoWindow(w, pattern->bitmap, &area, point_or_origin(offset), gp_copyRop(rule));
  return 0;
}

int gp_copyArea(windowId* rec, const GpRect* src, const GpPoint* dst, int rule) {
  HWND w = live(rec);
  if (!w || !src) return 0;
  gp_copyWithinWindow(w, src, point_or_origin(dst), gp_copyRop(rule));
  return 0;
}

// Reads window pixels into the given pixmap, or into a new one of the rectangle's size that the
// caller must destroy. The pixmap is returned even when the rectangle lies wholly outside the
// window; nothing is copied into it then.
mp_pixmap* gp_readImage(windowId* rec, const GpRect* r, mp_pixmap* pm, const GpPoint* dst) {
  if (!rec || !r) return nullptr;
  int32_t width = r->width, height = r->height;
  if (pm) {
    width = std::min<int32_t>(width, pm->width);
    height = std::min<int32_t>(height, pm->height);
  }
  if (width <= 0 || height <= 0) return nullptr;
  if (!pm) pm = mp_create(pt_make(r->width, r->height));
  mp_ensureBitmap(pm);
  GpRect c;
  if (pm->bitmap && gp_clipToWindow(rec, r, &c) == 0) {
    // What the clipping cut off at the left or top is left out at the destination too, so each
    // pixel lands where it would have without the cut.
    GpPoint at = dst ? *dst : GpPoint{0, 0};
    // For a rectangle at x = -10 the clipped one starts at 0, so its pixels go to column 10 of the
    // destination.
    PT to = pt_make(at.x + (c.x - r->x), at.y + (c.y - r->y));
    gp_windowToBitmap(rec->handle, &c, to, pm->bitmap, gdi::SRCCOPY);
  }
  return pm;
}

// Copies the visible part of the rectangle to the caller's buffer at 8 bits per pixel. The buffer
// must have room for the whole image; where the window cuts the rectangle, the image has the
// smaller, clipped size.
int gp_screenToMemory(windowId* rec, const GpRect* r, uint8_t* out) {
  GpRect c;
  if (!rec || !out || gp_clipToWindow(rec, r, &c) != 0) return -1;
  mp_pixmap* pm = gp_readImage(rec, &c, nullptr, nullptr);
  if (!pm) return -1;
  int32_t bytes = 0;
  uint8_t* rows = pm->bitmap ? gp_readBitmapImage(pm->bitmap, 8, &bytes) : nullptr;
  if (rows) {
    std::memcpy(out, rows, size_t(bytes));
    dm_free(rows);
  }
  mp_destroy(pm);
  return rows ? 0 : -1;
}

int gp_drawImage(windowId* rec, const GpRect* r, int rule, mp_pixmap* pm, const void* mask, const GpPoint* src) {
  if (!rec || !r || !pm || !pm->bitmap || mask) return 0;
  // This is just a test that some of the target is visible; the clipped rectangle itself is not
  // used.
  if (gp_clipToWindow(rec, r, nullptr) != 0) return 0;
  int32_t sx = src ? src->x : 0, sy = src ? src->y : 0;
  // No more is drawn than the pixmap holds beyond the source point: 64 pixels wide and read from
  // column 40, it gives at most 24. A source point past the edge makes the size negative, and
  // nothing is drawn.
  int32_t width = std::min<int32_t>(r->width, pm->width - sx);
  int32_t height = std::min<int32_t>(r->height, pm->height - sy);
  if (width < 0 || height < 0) return 0;
  gp_bitmapToWindow(rec->handle, pm->bitmap, pt_make(r->x, r->y), sx, sy, width, height, gp_copyRop(rule));
  return 0;
}

// The clip rectangle is required, since gp_clipToWindow fails on null and the line is then
// dropped. It is first cut to the client area, so the ends handed on lie inside both.
int gp_drawLine(windowId* rec, const GpPoint* from, const GpPoint* to, const GpRect* clip, int index, int rule) {
  GpRect c;
  if (!rec || !from || !to || gp_clipToWindow(rec, clip, &c) != 0) return 0;
  GpPoint a, b;
  if (!gp_clipLine(&c, from, to, &a, &b)) return 0;
  gp_lineOnWindow(rec->handle, a.x, a.y, b.x, b.y, index, gp_penRop(rule));
  return 0;
}

int gp_drawEllipse(windowId* rec, const GpPoint* corner1, const GpPoint* corner2, int border, int edge_index,
                   int inside_index, int rule, const GpRect* clip) {
  GpRect c;
  int32_t cw = 0, ch = 0;
  if (!rec || !corner1 || !corner2 || gp_clipToWindow(rec, clip, &c) != 0) return 0;
  if (!client_size(rec->handle, &cw, &ch)) return 0;
  // A negative corner, or a second corner beyond the client area, drops the whole ellipse instead
  // of cutting it. The second corner may equal the client size, because Ellipse leaves out the
  // right and bottom edges.
  if (corner1->x < 0 || corner1->y < 0 || corner2->x < 0 || corner2->y < 0) return 0;
  if (corner2->x > cw || corner2->y > ch) return 0;
  gp_windowEllipse(rec->handle, pt_make(corner1->x, corner1->y), pt_make(corner2->x, corner2->y), border, edge_index,
                   inside_index, rule, &c);
  return 0;
}

int gp_drawPoint(windowId* rec, const GpPoint* p, int index, int rule) {
  HWND w = live(rec);
  int32_t cw = 0, ch = 0;
  if (!w || !p || !client_size(w, &cw, &ch)) return 0;
  if (p->x < 0 || p->x >= cw || p->y < 0 || p->y >= ch) return 0;
  // Rule 3 is plain copy, so the pixel can be set directly; the other rules must mix with what is
  // there and go through a one-pixel pen line.
  if (rule == 3) gp_windowPixel(w, p->x, p->y, index);
  else gp_windowPixelRule(w, p->x, p->y, index, gp_penRop(rule));
  return 0;
}
