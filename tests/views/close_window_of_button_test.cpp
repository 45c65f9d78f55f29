// Closing the standard window whose button was pressed.
#include "views/close_window_of_button.h"

#include <gtest/gtest.h>

#include "model/runtime/class_def.h"
#include "toolkit/layer_fixture.h"
#include "views/item_configs.h"

// A layer that answers its configuration and records a close.
class CfgLayer : public BorderLayer {
  TS_OBJECT(CfgLayer)
 public:
  rt::Object* config() { return config_; }
  CfgLayer* close() {
    ++closes;
    return this;
  }
  rt::Object* config_ = nullptr;
  int closes = 0;
};
class ButtonCfg : public ActVwCfg {
  TS_OBJECT(ButtonCfg)
 public:
  const rt::Class* viewClass() override { return CfgLayer::staticClass(); }
};
class WindowCfg : public StdVwCfg {
  TS_OBJECT(WindowCfg)
 public:
  const rt::Class* viewClass() override { return CfgLayer::staticClass(); }
};
TS_CLASS(CfgLayer, BorderLayer, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(), TS_OP("config", config),
         TS_OP("close", close));
TS_CLASS(ButtonCfg, ActVwCfg, TS_ITEM_VW_CFG_DESC "*", rt::Archivable::no, TS_FIELDS());
TS_CLASS(WindowCfg, StdVwCfg, TS_STD_VW_CFG_DESC, rt::Archivable::no, TS_FIELDS());

namespace {

class CloseWindow : public layertest::LayerFixture {
 protected:
  CfgLayer* viewOf(Config* cfg, int x, int y, int w, int h) {
    auto* l = rt::make<CfgLayer>();
    made.push_back(l);
    l->originExtent(pt_make(x, y), pt_make(w, h));
    l->config_ = cfg;
    root->addFrontLayer(l);
    l->show();
    cfg->addDependent(l);
    return l;
  }
};

TEST_F(CloseWindow, ClosesTheWindowOfTheButtonUnderThePointer) {
  auto* cell = rt::make<rt::Object>();
  auto* win = rt::make<WindowCfg>();
  auto* otherWin = rt::make<WindowCfg>();
  auto* hidden = rt::make<ButtonCfg>();
  auto* button = rt::make<ButtonCfg>();
  CfgLayer* winView = viewOf(win, 10, 10, 200, 150);
  CfgLayer* otherView = viewOf(otherWin, 250, 10, 100, 100);
  // A button elsewhere, and one under another window's layer: neither is the one pressed.
  hidden->backConfig(otherWin);
  viewOf(hidden, 260, 20, 30, 20);
  button->backConfig(win);
  viewOf(button, 40, 40, 50, 20);
  cell->addDependent(hidden);
  cell->addDependent(button);

  screen.mouseMove(300, 200);  // over nothing
  closeWindowOfButton(cell);
  EXPECT_EQ(winView->closes + otherView->closes, 0);

  screen.mouseMove(60, 50);
  closeWindowOfButton(cell);
  EXPECT_EQ(winView->closes, 1);
  EXPECT_EQ(otherView->closes, 0);

  for (rt::Object* o : {static_cast<rt::Object*>(hidden), static_cast<rt::Object*>(button)}) cell->removeDependent(o);
  cell->free();
  for (Config* c : {static_cast<Config*>(hidden), static_cast<Config*>(button), static_cast<Config*>(win),
                    static_cast<Config*>(otherWin)})
    c->free();
}

}  // namespace
