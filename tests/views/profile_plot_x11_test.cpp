// A profile plot window on a real X server (a private Xvfb) as the user sees it: the window is
// dumped and a damped sine looked for where its formula puts it, column by column of the plot
// area, in the trace colour; the axis line runs down the left of the curve in the axis colour; and
// two inspectors, drawn by exclusive-or, show as vertical lines through their points that vanish
// when drawn again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/record_alloc.h"
#include "plots/gplatform_hooks.h"
#include "plot_cells/plot_data_cells.h"
#include "platform/present/x11_presenter.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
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
#include "views/plots/profile_plot_vw.h"
#include "views/plots/profile_plot_vw_cfg.h"
#include "views/std_vw_cfg.h"
#include "views/curve_source.h"

class X11Panel : public PCntrlPnl {
  TS_OBJECT(X11Panel)
 public:
  X11Panel() = default;
  explicit X11Panel(rt::ArchiveInit a) : PCntrlPnl(a) {}
  PCntrlPnl* reset() override { return this; }
};
TS_CLASS(X11Panel, PCntrlPnl, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS());

class X11PanelCfg : public StdVwCfg {
  TS_OBJECT(X11PanelCfg)
 public:
  const rt::Class* normalViewClass() override { return X11Panel::staticClass(); }
};
TS_CLASS(X11PanelCfg, StdVwCfg, TS_STD_VW_CFG_DESC, rt::Archivable::no, TS_FIELDS());

namespace {

using namespace layertest;

class ProfilePlotOnX : public plottest::Drawing<gptest::X11Fixture<LayerFixture>> {
 protected:
  bool drivesInput() const override { return false; }
  void TearDown() override {
    freeOwned();
    for (flt_pnt2_ary& c : source_->curves_) dm_free_flt_pnt2_ary(&c);
    source_->free();
    Drawing::TearDown();
  }
  CurveSource* source_ = rt::make<CurveSource>();
};

using plottest::rgb_of;

double damped(double t) { return 2 * std::exp(-t / 8) * std::sin(t); }

TEST_F(ProfilePlotOnX, TheWindowShowsTheCurveWhereItsFormulaPutsIt) {
  ColorMap* colours = this->colours();
  ASSERT_NE(colours, nullptr);
  constexpr int kN = 801;
  flt_pnt2_ary c{};
  ASSERT_EQ(dm_resize_flt_pnt2_ary(&c, kN, 0), 0);
  for (int i = 0; i < kN; ++i) c.items[i] = {float(i * 0.025), float(damped(i * 0.025))};
  c.count = kN;
  source_->curves_.push_back(c);
  D2PlotDC* cell = D2PlotDC::masterModelUnits(nullptr, rt::make<rt::OrdCltn>(), 0, nullptr, 0, nullptr);
  cell->dataSource(source_);
  cell->dataSelector(rt::sel<"curves">);
  cell->process();
  auto* cfg = static_cast<D2PlotVwCfg*>(Config::createInterfaceFor(D2PlotVwCfg::staticClass(), cell, nullptr));
  cfg->origin(uint32_t(pt_make(0, 0)));
  cfg->axisTickType(1, 0)->axisTickType(2, 0)->inspectMode(2);
  cfg->controlPanelConfig(Config::createInterfaceFor(X11PanelCfg::staticClass(), nullptr, nullptr));
  auto* view = static_cast<D2PlotVw*>(PlotVw::createViewOf(D2PlotVw::staticClass(), cfg, nullptr));
  view->attachTo(root);
  const PT inner = view->plotLayer()->extent(), outer = view->extent();
  view->extent(pt_make(pt_x(outer) - pt_x(inner) + 380, pt_y(outer) - pt_y(inner) + 240));
  owned_.insert(owned_.end(), {view, cfg, cell});
  view->show();
  view->draw();
  gp_sync(0);
  TempDir tmp;
  xvfb::Xwd shot;
  ASSERT_TRUE(xvfb::screenshot(server_->display(), xid(), tmp / "plot.xwd", &shot));

  GraphicLayer* layer = view->plotLayer();
  const int lx = layer->outsideLeft(), ly = layer->outsideTop();
  const int W = pt_x(layer->extent()), H = pt_y(layer->extent());
  const flt_pnt2 ll = view->vdcLowerLeft(), ur = view->vdcUpperRight();
  // The linear map of the drawing surface onto the window's pixels, y up.
  auto col_of = [&](double x) { return (x - ll.x) * W / (ur.x - ll.x); };
  auto row_of = [&](double y) { return H - 1 - (y - ll.y) * H / (ur.y - ll.y); };
  auto x_of = [&](int col) { return ll.x + (col + 0.5) * (ur.x - ll.x) / W; };
  const uint32_t green = rgb_of(colours->colorIndexAt(colours->greenIndex()));
  auto green_near = [&](int col, double row, int reach) {
    for (int y = int(row) - reach; y <= int(row) + reach; ++y)
      for (int x = col - 1; x <= col + 1; ++x)
        if (shot.at(lx + x, ly + y) == green) return true;
    return false;
  };
  int columns = 0, onCurve = 0;
  for (int col = int(col_of(0)) + 2; col < int(col_of(20)) - 2; ++col) {
    const double t = x_of(col);
    // Where the curve is steep a column holds a run of rows: the formula's row at either edge.
    const double r0 = row_of(damped(t - 0.5 * (ur.x - ll.x) / W)), r1 = row_of(damped(t + 0.5 * (ur.x - ll.x) / W));
    ++columns;
    onCurve += green_near(col, (r0 + r1) / 2, int(std::fabs(r1 - r0) / 2) + 2);
  }
  EXPECT_GT(columns, 200);
  EXPECT_EQ(onCurve, columns) << "columns of the plot area without the trace where the formula puts it";
  // No trace far from the curve: a band 20 % of the range above its highest point stays clear.
  int stray = 0;
  const double clear = row_of(view->yAxisMax() + 0.15 * (view->yAxisMax() - view->yAxisMin()));
  for (int col = int(col_of(0)); col < int(col_of(20)); ++col) stray += shot.at(lx + col, ly + int(clear)) == green;
  EXPECT_EQ(stray, 0);
  // The y axis line left of the plot area, in the axis colour.
  const uint32_t axis = rgb_of(view->plotColors().axis_color);
  int axisRows = 0;
  for (int row = int(row_of(view->yAxisMin())) - 1; row > int(row_of(view->yAxisMax())) + 1; --row) {
    bool seen = false;
    for (int col = 0; col < int(col_of(0)); ++col) seen = seen || shot.at(lx + col, ly + row) == axis;
    axisRows += seen;
  }
  EXPECT_GT(axisRows, int(0.9 * (row_of(view->yAxisMin()) - row_of(view->yAxisMax()))));

  // Two inspectors at one and two thirds of the points, shown with the panel: exclusive-or lines.
  view->createControlPanel();
  PCntrlPnl* panel = view->controlPanel();
  ASSERT_NE(panel, nullptr);
  panel->attachTo(root);
  panel->outsideOrigin(pt_make(0, 400));
  panel->show();
  view->setParamObject();
  view->draw();
  ASSERT_EQ(view->inspectorsDrawn(), 1);
  gp_sync(0);
  xvfb::Xwd with;
  ASSERT_TRUE(xvfb::screenshot(server_->display(), xid(), tmp / "inspectors.xwd", &with));
  // Everything the inspectors changed lies on their lines (dashed: vertical through each point,
  // horizontal at its height), and each vertical line shows along the plot area.
  int cols[2], rows[2];
  for (int k = 0; k < 2; ++k) {
    const flt_pnt2 p = view->inspector(k);
    EXPECT_FLOAT_EQ(p.x, float((k == 0 ? kN / 3 : 2 * kN / 3) * 0.025));
    cols[k] = int(col_of(p.x));
    rows[k] = int(row_of(p.y));
  }
  long off = 0;
  int onLine[2] = {0, 0};
  const int top = int(row_of(view->yAxisMax())) + 2, bottom = int(row_of(view->yAxisMin())) - 2;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      if (with.at(lx + x, ly + y) == shot.at(lx + x, ly + y)) continue;
      bool on = false;
      for (int k = 0; k < 2; ++k) {
        const bool vertical = std::abs(x - cols[k]) <= 1, horizontal = std::abs(y - rows[k]) <= 1;
        on = on || vertical || horizontal;
        if (vertical && y >= top && y <= bottom) ++onLine[k];
      }
      off += !on;
    }
  EXPECT_EQ(off, 0) << "pixels changed away from the inspector lines";
  for (int k = 0; k < 2; ++k) EXPECT_GT(onLine[k], (bottom - top) / 3) << "inspector " << k;
  view->eraseInspectors();
  gp_sync(0);
  xvfb::Xwd after;
  ASSERT_TRUE(xvfb::screenshot(server_->display(), xid(), tmp / "erased.xwd", &after));
  long differ = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) differ += after.at(lx + x, ly + y) != shot.at(lx + x, ly + y);
  EXPECT_EQ(differ, 0) << "erased inspectors leave the picture as it was";
  view->deleteControlPanel();
  view->removeFromBackLayer();
}

}  // namespace
