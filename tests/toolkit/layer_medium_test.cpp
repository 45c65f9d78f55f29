// The outside geometry of layers (also under a border override), the translation of drawing calls
// onto the current medium, and the plain and double borders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/class_def.h"
#include "support/rt_errors.h"
#include "toolkit/layers/layer_medium.h"

namespace layer_medium_test {
namespace {

// Checks a layer's outside rectangle and what reaches the medium when the layer draws, by
// comparing text. This helper renders a point as "(x,y)", and the recording classes below turn
// each call they receive into one such string, so a test can compare a whole sequence in order.
// The fixture makes a recording medium the global currentMedium before the layer draws and puts
// the old one back afterwards. A point given to the layer arrives as layer origin plus point minus
// medium origin, so moving either origin shifts the recorded numbers. Sizes, and points inside an
// image, arrive unchanged.
std::string pt(PT p) { return "(" + std::to_string(pt_x(p)) + "," + std::to_string(pt_y(p)) + ")"; }

// Records the primitives that reach it, in its own coordinates.
class RecordingMedium : public DispMedium {
  TS_OBJECT(RecordingMedium)
 public:
  DispMedium* drawLineFromToColorIndexLineTypeRuleClipBy(PT from, PT to, int32_t color, int32_t lineType,
                                                         int32_t rule, Quad* clip) override {
    // The clip is compared by address, and a mismatch adds " wrong clip" to the text, so a test
    // comparing exact strings also checks which clip object was passed.
    calls.push_back("line " + pt(from) + pt(to) + " c" + std::to_string(color) + " t" + std::to_string(lineType) +
                    " r" + std::to_string(rule) + (clip == expectedClip ? "" : " wrong clip"));
    return this;
  }
  DispMedium* fillColorIndexAtSizeRuleClipBy(int16_t color, PT at, PT size, int32_t rule, Quad*) override {
    // The clip is left unnamed and unrecorded here; among these overrides, drawing a line is what
    // checks it.
    calls.push_back("fill " + std::to_string(color) + " " + pt(at) + pt(size) + " r" + std::to_string(rule));
    return this;
  }
  DispMedium* copyImageAtSizeToRule(PT from, PT size, PT to, int32_t) override {
    calls.push_back("copy " + pt(from) + pt(size) + pt(to));
    return this;
  }
  DispMedium* drawImageAtSizeFromAtRuleClipByMask(PT at, PT size, void*, PT from, int32_t, Quad*, void*) override {
    // Both points are recorded because they live in different spaces: the first is on the medium,
    // the last lies inside the image.
    calls.push_back("image " + pt(at) + pt(size) + pt(from));
    return this;
  }
  DispMedium* drawEllipsePoint2BorderEdgeClrIdxInsideClrIdxRuleClipBy(PT p1, PT p2, int32_t border, int32_t edge,
                                                                      int32_t inside, int32_t, Quad*) override {
    calls.push_back("ellipse " + pt(p1) + pt(p2) + " b" + std::to_string(border) + " e" + std::to_string(edge) +
                    " i" + std::to_string(inside));
    return this;
  }
  DispMedium* drawCircleRadiusColorIndexRuleClipBy(PT center, int16_t radius, int32_t, int32_t, Quad*) override {
    calls.push_back("circle " + pt(center) + " r" + std::to_string(radius));
    return this;
  }
  DispMedium* readImageAtSizeIntoAt(PT at, PT size, void*, PT into) override {
    calls.push_back("read " + pt(at) + pt(size) + pt(into));
    return this;
  }
  DispMedium* fillPatternOfSizeAtSizeRuleClipBy(void*, PT patternSize, PT at, PT size, int32_t, Quad*) override {
    calls.push_back("pattern " + pt(patternSize) + pt(at) + pt(size));
    return this;
  }
  DispMedium* textWriteLengthAtFontForegroundBackgroundRuleClipBy(const char* text, int16_t length, PT at,
                                                                  rt::Object*, int32_t, int32_t, int32_t,
                                                                  Quad*) override {
    // The text is cut to the given length, so the record shows how many characters were asked for
    // even when the string goes on.
    calls.push_back("text " + std::string(text, size_t(length)) + " " + pt(at));
    return this;
  }
  DispMedium* lock(Quad* area) override {
    // Dereferences the area to record its origin, so a lock reaching this medium must bring a
    // rectangle.
    calls.push_back("lock " + pt(area->origin()));
    return this;
  }
  std::vector<std::string> calls;
  // Set by the fixture to the layer under test; while it is null, a line that does pass a clip is
  // recorded as wrong.
  Quad* expectedClip = nullptr;
};
TS_CLASS(RecordingMedium, DispMedium, "#SSiii", rt::Archivable::no, TS_FIELDS());

// A fill colour that records the bands it is asked to paint.
class RecordingColor : public DispObject {
  TS_OBJECT(RecordingColor)
 public:
  DispObject* displayAtSizeRuleClipByOn(PT at, PT size, int32_t rule, Quad*, DispMedium* on) override {
    // Coordinates are recorded as they arrive, already in the medium's space. The suffix "
    // elsewhere" appears if the band is aimed at a medium other than the current one.
    bands.push_back(pt(at) + pt(size) + " r" + std::to_string(rule) + (on == currentMedium ? "" : " elsewhere"));
    return this;
  }
  // The index shows up as "c7" in the recorded outlines. TS_OP registers it under its name, so it
  // can also be reached by selector.
  int32_t colorIndex() const { return 7; }
  std::vector<std::string> bands;
};
TS_CLASS(RecordingColor, DispObject, "#SSiii", rt::Archivable::no, TS_FIELDS(), TS_OP("colorIndex", colorIndex));

// A layer with a border of width 2 that overrides only the four outside primitives.
class Bordered : public LayerMedium {
  TS_OBJECT(Bordered)
 public:
  using LayerMedium::outsideExtent;
  using LayerMedium::outsideOrigin;
  // With the inside at (10,20) extent (5,4), the outside starts at (8,18) and measures (9,8): the
  // extent grows by 4 because the border lies on both sides.
  PT outsideOrigin() const override { return pt_subScalar(origin(), 2); }
  PT outsideExtent() const override { return pt_addScalar(extent(), 4); }
  LayerMedium* outsideOrigin(PT p) override {
    // The setter must undo exactly what the reader adds, or an outside position would not read
    // back: setting (92,93) stores the inside origin (94,95).
    origin(pt_addScalar(p, 2));
    return this;
  }
  LayerMedium* outsideExtent(PT e) override {
    // Takes both sides of the border off again, so an outside extent of (10,10) leaves (6,6)
    // inside.
    extent(pt_subScalar(e, 4));
    return this;
  }
};
TS_CLASS(Bordered, LayerMedium, "#SSiii", rt::Archivable::no, TS_FIELDS());

// Points currentMedium at a recording medium for the test.
class LayerMediumTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // currentMedium is a global shared with other tests, so the previous value is kept for
    // TearDown.
    saved_ = currentMedium;
    medium_ = rt::make<RecordingMedium>();
    currentMedium = medium_;
    layer_ = rt::make<LayerMedium>();
    layer_->originExtent(pt_make(10, 20), pt_make(5, 4));
    // The layer serves as its own clip rectangle, and the tests pass it as such to the drawing
    // calls.
    medium_->expectedClip = layer_;
  }
  void TearDown() override {
    // Restored before the recording medium is freed, so the global does not point at a dead
    // object.
    currentMedium = saved_;
    layer_->free();
    medium_->free();
  }
  DispMedium* saved_ = nullptr;
  RecordingMedium* medium_ = nullptr;
  LayerMedium* layer_ = nullptr;
};

TEST_F(LayerMediumTest, OutsideReadersWithoutABorder) {
  LayerMedium* l = layer_;
  // The corner is the last pixel inside, not one past it: 10 + 5 - 1 = 14 and 20 + 4 - 1 = 23.
  EXPECT_EQ(pt(l->outsideCorner()), "(14,23)");
  EXPECT_EQ(pt(l->outsideBottomRight()), "(14,23)");
  EXPECT_EQ(pt(l->outsideTopLeft()), "(10,20)");
  EXPECT_EQ(pt(l->outsideTopCenter()), "(12,20)");
  EXPECT_EQ(pt(l->outsideTopRight()), "(14,20)");
  EXPECT_EQ(pt(l->outsideCenterLeft()), "(10,22)");
  // The centre is the origin plus half the extent in whole numbers: 10 + 5/2 = 12 and 20 + 4/2 =
  // 22. The other centre points take one coordinate from here and one from an edge.
  EXPECT_EQ(pt(l->outsideCenter()), "(12,22)");
  EXPECT_EQ(pt(l->outsideCenterRight()), "(14,22)");
  EXPECT_EQ(pt(l->outsideBottomLeft()), "(10,23)");
  EXPECT_EQ(pt(l->outsideBottomCenter()), "(12,23)");
  EXPECT_EQ(l->outsideRight(), 14);
  EXPECT_EQ(l->outsideBottom(), 23);
  // Adjacent values name the first pixel beyond each edge, so a neighbour placed there touches the
  // layer without overlapping it.
  EXPECT_EQ(l->adjacentLeft(), 9);
  EXPECT_EQ(l->adjacentTop(), 19);
  EXPECT_EQ(l->adjacentRight(), 15);
  EXPECT_EQ(l->adjacentBottom(), 24);
  for (PT corner : {pt_make(10, 20), pt_make(14, 20), pt_make(10, 23), pt_make(14, 23)})
    EXPECT_EQ(l->outsideContainsPt(corner), 1) << pt(corner);
  // One pixel past each edge in turn; together with the corners above this pins both ends of the
  // range as inclusive.
  for (PT beyond : {pt_make(9, 20), pt_make(15, 20), pt_make(10, 19), pt_make(14, 24)})
    EXPECT_EQ(l->outsideContainsPt(beyond), 0) << pt(beyond);
  // Relative means measured from the origin, and the result may lie outside the layer: y 25 gives
  // 5 although the height is 4.
  EXPECT_EQ(pt(l->asRelative(pt_make(11, 25))), "(1,5)");
  EXPECT_EQ(pt(l->asAbsolute(pt_make(1, 5))), "(11,25)");
  // The default extent does not depend on the layer's present size, which is (5,4) here.
  EXPECT_EQ(pt(l->defaultExtent()), "(50,50)");
}

// Setters for an edge, centre or named point move the rectangle and keep its size; the corner,
// width and height setters keep the origin and change the size. For instance, outsideBottomRight:
// (100,100) puts the origin at 100 - 4 = 96 and 100 - 3 = 97, while outsideCorner: (19,29) gives
// the extent 19 - 10 + 1 = 10 by 29 - 20 + 1 = 10.
TEST_F(LayerMediumTest, OutsideSettersMoveOrResize) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*apply)(LayerMedium*);
    const char* origin;  // outside origin after the call, from (10, 20) extent (5, 4)
    const char* extent;
  } cases[] = {
      {"outsideCenter:", [](LayerMedium* l) { l->outsideCenter(pt_make(100, 100)); }, "(98,98)", "(5,4)"},
      {"outsideBottomRight:", [](LayerMedium* l) { l->outsideBottomRight(pt_make(100, 100)); }, "(96,97)", "(5,4)"},
      {"outsideTopCenter:", [](LayerMedium* l) { l->outsideTopCenter(pt_make(100, 100)); }, "(98,100)", "(5,4)"},
      {"outsideTopRight:", [](LayerMedium* l) { l->outsideTopRight(pt_make(100, 100)); }, "(96,100)", "(5,4)"},
      {"outsideCenterLeft:", [](LayerMedium* l) { l->outsideCenterLeft(pt_make(100, 100)); }, "(100,98)", "(5,4)"},
      {"outsideCenterRight:", [](LayerMedium* l) { l->outsideCenterRight(pt_make(100, 100)); }, "(96,98)", "(5,4)"},
      {"outsideBottomLeft:", [](LayerMedium* l) { l->outsideBottomLeft(pt_make(100, 100)); }, "(100,97)", "(5,4)"},
      {"outsideBottomCenter:", [](LayerMedium* l) { l->outsideBottomCenter(pt_make(100, 100)); }, "(98,97)",
       "(5,4)"},
      {"outsideTopLeft:", [](LayerMedium* l) { l->outsideTopLeft(pt_make(1, 2)); }, "(1,2)", "(5,4)"},
      {"outsideLeft:", [](LayerMedium* l) { l->outsideLeft(0); }, "(0,20)", "(5,4)"},
      {"outsideTop:", [](LayerMedium* l) { l->outsideTop(0); }, "(10,0)", "(5,4)"},
      {"outsideRight:", [](LayerMedium* l) { l->outsideRight(100); }, "(96,20)", "(5,4)"},
      {"outsideBottom:", [](LayerMedium* l) { l->outsideBottom(100); }, "(10,97)", "(5,4)"},
      {"outsideCorner:", [](LayerMedium* l) { l->outsideCorner(pt_make(14, 23)); }, "(10,20)", "(5,4)"},
      {"outsideCorner: larger", [](LayerMedium* l) { l->outsideCorner(pt_make(19, 29)); }, "(10,20)", "(10,10)"},
      {"outsideWidth:", [](LayerMedium* l) { l->outsideWidth(9); }, "(10,20)", "(9,4)"},
      {"outsideHeight:", [](LayerMedium* l) { l->outsideHeight(9); }, "(10,20)", "(5,9)"},
  };
  for (const Case& c : cases) {
    // Each row starts from the same rectangle, so no result depends on the rows before it.
    layer_->originExtent(pt_make(10, 20), pt_make(5, 4));
    c.apply(layer_);
    EXPECT_EQ(pt(layer_->outsideOrigin()), c.origin) << c.name;
    EXPECT_EQ(pt(layer_->outsideExtent()), c.extent) << c.name;
  }
}

// The outside rectangle of (10, 20) extent (5, 4) runs to the corner (14, 23), both ends included.
TEST_F(LayerMediumTest, OutsideContainsRectOnAndBeyondEachEdge) {
  // The first row equals the outside rectangle and the second lies within it; each of the others
  // pushes one edge a single pixel too far.
  struct Case {
    int x0, y0, x1, y1;
    int in;
  } cases[] = {
      {10, 20, 14, 23, 1}, {11, 21, 13, 22, 1}, {9, 20, 14, 23, 0},
      {10, 19, 14, 23, 0}, {10, 20, 15, 23, 0}, {10, 20, 14, 24, 0},
  };
  Quad* q = rt::make<Quad>();
  for (const Case& c : cases) {
    // The table holds int while points are built from 16-bit coordinates, hence the explicit
    // casts.
    q->originCorner(pt_make(int16_t(c.x0), int16_t(c.y0)), pt_make(int16_t(c.x1), int16_t(c.y1)));
    EXPECT_EQ(layer_->outsideContainsRect(q), c.in) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
  }
  q->free();
}

// The subclass changes only the four primitives, so correct answers here show that the derived
// operations go through them instead of reading the inside rectangle directly.
TEST_F(LayerMediumTest, ABorderOverrideCarriesThroughEveryOutsideOperation) {
  auto* b = rt::make<Bordered>();
  b->originExtent(pt_make(10, 20), pt_make(5, 4));  // outside (8, 18) extent (9, 8)
  // Counted from the outside: 8 + 9 - 1 = 16 and 18 + 8 - 1 = 25.
  EXPECT_EQ(pt(b->outsideCorner()), "(16,25)");
  EXPECT_EQ(pt(b->outsideCenter()), "(12,22)");
  EXPECT_EQ(b->adjacentLeft(), 7);
  EXPECT_EQ(b->adjacentRight(), 17);
  EXPECT_EQ(b->adjacentBottom(), 26);
  EXPECT_EQ(b->outsideContainsPt(pt_make(8, 18)), 1);
  Quad* q = rt::make<Quad>()->originCorner(pt_make(8, 18), pt_make(16, 25));
  EXPECT_EQ(b->outsideContainsRect(q), 1);
  // One pixel to the right takes the right edge to 17, past the outside corner at 16.
  q->moveBy(pt_make(1, 0));
  EXPECT_EQ(b->outsideContainsRect(q), 0);
  b->outsideBottomRight(pt_make(100, 100));
  // The outside extent (9,8) is kept, so the origin becomes 100 - 8 = 92 and 100 - 7 = 93; the
  // inside lies 2 further in.
  EXPECT_EQ(pt(b->outsideOrigin()), "(92,93)");
  EXPECT_EQ(pt(b->origin()), "(94,95)");
  b->outsideCorner(pt_make(101, 102));
  // The outside now spans 92 to 101 and 93 to 102, which is (10,10); less the border's 4 this
  // leaves (6,6).
  EXPECT_EQ(pt(b->extent()), "(6,6)");
  // Relative coordinates use the inside origin.
  EXPECT_EQ(pt(b->asRelative(pt_make(94, 95))), "(0,0)");
  q->free();
  b->free();
}

TEST_F(LayerMediumTest, PrimitivesAreTranslatedOntoTheCurrentMedium) {
  layer_->drawLineFromToColorIndexLineTypeRuleClipBy(pt_make(0, 0), pt_make(4, 0), 5, 1, 3, layer_);
  layer_->fillColorIndexAtSizeRuleClipBy(2, pt_make(1, 1), pt_make(3, 3), 6, layer_);
  layer_->copyImageAtSizeToRule(pt_make(0, 0), pt_make(2, 2), pt_make(1, 0), 3);
  layer_->drawImageAtSizeFromAtRuleClipByMask(pt_make(1, 1), pt_make(2, 2), nullptr, pt_make(7, 7), 3, layer_,
                                              nullptr);
  // Called without an area, the lock reaches the medium with a rectangle that starts at the
  // layer's origin.
  layer_->lock();
  medium_->origin(pt_make(10, 20));  // an off-screen image placed where the layer is
  // The same call as the first one: with both origins at (10,20) the shift cancels out and the
  // line arrives with its own coordinates.
  layer_->drawLineFromToColorIndexLineTypeRuleClipBy(pt_make(0, 0), pt_make(4, 0), 5, 1, 3, layer_);
  EXPECT_EQ(medium_->calls, (std::vector<std::string>{
                                "line (10,20)(14,20) c5 t1 r3",
                                "fill 2 (11,21)(3,3) r6",
                                "copy (10,20)(2,2)(11,20)",
                                "image (11,21)(2,2)(7,7)",  // the point inside the image is untouched
                                "lock (10,20)",
                                "line (0,0)(4,0) c5 t1 r3",
                            }));
  // The other primitives translate only the points on the medium.
  medium_->calls.clear();
  // The shift is now (10 - 1, 20 - 2) = (9,18), different in x and y so that swapped axes would
  // show.
  medium_->origin(pt_make(1, 2));
  layer_->drawEllipsePoint2BorderEdgeClrIdxInsideClrIdxRuleClipBy(pt_make(0, 0), pt_make(3, 2), 1, 4, 5, 3, layer_);
  layer_->drawCircleRadiusColorIndexRuleClipBy(pt_make(2, 1), 6, 4, 3, layer_);
  layer_->readImageAtSizeIntoAt(pt_make(1, 1), pt_make(2, 2), nullptr, pt_make(7, 7));
  // A negative point is shifted like any other: (-1,0) becomes (8,18), while the pattern size
  // (8,8) stays as it is.
  layer_->fillPatternOfSizeAtSizeRuleClipBy(nullptr, pt_make(8, 8), pt_make(-1, 0), pt_make(3, 3), 3, layer_);
  // A length of 2 out of three characters shows that the count is passed on, not the whole string.
  layer_->textWriteLengthAtFontForegroundBackgroundRuleClipBy("abc", 2, pt_make(0, -1), nullptr, 1, 0, 3, layer_);
  EXPECT_EQ(medium_->calls, (std::vector<std::string>{
                                "ellipse (9,18)(12,20) b1 e4 i5",
                                "circle (11,19) r6",
                                "read (10,19)(2,2)(7,7)",
                                "pattern (8,8)(8,18)(3,3)",
                                "text ab (9,17)",
                            }));
  RtErrors errors;
  // A layer does not draw itself as a display object onto another medium; the call reports an
  // error instead.
  layer_->displayAtSizeRuleClipByOnOffsetBy(0, 0, 3, layer_, medium_, 0);
  EXPECT_EQ(errors.last(), "displayAt: behavior is not appropriate.\n");
}

// The layer at (10,20) on a medium at (1,1) puts its bands at (9,19). Top and bottom bands take
// the full width, and the side bands fit between them, so no pixel is painted twice: for width 1
// the sides are 10 - 2 = 8 high, for width 2 they are 10 - 4 = 6 high.
TEST_F(LayerMediumTest, BordersPaintBandsThenOutlines) {
  auto* color = rt::make<RecordingColor>();
  auto* line = rt::make<RecordingColor>();
  layer_->originExtent(pt_make(10, 20), pt_make(20, 10));
  medium_->origin(pt_make(1, 1));

  // Zero and negative widths draw nothing for either kind of border.
  for (int16_t none : {0, -1}) {
    layer_->drawBorderColor(none, color);
    layer_->drawDoubleBorderColorLineColor(none, color, line);
  }
  EXPECT_TRUE(color->bands.empty());
  EXPECT_TRUE(medium_->calls.empty());
  layer_->drawBorderColor(1, color);
  EXPECT_EQ(color->bands, (std::vector<std::string>{"(9,19)(20,1) r3", "(9,28)(20,1) r3", "(9,20)(1,8) r3",
                                                    "(28,20)(1,8) r3"}));
  color->bands.clear();
  layer_->drawDoubleBorderColorLineColor(2, color, line);
  EXPECT_EQ(color->bands, (std::vector<std::string>{"(9,19)(20,2) r3", "(9,27)(20,2) r3", "(9,21)(2,6) r3",
                                                    "(27,21)(2,6) r3"}));
  EXPECT_TRUE(medium_->calls.empty());  // width 2: no outlines

  color->bands.clear();
  // Width 3 is where the outlines start. This layer has no border of its own, so its inside equals
  // its outside, and the second outline, grown by one pixel, runs around the first: (8,18) to
  // (29,29) against (9,19) to (28,28).
  layer_->drawDoubleBorderColorLineColor(3, color, line);
  EXPECT_EQ(color->bands.size(), 4u);
  EXPECT_EQ(medium_->calls, (std::vector<std::string>{
                                // the outside rectangle
                                "line (9,19)(28,19) c7 t1 r3", "line (28,19)(28,28) c7 t1 r3",
                                "line (28,28)(9,28) c7 t1 r3", "line (9,28)(9,19) c7 t1 r3",
                                // the inside rectangle grown by one pixel
                                "line (8,18)(29,18) c7 t1 r3", "line (29,18)(29,29) c7 t1 r3",
                                "line (29,29)(8,29) c7 t1 r3", "line (8,29)(8,18) c7 t1 r3",
                            }));
  color->free();
  line->free();
}

}  // namespace
}  // namespace layer_medium_test
