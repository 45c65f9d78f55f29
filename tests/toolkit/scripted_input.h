// Scripted input for tests of modal waits: each time a wait asks for input, the next queued step runs
// (a key press, a click, a check). A wait that asks for more than the script holds is a failure that
// stops the program at once, since the wait would otherwise spin or block.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>

namespace layertest {

inline std::deque<std::function<void()>>& scriptSteps() {
  static std::deque<std::function<void()>> steps;
  return steps;
}

inline void nextScriptedInput() {
  auto& steps = scriptSteps();
  if (steps.empty()) {
    ADD_FAILURE() << "a modal wait asked for more input than the script holds";
    std::abort();
  }
  auto step = std::move(steps.front());
  steps.pop_front();
  step();
}

}  // namespace layertest
