// The constrained rubber-band box of the interactive moves and sizes: a rectangle that follows the
// pointer while the user drags it, kept inside its bounds. Only the geometry of the interaction is
// kept here; the box's echo on the screen belongs to the rubber-band boxes proper.
#pragma once
#include "toolkit/quad.h"

class EchoBox2 : public Quad {
  TS_OBJECT(EchoBox2)
 public:
  EchoBox2() = default;
  using Quad::extent;
  using Quad::origin;

  // Confines the box to a rectangle; without bounds it may go anywhere.
  EchoBox2* boundsOriginExtent(PT origin, PT extent);
  EchoBox2* show() { return this; }
  // The box follows the pointer from the current event until a mouse button changes or a
  // time-out arrives; the last event's point counts.
  EchoBox2* moveFromUser();
  // The same, with the box's corner following the pointer.
  EchoBox2* sizeFromUser();
  // Waits for a button, then spans the box from that point to the pointer.
  EchoBox2* fromUser();

 private:
  // Runs the drag, handing each pointer position to the step.
  template <class Step>
  void follow(Step step);
  PT clampPoint(PT p) const;

  int32_t bounded_ = 0;
  PT boundsOrigin_ = 0;
  PT boundsExtent_ = 0;
};
