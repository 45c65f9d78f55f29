// The light-level dialog on a real X server (a private Xvfb) as the user sees it: the window's dump
// holds the camera's known frame cut to 8 bits (every second pixel, grey levels, saturation red)
// in the plot area; after a click on "Plots" the histogram of the frame's sampled pixels as bars;
// a digit typed on the X keyboard sets the light, and Escape ends the dialog with the light back
// where it was.
#include <unistd.h>

#include <algorithm>
#include <string>

#include "app/chooser_screen.h"
#include "llc_dialog_fixture.h"
#include "support/temp_dir.h"
#include "toolkit/controls/button.h"
#include "toolkit/x11_window_fixture.h"
#include "toolkit/platform/gp_draw.h"

namespace {

constexpr int kWinW = 1024, kWinH = 768;
constexpr int kPlotW = 360, kPlotH = 280;

// The dialog is larger than the layer fixture's window: the window covers the whole screen, with
// the base layer and the display over all of it, before the camera's colour map is made for it.
template <class Base>
class Covered : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    if (this->started_) this->coverScreen();
  }
  void TearDown() override {
    if (this->started_) this->uncoverScreen();
    Base::TearDown();
  }
};
using OnScreen = Covered<gptest::X11Fixture<ChooserScreen<layertest::LayerFixture, kWinW, kWinH>, kWinW, kWinH>>;

class LlcDialogOnX : public LlcDialogFixture<OnScreen> {
 public:
  using LlcDialogFixture::shown;
  using X11Fixture::xid;
  uint32_t rgb(int32_t index) {
    uint8_t r = 0, g = 0, b = 0;
    gp_getRGB(index, &r, &g, &b);
    return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
  }
  // An 8-bit level through the grey levels of colour set 0, the top level red.
  uint32_t grey(int v) {
    return rgb(v == 255 ? map_->colorIndexAt(map_->redIndex())
                        : map_->colorIndexAt(ColorMap::colorSetStart(0) + ColorMap::colorSetSize(0) * v / 256));
  }
  std::vector<int> frame8() {
    std::vector<int> f;
    for (uint16_t v : cameraFrame()) f.push_back(v >> 4);
    return f;
  }
  // Pixels of the plot area that differ from the frame (every second pixel of each second row).
  int imageMismatches(const xvfb::Xwd& shot, PT o, bool report) {
    const std::vector<int> f = frame8();
    int bad = 0;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) {
        const uint32_t want = grey(f[size_t(2 * y) * 640 + size_t(2 * x)]);
        const uint32_t got = shot.at(pt_x(o) + x, pt_y(o) + y);
        if (got != want && ++bad <= 5 && report)
          ADD_FAILURE() << "image at " << x << "," << y << ": " << std::hex << got << " for " << want;
      }
    return bad;
  }
  // The bars: the frame's pixels of every second row and column (307200 pixels sample by 4)
  // counted per level, drawn over -1..255 across the plot, a quarter of the samples at the top.
  int histogramMismatches(const xvfb::Xwd& shot, PT o, bool report) {
    const std::vector<int> f = frame8();
    long counts[256] = {};
    for (int y = 0; y < 480; y += 2)
      for (int x = 0; x < 640; x += 2) ++counts[f[size_t(y) * 640 + size_t(x)]];
    const long top = 640 * 480 / 4 / 4;
    const uint32_t bar = rgb(map_->colorIndexAt(map_->whiteIndex())), back = rgb(map_->colorIndexAt(map_->blackIndex()));
    int bad = 0;
    bars_ = 0;
    for (int b = 0; b < 256; ++b) {
      const int x = (b + 1) * kPlotW / 257;
      if (x == (b + 2) * kPlotW / 257) continue;  // a level too narrow for a column
      const int h = int(std::min<long>(kPlotH, counts[b] * kPlotH / top));
      bars_ += h > 0;
      for (int y = 0; y < kPlotH; ++y) {
        const uint32_t want = y >= kPlotH - h ? bar : back;
        const uint32_t got = shot.at(pt_x(o) + x, pt_y(o) + y);
        if (got != want && ++bad <= 5 && report)
          ADD_FAILURE() << "level " << b << " row " << y << " (bar " << h << "): " << std::hex << got << " for " << want;
      }
    }
    return bad;
  }
  // With LLC_DEBUG set, a failing look leaves the window's picture in /tmp/llc73_shot.ppm.
  void dump(const xvfb::Xwd& shot) {
    if (FILE* f = fopen("/tmp/llc73_shot.ppm", "wb")) {
      fprintf(f, "P6 %d %d 255\n", shot.width, shot.height);
      for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
          const uint32_t c = shot.at(x, y);
          fputc(int(c >> 16) & 255, f), fputc(int(c >> 8) & 255, f), fputc(int(c) & 255, f);
        }
      fclose(f);
    }
  }
  // Takes the window's dump until the plot area shows what check expects (the server may lag).
  template <class Check>
  int onScreen(Check check) {
    TempDir tmp;
    int bad = -1;
    const auto until = xvfb::Clock::now() + xvfb::kPatience;
    while (bad != 0 && xvfb::Clock::now() < until) {
      gp_sync(0);
      xvfb::Xwd shot;
      if (!xvfb::screenshot(server_->display(), xid(), tmp / "dialog.xwd", &shot)) continue;
      const bool last = xvfb::Clock::now() + std::chrono::seconds(1) >= until;
      bad = check(shot, shown()->plotLayer()->origin(), last);
      if (bad && last && getenv("LLC_DEBUG")) dump(shot);
      if (bad) usleep(50000);
    }
    return bad;
  }
  void xdo(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    xvfb::run_on(server_->display(), args);
  }
  int bars_ = 0;
};

int g_looks = 0;
int g_stage = 0;
LlcDialogOnX* g_test = nullptr;

// Each pass of the dialog's loop: check the image and click Plots; check the histogram and type
// a digit; once the digit's light was written, Escape.
void xInput() {
  ++g_looks;
  LlcDialogOnX& t = *g_test;
  if (g_stage == 0) {
    EXPECT_EQ(t.onScreen([&](const xvfb::Xwd& s, PT o, bool r) { return t.imageMismatches(s, o, r); }), 0);
    const PT c = t.shown()->plotsButton()->center();
    t.xdo({"mousemove", "--window", std::to_string(t.xid()), std::to_string(pt_x(c)), std::to_string(pt_y(c)),
           "click", "1"});
    g_stage = 1;
  } else if (g_stage == 1 && LLCDialog::plotType(nullptr) == 1) {
    EXPECT_EQ(t.onScreen([&](const xvfb::Xwd& s, PT o, bool r) { return t.histogramMismatches(s, o, r); }), 0);
    t.xdo({"key", "--window", std::to_string(t.xid()), "5"});
    g_stage = 2;
  } else if (g_stage == 2 && camview::g_led_writes.back() == 500) {
    t.xdo({"key", "--window", std::to_string(t.xid()), "Escape"});
    g_stage = 3;
  } else if (g_looks > 600) {
    ADD_FAILURE() << "stuck at stage " << g_stage;
    t.xdo({"key", "--window", std::to_string(t.xid()), "Escape"});
  } else {
    usleep(10000);
  }
}

TEST_F(LlcDialogOnX, TheScreenShowsTheFrameAndItsHistogramAndTakesTheKeys) {
  g_test = this;
  g_looks = 0;
  g_stage = 0;
  modalInputSource = xInput;
  LLCDialog::newFromLlcFormat(nullptr, app_, 0);
  EXPECT_EQ(g_stage, 3);
  EXPECT_GT(bars_, 3);
  EXPECT_EQ(camview::g_led_writes.back(), 600) << "the light from before the dialog";
  EXPECT_EQ(shown(), nullptr);
  EXPECT_EQ(LLCDialog::plotType(nullptr), 1) << "the next dialog starts with the histogram";
}

}  // namespace
