#include "toolkit/platform/gp_event.h"

#include "core/system/signal_trap.h"
#include "core/system/timer.h"
#include "platform/win/dev_event.h"
#include "platform/present/presenter.h"
#include "platform/win/sync.h"
#include "platform/win/window.h"
#include "toolkit/platform/gp_capture.h"
#include "toolkit/platform/gp_layer_hooks.h"
#include "toolkit/platform/gp_locks.h"
#include "toolkit/platform/gp_palette.h"
#include "toolkit/platform/gp_window.h"

gpEvent gp_currentEvent{0, 0, kEvNone, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0};

namespace {

// The pause between polling passes while an interval timer runs.
constexpr win::DWORD kIntervalPassMs = 50;

using namespace win;

constexpr uint32_t kCanProductWithKeypad = 0x267215D7;
constexpr double kPumpSeconds = 1.0;

// Translation state, the event-reading thread's own: the main thread's, or the background
// thread's while one runs (the main thread then only forwards the input it takes, asking
// gp_messageMakesEvent, which reads none of this).
uint8_t g_left = 0, g_middle = 0, g_right = 0;
bool g_have_stamp = false;
DWORD g_stamp = 0;
// The copy of the message an event was made from.
MSG g_message{};
bool g_escape_pending = false;
int32_t g_interval = 0;
double g_timer_start = 0;
gpEvent g_lookahead{};
int g_lookahead_code = 0;
bool g_lookahead_held = false;

double calendar_now() { return present::presenter()->calendarSeconds(); }
int64_t whole_seconds_since_start() { return int64_t(calendar_now()) - int64_t(g_timer_start); }

void set_elapsed(gpEvent* e, DWORD stamp) {
  e->elapsed = g_have_stamp ? int32_t(stamp - g_stamp) : 0;
  g_stamp = stamp;
  g_have_stamp = true;
}

PT client_point(HWND w, POINT screen) {
  if (w) ScreenToClient(w, &screen);
  PT org = gp_windowLogicalOrigin(w);
  return pt_make(screen.x + pt_x(org), screen.y + pt_y(org));
}

void sample_modifiers(gpEvent* e) {
  e->modifiers = 0;
  if (GetKeyState(VK_SHIFT) < 0) e->modifiers |= kModShift;
  if (GetKeyState(VK_RCONTROL) < 0) e->modifiers |= kModRightControl;
  if (GetKeyState(VK_LCONTROL) < 0) e->modifiers |= kModLeftControl;
}

void clear_event(gpEvent* e) {
  e->position = 0;
  e->extent = 0;
  e->type = kEvNone;
  e->character = 0;
  e->key_code = 0;
  e->modifiers = 0;
}

// An event made without a message: the pointer position of the last message, the tick count.
void fill_without_message(gpEvent* e) {
  clear_event(e);
  POINT p;
  GetCursorPos(&p);
  e->position = client_point(gp_mainHwnd(), p);
  e->extent = pt_make(1, 1);
  set_elapsed(e, GetTickCount());
  e->message = nullptr;
}

int escape_event(gpEvent* e) {
  e->type = kEvKeyboard;
  e->character = kKeyEscape;
  e->key_code = kKeyEscape;
  g_escape_pending = true;
  return kReadNoMessage;
}

// Key translation of a key press; false when the key makes no event by itself.
bool translate_key_down(int vk, gpEvent* e) {
  bool control = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
  int32_t code = 0, ch = 0;
  if (vk == VK_RETURN) {
    code = ch = 13;
  } else if (vk == VK_SHIFT || vk == VK_CONTROL) {
    return false;
  } else if (vk == VK_ESCAPE) {
    code = ch = kKeyEscape;
  } else if (vk == VK_TAB) {
    code = 9;
  } else if (vk >= VK_PRIOR && vk <= VK_DOWN) {
    code = kKeyPageUp + (vk - VK_PRIOR);
  } else if (vk == VK_INSERT || vk == VK_DELETE) {
    code = kKeyInsert + (vk - VK_INSERT);
  } else if (vk >= VK_MULTIPLY && vk <= VK_DIVIDE) {
    code = vk + 179;
  } else if (vk >= VK_F1 && vk <= VK_F12) {
    code = kKeyF1 + (vk - VK_F1);
    ch = control || shift ? 0 : vk;
  } else if (control) {
    ch = vk;
  } else {
    return false;
  }
  e->key_code = code;
  e->character = int16_t(ch > 255 ? 0 : ch);
  return true;
}

// One device report as an event; false when it makes none.
bool device_event(const devInfo& rep, gpEvent* e, int* code) {
  const GpDeviceHooks& h = gp_deviceHooks();
  int32_t kind = 0, value = 0;
  *code = kReadNoMessage;
  auto make = [e](uint32_t type, int32_t key) {
    e->type = type;
    e->key_code = key;
    return true;
  };
  bool served = gp_remoteClientServed();
  e->source = rep.handle;
  switch (rep.type) {
    case DEV_MOTION: {
      if (!h.mc_get_event || h.mc_get_event(rep.context, &kind, &value) != 0) return false;
      switch (kind) {
        case 2: return make(kEvMotionValue, value);
        case 1: return make(kEvMotion21, 0);
        case 5: return make(kEvMotion30, 0);
        case 3: return make(kEvMotion28, 0);
        case 4: return make(kEvMotion29, 0);
        default: return false;
      }
    }
    case DEV_BOARD: {
      if (!h.board_message_read || !h.board_device_kind || h.board_message_read(rep.context, &kind, &value) != 0)
        return false;
      int dev = h.board_device_kind(rep.context);
      if (dev == 3) {
        if (kind == 0) {
          if (served) return false;
          if (value == 8) return escape_event(e), true;
          return make(kEvPendantKey, value);
        }
        if (kind == 1) {
          if ((served && tra_executing()) || tra_state.client_suspended) return false;
          if (h.fg_set_av_camera_mode) h.fg_set_av_camera_mode(rep.context, value);
          return make(kEvAlignView, value);
        }
        if (kind == 2) return make(kEvSerial27, value);
        return false;
      }
      if (dev == 6) {
        if (kind == 10) {
          if (value == 108) return escape_event(e), true;
          return make(kEvPendantKey, value);
        }
        if (kind == 11) return make(kEvPendantKey, 11);
        return false;
      }
      if (dev == 1) {
        if (kind == 0) return make(kEvSerial25, value);
        if (kind == 1) return make(kEvSerial26, value);
      }
      return false;
    }
    case DEV_CAN: {
      if (!h.can_event_get || h.can_event_get(rep.context, &kind, &value) != 0) return false;
      switch (kind) {
        case 3: return make(kEvCan34, 0);
        case 4:
          if (!h.can_product_code || h.can_product_code(rep.context) != kCanProductWithKeypad) return false;
          return make(kEvSerial25, value);
        case 5: {
          int32_t mode = 0;
          if (!h.can_get_av_mode || h.can_get_av_mode(rep.context, &mode) != 0) return false;
          int32_t v = mode == 0 ? 1 : 0;
          if (served && !tra_executing() && !tra_state.client_suspended) {
            if (h.can_set_av_mode) h.can_set_av_mode(rep.context, v);
            if (h.mc_present && h.mc_present() && h.mc_set_align_view_indicator) h.mc_set_align_view_indicator(v == 1);
          }
          return make(kEvAlignView, v);
        }
        case 6: return make(kEvSerial27, 0);
        case 7: return make(kEvSerial27, 1);
        case 8: return make(kEvCan35, 0);
        case 9:
          if (served) return false;
          return escape_event(e), true;
        case 10: return make(kEvCan36, 0);
        case 11: return make(kEvCan37, 0);
        case 12: return make(kEvCan38, 0);
        case 13: return make(kEvCan41, 0);
        case 14: return make(kEvSerial26, value);
        default: return false;
      }
    }
    default:
      return false;
  }
}

bool is_key_message(UINT m) { return m == WM_KEYDOWN || m == WM_KEYUP || m == WM_CHAR; }
bool is_pointer_message(UINT m) {
  return m == WM_MOUSEMOVE || m == WM_LBUTTONDOWN || m == WM_LBUTTONUP || m == WM_RBUTTONDOWN || m == WM_RBUTTONUP ||
         m == WM_MBUTTONDOWN || m == WM_MBUTTONUP;
}

// After every window message: bring in a changed palette, and give back the cached context.
void after_window_message() {
  HWND main = gp_mainHwnd();
  if (!main) return;
  if (paletteDirty) {
    HDC dc = gp_beginWindowDC(main);
    gp_endWindowDC(main, dc);
  }
  gp_releaseWindowDC(main, nullptr);
}

// A window message as an event: answers the result code, or 0 when the message made none (it
// has then been dispatched).
int message_event(MSG m, gpEvent* e) {
  HWND main = gp_mainHwnd();
  if (m.message == kMsg9111 || m.message == kMsgRemoteRequest) {
    fill_without_message(e);
    e->type = m.message == kMsg9111 ? kEvMessage9111 : kEvRemoteRequest;
    e->key_code = int32_t(m.wParam);
    e->character = int16_t(uint32_t(m.lParam) & 0xFFFF);
    return kReadNoMessage;
  }
  if (m.message == kMsgWakeRead) {
    fill_without_message(e);
    // An exit request is pending: the wake is an Escape, so that a modal loop (a question, a
    // menu, an editor's wait) ends and the request is served where the program can end cleanly.
    // A held menu waits for its button's release, not for a key: the wake lets go of the buttons
    // too (the menu then chooses nothing, see PersisMenu::performActionOnWith).
    if (u_exit_requested()) {
      e->left_down = e->middle_down = e->right_down = 0;
      return escape_event(e);
    }
    e->type = kEvNone;
    return kReadNoMessage;
  }
  if (m.message == kMsgRemoteAbort) {
    fill_without_message(e);
    return escape_event(e);
  }
  TranslateMessage(&m);
  g_message = m;
  gp_setCurrentWindow(m.hwnd);
  if (m.hwnd != main && main) {
    HWND fg = GetForegroundWindow(), cap = GetCapture();
    bool captured_elsewhere = fg == main && cap && cap != main;
    if (!captured_elsewhere && is_key_message(m.message)) {
      g_message.hwnd = main;
    } else if (!captured_elsewhere && is_pointer_message(m.message)) {
      if (m.hwnd) {
        POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
        MapWindowPoints(m.hwnd, main, &p, 1);
        g_message.lParam = MAKELPARAM(p.x, p.y);
      }
      g_message.hwnd = main;
    } else {
      DispatchMessageA(&m);
      after_window_message();
      return 0;
    }
  }
  int made = gp_translateMessage(&g_message, e);
  if (!made) DispatchMessageA(&g_message);
  after_window_message();
  if (!made) return 0;
  e->message = &g_message;
  return kReadMessage;
}

// The seconds left of the interval timer, 0 when it is off or has run out.
int64_t seconds_left() {
  if (g_interval <= 0) return 0;
  int64_t left = g_interval - whole_seconds_since_start();
  return left > 0 ? left : 0;
}

// Steps 1 to 3 of a read; wait tells a blocking read from the ready test.
int read_loop(gpEvent* e, bool wait) {
  for (;;) {
    if (g_escape_pending) {
      g_escape_pending = false;
      fill_without_message(e);
      e->type = kEvKeyboardUp;
      e->character = kKeyEscape;
      e->key_code = kKeyEscape;
      return kReadNoMessage;
    }
    if (g_interval > 0 && whole_seconds_since_start() >= g_interval) {
      fill_without_message(e);
      e->type = kEvInterval;
      g_timer_start = calendar_now();
      return kReadInterval;
    }
    // Every loop that reads events itself (the main loop, pop-up menus, drags, dialogs, editors)
    // shows what it drew before it may wait: the window's picture reaches the display here.
    if (wait) gp_sync(0);
    int32_t released = 0;
    NT_ReleaseMultipleLaykitLocks(0, &released);
    devInfo rep{};
    int32_t got;
    if (wait && g_interval > 0) {
      // Pass by pass until the interval runs out, so that the timer is answered on time; between
      // passes the thread sleeps until input comes or the next pass is due (no spinning).
      for (;;) {
        got = dev_data_read(kDevAnyType, &rep, 0);
        if (got != kDevNothing || seconds_left() == 0) break;
        MsgWaitForMultipleObjects(0, nullptr, false, kIntervalPassMs, QS_ALLINPUT);
      }
    } else {
      got = dev_data_read(kDevAnyType, &rep, wait ? 1 : 0);
    }
    if (released > 0) NT_ClaimMultipleLaykitLocks(0, released);
    if (got == kDevNothing || got == 0) {
      if (wait && g_interval > 0 && seconds_left() == 0) continue;
      fill_without_message(e);
      e->type = kEvTimeout;
      g_timer_start = calendar_now();
      return kReadTimeout;
    }
    if (got == DEV_WINDOW) {
      int code = message_event(*static_cast<MSG*>(rep.context), e);
      if (code) return code;
      continue;
    }
    gpEvent d = *e;
    fill_without_message(&d);
    int code = 0;
    if (device_event(rep, &d, &code)) {
      *e = d;
      return code;
    }
  }
}

}  // namespace

int gp_translateMessage(const MSG* m, gpEvent* e) {
  clear_event(e);
  HWND w = m->hwnd ? m->hwnd : gp_mainHwnd();
  e->position = client_point(w, m->pt);
  e->extent = pt_make(1, 1);
  set_elapsed(e, m->time);
  sample_modifiers(e);
  // Every event carries the buttons as they are now; an event read ahead into a buffer that held
  // an older event must not keep that event's buttons.
  e->left_down = g_left;
  e->middle_down = g_middle;
  e->right_down = g_right;
  auto button = [e](uint32_t type, uint8_t* flag, uint8_t* remembered, uint8_t v) {
    e->type = type;
    *flag = v;
    *remembered = v;
    return 1;
  };
  switch (m->message) {
    case WM_RBUTTONDOWN:
    case WM_NCRBUTTONDOWN: return button(kEvRightButtonDown, &e->right_down, &g_right, 1);
    case WM_RBUTTONUP:
    case WM_NCRBUTTONUP: return button(kEvRightButtonUp, &e->right_down, &g_right, 0);
    case WM_LBUTTONDOWN:
    case WM_NCLBUTTONDOWN: return button(kEvLeftButtonDown, &e->left_down, &g_left, 1);
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP: return button(kEvLeftButtonUp, &e->left_down, &g_left, 0);
    case WM_MBUTTONDOWN: return button(kEvMiddleButtonDown, &e->middle_down, &g_middle, 1);
    case WM_MBUTTONUP: return button(kEvMiddleButtonUp, &e->middle_down, &g_middle, 0);
    case WM_MOUSEMOVE: {
      e->left_down = (m->wParam & MK_LBUTTON) ? 1 : 0;
      e->right_down = (m->wParam & MK_RBUTTON) ? 1 : 0;
      e->middle_down = (m->wParam & MK_MBUTTON) ? 1 : 0;
      if (e->left_down != g_left) e->type = e->left_down ? kEvLeftButtonDown : kEvLeftButtonUp;
      else if (e->middle_down != g_middle) e->type = e->middle_down ? kEvMiddleButtonDown : kEvMiddleButtonUp;
      else if (e->right_down != g_right) e->type = e->right_down ? kEvRightButtonDown : kEvRightButtonUp;
      else e->type = kEvCursorMove;
      g_left = e->left_down;
      g_middle = e->middle_down;
      g_right = e->right_down;
      return 1;
    }
    case WM_MOUSEWHEEL:
      e->type = kEvMouseWheel;
      e->wheel_delta = int16_t(HIWORD(m->wParam));
      return 1;
    case WM_TIMER:
      e->type = kEvTimeout;
      return 1;
    case WM_KEYDOWN:
      if (!translate_key_down(int(m->wParam), e)) return 0;
      e->type = kEvKeyboard;
      return 1;
    case WM_KEYUP:
      if (m->wParam == WPARAM(VK_SNAPSHOT)) {
        e->type = kEvKeyboard;
        e->key_code = kKeyPrintScreen;
      } else {
        e->type = kEvKeyboardUp;
      }
      return 1;
    case WM_CHAR:
      e->character = int16_t(m->wParam > 255 ? 0 : m->wParam);
      e->key_code = 0;
      e->type = kEvKeyboard;
      return 1;
    default:
      return 0;
  }
}

bool gp_messageMakesEvent(const MSG* m) {
  switch (m->message) {
    case WM_RBUTTONDOWN: case WM_NCRBUTTONDOWN: case WM_RBUTTONUP: case WM_NCRBUTTONUP:
    case WM_LBUTTONDOWN: case WM_NCLBUTTONDOWN: case WM_LBUTTONUP: case WM_NCLBUTTONUP:
    case WM_MBUTTONDOWN: case WM_MBUTTONUP: case WM_MOUSEMOVE: case WM_MOUSEWHEEL: case WM_TIMER:
    case WM_KEYUP: case WM_CHAR:
      return true;
    case WM_KEYDOWN: {
      gpEvent e{};
      return translate_key_down(int(m->wParam), &e);
    }
    default:
      return false;
  }
}

int gp_readEvent(windowId*, gpEvent* e) {
  if (g_lookahead_held) {
    g_lookahead_held = false;
    *e = g_lookahead;
    return g_lookahead_code;
  }
  return read_loop(e, true);
}

int gp_eventReady(windowId*) {
  if (g_lookahead_held) return 1;
  int code = read_loop(&g_lookahead, false);
  if (code == kReadTimeout) return 0;
  g_lookahead_code = code;
  g_lookahead_held = true;
  return 1;
}

int32_t gp_setTimer(int32_t seconds) {
  int32_t previous = g_interval;
  g_interval = seconds;
  g_timer_start = calendar_now();
  return previous;
}

// A sync point: what was drawn reaches the display now.
// Layers draw through window contexts outside paint cycles, into the window's buffer only; the
// display is given what changed in the main window's picture here.
void gp_sync(int) {
  if (HWND w = gp_mainHwnd()) PresentWindow(w, nullptr);
  present::flush_presenter();
}
// The pointer's threshold and acceleration belong to the user's desktop here, which a program does
// not change: the values are kept (and answered) and the pointer goes on as the user set it.
namespace {
int g_mouseThreshold = -1, g_mouseAcceleration = -1;
}  // namespace
void gp_setMouseParams(int threshold, int acceleration) {
  g_mouseThreshold = threshold;
  g_mouseAcceleration = acceleration;
}
void gp_getMouseParams(int* threshold, int* acceleration) {
  if (threshold) *threshold = g_mouseThreshold;
  if (acceleration) *acceleration = g_mouseAcceleration;
}

// Paints what is waiting for the windows and shows it, leaving every other message queued.
void gp_dispatchPaints() {
  MSG m;
  while (PeekMessageA(&m, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessageA(&m);
  gp_sync(0);
}

int gp_grabPointer(windowId* w) {
  if (!w) return 1;
  RECT c;
  GetClientRect(w->handle, &c);
  POINT a{c.left, c.top}, b{c.right, c.bottom};
  ClientToScreen(w->handle, &a);
  ClientToScreen(w->handle, &b);
  RECT r{a.x, a.y, b.x, b.y};
  ClipCursor(&r);
  SetCapture(w->handle);
  return 1;
}

void gp_ungrabPointer(void*) { gp_releasePointer(); }

void gp_releasePointer() {
  ClipCursor(nullptr);
  ReleaseCapture();
}

bool gp_holdPointer(windowId* w) {
  if (!w || GetCapture()) return false;
  SetCapture(w->handle);
  return true;
}

void gp_letGoPointer() { ReleaseCapture(); }

void gp_dispatchEventMessage(windowId* w) {
  MSG* m = gp_currentEvent.message;
  if (!w || !m) return;
  if (m->hwnd == w->handle) {
    DispatchMessageA(m);
    return;
  }
  // Our windows take the pointer at the top level: a mouse message over a child window goes to
  // the child as the system would have addressed it, in the child's client coordinates.
  if (m->message < WM_MOUSEMOVE || m->message > WM_MBUTTONDBLCLK) return;
  POINT p{int16_t(m->lParam & 0xFFFF), int16_t((m->lParam >> 16) & 0xFFFF)};
  MapWindowPoints(m->hwnd, w->handle, &p, 1);
  MSG child = *m;
  child.hwnd = w->handle;
  child.lParam = LPARAM(uint32_t(uint16_t(p.x)) | uint32_t(uint16_t(p.y)) << 16);
  DispatchMessageA(&child);
}

void gp_wakeEventRead() { gp_postMainMessage(kMsgWakeRead, 0, 0); }

int gp_pumpMessages() {
  double start = u_time_sec();
  while (u_time_sec() - start < kPumpSeconds) {
    devInfo rep{};
    if (dev_data_read(DEV_WINDOW, &rep, 0) != DEV_WINDOW) {
      // With no device source to poll a pass ends at once; wait for input instead of spinning.
      MsgWaitForMultipleObjects(0, nullptr, false, 100, QS_ALLINPUT);
      continue;
    }
    MSG m = *static_cast<MSG*>(rep.context);
    TranslateMessage(&m);
    gpEvent local{};
    if (!gp_translateMessage(&m, &local)) DispatchMessageA(&m);
  }
  return 1;
}

PT gp_getPointerPosition(windowId* w) {
  POINT p;
  GetCursorPos(&p);
  return client_point(w ? w->handle : gp_mainHwnd(), p);
}

void gp_setPointerPosition(windowId* w, PT pt) {
  HWND h = w ? w->handle : gp_mainHwnd();
  PT org = gp_windowLogicalOrigin(h);
  POINT p{pt_x(pt) - pt_x(org), pt_y(pt) - pt_y(org)};
  if (h) ClientToScreen(h, &p);
  SetCursorPos(p.x, p.y);
}

void gp_resetEventState() {
  g_left = g_middle = g_right = 0;
  g_have_stamp = false;
  g_stamp = 0;
  g_escape_pending = false;
  g_interval = 0;
  g_lookahead_held = false;
  gp_currentEvent = gpEvent{0, 0, kEvNone, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0};
}
