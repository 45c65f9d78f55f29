// The event queue over the headless platform: put-back, disabled buttons, the operation named for
// each type, waits that test the current event first, and the timed callback loop.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>

#include "runtime/class_def.h"
#include "platform/win/sync.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/gp_window_fixture.h"

namespace event_q_test {
namespace {

using gptest::GpWindowFixture;
using namespace win;

// The event holds its operation as a selector number, so it is wrapped in rt::Sel to compare it by
// name and make a failure readable.
std::string op_name() { return rt::Sel(gp_currentEvent.operation).name(); }

// The cases share process-wide state: EventQ is used through static calls and gp_currentEvent
// outlives a case. SetUp therefore brings the queue and the button mask to a known start, after
// the base fixture has run its own set-up.
class EventQTest : public GpWindowFixture {
 protected:
  void SetUp() override {
    GpWindowFixture::SetUp();
    EventQ::initialize();
    // The mask is 1 for left, 2 for right and 4 for middle, so 7 enables all three. A known start
    // matters because disableMouseButtons flips bits instead of clearing them.
    EventQ::enableMouseButtons(7);
    // The queue is the process's: an event an earlier case put back and never read again would
    // be this case's first.
    EventQ::flush();
  }
};

TEST_F(EventQTest, SelTableNamesTheOperationOfEachType) {
  struct Case {
    uint32_t type;
    const char* op;
  } const cases[] = {{1, "rightButtonUp"}, {4, "leftButtonDown"}, {7, "cursorMove"},   {9, "enterWindowEvent"},
                     {13, "keyboardEvent"}, {15, "timeoutEvent"}, {16, "keyboardUp"}, {17, "exposeEvent"},
                     {39, "resizeWindowEvent"}, {40, "mouseWheelEvent"}, {0, "unknownEvent"}, {12, "unknownEvent"},
                     {22, "unknownEvent"}, {41, "unknownEvent"}};
  for (const Case& c : cases) EXPECT_STREQ(EventQ::selAt(c.type).name(), c.op) << c.type;
  // The whole table: the named types, every other one of the 42 unknownEvent.
  const std::map<uint32_t, std::string> named = {
      {1, "rightButtonUp"},     {2, "rightButtonDown"},  {3, "leftButtonUp"},   {4, "leftButtonDown"},
      {5, "middleButtonUp"},    {6, "middleButtonDown"}, {7, "cursorMove"},     {9, "enterWindowEvent"},
      {10, "leaveWindowEvent"}, {13, "keyboardEvent"},   {15, "timeoutEvent"},  {16, "keyboardUp"},
      {17, "exposeEvent"},      {39, "resizeWindowEvent"}, {40, "mouseWheelEvent"}};
  // Types 0 to 41 are walked in full: 15 have a name and the other 27 must give unknownEvent. A
  // new named type has to be added to the map above, or this loop fails on it.
  for (uint32_t type = 0; type < 42; ++type) {
    auto it = named.find(type);
    EXPECT_STREQ(EventQ::selAt(type).name(), it == named.end() ? "unknownEvent" : it->second.c_str()) << type;
  }
}

TEST_F(EventQTest, APutBackEventIsReadyAndReadAgainWithItsOperationAnew) {
  screen.key('G', true);
  EXPECT_EQ(EventQ::readEvent(), kEvKeyboard);
  EXPECT_EQ(op_name(), "keyboardEvent");
  // H is queued before G is put back, so the next read has two candidates and must prefer the
  // event put back.
  screen.key('H', true);
  // Wiping the operation shows that the second read works it out from the event again; had it been
  // carried along with the event, the name checked below would be wrong.
  gp_currentEvent.operation = 0;
  EventQ::putEventBack();
  EXPECT_EQ(EventQ::eventReady(), 1);
  EXPECT_EQ(EventQ::readEvent(), kEvKeyboard);
  EXPECT_EQ(gp_currentEvent.character, 'g') << "the same event";
  EXPECT_EQ(op_name(), "keyboardEvent");
  EventQ::readEvent();
  EXPECT_EQ(gp_currentEvent.character, 'h') << "the platform was not touched meanwhile";
}

TEST_F(EventQTest, EventsOfDisabledButtonsReadAsNoEvent) {
  // Starting from 7, the left bit (1) goes out and 6 remains, which is right plus middle.
  EventQ::disableMouseButtons(EventQ::kLeftBit);
  EXPECT_EQ(EventQ::mouseButtonsEnabled(), 6u);
  screen.mouseMove(30, 30);
  EventQ::readEvent();
  // Time moves on before the press, so the zero elapsed checked below comes from the event being
  // blanked and not from a clock that stood still.
  screen.advance(25);
  screen.button(present::kButtonLeft, true);
  EXPECT_EQ(EventQ::readEvent(), kEvNone);
  EXPECT_EQ(op_name(), "unknownEvent");
  EXPECT_EQ(gp_currentEvent.left_down, 0);
  EXPECT_EQ(gp_currentEvent.elapsed, 0);
  screen.button(present::kButtonRight, true);
  EXPECT_EQ(EventQ::readEvent(), kEvRightButtonDown);
  EXPECT_EQ(op_name(), "rightButtonDown");
  // The call flips the bit: 6 with bit 1 flipped is 7 again. Code that wants a button off must
  // know that it is on first.
  EventQ::disableMouseButtons(EventQ::kLeftBit);
  EXPECT_EQ(EventQ::mouseButtonsEnabled(), 7u) << "disabling a disabled button enables it";
  // The right button is bit 2 and the middle bit 4.
  EventQ::disableMouseButtons(2);
  EXPECT_EQ(EventQ::mouseButtonsEnabled(), 5u);
  // The right button was read as down above, and its release is now suppressed. The blank event
  // must still report right_down as 0, or the button would look held for good.
  screen.button(present::kButtonRight, false);
  EXPECT_EQ(EventQ::readEvent(), kEvNone);
  EXPECT_EQ(gp_currentEvent.right_down, 0);
  screen.button(present::kButtonMiddle, true);
  EXPECT_EQ(EventQ::readEvent(), kEvMiddleButtonDown);
  EventQ::enableMouseButtons(7);
  EventQ::disableMouseButtons(4);
  screen.button(present::kButtonMiddle, false);
  EXPECT_EQ(EventQ::readEvent(), kEvNone);
  EXPECT_EQ(gp_currentEvent.middle_down, 0);
  EventQ::enableMouseButtons(7);
}

TEST_F(EventQTest, WaitsTestTheCurrentEventFirst) {
  // The state is written straight into the current event with nothing queued, so both waits can
  // only be answered from that event.
  gp_currentEvent.left_down = 1;
  EXPECT_EQ(EventQ::waitButton(), 1);
  EXPECT_EQ(EventQ::waitLeftButton(), 1);
  gp_currentEvent.left_down = 0;
  gp_currentEvent.type = kEvTimeout;
  EXPECT_EQ(EventQ::waitNoButton(), 0) << "the last event was a timeout";
  gp_currentEvent.type = kEvCursorMove;
  EXPECT_EQ(EventQ::waitNoButton(), 1);
  // With a button marked as down the current event no longer satisfies the wait, so it has to read
  // on. The queued release is what ends it, and it is left as the current event.
  gp_currentEvent.right_down = 1;
  screen.button(present::kButtonRight, false);
  EXPECT_EQ(EventQ::waitNoButton(), 1);
  EXPECT_EQ(gp_currentEvent.type, kEvRightButtonUp);
  screen.button(present::kButtonLeft, true);
  // The change is judged against the event before: no button was down after the release, and the
  // press just read makes the difference.
  EXPECT_EQ(EventQ::anyButtonChanged(), 1);
  screen.button(present::kButtonLeft, false);
  EXPECT_EQ(EventQ::leftButtonUp(), 1);
}

// Each query reads one event and answers for its own button only; the key-or-button waits take a
// key as the current event into account.
TEST_F(EventQTest, ButtonQueriesAnswerForTheirOwnButton) {
  const struct {
    const char* name;
    int button;
    int (*down)();
    int (*up)();
    int (*wait)();
  } buttons[] = {
      {"left", present::kButtonLeft, &EventQ::leftButtonDown, &EventQ::leftButtonUp, &EventQ::waitLeftButton},
      {"middle", present::kButtonMiddle, &EventQ::middleButtonDown, &EventQ::middleButtonUp,
       &EventQ::waitMiddleButton},
      {"right", present::kButtonRight, &EventQ::rightButtonDown, &EventQ::rightButtonUp, &EventQ::waitRightButton},
  };
  // A query uses up one event, so each one below gets its own mouse move or button event first.
  // The moves leave the button state alone, which lets the same held button be put to the
  // different queries.
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.name);
    screen.button(b.button, true);
    EXPECT_EQ(b.down(), 1);
    EXPECT_EQ(b.wait(), 1) << "already down: nothing read";
    for (const auto& other : buttons)
      if (other.button != b.button) {
        screen.mouseMove(10, 10);
        EXPECT_EQ(other.down(), 0) << other.name;
        screen.mouseMove(15, 15);
        // The up query asks for the button's state and not for a release event: a plain move
        // answers 1 for a button that is not held.
        EXPECT_EQ(other.up(), 1) << other.name;
      }
    screen.mouseMove(17, 17);
    EXPECT_EQ(b.up(), 0);
    screen.mouseMove(20, 20);
    EXPECT_EQ(EventQ::anyButtonDown(), 1);
    screen.mouseMove(30, 30);
    EXPECT_EQ(EventQ::noButtonDown(), 0);
    screen.mouseMove(40, 40);
    EXPECT_EQ(EventQ::anyButtonChanged(), 0) << "still down";
    screen.button(b.button, false);
    EXPECT_EQ(b.up(), 1);
    screen.mouseMove(50, 50);
    EXPECT_EQ(EventQ::noButtonDown(), 1);
  }
  // A key as the current event ends the key-or-button wait at once and keeps the no-key wait
  // reading until an event that is neither.
  gp_currentEvent.type = kEvKeyboard;
  EXPECT_EQ(EventQ::waitKeyOrButton(), 1);
  EXPECT_EQ(gp_currentEvent.type, uint32_t(kEvKeyboard)) << "nothing read";
  // The wait must read past the key that is still current, and this move gives it an event with
  // neither key nor button to end on.
  screen.mouseMove(60, 60);
  EXPECT_EQ(EventQ::waitNoKeyOrButton(), 1);
  EXPECT_EQ(gp_currentEvent.type, uint32_t(kEvCursorMove));
  gp_currentEvent.type = kEvTimeout;
  EXPECT_EQ(EventQ::waitNoKeyOrButton(), 0) << "the last event was a timeout";
}

TEST_F(EventQTest, FlushWithNothingPendingMakesOneReadyTest) {
  auto t0 = std::chrono::steady_clock::now();
  EventQ::flush();
  // A generous limit that still catches a flush which waits for an event to arrive when the queue
  // is empty.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
  screen.key('J', true);
  screen.key('K', true);
  EventQ::flush();
  EXPECT_EQ(EventQ::eventReady(), 0);
}

TEST_F(EventQTest, OriginFollowsThePointer) {
  screen.mouseMove(70, 80);
  EXPECT_EQ(EventQ::origin(), pt_make(70, 80));
  EventQ::origin(pt_make(5, 6));
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 5);
  EXPECT_EQ(p.y, 6);
}

// The receiver for the interval loops. It counts callbacks and condition tests separately, and its
// two conditions are opposites: at one tick twice gives 0 and belowTwo gives 1, at two ticks they
// swap.
class Ticker : public rt::Object {
  TS_OBJECT(Ticker)
 public:
  int32_t ticks = 0;
  int32_t checks = 0;
  Ticker* tick() {
    ++ticks;
    return this;
  }
  int twice() {
    ++checks;
    return ticks >= 2 ? 1 : 0;
  }
  int belowTwo() {
    ++checks;
    return ticks < 2 ? 1 : 0;
  }
};

TEST_F(EventQTest, TheIntervalLoopCallsBackOnEachIntervalUntilTheCondition) {
  // The until form stops when its condition answers nonzero, the while form when it answers 0.
  for (bool whileForm : {false, true}) {
  SCOPED_TRACE(whileForm ? "while" : "until");
  auto* t = rt::make<Ticker>();
  // The interval call blocks this thread, so another one moves the screen's clock: 80 steps of
  // 250, each after a 25 ms sleep, about two real seconds. The lambda captures nothing because it
  // must convert to a plain function pointer, so the screen goes in as the argument.
  HANDLE clock = CreateThread(
      [](void* a) -> DWORD {
        auto* s = static_cast<present::HeadlessPresenter*>(a);
        for (int i = 0; i < 80; ++i) {
          Sleep(25);
          s->advance(250);
        }
        return 0;
      },
      &screen, false, nullptr);
  // The loop sleeps between its polling passes: the process uses a small share of the time.
  auto cpu = [] {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
  };
  auto wall = std::chrono::steady_clock::now();
  double used = cpu();
  if (whileForm)
    EventQ::atIntervalTellToDoWhile(1, t, rt::intern("tick"), rt::intern("belowTwo"));
  else
    EventQ::atIntervalTellToDoUntil(1, t, rt::intern("tick"), rt::intern("twice"));
  used = cpu() - used;
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
  // The processor clock covers the whole process, the clock thread included, and the limit is a
  // fifth of the wall time.
  EXPECT_LT(used, 0.2 * took) << "the interval wait spins";
  // Both forms must stop at exactly two: until ends when twice turns 1, while ends when belowTwo
  // turns 0.
  EXPECT_EQ(t->ticks, 2);
  EXPECT_GE(t->checks, 2);
  // The thread still uses the fixture's screen after the loop has returned, so it is joined before
  // the next pass or the end of the case.
  WaitForSingleObject(clock, INFINITE);
  CloseHandle(clock);
  t->free();
  }
}

// The operation names must match the strings the interval test interns, since the loop is given
// the callback and the condition by name.
TS_CLASS(Ticker, rt::Object, "#SSii", rt::Archivable::no, TS_FIELDS(ticks, checks), TS_OP("tick", tick),
         TS_OP("twice", twice), TS_OP("belowTwo", belowTwo));

}  // namespace
}  // namespace event_q_test
