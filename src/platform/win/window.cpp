/*
 * Keeps the registered classes and the window tree, and carries out the calls that create, place,
 * show and destroy windows. The shared state behind st() is used under Lock, while window
 * procedures are called with the lock released, because they call back into these functions. A
 * handle therefore has to be looked up again with as_wnd after a message, since the handler may
 * have destroyed the window. Top-level windows are mirrored to the presenter; children exist only
 * in the tree here.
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

// ---- cursors

HCURSOR LoadCursorA(const void*, int id) {
  // The handle is the address of the table entry, so loading the same id twice gives equal handles
  // and SetCursor can compare them. An unknown id gives null.
  for (Cursor& c : g_std_cursors)
    if (c.id == id) return &c;
  return nullptr;
}
HCURSOR SetCursor(HCURSOR c) {
  HCURSOR old;
  {
    Lock l;
    old = st().cursor;
    st().cursor = c;
  }
  // The presenter is told only about a real change, because this runs again for each WM_SETCURSOR
  // that finds a class cursor. It gets null when cursor_shape yields no shape.
  if (c != old) {
    present::CursorShape shape;
    present::presenter()->setCursorShape(detail::cursor_shape(c, &shape) ? &shape : nullptr);
  }
  return old;
}
HCURSOR GetCursor() {
  Lock l;
  return st().cursor;
}

// ---- classes

BOOL RegisterClassA(const WNDCLASSA* wc) {
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Lock l;
  for (WndClass* c : st().classes)
    if (c->name == wc->lpszClassName) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  auto* c = new WndClass{*wc, wc->lpszClassName};
  // The copied structure still holds the caller's name pointer, which may not outlive the call.
  // Lookups use c->name, so the pointer is dropped.
  c->wc.lpszClassName = nullptr;
  st().classes.push_back(c);
  return 1;
}

// Refuses while a window still uses the class: windows keep a plain pointer to it and read its
// cursor, brush and extra-byte count later. Both an unknown name and a class in use answer 0.
BOOL UnregisterClassA(const char* name) {
  Lock l;
  auto& v = st().classes;
  for (auto it = v.begin(); it != v.end(); ++it)
    if ((*it)->name == (name ? name : "")) {
      for (Wnd* w : st().windows)
        if (w->cls == *it) return 0;
      delete *it;
      v.erase(it);
      return 1;
    }
  return 0;
}

// ---- windows

HWND CreateWindowExA(DWORD ex_style, const char* class_name, const char* text, DWORD style, int x, int y,
                     int width, int height, HWND parent) {
  Wnd* w = nullptr;
  {
    Lock l;
    connect_locked();
    WndClass* cls = nullptr;
    for (WndClass* c : st().classes)
      if (class_name && c->name == class_name) cls = c;
    if (!cls) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    Wnd* p = nullptr;
    // A bad parent handle fails the call even for a window without WS_CHILD, which would not keep
    // the parent anyway.
    if (parent) {
      p = as_wnd(parent);
      if (!p) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
      }
    }
    w = new Wnd;
    w->cls = cls;
    w->proc = cls->wc.lpfnWndProc;
    w->style = style;
    w->ex_style = ex_style;
    w->text = text ? text : "";
    w->parent = (style & WS_CHILD) ? p : nullptr;
    // A negative size becomes empty: x = 10 with width -5 gives left = right = 10.
    w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    w->normal = w->rect;
    w->thread = GetCurrentThreadId();
    resize_buffer(w);
    // Only a top-level window must have pixels of its own. The check comes before the window
    // enters any list, so deleting it is all the clean-up needed.
    if (!w->parent && !w->buffer.bits) {
      delete w;
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    st().windows.push_back(w);
    // The new window becomes the frontmost of its siblings. That is the end of a child list but
    // the start of the top-level list.
    if (w->parent) w->parent->children.push_back(w);
    else st().tops.insert(st().tops.begin(), w);
  }
  // The presenter hears of the window before WM_CREATE is sent, so a handler that sets the title
  // or shows the window refers to one already announced. The handler's answer is not used, so it
  // cannot veto the creation.
  if (!w->parent) present::presenter()->topLevelCreate(w, w->rect, w->text.c_str());
  SendMessageA(w, WM_CREATE, 0, 0);
  if (style & WS_VISIBLE) ShowWindow(w, SW_SHOW);
  return w;
}

// Sends WM_DESTROY to the parent first, then destroys the children, and frees the parent's own
// record last. Handlers can thus still reach their window while they run.
BOOL DestroyWindow(HWND h) {
  std::vector<Wnd*> kids;
  bool top = false;
  {
    Lock l;
    Wnd* w = as_wnd(h);
    if (!w) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
    w->visible = false;
    // A copy, because each child's destruction changes the parent's list. A child that a handler
    // has already destroyed just fails its lookup in the recursive call.
    kids = w->children;
    top = !w->parent;
  }
  SendMessageA(h, WM_DESTROY, 0, 0);
  for (Wnd* c : kids) DestroyWindow(c);
  if (top) present::presenter()->topLevelDestroy(h);
  Lock l;
  // The handlers above may have destroyed this window already; the second lookup prevents a double
  // delete, and the call still counts as a success.
  Wnd* w = as_wnd(h);
  if (!w) return 1;
  forget_window_locked(w);
  delete w;
  return 1;
}

BOOL IsWindow(HWND h) {
  Lock l;
  return as_wnd(h) != nullptr;
}

HWND GetParent(HWND h) {
  Lock l;
  Wnd* w = as_wnd(h);
  return w ? w->parent : nullptr;
}

BOOL IsChild(HWND parent, HWND h) {
  Lock l;
  Wnd* w = as_wnd(h);
  // The walk starts at the window's parent, so a window is not its own child, but grandchildren at
  // any depth count.
  for (Wnd* p = w ? w->parent : nullptr; p; p = p->parent)
    if (p == parent) return 1;
  return 0;
}

// Calls the procedure directly on the calling thread, and returns only when it has finished. Only
// the procedure pointer is fetched under the lock. A dead handle answers 0, the same as a
// procedure that returns 0.
LRESULT SendMessageA(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  WNDPROC proc;
  {
    Lock l;
    Wnd* w = as_wnd(h);
    if (!w) return 0;
    proc = w->proc;
  }
  return proc(h, msg, wp, lp);
}

LRESULT DefWindowProcA(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(h, &ps);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_CLOSE:
      DestroyWindow(h);
      return 0;
    case WM_SYSCOMMAND:
      // 0xF063 masks to 0xF060 and so still closes. Going through WM_CLOSE rather than
      // DestroyWindow lets the window's own procedure decline.
      if ((wp & 0xFFF0) == SC_CLOSE) SendMessageA(h, WM_CLOSE, 0, 0);
      return 0;
    case WM_SETCURSOR: {
      HCURSOR c = nullptr;
      {
        Lock l;
        Wnd* w = as_wnd(h);
        // The low word of lp is the hit-test code; outside the client area the cursor is left
        // alone and the answer is 0.
        if (w && LOWORD(uintptr_t(lp)) == HTCLIENT) c = w->cls->wc.hCursor;
      }
      if (c) {
        SetCursor(c);
        return 1;
      }
      return 0;
    }
    case WM_ERASEBKGND: {
      gdi::HBRUSH br = nullptr;
      {
        Lock l;
        Wnd* w = as_wnd(h);
        // Only the brush is fetched under the lock; the fill runs after its release. The answer 0
        // for a class without a brush says that nothing was erased, and wp carries the device
        // context to paint on.
        if (w) br = w->cls->wc.hbrBackground;
      }
      if (!br) return 0;
      RECT c;
      GetClientRect(h, &c);
      gdi::FillRect(reinterpret_cast<HDC>(wp), &c, br);
      return 1;
    }
    default:
      return 0;
  }
}

BOOL SetPropA(HWND h, const char* name, intptr_t value) {
  Lock l;
  Wnd* w = as_wnd(h);
  if (!w || !name) return 0;
  w->props[name] = value;
  return 1;
}

intptr_t GetPropA(HWND h, const char* name) {
  Lock l;
  Wnd* w = as_wnd(h);
  if (!w || !name) return 0;
  // A missing property and one stored as 0 give the same answer.
  auto it = w->props.find(name);
  return it == w->props.end() ? 0 : it->second;
}

intptr_t RemovePropA(HWND h, const char* name) {
  Lock l;
  Wnd* w = as_wnd(h);
  if (!w || !name) return 0;
  auto it = w->props.find(name);
  if (it == w->props.end()) return 0;
  intptr_t v = it->second;
  w->props.erase(it);
  return v;
}

intptr_t SetWindowLongPtrA(HWND h, int index, intptr_t value) {
  Lock l;
  Wnd* w = as_wnd(h);
  // Values are kept in a map under their exact index, so nothing is allocated for extra bytes and
  // neighbouring indexes do not overlap. The range test counts four bytes per value: cbWndExtra =
  // 8 admits indexes 0 to 4. An index never written reads as 0.
  if (!w || index < 0 || index + 4 > w->cls->wc.cbWndExtra) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  intptr_t old = w->longs[index];
  w->longs[index] = value;
  return old;
}

intptr_t GetWindowLongPtrA(HWND h, int index) {
  Lock l;
  Wnd* w = as_wnd(h);
  if (!w || index < 0 || index + 4 > w->cls->wc.cbWndExtra) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto it = w->longs.find(index);
  return it == w->longs.end() ? 0 : it->second;
}

BOOL GetClientRect(HWND h, RECT* out) {
  Lock l;
  Wnd* w = as_wnd(h);
  if (!w || !out) return 0;
  *out = RECT{0, 0, w->width(), w->height()};
  return 1;
}

BOOL GetWindowRect(HWND h, RECT* out) {
  Lock l;
  Wnd* w = as_wnd(h);
  if (!w || !out) return 0;
  POINT o = screen_origin(w);
  *out = RECT{o.x, o.y, o.x + w->width(), o.y + w->height()};
  return 1;
}

BOOL ScreenToClient(HWND h, POINT* p) {
  Lock l;
  Wnd* w = as_wnd(h);
  if (!w || !p) return 0;
  POINT o = screen_origin(w);
  p->x -= o.x;
  p->y -= o.y;
  return 1;
}

BOOL ClientToScreen(HWND h, POINT* p) {
  Lock l;
  Wnd* w = as_wnd(h);
  if (!w || !p) return 0;
  POINT o = screen_origin(w);
  p->x += o.x;
  p->y += o.y;
  return 1;
}

// A null handle stands for the screen, whose origin is (0, 0). Both handles are resolved before
// any point is touched, so a bad one leaves the points unchanged.
int MapWindowPoints(HWND from, HWND to, POINT* pts, UINT n) {
  Lock l;
  POINT a{0, 0}, b{0, 0};
  if (from) {
    Wnd* w = as_wnd(from);
    if (!w) return 0;
    a = screen_origin(w);
  }
  if (to) {
    Wnd* w = as_wnd(to);
    if (!w) return 0;
    b = screen_origin(w);
  }
  for (UINT i = 0; i < n; ++i) {
    pts[i].x += a.x - b.x;
    pts[i].y += a.y - b.y;
  }
  int dx = a.x - b.x, dy = a.y - b.y;
  // Packs the shift with y in the high word. From origin (100, 50) to (30, 60) the shift is (70,
  // -10), packed as 0xFFF60046. A 0 can mean equal origins as well as a bad handle.
  return int((uint32_t(uint16_t(dy)) << 16) | uint16_t(dx));
}

namespace {
// Places a window; sends the size message when the size changed and repaints unless told not to.
BOOL place(HWND h, int x, int y, int width, int height, bool move, bool size, bool redraw) {
  bool resized = false;
  int32_t nw = 0, nh = 0;
  {
    Lock l;
    Wnd* w = as_wnd(h);
    if (!w) return 0;
    RECT r = w->rect;
    // The move must come before the resize, which measures from the new left and top.
    // (10,10,110,60) moved to (50,20) is (50,20,150,70); resized to 200 by 100 it becomes
    // (50,20,250,120).
    if (move) {
      r.right = x + (r.right - r.left);
      r.bottom = y + (r.bottom - r.top);
      r.left = x;
      r.top = y;
    }
    if (size) {
      r.right = r.left + std::max(width, 0);
      r.bottom = r.top + std::max(height, 0);
    }
    resized = r.right - r.left != w->width() || r.bottom - r.top != w->height();
    w->rect = r;
    // The normal rectangle is what a restore returns to, so it follows only placements made while
    // the window is neither maximised nor minimised.
    if (!w->parent && !w->zoomed && !w->iconic) w->normal = r;
    if (resized) resize_buffer(w);
    nw = w->width();
    nh = w->height();
    if (redraw) {
      invalidate_locked(w, nullptr, true);
      // The parent is repainted too, since moving or shrinking a child uncovers part of it.
      if (w->parent) invalidate_locked(w->parent, nullptr, true);
    }
  }
  // Uses the sizes saved under the lock, because w must not be touched once the lock is released.
  // Each is cut to 16 bits by the packing.
  if (resized) SendMessageA(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(nw, nh));
  sync_top_level(h);
  return 1;
}
}  // namespace

BOOL MoveWindow(HWND h, int x, int y, int width, int height, BOOL repaint) {
  return place(h, x, y, width, height, true, true, repaint != 0);
}

BOOL SetWindowPos(HWND h, HWND after, int x, int y, int width, int height, UINT flags) {
  {
    Lock l;
    Wnd* w = as_wnd(h);
    if (!w) return 0;
    if (!(flags & SWP_NOZORDER)) {
      std::vector<Wnd*>& v = w->parent ? w->parent->children : st().tops;
      v.erase(std::find(v.begin(), v.end(), w));
      // Top-level windows are listed front first, children back first.
      bool to_front = after == HWND_TOP || after == HWND_NOTOPMOST;
      // Front means the start for a top-level window and the end for a child. A child sent to the
      // bottom compares false with false, and so goes to the start of its list.
      if (to_front == !w->parent) v.insert(v.begin(), w);
      else v.push_back(w);
    }
    // Visibility changes before place runs, so its repaint and the presenter update already see
    // the new state.
    if (flags & SWP_SHOWWINDOW) w->visible = true;
    if (flags & SWP_HIDEWINDOW) w->visible = false;
  }
  return place(h, x, y, width, height, !(flags & SWP_NOMOVE), !(flags & SWP_NOSIZE), !(flags & SWP_NOREDRAW));
}

BOOL ShowWindow(HWND h, int how) {
  bool was;
  bool size_msg = false, activate = false;
  WPARAM size_kind = SIZE_RESTORED;
  int32_t nw = 0, nh = 0;
  {
    Lock l;
    Wnd* w = as_wnd(h);
    if (!w) return 0;
    was = w->visible;
    RECT before = w->rect;
    bool was_iconic = w->iconic;
    switch (how) {
      case SW_HIDE:
        w->visible = false;
        break;
      case SW_SHOWMINIMIZED:
      case SW_MINIMIZE:
        w->visible = true;
        w->iconic = true;
        // Minimising keeps the rectangle, so no size change would be noticed; the message is
        // forced.
        size_kind = SIZE_MINIMIZED;
        size_msg = true;
        break;
      case SW_SHOWMAXIMIZED:
        w->visible = true;
        w->iconic = false;
        if (!w->parent) {
          // Saved only on entering the maximised state. A second maximise would otherwise store
          // the full-screen rectangle as the normal one.
          if (!w->zoomed) w->normal = w->rect;
          w->zoomed = true;
          present::Presenter* p = present::presenter();
          w->rect = RECT{0, 0, p->screenWidth(), p->screenHeight()};
        }
        size_kind = SIZE_MAXIMIZED;
        activate = true;
        break;
      case SW_SHOWNORMAL:
      case SW_RESTORE:
        w->visible = true;
        w->iconic = false;
        if (w->zoomed) w->rect = w->normal;
        w->zoomed = false;
        activate = true;
        break;
      default:
        w->visible = true;
        activate = !w->parent;
        break;
    }
    bool resized = before.right - before.left != w->width() || before.bottom - before.top != w->height();
    if (resized) resize_buffer(w);
    // Leaving the minimised state also reports the size, although the rectangle may be the same,
    // because the last WM_SIZE said minimised.
    size_msg = size_msg || resized || (was_iconic && !w->iconic);
    nw = w->width();
    nh = w->height();
    if (w->visible && !w->iconic) invalidate_locked(w, nullptr, true);
    if (!w->visible && w->parent) invalidate_locked(w->parent, nullptr, true);
    // Only a visible top-level window can become active, whatever the case above asked for.
    activate = activate && !w->parent && w->visible;
    if (activate) {
      st().active = w;
      // Focus stays where it is when it already lies inside this window; otherwise it moves to the
      // window itself.
      if (!st().focus || st().focus->top() != w) st().focus = w;
      auto& v = st().tops;
      v.erase(std::find(v.begin(), v.end(), w));
      v.insert(v.begin(), w);
    }
  }
  sync_top_level(h);
  if (size_msg) SendMessageA(h, WM_SIZE, size_kind, MAKELPARAM(nw, nh));
  if (activate) SendMessageA(h, WM_ACTIVATE, WA_ACTIVE, 0);
  // Answers whether the window was visible before the call, not whether the call succeeded.
  return was ? 1 : 0;
}

BOOL IsWindowVisible(HWND h) {
  Lock l;
  Wnd* w = as_wnd(h);
  return w && visible_chain(w) ? 1 : 0;
}

BOOL IsIconic(HWND h) {
  Lock l;
  Wnd* w = as_wnd(h);
  return w && w->iconic ? 1 : 0;
}

BOOL IsZoomed(HWND h) {
  Lock l;
  Wnd* w = as_wnd(h);
  return w && w->zoomed ? 1 : 0;
}

BOOL SetWindowTextA(HWND h, const char* text) {
  bool top;
  {
    Lock l;
    Wnd* w = as_wnd(h);
    if (!w) return 0;
    w->text = text ? text : "";
    top = !w->parent;
  }
  // Passes the caller's text rather than w->text, which may not be read once the lock is released.
  if (top) present::presenter()->topLevelTitle(h, text ? text : "");
  return 1;
}

BOOL SetWindowIconImage(HWND h, const char* name, int width, int height, const uint32_t* argb) {
  {
    Lock l;
    Wnd* w = as_wnd(h);
    if (!w || w->parent) return 0;
  }
  present::presenter()->topLevelIcon(h, name ? name : "", width, height, argb);
  return 1;
}

int GetWindowTextA(HWND h, char* out, int max) {
  Lock l;
  Wnd* w = as_wnd(h);
  if (!out || max <= 0) return 0;
  // The buffer becomes an empty string even for a bad handle. A longer title is cut: "Window" with
  // max 5 gives "Wind" and the answer 4.
  out[0] = 0;
  if (!w) return 0;
  size_t n = std::min(w->text.size(), size_t(max - 1));
  std::memcpy(out, w->text.data(), n);
  out[n] = 0;
  return int(n);
}

BOOL EnableWindow(HWND h, BOOL enable) {
  Lock l;
  Wnd* w = as_wnd(h);
  if (!w) return 0;
  // Reports the earlier state: disabling an enabled window answers 0, and enabling it again
  // answers 1.
  bool was_disabled = !w->enabled;
  w->enabled = enable != 0;
  return was_disabled ? 1 : 0;
}

BOOL GetWindowPlacement(HWND h, WINDOWPLACEMENT* out) {
  Lock l;
  Wnd* w = as_wnd(h);
  if (!w || !out) return 0;
  *out = WINDOWPLACEMENT{};
  out->length = sizeof(WINDOWPLACEMENT);
  // Minimised wins over maximised when both flags are set.
  out->showCmd = w->iconic ? SW_SHOWMINIMIZED : w->zoomed ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  out->ptMinPosition = POINT{-1, -1};
  out->ptMaxPosition = POINT{-1, -1};
  out->rcNormalPosition = w->parent ? w->rect : w->normal;
  return 1;
}

BOOL SetWindowPlacement(HWND h, const WINDOWPLACEMENT* p) {
  if (!p) return 0;
  {
    Lock l;
    Wnd* w = as_wnd(h);
    if (!w) return 0;
    // place leaves the normal rectangle alone while the window is maximised or minimised, so it is
    // stored here first. A later SW_SHOWNORMAL on a maximised window then restores to it.
    w->normal = p->rcNormalPosition;
  }
  const RECT& r = p->rcNormalPosition;
  if (p->showCmd == SW_SHOWMAXIMIZED) {
    ShowWindow(h, SW_SHOWMAXIMIZED);
    Lock l;
    // ShowWindow has just overwritten the normal rectangle with the current one if the window was
    // not yet maximised, so the requested one is stored again.
    if (Wnd* w = as_wnd(h)) w->normal = r;
    return 1;
  }
  place(h, r.left, r.top, r.right - r.left, r.bottom - r.top, true, true, true);
  ShowWindow(h, int(p->showCmd));
  return 1;
}

int GetSystemMetrics(int index) {
  present::Presenter* p = present::presenter();
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN:
      return p->screenWidth();
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN:
      return p->screenHeight();
    case SM_CXCURSOR:
    case SM_CYCURSOR:
      return kCursorSide;
    default:
      return 0;
  }
}

HWND SetFocus(HWND h) {
  Lock l;
  HWND old = st().focus;
  Wnd* w = as_wnd(h);
  // A bad handle leaves the focus unchanged, while a null handle clears it. Null is also the
  // answer when nothing had the focus.
  if (h && !w) return nullptr;
  st().focus = w;
  return old;
}

HWND GetForegroundWindow() {
  Lock l;
  return st().active;
}

HWND SetCapture(HWND h) {
  HWND old, top = nullptr;
  {
    Lock l;
    old = st().capture;
    Wnd* w = as_wnd(h);
    st().capture = w;
    // The presenter knows only top-level windows, so it captures for the outermost one, while the
    // state remembers the exact window.
    if (w) top = w->top();
  }
  present::presenter()->capturePointer(top);
  return old;
}

BOOL ReleaseCapture() {
  {
    Lock l;
    st().capture = nullptr;
  }
  present::presenter()->capturePointer(nullptr);
  return 1;
}

HWND GetCapture() {
  Lock l;
  return st().capture;
}

BOOL ClipCursor(const RECT* r) {
  {
    Lock l;
    st().clip_on = r != nullptr;
    if (r) st().clip = *r;
  }
  present::presenter()->confinePointer(r);
  return 1;
}

BOOL GetCursorPos(POINT* out) {
  Lock l;
  if (!out) return 0;
  *out = st().pointer;
  return 1;
}

BOOL SetCursorPos(int x, int y) {
  {
    Lock l;
    // Stored at once, so GetCursorPos answers the new place without waiting for the presenter to
    // report it.
    st().pointer = POINT{x, y};
  }
  present::presenter()->warpPointer(x, y);
  return 1;
}

int16_t GetKeyState(int vk) {
  Lock l;
  // Reads taken_keys, while GetAsyncKeyState reads keys; the two tables can differ. A pressed key
  // gives 0x8000, negative as int16_t, and the low bit is never set. The mask keeps any code
  // within 256 entries.
  return st().taken_keys[vk & 255] ? int16_t(0x8000) : int16_t(0);
}

int16_t GetAsyncKeyState(int vk) {
  Lock l;
  return st().keys[vk & 255] ? int16_t(0x8000) : int16_t(0);
}

DWORD GetTickCount() { return now_ms(); }

// ---- regions

// Read without the lock, as the client rectangle is: a window's region changes only on the
// thread that draws on it.
int Wnd::visibleOnSurface(gdi::RectList* out) {
  RECT c = clientOnSurface();
  if (!has_region) return gdi::rl_set_rect(out, c);
  // The region is held in window coordinates, so a copy is shifted to the surface and then clipped
  // to the client area. At offset (20, 30) the rectangle (0,0,50,50) becomes (20,30,70,80). A
  // nonzero answer is an error.
  POINT o = offset();
  if (int err = gdi::rl_copy(out, &region)) return err;
  gdi::rl_offset(out, o.x, o.y);
  return gdi::rl_intersect_rect(out, c);
}

int SetWindowRgn(HWND h, gdi::HRGN rgn, BOOL redraw) {
  {
    Lock l;
    Wnd* w = as_wnd(h);
    if (!w) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
    if (rgn) {
      gdi::RectList copy;
      // Copies before freeing the old region, so a failed copy leaves the window as it was and rgn
      // still belongs to the caller.
      if (gdi::rl_copy(&copy, &rgn->rl)) return 0;
      gdi::rl_free(&w->region);
      w->region = copy;
      w->has_region = true;
    } else {
      gdi::rl_free(&w->region);
      w->has_region = false;
    }
    if (redraw) {
      invalidate_locked(w, nullptr, true);
      if (w->parent) invalidate_locked(w->parent, nullptr, true);
    }
  }
  // Accepted: the region is the window's now.
  if (rgn) gdi::DeleteObject(rgn);
  return 1;
}

int GetWindowRgn(HWND h, gdi::HRGN out) {
  Lock l;
  Wnd* w = as_wnd(h);
  // A window without a region answers ERROR, which differs from one whose region is empty: that
  // gives NULLREGION.
  if (!w || !out || !w->has_region) return gdi::ERROR;
  if (gdi::rl_copy(&out->rl, &w->region)) return gdi::ERROR;
  return out->rl.n == 0 ? gdi::NULLREGION : out->rl.n == 1 ? gdi::SIMPLEREGION : gdi::COMPLEXREGION;
}

HWND WindowFromPoint(POINT p) {
  Lock l;
  return window_at(p.x, p.y);
}

int MessageBoxA(HWND, const char* text, const char* title, UINT flags) {
  return present::presenter()->messageBox(text ? text : "", title ? title : "", flags);
}

void ConnectInput() {
  Lock l;
  connect_locked();
}

void DisconnectInput() {
  Lock l;
  // The connected presenter may have been replaced since. It is called only if it is still the
  // current one; otherwise the pointer is just dropped.
  if (g_connected && g_connected == present::presenter()) g_connected->setInputSink(nullptr);
  g_connected = nullptr;
}

void ResetWindowLayer() {
  std::vector<Wnd*> tops;
  {
    Lock l;
    // A copy, because DestroyWindow changes the list and must run without the lock so that window
    // procedures can be called.
    tops = st().tops;
  }
  for (Wnd* w : tops) DestroyWindow(w);
  Lock l;
  State& s = st();
  // Windows still listed, such as those a handler created during the teardown, are freed without
  // messages. The loop runs over a copy because the list shrinks as they are forgotten.
  for (Wnd* w : std::vector<Wnd*>(s.windows)) {
    forget_window_locked(w);
    delete w;
  }
  // Classes go after the windows, which point to them.
  for (WndClass* c : s.classes) delete c;
  s.classes.clear();
  s.timers.clear();
  s.queues.clear();
  s.focus = s.active = s.capture = nullptr;
  s.cursor = nullptr;
  s.clip_on = false;
  std::fill(std::begin(s.keys), std::end(s.keys), uint8_t(0));
  std::fill(std::begin(s.taken_keys), std::end(s.taken_keys), uint8_t(0));
  g_connected = nullptr;
  connect_locked();
}

}  // namespace win
