// Point pairs: lengths and angles of the line between the points, and the edits that keep the
// pair's class.
#include <gtest/gtest.h>

#include <cstdio>

#include "runtime/class_def.h"
#include "toolkit/geometry/pt_arith.h"
#include "toolkit/geometry/pt_pair.h"

namespace pt_pair_test {
namespace {

// Adds nothing to PtPair but a runtime class of its own, so the tests can tell whether
// class-sensitive calls use the receiver's class.
class SubPair : public PtPair {
  TS_OBJECT(SubPair)
};
TS_CLASS(SubPair, PtPair, "#SSii", rt::Archivable::no, TS_FIELDS());

// Each call makes a new pair that the calling test must free.
PtPair* pair(int x1, int y1, int x2, int y2) {
  return PtPair::newPt1Pt2(PtPair::staticClass(), pt_make(x1, y1), pt_make(x2, y2));
}

TEST(PtPair, LengthsAndAngles) {
  struct Case {
    int x1, y1, x2, y2;
    // Pixel length counts both ends along the longer axis, while length is the straight distance
    // plus one: (0,0) to (3,4) gives 4 + 1 = 5 pixels and 5 + 1 = 6.0. Since y grows downward, a
    // pt2 below pt1 has a negative angle.
    int pixels;
    double length, angle;
  } cases[] = {
      {0, 0, 9, 0, 10, 10.0, 0.0},      {9, 0, 0, 0, 10, 10.0, 180.0},
      {0, 10, 0, 0, 11, 11.0, 90.0},    {0, 0, 0, 10, 11, 11.0, -90.0},
      {0, 0, 3, 4, 5, 6.0, -53.130102354156},  // pt2 below and right of pt1
      {0, 0, -3, -4, 5, 6.0, 126.869897645844},
      {5, 5, 5, 5, 1, 1.0, 0.0},
  };
  for (const Case& c : cases) {
    PtPair* p = pair(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(p->pixelLength(), c.pixels) << c.x2 << "," << c.y2;
    EXPECT_DOUBLE_EQ(p->lineLength(), c.length) << c.x2 << "," << c.y2;
    EXPECT_NEAR(p->lineAngle(), c.angle, 1e-9) << c.x2 << "," << c.y2;
    p->free();
  }
  PtPair* same = pair(5, 5, 5, 5);
  EXPECT_EQ(same->extent(), pt_make(1, 1));
  same->free();
}

TEST(PtPair, NewPairIsUnsetAndPrintsPackedValues) {
  PtPair* p = rt::make<PtPair>();
  EXPECT_EQ(p->pt1(), 0x7FFF7FFF);
  EXPECT_EQ(p->pt2(), 0x7FFF7FFF);
  char buffer[64] = {};
  FILE* f = fmemopen(buffer, sizeof buffer, "w");
  ASSERT_NE(f, nullptr);
  p->printOn(f);
  // Closing flushes the stream, so the buffer must not be read before this.
  std::fclose(f);
  EXPECT_STREQ(buffer, "(2147450879,2147450879)");
  p->free();
}

TEST(PtPair, EditsAndEquality) {
  PtPair* p = pair(5, 5, 8, 9);
  EXPECT_EQ(p->dX(), -3);
  EXPECT_EQ(p->dY(), -4);
  // The extent keeps the sign of the differences and adds one to each: -3 + 1 = -2 and -4 + 1 =
  // -3.
  EXPECT_EQ(p->extent(), pt_make(-2, -3));
  EXPECT_EQ(p->normalize(), p);
  EXPECT_EQ(p->pt1(), 0);
  EXPECT_EQ(p->pt2(), pt_make(3, 4));
  // Halves are truncated: (0 + 3) / 2 gives 1.
  EXPECT_EQ(p->center(), pt_make(1, 2));

  p->exchangePts();
  EXPECT_EQ(p->pt1(), pt_make(3, 4));
  EXPECT_EQ(p->pt2(), 0);
  p->addPt(pt_make(1, -1));
  EXPECT_EQ(p->pt1(), pt_make(4, 3));
  EXPECT_EQ(p->pt2(), pt_make(1, -1));

  SubPair* s = static_cast<SubPair*>(
      PtPair::newPt1Pt2(SubPair::staticClass(), pt_make(4, 3), pt_make(1, -1)));
  PtPair* moved = s->plusPt(pt_make(10, 10));
  EXPECT_TRUE(moved->isMemberOf(SubPair::staticClass()));
  EXPECT_EQ(moved->pt1(), pt_make(14, 13));
  EXPECT_EQ(s->pt1(), pt_make(4, 3));  // the receiver stays

  // By now p has been edited to (4,3) and (1,-1), the points s was made with, so only the classes
  // differ.
  EXPECT_TRUE(p->isEqual(s));   // a subclass with the same points
  EXPECT_FALSE(s->isEqual(p));  // not of the receiver's class
  EXPECT_FALSE(p->isEqual(moved));
  EXPECT_FALSE(p->isEqual(nullptr));
  for (PtPair* o : {p, static_cast<PtPair*>(s), moved}) o->free();
}

}  // namespace
}  // namespace pt_pair_test
