// The two end points of a line in screen pixels, as held for profile lines drawn over plots. The
// differences are always first point minus second point.
#pragma once
#include <cstdint>

#include "runtime/object.h"
#include "toolkit/platform/gp_types.h"

class PtPair : public rt::Object {
  TS_OBJECT(PtPair)
 public:
  PtPair() = default;

  // A new pair of the receiving class holding the two points.
  static PtPair* newPt1Pt2(const rt::Class* cls, PT p1, PT p2);

  PT pt1() const { return pt1_; }
  PT pt2() const { return pt2_; }
  virtual PtPair* pt1(PT p);
  virtual PtPair* pt2(PT p);
  PtPair* pt1Pt2(PT p1, PT p2);

  int16_t x1() const { return pt_x(pt1_); }
  int16_t y1() const { return pt_y(pt1_); }
  int16_t x2() const { return pt_x(pt2_); }
  int16_t y2() const { return pt_y(pt2_); }
  int16_t dX() const { return static_cast<int16_t>(x1() - x2()); }
  int16_t dY() const { return static_cast<int16_t>(y1() - y2()); }
  PT extent() const;
  PT center() const;
  // The number of pixels a line from pt1 to pt2 passes through.
  int32_t pixelLength() const;
  double lineLength() const;
  // Degrees counter-clockwise with y pointing up, in (-180, 180].
  double lineAngle() const;

  // pt1 becomes (0, 0) and pt2 the offset from the old pt1.
  PtPair* normalize();
  PtPair* exchangePts();
  PtPair* addPt(PT delta);
  // A moved copy of the receiver's class; the receiver stays.
  PtPair* plusPt(PT delta);
  bool isEqual(rt::Object* other) override;
  // file is an open FILE*.
  PtPair* printOn(void* file);

 private:
  PT pt1_ = kPtUnset;
  PT pt2_ = kPtUnset;
};
