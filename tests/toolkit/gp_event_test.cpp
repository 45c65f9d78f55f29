// Platform events on the headless screen: injected pointer, wheel and key input as event records,
// the Escape release, the look-ahead, the interval timer, remote-control messages and device
// reports.
#include <gtest/gtest.h>

#include <deque>
#include <utility>

#include "toolkit/gp_window_fixture.h"

namespace gp_event_test {
namespace {

using gptest::GpWindowFixture;
using namespace win;

TEST_F(GpWindowFixture, PointerInputCarriesPositionButtonsAndModifiers) {
  screen.mouseMove(50, 60);
  EXPECT_EQ(read(), kReadMessage);
  EXPECT_EQ(ev().type, kEvCursorMove);
  EXPECT_EQ(pt_x(ev().position), 50);
  EXPECT_EQ(pt_y(ev().position), 60);
  EXPECT_EQ(ev().extent, pt_make(1, 1));
  screen.key(VK_LSHIFT, true);
  screen.key(VK_RCONTROL, true);
  screen.advance(40);
  screen.button(present::kButtonLeft, true);
  read();
  EXPECT_EQ(ev().type, kEvLeftButtonDown) << "shift and control make no event of their own";
  EXPECT_EQ(ev().left_down, 1);
  // The modifier keys pressed earlier show up only here, as bits of the click's record.
  EXPECT_EQ(ev().modifiers, kModShift | kModRightControl);
  EXPECT_EQ(ev().elapsed, 40) << "since the last message, the control key";
  ASSERT_NE(ev().message, nullptr);
  EXPECT_EQ(ev().message->message, UINT(WM_LBUTTONDOWN));
  screen.button(present::kButtonRight, true);
  read();
  EXPECT_EQ(ev().type, kEvRightButtonDown);
  screen.wheel(-120);
  read();
  EXPECT_EQ(ev().type, kEvMouseWheel);
  EXPECT_EQ(ev().wheel_delta, -120);
  screen.button(present::kButtonMiddle, true);
  screen.button(present::kButtonMiddle, false);
  // Both middle button changes are queued before the first is read, and they still come out as two
  // events in order.
  read();
  EXPECT_EQ(ev().type, kEvMiddleButtonDown);
  read();
  EXPECT_EQ(ev().type, kEvMiddleButtonUp);
  EXPECT_EQ(ev().middle_down, 0);
}

TEST_F(GpWindowFixture, AMoveWithAButtonBitThatChangedIsThatButtonsEvent) {
  // The rows depend on their order, since each move is compared with the button state the row
  // before it left. In the fourth row two bits change at once and only the middle button is
  // reported. The right button's press makes no event of its own but is remembered, so clearing
  // its bit in the last row still gives a right button release.
  struct Case {
    WPARAM bits;
    uint32_t type;
  } const cases[] = {{MK_LBUTTON, kEvLeftButtonDown}, {MK_LBUTTON, kEvCursorMove}, {0, kEvLeftButtonUp},
                     {MK_MBUTTON | MK_RBUTTON, kEvMiddleButtonDown}, {MK_RBUTTON, kEvMiddleButtonUp},
                     {0, kEvRightButtonUp}};
  for (const Case& c : cases) {
    // The move is posted directly, so its button bits are the only sign of a press or release.
    PostMessageA(main->handle, WM_MOUSEMOVE, c.bits, MAKELPARAM(5, 5));
    read();
    EXPECT_EQ(ev().type, c.type) << c.bits;
  }
}

TEST_F(GpWindowFixture, KeysFollowTheKeyTable) {
  // key is the expected key_code, which is 0 for a key that reports only a character, and ch the
  // expected character. F5 gives 274 in both of its presses, but the character 116 only without
  // shift. A release normally gives kEvKeyboardUp with no code, as in the last row; VK_SNAPSHOT is
  // reported as a key press on its release.
  struct Case {
    int vk;
    bool shift, control, down;
    uint32_t type;
    int32_t key;
    int16_t ch;
  } const cases[] = {
      {VK_F5, true, false, true, kEvKeyboard, 274, 0},     {VK_F5, false, false, true, kEvKeyboard, 274, 116},
      {'A', false, true, true, kEvKeyboard, 0, 65},        {VK_RETURN, false, false, true, kEvKeyboard, 13, 13},
      {VK_TAB, false, false, true, kEvKeyboard, 9, 0},     {VK_PRIOR, false, false, true, kEvKeyboard, 260, 0},
      {VK_DOWN, false, false, true, kEvKeyboard, 267, 0},  {VK_DELETE, false, false, true, kEvKeyboard, 269, 0},
      {VK_DIVIDE, false, false, true, kEvKeyboard, 290, 0}, {VK_ESCAPE, false, false, true, kEvKeyboard, 27, 27},
      {VK_SNAPSHOT, false, false, false, kEvKeyboard, 97, 0}, {VK_F5, false, false, false, kEvKeyboardUp, 0, 0},
  };
  for (const Case& c : cases) {
    if (c.shift) screen.key(VK_LSHIFT, true);
    if (c.control) screen.key(VK_LCONTROL, true);
    screen.key(c.vk, c.down);
    read();
    EXPECT_EQ(ev().type, c.type) << c.vk;
    EXPECT_EQ(ev().key_code, c.key) << c.vk;
    EXPECT_EQ(ev().character, c.ch) << c.vk;
    if (c.vk == 'A') {
      read();
      EXPECT_EQ(ev().character, 1) << "the character that follows Control+A";
    }
    // These keys are followed by a character message, which has to be read here or the next row
    // would find it in place of its own event.
    if (c.vk == VK_RETURN || c.vk == VK_ESCAPE || c.vk == VK_TAB) read();  // their characters
    if (c.shift) screen.key(VK_LSHIFT, false);
    if (c.control) screen.key(VK_LCONTROL, false);
    // No row sets both modifiers, so one read takes the only release; a row with both would need
    // two.
    for (int i = 0; i < (c.shift || c.control ? 1 : 0); ++i) read();  // the release of the modifier
  }
}

TEST_F(GpWindowFixture, PlainLettersComeAsCharactersAndWideCharactersAsZero) {
  screen.key('Q', true);
  read();
  EXPECT_EQ(ev().type, kEvKeyboard);
  EXPECT_EQ(ev().character, 'q');
  EXPECT_EQ(ev().key_code, 0);
  // 300 does not fit in one byte, and the event keeps its type but carries no character.
  PostMessageA(main->handle, WM_CHAR, 300, 0);
  read();
  EXPECT_EQ(ev().type, kEvKeyboard);
  EXPECT_EQ(ev().character, 0);
}

TEST_F(GpWindowFixture, RemoteAbortIsEscapeFollowedByItsRelease) {
  // The abort is posted before the B key, so the release made for the Escape has to overtake a key
  // that is already waiting.
  gp_postMainMessage(kMsgRemoteAbort, 0, 0);
  screen.key('B', true);
  // The result is kReadNoMessage although the record is filled in, so the result alone does not
  // tell that nothing happened.
  EXPECT_EQ(read(), kReadNoMessage);
  EXPECT_EQ(ev().type, kEvKeyboard);
  EXPECT_EQ(ev().key_code, 27);
  EXPECT_EQ(ev().character, 27);
  read();
  EXPECT_EQ(ev().type, kEvKeyboardUp) << "the release comes before anything else";
  EXPECT_EQ(ev().key_code, 27);
  EXPECT_EQ(ev().character, 27);
  read();
  EXPECT_EQ(ev().character, 'b');
  // The key code takes the first value, 5, and the character the low 16 bits of the second:
  // 0x10007 gives 7.
  gp_postMainMessage(kMsgRemoteRequest, 5, 0x10007);
  read();
  EXPECT_EQ(ev().type, kEvRemoteRequest);
  EXPECT_EQ(ev().key_code, 5);
  EXPECT_EQ(ev().character, 7);
  gp_postMainMessage(kMsg9111, 9, 3);
  read();
  EXPECT_EQ(ev().type, kEvMessage9111);
}

TEST_F(GpWindowFixture, TheIntervalTimerComesFirstOnceItsTimeHasPassed) {
  // Setting the timer returns the interval it replaces, 0 here and 2 at the end, where it is set
  // back to 0.
  EXPECT_EQ(gp_setTimer(2), 0);
  screen.advance(2500);
  screen.key('C', true);
  // The key is already queued, yet the interval is reported first; the key is not lost and comes
  // with the next read.
  EXPECT_EQ(read(), kReadInterval);
  EXPECT_EQ(ev().type, kEvInterval);
  read();
  EXPECT_EQ(ev().character, 'c');
  EXPECT_EQ(gp_setTimer(0), 2);
}

TEST_F(GpWindowFixture, TheReadyTestHoldsWhatItFoundForTheNextRead) {
  EXPECT_EQ(gp_eventReady(main), 0) << "nothing within one pass";
  screen.key('D', true);
  EXPECT_EQ(gp_eventReady(main), 1);
  // The second call finds the event held by the first and takes nothing further, so D is still
  // read before E, which is queued later.
  EXPECT_EQ(gp_eventReady(main), 1) << "still held";
  screen.key('E', true);
  read();
  EXPECT_EQ(ev().character, 'd');
  read();
  EXPECT_EQ(ev().character, 'e');
}

// A key read ahead by the ready test after a click carries the buttons as they are then, not those
// of an event the ready test held before (a modal wait took the stale button for one still held).
TEST_F(GpWindowFixture, AnEventReadAheadCarriesTheButtonsOfItsTime) {
  screen.mouseMove(20, 20);
  read();
  EXPECT_EQ(ev().type, kEvCursorMove);
  screen.button(present::kButtonLeft, true);
  ASSERT_EQ(gp_eventReady(main), 1);
  read();
  EXPECT_EQ(ev().type, kEvLeftButtonDown);
  EXPECT_EQ(ev().left_down, 1);
  screen.button(present::kButtonLeft, false);
  read();
  EXPECT_EQ(ev().type, kEvLeftButtonUp);
  screen.key('K', true);
  ASSERT_EQ(gp_eventReady(main), 1);
  read();
  EXPECT_EQ(ev().type, kEvKeyboard);
  EXPECT_EQ(ev().character, 'k');
  EXPECT_EQ(ev().left_down, 0);
}

TEST_F(GpWindowFixture, AClickOnAWindowHoldingTheCaptureIsDispatchedThere) {
  GpRect r{10, 10, 50, 50};
  windowId* child = gp_create(main, &r);
  // The handler has to convert to a plain function pointer and so cannot capture; a static
  // variable is reachable without that. It is set to 0 separately because its initializer runs
  // only once, even if the test is repeated.
  static int child_clicks = 0;
  child_clicks = 0;
  gp_setChildLayerEntry([](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
    if (m == WM_LBUTTONDOWN) ++child_clicks;
    return 0;
  });
  // With the capture set, mouse input goes to the child and not to the main window, whose event
  // reading must then stay empty.
  SetCapture(child->handle);
  screen.mouseMove(20, 20);
  screen.button(present::kButtonLeft, true);
  EXPECT_EQ(gp_eventReady(main), 0) << "the move and the click made no event";
  EXPECT_EQ(child_clicks, 1);
  ReleaseCapture();
  screen.button(present::kButtonLeft, false);
  read();
  EXPECT_EQ(ev().type, kEvLeftButtonUp) << "without the capture the child's click is the main window's";
  EXPECT_EQ(pt_x(ev().position), 20);
  // Cleared before the child is destroyed, so that the messages of its destruction do not reach
  // this handler.
  gp_setChildLayerEntry(nullptr);
  gp_destroy(child);
}

// Device reports: a CAN node whose queue the test fills.
std::deque<std::pair<int32_t, int32_t>> g_can;
std::deque<std::pair<int32_t, int32_t>> g_board;

TEST_F(GpWindowFixture, DeviceReportsBecomeTheirEvents) {
  // The source hook reports 1 as long as the queue holds something, which is how the reading code
  // learns that a report is waiting.
  devSourceHooks src{nullptr, [](void*) { return g_can.empty() ? 0 : 1; }};
  dev_set_source_hooks(&src);
  GpDeviceHooks h{};
  // Returns 0 after taking the oldest report from the queue and 1 when there is none. The queue is
  // global because a hook without captures cannot reach a local one.
  h.can_event_get = [](void*, int32_t* k, int32_t* v) {
    if (g_can.empty()) return 1;
    *k = g_can.front().first;
    *v = g_can.front().second;
    g_can.pop_front();
    return 0;
  };
  h.can_product_code = [](void*) -> uint32_t { return 0x267215D7; };
  h.can_get_av_mode = [](void*, int32_t* mode) {
    *mode = 1;
    return 0;
  };
  gp_setDeviceHooks(&h);
  int node = 0;
  ASSERT_EQ(dev_add_device(DEV_CAN, 900, &node), 0);
  // Most kinds pass their value on as key_code, so 12 and 4 come through. Kind 7 has the value 0
  // but gives 1, the mode that the can_get_av_mode hook reports. Kind 9 becomes an Escape key
  // press and stands last, because its release follows as an event of its own and is read after
  // the loop.
  struct Case {
    int32_t kind, value;
    uint32_t type;
    int32_t key;
  } const cases[] = {{3, 0, kEvCan34, 0},    {4, 12, kEvSerial25, 12}, {5, 0, kEvAlignView, 0},
                     {7, 0, kEvSerial27, 1}, {13, 0, kEvCan41, 0},     {14, 4, kEvSerial26, 4},
                     {9, 0, kEvKeyboard, 27}};
  for (const Case& c : cases) {
    g_can.push_back({c.kind, c.value});
    EXPECT_EQ(read(), kReadNoMessage);
    EXPECT_EQ(ev().type, c.type) << c.kind;
    EXPECT_EQ(ev().key_code, c.key) << c.kind;
    if (c.type != kEvKeyboard) {
      EXPECT_EQ(ev().source, 900) << "the event names the device that reported it";
    }
  }
  read();
  EXPECT_EQ(ev().type, kEvKeyboardUp) << "a device Escape has its release too";
  tra_state.running = 1;
  g_can.push_back({9, 0});
  g_can.push_back({8, 0});
  // One read passes over kind 9 and returns the event of kind 8 queued behind it.
  read();
  EXPECT_EQ(ev().type, kEvCan35) << "no Escape while a remote client is served";
  dev_remove_device(900);
  dev_set_source_hooks(nullptr);
}

}  // namespace
}  // namespace gp_event_test
