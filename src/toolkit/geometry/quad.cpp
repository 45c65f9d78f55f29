/*
 * Holds a rectangle as a packed origin and extent and works out edges, corners and centres from
 * those two. Setters turn their argument into a new origin or extent and hand it to the
 * one-argument origin and extent, which do the storing. Because the corner is inclusive,
 * conversions carry a one: corner is origin plus extent minus one, extent is corner minus origin
 * plus one. Intersecting and merging copy both rectangles into plain 32-bit bounds, let quad_geom
 * decide, and use the result only on success.
 */
#include "toolkit/geometry/quad.h"

#include <algorithm>
#include <cstdio>

#include "runtime/class_def.h"

using rt::sel;

// Selectors that differ only in their colons lead to overloads of one C++ name: "origin" reads,
// "origin:" takes a packed point and "origin::" takes x and y separately. A new overload needs its
// own entry here to be reachable by message.
TS_CLASS(Quad, rt::Object, "#SSii", rt::Archivable::yes, TS_FIELDS(origin_, extent_),
         TS_OP("origin", origin), TS_OP("extent", extent), TS_OP("origin:", origin), TS_OP("extent:", extent),
         TS_OP("corner", corner), TS_OP("bottomRight", bottomRight), TS_OP("topLeft", topLeft),
         TS_OP("topRight", topRight), TS_OP("bottomLeft", bottomLeft), TS_OP("left", left), TS_OP("top", top),
         TS_OP("right", right), TS_OP("bottom", bottom), TS_OP("width", width), TS_OP("height", height),
         TS_OP("centerX", centerX), TS_OP("centerY", centerY), TS_OP("center", center),
         TS_OP("centerLeft", centerLeft), TS_OP("centerRight", centerRight), TS_OP("topCenter", topCenter),
         TS_OP("bottomCenter", bottomCenter), TS_OP("adjacentLeft", adjacentLeft), TS_OP("adjacentTop", adjacentTop),
         TS_OP("adjacentRight", adjacentRight), TS_OP("adjacentBottom", adjacentBottom),
         TS_OP("pointAt::", pointAt),
         // setters
         TS_OP("corner:", corner), TS_OP("origin::", origin), TS_OP("extent::", extent), TS_OP("corner::", corner),
         TS_OP("origin:extent:", originExtent), TS_OP("origin::extent::", originExtent),
         TS_OP("origin:corner:", originCorner), TS_OP("origin::corner::", originCorner),
         TS_OP("corner:extent:", cornerExtent), TS_OP("corner:corner:", cornerCorner), TS_OP("width:", width),
         TS_OP("height:", height),
         // positioning
         TS_OP("left:", left), TS_OP("top:", top), TS_OP("right:", right), TS_OP("bottom:", bottom),
         TS_OP("centerX:", centerX), TS_OP("centerY:", centerY), TS_OP("topLeft:", topLeft),
         TS_OP("topRight:", topRight), TS_OP("bottomLeft:", bottomLeft), TS_OP("bottomRight:", bottomRight),
         TS_OP("centerLeft:", centerLeft), TS_OP("centerRight:", centerRight), TS_OP("center:", center),
         TS_OP("topCenter:", topCenter), TS_OP("bottomCenter:", bottomCenter),
         // motion and comparison
         TS_OP("moveBy:", moveBy), TS_OP("align:with:", alignWith), TS_OP("translateWithin:", translateWithin),
         TS_OP("withBounds:", withBounds), TS_OP("setBoundsTo:", setBoundsTo),
         TS_OP("boundsEqualTo:", boundsEqualTo), TS_OP("containsRect:", containsRect),
         TS_OP("containsPt:", containsPt), TS_OP("intersects:", intersects), TS_OP("intersect:", intersect),
         TS_OP("combineWith:", combineWith), TS_OP("next", next), TS_OP("freeAll", freeAll),
         TS_OP("copyInto:", copyInto), TS_OP("printOn:", printOn),
         // factories
         TS_FACTORY("origin:", newOrigin), TS_FACTORY("extent:", newExtent), TS_FACTORY("corner:", newCorner),
         TS_FACTORY("origin:extent:", newOriginExtent), TS_FACTORY("origin:corner:", newOriginCorner),
         TS_FACTORY("withBounds:", newWithBounds));

namespace {

// Half of a 16-bit extent, truncated toward zero.
int32_t half(int16_t v) { return v / 2; }

// A new instance through the class's own "new", so that subclasses initialise as they do.
Quad* fresh(const rt::Class* cls) {
  // A null class stands for Quad itself. The result can be null, so the factories test it before
  // setting anything.
  if (!cls) cls = Quad::staticClass();
  return cls->perform(sel<"new">).as<Quad>();
}

}  // namespace

// ---- factories

Quad* Quad::newOrigin(const rt::Class* cls, PT o) {
  Quad* q = fresh(cls);
  if (q) q->origin(o);
  return q;
}

Quad* Quad::newExtent(const rt::Class* cls, PT e) {
  Quad* q = fresh(cls);
  if (q) q->extent(e);
  return q;
}

// The extent is measured from whatever origin "new" left behind. With the default origin (0, 0),
// corner (4, 3) gives extent (5, 4).
Quad* Quad::newCorner(const rt::Class* cls, PT c) {
  Quad* q = fresh(cls);
  if (q) q->corner(c);
  return q;
}

Quad* Quad::newOriginExtent(const rt::Class* cls, PT o, PT e) {
  Quad* q = fresh(cls);
  if (q) q->originExtent(o, e);
  return q;
}

Quad* Quad::newOriginCorner(const rt::Class* cls, PT o, PT c) {
  Quad* q = fresh(cls);
  if (q) q->originCorner(o, c);
  return q;
}

Quad* Quad::newWithBounds(const rt::Class* cls, Quad* q) {
  Quad* n = fresh(cls);
  if (!n) return nullptr;
  // The instance is made before the argument is tested because the error is reported on it. Should
  // error return, the caller gets the instance with the bounds "new" gave it.
  if (!q) {
    n->error("bad object\n");
    return n;
  }
  return n->withBounds(q);
}

// ---- fields

Quad* Quad::origin(PT p) {
  origin_ = p;
  return this;
}

Quad* Quad::extent(PT p) {
  extent_ = p;
  return this;
}

// ---- readers

PT Quad::corner() const { return pt_subScalar(pt_add(origin(), extent()), 1); }

PT Quad::topRight() const { return pt_make(right(), top()); }

PT Quad::bottomLeft() const { return pt_make(left(), bottom()); }

// For an even width this picks the right one of the two middle pixels: x 10 and width 4 cover 10
// to 13 and answer 12. Width 5 covers 10 to 14 and also answers 12.
int32_t Quad::centerX() const { return pt_x(origin()) + half(pt_x(extent())); }

int32_t Quad::centerY() const { return pt_y(origin()) + half(pt_y(extent())); }

PT Quad::center() const { return pt_make(centerX(), centerY()); }

PT Quad::centerLeft() const { return pt_make(left(), centerY()); }

PT Quad::centerRight() const { return pt_make(right(), centerY()); }

PT Quad::topCenter() const { return pt_make(centerX(), top()); }

PT Quad::bottomCenter() const { return pt_make(centerX(), bottom()); }

int16_t Quad::adjacentLeft() const { return static_cast<int16_t>(pt_x(origin_) - 1); }

int16_t Quad::adjacentTop() const { return static_cast<int16_t>(pt_y(origin_) - 1); }

// The first column outside the right edge, so no minus one: x 10 and width 5 answer 15, while
// right() answers 14.
int16_t Quad::adjacentRight() const { return static_cast<int16_t>(pt_x(origin_) + pt_x(extent_)); }

int16_t Quad::adjacentBottom() const { return static_cast<int16_t>(pt_y(origin_) + pt_y(extent_)); }

// Fractions are measured against the extent, not the corner: with x 10 and width 5, 0.5 gives 12,
// the same as centerX, but 1.0 gives 15, one column past right(). Fractions outside 0 to 1 are
// accepted and land outside the rectangle.
PT Quad::pointAt(float fx, float fy) const {
  PT o = origin(), e = extent();
  // Single-precision products, truncated toward zero; out-of-range products saturate instead of
  // being undefined.
  auto scaled = [](float f, int16_t n) {
    float v = f * static_cast<float>(n);
    // Only NaN differs from itself; it counts as no offset, since converting it to an integer is
    // undefined.
    if (!(v == v)) return 0;
    // This is the largest float below 2^31. Comparing against INT32_MAX would round that limit up
    // to 2^31 in single precision.
    if (v >= 2147483520.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
  };
  // The sums are done unsigned because a saturated offset plus a positive origin would overflow a
  // signed int, which is undefined; unsigned sums wrap.
  return pt_make(static_cast<int>(static_cast<uint32_t>(pt_x(o)) + static_cast<uint32_t>(scaled(fx, pt_x(e)))),
                 static_cast<int>(static_cast<uint32_t>(pt_y(o)) + static_cast<uint32_t>(scaled(fy, pt_y(e)))));
}

// ---- setters

Quad* Quad::corner(PT c) { return extent(pt_addScalar(pt_sub(c, origin()), 1)); }

Quad* Quad::origin(int16_t x, int16_t y) { return origin(pt_make(x, y)); }

Quad* Quad::extent(int16_t x, int16_t y) { return extent(pt_make(x, y)); }

Quad* Quad::corner(int16_t x, int16_t y) { return corner(pt_make(x, y)); }

Quad* Quad::originExtent(PT o, PT e) {
  origin(o);
  return extent(e);
}

Quad* Quad::originExtent(int16_t x, int16_t y, int16_t w, int16_t h) {
  return originExtent(pt_make(x, y), pt_make(w, h));
}

// The extent is computed from the argument o, not from origin() read back, so it does not depend
// on what an overriding setter stored. Origin (10, 20) and corner (14, 23) give extent (5, 4).
Quad* Quad::originCorner(PT o, PT c) {
  origin(o);
  return extent(pt_addScalar(pt_sub(c, o), 1));
}

Quad* Quad::originCorner(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  return originCorner(pt_make(x1, y1), pt_make(x2, y2));
}

// Works backwards from the bottom-right pixel: corner (14, 23) and extent (5, 4) put the origin at
// (10, 20).
Quad* Quad::cornerExtent(PT c, PT e) {
  origin(pt_addScalar(pt_sub(c, e), 1));
  return extent(e);
}

// Sorts each axis on its own, so any two opposite corners will do: (14, 20) and (10, 23) give
// origin (10, 20) and extent (5, 4). Two equal points give a single pixel.
Quad* Quad::cornerCorner(PT a, PT b) {
  int16_t ax = pt_x(a), ay = pt_y(a), bx = pt_x(b), by = pt_y(b);
  return originCorner(std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by));
}

// The origin stays, so it is the right edge that moves.
Quad* Quad::width(int16_t w) { return extent(pt_make(w, pt_y(extent()))); }

Quad* Quad::height(int16_t h) { return extent(pt_make(pt_x(extent()), h)); }

// ---- positioning

Quad* Quad::left(int16_t a) { return origin(pt_make(a, top())); }

Quad* Quad::top(int16_t a) { return origin(pt_make(left(), a)); }

// The plus one makes a the last column covered: moving the right edge to 14 with width 5 puts the
// origin at 10.
Quad* Quad::right(int16_t a) { return origin(pt_make(a - width() + 1, top())); }

Quad* Quad::bottom(int16_t a) { return origin(pt_make(left(), a - height() + 1)); }

// Subtracts the same truncated half that the reader adds, so centerX() answers a again for odd and
// even widths alike.
Quad* Quad::centerX(int16_t a) { return origin(pt_make(a - half(width()), top())); }

Quad* Quad::centerY(int16_t a) { return origin(pt_make(left(), a - half(height()))); }

Quad* Quad::topLeft(PT p) { return origin(p); }

Quad* Quad::topRight(PT p) { return origin(pt_make(pt_x(p) - width() + 1, pt_y(p))); }

Quad* Quad::bottomLeft(PT p) { return origin(pt_make(pt_x(p), pt_y(p) - height() + 1)); }

Quad* Quad::bottomRight(PT p) { return origin(pt_make(pt_x(p) - width() + 1, pt_y(p) - height() + 1)); }

Quad* Quad::centerLeft(PT p) { return origin(pt_make(pt_x(p), pt_y(p) - half(height()))); }

Quad* Quad::centerRight(PT p) { return origin(pt_make(pt_x(p) - width() + 1, pt_y(p) - half(height()))); }

Quad* Quad::center(PT p) { return origin(pt_make(pt_x(p) - half(width()), pt_y(p) - half(height()))); }

Quad* Quad::topCenter(PT p) { return origin(pt_make(pt_x(p) - half(width()), pt_y(p))); }

Quad* Quad::bottomCenter(PT p) { return origin(pt_make(pt_x(p) - half(width()), pt_y(p) - height() + 1)); }

// ---- motion and comparison

Quad* Quad::moveBy(PT delta) {
  // Returning early also keeps an overridden origin(PT) from being called when nothing moves.
  if (pt_isZero(delta)) return this;
  return origin(pt_add(origin(), delta));
}

// Only the difference q - p matters, so p need not lie inside the rectangle: p (14, 23) and q (20,
// 23) move it by (6, 0).
Quad* Quad::alignWith(PT p, PT q) { return moveBy(pt_sub(q, p)); }

PT Quad::translateWithin(Quad* r) {
  // Without a target nothing moves, and the answer is a zero displacement.
  if (!r) return 0;
  PT o = origin();
  int32_t w = width(), h = height();
  int32_t nx = pt_x(o), ny = pt_y(o);
  PT ro = r->origin(), rc = r->corner();
  // The far edge is corrected first and the near edge second, so the near edge has the last word.
  // In a target spanning 0 to 99, width 10 at x 95 moves to 90; width 120 is first put at -20 and
  // then pulled back to 0.
  if (pt_x(rc) < nx + w - 1) nx = pt_x(rc) - w + 1;
  if (nx < pt_x(ro)) nx = pt_x(ro);
  if (pt_y(rc) < ny + h - 1) ny = pt_y(rc) - h + 1;
  if (ny < pt_y(ro)) ny = pt_y(ro);
  PT n = pt_make(nx, ny);
  // The setter runs only for a real change, as in moveBy.
  if (n != o) origin(n);
  return pt_sub(n, o);
}

Quad* Quad::withBounds(Quad* q) {
  if (!q) return this;
  return originExtent(q->origin(), q->extent());
}

Quad* Quad::setBoundsTo(rt::Object* q) {
  // The type is tested before the cast because the argument may be any object. If error returns,
  // the receiver keeps its bounds.
  if (!q || !q->is<Quad>()) {
    error("bad object\n");
    return this;
  }
  return withBounds(static_cast<Quad*>(q));
}

int Quad::boundsEqualTo(rt::Object* q) {
  if (!q || !q->is<Quad>()) {
    error("bad object\n");
    return 0;
  }
  Quad* o = static_cast<Quad*>(q);
  return origin() == o->origin() && extent() == o->extent() ? 1 : 0;
}

int Quad::containsRect(Quad* q) {
  if (!q) return 0;
  // Both corners are inclusive, so a rectangle contains one with equal bounds.
  PT qo = q->origin(), qc = q->corner(), o = origin(), c = corner();
  return pt_x(qo) >= pt_x(o) && pt_y(qo) >= pt_y(o) && pt_x(qc) <= pt_x(c) && pt_y(qc) <= pt_y(c) ? 1 : 0;
}

int Quad::containsPt(PT p) {
  PT o = origin(), c = corner();
  return pt_x(p) >= pt_x(o) && pt_x(p) <= pt_x(c) && pt_y(p) >= pt_y(o) && pt_y(p) <= pt_y(c) ? 1 : 0;
}

namespace {
// Goes through origin() and corner(), so overridden readers of either rectangle are respected.
quad_geom::Bounds bounds_of(const Quad* q) {
  PT o = q->origin(), c = q->corner();
  return {pt_x(o), pt_y(o), pt_x(c), pt_y(c)};
}
}  // namespace

int Quad::intersects(Quad* q) {
  if (!q) return 0;
  quad_geom::Bounds common;
  return quad_geom::intersect(bounds_of(this), bounds_of(q), &common) ? 1 : 0;
}

Quad* Quad::intersect(Quad* q) {
  if (!q) return nullptr;
  quad_geom::Bounds c;
  if (!quad_geom::intersect(bounds_of(this), bounds_of(q), &c)) return nullptr;
  // The result is made by the receiver's own class, whatever class q has, and may be null if "new"
  // answers none.
  Quad* n = fresh(isA());
  if (n) n->originCorner(static_cast<int16_t>(c.l), static_cast<int16_t>(c.t), static_cast<int16_t>(c.r),
                         static_cast<int16_t>(c.b));
  return n;
}

int Quad::combineWith(Quad* q) {
  if (!q) return 0;
  quad_geom::Bounds u;
  if (!quad_geom::combine(bounds_of(this), bounds_of(q), &u)) return 0;
  // The origin must be set first, because corner(PT) computes the extent from the current origin.
  // The argument keeps its bounds; dropping it after a merge is the caller's task.
  origin(pt_make(u.l, u.t));
  corner(pt_make(u.r, u.b));
  return 1;
}

Quad* Quad::freeAll() {
  // The receiver must not be touched after this. Answering null lets a caller overwrite its
  // reference in the same statement.
  free();
  return nullptr;
}

rt::Object* Quad::copy() {
  rt::Object* c = rt::Object::copy();
  // Sets the copy from the readers, so it takes the bounds the receiver reports even where a
  // subclass overrides them.
  if (c) static_cast<Quad*>(c)->originExtent(origin(), extent());
  return c;
}

Quad* Quad::copyInto(void* rect) {
  if (!rect) return this;
  // The pointer is untyped, so the caller must really pass a GpRect. It receives width and height,
  // not the inclusive corner.
  auto* r = static_cast<GpRect*>(rect);
  PT o = origin(), e = extent();
  r->x = pt_x(o);
  r->y = pt_y(o);
  r->width = pt_x(e);
  r->height = pt_y(e);
  return this;
}

Quad* Quad::printOn(void* file) {
  if (!file) return this;
  PT o = origin(), e = extent();
  std::fprintf(static_cast<FILE*>(file), "%s: origin( %d, %d ), extent( %d, %d )\n", name(), pt_x(o), pt_y(o),
               pt_x(e), pt_y(e));
  return this;
}

// ---- plain geometry

bool quad_geom::intersect(const Bounds& a, const Bounds& b, Bounds* out) {
  // The overlap runs from the larger near edge to the smaller far edge. Columns 0 to 4 and 4 to 8
  // share column 4; 0 to 4 and 5 to 8 give left 5 and right 4, which means no overlap. On failure
  // *out is left untouched.
  Bounds c{std::max(a.l, b.l), std::max(a.t, b.t), std::min(a.r, b.r), std::min(a.b, b.b)};
  if (c.r < c.l || c.b < c.t) return false;
  *out = c;
  return true;
}

bool quad_geom::combine(const Bounds& s, const Bounds& q, Bounds* out) {
  // Equal rows mean the two can only join sideways. With s on 5 to 9 and q on 0 to 4, s.l equals
  // q.r + 1 and the union is 0 to 9. An overlap of two or more columns, such as 3 to 9 with 0 to
  // 4, is refused.
  if (s.t == q.t && s.b == q.b) {
    if (s.l == q.r || s.l == q.r + 1) {
      *out = {q.l, q.t, s.r, s.b};
      return true;
    }
    if (q.l == s.r || q.l == s.r + 1) {
      *out = {s.l, s.t, q.r, q.b};
      return true;
    }
    return false;
  }
  // The same test turned by a quarter: equal columns, joined above or below.
  if (s.l == q.l && s.r == q.r) {
    if (s.t == q.b || s.t == q.b + 1) {
      *out = {q.l, q.t, s.r, s.b};
      return true;
    }
    if (q.t == s.b || q.t == s.b + 1) {
      *out = {s.l, s.t, q.r, q.b};
      return true;
    }
  }
  return false;
}
