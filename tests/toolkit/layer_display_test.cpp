// Clip lists, drawing, repair, showing and erasing, moving and restacking, checked on the clip
// lists and on the pixels of the headless screen buffer.
#include <string>
#include <utility>
#include <vector>

#include "toolkit/layer_fixture.h"
#include "toolkit/platform/gp_window.h"

namespace layertest {
namespace layer_display_test {
namespace {

using Rects = std::vector<std::vector<int>>;

class LayerDisplay : public LayerFixture {};

TEST_F(LayerDisplay, OverlappingOpaqueSiblingsShareTheOverlapByStackingOrder) {
  Probe* a = probe(root, 10, 10, 100, 100, kRed);
  Probe* b = probe(root, 60, 60, 100, 100, kGreen);
  // Rectangles read left, top, right, bottom with inclusive ends, so 100 pixels from 10 end at
  // 109. The front layer b takes 60..109 both ways out of a, which leaves a full-width band above
  // row 60 and a 50-pixel strip to the left of b.
  EXPECT_EQ(rects(a->clipList()), (Rects{{10, 10, 109, 59}, {10, 60, 59, 109}}));
  EXPECT_EQ(rects(b->clipList()), (Rects{{60, 60, 159, 159}}));
  EXPECT_EQ(at(20, 20), kRed);
  EXPECT_EQ(at(70, 70), kGreen);
  EXPECT_EQ(at(200, 200), kBaseColor);
  int b_paints = b->paints;
  // Both counters are taken after the setup has painted, so they measure toFront alone: a may gain
  // only the 50 x 50 overlap, and b, which merely loses area, must not paint at all.
  a->painted = 0;
  a->toFront();
  EXPECT_EQ(rects(a->clipList()), (Rects{{10, 10, 109, 109}}));
  EXPECT_EQ(area(b->clipList()), 100L * 100 - 50L * 50);
  EXPECT_EQ(at(70, 70), kRed);
  EXPECT_EQ(at(109, 109), kRed);
  EXPECT_EQ(at(110, 110), kGreen);
  EXPECT_EQ(a->painted, 50L * 50) << "only the formerly hidden part is drawn";
  EXPECT_EQ(b->paints, b_paints);
  a->paints = 0;
  a->toFront();
  root->toFront();
  EXPECT_EQ(a->paints, 0) << "the frontmost layer and a root do nothing";
}

TEST_F(LayerDisplay, APlainLayerIsTransparentButItsOpaqueFrontLayersCut) {
  Probe* a = probe(root, 10, 10, 100, 100, kRed);
  Layer* t = plain(root, 50, 50, 100, 100);
  Probe* c = probe(t, 60, 60, 10, 10, kBlue);
  t->show();
  // The plain layer overlaps a from 50 to 109 both ways, yet only the 10 x 10 probe inside it is
  // subtracted: 10000 - 100 = 9900.
  EXPECT_EQ(area(a->clipList()), 100L * 100 - 10 * 10);
  EXPECT_EQ(rects(c->clipList()), (Rects{{60, 60, 69, 69}}));
  EXPECT_EQ(at(55, 55), kRed) << "nothing of the plain layer is painted";
  EXPECT_EQ(at(65, 65), kBlue);
}

TEST_F(LayerDisplay, ClipListsAreRecomputedOnlyWhereTheInvalidAreaTouches) {
  Probe* a = probe(root, 10, 10, 50, 50, kRed);
  Probe* b = probe(root, 200, 10, 50, 50, kGreen);
  // Asking for a clip list settles the pending changes first, so the list stored in b is current
  // when its pointer is remembered.
  a->clipList();
  RectList* kept = b->storedClipList();
  a->moveBy(pt_make(5, 0));
  // The pointers are compared, not the rectangles: a list rebuilt with equal contents would fail
  // here.
  EXPECT_EQ(b->clipList(), kept) << "an opaque layer away from the change keeps its list";
  EXPECT_EQ(rects(a->clipList()), (Rects{{15, 10, 64, 59}}));
  // The recomputation has used up the invalid area; an empty area is a null list.
  EXPECT_EQ(Layer::pendingInvalidArea(), nullptr);
}

TEST_F(LayerDisplay, RepaintOfAHiddenLayerDrawsNothing) {
  Probe* a = probe(root, 10, 10, 20, 20, kRed);
  probe(root, 0, 0, 100, 100, kGreen);
  a->paints = 0;
  a->repaint();
  // The second probe covers 0..99 both ways and a lies in 10..29, so nothing of a is left and its
  // clip list is null.
  EXPECT_EQ(a->clipList(), nullptr);
  EXPECT_EQ(a->paints, 0);
}

TEST_F(LayerDisplay, EraseRepaintsWhatItUncoveredFromTheLayersBehind) {
  Probe* left = probe(root, 10, 10, 50, 50, kRed);
  Probe* right = probe(root, 70, 10, 50, 50, kGreen);
  Probe* top = probe(root, 30, 20, 70, 20, kBlue);
  EXPECT_EQ(at(40, 30), kBlue);
  // Recording starts after the layers are built, so the codes below belong to the erase only.
  root->listen();
  top->erase();
  EXPECT_EQ(top->visible(), 0);
  // The erased layer spanned columns 30..99: column 40 falls on the left probe, 65 in the gap
  // 60..69 where only the root lies behind, and 80 on the right probe.
  EXPECT_EQ(at(40, 30), kRed);
  EXPECT_EQ(at(65, 30), kBaseColor);
  EXPECT_EQ(at(80, 30), kGreen);
  // The first two codes depend on the operation, and 15 closes the sequence. The tests below
  // expect 5, 6 for showing, 1, 2 for a redrawn move, 7, 8 for bringing forward and 9, 10 for
  // sending back.
  EXPECT_EQ(root->codes(), (std::vector<int>{11, 12, 15}));
  EXPECT_EQ(area(left->clipList()), 50L * 50);
  EXPECT_EQ(area(right->clipList()), 50L * 50);
  top->show();
  EXPECT_EQ(at(40, 30), kBlue);
}

// A layer that acts on notifications: it writes its name and each code it hears.
class Hearer : public Probe {
 public:
  // All hearers of a test share one list, which is what makes the order between layers visible. It
  // must be set before the first notification, because processNotifyHas writes through it
  // unchecked.
  std::vector<std::pair<std::string, int>>* heard = nullptr;
  std::string name;
  NotifiedLayer notified{this};
  Layer* processNotifyHas(Layer*, int32_t code) override {
    heard->emplace_back(name, code);
    return this;
  }
};

TEST_F(LayerDisplay, AnnouncementsReachTheLayersThatActOnThemInTheOrderOfTheWalkThroughTheTree) {
  // The walk goes through each layer's front layers in their order before the layer itself:
  // b, d (in front of plain c), a, then e in front of a, then the root. f is in no tree.
  std::vector<std::pair<std::string, int>> heard;
  std::vector<Hearer*> hearers;
  // A null back layer leaves the new layer outside any tree. The list and the name are filled in
  // before addFrontLayer, so a code announced while the layer joins already has somewhere to go.
  auto hearer = [&](Layer* back, const char* name) {
    auto* h = rt::make<Hearer>();
    h->heard = &heard;
    h->name = name;
    h->originExtent(pt_make(10, 10), pt_make(10, 10));
    if (back) back->addFrontLayer(h);
    hearers.push_back(h);
    return h;
  };
  // Made first but added to the root after a, so the expected order b, d, a, e cannot be mistaken
  // for the order of creation, which is e, a, b, d.
  Hearer* e = hearer(nullptr, "e");
  Hearer* a = hearer(root, "a");
  root->addFrontLayer(e);
  hearer(a, "b");
  Layer* c = plain(a, 0, 0, 50, 50);
  hearer(c, "d");
  hearer(nullptr, "f");
  Probe* top = probe(root, 30, 20, 70, 20, kBlue);
  root->listen();
  heard.clear();
  top->erase();
  std::vector<std::pair<std::string, int>> expected;
  // One code finishes its whole walk before the next begins: three codes times four names give
  // twelve entries. Comparing the complete list also proves that f heard nothing.
  for (int code : root->codes())
    for (const char* name : {"b", "d", "a", "e"}) expected.emplace_back(name, code);
  EXPECT_EQ(root->codes(), (std::vector<int>{11, 12, 15}));
  EXPECT_EQ(heard, expected);
  // The test made these layers itself and frees them, f included, while the list they point to
  // still exists.
  for (Hearer* h : hearers) h->free();
}

TEST_F(LayerDisplay, ShowAndHideTakeTheWholeSubtree) {
  Probe* a = probe(root, 10, 10, 100, 100, kRed, false);
  Probe* b = probe(a, 20, 20, 10, 10, kGreen, false);
  root->listen();
  a->show();
  EXPECT_EQ(b->visible(), 1);
  EXPECT_EQ(at(25, 25), kGreen);
  EXPECT_EQ(root->codes(), (std::vector<int>{5, 6, 15}));
  // b is hidden on its own before a is, so that showing a can prove that this separate state is
  // not remembered.
  b->setVisible(0);
  a->setVisible(0);
  a->setVisible(1);
  EXPECT_EQ(b->visible(), 1) << "showing a layer shows front layers hidden on their own";
  // The plain flag setter answers what was there and takes the subtree along; so does the menus'.
  EXPECT_EQ(a->setVisibleFlag(0), 1);
  EXPECT_EQ(b->visible(), 0);
  // The answer is the state before the call: 0 here because a is already hidden, and 0 again on
  // the next line although that call shows it.
  EXPECT_EQ(a->setVisibleFlag(0), 0);
  EXPECT_EQ(a->setVisibleFlag(1), 0);
  EXPECT_EQ(b->visible(), 1);
  a->menuVisible(0);
  EXPECT_EQ(a->visible(), 0);
  EXPECT_EQ(b->visible(), 0);
  a->menuVisible(1);
  EXPECT_EQ(b->visible(), 1);
}

TEST_F(LayerDisplay, ScreenBoundsStopAtEveryBackLayerAndTheDisplay) {
  Probe* a = probe(root, 10, 10, 100, 100, kRed);
  Probe* b = probe(a, 90, 20, 50, 10, kGreen);
  RectList* s = b->screenBounds();
  // b spans columns 90..139 but its back layer ends at 109, so 20 of its 50 columns remain. The
  // caller owns the returned list and releases it.
  EXPECT_EQ(rects(s), (Rects{{90, 20, 109, 29}}));
  RectList::release(s);
  Probe* c = probe(a, 200, 20, 50, 10, kGreen);
  EXPECT_EQ(c->screenBounds(), nullptr);
  Probe* d = probe(root, 380, 290, 50, 50, kGreen);
  s = d->screenBounds();
  EXPECT_EQ(rects(s), (Rects{{380, 290, 399, 299}}));
  RectList::release(s);
}

TEST_F(LayerDisplay, ScreenBoundsOfOneColumnOrRowAreEmpty) {
  Probe* a = probe(root, 10, 10, 100, 100, kRed);  // inside 10 .. 109 both ways
  // A remainder needs at least two columns and two rows to count. From x = -40, width 52 ends at
  // column 11 and leaves 10..11 inside a; width 51 ends at 10, and that single column is answered
  // as empty.
  struct Case {
    int x, y, w, h;
    Rects want;
  } cases[] = {
      {108, 20, 50, 10, {{108, 20, 109, 29}}},  // two columns left inside
      {109, 20, 50, 10, {}},                    // one column: empty
      {110, 20, 50, 10, {}},
      {20, 108, 10, 50, {{20, 108, 29, 109}}},
      {20, 109, 10, 50, {}},
      {-40, 20, 52, 10, {{10, 20, 11, 29}}},   // the left edge the same way
      {-40, 20, 51, 10, {}},
      {20, 20, 2, 2, {{20, 20, 21, 21}}},
      {20, 20, 1, 5, {}},                       // a layer one column wide itself
  };
  for (const Case& c : cases) {
    Probe* b = probe(a, c.x, c.y, c.w, c.h, kGreen);
    RectList* s = b->screenBounds();
    EXPECT_EQ(rects(s), c.want) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    RectList::release(s);
  }
}

TEST_F(LayerDisplay, DisplayWithinOutsideTheLayerDrawsNothingAndKeepsTheClipList) {
  Probe* a = probe(root, 10, 10, 50, 50, kRed);
  RectList* kept = a->clipList();
  a->paints = 0;
  RectList* away = RectList::node(pt_make(200, 200), pt_make(10, 10));
  // The caller keeps its list and releases it afterwards. The rectangle lies far from a, so
  // neither a paint nor a new clip list may result; the pointer comparison below checks the
  // latter.
  a->displayWithin(away);
  RectList::release(away);
  EXPECT_EQ(a->paints, 0);
  EXPECT_EQ(a->storedClipList(), kept);
}

TEST_F(LayerDisplay, ExposeRedrawsTheExposedRectangleFromTheBase) {
  probe(root, 10, 10, 50, 50, kRed);
  // Overwrites the screen behind the layers' backs, so any pixel that is not redrawn stays blue.
  smear(kBlue);
  // exposeEvent takes its rectangle from this global event, so it must be filled in first. It
  // covers columns 20..119 and rows 20..29; row 30 is the first one left alone.
  gp_currentEvent.position = pt_make(20, 20);
  gp_currentEvent.extent = pt_make(100, 10);
  EXPECT_EQ(root->exposeEvent(), 1);
  EXPECT_EQ(at(20, 20), kRed);
  EXPECT_EQ(at(100, 29), kBaseColor);
  EXPECT_EQ(at(20, 30), kBlue) << "outside the exposed rectangle";
}

// ---- moving and restacking

TEST_F(LayerDisplay, MoveToTheSameOriginDoesNothing) {
  Probe* a = probe(root, 10, 10, 50, 50, kRed);
  root->listen();
  a->paints = 0;
  a->moveTo(pt_make(10, 10));
  // The same check is run for the other way of moving; this static setting applies to all layers.
  Layer::setMoveByCopying();
  a->moveTo(pt_make(10, 10));
  EXPECT_TRUE(root->notes.empty());
  EXPECT_EQ(a->paints, 0);
}

TEST_F(LayerDisplay, AForcedMoveInPlaceRedrawsWithTheFrontCodes) {
  Probe* a = probe(root, 10, 10, 50, 50, kRed);
  smear(kBlue);
  root->listen();
  // The second argument forces the redraw although the origin is unchanged. Only the layer's own
  // area is repaired, so the smear at (100, 100) survives.
  a->moveByRedrawing(pt_make(10, 10), 1);
  EXPECT_EQ(root->codes(), (std::vector<int>{7, 8, 15}));
  EXPECT_EQ(at(10, 10), kRed);
  EXPECT_EQ(at(100, 100), kBlue);
}

TEST_F(LayerDisplay, MovingAnInvisibleLayerDrawsNothingButAnnounces) {
  Probe* a = probe(root, 10, 10, 50, 50, kRed, false);
  Probe* b = probe(a, 20, 20, 5, 5, kGreen, false);
  root->listen();
  a->moveTo(pt_make(100, 100));
  EXPECT_EQ(root->codes(), (std::vector<int>{1, 2, 15}));
  // The front layer keeps its distance even while hidden: a moves by 90 both ways, so 20 becomes
  // 110.
  EXPECT_EQ(b->origin(), pt_make(110, 110));
  EXPECT_EQ(a->paints + b->paints, 0);
  EXPECT_EQ(at(105, 105), kBaseColor);
}

TEST_F(LayerDisplay, MovingByRedrawingRepairsTheOldPlaceAndTheLayersUnderIt) {
  Probe* under = probe(root, 0, 0, 40, 40, kGreen);
  Probe* a = probe(root, 20, 20, 50, 50, kRed);
  Probe* inner = probe(a, 30, 30, 10, 10, kBlue);
  // The move is by (80, 30). Of the old place 20..69, the part up to 39 belongs to the green probe
  // and the rest to the root, and the inner probe goes from (30, 30) to (110, 60).
  a->moveTo(pt_make(100, 50));
  EXPECT_EQ(at(25, 25), kGreen) << "the layer under it shows again";
  EXPECT_EQ(at(50, 30), kBaseColor);
  EXPECT_EQ(at(100, 50), kRed);
  EXPECT_EQ(at(115, 65), kBlue) << "front layers move along";
  EXPECT_EQ(rects(under->clipList()), (Rects{{0, 0, 39, 39}}));
  EXPECT_EQ(inner->origin(), pt_make(110, 60));
}

TEST_F(LayerDisplay, MovingByCopyingCopiesTheVisibleImageAndRepairsTheUncoveredStrip) {
  Layer::setMoveByCopying();
  Probe* a = probe(root, 20, 20, 50, 50, kRed);
  // A marker drawn straight on the screen proves that pixels are copied, not redrawn.
  gp_windowPixel(gp_mainHwnd(), 30, 30, kBlue);
  a->paints = 0;
  root->listen();
  // One pixel to the right: the marker goes from column 30 to 31, column 30 receives the red of
  // 29, and column 20 is uncovered.
  a->moveTo(pt_make(21, 20));
  EXPECT_EQ(at(31, 30), kBlue);
  EXPECT_EQ(at(30, 30), kRed);
  EXPECT_EQ(at(20, 40), kBaseColor) << "the uncovered column";
  EXPECT_EQ(at(70, 40), kRed);
  EXPECT_EQ(a->paints, 0);
  // A move by copying announces nothing here, while a redrawn move sends 1, 2, 15.
  EXPECT_TRUE(root->notes.empty());
}

TEST_F(LayerDisplay, MovingByCopyingRedrawsHiddenPartsAndTransparentLayers) {
  Layer::setMoveByCopying();
  Probe* a = probe(root, 40, 20, 50, 50, kRed);
  probe(root, 60, 20, 30, 50, kGreen);
  gp_windowPixel(gp_mainHwnd(), 45, 30, kBlue);
  a->painted = 0;
  // The green probe hides columns 60..89 of a, so only 40..59 can be copied, to 10..29. The hidden
  // 30 columns land on 30..59, now in the open, and have to be painted.
  a->moveTo(pt_make(10, 20));
  EXPECT_EQ(at(15, 30), kBlue) << "the visible part is copied";
  EXPECT_EQ(a->painted, 30L * 50) << "the part that was behind the cover is redrawn";
  EXPECT_EQ(at(45, 30), kRed);
  EXPECT_EQ(at(65, 30), kGreen);

  Layer* t = plain(root, 200, 100, 40, 40);
  Probe* dot = probe(t, 210, 110, 5, 5, kBlue, false);
  t->show();
  // Reset after the show, so the single paint expected below can only come from the move.
  dot->paints = 0;
  t->moveTo(pt_make(220, 100));
  EXPECT_EQ(dot->paints, 1) << "a transparent layer is redrawn, not copied";
  EXPECT_EQ(at(232, 112), kBlue);
  EXPECT_EQ(at(212, 112), kBaseColor);
}

TEST_F(LayerDisplay, ToBackRedrawsTheLayersNowInFront) {
  Probe* a = probe(root, 10, 10, 50, 50, kRed);
  Probe* b = probe(root, 30, 30, 50, 50, kGreen);
  EXPECT_EQ(at(40, 40), kGreen);
  root->listen();
  b->toBack();
  EXPECT_EQ(at(40, 40), kRed);
  EXPECT_EQ(at(70, 70), kGreen);
  EXPECT_EQ(root->codes(), (std::vector<int>{9, 10, 15}));
  // The list of front layers runs from back to front: the first is the backmost, the last the
  // frontmost.
  EXPECT_EQ(root->firstFrontLayer(), b);
  a->paints = 0;
  b->toBack();
  EXPECT_EQ(a->paints, 1) << "already backmost: its siblings are still redrawn within it";
  EXPECT_EQ(b->backLayeroffset(), 0);
  b->moveToBackLayerOffset(1);
  EXPECT_EQ(root->lastFrontLayer(), b);
}

// Bringing a hidden layer forward announces the front codes; one already in front announces
// nothing. An index places a layer among its siblings, counted from the back.
TEST_F(LayerDisplay, RestackingAnnouncesAndPlacesByIndex) {
  Probe* a = probe(root, 10, 10, 50, 50, kRed);
  Probe* b = probe(root, 30, 30, 50, 50, kGreen);
  Probe* c = probe(root, 200, 30, 20, 20, kBlue);
  root->listen();
  a->toFront();
  EXPECT_EQ(root->codes(), (std::vector<int>{7, 8, 15}));
  root->notes.clear();
  a->toFront();
  EXPECT_TRUE(root->notes.empty());
  EXPECT_EQ(root->lastFrontLayer(), a);
  for (int index : {0, 1, 2}) {
    SCOPED_TRACE(index);
    // The index is the place after the move. The siblings start as b, c, a and become c, b, a,
    // then b, c, a, then b, a, c, which leaves b at 0.
    c->moveToBackLayerOffset(index);
    EXPECT_EQ(c->backLayeroffset(), index);
  }
  EXPECT_EQ(b->backLayeroffset(), 0);
}

// Thousands of separate changes (a long list laid out again) keep the pending invalid area to a
// few rectangles that still cover every change, out to the far coordinates where long lists park
// their items; what is drawn afterwards is still right.
TEST_F(LayerDisplay, ManySeparateChangesKeepTheInvalidAreaSmallAndCoverEveryOne) {
  // Settles what the fixture left pending, so the area measured below holds the 5000 changes
  // alone.
  root->clipList();
  ASSERT_EQ(Layer::pendingInvalidArea(), nullptr);
  std::vector<std::vector<int>> changed;
  for (int i = 0; i < 5000; ++i) {
    const int x = (i * 37) % 380, y = i % 7 == 0 ? (i % 2 ? 30000 : -30000) : (i * 53) % 280;
    changed.push_back({x, y, 10 + i % 5, 6 + i % 3});
    // The new node is handed over and not released here, unlike the list given to displayWithin.
    root->clipListInvalidate(RectList::node(pt_make(x, y), pt_make(10 + i % 5, 6 + i % 3)));
  }
  RectList* pending = Layer::pendingInvalidArea();
  EXPECT_LE(RectList::sizeOf(pending), 64u);
  int uncovered = 0;
  for (const auto& c : changed) {
    // Subtracting the pending area leaves whatever part of the change it misses; null means fully
    // covered. The area may be larger than the changes, so coverage is tested and not equality.
    RectList* left = RectList::node(pt_make(c[0], c[1]), pt_make(c[2], c[3]))->subtractList(pending);
    uncovered += left != nullptr;
    RectList::release(left);
  }
  EXPECT_EQ(uncovered, 0);

  // Forty layers moved one by one, then the whole drawn once: eighty separate boxes.
  std::vector<Probe*> probes;
  for (int i = 0; i < 40; ++i)
    probes.push_back(probe(root, 10 + (i % 10) * 30, 10 + (i / 10) * 30, 12, 12, kRed + i % 3));
  root->clipList();
  // The old rows end at 111 and the new ones start at 150, so no layer lands on an old place and
  // each old centre must show the root again.
  for (Probe* p : probes) p->origin(pt_add(p->origin(), pt_make(0, 140)));
  // Setting the origin leaves the lists stale; the repaint that follows must bring them up to date
  // before it draws.
  EXPECT_GT(Layer::clipListsStale(), 0);
  root->repaint();
  for (int i = 0; i < 40; ++i) {
    const int x = 10 + (i % 10) * 30 + 6, y = 10 + (i / 10) * 30 + 6;
    EXPECT_EQ(at(x, y), kBaseColor) << i;
    EXPECT_EQ(at(x, y + 140), kRed + i % 3) << i;
    // x and y are the old centre, 6 pixels in from the corner. For i = 0 they are 16 and 16, which
    // gives {10, 150, 21, 161}: 12 pixels each way, 140 lower.
    EXPECT_EQ(rects(probes[size_t(i)]->clipList()), (Rects{{x - 6, y + 134, x + 5, y + 145}})) << i;
  }
}

}  // namespace layertest

}  // namespace
}  // namespace layer_display_test
