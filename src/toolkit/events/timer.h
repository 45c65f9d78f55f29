// Elapsed wall-clock time in seconds, and two ways to wait: a busy wait for short fixed delays,
// and a polling wait on the main thread that ends as soon as input is pending.
#pragma once
#include <cstdint>

#include "runtime/object.h"

class Timer : public rt::Object {
  TS_OBJECT(Timer)
 public:
  Timer() = default;

  // "new": a timer that has already started.
  static Timer* create(const rt::Class* cls);
  // "wait:" and "waitNoEvents:" of the class: a temporary timer waits and is released.
  static const rt::Class* classWait(const rt::Class* cls, float seconds);
  static int classWaitNoEvents(const rt::Class* cls, float seconds);

  Timer* start();
  float elapsedTime() const;
  // Spins on the clock until elapsedTime reaches the argument; processes no events.
  Timer* waitUntil(float seconds);
  Timer* wait(float seconds);
  // Sleeps in 10 ms steps until elapsedTime reaches the argument; processes no events. For waits
  // of seconds, where spinning would hold a processor the whole time.
  Timer* sleepUntil(float seconds);
  // 1 when the time passed with no input pending, 0 as soon as an event is pending (it stays
  // queued). Polls every 50 ms.
  int waitNoEvents(float seconds);
  bool sharable() const override { return true; }

 private:
  double start_ = 0;
};

// The clock, the sleep and the input test the timer uses; tests replace them. A null member keeps
// the default (a monotonic clock in seconds, the platform sleep, the event queue's ready test).
struct TimerHooks {
  double (*clock)();
  void (*sleep_ms)(int32_t ms);
  int (*event_ready)();
};
void timer_set_hooks(const TimerHooks* hooks);
