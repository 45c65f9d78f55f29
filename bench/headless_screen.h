// A main window on a headless screen with the toolkit brought up over it, as the program does at
// start-up: the benchmarks that time views draw into it.
#pragma once

#include "platform/present/headless_presenter.h"
#include "plots/gplatform_hooks.h"
#include "toolkit/display/display.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layers/border_layer.h"
#include "toolkit/layers/layer_medium.h"
#include "toolkit/platform/gp_window.h"

namespace bench {

struct HeadlessScreen {
  present::HeadlessPresenter presenter{1400, 1000};
  Display* display = nullptr;
  BorderLayer* root = nullptr;
  ColorMap* colors = nullptr;
  HeadlessScreen() {
    present::set_presenter(&presenter);
    gp_initialize();
    GpRect r{0, 0, 1300, 900};
    windowId* main = gp_createMain(&r);
    EventQ::initialize();
    display = Display::overWindow(main);
    currentMedium = display;
    root = rt::make<BorderLayer>();
    root->borderWidth(0);
    root->originExtent(0, pt_make(1300, 900));
    baseLayer = root;
    root->show();
    gdev_install_platform_hooks();
    colors = ColorMap::createFor(display);
  }
};

}  // namespace bench
