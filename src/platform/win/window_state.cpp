#include "platform/win/window_state.h"

#include <algorithm>
#include <cstring>

#include "platform/win/queue_internal.h"

namespace win {
namespace internal {

using gdi::Surface;

// Guards what each top-level window's buffer had drawn into it since it was last presented:
// drawing marks it without the kernel lock, from whichever thread draws.
std::mutex g_drawn_mu;

State& st() {
  static State* s = new State;
  return *s;
}

Cursor g_std_cursors[4] = {{IDC_ARROW}, {IDC_IBEAM}, {IDC_WAIT}, {IDC_CROSS}};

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

void set_key(int vk, bool down, uint8_t* k) {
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
    // A maximized window that the display gives another size (the user dragged its edge) is a
    // normal window of that size from then on, as on any desktop: its placement says so.
    if (w->zoomed && resized) w->zoomed = false;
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
        // A key event tells where the pointer is, also when it has not moved over our windows.
        s.pointer = m.pt;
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
  int32_t msUntilDue() override {
    Lock l;
    uint32_t t = now_ms();
    int32_t soonest = -1;
    for (const Timer& tm : st().timers) {
      int32_t left = std::max<int32_t>(int32_t(tm.due - t), 0);
      if (soonest < 0 || left < soonest) soonest = left;
    }
    return soonest;
  }
};

InputRouter g_router;
present::Presenter* g_connected = nullptr;
// The installation g_connected belongs to: a presenter installed after another one has gone may
// have the same address, and must be given the sink all the same.
uint64_t g_connected_installation = 0;

// Input comes from whichever presenter is in use when windows are made.
void connect_locked() {
  present::Presenter* p = present::presenter();
  const uint64_t installation = present::presenter_installation();
  if (g_connected == p && g_connected_installation == installation) return;
  g_connected = p;
  g_connected_installation = installation;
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

}  // namespace internal

using namespace internal;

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

}  // namespace detail

}  // namespace win
