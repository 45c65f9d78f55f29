// The spectrum map's overlay filled plot on a real X server (a private Xvfb) as the user sees it:
// a grating's texture lines are drawn over the map where the spectrum map's line list puts them,
// in their direction's colour, and nowhere else.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "app/app.h"
#include "cells/spectrum/spectrum_map_cell.h"
#include "cells/stub_source.h"
#include "core/record_alloc.h"
#include "model/startup/abort_check.h"
#include "runtime/ord_cltn.h"
#include "model/startup/startup_services.h"
#include "plot_cells/plot_data_cells.h"
#include "plots/gplatform_hooks.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/layers/graphic_layer.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/platform/gp_host.h"
#include "toolkit/platform/gp_palette.h"
#include "toolkit/platform/gp_region.h"
#include "toolkit/x11_window_fixture.h"
#include "views/plot_fixture.h"
#include "views/params/sel_pc.h"
#include "views/plots/fc_ovrly_vw.h"
#include "views/plots/fc_plot_vw_cfg.h"

namespace {

using namespace layertest;

// An application whose spectrum map is the one the test makes (the overlay plot asks its
// application for it).
class OverlayApp : public App {
  TS_OBJECT(OverlayApp)
 public:
  rt::Object* spectrum() const { return spect; }
  rt::Object* spect = nullptr;
};

class SpectrumOverlayOnX : public plottest::Drawing<gptest::X11Fixture<LayerFixture>> {
 protected:
  bool drivesInput() const override { return false; }
};

using plottest::rgb_of;

}  // namespace

TS_CLASS(OverlayApp, App, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS(),
         TS_OP("spectMatDC", spectrum));

// Grooves along y (a 0-degree lay, which takes the 0-degree slot, the overlay's fifth direction):
// with that direction switched on, the pixels the overlay changes are the one-pixel-wide
// vertical lines at the middles of the listed lines, black, each across the whole picture.
TEST_F(SpectrumOverlayOnX, TheGratingsTextureLinesLieWhereTheLineListPutsThem) {
  ASSERT_TRUE(rt::freeze_classes());
  colours();
  ASSERT_NE(colours_, nullptr);
  interactiveMode = 0;

  constexpr int N = 128, kPeriod = 16;
  datamat map;
  dm_init_data(&map);
  map.window = windowInfo{0, 0, N, N};
  ASSERT_EQ(dm_alloc_data(&map), 0);
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x)
      map.matrix[y * N + x] = int32_t(std::lround(1000 * std::cos(2 * M_PI * x / kPeriod)));
  auto* model = rt::make<OverlayApp>();
  model->lateralRes(1e-6);
  auto* source = rt::make<StubSource>();
  source->map_ = &map;
  SpectMatDC* spect = SpectMatDC::make(nullptr, model);
  ASSERT_NE(spect, nullptr);
  model->spect = spect;
  spect->dataSource(source);
  spect->dataSelector(rt::sel<"datamatPtr">);
  static_cast<SelPC*>(spect->lookupCell("D_SPECT_MAT/P_REMOVE"))->selectionKey(-1);
  userAbortFlag = 0;
  spect->dataStale(1);
  spect->requestData();
  ASSERT_EQ(spect->textureLayInfoValid(), 1);
  ASSERT_EQ(spect->anglesDgr(4), 0.0) << "the lay is in the 0-degree slot";
  int32_t count = 0;
  const textureLine* lines = spect->lineCount(4, &count);
  ASSERT_NE(lines, nullptr);
  ASSERT_GE(count, 4);
  std::set<int> columns;
  for (int32_t i = 0; i < count; ++i) columns.insert(lines[i].start + (lines[i].end - lines[i].start) / 2);
  // The lines are the grating's grooves, x = period / 2 + k period.
  std::set<int> grooves;
  for (int x = kPeriod / 2; x < N; x += kPeriod) grooves.insert(x);
  EXPECT_EQ(columns, grooves);

  auto* cell = static_cast<FcOvrlyDC*>(spect->overlayPlotDC());
  ASSERT_NE(cell, nullptr);
  // The source's peak and valley, as a window on the plot asks them first.
  DataCell* pv = spect->srcPvDC();
  ASSERT_NE(pv, nullptr);
  pv->requestData();
  for (uint32_t i = 0; pv->children() && i < pv->children()->size(); ++i)
    static_cast<DataCell*>(pv->children()->at(int(i)))->requestData();
  cell->dataStale(1);
  cell->requestData();
  auto* cfg = static_cast<FcOvrlyVwCfg*>(Config::createInterfaceFor(cell->configClass(), cell, nullptr));
  ASSERT_TRUE(cfg && cfg->isKindOf(FcOvrlyVwCfg::staticClass()));
  cfg->origin(uint32_t(pt_make(0, 0)));
  cfg->extent(uint32_t(pt_make(400, 300)));
  // The grooves are the map's lowest values: a colour set whose low end is not the lines' black.
  cfg->zoomOn(1)->showScales(0)->colorFit(0)->colorSetIndex(4);
  cfg->angle1(0)->angle5(1);
  auto* view = static_cast<FcOvrlyVw*>(PlotVw::createViewOf(cfg->normalViewClass(), cfg, nullptr));
  ASSERT_NE(view, nullptr);
  view->attachTo(root);
  view->show();
  TempDir tmp;
  xvfb::Xwd plain, shown;
  cell->thickLine(0);
  view->draw();
  gp_sync(0);
  ASSERT_TRUE(xvfb::screenshot(server_->display(), xid(), tmp / "plain.xwd", &plain));
  cell->thickLine(1);
  view->draw();
  gp_sync(0);
  ASSERT_TRUE(xvfb::screenshot(server_->display(), xid(), tmp / "lines.xwd", &shown));

  GraphicLayer* layer = view->plotLayer();
  const int mag = view->magnifyFactor();
  ASSERT_LE(N * mag, 319) << "one-pixel lines";
  const int x0 = layer->outsideLeft() + pt_x(view->plotOrigin()), y0 = layer->outsideTop() + pt_y(view->plotOrigin());
  const uint32_t black = rgb_of(stdBlack->colorIndex());
  int stray = 0, offColour = 0;
  std::vector<int> hits(size_t(N), 0);
  for (int y = 0; y < shown.height; ++y)
    for (int x = 0; x < shown.width; ++x) {
      if (shown.at(x, y) == plain.at(x, y)) continue;
      offColour += shown.at(x, y) != black;
      const int column = x >= x0 ? (x - x0) / mag : -1;
      // A line runs from the row below the picture (its end point, H) to the top row.
      if (column >= 0 && column < N && columns.count(column) && y >= y0 && y <= y0 + N * mag)
        ++hits[size_t(column)];
      else
        ++stray;
    }
  EXPECT_EQ(stray, 0) << "changed pixels outside the listed lines";
  EXPECT_EQ(offColour, 0);
  for (int c : columns) EXPECT_GE(hits[size_t(c)], (N - 1) * mag) << "line at column " << c;

  view->removeFromBackLayer();
  view->free();
  cfg->free();
  spect->freeChildren();
  spect->free();
  source->free();
  model->free();
  dm_free_data(&map);
  userAbortFlag = 0;
  interactiveMode = 1;
}

