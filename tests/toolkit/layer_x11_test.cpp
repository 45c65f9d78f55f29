// A layer tree as a person sees it: the tree drawn on the main window of a real X server (a
// private Xvfb), its window dumped and compared with the picture the stacking should give and
// with our own buffer, pixel for pixel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/present/x11_presenter.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/x11_window_fixture.h"

namespace {

using namespace layertest;

constexpr int kYellow = 6;
constexpr int kBorderWidth = 2;  // a plain band (wider plain borders are double-lined)
constexpr int kWidth = 400, kHeight = 300;  // the base layer

class LayerScreenshot : public gptest::X11Fixture<LayerFixture> {
 protected:
  bool drivesInput() const override { return false; }
  void SetUp() override {
    X11Fixture::SetUp();
    if (!started_) return;
    gp_setPaletteEntry(kYellow, 250, 240, 10);
    expected_.assign(size_t(kWidth) * kHeight, colour(kBaseColor));
  }

  static uint32_t colour(int index) {
    switch (index) {
      case kRed: return 0xFF0000;
      case kGreen: return 0x00C800;
      case kBlue: return 0x0000FF;
      case kYellow: return 0xFAF00A;
      default: return 0x808080;
    }
  }
  Probe* bordered(int x, int y, int w, int h, int color) {
    Probe* p = probe(root, x, y, w, h, color, false);
    p->looks3D(0);
    p->borderWidth(kBorderWidth);
    p->borderColorIndex(kYellow);
    p->show();
    return p;
  }
  // The expected picture, painted back to front: the border band, then the inside.
  void paint(int x, int y, int w, int h, int color) {
    auto fill = [this](int x0, int y0, int x1, int y1, uint32_t c) {
      for (int yy = y0; yy < y1; ++yy)
        for (int xx = x0; xx < x1; ++xx) expected_[size_t(yy) * kWidth + xx] = c;
    };
    fill(x - kBorderWidth, y - kBorderWidth, x + w + kBorderWidth, y + h + kBorderWidth, colour(kYellow));
    fill(x, y, x + w, y + h, colour(color));
  }

  // Waits until the window's dump equals our buffer, then checks the base layer's area against
  // the expected picture.
  void compare() {
    win::HWND w = gp_mainHwnd();
    win::RECT c;
    ASSERT_TRUE(win::GetClientRect(w, &c));
    ASSERT_GE(c.right, kWidth);
    ASSERT_GE(c.bottom, kHeight);
    std::vector<uint32_t> ours(size_t(c.right) * c.bottom);
    gdi::HDC dc = gdi::GetDC(w);
    for (int y = 0; y < c.bottom; ++y)
      for (int x = 0; x < c.right; ++x) {
        gdi::COLORREF p = gdi::GetPixel(dc, x, y);
        ours[size_t(y) * c.right + x] = (p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF);
      }
    gdi::ReleaseDC(w, dc);
    TempDir tmp;
    xvfb::Xwd shot;
    auto until = xvfb::Clock::now() + xvfb::kPatience;
    bool same = false;
    gp_sync(0);
    while (!same && xvfb::Clock::now() < until) {
      same = xvfb::screenshot(server_->display(), x11_->nativeWindow(w), tmp / "shot.xwd", &shot) &&
             shot.width == c.right && shot.height == c.bottom && shot.pixels == ours;
      if (!same) usleep(50000);
    }
    ASSERT_EQ(shot.width, c.right);
    ASSERT_EQ(shot.height, c.bottom);
    EXPECT_TRUE(same) << "the screenshot differs from the window's buffer";
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (shot.at(x, y) != expected_[size_t(y) * kWidth + x] && ++wrong <= 5)
          ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << shot.at(x, y) << " expected "
                        << expected_[size_t(y) * kWidth + x];
    EXPECT_EQ(wrong, 0);
  }

  std::vector<uint32_t> expected_;
};

TEST_F(LayerScreenshot, OverlappingBorderedLayersStackAsTold) {
  Probe* a = bordered(40, 40, 160, 100, kRed);
  bordered(120, 90, 160, 100, kBlue);
  a->toFront();  // restacks and draws what it now covers
  paint(120, 90, 160, 100, kBlue);
  paint(40, 40, 160, 100, kRed);
  compare();
}

TEST_F(LayerScreenshot, CopiedMoveAndEraseRepairWhatLiesBehind) {
  Layer::setMoveByCopying();
  bordered(40, 40, 120, 80, kRed);
  Probe* b = bordered(100, 70, 120, 80, kBlue);
  Probe* c = bordered(120, 20, 80, 60, kGreen);
  // The move copies what shows of the blue layer (the green one covers a corner of it, and that
  // part is drawn) and repairs its old place from the red layer and the base.
  // A move places the layer's outside corner, its border included.
  b->moveTo(pt_make(200, 150));
  // Erasing the green layer shows the red layer's corner, its border and the base again.
  c->erase();
  paint(40, 40, 120, 80, kRed);
  paint(200 + kBorderWidth, 150 + kBorderWidth, 120, 80, kBlue);
  compare();
}

}  // namespace
