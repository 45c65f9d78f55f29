// Message boxes as a person sees them on a real X server (a private Xvfb): each box's own frame
// is the bordered layer's one raised 3-D pixel around the title strip, whose 2-pixel raised border
// and inside colour follow the kind of box; a box made plainly keeps the string layer's colours in
// its strip.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "toolkit/dialogs/edit_box.h"
#include "toolkit/dialogs/msg_box.h"
#include "toolkit/layers/border_layer.h"
#include "toolkit/x11_window_fixture.h"

namespace msg_box_x11_test {

namespace {

// The colours as the screen shows them: each component trunc(c x 255 + 0.5) of the colour
// definitions: the 3-D highlight (0.2, 0.47, 0.6) and shadow (0, 0.2, 0.27), desktop (0.1, 0.2, 0.2), green (0, 0.9, 0), yellow
// (0.95, 0.95, 0), red (0.9, 0, 0), the 3-D background (0, 0.35, 0.45).
constexpr uint32_t kHilite = 51 << 16 | 120 << 8 | 153;
constexpr uint32_t kShadow = 0 << 16 | 51 << 8 | 69;
constexpr uint32_t kDesktop = 26 << 16 | 51 << 8 | 51;
constexpr uint32_t kGreen = 0 << 16 | 230 << 8 | 0;
constexpr uint32_t kYellow = 242u << 16 | 242 << 8 | 0;
constexpr uint32_t kRed = 230u << 16;
constexpr uint32_t kBackground3D = 0 << 16 | 89 << 8 | 115;

class MsgBoxX11 : public gptest::X11ScreenFixture<400, 300> {
 protected:
  bool drivesInput() const override { return false; }
  void SetUp() override {
    X11ScreenFixture::SetUp();
    if (!started_) return;
    root_ = rt::make<BorderLayer>();
    root_->initialize();
    root_->borderWidth(0);
    root_->originExtent(0, pt_make(400, 300));
    root_->insideColor(stdDesktop);
    baseLayer = root_;
    root_->show();
  }
  void TearDown() override {
    if (started_) {
      baseLayer = nullptr;
      root_->free();
    }
    X11ScreenFixture::TearDown();
  }
  // The window as the X server shows it, once pred holds for it (or the patience is over).
  template <class Pred>
  xvfb::Xwd shotWhen(Pred pred) {
    TempDir tmp;
    xvfb::Xwd s;
    const auto until = xvfb::Clock::now() + xvfb::kPatience;
    gp_sync(0);
    while (xvfb::Clock::now() < until) {
      if (xvfb::screenshot(server_->display(), xid(), tmp / "shot.xwd", &s) && s.width == 400 && pred(s)) break;
      usleep(50000);
    }
    return s;
  }
  BorderLayer* root_ = nullptr;
};

TEST_F(MsgBoxX11, TheBoxIsFramedByOneForegroundPixelAndItsTitleStripTakesTheKindsColour) {
  const struct {
    const char* kind;
    MsgBox* (*make)();
    uint32_t strip;
  } kinds[] = {
      {"message", [] { return MsgBox::newMessageSTR(nullptr, "Hello"); }, kGreen},
      {"warning", [] { return MsgBox::newWarningMessageSTR(nullptr, "Careful"); }, kYellow},
      {"error", [] { return MsgBox::newErrorMessageSTR(nullptr, "Failed"); }, kRed},
      {"new", [] { return MsgBox::create(nullptr)->titleSTR("Plain"); }, kBackground3D},
      {"edit box", [] { return static_cast<MsgBox*>(EditBox::create(nullptr)); }, kGreen},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.kind);
    MsgBox* box = k.make();
    box->outsideOrigin(pt_make(60, 50));
    box->show();
    const int x0 = pt_x(box->outsideOrigin()), y0 = pt_y(box->outsideOrigin());
    const int x1 = x0 + box->outsideWidth() - 1, y1 = y0 + box->outsideHeight() - 1;
    const xvfb::Xwd s = shotWhen([&](const xvfb::Xwd& shot) { return shot.at(x0 + 3, y0 + 3) == k.strip; });
    ASSERT_EQ(s.width, 400);
    // Outside the box the desktop; the box's own frame one raised pixel on each side.
    EXPECT_EQ(s.at(x0 - 1, y0 + 3), kDesktop);
    EXPECT_EQ(s.at(x1 + 1, y1), kDesktop);
    EXPECT_EQ(s.at(x0, y0 + 3), kHilite);
    EXPECT_EQ(s.at(x0 + 3, y0), kHilite);
    EXPECT_EQ(s.at(x1, y1 - 3), kShadow);
    EXPECT_EQ(s.at(x1 - 3, y1), kShadow);
    // Then the title strip: its 2-pixel raised border, then its inside in the kind's colour.
    EXPECT_EQ(s.at(x0 + 1, y0 + 3), kHilite);
    EXPECT_EQ(s.at(x0 + 2, y0 + 3), kHilite);
    EXPECT_EQ(s.at(x1 - 1, y0 + 3), kShadow);
    EXPECT_EQ(s.at(x1 - 2, y0 + 3), kShadow);
    EXPECT_EQ(s.at(x0 + 3, y0 + 3), k.strip);
    EXPECT_EQ(s.at(x1 - 3, y0 + 3), k.strip);
    box->erase();
    box->deleteLayer();
  }
}

}  // namespace

}  // namespace msg_box_x11_test
