// The layer tree: attaching and detaching, ordering questions, lookups by point, moving a whole
// subtree, placement next to another layer, contents boxes and the freeing of front layers.
#include <algorithm>

#include "toolkit/layer_fixture.h"
#include "runtime/ord_cltn.h"
#include "support/heard_aspects.h"

namespace layertest {

// Exercises a tree of layers built below the fixture's root: who lies in front of whom, how
// positions follow a move, which boxes become invalid and who owns a front layer. Positions are
// absolute, so moving a layer has to shift the layers attached in front of it as well. This helper
// copies a linked list of rectangles into edge lists and sorts them, so tests do not depend on the
// order in which rectangles were linked; a null list gives an empty result.
std::vector<std::vector<int>> rects(RectList* l) {
  std::vector<std::vector<int>> v;
  for (RectList* r = l; r; r = r->next()) v.push_back({r->left(), r->top(), r->right(), r->bottom()});
  std::sort(v.begin(), v.end());
  return v;
}

// Sums width times height, widened to long before multiplying. Rectangles that overlap would be
// counted twice, and a null list gives 0.
long area(RectList* l) {
  long a = 0;
  for (RectList* r = l; r; r = r->next()) a += long(r->width()) * r->height();
  return a;
}

namespace layer_tree_test {
namespace {

class LayerTree : public LayerFixture {};

// The front list runs from back to front, so the layer added last is the frontmost.
TEST_F(LayerTree, AddingOrdersBackToFrontAndMovesBetweenBackLayers) {
  Layer* a = plain(root, 0, 0, 50, 50);
  Layer* b = plain(root, 10, 10, 50, 50);
  Layer* c = plain(a, 5, 5, 10, 10);
  EXPECT_EQ(root->firstFrontLayer(), a);
  EXPECT_EQ(root->lastFrontLayer(), b);
  root->addFrontLayer(a);
  EXPECT_EQ(root->firstFrontLayer(), a) << "adding a front layer again keeps its place";
  // Attaching c to b also takes it out of a's list; a layer has one back layer at a time.
  b->addFrontLayer(c);
  EXPECT_EQ(c->backLayer(), b);
  EXPECT_EQ(a->hasFrontLayer(c), 0);
  EXPECT_EQ(a->frontLayers()->size(), 0u);
  EXPECT_EQ(c->rootLayer(), root);
  EXPECT_EQ(c->isBackLayer(root), 1);
  // This holds only if each layer on the way up is the last in its list: c is last in b, and b is
  // last in root.
  EXPECT_EQ(c->isFrontLayer(), 1) << "frontmost at every level";
  EXPECT_EQ(a->isFrontLayer(), 0);
  EXPECT_EQ(c->commonBackLayer(a), root);
  // The new layer stands in no tree, so the two share no back layer.
  EXPECT_EQ(c->commonBackLayer(plain(nullptr, 0, 0, 1, 1)), nullptr);
}

TEST_F(LayerTree, RecursionAndNilBreakTheContract) {
  Layer* a = plain(root, 0, 0, 50, 50);
  RtErrors errors;
  a->addFrontLayer(a);
  // Root is already behind a, so accepting it in front of a would close a cycle.
  a->addFrontLayer(root);
  a->addFrontLayer(nullptr);
  a->attachTo(nullptr);
  EXPECT_EQ(errors.messages(), (std::vector<std::string>{"Layer recursion", "Layer recursion", "nil != aLayer ",
                                                         "nil != aLayer "}));
  // The refused calls leave the tree as it was, with a as root's one front layer.
  EXPECT_EQ(root->frontLayers()->size(), 1u);
}

TEST_F(LayerTree, MovingALayerMovesItsWholeSubtree) {
  Layer* a = plain(root, 20, 30, 100, 100);
  Layer* b = plain(a, 25, 35, 50, 50);
  Layer* c = plain(b, 30, 40, 20, 20);
  Layer* d = plain(c, 31, 41, 5, 5);
  a->moveBy(pt_make(10, -5));
  EXPECT_EQ(b->origin(), pt_make(35, 30));
  EXPECT_EQ(c->origin(), pt_make(40, 35));
  EXPECT_EQ(d->origin(), pt_make(41, 36));
  EXPECT_EQ(d->offset(), pt_make(1, 1));
  // An offset is measured from the back layer's origin, so 0 puts c on b at (35,30). That shifts c
  // by (-5,-5), and d follows from (41,36) to (36,31).
  c->offset(0);
  EXPECT_EQ(c->origin(), b->origin());
  EXPECT_EQ(d->origin(), pt_make(36, 31));
}

// Scrolling moves the front layers, not the layer, and tells the dependents once.
TEST_F(LayerTree, ScrollingMovesTheFrontLayersAndAnnouncesIt) {
  Layer* a = plain(root, 20, 30, 100, 100);
  Layer* b = plain(a, 25, 35, 50, 50);
  Layer* c = plain(b, 30, 40, 20, 20);
  auto* h = rt::make<HeardAspects>();
  a->addDependent(h);
  a->scrollContents(pt_make(-4, 6));
  EXPECT_EQ(a->origin(), pt_make(20, 30));
  EXPECT_EQ(b->origin(), pt_make(21, 41));
  EXPECT_EQ(c->origin(), pt_make(26, 46));
  EXPECT_EQ(h->heard, std::vector<std::string>{"scrollContents:"});
  // The dependent is taken off before it is freed, so a keeps no pointer to it.
  a->removeDependent(h);
  h->free();
}

TEST_F(LayerTree, MovingAVisibleLayerInvalidatesItsOldAndNewBoxesOnly) {
  Probe* p = probe(root, 10, 10, 20, 20, kRed);
  // The pending area must be empty before the move, as the next line asserts; otherwise boxes left
  // from showing the probe would mix with those checked below.
  root->clipList();
  ASSERT_EQ(Layer::pendingInvalidArea(), nullptr);
  p->origin(p->origin());
  EXPECT_EQ(Layer::pendingInvalidArea(), nullptr) << "a zero move invalidates nothing";
  p->origin(pt_make(50, 10));
  // Edges are inclusive: 20 pixels from 10 end at 29, and from 50 at 69. The old and new boxes do
  // not touch, so they stay two rectangles.
  EXPECT_EQ(rects(Layer::pendingInvalidArea()), (std::vector<std::vector<int>>{{10, 10, 29, 29}, {50, 10, 69, 29}}));
  EXPECT_EQ(Layer::clipListsStale(), 1);
}

TEST_F(LayerTree, FrontLayerAtAnswersTheDeepestFrontmostLayer) {
  Layer* a = plain(root, 0, 0, 100, 100);
  Layer* b = plain(root, 50, 50, 100, 100);
  Layer* c = plain(b, 60, 60, 10, 10);
  // The point lies in both a and b; b was added later and wins.
  EXPECT_EQ(root->frontLayerAt(pt_make(55, 55)), b);
  EXPECT_EQ(root->frontLayerAt(pt_make(69, 69)), c) << "edges inclusive";
  EXPECT_EQ(root->frontLayerAt(pt_make(70, 70)), b);
  EXPECT_EQ(root->frontLayerAt(pt_make(10, 10)), a);
  EXPECT_EQ(root->frontLayerAt(pt_make(300, 250)), root);
}

TEST_F(LayerTree, FreeFrontLayersDetachesSharedLayersAndFreesTheRest) {
  Layer* a = rt::make<Layer>();
  Layer* kept = rt::make<Layer>();
  Layer* inner = rt::make<Layer>();
  a->addFrontLayer(kept);
  a->addFrontLayer(inner);
  inner->addFrontLayer(rt::make<Layer>());
  // This second share makes kept survive: it is only detached and its count stays at 2, while
  // inner is freed together with its own front layer.
  kept->shared();
  a->freeFrontLayers();
  EXPECT_EQ(a->frontLayers(), nullptr);
  EXPECT_EQ(kept->backLayer(), nullptr);
  EXPECT_EQ(kept->shareCount(), 2u);
  // One call for each of the two shares.
  kept->free();
  kept->free();
  a->free();
}

TEST_F(LayerTree, SharedWhenAttachedLayersAreCoOwnedByTheirBackLayer) {
  Layer* a = rt::make<Layer>();
  Layer* b = rt::make<Layer>();
  // With this set, attaching adds a share for the back layer and detaching gives it back, so the
  // count goes 1, 2, 1.
  b->sharedWhenAttached(1);
  a->addFrontLayer(b);
  EXPECT_EQ(b->shareCount(), 2u);
  a->removeFrontLayer(b);
  EXPECT_EQ(b->shareCount(), 1u);
  a->addFrontLayer(b);
  a->free();  // detaches b and gives up the back layer's share
  EXPECT_EQ(b->shareCount(), 1u);
  EXPECT_EQ(b->backLayer(), nullptr);
  b->free();
}

TEST_F(LayerTree, HangOffPlacesBelowAboveOrBesideTheOtherLayer) {
  // The receiver is centred on the other layer: 100 + 20/2 - 60/2 = 80, just below at 100 + 10 =
  // 110. At y 270 it would end past 300, so it goes above at 270 - 40 = 230. A layer 240 high
  // leaves room neither below nor above, so the receiver goes beside it, centred vertically: 30 +
  // 120 - 20 = 130. Clamping at the right gives 400 - 60 = 340.
  struct Case {
    const char* what;
    int ox, oy, ow, oh;  // the other layer
    int x, y;            // where the 60 x 40 receiver lands
  } const cases[] = {
      {"below, centred", 100, 100, 20, 10, 80, 110},
      {"above near the bottom edge", 100, 270, 20, 10, 80, 230},
      {"clamped to the left edge", 0, 100, 20, 10, 0, 110},
      {"clamped to the right edge", 380, 100, 20, 10, 340, 110},
      {"beside when tall", 100, 30, 20, 240, 120, 130},
      {"beside on the left at the right edge", 380, 30, 20, 240, 320, 130},
  };
  for (const Case& c : cases) {
    Layer* other = plain(root, c.ox, c.oy, c.ow, c.oh);
    Layer* l = plain(nullptr, 0, 0, 60, 40);
    l->hangOff(other);
    EXPECT_EQ(l->origin(), pt_make(c.x, c.y)) << c.what << ": " << l->left() << "," << l->top();
  }
}

TEST_F(LayerTree, ContentsBoxesAreRelativeToTheInsideOrigin) {
  Layer* a = plain(root, 100, 100, 50, 40);
  Quad* q = a->maxContentsArea();
  EXPECT_EQ(q->origin(), 0);
  EXPECT_EQ(q->corner(), pt_make(49, 39));
  // The caller owns the rectangle it was given and frees it before asking for the next.
  q->free();
  q = a->contentsQuad();
  EXPECT_EQ(q->origin(), 0);
  // With no front layers the contents box does not collapse to nothing but measures one pixel.
  EXPECT_EQ(q->extent(), pt_make(1, 1));
  q->free();
  // Relative to a, this layer covers (-10,20) to (-1,49). The maximum area joins it with a's own
  // (0,0) to (49,39), which gives (-10,0) to (49,49).
  plain(a, 90, 120, 10, 30);
  q = a->maxContentsArea();
  EXPECT_EQ(q->origin(), pt_make(-10, 0));
  EXPECT_EQ(q->corner(), pt_make(49, 49));
  q->free();
  EXPECT_EQ(a->minMaxContentsX(), pt_make(-10, 49));
  EXPECT_EQ(a->minMaxContentsY(), pt_make(0, 49));
}

}  // namespace layertest

}  // namespace
}  // namespace layer_tree_test
