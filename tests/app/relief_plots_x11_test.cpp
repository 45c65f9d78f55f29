// The oblique, 3-D mesh and solid plots of the bundled demonstration application on a real X
// server (a private Xvfb): with the sample loaded, each window is chosen from the map's data
// window plot menu as a user does, and the X server's screenshot shows each plot area drawn; the
// oblique plot's limit colouring paints pixels of the limit colour with "Limit Lo" and none with
// "Limit Off" (colour sets without that colour).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "demo_app_fixture.h"
#include "demo_windows.h"
#include "plot_cells/plot_data_cells.h"
#include "results/numeric/limits_mgr.h"
#include "results/numeric/num_dc.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "test_data.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/platform/gp_window.h"
#include "toolkit/x11_window_fixture.h"
#include "views/plots/plot_vw.h"
#include "views/plots/relief/ob_plot_vw.h"

namespace {

uint32_t rgb_of(int32_t index) {
  uint8_t r = 0, g = 0, b = 0;
  gp_getRGB(index, &r, &g, &b);
  return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

class ReliefPlotsOnX : public gptest::X11Fixture<DemoAppFixture, 1024, 768> {
 protected:
  xvfb::Xwd shot() {
    gp_sync(0);
    TempDir dir;
    xvfb::Xwd s;
    EXPECT_TRUE(xvfb::screenshot(server_->display(), xid(), dir / "window.xwd", &s));
    return s;
  }
  // Pixels of the layer's area in the screenshot that have the colour.
  static long count(const xvfb::Xwd& s, Layer* l, uint32_t colour) {
    long n = 0;
    for (int y = std::max(0, int(l->top())); y < std::min(int(s.height), int(l->bottom())); ++y)
      for (int x = std::max(0, int(l->left())); x < std::min(int(s.width), int(l->right())); ++x) n += s.at(x, y) == colour;
    return n;
  }
  static long area(Layer* l) { return long(l->right() - l->left()) * (l->bottom() - l->top()); }
};

TEST_F(ReliefPlotsOnX, TheMapsPlotMenuOpensEachPlotAndTheScreenShowsIt) {
  rt::CharString* why = loadAppFrom((std::string(TS_BUNDLED_CFG) + "/Demo.app").c_str(), &app_, &cfg_);
  ASSERT_EQ(why, nullptr) << why->str();
  userAbortFlag = 0;
  app_->fileManager(files_ = rt::make<FileManager>());
  root->originExtent(0, pt_make(1024, 768));
  window_ = AppVw::forApp(app_, cfg_);
  window_->attachTo(root);
  window_->outsideOrigin(pt_make(0, 0));
  window_->show();
  cfg_->activateAll();
  demowin::TypeThePath dialogs;
  dialogs.path = std::string(TS_BUNDLED_CFG) + "/TiltedSphere.dat";
  fdlg::setFileDialogUser(&dialogs);
  app_->perform(rt::sel<"loadData">);
  DataVwCfg* data = nullptr;
  rt::OrdCltn* fronts = cfg_->frontConfigs();
  for (uint32_t i = 0; i < fronts->size(); ++i)
    if (fronts->at(int(i))->isKindOf(DataVwCfg::staticClass()) &&
        cells::text_of(static_cast<DataVwCfg*>(fronts->at(int(i)))->client(), "identSTR") == "D_PH_TST_MAT")
      data = static_cast<DataVwCfg*>(fronts->at(int(i)));
  ASSERT_NE(data, nullptr);
  struct Plot {
    const char* ident;
    PT origin, extent;
  } const plots[] = {{"D_OBL_PLOT", pt_make(420, 20), pt_make(400, 260)},
                     {"D_3D_PLOT", pt_make(420, 300), pt_make(260, 260)},
                     {"D_SD_PLOT", pt_make(700, 300), pt_make(300, 200)}};
  // New windows land where the program puts them, as with nobody at the screen.
  gp_backgroundModeFlag = 1;
  for (const Plot& p : plots)
    EXPECT_NE(demowin::choose(data, data->plotMenuCltn(), p.ident, p.origin, p.extent), nullptr) << p.ident;
  gp_backgroundModeFlag = 0;
  window_->show();
  for (const Plot& p : plots) {
    SCOPED_TRACE(p.ident);
    StdVw* w = demowin::window_on(window_, p.ident);
    ASSERT_NE(w, nullptr) << "the window did not open";
    w->toFront();
    const xvfb::Xwd all = shot();
    Layer* l = w->applicationLayer();
    ASSERT_NE(l, nullptr);
    ASSERT_GT(area(l), 1000);
    const uint32_t inside = rgb_of(static_cast<BorderLayer*>(l)->insideColorIndex());
    EXPECT_LT(count(all, l, inside), area(l) / 2) << "the plot area is not drawn";
  }

  // Limit colouring of the oblique plot against half the map's PV, in colour sets without red.
  auto* ob = static_cast<ObPlotVw*>(demowin::window_on(window_, "D_OBL_PLOT"));
  auto* obCfg = static_cast<ObPlotVwCfg*>(ob->config());
  auto* cell = static_cast<MatPlotDC*>(obCfg->client());
  rt::Object* pvCell = cell->matPvDC();
  ASSERT_NE(pvCell, nullptr);
  auto* pv = static_cast<NumDC*>(pvCell->perform(rt::sel<"pvNumDC">).obj());
  ASSERT_NE(pv, nullptr);
  ASSERT_GT(pv->number(), 0);
  pv->limitsMgr()->hiLimit(pv->number() / 2);
  obCfg->colorSetIndex(0)->colorSetIndex2(0)->colorFit(0);
  const uint32_t limitColour = rgb_of(ob->plotColors().high_clip_color);
  Layer* l = ob->applicationLayer();
  obCfg->limitMode(1);
  ob->toFront();
  ob->draw();
  EXPECT_GT(count(shot(), l, limitColour), 100) << "Limit Lo paints the deep half";
  obCfg->limitMode(0);
  ob->draw();
  EXPECT_EQ(count(shot(), l, limitColour), 0) << "Limit Off paints nothing";
}

}  // namespace
