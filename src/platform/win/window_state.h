// Internal to the window layer: the state of its windows, classes, timers and queues, shared by
// the window, painting and message-queue code. Everything here is guarded by the kernel lock unless
// its comment says otherwise.
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/present/presenter.h"
#include "platform/win/cursor.h"
#include "platform/win/sync.h"
#include "platform/win/window.h"

namespace win::internal {

using gdi::Surface;

// Guards what each top-level window's buffer had drawn into it since it was last presented:
// drawing marks it without the kernel lock, from whichever thread draws.
extern std::mutex g_drawn_mu;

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
State& st();

struct Lock {
  Lock() { detail::kernel_lock(); }
  ~Lock() { detail::kernel_unlock(); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
};

// The standard cursors LoadCursorA answers.
extern Cursor g_std_cursors[4];
// The presenter whose input the layer takes (null until windows are made).
extern present::Presenter* g_connected;

// A handle may name a window that is gone: it is compared, never followed, until found live.
Wnd* as_wnd(HWND h);
uint32_t now_ms();
bool r_empty(const RECT& r);
RECT r_union(const RECT& a, const RECT& b);
RECT r_intersect(const RECT& a, const RECT& b);
Queue& queue_of(DWORD t);
void post_locked(DWORD thread, const MSG& m, bool front);
// The update region grows by r (client coordinates) and the owner wakes.
void invalidate_locked(Wnd* w, const RECT* r, bool erase);
bool visible_chain(const Wnd* w);
// The deepest visible window under a screen point.
Wnd* window_at(int x, int y);
POINT screen_origin(const Wnd* w);
WPARAM mouse_bits();
void set_key(int vk, bool down, uint8_t* k = st().keys);
// Generic key numbers for the messages: the left and right keys report as the generic one.
int message_vk(int vk);
// On the calling thread: placements of its windows made by the display.
void apply_display_placements_locked(DWORD thread);
// Input comes from whichever presenter is in use when windows are made.
void connect_locked();
void resize_buffer(Wnd* w);
// Tells the presenter where a top-level window lies and whether it shows (outside the lock).
void sync_top_level(HWND h);
void forget_window_locked(Wnd* w);

}  // namespace win::internal
