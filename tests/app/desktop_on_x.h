// The program's desktop on the test's window, as the program makes it: the device events started,
// the three mouse buttons on, the program's colour map in place and the platform's graphics hooks
// installed. Under gptest::X11Fixture the window is a real X window.
#pragma once
#include <gtest/gtest.h>

#include "app/app_desktop.h"
#include "model/startup/abort_check.h"
#include "plots/gplatform_hooks.h"
#include "toolkit/display/display.h"
#include "toolkit/choosers/file_dialog.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/gp_window_fixture.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/platform/gp_window.h"
#include "views/plot_fixture.h"

class DesktopOnX : public gptest::GpWindowFixture {
 protected:
  void SetUp() override {
    gptest::GpWindowFixture::SetUp();
    win::SetWindowPos(gp_mainHwnd(), nullptr, 0, 0, pt_x(screenSize()), pt_y(screenSize()), win::SWP_NOMOVE | win::SWP_NOZORDER);
    drain();
    EventQ::initialize();
    EventQ::enableMouseButtons(7);
    Display* display = Display::overWindow(main);
    colours_ = ColorMap::createFor(display);
    colours_->putColorMap();
    desk_ = static_cast<AppDesktop*>(BaseLayer::onDisplay(AppDesktop::staticClass(), display));
    ASSERT_NE(desk_, nullptr);
    gdev_install_platform_hooks();
  }
  void TearDown() override {
    fdlg::setFileDialogUser(nullptr);
    if (desk_) desk_->free();
    userAbortFlag = 0;
    plottest::endDrawing(colours_, [this] {
      gp_releaseWindowDC(gp_mainHwnd(), nullptr);
      gptest::GpWindowFixture::TearDown();
    });
  }
  // The size of the desktop's window (that of the X server's screen under X11Fixture).
  virtual PT screenSize() const { return pt_make(1024, 768); }
  ColorMap* colours_ = nullptr;
  AppDesktop* desk_ = nullptr;
};
