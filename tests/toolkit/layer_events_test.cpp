// Event routing to the frontmost visible layer under the pointer, controllers, drag and drop, and
// the user's moves and sizes, with input injected into the headless screen.
#include <type_traits>

#include "toolkit/layer_fixture.h"
#include "toolkit/display/cursor.h"

namespace layertest {
namespace layer_events_test {
namespace {

using Rects = std::vector<std::vector<int>>;

// Counts left-button releases and answers a chosen value.
class Catcher : public Probe {
 public:
  int hits = 0;
  int answer = 1;
  int leftButtonUp() override {
    ++hits;
    return answer;
  }
};

class Source : public Probe {
 public:
  int isDropSource() override { return 1; }
};

class Target : public Probe {
 public:
  int accepts = 1;
  int offersRemoved = 0;
  Layer* received = nullptr;
  PT receivedAt = 0;
  int isDropTarget() override { return 1; }
  std::vector<Cursor*> cursorsSeen;  // the cursor shown each time it was asked
  int willAcceptDropOfAt(Layer*, PT) override {
    cursorsSeen.push_back(Cursor::current());
    return accepts;
  }
  Layer* acceptDropOfAt(Layer* l, PT p) override {
    received = l;
    receivedAt = p;
    addFrontLayer(l);
    return this;
  }
  Layer* dropOfferRemoved(Layer*) override {
    ++offersRemoved;
    return this;
  }
};

// Records what its layer's events were.
class Counter : public rt::Object {
 public:
  int ups = 0;
  Layer* owner = nullptr;
  Layer* layer() { return owner; }
  int leftButtonUp() {
    ++ups;
    return 1;
  }
};

class LayerEvents : public LayerFixture {
 protected:
  template <class T>
  T* make(Layer* back, int x, int y, int w, int h) {
    T* l = rt::make<T>();
    made.push_back(l);
    if constexpr (std::is_base_of_v<BorderLayer, T>) l->borderWidth(0);
    l->originExtent(pt_make(x, y), pt_make(w, h));
    back->addFrontLayer(l);
    l->show();
    return l;
  }
  int release_at(int x, int y) {
    gp_currentEvent.position = pt_make(x, y);
    gp_currentEvent.type = kEvLeftButtonUp;
    gp_currentEvent.operation = 0;
    return root->processEvent();
  }
  // The left button pressed at (x, y) and read up to its press. The pointer's way there comes
  // first: one move, or an entry and moves, by where the case before left it.
  void press_at(int x, int y) {
    screen.mouseMove(x, y);
    screen.button(present::kButtonLeft, true);
    gp_currentEvent.type = kEvNone;
    for (int i = 0; i < 8 && gp_currentEvent.type != kEvLeftButtonDown; ++i) EventQ::readEvent();
    ASSERT_EQ(gp_currentEvent.type, kEvLeftButtonDown);
  }
  void drag(std::initializer_list<std::pair<int, int>> path) {
    for (auto [x, y] : path) {
      screen.advance(20);
      screen.mouseMove(x, y);
    }
  }
};

TEST_F(LayerEvents, TheFrontmostVisibleLayerUnderThePointerGetsTheEventFarEdgesExcluded) {
  Catcher* a = make<Catcher>(root, 10, 10, 50, 50);
  Catcher* b = make<Catcher>(root, 40, 40, 50, 50);
  struct Case {
    int x, y;
    int a_hits, b_hits;
  } const cases[] = {{45, 45, 0, 1}, {20, 20, 1, 0}, {10, 10, 1, 0}, {60, 20, 0, 0}, {20, 60, 0, 0}, {89, 89, 0, 1},
                     {90, 50, 0, 0}};
  for (const Case& c : cases) {
    a->hits = b->hits = 0;
    release_at(c.x, c.y);
    EXPECT_EQ(a->hits, c.a_hits) << c.x << "," << c.y;
    EXPECT_EQ(b->hits, c.b_hits) << c.x << "," << c.y;
  }
  b->answer = 0;
  a->hits = 0;
  release_at(45, 45);
  EXPECT_EQ(a->hits, 1) << "a front layer's NO passes the event to the layers behind it";
  b->answer = 2;
  a->hits = 0;
  release_at(45, 45);
  EXPECT_EQ(a->hits, 1) << "only an answer of exactly 1 keeps the event";
  Catcher* inner = make<Catcher>(b, 50, 50, 10, 10);
  inner->answer = 0;
  b->answer = 1;
  b->hits = 0;
  EXPECT_EQ(release_at(55, 55), 1);
  EXPECT_EQ(b->hits, 1) << "a front layer's NO leaves the event to its back layer";
}

TEST_F(LayerEvents, AnInvisibleLayerReceivesNothingAndPassesNothingOn) {
  Catcher* a = make<Catcher>(root, 10, 10, 50, 50);
  Catcher* b = make<Catcher>(a, 20, 20, 10, 10);
  a->setVisibleFlag(0);
  b->setVisibleFlag(1);
  EXPECT_EQ(release_at(25, 25), 0) << "the base layer ignores a release";
  EXPECT_EQ(a->hits + b->hits, 0);
}

TEST_F(LayerEvents, AControllerPerformsTheEventsOfItsLayer) {
  Probe* a = make<Probe>(root, 10, 10, 50, 50);
  EXPECT_EQ(a->controller(), a);
  a->controller(a);
  EXPECT_EQ(a->controller(), a) << "the layer as its own controller is never freed";
  gp_currentEvent.position = pt_make(20, 20);
  gp_currentEvent.type = kEvNone;
  gp_currentEvent.operation = 0;
  EXPECT_EQ(root->processEvent(), 1) << "unknown events are handled";
}

TEST_F(LayerEvents, DraggingOntoAnAcceptingTargetDropsTheLayerThere) {
  Source* s = make<Source>(root, 10, 10, 40, 40);
  Target* t = make<Target>(root, 200, 10, 100, 100);
  press_at(20, 20);
  drag({{30, 20}, {60, 20}, {250, 50}});
  screen.button(present::kButtonLeft, false);
  EXPECT_EQ(s->leftButtonDown(), 1);
  EXPECT_EQ(s->dropped(), 1);
  EXPECT_EQ(t->received, s);
  EXPECT_EQ(t->receivedAt, pt_make(250, 50));
  EXPECT_EQ(s->backLayer(), t);
  EXPECT_EQ(Cursor::current(), Cursor::builtin(Cursor::kArrow));
  EventQ::readEvent();
  EXPECT_EQ(gp_currentEvent.type, kEvLeftButtonUp) << "the release is put back for the caller";
}

// The drag shows whether it has a target, and puts the release back itself, for a caller that
// starts it by its own operation.
TEST_F(LayerEvents, ADragStartedByItsOwnOperationShowsItsTargetAndPutsTheReleaseBack) {
  Source* s = make<Source>(root, 10, 10, 40, 40);
  Target* t = make<Target>(root, 200, 10, 100, 100);
  press_at(20, 20);
  drag({{60, 20}, {250, 50}, {260, 60}});
  screen.button(present::kButtonLeft, false);
  EXPECT_EQ(s->dragFromUser(), 1);
  EXPECT_EQ(t->received, s);
  // Each pass shows the move cursor when the pass before found a target, else the no-target one.
  ASSERT_GE(t->cursorsSeen.size(), 2u);
  EXPECT_EQ(t->cursorsSeen.front(), Cursor::builtin(Cursor::kNoTarget));
  EXPECT_EQ(t->cursorsSeen.back(), Cursor::builtin(Cursor::kMove));
  ASSERT_EQ(EventQ::eventReady(), 1) << "the release is there again without a new event";
  EventQ::readEvent();
  EXPECT_EQ(gp_currentEvent.type, kEvLeftButtonUp);
}

// A target accepts only with an answer of exactly 1.
TEST_F(LayerEvents, ATargetAnsweringOtherThanOneTakesNoDrop) {
  Source* s = make<Source>(root, 10, 10, 40, 40);
  Target* t = make<Target>(root, 200, 10, 100, 100);
  t->accepts = 2;
  screen.mouseMove(20, 20);
  screen.button(present::kButtonLeft, true);
  EventQ::readEvent();
  EventQ::readEvent();
  drag({{60, 20}, {250, 50}});
  screen.button(present::kButtonLeft, false);
  EXPECT_EQ(s->leftButtonDown(), 0);
  EXPECT_EQ(s->dropped(), 0);
  EXPECT_EQ(t->received, nullptr);
  EXPECT_EQ(s->backLayer(), root);
}

TEST_F(LayerEvents, ADragWithoutATargetLeavesTheLayerWhereItWas) {
  Source* s = make<Source>(root, 10, 10, 40, 40);
  Target* t = make<Target>(root, 200, 10, 100, 100);
  t->accepts = 0;
  screen.mouseMove(20, 20);
  screen.button(present::kButtonLeft, true);
  EventQ::readEvent();
  EventQ::readEvent();
  drag({{60, 20}, {250, 50}, {20, 20}});
  screen.button(present::kButtonLeft, false);
  EXPECT_EQ(s->leftButtonDown(), 0);
  EXPECT_EQ(s->dropped(), 0);
  EXPECT_EQ(s->backLayer(), root);

  screen.button(present::kButtonLeft, true);
  EventQ::readEvent();
  drag({{25, 25}});
  screen.button(present::kButtonLeft, false);
  EXPECT_EQ(s->leftButtonDown(), 0) << "released inside: no drag";
}

TEST_F(LayerEvents, MovingFromOneTargetToAnotherWithdrawsTheFirstOfferOnce) {
  Source* s = make<Source>(root, 10, 10, 40, 40);
  Target* a = make<Target>(root, 100, 10, 50, 50);
  Target* b = make<Target>(root, 200, 10, 50, 50);
  screen.mouseMove(20, 20);
  screen.button(present::kButtonLeft, true);
  EventQ::readEvent();
  EventQ::readEvent();
  drag({{60, 20}, {110, 20}, {120, 20}, {300, 200}, {210, 20}, {220, 20}});
  screen.button(present::kButtonLeft, false);
  EXPECT_EQ(s->leftButtonDown(), 1);
  EXPECT_EQ(a->offersRemoved, 1);
  EXPECT_EQ(b->offersRemoved, 0);
  EXPECT_EQ(b->received, s);
}

TEST_F(LayerEvents, TheUserMovesALayerWithTheRubberBandBox) {
  Probe* a = make<Probe>(root, 20, 20, 50, 50);
  a->insideColorIndex(kRed);
  a->repaint();
  screen.mouseMove(30, 30);
  screen.button(present::kButtonLeft, true);
  drag({{60, 50}});
  screen.button(present::kButtonLeft, false);
  uint32_t depth = Cursor::depth();
  a->moveFromUser();
  EXPECT_EQ(a->origin(), pt_make(50, 40));
  EXPECT_EQ(at(55, 45), kRed);
  EXPECT_EQ(at(25, 25), kBaseColor);
  EXPECT_EQ(Cursor::depth(), depth) << "the cursor is popped";
}

TEST_F(LayerEvents, TheUserSizesALayerByItsCorner) {
  Probe* a = make<Probe>(root, 20, 20, 50, 50);
  a->insideColorIndex(kRed);
  a->repaint();
  screen.mouseMove(69, 69);
  screen.button(present::kButtonLeft, true);
  drag({{40, 44}});
  screen.button(present::kButtonLeft, false);
  root->listen();
  a->sizeFromUser();
  EXPECT_EQ(a->extent(), pt_make(21, 25));
  EXPECT_EQ(at(60, 60), kBaseColor) << "the freed strip is repainted";
  EXPECT_EQ(at(40, 44), kRed);
  EXPECT_EQ(root->codes(), (std::vector<int>{3, 4, 15}));
}

// A layer inside another is dragged only within its back layer's inside rectangle.
TEST_F(LayerEvents, AMovedLayerStaysInsideItsBackLayer) {
  Probe* frame = make<Probe>(root, 100, 100, 100, 100);
  Probe* a = make<Probe>(frame, 110, 110, 20, 20);
  screen.mouseMove(115, 115);
  screen.button(present::kButtonLeft, true);
  drag({{300, 300}, {400, 380}});
  screen.button(present::kButtonLeft, false);
  a->moveFromUser();
  EXPECT_EQ(a->outsideOrigin(), pt_make(180, 180)) << "its far corner on the frame's";
  screen.mouseMove(185, 185);
  screen.button(present::kButtonLeft, true);
  drag({{10, 10}, {5, 5}});
  screen.button(present::kButtonLeft, false);
  a->moveFromUser();
  EXPECT_EQ(a->outsideOrigin(), pt_make(100, 100));
}

// A layer brought to the front but not moved is still redrawn, with the front codes; a rectangle
// dragged up and left of its start is normalised to its top-left corner.
TEST_F(LayerEvents, BringingToFrontWithoutMovingRedrawsAndSizingNormalises) {
  Probe* a = make<Probe>(root, 20, 20, 50, 50);
  Probe* b = make<Probe>(root, 40, 40, 50, 50);
  a->insideColorIndex(kRed);
  b->insideColorIndex(kGreen);
  a->repaint();
  b->repaint();
  EXPECT_EQ(at(45, 45), kGreen);
  screen.mouseMove(30, 30);
  screen.button(present::kButtonLeft, true);
  screen.button(present::kButtonLeft, false);
  root->listen();
  a->toFrontAndMove();
  EXPECT_EQ(a->origin(), pt_make(20, 20));
  EXPECT_EQ(root->lastFrontLayer(), a);
  EXPECT_EQ(at(45, 45), kRed);
  EXPECT_EQ(root->codes(), (std::vector<int>{7, 8, 15}));

  screen.mouseMove(69, 69);
  screen.button(present::kButtonLeft, true);
  drag({{10, 12}});
  screen.button(present::kButtonLeft, false);
  a->sizeFromUser();
  EXPECT_EQ(a->origin(), pt_make(10, 12));
  EXPECT_EQ(a->extent(), pt_make(10, 8));  // up to the old origin
}

}  // namespace layertest

// A drag needs the layer's back layer and the base layer; without them the contract is broken and
// nothing is dragged. The ordering question needs the back layer's list of front layers.
TEST_F(LayerEvents, DragsAndOrderingWithoutTheirLayersBreakTheContract) {
  Layer* lone = plain(nullptr, 0, 0, 10, 10);
  Source* held = make<Source>(root, 10, 10, 20, 20);
  Layer* empty = plain(nullptr, 0, 0, 10, 10);
  Layer* stray = plain(nullptr, 0, 0, 5, 5);
  stray->backLayer(empty);  // names a back layer that does not list it
  RtErrors errors;
  EXPECT_EQ(lone->leftButtonDown(), 0);
  EXPECT_EQ(lone->dragFromUser(), 0);
  baseLayer = nullptr;
  EXPECT_EQ(held->dragFromUser(), 0);
  baseLayer = root;
  EXPECT_EQ(stray->isFrontLayer(), 0);
  stray->backLayer(nullptr);
  EXPECT_EQ(errors.messages(), (std::vector<std::string>{"nil != [ self backLayer ] ", "nil != [ self backLayer ] ",
                                                         "nil != baseLayer ", "nil != layers "}));
  EXPECT_EQ(held->backLayer(), root) << "nothing was dragged";
}

}  // namespace
}  // namespace layer_events_test
