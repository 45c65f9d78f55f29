// A filled plot window on a real X server (a private Xvfb) as the user sees it: the window is
// dumped and its map picture compared with the numpy rendering of tools/fc_plot_reference.py, its
// colour scale read band by band from the bottom (the z minimum) to the top, and the peak/valley
// legend looked for beside it; the control panel's slider and buttons; a read-out box coming and
// going.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "plots/gplatform_hooks.h"
#include "plot_cells/plot_data_cells.h"
#include "platform/present/x11_presenter.h"
#include "runtime/class.h"
#include "runtime/ord_cltn.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "test_data.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/slider.h"
#include "toolkit/dialogs/msg_box.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/layers/graphic_layer.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/platform/gp_host.h"
#include "toolkit/platform/gp_palette.h"
#include "toolkit/platform/gp_region.h"
#include "toolkit/x11_window_fixture.h"
#include "views/plot_fixture.h"
#include "views/plots/fc_cntrl_pnl.h"
#include "views/plots/fc_plot_vw.h"
#include "toolkit/graphics/solid_color.h"
#include "views/plots/fc_plot_vw_cfg.h"

namespace fc_plot_x11_test {
namespace {

using namespace layertest;

class FilledPlotOnX : public plottest::Drawing<gptest::X11Fixture<LayerFixture>> {
 protected:
  bool drivesInput() const override { return false; }
  // A filled plot of the map in a 400 x 300 window at the origin, shown; freed with the test.
  FcPlotVw* plotOf(datamat* m, FcPlotVwCfg** cfgOut) {
    rt::Object* model = rt::make<rt::OrdCltn>();
    FcPlotDC* cell = FcPlotDC::masterModelUnits(nullptr, model, 0, nullptr, 0, nullptr);
    cell->dataPtr(m);
    cell->process();
    auto* cfg = static_cast<FcPlotVwCfg*>(Config::createInterfaceFor(FcPlotVwCfg::staticClass(), cell, nullptr));
    cfg->origin(uint32_t(pt_make(0, 0)));
    cfg->extent(uint32_t(pt_make(400, 300)));
    auto* view = static_cast<FcPlotVw*>(PlotVw::createViewOf(FcPlotVw::staticClass(), cfg, nullptr));
    view->attachTo(root);
    // Freed in this order: the window, its configuration, the cell, the application.
    owned_.insert(owned_.end(), {view, cfg, cell, model});
    *cfgOut = cfg;
    return view;
  }
};

using plottest::rgb_of;

TEST_F(FilledPlotOnX, TheWindowShowsTheMapAndItsColourScale) {
  ColorMap* colours = this->colours();
  ASSERT_NE(colours, nullptr);
  // A map over [-20000, 19999] with a hole, magnified into the plot.
  constexpr int kW = 60, kH = 40;
  std::mt19937 gen(11);
  std::uniform_int_distribution<int32_t> dist(-20000, 19999);
  std::vector<int32_t> values(kW * kH);
  for (auto& v : values) v = dist(gen);
  values[0] = -20000;
  values[1] = 19999;
  for (int y = 10; y < 15; ++y)
    for (int x = 20; x < 30; ++x) values[size_t(y * kW + x)] = 0x7FFFFFF8;
  datamat m{kW * kH, windowInfo{0, 0, kW, kH}, values.data(), nullptr};
  FcPlotVwCfg* cfg = nullptr;
  FcPlotVw* view = plotOf(&m, &cfg);
  cfg->zoomOn(1)->showScales(1)->colorFit(0)->colorSetIndex(4);
  view->show();
  view->draw();
  gp_sync(0);
  TempDir tmp;
  xvfb::Xwd shot;
  ASSERT_TRUE(xvfb::screenshot(server_->display(), xid(), tmp / "plot.xwd", &shot));

  GraphicLayer* layer = view->plotLayer();
  const int lx = layer->outsideLeft(), ly = layer->outsideTop();
  const GraphicBuffer* img = layer->imagePtr();
  const int A = int(float(img->width) / 1.35f), H = img->height;
  // The map picture against numpy.
  const int32_t start = ColorMap::colorSetStart(4);
  std::string set;
  for (int e = 0; e < ColorMap::colorSetSize(4); ++e) set += (e ? "," : "") + std::to_string(colours->colorIndexAt(start + e));
  char json[512];
  std::snprintf(json, sizeof json,
                "{\"width\": %d, \"height\": %d, \"A\": %d, \"H\": %d, \"min\": -20000, \"max\": 19999, "
                "\"high_clip\": 20000, \"low_clip\": -20001, \"color_fit\": 0, \"high_clip_colour\": 0, "
                "\"low_clip_colour\": 0, \"no_data_colour\": %d, \"background\": %d, \"set\": [",
                kW, kH, A, H, colours->colorIndexAt(colours->blackIndex()),
                colours->colorIndexAt(colours->backgroundIndex()));
  std::ofstream(tmp / "case.json") << json << set << "]}";
  std::ofstream(tmp / "map.i32", std::ios::binary)
      .write(reinterpret_cast<const char*>(values.data()), std::streamsize(values.size() * 4));
  const std::string cmd = "/usr/bin/python3 " + std::string(TS_TEST_DATA) + "/../../tools/fc_plot_reference.py " +
                          (tmp / "case.json") + " " + (tmp / "map.i32") + " " + (tmp / "out.i32");
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream f(tmp / "out.i32", std::ios::binary);
  const std::string out((std::istreambuf_iterator<char>(f)), {});
  ASSERT_EQ(out.size(), size_t(A) * size_t(H) * 4);
  const auto* expect = reinterpret_cast<const int32_t*>(out.data());
  long wrong = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < A - 2; ++x) wrong += shot.at(lx + x, ly + y) != rgb_of(expect[size_t(y) * size_t(A) + size_t(x)]);
  EXPECT_EQ(wrong, 0) << "pixels of the map picture unlike numpy's";

  // The scale's bands: a column just right of the plot area, from 10 % (entry 0) to 90 % (entry
  // 1999) of the height counted from the bottom. Each sample shows an entry near its height.
  const int bandX = lx + A + int(0.03f * float(img->width - A));
  const int32_t* entries = view->colorTable().entries;
  int seen = 0;
  for (int k = 1; k < 10; ++k) {
    const double frac = 0.1 + 0.8 * k / 10.0;
    const int y = ly + H - 1 - int(frac * H);
    const int e = int((frac - 0.1) / 0.8 * 2000);
    bool near = false;
    for (int j = e - 12; j <= e + 12; ++j)
      if (j >= 0 && j < 2000 && shot.at(bandX, y) == rgb_of(entries[j])) near = true;
    seen += near;
  }
  EXPECT_EQ(seen, 9) << "bands bottom to top follow the colour table";
  // The end labels and the unit are written in the text colour to the right of the bands.
  const uint32_t text = rgb_of(colours->colorIndexAt(colours->textIndex()));
  int textPixels = 0;
  for (int y = ly; y < ly + H; ++y)
    for (int x = lx + A + int(0.12f * float(img->width - A)); x < lx + img->width; ++x) textPixels += shot.at(x, y) == text;
  EXPECT_GT(textPixels, 20) << "labels beside the scale";
  view->removeFromBackLayer();
}

// The control panel as the user sees it: the highlight slider filled in green up to the colour
// map's level from the left, and latched buttons drawn sunken, unlike the raised ones.
TEST_F(FilledPlotOnX, ThePanelShowsTheHighlightLevelAndItsLatchedButtons) {
  ColorMap* colours = this->colours();
  ASSERT_NE(colours, nullptr);
  constexpr int kW = 30, kH = 20;
  std::vector<int32_t> values(kW * kH);
  for (size_t i = 0; i < values.size(); ++i) values[i] = int32_t(i * 37 % 1000);
  datamat m{kW * kH, windowInfo{0, 0, kW, kH}, values.data(), nullptr};
  FcPlotVwCfg* cfg = nullptr;
  FcPlotVw* view = plotOf(&m, &cfg);
  cfg->zoomOn(1)->showScales(0);
  view->show();
  view->draw();
  view->createControlPanel();
  auto* panel = static_cast<FcCntrlPnl*>(view->controlPanel());
  ASSERT_NE(panel, nullptr);
  panel->attachTo(root);
  panel->outsideOrigin(pt_make(0, 0));
  colours->setHighlightMode(1);
  colours->setGreyHighlightPercentUsing(40.0f, stdGreen);
  panel->show();
  gp_sync(0);
  TempDir tmp;
  xvfb::Xwd shot;
  ASSERT_TRUE(xvfb::screenshot(server_->display(), xid(), tmp / "panel.xwd", &shot));

  Slider* s = panel->hiliteSlider();
  const uint32_t green = rgb_of(stdGreen->colorIndex());
  int filled = 0, lastGreen = -1;
  for (int x = s->left(); x <= s->right(); ++x)
    if (shot.at(x, s->centerY()) == green) ++filled, lastGreen = x;
  EXPECT_NEAR(filled, 0.4 * s->width(), 2.0) << "green fill of the slider " << std::hex << green << " " << shot.at(s->left() + 3, s->centerY()) << std::dec << " " << s->left() << " " << s->centerY() << " " << filled;
  EXPECT_LT(lastGreen, s->left() + s->width() / 2) << "filled from the left";

  // The top-left corner of a button's border: lit when raised, shaded when sunken.
  auto corner = [&](int i) {
    Button* b = panel->button(i);
    return shot.at(b->outsideLeft() + 1, b->outsideTop() + 1);
  };
  // Zoom and colour fit are on, legends and peak/valley marks off.
  EXPECT_NE(corner(FcCntrlPnl::kZoom), corner(FcCntrlPnl::kUpdate));
  EXPECT_EQ(corner(FcCntrlPnl::kColorFit), corner(FcCntrlPnl::kZoom));
  EXPECT_EQ(corner(FcCntrlPnl::kLegends), corner(FcCntrlPnl::kUpdate));
  EXPECT_EQ(corner(FcCntrlPnl::kShowPV), corner(FcCntrlPnl::kUpdate));

  colours->setHighlightMode(0);
  view->removeFromBackLayer();
}

// A read-out as the user sees it: the "Slice Info" box of a line being drawn appears over the
// window with its text, and when the slice ends it goes and the picture under it is whole again.
TEST_F(FilledPlotOnX, TheSliceReadOutBoxComesAndGoesOnScreen) {
  ColorMap* colours = this->colours();
  ASSERT_NE(colours, nullptr);
  constexpr int kW = 60, kH = 40;
  std::vector<int32_t> values(kW * kH);
  for (size_t i = 0; i < values.size(); ++i) values[i] = int32_t(i * 7919 % 4000) - 2000;
  datamat m{kW * kH, windowInfo{0, 0, kW, kH}, values.data(), nullptr};
  FcPlotVwCfg* cfg = nullptr;
  FcPlotVw* view = plotOf(&m, &cfg);
  cfg->zoomOn(1)->showScales(0)->sliceMode(1);
  view->show();
  view->draw();
  gp_sync(0);
  TempDir tmp;
  xvfb::Xwd before, during, after;
  ASSERT_TRUE(xvfb::screenshot(server_->display(), xid(), tmp / "before.xwd", &before));

  GraphicLayer* layer = view->plotLayer();
  view->showReadOut(1)->initSlicing(layer->asAbsolute(pt_make(20, 20)), layer->asAbsolute(pt_make(120, 20)));
  view->readOut();
  MsgBox* box = view->readOutBox();
  ASSERT_NE(box, nullptr);
  EXPECT_STREQ(box->title(), "Slice Info");
  gp_sync(0);
  ASSERT_TRUE(xvfb::screenshot(server_->display(), xid(), tmp / "during.xwd", &during));
  const int x0 = std::max(0, int(box->outsideLeft())), x1 = std::min(during.width, int(box->outsideRight()));
  const int y0 = std::max(0, int(box->outsideTop())), y1 = std::min(during.height, int(box->outsideBottom()));
  ASSERT_GT(x1 - x0, 20);
  ASSERT_GT(y1 - y0, 10);
  // The box is a few flat colours (its frame, title, ground and text) where the map's many lay.
  long changed = 0;
  std::map<uint32_t, int> boxColours, mapColours;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      changed += during.at(x, y) != before.at(x, y);
      ++boxColours[during.at(x, y)];
      ++mapColours[before.at(x, y)];
    }
  EXPECT_GT(changed, long(x1 - x0) * (y1 - y0) / 2) << "the box covers what lay there";
  EXPECT_GT(mapColours.size(), 8u);
  EXPECT_LE(boxColours.size(), 8u);
  int strong = 0;
  for (const auto& entry : boxColours) strong += entry.second >= 30;
  EXPECT_GE(strong, 3) << "ground, title and text";

  view->endSlicing();
  EXPECT_EQ(view->readOutBox(), nullptr);
  gp_sync(0);
  ASSERT_TRUE(xvfb::screenshot(server_->display(), xid(), tmp / "after.xwd", &after));
  long left = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) left += after.at(x, y) != before.at(x, y);
  EXPECT_EQ(left, 0) << "the picture under the box is whole again";
  view->removeFromBackLayer();
}

}  // namespace
}  // namespace fc_plot_x11_test
