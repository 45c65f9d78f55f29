// Rubber-band lines: straight lines that the user draws, stretches, moves or swings with the
// mouse on top of whatever the main window shows. They are drawn straight onto the main window
// with exclusive-or, so drawing one a second time puts back the pixels under it; no layer records
// them.
#pragma once
#include <cstdint>

#include "runtime/object.h"
#include "toolkit/platform/gp_types.h"
#include "toolkit/geometry/pt_pair.h"

// The colour index the lines are drawn in; the colour map sets it when it allocates the colour.
extern int32_t rubberLineColorIndex;

// Draws the line from a to b once with exclusive-or on the main window, clipped to the display
// area of the current medium.
void rubberDrawLine(PT a, PT b);

// The plain form: follows the pointer until a mouse button changes.
class RubberLine : public rt::Object {
  TS_OBJECT(RubberLine)
 public:
  RubberLine() = default;

  // Class "origin:": a new line with both points at p. Class "fromUser": a new line drawn by the
  // user.
  static RubberLine* newOrigin(const rt::Class* cls, PT p);
  static RubberLine* newFromUser(const rt::Class* cls);

  PT origin() const { return origin_; }
  PT endPt() const { return endPt_; }
  RubberLine* origin(PT p);
  RubberLine* endPt(PT p);
  RubberLine* originEndPt(PT a, PT b);
  int32_t isShown() const { return shown_; }

  RubberLine* show();
  RubberLine* erase();
  RubberLine* drawLine();
  RubberLine* fromUser();
  RubberLine* sizeFromUser();

  bool sharable() const override { return true; }
  void terminate() override;

 private:
  int32_t shown_ = 0;
  PT origin_ = 0;
  PT endPt_ = 0;
};

// A line with optional bounds it may not leave, three interaction modes, a client told of every
// change while the user drags, and "middleButtonDown" and "rightButtonDown" announced to the
// dependents when those buttons go down during a drag. Its owner erases it before releasing it.
class RubberLine2 : public PtPair {
  TS_OBJECT(RubberLine2)
 public:
  enum : int32_t { kSize = 0, kPivot = 1, kMove = 2 };
  RubberLine2();

  static RubberLine2* newOrigin(const rt::Class* cls, PT p);
  static RubberLine2* newOriginEndPt(const rt::Class* cls, PT a, PT b);
  static RubberLine2* newFromUser(const rt::Class* cls);

  PT origin() const { return pt1(); }
  PT endPt() const { return pt2(); }
  RubberLine2* origin(PT p);
  RubberLine2* endPt(PT p);
  RubberLine2* originEndPt(PT a, PT b);
  PtPair* pt1(PT p) override { return origin(p); }
  PtPair* pt2(PT p) override { return endPt(p); }
  using PtPair::pt1;
  using PtPair::pt2;
  int32_t isShown() const { return shown_; }

  RubberLine2* client(rt::Object* c);
  RubberLine2* updateSelector(rt::Sel op);
  RubberLine2* boundsOrigin(PT p);
  RubberLine2* boundsExtent(PT size);
  RubberLine2* boundsOriginExtent(PT p, PT size);
  PT boundsOrigin() const { return boundsOrigin_; }
  PT boundsExtent() const;
  PT boundsCorner() const { return boundsCorner_; }
  int32_t boundsSet() const { return boundsSet_; }
  RubberLine2* unsetBounds();

  RubberLine2* show();
  RubberLine2* erase();
  RubberLine2* drawLine();
  RubberLine2* fromUser();
  RubberLine2* sizeFromUser() { return fromUserMode(kSize); }
  RubberLine2* pivotFromUser() { return fromUserMode(kPivot); }
  RubberLine2* moveFromUser() { return fromUserMode(kMove); }
  RubberLine2* fromUserMode(int32_t mode);

  bool sharable() const override { return true; }

 private:
  void store(PT a, PT b);
  void notifyClient();
  PT sizeStep(PT p);
  PT moveStep(PT p, PT h);
  bool pivotStep(PT p, double radius);

  int32_t shown_ = 0;
  int32_t boundsSet_ = 0;
  PT boundsOrigin_ = 0;
  PT boundsCorner_ = 0;
  rt::Object* client_ = nullptr;
  rt::Sel updateSelector_;
};
