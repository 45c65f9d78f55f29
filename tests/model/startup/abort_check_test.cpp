#include <gtest/gtest.h>

#include <fcntl.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/system/message_box.h"
#include "core/system/signal_trap.h"
#include "model/startup/abort_check.h"
#include "model/startup/event_queue.h"
#include "model/startup/remote_control.h"
#include "support/capture_printf.h"

namespace abort_check_test {

namespace {

time_t fakeNow = 1000;
time_t fakeClock() { return fakeNow; }

class AbortCheck : public testing::Test {
 protected:
  void SetUp() override {
    abortClockHook = &fakeClock;
    resetAbortClock();
    ev_reset();
    userAbortFlag = 0;
    clearRemoteAbort();
  }
  void TearDown() override {
    abortClockHook = keep_;
    userAbortFlag = 0;
    clearRemoteAbort();
    ev_reset();
  }
  static void escape() { ev_put_event({EV_KEYBOARD, 27, 27}); }
  static void click() { ev_put_event({EV_LEFT_DOWN, 0, 0}); }
  time_t (*keep_)() = abortClockHook;
};

TEST_F(AbortCheck, LooksAtEventsOncePerSecond) {
  fakeNow = 1000;
  EXPECT_EQ(checkAbort(nullptr), 0);
  escape();
  EXPECT_EQ(checkAbort(nullptr), 0);  // same second: not looked at
  EXPECT_EQ(userAbortFlag, 0);
  fakeNow = 1001;
  EXPECT_EQ(checkAbort(nullptr), 1);
  EXPECT_EQ(userAbortFlag, 1);
  escape();
  fakeNow = 1002;
  EXPECT_EQ(checkAbort(nullptr), 1);  // the flag answers without reading events
  EXPECT_EQ(ev_event_ready(), 1);
}

TEST_F(AbortCheck, CountsEveryAbortAndConsumesEverything) {
  fakeNow = 2000;
  escape();
  click();
  ev_put_event({EV_MOTION_1, 0, 0});
  ev_put_event({EV_KEYBOARD, 0, 'a'});
  EXPECT_EQ(checkAbort(nullptr), 2);
  EXPECT_EQ(ev_event_ready(), 0);
}

// The window's input: what the program's main window has waiting, read after the posted events.
std::vector<ts_event> g_window;
int windowReady() { return g_window.empty() ? 0 : 1; }
int windowRead(ts_event* e) {
  if (g_window.empty()) return 0;
  *e = g_window.front();
  g_window.erase(g_window.begin());
  return 1;
}

TEST_F(AbortCheck, EscapeOnTheWindowAbortsAndTheWindowsOtherInputIsConsumed) {
  ev_window_input = {&windowReady, &windowRead};
  fakeNow = 2500;
  g_window = {{EV_LEFT_DOWN, 0, 0}, {EV_KEYBOARD, 'a', 'a'}};
  EXPECT_EQ(checkAbort(nullptr), 0);
  EXPECT_TRUE(g_window.empty());
  fakeNow = 2501;
  g_window = {{EV_KEYBOARD, 27, 27}};
  escape();  // a posted abort and the window's Escape: both count
  EXPECT_EQ(checkAbort(nullptr), 2);
  EXPECT_EQ(userAbortFlag, 1);
  // A click on the window interrupts a wait; a flush takes what is waiting on both.
  userAbortFlag = 0;
  g_window = {{EV_LEFT_DOWN, 0, 0}};
  EXPECT_TRUE(checkUserInterrupt());
  EXPECT_EQ(userAbortFlag, 0);
  g_window = {{EV_KEYBOARD, 27, 27}};
  click();
  flushPendingEvents();
  EXPECT_TRUE(g_window.empty());
  EXPECT_EQ(ev_event_ready(), 0);
  ev_window_input = {nullptr, nullptr};
}

// The instrument's waits flush the input typed meanwhile: inside a Measure (a prompt check lives)
// an Escape among it still aborts, a click or another key does not; outside one nothing aborts.
TEST_F(AbortCheck, AFlushInsideAMeasureKeepsTheEscape) {
  struct Row {
    bool measuring;
    ts_event event;
    int32_t aborted;
  } const rows[] = {{true, {EV_KEYBOARD, 27, 27}, 1}, {true, {EV_KEYBOARD, 'a', 'a'}, 0},
                    {true, {EV_LEFT_DOWN, 27, 0}, 0},  {false, {EV_KEYBOARD, 27, 27}, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.measuring) + " " + std::to_string(row.event.type));
    userAbortFlag = 0;
    ev_put_event(row.event);
    if (row.measuring) {
      PromptAbortCheck measure;
      flushPendingEvents();
    } else {
      flushPendingEvents();
    }
    EXPECT_EQ(ev_event_ready(), 0);
    EXPECT_EQ(userAbortFlag, row.aborted);
  }
}

TEST_F(AbortCheck, ClickInterruptsWithoutAborting) {
  click();
  EXPECT_TRUE(checkUserInterrupt());
  EXPECT_EQ(userAbortFlag, 0);
  fakeNow = 3000;
  click();
  EXPECT_EQ(checkAbort(nullptr), 0);
  escape();
  EXPECT_TRUE(checkUserInterrupt());
  EXPECT_EQ(userAbortFlag, 1);
}

TEST_F(AbortCheck, RemoteAbortWinsWithoutLookingAtEvents) {
  setRemoteAbort();
  escape();
  EXPECT_EQ(checkAbort(nullptr), 2);
  EXPECT_EQ(ev_event_ready(), 1);
  EXPECT_TRUE(checkUserInterrupt());
  EXPECT_EQ(userAbortFlag, 1);
}

// A pending termination signal aborts every wait at once, within the second the events were last
// looked at too, until the request is served.
TEST_F(AbortCheck, ATerminationSignalAbortsAtOnce) {
  const int signals[] = {SIGTERM, 0};
  ASSERT_EQ(u_install_signal_handlers(signals), 0);
  u_set_signal_trap_fd(open("/dev/null", O_WRONLY | O_CLOEXEC));
  EXPECT_EQ(checkAbort(nullptr), 0);  // the events are looked at in this second
  raise(SIGTERM);
  EXPECT_EQ(checkAbort(nullptr), 2);
  EXPECT_TRUE(checkUserInterrupt());
  EXPECT_EQ(userAbortFlag, 1);
  u_clear_exit_request();
  u_set_signal_trap_fd(-1);
  userAbortFlag = 0;
  EXPECT_EQ(checkAbort(nullptr), 0);
}

TEST_F(AbortCheck, PostedAbortBecomesEscape) {
  fakeNow = 4000;
  ev_post_message(kMsgRemoteAbort, 0, 0);
  EXPECT_EQ(checkAbort(nullptr), 1);
}

// What counts as an abort, event by event: checkAbort reads an Escape from the event's value,
// checkUserInterrupt from its key code; any press or key interrupts a wait.
TEST_F(AbortCheck, EachEventKindAgainstBothChecks) {
  struct {
    ts_event event;
    int aborts;       // checkAbort's answer
    bool interrupts;  // checkUserInterrupt's answer
    bool sets_flag;   // by checkUserInterrupt
  } cases[] = {
      {{EV_KEYBOARD, 27, 27}, 1, true, true},
      {{EV_KEYBOARD, 0, 27}, 1, true, false},
      {{EV_KEYBOARD, 27, 0}, 0, true, true},
      {{EV_KEYBOARD, 26, 26}, 0, true, false},
      {{EV_KEYBOARD, 28, 28}, 0, true, false},
      {{EV_KEYPAD, 27, 27}, 1, true, true},
      {{EV_KEYPAD, 0, 0}, 0, true, false},
      {{EV_POSTED_REQUEST, 27, 27}, 1, true, true},
      {{EV_MOTION_1, 0, 0}, 1, true, true},
      {{EV_MOTION_2, 0, 0}, 1, true, true},
      {{EV_RIGHT_DOWN, 27, 27}, 0, true, false},
      {{EV_LEFT_DOWN, 0, 0}, 0, true, false},
      {{EV_MIDDLE_DOWN, 0, 0}, 0, true, false},
      {{EV_TIMEOUT, 27, 27}, 0, false, false},
      {{3, 27, 27}, 0, false, false},
      {{5, 0, 0}, 0, false, false},
      {{7, 0, 0}, 0, false, false},
      {{29, 0, 0}, 0, false, false},
      {{31, 0, 0}, 0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.event.type << " key " << c.event.key << " value "
                                    << c.event.value);
    userAbortFlag = 0;
    fakeNow += 5;
    ev_put_event(c.event);
    EXPECT_EQ(checkAbort(nullptr), c.aborts);
    EXPECT_EQ(userAbortFlag, c.aborts > 0 ? 1 : 0);
    EXPECT_EQ(ev_event_ready(), 0);
    userAbortFlag = 0;
    ev_put_event(c.event);
    EXPECT_EQ(checkUserInterrupt(), c.interrupts);
    EXPECT_EQ(userAbortFlag, c.sets_flag ? 1 : 0);
    EXPECT_EQ(ev_event_ready(), 0);
  }
}

// The events are looked at only when the clock is past the second of the last look; a clock
// that went back counts as the same second.
TEST_F(AbortCheck, OnlyALaterSecondLooks) {
  fakeNow = 5000;
  EXPECT_EQ(checkAbort(nullptr), 0);
  struct {
    time_t now;
    int answer;
  } steps[] = {{4999, 0}, {5000, 0}, {5001, 1}};
  for (const auto& s : steps) {
    fakeNow = s.now;
    escape();
    EXPECT_EQ(checkAbort(nullptr), s.answer) << s.now;
    ev_reset();
  }
}

// The motion controller counts one abort when its poll turned it to the kill switch (state 2).
int g_before, g_after;
void* g_context_seen;
int fakeMotion(void* context, int* before) {
  g_context_seen = context;
  *before = g_before;
  return g_after;
}

TEST_F(AbortCheck, MotionControllerKillSwitchCountsOnce) {
  int (*keep)(void*, int*) = motionStateHook;
  motionStateHook = &fakeMotion;
  int app = 0;
  struct {
    int before, after, aborts;
  } cases[] = {{0, 2, 1}, {1, 2, 1}, {2, 2, 0}, {0, 1, 0}, {2, 0, 0}, {0, 3, 0}, {0, -1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.before << " -> " << c.after);
    userAbortFlag = 0;
    fakeNow += 5;
    g_before = c.before, g_after = c.after;
    EXPECT_EQ(checkAbort(&app), c.aborts);
    EXPECT_EQ(g_context_seen, &app);
    EXPECT_EQ(userAbortFlag, c.aborts);
    // With an Escape as well, both are counted.
    userAbortFlag = 0;
    fakeNow += 5;
    escape();
    EXPECT_EQ(checkAbort(&app), c.aborts + 1);
  }
  // Without a context the controller is not asked.
  g_context_seen = nullptr;
  g_before = 0, g_after = 2;
  userAbortFlag = 0;
  fakeNow += 5;
  EXPECT_EQ(checkAbort(nullptr), 0);
  EXPECT_EQ(g_context_seen, nullptr);
  motionStateHook = keep;
}

// When the GUI lock cannot be had no event is read: the abort check counts the motion controller
// alone, the interrupt check answers the flag, and the flush leaves the queue as it is.
TEST_F(AbortCheck, WithoutTheGuiLockNoEventIsRead) {
  int (*keepMotion)(void*, int*) = motionStateHook;
  int (*keepLock)(int) = claimGuiLockHook;
  motionStateHook = &fakeMotion;
  claimGuiLockHook = [](int) { return 0; };
  int app = 0;
  escape();
  g_before = 0, g_after = 0;
  fakeNow += 5;
  EXPECT_EQ(checkAbort(&app), 0);
  EXPECT_EQ(userAbortFlag, 0);
  g_after = 2;
  fakeNow += 5;
  EXPECT_EQ(checkAbort(&app), 1) << "the kill switch counts without the lock";
  EXPECT_EQ(userAbortFlag, 1);
  userAbortFlag = 0;
  EXPECT_FALSE(checkUserInterrupt());
  userAbortFlag = 1;
  EXPECT_TRUE(checkUserInterrupt());
  userAbortFlag = 0;
  flushPendingEvents();
  EXPECT_EQ(ev_event_ready(), 1) << "the Escape is still there";
  claimGuiLockHook = keepLock;
  motionStateHook = keepMotion;
  flushPendingEvents();
  EXPECT_EQ(ev_event_ready(), 0);
  EXPECT_EQ(noAbortCheck(&app), 0);
}

// Building and freeing cells drains the queue once more than a second has passed since the last
// look (a difference of two whole seconds), and that drain counts as the look.
TEST_F(AbortCheck, FlushIfDueAfterTwoSeconds) {
  fakeNow = 6000;
  EXPECT_EQ(checkAbort(nullptr), 0);
  struct {
    time_t now;
    bool drained;
  } steps[] = {{6001, false}, {6002, true}, {6003, false}, {6004, true}};
  for (const auto& s : steps) {
    fakeNow = s.now;
    click();
    flushEventsIfDue();
    EXPECT_EQ(ev_event_ready(), s.drained ? 0 : 1) << s.now;
    ev_reset();
  }
  // The drain at 6004 was the look of that second: an Escape now waits for the next one.
  escape();
  EXPECT_EQ(checkAbort(nullptr), 0);
  fakeNow = 6005;
  EXPECT_EQ(checkAbort(nullptr), 1);
}

allocationCounts g_counts;
allocationCounts fakeCounts() { return g_counts; }

TEST(AllocationCounters, LineAndTableFromTheCounters) {
  allocationCounts (*keep)() = allocationCountsHook;
  allocationCountsHook = &fakeCounts;
  g_counts = {0, 0, 0, 0};
  char a[512];
  formatAllocationDelta(a, sizeof a);  // remembers zeros
  g_counts = {120, 7, 30, 4};          // New, Rect, Freed, Dep
  formatAllocationCounts(a, sizeof a);
  EXPECT_STREQ(a, "   New:    120  Rect:      7  Freed:     30  Net:     83  Dep:      4");
  formatAllocationDelta(a, sizeof a);
  g_counts = {150, 9, 31, 2};
  formatAllocationDelta(a, sizeof a);
  EXPECT_STREQ(a,
               "               New      Rect     Freed       Net       Dep \n"
               "Previous:      120         7        30        83         4 \n"
               "Current :      150         9        31       110         2 \n"
               "Delta   :       30         2         1        27        -2 \n");
  allocationCountsHook = keep;
}

TEST(AllocationCounters, DeltaOfNothingIsZero) {
  char a[512], b[512];
  formatAllocationDelta(a, sizeof a);
  formatAllocationDelta(b, sizeof b);
  EXPECT_NE(std::strstr(b, "Delta   :        0         0         0         0         0 \n"), nullptr) << b;
  formatAllocationCounts(a, sizeof a);
  EXPECT_EQ(std::strncmp(a, "   New: ", 8), 0);
}

// The memory report goes to the log unchanged and into a plain confirmation box (no error icon),
// in both forms; the total it gives is the machine's, as the kernel reports it.
std::vector<std::pair<uint16_t, std::string>> g_boxes;
int record_box(uint16_t style, const char*, const char* text) {
  g_boxes.emplace_back(style, text);
  return IDOK;
}

TEST(MemoryUsage, IsLoggedAndConfirmedInBothForms) {
  unsigned long long totalKb = 0;
  std::ifstream info("/proc/meminfo");
  for (std::string key; info >> key;) {
    if (key == "MemTotal:") {
      info >> totalKb;
      break;
    }
    info.ignore(1 << 12, '\n');
  }
  ASSERT_GT(totalKb, 0u);
  const u_box_presenter_fn keep = u_box_presenter;
  u_box_presenter = &record_box;
  for (int full : {0, 1}) {
    g_boxes.clear();
    CapturePrintf log;
    showMemoryUsage(full);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].first & 0xF0, 0) << "no icon: a confirmation";
    EXPECT_EQ(g_boxes[0].first & 0x0F, MB_OK);
    EXPECT_EQ(log.text(), g_boxes[0].second);
    std::istringstream lines(g_boxes[0].second);
    std::string label, line;
    unsigned long long total = 0;
    for (; std::getline(lines, line);)
      if (line.rfind(" Total RAM Size", 0) == 0) total = std::stoull(line.substr(line.find_last_of(' ', line.size() - 2)));
    EXPECT_EQ(total, totalKb * 1024) << g_boxes[0].second;
    EXPECT_EQ(g_boxes[0].second.find("Percent RAM Load") != std::string::npos, full == 1);
  }
  u_box_presenter = keep;
}

}  // namespace

}  // namespace abort_check_test
