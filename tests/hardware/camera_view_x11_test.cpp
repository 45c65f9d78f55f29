// The live camera view on a real X server (a private Xvfb) as the user sees it: the window's dump
// while the view runs holds the simulated camera's frame through the grey levels, the saturated
// pixels red and the area-of-interest box in yellow; a digit typed on the X keyboard sets the
// light and Escape ends the view.
#include <unistd.h>

#include <algorithm>
#include <string>

#include "camera_view_fixture.h"
#include "support/temp_dir.h"
#include "toolkit/x11_window_fixture.h"

namespace {

class CameraViewOnX : public CameraViewFixture<gptest::X11Fixture<layertest::LayerFixture>> {
 public:
  // The main window's dump, taken until it shows the frame (the server may lag behind a push);
  // the desktop, and so the view clipped to it, covers the window's first 400 x 300 pixels.
  int mismatchesOnScreen(const windowInfo* box) {
    TempDir tmp;
    return xvfb::mismatches_until_shown(server_->display(), xid(), tmp / "view.xwd", [] { gp_sync(0); },
                                        [&](const xvfb::Xwd& shot, bool last) {
                                          // Only the last try reports the pixels that differ.
                                          return mismatchesAgainst([&](int x, int y) { return shot.at(x, y); },
                                                                   std::min(shot.width, 400),
                                                                   std::min(shot.height, 300), box, last);
                                        });
  }
  void typeKey(const char* key) {
    xvfb::run_on(server_->display(), {"xdotool", "key", "--window", std::to_string(xid()), key});
  }
};

// The X test's input: the first look at the events checks the screen and types a digit; once the
// digit's light was written, Escape; the view keeps looking meanwhile (about 3 s at most).
int g_looks = 0;
bool g_escaped = false;
CameraViewOnX* g_test = nullptr;
windowInfo g_box{};

void xInput() {
  ++g_looks;
  if (g_looks == 1) {
    EXPECT_EQ(g_test->mismatchesOnScreen(&g_box), 0);
    g_test->typeKey("5");
  } else if (!g_escaped && (camview::g_led_writes.back() == 500 || g_looks > 300)) {
    g_escaped = true;
    g_test->typeKey("Escape");
  } else {
    usleep(10000);
  }
}

TEST_F(CameraViewOnX, TheScreenShowsTheCameraFrameTheBoxAndTakesTheKeys) {
  useLedLight(0, 1000);
  si()->cameraType = 9;
  si()->liveModeSlot = 3;
  si()->aoiOriginX = 4 * 300;
  si()->aoiOriginY = 4 * 100;
  camview::g_led_writes = {90};
  g_box = {300, 100, 128, 128};
  g_test = this;
  g_looks = 0;
  g_escaped = false;
  modalInputSource = xInput;
  CameraView::showLive(nullptr, si());
  EXPECT_TRUE(g_escaped);
  EXPECT_GT(redPixels_, 0);
  EXPECT_GT(outlinePixels_, 0);
  // The digit's light (50 percent of 0..1000 counts, the scale running down) came before the
  // kept light was restored at the end.
  ASSERT_GE(camview::g_led_writes.size(), 4u);
  EXPECT_EQ(camview::g_led_writes[camview::g_led_writes.size() - 2], 500);
  EXPECT_EQ(camview::g_led_writes.back(), 90);
  EXPECT_FALSE(viewShown());
}

}  // namespace
