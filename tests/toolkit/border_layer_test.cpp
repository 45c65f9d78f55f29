// Bordered layers drawn on a headless main window, read back pixel by pixel: the 3-D rings, the
// plain and double borders, the selection ring; the outside geometry; and the opaque layer's
// forwarding of button events and its contents area.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/class_def.h"
#include "support/rt_errors.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/layers/opaque_layer.h"

namespace layertest {
namespace border_layer_test {
namespace {

// Records the forwarded button events it receives.
class ClientProbe : public rt::Object {
  TS_OBJECT(ClientProbe)
 public:
  std::vector<Layer*> downs;
  // Notes who called as well as that a call came, so a test can check that the layer passed itself
  // as the sender.
  int leftButtonDownFrom(Layer* l) {
    downs.push_back(l);
    return 1;
  }
};

class Watcher : public rt::Object {
  TS_OBJECT(Watcher)
 public:
  int changes = 0;
  // Counts this one aspect and lets other change notices pass, so the expected counts don't depend
  // on what else a layer announces.
  void updateBecause(rt::Object*, rt::Sel aspect) override {
    if (aspect == rt::sel<"contentsAreaChanged">) ++changes;
  }
};

// Only the press selector is registered. The missing leftButtonUpFrom: is deliberate: the
// forwarding test uses this class as the client that can't answer a release.
TS_CLASS(ClientProbe, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(),
         TS_OP("leftButtonDownFrom:", leftButtonDownFrom));
TS_CLASS(Watcher, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS());

// Each role gets a palette index of its own, so a pixel read back names the part of the border
// that painted it.
constexpr int kShadow = 20, kHilite = 21, kLine = 22, kInside = 23, kSelect = 24;

class BorderLayers : public LayerFixture {
 protected:
  // The standard 3-D colours are globals shared with other tests. The old pointers are saved
  // before the replacements go in, and TearDown frees the replacements before putting the old ones
  // back.
  void SetUp() override {
    LayerFixture::SetUp();
    gp_setPaletteEntry(kShadow, 10, 20, 30);
    gp_setPaletteEntry(kHilite, 200, 210, 220);
    gp_setPaletteEntry(kLine, 250, 0, 250);
    gp_setPaletteEntry(kInside, 0, 250, 250);
    gp_setPaletteEntry(kSelect, 250, 250, 0);
    shadow = stdShadow3D;
    hilite = stdHilite3D;
    stdShadow3D = SolidColor::withColorIndex(kShadow);
    stdHilite3D = SolidColor::withColorIndex(kHilite);
  }
  void TearDown() override {
    stdShadow3D->free();
    stdHilite3D->free();
    stdShadow3D = shadow;
    stdHilite3D = hilite;
    LayerFixture::TearDown();
  }
  // A bordered layer of a 10 x 6 inside at (50, 40).
  BorderLayer* framed(int width, int looks3D, int near) {
    // The origin and extent describe the inside only; the border lies around it. With width 4 the
    // layer therefore paints from (46, 36) to (63, 49).
    BorderLayer* l = rt::make<BorderLayer>();
    made.push_back(l);
    l->borderWidth(int16_t(width));
    l->looks3D(looks3D);
    l->appearsNear(near);
    l->insideColorIndex(kInside);
    l->borderColorIndex(kLine);
    l->originExtent(pt_make(50, 40), pt_make(10, 6));
    root->addFrontLayer(l);
    l->show();
    return l;
  }
  // The colour index at a point of the layer's own coordinates.
  int px(int x, int y) { return at(50 + x, 40 + y); }

  SolidColor* shadow = nullptr;
  SolidColor* hilite = nullptr;
};

TEST_F(BorderLayers, ThreeDimensionalRingsAreShadedAndCornersEndInTheHighlight) {
  struct Case {
    int width, near;
  };
  for (const Case c : {Case{1, 1}, Case{1, 0}, Case{4, 1}}) {
    SCOPED_TRACE(testing::Message() << "width " << c.width << " near " << c.near);
    BorderLayer* l = framed(c.width, 1, c.near);
    // A near layer is dark at the lower right and light at the upper left; a far one swaps the
    // two.
    const int lowerRight = c.near ? kShadow : kHilite, upperLeft = c.near ? kHilite : kShadow;
    const int w = 10, h = 6;
    // Ring 1 touches the inside and ring c.width is the outermost. The side loops leave out the
    // corners, which are checked on their own: for ring 4, x runs from -3 to 12 while the corners
    // sit at -4 and 13.
    for (int i = 1; i <= c.width; ++i) {
      for (int x = -i + 1; x <= w + i - 2; ++x) {
        ASSERT_EQ(px(x, h + i - 1), lowerRight) << "bottom " << x;
        ASSERT_EQ(px(x, -i), upperLeft) << "top " << x;
      }
      for (int y = -i + 1; y <= h + i - 2; ++y) {
        ASSERT_EQ(px(w + i - 1, y), lowerRight) << "right " << y;
        ASSERT_EQ(px(-i, y), upperLeft) << "left " << y;
      }
      EXPECT_EQ(px(w + i - 1, -i), upperLeft);  // drawn twice, last in the highlight
      EXPECT_EQ(px(-i, h + i - 1), upperLeft);
      EXPECT_EQ(px(w + i - 1, h + i - 1), lowerRight);
      EXPECT_EQ(px(-i, -i), upperLeft);
    }
    EXPECT_EQ(px(0, 0), kInside);
    EXPECT_EQ(px(w - 1, h - 1), kInside);
    // One pixel beyond the outermost ring the window's base colour must be intact, so the border
    // paints no wider than its width.
    EXPECT_EQ(px(-c.width - 1, 0), kBaseColor);
    EXPECT_EQ(px(w + c.width, h + c.width), kBaseColor);
    // The next case draws at the same place, so this one must be gone from both the screen and the
    // layer list.
    l->erase();
    root->removeFrontLayer(l);
  }
}

TEST_F(BorderLayers, FlatBordersArePlainBandsOrDoubleLinedAndTheSelectionRingIsOutermost) {
  BorderLayer* plain = framed(2, 0, 1);
  for (int d : {-1, -2}) {
    EXPECT_EQ(px(d, d), kLine);
    // The mirrored point on the lower right: -1 gives (10, 6) and -2 gives (11, 7).
    EXPECT_EQ(px(9 - d, 5 - d), kLine);
  }
  plain->erase();
  root->removeFrontLayer(plain);
  BorderLayer* twice = framed(3, 0, 1);
  EXPECT_EQ(px(-3, 2), kLine);  // the outer line
  EXPECT_EQ(px(-2, 2), kInside);  // the band in the inside colour
  EXPECT_EQ(px(-1, 2), kLine);  // the inner line
  EXPECT_EQ(px(4, -2), kInside);
  twice->selected(1);
  SolidColor* ring = SolidColor::withColorIndex(kSelect);
  twice->selectionColor(ring);
  // Released before the repaint, so the ring must be drawn without relying on the caller's object.
  ring->free();
  twice->repaint();
  EXPECT_EQ(px(-3, 2), kSelect);
  // The outermost lower right corner: 9 + 3 and 5 + 3.
  EXPECT_EQ(px(12, 8), kSelect);
  EXPECT_EQ(px(-1, 2), kLine);
}

TEST_F(BorderLayers, OutsideGeometryColoursAndCovering) {
  BorderLayer* l = rt::make<BorderLayer>();
  made.push_back(l);
  EXPECT_EQ(l->borderWidth(), 1);
  EXPECT_EQ(l->looks3D(), 1);
  EXPECT_EQ(l->appearsNear(), 1);
  EXPECT_EQ(l->selected(), 0);
  // The width comes first because the outside calls are converted with it: the origin moves in by
  // 3 to (103, 53), and the extent loses 3 on both sides, 40 - 6 = 34 and 20 - 6 = 14.
  l->borderWidth(3);
  l->outsideOrigin(pt_make(100, 50));
  l->outsideExtent(pt_make(40, 20));
  EXPECT_EQ(l->origin(), pt_make(103, 53));
  EXPECT_EQ(l->extent(), pt_make(34, 14));
  // An equal colour keeps the copy held; another replaces it.
  SolidColor* c = SolidColor::withColorIndex(kInside);
  l->insideColor(c);
  rt::Object* held = l->insideColor();
  EXPECT_NE(held, c);
  l->insideColor(c);
  EXPECT_EQ(l->insideColor(), held);
  c->free();
  root->addFrontLayer(l);
  // The last pixel inside the outside box, 100 + 40 - 1 and 50 + 20 - 1. Visibility is part of the
  // answer, so the same point is asked again after show().
  EXPECT_EQ(l->outsideContainsPt(pt_make(139, 69)), 0) << "not visible";
  l->show();
  EXPECT_EQ(l->outsideContainsPt(pt_make(139, 69)), 1);
  EXPECT_EQ(l->outsideContainsPt(pt_make(140, 69)), 0);
  // Both ends of the outside box are included.
  EXPECT_EQ(l->outsideContainsPt(pt_make(100, 50)), 1);
  EXPECT_EQ(l->outsideContainsPt(pt_make(99, 50)), 0);
  EXPECT_EQ(l->outsideContainsPt(pt_make(100, 49)), 0);
  EXPECT_EQ(l->outsideContainsPt(pt_make(139, 70)), 0);
  EXPECT_EQ(l->coversList(nullptr), 1);
}

TEST_F(BorderLayers, OpaqueLayersForwardButtonsAndAnnounceTheirContentsArea) {
  auto* o = rt::make<OpaqueLayer>();
  made.push_back(o);
  EXPECT_EQ(o->origin(), kPtUnset);
  auto* client = rt::make<ClientProbe>();
  o->setClient(client);
  EXPECT_EQ(o->leftButtonDown(), 1);
  EXPECT_EQ(o->leftButtonUp(), 1) << "a client without leftButtonUpFrom: gets nothing";
  ASSERT_EQ(client->downs.size(), 1u);
  EXPECT_EQ(client->downs[0], o);
  o->doEventTransfers(0);
  o->leftButtonDown();
  EXPECT_EQ(client->downs.size(), 1u);
  o->doEventTransfers(2);  // only exactly 1 forwards
  o->leftButtonDown();
  EXPECT_EQ(client->downs.size(), 1u);
  {
    RtErrors errors;
    // A layer that is its own client would forward its events to itself; the call reports an error
    // instead.
    o->setClient(o);
    EXPECT_EQ(errors.last(), "bad object");
  }
  o->originExtent(pt_make(10, 10), pt_make(50, 50));
  auto* w = rt::make<Watcher>();
  o->addDependent(w);
  Layer* front = plain(o, 20, 20, 10, 10);
  // Makes the opaque layer hear of its front layer's changes, which the last step needs.
  front->addDependent(o);
  o->checkContentsArea();
  EXPECT_EQ(w->changes, 1);
  o->checkContentsArea();
  EXPECT_EQ(w->changes, 1) << "unchanged: no notice";
  front->outsideOrigin(pt_make(100, 100));
  // No checkContentsArea() call here: the change notice from the front layer leads the opaque
  // layer to announce the new area.
  front->changed(rt::sel<"origin:">);
  EXPECT_EQ(w->changes, 2);
  // The links are undone before the watcher is freed, so no later notice can reach a dead object.
  o->removeDependent(w);
  o->removeFrontLayer(front);
  front->removeDependent(o);
  w->free();
  client->free();
}

}  // namespace
}  // namespace border_layer_test
}  // namespace layertest
