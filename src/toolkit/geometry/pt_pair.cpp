/*
 * Holds two packed points and derives the lengths and angle of the line between them on request,
 * storing nothing but the points. Changes go through the virtual setters pt1: and pt2:, so a
 * subclass can react to each. Moving changes the pair in place with addPt, while plusPt builds a
 * new one.
 */
#include "toolkit/geometry/pt_pair.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "runtime/class_def.h"
#include "toolkit/geometry/pt_arith.h"

using rt::sel;

TS_CLASS(PtPair, rt::Object, "#SSii", rt::Archivable::yes, TS_FIELDS(pt1_, pt2_), TS_OP("pt1", pt1),
         TS_OP("pt2", pt2), TS_OP("pt1:", pt1), TS_OP("pt2:", pt2), TS_OP("pt1:pt2:", pt1Pt2), TS_OP("x1", x1),
         TS_OP("y1", y1), TS_OP("x2", x2), TS_OP("y2", y2), TS_OP("dX", dX), TS_OP("dY", dY),
         TS_OP("extent", extent), TS_OP("center", center), TS_OP("pixelLength", pixelLength),
         TS_OP("lineLength", lineLength), TS_OP("lineAngle", lineAngle), TS_OP("normalize", normalize),
         TS_OP("exchangePts", exchangePts), TS_OP("addPt:", addPt), TS_OP("plusPt:", plusPt),
         TS_OP("printOn:", printOn), TS_FACTORY("pt1:pt2:", newPt1Pt2));

PtPair* PtPair::newPt1Pt2(const rt::Class* cls, PT p1, PT p2) {
  if (!cls) cls = staticClass();
  PtPair* p = cls->perform(sel<"new">).as<PtPair>();
  if (p) p->pt1Pt2(p1, p2);
  return p;
}

PtPair* PtPair::pt1(PT p) {
  pt1_ = p;
  return this;
}

PtPair* PtPair::pt2(PT p) {
  pt2_ = p;
  return this;
}

PtPair* PtPair::pt1Pt2(PT p1, PT p2) {
  pt1(p1);
  return pt2(p2);
}

PT PtPair::extent() const { return pt_addScalar(pt_sub(pt1_, pt2_), 1); }

PT PtPair::center() const { return pt_make(x1() + x2() / 2, y1() + y2() / 2); }

int32_t PtPair::pixelLength() const {
  // Widened before abs, so a difference of -32768 gives 32768. Differences of 3 and -7 make 8
  // pixels, and equal points make 1.
  int32_t ax = std::abs(static_cast<int32_t>(dX())), ay = std::abs(static_cast<int32_t>(dY()));
  return (ax > ay ? ax : ay) + 1;
}

double PtPair::lineLength() const { return std::hypot(static_cast<double>(dX()), static_cast<double>(dY())) + 1.0; }

double PtPair::lineAngle() const {
  double dx = static_cast<double>(x2()) - static_cast<double>(x1());
  // Taken as y1 minus y2 because screen y grows downward: (0,0) to (10,-10) gives dx 10, dy 10 and
  // 45 degrees.
  double dy = static_cast<double>(y1()) - static_cast<double>(y2());
  if (dx == 0.0 && dy == 0.0) return 0.0;
  if (dy == 0.0) return x2() > x1() ? 0.0 : 180.0;
  if (dx == 0.0) return y1() > y2() ? 90.0 : -90.0;
  return std::atan2(dy, dx) * 57.2957795131;
}

PtPair* PtPair::normalize() {
  // pt2 goes first, since it needs the old pt1: (5,5) and (8,9) become (0,0) and (3,4).
  pt2(pt_sub(pt2_, pt1_));
  return pt1(0);
}

PtPair* PtPair::exchangePts() {
  PT a = pt1_, b = pt2_;
  pt1(b);
  return pt2(a);
}

PtPair* PtPair::addPt(PT delta) {
  PT a = pt_add(pt1_, delta), b = pt_add(pt2_, delta);
  pt1(a);
  return pt2(b);
}

PtPair* PtPair::plusPt(PT delta) { return newPt1Pt2(isA(), pt_add(pt1_, delta), pt_add(pt2_, delta)); }

bool PtPair::isEqual(rt::Object* other) {
  // The other object must be of the receiver's class or a subclass, and the points must match in
  // order.
  if (!other || !other->isKindOf(isA())) return false;
  auto* o = static_cast<PtPair*>(other);
  return pt1_ == o->pt1_ && pt2_ == o->pt2_;
}

PtPair* PtPair::printOn(void* file) {
  if (file) std::fprintf(static_cast<FILE*>(file), "(%d,%d)", pt1_, pt2_);
  return this;
}
