// The DMI tracking read-out on a real X server (a private Xvfb), seen in the server's screenshots
// of the desktop: while the Z encoder stands 12.7 mm past its zero the position text and both
// warnings are drawn where they belong, with the pixels of a reference layer holding the expected
// text; when the tracking ends the desktop shows what it showed before.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dmi_test_app.h"
#include "hardware/dmi_ctrl.h"
#include "hardware/interf_hw.h"
#include "instrument/motion/motion.h"
#include "model/startup/abort_check.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/platform/gp_palette.h"
#include "toolkit/x11_window_fixture.h"
#include "views/plot_fixture.h"


namespace {

using namespace layertest;

class DmiTrackingOnX : public gptest::X11Fixture<LayerFixture> {
 protected:
  void TearDown() override {
    plottest::endDrawing([this] { X11Fixture<LayerFixture>::TearDown(); });
  }
};

struct Shot {
  xvfb::Xwd image;
  std::vector<uint32_t> of(const LayerMedium* l) const {
    std::vector<uint32_t> p;
    for (int y = l->outsideTop(); y <= l->outsideBottom(); ++y)
      for (int x = l->outsideLeft(); x <= l->outsideRight(); ++x) p.push_back(image.at(x, y));
    return p;
  }
};

std::string g_display;
unsigned long g_window = 0;
TempDir* g_tmp = nullptr;
DmiCtrl* g_dmi = nullptr;
int g_reads = 0;
Shot g_during;
bool g_shot = false;

bool take(const std::string& name, Shot* s) {
  gp_sync(0);
  return xvfb::screenshot(g_display, g_window, *g_tmp / name, &s->image);
}

// The encoder: at the zero, then 20000 counts (12.7 mm) on; the tracking has drawn that reading
// when it asks for the next, which is the moment of the screenshot and of the abort.
int encoder(mcInfo*, int, int32_t* counts) {
  *counts = ++g_reads == 1 ? 0 : 20000;
  if (g_reads == 3) {
    g_shot = take("during.xwd", &g_during);
    userAbortFlag = 1;
  }
  return 0;
}

TEST_F(DmiTrackingOnX, TheReadoutAndTheWarningsAppearAndGo) {
  ColorMap* colors = ColorMap::createFor(display);
  colors->putColorMap();
  gp_releaseWindowDC(gp_mainHwnd(), nullptr);
  // The desktop drawn again in the colour map's colours, as the tracking will redraw it.
  root->erase();
  root->show();
  TempDir tmp;
  g_tmp = &tmp, g_display = server_->display(), g_window = xid();

  sysInfo si{};
  si.posInstrType = 6, si.posInstrHandle = -1, si.dmiMode = 24, si.indexAir = 1.0002714;
  si.errorDetect = si.laserStable = 1;
  auto mc = std::make_unique<mcInfo>();
  mc->r_axis = mc->p_axis = mc->t_axis = MC_AXIS_NOT_FOUND;
  mc->z_axis = 2;
  mc->axis[2].label = 'Z', mc->axis[2].steps = 4000, mc->axis[2].pitch = 10, mc->axis[2].microstep = 1;
  si.motionCtrlInfo = mc.get();
  si.acqWidth = 640, si.acqHeight = 480;
  const mcDriverTable saved = mc_driver_table;
  mc_driver_table.get_ipos = encoder;
  auto* app = rt::make<DmiTestApp>();
  InterfHw* hw = InterfHw::withSysInfo(nullptr, &si);
  app->hw = hw;
  DmiCtrl* dmi = DmiCtrl::newForModel(nullptr, app);
  g_dmi = dmi;
  g_reads = 0;
  ASSERT_EQ(dmi->initDmi(), 0);
  si.laserStable = 0, si.errorDetect = 0;

  Shot before;
  ASSERT_TRUE(take("before.xwd", &before));
  userAbortFlag = 0;
  EXPECT_EQ(dmi->trackMotion(nullptr), 916);
  ASSERT_TRUE(g_shot);
  Shot after;
  ASSERT_TRUE(take("after.xwd", &after));

  StringLayer* layers[] = {dmi->posTextLayer(), dmi->laserStableLayer(), dmi->errorDetectLayer()};
  const uint32_t base = before.image.at(2, 2);
  for (StringLayer* l : layers) {
    SCOPED_TRACE(l->str());
    // Drawn while tracking: more than the desktop's colour, and gone again afterwards.
    const std::vector<uint32_t> during = g_during.of(l);
    const std::set<uint32_t> colours(during.begin(), during.end());
    EXPECT_GE(colours.size(), 2u);
    EXPECT_EQ(colours.count(base), 0u);
    EXPECT_EQ(after.of(l), before.of(l));
  }
  // The position read-out is centred on the desktop, the warnings 25 pixels apart below it.
  EXPECT_EQ(pt_x(layers[0]->outsideCenter()), pt_x(root->center()));
  EXPECT_EQ(layers[1]->outsideTop(), layers[0]->outsideBottom() + 25);
  EXPECT_EQ(layers[2]->outsideTop(), layers[1]->outsideBottom() + 25);

  // The text drawn is the expected one: a layer made the same way with that text, in the same
  // place, shows the same pixels.
  char expected[64];
  std::snprintf(expected, sizeof expected, "%12.5f mm  %12.7f in", 12.7, 0.5);
  StringLayer* reference = StringLayer::str(StringLayer::staticClass(), expected);
  reference->borderWidth(2);
  reference->looks3D(0);
  reference->color(stdYellow);
  reference->insideColor(stdBlack);
  reference->extent(layers[0]->extent());
  reference->outsideOrigin(layers[0]->outsideOrigin());
  reference->attachTo(root);
  reference->show();
  Shot drawn;
  ASSERT_TRUE(take("reference.xwd", &drawn));
  EXPECT_EQ(drawn.of(reference), g_during.of(layers[0]));
  reference->erase();
  reference->removeFromBackLayer();
  reference->free();

  userAbortFlag = 0;
  mc_driver_table = saved;
  dmi->free();
  hw->free();
  app->free();
  colors->free();
  g_tmp = nullptr;
}

}  // namespace
