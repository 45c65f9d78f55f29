/*
 * A rectangle is kept as two points it owns, an origin and an extent; corners, centres and edges
 * are worked out from them on request. Nearly all changes pass through theOrigin(x, y) and
 * theExtent(w, h), which write into those points and return the receiver for chaining. Setting an
 * edge or anchor point moves the rectangle at constant size, while setting the corner, width or
 * height resizes it from a fixed origin. Getters that answer a PointF make a new one each time.
 */
#include "masks/quad_f.h"

#include <algorithm>

#include "runtime/class_def.h"

TS_CLASS(QuadF, rt::Object, "#SS@@", rt::Archivable::no, TS_FIELDS(org_, ext_),
         TS_FACTORY("theOrigin:", newOrigin), TS_FACTORY("theExtent:", newExtent),
         TS_FACTORY("theCorner:", newCorner), TS_FACTORY("withBounds:", newWithBounds),
         TS_FACTORY("theOrigin:theExtent:", newOriginExtent), TS_FACTORY("theOrigin:theCorner:", newOriginCorner),
         TS_OP("org", org), TS_OP("ext", ext), TS_OP("theOrigin", theOrigin), TS_OP("theTopLeft", theOrigin),
         TS_OP("theExtent", theExtent), TS_OP("theCorner", theCorner), TS_OP("theOrigin:", theOrigin),
         TS_OP("theTopLeft:", theOrigin), TS_OP("theExtent:", theExtent), TS_OP("theCorner:", theCorner),
         TS_OP("theOrigin::", theOrigin), TS_OP("theExtent::", theExtent), TS_OP("theCorner::", theCorner),
         TS_OP("theOrigin::theExtent::", theOriginTheExtent), TS_OP("theOrigin::theCorner::", theOriginTheCorner),
         TS_OP("theOrigin:theExtent:", theOriginTheExtent), TS_OP("theOrigin:theCorner:", theOriginTheCorner),
         TS_OP("theCorner:theExtent:", theCornerTheExtent), TS_OP("theCorner:theCorner:", theCornerTheCorner),
         TS_OP("withBounds:", withBounds), TS_OP("theTopCenter", theTopCenter), TS_OP("theTopRight", theTopRight),
         TS_OP("theCenterLeft", theCenterLeft), TS_OP("theCenter", theCenter),
         TS_OP("theCenterRight", theCenterRight), TS_OP("theBottomLeft", theBottomLeft),
         TS_OP("theBottomCenter", theBottomCenter), TS_OP("theBottomRight", theBottomRight),
         TS_OP("theTopCenter:", theTopCenter), TS_OP("theTopRight:", theTopRight),
         TS_OP("theCenterLeft:", theCenterLeft), TS_OP("theCenter:", theCenter),
         TS_OP("theCenterRight:", theCenterRight), TS_OP("theBottomLeft:", theBottomLeft),
         TS_OP("theBottomCenter:", theBottomCenter), TS_OP("theBottomRight:", theBottomRight),
         TS_OP("pointAt::", pointAt), TS_OP("theLeft", theLeft), TS_OP("theRight", theRight),
         TS_OP("theTop", theTop), TS_OP("theBottom", theBottom), TS_OP("theCenterX", theCenterX),
         TS_OP("theCenterY", theCenterY), TS_OP("theWidth", theWidth), TS_OP("theHeight", theHeight),
         TS_OP("theLeft:", theLeft), TS_OP("theRight:", theRight), TS_OP("theTop:", theTop),
         TS_OP("theBottom:", theBottom), TS_OP("theCenterX:", theCenterX), TS_OP("theCenterY:", theCenterY),
         TS_OP("theWidth:", theWidth), TS_OP("theHeight:", theHeight), TS_OP("theMinimumX", theMinimumX),
         TS_OP("theMaximumX", theMaximumX), TS_OP("theMinimumY", theMinimumY), TS_OP("theMaximumY", theMaximumY),
         TS_OP("translateBy:", translateBy), TS_OP("align:with:", alignWith),
         TS_OP("translateWithin:", translateWithin), TS_OP("containsPoint:", containsPoint),
         TS_OP("containsQuad:", containsQuad), TS_OP("intersects:", intersects), TS_OP("intersect:", intersect),
         TS_OP("combineWith:", combineWith));

namespace {

// Half of a float in double precision, rounded back to float.

}  // namespace

// Each quad makes its own pair of points, which terminate() later frees, so a pair must never be
// shared between quads.
QuadF::QuadF() : org_(rt::make<PointF>()), ext_(rt::make<PointF>()) {}

QuadF::QuadF(float x, float y, float w, float h) : org_(rt::make<PointF>(x, y)), ext_(rt::make<PointF>(w, h)) {}

// Built from four numbers, so the copy has its own points and later changes to either quad leave
// the other alone. The result is a plain QuadF whatever the receiver's class.
rt::Object* QuadF::copy() { return rt::make<QuadF>(theLeft(), theTop(), theWidth(), theHeight()); }

QuadF* QuadF::newOrigin(PointF* o) { return rt::make<QuadF>()->theOrigin(o); }
QuadF* QuadF::newExtent(PointF* e) { return rt::make<QuadF>()->theExtent(e); }
// The new quad starts with its origin at (0,0), so the corner's coordinates become the extent
// directly.
QuadF* QuadF::newCorner(PointF* c) { return rt::make<QuadF>()->theCorner(c); }
QuadF* QuadF::newWithBounds(QuadF* q) { return rt::make<QuadF>()->withBounds(q); }
QuadF* QuadF::newOriginExtent(PointF* o, PointF* e) { return rt::make<QuadF>()->theOriginTheExtent(o, e); }
QuadF* QuadF::newOriginCorner(PointF* o, PointF* c) { return rt::make<QuadF>()->theOriginTheCorner(o, c); }

float QuadF::theCenterX() const { return theLeft() + half_of(theWidth()); }
float QuadF::theCenterY() const { return theTop() + half_of(theHeight()); }
// The extent can be negative, as when theCorner is given a point left of the origin, so left and
// right must be compared: left 10 with width -4 has its minimum x at 6.
float QuadF::theMinimumX() const { return std::min(theLeft(), theRight()); }
float QuadF::theMaximumX() const { return std::max(theLeft(), theRight()); }
float QuadF::theMinimumY() const { return std::min(theTop(), theBottom()); }
float QuadF::theMaximumY() const { return std::max(theTop(), theBottom()); }

// A copy is returned, so changing it does not move the quad.
PointF* QuadF::theOrigin() const { return PointF::copyOf(org_); }
PointF* QuadF::theExtent() const { return PointF::copyOf(ext_); }
PointF* QuadF::theCorner() const { return PointF::newXY(theRight(), theBottom()); }
PointF* QuadF::theTopCenter() const { return PointF::newXY(theCenterX(), theTop()); }
PointF* QuadF::theTopRight() const { return PointF::newXY(theRight(), theTop()); }
PointF* QuadF::theCenterLeft() const { return PointF::newXY(theLeft(), theCenterY()); }
PointF* QuadF::theCenter() const { return PointF::newXY(theCenterX(), theCenterY()); }
PointF* QuadF::theCenterRight() const { return PointF::newXY(theRight(), theCenterY()); }
PointF* QuadF::theBottomLeft() const { return PointF::newXY(theLeft(), theBottom()); }
PointF* QuadF::theBottomCenter() const { return PointF::newXY(theCenterX(), theBottom()); }
PointF* QuadF::theBottomRight() const { return PointF::newXY(theRight(), theBottom()); }

// The fractions run from the origin at (0,0) to the corner at (1,1) and are not clamped, so other
// values give points outside. For origin (10,20) and extent (40,8), pointAt(0.25, 0.5) is (20,24).
PointF* QuadF::pointAt(float fx, float fy) const {
  return PointF::newXY(theLeft() + theWidth() * fx, theTop() + theHeight() * fy);
}

// Only the coordinates are read, so p stays the caller's and has no further link to the quad.
QuadF* QuadF::theOrigin(PointF* p) { return theOrigin(p->x(), p->y()); }
QuadF* QuadF::theExtent(PointF* p) { return theExtent(p->x(), p->y()); }
QuadF* QuadF::theCorner(PointF* c) { return theCorner(c->x(), c->y()); }

// The extent is stored separately and stays as it is, so this moves the whole quad, corner
// included.
QuadF* QuadF::theOrigin(float x, float y) {
  org_->x(x, y);
  return this;
}

QuadF* QuadF::theExtent(float w, float h) {
  ext_->x(w, h);
  return this;
}

// The origin stays fixed and the extent takes up the change: with origin (10,20), corner (50,28)
// gives extent (40,8). No sign check is made.
QuadF* QuadF::theCorner(float x, float y) { return theExtent(x - theLeft(), y - theTop()); }

QuadF* QuadF::theOriginTheExtent(float x, float y, float w, float h) { return theOrigin(x, y)->theExtent(w, h); }

QuadF* QuadF::theOriginTheCorner(float x, float y, float cx, float cy) {
  return theOrigin(x, y)->theExtent(cx - x, cy - y);
}

QuadF* QuadF::theOriginTheExtent(PointF* o, PointF* e) { return theOrigin(o)->theExtent(e); }
// The origin must be set first, because theCorner measures the extent from the current origin.
QuadF* QuadF::theOriginTheCorner(PointF* o, PointF* c) { return theOrigin(o)->theCorner(c); }

// Works back from the corner: corner (50,28) and extent (40,8) put the origin at (10,20).
QuadF* QuadF::theCornerTheExtent(PointF* c, PointF* e) {
  return theOrigin(c->x() - e->x(), c->y() - e->y())->theExtent(e);
}

// Accepts two opposite corners in either order. The smaller coordinates become the origin, so the
// extent does not come out negative: (50,20) and (10,28) give origin (10,20) and extent (40,8).
QuadF* QuadF::theCornerTheCorner(PointF* a, PointF* b) {
  return theOriginTheCorner(std::min(a->x(), b->x()), std::min(a->y(), b->y()), std::max(a->x(), b->x()),
                            std::max(a->y(), b->y()));
}

// Copies the values of both points; q keeps its own.
QuadF* QuadF::withBounds(QuadF* q) { return theOriginTheExtent(q->org_, q->ext_); }

QuadF* QuadF::theTopCenter(PointF* p) { return theOrigin(p->x() - half_of(theWidth()), p->y()); }
QuadF* QuadF::theTopRight(PointF* p) { return theOrigin(p->x() - theWidth(), p->y()); }
QuadF* QuadF::theCenterLeft(PointF* p) { return theOrigin(p->x(), p->y() - half_of(theHeight())); }
// Like its neighbours, this shifts the origin so that the named point falls on p. With width 40, a
// centre x of 30 puts the left edge at 10.
QuadF* QuadF::theCenter(PointF* p) { return theOrigin(p->x() - half_of(theWidth()), p->y() - half_of(theHeight())); }
QuadF* QuadF::theCenterRight(PointF* p) { return theOrigin(p->x() - theWidth(), p->y() - half_of(theHeight())); }
QuadF* QuadF::theBottomLeft(PointF* p) { return theOrigin(p->x(), p->y() - theHeight()); }
QuadF* QuadF::theBottomCenter(PointF* p) { return theOrigin(p->x() - half_of(theWidth()), p->y() - theHeight()); }
QuadF* QuadF::theBottomRight(PointF* p) { return theOrigin(p->x() - theWidth(), p->y() - theHeight()); }

QuadF* QuadF::theLeft(float v) { return theOrigin(v, theTop()); }
// Moves the quad until its right edge is at v; the left edge moves with it. To stretch the quad
// instead, set its width or corner.
QuadF* QuadF::theRight(float v) { return theOrigin(v - theWidth(), theTop()); }
QuadF* QuadF::theTop(float v) { return theOrigin(theLeft(), v); }
QuadF* QuadF::theBottom(float v) { return theOrigin(theLeft(), v - theHeight()); }
QuadF* QuadF::theCenterX(float v) { return theOrigin(v - half_of(theWidth()), theTop()); }
QuadF* QuadF::theCenterY(float v) { return theOrigin(theLeft(), v - half_of(theHeight())); }
// The left edge stays and the right edge moves.
QuadF* QuadF::theWidth(float v) { return theExtent(v, theHeight()); }
QuadF* QuadF::theHeight(float v) { return theExtent(theWidth(), v); }

QuadF* QuadF::translateBy(PointF* d) {
  if (d->x() != 0.0f || d->y() != 0.0f) org_->translateBy(d);
  return this;
}

// Shifts the quad by the step from p to q, so whatever part lay at p ends up at q. The
// displacement lives on the stack, as translateBy only reads it during the call.
QuadF* QuadF::alignWith(PointF* p, PointF* q) {
  PointF d(q->x() - p->x(), q->y() - p->y());
  return translateBy(&d);
}

QuadF* QuadF::translateWithin(QuadF* b) {
  float x = theLeft();
  float y = theTop();
  const float w = theWidth();
  const float h = theHeight();
  // The right limit is applied before the left, so the left edge wins when the quad is wider than
  // b. With b from 0 to 10, a quad at 3 of width 12 goes first to -2, then to 0, and sticks out on
  // the right. The same order holds for top and bottom.
  if (x + w > b->theRight()) x = b->theRight() - w;
  if (x < b->theLeft()) x = b->theLeft();
  if (y + h > b->theBottom()) y = b->theBottom() - h;
  if (y < b->theTop()) y = b->theTop();
  return theOrigin(x, y);
}

// All four edges count as inside. A quad with a negative width or height contains no point.
bool QuadF::containsPoint(PointF* p) const {
  return theLeft() <= p->x() && p->x() <= theRight() && theTop() <= p->y() && p->y() <= theBottom();
}

// Edges may coincide, so a quad contains another with equal bounds.
bool QuadF::containsQuad(QuadF* q) const {
  return q->theLeft() >= theLeft() && q->theTop() >= theTop() && q->theRight() <= theRight() &&
         q->theBottom() <= theBottom();
}

bool QuadF::intersects(QuadF* q) const {
  const float l = std::max(theLeft(), q->theLeft());
  const float t = std::max(theTop(), q->theTop());
  const float r = std::min(theRight(), q->theRight());
  const float b = std::min(theBottom(), q->theBottom());
  // Touching counts: quads that share just an edge or a corner point intersect.
  return l <= r && t <= b;
}

QuadF* QuadF::intersect(QuadF* q) const {
  if (!q) return nullptr;
  const float l = std::max(theLeft(), q->theLeft());
  const float t = std::max(theTop(), q->theTop());
  const float r = std::min(theRight(), q->theRight());
  const float b = std::min(theBottom(), q->theBottom());
  // Nil means no common area, while quads that merely touch answer a quad of zero width or height.
  // The test is negated so that a limit that comes out as NaN also answers nil.
  if (!(r >= l && b >= t)) return nullptr;
  // Created through the receiver's own isA() rather than as a fixed QuadF; neither input is
  // changed.
  auto* common = static_cast<QuadF*>(isA()->create());
  return common->theOriginTheExtent(l, t, r - l, b - t);
}

// Joins q to the receiver only if the two line up exactly on one axis and are adjacent on the
// other, so the result covers no other area than a possible gap of one unit. On false the receiver
// is unchanged; q is never changed.
bool QuadF::combineWith(QuadF* q) {
  const float sT = theTop(), sB = theBottom(), sL = theLeft(), sR = theRight();
  const float oT = q->theTop(), oB = q->theBottom(), oL = q->theLeft(), oR = q->theRight();
  if (sT == oT && sB == oB) {
    // Here q lies to the left. The second test accepts neighbours whose edges are one unit apart:
    // q from 0 to 9 and the receiver from 10 to 19 give 0 to 19. The comparisons are exact, so a
    // gap of 0.5 is refused.
    if (sL == oR || sL == oR + 1.0f) {
      theOriginTheCorner(oL, oT, sR, sB);
    } else if (oL == sR || oL == sR + 1.0f) {
      theOriginTheCorner(sL, sT, oR, oB);
    } else {
      // Overlap is refused too: 0 to 10 and 5 to 15 do not join.
      return false;
    }
    return true;
  }
  if (sL == oL && sR == oR) {
    // The same test along y, with q on the side of smaller y.
    if (sT == oB || sT == oB + 1.0f) {
      theOriginTheCorner(oL, oT, sR, sB);
    } else if (oT == sB || oT == sB + 1.0f) {
      theOriginTheCorner(sL, sT, oR, oB);
    } else {
      return false;
    }
    return true;
  }
  return false;
}

void QuadF::terminate() {
  // The points belong to this quad, so they are freed here, before the base class finishes.
  // Setting both to null lets a repeated call skip them.
  if (org_) org_->free();
  if (ext_) ext_->free();
  org_ = ext_ = nullptr;
  rt::Object::terminate();
}
