/*
 * Draws straight lines with exclusive-or on the main window, so that drawing the same line again
 * removes it. The setters erase a shown line, store the new points and show it again, and a flag
 * keeps drawings and erasures in pairs. RubberLine follows the pointer until a button changes or a
 * read times out. RubberLine2 has one loop for sizing, swinging and moving, which hands the
 * event's position to the step for its mode and tells a client when the resulting position has
 * changed.
 */
#include "toolkit/echoes/rubber_line.h"

#include <cmath>

#include "runtime/class_def.h"
#include <algorithm>

#include "toolkit/display/cursor.h"
#include "toolkit/display/display.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/platform/gp_window.h"
#include "toolkit/platform/gp_window_drawing.h"
#include "toolkit/geometry/pt_arith.h"

TS_CLASS(RubberLine, rt::Object, "#SSiii", rt::Archivable::no, TS_FIELDS(shown_, origin_, endPt_),
         TS_FACTORY("origin:", newOrigin), TS_FACTORY("fromUser", newFromUser), TS_OP("origin", origin),
         TS_OP("endPt", endPt), TS_OP("origin:", origin), TS_OP("endPt:", endPt), TS_OP("origin:endPt:", originEndPt),
         TS_OP("show", show), TS_OP("erase", erase), TS_OP("drawLine", drawLine), TS_OP("fromUser", fromUser),
         TS_OP("sizeFromUser", sizeFromUser), TS_OP("sharable$", sharable));

TS_CLASS(RubberLine2, PtPair, "#SSiiiiii@*", rt::Archivable::no,
         TS_FIELDS(shown_, boundsSet_, boundsOrigin_, boundsCorner_, client_, updateSelector_),
         TS_FACTORY("origin:", newOrigin), TS_FACTORY("origin:endPt:", newOriginEndPt),
         TS_FACTORY("fromUser", newFromUser), TS_OP("origin", origin), TS_OP("endPt", endPt),
         TS_OP("origin:", origin), TS_OP("endPt:", endPt), TS_OP("origin:endPt:", originEndPt),
         TS_OP("client:", client), TS_OP("updateSelector:", updateSelector), TS_OP("boundsOrigin:", boundsOrigin),
         TS_OP("boundsExtent:", boundsExtent), TS_OP("boundsOrigin:extent:", boundsOriginExtent),
         TS_OP("boundsOrigin", boundsOrigin), TS_OP("boundsExtent", boundsExtent), TS_OP("unsetBounds", unsetBounds),
         TS_OP("show", show), TS_OP("erase", erase), TS_OP("drawLine", drawLine), TS_OP("fromUser", fromUser),
         TS_OP("sizeFromUser", sizeFromUser), TS_OP("pivotFromUser", pivotFromUser),
         TS_OP("moveFromUser", moveFromUser), TS_OP("fromUser:", fromUserMode), TS_OP("sharable$", sharable));

int32_t rubberLineColorIndex = 1;  // white: exclusive-or inverts what lies under the line

namespace {

constexpr int kRuleXor = 6;

void pushCursor() { Cursor::push(Cursor::builtin(Cursor::kInteraction)); }
void popCursor() { Cursor::pop(); }

const gpEvent& currentEvent() { return gp_currentEvent; }

// Reads the next event; true when a button changed or the event is a time-out.
bool buttonChangedOrTimeout() {
  int changed = EventQ::anyButtonChanged();
  return changed || currentEvent().type == kEvTimeout;
}

void waitForButtonChange() {
  while (!buttonChangedOrTimeout()) {
  }
}

}  // namespace

void rubberDrawLine(PT a, PT b) {
  Display* display = current_display();
  if (!display || !display->windowId()) return;
  windowId* w = display->windowId();
  const GpRect clip{0, 0, display->width(), display->height()};
  display->lock(display);
  gdi::HDC dc = gp_beginWindowDrawing(w);
  gp_drawClippedLine(dc, &clip, a, b, kRuleXor, rubberLineColorIndex);
  display->unlock();
  gp_endWindowDrawing(w, dc);
}

// ---- RubberLine

RubberLine* RubberLine::newOrigin(const rt::Class* cls, PT p) {
  RubberLine* l = (cls ? cls : staticClass())->perform(rt::sel<"new">).as<RubberLine>();
  if (l) l->originEndPt(p, p);
  return l;
}

RubberLine* RubberLine::newFromUser(const rt::Class* cls) {
  RubberLine* l = (cls ? cls : staticClass())->perform(rt::sel<"new">).as<RubberLine>();
  if (l) l->fromUser();
  return l;
}

RubberLine* RubberLine::origin(PT p) { return originEndPt(p, endPt_); }
RubberLine* RubberLine::endPt(PT p) { return originEndPt(origin_, p); }

// The erase must come before the points change, since drawLine() reads them: with new points it
// would draw a second line and leave the first. Equal points return early, without a flicker.
RubberLine* RubberLine::originEndPt(PT a, PT b) {
  if (a == origin_ && b == endPt_) return this;
  if (shown_) {
    erase();
    origin_ = a;
    endPt_ = b;
    show();
  } else {
    origin_ = a;
    endPt_ = b;
  }
  return this;
}

RubberLine* RubberLine::show() {
  if (!shown_) {
    drawLine();
    shown_ = 1;
  }
  return this;
}

RubberLine* RubberLine::erase() {
  if (shown_) {
    drawLine();
    shown_ = 0;
  }
  return this;
}

// Inverts the line without touching shown_, so a single direct call puts the flag at odds with the
// screen; show() and erase() keep the two together.
RubberLine* RubberLine::drawLine() {
  rubberDrawLine(origin_, endPt_);
  return this;
}

RubberLine* RubberLine::fromUser() {
  pushCursor();
  waitForButtonChange();
  origin(EventQ::origin());
  endPt(EventQ::origin());
  sizeFromUser();
  erase();
  popCursor();
  return this;
}

RubberLine* RubberLine::sizeFromUser() {
  pushCursor();
  show();
  // The end point is set before the first read, so the line reaches the pointer even if the first
  // event ends the drag.
  do {
    endPt(EventQ::origin());
  } while (!buttonChangedOrTimeout());
  erase();
  popCursor();
  return this;
}

void RubberLine::terminate() {
  erase();
  rt::Object::terminate();
}

// ---- RubberLine2

RubberLine2::RubberLine2() {
  PtPair::pt1(0);
  PtPair::pt2(0);
}

RubberLine2* RubberLine2::newOrigin(const rt::Class* cls, PT p) { return newOriginEndPt(cls, p, p); }

RubberLine2* RubberLine2::newOriginEndPt(const rt::Class* cls, PT a, PT b) {
  // The cast is unchecked, so cls has to be RubberLine2 or derived from it.
  return static_cast<RubberLine2*>(PtPair::newPt1Pt2(cls ? cls : staticClass(), a, b));
}

RubberLine2* RubberLine2::newFromUser(const rt::Class* cls) {
  RubberLine2* l = (cls ? cls : staticClass())->perform(rt::sel<"new">).as<RubberLine2>();
  return l ? l->fromUser() : nullptr;
}

// Names the base setters because pt1() and pt2() are overridden to go through originEndPt(), which
// calls store() again: an unqualified call would never end. Nothing is redrawn here.
void RubberLine2::store(PT a, PT b) {
  PtPair::pt1(a);
  PtPair::pt2(b);
}

RubberLine2* RubberLine2::origin(PT p) { return originEndPt(p, pt2()); }
RubberLine2* RubberLine2::endPt(PT p) { return originEndPt(pt1(), p); }

RubberLine2* RubberLine2::originEndPt(PT a, PT b) {
  if (a == pt1() && b == pt2()) return this;
  if (shown_) {
    erase();
    store(a, b);
    show();
  } else {
    store(a, b);
  }
  return this;
}

// Keeps the bare pointer, so the client must outlive the drags that notify it.
RubberLine2* RubberLine2::client(rt::Object* c) {
  client_ = c;
  return this;
}

RubberLine2* RubberLine2::updateSelector(rt::Sel op) {
  updateSelector_ = op;
  return this;
}

RubberLine2* RubberLine2::boundsOrigin(PT p) {
  boundsOrigin_ = p;
  return this;
}

// The corner is the last pixel inside: origin (10, 10) and size (100, 50) give (109, 59). It is
// worked out from boundsOrigin_ as it stands, so the origin is set first; changing the origin
// alone later leaves the corner in place and alters the extent.
RubberLine2* RubberLine2::boundsExtent(PT size) {
  boundsCorner_ = pt_subScalar(pt_add(boundsOrigin_, size), 1);
  boundsSet_ = 1;
  return this;
}

RubberLine2* RubberLine2::boundsOriginExtent(PT p, PT size) { return boundsOrigin(p)->boundsExtent(size); }

PT RubberLine2::boundsExtent() const { return pt_addScalar(pt_sub(boundsCorner_, boundsOrigin_), 1); }

RubberLine2* RubberLine2::unsetBounds() {
  boundsSet_ = 0;
  return this;
}

RubberLine2* RubberLine2::show() {
  if (!shown_) {
    drawLine();
    shown_ = 1;
  }
  return this;
}

RubberLine2* RubberLine2::erase() {
  if (shown_) {
    drawLine();
    shown_ = 0;
  }
  return this;
}

RubberLine2* RubberLine2::drawLine() {
  rubberDrawLine(pt1(), pt2());
  return this;
}

RubberLine2* RubberLine2::fromUser() {
  pushCursor();
  waitForButtonChange();
  // store() redraws nothing, so the line must not be shown at this point.
  store(currentEvent().position, currentEvent().position);
  sizeFromUser();
  popCursor();
  return this;
}

// A selector with one argument gets the line itself; any other is sent without arguments.
void RubberLine2::notifyClient() {
  if (!client_ || !updateSelector_) return;
  if (updateSelector_.arity() == 1)
    client_->perform(updateSelector_, this);
  else
    client_->perform(updateSelector_);
}

// The pointer kept inside the bounds (and moved there when it left them); the end point follows.
PT RubberLine2::sizeStep(PT p) {
  if (boundsSet_) {
    // std::clamp needs a low end no greater than the high end, so the bounds must be at least 1 by
    // 1. With x bounds 10 to 109 a pointer at 130 becomes 109 and is put there, so that moving
    // back acts at once.
    int x = std::clamp<int>(pt_x(p), pt_x(boundsOrigin_), pt_x(boundsCorner_));
    int y = std::clamp<int>(pt_y(p), pt_y(boundsOrigin_), pt_y(boundsCorner_));
    PT q = pt_make(x, y);
    if (q != p) {
      EventQ::origin(q);
      p = q;
    }
  }
  endPt(p);
  return p;
}

namespace {

// One component of a move step, reduced so that the moved points stay within [lo, hi]; the origin
// is looked at before the end point.
int reduceStep(int d, int o, int e, int lo, int hi) {
  // Shortens the step so that the point lands on the limit: d = -8, o = 15, lo = 10 would reach 7,
  // so 3 is given back and the step is -5.
  if (d < 0) {
    if (o + d < lo) return d + lo - (o + d);
    if (e + d < lo) return d + lo - (e + d);
  } else if (d > 0) {
    if (o + d > hi) return d + hi - (o + d);
    if (e + d > hi) return d + hi - (e + d);
  }
  return d;
}

}  // namespace

PT RubberLine2::moveStep(PT p, PT h) {
  int dx = pt_x(p) - pt_x(h), dy = pt_y(p) - pt_y(h);
  if (boundsSet_) {
    int rx = reduceStep(dx, pt_x(pt1()), pt_x(pt2()), pt_x(boundsOrigin_), pt_x(boundsCorner_));
    int ry = reduceStep(dy, pt_y(pt1()), pt_y(pt2()), pt_y(boundsOrigin_), pt_y(boundsCorner_));
    if (rx != dx || ry != dy) {
      dx = rx;
      dy = ry;
      // The pointer goes where the shortened step leads, and the answer becomes the caller's next
      // h, so the line and the pointer stay the same distance apart.
      p = pt_make(pt_x(h) + dx, pt_y(h) + dy);
      EventQ::origin(p);
    }
  }
  PT d = pt_make(dx, dy);
  originEndPt(pt_add(pt1(), d), pt_add(pt2(), d));
  return p;
}

// The end point swung to the pointer's direction at the line's length; false when bounds apply
// and it would leave them.
bool RubberLine2::pivotStep(PT p, double r) {
  const int ox = pt_x(pt1()), oy = pt_y(pt1());
  const int dx = pt_x(p) - ox, dy = pt_y(p) - oy;
  int ex = ox, ey = oy;
  // Rounds to the nearest pixel: r = 10 and a pointer offset of (3, 4) give cosine 0.6 and sine
  // 0.8, so the end lies at offset (6, 8). On an axis the length is used directly. With the
  // pointer on the origin the end point falls there too, until a later step swings it out again.
  if (dx && dy) {
    double a = std::atan2(static_cast<double>(dy), static_cast<double>(dx));
    ex = ox + static_cast<int>(std::floor(r * std::cos(a) + 0.5));
    ey = oy + static_cast<int>(std::floor(r * std::sin(a) + 0.5));
  } else if (dx) {
    ex = ox + (dx > 0 ? 1 : -1) * static_cast<int>(std::floor(r + 0.5));
  } else if (dy) {
    ey = oy + (dy > 0 ? 1 : -1) * static_cast<int>(std::floor(r + 0.5));
  }
  // An end point outside is refused, not clamped, because clamping would change the length.
  if (boundsSet_ && (ex < pt_x(boundsOrigin_) || ex > pt_x(boundsCorner_) || ey < pt_y(boundsOrigin_) ||
                     ey > pt_y(boundsCorner_)))
    return false;
  endPt(pt_make(ex, ey));
  return true;
}

RubberLine2* RubberLine2::fromUserMode(int32_t mode) {
  pushCursor();
  show();
  PT h = currentEvent().position;
  // The length is measured once: taken anew from rounded end points it would drift as the line
  // swings.
  const double radius = mode == kPivot ? lineLength() : 0.0;
  notifyClient();
  bool middleNoted = false, rightNoted = false;
  for (;;) {
    const int changed = EventQ::anyButtonChanged();
    const gpEvent& e = currentEvent();
    PT p = e.position;
    if (mode == kSize)
      p = sizeStep(p);
    else if (mode == kMove)
      p = moveStep(p, h);
    else if (mode == kPivot && !pivotStep(p, radius))
      p = h;
    // p is the corrected position, so pushing straight against a bound, or a refused swing (p =
    // h), tells the client nothing.
    if (p != h) notifyClient();
    if (e.type == kEvTimeout) break;
    if (changed) {
      // Letting the left button go ends the drag. Middle and right presses are announced once,
      // their releases clear the marks, and the drag goes on. A change these do not explain, such
      // as the left button going down with the other two up, ends it as well.
      if (!e.left_down) break;
      if (e.middle_down && !middleNoted) {
        middleNoted = true;
        this->changed(rt::sel<"middleButtonDown">);
      } else if (!e.middle_down && middleNoted) {
        middleNoted = false;
      } else if (!e.right_down) {
        if (!rightNoted) break;
        rightNoted = false;
      } else if (!rightNoted) {
        rightNoted = true;
        this->changed(rt::sel<"rightButtonDown">);
      }
    }
    h = p;
  }
  erase();
  popCursor();
  return this;
}
