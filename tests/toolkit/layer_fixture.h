// A headless main window with the display medium over it and a base layer covering its client
// area, for the layer tests. Opaque probe layers paint one colour index and count what they drew;
// the base layer records the notifications the tree receives.
#pragma once
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/fake_clock.h"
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

// The base layer: records (layer, code) of every notification from its first listen() on. Only
// then is it one of the layers the notifications are for, as the program's desktop never is: the
// announcements of the other tests skip their walk through the tree, as in the program.
class Root : public BorderLayer {
 public:
  std::vector<std::pair<Layer*, int>> notes;
  void listen() {
    notes.clear();
    if (!notified_) notified_.emplace(this);
  }
  Layer* processNotifyHas(Layer* l, int32_t code) override {
    notes.emplace_back(l, code);
    return this;
  }
  std::vector<int> codes() const {
    std::vector<int> c;
    for (auto& n : notes) c.push_back(n.second);
    return c;
  }

 private:
  std::optional<NotifiedLayer> notified_;
};

// The first shown front layer of the class on the root (the desktop's base layer unless given):
// the box or dialog a modal wait has put up.
template <class C>
C* shown_front(Layer* root = baseLayer) {
  for (uint32_t i = 0; root && i < root->frontLayerCount(); ++i)
    if (auto* l = root->frontLayerAtIndex(i); l->is<C>() && l->visible()) return static_cast<C*>(l);
  return nullptr;
}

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
    if (fakeClock_) fakeclock::uninstall();
    fakeClock_ = false;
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

  // ---- Scripted input: the one harness of the item, control and plot tests. Positions are the
  // main window's, which lies at the screen's origin. What is injected waits in the queue until
  // the code under test reads it, so a press handler that follows the pointer while a button is
  // held finds the moves and the release that were scripted before it ran.

  // Timers and repeats read the fake clock (every look a millisecond later) from now on.
  void useFakeClock() {
    fakeclock::install(&screen);
    fakeClock_ = true;
  }
  // Timers read the hurried wall clock from now on: a fixed busy wait (a button's press delay, a
  // progress box's second) that the test does not judge passes in a few dozen looks.
  void hurryClock() {
    fakeclock::hurry();
    fakeClock_ = true;
  }
  // Presses the button at p and reads the queue up to that press, which is then the current event,
  // as when the main loop hands it to the layer under the pointer.
  void pressAt(PT p, int which = present::kButtonLeft) {
    screen.mouseMove(pt_x(p), pt_y(p));
    screen.button(which, true);
    const uint32_t type = which == present::kButtonLeft    ? kEvLeftButtonDown
                          : which == present::kButtonRight ? kEvRightButtonDown
                                                           : kEvMiddleButtonDown;
    while (EventQ::readEvent() != type) {
    }
  }
  // The pointer to p, the given milliseconds of the screen's clock later.
  void moveTo(PT p, uint32_t after = 10) {
    screen.advance(after);
    screen.mouseMove(pt_x(p), pt_y(p));
  }
  void release(int which = present::kButtonLeft) { screen.button(which, false); }
  // A press at the first point, moves through the others and the release at the last.
  void pressAlong(const std::vector<PT>& path, int which = present::kButtonLeft) {
    pressAt(path.front(), which);
    for (size_t i = 1; i < path.size(); ++i) moveTo(path[i]);
    release(which);
  }
  // Lets go of the held button (or key) after the given seconds of the fake clock.
  void holdFor(double seconds, int which = present::kButtonLeft) { fakeclock::releaseAfter(seconds, which); }
  // Keys pressed and let go, one after the other; text is typed as its characters' key codes
  // (upper-case letters and digits, as the keyboard sends them).
  void keys(std::initializer_list<int> vks) {
    for (int vk : vks) screen.press(vk);
  }
  void type(const std::string& text) {
    for (char c : text) screen.press(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }

  Display* display = nullptr;
  Root* root = nullptr;
  std::vector<Layer*> made;

 private:
  bool fakeClock_ = false;
};

// The rectangles of a region as (left, top, right, bottom), sorted.
std::vector<std::vector<int>> rects(RectList* l);
// The number of pixels a region covers (its rectangles may not overlap).
long area(RectList* l);

}  // namespace layertest
