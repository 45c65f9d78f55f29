// Windows of an application window's configuration for the window tests: one made by the
// configuration's operation for its kind, and its view opened at (20, 20) of the headless screen.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "app/application_file.h"
#include "model/cells/cell_text.h"
#include "runtime/class.h"
#include "runtime/ord_cltn.h"
#include "toolkit/layers/layer.h"

// The configuration the operation added (nil, with a failure, when it added none).
template <class Cfg>
Cfg* new_app_window(AppVwCfg* appCfg, AppVwCfg* (AppVwCfg::*make)()) {
  const uint32_t before = appCfg->frontConfigs() ? appCfg->frontConfigs()->size() : 0;
  (appCfg->*make)();
  rt::OrdCltn* fronts = appCfg->frontConfigs();
  EXPECT_EQ(fronts ? fronts->size() : 0, before + 1);
  return fronts && fronts->size() > before ? static_cast<Cfg*>(fronts->at(int(fronts->size() - 1))) : nullptr;
}

// The window off the screen and freed, then the configuration with every window it holds.
template <class View>
void free_app_windows(View*& window, AppVwCfg*& appCfg) {
  if (window) {
    window->erase();
    window->removeFromBackLayer();
    window->free();
    window = nullptr;
  }
  if (appCfg) {
    appCfg->freeFrontConfigs();
    appCfg->free();
    appCfg = nullptr;
  }
}

template <class View>
View* open_app_window(rt::Object* cfg, Layer* root) {
  auto* window = static_cast<View*>(View::staticClass()->perform(rt::sel<"createViewOf:masterView:">, cfg, root).obj());
  window->attachTo(root);
  window->outsideOrigin(pt_make(20, 20));
  window->show();
  return window;
}

// Views of item configurations shown one below another, 60 pixels apart, the first at (x, y) of
// root: the boxes a test clicks in another window (the caller frees them).
inline std::vector<Layer*> show_item_column(std::initializer_list<Config*> configs, Layer* root, int x, int y) {
  std::vector<Layer*> views;
  for (Config* c : configs) {
    auto* v = static_cast<Layer*>(c->viewClass()->perform(rt::sel<"createViewOf:masterView:">, c, root).obj());
    v->attachTo(root);
    v->outsideOrigin(pt_make(x, y));
    v->show();
    views.push_back(v);
    y += 60;
  }
  return views;
}
