// The bordered child-window layer: its outside rectangle, what it covers and its pointer test.
#include "toolkit/layer_fixture.h"
#include "toolkit/layers/child_window_border_layer.h"

namespace layertest {
namespace ms_border_layer_test {
namespace {

class MSBorderLayers : public LayerFixture {
 protected:
  void TearDown() override {
    for (MSBorderLayer* l : layers) l->free();
    LayerFixture::TearDown();
  }
  MSBorderLayer* bordered(int width) {
    auto* l = static_cast<MSBorderLayer*>(MSWinLayer::newFrom(MSBorderLayer::staticClass(), nullptr));
    layers.push_back(l);
    l->borderWidth(static_cast<int16_t>(width));
    l->originExtent(pt_make(10, 10), pt_make(100, 50));
    return l;
  }
  std::vector<MSBorderLayer*> layers;
};

TEST_F(MSBorderLayers, TheBorderLiesOutsideTheInsideRectangle) {
  MSBorderLayer* l = bordered(3);
  EXPECT_EQ(l->outsideOrigin(), pt_make(7, 7));
  EXPECT_EQ(l->outsideExtent(), pt_make(106, 56));
  l->outsideOrigin(0);
  EXPECT_EQ(l->origin(), pt_make(3, 3));
  l->borderWidth(0);
  EXPECT_EQ(l->outsideOrigin(), l->origin());
  EXPECT_EQ(l->outsideExtent(), pt_make(100, 50));
}

TEST_F(MSBorderLayers, ItCoversItsOutsideRectangleAndTakesThePointerOnlyWhenVisible) {
  MSBorderLayer* l = bordered(3);
  RectList* in = RectList::node(pt_make(7, 7), pt_make(106, 56));
  RectList* out = RectList::node(pt_make(7, 7), pt_make(107, 56));
  EXPECT_EQ(l->covers(in), 1);
  EXPECT_EQ(l->coversList(nullptr), 1);
  in->append(out);
  EXPECT_EQ(l->coversList(in), 0) << "one rectangle reaching outside";
  RectList::release(in);
  EXPECT_EQ(l->outsideContainsPt(pt_make(50, 30)), 0) << "hidden";
  root->addFrontLayer(l);
  l->show();
  EXPECT_EQ(l->outsideContainsPt(pt_make(7, 7)), 1);
  EXPECT_EQ(l->outsideContainsPt(pt_make(112, 30)), 1);
  EXPECT_EQ(l->outsideContainsPt(pt_make(113, 30)), 0);
}

}  // namespace layertest

}  // namespace
}  // namespace ms_border_layer_test
