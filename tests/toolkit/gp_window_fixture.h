// The platform layer started on a headless screen with its main window, for the window, event,
// lock and event-queue tests. Resize and expose reach a counting base layer.
#pragma once
#include <gtest/gtest.h>

#include <atomic>

#include "platform/win/dev_event.h"
#include "platform/present/headless_presenter.h"
#include "platform/win/window.h"
#include "toolkit/layers/graphic_kernel.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/platform/gp_host.h"
#include "toolkit/platform/gp_layer_hooks.h"
#include "toolkit/platform/gp_region.h"
#include "toolkit/platform/gp_window.h"

namespace gptest {

// The drawing hooks a plot or graphic layer installs, back to the toolkit's own, so that none
// outlives the test that installed it.
inline void resetDrawingHooks() {
  graphic_set_kernel(nullptr);
  gp_setKernelHooks(nullptr);
  gp_setSurfaceCopyHook(nullptr);
}

inline std::atomic<int> g_exposes{0}, g_resizes{0}, g_terminates{0};

class GpWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    present::set_presenter(presenter());
    g_exposes = g_resizes = g_terminates = 0;
    GpBaseLayerHooks base{[] {
                            if (gp_currentEvent.type == kEvExpose) ++g_exposes;
                            if (gp_currentEvent.type == kEvResize) ++g_resizes;
                          },
                          [] { ++g_terminates; }};
    gp_setBaseLayerHooks(&base);
    ASSERT_EQ(gp_initialize(), 0);
    gp_resetEventState();
    GpRect r{0, 0, 400, 300};
    main = gp_createMain(&r);
    ASSERT_NE(main, nullptr);
    drain();
  }
  void TearDown() override {
    gp_shutdown();
    gp_setBaseLayerHooks(nullptr);
    gp_setDeviceHooks(nullptr);
    dev_init_cntrl(1);
    tra_state = traState{};
    // A case that ran in the background (no box shown, no key queued) leaves the mode behind it.
    gp_backgroundModeFlag = 0;
    win::ResetWindowLayer();
    present::set_presenter(nullptr);
  }
  // Handles what is pending (the first paint) so that reads start from input.
  void drain() {
    win::MSG m;
    while (win::PeekMessageA(&m, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessageA(&m);
  }
  int read() { return gp_readEvent(main, &gp_currentEvent); }
  const gpEvent& ev() { return gp_currentEvent; }

  // The screen the windows show on; a headless one unless a test chooses another.
  virtual present::Presenter* presenter() { return &screen; }

  present::HeadlessPresenter screen{800, 600};
  windowId* main = nullptr;
};

}  // namespace gptest
