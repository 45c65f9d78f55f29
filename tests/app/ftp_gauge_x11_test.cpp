// The gauge application on a real X server (a private Xvfb), tried as a new user would on the
// simulated gauge: the gauge application's window, a zero gage, a plane-parallel part put in and
// Measure clicked (xdotool) on the button placed from the window's button menu; then the data
// windows of "Surface Map A (T+R)" and "Surface Map B (T+R)" chosen from the application window's
// menu with the filled plot in each. The X server's screenshot of each plot area is compared
// pixel by pixel with the numpy rendering of tools/fc_plot_reference.py of the surface the plot
// shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app_windows.h"
#include "core/window.h"
#include "demo_app_fixture.h"
#include "demo_windows.h"
#include "ftp_gauge_rig.h"
#include "plot_cells/plot_data_cells.h"
#include "support/xvfb.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layers/graphic_layer.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/x11_window_fixture.h"
#include "views/data_vw.h"
#include "views/fc_plot_numpy.h"
#include "views/plots/fc_plot_vw.h"
#include "views/plots/fc_plot_vw_cfg.h"

namespace {

class GaugeOnX : public gptest::X11Fixture<DemoAppFixture, 1024, 768> {
 protected:
  // The instrument comes up first: its switch-on starts the device events afresh, and the main
  // window, made after it, joins them as the source of the X server's input.
  void SetUp() override {
    if (xvfb::Server::available()) rig = std::make_unique<gauge_e2e::GaugeE2eRig>();
    X11Fixture::SetUp();
  }
  void TearDown() override {
    rig.reset();
    X11Fixture::TearDown();
  }
  std::unique_ptr<gauge_e2e::GaugeE2eRig> rig;
};

// The plot area of the filled plot on the map's data window against numpy: the pixels that differ.
long unlike_numpy(ColorMap* colours, FcPlotVw* view, FcPlotVwCfg* cfg, const xvfb::Xwd& shot, const TempDir& tmp,
                  const std::string& name, int cameraWidth, int cameraHeight) {
  auto* cell = static_cast<FcPlotDC*>(cfg->client());
  const datamat* m = cell ? cell->datamatPtr() : nullptr;
  if (!m || !m->matrix) {
    ADD_FAILURE() << name << ": the plot shows no map";
    return -1;
  }
  fcnumpy::write_frame(tmp / (name + ".i32"), fcnumpy::in_frame(*m, cameraWidth, cameraHeight));
  fcnumpy::Picture picture;
  if (!fcnumpy::render(colours, view, cfg, cameraWidth, cameraHeight, tmp / (name + ".i32"), tmp, name, &picture)) return -1;
  return fcnumpy::unlike(shot, picture);
}

TEST_F(GaugeOnX, MeasureClickedAndTheSurfacesAsTheirPlotsShowThem) {
  gauge_e2e::GaugeE2eRig& r = *rig;
  ASSERT_TRUE(r.ok) << r.cap.text();
  ASSERT_NO_FATAL_FAILURE(gauge_e2e::zero_gage_then_measure(r, false));
  // The gauge application's window, as the desktop opens a new application, with a control window
  // holding the Measure button the user drops there from the button menu.
  auto* cfg = rt::make<AppVwCfg>();
  cfg->client(r.app);
  cfg->createSystemConfigs();
  cfg->appIdNum(1);
  cfg->newParamViewConfig();
  rt::OrdCltn* fronts = cfg->frontConfigs();
  ASSERT_TRUE(fronts && fronts->size() > 0);
  auto* controls = static_cast<ItemsVwCfg*>(fronts->at(int(fronts->size() - 1)));
  controls->origin(uint32_t(pt_make(720, 30)))->extent(uint32_t(pt_make(200, 120)));
  {
    rt::OrdCltn* buttons = controls->actuatorMenuCltn();
    rt::Object* entry = demowin::entry_for(buttons, "B_MEASURE", nullptr);
    EXPECT_NE(entry, nullptr) << "the button menu offers Measure";
    if (entry) controls->menuSelection(entry);
    buttons->freeContents()->free();
    rt::OrdCltn* items = controls->frontConfigs();
    if (entry && items && items->size() > 0)
      static_cast<Config*>(items->at(int(items->size() - 1)))->origin(uint32_t(pt_make(760, 80)));
  }
  root->originExtent(0, pt_make(1024, 768));
  AppVw* window = AppVw::forApp(r.app, cfg);
  ASSERT_NE(window, nullptr);
  window->attachTo(root);
  window->outsideOrigin(pt_make(0, 0));
  window->outsideExtent(pt_make(1020, 760));
  window->show();
  cfg->activateAll();
  gp_sync(0);
  Layer* button = demowin::view_on(window, "B_MEASURE");
  ASSERT_NE(button, nullptr) << "no Measure button in the window";
  clickAt(button->centerX(), button->centerY());
  button->leftButtonDown();
  EXPECT_EQ(userAbortFlag, 0) << r.app->errorNum() << " " << r.cap.text();
  const ftpSurfaces& surfaces = r.app->ftpData()->surfaces;
  ASSERT_TRUE(surfaces.heightValid[kFtpSurfA] && surfaces.heightValid[kFtpSurfB]) << "the click measured";

  // Each surface's data window with its filled plot chosen from the menus, the second over the
  // first; each plot on the screen as it opens.
  const char* idents[2] = {"D_PH_REF_TST_A_MAT", "D_PH_REF_TST_B_MAT"};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(idents[k]);
    gp_backgroundModeFlag = 1;
    auto* data = static_cast<DataVwCfg*>(
        demowin::choose(cfg, cfg->dataViewMenuCltn(), idents[k], pt_make(20, 20), pt_make(700, 560)));
    FcPlotVwCfg* plot = nullptr;
    if (data)
      plot = dynamic_cast<FcPlotVwCfg*>(
          demowin::choose(data, data->plotMenuCltn(), "D_FC_PLOT", pt_make(10, 10), pt_make(460, 380)));
    gp_backgroundModeFlag = 0;
    ASSERT_NE(data, nullptr);
    ASSERT_NE(plot, nullptr);
    // The colours spread over the whole range of the heights.
    plot->colorFit(0);
    window->show();
    cfg->activateAll();
    StdVw* shown = demowin::window_on(window, idents[k]);
    auto* view = shown ? dynamic_cast<FcPlotVw*>(demowin::window_on(shown, "D_FC_PLOT")) : nullptr;
    ASSERT_NE(view, nullptr);
    view->draw();
    gp_sync(0);
    TempDir shots;
    xvfb::Xwd shot;
    ASSERT_TRUE(xvfb::screenshot(server_->display(), xid(), shots / "gauge.xwd", &shot));
    // The plot shows the surface the measurement cut (which the end-to-end test holds against the
    // simulated part).
    auto* cell = static_cast<FcPlotDC*>(plot->client());
    const datamat* shownMap = cell ? cell->datamatPtr() : nullptr;
    const datamat& measured = surfaces.height[k == 0 ? kFtpSurfA : kFtpSurfB];
    ASSERT_TRUE(shownMap && shownMap->matrix && measured.matrix);
    EXPECT_TRUE(same_window(shownMap->window, measured.window));
    long differ = 0;
    for (int64_t i = 0, n = int64_t(measured.window.width) * measured.window.height; i < n; ++i)
      differ += shownMap->matrix[i] != measured.matrix[i];
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(unlike_numpy(colours_, view, plot, shot, shots, k ? "b" : "a", r.si->acqWidth, r.si->acqHeight), 0)
        << "pixels of the surface's picture unlike numpy's";
  }
  window->erase();
  window->removeFromBackLayer();
  window->free();
  cfg->freeFrontConfigs();
  cfg->free();
}

}  // namespace
