// A plot window whose drawing layer cannot be made (no graphics device left): every kind of plot
// reports "Cannot allocate graphic layer." once through its error report and goes on with a plain
// layer; without a screen (background mode, no main window, no graphics kernel) none says
// anything.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "runtime/class.h"
#include "runtime/owners.h"
#include "support/rt_errors.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/layers/graphic_layer.h"
#include "toolkit/layers/modal_wait.h"
#include "toolkit/platform/gp_host.h"
#include "toolkit/platform/gp_window.h"
#include "views/plots/fc_plot_vw.h"
#include "views/plots/polar_plot_vw.h"
#include "views/plots/profile_plot_vw.h"
#include "views/plots/relief/ca_plot_vw.h"
#include "views/plots/relief/d3_plot_vw.h"
#include "views/plots/relief/ob_plot_vw.h"

namespace plot_no_layer_test {
namespace {

using namespace layertest;

int no_device(const char*, int, const char*, int, int) { return -1; }

class PlotWithoutLayer : public LayerFixture {
 protected:
  void SetUp() override {
    LayerFixture::SetUp();
    saved_ = gp_kernelHooks();
    GpKernelHooks none = saved_;
    none.gopen = no_device;
    gp_setKernelHooks(&none);
  }
  void TearDown() override {
    gp_setKernelHooks(&saved_);
    gp_backgroundModeFlag = 0;
    LayerFixture::TearDown();
  }
  GpKernelHooks saved_{};
};

TEST_F(PlotWithoutLayer, EveryPlotReportsItOnceAndGoesOnOutsideTheBackground) {
  const struct {
    const char* name;
    std::function<StdVw*()> make;
  } plots[] = {
      {"filled", [] { return static_cast<StdVw*>(rt::make<FcPlotVw>()); }},
      {"profile", [] { return static_cast<StdVw*>(rt::make<D2PlotVw>()); }},
      {"3-D", [] { return static_cast<StdVw*>(rt::make<D3PlotVw>()); }},
      {"oblique", [] { return static_cast<StdVw*>(rt::make<ObPlotVw>()); }},
      {"polar", [] { return static_cast<StdVw*>(rt::make<PolarPlotVw>()); }},
      {"memory image", [] { return static_cast<StdVw*>(rt::make<CaPlotVw>()); }},
  };

  // Only a program with a screen says so: in background mode, with no main window or with no
  // graphics kernel no view can draw at all.
  enum Situation { kScreen, kBackground, kNoMainWindow, kNoKernel };
  GpWindowHost* host = gp_windowHost();
  const GpKernelHooks refusing = gp_kernelHooks();
  for (Situation situation : {kScreen, kBackground, kNoMainWindow, kNoKernel}) {
    gp_backgroundModeFlag = situation == kBackground;
    gp_setWindowHost(situation == kNoMainWindow ? nullptr : host);
    gp_setKernelHooks(situation == kNoKernel ? nullptr : &refusing);
    for (const auto& plot : plots) {
      SCOPED_TRACE(std::string(plot.name) + " in situation " + std::to_string(situation));
      RtErrors errors;
      rt::Owned<StdVw> view(plot.make());
      rt::Owned<Layer> l(view->defaultApplicationLayer());
      ASSERT_NE(l.get(), nullptr) << "the window goes on with a plain layer";
      EXPECT_FALSE(l->isKindOf(GraphicLayer::staticClass()));
      if (situation != kScreen) {
        EXPECT_TRUE(errors.messages().empty()) << errors.last();
      } else {
        ASSERT_EQ(errors.messages().size(), 1u);
        EXPECT_NE(errors.last().find("Cannot allocate graphic layer."), std::string::npos) << errors.last();
      }
    }
  }
  gp_setWindowHost(host);
}

}  // namespace
}  // namespace plot_no_layer_test
