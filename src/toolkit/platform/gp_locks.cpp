/*
 * Lets the main thread and one background thread take turns in the toolkit through counted locks,
 * and runs that background thread while the main thread pumps messages. Each side has an event
 * that is set while the other side holds no locks: a claim waits for its own event, raises its own
 * count and resets the other's event, and the release that brings the count to zero sets it again.
 * gp_runInBackground switches the locking on before the thread starts and off after it ends.
 * Outside that time claims succeed at once and the window mutexes are not waited for.
 */
#include "toolkit/platform/gp_locks.h"

#include <atomic>

#include "core/errors.h"
#include "core/hooks.h"
#include "platform/win/sync.h"
#include "platform/win/window.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/platform/gp_layer_hooks.h"
#include "toolkit/platform/gp_window.h"

namespace {

// Lock state. The counts are each written only by their own thread, under the guard event for
// claims; the ids change only while the other thread does not run.
std::atomic<win::DWORD> g_main_id{0};
std::atomic<win::DWORD> g_bkgd_id{0};
std::atomic<int32_t> g_main_count{0};
std::atomic<int32_t> g_bkgd_count{0};
// While false, claims and releases answer 1 without touching counts or events.
std::atomic<bool> g_locking{false};
win::HANDLE g_mutexEvent = nullptr;
// Set while the main thread may claim, that is, while the background thread holds no locks;
// g_bkgdEvent is the mirror image.
win::HANDLE g_mainEvent = nullptr;
win::HANDLE g_bkgdEvent = nullptr;

win::HANDLE g_bkgd_thread = nullptr;
// While nonzero, messages that make events go to the background thread instead of being dispatched
// here.
int32_t g_forwarding = 0;

win::HANDLE g_wnd_mutex = nullptr;
win::HANDLE g_palette_mutex = nullptr;
win::HANDLE g_dispatch_mutex = nullptr;

constexpr win::DWORD kDefaultThreadSeconds = 60;
// Queue contents that wake the main thread's pump: input, posted, paint, sent and raw input.
constexpr win::DWORD kPumpWakeMask = 0x46F;

void print_sys_err() { u_print_sys_err(win::GetLastError()); }

const char* thread_name(win::DWORD id) {
  // An id of 0 means not configured, so it must not match a thread.
  if (id && id == g_main_id) return "MAIN";
  if (id && id == g_bkgd_id) return "BACKGROUND";
  return "UNKNOWN";
}

int waitForSignal(win::HANDLE ev, int32_t timeout_ms) {
  // A timeout of zero or less waits without limit, so no value here means a mere poll.
  win::DWORD r = win::WaitForSingleObject(ev, timeout_ms <= 0 ? win::INFINITE : win::DWORD(timeout_ms));
  if (r == win::WAIT_OBJECT_0) return 1;
  if (r == win::WAIT_TIMEOUT) return 0;
  if (r == win::WAIT_ABANDONED) {
    tb_printf("waitForSignal: WAIT_ABANDONED\n");
    return 0;
  }
  tb_printf("waitForSignal: WAIT_FAILED\n");
  print_sys_err();
  return 0;
}

// Gives back n locks, or all of them when n is zero or less: with 3 held, n = 0 releases 3. Asking
// for 5 with 2 held reports 2 released, leaves none and answers 0, yet still sets ev so that the
// other thread is not shut out.
int subtractLocks(std::atomic<int32_t>& count, int32_t n, int32_t* released, win::HANDLE ev) {
  int32_t have = count;
  if (n <= 0) n = have;
  int result = 1;
  if (have < n) {
    *released = have;
    tb_printf("%s: %s thread tried to release %d locks but only owned %d locks\n", "subtractLocks",
              thread_name(win::GetCurrentThreadId()), int(n), int(have));
    count = 0;
    result = 0;
  } else {
    *released = n;
    count = have - n;
  }
  if (count == 0 && !win::SetEvent(ev)) {
    tb_printf("%s: SetEvent failed\n", "subtractLocks");
    print_sys_err();
    return 0;
  }
  return result;
}

win::DWORD default_background(void*) {
  for (win::DWORD i = 0; i < kDefaultThreadSeconds; ++i) win::Sleep(1000);
  return kDefaultThreadSeconds;
}

bool is_forwarded_key(const win::MSG& m) {
  if (m.message != win::WM_KEYDOWN && m.message != win::WM_KEYUP) return false;
  auto vk = int(m.wParam);
  return (vk >= win::VK_F1 && vk <= win::VK_F11) || vk == win::VK_ESCAPE;
}

}  // namespace

void NT_ConfigureLaykitLocking(win::DWORD main_thread, win::DWORD background_thread) {
  // The events are made once and kept for later runs. The guard lets one claimant through per
  // signal, while the two side events stay set until a claim resets them.
  if (!g_mutexEvent) {
    g_mutexEvent = win::CreateEventA(false, true, nullptr);
    g_mainEvent = win::CreateEventA(true, true, nullptr);
    g_bkgdEvent = win::CreateEventA(true, true, nullptr);
  }
  g_main_id = main_thread;
  g_bkgd_id = background_thread;
  if (!background_thread) {
    g_locking = false;
    return;
  }
  g_locking = true;
  struct {
    win::HANDLE ev;
    const char* text;
  } const kEvents[] = {{g_mutexEvent, "%s: SetEvent(g_mutexEvent) failed\n"},
                       {g_mainEvent, "%s: SetEvent(g_mainEvent) failed\n"},
                       {g_bkgdEvent, "%s: SetEvent(g_bkgdEvent) failed\n"}};
  // Everything starts signalled, so whichever thread claims first gets its turn.
  for (const auto& e : kEvents)
    if (!win::SetEvent(e.ev)) {
      tb_printf(e.text, "NT_ConfigureLaykitLocking");
      print_sys_err();
    }
}

int NT_ClaimMultipleLaykitLocks(int32_t timeout_ms, int32_t count) {
  if (!g_locking) return 1;
  // The guard makes testing one's own event and resetting the other's a single step; without it
  // both threads could pass their waits and hold locks together. The timeout applies to each wait
  // separately, so a claim with 10 ms can take about 20.
  if (!waitForSignal(g_mutexEvent, timeout_ms)) return 0;
  win::DWORD me = win::GetCurrentThreadId();
  int result = 0;
  if (me == g_main_id) {
    if (waitForSignal(g_mainEvent, timeout_ms)) {
      g_main_count += count;
      // From here the background thread's claims wait until this thread's count is back at zero.
      win::ResetEvent(g_bkgdEvent);
      result = 1;
    }
  } else if (me == g_bkgd_id) {
    if (waitForSignal(g_bkgdEvent, timeout_ms)) {
      g_bkgd_count += count;
      win::ResetEvent(g_mainEvent);
      result = 1;
    }
  } else {
    tb_printf("%s: unexpected thread ID %d\n", "NT_ClaimMultipleLaykitLocks", int(me));
  }
  if (!win::SetEvent(g_mutexEvent)) {
    tb_printf("%s: SetEvent(g_mutexEvent) failed\n", "NT_ClaimMultipleLaykitLocks");
    print_sys_err();
  }
  return result;
}

int NT_ClaimLaykitLock(int32_t timeout_ms) { return NT_ClaimMultipleLaykitLocks(timeout_ms, 1); }

// Does not take the guard: a claimant waiting for its turn keeps the guard, and this release is
// what ends its wait.
int NT_ReleaseMultipleLaykitLocks(int32_t count, int32_t* released) {
  int32_t dummy = 0;
  if (!released) released = &dummy;
  *released = 0;
  if (!g_locking) return 1;
  win::DWORD me = win::GetCurrentThreadId();
  if (me == g_main_id) return subtractLocks(g_main_count, count, released, g_bkgdEvent);
  if (me == g_bkgd_id) return subtractLocks(g_bkgd_count, count, released, g_mainEvent);
  tb_printf("%s: unexpected thread ID %d\n", "NT_ReleaseMultipleLaykitLocks", int(me));
  return 0;
}

int NT_ReleaseLaykitLock() { return NT_ReleaseMultipleLaykitLocks(1, nullptr); }

int32_t NT_GetNumLaykitLocks() {
  if (!g_locking) return 0;
  win::DWORD me = win::GetCurrentThreadId();
  if (me == g_main_id) return g_main_count;
  if (me == g_bkgd_id) return g_bkgd_count;
  tb_printf("%s: unexpected thread ID %d\n", "NT_GetNumLaykitLocks", int(me));
  return 0;
}

bool gp_backgroundRunning() { return g_bkgd_thread != nullptr; }

int32_t gp_runInBackground(GpThreadFn fn, void* arg) {
  // The background thread draws into the windows' buffers under the GUI lock, but only this
  // thread gives the display what changed: it looks every 50 ms while the thread runs.
  const win::DWORD limit = 50;
  win::DWORD id = 0;
  // Created suspended, because its id must be known to the locking before it makes a first claim.
  // A null fn runs the default, which sleeps for 60 seconds and answers 60.
  win::HANDLE th = win::CreateThread(fn ? fn : default_background, arg, true, &id);
  if (!th) return -1;
  g_bkgd_thread = th;
  NT_ConfigureLaykitLocking(win::GetCurrentThreadId(), id);
  // Gives up the window mutexes this thread may hold, so that the new thread can take them. The
  // results are ignored since a mutex may not be held.
  for (win::HANDLE m : {g_wnd_mutex, g_palette_mutex, g_dispatch_mutex})
    if (m) win::ReleaseMutex(m);
  win::ResumeThread(th);
  g_forwarding = 1;
  windowId* main = gp_mainWindow();
  // With no main window the null handle makes the peek take messages for any window of this
  // thread.
  win::HWND main_hwnd = main ? main->handle : nullptr;
  for (;;) {
    win::DWORD r = win::MsgWaitForMultipleObjects(1, &th, false, limit, kPumpWakeMask);
    // The thread handle is the only one waited on, so WAIT_OBJECT_0 means that the thread ended.
    // Messages and the 50 ms timeout give other values and go on below.
    if (r == win::WAIT_OBJECT_0 || r == win::WAIT_FAILED) break;
    win::MSG m;
    while (win::PeekMessageA(&m, main_hwnd, 0, 0, win::PM_REMOVE)) {
      win::TranslateMessage(&m);
      const bool is_event = gp_messageMakesEvent(&m);
      // Escape while a client's command runs stops it at its next statement, as the kill code
      // does; the server thread that would read the forwarded key is inside the script.
      if (tra_state.running && tra_executing() && gp_remoteEscapeHook && m.message == win::WM_KEYDOWN &&
          m.wParam == win::VK_ESCAPE)
        gp_remoteEscapeHook();
      else if (tra_state.running && is_forwarded_key(m))
        win::PostThreadMessageA(id, m.message, m.wParam, m.lParam);
      if (is_event && g_forwarding) win::PostThreadMessageA(id, m.message, m.wParam, m.lParam);
      else win::DispatchMessageA(&m);
    }
    // Under the GUI lock, so that no drawing is half done in the picture it hands on.
    if (NT_ClaimLaykitLock(10)) {
      // If the lock is not granted within 10 ms the update is skipped and tried again after the
      // next wake.
      gp_sync(0);
      NT_ReleaseLaykitLock();
    }
  }
  NT_ConfigureLaykitLocking(0, 0);
  win::DWORD code = 0;
  // -1 stands for a thread that could not be created or whose exit code could not be read.
  int32_t answer = win::GetExitCodeThread(th, &code) ? int32_t(code) : -1;
  win::CloseHandle(th);
  g_bkgd_thread = nullptr;
  g_forwarding = 0;
  return answer;
}

int waitMutex(win::HANDLE mutex, int32_t timeout_ms, const char* name) {
  win::DWORD r = win::WaitForSingleObject(mutex, timeout_ms <= 0 ? win::INFINITE : win::DWORD(timeout_ms));
  if (r == win::WAIT_OBJECT_0) return 1;
  if (r == win::WAIT_ABANDONED) {
    tb_printf("waitMutex(%s) ABANDONED\n", name);
    return 0;
  }
  if (r == win::WAIT_TIMEOUT) {
    tb_printf("waitMutex(%s) TIMEOUT\n", name);
    return 0;
  }
  tb_printf("waitMutex(%s) FAILED\n", name);
  print_sys_err();
  return 0;
}

int releaseMutex(win::HANDLE mutex, const char* name) {
  if (win::ReleaseMutex(mutex)) return 1;
  tb_printf("releaseMutex(%s) failed\n", name);
  print_sys_err();
  return 0;
}

void gp_createWindowMutexes() {
  // Created unowned; a handle that already exists is kept, so a repeated call does not lose one.
  if (!g_wnd_mutex) g_wnd_mutex = win::CreateMutexA(false, nullptr);
  if (!g_palette_mutex) g_palette_mutex = win::CreateMutexA(false, nullptr);
  if (!g_dispatch_mutex) g_dispatch_mutex = win::CreateMutexA(false, nullptr);
}

void gp_closeWindowMutexes() {
  for (win::HANDLE* m : {&g_wnd_mutex, &g_palette_mutex, &g_dispatch_mutex})
    if (*m) {
      win::CloseHandle(*m);
      *m = nullptr;
    }
}

// The 0 asks waitMutex for an unlimited wait. With no background thread nothing is acquired, so
// the give makes the same test before it releases.
int gp_takeWndMutex() { return gp_backgroundRunning() && g_wnd_mutex ? waitMutex(g_wnd_mutex, 0, "hOcWndMutex") : 1; }
void gp_giveWndMutex() {
  if (gp_backgroundRunning() && g_wnd_mutex) releaseMutex(g_wnd_mutex, "hOcWndMutex");
}
int gp_takePaletteMutex() {
  return gp_backgroundRunning() && g_palette_mutex ? waitMutex(g_palette_mutex, 0, "hPaletteMutex") : 1;
}
void gp_givePaletteMutex() {
  if (gp_backgroundRunning() && g_palette_mutex) releaseMutex(g_palette_mutex, "hPaletteMutex");
}
