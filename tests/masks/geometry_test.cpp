/*
 * Checks the float arithmetic of rectangles and points: merging, intersecting, containing, moving,
 * rotating, comparing and printing. Most tests run a table of plain boxes or numbers, build heap
 * objects from each row, call one operation and compare the receiver or the answer with the
 * expected values. Objects from the maker helper, and those the operations answer, belong to the
 * test and are released with free(), while points declared as locals are not. Rectangle results
 * are compared exactly, so the tables use values that a float holds without rounding; only
 * rotation is given a tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <limits>
#include <numbers>
#include <string>

#include "runtime/selector.h"
#include "masks/point_f.h"
#include "masks/quad_f.h"

namespace geometry_test {

namespace {

struct Box {
  float x, y, w, h;
};

QuadF* quad(Box b) { return rt::make<QuadF>(b.x, b.y, b.w, b.h); }

// The null check leaves only this helper, not the calling test, so a caller that goes on to use
// the pointer needs its own check.
void expectBox(QuadF* q, Box b, const char* what) {
  ASSERT_NE(q, nullptr) << what;
  EXPECT_EQ(q->theLeft(), b.x) << what;
  EXPECT_EQ(q->theTop(), b.y) << what;
  EXPECT_EQ(q->theWidth(), b.w) << what;
  EXPECT_EQ(q->theHeight(), b.h) << what;
}

// Sides merge when the gap between them is 0 or 1 and the other axis matches, and a gap of 1 is
// absorbed: 0..10 and 11..15 give width 15, not 14. A refused merge must leave the receiver as it
// was.
TEST(QuadF, CombineMergesOnlyExactOrOneUnitAdjacentSides) {
  struct Case {
    const char* what;
    Box self, other;
    bool merged;
    Box want;
  } const cases[] = {
      {"right side touching", {0, 0, 10, 5}, {10, 0, 4, 5}, true, {0, 0, 14, 5}},
      {"right side one unit apart", {0, 0, 10, 5}, {11, 0, 4, 5}, true, {0, 0, 15, 5}},
      {"right side two units apart", {0, 0, 10, 5}, {12, 0, 4, 5}, false, {0, 0, 10, 5}},
      {"left side touching", {10, 0, 4, 5}, {0, 0, 10, 5}, true, {0, 0, 14, 5}},
      {"left side one unit apart", {11, 0, 4, 5}, {0, 0, 10, 5}, true, {0, 0, 15, 5}},
      {"below touching", {0, 0, 5, 10}, {0, 10, 5, 4}, true, {0, 0, 5, 14}},
      {"below one unit apart", {0, 0, 5, 10}, {0, 11, 5, 4}, true, {0, 0, 5, 15}},
      {"above one unit apart", {0, 11, 5, 4}, {0, 0, 5, 10}, true, {0, 0, 5, 15}},
      {"below two units apart", {0, 0, 5, 10}, {0, 12, 5, 4}, false, {0, 0, 5, 10}},
      {"overlapping, no equal edges", {0, 0, 10, 5}, {5, 0, 10, 5}, false, {0, 0, 10, 5}},
      {"rows differ", {0, 0, 10, 5}, {10, 1, 4, 5}, false, {0, 0, 10, 5}},
  };
  for (const Case& c : cases) {
    QuadF* s = quad(c.self);
    QuadF* o = quad(c.other);
    EXPECT_EQ(s->combineWith(o), c.merged) << c.what;
    expectBox(s, c.want, c.what);
    s->free();
    o->free();
  }
}

// Edges count as part of a rectangle, so touching ones intersect in a rectangle of zero width or
// height; null is kept for no contact at all. In the overlap row x runs from 4 to min(10, 14),
// which is 6 wide.
TEST(QuadF, IntersectAndContainment) {
  struct Case {
    const char* what;
    Box a, b;
    bool intersects;
    bool hasCommon;
    Box common;
  } const cases[] = {
      {"shared edge", {0, 0, 10, 5}, {10, 0, 4, 5}, true, true, {10, 0, 0, 5}},
      {"shared corner", {0, 0, 10, 5}, {10, 5, 4, 5}, true, true, {10, 5, 0, 0}},
      {"overlap", {0, 0, 10, 5}, {4, 2, 10, 5}, true, true, {4, 2, 6, 3}},
      {"disjoint", {0, 0, 10, 5}, {11, 0, 4, 5}, false, false, {}},
  };
  for (const Case& c : cases) {
    QuadF* a = quad(c.a);
    QuadF* b = quad(c.b);
    EXPECT_EQ(a->intersects(b), c.intersects) << c.what;
    QuadF* common = a->intersect(b);
    EXPECT_EQ(common != nullptr, c.hasCommon) << c.what;
    if (common) expectBox(common, c.common, c.what), common->free();
    a->free();
    b->free();
  }
  QuadF* q = quad({0, 0, 10, 5});
  EXPECT_EQ(q->intersect(nullptr), nullptr);
  EXPECT_TRUE(q->containsQuad(q));
  PointF corner(10, 5);
  // The next float above 10: the far edge is inclusive, with no tolerance beyond it.
  PointF beyond(std::nextafter(10.0f, 11.0f), 5);
  EXPECT_TRUE(q->containsPoint(&corner));
  EXPECT_FALSE(q->containsPoint(&beyond));
  // By name, as the editor calls it: the answer is a new rectangle of the receiver's class.
  QuadF* other = quad({5, 1, 10, 10});
  rt::Value common = q->perform(rt::sel<"intersect:">, other);
  ASSERT_NE(common.as<QuadF>(), nullptr);
  expectBox(common.as<QuadF>(), {5, 1, 5, 4}, "by name");
  common.obj()->free();
  other->free();
  q->free();
}

// With origin 10 and width -4 the right edge is 10 - 4 = 6, left of the left edge. Minimum and
// maximum sort the two, but left and right do not, and even the corner points count as outside.
TEST(QuadF, NegativeExtentReversesEdgesAndHoldsNothing) {
  QuadF* q = quad({10, 10, -4, -2});
  EXPECT_EQ(q->theMinimumX(), 6);
  EXPECT_EQ(q->theMaximumX(), 10);
  EXPECT_EQ(q->theMinimumY(), 8);
  EXPECT_EQ(q->theMaximumY(), 10);
  EXPECT_EQ(q->theLeft(), 10);
  EXPECT_EQ(q->theRight(), 6);
  for (float x : {6.0f, 8.0f, 10.0f})
    for (float y : {8.0f, 9.0f, 10.0f}) {
      PointF p(x, y);
      EXPECT_FALSE(q->containsPoint(&p)) << x << "," << y;
    }
  q->free();
}

TEST(QuadF, SettersMoveOrResizeAsNamed) {
  QuadF* q = quad({1, 2, 7, 3});
  // The two corners come in mixed order: the smaller coordinates (2, 1) become the origin and the
  // differences 3 and 6 the extent.
  PointF a(5, 1), b(2, 7);
  q->perform(rt::sel<"theCorner:theCorner:">, &a, &b);
  expectBox(q, {2, 1, 3, 6}, "corner:corner:");
  PointF c(20, 30);
  q->theCorner(&c);
  expectBox(q, {2, 1, 18, 29}, "corner: keeps the origin");
  PointF zero(0, 0);
  q->translateBy(&zero);
  expectBox(q, {2, 1, 18, 29}, "zero move");
  // Named points: each lands on p with the extent kept; halves of an odd float extent.
  struct Case {
    const char* op;
    float x, y;  // the origin after the named point lands on (100, 200), extent (7, 3)
  } const named[] = {
      {"theTopCenter:", 96.5f, 200}, {"theTopRight:", 93, 200},    {"theCenterLeft:", 100, 198.5f},
      {"theCenter:", 96.5f, 198.5f}, {"theCenterRight:", 93, 198.5f}, {"theBottomLeft:", 100, 197},
      {"theBottomCenter:", 96.5f, 197}, {"theBottomRight:", 93, 197}, {"theTopLeft:", 100, 200},
  };
  PointF p(100, 200);
  for (const Case& n : named) {
    // Starting afresh each time keeps one row's result out of the next. For the centre, x is 100 -
    // 7/2 = 96.5 and y is 200 - 3/2 = 198.5.
    q->theOriginTheExtent(0, 0, 7, 3);
    q->perform(rt::intern(n.op), &p);
    expectBox(q, {n.x, n.y, 7, 3}, n.op);
  }
  q->theOriginTheExtent(0, 0, 7, 3);
  PointF* at = q->pointAt(0.5f, 1.0f);
  EXPECT_TRUE(at->x() == 3.5f && at->y() == 3.0f);
  at->free();
  q->free();
}

// Only the origin may change. A far overrun is pulled back, 10 - 4 = 6, and when the rectangle is
// larger than the bounds the near edge wins: it starts at the bounds' origin and sticks out at the
// far side.
TEST(QuadF, TranslateWithinBounds) {
  struct Case {
    const char* what;
    Box self, bounds, want;
  } const cases[] = {
      {"inside stays", {2, 3, 4, 4}, {0, 0, 10, 10}, {2, 3, 4, 4}},
      {"beyond the far corner", {8, 9, 4, 4}, {0, 0, 10, 10}, {6, 6, 4, 4}},
      {"before the origin", {-3, -1, 4, 4}, {0, 0, 10, 10}, {0, 0, 4, 4}},
      {"larger than the bounds", {5, 5, 20, 30}, {1, 2, 10, 10}, {1, 2, 20, 30}},
  };
  for (const Case& c : cases) {
    QuadF* s = quad(c.self);
    QuadF* b = quad(c.bounds);
    s->translateWithin(b);
    expectBox(s, c.want, c.what);
    s->free();
    b->free();
  }
}

TEST(PointF, RotationEqualityAndPrinting) {
  // Reference: complex multiplication in long double, rounded to float.
  struct Case {
    float x, y, cx, cy;
    double a;
  } const cases[] = {
      {1, 0, 0, 0, std::numbers::pi / 2}, {3, 4, 1, 1, 0.3}, {-2, 5, 10, -1, -2.5}, {7, 7, 7, 7, 1.0},
      {1, 2, 0, 0, 20 * std::numbers::pi + 0.1},
  };
  for (const Case& c : cases) {
    PointF p(c.x, c.y), centre(c.cx, c.cy);
    p.rotateAboutBy(&centre, c.a);
    const std::complex<long double> d(c.x - c.cx, c.y - c.cy);
    const std::complex<long double> r = d * std::polar(1.0L, static_cast<long double>(c.a));
    // The tolerance grows with the coordinate, since float spacing does: about 8e-5 near 7. The
    // row with ten full turns plus 0.1 checks that a large angle keeps its precision.
    EXPECT_NEAR(p.x(), static_cast<float>(c.cx + r.real()), 1e-5f * (1 + std::fabs(p.x())));
    EXPECT_NEAR(p.y(), static_cast<float>(c.cy + r.imag()), 1e-5f * (1 + std::fabs(p.y())));
  }

  PointF* a = PointF::newXY(1.5f, -2);
  PointF* b = a->plus(a);
  PointF* twice = a->times(2);
  EXPECT_TRUE(b->isEqual(twice));
  QuadF* q = quad({1.5f, -2, 1, 1});  // answers the same coordinates, but is not a point
  EXPECT_FALSE(a->isEqual(q));
  // NaN differs from itself, so equality has to compare coordinates even when both sides are the
  // same object.
  PointF nan(std::numeric_limits<float>::quiet_NaN(), 0);
  EXPECT_FALSE(nan.isEqual(&nan));

  std::FILE* f = std::tmpfile();
  a->printOn(f);
  // C requires a reposition between writing and reading the same stream, and the read must start
  // at the beginning.
  std::rewind(f);
  char text[64] = {};
  const size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  EXPECT_EQ(std::string(text, n), "(1.500000,-2.000000)");
  for (rt::Object* o : {static_cast<rt::Object*>(a), static_cast<rt::Object*>(b), static_cast<rt::Object*>(twice),
                        static_cast<rt::Object*>(q)})
    o->free();
}

}  // namespace

}  // namespace geometry_test
