// Scripted input for the modal dialogs of the layer tests: each modal wait that finds no event
// runs the next step of the script (a key, a click), so every answer path of a dialog runs
// headless. A wait that asks for more than the script holds fails the test.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>

#include "toolkit/dialogs/modal_wait.h"
#include "toolkit/layer_fixture.h"

namespace layertest {

inline std::deque<std::function<void()>>& modalScript() {
  static std::deque<std::function<void()>> script;
  return script;
}

inline void nextScriptedInput() {
  auto& s = modalScript();
  if (s.empty()) {
    ADD_FAILURE() << "a modal wait asked for more input than the script holds";
    std::abort();
  }
  auto step = std::move(s.front());
  s.pop_front();
  step();
}

class ModalScriptFixture : public LayerFixture {
 protected:
  void SetUp() override {
    LayerFixture::SetUp();
    modalScript().clear();
    modalInputSource = nextScriptedInput;
    modalServeBetweenEvents = [] {};
    gp_backgroundModeFlag = 0;
  }
  void TearDown() override {
    modalInputSource = nullptr;
    modalServeBetweenEvents = nullptr;
    EXPECT_TRUE(modalScript().empty()) << "scripted input left over";
    modalScript().clear();
    LayerFixture::TearDown();
  }
  void key(int vk) {
    modalScript().push_back([this, vk] { screen.press(vk); });
  }
  void click(PT p) {
    modalScript().push_back([this, p] { clickNow(p); });
  }
  // A click now; one off the screen would never reach the dialog, so it ends the test.
  void clickNow(PT p) {
    if (pt_x(p) < 0 || pt_y(p) < 0 || pt_x(p) >= 800 || pt_y(p) >= 600) {
      ADD_FAILURE() << "a scripted click off the screen at " << pt_x(p) << "," << pt_y(p);
      std::abort();
    }
    screen.mouseMove(pt_x(p), pt_y(p));
    screen.click(present::kButtonLeft);
  }
  // A step that runs code (to read where a layer is once the dialog is laid out).
  void then(std::function<void()> f) { modalScript().push_back(std::move(f)); }
};

}  // namespace layertest
