// A scene for closing a window by its button, shared by the tests of the command and of the
// button action that calls it. Over the layer fixture's root:
//   window A (10, 10, 200 x 150) with button A (40, 40, 80 x 20) on it;
//   window B (30, 30, 120 x 60) in front, hiding all of button A, with button B (40, 40, 30 x 20);
//   a window configuration (250, 10, 50 x 50) among the cell's dependents, whose back is window C;
//   button D (320, 10, 40 x 20), whose back is another button's configuration, not a window.
// Closing a window takes its layer, and the button on it, off the screen, as a real close does.
// The cell's dependents are, in order: the window configuration, button D, button B, button A.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "runtime/class_def.h"
#include "toolkit/layer_fixture.h"
#include "views/item_configs.h"

// A layer that answers its configuration and records a close.
class SceneLayer : public BorderLayer {
  TS_OBJECT(SceneLayer)
 public:
  rt::Object* config() { return config_; }
  SceneLayer* close() {
    ++closes;
    erase();
    for (Layer* l : carried) l->erase();
    return this;
  }
  rt::Object* config_ = nullptr;
  std::vector<Layer*> carried;  // the layers on this window, closed with it
  int closes = 0;
};
class SceneButtonCfg : public ActVwCfg {
  TS_OBJECT(SceneButtonCfg)
 public:
  const rt::Class* viewClass() override { return SceneLayer::staticClass(); }
};
class SceneWindowCfg : public StdVwCfg {
  TS_OBJECT(SceneWindowCfg)
 public:
  const rt::Class* viewClass() override { return SceneLayer::staticClass(); }
};
TS_CLASS(SceneLayer, BorderLayer, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(), TS_OP("config", config),
         TS_OP("close", close));
TS_CLASS(SceneButtonCfg, ActVwCfg, TS_ITEM_VW_CFG_DESC "*", rt::Archivable::no, TS_FIELDS());
TS_CLASS(SceneWindowCfg, StdVwCfg, TS_STD_VW_CFG_DESC, rt::Archivable::no, TS_FIELDS());

class CloseWindowScene {
 public:
  // Pointer positions: over button B; over button A where window B hides it; over the window
  // configuration's view; over button D.
  struct Spot {
    int x, y;
  };
  static constexpr Spot kOverB{50, 50}, kOverHiddenA{100, 50}, kOverWindowCfg{270, 30}, kOverD{330, 15};

  CloseWindowScene(Layer* root, std::vector<Layer*>* made, rt::Object* cell) : cell_(cell) {
    winA = view(root, made, cfgs_[0], 10, 10, 200, 150);
    view(root, made, cfgs_[1], 40, 40, 80, 20);  // button A
    winB = view(root, made, cfgs_[2], 30, 30, 120, 60);
    SceneLayer* buttonB = view(root, made, cfgs_[3], 40, 40, 30, 20);
    winB->carried.push_back(buttonB);
    view(root, made, cfgs_[4], 250, 10, 50, 50);
    winC = view(root, made, cfgs_[5], 250, 100, 50, 50);
    view(root, made, cfgs_[6], 320, 10, 40, 20);
    notWindow = view(root, made, cfgs_[7], 320, 100, 40, 20);
    cfgs_[1]->backConfig(cfgs_[0]);
    cfgs_[3]->backConfig(cfgs_[2]);
    cfgs_[4]->backConfig(cfgs_[5]);
    cfgs_[6]->backConfig(cfgs_[7]);
    for (int k : {4, 6, 3, 1}) cell_->addDependent(cfgs_[k]);
  }
  ~CloseWindowScene() {
    for (int k : {4, 6, 3, 1}) cell_->removeDependent(cfgs_[k]);
    // Each front before its back: the scene links them by the front's pointer alone, which the
    // back does not know of, so a back ended first would leave its front pointing at nothing.
    for (int k : {1, 3, 4, 6, 0, 2, 5, 7}) cfgs_[k]->free();
  }
  CloseWindowScene(const CloseWindowScene&) = delete;
  CloseWindowScene& operator=(const CloseWindowScene&) = delete;

  // Presses at each position with press(position), checking what closes: nothing but window B,
  // once, when the pointer is over button B.
  template <typename Press>
  void pressEverywhere(Press press) {
    for (Spot p : {kOverHiddenA, kOverWindowCfg, kOverD}) {
      press(p);
      EXPECT_EQ(closes(), 0) << "pointer at " << p.x << "," << p.y;
    }
    press(kOverB);
    EXPECT_EQ(winB->closes, 1);
    EXPECT_EQ(winA->closes, 0) << "only the first button found closes its window";
    EXPECT_EQ(closes(), 1);
  }
  int closes() const { return winA->closes + winB->closes + winC->closes + notWindow->closes; }

  SceneLayer *winA, *winB, *winC, *notWindow;

 private:
  static SceneLayer* view(Layer* root, std::vector<Layer*>* made, Config* cfg, int x, int y, int w, int h) {
    auto* l = rt::make<SceneLayer>();
    made->push_back(l);
    l->originExtent(pt_make(x, y), pt_make(w, h));
    l->config_ = cfg;
    root->addFrontLayer(l);
    l->show();
    cfg->addDependent(l);
    return l;
  }

  rt::Object* cell_;
  // Window A, button A, window B, button B, the window configuration, window C, button D and the
  // button configuration behind button D.
  Config* cfgs_[8] = {rt::make<SceneWindowCfg>(), rt::make<SceneButtonCfg>(), rt::make<SceneWindowCfg>(),
                      rt::make<SceneButtonCfg>(), rt::make<SceneWindowCfg>(), rt::make<SceneWindowCfg>(),
                      rt::make<SceneButtonCfg>(), rt::make<SceneButtonCfg>()};
};
