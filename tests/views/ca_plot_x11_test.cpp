// The angle plot in a window on a real X server (a private Xvfb) as the user sees it: in the X
// server's screenshot the profile's colour lies along the polyline that tools/ca_plot_reference.py
// works out with numpy from the amplitudes, and nowhere else but the axes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "plot_cells/plot_data_cells.h"
#include "runtime/ord_cltn.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "test_data.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/layers/graphic_layer.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/platform/gp_palette.h"
#include "toolkit/x11_window_fixture.h"
#include "views/lay_source_stub.h"
#include "views/plot_fixture.h"
#include "views/plots/relief/ca_plot_vw.h"

namespace ca_plot_x11_test {
namespace {

class AnglePlotOnX : public plottest::Drawing<gptest::X11Fixture<layertest::LayerFixture>> {
 protected:
  bool drivesInput() const override { return false; }
};

using plottest::rgb_of;

// The distance from the point to the segment a-b.
double distance(double x, double y, const std::pair<int, int>& a, const std::pair<int, int>& b) {
  const double dx = b.first - a.first, dy = b.second - a.second, len = dx * dx + dy * dy;
  const double t = len > 0 ? std::clamp(((x - a.first) * dx + (y - a.second) * dy) / len, 0.0, 1.0) : 0.0;
  return std::hypot(x - a.first - t * dx, y - a.second - t * dy);
}

TEST_F(AnglePlotOnX, TheProfileOnTheScreenFollowsTheFormulasPolyline) {
  ColorMap* colours = this->colours();
  ASSERT_NE(colours, nullptr);
  root->originExtent(0, pt_make(640, 480));
  constexpr int W = 500, H = 300;
  std::vector<float> amp(181);
  for (int p = 0; p < 181; ++p) amp[size_t(p)] = float(2.0 + std::sin(p * 0.07) + 0.5 * std::cos(p * 0.23));

  rt::Object* model = rt::make<rt::OrdCltn>();
  auto* lay = rt::make<LaySourceStub>();
  lay->masterModel(model);
  const double dirs[6] = {-60, -30, 10, 45, 12.4, 90};
  std::copy(std::begin(dirs), std::end(dirs), lay->angles);
  lay->amplitudes(amp);
  CaPlotDC* cell = CaPlotDC::masterModelUnits(nullptr, model, 0, nullptr, 0, nullptr);
  cell->dataSource(lay)->perform(rt::sel<"client:">, static_cast<rt::Object*>(lay));
  cell->process();
  ASSERT_EQ(cell->dataValid(), 1);
  auto* cfg = static_cast<PlotVwCfg*>(Config::createInterfaceFor(cell->configClass(), cell, nullptr));
  cfg->origin(uint32_t(pt_make(0, 0)));
  auto* view = static_cast<CaPlotVw*>(PlotVw::createViewOf(cfg->normalViewClass(), cfg, nullptr));
  ASSERT_NE(view, nullptr);
  view->attachTo(root);
  // Freed in this order: the window, its configuration, the cell, the source, the application.
  owned_.insert(owned_.end(), {view, cfg, cell, lay, model});
  // The plot layer W x H.
  const PT inner = view->applicationLayer()->extent(), outer = view->extent();
  view->extent(pt_make(pt_x(outer) - pt_x(inner) + W, pt_y(outer) - pt_y(inner) + H));
  view->show();
  view->draw();
  gp_sync(0);
  TempDir tmp;
  xvfb::Xwd shot;
  ASSERT_TRUE(xvfb::screenshot(server_->display(), xid(), tmp / "plot.xwd", &shot));

  std::ofstream(tmp / "amp.f32", std::ios::binary)
      .write(reinterpret_cast<const char*>(amp.data()), std::streamsize(amp.size() * 4));
  const std::string cmd = "/usr/bin/python3 " + std::string(TS_TEST_DATA) + "/../../tools/ca_plot_reference.py " +
                          (tmp / "amp.f32") + " " + std::to_string(W) + " " + std::to_string(H) + " > " +
                          (tmp / "out.txt");
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(tmp / "out.txt");
  // The plot's device y counts down from the top of the picture with the top row at y = 1.
  std::vector<std::pair<int, int>> poly;
  for (int x = 0, y = 0; in >> x;) {
    char comma = 0;
    ASSERT_TRUE(in >> comma >> y);
    poly.emplace_back(x, y - 1);
  }
  ASSERT_EQ(poly.size(), 2u * CaPlotVw::kHalf);

  GraphicLayer* layer = view->plotLayer();
  ASSERT_NE(layer, nullptr);
  ASSERT_EQ(layer->extent(), pt_make(W, H));
  const int lx = layer->outsideLeft(), ly = layer->outsideTop();
  ASSERT_LE(lx + W, int(shot.width));
  ASSERT_LE(ly + H, int(shot.height));
  const uint32_t profile = rgb_of(colours->colorIndexAt(colours->darkGreyIndex()));
  ASSERT_NE(profile, rgb_of(colours->colorIndexAt(colours->lightGreyIndex()))) << "the profile shows on the background";
  // The dashed axes share the profile's colour: the horizontal one along the centre's row, the
  // vertical one up the centre's column.
  const int cx = W / 2, cy = int(H * 0.85) - 1;
  auto onAxis = [&](int x, int y) { return (y == cy && x >= 40 && x <= W - 40) || (x == cx && y >= 39 && y <= cy); };
  long drawn = 0, stray = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      if (shot.at(lx + x, ly + y) != profile || onAxis(x, y)) continue;
      ++drawn;
      double d = HUGE_VAL;
      for (size_t half = 0; half < 2; ++half)
        for (size_t i = 1; i < size_t(CaPlotVw::kHalf); ++i)
          d = std::min(d, distance(x, y, poly[half * CaPlotVw::kHalf + i - 1], poly[half * CaPlotVw::kHalf + i]));
      if (d > 1.0) {
        ADD_FAILURE() << "a pixel of the profile's colour at (" << x << ", " << y << "), " << d << " px off the polyline";
        if (++stray > 10) return;
      }
    }
  // A one-pixel line has a pixel per step along its longer side.
  long steps = 0;
  for (size_t half = 0; half < 2; ++half)
    for (size_t i = 1; i < size_t(CaPlotVw::kHalf); ++i) {
      const auto& [ax, ay] = poly[half * CaPlotVw::kHalf + i - 1];
      const auto& [bx, by] = poly[half * CaPlotVw::kHalf + i];
      steps += std::max(std::abs(bx - ax), std::abs(by - ay));
    }
  EXPECT_GE(drawn, steps * 9 / 10) << "the profile is drawn along the whole polyline";
  // The spokes and the threshold arc cross the profile in a few places, over its colour.
  int inside = 0, covered = 0;
  for (const auto& [x, y] : poly)
    if (x >= 0 && y >= 0 && x < W && y < H) ++inside, covered += shot.at(lx + x, ly + y) == profile;
  EXPECT_GE(inside, int(poly.size()) * 9 / 10);
  EXPECT_GE(covered, inside * 9 / 10) << "the polyline's vertices are drawn in the profile's colour";
}

}  // namespace
}  // namespace ca_plot_x11_test
