// A point of two single-precision reals, also used as a displacement or a size. The plane is the
// caller's: for masks and fiducials it is the camera's real coordinates. Operations named plus:,
// minus:, times: and copy: answer a new point the caller frees; the setters answer the receiver.
#pragma once
#include <cstdio>

#include "runtime/object.h"

class PointF : public rt::Object {
  TS_OBJECT(PointF)
 public:
  PointF() = default;
  PointF(float x, float y) : x_(x), y_(y) {}

  static PointF* newXY(float x, float y);
  static PointF* copyOf(PointF* p);

  float x() const { return x_; }
  float y() const { return y_; }
  PointF* x(float v);
  PointF* y(float v);
  PointF* x(float x, float y);

  PointF* translateBy(PointF* d);
  PointF* translateTo(PointF* p);
  // Turns the point about c by a radians (a positive angle turns +x towards +y), computed in double
  // precision and rounded to float; the angle is taken as it comes, not reduced.
  PointF* rotateAboutBy(PointF* c, double a);

  PointF* plus(PointF* d) const;
  PointF* minus(PointF* d) const;
  PointF* times(float s) const;

  // Only another PointF (or a kind of one) with equal float coordinates; NaN is never equal.
  bool isEqual(rt::Object* other) override;
  // "(%f,%f)", no line end.
  PointF* printOn(void* file);

 private:
  float x_ = 0.0f;
  float y_ = 0.0f;
};
