// The bordered child-window layer: its outside rectangle, what it covers and its pointer test.
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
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

int index_of(rt::Object* c) {
  return c && c->respondsTo(rt::sel<"colorIndex">) ? int(c->perform(rt::sel<"colorIndex">).integer()) : -1;
}

// A new bordered child-window layer starts without a border, shaded and raised, in the standard
// inside and border colours of a framed layer: the colour map's 3-D background and foreground,
// or, before a colour map made them, the indexes they stand for (7 and 0).
TEST_F(MSBorderLayers, StartsWithoutBorderInTheStandardColours) {
  SolidColor* background3D = stdBackground3D;
  SolidColor* foreground = stdForeground;
  struct Case {
    int inside, border;  // -1: no shared colour
    int wantInside, wantBorder;
  };
  for (const Case c : {Case{-1, -1, 7, 0}, Case{23, 22, 23, 22}}) {
    SCOPED_TRACE(c.inside);
    stdBackground3D = c.inside < 0 ? nullptr : SolidColor::withColorIndex(uint16_t(c.inside));
    stdForeground = c.border < 0 ? nullptr : SolidColor::withColorIndex(uint16_t(c.border));
    auto* l = static_cast<MSBorderLayer*>(MSWinLayer::newFrom(MSBorderLayer::staticClass(), nullptr));
    layers.push_back(l);
    EXPECT_EQ(l->borderWidth(), 0);
    EXPECT_EQ(l->looks3D(), 1);
    EXPECT_EQ(l->appearsNear(), 1);
    EXPECT_EQ(index_of(l->insideColor()), c.wantInside);
    EXPECT_EQ(index_of(l->borderColor()), c.wantBorder);
    if (stdBackground3D) {
      EXPECT_NE(l->insideColor(), static_cast<rt::Object*>(stdBackground3D));  // a copy
    }
    for (SolidColor* made : {stdBackground3D, stdForeground})
      if (made) made->free();
  }
  stdBackground3D = background3D;
  stdForeground = foreground;
}

constexpr int kShade = 20, kLight = 21, kLine = 22, kBand = 23;

// The border by width: none below 1, a plain band of the border colour for 1 and 2, from 3 a band
// of the inside colour between two lines of the border colour; shaded rings with the 3-D look,
// dark at the bottom when raised and at the top when sunken.
TEST_F(MSBorderLayers, TheBorderIsPlainDoubleOrShadedByWidthAndLook) {
  gp_setPaletteEntry(kShade, 10, 20, 30);
  gp_setPaletteEntry(kLight, 200, 210, 220);
  gp_setPaletteEntry(kLine, 250, 0, 250);
  gp_setPaletteEntry(kBand, 0, 250, 250);
  SolidColor* shadow = stdShadow3D;
  SolidColor* hilite = stdHilite3D;
  stdShadow3D = SolidColor::withColorIndex(kShade);
  stdHilite3D = SolidColor::withColorIndex(kLight);
  SolidColor* line = SolidColor::withColorIndex(kLine);
  SolidColor* band = SolidColor::withColorIndex(kBand);
  struct Case {
    int width, looks3D, near;
    std::vector<int> left;  // the colours at 1, 2, 3 and 4 pixels left of the inside, mid-height
    int bottom, top;        // just below and just above the inside
  };
  const int B = kBaseColor;
  const Case cases[] = {
      {0, 0, 1, {B, B, B, B}, B, B},
      {1, 0, 1, {kLine, B, B, B}, kLine, kLine},
      {2, 0, 1, {kLine, kLine, B, B}, kLine, kLine},
      {3, 0, 1, {kLine, kBand, kLine, B}, kLine, kLine},
      {4, 0, 1, {kLine, kBand, kBand, kLine}, kLine, kLine},
      {1, 1, 1, {kLight, B, B, B}, kShade, kLight},
      {1, 1, 0, {kShade, B, B, B}, kLight, kShade},
      {2, 1, 1, {kLight, kLight, B, B}, kShade, kLight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "width " << c.width << " 3-D " << c.looks3D << " near " << c.near);
    MSBorderLayer* l = bordered(c.width);
    l->looks3D(c.looks3D);
    l->appearsNear(c.near);
    l->borderColor(line);
    l->insideColor(band);
    root->addFrontLayer(l);
    l->show();
    for (int d = 1; d <= 4; ++d) EXPECT_EQ(at(10 - d, 35), c.left[size_t(d - 1)]) << d << " left";
    EXPECT_EQ(at(50, 60), c.bottom);
    EXPECT_EQ(at(50, 9), c.top);
    l->erase();
    root->removeFrontLayer(l);
  }
  line->free();
  band->free();
  stdShadow3D->free();
  stdHilite3D->free();
  stdShadow3D = shadow;
  stdHilite3D = hilite;
}

}  // namespace layertest

}  // namespace
}  // namespace ms_border_layer_test
