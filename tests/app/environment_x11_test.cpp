// The environment test on a real X server (a private Xvfb): "Measure Environment" pressed on the
// simulated profiler whose reference shakes at a known frequency, then the "Amplitude vs
// Frequency" window opened on the test's spectrum; in the X server's screenshot the trace rises
// highest in the column where the plot puts that frequency.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "environment_rig.h"
#include "plots/gplatform_hooks.h"
#include "support/capture_printf.h"
#include "support/xvfb.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/layers/graphic_layer.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/x11_window_fixture.h"
#include "views/params/bool_pc.h"
#include "views/plot_fixture.h"
#include "views/plots/profile_plot_vw.h"
#include "views/plots/profile_plot_vw_cfg.h"

namespace {

using namespace layertest;
using namespace environment_rig;
using plottest::rgb_of;

class EnvironmentOnX : public plottest::Drawing<gptest::X11Fixture<LayerFixture>> {
 protected:
  bool drivesInput() const override { return false; }
  void SetUp() override {
    // The instrument first, its device events started afresh; the application after the window
    // system it draws on.
    if (xvfb::Server::available()) rig = std::make_unique<Rig>(false);
    Drawing::SetUp();
    if (started_) rig->bindApp();
  }
  void TearDown() override {
    freeOwned();
    // The instrument's link leaves the device events before the window system ends them.
    rig.reset();
    Drawing::TearDown();
  }
  std::unique_ptr<Rig> rig;
};

// The cell's button of the ident.
ActPC* button(DataCell* cell, const char* ident) {
  rt::OrdCltn* list = cell->actuators();
  for (uint32_t i = 0; list && i < list->size(); ++i) {
    auto* p = static_cast<ParamCell*>(list->at(int(i)));
    if (std::string(p->identSTR()) == ident) return dynamic_cast<ActPC*>(p);
  }
  return nullptr;
}

TEST_F(EnvironmentOnX, TheSpectrumWindowPeaksAtTheVibration) {
  if (!started_) return;
  CapturePrintf cap;
  TempWorkingDir here;  // the test's two files go there
  Rig& r = *rig;
  ActPC* measure = button(r.cell, "B_ENVIRON_MEAS");
  ASSERT_NE(measure, nullptr);
  EXPECT_STREQ(measure->labelSTR(), "Measure Environment");
  measure->actuate();
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << " " << cap.text();
  ASSERT_EQ(r.cell->ampFreqInfoValid(), 1);

  DataCell* plot = nullptr;
  rt::OrdCltn* kids = r.cell->children();
  for (uint32_t i = 0; kids && i < kids->size(); ++i)
    if (std::string(static_cast<DataCell*>(kids->at(int(i)))->labelSTR()) == "Amplitude vs Frequency")
      plot = static_cast<DataCell*>(kids->at(int(i)));
  ASSERT_NE(plot, nullptr);
  ColorMap* colours = this->colours();
  ASSERT_NE(colours, nullptr);
  // The window the plot's own configuration class makes for it.
  auto* cfg = static_cast<D2PlotVwCfg*>(Config::createInterfaceFor(plot->configClass(), plot, nullptr));
  ASSERT_NE(cfg, nullptr);
  cfg->origin(uint32_t(pt_make(0, 0)));
  auto* view = static_cast<D2PlotVw*>(PlotVw::createViewOf(D2PlotVw::staticClass(), cfg, nullptr));
  ASSERT_NE(view, nullptr);
  view->attachTo(root);
  const PT inner = view->plotLayer()->extent(), outer = view->extent();
  view->extent(pt_make(pt_x(outer) - pt_x(inner) + 512, pt_y(outer) - pt_y(inner) + 240));
  owned_.insert(owned_.end(), {view, cfg});
  view->show();
  view->draw();
  gp_sync(0);
  TempDir tmp;
  xvfb::Xwd shot;
  ASSERT_TRUE(xvfb::screenshot(server_->display(), xid(), tmp / "spectrum.xwd", &shot));

  GraphicLayer* layer = view->plotLayer();
  const int lx = layer->outsideLeft(), ly = layer->outsideTop();
  const int W = pt_x(layer->extent()), H = pt_y(layer->extent());
  const flt_pnt2 ll = view->vdcLowerLeft(), ur = view->vdcUpperRight();
  const uint32_t green = rgb_of(colours->colorIndexAt(colours->greenIndex()));
  // The highest trace pixel of the plot area, and its column.
  int topRow = H, topCol = -1;
  for (int y = 0; y < H && topCol < 0; ++y)
    for (int x = 0; x < W; ++x)
      if (shot.at(lx + x, ly + y) == green) {
        topRow = y, topCol = x;
        break;
      }
  ASSERT_GE(topCol, 0) << "no trace in the plot area";
  const double plotted = kBin * kRate / 511;  // the spectrum's frequency of the vibration's bin
  const double column = (plotted - ll.x) * W / (ur.x - ll.x);
  EXPECT_NEAR(topCol, column, 2.0) << "the trace peaks at " << ll.x + (topCol + 0.5) * (ur.x - ll.x) / W << " Hz";
  EXPECT_LT(topRow, H / 2) << "the peak stands high in the plot";
}

}  // namespace
