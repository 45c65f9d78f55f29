// Packed points and rectangles: wrapping arithmetic, derived points, setters and positioning that
// all pass through origin: and extent:, intersection, joining of neighbours, and the checked
// arguments.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/class_def.h"
#include "support/rt_errors.h"
#include "toolkit/geometry/quad.h"

namespace quad_test {
namespace {

using rt::sel;
using rt::Value;

// Counts the calls of the two setters every change must pass through.
class CountingQuad : public Quad {
  TS_OBJECT(CountingQuad)
 public:
  using Quad::extent;
  using Quad::origin;
  // This override would hide the inherited getter and the two-integer form, which is why the using
  // declarations are needed. The call is passed on to Quad so that the rectangle still changes
  // while it is being counted.
  Quad* origin(PT p) override {
    ++origins;
    return Quad::origin(p);
  }
  Quad* extent(PT p) override {
    ++extents;
    return Quad::extent(p);
  }
  int origins = 0;
  int extents = 0;
};
TS_CLASS(CountingQuad, Quad, "#SSii", rt::Archivable::no, TS_FIELDS());

// Takes a size, whereas span takes the last pixel inside: rect(0, 0, 10, 10) and span(0, 0, 9, 9)
// cover the same pixels. Both return a new rectangle that the caller frees.
Quad* rect(int x, int y, int w, int h) { return rt::make<Quad>()->originExtent(pt_make(x, y), pt_make(w, h)); }
Quad* span(int l, int t, int r, int b) { return rt::make<Quad>()->originCorner(pt_make(l, t), pt_make(r, b)); }

// Prints inclusive edges, and "nil" for a null pointer, so that a missing intersection can be
// compared with the same kind of expected string as a real one.
std::string bounds(Quad* q) {
  if (!q) return "nil";
  char s[64];
  std::snprintf(s, sizeof s, "(%d,%d)-(%d,%d)", q->left(), q->top(), q->right(), q->bottom());
  return s;
}

struct P {
  int x, y;
};
::testing::AssertionResult at(PT p, P want) {
  // Comparing the unpacked coordinates lets a failure show x and y rather than one packed integer.
  if (pt_x(p) == want.x && pt_y(p) == want.y) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << pt_x(p) << "," << pt_y(p) << ") want (" << want.x << "," << want.y
                                       << ")";
}

TEST(PackedPoint, PacksEachCoordinateIn16BitsAndWrapsWithoutCarry) {
  EXPECT_EQ(static_cast<uint32_t>(pt_make(-1, -1)), 0xFFFFFFFFu);
  EXPECT_EQ(pt_x(pt_make(-1, -1)), -1);
  EXPECT_EQ(pt_y(pt_make(-1, -1)), -1);
  EXPECT_EQ(pt_make(32767, 32767), 0x7FFF7FFF);
  // Each half wraps on its own as a signed 16-bit number: 32767 + 1 becomes -32768, and x
  // overflowing leaves y at 0.
  EXPECT_TRUE(at(pt_add(pt_make(32767, 0), pt_make(1, 0)), {-32768, 0}));
  EXPECT_TRUE(at(pt_add(pt_make(0, 32767), pt_make(0, 1)), {0, -32768}));
  EXPECT_TRUE(at(pt_add(pt_make(5, -1), pt_make(0, 1)), {5, 0}));  // a carry out of y stays out of x
  EXPECT_TRUE(at(pt_sub(pt_make(-32768, 0), pt_make(1, 1)), {32767, -1}));
  EXPECT_TRUE(at(pt_addScalar(pt_make(3, 4), 2), {5, 6}));
  EXPECT_TRUE(at(pt_subScalar(pt_make(3, 4), 5), {-2, -1}));
  // Only the low 16 bits of the scalar take part: 0x7FFFFFFF ends in 0xFFFF, which adds -1 to each
  // coordinate.
  EXPECT_TRUE(at(pt_addScalar(pt_make(0, 0), 0x7FFFFFFF), {-1, -1}));
}

TEST(Quad, NewRectangleIsTheSinglePixelAtTheOrigin) {
  Quad* q = rt::make<Quad>();
  EXPECT_EQ(q->origin(), 0);
  EXPECT_EQ(q->extent(), pt_make(1, 1));
  // The corner is the last pixel inside, origin + extent - 1, so a 1 x 1 rectangle has its corner
  // on its origin.
  EXPECT_EQ(q->corner(), q->origin());
  EXPECT_TRUE(q->containsPt(pt_make(0, 0)));
  for (P p : {P{1, 0}, P{0, 1}, P{-1, 0}, P{0, -1}}) EXPECT_FALSE(q->containsPt(pt_make(p.x, p.y)));
  // Taking a share raises the count to 2, so two calls of free are needed below: one for the share
  // and one for the creation.
  EXPECT_EQ(q->shared()->shareCount(), 2u);  // rectangles may be shared
  q->free();
  q->free();
}

TEST(Quad, DerivedPointsAndEdges) {
  Quad* q = rect(10, 20, 5, 4);  // corner (14, 23)
  EXPECT_TRUE(at(q->corner(), {14, 23}));
  EXPECT_TRUE(at(q->bottomRight(), {14, 23}));
  EXPECT_TRUE(at(q->topLeft(), {10, 20}));
  EXPECT_TRUE(at(q->topRight(), {14, 20}));
  EXPECT_TRUE(at(q->bottomLeft(), {10, 23}));
  // The center is origin plus half the extent, truncated: 10 + 5 / 2 = 12 and 20 + 4 / 2 = 22.
  EXPECT_TRUE(at(q->center(), {12, 22}));
  EXPECT_TRUE(at(q->centerLeft(), {10, 22}));
  EXPECT_TRUE(at(q->centerRight(), {14, 22}));
  EXPECT_TRUE(at(q->topCenter(), {12, 20}));
  EXPECT_TRUE(at(q->bottomCenter(), {12, 23}));
  EXPECT_EQ(q->left(), 10);
  EXPECT_EQ(q->right(), 14);
  EXPECT_EQ(q->top(), 20);
  EXPECT_EQ(q->bottom(), 23);
  // Adjacent coordinates lie one pixel outside the rectangle, so the right one is 14 + 1 = 15 and
  // equals origin plus width.
  EXPECT_EQ(q->adjacentLeft(), 9);
  EXPECT_EQ(q->adjacentTop(), 19);
  EXPECT_EQ(q->adjacentRight(), 15);
  EXPECT_EQ(q->adjacentBottom(), 24);
  // The fractions scale the extent, not the distance to the corner: 10 + 0.5 * 5 = 12.5, cut to
  // 12, and 20 + 0.5 * 4 = 22.
  EXPECT_TRUE(at(q->pointAt(0.5f, 0.5f), {12, 22}));
  q->originExtent(pt_make(0, 0), pt_make(5, 5));
  EXPECT_TRUE(at(q->pointAt(0.5f, 0.5f), {2, 2}));
  // Fractions outside 0 to 1 are accepted: -0.5 * 5 = -2.5 becomes -2, and 0.99 * 5 = 4.95 becomes
  // 4.
  EXPECT_TRUE(at(q->pointAt(-0.5f, 0.99f), {-2, 4}));  // truncated toward zero
  // Halves truncate toward zero, also for negative extents.
  EXPECT_TRUE(at(q->center(), {2, 2}));
  // An odd negative extent tells division from an arithmetic shift: -5 / 2 is -2, while shifting
  // right by one would give -3.
  q->extent(pt_make(-5, -5));
  EXPECT_TRUE(at(q->center(), {-2, -2}));
  q->free();
}

TEST(Quad, SettersAndPositioningGoThroughOriginAndExtent) {
  struct Case {
    const char* name;
    Quad* (*apply)(Quad*);
    // Moving an edge or center keeps the 6 x 4 size: right: 100 puts the left edge at 100 - 6 + 1
    // = 95, and centerX: 50 puts it at 50 - 6 / 2 = 47. Setting the corner keeps the origin and
    // resizes instead. Two opposite corners may come in either order: (10,2) and (3,8) are sorted
    // per coordinate into (3,2)-(10,8).
    const char* want;  // from a 6 x 4 rectangle at (10, 20)
    // Exact numbers of setter calls, so a change that bypasses a setter fails, and so does one
    // that calls it twice. A move by zero must call neither.
    int origins, extents;
  } cases[] = {
      {"corner:", [](Quad* q) { return q->corner(pt_make(12, 30)); }, "(10,20)-(12,30)", 0, 1},
      {"origin::", [](Quad* q) { return q->origin(1, 2); }, "(1,2)-(6,5)", 1, 0},
      {"extent::", [](Quad* q) { return q->extent(2, 3); }, "(10,20)-(11,22)", 0, 1},
      {"corner::", [](Quad* q) { return q->corner(10, 20); }, "(10,20)-(10,20)", 0, 1},
      {"origin::extent::", [](Quad* q) { return q->originExtent(1, 2, 3, 4); }, "(1,2)-(3,5)", 1, 1},
      {"origin::corner::", [](Quad* q) { return q->originCorner(1, 2, 3, 4); }, "(1,2)-(3,4)", 1, 1},
      {"corner:extent:", [](Quad* q) { return q->cornerExtent(pt_make(9, 9), pt_make(3, 2)); }, "(7,8)-(9,9)", 1, 1},
      {"corner:corner:", [](Quad* q) { return q->cornerCorner(pt_make(10, 2), pt_make(3, 8)); }, "(3,2)-(10,8)", 1, 1},
      {"width:", [](Quad* q) { return q->width(2); }, "(10,20)-(11,23)", 0, 1},
      {"height:", [](Quad* q) { return q->height(1); }, "(10,20)-(15,20)", 0, 1},
      {"left:", [](Quad* q) { return q->left(0); }, "(0,20)-(5,23)", 1, 0},
      {"top:", [](Quad* q) { return q->top(0); }, "(10,0)-(15,3)", 1, 0},
      {"right:", [](Quad* q) { return q->right(100); }, "(95,20)-(100,23)", 1, 0},
      {"bottom:", [](Quad* q) { return q->bottom(100); }, "(10,97)-(15,100)", 1, 0},
      {"centerX:", [](Quad* q) { return q->centerX(50); }, "(47,20)-(52,23)", 1, 0},
      {"centerY:", [](Quad* q) { return q->centerY(50); }, "(10,48)-(15,51)", 1, 0},
      {"topLeft:", [](Quad* q) { return q->topLeft(pt_make(1, 1)); }, "(1,1)-(6,4)", 1, 0},
      {"topRight:", [](Quad* q) { return q->topRight(pt_make(50, 50)); }, "(45,50)-(50,53)", 1, 0},
      {"bottomLeft:", [](Quad* q) { return q->bottomLeft(pt_make(50, 50)); }, "(50,47)-(55,50)", 1, 0},
      {"bottomRight:", [](Quad* q) { return q->bottomRight(pt_make(50, 50)); }, "(45,47)-(50,50)", 1, 0},
      {"centerLeft:", [](Quad* q) { return q->centerLeft(pt_make(50, 50)); }, "(50,48)-(55,51)", 1, 0},
      {"centerRight:", [](Quad* q) { return q->centerRight(pt_make(50, 50)); }, "(45,48)-(50,51)", 1, 0},
      {"center:", [](Quad* q) { return q->center(pt_make(50, 50)); }, "(47,48)-(52,51)", 1, 0},
      {"topCenter:", [](Quad* q) { return q->topCenter(pt_make(50, 50)); }, "(47,50)-(52,53)", 1, 0},
      {"bottomCenter:", [](Quad* q) { return q->bottomCenter(pt_make(50, 50)); }, "(47,47)-(52,50)", 1, 0},
      {"moveBy:", [](Quad* q) { return q->moveBy(pt_make(-10, 5)); }, "(0,25)-(5,28)", 1, 0},
      {"moveBy: zero", [](Quad* q) { return q->moveBy(0); }, "(10,20)-(15,23)", 0, 0},
      {"align:with:", [](Quad* q) { return q->alignWith(q->corner(), pt_make(0, 0)); }, "(-5,-3)-(0,0)", 1, 0},
  };
  for (const Case& c : cases) {
    auto* q = rt::make<CountingQuad>();
    q->Quad::originExtent(pt_make(10, 20), pt_make(6, 4));
    // The setup above may itself run through the counting overrides, so the counts start from zero
    // only here.
    q->origins = q->extents = 0;
    // Each operation returns its receiver, which is what lets calls be chained.
    EXPECT_EQ(c.apply(q), q) << c.name;
    EXPECT_EQ(bounds(q), c.want) << c.name;
    EXPECT_EQ(q->origins, c.origins) << c.name;
    EXPECT_EQ(q->extents, c.extents) << c.name;
    q->free();
  }
}

TEST(Quad, ByNameOperationsReachTheSameCode) {
  // Comes before the first lookup by selector, and the test stops here if the classes cannot be
  // frozen.
  ASSERT_TRUE(rt::freeze_classes());
  const rt::Class* cls = CountingQuad::staticClass();
  Quad* q = cls->perform(sel<"origin:extent:">, Value::point(pt_make(1, 2)), Value::point(pt_make(3, 4))).as<Quad>();
  ASSERT_NE(q, nullptr);
  EXPECT_TRUE(q->isMemberOf(cls));  // factories make the receiving class
  EXPECT_EQ(bounds(q), "(1,2)-(3,5)");
  // Sent to an instance, the selector changes that rectangle in place; the class-side sends in
  // this test make a new one, which must be freed.
  q->perform(sel<"corner:corner:">, pt_make(10, 2), pt_make(3, 8));
  EXPECT_EQ(bounds(q), "(3,2)-(10,8)");
  // The width counts both edge columns: 10 - 3 + 1 = 8.
  EXPECT_EQ(q->perform(sel<"width">).integer(), 8);
  EXPECT_EQ(q->perform(sel<"containsPt:">, pt_make(3, 8)).integer(), 1);
  // A point comes back as its packed integer, hence the comparison with pt_make: x is 3 + 0.5 * 8
  // = 7 and y stays at the top, 2.
  EXPECT_EQ(q->perform(sel<"pointAt::">, 0.5f, 0.0f).integer(), pt_make(7, 2));
  Quad* c = Quad::staticClass()->perform(sel<"origin:corner:">, pt_make(0, 0), pt_make(9, 9)).as<Quad>();
  EXPECT_EQ(bounds(c), "(0,0)-(9,9)");
  q->free();
  c->free();
}

TEST(Quad, IntersectionSharesInclusiveEdges) {
  struct Case {
    // Origin and inclusive corner of the first rectangle, then of the second.
    P a0, a1, b0, b1;
    const char* want;
  } cases[] = {
      {{0, 0}, {9, 9}, {9, 0}, {20, 9}, "(9,0)-(9,9)"},  // a single shared column
      {{0, 0}, {9, 9}, {10, 0}, {20, 9}, "nil"},
      {{0, 0}, {9, 9}, {3, 4}, {5, 20}, "(3,4)-(5,9)"},
      {{0, 0}, {9, 9}, {-5, -5}, {0, 0}, "(0,0)-(0,0)"},
      {{0, 0}, {9, 9}, {2, 2}, {3, 3}, "(2,2)-(3,3)"},
      {{0, 0}, {9, 9}, {5, 5}, {4, 4}, "nil"},  // an empty rectangle meets nothing
  };
  for (const Case& c : cases) {
    Quad* a = span(c.a0.x, c.a0.y, c.a1.x, c.a1.y);
    Quad* b = span(c.b0.x, c.b0.y, c.b1.x, c.b1.y);
    // The overlap runs from the larger of the two origins to the smaller of the two corners, per
    // coordinate: (0,0)-(9,9) with (3,4)-(5,20) gives (3,4)-(5,9). If a corner would fall before
    // its origin the result is null, otherwise it is a new rectangle to free.
    Quad* i = a->intersect(b);
    EXPECT_EQ(bounds(i), c.want) << bounds(a) << " & " << bounds(b);
    // The yes-or-no query must agree with the computed overlap, and must not depend on which
    // rectangle is asked.
    EXPECT_EQ(a->intersects(b), i ? 1 : 0) << bounds(b);
    EXPECT_EQ(b->intersects(a), i ? 1 : 0) << bounds(b);
    if (i) i->free();
    a->free();
    b->free();
  }
  Quad* a = span(0, 0, 9, 9);
  // A null argument counts as no overlap here.
  EXPECT_EQ(a->intersect(nullptr), nullptr);
  EXPECT_EQ(a->intersects(nullptr), 0);
  // Left at its initial single pixel (0,0), which lies inside a, so an overlap must exist.
  auto* sub = rt::make<CountingQuad>();
  Quad* piece = sub->intersect(a);  // a new rectangle of the receiver's class
  ASSERT_NE(piece, nullptr);
  EXPECT_TRUE(piece->isMemberOf(CountingQuad::staticClass()));
  piece->free();
  sub->free();
  a->free();
}

TEST(Quad, ContainsRectIsInclusive) {
  Quad* a = span(0, 0, 9, 9);
  Quad* inside = span(0, 0, 9, 9);
  // Its right edge, 10, is one column past that of a, which is enough to fail containment.
  Quad* over = span(1, 1, 10, 5);
  EXPECT_EQ(a->containsRect(inside), 1);
  EXPECT_EQ(a->containsRect(over), 0);
  EXPECT_TRUE(a->containsPt(pt_make(9, 9)));
  EXPECT_FALSE(a->containsPt(pt_make(10, 9)));
  for (Quad* q : {a, inside, over}) q->free();
}

TEST(Quad, CombineWithJoinsNeighboursSharingAFullEdge) {
  struct Case {
    // Two rectangles join when they span the same rows, or the same columns, and either touch or
    // share exactly one line. With a right edge of 9, a neighbour starting at 10 or 9 joins; one
    // starting at 8 overlaps by two columns and one starting at 11 leaves a gap.
    P a0, a1, b0, b1;
    const char* want;  // nil: not joined
  } cases[] = {
      {{0, 0}, {9, 9}, {10, 0}, {20, 9}, "(0,0)-(20,9)"},   // neighbour on the right
      {{10, 0}, {20, 9}, {0, 0}, {9, 9}, "(0,0)-(20,9)"},   // neighbour on the left
      {{0, 0}, {9, 9}, {9, 0}, {20, 9}, "(0,0)-(20,9)"},    // sharing one column
      {{0, 0}, {9, 9}, {0, 10}, {9, 12}, "(0,0)-(9,12)"},   // below
      {{0, 10}, {9, 12}, {0, 0}, {9, 9}, "(0,0)-(9,12)"},   // above
      {{0, 0}, {9, 9}, {8, 0}, {20, 9}, "nil"},             // overlapping by two columns
      {{0, 0}, {9, 9}, {11, 0}, {20, 9}, "nil"},            // a gap
      {{0, 0}, {9, 9}, {10, 1}, {20, 9}, "nil"},            // rows differ
      {{0, 0}, {9, 9}, {0, 0}, {9, 9}, "nil"},              // equal and wider than a column
      {{3, 0}, {3, 9}, {3, 0}, {3, 9}, "(3,0)-(3,9)"},      // equal single columns
  };
  for (const Case& c : cases) {
    Quad* a = span(c.a0.x, c.a0.y, c.a1.x, c.a1.y);
    Quad* b = span(c.b0.x, c.b0.y, c.b1.x, c.b1.y);
    // A successful join changes a in place, so its old bounds are kept for the failure message and
    // for the check after a refusal.
    std::string before = bounds(a);
    int joined = a->combineWith(b);
    EXPECT_EQ(joined ? bounds(a) : std::string("nil"), c.want) << before << " + " << bounds(b);
    if (!joined) {
      // A refused join must leave the receiver as it was.
      EXPECT_EQ(bounds(a), before);
    }
    a->free();
    b->free();
  }
}

TEST(Quad, TranslateWithinPullsTheRectangleInside) {
  struct Case {
    // Origin and extent, unlike the corner pairs used in the tables above.
    P o, e;
    const char* want;
    // The offset that was applied, which the call also returns. For origin 95 and width 10 the
    // right edge is 104, five past 99, so the offset is -5. A rectangle too wide to fit is lined
    // up on the left and still sticks out on the right: width 150 ends at 149.
    P delta;
  } cases[] = {
      {{5, 5}, {10, 10}, "(5,5)-(14,14)", {0, 0}},       // already inside
      {{95, 95}, {10, 10}, "(90,90)-(99,99)", {-5, -5}},  // right and bottom edges pulled in
      {{-3, -7}, {10, 10}, "(0,0)-(9,9)", {3, 7}},
      {{70, 10}, {150, 10}, "(0,10)-(149,19)", {-70, 0}},  // wider than r: left edges together
      // One pixel past each edge, and exactly on the edges.
      {{-1, 0}, {10, 10}, "(0,0)-(9,9)", {1, 0}},
      {{0, -1}, {10, 10}, "(0,0)-(9,9)", {0, 1}},
      {{91, 90}, {10, 10}, "(90,90)-(99,99)", {-1, 0}},
      {{90, 91}, {10, 10}, "(90,90)-(99,99)", {0, -1}},
      {{90, 90}, {10, 10}, "(90,90)-(99,99)", {0, 0}},
      {{0, 0}, {10, 10}, "(0,0)-(9,9)", {0, 0}},
  };
  Quad* r = span(0, 0, 99, 99);
  for (const Case& c : cases) {
    auto* q = rt::make<CountingQuad>();
    q->Quad::originExtent(pt_make(c.o.x, c.o.y), pt_make(c.e.x, c.e.y));
    // Clears the call made by the setup above; the extents count is not checked in this test.
    q->origins = 0;
    PT d = q->translateWithin(r);
    EXPECT_EQ(bounds(q), c.want);
    EXPECT_TRUE(at(d, c.delta));
    // The packed offset is zero only if both coordinates are, and then the origin must not be set
    // at all. Otherwise one call covers both axes, as with (-5,-5).
    EXPECT_EQ(q->origins, d ? 1 : 0);
    q->free();
  }
  r->free();
}

TEST(Quad, BoundsCopiesComparisonAndCheckedArguments) {
  // Collects the errors reported by the calls below, so the refusals can be counted and their text
  // compared.
  RtErrors errors;
  Quad* a = rect(1, 2, 3, 4);
  Quad* b = rt::make<Quad>();
  // A new rectangle is one pixel at (0,0), so it differs from a until the bounds are copied.
  EXPECT_EQ(b->boundsEqualTo(a), 0);
  EXPECT_EQ(b->setBoundsTo(a), b);
  EXPECT_EQ(b->boundsEqualTo(a), 1);
  EXPECT_EQ(errors.count(), 0u);

  rt::Object* other = rt::make<rt::Object>();
  // This and the next three calls each pass something that is not a rectangle, a plain object or
  // null, and each must report exactly one error, which makes the four expected below.
  b->setBoundsTo(other);
  b->setBoundsTo(nullptr);
  EXPECT_EQ(b->boundsEqualTo(other), 0);
  Quad* fromNil = Quad::newWithBounds(Quad::staticClass(), nullptr);
  ASSERT_EQ(errors.count(), 4u);
  for (const std::string& m : errors.messages()) EXPECT_EQ(m, "bad object\n");
  EXPECT_EQ(bounds(b), "(1,2)-(3,5)");  // unchanged by the refused calls

  Quad* made = Quad::newWithBounds(Quad::staticClass(), a);
  EXPECT_EQ(made->boundsEqualTo(a), 1);
  rt::Object* copy = a->copy();
  // The copy arrives as a plain rt::Object pointer, so its class is confirmed before the
  // static_cast that follows.
  ASSERT_TRUE(copy->is<Quad>());
  EXPECT_NE(copy, a);
  EXPECT_EQ(static_cast<Quad*>(copy)->boundsEqualTo(a), 1);
  EXPECT_EQ(a->next(), nullptr);  // a single rectangle is a region of one
  GpRect r{};
  a->copyInto(&r);
  EXPECT_EQ(r.x, 1);
  EXPECT_EQ(r.y, 2);
  // The structure receives the size, not the corner, which would be (3,5) here.
  EXPECT_EQ(r.width, 3);
  EXPECT_EQ(r.height, 4);
  // The casts give the list elements one common type, which the braced list needs.
  for (rt::Object* o : {static_cast<rt::Object*>(a), static_cast<rt::Object*>(b), other,
                        static_cast<rt::Object*>(fromNil), static_cast<rt::Object*>(made), copy})
    o->free();
}

TEST(Quad, PrintOnWritesNameOriginAndExtent) {
  Quad* q = rect(-1, 2, 30, 40);
  char buffer[128] = {};
  FILE* f = fmemopen(buffer, sizeof buffer, "w");
  ASSERT_NE(f, nullptr);
  q->printOn(f);
  // The text is certain to be in the buffer only once the stream has been closed.
  std::fclose(f);
  // The second pair is the extent as stored; the corner would be (28,41).
  EXPECT_STREQ(buffer, "Quad: origin( -1, 2 ), extent( 30, 40 )\n");
  q->freeAll();
}

}  // namespace
}  // namespace quad_test
