// The basic scroll bar and the layer scroller: layout sizes, the bar's fractions and their
// clamps, the notifications of a drag, a trough click and an arrow repeat (counted on a fake
// clock), and a client's contents moved by the pixels the bar's movement stands for.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "runtime/class_def.h"
#include "runtime/dep_object.h"
#include "toolkit/controls/fixture.h"
#include "toolkit/controls/scroll_bar.h"
#include "toolkit/controls/scroller.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/fake_clock.h"
#include "toolkit/layers/opaque_layer.h"
#include "support/rt_errors.h"

namespace scroller_test {
namespace {

class Watcher : public rt::Object {
  TS_OBJECT(Watcher)
 public:
  void updateBecause(rt::Object* sender, rt::Sel aspect) override {
    rt::Object::updateBecause(sender, aspect);
    aspects.push_back(aspect.name());
  }
  std::vector<std::string> aspects;
};
TS_CLASS(Watcher, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS());

class ScrollerTest : public layertest::LayerFixture {
 protected:
  void SetUp() override {
    LayerFixture::SetUp();
    useFakeClock();
    watcher = rt::make<Watcher>();
  }
  void TearDown() override {
    // A bar owns its trough, panel and arrows: it goes as its scroller lets it go, by delete.
    // Freed alone it would leave them behind.
    for (auto it = owned.rbegin(); it != owned.rend(); ++it)
      if ((*it)->is<ScrollBar>())
        static_cast<ScrollBar*>(*it)->deleteLayer();
      else
        (*it)->free();
    watcher->free();
    LayerFixture::TearDown();
    // The debug builds keep the last freed objects, whose fields would keep what a test left
    // behind reachable: end them now, so that a leak shows whatever ran before or after.
    rt::detail::flush_quarantine();
  }
  ScrollBar* bar(PT at, int height) {
    ScrollBar* s = ScrollBar::newVertical(ScrollBar::staticClass());
    owned.push_back(s);
    s->attachTo(root);
    s->origin(at);
    s->extent(pt_make(100, height));
    s->show();
    s->addDependent(watcher);
    return s;
  }
  // A 150 x 100 client at (100, 100) with one front layer from 40 above its top to its bottom
  // row, and a vertical layer scroller for it at (260, 100), 240 high.
  struct Scrolled {
    Layer* client;
    Layer* content;
    LayerScroller* scroller;
    ScrollBar* bar;
  };
  Scrolled scrolledClient() {
    auto* client = rt::make<OpaqueLayer>();
    owned.push_back(client);
    client->initialize();
    client->borderWidth(0);
    client->originExtent(pt_make(100, 100), pt_make(150, 100));
    client->attachTo(root);
    Layer* content = plain(client, 100, 60, 150, 140);
    made.erase(made.end() - 1);
    owned.push_back(content);
    auto* sc = static_cast<LayerScroller*>(LayerScroller::newVerticalFor(LayerScroller::staticClass(), client));
    owned.push_back(sc);
    sc->attachTo(root);
    sc->setOrigin(pt_make(260, 100));
    sc->setHeight(240);
    return {client, content, sc, static_cast<ScrollBar*>(sc->widget())};
  }
  Watcher* watcher = nullptr;
  std::vector<rt::Object*> owned;
};

TEST_F(ScrollerTest, BarLayoutAndFractions) {
  ScrollBar* s = bar(pt_make(10, 0), 300);
  EXPECT_EQ(s->extent(), pt_make(20, 300));
  EXPECT_EQ(s->trough()->outsideHeight(), 264);
  EXPECT_EQ(s->trough()->height(), 260);
  EXPECT_EQ(s->buttonPanel()->outsideExtent(), pt_make(20, 36));
  ScrollBar* h = ScrollBar::newHorizontal(ScrollBar::staticClass());
  owned.push_back(h);
  h->extent(pt_make(100, 300));
  EXPECT_EQ(h->extent(), pt_make(100, 20));

  // A trough of 200 pixels: the bar is never drawn shorter than 9 of them.
  ScrollBar* t = bar(pt_make(40, 0), 240);
  ASSERT_EQ(t->trough()->height(), 200);
  struct Case {
    float asked, kept;
    int pixels;
  } cases[] = {{0, 9.0f / 200, 9}, {-1, 9.0f / 200, 9}, {1.5f, 1, 200}, {0.01f, 0.01f, 9}, {0.5f, 0.5f, 100}};
  for (const Case& c : cases) {
    t->setBarLength(c.asked);
    EXPECT_FLOAT_EQ(t->getBarLength(), c.kept) << c.asked;
    EXPECT_EQ(t->barPixelLength(), c.pixels) << c.asked;
  }
  t->setBarLength(0.25f);
  t->setBarEdgePosition(-0.2f);
  EXPECT_EQ(t->getBarEdgePosition(), 0);
  t->setBarEdgePosition(0.95f);
  EXPECT_FLOAT_EQ(t->getBarEdgePosition(), 0.75f);
  EXPECT_EQ(t->barPixelPosition(), t->trough()->top() + 150);
  t->update(0);
  EXPECT_EQ(t->bar()->outsideTop(), t->trough()->top() + 150);
  // Before any layout the length keeps a sound fraction rather than dividing by a zero trough.
  ScrollBar* u = ScrollBar::newVertical(ScrollBar::staticClass());
  owned.push_back(u);
  u->setBarLength(0.3f);
  EXPECT_FLOAT_EQ(u->getBarLength(), 0.3f);
}

// The defaults of a new bar, and every clamp at, just inside and just outside its edge (a
// trough of 200 pixels: the shortest bar drawn is 9 / 200 of it).
TEST_F(ScrollerTest, BarDefaultsAndClampsAtTheirEdges) {
  ScrollBar* fresh = ScrollBar::newVertical(ScrollBar::staticClass());
  owned.push_back(fresh);
  EXPECT_EQ(fresh->getBarLength(), 1.0f);
  EXPECT_EQ(fresh->getBarEdgePosition(), 0.0f);
  EXPECT_EQ(fresh->getScrollUnit(), 0.1f);
  EXPECT_EQ(fresh->getDelay(), 0.25f);
  EXPECT_EQ(fresh->getType(), 0);
  EXPECT_EQ(fresh->getMinDimension(), 20);

  ScrollBar* t = bar(pt_make(40, 0), 240);
  ASSERT_EQ(t->trough()->height(), 200);
  const struct Length {
    float asked, kept;
    int pixels;
  } lengths[] = {{9.0f / 200, 9.0f / 200, 9}, {8.0f / 200, 8.0f / 200, 9}, {10.0f / 200, 10.0f / 200, 10},
                 {0.3125f, 0.3125f, 63},     {1, 1, 200},                  {1.0001f, 1, 200}};
  for (const Length& c : lengths) {
    t->setBarLength(c.asked);
    EXPECT_FLOAT_EQ(t->getBarLength(), c.kept) << c.asked;
    EXPECT_EQ(t->barPixelLength(), c.pixels) << c.asked;
  }
  t->setBarLength(0.25f);
  const struct Edge {
    float asked, kept;
    int pixels;  // below the trough's inside top
  } edges[] = {{0, 0, 0}, {-0.0001f, 0, 0}, {0.0125f, 0.0125f, 3}, {0.74f, 0.74f, 148}, {0.75f, 0.75f, 150}, {0.7501f, 0.75f, 150}};
  for (const Edge& c : edges) {
    t->setBarEdgePosition(c.asked);
    EXPECT_FLOAT_EQ(t->getBarEdgePosition(), c.kept) << c.asked;
    EXPECT_EQ(t->barPixelPosition(), t->trough()->top() + c.pixels) << c.asked;
  }
  t->setBarPosition(0.5f);  // the centre
  EXPECT_FLOAT_EQ(t->getBarEdgePosition(), 0.375f);
  EXPECT_FLOAT_EQ(t->getBarPosition(), 0.5f);
  for (auto [asked, kept] : {std::pair{-0.1f, 0.0f}, std::pair{0.0f, 0.0f}, std::pair{0.5f, 0.5f},
                             std::pair{1.0f, 1.0f}, std::pair{1.5f, 1.0f}}) {
    t->setScrollUnit(asked);
    t->setDelay(asked);
    EXPECT_EQ(t->getScrollUnit(), kept) << asked;
    EXPECT_EQ(t->getDelay(), kept) << asked;
  }

  RtErrors errors;
  for (int bad : {2, -1}) {
    t->setType(bad);
    EXPECT_EQ(errors.last(), "Class : |ScrollBar|\nMethod: |setType:|\nbad type: " + std::to_string(bad));
    EXPECT_EQ(t->getType(), 0);
  }
  t->setType(1);
  EXPECT_EQ(errors.count(), 2u);
  EXPECT_EQ(t->getType(), 1);
}

// A bar moved by a program reports positionChanged only when a pixel moved, the flag is set and
// the bar is visible.
TEST_F(ScrollerTest, ProgramUpdatesReportOnlyVisibleMoves) {
  ScrollBar* s = bar(pt_make(10, 0), 240);
  s->setBarLength(0.25f);
  s->setBarEdgePosition(0);
  s->update(0);
  watcher->aspects.clear();
  s->setBarEdgePosition(0.5f);
  s->update(1);
  EXPECT_EQ(watcher->aspects, std::vector<std::string>{"positionChanged"});
  s->update(1);  // nothing moved
  s->setBarEdgePosition(0.501f);  // a fifth of a pixel
  s->update(1);
  s->setBarEdgePosition(0.25f);
  s->update(0);
  EXPECT_EQ(watcher->aspects, std::vector<std::string>{"positionChanged"});
  s->erase();
  s->setBarEdgePosition(0.5f);
  s->update(1);
  EXPECT_EQ(watcher->aspects, std::vector<std::string>{"positionChanged"});
  EXPECT_EQ(s->bar()->outsideTop(), s->trough()->top() + 100) << "a hidden bar still follows";
}

TEST_F(ScrollerTest, UserActionsAreBracketedAndReported) {
  ScrollBar* s = bar(pt_make(10, 0), 240);
  // A whole bar: presses do nothing.
  pressAt(s->trough()->center());
  screen.button(present::kButtonLeft, false);
  s->leftButtonDown();
  EXPECT_TRUE(watcher->aspects.empty());
  EventQ::flush();

  s->setBarLength(0.25f);
  s->setBarEdgePosition(0);
  s->update(0);
  // Trough click at 150 of 200: the centre jumps there (edge 0.625), without positionChanged.
  pressAt(pt_make(s->trough()->left() + 5, s->trough()->top() + 150));
  screen.button(present::kButtonLeft, false);
  s->leftButtonDown();
  EXPECT_EQ(watcher->aspects, (std::vector<std::string>{"startScroll", "endScroll"}));
  EXPECT_FLOAT_EQ(s->getBarEdgePosition(), 0.625f);

  // A left drag of 15 pixels moves the edge by 15 / (200 - 50) and reports the change.
  watcher->aspects.clear();
  s->setBarEdgePosition(0);
  s->update(0);
  const PT on = s->bar()->center();
  pressAt(on);
  screen.mouseMove(pt_x(on), pt_y(on) + 15);
  screen.button(present::kButtonLeft, false);
  s->leftButtonDown();
  EXPECT_EQ(watcher->aspects, (std::vector<std::string>{"startScroll", "positionChanged", "endScroll"}));
  EXPECT_FLOAT_EQ(s->getBarEdgePosition(), 15.0f / 150);
  // The middle button moves the bar silently.
  watcher->aspects.clear();
  const PT on2 = s->bar()->center();
  pressAt(on2, present::kButtonMiddle);
  screen.mouseMove(pt_x(on2), pt_y(on2) + 15);
  screen.button(present::kButtonMiddle, false);
  s->middleButtonDown();
  EXPECT_EQ(watcher->aspects, (std::vector<std::string>{"startScroll", "endScroll"}));
  EXPECT_FLOAT_EQ(s->getBarEdgePosition(), 30.0f / 150);

  // An arrow held 0.6 s: a step at once and one per 0.25 s.
  watcher->aspects.clear();
  s->setBarEdgePosition(0);
  s->update(0);
  pressAt(s->moreButton()->center());
  fakeclock::releaseAfter(0.6);
  s->moreButton()->leftButtonDown();
  EXPECT_FLOAT_EQ(s->getBarEdgePosition(), 0.3f);
  EXPECT_EQ(watcher->aspects.front(), "startScroll");
  EXPECT_EQ(watcher->aspects.back(), "endScroll");
  EXPECT_EQ(watcher->aspects.size(), 5u);
}

TEST_F(ScrollerTest, LayerScrollerMovesTheContentsByTheBarsFraction) {
  auto [client, content, sc, s] = scrolledClient();
  client->show();
  s->show();
  sc->update();
  EXPECT_EQ(sc->dataOrg(), -40);
  EXPECT_EQ(sc->dataExt(), 140);
  EXPECT_FLOAT_EQ(s->getBarLength(), 100.0f / 140);
  EXPECT_FLOAT_EQ(s->getBarEdgePosition(), 40.0f / 140);

  // Dragging the bar up by 20 pixels: the edge moves by 20 / free travel, the contents down by
  // that fraction of 140 pixels, rounded.
  const float before = s->getBarEdgePosition();
  const PT on = s->bar()->center();
  pressAt(on);
  screen.mouseMove(pt_x(on), pt_y(on) - 20);
  screen.button(present::kButtonLeft, false);
  s->leftButtonDown();
  const float moved = (before - s->getBarEdgePosition()) * 140;
  EXPECT_GT(moved, 0);
  EXPECT_EQ(content->top(), 60 + int(std::lround(moved)));
}

TEST_F(ScrollerTest, LayerScrollerRoundsEachStepHalfAwayFromZeroAndCarriesNoFraction) {
  auto [client, content, sc, s] = scrolledClient();
  sc->update();
  ASSERT_EQ(sc->dataExt(), 140);
  // Each step moves the edge by this many pixels of contents (up: positive); the contents move
  // by the step rounded half away from zero, and a step that rounds to 0 is lost.
  const struct {
    float pixels;
    int top;
  } steps[] = {{0.4f, 60}, {0.4f, 60}, {3.6f, 64}, {-0.6f, 63}, {-0.4f, 63}, {-1.6f, 61}};
  sc->startScroll();
  float edge = s->getBarEdgePosition();
  for (const auto& st : steps) {
    edge -= st.pixels / 140;
    s->setBarEdgePosition(edge);
    sc->updateClient();
    EXPECT_EQ(content->top(), st.top) << st.pixels;
  }
}

// A scroller takes only an opaque layer that answers the contents protocol as its client.
TEST_F(ScrollerTest, AScrollerRefusesAClientItCannotScroll) {
  auto* plain = rt::make<BorderLayer>();
  auto* opaque = rt::make<OpaqueLayer>();
  owned.push_back(plain);
  owned.push_back(opaque);
  plain->initialize();
  opaque->initialize();
  auto* other = static_cast<LayerScroller*>(LayerScroller::create(LayerScroller::staticClass()));
  owned.push_back(other);
  struct Case {
    const rt::Class* scroller;
    rt::Object* client;
    const char* error;  // null: taken
  } cases[] = {{Scroller::staticClass(), plain, "bad client"},
               {Scroller::staticClass(), nullptr, "bad object"},
               {Scroller::staticClass(), opaque, nullptr},
               {LayerScroller::staticClass(), plain, "bad client"},
               {LayerScroller::staticClass(), other, "object does not follow protocol"},
               {LayerScroller::staticClass(), opaque, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scroller->name());
    Scroller* s = Scroller::create(c.scroller);
    RtErrors errors;
    s->setClient(c.client);
    if (c.error) {
      const std::string said = errors.last();
      EXPECT_EQ(said.substr(said.rfind('\n') + 1), c.error) << said;
      EXPECT_EQ(s->getClient(), nullptr);
    } else {
      EXPECT_EQ(errors.count(), 0u);
      EXPECT_EQ(s->getClient(), c.client);
    }
    s->free();
  }
}

}  // namespace
}  // namespace scroller_test
