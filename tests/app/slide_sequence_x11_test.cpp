// The radius scale's slide-sequence question on a real X server (a private Xvfb): the window's
// dump shows its two relabelled buttons at twice their natural width plus 5, a real click
// (xdotool) on "Confocal->Catseye" answers sequence 1, on "Catseye->Confocal" sequence 0, and
// Escape answers -1 with the user-abort flag set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_build.h"
#include "applications/interferometer/radius_scale_app.h"
#include "model/startup/abort_check.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "toolkit/controls/button.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/x11_window_fixture.h"

namespace {

using namespace layertest;
constexpr int kWidth = 800, kHeight = 600;

struct Rect {
  int x, y, w, h;
};

class SlideSequenceOnX : public gptest::X11Fixture<LayerFixture, kWidth, kHeight> {
 protected:
  void SetUp() override {
    X11Fixture::SetUp();
    if (!started_) return;
    root->originExtent(0, pt_make(kWidth, kHeight));
    resetStartupOptions();
    userAbortFlag = 0;
  }
  void TearDown() override {
    userAbortFlag = 0;
    X11Fixture::TearDown();
  }
  // Dumps the window into file until two dumps in a row are alike (the question drawn whole).
  bool settledShot(const std::string& file) {
    std::vector<uint32_t> last;
    return xvfb::mismatches_until_shown(
               server_->display(), xid(), file, [] { gp_sync(0); },
               [&last](const xvfb::Xwd& s, bool) { return s.pixels == last ? 0 : (last = s.pixels, 1); }) == 0;
  }
  static Rect rect(Layer* l) { return {l->outsideLeft(), l->outsideTop(), l->outsideWidth(), l->outsideHeight()}; }
  std::string xdotool() const { return xvfb::find_program("xdotool"); }
  TempDir tmp;
};

}  // namespace

TEST_F(SlideSequenceOnX, ButtonsAreWidenedAndEachAnswerIsItsSequence) {
  // Where the question puts its buttons, and how wide the relabelled buttons are before widening.
  Dialog* laid = RadSlApp::slideSequenceDialog();
  ASSERT_NE(laid, nullptr);
  EXPECT_STREQ(laid->messageText(),
               " BEGINNING AUTOMATIC RADIUS MEASURMENT \n Move to the starting position, then \n click on the correct "
               "slide sequence, \n or press Esc to abort. ");
  const Rect yes = rect(laid->yesButton()), no = rect(laid->noButton());
  const int widened[2] = {laid->yesButton()->width(), laid->noButton()->width()};
  laid->deleteLayer();
  auto* plain = static_cast<Dialog*>(MsgBox::newWarningMessageSTR(Dialog::staticClass(), "x"));
  plain->addNoButton();
  plain->yesSTR(" Catseye->Confocal ");
  plain->noSTR(" Confocal->Catseye ");
  const int natural[2] = {plain->yesButton()->width(), plain->noButton()->width()};
  plain->deleteLayer();
  EXPECT_EQ(widened[0], 2 * natural[0] + 5);
  EXPECT_EQ(widened[1], 2 * natural[1] + 5);
  ASSERT_GT(yes.w, 40);

  // The application is made before the user's step is set, so that nothing of its making takes it.
  App* app = build("RadSlApp");
  ASSERT_NE(app, nullptr);
  auto* radius = static_cast<RadSlApp*>(app);
  // Shown: the dump taken while it waits, then Escape.
  const std::string w = std::to_string(xid()), shot = tmp / "question.xwd";
  int done = -1;
  stepWhenAsked([&] { return settledShot(shot) ? xvfb::run_on(server_->display(), {xdotool(), "key", "Escape"}) : 1; }, &done);
  EXPECT_EQ(radius->getSlideSequenceDialog(), -1);
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_EQ(done, 0);
  xvfb::Xwd s;
  ASSERT_TRUE(xvfb::read_xwd(shot, &s));
  // Each button's frame begins and ends where its widened extent (and its border) says: the colour
  // changes across its left and right edges on the row through its middle.
  for (const Rect& b : {yes, no}) {
    const int y = b.y + b.h / 2;
    EXPECT_NE(s.at(b.x - 1, y), s.at(b.x, y)) << "left edge at " << b.x;
    EXPECT_NE(s.at(b.x + b.w - 1, y), s.at(b.x + b.w, y)) << "right edge at " << b.x + b.w - 1;
    EXPECT_EQ(s.at(b.x + b.w, y), s.at(b.x + b.w + 2, y)) << "nothing of it beyond";
  }

  // A click on each button answers its sequence.
  for (const auto& [target, answer] : {std::pair<Rect, int>{no, 1}, {yes, 0}}) {
    SCOPED_TRACE(answer);
    const Rect at = target;
    stepWhenAsked(
        [&] {
          return xvfb::run_on(server_->display(),
                              {xdotool(), "mousemove", "--window", w, std::to_string(at.x + at.w / 2),
                               std::to_string(at.y + at.h / 2), "sleep", "0.3", "click", "1"});
        },
        &done);
    EXPECT_EQ(radius->getSlideSequenceDialog(), answer);
    EXPECT_EQ(userAbortFlag, 0);
    EXPECT_EQ(done, 0);
  }
  app->free();
}
