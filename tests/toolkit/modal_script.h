// A layer fixture whose modal waits take the scripted input of scripted_input.h: keys, clicks
// (refused off the screen, where they would never arrive) and checks run as the dialog waits.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "toolkit/layers/modal_wait.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/scripted_input.h"
#include "toolkit/layer_fixture.h"

namespace layertest {

class ModalScriptFixture : public LayerFixture {
 protected:
  void SetUp() override {
    LayerFixture::SetUp();
    scriptSteps().clear();
    modalInputSource = nextScriptedInput;
    modalServeBetweenEvents = [] {};
    gp_backgroundModeFlag = 0;
    // A dialog's button answered for the user spins through its press delay, which these tests
    // do not judge; a test that times a wait sets its own clock over this one.
    hurryClock();
  }
  void TearDown() override {
    modalInputSource = nullptr;
    modalServeBetweenEvents = nullptr;
    EXPECT_TRUE(scriptSteps().empty()) << "scripted input left over";
    scriptSteps().clear();
    LayerFixture::TearDown();
  }
  void key(int vk) {
    scriptSteps().push_back([this, vk] { screen.press(vk); });
  }
  void click(PT p) {
    scriptSteps().push_back([this, p] { clickNow(p); });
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
  void then(std::function<void()> f) { scriptSteps().push_back(std::move(f)); }
  // The window's pixels as the screen shows them.
  std::vector<uint32_t> pixels() {
    EventQ::sync();
    std::vector<uint32_t> p;
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 400; ++x) p.push_back(screen.pixel(x, y));
    return p;
  }
};

}  // namespace layertest
