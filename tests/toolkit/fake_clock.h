// A fake clock for repeat loops: every look at it is a millisecond later, and a held mouse button
// or key is let go at a set time, so a test counts repeats without waiting.
#pragma once
#include "core/system/timer.h"
#include "platform/present/headless_presenter.h"
#include "toolkit/events/timer.h"

namespace fakeclock {

inline double now = 0;
inline double releaseAt = -1;
inline present::HeadlessPresenter* screen = nullptr;
inline int releaseButton = present::kButtonLeft;
inline int releaseKey = 0;

inline double clock() {
  now += 0.001;
  if (releaseAt >= 0 && now >= releaseAt) {
    releaseAt = -1;
    if (releaseKey) screen->key(releaseKey, false);
    else screen->button(releaseButton, false);
  }
  return now;
}

// Starts the fake clock for the timers, letting go on the given screen.
inline void install(present::HeadlessPresenter* on) {
  screen = on;
  releaseAt = -1;
  static const TimerHooks hooks{clock, nullptr, nullptr};
  timer_set_hooks(&hooks);
}
inline void uninstall() {
  static const TimerHooks none{nullptr, nullptr, nullptr};
  timer_set_hooks(&none);
}

// The wall clock with 5 ms added at every look: a fixed busy wait (a button held in for its press
// delay, a progress box kept up for a second) spins through a few dozen looks instead of holding
// a processor for the whole delay, where the delay is not what a test judges. Time never runs
// slower than the wall clock, so a wait that sleeps between looks ends no later than it would.
inline double hurried() {
  static double ahead = 0;
  ahead += 0.005;
  return double(u_perf_counter()) * 1e-9 + ahead;
}
inline void hurry() {
  static const TimerHooks hooks{hurried, nullptr, nullptr};
  timer_set_hooks(&hooks);
}

// Lets go of the mouse button (or key, when nonzero) after the given seconds from now.
inline void releaseAfter(double seconds, int button = present::kButtonLeft, int key = 0) {
  releaseButton = button;
  releaseKey = key;
  releaseAt = now + seconds;
}

}  // namespace fakeclock
