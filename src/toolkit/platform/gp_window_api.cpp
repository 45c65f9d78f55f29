// The window API front: geometry, naming and the window's long values.
#include "toolkit/platform/gp_api.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/platform/gp_host.h"
#include "toolkit/platform/gp_palette.h"
#include "toolkit/platform/gp_window.h"

namespace {
// Gives null for a null record and for a record whose window has been destroyed, so the functions
// below turn into no-ops in both cases. The record itself must still be allocated.
win::HWND live_window(const windowId* rec) { return rec && win::IsWindow(rec->handle) ? rec->handle : nullptr; }
}  // namespace

// The result is 0 whether or not the value was set, as in the other setters here.
int gp_setWindowLong(windowId* rec, int index, intptr_t value) {
  if (win::HWND w = live_window(rec)) win::SetWindowLongPtrA(w, index, value);
  return 0;
}

int gp_moveWindow(windowId* rec, const GpPoint* origin) {
  win::HWND w = live_window(rec);
  if (!w || !origin) return 0;
  if (win::GetParent(w)) {
    gp_moveWindowTo(w, origin->x, origin->y);
    return 0;
  }
  // A top-level window goes to the origin on the screen: the move primitive adds to where the
  // window is, so it is handed the distance.
  gdi::RECT r;
  // A window already at the requested place is not moved.
  if (!win::GetWindowRect(w, &r) || (r.left == origin->x && r.top == origin->y)) return 0;
  // With the window's left edge at 100 and a request for 130, the distance passed is 30.
  gp_moveWindowTo(w, origin->x - r.left, origin->y - r.top);
  return 0;
}

int gp_sizeWindow(windowId* rec, const GpPoint* extent) {
  if (win::HWND w = live_window(rec); w && extent) gp_resizeWindow(w, extent->x, extent->y);
  return 0;
}

int gp_setWindowPosition(windowId* rec, int x, int y, int width, int height) {
  if (win::HWND w = live_window(rec)) gp_placeWindow(w, x, y, width, height);
  return 0;
}

int gp_raiseWindow(windowId* rec) {
  if (win::HWND w = live_window(rec)) gp_raiseWindowTop(w);
  return 0;
}

int gp_lowerWindow(windowId* rec) {
  if (win::HWND w = live_window(rec)) gp_lowerWindowBottom(w);
  return 0;
}

int gp_setTitle(windowId* rec, const char* text) {
  if (win::HWND w = live_window(rec)) gp_setWindowText(w, text);
  return 0;
}

int gp_title(windowId* rec, char* out, int max) {
  if (!out || max <= 0) return 0;
  // Emptied first, so the caller has a valid string even when the window is gone.
  out[0] = 0;
  win::HWND w = live_window(rec);
  return w ? gp_windowHost()->windowText(w, out, max) : 0;
}

int gp_setIcon(windowId* rec, const char* name, int width, int height, const uint32_t* argb) {
  if (win::HWND w = live_window(rec)) gp_windowHost()->setWindowIcon(w, name, width, height, argb);
  return 0;
}

// Either output may be null. When the window is gone, both are left untouched, though the result
// is still 0.
int gp_windowSize(windowId* rec, GpRect* out, int* out_colors) {
  win::HWND w = live_window(rec);
  if (!w) return 0;
  gdi::RECT c{0, 0, 0, 0};
  win::GetClientRect(w, &c);
  if (out) *out = GpRect{0, 0, int16_t(c.right), int16_t(c.bottom)};
  if (out_colors) *out_colors = gp_numColors();
  return 0;
}

// All three pointers are required; if one is null, nothing is written.
int gp_displayBounds(windowId* rec, PT* out_origin, PT* out_extent) {
  if (!rec || !out_origin || !out_extent) return 0;
  gp_windowBounds(rec->handle, out_origin, out_extent);
  return 0;
}

PT gp_defaultOrigin() { return pt_make(0, 0); }

// The primary screen's size packed into one value: 1920 by 1080 becomes 0x07800438.
PT gp_defaultExtent() {
  return pt_make(win::GetSystemMetrics(win::SM_CXSCREEN), win::GetSystemMetrics(win::SM_CYSCREEN));
}

// Interactive moving and sizing are rubber-band boxes of the toolkit.
int gp_moveFromUser(windowId*) { return 0; }
int gp_sizeFromUser(windowId*) { return 0; }
