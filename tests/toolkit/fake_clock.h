// A fake clock for repeat loops: every look at it is a millisecond later, and a held mouse button
// or key is let go at a set time, so a test counts repeats without waiting.
#pragma once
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
// Lets go of the mouse button (or key, when nonzero) after the given seconds from now.
inline void releaseAfter(double seconds, int button = present::kButtonLeft, int key = 0) {
  releaseButton = button;
  releaseKey = key;
  releaseAt = now + seconds;
}

}  // namespace fakeclock
