// The counted GUI locks between the main and the background thread, the background thread with
// the main thread's pump, and input forwarded to it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <vector>

#include "platform/win/sync.h"
#include "support/capture_printf.h"
#include "toolkit/gp_window_fixture.h"
#include "toolkit/platform/gp_locks.h"

namespace gp_locks_test {
namespace {

using gptest::GpWindowFixture;
using namespace win;
using Clock = std::chrono::steady_clock;

TEST(GuiLocks, WithoutABackgroundThreadEveryClaimIsGranted) {
  EXPECT_EQ(NT_ClaimLaykitLock(200), 1);
  EXPECT_EQ(NT_GetNumLaykitLocks(), 0);
  EXPECT_EQ(NT_ReleaseLaykitLock(), 1);
}

// Another thread that claims one GUI lock and holds it until released; locking runs between it
// and this thread meanwhile.
class LockHolder {
 public:
  LockHolder() {
    DWORD id = 0;
    thread_ = CreateThread(&hold, this, true, &id);
    NT_ConfigureLaykitLocking(GetCurrentThreadId(), id);
    ResumeThread(thread_);
    WaitForSingleObject(holding_, INFINITE);
  }
  ~LockHolder() {
    release();
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    NT_ConfigureLaykitLocking(0, 0);
    for (HANDLE e : {holding_, release_, done_}) CloseHandle(e);
  }
  // Gives the lock up and waits until it is free.
  void release() {
    SetEvent(release_);
    WaitForSingleObject(done_, INFINITE);
  }

 private:
  static DWORD hold(void* a) {
    auto* h = static_cast<LockHolder*>(a);
    NT_ClaimLaykitLock(0);
    SetEvent(h->holding_);
    WaitForSingleObject(h->release_, INFINITE);
    NT_ReleaseLaykitLock();
    SetEvent(h->done_);
    return 0;
  }
  HANDLE holding_ = CreateEventA(true, false, nullptr), release_ = CreateEventA(true, false, nullptr),
         done_ = CreateEventA(true, false, nullptr);
  HANDLE thread_ = nullptr;
};

TEST(GuiLocks, AClaimWaitsForTheOtherThreadsLocksAtMostItsTimeout) {
  LockHolder holder;
  auto t0 = Clock::now();
  EXPECT_EQ(NT_ClaimLaykitLock(200), 0);
  auto waited = Clock::now() - t0;
  EXPECT_GE(waited, std::chrono::milliseconds(190));
  EXPECT_LT(waited, std::chrono::milliseconds(1500));
  EXPECT_EQ(NT_GetNumLaykitLocks(), 0) << "a refused claim changes no count";
  holder.release();
  t0 = Clock::now();
  EXPECT_EQ(NT_ClaimMultipleLaykitLocks(200, 2), 1);
  EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(150));
  EXPECT_EQ(NT_GetNumLaykitLocks(), 2);
  {
    CapturePrintf cap;
    int32_t released = -1;
    EXPECT_EQ(NT_ReleaseMultipleLaykitLocks(3, &released), 0);
    EXPECT_EQ(released, 2);
    EXPECT_EQ(cap.text(), "subtractLocks: MAIN thread tried to release 3 locks but only owned 2 locks\n");
  }
  EXPECT_EQ(NT_GetNumLaykitLocks(), 0);
  // Releasing exactly what is held is no fault; a count of 0 or less releases everything.
  for (int32_t n : {3, 0, -1}) {
    ASSERT_EQ(NT_ClaimMultipleLaykitLocks(200, 3), 1);
    CapturePrintf cap;
    int32_t released = -1;
    EXPECT_EQ(NT_ReleaseMultipleLaykitLocks(n, &released), 1) << n;
    EXPECT_EQ(released, 3) << n;
    EXPECT_EQ(NT_GetNumLaykitLocks(), 0) << n;
    EXPECT_EQ(cap.text(), "") << n;
  }
  // A third thread is refused.
  struct Third {
    int answer;
    DWORD id;
  } third{-1, 0};
  {
    CapturePrintf cap;
    HANDLE t3 = CreateThread(
        [](void* a) -> DWORD {
          auto* t = static_cast<Third*>(a);
          t->id = GetCurrentThreadId();
          t->answer = NT_ClaimLaykitLock(100);
          return 0;
        },
        &third, false, nullptr);
    WaitForSingleObject(t3, INFINITE);
    CloseHandle(t3);
    EXPECT_EQ(third.answer, 0);
    EXPECT_EQ(cap.text(), "NT_ClaimMultipleLaykitLocks: unexpected thread ID " + std::to_string(third.id) + "\n");
  }
}

TEST_F(GpWindowFixture, ABackgroundThreadThatEndsAtOnceGivesItsExitCodeAndLockingEnds) {
  EXPECT_EQ(gp_runInBackground([](void*) -> DWORD { return 17; }, nullptr), 17);
  EXPECT_FALSE(gp_backgroundRunning());
  NT_ClaimLaykitLock(0);
  EXPECT_EQ(NT_GetNumLaykitLocks(), 0) << "locking is off";
}

// The background thread holds the lock while the main window must repaint: the paint is skipped
// after at most 200 ms, and once the lock is given up the next paint gets through.
TEST_F(GpWindowFixture, PaintWhileTheBackgroundHoldsTheLockIsSkipped) {
  struct Ctx {
    HWND main;
    int exposes_while_held;
  } ctx{main->handle, -1};
  int32_t code = gp_runInBackground(
      [](void* a) -> DWORD {
        auto* c = static_cast<Ctx*>(a);
        NT_ClaimLaykitLock(0);
        int before = gptest::g_exposes;
        InvalidateRect(c->main, nullptr, 0);
        Sleep(600);
        c->exposes_while_held = gptest::g_exposes - before;
        NT_ReleaseLaykitLock();
        InvalidateRect(c->main, nullptr, 0);
        for (int i = 0; i < 100 && gptest::g_exposes == before; ++i) Sleep(20);
        return gptest::g_exposes > before ? 3 : 4;
      },
      &ctx);
  EXPECT_EQ(ctx.exposes_while_held, 0);
  EXPECT_EQ(code, 3);
}

// The main window's paint waits 200 ms for the lock another thread holds, then gives up without
// drawing; once the lock is free the paint gets through.
TEST_F(GpWindowFixture, APaintWaitsTwoHundredMillisecondsForTheLock) {
  {
    LockHolder holder;
    int before = gptest::g_exposes;
    InvalidateRect(main->handle, nullptr, 0);
    auto t0 = Clock::now();
    UpdateWindow(main->handle);
    auto waited = Clock::now() - t0;
    EXPECT_GE(waited, std::chrono::milliseconds(190));
    EXPECT_LT(waited, std::chrono::milliseconds(700));
    EXPECT_EQ(gptest::g_exposes, before);
    holder.release();
    InvalidateRect(main->handle, nullptr, 0);
    UpdateWindow(main->handle);
    EXPECT_GT(gptest::g_exposes, before);
  }
}

// Input pressed on the main window reaches the background thread's event reads; while a remote
// client runs, function keys are forwarded once more as they are.
TEST_F(GpWindowFixture, TheBackgroundThreadReadsTheInputTheMainThreadForwards) {
  tra_state.running = 1;
  screen.press(VK_F5);
  screen.press('A');
  struct Seen {
    std::vector<std::pair<uint32_t, int32_t>> events;
  } seen;
  int32_t code = gp_runInBackground(
      [](void* a) -> DWORD {
        auto* s = static_cast<Seen*>(a);
        NT_ClaimLaykitLock(0);
        auto end = Clock::now() + std::chrono::seconds(3);
        while (Clock::now() < end && s->events.size() < 6) {
          if (!gp_eventReady(nullptr)) continue;
          gpEvent e{};
          gp_readEvent(nullptr, &e);
          s->events.push_back({e.type, e.type == kEvKeyboard && e.key_code == 0 ? e.character : e.key_code});
        }
        NT_ReleaseLaykitLock();
        return 0;
      },
      &seen);
  EXPECT_EQ(code, 0);
  int f5_down = 0, f5_up = 0, letters = 0;
  for (auto [type, key] : seen.events) {
    if (type == kEvKeyboard && key == 274) ++f5_down;
    if (type == kEvKeyboardUp) ++f5_up;
    if (type == kEvKeyboard && key == 'a') ++letters;
  }
  EXPECT_EQ(f5_down, 2);
  EXPECT_EQ(f5_up, 3) << "F5's release twice, A's once";
  EXPECT_EQ(letters, 1);
}

// The keys forwarded twice run from F1 to F11: F12 comes once.
TEST_F(GpWindowFixture, FunctionKeysUpToF11AreForwardedTwice) {
  tra_state.running = 1;
  screen.press(VK_F11);
  screen.press(VK_F12);
  struct Seen {
    std::vector<std::pair<uint32_t, int32_t>> events;
  } seen;
  int32_t code = gp_runInBackground(
      [](void* a) -> DWORD {
        auto* s = static_cast<Seen*>(a);
        NT_ClaimLaykitLock(0);
        auto end = Clock::now() + std::chrono::seconds(3);
        while (Clock::now() < end && s->events.size() < 6) {
          if (!gp_eventReady(nullptr)) continue;
          gpEvent e{};
          gp_readEvent(nullptr, &e);
          s->events.push_back({e.type, e.key_code});
        }
        NT_ReleaseLaykitLock();
        return 0;
      },
      &seen);
  tra_state.running = 0;
  EXPECT_EQ(code, 0);
  int f11 = 0, f12 = 0;
  for (auto [type, key] : seen.events) {
    if (type == kEvKeyboard && key == 280) ++f11;
    if (type == kEvKeyboard && key == 281) ++f12;
  }
  EXPECT_EQ(f11, 2);
  EXPECT_EQ(f12, 1);
}

// Escape pressed while a remote client's script runs goes to the hook that stops the script; the
// server thread that reads forwarded keys is inside the script.
TEST_F(GpWindowFixture, EscapeWhileARemoteScriptRunsGoesToTheServersHook) {
  tra_state.running = 1;
  tra_state.executing = 1;
  static std::atomic<int> escapes{0};
  gp_remoteEscapeHook = [] { ++escapes; };
  screen.press(VK_ESCAPE);
  int32_t code = gp_runInBackground(
      [](void*) -> DWORD {
        auto end = Clock::now() + std::chrono::seconds(1);
        while (Clock::now() < end && !escapes) Sleep(5);
        return escapes ? 1 : 0;
      },
      nullptr);
  tra_state.running = tra_state.executing = 0;
  gp_remoteEscapeHook = nullptr;
  EXPECT_EQ(code, 1);
  EXPECT_EQ(escapes, 1);
}

}  // namespace
}  // namespace gp_locks_test
