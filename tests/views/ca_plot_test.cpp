// The angle plot: the half-disc's geometry by the view's size, the profile's vertices against a
// numpy transcription of the drawing formulas, the legends, the threshold arc, profiles too short
// or without amplitude, the switches taken from the panel's notices, and the configuration's
// archive round trip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "runtime/archive/ascii_filer.h"
#include "support/temp_dir.h"
#include "toolkit/controls/button.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/platform/gp_palette.h"
#include "views/plots/relief/ca_plot_vw.h"
#include "test_data.h"
#include "views/lay_source_stub.h"
#include "views/relief_plot_fixture.h"

namespace ca_plot_test {
namespace {

class AnglePlot : public relieftest::ReliefPlot {
 protected:
  void TearDown() override {
    release();
    ReliefPlot::TearDown();
  }
  void release() {
    if (view_) {
      view_->removeFromBackLayer();
      view_->free();
      view_ = nullptr;
    }
    if (cfg_) cfg_->free();
    if (cell_) cell_->free();
    if (lay_) lay_->free();
    cfg_ = nullptr, cell_ = nullptr, lay_ = nullptr;
  }
  // A plot W x H of the amplitudes (point p: direction p, or p - 180 beyond 90).
  CaPlotVw* plot(const std::vector<float>& amp, std::vector<double> dirs = {-60, -30, 10, 45, 12.4, 90}, int W = 500,
                 int H = 300, int off = -1) {
    lay_ = rt::make<LaySourceStub>();
    lay_->masterModel(model());
    for (int i = 0; i < 6; ++i) lay_->angles[i] = dirs[size_t(i)];
    lay_->amplitudes(amp);
    CaPlotDC* cell = CaPlotDC::masterModelUnits(nullptr, model(), 0, nullptr, 0, nullptr);
    cell->dataSource(lay_)->perform(rt::sel<"client:">, static_cast<rt::Object*>(lay_));
    cell->process();
    EXPECT_EQ(cell->dataValid(), 1);
    cell_ = cell;
    cfg_ = static_cast<PlotVwCfg*>(Config::createInterfaceFor(cell->configClass(), cell, nullptr));
    if (off >= 0) static_cast<CaPlotVwCfg*>(cfg_)->angle(off, 0);
    auto* v = static_cast<CaPlotVw*>(viewOf(cfg_));
    fit(v, W, H);
    v->draw();
    return v;
  }
  LaySourceStub* lay_ = nullptr;
};

std::vector<float> amplitudes() {
  std::vector<float> a(181);
  for (int p = 0; p < 181; ++p) a[size_t(p)] = float(2.0 + std::sin(p * 0.07) + 0.5 * std::cos(p * 0.23));
  return a;
}

// A direction without a result is answered as 1024, never as the no-value mark; a value just
// below it is an angle.
TEST_F(AnglePlot, ADirectionWithoutAResultIs1024) {
  auto* lay = rt::make<LaySourceStub>();
  lay->masterModel(model());
  const double dirs[6] = {HUGE_VAL, -45, std::nextafter(HUGE_VAL, 0.0), 0, HUGE_VAL, 90};
  for (int i = 0; i < 6; ++i) lay->angles[i] = dirs[i];
  CaPlotDC* cell = CaPlotDC::masterModelUnits(nullptr, model(), 0, nullptr, 0, nullptr);
  cell->client(lay);
  int32_t n = 0;
  const double* got = cell->plotAngles(&n);
  EXPECT_EQ(n, 6);
  const double want[6] = {1024.0, -45, std::nextafter(HUGE_VAL, 0.0), 0, 1024.0, 90};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], want[i]) << i;
  cell->free();
  lay->free();
}

TEST_F(AnglePlot, TheHalfDiscFollowsTheViewsSize) {
  struct Case {
    int W, H, scale, cx, cy, base;
  } const cases[] = {{500, 300, 208, 250, 255, 51}, {300, 500, 208, 150, 425, 26}, {100, 100, 125, 50, 85, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.W) + " x " + std::to_string(c.H));
    const CaPlotVw::Geometry g = CaPlotVw::geometry(c.W, c.H);
    EXPECT_EQ(g.scale, c.scale);
    EXPECT_EQ(g.cx, c.cx);
    EXPECT_EQ(g.cy, c.cy);
    EXPECT_EQ(g.base, c.base);
  }
  char text[32];
  CaPlotVw::legendText(4, 12.4, text);
  EXPECT_STREQ(text, "Angle 0 : 12");
  CaPlotVw::legendText(5, 90, text);
  EXPECT_STREQ(text, "Angle 90 : 90");
  CaPlotVw::legendText(1, -45.6, text);
  EXPECT_STREQ(text, "Angle 2 : -46");
}

TEST_F(AnglePlot, TheProfileIsWhereTheFormulasPutIt) {
  const std::vector<float> amp = amplitudes();
  CaPlotVw* v = plot(amp);
  const std::vector<PT> pts = v->lastProfile();
  ASSERT_EQ(pts.size(), 182u);
  TempDir tmp;
  std::ofstream(tmp / "amp.f32", std::ios::binary)
      .write(reinterpret_cast<const char*>(amp.data()), std::streamsize(amp.size() * 4));
  const std::string cmd = "/usr/bin/python3 " + std::string(TS_TEST_DATA) + "/../../tools/ca_plot_reference.py " +
                          (tmp / "amp.f32") + " 500 300 > " + (tmp / "out.txt");
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(tmp / "out.txt");
  for (size_t k = 0; k < pts.size(); ++k) {
    int x = 0, y = 0;
    char comma = 0;
    ASSERT_TRUE(in >> x >> comma >> y) << k;
    EXPECT_EQ(pts[k], pt_make(x, y)) << "vertex " << k;
  }
  // The threshold of one half lies halfway between the base arc and the largest radius.
  const int32_t base = v->lastGeometry().base, top = v->largestRadius();
  EXPECT_GT(top, base);
  EXPECT_EQ(v->threshRadius(), int32_t((top - base) * 0.5 + base));
  // A threshold without a value (the largest double) is drawn on the base arc.
  lay_->threshold = std::numeric_limits<double>::max();
  v->draw();
  EXPECT_EQ(v->largestRadius(), top);
  EXPECT_EQ(v->threshRadius(), base);
}

TEST_F(AnglePlot, AShortOrFlatProfileDrawsAxesAndArcsOnly) {
  struct Case {
    const char* what;
    std::vector<float> amp;
  } const cases[] = {{"fewer than 181 points", std::vector<float>(100, 1.0f)},
                     {"no amplitude", std::vector<float>(181, 0.0f)},
                     {"negative amplitudes", std::vector<float>(181, -2.0f)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CaPlotVw* v = plot(c.amp);
    EXPECT_TRUE(v->lastProfile().empty());
    EXPECT_EQ(v->largestRadius(), v->lastGeometry().base);
    EXPECT_EQ(v->threshRadius(), v->lastGeometry().base) << "the threshold arc on the base arc";
    release();
  }
}

TEST_F(AnglePlot, ThePanelsSwitchesRedrawAtOnceAndSetKeepsThem) {
  CaPlotVw* v = plot(amplitudes());
  // The panel comes up where the user's click puts it.
  screen.mouseMove(200, 150);
  screen.button(present::kButtonLeft, true);
  screen.advance(10);
  screen.button(present::kButtonLeft, false);
  v->activateControlPanel();
  PCntrlPnl* p = v->controlPanel();
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->isKindOf(CaCntrlPnl::staticClass()));
  auto* panel = static_cast<CaCntrlPnl*>(p);
  for (int i : {3, 4, 6, 7, 8, 9, 10, 11}) EXPECT_TRUE(panel->button(i)->latched()) << "a new plot: button " << i;
  auto* cfg = static_cast<CaPlotVwCfg*>(cfg_);
  struct Case {
    int button;
    int viewSwitch;  // the view's switch that follows
  } const cases[] = {{7, 1}, {10, 4}, {3, 7}, {4, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    const double before = v->lastDrawTime();
    panel->userPushed(panel->button(c.button));
    EXPECT_FALSE(panel->button(c.button)->latched());
    EXPECT_EQ(v->shown(c.viewSwitch), 0) << "the view took the switch";
    EXPECT_GE(v->lastDrawTime(), before);
  }
  panel->userPushed(panel->button(5));
  EXPECT_EQ(v->shown(0), 1) << "the blank button changes nothing";
  EXPECT_EQ(cfg->angle2(), 1) << "the configuration keeps its switches until Set";
  panel->userReset();
  EXPECT_TRUE(panel->button(7)->latched());
  EXPECT_EQ(v->shown(1), 1) << "Reset reloads the configuration's switches into the plot";
  panel->userPushed(panel->button(10));
  panel->userPushed(panel->button(11));
  panel->saveChanges();
  // Set stores all eight working switches: Angle 0 and Angle 90 off, the others as reset.
  const int32_t stored[] = {cfg->angle1(), cfg->angle2(), cfg->angle3(), cfg->angle4(), cfg->angle5(),
                            cfg->angle6(), cfg->ampThres(), cfg->ampBase()};
  const int32_t expected[] = {1, 1, 1, 1, 0, 0, 1, 1};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(stored[k], expected[k]) << "switch " << k;
  v->deleteControlPanel();
}

// The spokes and legends of the directions shown: a direction within -90 .. 90 (both ends
// included) gets both, one outside (90.5, or 1024 for none) neither. What a direction adds is the
// difference to the same plot with its switch off: its spoke in its spoke colour,
// its legend in its legend colour, starting at its own place whatever the others show
// (0.8333 - 0.1667 per direction before it, from the right).
TEST_F(AnglePlot, EachDirectionsSpokeAndLegendInTheirColoursAndPlaces) {
  constexpr int W = 500, H = 300;
  const std::vector<double> dirs = {-90, -30, 90.5, 45, 1024, 90};
  auto picture = [&](int off) {
    CaPlotVw* v = plot(amplitudes(), dirs, W, H, off);
    const GraphicBuffer* g = v->plotLayer()->imagePtr();
    EXPECT_NE(g, nullptr);
    std::vector<uint32_t> px;
    if (g && g->data) {
      EXPECT_EQ(g->width, W);
      const int bpp = g->depth > 8 ? 3 : 1, stride = (g->width * bpp + 3) & ~3;
      for (int y = 0; y < g->height; ++y)
        for (int x = 0; x < g->width; ++x) {
          const uint8_t* p = g->data + size_t(g->height - 1 - y) * size_t(stride) + size_t(x * bpp);
          px.push_back(bpp == 1 ? p[0] : uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
        }
    }
    release();
    return px;
  };
  ColorMap* cm = colours_;  // the fixture's own, made at set-up
  auto pixelOf = [&](int16_t index) {
    const int32_t c = cm->colorIndexAt(index);
    uint8_t r = 0, gr = 0, b = 0;
    gp_getRGB(c, &r, &gr, &b);
    return std::pair{uint32_t(c) & 0xFF, uint32_t(r) << 16 | uint32_t(gr) << 8 | b};
  };
  const int16_t spoke[6] = {cm->greenIndex(), cm->redIndex(), cm->cyanIndex(), cm->blueIndex(), cm->blackIndex(),
                            cm->yellowIndex()};
  const int16_t legend[6] = {cm->greenIndex(), cm->blueIndex(), cm->magentaIndex(), cm->redIndex(), cm->blackIndex(),
                             cm->cyanIndex()};
  const std::vector<uint32_t> all = picture(-1);
  ASSERT_EQ(all.size(), size_t(W * H));
  const int cy = int(H * 0.85);
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(testing::Message() << "direction " << k + 1 << " at " << dirs[size_t(k)]);
    const std::vector<uint32_t> without = picture(k);
    ASSERT_EQ(without.size(), all.size());
    const bool drawn = std::fabs(dirs[size_t(k)]) <= 90;
    const auto [spoke8, spoke24] = pixelOf(spoke[k]);
    const auto [legend8, legend24] = pixelOf(legend[k]);
    int spokePixels = 0, spokeColoured = 0, legendPixels = 0, legendColoured = 0, leftmost = W;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const size_t i = size_t(y * W + x);
        if (all[i] == without[i]) continue;
        if (y <= cy + 1) {  // a spoke at 90 degrees lies along the centre's row
          ++spokePixels;
          spokeColoured += all[i] == spoke8 || all[i] == spoke24;
        } else if (y > cy + 4) {
          ++legendPixels;
          legendColoured += all[i] == legend8 || all[i] == legend24;
          leftmost = std::min(leftmost, x);
        }
      }
    if (!drawn) {
      EXPECT_EQ(spokePixels + legendPixels, 0);
      continue;
    }
    EXPECT_GT(spokePixels, 20);
    EXPECT_GT(spokeColoured * 10, spokePixels * 8) << "in the spoke colour";
    EXPECT_GT(legendPixels, 20);
    EXPECT_GT(legendColoured * 10, legendPixels * 8) << "in the legend colour";
    const double start = (0.8333 - 0.1667 * (5 - k)) * W;
    EXPECT_GE(leftmost, int(start) - 1);
    EXPECT_LE(leftmost, int(start) + 6) << "the legend starts at its place";
  }
}

// The view answers showMessageSTR: by name: the box stays a second (of the test's clock) and goes.
TEST_F(AnglePlot, AMessageIsShownForASecond) {
  CaPlotVw* v = plot(amplitudes());
  ASSERT_TRUE(v->respondsTo(rt::sel<"showMessageSTR:">));
  useFakeClock();
  const uint32_t layers = root->frontLayerCount();
  const double before = fakeclock::now;
  v->perform(rt::sel<"showMessageSTR:">, " No data. ");
  EXPECT_GE(fakeclock::now - before, 1.0);
  EXPECT_LT(fakeclock::now - before, 1.5);
  EXPECT_EQ(root->frontLayerCount(), layers) << "the box is gone";
}

TEST_F(AnglePlot, ConfigurationSurvivesTheArchive) {
  plot(amplitudes());
  auto* cfg = static_cast<CaPlotVwCfg*>(cfg_);
  for (int n = 0; n < 6; ++n) EXPECT_EQ(cfg->angle(n), 1);
  EXPECT_EQ(cfg->ampThres(), 1);
  EXPECT_EQ(cfg->ampBase(), 1);
  EXPECT_STREQ(static_cast<StdVwCfg*>(cfg->controlPanelConfig())->titleSTR(), "Cartesian Angle Plot");
  cfg->angle2(0)->angle5(0)->ampBase(0);
  rt::AsciiFiler w, r;
  const std::string text = w.archiveText(cfg);
  auto* back = static_cast<CaPlotVwCfg*>(r.readBytes(text));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->angle1(), 1);
  EXPECT_EQ(back->angle2(), 0);
  EXPECT_EQ(back->angle5(), 0);
  EXPECT_EQ(back->ampBase(), 0);
  EXPECT_EQ(back->ampThres(), 1);
  rt::AsciiFiler again;
  EXPECT_EQ(again.archiveText(back), text) << "field order kept";
  back->free();
}

}  // namespace
}  // namespace ca_plot_test
