// The band maps of the roughness/waviness map cell as the user sees them: the filled plots of the
// roughness and the waviness map of a surface of three sinusoids, drawn on a real X server (a
// private Xvfb) with the cell's common height scale. Along a row of each picture the colours rise
// and fall as often as the band's sinusoid does over the map: 32 times for the 16-pixel waves of
// the roughness band, 4 times for the 128-pixel waves of the waviness.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "cells/roughness_waviness/adv_text_mat.h"
#include "app/app.h"
#include "core/record_alloc.h"
#include "plot_cells/plot_data_cells.h"
#include "plots/gplatform_hooks.h"
#include "platform/present/x11_presenter.h"
#include "runtime/class.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/layers/graphic_layer.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/platform/gp_host.h"
#include "toolkit/platform/gp_palette.h"
#include "toolkit/platform/gp_region.h"
#include "toolkit/x11_window_fixture.h"
#include "views/plot_fixture.h"
#include "model/startup/abort_check.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "views/plots/fc_plot_vw.h"
#include "views/plots/fc_plot_vw_cfg.h"

namespace {

using namespace layertest;

constexpr int kSize = 512;

class BandPlotsOnX : public plottest::Drawing<gptest::X11Fixture<LayerFixture>> {
 protected:
  bool drivesInput() const override { return false; }
};

using plottest::rgb_of;

// How many periods a sequence of levels holds: it counts as high above two thirds of its range
// and as low below one third, and each period is one high and one low stretch.
int periods(const std::vector<int>& levels) {
  int lo = INT32_MAX, hi = INT32_MIN;
  for (int v : levels) lo = std::min(lo, v), hi = std::max(hi, v);
  const double low = lo + (hi - lo) / 3.0, high = lo + 2 * (hi - lo) / 3.0;
  int stretches = 0, state = 0;
  for (int v : levels) {
    const int now = v > high ? 1 : v < low ? -1 : state;
    if (now != state) ++stretches, state = now;
  }
  return (stretches + 1) / 2;
}

TEST_F(BandPlotsOnX, TheRoughnessAndWavinessPlotsShowTheirBandsWaves) {
  ColorMap* colours = this->colours();
  ASSERT_NE(colours, nullptr);
  ASSERT_TRUE(rt::freeze_classes());
  // The application's map: a tilt and waves of 128, 16 and 3 pixels along both axes, of
  // comparable heights, so that each band fills a good part of the common scale.
  App* app = App::staticClass()->perform(rt::sel<"new">).as<App>();
  app->lateralRes(1e-6);
  datamat& map = app->map();
  dm_free_data(&map);
  map.window = windowInfo{0, 0, kSize, kSize};
  ASSERT_EQ(dm_alloc_data(&map), 0);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      double z = 3.0 * x - 2.0 * y;
      for (auto [p, a] : {std::pair{128.0, 1000.0}, {16.0, 1000.0}, {3.0, 200.0}})
        z += a * (std::sin(2 * M_PI * x / p) + std::sin(2 * M_PI * y / p));
      map.matrix[y * kSize + x] = int32_t(std::floor(z + 0.5));
    }
  app->markDataValid(1);
  userAbortFlag = 0;
  AdvTextMatDC* cell = AdvTextMatDC::masterModelNew(nullptr, app);
  app->addChild(cell);
  static_cast<SelPC*>(cell->cell("P_FILTER_MODE"))->selectionKey(2);
  static_cast<SelPC*>(cell->cell("P_LP_FILTER_MODE"))->selectionKey(2);
  static_cast<NumPC*>(cell->cell("P_CUTOFF_WAVE"))->number(40e-6);
  static_cast<NumPC*>(cell->cell("P_LP_WAVE"))->number(6e-6);
  static_cast<SelPC*>(cell->cell("P_CALC_LO"))->selectionKey(1);
  static_cast<SelPC*>(cell->cell("P_CALC_HI"))->selectionKey(1);
  static_cast<BoolPC*>(cell->cell("P_F_TRIM"))->state(0);

  const struct {
    const char* path;
    int periods;
  } plots[] = {{"D_ADV_TEXT_MAT/D_R_PLOTS/D_R_FC_PLOT", kSize / 16}, {"D_ADV_TEXT_MAT/D_W_PLOTS/D_W_FC_PLOT", kSize / 128}};
  TempDir tmp;
  for (const auto& p : plots) {
    SCOPED_TRACE(p.path);
    auto* plot = static_cast<FcPlotDC*>(cell->lookupCell(p.path));
    ASSERT_NE(plot, nullptr);
    plot->requestData();
    ASSERT_TRUE(plot->dataValid());
    auto* cfg = static_cast<FcPlotVwCfg*>(Config::createInterfaceFor(FcPlotVwCfg::staticClass(), plot, nullptr));
    cfg->origin(uint32_t(pt_make(0, 0)));
    cfg->extent(uint32_t(pt_make(400, 400)));
    cfg->zoomOn(1)->showScales(0);
    auto* view = static_cast<FcPlotVw*>(PlotVw::createViewOf(FcPlotVw::staticClass(), cfg, nullptr));
    view->attachTo(root);
    view->show();
    view->draw();
    gp_sync(0);
    xvfb::Xwd shot;
    ASSERT_TRUE(xvfb::screenshot(server_->display(), xid(), tmp / "plot.xwd", &shot));

    // The colour table entry of each colour on screen, the lowest where one colour stands for
    // several entries.
    std::map<uint32_t, int> entryOf;
    const int32_t* entries = view->colorTable().entries;
    for (int j = 1999; j >= 0; --j) entryOf[rgb_of(entries[j])] = j;
    GraphicLayer* layer = view->plotLayer();
    const GraphicBuffer* img = layer->imagePtr();
    const int lx = layer->outsideLeft(), ly = layer->outsideTop();
    std::vector<int> row;
    // The row through the middle of the picture: from the first to the last pixel of a map
    // colour, every one between them a map colour too.
    int first = -1, last = -1, unknown = 0;
    for (int x = 0; x < img->width; ++x)
      if (entryOf.count(shot.at(lx + x, ly + img->height / 2))) last = x, first = first < 0 ? x : first;
    ASSERT_GE(first, 0) << "no map colour on the row";
    for (int x = first; x <= last; ++x) {
      auto e = entryOf.find(shot.at(lx + x, ly + img->height / 2));
      if (e == entryOf.end()) ++unknown;
      else row.push_back(e->second);
    }
    EXPECT_EQ(unknown, 0) << "the row shows the map's colours";
    // The whole map across: the picture keeps the map's square shape in the window.
    EXPECT_GT(last - first, img->height / 2);
    ASSERT_GT(row.size(), size_t(4 * p.periods));
    EXPECT_EQ(periods(row), p.periods);
    view->removeFromBackLayer();
    view->free();
    cfg->free();
  }
  app->freeChildren();
  app->free();
  userAbortFlag = 0;
}

}  // namespace
