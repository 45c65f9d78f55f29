// Windows that draw through the plot library: the library's drawing hooks over the toolkit and the
// display's colour map, made on demand and taken down again with the test, so that no test leaves a
// kernel, a copy hook or a platform palette behind for the next one.
#pragma once
#include <cstdint>
#include <vector>

#include "plots/gplatform_hooks.h"
#include "runtime/object.h"
#include "toolkit/gp_window_fixture.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/platform/gp_palette.h"
#include "toolkit/platform/gp_capture.h"
#include "toolkit/platform/gp_window.h"

namespace plottest {

// The 0xRRGGBB value the display shows for a colour index, as a screenshot holds it.
inline uint32_t rgb_of(int32_t index) {
  uint8_t r = 0, g = 0, b = 0;
  gp_getRGB(index, &r, &g, &b);
  return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

// What drawing on a display leaves behind, taken down in order after the objects a fixture drew
// with: its colour map (when it kept one), the drawing hooks a plot or graphic layer installed,
// the display itself (`display`, the fixture's base tear-down), and the platform palette that
// drawing with the colour map's colours made (`madePalette`).
template <class DisplayTearDown>
void endDrawing(ColorMap*& colours, DisplayTearDown&& display, bool madePalette = true) {
  if (colours) colours->free();
  colours = nullptr;
  gptest::resetDrawingHooks();
  display();
  if (madePalette) gp_freePaletteState();
}
template <class DisplayTearDown>
void endDrawing(DisplayTearDown&& display, bool madePalette = true) {
  ColorMap* none = nullptr;
  endDrawing(none, display, madePalette);
}

// A fixture with a display (the layer fixture or one built on it, such as the X server's) whose
// plots draw with the display's colour map. What a test puts in `owned_` is freed first, in order
// (a window before its configuration, a cell before its source), then the colour map; a subclass
// frees what it holds itself before calling this tear-down, after `freeOwned` where its objects
// feed what the test owns.
template <class Base>
class Drawing : public Base {
 protected:
  // The shared colour map of the display, with the plot library drawing through the toolkit.
  ColorMap* colours() {
    gdev_install_platform_hooks();
    // The colour map rebuilds the palette: the window's device context lets go of the old one.
    gp_releaseWindowDC(gp_mainHwnd(), nullptr);
    return colours_ = ColorMap::createFor(this->display);
  }
  void TearDown() override {
    freeOwned();
    const bool madePalette = colours_ != nullptr;
    endDrawing(colours_, [this] { Base::TearDown(); }, madePalette);
  }

  // For a subclass whose own objects are the sources of what it owns: those go first.
  void freeOwned() {
    for (rt::Object* o : owned_) o->free();
    owned_.clear();
  }

  std::vector<rt::Object*> owned_;
  ColorMap* colours_ = nullptr;
};

}  // namespace plottest
