// The light-level dialog on a real X server (a private Xvfb) as the user sees it: the window's dump
// holds the camera's known frame of the 8-bit acquisition mode in the image view (grey levels,
// saturation red); after a click on "Plots" the histogram view's bars of the frame's sampled pixels;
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
#include "views/plots/fc_uc_plot_vw.h"
#include "views/plots/profile_plot_vw.h"

namespace {

constexpr int kWinW = 1024, kWinH = 768;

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
  // The image view's picture: the 320 x 240 frame pixel for pixel in its 360 x 280 plot, each
  // level v below 255 the grey of colour set 0 at trunc(size x v / 256), the level 255 in the
  // plot's high-clip colour.
  int imageMismatches(const xvfb::Xwd& shot, bool report) {
    UCFcPlotVw* v = shown()->imageView();
    if (shown()->shownView() != v) return -1;
    EXPECT_EQ(v->reduceFactor(), 1);
    EXPECT_EQ(v->magnifyFactor(), 1);
    const std::vector<int> f = acqFrame8();
    const PT o = v->plotLayer()->origin() + v->plotOrigin();
    const int32_t start = ColorMap::colorSetStart(0), size = ColorMap::colorSetSize(0);
    int bad = 0;
    saturatedShown_ = 0;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) {
        const int level = f[size_t(y) * 320 + size_t(x)];
        saturatedShown_ += level == 255;
        const uint32_t want =
            rgb(level == 255 ? v->plotColors().high_clip_color : map_->colorIndexAt(start + size * level / 256));
        const uint32_t got = shot.at(pt_x(o) + x, pt_y(o) + y);
        if (got != want && ++bad <= 5 && report)
          ADD_FAILURE() << "image at " << x << "," << y << ": " << std::hex << got << " for " << want;
      }
    return bad;
  }
  // The histogram view's bars: the pixels of every second row (76800 pixels sample by 2) counted
  // into 50 bins from the smallest to the largest level, bin k holding the levels l
  // with floor((l - lo) x 50 / (hi - lo + 1)) = k, each bin's bar centred at lo + (k + 1/2) x
  // (hi - lo) / 50. The bar's top edge crosses its centre column at the count's height (within a
  // pixel); 4 pixels above it the column is clear.
  int histogramMismatches(const xvfb::Xwd& shot, bool report) {
    D2PlotVw* v = shown()->histView();
    if (shown()->shownView() != v) return -1;
    const std::vector<int> f = acqFrame8();
    std::vector<int> samples;
    for (int y = 0; y < 240; y += 2)
      for (int x = 0; x < 320; ++x) samples.push_back(f[size_t(y) * 320 + size_t(x)]);
    const int lo = *std::min_element(samples.begin(), samples.end());
    const int hi = *std::max_element(samples.begin(), samples.end());
    long counts[50] = {};
    for (int s : samples) ++counts[std::min(49, (s - lo) * 50 / (hi - lo + 1))];
    GraphicLayer* layer = v->plotLayer();
    const int lx = pt_x(layer->origin()), ly = pt_y(layer->origin());
    const int W = pt_x(layer->extent()), H = pt_y(layer->extent());
    const flt_pnt2 ll = v->vdcLowerLeft(), ur = v->vdcUpperRight();
    auto col_of = [&](double x) { return int((x - ll.x) * W / (ur.x - ll.x)); };
    auto row_of = [&](double y) { return int(H - 1 - (y - ll.y) * H / (ur.y - ll.y)); };
    const uint32_t bar = rgb(v->vectorColor(0));
    int bad = 0;
    bars_ = 0;
    for (int k = 0; k < 50; ++k) {
      const int col = col_of(lo + (k + 0.5) * (hi - lo) / 50.0);
      const int base = row_of(0), top = std::max(0, row_of(double(counts[k])));
      if (base - top < 8) continue;  // too low a bar to tell
      ++bars_;
      bool inside = false;
      for (int y = top - 1; y <= top + 1; ++y) inside = inside || shot.at(lx + col, ly + y) == bar;
      const bool clearAbove = top < 4 || shot.at(lx + col, ly + top - 4) != bar;
      if ((!inside || !clearAbove) && ++bad <= 5 && report)
        ADD_FAILURE() << "bin " << k << " of " << counts[k] << " at column " << col << ": bar "
                      << (inside ? "" : "missing ") << (clearAbove ? "" : "too high");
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
    return xvfb::mismatches_until_shown(server_->display(), xid(), tmp / "dialog.xwd", [] { gp_sync(0); },
                                        [&](const xvfb::Xwd& shot, bool last) {
                                          const int bad = check(shot, last);
                                          if (bad && last && getenv("LLC_DEBUG")) dump(shot);
                                          return bad;
                                        });
  }
  void xdo(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    xvfb::run_on(server_->display(), args);
  }
  int bars_ = 0, saturatedShown_ = 0;
};

int g_looks = 0;
int g_stage = 0;
LlcDialogOnX* g_test = nullptr;

// Each pass of the dialog's loop: once the image is in the dialog (setting the light slider while
// the dialog opens runs passes before), check it and click Plots; check the histogram and type a
// digit; once the digit's light was written, Escape.
void xInput() {
  ++g_looks;
  LlcDialogOnX& t = *g_test;
  LLCDialog* d = t.shown();
  if (g_stage == 0 && d && d->shownView() && d->shownView()->backLayer()) {
    EXPECT_EQ(t.onScreen([&](const xvfb::Xwd& s, bool r) { return t.imageMismatches(s, r); }), 0);
    const PT c = d->plotsButton()->center();
    t.xdo({"mousemove", "--window", std::to_string(t.xid()), std::to_string(pt_x(c)), std::to_string(pt_y(c)),
           "click", "1"});
    g_stage = 1;
  } else if (g_stage == 1 && LLCDialog::plotType(nullptr) == 1) {
    EXPECT_EQ(t.onScreen([&](const xvfb::Xwd& s, bool r) { return t.histogramMismatches(s, r); }), 0);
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
  EXPECT_EQ(saturatedShown_, 3) << "the stuck pixels in the high-clip colour";
  EXPECT_EQ(camview::g_led_writes.back(), 600) << "the light from before the dialog";
  EXPECT_EQ(shown(), nullptr);
  EXPECT_EQ(LLCDialog::plotType(nullptr), 1) << "the next dialog starts with the histogram";
}

}  // namespace
