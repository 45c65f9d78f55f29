// The rubber-band box with constraints for the sizing and moving drags: a fixed aspect ratio,
// movement along one axis at a time, a bounding rectangle, a minimum extent, and sizing about the
// centre. The arrow keys nudge the dragged corner or box by one pixel.
#pragma once
#include "toolkit/echoes/echo_box.h"

class EchoBox2 : public EchoBox {
  TS_OBJECT(EchoBox2)
 public:
  EchoBox2() = default;

  // A box keeping the ratio width / height (positive); with a size, extent
  // (s x r, s / r) rounded.
  static EchoBox2* aspectRatio(float r);
  static EchoBox2* aspectRatioSize(float r, int16_t s);

  EchoBox2* resizeFromOrigin();
  EchoBox2* resizeFromCenter();
  EchoBox2* constrainEdge();
  EchoBox2* constrainCenter();
  EchoBox2* setAspectRatioConstraint();
  EchoBox2* unsetAspectRatioConstraint();
  EchoBox2* setOneAxisConstraint();
  EchoBox2* unsetOneAxisConstraint();
  // Confines the drags to the rectangle (corner = origin + extent - 1).
  EchoBox2* boundsOriginExtent(PT origin, PT extent);
  PT boundsOrigin() const { return boundsOrigin_; }
  PT boundsExtent() const;
  EchoBox2* unsetBounds();
  EchoBox2* minimumExtent(PT e);
  PT minimumExtent() const;
  EchoBox2* unsetMinExtent();

  EchoBox* moveFromUser() override;
  EchoBox* sizeFromUser() override;
  EchoBox2* heightFromUser();
  // No width-only drag is offered: the by-name call reports it as not implemented.
  EchoBox2* widthFromUser();
  // Putting down something new: the box follows the pointer until the left button goes down,
  // with its centre, or, when it sizes, with its origin; then, while the button is held, it is
  // dragged along (or its corner follows the pointer: a press let go where it was keeps the
  // size). Escape, or another button, before the press puts it back where it started and ends
  // the placing: answers false then.
  bool placeFromUser(bool sizes);

 private:
  // Centre mode of the bounds has no defined behaviour: with bounds set a drag in it reports an
  // error and does nothing (answers true then).
  bool refusedInCentreMode();
  // One event of a constrained drag: false when it ends the drag; q is its position, nudged by
  // the arrow keys.
  bool readStep(PT* q);
  static PT minimumFor(float r);
  // Set while a move reads its steps: Escape ends it and puts the box back where it started.
  bool escapes_ = false;

  float aspectRatio_ = 0;
  PT boundsOrigin_ = 0;
  PT boundsCorner_ = 0;
  PT minimumExtent_ = pt_make(3, 3);
  int32_t oneAxis_ = 0;
  int32_t aspectOn_ = 0;
  int32_t boundsOn_ = 0;
  int32_t minExtentOn_ = 1;
  int32_t resizeCentred_ = 0;
  int32_t centreConstraint_ = 0;
};
