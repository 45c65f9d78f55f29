// The colour bars of each scheme family as a person sees them on a real X server (a private
// Xvfb): the named colours and every colour set drawn by the screen display, dumped from the
// server and compared pixel for pixel with the colours computed independently by
// tools/colour_map_reference.py.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/win/dev_event.h"
#include "platform/present/x11_presenter.h"
#include "platform/win/window.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "toolkit/display/display.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layers/layer_medium.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/platform/gp_layer_hooks.h"
#include "toolkit/platform/gp_palette.h"
#include "toolkit/platform/gp_window.h"
#include "test_data.h"

namespace {

constexpr int kBar = 8;     // height of a bar
constexpr int kNamed = 16;  // width of a named colour's box

class ColorBars : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new xvfb::Server;
    if (server_->start("1280x1024x24")) x11_ = present::X11Presenter::open(server_->display().c_str());
  }
  static void TearDownTestSuite() {
    delete x11_;
    x11_ = nullptr;
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    if (!xvfb::Server::available()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
    ASSERT_NE(x11_, nullptr) << "the private X server did not start";
    present::set_presenter(x11_);
  }
  void TearDown() override {
    currentMedium = nullptr;
    if (display_) display_->free();
    display_ = nullptr;
    ColorMap::displayColorScheme(kSchemeReal);
    if (xvfb::Server::available() && x11_) {
      gp_shutdown();
      dev_init_cntrl(1);
      tra_state = traState{};
      win::ResetWindowLayer();
    }
    present::set_presenter(nullptr);
  }

  static std::vector<uint32_t> reference(int scheme) {
    std::ifstream f(std::string(TS_TEST_DATA) + "/colour_map/screen_scheme" + std::to_string(scheme) + "_5153.rgb",
                    std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<uint32_t> rgb;
    for (size_t i = 0; i + 2 < b.size(); i += 3) rgb.push_back(uint32_t(b[i]) << 16 | uint32_t(b[i + 1]) << 8 | b[i + 2]);
    return rgb;
  }

  // Opens the display in a scheme and draws the named colours in a row of boxes, then each colour
  // set as a bar one pixel per index (the 15 bands in boxes); expected_ gets what each drawn pixel
  // must show.
  void drawBars(int scheme) {
    ColorMap::displayColorScheme(scheme);
    display_ = Display::create();
    currentMedium = display_;
    ASSERT_EQ(gp_numColors(), 5153);
    const std::vector<uint32_t> ref = reference(scheme);
    ASSERT_EQ(ref.size(), 5153u);
    display_->fillColorIndex(int16_t(display_->colorMap()->blackIndex()));
    auto fill = [&](int index, int x, int y, int w) {
      display_->fillColorIndexAtSize(int16_t(index), pt_make(x, y), pt_make(w, kBar));
      for (int yy = y; yy < y + kBar; ++yy)
        for (int xx = x; xx < x + w; ++xx) expected_.push_back({xx, yy, ref[size_t(index)]});
    };
    for (int i = 0; i < 18; ++i) fill(i, i * kNamed, 0, kNamed);
    for (int set = 0; set < 6; ++set) {
      const int start = ColorMap::colorSetStart(set), size = ColorMap::colorSetSize(set);
      const int w = size < 64 ? kNamed : 1;
      for (int k = 0; k < size; ++k) fill(start + k, k * w, (set + 1) * kBar, w);
    }
    gp_sync(0);
  }

  // Waits until the server shows the expected pixels, then reports the first differences.
  void compare() {
    TempDir tmp;
    xvfb::Xwd shot;
    int wrong = -1;
    auto until = xvfb::Clock::now() + xvfb::kPatience;
    while (wrong != 0 && xvfb::Clock::now() < until) {
      wrong = -1;
      if (xvfb::screenshot(server_->display(), x11_->nativeWindow(gp_mainHwnd()), tmp / "shot.xwd", &shot) &&
          shot.width >= 1024 && shot.height >= 7 * kBar) {
        wrong = 0;
        for (const Px& p : expected_) wrong += shot.at(p.x, p.y) != p.rgb;
      }
      if (wrong != 0) usleep(50000);
    }
    ASSERT_GE(wrong, 0) << "no screenshot of the main window";
    int shown = 0;
    for (const Px& p : expected_)
      if (shot.at(p.x, p.y) != p.rgb && ++shown <= 5)
        ADD_FAILURE() << "at " << p.x << "," << p.y << ": " << std::hex << shot.at(p.x, p.y) << " expected " << p.rgb;
    EXPECT_EQ(wrong, 0);
  }

  struct Px {
    int x, y;
    uint32_t rgb;
  };
  std::vector<Px> expected_;
  Display* display_ = nullptr;
  static inline xvfb::Server* server_ = nullptr;
  static inline present::X11Presenter* x11_ = nullptr;
};

TEST_F(ColorBars, RealColoursShowTheirBarsAsComputed) {
  drawBars(kSchemeReal);
  compare();
}

TEST_F(ColorBars, GreySchemeShowsGreyRampsAsComputed) {
  drawBars(kSchemeGrey);
  compare();
}

}  // namespace
