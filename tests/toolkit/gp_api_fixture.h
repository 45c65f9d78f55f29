// The platform layer on a headless screen with its main window and one child window, for the
// window API front and window-region tests; colours red, green and blue allocated, pixels read
// back from the main window's buffer.
#pragma once
#include "gp_window_fixture.h"
#include "platform/gdi/gdi.h"
#include "platform/win/clipboard.h"
#include "toolkit/platform/gp_api.h"
#include "toolkit/platform/gp_capture.h"
#include "toolkit/platform/gp_palette.h"

namespace gptest {

class GpApiFixture : public GpWindowFixture {
 protected:
  void SetUp() override {
    GpWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    red = gp_allocColor(255, 0, 0);
    green = gp_allocColor(0, 255, 0);
    blue = gp_allocColor(0, 0, 255);
    GpRect r{kChildX, kChildY, kChildW, kChildH};
    child = gp_create(main, &r);
    ASSERT_NE(child, nullptr);
    drain();
  }
  void TearDown() override {
    gp_releaseWindowDC(nullptr, nullptr);
    if (child) {
      gp_releaseWindowDC(child->handle, nullptr);
      gp_destroy(child);
    }
    gp_releaseWindowDC(main->handle, nullptr);
    win::ResetClipboard();
    GpWindowFixture::TearDown();
  }
  // A pixel of the main window's client area as 0x00BBGGRR.
  gdi::COLORREF px(int x, int y) {
    gdi::HDC dc = gdi::GetDC(main->handle);
    gdi::COLORREF c = gdi::GetPixel(dc, x, y);
    gdi::ReleaseDC(main->handle, dc);
    return c;
  }
  // A pixel of the child window, read where it lies in the main window.
  gdi::COLORREF cpx(int x, int y) { return px(kChildX + x, kChildY + y); }
  static gdi::COLORREF rgb(int index) {
    uint8_t r = 0, g = 0, b = 0;
    gp_getRGB(index, &r, &g, &b);
    return gdi::RGB(r, g, b);
  }
  void fillChild(int index) {
    GpRect all{0, 0, kChildW, kChildH};
    gp_fillRect(child, &all, index, 3);
  }

  static constexpr int kChildX = 50, kChildY = 40, kChildW = 100, kChildH = 80;
  windowId* child = nullptr;
  int red = 0, green = 0, blue = 0;
  static constexpr int kBlack = 0, kWhite = 1;
  // The main window's class background, around the child.
  static constexpr gdi::COLORREF kMainBackground = gdi::RGB(255, 255, 255);
};

}  // namespace gptest
