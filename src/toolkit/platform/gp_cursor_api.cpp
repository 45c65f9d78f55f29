// The window API front: the window's cursor, the counted pointer switch-off and the display lock.
#include "platform/win/cursor.h"
#include "toolkit/platform/gp_api.h"
#include "toolkit/platform/gp_window.h"

namespace {
int g_display_locks = 0;

// The record's cursor becomes the window's, and is shown at once when the pointer is over the
// window or one of its children.
void make_window_cursor(windowId* rec) {
  win::HWND w = rec->handle;
  win::SetPropA(w, "cursor", reinterpret_cast<intptr_t>(rec->cursor));
  win::POINT p{0, 0};
  win::GetCursorPos(&p);
  win::HWND at = win::WindowFromPoint(p);
  if (at && (at == w || win::IsChild(w, at))) win::SetCursor(rec->cursor);
}

// The system counter is shared with whatever else shows and hides the pointer, so each call
// repeats until the pointer really is hidden or shown.
void hide_pointer() {
  while (win::ShowCursor(0) >= 0) {
  }
}
void show_pointer() {
  while (win::ShowCursor(1) < 0) {
  }
}
}  // namespace

int gp_setWindowCursor(windowId* rec, const gpCursor* cursor) {
  if (!rec || !win::IsWindow(rec->handle)) return 0;
  rec->cursor = cursor ? cursor->cursor : nullptr;
  make_window_cursor(rec);
  return 0;
}

int gp_cursorOff(windowId* rec) {
  if (!rec) return 0;
  if (rec->cursor_off == 0) hide_pointer();
  ++rec->cursor_off;
  return 0;
}

int gp_cursorOn(windowId* rec) {
  if (!rec) return 0;
  if (--rec->cursor_off <= 0) {
    if (win::IsWindow(rec->handle)) make_window_cursor(rec);
    show_pointer();
    rec->cursor_off = 0;
  }
  return 0;
}

int gp_lockDisplay(windowId* rec) {
  if (!rec) return 0;
  return ++g_display_locks;
}

int gp_unlockDisplay(windowId* rec) {
  if (!rec) return 0;
  if (g_display_locks == 0) return -1;
  return --g_display_locks > 0 ? -1 : 0;
}
