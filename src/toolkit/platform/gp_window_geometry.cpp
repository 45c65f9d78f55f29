// Moving, sizing, stacking and naming windows through the window layer.
#include "toolkit/platform/gp_capture.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/platform/gp_host.h"

using namespace gdi;

namespace {
// Child windows are placed without a repaint and without a change in stacking; the top-level paths
// below use moveWindow with repainting on.
constexpr unsigned kChildFlags = GP_SWP_NOOWNERZORDER | GP_SWP_NOREDRAW | GP_SWP_NOZORDER;
}

int gp_moveWindowTo(HWND w, int x, int y) {
  if (!w) return 0;
  GpWindowHost* h = gp_windowHost();
  RECT r{0, 0, 0, 0};
  h->outerRect(w, &r);
  // Both placing calls set position and size together, so the present size is worked out here and
  // passed back unchanged.
  int width = r.right - r.left, height = r.bottom - r.top;
  if (h->isChild(w)) {
    // For a child, x and y are the new position itself: with x 5 a child goes to 5, while a
    // top-level window whose left edge is at 100 goes to 105.
    h->setWindowPos(w, GP_Z_KEEP, x, y, width, height, kChildFlags);
  } else {
    // A top-level window moves by the given amounts from where it is.
    h->moveWindow(w, r.left + x, r.top + y, width, height, true);
  }
  return 1;
}

int gp_resizeWindow(HWND w, int width, int height) {
  if (!w) return 0;
  GpWindowHost* h = gp_windowHost();
  if (h->isChild(w)) {
    POINT o{0, 0};
    // The position has to be passed along with the new size, so the child's present origin is read
    // first; otherwise it would jump to 0, 0.
    h->clientOriginInParent(w, &o);
    h->setWindowPos(w, GP_Z_KEEP, o.x, o.y, width, height, kChildFlags);
  } else {
    RECT r{0, 0, 0, 0};
    h->outerRect(w, &r);
    h->moveWindow(w, r.left, r.top, width, height, true);
  }
  return 1;
}

int gp_placeWindow(HWND w, int x, int y, int width, int height) {
  if (!w) return 0;
  GpWindowHost* h = gp_windowHost();
  if (h->isChild(w)) h->setWindowPos(w, GP_Z_KEEP, x, y, width, height, kChildFlags);
  else h->moveWindow(w, x, y, width, height, true);
  return 1;
}

int gp_windowRect(HWND w, GpRect* out) {
  if (!w) return 0;
  RECT r;
  // The result 1 tells only that a window was given: when outerRect reports failure, out keeps its
  // old contents.
  if (gp_windowHost()->outerRect(w, &r) && out)
    *out = GpRect{int16_t(r.left), int16_t(r.top), int16_t(r.right - r.left), int16_t(r.bottom - r.top)};
  return 1;
}

int gp_windowBounds(HWND w, PT* origin, PT* extent) {
  // While capturing, the bounds come from the capture context and w is not looked at, so even a
  // null window gives 1. Without a context both results are 0.
  if (gp_isCapturing()) {
    HDC dc = gp_captureDC();
    POINT o{0, 0};
    SIZE e{0, 0};
    if (dc) {
      GetWindowOrgEx(dc, &o);
      GetWindowExtEx(dc, &e);
    }
    *origin = pt_make(o.x, o.y);
    *extent = pt_make(e.cx, e.cy);
    return 1;
  }
  if (!w) return 0;
  GpWindowHost* h = gp_windowHost();
  SIZE s{0, 0};
  h->clientSize(w, &s);
  *origin = h->windowOrigin(w);
  *extent = pt_make(s.cx, s.cy);
  return 1;
}

int gp_setWindowText(HWND w, const char* text) {
  if (!w) return 0;
  gp_windowHost()->setWindowText(w, text);
  return 1;
}

int gp_raiseWindowTop(HWND w) {
  if (!w) return 0;
  // The four zeros are ignored because of the no-move and no-size flags; only the stacking
  // changes.
  gp_windowHost()->setWindowPos(w, GP_Z_TOP, 0, 0, 0, 0, GP_SWP_NOMOVE | GP_SWP_NOSIZE);
  return 1;
}

int gp_lowerWindowBottom(HWND w) {
  if (!w) return 0;
  gp_windowHost()->setWindowPos(w, GP_Z_BOTTOM, 0, 0, 0, 0, GP_SWP_NOMOVE | GP_SWP_NOSIZE);
  return 1;
}

int gp_showWindow(HWND w, int flag) {
  if (!w) return 0;
  // A flag of 0 minimizes the window; it does not hide it.
  gp_windowHost()->showWindow(w, flag ? GP_SHOW_NORMAL : GP_SHOW_MINIMIZED);
  return 1;
}

void gp_deleteObject(HGDIOBJ obj) {
  if (obj) DeleteObject(obj);
}
