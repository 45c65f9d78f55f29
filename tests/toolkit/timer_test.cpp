// Timers on an injected clock: elapsed time, the busy wait, and the polling wait that stops for
// pending input.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/class.h"
#include "runtime/class_def.h"
#include "toolkit/events/timer.h"

namespace timer_test {
namespace {

using rt::sel;

double g_now = 100.0;
int g_sleeps = 0;
int g_readyAfterPolls = -1;  // the poll at which input arrives; -1 never
int g_polls = 0;

double fake_clock() {
  g_now += 0.001;  // every reading takes a millisecond
  return g_now;
}
void fake_sleep(int32_t ms) {
  ++g_sleeps;
  g_now += ms / 1000.0;
}
int fake_ready() { return g_readyAfterPolls >= 0 && g_polls++ >= g_readyAfterPolls ? 1 : 0; }

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_now = 100.0;
    g_sleeps = g_polls = 0;
    g_readyAfterPolls = -1;
    TimerHooks h{&fake_clock, &fake_sleep, &fake_ready};
    timer_set_hooks(&h);
  }
  void TearDown() override { timer_set_hooks(nullptr); }
};

TEST_F(TimerTest, ElapsedTimeStartsNearZeroAndBusyWaitsReturn) {
  Timer* t = Timer::create(Timer::staticClass());
  float e = t->elapsedTime();
  EXPECT_GE(e, 0.0f);
  EXPECT_LT(e, 0.01f);
  double before = g_now;
  t->wait(0);
  t->waitUntil(0);
  EXPECT_LT(g_now - before, 0.01);
  t->wait(0.5f);
  EXPECT_GE(t->elapsedTime(), 0.5f);
  EXPECT_EQ(g_sleeps, 0);  // the busy wait never sleeps
  EXPECT_TRUE(t->sharable());
  t->free();
}

TEST_F(TimerTest, WaitNoEventsStopsForPendingInput) {
  Timer* t = Timer::create(Timer::staticClass());
  g_readyAfterPolls = 0;
  EXPECT_EQ(t->waitNoEvents(5.0f), 0);
  EXPECT_EQ(g_sleeps, 0);  // input already pending: no sleep at all

  g_polls = 0;
  g_readyAfterPolls = 3;
  EXPECT_EQ(t->waitNoEvents(5.0f), 0);
  EXPECT_EQ(g_sleeps, 3);

  g_sleeps = 0;
  g_readyAfterPolls = -1;
  EXPECT_EQ(t->waitNoEvents(0.1f), 1);
  EXPECT_EQ(g_sleeps, 2);  // 50 ms sleeps until more than 0.1 s has passed
  EXPECT_GT(t->elapsedTime(), 0.1f);
  t->free();
}

TEST_F(TimerTest, ClassWaitsUseATemporaryTimer) {
  ASSERT_TRUE(rt::freeze_classes());
  const rt::Class* cls = Timer::staticClass();
  rt::Value r = cls->perform(sel<"wait:">, 0.2f);
  EXPECT_EQ(r.cls(), cls);  // answers the class, not a timer
  g_readyAfterPolls = -1;
  EXPECT_EQ(cls->perform(sel<"waitNoEvents:">, 0.06f).integer(), 1);
  g_polls = 0;
  g_readyAfterPolls = 0;
  EXPECT_EQ(Timer::classWaitNoEvents(cls, 1.0f), 0);
  rt::Object* t = cls->perform(sel<"new">).obj();
  ASSERT_NE(t, nullptr);
  EXPECT_LT(t->perform(sel<"elapsedTime">).dbl(), 0.01);
  t->free();
}

TEST_F(TimerTest, TheSleepingWaitSleepsInShortStepsUntilTheTime) {
  Timer* t = Timer::create(Timer::staticClass());
  t->sleepUntil(2.0f);
  EXPECT_GE(t->elapsedTime(), 2.0f);
  EXPECT_LT(t->elapsedTime(), 2.02f) << "it stops within a step of the time";
  // 10 ms steps (each clock reading adds a millisecond here): far fewer than a spin's readings.
  EXPECT_GT(g_sleeps, 150);
  EXPECT_LE(g_sleeps, 200);
  t->free();
}

// A clock counted in whole milliseconds, so that an elapsed time can equal the limit exactly.
int64_t g_ms = 0;
int64_t g_msPerReading = 0;
int g_readings = 0;
std::vector<int32_t> g_slept;
double ms_clock() {
  ++g_readings;
  g_ms += g_msPerReading;
  return static_cast<double>(g_ms) / 1000.0;
}
void ms_sleep(int32_t ms) {
  g_slept.push_back(ms);
  g_ms += ms;
}
int never_ready() { return 0; }

TEST_F(TimerTest, AWaitEndsOnItsLimitOrJustPastIt) {
  TimerHooks h{&ms_clock, &ms_sleep, &never_ready};
  timer_set_hooks(&h);
  struct Case {
    float limit;
    std::vector<int32_t> slept;  // 50 ms steps until the elapsed time is more than the limit
  } cases[] = {
      {0.0f, {50}}, {0.1f, {50, 50, 50}}, {0.15f, {50, 50, 50, 50}}, {0.149f, {50, 50, 50}}, {0.151f, {50, 50, 50, 50}},
  };
  for (const Case& c : cases) {
    g_ms = 0;
    g_msPerReading = 0;
    g_slept.clear();
    Timer* t = Timer::create(Timer::staticClass());
    EXPECT_EQ(t->waitNoEvents(c.limit), 1) << c.limit;
    EXPECT_EQ(g_slept, c.slept) << c.limit;
    t->free();
  }
  // The busy wait stops on the first reading that is no longer below the limit.
  for (int limit_ms : {0, 1, 5}) {
    g_ms = 0;
    g_msPerReading = 1;
    Timer* t = Timer::create(Timer::staticClass());  // start reads the clock at 1 ms
    g_readings = 0;
    t->waitUntil(static_cast<float>(limit_ms / 1000.0));
    EXPECT_EQ(g_ms, 1 + (limit_ms == 0 ? 1 : limit_ms)) << limit_ms;
    t->free();
  }
}

}  // namespace
}  // namespace timer_test
