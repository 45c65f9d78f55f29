// A window opened for a cell on a real X server (a private Xvfb), its button item pressed with
// real input (xdotool): the press travels the layer tree to the item, which follows the button
// and, released over it, performs its cell's action; the X server's picture shows the result.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "model/cells/param_cell.h"
#include "runtime/class_def.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/x11_window_fixture.h"
#include "views/act_vw.h"
#include "views/item_configs.h"
#include "views/params/bool_pc.h"
#include "views/std_vw.h"

namespace {

// The button's client: counts its measurements and names the window after them.
class Measurer : public rt::Object {
  TS_OBJECT(Measurer)
 public:
  Measurer* userMeasure() {
    ++measures;
    if (window) window->titleSTR("Measure done.");
    return this;
  }
  int measures = 0;
  StdVwCfg* window = nullptr;
};

}  // namespace

TS_CLASS(Measurer, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("userMeasure", userMeasure));

namespace {

using namespace layertest;

class WindowOnX : public gptest::X11Fixture<LayerFixture> {
 protected:
  xvfb::Xwd shot(const TempDir& dir, const char* name) {
    EventQ::sync();
    xvfb::Xwd s;
    EXPECT_TRUE(xvfb::screenshot(server_->display(), xid(), dir / name, &s));
    return s;
  }
  // The pixels of a rectangle of a screenshot.
  static std::vector<uint32_t> area(const xvfb::Xwd& s, int x0, int y0, int w, int h) {
    std::vector<uint32_t> v;
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) v.push_back(s.at(x, y));
    return v;
  }
};

TEST_F(WindowOnX, AButtonPressedWithTheMousePerformsItsAction) {
  ColorMap* colors = ColorMap::createFor(display);
  colors->putColorMap();
  auto* cell = rt::make<ParamCell>();
  cell->identSTR("D_PV")->labelSTR("PV (nm)");
  auto* wcfg = static_cast<StdVwCfg*>(Config::createInterfaceFor(StdVwCfg::staticClass(), cell, nullptr));
  StdVw* w = StdVw::createViewOf(StdVw::staticClass(), wcfg, nullptr);
  w->attachTo(root);
  w->origin(pt_make(20, 20));
  w->extent(pt_make(240, 160));
  w->show();

  auto* measurer = rt::make<Measurer>();
  measurer->window = wcfg;
  auto* button = rt::make<ActPC>();
  button->identSTR("B_MEASURE")->labelSTR("MEASURE");
  button->client(measurer)->actionSelector(rt::sel<"userMeasure">);
  auto* cfg = static_cast<ActVwCfg*>(Config::createInterfaceFor(ActVwCfg::staticClass(), button, wcfg));
  wcfg->newConfig(cfg);
  ActVw* item = ActVw::createViewOf(ActVw::staticClass(), cfg, nullptr);
  item->attachTo(w->applicationLayer());
  item->outsideOrigin(pt_add(w->applicationLayer()->origin(), pt_make(30, 30)));
  item->show();

  TempDir dir;
  const xvfb::Xwd before = shot(dir, "before.xwd");
  const int ix = item->outsideLeft(), iy = item->outsideTop(), iw = item->outsideWidth(), ih = item->outsideHeight();
  Layer* title = w->titleLayer();
  const int tx = title->outsideLeft(), ty = title->outsideTop(), tw = title->outsideWidth(), th = title->outsideHeight();

  const std::string win = std::to_string(xid());
  const pid_t pid = spawn({"xdotool", "mousemove", "--window", win, std::to_string(item->centerX()),
                           std::to_string(item->centerY()), "sleep", "0.3", "mousedown", "1", "sleep", "0.3",
                           "mouseup", "1"});
  ASSERT_GT(pid, 0);
  // The press reaches the layer under the pointer as the main loop would hand it on.
  ASSERT_TRUE(readUntilEvent(kEvLeftButtonDown)) << "xdotool's press never arrived";
  EXPECT_EQ(root->processEvent(), 1);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(status, 0);

  EXPECT_EQ(measurer->measures, 1);
  EXPECT_STREQ(w->str(), "Measure done.");
  const xvfb::Xwd after = shot(dir, "after.xwd");
  EXPECT_NE(area(after, tx, ty, tw, th), area(before, tx, ty, tw, th)) << "the title shows the action";
  EXPECT_EQ(area(after, ix, iy, iw, ih), area(before, ix, iy, iw, ih)) << "the button is raised again";

  item->free();
  w->free();
  wcfg->freeFrontConfigs();
  wcfg->free();
  button->free();
  measurer->free();
  cell->free();
  colors->free();
}

}  // namespace
