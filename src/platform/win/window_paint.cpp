/*
 * Keeps one pending update rectangle per window and turns it into painting and screen output.
 * InvalidateRect grows the rectangle, BeginPaint takes it, clears it and clips drawing to it, and
 * EndPaint hands the same area to the presenter. Window state is read under the lock, which is
 * released before a message is sent or pixels are presented.
 */
#include "platform/win/window.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/win/queue_internal.h"
#include "platform/win/window_state.h"

namespace win {

using namespace internal;
using gdi::Surface;

// ---- painting

BOOL InvalidateRect(HWND h, const RECT* r, BOOL erase) {
  Lock l;
  Wnd* w = as_wnd(h);
  if (!w) return 0;
  invalidate_locked(w, r, erase != 0);
  return 1;
}

BOOL ValidateRect(HWND h, const RECT* r) {
  Lock l;
  Wnd* w = as_wnd(h);
  if (!w) return 0;
  // A bounding rectangle is kept, so a partial validation leaves it whole unless it covers it.
  if (!r || (r->left <= w->update.left && r->top <= w->update.top && r->right >= w->update.right &&
             r->bottom >= w->update.bottom)) {
    w->has_update = false;
    w->erase = false;
    w->update = RECT{0, 0, 0, 0};
  }
  return 1;
}

BOOL GetUpdateRect(HWND h, RECT* out, BOOL) {
  Lock l;
  Wnd* w = as_wnd(h);
  if (!w) return 0;
  if (out) *out = w->has_update ? w->update : RECT{0, 0, 0, 0};
  return w->has_update ? 1 : 0;
}

BOOL UpdateWindow(HWND h) {
  bool due;
  {
    Lock l;
    Wnd* w = as_wnd(h);
    if (!w) return 0;
    // A hidden or minimised window, or one with such an ancestor, keeps its update rectangle but
    // gets no WM_PAINT.
    due = w->has_update && visible_chain(w);
  }
  if (due) SendMessageA(h, WM_PAINT, 0, 0);
  return 1;
}

HDC BeginPaint(HWND h, PAINTSTRUCT* ps) {
  bool erase;
  RECT r;
  {
    Lock l;
    Wnd* w = as_wnd(h);
    if (!w || !ps) return nullptr;
    r = w->has_update ? w->update : RECT{0, 0, 0, 0};
    erase = w->erase;
    // Cleared before the erase message and the caller's drawing, so an area invalidated meanwhile
    // counts as a new update and is not lost.
    w->has_update = false;
    w->erase = false;
    w->update = RECT{0, 0, 0, 0};
  }
  HDC dc = gdi::GetDC(h);
  if (dc) gdi::IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
  ps->hdc = dc;
  ps->rcPaint = r;
  ps->fErase = 0;
  // A procedure that answers 0 to WM_ERASEBKGND leaves fErase at 1: the background is still the
  // painter's to fill.
  if (dc && erase) ps->fErase = SendMessageA(h, WM_ERASEBKGND, WPARAM(dc), 0) ? 0 : 1;
  return dc;
}

BOOL EndPaint(HWND h, const PAINTSTRUCT* ps) {
  if (!ps) return 0;
  if (ps->hdc) gdi::ReleaseDC(h, ps->hdc);
  PresentWindow(h, &ps->rcPaint);
  return 1;
}

void PresentWindow(HWND h, const RECT* client_rect) {
  Surface* buf;
  RECT dirty;
  POINT at;
  HWND top;
  {
    Lock l;
    Wnd* w = as_wnd(h);
    if (!w || !visible_chain(w)) return;
    Wnd* t = w->top();
    POINT o = w->offset();
    RECT c = w->clientOnSurface();
    if (client_rect) {
      // Client to buffer coordinates: with an offset of 10, 30 the rectangle 0, 0, 50, 20 becomes
      // 10, 30, 60, 50 before clipping.
      dirty = r_intersect(RECT{client_rect->left + o.x, client_rect->top + o.y, client_rect->right + o.x,
                               client_rect->bottom + o.y},
                          c);
    } else {
      // Only what was drawn since the last such call: nothing when the picture is unchanged.
      std::lock_guard<std::mutex> dl(g_drawn_mu);
      dirty = t->has_drawn ? r_intersect(t->drawn, c) : RECT{0, 0, 0, 0};
      if (w == t) t->has_drawn = false;  // a child's call leaves the rest of the picture due
    }
    buf = &t->buffer;
    at = POINT{t->rect.left, t->rect.top};
    top = t;
  }
  if (!r_empty(dirty)) present::presenter()->presentTopLevel(top, *buf, at.x, at.y, dirty);
}

}  // namespace win
