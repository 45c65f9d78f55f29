// The screen of the toolkit tests that draw on the main window: the display medium over the
// fixture's window with the colour map's colours, and a background of stripes in five colours so
// that a pixel left behind shows.
#pragma once
#include <cstdint>

#include "toolkit/display/display.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layers/layer_medium.h"
#include "toolkit/platform/gp_api.h"
#include "toolkit/platform/gp_capture.h"
#include "toolkit/platform/gp_window.h"

namespace gptest {

struct ToolkitScreen {
  Display* display = nullptr;
  ColorMap* colors = nullptr;

  void open(windowId* main, int stripes_width, int stripes_height) {
    EventQ::initialize();
    EventQ::enableMouseButtons(7);
    display = Display::overWindow(main);
    colors = ColorMap::createFor(display);
    colors->putColorMap();
    currentMedium = display;
    for (int x = 0; x < stripes_width; x += 10) {
      GpRect r{int16_t(x), 0, 10, int16_t(stripes_height)};
      gp_fillRect(main, &r, 2 + (x / 10) % 5, 3);
    }
    gp_sync(0);
  }
  void close() {
    currentMedium = nullptr;
    colors->free();
    display->free();
    gp_releaseWindowDC(gp_mainHwnd(), nullptr);
  }
};

}  // namespace gptest
