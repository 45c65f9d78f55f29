// The two self-contained scroll bars on a cooperating client: scale and bar length against the
// formula, the clamps of a scroll, the +-8-pixel drag rounded to unit sizes, the 500 -> 550 drag,
// reversed direction, and the arrow repeats counted on a fake clock.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/class_def.h"
#include "toolkit/controls/coop_layer.h"
#include "toolkit/controls/fixture.h"
#include "toolkit/controls/scroll_bar2.h"
#include "toolkit/controls/scroll_bar3.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/geometry/quad.h"
#include "toolkit/fake_clock.h"

namespace scroll_bar_test {
namespace {

// The owner of the cooperating client: records each scroll and, when it keeps the start, moves
// it by the delta within the data.
class Owner : public rt::Object {
  TS_OBJECT(Owner)
 public:
  Owner* scrolled(PT delta) {
    deltas.push_back(delta);
    if (keepsStart && layer) {
      int x = pt_x(layer->contentsStart()) + pt_x(delta), y = pt_y(layer->contentsStart()) + pt_y(delta);
      layer->contentsStart(pt_make(x, y));
    }
    return this;
  }
  std::vector<PT> deltas;
  bool keepsStart = false;
  CoopLayer* layer = nullptr;
};
TS_CLASS(Owner, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("scrolled:", scrolled));

class ScrollBarTest : public layertest::LayerFixture {
 protected:
  void SetUp() override {
    LayerFixture::SetUp();
    useFakeClock();
    owner = rt::make<Owner>();
  }
  void TearDown() override {
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) (*it)->free();
    owner->free();
    LayerFixture::TearDown();
  }
  // A cooperating client of inside extent e whose contents run over area (origin, extent).
  CoopLayer* client(PT e, PT areaOrigin, PT areaExtent) {
    CoopLayer* c = CoopLayer::newFrom(CoopLayer::staticClass(), owner);
    owned.push_back(c);
    c->borderWidth(0);
    c->scrollContentsSelector(rt::sel<"scrolled:">);
    c->extent(e);
    Quad* q = rt::make<Quad>();
    q->originExtent(areaOrigin, areaExtent);
    c->maxContentsArea(q);
    c->attachTo(root);
    c->origin(pt_make(20, 20));
    owner->layer = c;
    return c;
  }
  template <class B>
  B* place(B* b, PT at, PT e) {
    owned.push_back(b);
    b->attachTo(root);
    b->origin(at);
    b->extent(e);
    b->show();
    return b;
  }
  Owner* owner = nullptr;
  std::vector<rt::Object*> owned;
};

TEST_F(ScrollBarTest, PageMarkerBarMapsAndClampsTheVisibleWindow) {
  CoopLayer* c = client(pt_make(100, 100), pt_make(0, 0), pt_make(100, 400));
  c->increaseUnitSize(pt_make(10, 10));
  c->decreaseUnitSize(pt_make(10, 10));
  c->contentsStart(pt_make(0, 100));
  ScrollBar2* s = ScrollBar2::verticalInterfaceFor(ScrollBar2::staticClass(), c);
  s->noPageMarkers();
  // Inside height 231: arrows of 16 at both ends, one covering the border, leave 200.
  place(s, pt_make(200, 20), pt_make(50, 231));
  EXPECT_EQ(s->extent(), pt_make(16, 231));
  ASSERT_EQ(s->elevatorLength(), 200);
  EXPECT_FLOAT_EQ(s->scaleFactor(), 200.0f / 400);
  EXPECT_EQ(s->barPixelLength(), 50);
  EXPECT_EQ(s->bar()->outsideTop() - s->top(), s->elevatorStart() + 100 * 0.5);

  // Clamps: from the top, 30 down; then a large step back stops at the data's start.
  s->scrollBar(pt_make(0, 100));
  ASSERT_EQ(s->visibleStart(), 0);
  EXPECT_EQ(s->scrollBar(pt_make(0, -30)), pt_make(0, -30));
  EXPECT_EQ(s->visibleStart(), 30);
  EXPECT_EQ(s->visibleEnd(), 129);
  EXPECT_EQ(s->scrollBar(pt_make(0, 500)), pt_make(0, 30));
  EXPECT_EQ(s->visibleStart(), 0);

  // Pointer movements to whole units (unit 10, s = 0.5): half a unit and more rounds up towards
  // the near end only.
  s->scrollBar(pt_make(0, -100));
  struct Case {
    int pixels, moved;
  } cases[] = {{8, -10}, {-8, 20}, {2, 0}, {-2, 0}, {4, 0}, {-4, 10}, {12, -10}};
  for (const Case& k : cases) EXPECT_EQ(s->moveBar(pt_make(0, k.pixels)), pt_make(0, k.moved)) << k.pixels;

  // At the data's end the bar rests flush with the elevator's far end.
  s->scrollBar(pt_make(0, -1000));
  EXPECT_EQ(s->visibleEnd(), 399);
  EXPECT_EQ(s->bar()->outsideTop() - s->top(), s->elevatorStart() + 200 - 50 + 1);

  // Dragging the bar 8 pixels down, sampled every 0.12 s: one scroll of a unit.
  s->scrollBar(pt_make(0, 300));
  owner->deltas.clear();
  const PT on = s->bar()->center();
  pressAt(on);
  screen.mouseMove(pt_x(on), pt_y(on) + 8);
  screen.button(present::kButtonLeft, false);
  EXPECT_EQ(s->leftButtonDown(), 1);
  EXPECT_EQ(owner->deltas, (std::vector<PT>{pt_make(0, -10)}));

  // A left press on an arrow: two steps at once, then one per 0.12 s (0.5 s held: four more).
  owner->deltas.clear();
  s->scrollBar(pt_make(0, 1000));
  pressAt(s->increaseArrowButton()->center());
  holdFor(0.5);
  EXPECT_EQ(s->increaseArrowButton()->leftButtonDown(), 1);
  EXPECT_EQ(owner->deltas.size(), 6u);
  EXPECT_EQ(owner->deltas.front(), pt_make(0, -10));
  EXPECT_EQ(s->visibleStart(), 60);
  EventQ::flush();
  // The right button makes one step.
  owner->deltas.clear();
  pressAt(s->increaseArrowButton()->center(), present::kButtonRight);
  holdFor(0.5, present::kButtonRight);
  s->increaseArrowButton()->rightButtonDown();
  EXPECT_EQ(owner->deltas.size(), 1u);
  EventQ::flush();
}

// The page-marker bar's edges: its sizes, where the bar rests next to and at the data's end, the
// unit a drag is rounded to in each direction, and the keys each orientation takes.
TEST_F(ScrollBarTest, PageMarkerBarEdges) {
  // 20 pixels thick outside; the length follows the client's outside length, the thickness is 16.
  CoopLayer* wide = client(pt_make(400, 300), pt_make(0, 0), pt_make(400, 300));
  ScrollBar2* tall = ScrollBar2::verticalInterfaceFor(ScrollBar2::staticClass(), wide);
  ScrollBar2* flat = ScrollBar2::horizontalInterfaceFor(ScrollBar2::staticClass(), wide);
  owned.push_back(tall);
  owned.push_back(flat);
  EXPECT_EQ(tall->defaultDimension(), 20);
  EXPECT_EQ(tall->defaultExtent(), pt_make(16, 296));
  EXPECT_EQ(flat->defaultExtent(), pt_make(396, 16));
  tall->extent(pt_make(100, 300));
  flat->extent(pt_make(100, 300));
  EXPECT_EQ(tall->extent(), pt_make(16, 300));
  EXPECT_EQ(flat->extent(), pt_make(100, 16));

  // Data 0..399 in a client 100 high, elevator 200: s = 0.5, bar 50. The bar's offset is the
  // start x 0.5 rounded half up; one short of the end it still follows (150 + 50 reaches the
  // elevator's end without passing it), at the end it rests one pixel further.
  CoopLayer* c = client(pt_make(100, 100), pt_make(0, 0), pt_make(100, 400));
  c->increaseUnitSize(pt_make(10, 10));
  c->decreaseUnitSize(pt_make(20, 20));
  ScrollBar2* s = ScrollBar2::verticalInterfaceFor(ScrollBar2::staticClass(), c);
  s->noPageMarkers();
  place(s, pt_make(200, 20), pt_make(16, 231));
  ASSERT_EQ(s->elevatorLength(), 200);
  ASSERT_EQ(s->barPixelLength(), 50);
  const int E = s->elevatorStart();
  struct Rest {
    int start, offset;
  } rests[] = {{1, 1}, {3, 2}, {298, 149}, {299, 150}, {300, 151}};
  for (const Rest& r : rests) {
    s->scrollBar(pt_make(0, 1000));
    s->scrollBar(pt_make(0, -r.start));
    ASSERT_EQ(s->visibleStart(), r.start);
    EXPECT_EQ(s->bar()->outsideTop() - s->top(), E + r.offset) << r.start;
  }

  // Towards the far end a drag counts in increase units (-16 is -1.6 units of 10: one), towards
  // the near end in decrease units (16 is 0.8 units of 20: one); the arrows step by the same.
  s->scrollBar(pt_make(0, 1000));
  s->scrollBar(pt_make(0, -100));
  EXPECT_EQ(s->moveBar(pt_make(0, 8)), pt_make(0, -10));
  EXPECT_EQ(s->moveBar(pt_make(0, -8)), pt_make(0, 20));
  owner->deltas.clear();
  s->increaseArrow();
  s->decreaseArrow();
  EXPECT_EQ(owner->deltas, (std::vector<PT>{pt_make(0, -10), pt_make(0, 20)}));

  // A vertical bar takes Up and Down, a horizontal one Left and Right; the others pass on.
  CoopLayer* across = client(pt_make(100, 100), pt_make(0, 0), pt_make(400, 100));
  across->increaseUnitSize(pt_make(10, 10));
  across->decreaseUnitSize(pt_make(20, 20));
  ScrollBar2* h = ScrollBar2::horizontalInterfaceFor(ScrollBar2::staticClass(), across);
  h->noPageMarkers();
  place(h, pt_make(20, 200), pt_make(231, 16));
  h->scrollBar(pt_make(-100, 0));
  struct Key {
    ScrollBar2* bar;
    int vk, handled;
    PT first;
  } presses[] = {{s, win::VK_UP, 1, pt_make(0, 20)},   {s, win::VK_DOWN, 1, pt_make(0, -10)},
                 {s, win::VK_LEFT, 0, 0},              {s, win::VK_RIGHT, 0, 0},
                 {h, win::VK_LEFT, 1, pt_make(20, 0)}, {h, win::VK_RIGHT, 1, pt_make(-10, 0)},
                 {h, win::VK_UP, 0, 0},                {h, win::VK_DOWN, 0, 0}};
  for (const Key& k : presses) {
    SCOPED_TRACE(k.vk);
    k.bar->scrollBar(pt_make(1000, 1000));
    k.bar->scrollBar(pt_make(-100, -100));
    owner->deltas.clear();
    screen.key(k.vk, true);
    while (EventQ::readEvent() != kEvKeyboard) {
    }
    // A key the bar should not take is let go at once, so that a bar taking it stops at once.
    if (k.handled) fakeclock::releaseAfter(0.3, present::kButtonLeft, k.vk);
    else screen.key(k.vk, false);
    EXPECT_EQ(k.bar->keyboardEvent(), k.handled);
    if (k.handled) {
      ASSERT_FALSE(owner->deltas.empty());
      EXPECT_EQ(owner->deltas.front(), k.first);
    } else {
      EXPECT_TRUE(owner->deltas.empty());
    }
    EventQ::flush();
  }
}

TEST_F(ScrollBarTest, PageMarkerBarWithEverythingVisibleScrollsNothing) {
  CoopLayer* c = client(pt_make(100, 100), pt_make(0, 0), pt_make(100, 100));
  ScrollBar2* s = ScrollBar2::verticalInterfaceFor(ScrollBar2::staticClass(), c);
  s->noPageMarkers();
  place(s, pt_make(200, 20), pt_make(16, 231));
  EXPECT_EQ(s->barPixelLength(), 200);
  EXPECT_EQ(s->scaleFactor(), 1.0f);
  owner->deltas.clear();
  s->increaseArrow();
  EXPECT_EQ(owner->deltas, (std::vector<PT>{0}));
  // A client that answers no step along the axis: a drag scrolls nothing.
  CoopLayer* d = client(pt_make(100, 100), pt_make(0, 0), pt_make(100, 400));
  d->increaseUnitSize(0);
  ScrollBar2* t = ScrollBar2::verticalInterfaceFor(ScrollBar2::staticClass(), d);
  place(t, pt_make(240, 20), pt_make(16, 231));
  EXPECT_EQ(t->moveBar(pt_make(0, 8)), 0);
}

// A click in the elevator brings the bar's nearest inside edge to the pointer, in whole units
// (unit 10, s = 0.5), once; the scroll bar follows the client's size.
TEST_F(ScrollBarTest, PageMarkerBarElevatorClickAndClientSize) {
  CoopLayer* c = client(pt_make(100, 100), pt_make(0, 0), pt_make(100, 400));
  c->increaseUnitSize(pt_make(10, 10));
  c->decreaseUnitSize(pt_make(10, 10));
  ScrollBar2* s = ScrollBar2::verticalInterfaceFor(ScrollBar2::staticClass(), c);
  s->noPageMarkers();
  place(s, pt_make(200, 20), pt_make(16, 231));
  ASSERT_EQ(s->visibleStart(), 0);
  owner->deltas.clear();
  // 20 pixels below the bar: -trunc(20 / 0.5) = -40, trunc(-4 + 0.5) units of 10 = -30.
  const int x = s->bar()->centerX();
  pressAt(pt_make(x, pt_y(s->bar()->corner()) + 20));
  screen.button(present::kButtonLeft, false);
  EXPECT_EQ(s->leftButtonDown(), 1);
  EXPECT_EQ(owner->deltas, (std::vector<PT>{pt_make(0, -30)}));
  EXPECT_EQ(s->visibleStart(), 30);
  // 10 pixels above it: 20 data units back, exactly two units.
  owner->deltas.clear();
  pressAt(pt_make(x, s->bar()->top() - 10));
  screen.button(present::kButtonLeft, false);
  EXPECT_EQ(s->leftButtonDown(), 1);
  EXPECT_EQ(owner->deltas, (std::vector<PT>{pt_make(0, 20)}));
  EXPECT_EQ(s->visibleStart(), 10);
  EventQ::flush();

  // The client grows and says so: the bar takes its new default extent (outside length = the
  // client's).
  c->extent(pt_make(100, 150));
  c->changed(rt::sel<"extent:">);
  EXPECT_EQ(s->extent(), pt_make(16, c->outsideHeight() - 4));
}

// With its page markers the elevator runs between them: the decrease marker
// overlaps the last row of its arrow, the increase marker sits 16 pixels before
// its arrow; a page step moves by the client's page.
TEST_F(ScrollBarTest, PageMarkersBoundTheElevatorAndStepByPages) {
  CoopLayer* c = client(pt_make(100, 100), pt_make(0, 0), pt_make(100, 400));
  ScrollBar2* s = ScrollBar2::verticalInterfaceFor(ScrollBar2::staticClass(), c);
  place(s, pt_make(200, 20), pt_make(16, 231));
  Fixture* down = s->decreasePageMarker();
  Fixture* up = s->increasePageMarker();
  ASSERT_TRUE(down && up);
  EXPECT_EQ(down->outsideTop(), s->decreaseArrowButton()->outsideBottom());
  EXPECT_EQ(up->outsideTop(), s->increaseArrowButton()->outsideTop() - 16);
  const int n = down->adjacentBottom(), f = up->adjacentTop();
  EXPECT_EQ(s->elevatorStart(), n - s->top());
  EXPECT_EQ(s->elevatorLength(), f - n);
  EXPECT_LT(s->elevatorLength(), 200);  // shorter than between the arrows alone
  owner->deltas.clear();
  s->increasePage();
  s->increasePage();
  s->decreasePage();
  EXPECT_EQ(owner->deltas, (std::vector<PT>{pt_make(0, -100), pt_make(0, -100), pt_make(0, 100)}));
  EXPECT_EQ(s->visibleStart(), 100);
  // Without them the elevator reaches the arrows again.
  s->noPageMarkers();
  EXPECT_EQ(s->decreasePageMarker(), nullptr);
  EXPECT_EQ(s->elevatorLength(), 200);
}

// Reversed, the data's end comes first: the window starts at the data's end
// with the bar against the far end of the elevator, and a scroll towards larger
// coordinates moves the bar back.
TEST_F(ScrollBarTest, ReversedBarStartsAtTheDataEnd) {
  CoopLayer* c = client(pt_make(100, 100), pt_make(0, 0), pt_make(100, 400));
  ScrollBar2* s = ScrollBar2::verticalInterfaceFor(ScrollBar2::staticClass(), c);
  s->noPageMarkers();
  s->reverse(1);
  place(s, pt_make(200, 20), pt_make(16, 231));
  ASSERT_EQ(s->elevatorLength(), 200);
  EXPECT_EQ(s->elevatorStart(), 216);  // the increase arrow's adjacent top
  ASSERT_EQ(s->barPixelLength(), 50);
  EXPECT_EQ(s->visibleStart(), 399);
  EXPECT_EQ(s->visibleEnd(), 300);
  EXPECT_EQ(s->bar()->outsideTop() - s->top(), 216 - 50);
  // Further towards the end: clamped to nothing.
  EXPECT_EQ(s->scrollBar(pt_make(0, -10)), pt_make(0, 0));
  // Thirty towards the start: the window and the bar (trunc(-30 x 0.5 + 0.5) =
  // -14) follow.
  EXPECT_EQ(s->scrollBar(pt_make(0, 30)), pt_make(0, 30));
  EXPECT_EQ(s->visibleStart(), 369);
  EXPECT_EQ(s->visibleEnd(), 270);
  EXPECT_EQ(s->bar()->outsideTop() - s->top(), 216 - 14 - 50);
  // A large step stops with the window's far end on the data's start.
  EXPECT_EQ(s->scrollBar(pt_make(0, 1000)), pt_make(0, 270));
  EXPECT_EQ(s->visibleEnd(), 0);
}

TEST_F(ScrollBarTest, ArrowAndPageBarFollowsTheClientsStart) {
  owner->keepsStart = true;
  CoopLayer* c = client(pt_make(250, 50), pt_make(0, 0), pt_make(1000, 50));
  c->increaseUnitSize(pt_make(10, 10));
  c->contentsStart(pt_make(500, 0));
  ScrollBar3* s = ScrollBar3::horizontalInterfaceFor(ScrollBar3::staticClass(), c);
  s->noPageButtons();
  // Inside width 233: both arrows inside leave 200.
  place(s, pt_make(20, 200), pt_make(233, 16));
  s->format();
  ASSERT_EQ(s->elevatorLength(), 200);
  EXPECT_DOUBLE_EQ(s->scaleFactor(), 0.2);
  EXPECT_EQ(s->barPixelLength(), 50);
  EXPECT_EQ(s->getBarPosInElevator(), 100);
  EXPECT_EQ(s->bar()->outsideLeft(), s->left() + s->elevatorStart() + 100);

  // Dragged 10 pixels on: the bar to 110 and the start from 500 to truncate(110 / 0.2 + 0.5).
  const PT on = s->bar()->center();
  pressAt(on);
  screen.mouseMove(pt_x(on) + 10, pt_y(on));
  screen.button(present::kButtonLeft, false);
  EXPECT_EQ(s->leftButtonDown(), 1);
  EXPECT_EQ(owner->deltas, (std::vector<PT>{pt_make(50, 0)}));
  EXPECT_EQ(c->contentsStart(), pt_make(550, 0));
  EXPECT_EQ(s->getBarPosInElevator(), 110);

  // A drag beyond the end stops the bar at elevatorLength + 1 - bar length.
  pressAt(s->bar()->center());
  screen.mouseMove(pt_x(on) + 400, pt_y(on));
  s->moveBarBy(1000);
  EXPECT_EQ(s->getBarPosInElevator(), 200 + 1 - 50);
  screen.button(present::kButtonLeft, false);
  EventQ::flush();

  // Arrow held 0.5 s: one step at once, then one per 0.12 s.
  c->contentsStart(pt_make(100, 0));
  owner->deltas.clear();
  pressAt(s->moreArrowButton()->center());
  holdFor(0.5);
  s->moreArrowButton()->leftButtonDown();
  EXPECT_EQ(owner->deltas.size(), 5u);
  EXPECT_EQ(c->contentsStart(), pt_make(150, 0));
  EventQ::flush();

  // The Left key: two steps at once (released after 0.3 s: four in all).
  owner->deltas.clear();
  screen.key(win::VK_LEFT, true);
  while (EventQ::readEvent() != kEvKeyboard) {
  }
  fakeclock::releaseAfter(0.3, present::kButtonLeft, win::VK_LEFT);
  EXPECT_EQ(s->keyboardEvent(), 1);
  EXPECT_EQ(owner->deltas.size(), 4u);
  EXPECT_EQ(owner->deltas.front(), pt_make(-5, 0));
  EventQ::flush();

  // Reversed: the position counts back from the elevator's last free pixel.
  c->contentsStart(pt_make(500, 0));
  s->directionReversed(1);
  s->format();
  EXPECT_EQ(s->elevatorStart(), 233 - 17);
  EXPECT_EQ(s->bar()->outsideRight(), s->left() + s->elevatorStart() - 100);
  owner->deltas.clear();
  s->moreArrow();
  EXPECT_EQ(owner->deltas, (std::vector<PT>{pt_make(-10, 0)}));
}

TEST_F(ScrollBarTest, CooperatingLayerHandsScrollsToOwnerAndCompanions) {
  CoopLayer* c = client(pt_make(100, 100), pt_make(0, 0), pt_make(100, 400));
  Owner* across = rt::make<Owner>();
  Owner* down = rt::make<Owner>();
  CoopLayer* h = CoopLayer::newFrom(CoopLayer::staticClass(), across);
  CoopLayer* v = CoopLayer::newFrom(CoopLayer::staticClass(), down);
  owned.push_back(h);
  owned.push_back(v);
  owned.push_back(across);
  owned.push_back(down);
  h->scrollContentsSelector(rt::sel<"scrolled:">);
  v->scrollContentsSelector(rt::sel<"scrolled:">);
  c->horizontalScrollClient(h);
  c->verticalScrollClient(v);
  for (PT d : {pt_make(0, 7), pt_make(7, 0), pt_make(7, 7), pt_make(0, 0)}) c->scrollContents(d);
  EXPECT_EQ(owner->deltas, (std::vector<PT>{pt_make(0, 7), pt_make(7, 0), pt_make(7, 7), pt_make(0, 0)}));
  EXPECT_EQ(down->deltas, (std::vector<PT>{pt_make(0, 7), pt_make(0, 0)})) << "no movement: the vertical one";
  // A new cooperating layer steps 5 pixels either way and starts at (0, 0).
  EXPECT_EQ(h->increaseUnitSize(), pt_make(5, 5));
  EXPECT_EQ(h->decreaseUnitSize(), pt_make(5, 5));
  EXPECT_EQ(h->contentsStart(), pt_make(0, 0));
  EXPECT_EQ(across->deltas, (std::vector<PT>{pt_make(7, 0)}));

  // The same bounds again: no notification; new bounds: the bars follow.
  ScrollBar2* s = ScrollBar2::verticalInterfaceFor(ScrollBar2::staticClass(), c);
  s->noPageMarkers();
  place(s, pt_make(200, 20), pt_make(16, 231));
  ASSERT_EQ(s->barPixelLength(), 50);
  Quad* same = rt::make<Quad>();
  same->originExtent(pt_make(0, 0), pt_make(100, 400));
  c->maxContentsArea(same);
  EXPECT_EQ(s->barPixelLength(), 50);
  Quad* taller = rt::make<Quad>();
  taller->originExtent(pt_make(0, 0), pt_make(100, 800));
  c->maxContentsArea(taller);
  EXPECT_EQ(s->barPixelLength(), 25);
}

// A click on a page button scrolls by the client's page (its extent): the more button on, the
// less button back.
TEST_F(ScrollBarTest, ArrowAndPageBarVerticalWorksDownTheYAxis) {
  // Contents 0 .. 999 high, 250 visible, start 500, elevator 200: the bar 50 long at 100, laid
  // along y in the arrows' column.
  owner->keepsStart = true;
  CoopLayer* c = client(pt_make(50, 250), pt_make(0, 0), pt_make(50, 1000));
  c->increaseUnitSize(pt_make(10, 10));
  c->contentsStart(pt_make(0, 500));
  ScrollBar3* s = ScrollBar3::verticalInterfaceFor(ScrollBar3::staticClass(), c);
  s->noPageButtons();
  place(s, pt_make(400, 20), pt_make(16, 233));
  s->format();
  ASSERT_EQ(s->elevatorLength(), 200);
  EXPECT_DOUBLE_EQ(s->scaleFactor(), 0.2);
  EXPECT_EQ(s->barPixelLength(), 50);
  EXPECT_EQ(s->getBarPosInElevator(), 100);
  EXPECT_EQ(s->bar()->outsideTop(), s->top() + s->elevatorStart() + 100);
  EXPECT_EQ(s->bar()->outsideHeight(), 50);
  EXPECT_EQ(s->bar()->outsideWidth(), 16);
  EXPECT_EQ(s->bar()->left(), s->lessArrowButton()->left());
  EXPECT_EQ(s->moreArrowButton()->outsideBottom(), s->bottom());
  // A step down scrolls along y only.
  s->moreArrow();
  EXPECT_EQ(owner->deltas, (std::vector<PT>{pt_make(0, 10)}));
  EXPECT_EQ(s->getBarPosInElevator(), 102);
  // The client moved its start by itself and says so: the bar follows.
  c->contentsStart(pt_make(0, 300));
  c->changed(rt::sel<"contentsStart">);
  EXPECT_EQ(s->getBarPosInElevator(), 60);
  // The Down key on a vertical bar steps on, Left is not its key.
  owner->deltas.clear();
  screen.key(win::VK_LEFT, true);
  while (EventQ::readEvent() != kEvKeyboard) {
  }
  screen.key(win::VK_LEFT, false);
  EXPECT_EQ(s->keyboardEvent(), 0);
  EXPECT_TRUE(owner->deltas.empty());
  EventQ::flush();
}

TEST_F(ScrollBarTest, ArrowAndPageBarScaleLengthAndPositionAtTheirEdges) {
  // Elevator 200 pixels. The scale is elevator / data length while less than the data shows,
  // exactly 1 once all of it does; the bar length and the position are rounded, not truncated.
  const struct {
    int visible, data, start;
    double scale;
    int length, position;
  } cases[] = {
      {100, 300, 1, 200.0 / 300, 67, 1},    // 66.7 -> 67, 0.67 -> 1
      {100, 300, 5, 200.0 / 300, 67, 3},    // 3.33 -> 3
      {999, 1000, 500, 0.2, 200, 100},      // one short of all: still scaled
      {1000, 1000, 0, 1.0, 200, 0},         // all of it: scale 1, the whole elevator
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.visible << " of " << k.data << " from " << k.start);
    CoopLayer* c = client(pt_make(k.visible, 50), pt_make(0, 0), pt_make(k.data, 50));
    c->contentsStart(pt_make(k.start, 0));
    ScrollBar3* s = ScrollBar3::horizontalInterfaceFor(ScrollBar3::staticClass(), c);
    s->noPageButtons();
    place(s, pt_make(20, 200), pt_make(233, 16));
    s->format();
    ASSERT_EQ(s->elevatorLength(), 200);
    EXPECT_DOUBLE_EQ(s->scaleFactor(), k.scale);
    EXPECT_EQ(s->barPixelLength(), k.length);
    EXPECT_EQ(s->getBarPosInElevator(), k.position);
    // Moved back past the start, the bar stops at 0.
    s->moveBarBy(-1000);
    EXPECT_EQ(s->getBarPosInElevator(), 0);
    s->erase();
  }
  // Not yet sized (1 x 1 or less): format lays nothing out.
  CoopLayer* c = client(pt_make(250, 50), pt_make(0, 0), pt_make(1000, 50));
  for (PT e : {pt_make(1, 1), pt_make(0, 0)}) {
    ScrollBar3* s = ScrollBar3::horizontalInterfaceFor(ScrollBar3::staticClass(), c);
    s->noPageButtons();
    owned.push_back(s);
    s->attachTo(root);
    s->extent(e);
    s->format();
    EXPECT_EQ(s->elevatorLength(), 0);
    EXPECT_EQ(s->barPixelLength(), 0);
  }
}

TEST_F(ScrollBarTest, ArrowAndPageBarPageButtonsStepByTheClientsExtent) {
  owner->keepsStart = true;
  CoopLayer* c = client(pt_make(250, 50), pt_make(0, 0), pt_make(1000, 50));
  c->contentsStart(pt_make(500, 0));
  ScrollBar3* s = ScrollBar3::horizontalInterfaceFor(ScrollBar3::staticClass(), c);
  place(s, pt_make(20, 200), pt_make(265, 16));
  s->format();
  ASSERT_NE(s->lessPageButton(), nullptr);
  auto click = [&](Fixture* button) {
    pressAt(button->center());
    screen.button(present::kButtonLeft, false);
    EXPECT_EQ(button->leftButtonDown(), 1);
    EventQ::flush();
  };
  click(s->lessPageButton());
  EXPECT_EQ(owner->deltas, (std::vector<PT>{pt_make(-250, 0)}));
  EXPECT_EQ(c->contentsStart(), pt_make(250, 0));
  owner->deltas.clear();
  click(s->morePageButton());
  click(s->morePageButton());
  EXPECT_EQ(owner->deltas, (std::vector<PT>{pt_make(250, 0), pt_make(250, 0)}));
  EXPECT_EQ(c->contentsStart(), pt_make(750, 0));
}

}  // namespace
}  // namespace scroll_bar_test
