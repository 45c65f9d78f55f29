#include "platform/win/window.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/present/presenter.h"
#include "platform/win/cursor.h"
#include "platform/win/queue_internal.h"
#include "platform/win/sync.h"

namespace win {

namespace {

using gdi::Surface;

// Guards what each top-level window's buffer had drawn into it since it was last presented:
// drawing marks it without the kernel lock, from whichever thread draws.
std::mutex g_drawn_mu;

struct WndClass {
  WNDCLASSA wc;
  std::string name;
};

class Wnd final : public gdi::Window {
 public:
  WndClass* cls = nullptr;
  WNDPROC proc = nullptr;
  DWORD style = 0, ex_style = 0;
  std::string text;
  Wnd* parent = nullptr;
  std::vector<Wnd*> children;
  RECT rect{0, 0, 0, 0};  // top-level: screen; child: parent's client area
  bool visible = false, iconic = false, zoomed = false, enabled = true;
  RECT normal{0, 0, 0, 0};  // the restored rectangle of a top-level window
  DWORD thread = 0;
  Surface buffer;  // top-level windows only
  bool has_update = false, erase = false;
  RECT update{0, 0, 0, 0};
  std::map<std::string, intptr_t> props;
  std::map<int, intptr_t> longs;
  // The window's region in client coordinates: where it is drawn and where it takes the pointer.
  bool has_region = false;
  gdi::RectList region;
  // A placement made by the display's window manager, applied by the window's own thread.
  bool place_pending = false;
  RECT placed_to{0, 0, 0, 0};
  // Top-level windows: the part of the buffer changed since it was last presented as a whole.
  bool has_drawn = false;
  RECT drawn{0, 0, 0, 0};

  ~Wnd() override {
    gdi::surface_free(&buffer);
    gdi::rl_free(&region);
  }
  bool regionHas(int cx, int cy) const { return !has_region || gdi::rl_contains(&region, cx, cy); }
  Wnd* top() {
    Wnd* w = this;
    while (w->parent) w = w->parent;
    return w;
  }
  int32_t width() const { return rect.right - rect.left; }
  int32_t height() const { return rect.bottom - rect.top; }
  // The client area's place in the top-level buffer, before clipping.
  POINT offset() const {
    POINT p{0, 0};
    for (const Wnd* w = this; w->parent; w = w->parent) {
      p.x += w->rect.left;
      p.y += w->rect.top;
    }
    return p;
  }
  Surface* windowSurface() override { return &top()->buffer; }
  RECT clientOnSurface() override {
    POINT o = offset();
    RECT r{o.x, o.y, o.x + width(), o.y + height()};
    // Clipped by every ancestor's client area.
    for (Wnd* a = parent; a; a = a->parent) {
      POINT ao = a->offset();
      r.left = std::max(r.left, ao.x);
      r.top = std::max(r.top, ao.y);
      r.right = std::min(r.right, ao.x + a->width());
      r.bottom = std::min(r.bottom, ao.y + a->height());
    }
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
  }
  int visibleOnSurface(gdi::RectList* out) override;
  void drawnOnSurface(const RECT& r) override;
};

struct Timer {
  Wnd* w;
  uintptr_t id;
  UINT ms;
  uint32_t due;
  DWORD thread;
};

struct Queue {
  std::vector<MSG> msgs;
  bool wake = false;
  bool quit = false;
  int quit_code = 0;
};

// All window-layer state, guarded by the kernel lock. Kept for the life of the process.
struct State {
  std::vector<WndClass*> classes;
  std::vector<Wnd*> windows;  // live windows
  std::vector<Wnd*> tops;     // top-level windows, front first
  std::vector<Timer> timers;
  std::map<DWORD, Queue> queues;
  Wnd* focus = nullptr;
  Wnd* active = nullptr;
  Wnd* capture = nullptr;
  HCURSOR cursor = nullptr;
  bool clip_on = false;
  RECT clip{0, 0, 0, 0};
  POINT pointer{0, 0};
  uint8_t keys[256] = {};
  // The keys and buttons as of the input messages taken from the queues so far: what a thread
  // translating a message must see, however far the device itself has moved on.
  uint8_t taken_keys[256] = {};
};
State& st() {
  static State* s = new State;
  return *s;
}

struct Lock {
  Lock() { detail::kernel_lock(); }
  ~Lock() { detail::kernel_unlock(); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
};

Cursor g_std_cursors[4] = {{IDC_ARROW}, {IDC_IBEAM}, {IDC_WAIT}, {IDC_CROSS}};

// A handle may name a window that is gone: it is compared, never followed, until found live.
Wnd* as_wnd(HWND h) {
  if (!h) return nullptr;
  for (Wnd* w : st().windows)
    if (static_cast<gdi::Window*>(w) == h) return w;
  return nullptr;
}

uint32_t now_ms() { return present::presenter()->tickCount(); }

bool r_empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
RECT r_union(const RECT& a, const RECT& b) {
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}
void Wnd::drawnOnSurface(const RECT& r) {
  if (r_empty(r)) return;
  Wnd* t = top();
  std::lock_guard<std::mutex> l(g_drawn_mu);
  t->drawn = t->has_drawn ? r_union(t->drawn, r) : r;
  t->has_drawn = true;
}

RECT r_intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r_empty(r)) r = RECT{0, 0, 0, 0};
  return r;
}

Queue& queue_of(DWORD t) { return st().queues[t]; }

void post_locked(DWORD thread, const MSG& m, bool front) {
  Queue& q = queue_of(thread);
  if (front) q.msgs.insert(q.msgs.begin(), m);
  else q.msgs.push_back(m);
  q.wake = true;
  detail::kernel_notify();
}

// Under the lock: the update region grows by r (client coordinates) and the owner wakes.
void invalidate_locked(Wnd* w, const RECT* r, bool erase) {
  RECT c{0, 0, w->width(), w->height()};
  RECT add = r ? r_intersect(*r, c) : c;
  if (r_empty(add)) return;
  w->update = w->has_update ? r_union(w->update, add) : add;
  w->has_update = true;
  w->erase = w->erase || erase;
  Queue& q = queue_of(w->thread);
  q.wake = true;
  detail::kernel_notify();
}

bool visible_chain(const Wnd* w) {
  for (; w; w = w->parent)
    if (!w->visible || w->iconic) return false;
  return true;
}

// The deepest visible window under a screen point.
Wnd* window_at(int x, int y) {
  for (Wnd* t : st().tops) {
    if (!t->visible || t->iconic) continue;
    if (x < t->rect.left || y < t->rect.top || x >= t->rect.right || y >= t->rect.bottom) continue;
    Wnd* w = t;
    int cx = x - t->rect.left, cy = y - t->rect.top;
    if (!t->regionHas(cx, cy)) continue;
    for (bool found = true; found;) {
      found = false;
      // Later children lie above earlier ones.
      for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
        Wnd* c = *it;
        if (!c->visible) continue;
        if (cx >= c->rect.left && cy >= c->rect.top && cx < c->rect.right && cy < c->rect.bottom &&
            c->regionHas(cx - c->rect.left, cy - c->rect.top)) {
          cx -= c->rect.left;
          cy -= c->rect.top;
          w = c;
          found = true;
          break;
        }
      }
    }
    return w;
  }
  return nullptr;
}

POINT screen_origin(const Wnd* w) {
  POINT p{0, 0};
  for (; w; w = w->parent) {
    p.x += w->rect.left;
    p.y += w->rect.top;
  }
  return p;
}

WPARAM mouse_bits() {
  const uint8_t* k = st().keys;
  WPARAM b = 0;
  if (k[VK_LBUTTON]) b |= MK_LBUTTON;
  if (k[VK_RBUTTON]) b |= MK_RBUTTON;
  if (k[VK_MBUTTON]) b |= MK_MBUTTON;
  if (k[VK_SHIFT]) b |= MK_SHIFT;
  if (k[VK_CONTROL]) b |= MK_CONTROL;
  return b;
}

void set_key(int vk, bool down, uint8_t* k = st().keys) {
  k[vk & 255] = down;
  // The generic shift and control keys follow their left and right ones.
  if (vk == VK_LSHIFT || vk == VK_RSHIFT) k[VK_SHIFT] = k[VK_LSHIFT] || k[VK_RSHIFT];
  if (vk == VK_LCONTROL || vk == VK_RCONTROL) k[VK_CONTROL] = k[VK_LCONTROL] || k[VK_RCONTROL];
  if (vk == VK_SHIFT) k[VK_LSHIFT] = down;
  if (vk == VK_CONTROL) k[VK_LCONTROL] = down;
}

// Generic key numbers for the messages: the left and right keys report as the generic one.
int message_vk(int vk) {
  if (vk == VK_LSHIFT || vk == VK_RSHIFT) return VK_SHIFT;
  if (vk == VK_LCONTROL || vk == VK_RCONTROL) return VK_CONTROL;
  return vk;
}

void resize_buffer(Wnd* w);

// The display's window manager closed, moved or sized a top-level window. The window's own
// thread learns of it through its queue: the system close command, or a size message.
void display_window_event_locked(const present::InputEvent& e) {
  Wnd* w = nullptr;
  for (Wnd* x : st().windows)
    if (!x->parent && static_cast<const void*>(static_cast<HWND>(x)) == e.window) w = x;
  if (!w) return;
  if (e.kind == present::InputKind::Placed) {
    // The buffer may be in use by the owner's painting: the owner resizes it when it next looks
    // at its queue.
    w->placed_to = RECT{e.x, e.y, e.x + std::max(e.width, 1), e.y + std::max(e.height, 1)};
    w->place_pending = true;
    queue_of(w->thread).wake = true;
    detail::kernel_notify();
    return;
  }
  post_locked(w->thread, MSG{w, WM_SYSCOMMAND, SC_CLOSE, 0, now_ms(), st().pointer}, false);
}

// Under the lock, on the calling thread: placements of its windows made by the display.
void apply_display_placements_locked(DWORD thread) {
  for (Wnd* w : st().windows) {
    if (w->thread != thread || !w->place_pending) continue;
    w->place_pending = false;
    RECT r = w->placed_to;
    bool resized = r.right - r.left != w->width() || r.bottom - r.top != w->height();
    w->rect = r;
    if (!w->zoomed && !w->iconic) w->normal = r;
    if (!resized) continue;
    resize_buffer(w);
    invalidate_locked(w, nullptr, true);
    post_locked(thread, MSG{w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->width(), w->height()), now_ms(), st().pointer},
                false);
  }
}

class InputRouter final : public present::InputSink {
 public:
  void input(const present::InputEvent& e) override {
    Lock l;
    State& s = st();
    MSG m{};
    m.time = now_ms();
    m.pt = POINT{e.x, e.y};
    Wnd* target = nullptr;
    switch (e.kind) {
      case present::InputKind::MouseMove:
      case present::InputKind::Button: {
        s.pointer = m.pt;
        if (e.kind == present::InputKind::Button) {
          int vk = e.button == present::kButtonLeft ? VK_LBUTTON : e.button == present::kButtonRight ? VK_RBUTTON : VK_MBUTTON;
          set_key(vk, e.down);
          static const UINT kMsg[3][2] = {{WM_LBUTTONUP, WM_LBUTTONDOWN},
                                          {WM_RBUTTONUP, WM_RBUTTONDOWN},
                                          {WM_MBUTTONUP, WM_MBUTTONDOWN}};
          m.message = kMsg[(e.button >= 1 && e.button <= 3 ? e.button : 1) - 1][e.down ? 1 : 0];
        } else {
          m.message = WM_MOUSEMOVE;
        }
        target = s.capture ? s.capture : window_at(e.x, e.y);
        if (!target) return;
        if (e.kind == present::InputKind::Button && e.down && !s.capture) {
          Wnd* t = target->top();
          s.active = t;
          auto& v = s.tops;
          v.erase(std::find(v.begin(), v.end(), t));
          v.insert(v.begin(), t);
        }
        POINT o = screen_origin(target);
        m.lParam = MAKELPARAM(e.x - o.x, e.y - o.y);
        m.wParam = mouse_bits();
        break;
      }
      case present::InputKind::Wheel:
        target = s.focus ? s.focus : s.active;
        if (!target) return;
        m.message = WM_MOUSEWHEEL;
        m.wParam = (WPARAM(uint16_t(int16_t(e.wheel))) << 16) | mouse_bits();
        m.lParam = MAKELPARAM(e.x, e.y);
        m.pt = s.pointer;
        break;
      case present::InputKind::Close:
      case present::InputKind::Placed:
        display_window_event_locked(e);
        return;
      case present::InputKind::Key:
        set_key(e.vk, e.down);
        target = s.focus ? s.focus : s.active;
        if (!target) return;
        m.message = e.down ? WM_KEYDOWN : WM_KEYUP;
        m.wParam = WPARAM(message_vk(e.vk));
        m.lParam = e.down ? 1 : LPARAM(int32_t(0xC0000001u));
        // The extended-key bit tells the right-hand shift and control keys from the left ones.
        if (e.vk == VK_RSHIFT || e.vk == VK_RCONTROL) m.lParam |= LPARAM(1) << 24;
        m.pt = s.pointer;
        break;
    }
    m.hwnd = target;
    post_locked(target->thread, m, false);
  }

  void timeAdvanced() override {
    Lock l;
    uint32_t t = now_ms();
    for (const Timer& tm : st().timers)
      if (int32_t(t - tm.due) >= 0) queue_of(tm.thread).wake = true;
    detail::kernel_notify();
  }
};

InputRouter g_router;
present::Presenter* g_connected = nullptr;

// Input comes from whichever presenter is in use when windows are made.
void connect_locked() {
  present::Presenter* p = present::presenter();
  if (g_connected == p) return;
  g_connected = p;
  p->setInputSink(&g_router);
}

void resize_buffer(Wnd* w) {
  if (w->parent) return;
  Surface old = w->buffer;
  w->buffer = Surface{};
  int32_t wd = std::max(w->width(), 1), ht = std::max(w->height(), 1);
  if (gdi::surface_init(&w->buffer, wd, ht, 32) != 0) {
    w->buffer = old;
    return;
  }
  // White until painted, as a fresh screen area would be.
  for (int32_t y = 0; y < ht; ++y) std::fill_n(gdi::surface_row32(&w->buffer, y), wd, 0x00FFFFFFu);
  if (old.bits) {
    int32_t cw = std::min(old.width, wd), ch = std::min(old.height, ht);
    for (int32_t y = 0; y < ch; ++y)
      std::memcpy(gdi::surface_row32(&w->buffer, y), gdi::surface_row32(&old, y), size_t(cw) * 4);
    gdi::surface_free(&old);
  }
  w->drawnOnSurface(RECT{0, 0, wd, ht});
}

// Tells the presenter where a top-level window lies and whether it shows (outside the lock).
void sync_top_level(HWND h) {
  RECT r;
  bool shown;
  {
    Lock l;
    Wnd* w = as_wnd(h);
    if (!w || w->parent) return;
    r = w->rect;
    shown = w->visible && !w->iconic;
  }
  present::Presenter* p = present::presenter();
  p->topLevelPlace(h, r);
  p->topLevelShow(h, shown);
}

void forget_window_locked(Wnd* w) {
  State& s = st();
  auto drop = [w](std::vector<Wnd*>& v) { v.erase(std::remove(v.begin(), v.end(), w), v.end()); };
  drop(s.windows);
  drop(s.tops);
  if (w->parent) drop(w->parent->children);
  s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(), [w](const Timer& t) { return t.w == w; }),
                 s.timers.end());
  if (s.focus == w) s.focus = nullptr;
  if (s.active == w) s.active = nullptr;
  if (s.capture == w) s.capture = nullptr;
  // Messages still queued for it are dropped.
  for (auto& [id, q] : s.queues)
    q.msgs.erase(std::remove_if(q.msgs.begin(), q.msgs.end(), [w](const MSG& m) { return m.hwnd == w; }),
                 q.msgs.end());
}

}  // namespace

// ---- internal hooks for the queue and wait code

namespace detail {

bool queue_take_wake(DWORD thread, DWORD wake_mask) {
  auto it = st().queues.find(thread);
  if (it == st().queues.end() || !wake_mask) return false;
  if (!it->second.wake) return false;
  it->second.wake = false;
  return true;
}

void queue_wake(DWORD thread) {
  queue_of(thread).wake = true;
  kernel_notify();
}

void queue_drop(DWORD thread) { st().queues.erase(thread); }

void queue_post(DWORD thread, const MSG& m, bool front) { post_locked(thread, m, front); }

bool window_paint_due(DWORD thread, HWND filter, MSG* out) {
  for (Wnd* w : st().windows) {
    if (w->thread != thread || !w->has_update || (filter && filter != w)) continue;
    if (!visible_chain(w)) continue;
    *out = MSG{w, WM_PAINT, 0, 0, now_ms(), st().pointer};
    return true;
  }
  return false;
}

bool window_timer_due(DWORD thread, HWND filter, bool remove, MSG* out) {
  uint32_t t = now_ms();
  for (Timer& tm : st().timers) {
    if (tm.thread != thread || (filter && filter != tm.w) || int32_t(t - tm.due) < 0) continue;
    *out = MSG{tm.w, WM_TIMER, tm.id, 0, t, st().pointer};
    if (remove) tm.due = t + tm.ms;
    return true;
  }
  return false;
}

bool window_alive(HWND w) { return as_wnd(w) != nullptr; }
DWORD window_thread(HWND w) {
  Wnd* x = as_wnd(w);
  return x ? x->thread : 0;
}

}  // namespace detail

// ---- cursors

HCURSOR LoadCursorA(const void*, int id) {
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
  c->wc.lpszClassName = nullptr;
  st().classes.push_back(c);
  return 1;
}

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
    w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    w->normal = w->rect;
    w->thread = GetCurrentThreadId();
    resize_buffer(w);
    if (!w->parent && !w->buffer.bits) {
      delete w;
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    st().windows.push_back(w);
    if (w->parent) w->parent->children.push_back(w);
    else st().tops.insert(st().tops.begin(), w);
  }
  if (!w->parent) present::presenter()->topLevelCreate(w, w->rect, w->text.c_str());
  SendMessageA(w, WM_CREATE, 0, 0);
  if (style & WS_VISIBLE) ShowWindow(w, SW_SHOW);
  return w;
}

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
    kids = w->children;
    top = !w->parent;
  }
  SendMessageA(h, WM_DESTROY, 0, 0);
  for (Wnd* c : kids) DestroyWindow(c);
  if (top) present::presenter()->topLevelDestroy(h);
  Lock l;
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
  for (Wnd* p = w ? w->parent : nullptr; p; p = p->parent)
    if (p == parent) return 1;
  return 0;
}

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
      if ((wp & 0xFFF0) == SC_CLOSE) SendMessageA(h, WM_CLOSE, 0, 0);
      return 0;
    case WM_SETCURSOR: {
      HCURSOR c = nullptr;
      {
        Lock l;
        Wnd* w = as_wnd(h);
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
    if (!w->parent && !w->zoomed && !w->iconic) w->normal = r;
    if (resized) resize_buffer(w);
    nw = w->width();
    nh = w->height();
    if (redraw) {
      invalidate_locked(w, nullptr, true);
      if (w->parent) invalidate_locked(w->parent, nullptr, true);
    }
  }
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
      if (to_front == !w->parent) v.insert(v.begin(), w);
      else v.push_back(w);
    }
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
        size_kind = SIZE_MINIMIZED;
        size_msg = true;
        break;
      case SW_SHOWMAXIMIZED:
        w->visible = true;
        w->iconic = false;
        if (!w->parent) {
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
    size_msg = size_msg || resized || (was_iconic && !w->iconic);
    nw = w->width();
    nh = w->height();
    if (w->visible && !w->iconic) invalidate_locked(w, nullptr, true);
    if (!w->visible && w->parent) invalidate_locked(w->parent, nullptr, true);
    activate = activate && !w->parent && w->visible;
    if (activate) {
      st().active = w;
      if (!st().focus || st().focus->top() != w) st().focus = w;
      auto& v = st().tops;
      v.erase(std::find(v.begin(), v.end(), w));
      v.insert(v.begin(), w);
    }
  }
  sync_top_level(h);
  if (size_msg) SendMessageA(h, WM_SIZE, size_kind, MAKELPARAM(nw, nh));
  if (activate) SendMessageA(h, WM_ACTIVATE, WA_ACTIVE, 0);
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
  if (top) present::presenter()->topLevelTitle(h, text ? text : "");
  return 1;
}

int GetWindowTextA(HWND h, char* out, int max) {
  Lock l;
  Wnd* w = as_wnd(h);
  if (!out || max <= 0) return 0;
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
  bool was_disabled = !w->enabled;
  w->enabled = enable != 0;
  return was_disabled ? 1 : 0;
}

BOOL IsWindowEnabled(HWND h) {
  Lock l;
  Wnd* w = as_wnd(h);
  return w && w->enabled ? 1 : 0;
}

BOOL GetWindowPlacement(HWND h, WINDOWPLACEMENT* out) {
  Lock l;
  Wnd* w = as_wnd(h);
  if (!w || !out) return 0;
  *out = WINDOWPLACEMENT{};
  out->length = sizeof(WINDOWPLACEMENT);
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
    w->normal = p->rcNormalPosition;
  }
  const RECT& r = p->rcNormalPosition;
  if (p->showCmd == SW_SHOWMAXIMIZED) {
    ShowWindow(h, SW_SHOWMAXIMIZED);
    Lock l;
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
  if (h && !w) return nullptr;
  st().focus = w;
  return old;
}

HWND GetFocus() {
  Lock l;
  return st().focus;
}

HWND GetForegroundWindow() {
  Lock l;
  return st().active;
}

HWND SetActiveWindow(HWND h) {
  Lock l;
  HWND old = st().active;
  Wnd* w = as_wnd(h);
  if (w) st().active = w->top();
  return old;
}

HWND SetCapture(HWND h) {
  HWND old, top = nullptr;
  {
    Lock l;
    old = st().capture;
    Wnd* w = as_wnd(h);
    st().capture = w;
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

BOOL GetClipCursor(RECT* out) {
  Lock l;
  if (!out) return 0;
  present::Presenter* p = present::presenter();
  *out = st().clip_on ? st().clip : RECT{0, 0, p->screenWidth(), p->screenHeight()};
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
    st().pointer = POINT{x, y};
  }
  present::presenter()->warpPointer(x, y);
  return 1;
}

int16_t GetKeyState(int vk) {
  Lock l;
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
  if (!w || !out || !w->has_region) return gdi::ERROR;
  if (gdi::rl_copy(&out->rl, &w->region)) return gdi::ERROR;
  return out->rl.n == 0 ? gdi::NULLREGION : out->rl.n == 1 ? gdi::SIMPLEREGION : gdi::COMPLEXREGION;
}

HWND WindowFromPoint(POINT p) {
  Lock l;
  return window_at(p.x, p.y);
}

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
    w->has_update = false;
    w->erase = false;
    w->update = RECT{0, 0, 0, 0};
  }
  HDC dc = gdi::GetDC(h);
  if (dc) gdi::IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
  ps->hdc = dc;
  ps->rcPaint = r;
  ps->fErase = 0;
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

// ---- timers

uintptr_t SetTimer(HWND h, uintptr_t id, UINT ms) {
  Lock l;
  Wnd* w = as_wnd(h);
  if (!w) return 0;
  uint32_t due = now_ms() + ms;
  for (Timer& t : st().timers)
    if (t.w == w && t.id == id) {
      t.ms = ms;
      t.due = due;
      return id ? id : 1;
    }
  st().timers.push_back(Timer{w, id, ms, due, w->thread});
  return id ? id : 1;
}

BOOL KillTimer(HWND h, uintptr_t id) {
  Lock l;
  auto& v = st().timers;
  auto it = std::find_if(v.begin(), v.end(), [h, id](const Timer& t) { return t.w == h && t.id == id; });
  if (it == v.end()) return 0;
  v.erase(it);
  return 1;
}

// ---- queues

BOOL PostMessageA(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Lock l;
  DWORD thread = GetCurrentThreadId();
  if (h) {
    Wnd* w = as_wnd(h);
    if (!w) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
    thread = w->thread;
  }
  post_locked(thread, MSG{h, msg, wp, lp, now_ms(), st().pointer}, false);
  return 1;
}

BOOL PostThreadMessageA(DWORD thread, UINT msg, WPARAM wp, LPARAM lp) {
  if (!thread) return 0;
  Lock l;
  post_locked(thread, MSG{nullptr, msg, wp, lp, now_ms(), st().pointer}, false);
  return 1;
}

void PostQuitMessage(int code) {
  Lock l;
  Queue& q = queue_of(GetCurrentThreadId());
  q.quit = true;
  q.quit_code = code;
  q.wake = true;
  detail::kernel_notify();
}

namespace {
bool is_mouse(UINT m) { return m >= WM_MOUSEMOVE && m <= WM_MBUTTONDBLCLK; }

void note_taken_locked(const MSG& m) {
  uint8_t* k = st().taken_keys;
  switch (m.message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP: {
      int vk = int(m.wParam & 0xFF);
      bool right = (uint32_t(m.lParam) >> 24) & 1;
      if (vk == VK_SHIFT) vk = right ? VK_RSHIFT : VK_LSHIFT;
      if (vk == VK_CONTROL) vk = right ? VK_RCONTROL : VK_LCONTROL;
      set_key(vk, m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN, k);
      break;
    }
    case WM_LBUTTONDOWN: k[VK_LBUTTON] = 1; break;
    case WM_LBUTTONUP: k[VK_LBUTTON] = 0; break;
    case WM_RBUTTONDOWN: k[VK_RBUTTON] = 1; break;
    case WM_RBUTTONUP: k[VK_RBUTTON] = 0; break;
    case WM_MBUTTONDOWN: k[VK_MBUTTON] = 1; break;
    case WM_MBUTTONUP: k[VK_MBUTTON] = 0; break;
    default: break;
  }
}

bool peek_locked(MSG* out, HWND filter, UINT min, UINT max, UINT remove) {
  DWORD me = GetCurrentThreadId();
  apply_display_placements_locked(me);
  Queue& q = queue_of(me);
  q.wake = false;
  auto in_range = [min, max](UINT m) { return (min == 0 && max == 0) || (m >= min && m <= max); };
  auto window_ok = [filter](HWND w) {
    return !filter || (filter == kThreadMessagesOnly ? w == nullptr : w == filter);
  };
  for (auto it = q.msgs.begin(); it != q.msgs.end(); ++it) {
    if (!window_ok(it->hwnd) || !in_range(it->message)) continue;
    *out = *it;
    if (remove & PM_REMOVE) {
      note_taken_locked(*it);
      q.msgs.erase(it);
    }
    return true;
  }
  if (q.quit && (!filter || filter == kThreadMessagesOnly) && in_range(WM_QUIT)) {
    *out = MSG{nullptr, WM_QUIT, WPARAM(q.quit_code), 0, now_ms(), st().pointer};
    if (remove & PM_REMOVE) q.quit = false;
    return true;
  }
  if (filter == kThreadMessagesOnly) return false;
  if (in_range(WM_PAINT) && detail::window_paint_due(me, filter, out)) return true;
  if (in_range(WM_TIMER) && detail::window_timer_due(me, filter, (remove & PM_REMOVE) != 0, out)) return true;
  return false;
}

void after_removal(const MSG& m) {
  if (m.hwnd && is_mouse(m.message))
    SendMessageA(m.hwnd, WM_SETCURSOR, WPARAM(m.hwnd), MAKELPARAM(HTCLIENT, int(m.message)));
}
}  // namespace

BOOL PeekMessageA(MSG* out, HWND filter, UINT min, UINT max, UINT remove) {
  if (!out) return 0;
  bool got;
  {
    Lock l;
    got = peek_locked(out, filter, min, max, remove);
  }
  if (got && (remove & PM_REMOVE)) after_removal(*out);
  return got ? 1 : 0;
}

int GetMessageA(MSG* out, HWND filter, UINT min, UINT max) {
  if (!out) return -1;
  for (;;) {
    if (PeekMessageA(out, filter, min, max, PM_REMOVE)) return out->message == WM_QUIT ? 0 : 1;
    MsgWaitForMultipleObjects(0, nullptr, false, INFINITE, QS_ALLINPUT);
  }
}

BOOL TranslateMessage(const MSG* m) {
  if (!m || m->message != WM_KEYDOWN) return 0;
  int vk = int(m->wParam);
  bool shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0;
  int ch = -1;
  if (vk >= 'A' && vk <= 'Z') ch = control ? vk - 'A' + 1 : shift ? vk : vk + 32;
  else if (vk >= '0' && vk <= '9' && !control) ch = vk;
  else if (vk == VK_SPACE) ch = ' ';
  else if (vk == VK_RETURN) ch = 13;
  else if (vk == VK_ESCAPE) ch = 27;
  else if (vk == VK_BACK) ch = 8;
  else if (vk == VK_TAB) ch = 9;
  else if (vk >= 0x60 && vk <= 0x69) ch = '0' + vk - 0x60;
  if (ch < 0) return 0;
  Lock l;
  detail::queue_post(GetCurrentThreadId(), MSG{m->hwnd, WM_CHAR, WPARAM(ch), m->lParam, m->time, m->pt}, true);
  return 1;
}

LRESULT DispatchMessageA(const MSG* m) {
  if (!m || !m->hwnd) return 0;
  return SendMessageA(m->hwnd, m->message, m->wParam, m->lParam);
}

DWORD GetQueueStatus(UINT flags) {
  Lock l;
  DWORD me = GetCurrentThreadId();
  Queue& q = queue_of(me);
  DWORD bits = 0;
  for (const MSG& m : q.msgs) {
    if (m.message == WM_KEYDOWN || m.message == WM_KEYUP || m.message == WM_CHAR) bits |= QS_KEY;
    else if (m.message == WM_MOUSEMOVE) bits |= QS_MOUSEMOVE;
    else if (is_mouse(m.message)) bits |= QS_MOUSEBUTTON;
    else bits |= QS_POSTMESSAGE;
  }
  MSG tmp;
  if (detail::window_paint_due(me, nullptr, &tmp)) bits |= QS_PAINT;
  if (detail::window_timer_due(me, nullptr, false, &tmp)) bits |= QS_TIMER;
  return bits & flags;
}

int MessageBoxA(HWND, const char* text, const char* title, UINT flags) {
  return present::presenter()->messageBox(text ? text : "", title ? title : "", flags);
}

void ConnectInput() {
  Lock l;
  connect_locked();
}

void ResetWindowLayer() {
  std::vector<Wnd*> tops;
  {
    Lock l;
    tops = st().tops;
  }
  for (Wnd* w : tops) DestroyWindow(w);
  Lock l;
  State& s = st();
  for (Wnd* w : std::vector<Wnd*>(s.windows)) {
    forget_window_locked(w);
    delete w;
  }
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
