// The program's desktop on a real X server (a private Xvfb): the host's timed boxes stand on the
// screen for their time and go after it. A sub-Nyquist exposure that does not suit the scan, found
// after the user changed the scan type, comes in the red error window; a plain notice (" Analyze
// done. ") in the green one. When the desktop ends, the boxes go back to the log they went to
// before it opened.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/app_host.h"
#include "app/engine/app2.h"
#include "core/sys_info.h"
#include "desktop/desktop.h"
#include "hardware/interf_hw.h"
#include "main/display_desktop.h"
#include "model/startup/startup_options.h"
#include "model/startup/startup_services.h"
#include "platform/present/presenter.h"
#include "platform/present/x11_presenter.h"
#include "support/program_on_display.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace error_window_x11_test {

namespace {

// The title strip of an error box, as the screen shows the colour definition red (0.9, 0, 0):
// each component trunc(c x 255 + 0.5). A plain message box's strip is green (0, 0.9, 0) instead.
constexpr uint32_t kRed = 230u << 16, kGreen = 230u << 8;

// How much of the screen is a box's strip colour.
size_t pixels_of(const xvfb::Xwd& s, uint32_t colour) {
  size_t n = 0;
  for (uint32_t p : s.pixels) n += (p & 0xFFFFFF) == colour;
  return n;
}

// Well below the strip of the smallest box, well above a stray pixel.
constexpr size_t kStrip = 2000;

// The desktop runs in this process, on the private server the suite shares.
class ErrorWindow : public xvfb::ProgramOnDisplayTest {
 protected:
  void SetUp() override {
    ProgramOnDisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    setenv("DISPLAY", shared_->display().c_str(), 1);
  }
};

// An application whose manual shutter cannot be made to suit a 3X scan: the scan wants a third of
// the shutter's largest value (100 / 3), below its least (50).
struct Rig {
  sysInfo si;
  App2* app;
  InterfHw* hw;
  SelPC* scan;
  Rig() {
    resetStartupOptions();
    std::memset(&si, 0, sizeof si);
    si.valid = 1, si.board_type = 1, si.system_type = 6, si.cameraType = 20, si.frameGrabberType = 0;
    si.modeRates[0] = 30;
    app = rt::make<App2>();
    hw = InterfHw::withSysInfo(nullptr, &si);
    app->instrHardware(hw);
    app->addParam(SelPC::withEntries("P_CAMERA_MODE", "Camera Mode:", {{0, "0"}, {1, "1"}}));
    static_cast<SelPC*>(app->valueCellWithIdent("P_CAMERA_MODE"))->selectionKey(1);
    app->addParam(SelPC::withEntries("P_SHUTTER_SPEED", "Shutter Speed:", {{0, "None"}}));
    auto* manual = rt::make<NumPC>();
    manual->identSTR("P_MANUAL_SHUTTER");
    app->addParam(manual);
    manual->minNumber(50)->maxNumber(100);
    manual->number(80);
    scan = SelPC::withEntries("P_SCAN_TYPE", "Scan Type:", {{1, "Bipolar"}, {5, "3X Bipolar"}});
    app->addParam(scan);
    scan->addDependent(app);  // as the application's own cell tree has it
  }
  ~Rig() {
    scan->removeDependent(app);
    app->instrHardware(nullptr);
    app->free();
    hw->free();
    resetStartupOptions();
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;
};

TEST_F(ErrorWindow, TimedBoxesStandOnTheScreenForTheirTimeAndTheLogGetsTheBoxesBack) {
  const ts_dialog_services before = dialog_services;
  // The program's own display back end on the private server, as its start puts it in.
  std::unique_ptr<present::X11Presenter> x11(present::X11Presenter::open(shared_->display().c_str()));
  ASSERT_NE(x11, nullptr);
  present::set_presenter(x11.get());
  install_display_desktop(true);
  desktop_services.create("Tessaray", 0);
  ASSERT_EQ(desktop_services.hasWindow ? desktop_services.hasWindow() : 0, 1) << "the main window did not open";
  // The user's first press has taken the start-up logo away before any setting is changed.
  ASSERT_NE(BaseLyr::desktop(), nullptr);
  BaseLyr::desktop()->removeStartupLogo();
  const int32_t interactive = interactiveMode;
  interactiveMode = 1;
  {
    Rig g;
    struct Box {
      const char* name;
      uint32_t colour;
      double seconds;
      std::function<void()> serve;
    };
    const Box boxes[] = {
        {"error box", kRed, 2.0, [&g] { g.scan->selectionKey(5); }},  // 3X Bipolar
        {"plain box", kGreen, 0.5, [] { app_host().showFor(" Analyze done. ", 0.5); }},
    };
    for (const Box& b : boxes) {
      SCOPED_TRACE(b.name);
      xvfb::Xwd s;
      ASSERT_TRUE(shot(&s));
      ASSERT_LT(pixels_of(s, b.colour), kStrip) << "the strip's colour on the desktop before any box";

      // The screen as it was while the box was held, shot by shot, from beside the program's
      // thread (which holds the box up meanwhile).
      std::atomic<bool> serving{true};
      std::atomic<size_t> most{0};
      std::thread watcher([&] {
        xvfb::Xwd w;
        while (serving)
          if (shot(&w)) {
            const size_t n = pixels_of(w, b.colour);
            if (serving && n > most) most = n;
          }
      });
      const auto start = std::chrono::steady_clock::now();
      b.serve();
      const double held = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      serving = false;
      watcher.join();
      EXPECT_GE(most.load(), kStrip) << "no box on the screen while it was held";
      EXPECT_GE(held, b.seconds) << "the box was not held up its time";
      // Its time over, the box goes from the screen.
      size_t left = SIZE_MAX;
      const auto until = xvfb::Clock::now() + xvfb::kPatience;
      while (xvfb::Clock::now() < until && (!shot(&s) || (left = pixels_of(s, b.colour)) >= kStrip)) usleep(50000);
      EXPECT_LT(left, kStrip) << "the box stayed after its time";
    }
  }
  interactiveMode = interactive;
  desktop_services.terminate();
  present::set_presenter(nullptr);
  // The desktop's presenters draw on its windows, which are gone: the boxes go where they went
  // before it opened.
  EXPECT_EQ(dialog_services.showErrorMessage, before.showErrorMessage);
  EXPECT_EQ(dialog_services.showMessage, before.showMessage);
  EXPECT_EQ(dialog_services.removeMessage, before.removeMessage);
}

}  // namespace

}  // namespace error_window_x11_test
