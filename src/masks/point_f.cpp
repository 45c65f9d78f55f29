/*
 * Setters and moves write the coordinates in place and return the receiver so that calls chain,
 * while copies and arithmetic go through rt::make to a new point. Point arguments are read without
 * a nil check, except in isEqual.
 */
#include "masks/point_f.h"

#include <cmath>

#include "runtime/class_def.h"

TS_CLASS(PointF, rt::Object, "#SSff", rt::Archivable::yes, TS_FIELDS(x_, y_),
         TS_FACTORY("x:y:", newXY), TS_FACTORY("copy:", copyOf), TS_OP("x", x), TS_OP("y", y),
         TS_OP("x:", x), TS_OP("y:", y), TS_OP("x:y:", x), TS_OP("translateBy:", translateBy),
         TS_OP("translateTo:", translateTo), TS_OP("rotateAbout:by:", rotateAboutBy), TS_OP("plus:", plus),
         TS_OP("minus:", minus), TS_OP("times:", times), TS_OP("isEqual:", isEqual),
         TS_OP("printOn:", printOn));

PointF* PointF::newXY(float x, float y) { return rt::make<PointF>(x, y); }

PointF* PointF::copyOf(PointF* p) { return rt::make<PointF>(p->x_, p->y_); }

PointF* PointF::x(float v) {
  x_ = v;
  return this;
}

PointF* PointF::y(float v) {
  y_ = v;
  return this;
}

PointF* PointF::x(float x, float y) {
  x_ = x;
  y_ = y;
  return this;
}

PointF* PointF::translateBy(PointF* d) {
  x_ += d->x_;
  y_ += d->y_;
  return this;
}

PointF* PointF::translateTo(PointF* p) { return x(p->x_, p->y_); }

// Both offsets are taken before x_ is overwritten, since the new y_ also needs the old x. Turning
// (3,1) about (1,1) by a quarter turn has dx = 2 and dy = 0 and gives (1,3).
PointF* PointF::rotateAboutBy(PointF* c, double a) {
  const float dx = x_ - c->x_;
  const float dy = y_ - c->y_;
  const double ca = std::cos(a);
  const double sa = std::sin(a);
  x_ = static_cast<float>(c->x_ + dx * ca - dy * sa);
  y_ = static_cast<float>(c->y_ + dx * sa + dy * ca);
  return this;
}

PointF* PointF::plus(PointF* d) const { return newXY(x_ + d->x_, y_ + d->y_); }

PointF* PointF::minus(PointF* d) const { return newXY(x_ - d->x_, y_ - d->y_); }

PointF* PointF::times(float s) const { return newXY(x_ * s, y_ * s); }

// Nil or an object of another class answers false.
bool PointF::isEqual(rt::Object* other) {
  const PointF* p = other && other->is<PointF>() ? static_cast<PointF*>(other) : nullptr;
  return p && p->x_ == x_ && p->y_ == y_;
}

PointF* PointF::printOn(void* file) {
  // The stream arrives untyped and must be a stdio FILE.
  std::fprintf(static_cast<FILE*>(file), "(%f,%f)", static_cast<double>(x_), static_cast<double>(y_));
  return this;
}
