// A rectangle of whole screen pixels: an origin (the top-left pixel) and an extent (width,
// height), both packed points. The corner is the bottom-right pixel, inclusive. Quad is the root
// of the toolkit's display classes, so every medium, layer and region node inherits this
// geometry.
//
// Every operation that changes a rectangle ends in origin(PT) and/or extent(PT), and every reader
// but the four adjacent ones reads through origin() and extent(): a subclass that overrides those
// four virtuals sees every change made here. (Overriding one overload of a name hides the others
// in C++; such a subclass adds `using Quad::origin; using Quad::extent;`.)
#pragma once
#include <cstdint>
#include <cstdio>

#include "runtime/object.h"
#include "toolkit/platform/gp_types.h"
#include "toolkit/geometry/pt_arith.h"

class Quad : public rt::Object {
  TS_OBJECT(Quad)
 public:
  Quad() = default;

  // ---- factories: each makes an instance of the receiving class with its "new" and sets it
  static Quad* newOrigin(const rt::Class* cls, PT o);
  static Quad* newExtent(const rt::Class* cls, PT e);
  static Quad* newCorner(const rt::Class* cls, PT c);
  static Quad* newOriginExtent(const rt::Class* cls, PT o, PT e);
  static Quad* newOriginCorner(const rt::Class* cls, PT o, PT c);
  // A nil argument is a fatal object error.
  static Quad* newWithBounds(const rt::Class* cls, Quad* q);

  // ---- the fields
  virtual PT origin() const { return origin_; }
  virtual PT extent() const { return extent_; }
  virtual Quad* origin(PT p);
  virtual Quad* extent(PT p);

  // ---- readers
  PT corner() const;
  PT bottomRight() const { return corner(); }
  PT topLeft() const { return origin(); }
  PT topRight() const;
  PT bottomLeft() const;
  int16_t left() const { return pt_x(origin()); }
  int16_t top() const { return pt_y(origin()); }
  int16_t right() const { return pt_x(corner()); }
  int16_t bottom() const { return pt_y(corner()); }
  int16_t width() const { return pt_x(extent()); }
  int16_t height() const { return pt_y(extent()); }
  int32_t centerX() const;
  int32_t centerY() const;
  PT center() const;
  PT centerLeft() const;
  PT centerRight() const;
  PT topCenter() const;
  PT bottomCenter() const;
  // These four read the stored fields; bordered media answer their outside edges instead.
  virtual int16_t adjacentLeft() const;
  virtual int16_t adjacentTop() const;
  virtual int16_t adjacentRight() const;
  virtual int16_t adjacentBottom() const;
  PT pointAt(float fx, float fy) const;

  // ---- setters; each answers the receiver
  Quad* corner(PT c);
  Quad* origin(int16_t x, int16_t y);
  Quad* extent(int16_t x, int16_t y);
  Quad* corner(int16_t x, int16_t y);
  Quad* originExtent(PT o, PT e);
  Quad* originExtent(int16_t x, int16_t y, int16_t w, int16_t h);
  Quad* originCorner(PT o, PT c);
  Quad* originCorner(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
  Quad* cornerExtent(PT c, PT e);
  // The rectangle spanned by two points given in any order.
  Quad* cornerCorner(PT a, PT b);
  Quad* width(int16_t w);
  Quad* height(int16_t h);

  // ---- positioning: the named point or edge moves to the argument, the extent stays
  Quad* left(int16_t a);
  Quad* top(int16_t a);
  Quad* right(int16_t a);
  Quad* bottom(int16_t a);
  Quad* centerX(int16_t a);
  Quad* centerY(int16_t a);
  Quad* topLeft(PT p);
  Quad* topRight(PT p);
  Quad* bottomLeft(PT p);
  Quad* bottomRight(PT p);
  Quad* centerLeft(PT p);
  Quad* centerRight(PT p);
  Quad* center(PT p);
  Quad* topCenter(PT p);
  Quad* bottomCenter(PT p);

  // ---- motion and comparison
  // Nothing happens for a zero delta.
  virtual Quad* moveBy(PT delta);
  // Moves the receiver so that its point p lands on q.
  Quad* alignWith(PT p, PT q);
  // Moves the receiver inside r (its left and top edges win when it does not fit); answers the
  // displacement.
  PT translateWithin(Quad* r);
  // Copies the argument's origin and extent; the argument is not checked.
  Quad* withBounds(Quad* q);
  // The same, for an argument that must be a Quad (anything else is a fatal object error).
  Quad* setBoundsTo(rt::Object* q);
  int boundsEqualTo(rt::Object* q);
  virtual int containsRect(Quad* q);
  virtual int containsPt(PT p);
  virtual int intersects(Quad* q);
  // The common pixels as a new rectangle of the receiver's class (the caller owns it), or nil.
  virtual Quad* intersect(Quad* q);
  // Grows the receiver to the union when the two are neighbours sharing a full edge.
  virtual int combineWith(Quad* q);
  // A single rectangle is a region list of one.
  virtual Quad* next() const { return nullptr; }
  virtual Quad* freeAll();
  rt::Object* copy() override;
  // rect is a GpRect; answers the receiver.
  Quad* copyInto(void* rect);
  // file is an open FILE*.
  virtual Quad* printOn(void* file);
  bool sharable() const override { return true; }

 protected:
  // Direct field access for subclasses that must bypass the overridable readers.
  PT rawOrigin() const { return origin_; }
  PT rawExtent() const { return extent_; }
  void setRaw(PT o, PT e) {
    origin_ = o;
    extent_ = e;
  }

 private:
  PT origin_ = 0;
  PT extent_ = pt_make(1, 1);
};

// The geometry shared by Quad and region nodes, on plain bounds (left, top, right, bottom, all
// inclusive). Both classes apply the same rules, one through the overridable readers, one on its
// stored fields.
namespace quad_geom {
struct Bounds {
  int32_t l, t, r, b;
};
// The common pixels; false when there are none.
bool intersect(const Bounds& a, const Bounds& b, Bounds* out);
// The union when the two share a full edge and touch or overlap by one row or column; false
// otherwise.
bool combine(const Bounds& self, const Bounds& q, Bounds* out);
}  // namespace quad_geom
