// The device-event multiplexer: the source table, the polling thread's passes and the read that
// waits for device data and window messages together.
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "core/errors.h"
#include "platform/win/dev_event.h"
#include "platform/win/sync.h"
#include "platform/win/window.h"
#include "support/capture_printf.h"

namespace dev_event_test {

namespace {

using namespace win;

// The source table outlives a single test, so it is reset on both sides of each one. The tests
// rely on this: one expects a read to find no sources, another fills the table to its last slot.
class DevEvent : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(dev_init_cntrl(1), 0); }
  void TearDown() override {
    dev_init_cntrl(1);
    ResetWindowLayer();
  }
  // Posts a message to a thread (or a window) from another thread after a delay.
  struct Later {
    // Used only when window is null; otherwise the message goes to the window's queue.
    DWORD thread;
    HWND window;
    UINT msg;
    DWORD delay;
  };
  // The new thread reads l after its delay, so the caller must keep the struct alive until it has
  // waited for the returned handle.
  static HANDLE post_later(Later* l) {
    return CreateThread(
        [](void* a) -> DWORD {
          auto* p = static_cast<Later*>(a);
          Sleep(p->delay);
          if (p->window) PostMessageA(p->window, p->msg, 1, 2);
          else PostThreadMessageA(p->thread, p->msg, 1, 2);
          return 0;
        },
        l, false, nullptr);
  }
};

TEST_F(DevEvent, NothingRegisteredAnswersNothingAfterOnePassOrWaitsForAMessage) {
  devInfo out{};
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(dev_data_read(kDevAnyType, &out, 0), kDevNothing);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1000));

  MSG buf{};
  // Registered with handle 0, the source takes a message posted to the thread itself. The context
  // pointer serves twice: the read stores the message in it and hands the same pointer back in
  // out.context.
  ASSERT_EQ(dev_add_device(DEV_WINDOW, 0, &buf), 0);
  Later l{GetCurrentThreadId(), nullptr, WM_USER + 5, 250};
  HANDLE th = post_later(&l);
  EXPECT_EQ(dev_data_read(kDevAnyType, &out, 1), DEV_WINDOW);
  EXPECT_EQ(buf.message, UINT(WM_USER + 5));
  EXPECT_EQ(out.context, &buf);
  EXPECT_EQ(out.type, DEV_WINDOW);
  WaitForSingleObject(th, INFINITE);
  CloseHandle(th);
}

LRESULT plain_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

TEST_F(DevEvent, InputForAnUnregisteredWindowWakesTheReadButIsNotTaken) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = plain_proc;
  wc.lpszClassName = "D";
  RegisterClassA(&wc);
  HWND a = CreateWindowExA(0, "D", "a", 0, 0, 0, 10, 10, nullptr);
  HWND b = CreateWindowExA(0, "D", "b", 0, 0, 0, 10, 10, nullptr);
  MSG buf{};
  ASSERT_EQ(dev_add_device(DEV_WINDOW, intptr_t(a), &buf), 0);
  // The message for b comes first, so the read has to go on waiting after it and return only for
  // a's message, some 250 ms later.
  Later first{0, b, WM_USER + 1, 50}, second{0, a, WM_USER + 2, 300};
  HANDLE t1 = post_later(&first), t2 = post_later(&second);
  EXPECT_EQ(dev_data_read(kDevAnyType, nullptr, 1), DEV_WINDOW);
  EXPECT_EQ(buf.message, UINT(WM_USER + 2));
  EXPECT_EQ(buf.hwnd, a);
  MSG left;
  EXPECT_TRUE(PeekMessageA(&left, b, WM_USER + 1, WM_USER + 1, PM_REMOVE)) << "still queued";
  // Both threads hold pointers to first and second, which live on this stack, so they must end
  // before the test returns.
  for (HANDLE t : {t1, t2}) {
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
  }
}

TEST_F(DevEvent, ADisabledSourceIsNeverPolledUntilEnabledAgain) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // One byte in the pipe keeps the read end readable throughout, so only the disabled state can
  // explain the empty read below.
  ASSERT_EQ(write(fds[1], "k", 1), 1);
  ASSERT_EQ(dev_add_device(DEV_BOARD, fds[0], nullptr), 0);
  ASSERT_EQ(dev_set_event_state(fds[0], 0), 0);
  devInfo out{};
  uint32_t before = dev_poll_count(0);
  EXPECT_EQ(dev_data_read(kDevAnyType, &out, 0), kDevNothing);
  EXPECT_EQ(dev_poll_count(0), before);
  ASSERT_EQ(dev_set_event_state(fds[0], 1), 0);
  EXPECT_EQ(dev_data_read(kDevAnyType, &out, 0), DEV_BOARD);
  EXPECT_EQ(out.handle, fds[0]);
  // A read that does not wait makes a single pass, so the enabled source is polled just once more.
  EXPECT_EQ(dev_poll_count(0), before + 1);
  EXPECT_EQ(dev_data_read(DEV_CAN, &out, 0), kDevNothing) << "the mask leaves the board out";
  close(fds[0]);
  close(fds[1]);
}

TEST_F(DevEvent, AMotionControllerEventIsFoundAndReset) {
  // The controller's library signals its eventfd from a thread of its own.
  const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  ASSERT_GE(fd, 0);
  devMotionLink link{77, 2, dev_event_from_fd(fd)};
  ASSERT_EQ(dev_add_device(DEV_MOTION, 77, &link), 0);
  std::thread signaller([fd] {
    // Later than the read's start, as a controller's event comes while the program waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    (void)eventfd_write(fd, 1);
  });
  devInfo out{};
  EXPECT_EQ(dev_data_read(kDevAnyType, &out, 1), DEV_MOTION);
  EXPECT_EQ(out.context, &link);
  eventfd_t left = 0;
  EXPECT_NE(eventfd_read(fd, &left), 0) << "reset by the poll";
  // A std::thread must be joined before it is destroyed, and joining before the close keeps the
  // descriptor valid for the signaller's write.
  signaller.join();
  close(fd);
}

// The seven type bits are the only types; failures are logged under the operation's name.
TEST_F(DevEvent, TypeBitsAndLoggedFailures) {
  CapturePrintf cap;
  for (int32_t t : {1, 2, 4, 8, 16, 32, 64}) EXPECT_TRUE(dev_type_valid(t)) << t;
  // 3 and 6 combine two bits and 128 lies just past the last one. 0xFFFF is no type either, though
  // dev_data_read accepts it as a mask for any type.
  for (int32_t t : {0, 3, 6, 128, 0xFFFF, -1}) EXPECT_FALSE(dev_type_valid(t)) << t;
  cap.clear();
  EXPECT_EQ(dev_add_device(128, 1, nullptr), ERR_DEV_CNTRL);
  EXPECT_EQ(cap.text(), "dev_type_valid: dev_type=128 is invalid\ndev_add_device failed: err=ERR_DEV_CNTRL\n");
  cap.clear();
  EXPECT_EQ(dev_remove_device(77), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(cap.text(), "dev_remove_device failed: err=ERR_PARAM_OUT_OF_RANGE\n");
  ASSERT_EQ(dev_add_device(8, 300, nullptr), 0);
  for (int32_t state : {-1, 2}) EXPECT_EQ(dev_set_event_state(300, state), ERR_INVALID_PARAM) << state;
  for (int32_t state : {0, 1}) EXPECT_EQ(dev_set_event_state(300, state), 0) << state;
  // The reserved handle is refused as a bad argument, unlike an unknown handle, which gives
  // ERR_PARAM_OUT_OF_RANGE.
  EXPECT_EQ(dev_set_event_state(kDevNoHandle, 1), ERR_INVALID_PARAM);
  cap.clear();
  // A refused read returns 0, which is neither a type bit nor the value for no data; the error's
  // name appears only in the log.
  EXPECT_EQ(dev_data_read(128, nullptr, 0), 0);
  EXPECT_EQ(cap.text(), "dev_type_valid: dev_type=128 is invalid\ndev_data_read: ERR_DEV_CNTRL\n");
  // Any type, or one valid bit, is a read; nothing here has data.
  devInfo got{};
  EXPECT_EQ(dev_data_read(0xFFFF, &got, 0), 0x10000);
  EXPECT_EQ(dev_data_read(8, &got, 0), 0x10000);
}

TEST_F(DevEvent, TheWindowHandleIsTheFirstEnabledWindowSource) {
  ASSERT_EQ(dev_add_device(DEV_BOARD, 50, nullptr), 0);
  EXPECT_EQ(dev_window_handle(), nullptr) << "no window source";
  ASSERT_EQ(dev_add_device(DEV_WINDOW, 61, nullptr), 0);
  ASSERT_EQ(dev_add_device(DEV_WINDOW, 62, nullptr), 0);
  // Stops the test here on null, because the next line dereferences the pointer. The handle is
  // fetched again after each state change, since the answer follows the enabled sources in the
  // order they were added.
  ASSERT_NE(dev_window_handle(), nullptr);
  EXPECT_EQ(*dev_window_handle(), 61);
  ASSERT_EQ(dev_set_event_state(61, 0), 0);
  ASSERT_NE(dev_window_handle(), nullptr);
  EXPECT_EQ(*dev_window_handle(), 62) << "a disabled window is passed over";
  ASSERT_EQ(dev_set_event_state(62, 0), 0);
  EXPECT_EQ(dev_window_handle(), nullptr);
}

TEST_F(DevEvent, TableErrors) {
  CapturePrintf cap;
  EXPECT_EQ(dev_add_device(3, 1, nullptr), ERR_DEV_CNTRL);
  EXPECT_NE(cap.text().find("dev_type_valid: dev_type=3 is invalid\n"), std::string::npos);
  EXPECT_EQ(dev_add_device(DEV_MOTION, 1, nullptr), ERR_INVALID_PARAM);
  // The same kind of link with 2 in its second field is accepted in the motion test; 4 is refused
  // as not available.
  devMotionLink odd{1, 4, nullptr};
  EXPECT_EQ(dev_add_device(DEV_MOTION, 1, &odd), ERR_MC_NOT_AVAIL);
  // Every slot must still be free here, so this also shows that the three refused adds above took
  // none.
  for (int i = 0; i < kDevTableSize; ++i) ASSERT_EQ(dev_add_device(DEV_SERIAL_4, 100 + i, nullptr), 0);
  // A full table gives the same code as an invalid type; only the logged text tells them apart.
  EXPECT_EQ(dev_add_device(DEV_SERIAL_4, 200, nullptr), ERR_DEV_CNTRL);
  EXPECT_NE(cap.text().find("gl_DevInfo table is full"), std::string::npos);
  EXPECT_TRUE(dev_device_present(105));
  EXPECT_EQ(dev_remove_device(105), 0);
  EXPECT_FALSE(dev_device_present(105));
  EXPECT_EQ(dev_remove_device(105), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(dev_remove_device(kDevNoHandle), ERR_INVALID_PARAM);
  EXPECT_EQ(dev_set_event_state(100, 2), ERR_INVALID_PARAM);
  EXPECT_EQ(dev_set_event_state(999, 0), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_NE(cap.text().find("dev_set_event_state failed: err=ERR_PARAM_OUT_OF_RANGE\n"), std::string::npos);
  EXPECT_EQ(dev_data_read(3, nullptr, 0), 0);
  // The table is nearly full, but with serial sources only, so there is no window to report.
  EXPECT_EQ(dev_window_handle(), nullptr);
}

}  // namespace

}  // namespace dev_event_test
