// A confirmer as a person sees it on a real X server (a private Xvfb): it opens over drawn
// layers, a real click on its Yes field answers it, and afterwards every pixel of the window is
// what it was before it opened.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/present/x11_presenter.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "toolkit/dialogs/confirmer.h"
#include "toolkit/layers/modal_wait.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/x11_window_fixture.h"

namespace {

using namespace layertest;

class ConfirmerScreenshot : public gptest::X11Fixture<LayerFixture> {
 protected:
  bool drivesInput() const override { return false; }
  void TearDown() override {
    modalInputSource = nullptr;
    X11Fixture::TearDown();
  }

  // The window as the X server shows it, once that equals our buffer.
  static xvfb::Xwd shot() {
    win::HWND w = gp_mainHwnd();
    win::RECT c;
    win::GetClientRect(w, &c);
    // Our buffer, read in one copy as top-down 32-bit rows (0x00RRGGBB, as the dump gives).
    std::vector<uint32_t> ours(size_t(c.right) * c.bottom);
    gdi::HDC dc = gdi::GetDC(w);
    gdi::HDC mem = gdi::CreateCompatibleDC(dc);
    gdi::HBITMAP bm = gdi::CreateCompatibleBitmap(dc, c.right, c.bottom);
    gdi::HGDIOBJ old = gdi::SelectObject(mem, bm);
    gdi::BitBlt(mem, 0, 0, c.right, c.bottom, dc, 0, 0, gdi::SRCCOPY);
    gdi::SelectObject(mem, old);
    gdi::BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = c.right;
    info.bmiHeader.biHeight = -c.bottom;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = gdi::BI_RGB;
    gdi::GetDIBits(mem, bm, 0, gdi::UINT(c.bottom), ours.data(), &info, gdi::DIB_RGB_COLORS);
    for (uint32_t& p : ours) p &= 0xFFFFFF;
    gdi::DeleteObject(bm);
    gdi::DeleteDC(mem);
    gdi::ReleaseDC(w, dc);
    TempDir tmp;
    xvfb::Xwd s;
    auto until = xvfb::Clock::now() + xvfb::kPatience;
    bool same = false;
    gp_sync(0);
    while (!same && xvfb::Clock::now() < until) {
      same = xvfb::screenshot(server_->display(), x11_->nativeWindow(w), tmp / "shot.xwd", &s) &&
             s.pixels == ours;
      if (!same) usleep(50000);
    }
    EXPECT_TRUE(same) << "the screenshot differs from the window's buffer";
    return s;
  }
  static void clickAt(PT p) {
    const std::string id = std::to_string(x11_->nativeWindow(gp_mainHwnd()));
    xvfb::run_on(server_->display(), {"xdotool", "mousemove", "--window", id, std::to_string(pt_x(p)),
                                      std::to_string(pt_y(p)), "click", "1"});
  }

  static inline std::vector<PT> clicks_;
  static inline xvfb::Xwd during_;
};

TEST_F(ConfirmerScreenshot, ARealClickAnswersAndTheScreenComesBack) {
  probe(root, 30, 40, 220, 140, kRed);
  probe(root, 160, 110, 150, 120, kBlue);
  const xvfb::Xwd before = shot();

  Confirmer* c = Confirmer::str("Do you really want to quit?");
  const PT where = pt_make(20, 60);
  const PT shift = pt_sub(where, c->outsideOrigin());
  // A click on the frame is ignored; the one on Yes answers.
  clicks_ = {pt_add(where, pt_make(1, 1)), pt_add(c->yes()->center(), shift)};
  modalInputSource = [] {
    if (clicks_.empty()) return;
    if (during_.pixels.empty()) during_ = shot();
    clickAt(clicks_.front());
    clicks_.erase(clicks_.begin());
  };
  EXPECT_EQ(c->forceAnswerAt(where), 1);
  EXPECT_TRUE(clicks_.empty());

  // While it waited the confirmer was on the screen, over the layers, at the point asked.
  ASSERT_EQ(during_.width, before.width);
  const int x0 = pt_x(where), y0 = pt_y(where);
  int changed = 0, outside_changed = 0;
  for (int y = 0; y < before.height; ++y)
    for (int x = 0; x < before.width; ++x) {
      const bool in = x >= x0 && x < x0 + c->outsideWidth() && y >= y0 && y < y0 + c->outsideHeight();
      const bool differs = during_.at(x, y) != before.at(x, y);
      changed += in && differs;
      outside_changed += !in && differs;
    }
  EXPECT_GT(changed, c->outsideWidth() * c->outsideHeight() / 2);
  EXPECT_EQ(outside_changed, 0);

  const xvfb::Xwd after = shot();
  EXPECT_TRUE(after.pixels == before.pixels) << "every pixel under the confirmer is back";
  c->free();
}

}  // namespace
