// A result placed in a data window on a real X server (a private Xvfb) with real input (xdotool):
// the result's entry of the window's "New Result ..." menu makes its item, the user drags it from
// the middle of the window to its place, and the screen shows the item's word there.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "model/cells/data_set.h"
#include "platform/present/x11_presenter.h"
#include "results/numeric/bool_dc.h"
#include "runtime/class.h"
#include "runtime/ord_cltn.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/x11_window_fixture.h"
#include "views/data_vw.h"
#include "views/value_items.h"

namespace {

using namespace layertest;

class DataWindowOnX : public gptest::X11Fixture<LayerFixture> {};

std::vector<uint32_t> pixels_of(const xvfb::Xwd& shot, int left, int top, int width, int height) {
  std::vector<uint32_t> p;
  for (int y = top; y < top + height; ++y)
    for (int x = left; x < left + width; ++x) p.push_back(shot.at(x, y));
  return p;
}

TEST_F(DataWindowOnX, AResultChosenFromTheMenuIsDraggedIntoPlace) {
  ColorMap* colors = ColorMap::createFor(display);
  colors->putColorMap();
  auto* cell = rt::make<DataSet>();
  cell->identSTR("D_SURF")->labelSTR("Surface");
  cell->updateMode(2);
  auto* ok = rt::make<BoolDC>();
  ok->identSTR("D_OK")->labelSTR("OK:");
  ok->menuKey(3);
  ok->updateMode(2);
  ok->state(1);
  cell->addChild(ok);
  auto* cfg = static_cast<DataVwCfg*>(Config::createInterfaceFor(DataVwCfg::staticClass(), cell, nullptr));
  cfg->origin(uint32_t(pt_make(10, 10)))->extent(uint32_t(pt_make(500, 400)));
  auto* window = static_cast<DataVw*>(ItemsVw::createViewOf(DataVw::staticClass(), cfg, nullptr));
  window->attachTo(root);
  window->show();
  gp_sync(0);
  TempDir tmp;
  xvfb::Xwd before;
  ASSERT_TRUE(xvfb::screenshot(server_->display(), xid(), tmp / "before.xwd", &before));

  // The item appears in the middle of the application layer; the user drags it 120 right, 90 down.
  Layer* app = window->applicationLayer();
  const int cx = app->centerX(), cy = app->centerY();
  const std::string win = std::to_string(xid());
  const pid_t mover = spawn(
      {"sh", "-c",
       "sleep 0.5; xdotool mousemove --window " + win + " " + std::to_string(cx) + " " + std::to_string(cy) +
           " mousedown 1 sleep 0.2 mousemove --window " + win + " " + std::to_string(cx + 60) + " " +
           std::to_string(cy + 45) + " sleep 0.2 mousemove --window " + win + " " + std::to_string(cx + 120) +
           " " + std::to_string(cy + 90) + " sleep 0.2 mouseup 1"});
  ASSERT_GT(mover, 0);
  xvfb::Watchdog watchdog("the drag never ended");
  rt::OrdCltn* results = cfg->resultMenuCltn();
  ASSERT_NE(results, nullptr);
  ASSERT_EQ(results->size(), 1u);
  cfg->menuSelection(results->at(0));
  watchdog.disarm();
  results->freeContents()->free();
  int status = 0;
  waitpid(mover, &status, 0);
  EXPECT_EQ(status, 0);

  ASSERT_EQ(app->frontLayerCount(), 1u);
  auto* item = static_cast<BoolVw*>(app->frontLayerAtIndex(0));
  ASSERT_TRUE(item->is<BoolVw>());
  EXPECT_STREQ(item->valueLayer()->str(), " On  ");
  // Where it was dropped, snapped to the window's grid (20 by 24 pixels).
  EXPECT_NEAR(item->centerX(), cx + 120, 10);
  EXPECT_NEAR(item->centerY(), cy + 90, 12);
  auto* front = static_cast<Config*>(cfg->frontConfigs()->at(0));
  EXPECT_EQ(front->origin(), uint32_t(item->origin())) << "the place is kept for saving";

  gp_sync(0);
  xvfb::Xwd after;
  ASSERT_TRUE(xvfb::screenshot(server_->display(), xid(), tmp / "after.xwd", &after));
  const int w = item->outsideWidth(), h = item->outsideHeight();
  EXPECT_NE(pixels_of(before, item->outsideLeft(), item->outsideTop(), w, h),
            pixels_of(after, item->outsideLeft(), item->outsideTop(), w, h))
      << "the item is drawn where it was dropped";
  EXPECT_EQ(pixels_of(before, cx - w / 2, cy - h / 2, w, h), pixels_of(after, cx - w / 2, cy - h / 2, w, h))
      << "nothing is left in the middle";

  window->removeFromBackLayer();
  window->free();
  cfg->freeFrontConfigs();
  cfg->free();
  cell->free();
  ok->free();
  colors->free();
}

}  // namespace
