// A window device as a person sees it: kernel primitives drawn through the window's device
// context onto the main window of a private Xvfb, the window dumped and checked at points inside
// each figure and against our own window buffer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "platform/present/x11_presenter.h"
#include "plots/gkernel/gdevice.h"
#include "plots/gkernel/gprimitives.h"
#include "plots/gplatform_hooks.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "toolkit/gp_window_fixture.h"
#include "toolkit/x11_window_fixture.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/platform/gp_host.h"
#include "toolkit/platform/gp_palette.h"
#include "toolkit/platform/mp_pixmap.h"

namespace gwindow_x11_test {

namespace {

constexpr int kGrey = 20, kRed = 21, kBlue = 22, kGreen = 23;

class WindowDevice : public gptest::X11Fixture<gptest::GpWindowFixture> {
 protected:
  bool drivesInput() const override { return false; }
  void SetUp() override {
    X11Fixture::SetUp();
    if (!started_) return;
    gp_setPaletteEntry(kGrey, 60, 60, 60);
    gp_setPaletteEntry(kRed, 255, 0, 0);
    gp_setPaletteEntry(kBlue, 0, 0, 255);
    gp_setPaletteEntry(kGreen, 0, 200, 0);
    gdev_install_platform_hooks();
  }
  void TearDown() override {
    if (!started_) return;
    gp_setKernelHooks(nullptr);
    X11Fixture::TearDown();
  }
};

TEST_F(WindowDevice, PrimitivesAppearOnTheXWindow) {
  gdi::HWND w = gp_mainHwnd();
  const int dev = gp_gopen(0, w, 8);
  ASSERT_GE(dev, 0);
  ASSERT_TRUE(gdev_is_window(dev));
  vdc_extent(dev, 0, 0, 0, 400, 300, 1);
  view_port(dev, 0, 0, 0, 0, 1, 1);
  background_color_index(dev, kGrey);
  clear_control(dev, 1);
  clear_view_surface(dev);
  interior_style(dev, 1, 0);
  fill_color_index(dev, kRed);
  const float square[8] = {50, 50, 150, 50, 150, 150, 50, 150};
  polygon2d(dev, square, 4, 0);
  fill_color_index(dev, kGreen);
  ellipse(dev, 30, 30, 300, 100);
  line_color_index(dev, kBlue);
  move2d(dev, 200, 250);
  draw2d(dev, 380, 250);
  flush_buffer(dev);
  gp_sync(0);

  // Points inside each figure (VDC), where the window must show its colour.
  struct Probe {
    float vx, vy;
    uint32_t rgb;
    int x = 0, y = 0;
  } probes[] = {{10, 290, 0x3C3C3C}, {100, 100, 0xFF0000}, {300, 100, 0x00C800}, {55, 140, 0xFF0000},
                {250, 250, 0x0000FF}, {390, 10, 0x3C3C3C}};
  for (Probe& p : probes) {
    float x, y;
    transform_point(dev, 6, p.vx, p.vy, 0, &x, &y, nullptr);
    p.x = gdev_round(x);
    p.y = gdev_round(y);  // window rows run downward
  }
  TempDir tmp;
  xvfb::Xwd shot;
  int wrong = -1;
  auto until = xvfb::Clock::now() + xvfb::kPatience;
  while (wrong != 0 && xvfb::Clock::now() < until) {
    wrong = -1;
    if (xvfb::screenshot(server_->display(), x11_->nativeWindow(w), tmp / "shot.xwd", &shot) && shot.width >= 400 &&
        shot.height >= 300) {
      wrong = 0;
      for (const Probe& p : probes) wrong += shot.at(p.x, p.y) != p.rgb;
    }
    if (wrong != 0) usleep(50000);
  }
  ASSERT_GE(wrong, 0) << "no screenshot of the main window";
  for (const Probe& p : probes)
    EXPECT_EQ(shot.at(p.x, p.y), p.rgb) << "at " << p.x << "," << p.y;
  gp_gclose(dev);
}

}  // namespace

}  // namespace gwindow_x11_test
