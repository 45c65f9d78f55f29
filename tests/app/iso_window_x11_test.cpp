// The ISO results window of a real application as the X server (a private Xvfb) shows it: the
// window's edges where its content size puts them, each of the twelve items drawn at its place
// with the 20-pixel gaps of the layout left clear, and a real click (xdotool) on "RMSi" latching
// that button and setting its bit.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <map>
#include <string>

#include "app/app.h"
#include "app/application_file.h"
#include "app_build.h"
#include "model/cells/data_cell.h"
#include "runtime/ord_cltn.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "toolkit/controls/button.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/x11_window_fixture.h"
#include "views/iso_cntrl.h"
#include "views/iso_vw.h"
#include "views/params/iso_sel_pc.h"
#include "views/plot_fixture.h"

namespace {

using namespace layertest;
constexpr int kWidth = 800, kHeight = 600;

// The window draws with a colour map of its own, as the program's windows do, whatever the
// cases before left of theirs.
class IsoWindowOnX : public plottest::Drawing<gptest::X11Fixture<LayerFixture, kWidth, kHeight>> {
 protected:
  void SetUp() override {
    Drawing::SetUp();
    if (!started_) return;
    colours()->putColorMap();
    root->originExtent(0, pt_make(kWidth, kHeight));
    app = build("OrvaneApp");
    ASSERT_NE(app, nullptr);
    appCfg = rt::make<AppVwCfg>();
    appCfg->client(app);
  }
  void TearDown() override {
    if (!started_) return;
    if (window) {
      window->erase();
      window->removeFromBackLayer();
      window->free();
    }
    appCfg->freeFrontConfigs();
    appCfg->free();
    app->free();
    Drawing::TearDown();
  }
  xvfb::Xwd shot(const char* name) {
    gp_sync(0);
    xvfb::Xwd s;
    EXPECT_TRUE(xvfb::screenshot(server_->display(), xid(), tmp / name, &s));
    return s;
  }
  App* app = nullptr;
  AppVwCfg* appCfg = nullptr;
  IsoVw* window = nullptr;
  TempDir tmp;
};

TEST_F(IsoWindowOnX, TheItemsStandAtTheirPlacesAndAClickSelectsAResult) {
  auto* cell = static_cast<DataCell*>(app->lookupCell("APP/D_ISO"));
  ASSERT_NE(cell, nullptr);
  auto* cfg = static_cast<IsoVwCfg*>(Config::createInterfaceFor(IsoVwCfg::staticClass(), cell, appCfg));
  appCfg->addFrontConfig(cfg);
  ASSERT_EQ(cfg->frontConfigs()->size(), 12u);
  window = static_cast<IsoVw*>(
      IsoVw::staticClass()->perform(rt::sel<"createViewOf:masterView:">, cfg, static_cast<Layer*>(root)).obj());
  window->attachTo(root);
  window->outsideOrigin(pt_make(30, 20));
  window->show();
  std::map<std::string, Layer*> v;
  Layer* area = window->applicationLayer();
  for (uint32_t i = 0; i < area->frontLayerCount(); ++i) {
    auto* item = static_cast<ItemVw*>(area->frontLayerAtIndex(i));
    v[item->client()->perform(rt::sel<"identSTR">).str()] = item;
  }
  ASSERT_EQ(v.size(), 12u);
  ASSERT_LT(window->outsideRight(), kWidth) << "the window fits the screen";
  ASSERT_LT(window->outsideBottom(), kHeight);

  const xvfb::Xwd s = shot("iso.xwd");
  const uint32_t desk = s.at(window->outsideRight() + 5, window->outsideBottom() + 5);
  const uint32_t ground = s.at(area->left() + 5, area->top() + 5);
  EXPECT_NE(s.at(window->outsideRight(), window->centerY()), desk) << "the window's right edge";
  EXPECT_EQ(s.at(window->outsideRight() + 1, window->centerY()), desk) << "nothing beyond it";
  EXPECT_NE(s.at(window->centerX(), window->outsideBottom()), desk) << "the window's bottom edge";
  EXPECT_EQ(s.at(window->centerX(), window->outsideBottom() + 1), desk);
  EXPECT_EQ(window->outsideWidth(), window->contentWidth() + 6);

  // Every item is drawn (its rectangle is not all background); the 20-pixel margins of the layout
  // around the first item and between the rows and columns are clear.
  for (const auto& [id, item] : v) {
    bool drawn = false;
    for (int y = item->outsideTop(); y <= item->outsideBottom() && !drawn; ++y)
      for (int x = item->outsideLeft(); x <= item->outsideRight() && !drawn; ++x) drawn = s.at(x, y) != ground;
    EXPECT_TRUE(drawn) << id;
  }
  auto clearColumn = [&](int x, int top, int bottom) {
    for (int y = top; y <= bottom; ++y)
      if (s.at(x, y) != ground) return false;
    return true;
  };
  auto clearRow = [&](int y, int left, int right) {
    for (int x = left; x <= right; ++x)
      if (s.at(x, y) != ground) return false;
    return true;
  };
  Layer* sag = v["D_SAG"];
  EXPECT_EQ(sag->outsideLeft() - area->left(), 20);
  EXPECT_EQ(sag->outsideTop() - area->top(), 20);
  EXPECT_TRUE(clearColumn(area->left() + 19, area->top(), area->bottom())) << "the left margin";
  EXPECT_TRUE(clearRow(area->top() + 19, area->left(), area->right())) << "the top margin";
  for (const char* left : {"D_SAG", "D_IRR", "D_RSI"})
    EXPECT_TRUE(clearColumn(v[left]->adjacentRight() + 10, v[left]->outsideTop(), v[left]->outsideBottom())) << left;
  for (const char* upper : {"D_RMS_T", "D_RMS_I", "D_RMS_A", "P_RAD_N", "P_RAD_M", "P_WAVE", "P_PART_DIAM", "P_ISO"})
    EXPECT_TRUE(clearRow(v[upper]->adjacentBottom() + 10, area->left(), area->right())) << "below " << upper;
  EXPECT_TRUE(clearColumn(v["D_RMS_T"]->adjacentRight() + 10, area->top(), v["D_RMS_A"]->outsideBottom()))
      << "the right margin beside the results";

  // A real click on "RMSi" (bit 16) of the selection row latches it.
  auto* row = static_cast<IsoCntrl*>(v["P_ISO"]);
  Button* rmsi = row->button(4);
  Button* rmsa = row->button(5);
  const pid_t click = spawn({"sh", "-c", "xdotool mousemove --window " + std::to_string(xid()) + " " +
                                             std::to_string(rmsi->centerX()) + " " + std::to_string(rmsi->centerY()) +
                                             " sleep 0.2 click 1"});
  ASSERT_GT(click, 0);
  ASSERT_TRUE(readUntilEvent(kEvLeftButtonDown)) << "xdotool's click never arrived";
  int status = 0;
  waitpid(click, &status, 0);
  EXPECT_EQ(rmsi->leftButtonDown(), 1);
  auto* sel = static_cast<IsoSelPC*>(cell->lookupCell("D_ISO/P_ISO"));
  ASSERT_NE(sel, nullptr);
  EXPECT_EQ(sel->selectionKey(), 16);
  EXPECT_TRUE(rmsi->latched());
  EXPECT_FALSE(rmsa->latched()) << "its neighbour stays raised";
}

}  // namespace
