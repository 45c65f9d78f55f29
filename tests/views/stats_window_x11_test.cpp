// A statistics window on a real X server (a private Xvfb), paged with real input (xdotool): a click
// on the down arrow moves the row numbers and the values one row on the screen, the Page Down key
// a whole page; the statistic rows below stay as they were.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/present/x11_presenter.h"
#include "results/numeric/num_dc.h"
#include "results/numeric/result_groups.h"
#include "results/stub_cells.h"
#include "runtime/class.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "toolkit/controls/fixture.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/platform/gp_palette.h"
#include "toolkit/x11_window_fixture.h"
#include "views/number/num_vw.h"
#include "views/number/num_vw_cfg.h"
#include "views/stats/stats_vw.h"
#include "views/stats/stats_vw_cfg.h"
#include "views/std_vw_cfg.h"
#include "views/plot_fixture.h"

namespace {

using namespace layertest;

class StatsWindowOnX : public gptest::X11Fixture<LayerFixture> {
 protected:
  void TearDown() override {
    plottest::endDrawing([this] { X11Fixture<LayerFixture>::TearDown(); });
  }
};

// The pixels of a layer's area in a screenshot of the main window.
std::vector<uint32_t> pixels_of(const xvfb::Xwd& shot, Layer* l) {
  std::vector<uint32_t> p;
  for (int y = l->outsideTop(); y <= l->outsideBottom(); ++y)
    for (int x = l->outsideLeft(); x <= l->outsideRight(); ++x) p.push_back(shot.at(x, y));
  return p;
}

TEST_F(StatsWindowOnX, TheArrowAndPageDownMoveTheRowsOnTheScreen) {
  ColorMap* colors = ColorMap::createFor(display);
  colors->putColorMap();
  gp_releaseWindowDC(gp_mainHwnd(), nullptr);
  auto* model = rt::make<StubModel>();
  NumDC* r = NumDC::masterModelOptions(nullptr, model, 2 | 4);
  r->labelSTR("PV:")->identSTR("D_PV");
  for (int i = 1; i <= 12; ++i) {
    r->number(i * 1.5);
    r->accumulate(1, 0);
  }
  ProcStatsDC* stats = ProcStatsDC::masterModelNew(ProcStatsDC::staticClass(), model);
  auto* source = static_cast<StdVwCfg*>(Config::createInterfaceFor(StdVwCfg::staticClass(), nullptr, nullptr));
  Config* item = Config::createInterfaceFor(NumVwCfg::staticClass(), r, nullptr);
  source->addFrontConfig(item);
  auto* cfg = static_cast<StatsVwCfg*>(Config::createInterfaceFor(ProcStatsVwCfg::staticClass(), stats, nullptr));
  source->addFrontConfig(cfg);
  StatsVw* w = StatsVw::createViewOf(nullptr, cfg, nullptr);
  ASSERT_NE(w, nullptr);
  w->attachTo(root);
  w->show();
  gp_sync(0);
  TempDir tmp;
  xvfb::Xwd before;
  ASSERT_TRUE(xvfb::screenshot(server_->display(), xid(), tmp / "before.xwd", &before));
  NumVw* column = w->columns()[0];

  // A click on the down arrow: one row.
  Fixture2* down = w->downButton();
  const std::string win = std::to_string(xid());
  const pid_t click = spawn({"sh", "-c", "xdotool mousemove --window " + win + " " + std::to_string(down->centerX()) +
                                             " " + std::to_string(down->centerY()) + " sleep 0.2 click 1"});
  ASSERT_GT(click, 0);
  ASSERT_TRUE(readUntilEvent(kEvLeftButtonDown)) << "xdotool's click never arrived";
  w->pageDn();
  int status = 0;
  waitpid(click, &status, 0);
  EXPECT_EQ(w->firstShown(), 1);
  EXPECT_EQ(std::string(w->rowLabels()[0]->str()), "2   ");
  gp_sync(0);
  xvfb::Xwd stepped;
  ASSERT_TRUE(xvfb::screenshot(server_->display(), xid(), tmp / "stepped.xwd", &stepped));
  // Row labels and values moved up by one row: the new first row shows what the second showed.
  EXPECT_EQ(pixels_of(stepped, w->rowLabels()[0]).size(), pixels_of(before, w->rowLabels()[1]).size());
  EXPECT_EQ(pixels_of(stepped, w->rowLabels()[0]), pixels_of(before, w->rowLabels()[1]));
  EXPECT_EQ(pixels_of(stepped, column->numberLayers()[0]), pixels_of(before, column->numberLayers()[1]));
  EXPECT_NE(pixels_of(stepped, column->numberLayers()[4]), pixels_of(before, column->numberLayers()[4]));
  for (size_t k = 0; k < w->statLabels().size(); ++k) {
    EXPECT_EQ(pixels_of(stepped, w->statLabels()[k]), pixels_of(before, w->statLabels()[k])) << k;
    EXPECT_EQ(pixels_of(stepped, column->statLayers()[k]), pixels_of(before, column->statLayers()[k])) << k;
  }

  // Page Down: five rows on, the sixth value at the top.
  const pid_t key = spawn({"sh", "-c", "xdotool key --window " + win + " Next"});
  ASSERT_GT(key, 0);
  ASSERT_TRUE(readUntilEvent(kEvKeyboard)) << "xdotool's key never arrived";
  EXPECT_EQ(w->keyboardEvent(), 1);
  waitpid(key, &status, 0);
  EXPECT_EQ(w->firstShown(), 6);
  gp_sync(0);
  xvfb::Xwd paged;
  ASSERT_TRUE(xvfb::screenshot(server_->display(), xid(), tmp / "paged.xwd", &paged));
  EXPECT_NE(pixels_of(paged, column->numberLayers()[0]), pixels_of(stepped, column->numberLayers()[0]));
  EXPECT_NE(pixels_of(paged, w->rowLabels()[0]), pixels_of(stepped, w->rowLabels()[0]));

  w->erase();
  w->removeFromBackLayer();
  w->free();
  cfg->freeFrontConfigs();
  cfg->free();
  source->freeFrontConfigs();
  source->free();
  r->free();
  stats->free();
  model->free();
  colors->free();
}

}  // namespace
