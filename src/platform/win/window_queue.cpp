/*
 * Gives each thread its messages and turns key presses into characters. Posted messages are stored
 * in the thread's queue, while quit, paint and timer messages are made at peek time from a flag,
 * the update rectangles and the timer list. A peek offers them in that order: posted, quit, paint,
 * timer. GetMessageA repeats the peek and sleeps between tries, and DispatchMessageA hands the
 * result to the window's procedure.
 */
#include "platform/win/window.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/key_codes.h"
#include "platform/present/presenter.h"
#include "platform/win/queue_internal.h"
#include "platform/win/window_state.h"

namespace win {

using namespace internal;
using gdi::Surface;

// ---- timers

uintptr_t SetTimer(HWND h, uintptr_t id, UINT ms) {
  Lock l;
  Wnd* w = as_wnd(h);
  if (!w) return 0;
  // The sum may wrap: at 0xFFFFFFF0 a timer of 32 ms is due at 0x10. Due times are therefore
  // compared by signed difference, not by size.
  uint32_t due = now_ms() + ms;
  for (Timer& t : st().timers)
    if (t.w == w && t.id == id) {
      t.ms = ms;
      t.due = due;
      present::presenter()->wake();
      return id ? id : 1;
    }
  st().timers.push_back(Timer{w, id, ms, due, w->thread});
  present::presenter()->wake();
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
  // Quit is a flag, not a queued message, so messages already posted are still delivered first. A
  // second call before it is taken replaces the code.
  q.quit = true;
  q.quit_code = code;
  q.wake = true;
  detail::kernel_notify();
}

namespace {
bool is_mouse(UINT m) { return m >= WM_MOUSEMOVE && m <= WM_MBUTTONDBLCLK; }

// Updates the key state as of the messages taken, separate from the state that input sets on
// arrival. Only a removing peek calls it.
void note_taken_locked(const MSG& m) {
  uint8_t* k = st().taken_keys;
  switch (m.message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP: {
      int vk = int(m.wParam & 0xFF);
      // Bit 24 tells right from left: VK_SHIFT with the bit set marks VK_RSHIFT, and set_key then
      // brings the generic VK_SHIFT into line.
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
  // Must come before the scan: it may post a WM_SIZE, which this same peek can then find.
  apply_display_placements_locked(me);
  Queue& q = queue_of(me);
  q.wake = false;
  auto in_range = [min, max](UINT m) { return (min == 0 && max == 0) || (m >= min && m <= max); };
  auto window_ok = [filter](HWND w) {
    // A window filter matches that window alone, not its children, and passes over thread
    // messages.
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
  // Removal does not clear the update: WM_PAINT comes back on each peek until BeginPaint or
  // ValidateRect clears it, and timers wait behind it.
  if (in_range(WM_PAINT) && detail::window_paint_due(me, filter, out)) return true;
  // Only removal moves the due time, counted from now, so missed ticks merge: a 100 ms timer due
  // at 1000 and taken at 1350 fires once and is next due at 1450.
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
  // Runs after the lock is released, because WM_SETCURSOR calls the window's procedure at once.
  if (got && (remove & PM_REMOVE)) after_removal(*out);
  return got ? 1 : 0;
}

int GetMessageA(MSG* out, HWND filter, UINT min, UINT max) {
  if (!out) return -1;
  for (;;) {
    if (PeekMessageA(out, filter, min, max, PM_REMOVE)) return out->message == WM_QUIT ? 0 : 1;
    // A wake does not promise a message that passes the filter, hence the loop.
    MsgWaitForMultipleObjects(0, nullptr, false, INFINITE, QS_ALLINPUT);
  }
}

namespace {
// The punctuation keys of a US keyboard (file paths need "/", "_", "." and "-"); -1 for others.
int punctuation(int vk, bool shift) {
  static const struct {
    int vk;
    char plain, shifted;
  } kKeys[] = {{0xBA, ';', ':'}, {0xBB, '=', '+'}, {0xBC, ',', '<'}, {0xBD, '-', '_'}, {0xBE, '.', '>'},
               {0xBF, '/', '?'}, {0xC0, '`', '~'}, {0xDB, '[', '{'}, {0xDC, '\\', '|'}, {0xDD, ']', '}'},
               {0xDE, '\'', '"'}};
  for (const auto& k : kKeys)
    if (k.vk == vk) return shift ? k.shifted : k.plain;
  return -1;
}
}  // namespace

BOOL TranslateMessage(const MSG* m) {
  if (!m || m->message != WM_KEYDOWN) return 0;
  int vk = int(m->wParam);
  // GetKeyState follows the messages taken so far, so shift and control are as they were when this
  // key was pressed, even if input has moved on.
  bool shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0;
  int ch = -1;
  // Control wins over shift: control with C gives 3. Without control, A gives 97, or 65 with
  // shift.
  if (vk >= 'A' && vk <= 'Z') ch = control ? vk - 'A' + 1 : shift ? vk : vk + 32;
  else if (vk >= '0' && vk <= '9' && !control) ch = shift ? ")!@#$%^&*("[vk - '0'] : vk;  // "*" and "?" make templates
  else if (vk == VK_SPACE) ch = ' ';
  else if (vk == VK_RETURN) ch = kKeyReturn;
  else if (vk == VK_ESCAPE) ch = kKeyEscape;
  else if (vk == VK_BACK) ch = 8;
  else if (vk == VK_TAB) ch = 9;
  else if (vk >= 0x60 && vk <= 0x69) ch = '0' + vk - 0x60;
  else if (vk == VK_MULTIPLY) ch = '*';
  else if (!control) ch = punctuation(vk, shift);
  if (ch < 0) return 0;
  Lock l;
  // Posted at the front so the character comes before keys already queued: A then B typed ahead
  // yields A down, its character, then B down.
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
  // Asks without removing, so the timer's due time stays and the next peek can still deliver it.
  if (detail::window_timer_due(me, nullptr, false, &tmp)) bits |= QS_TIMER;
  return bits & flags;
}

}  // namespace win
