// The file manager's choosers are wider than the layer fixture's window: the window grows to the
// whole screen, the base layer and the display with it, and the desktop's centre (where a chooser
// opens) becomes the screen's.
#pragma once
#include <cstdint>

#include "model/startup/startup_services.h"
#include "platform/win/window.h"
#include "toolkit/display/display.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/platform/gp_window.h"

template <class Base, int W, int H>
class ChooserScreen : public Base {
 protected:
  // After the base's SetUp.
  void coverScreen() {
    win::MoveWindow(gp_mainHwnd(), 0, 0, W, H, 1);
    this->drain();
    while (EventQ::eventReady()) EventQ::readEvent();
    this->root->originExtent(0, pt_make(W, H));
    this->display->free();
    this->display = Display::overWindow(this->main);
    currentMedium = this->display;
    savedCenter_ = desktop_services.displayCenter;
    desktop_services.displayCenter = [] { return uint32_t(pt_make(W / 2, H / 2)); };
  }
  // Before the base's TearDown.
  void uncoverScreen() { desktop_services.displayCenter = savedCenter_; }

 private:
  uint32_t (*savedCenter_)() = nullptr;
};
