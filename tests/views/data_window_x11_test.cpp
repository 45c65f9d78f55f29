// A result placed in a data window on a real X server (a private Xvfb) with real input (xdotool):
// the result's entry of the window's "New Result ..." menu makes its item, the user drags it from
// the middle of the window to its place, and the screen shows the item's word there.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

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
#include "views/item_configs.h"
#include "views/params/fname_pc.h"
#include "views/params/str_pc.h"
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

// A wide value is padded in wide characters, its mark taking one of the field's places: the wide
// "a\u00e9" in a field of 5 shows as the narrow "a\xe9" (the same letters in the code page) in a
// field of 4, pixel for pixel, and a report gives it in the code page.
TEST_F(DataWindowOnX, AWideTextValueIsPaddedInWideCharacters) {
  ColorMap* colors = ColorMap::createFor(display);
  colors->putColorMap();
  auto* cell = rt::make<DataSet>();
  cell->identSTR("D_SURF")->labelSTR("Surface");
  cell->updateMode(2);
  const std::u16string wideValue{char16_t(0xFFFE), u'a', u'\u00e9', 0};
  StrPC* wide = new_text_cell(StrPC::staticClass(), "P_WIDE", "W:", 10, 5,
                              reinterpret_cast<const char*>(wideValue.data()));
  StrPC* narrow = new_text_cell(StrPC::staticClass(), "P_NARROW", "N:", 10, 4, "a\xe9");
  cell->addParam(wide);
  cell->addParam(narrow);
  auto* cfg = static_cast<DataVwCfg*>(Config::createInterfaceFor(DataVwCfg::staticClass(), cell, nullptr));
  cfg->origin(uint32_t(pt_make(10, 10)))->extent(uint32_t(pt_make(400, 300)));
  auto* window = static_cast<DataVw*>(ItemsVw::createViewOf(DataVw::staticClass(), cfg, nullptr));
  window->attachTo(root);
  Layer* app = window->applicationLayer();
  std::vector<Config*> itemConfigs;
  std::vector<StrVw*> items;
  for (StrPC* c : {wide, narrow}) {
    auto* ic = static_cast<StrVwCfg*>(Config::createInterfaceFor(StrVwCfg::staticClass(), c, nullptr));
    itemConfigs.push_back(ic);
    auto* v = static_cast<StrVw*>(ValueItemVw::createViewOf(StrVw::staticClass(), ic, nullptr));
    v->attachTo(app);
    v->outsideOrigin(pt_add(app->origin(), pt_make(20, 20 + 60 * int(items.size()))));
    items.push_back(v);
  }
  window->show();
  gp_sync(0);
  TempDir tmp;
  xvfb::Xwd shot;
  ASSERT_TRUE(xvfb::screenshot(server_->display(), xid(), tmp / "shot.xwd", &shot));

  StringLayer* w = items[0]->valueLayer();
  StringLayer* n = items[1]->valueLayer();
  EXPECT_EQ(w->outsideWidth(), n->outsideWidth()) << "four characters wide";
  EXPECT_EQ(w->outsideHeight(), n->outsideHeight());
  const std::vector<uint32_t> reference =
      pixels_of(shot, n->outsideLeft(), n->outsideTop(), n->outsideWidth(), n->outsideHeight());
  EXPECT_GT(std::set<uint32_t>(reference.begin(), reference.end()).size(), 1u) << "the reference shows its text";
  EXPECT_EQ(pixels_of(shot, w->outsideLeft(), w->outsideTop(), w->outsideWidth(), w->outsideHeight()), reference);
  // A report gives the wide value in the code page (0xE9 is the letter there).
  EXPECT_EQ(items[0]->asText(1), "\"W:\",\"a\xe9  \",");
  EXPECT_EQ(items[0]->asText(2), "\"W:\"\t\"a\xe9  \"\t");

  window->removeFromBackLayer();
  window->free();
  for (Config* c : itemConfigs) c->free();
  cfg->free();
  cell->free();
  colors->free();
}

}  // namespace
