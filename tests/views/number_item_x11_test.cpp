// A number item on a real X server (a private Xvfb) edited with real input (xdotool): a click on
// its value opens the entry field below it, "12.5 um" is typed (the field takes the number, the
// item is in micrometres) and Return sets the parameter, which the item then shows on the screen.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/present/x11_presenter.h"
#include "results/unit_converters/un_cvtr.h"
#include "runtime/class.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/layers/modal_wait.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/x11_window_fixture.h"
#include "views/number/num_vw.h"
#include "views/number/num_vw_cfg.h"
#include "views/params/num_pc.h"
#include "views/unit_scene.h"

namespace {

using namespace layertest;

class NumberItemOnX : public gptest::X11Fixture<LayerFixture> {
 protected:
  // Clicks the item's value with xdotool and types the text and Return into the entry field it opens.
  void typeInto(NumVw* view, const std::string& text) {
    StringLayer* num = view->numLayer();
    const std::string win = std::to_string(xid());
    const pid_t click = spawn({"sh", "-c", "xdotool mousemove --window " + win + " " + std::to_string(num->centerX()) +
                                               " " + std::to_string(num->centerY()) + " sleep 0.2 click 1"});
    ASSERT_GT(click, 0);
    ASSERT_TRUE(readUntilEvent(kEvLeftButtonDown)) << "xdotool's click never arrived";
    int status = 0;
    waitpid(click, &status, 0);
    // The user types once the field waits for input, so nothing is taken for typing ahead.
    static pid_t typist;
    static std::string typed;
    typist = -1;
    typed = text;
    modalInputSource = [] {
      if (typist < 0) typist = spawn({"sh", "-c", "xdotool type --delay 60 '" + typed + "' && xdotool key Return"});
    };
    xvfb::Watchdog watchdog("the entry field never got its keys");
    EXPECT_EQ(view->leftButtonDown(), 1);
    watchdog.disarm();
    modalInputSource = nullptr;
    ASSERT_GT(typist, 0);
    waitpid(typist, &status, 0);
    EXPECT_EQ(status, 0);
  }
};

constexpr int32_t kMicrometres = 17;

// The pixels of a layer's area in a screenshot of the main window.
std::vector<uint32_t> pixels_of(const xvfb::Xwd& shot, Layer* l) {
  std::vector<uint32_t> p;
  for (int y = l->outsideTop(); y <= l->outsideBottom(); ++y)
    for (int x = l->outsideLeft(); x <= l->outsideRight(); ++x) p.push_back(shot.at(x, y));
  return p;
}

TEST_F(NumberItemOnX, AValueTypedIntoTheItemSetsTheParameter) {
  UnCvtr* length = rt::make<LnUnCvtr>();
  NumPC* cell = NumPC::internalUnitsUnitsConverterNew(nullptr, kMicrometres, length);
  cell->identSTR("P_SPACING");
  cell->labelSTR("Spacing:");
  cell->minNumber(0)->maxNumber(100);
  cell->number(1);
  auto* cfg = static_cast<NumVwCfg*>(Config::createInterfaceFor(NumVwCfg::staticClass(), cell, nullptr));
  cfg->origin(uint32_t(pt_make(40, 40)));
  auto* view = static_cast<NumVw*>(NumVw::createViewOf(nullptr, cfg, nullptr));
  view->attachTo(root);
  view->show();
  gp_sync(0);
  TempDir tmp;
  xvfb::Xwd before;
  ASSERT_TRUE(xvfb::screenshot(server_->display(), xid(), tmp / "before.xwd", &before));

  typeInto(view, "12.5 um");
  StringLayer* num = view->numLayer();
  EXPECT_EQ(cell->number(), 12.5);
  EXPECT_EQ(cell->numberInUnits(19), 0.0125) << "in millimetres";
  EXPECT_STREQ(num->str(), "     12.50");
  gp_sync(0);
  xvfb::Xwd after;
  ASSERT_TRUE(xvfb::screenshot(server_->display(), xid(), tmp / "after.xwd", &after));
  EXPECT_NE(pixels_of(before, num), pixels_of(after, num)) << "the new value is on the screen";
  EXPECT_EQ(pixels_of(before, view->labelLayer()), pixels_of(after, view->labelLayer())) << "the label stays";

  view->removeFromBackLayer();
  view->free();
  cfg->free();
  cell->free();
  length->free();
}

// A unit-aware item: a gap kept in millimetres, shown in micrometres, takes "2500" as 2.5 mm. When
// the application's linear unit system turns English the units text and the value change on the
// screen while the item keeps its place and size.
TEST_F(NumberItemOnX, AUnitAwareItemTakesAndShowsItsDisplayUnit) {
  UnitScene s;
  NumPC* cell = NumPC::internalUnitsUnitsConverterNew(nullptr, 19, s.length);
  cell->identSTR("P_GAP");
  cell->labelSTR("Gap:");
  cell->minNumber(0)->maxNumber(10);
  cell->number(1);
  UItem item(cell, s.master, 0x03);
  static_cast<LnNumVwCfg*>(item.cfg)->metricUnits(kMicrometres);
  UNumVw* view = item.view;
  view->attachTo(root);
  view->show();
  gp_sync(0);
  TempDir tmp;
  xvfb::Xwd before;
  ASSERT_TRUE(xvfb::screenshot(server_->display(), xid(), tmp / "before.xwd", &before));
  ASSERT_NE(view->unitsLayer(), nullptr);
  EXPECT_STREQ(view->unitsLayer()->str(), "   um   ");

  typeInto(view, "2500");
  EXPECT_DOUBLE_EQ(cell->number(), 2.5) << "2500 um in the cell's millimetres";
  EXPECT_STREQ(view->numLayer()->str(), "   2500.00");
  gp_sync(0);
  xvfb::Xwd typed;
  ASSERT_TRUE(xvfb::screenshot(server_->display(), xid(), tmp / "typed.xwd", &typed));
  EXPECT_NE(pixels_of(before, view->numLayer()), pixels_of(typed, view->numLayer()));
  EXPECT_EQ(pixels_of(before, view->unitsLayer()), pixels_of(typed, view->unitsLayer())) << "the unit stays";

  const PT place = view->outsideOrigin(), size = view->outsideExtent();
  s.app->linear_->selectionKey(1);  // English: the application's default, microinches
  EXPECT_STREQ(view->unitsLayer()->str(), "   uin  ");
  gp_sync(0);
  xvfb::Xwd english;
  ASSERT_TRUE(xvfb::screenshot(server_->display(), xid(), tmp / "english.xwd", &english));
  EXPECT_NE(pixels_of(typed, view->unitsLayer()), pixels_of(english, view->unitsLayer()));
  EXPECT_NE(pixels_of(typed, view->numLayer()), pixels_of(english, view->numLayer()));
  EXPECT_EQ(view->outsideOrigin(), place);
  EXPECT_EQ(view->outsideExtent(), size);
  view->removeFromBackLayer();
}

}  // namespace
