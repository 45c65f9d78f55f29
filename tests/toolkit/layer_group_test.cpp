// Layer groups: growing to fit added layers, laying them out in a row or a column, and swapping
// one layer for another of the same size.
#include "toolkit/layer_fixture.h"
#include "toolkit/layers/layer_group.h"

namespace layer_group_test {
namespace {

using layertest::LayerFixture;

class LayerGroupTest : public LayerFixture {
 protected:
  LayerGroup* group(int x, int y, int w, int h) {
    LayerGroup* g = LayerGroup::create(LayerGroup::staticClass());
    made.push_back(g);
    g->originExtent(pt_make(x, y), pt_make(w, h));
    root->addFrontLayer(g);
    return g;
  }
  // A layer kept by the test until it is added somewhere.
  Layer* loose(int w, int h) {
    Layer* l = rt::make<Layer>();
    l->originExtent(0, pt_make(w, h));
    loose_.push_back(l);
    return l;
  }
  // A group detaches its front layers as it goes, it does not free them: the test frees them all,
  // added or not, and each leaves its group as it goes.
  void TearDown() override {
    for (Layer* l : loose_) l->free();
    LayerFixture::TearDown();
  }
  std::vector<Layer*> loose_;
};

std::string box(Layer* l) {
  return "(" + std::to_string(l->left()) + "," + std::to_string(l->top()) + ")-(" + std::to_string(l->right()) +
         "," + std::to_string(l->bottom()) + ")";
}

TEST_F(LayerGroupTest, StartsWithoutBorderAndAutoSizingOff) {
  LayerGroup* g = group(0, 0, 10, 10);
  EXPECT_EQ(g->borderWidth(), 0);
  EXPECT_EQ(g->autoSizing(), 0);
  EXPECT_EQ(g->layersPerRow(), 32767);
  // Initialising starts a group afresh, forgetting its back and front layers with the rest: one
  // attached to none, as at its creation, since its back layer would go on listing it.
  LayerGroup* fresh = LayerGroup::create(LayerGroup::staticClass());
  fresh->autoSizing(1)->layersPerRow(2);
  fresh->initialize();
  EXPECT_EQ(fresh->autoSizing(), 0);
  EXPECT_EQ(fresh->layersPerRow(), 32767);
  fresh->free();
  g->format();  // no front layers: nothing happens
  EXPECT_EQ(box(g), "(0,0)-(9,9)");
  g->addFrontLayer(nullptr);
  EXPECT_EQ(g->frontLayerCount(), 0u);
}

TEST_F(LayerGroupTest, AutoSizingGrowsToFitAndLaysOutARow) {
  LayerGroup* g = group(100, 50, 50, 10);
  g->autoSizing(1);
  for (int i = 0; i < 3; ++i) g->addFrontLayer(loose(30, 20));
  EXPECT_EQ(g->width(), 170);
  EXPECT_EQ(g->height(), 60);
  EXPECT_EQ(box(g->frontLayerAtIndex(0)), "(120,70)-(149,89)");
  EXPECT_EQ(box(g->frontLayerAtIndex(1)), "(170,70)-(199,89)");
  EXPECT_EQ(box(g->frontLayerAtIndex(2)), "(220,70)-(249,89)");

  // The width never shrinks; the height follows the tallest layer.
  g->extent(pt_make(400, 60));
  g->addFrontLayer(loose(10, 5));
  EXPECT_EQ(g->width(), 400);
  EXPECT_EQ(g->height(), 60);
}

TEST_F(LayerGroupTest, AutoSizingSeesLayersAttachedFromTheirSide) {
  LayerGroup* g = group(100, 50, 50, 10);
  g->autoSizing(1);
  loose(30, 20)->attachTo(g);
  loose(30, 20)->attachTo(g, pt_make(5, 5));
  EXPECT_EQ(g->width(), 120);
  EXPECT_EQ(g->height(), 60);
}

TEST_F(LayerGroupTest, LayersPerRowLimitsTheResize) {
  LayerGroup* g = group(0, 0, 50, 10);
  g->autoSizing(1)->layersPerRow(2);
  g->addFrontLayer(loose(30, 20));
  g->addFrontLayer(loose(30, 20));
  EXPECT_EQ(g->width(), 120);
  g->addFrontLayer(loose(30, 30));
  EXPECT_EQ(g->width(), 120);
  EXPECT_EQ(g->height(), 60);
}

TEST_F(LayerGroupTest, FormatChoosesTheLayoutWithTheLargerGap) {
  LayerGroup* g = group(0, 0, 60, 200);  // narrow and tall: a column
  Layer* a = loose(40, 20);
  Layer* b = loose(20, 40);
  g->addFrontLayer(a);
  g->addFrontLayer(b);
  g->format();
  // Vertical gap (200 - 60) / 3 = 46, horizontal (60 - 60) / 3 = 0.
  EXPECT_EQ(box(a), "(10,46)-(49,65)");
  EXPECT_EQ(box(b), "(20,112)-(39,151)");

  g->extent(pt_make(50, 30));  // both gaps negative; the horizontal one is larger: an overlapping row
  // Horizontal (50 - 60) / 3 = -3, vertical (30 - 60) / 3 = -10.
  EXPECT_EQ(box(a), "(-3,5)-(36,24)");
  EXPECT_EQ(box(b), "(34,-5)-(53,34)");
}

TEST_F(LayerGroupTest, ReplaceWithPutsTheNewLayerInTheOldPlace) {
  RtErrors errors;
  LayerGroup* g = group(0, 0, 200, 100);
  Layer* a = loose(30, 20);
  Layer* b = loose(30, 20);
  g->addFrontLayer(a);
  g->addFrontLayer(b);
  g->format();
  PT where = a->origin();
  Layer* c = loose(30, 20);
  g->replaceWith(a, c);
  EXPECT_EQ(errors.count(), 0u);
  EXPECT_EQ(c->origin(), where);
  EXPECT_EQ(g->lastFrontLayer(), c);
  EXPECT_FALSE(g->hasFrontLayer(a));

  Layer* wide = loose(31, 20);
  g->replaceWith(b, wide);
  EXPECT_EQ(errors.last(), "unable to handle unmatched extents");
  EXPECT_EQ(wide->origin(), b->origin()) << "moved before the extents are compared";
  EXPECT_TRUE(g->hasFrontLayer(b));

  g->replaceWith(a, loose(30, 20));
  EXPECT_EQ(errors.last(), "old layer does not exist");
}

}  // namespace
}  // namespace layer_group_test
