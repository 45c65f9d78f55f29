#include "toolkit/events/timer.h"

#include "core/system/timer.h"
#include "runtime/class_def.h"
#include "platform/win/sync.h"
#include "toolkit/events/event_queue.h"

TS_CLASS(Timer, rt::Object, "#SSd", rt::Archivable::yes, TS_FIELDS(start_), TS_OP("start", start),
         TS_OP("elapsedTime", elapsedTime), TS_OP("waitUntil:", waitUntil), TS_OP("sleepUntil:", sleepUntil), TS_OP("wait:", wait),
         TS_OP("waitNoEvents:", waitNoEvents), TS_FACTORY("new", create), TS_FACTORY("wait:", classWait),
         TS_FACTORY("waitNoEvents:", classWaitNoEvents));

namespace {

constexpr int32_t kPollMs = 50;

// A monotonic clock: a restart of the library's shared timer reference or a change of the
// system time cannot make a wait end early or run on.
double monotonic_seconds() { return static_cast<double>(u_perf_counter()) * 1e-9; }
void platform_sleep(int32_t ms) { win::Sleep(static_cast<win::DWORD>(ms)); }
int queue_ready() { return EventQ::eventReady(); }

TimerHooks g_hooks{&monotonic_seconds, &platform_sleep, &queue_ready};

}  // namespace

void timer_set_hooks(const TimerHooks* hooks) {
  g_hooks.clock = hooks && hooks->clock ? hooks->clock : &monotonic_seconds;
  g_hooks.sleep_ms = hooks && hooks->sleep_ms ? hooks->sleep_ms : &platform_sleep;
  g_hooks.event_ready = hooks && hooks->event_ready ? hooks->event_ready : &queue_ready;
}

Timer* Timer::create(const rt::Class* cls) {
  if (!cls) cls = staticClass();
  rt::Object* o = cls->create();
  if (!o) return nullptr;
  auto* t = static_cast<Timer*>(o);
  t->start();
  return t;
}

const rt::Class* Timer::classWait(const rt::Class* cls, float seconds) {
  Timer* t = create(cls);
  if (t) {
    t->wait(seconds);
    t->free();
  }
  return cls;
}

int Timer::classWaitNoEvents(const rt::Class* cls, float seconds) {
  Timer* t = create(cls);
  if (!t) return 0;
  int r = t->waitNoEvents(seconds);
  t->free();
  return r;
}

Timer* Timer::start() {
  start_ = g_hooks.clock();
  return this;
}

float Timer::elapsedTime() const { return static_cast<float>(g_hooks.clock() - start_); }

// What was drawn before a wait (a scroll step, a message box shown for a while) is on the screen
// while the wait lasts.
Timer* Timer::waitUntil(float seconds) {
  EventQ::sync();
  while (elapsedTime() < seconds) {
  }
  return this;
}

Timer* Timer::sleepUntil(float seconds) {
  EventQ::sync();
  while (elapsedTime() < seconds) g_hooks.sleep_ms(10);
  return this;
}

Timer* Timer::wait(float seconds) {
  start();
  return waitUntil(seconds);
}

int Timer::waitNoEvents(float seconds) {
  start();
  for (;;) {
    if (g_hooks.event_ready()) return 0;
    g_hooks.sleep_ms(kPollMs);
    if (elapsedTime() > seconds) return 1;
  }
}
