// The peaks of a map as the user sees them on a real X server (a private Xvfb): the peaks filled
// plot of a map with five separate bumps shows five blobs of map colours, and the peaks table's
// window shows five rows of values, the rows below empty.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/app.h"
#include "cells/roughness_waviness/areal_features.h"
#include "core/record_alloc.h"
#include "model/startup/abort_check.h"
#include "platform/present/x11_presenter.h"
#include "plot_cells/plot_data_cells.h"
#include "plots/gplatform_hooks.h"
#include "runtime/class.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/layers/graphic_layer.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/platform/gp_host.h"
#include "toolkit/platform/gp_palette.h"
#include "toolkit/platform/gp_region.h"
#include "toolkit/x11_window_fixture.h"
#include "views/number/num_vw.h"
#include "views/params/num_pc.h"
#include "views/plots/fc_plot_vw.h"
#include "views/plots/fc_plot_vw_cfg.h"
#include "views/stats/stats_vw.h"
#include "views/stats/stats_vw_cfg.h"
#include "views/std_vw_cfg.h"
#include "views/plot_fixture.h"

namespace {

using namespace layertest;

// Side of the square map, in points. The centres used below lie at least 15 points from the edges
// and more than 38 from each other, so the bumps neither get cut off nor run together.
constexpr int kSize = 96;
constexpr int kBumps = 5;

class PeaksOnX : public gptest::X11Fixture<LayerFixture> {
 protected:
  bool drivesInput() const override { return false; }
  void TearDown() override {
    // Copied before the base TearDown runs, so that endDrawing gets the state the test ended in.
    const bool started = started_;
    // The base TearDown goes in as a callable, which leaves its place in the drawing shutdown to
    // endDrawing. colours_ is still null here when a test ends before calling colours().
    plottest::endDrawing(colours_, [this] { X11Fixture::TearDown(); }, started);
  }
  ColorMap* colours() {
    gdev_install_platform_hooks();
    gp_releaseWindowDC(gp_mainHwnd(), nullptr);
    // Kept in the member as well as returned, so that TearDown has it even when an assertion ends
    // the test early.
    return colours_ = ColorMap::createFor(display);
  }
  ColorMap* colours_ = nullptr;
};

// Packs a palette colour as red, green, blue from the high byte down, the form the screenshot's
// points are compared in: 255, 128, 0 gives 0xFF8000.
uint32_t rgb_of(int32_t index) {
  uint8_t r = 0, g = 0, b = 0;
  gp_getRGB(index, &r, &g, &b);
  return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

// The 4-connected groups of at least min points of the marked pixels.
int blobs(std::vector<char> marked, int w, int h, int min) {
  // marked is a copy and doubles as the list of points still to visit: a point is cleared once it
  // belongs to a group, so no group is found twice.
  int n = 0;
  for (int start = 0; start < w * h; ++start) {
    if (!marked[size_t(start)]) continue;
    std::vector<int> stack{start};
    // Cleared when stacked, not when taken off: a point reached from two neighbours would
    // otherwise be stacked and counted twice.
    marked[size_t(start)] = 0;
    int size = 0;
    while (!stack.empty()) {
      const int p = stack.back();
      stack.pop_back();
      ++size;
      const int x = p % w, y = p / w;
      for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
        const int nx = x + dx, ny = y + dy;
        // The bounds come before the lookup. At x = 0 the left neighbour would otherwise index the
        // last point of the row above, joining groups across the image's edges.
        if (nx < 0 || ny < 0 || nx >= w || ny >= h || !marked[size_t(ny * w + nx)]) continue;
        marked[size_t(ny * w + nx)] = 0;
        stack.push_back(ny * w + nx);
      }
    }
    if (size >= min) ++n;
  }
  return n;
}

TEST_F(PeaksOnX, TheFilledPlotShowsEachPeakAndTheTableOneRowPerPeak) {
  ColorMap* colours = this->colours();
  ASSERT_NE(colours, nullptr);
  ASSERT_TRUE(rt::freeze_classes());
  App* app = App::staticClass()->perform(rt::sel<"new">).as<App>();
  app->lateralRes(1e-6);
  datamat& map = app->map();
  // The old data goes before the window changes; dm_alloc_data then gets nothing but the map, so
  // the new window must already be set.
  dm_free_data(&map);
  map.window = windowInfo{0, 0, kSize, kSize};
  ASSERT_EQ(dm_alloc_data(&map), 0);
  const double centres[kBumps][2] = {{18, 20}, {70, 15}, {48, 48}, {20, 75}, {78, 78}};
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      double z = 0;
      // Each bump is 400 high at its centre and falls off with distance: about 243 at 5 points, 14
      // at 13 points, and next to nothing halfway to its neighbour.
      for (const auto& c : centres) z += 400 * std::exp(-((x - c[0]) * (x - c[0]) + (y - c[1]) * (y - c[1])) / 50.0);
      map.matrix[y * kSize + x] = int32_t(std::floor(z + 0.5));
    }
  app->markDataValid(1);
  // The flag is global, so a value left by an earlier test would reach this one.
  userAbortFlag = 0;
  // The arguments follow the selector's keywords one for one, the model first and then the six
  // converters; swapping two converters would still compile.
  rt::Object* o = PeaksValleysDC::staticClass()
                      ->perform(rt::sel<"masterModel:lateralUnitsConverter:linearUnitsConverter:"
                                        "heightUnitsConverter:slopeUnitsConverter:areaUnitsConverter:"
                                        "invAreaUnitsConverter:">,
                                app, app->units().lateralUnitsConverter(), app->units().linearUnitsConverter(),
                                app->units().heightUnitsConverter(), app->units().slopeUnitsConverter(), app->units().areaUnitsConverter(),
                                app->units().invAreaUnitsConverter())
                      .obj();
  auto* cell = static_cast<PeaksValleysDC*>(o);
  ASSERT_NE(cell, nullptr);
  // The cell is not freed on its own in this test; it goes with the application's children at the
  // end.
  app->addChild(cell);
  // Only the bumps rise above the band: the flat ground between them is no peak.
  static_cast<NumPC*>(cell->cell("P_REFERENCE_BAND"))->numberInUnits(20, 102);
  TempDir tmp;

  auto* plot = static_cast<FcPlotDC*>(cell->lookupCell("D_PEAKS_VALLEYS/D_P_FC_PLOT"));
  ASSERT_NE(plot, nullptr);
  plot->requestData();
  ASSERT_TRUE(plot->dataValid());
  // Checked before anything is drawn, so a wrong count of peaks is told apart from a wrong picture
  // of them.
  ASSERT_EQ(cell->nPeaks(), uint32_t(kBumps));
  auto* cfg = static_cast<FcPlotVwCfg*>(Config::createInterfaceFor(FcPlotVwCfg::staticClass(), plot, nullptr));
  cfg->origin(uint32_t(pt_make(0, 0)));
  cfg->extent(uint32_t(pt_make(400, 400)));
  cfg->zoomOn(1)->showScales(0);
  auto* view = static_cast<FcPlotVw*>(PlotVw::createViewOf(FcPlotVw::staticClass(), cfg, nullptr));
  view->attachTo(root);
  view->show();
  view->draw();
  // X requests are queued, so the screenshot waits until the drawing has gone through.
  gp_sync(0);
  xvfb::Xwd shot;
  ASSERT_TRUE(xvfb::screenshot(server_->display(), xid(), tmp / "peaks.xwd", &shot));
  std::set<uint32_t> mapColours;
  const int32_t* entries = view->colorTable().entries;
  // The table holds palette indices while the screenshot holds colours, so the entries are
  // converted first. Entries that share a colour merge in the set.
  for (int j = 0; j < 2000; ++j) mapColours.insert(rgb_of(entries[j]));
  GraphicLayer* layer = view->plotLayer();
  const GraphicBuffer* img = layer->imagePtr();
  // The screenshot covers the whole window: the image's point (0, 0) is found at (lx, ly) in it.
  const int lx = layer->outsideLeft(), ly = layer->outsideTop();
  std::vector<char> marked(size_t(img->width) * img->height);
  // The ground between the bumps is no data and shows no map colour; count the blobs of colour.
  std::map<uint32_t, int> seen;
  for (int y = 0; y < img->height; ++y)
    for (int x = 0; x < img->width; ++x) {
      const uint32_t c = shot.at(lx + x, ly + y);
      ++seen[c];
      marked[size_t(y) * img->width + x] = mapColours.count(c) != 0;
    }
  // Groups under 20 pixels are left out, so a few stray pixels in a map colour do not count as a
  // peak.
  EXPECT_EQ(blobs(marked, img->width, img->height, 20), kBumps);
  // The view goes before the configuration it was created from.
  view->removeFromBackLayer();
  view->free();
  cfg->free();

  // The table: a statistics window over the peaks table, one row per peak.
  DataCell* table = static_cast<DataCell*>(cell->lookupCell("D_PEAKS_VALLEYS/D_PEAKS_STATS"));
  ASSERT_NE(table, nullptr);
  auto* back = static_cast<StdVwCfg*>(Config::createInterfaceFor(StdVwCfg::staticClass(), nullptr, nullptr));
  auto* scfg = static_cast<StatsVwCfg*>(Config::createInterfaceFor(AdvTxtStatsVwCfg::staticClass(), table, nullptr));
  back->addFrontConfig(scfg);
  StatsVw* w = StatsVw::createViewOf(nullptr, scfg, nullptr);
  ASSERT_NE(w, nullptr);
  w->attachTo(root);
  w->show();
  gp_sync(0);
  xvfb::Xwd rows;
  ASSERT_TRUE(xvfb::screenshot(server_->display(), xid(), tmp / "table.xwd", &rows));
  ASSERT_FALSE(w->columns().empty());
  // One column is enough, since each row has one number field in it.
  NumVw* height = w->columns()[0];
  // A row shows a value when its number field holds more than its background colour.
  int shown = 0;
  for (StringLayer* l : height->numberLayers()) {
    std::set<uint32_t> c;
    // The layer's bottom and right are inclusive, hence <= in both loops.
    for (int y = l->outsideTop(); y <= l->outsideBottom(); ++y)
      for (int x = l->outsideLeft(); x <= l->outsideRight(); ++x) c.insert(rows.at(x, y));
    shown += c.size() > 1;
  }
  EXPECT_EQ(shown, kBumps);
  w->erase();
  w->removeFromBackLayer();
  w->free();
  // The configurations are taken down from the front one to the back one that holds it, after the
  // window that used them.
  scfg->freeFrontConfigs();
  scfg->free();
  back->free();
  app->freeChildren();
  app->free();
  userAbortFlag = 0;
}

}  // namespace
