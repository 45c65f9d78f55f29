/*
 * Computes a rectangle from a mouse drag without drawing it. The drag methods share one event
 * loop, follow, which hands each pointer position to a small step that updates the rectangle,
 * either clamping the point or shifting the whole box into the optional bounds.
 */
#include "toolkit/echo_box2.h"

#include <algorithm>

#include "model/runtime/class_def.h"
#include "toolkit/event_q.h"
#include "toolkit/platform/gp_event.h"

TS_CLASS(EchoBox2, Quad, "#SSiiiii", rt::Archivable::no, TS_FIELDS(bounded_, boundsOrigin_, boundsExtent_),
         TS_OP("boundsOrigin:extent:", boundsOriginExtent), TS_OP("show", show),
         TS_OP("moveFromUser", moveFromUser), TS_OP("sizeFromUser", sizeFromUser), TS_OP("fromUser", fromUser));

EchoBox2* EchoBox2::boundsOriginExtent(PT o, PT e) {
  bounded_ = 1;
  boundsOrigin_ = o;
  boundsExtent_ = e;
  return this;
}

PT EchoBox2::clampPoint(PT p) const {
  if (!bounded_) return p;
  int x0 = pt_x(boundsOrigin_), y0 = pt_y(boundsOrigin_);
  // The last point is inclusive: origin 10 with extent 5 allows 10 to 14. For a zero extent the
  // max keeps the upper limit at the origin, as std::clamp needs ordered limits.
  int x1 = x0 + pt_x(boundsExtent_) - 1, y1 = y0 + pt_y(boundsExtent_) - 1;
  return pt_make(std::clamp<int>(pt_x(p), x0, std::max(x0, x1)), std::clamp<int>(pt_y(p), y0, std::max(y0, y1)));
}

template <class Step>
void EchoBox2::follow(Step step) {
  for (;;) {
    int changed = EventQ::anyButtonChanged();
    if (gp_currentEvent.type == kEvTimeout) return;
    step(gp_currentEvent.position);
    if (changed) return;
  }
}

EchoBox2* EchoBox2::moveFromUser() {
  PT start = gp_currentEvent.position, from = origin();
  Quad* bounds = bounded_ ? Quad::newOriginExtent(Quad::staticClass(), boundsOrigin_, boundsExtent_) : nullptr;
  follow([&](PT p) {
    // Measured from the start of the drag, so corrections by the bounds never add up.
    origin(pt_add(from, pt_sub(p, start)));
    if (bounds) translateWithin(bounds);
  });
  if (bounds) bounds->free();
  return this;
}

EchoBox2* EchoBox2::sizeFromUser() {
  follow([&](PT p) {
    PT c = clampPoint(p);
    corner(pt_make(std::max(pt_x(c), left()), std::max(pt_y(c), top())));
  });
  return this;
}

EchoBox2* EchoBox2::fromUser() {
  EventQ::waitButton();
  PT a = clampPoint(gp_currentEvent.position);
  origin(a);
  follow([&](PT p) { cornerCorner(a, clampPoint(p)); });
  return this;
}
