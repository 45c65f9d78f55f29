// The window layer over the headless presenter: windows and children in one buffer, queues and
// their filters, the paint cycle, input routing, timers on the injected clock, and the kernel
// objects with their waits.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/present/headless_presenter.h"
#include "platform/win/sync.h"
#include "platform/win/window.h"

namespace win_test {

namespace {

using namespace win;

// Exercises the window layer through its Win32-style calls, with a headless presenter standing in
// for screen, input devices and clock. The fixture installs the presenter, resets the layer and
// registers a class whose procedure logs into g_seen; tests then inject input through the
// presenter and read the queue, the log or the pixels. The log shows what reached a procedure,
// while PeekMessageA shows what is still queued, and the two are checked separately. The WinSync
// and Headless cases run without the fixture, so they close their own handles and withdraw their
// own presenters.
std::vector<MSG> g_seen;

// Logs each message before handling it, so sent messages show up here as well as dispatched ones.
// Time and point are stored as zero because a window procedure is not given them.
LRESULT record_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  g_seen.push_back(MSG{w, msg, wp, lp, 0, {0, 0}});
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    gdi::HBRUSH red = gdi::CreateSolidBrush(gdi::RGB(255, 0, 0));
    RECT c;
    GetClientRect(w, &c);
    gdi::FillRect(dc, &c, red);
    gdi::DeleteObject(red);
    // EndPaint completes the validation of the window. Without the BeginPaint and EndPaint pair,
    // WM_PAINT would be synthesised again and again.
    EndPaint(w, &ps);
    return 0;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

class WinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    present::set_presenter(&screen);
    ResetWindowLayer();
    // The log is a global, so entries from an earlier case would otherwise be counted in this one.
    g_seen.clear();
    WNDCLASSA wc{};
    wc.lpfnWndProc = record_proc;
    wc.cbWndExtra = 24;
    wc.lpszClassName = "T";
    ASSERT_TRUE(RegisterClassA(&wc));
  }
  void TearDown() override {
    // The layer is reset while the presenter is still installed; the pointer is withdrawn
    // afterwards, before the screen member is destroyed with the fixture.
    ResetWindowLayer();
    present::set_presenter(nullptr);
  }
  // Needs class "T" to be registered. The window covers x to x + w - 1 and y to y + h - 1 on the
  // screen.
  HWND top(int x, int y, int w, int h) { return CreateWindowExA(0, "T", "top", WS_VISIBLE, x, y, w, h, nullptr); }
  // Dispatches everything pending, paints included.
  void pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }
  // Empties the queue without dispatching and returns the message numbers in order, paints left
  // out. A paint is not used up by PM_REMOVE, so it is validated by hand; otherwise the loop would
  // never end. Tests also call this just to discard what creating a window left behind.
  std::vector<UINT> posted() {
    std::vector<UINT> v;
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message != WM_PAINT) v.push_back(m.message);
      else ValidateRect(m.hwnd, nullptr);
    }
    return v;
  }
  // A new screen for each test, since the fixture object is built anew: input state, pixels and
  // clock do not carry over.
  present::HeadlessPresenter screen{640, 480};
};

TEST_F(WinTest, PaintIsSynthesisedOnlyWhenTheQueueIsOtherwiseEmptyAndReachesTheScreen) {
  HWND w = top(10, 20, 100, 50);
  PostMessageA(w, WM_USER, 1, 2);
  MSG m;
  // The window has needed painting since it was created, yet the posted message must come out
  // first.
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_USER));
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_PAINT));
  DispatchMessageA(&m);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << "a validated window asks for no more paint";
  // The window spans x 10 to 109 and y 20 to 69, so these are its first and last pixels, and x =
  // 110 is the first column outside.
  EXPECT_EQ(screen.pixel(10, 20), 0xFF0000u);
  EXPECT_EQ(screen.pixel(109, 69), 0xFF0000u);
  EXPECT_EQ(screen.pixel(110, 20), 0u);
  // Client coordinates. The whole window was validated above, so the update rectangle can only
  // come from this part.
  RECT part{5, 5, 10, 10};
  InvalidateRect(w, &part, 0);
  RECT u;
  EXPECT_TRUE(GetUpdateRect(w, &u, 0));
  EXPECT_EQ(u.left, 5);
  EXPECT_EQ(u.bottom, 10);
}

TEST_F(WinTest, ChildrenDrawIntoTheTopLevelBufferClippedByTheirParent) {
  HWND t = top(0, 0, 100, 100);
  HWND c = CreateWindowExA(0, "T", "c", WS_CHILD | WS_VISIBLE, 80, 10, 50, 20, t);
  ASSERT_TRUE(c);
  auto* cw = static_cast<gdi::Window*>(c);
  // The same surface pointer for both shows that the child has no buffer of its own.
  EXPECT_EQ(cw->windowSurface(), static_cast<gdi::Window*>(t)->windowSurface());
  // The child would reach 80 + 50 = 130, but the parent is 100 wide, so the visible part ends at
  // 100.
  RECT r = cw->clientOnSurface();
  EXPECT_EQ(r.left, 80);
  EXPECT_EQ(r.right, 100) << "cut at the parent's edge";
  POINT p{0, 0};
  ClientToScreen(c, &p);
  EXPECT_EQ(p.x, 80);
  EXPECT_EQ(GetParent(c), t);
  EXPECT_TRUE(IsChild(t, c));
}

TEST_F(WinTest, FiltersSeparateWindowAndThreadMessages) {
  HWND a = top(0, 0, 10, 10), b = top(20, 0, 10, 10);
  // Drops creation messages and pending paints, so that only the three messages posted below are
  // in the queue.
  posted();
  PostMessageA(a, WM_USER + 1, 0, 0);
  PostMessageA(nullptr, WM_USER + 2, 0, 0);
  PostMessageA(b, WM_USER + 3, 0, 0);
  MSG m;
  // A window filter has to pass over the two older messages and leave them in place for the peeks
  // below.
  ASSERT_TRUE(PeekMessageA(&m, b, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_USER + 3));
  // This filter takes only messages without a window, whereas a null filter takes messages of
  // either kind.
  ASSERT_TRUE(PeekMessageA(&m, kThreadMessagesOnly, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_USER + 2));
  EXPECT_EQ(m.hwnd, nullptr);
  // PM_NOREMOVE leaves the message queued, which is why the range filter two lines on can still
  // take it.
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, UINT(WM_USER + 1));
  ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_USER + 1, WM_USER + 1, PM_REMOVE));
  EXPECT_FALSE(PeekMessageA(&m, kThreadMessagesOnly, 0, 0, PM_REMOVE));
}

TEST_F(WinTest, InputGoesToTheWindowUnderThePointerOrTheCaptureAndKeysToTheFocus) {
  HWND t = top(100, 100, 200, 200);
  HWND c = CreateWindowExA(0, "T", "c", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, t);
  posted();
  // The child's client area starts at 100 + 10 = 110 in both directions, so screen point (120,
  // 130) becomes (10, 20) in the child.
  screen.mouseMove(120, 130);
  // Shift goes down before the button, so the click must carry MK_SHIFT. The left shift key is
  // reported as plain VK_SHIFT.
  screen.key(VK_LSHIFT, true);
  screen.button(present::kButtonLeft, true);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE));
  EXPECT_EQ(m.hwnd, c);
  EXPECT_EQ(GET_X_LPARAM(m.lParam), 10);
  EXPECT_EQ(GET_Y_LPARAM(m.lParam), 20);
  EXPECT_EQ(m.pt.x, 120);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
  EXPECT_EQ(m.hwnd, t) << "keys go to the focus, which showing gave the top-level window";
  EXPECT_EQ(m.wParam, WPARAM(VK_SHIFT));
  ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE));
  EXPECT_EQ(m.wParam, WPARAM(MK_LBUTTON | MK_SHIFT));
  SetCapture(c);
  // Outside every window, but the capture still directs it to the child: 5 - 110 = -105. The
  // coordinate must therefore be read as signed.
  screen.mouseMove(5, 5);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE));
  EXPECT_EQ(m.hwnd, c);
  EXPECT_EQ(GET_X_LPARAM(m.lParam), -105);
  ReleaseCapture();
  screen.mouseMove(5, 5);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE)) << "no window there";
  screen.wheel(-240);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_MOUSEWHEEL, WM_MOUSEWHEEL, PM_REMOVE));
  // HIWORD gives an unsigned 65296 here; the cast to 16 signed bits brings back -240, two wheel
  // steps of 120.
  EXPECT_EQ(int16_t(HIWORD(m.wParam)), -240);
}

TEST_F(WinTest, TranslateAddsTheCharacterRightAfterItsKey) {
  HWND t = top(0, 0, 10, 10);
  posted();
  // One key press with its modifiers and the character it must produce. Control with a letter
  // gives the letter's position in the alphabet, so control and A give 1.
  struct Case {
    int vk;
    bool shift, control;
    int ch;  // -1: no character
  } const cases[] = {{'A', false, false, 'a'}, {'A', true, false, 'A'}, {'A', false, true, 1},
                     {VK_RETURN, false, false, 13}, {VK_F5, false, false, -1},
                     // the punctuation of paths: "/", "_", ".", "-"
                     {0xBF, false, false, '/'},     {0xBD, true, false, '_'},   {0xBE, false, false, '.'},
                     {0xBD, false, false, '-'},     {0xBF, false, true, -1},
                     // the wildcards of name templates: "*" on Shift+8 or the keypad, "?" on Shift+/
                     {'8', true, false, '*'},       {'8', false, false, '8'},   {VK_MULTIPLY, false, false, '*'},
                     {0xBF, true, false, '?'},      {'1', true, false, '!'},    {'0', true, false, ')'}};
  for (const Case& c : cases) {
    if (c.shift) screen.key(VK_LSHIFT, true);
    if (c.control) screen.key(VK_LCONTROL, true);
    // Removes the key messages of the modifiers, so that the next one read is the key under test.
    posted();
    screen.key(c.vk, true);
    // A marker queued behind the key before it is translated. The character must overtake it; for
    // a key without one, such as F5, the marker is what comes next.
    PostMessageA(t, WM_USER, 0, 0);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    TranslateMessage(&m);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    if (c.ch < 0) {
      EXPECT_EQ(m.message, UINT(WM_USER)) << c.vk;
    } else {
      EXPECT_EQ(m.message, UINT(WM_CHAR)) << c.vk;
      EXPECT_EQ(int(m.wParam), c.ch) << c.vk;
    }
    // Modifier state lives in the layer between cases, so every key pressed is released, and the
    // releases and any remaining marker are drained.
    screen.key(c.vk, false);
    if (c.shift) screen.key(VK_LSHIFT, false);
    if (c.control) screen.key(VK_LCONTROL, false);
    posted();
  }
}

TEST_F(WinTest, TimersFollowTheInjectedClock) {
  HWND t = top(0, 0, 10, 10);
  posted();
  SetTimer(t, 7, 500);
  MSG m;
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  // One millisecond short of the period; the next step of 1 reaches 500 exactly.
  screen.advance(499);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  screen.advance(1);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_TIMER));
  EXPECT_EQ(m.wParam, WPARAM(7));
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << "rescheduled";
  KillTimer(t, 7);
  // Twice the period, so a timer that survived KillTimer would be due.
  screen.advance(1000);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WinTest, DestroySendsDestroyToTheWindowAndItsChildrenAndDropsTheirMessages) {
  HWND t = top(0, 0, 10, 10);
  HWND c = CreateWindowExA(0, "T", "c", WS_CHILD, 0, 0, 5, 5, t);
  // Still queued when its window is destroyed; the empty queue below shows that it was dropped.
  PostMessageA(c, WM_USER, 0, 0);
  g_seen.clear();
  DestroyWindow(t);
  // Exactly one message each, parent before child. The assertion also guards the two index reads
  // that follow.
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].hwnd, t);
  EXPECT_EQ(g_seen[1].hwnd, c);
  EXPECT_FALSE(IsWindow(c));
  EXPECT_TRUE(posted().empty());
  PostQuitMessage(3);
  MSG q;
  // GetMessageA returns 0 for the quit message and hands the exit code over in wParam.
  EXPECT_EQ(GetMessageA(&q, nullptr, 0, 0), 0);
  EXPECT_EQ(q.wParam, WPARAM(3));
}

TEST_F(WinTest, MaximiseFillsTheScreenAndSendsTheSize) {
  HWND t = top(10, 10, 100, 100);
  g_seen.clear();
  ShowWindow(t, SW_SHOWMAXIMIZED);
  RECT r;
  GetWindowRect(t, &r);
  EXPECT_EQ(r.right, 640);
  EXPECT_EQ(r.bottom, 480);
  bool sized = false;
  // Each WM_SIZE overwrites the flag, so the last one sent decides.
  for (const MSG& m : g_seen)
    if (m.message == WM_SIZE) sized = GET_X_LPARAM(m.lParam) == 640 && GET_Y_LPARAM(m.lParam) == 480;
  EXPECT_TRUE(sized);
  WINDOWPLACEMENT p;
  GetWindowPlacement(t, &p);
  EXPECT_EQ(p.showCmd, UINT(SW_SHOWMAXIMIZED));
  // The restored rectangle survives maximising: 10 + 100 = 110, not 640.
  EXPECT_EQ(p.rcNormalPosition.right, 110);
}

TEST(WinSync, EventsMutexesAndThreads) {
  // The arguments give manual reset first and initial state second: the first event starts
  // unsignalled, the other signalled. A timeout of 0 then only tests the state.
  HANDLE manual = CreateEventA(true, false, nullptr), autor = CreateEventA(false, true, nullptr);
  EXPECT_EQ(WaitForSingleObject(manual, 0), DWORD(WAIT_TIMEOUT));
  EXPECT_EQ(WaitForSingleObject(autor, 0), DWORD(WAIT_OBJECT_0));
  EXPECT_EQ(WaitForSingleObject(autor, 0), DWORD(WAIT_TIMEOUT)) << "an auto-reset event resets when taken";
  SetEvent(manual);
  EXPECT_EQ(WaitForSingleObject(manual, 0), DWORD(WAIT_OBJECT_0));
  EXPECT_EQ(WaitForSingleObject(manual, 0), DWORD(WAIT_OBJECT_0));

  // The creating thread does not own it yet. Each successful wait adds one level of ownership, and
  // each level needs its own release.
  HANDLE mx = CreateMutexA(false, nullptr);
  EXPECT_EQ(WaitForSingleObject(mx, 0), DWORD(WAIT_OBJECT_0));
  EXPECT_EQ(WaitForSingleObject(mx, 0), DWORD(WAIT_OBJECT_0)) << "recursive";
  struct Ctx {
    HANDLE mx;
    DWORD got;
  } ctx{mx, 0};
  auto try_take = [](void* a) -> DWORD {
    auto* c = static_cast<Ctx*>(a);
    c->got = WaitForSingleObject(c->mx, 50);
    return 5;
  };
  DWORD id = 0;
  HANDLE th = CreateThread(try_take, &ctx, false, &id);
  // The thread must have ended before ctx.got is read; it gives up after 50 ms, far within this
  // limit.
  EXPECT_EQ(WaitForSingleObject(th, 5000), DWORD(WAIT_OBJECT_0));
  EXPECT_EQ(ctx.got, DWORD(WAIT_TIMEOUT)) << "owned twice by this thread";
  DWORD code = 0;
  GetExitCodeThread(th, &code);
  EXPECT_EQ(code, 5u);
  CloseHandle(th);
  EXPECT_TRUE(ReleaseMutex(mx));
  EXPECT_TRUE(ReleaseMutex(mx));
  EXPECT_FALSE(ReleaseMutex(mx)) << "no longer owned";

  // A thread that ends holding a mutex leaves it abandoned; the next owner is told.
  auto keep = [](void* a) -> DWORD { return WaitForSingleObject(static_cast<HANDLE>(a), 0); };
  // Created suspended, so it cannot take the mutex before ResumeThread.
  th = CreateThread(keep, mx, true, nullptr);
  EXPECT_EQ(WaitForSingleObject(th, 20), DWORD(WAIT_TIMEOUT)) << "suspended";
  ResumeThread(th);
  WaitForSingleObject(th, INFINITE);
  CloseHandle(th);
  // An abandoned result still grants ownership, hence the release after it.
  EXPECT_EQ(WaitForSingleObject(mx, 0), DWORD(WAIT_ABANDONED));
  ReleaseMutex(mx);
  for (HANDLE h : {manual, autor, mx}) CloseHandle(h);
}

TEST(WinSync, MessageWaitWakesForNewInputOnlyOnce) {
  HANDLE never = CreateEventA(true, false, nullptr);
  PostThreadMessageA(GetCurrentThreadId(), WM_USER, 0, 0);
  // With one handle, index 1 means input rather than the handle, which stays unsignalled
  // throughout.
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &never, false, 0, QS_ALLINPUT), DWORD(WAIT_OBJECT_0 + 1));
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &never, false, 0, QS_ALLINPUT), DWORD(WAIT_TIMEOUT))
      << "the message is still there but not new";
  DWORD me = GetCurrentThreadId();
  std::atomic<bool> posted{false};
  std::pair<DWORD, std::atomic<bool>*> arg(me, &posted);
  HANDLE th = CreateThread(
      [](void* a) -> DWORD {
        // Gives the main thread time to enter its wait, so that the post wakes a sleeping waiter.
        Sleep(30);
        auto* p = static_cast<std::pair<DWORD, std::atomic<bool>*>*>(a);
        // Noted before posting: the wait may return the moment the message arrives.
        *p->second = true;
        PostThreadMessageA(p->first, WM_USER + 1, 0, 0);
        return 0;
      },
      &arg, false, nullptr);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &never, false, 5000, QS_ALLINPUT), DWORD(WAIT_OBJECT_0 + 1));
  // Well below the 5000 ms timeout, so the wake came from the message and not from the limit
  // running out.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(4));
  EXPECT_TRUE(posted);
  // The thread uses arg and posted on this stack, so it has to end before they go out of scope.
  WaitForSingleObject(th, INFINITE);
  CloseHandle(th);
  CloseHandle(never);
  // The two posted messages are this thread's: take them, so that no later case reads them.
  MSG left;
  while (PeekMessageA(&left, nullptr, 0, 0, PM_REMOVE)) {
  }
}

TEST(Headless, MessageBoxesFollowThePolicy) {
  present::HeadlessPresenter p(100, 100);
  present::set_presenter(&p);
  EXPECT_EQ(MessageBoxA(nullptr, "first", "T", 0), 1);
  // The policy replaces the default answer of 1 and chooses by the first letter: "quit?" gives 7,
  // other texts 6.
  p.setMessageBoxPolicy([](const char* text, const char*, unsigned) { return text[0] == 'q' ? 7 : 6; });
  EXPECT_EQ(MessageBoxA(nullptr, "quit?", "T", 0), 7);
  EXPECT_EQ(p.lastMessageBox(), "quit?");
  present::set_presenter(nullptr);
}

// The timed waits of another thread (a device's poll thread) show what was drawn on the
// presenter in use; one taken away meanwhile is no longer used once set_presenter returns, and
// may be destroyed.
TEST(Headless, APresenterTakenAwayWhileAnotherThreadWaitsIsNoLongerUsed) {
  // A presenter that only tracks its flushes. The members are atomic because flush runs on the
  // waiting thread while the test reads them.
  struct Flushed : present::Presenter {
    int32_t screenWidth() override { return 16; }
    int32_t screenHeight() override { return 16; }
    uint32_t tickCount() override { return 0; }
    double calendarSeconds() override { return 0; }
    void present(const gdi::Surface&, int32_t, int32_t, const gdi::RECT&) override {}
    int messageBox(const char*, const char*, unsigned) override { return 1; }
    void setInputSink(present::InputSink*) override {}
    void flush() override {
      flushing = true;
      // A flush that lasts, so that taking the presenter away can fall inside one.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      ++flushes;
      flushing = false;
    }
    std::atomic<bool> flushing{false};
    std::atomic<int> flushes{0};
  };
  // The event is never signalled, so each wait of 1 ms runs to its limit and the thread keeps
  // passing through the timed wait until stop is set.
  struct Waiter {
    HANDLE never = CreateEventA(true, false, nullptr);
    std::atomic<bool> stop{false};
  } w;
  HANDLE th = CreateThread(
      [](void* a) -> DWORD {
        auto* w = static_cast<Waiter*>(a);
        while (!w->stop) WaitForSingleObject(w->never, 1);
        return 0;
      },
      &w, false, nullptr);
  // Repeated because the moment of removal falls at a different point of the waiter's cycle each
  // time, sometimes inside a flush.
  for (int round = 0; round < 40; ++round) {
    auto p = std::make_unique<Flushed>();
    present::set_presenter(p.get());
    const auto t0 = std::chrono::steady_clock::now();
    while (p->flushes == 0 && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(5)) std::this_thread::yield();
    EXPECT_GT(p->flushes, 0) << "the waits do not flush the presenter in use";
    // Has to wait for a flush in progress, since p is destroyed at the end of the round and the
    // other thread would then be using freed memory.
    present::set_presenter(nullptr);
    EXPECT_FALSE(p->flushing) << "still flushed after it was taken away";
    const int flushes = p->flushes;
    // The span in which a late flush of the old presenter would show (the waiter flushes often).
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(p->flushes, flushes) << "flushed after it was taken away";
  }
  // The waiter reads w and its event, so it is stopped and joined before the handle is closed and
  // w goes out of scope.
  w.stop = true;
  WaitForSingleObject(th, INFINITE);
  CloseHandle(th);
  CloseHandle(w.never);
}

}  // namespace

}  // namespace win_test
