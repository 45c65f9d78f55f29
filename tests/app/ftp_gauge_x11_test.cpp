// The gauge application on a real X server (a private Xvfb), tried as a new user would on the
// simulated gauge: the gauge application's window, a zero gage, a plane-parallel part measured on
// both sides, and the data windows of "Surface Map A (T+R)" and "Surface Map B (T+R)" chosen from
// the application window's menu with the filled plot in each. The X server's screenshot of each
// plot area is compared pixel by pixel with the numpy rendering of tools/fc_plot_reference.py of
// the surface the plot shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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
  bool drivesInput() const override { return false; }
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

TEST_F(GaugeOnX, TheMeasuredSurfacesAsTheirPlotsShowThem) {
  gauge_e2e::GaugeE2eRig r;
  ASSERT_TRUE(r.ok) << r.cap.text();
  ASSERT_NO_FATAL_FAILURE(gauge_e2e::zero_gage_then_measure(r));
  const char* surfaces[2] = {"D_PH_REF_TST_A_MAT", "D_PH_REF_TST_B_MAT"};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(surfaces[k]);
    // The gauge application's window, as the desktop opens a new application, and the surface's
    // data window with its filled plot chosen from the menus.
    demowin::MapPlot opened(r.app, root, surfaces[k]);
    EXPECT_NE(opened.data, nullptr);
    EXPECT_NE(opened.plot, nullptr);
    if (FcPlotVwCfg* plot = opened.plot) {
      FcPlotVw* view = opened.view;
      EXPECT_NE(view, nullptr);
      if (view) view->draw();
      gp_sync(0);
      TempDir shots;
      xvfb::Xwd shot;
      EXPECT_TRUE(xvfb::screenshot(server_->display(), xid(), shots / "gauge.xwd", &shot));
      // The plot shows the surface the measurement cut (which the end-to-end test holds against the
      // simulated part).
      auto* cell = static_cast<FcPlotDC*>(plot->client());
      const datamat* shownMap = cell ? cell->datamatPtr() : nullptr;
      const datamat& measured = r.app->ftpData()->surfaces.height[k == 0 ? kFtpSurfA : kFtpSurfB];
      ASSERT_TRUE(shownMap && shownMap->matrix && measured.matrix);
      EXPECT_TRUE(same_window(shownMap->window, measured.window));
      long differ = 0;
      for (int64_t i = 0, n = int64_t(measured.window.width) * measured.window.height; i < n; ++i)
        differ += shownMap->matrix[i] != measured.matrix[i];
      EXPECT_EQ(differ, 0);
      if (view) {
        EXPECT_EQ(unlike_numpy(colours_, view, plot, shot, shots, k ? "b" : "a", r.si->acqWidth, r.si->acqHeight), 0)
            << "pixels of the surface's picture unlike numpy's";
      }
    }
  }
}

}  // namespace
