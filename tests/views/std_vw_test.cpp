// The standard window view and its items on a headless screen: building from the configuration,
// closing to the icon and opening again, locking, hiding the title bar, the grid drawn and the
// snapping of items to it, and the button item pressed with scripted pointer input (its action
// may delete its own window).
#include "views/std_vw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/std_icon_vw.h"
#include "model/cells/param_cell.h"
#include "runtime/class_def.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/layer_fixture.h"
#include "views/act_vw.h"
#include "views/item_configs.h"
#include "views/params/bool_pc.h"

namespace {

// The client of the test buttons: counts its actions; "closeMyWindow" deletes the window.
class Actions : public rt::Object {
  TS_OBJECT(Actions)
 public:
  Actions* userMeasure() {
    ++measures;
    return this;
  }
  Actions* closeMyWindow() {
    ++measures;
    if (window) window->deleteWindow();
    window = nullptr;
    return this;
  }
  int measures = 0;
  StdVw* window = nullptr;
};

}  // namespace

TS_CLASS(Actions, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("userMeasure", userMeasure),
         TS_OP("closeMyWindow", closeMyWindow));

namespace {

class StdVwTest : public layertest::LayerFixture {
 protected:
  void SetUp() override {
    LayerFixture::SetUp();
    colors = ColorMap::createFor(display);
    colors->putColorMap();
    cell = rt::make<ParamCell>();
    cell->identSTR("D_PV")->labelSTR("PV (nm)");
  }
  void TearDown() override {
    for (StdVw* w : windows) w->free();
    for (Config* c : configs) {
      c->freeFrontConfigs();
      c->free();
    }
    cell->free();
    colors->free();
    LayerFixture::TearDown();
  }
  StdVwCfg* configFor(rt::Object* client) {
    auto* c = static_cast<StdVwCfg*>(Config::createInterfaceFor(StdVwCfg::staticClass(), client, nullptr));
    configs.push_back(c);
    return c;
  }
  StdVw* open(StdVwCfg* cfg) {
    StdVw* w = StdVw::createViewOf(StdVw::staticClass(), cfg, nullptr);
    windows.push_back(w);
    w->attachTo(root);
    w->show();
    return w;
  }
  // Holds the left button at p, moves through the points and lets go at the last.
  void queuePress(std::vector<PT> path) {
    screen.mouseMove(pt_x(path[0]), pt_y(path[0]));
    screen.button(present::kButtonLeft, true);
    while (EventQ::readEvent() != kEvLeftButtonDown) {
    }
    for (size_t i = 1; i < path.size(); ++i) screen.mouseMove(pt_x(path[i]), pt_y(path[i]));
    screen.button(present::kButtonLeft, false);
  }
  ColorMap* colors = nullptr;
  ParamCell* cell = nullptr;
  std::vector<StdVw*> windows;
  std::vector<Config*> configs;
};

TEST_F(StdVwTest, IsBuiltFromItsConfigurationAndWritesItsGeometryBack) {
  StdVwCfg* cfg = configFor(cell);
  StdVw* w = open(cfg);
  EXPECT_EQ(w->BorderLayer::origin(), PT(0));
  EXPECT_EQ(w->BorderLayer::extent(), pt_make(300, 300));
  EXPECT_EQ(cfg->origin(), 0u);
  EXPECT_EQ(cfg->extent(), 0x012C012Cu);
  EXPECT_STREQ(w->str(), "PV (nm)");
  // The application layer lies under the title bar, the boxes in it: close left, stretch right.
  Layer* app = w->applicationLayer();
  StringLayer* title = w->titleLayer();
  ASSERT_NE(w->closeBox(), nullptr);
  ASSERT_NE(w->stretchBox(), nullptr);
  EXPECT_EQ(w->closeBox()->backLayer(), title);
  EXPECT_LT(w->closeBox()->centerX(), title->centerX());
  EXPECT_GT(w->stretchBox()->centerX(), title->centerX());
  const int below = title->outsideTop() + title->outsideHeight() + (w->looks3D() ? 2 : 0);
  EXPECT_EQ(app->outsideTop(), below);
  const int belowTop = below - w->top();
  // Geometry goes to the configuration; the same extent again changes nothing there.
  w->origin(pt_make(20, 10));
  w->extent(pt_make(200, 150));
  EXPECT_EQ(cfg->origin(), (20u << 16) | 10u);
  EXPECT_EQ(cfg->extent(), (200u << 16) | 150u);
  cfg->extent(0x00010001);
  w->extent(pt_make(200, 150));
  EXPECT_EQ(cfg->extent(), 0x00010001u);
  // Renaming reaches the title.
  cfg->titleSTR("Heights");
  EXPECT_STREQ(w->str(), "Heights");
  // Hiding the title bar takes the title layer away and the application layer up.
  w->toggleTitleBar();
  EXPECT_EQ(title->backLayer(), nullptr);
  EXPECT_EQ(cfg->titleBarHidden(), 1);
  EXPECT_EQ(app->outsideTop(), w->top());
  w->toggleTitleBar();
  EXPECT_EQ(title->backLayer(), w);
  EXPECT_EQ(app->outsideTop(), w->top() + belowTop);
}

TEST_F(StdVwTest, LockingTakesTheBoxesAwayAndUnlockingBringsThemBack) {
  StdVw* w = open(configFor(cell));
  const PT closeAt = w->closeBox()->outsideOrigin();
  w->setLock(1);
  EXPECT_EQ(w->lockFlags(), 51);
  EXPECT_EQ(w->closeBox(), nullptr);
  EXPECT_EQ(w->stretchBox(), nullptr);
  w->setLock(0);
  ASSERT_NE(w->closeBox(), nullptr);
  EXPECT_EQ(w->closeBox()->outsideOrigin(), closeAt);
  EXPECT_NE(w->stretchBox(), nullptr);
}

TEST_F(StdVwTest, ClosesToItsIconAndOpensAgainAsTheSameView) {
  StdVwCfg* cfg = configFor(cell);
  cfg->closePosition(pt_make(250, 200));
  StdVw* w = open(cfg);
  Config* other = Config::createInterfaceFor(StdVwCfg::staticClass(), nullptr, nullptr);
  auto* back = rt::make<StdVwCfg>();
  configs.push_back(back);
  back->newConfig(cfg);
  back->newConfig(other);
  w->close();
  EXPECT_EQ(w->backLayer(), nullptr);
  EXPECT_EQ(cfg->iconized(), 1);
  EXPECT_EQ(cfg->active(), 0);
  auto* icon = static_cast<StdIconVw*>(w->iconView());
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->backLayer(), root);
  EXPECT_EQ(icon->StringLayer::origin(), pt_make(250, 200));
  EXPECT_STREQ(icon->str(), "PV (nm)");
  // The icon opens the same view, in front, active again.
  EXPECT_EQ(icon->open(), w);
  EXPECT_EQ(w->backLayer(), root);
  EXPECT_EQ(cfg->iconized(), 0);
  EXPECT_EQ(cfg->active(), 1);
  EXPECT_EQ(back->frontConfigs()->at(1), cfg);
}

TEST_F(StdVwTest, DrawsTheGridAndItemsSnapToIt) {
  StdVwCfg* cfg = configFor(cell);
  StdVw* w = open(cfg);
  w->origin(pt_make(10, 10));
  Layer* app = w->applicationLayer();
  cfg->gridDisplay(1);
  w->display();
  EventQ::sync();
  const int grid = stdDarkGrey->colorIndex();
  // Vertical lines at x = margin - 1 + k * spacing of the application layer, from y = margin - 1.
  for (int x = 0; x < app->width(); ++x) {
    const bool line = x >= 3 && (x - 3) % 20 == 0;
    EXPECT_EQ(at(app->left() + x, app->top() + 40) == grid, line) << "x " << x;
  }
  EXPECT_NE(at(app->left() + 23, app->top() + 1), grid);

  // Snapping: relative to the application layer, margin (4,4), spacing (20,24).
  const struct {
    PT from, to;
  } rows[] = {
      {pt_make(33, 17), pt_make(24, 28)}, {pt_make(14, 16), pt_make(24, 28)},  // half a spacing rounds up
      {pt_make(1, 2), pt_make(4, 4)},     {pt_make(-11, 5), pt_make(4, 4)},    // never before the margin
      {pt_make(44, 52), pt_make(44, 52)}, {pt_make(53, 39), pt_make(44, 28)},
  };
  auto* itemCfg = static_cast<ItemVwCfg*>(Config::createInterfaceFor(ActVwCfg::staticClass(), nullptr, nullptr));
  cfg->newConfig(itemCfg);
  ItemVw* item = ItemVw::createViewOf(ItemVw::staticClass(), itemCfg, nullptr);
  item->extent(pt_make(10, 10));
  item->attachTo(app);
  for (const auto& r : rows) {
    item->outsideOrigin(pt_add(app->origin(), r.from));
    item->snapToGrid();
    EXPECT_EQ(pt_sub(item->outsideOrigin(), app->origin()), r.to) << pt_x(r.from) << "," << pt_y(r.from);
    EXPECT_EQ(PT(itemCfg->origin()), item->BorderLayer::origin());
  }
  // Without auto-align nothing moves.
  cfg->gridAutoAlign(0);
  item->outsideOrigin(pt_add(app->origin(), pt_make(33, 17)));
  item->snapToGrid();
  EXPECT_EQ(pt_sub(item->outsideOrigin(), app->origin()), pt_make(33, 17));
  item->free();
}

TEST_F(StdVwTest, AButtonActsOnReleaseInsideOnly) {
  StdVw* w = open(configFor(cell));
  w->origin(pt_make(10, 10));
  auto* actions = rt::make<Actions>();
  auto* button = rt::make<ActPC>();
  button->identSTR("B_MEASURE")->labelSTR("MEASURE");
  button->client(actions)->actionSelector(rt::sel<"userMeasure">);
  auto* cfg = static_cast<ActVwCfg*>(Config::createInterfaceFor(ActVwCfg::staticClass(), button, nullptr));
  w->config()->newConfig(cfg);
  EXPECT_STREQ(cfg->labelSTR(), "MEASURE");
  ActVw* item = ActVw::createViewOf(ActVw::staticClass(), cfg, nullptr);
  item->attachTo(w->applicationLayer());
  item->outsideOrigin(pt_add(w->applicationLayer()->origin(), pt_make(20, 20)));
  item->show();
  const PT in = pt_make(item->centerX(), item->centerY());
  const PT out = pt_make(item->outsideLeft() + item->outsideWidth() + 30, item->centerY());
  ASSERT_TRUE(item->containsPt(in));
  ASSERT_FALSE(item->containsPt(out));
  const struct {
    std::vector<PT> path;
    int measures;
  } rows[] = {{{in}, 1}, {{in, out}, 0}, {{in, out, in}, 1}, {{out, in}, 1}};
  for (const auto& r : rows) {
    actions->measures = 0;
    queuePress(r.path);
    EXPECT_EQ(item->leftButtonDown(), 1);
    EXPECT_EQ(actions->measures, r.measures);
    EXPECT_EQ(item->appearsNear(), 1);  // raised again either way
  }
  // Read-only: ignored.
  button->readOnly(1);
  actions->measures = 0;
  queuePress({in});
  item->leftButtonDown();
  EXPECT_EQ(actions->measures, 0);
  button->readOnly(0);

  // An action that deletes the button's own window: the press ends safely.
  StdVw* doomed = StdVw::createViewOf(StdVw::staticClass(), configFor(cell), nullptr);
  doomed->attachTo(root);
  doomed->show();
  configs.pop_back();  // deleted with its window
  auto* closer = rt::make<ActPC>();
  closer->identSTR("B_CLOSE_WIN")->labelSTR("Close");
  closer->client(actions)->actionSelector(rt::sel<"closeMyWindow">);
  auto* closeCfg = static_cast<ActVwCfg*>(Config::createInterfaceFor(ActVwCfg::staticClass(), closer, nullptr));
  doomed->config()->newConfig(closeCfg);
  ActVw* closeItem = ActVw::createViewOf(ActVw::staticClass(), closeCfg, nullptr);
  closeItem->attachTo(doomed->applicationLayer());
  closeItem->show();
  actions->window = doomed;
  actions->measures = 0;
  queuePress({pt_make(closeItem->centerX(), closeItem->centerY())});
  EXPECT_EQ(closeItem->leftButtonDown(), 1);
  EXPECT_EQ(actions->measures, 1);
  EXPECT_EQ(root->frontLayerCount(), 1u);

  // A name that the client does not answer is reported and nothing else happens.
  button->actionSelector(rt::intern("noSuchOperationAnywhere"));
  actions->measures = 0;
  button->actuate();
  EXPECT_EQ(actions->measures, 0);

  item->free();
  closer->free();
  button->free();
  actions->free();
}

}  // namespace
