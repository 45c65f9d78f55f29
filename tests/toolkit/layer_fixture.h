// A headless main window with the display medium over it and a base layer covering its client
// area, for the layer tests. Opaque probe layers paint one colour index and count what they drew;
// the base layer records the notifications the tree receives.
#pragma once
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "toolkit/gp_window_fixture.h"
#include "support/rt_errors.h"
#include "toolkit/layers/border_layer.h"
#include "toolkit/display/display.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/layers/layer.h"
#include "toolkit/platform/gp_capture.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/platform/gp_palette.h"
#include "toolkit/geometry/rect_list.h"

namespace layertest {

// Colour indexes, given distinct colours by the fixture.
constexpr int kBorder = 0, kRed = 2, kGreen = 3, kBlue = 4, kBaseColor = 5;

// Counts the layer's paints and the pixels each covered.
class Probe : public BorderLayer {
 public:
  int paints = 0;
  long painted = 0;
  Layer* paintBackground() override {
    ++paints;
    for (RectList* r = clipList(); r; r = r->next()) painted += long(r->width()) * r->height();
    return BorderLayer::paintBackground();
  }
};

// The base layer: records (layer, code) of every notification.
class Root : public BorderLayer {
 public:
  std::vector<std::pair<Layer*, int>> notes;
  Layer* processNotifyHas(Layer* l, int32_t code) override {
    notes.emplace_back(l, code);
    return this;
  }
  std::vector<int> codes() const {
    std::vector<int> c;
    for (auto& n : notes) c.push_back(n.second);
    return c;
  }
};

class LayerFixture : public gptest::GpWindowFixture {
 protected:
  void SetUp() override {
    gptest::GpWindowFixture::SetUp();
    EventQ::initialize();
    EventQ::enableMouseButtons(7);
    gp_setPaletteEntry(kRed, 255, 0, 0);
    gp_setPaletteEntry(kGreen, 0, 200, 0);
    gp_setPaletteEntry(kBlue, 0, 0, 255);
    gp_setPaletteEntry(kBaseColor, 128, 128, 128);
    display = Display::overWindow(main);
    currentMedium = display;
    root = rt::make<Root>();
    root->borderWidth(0);
    root->originExtent(0, pt_make(400, 300));
    root->insideColorIndex(kBaseColor);
    baseLayer = root;
    root->show();
    Layer::setMoveByRedrawing();
  }
  void TearDown() override {
    for (Layer* l : made) l->free();
    root->free();
    baseLayer = nullptr;
    currentMedium = nullptr;
    display->free();
    gp_releaseWindowDC(gp_mainHwnd(), nullptr);
    Layer::setMoveByRedrawing();
    gptest::GpWindowFixture::TearDown();
  }
  // An opaque probe in front of a back layer, shown.
  Probe* probe(Layer* back, int x, int y, int w, int h, int color, bool visible = true) {
    Probe* p = rt::make<Probe>();
    made.push_back(p);
    p->borderWidth(0);
    p->originExtent(pt_make(x, y), pt_make(w, h));
    p->insideColorIndex(color);
    back->addFrontLayer(p);
    if (visible) p->show();
    return p;
  }
  // A plain (transparent) layer.
  Layer* plain(Layer* back, int x, int y, int w, int h) {
    Layer* l = rt::make<Layer>();
    made.push_back(l);
    l->originExtent(pt_make(x, y), pt_make(w, h));
    if (back) back->addFrontLayer(l);
    return l;
  }
  int at(int x, int y) { return gp_windowGetPixel(gp_mainHwnd(), x, y); }
  // Paints the whole window with one index, as a marker of what is not redrawn.
  void smear(int color) { gp_fillWindowRect(gp_mainHwnd(), 0, 0, 400, 300, 3, color); }

  Display* display = nullptr;
  Root* root = nullptr;
  std::vector<Layer*> made;
};

// The rectangles of a region as (left, top, right, bottom), sorted.
std::vector<std::vector<int>> rects(RectList* l);
// The number of pixels a region covers (its rectangles may not overlap).
long area(RectList* l);

}  // namespace layertest
