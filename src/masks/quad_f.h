// An axis-aligned rectangle of reals: an owned origin (left, top) and an owned extent (width,
// height; zero and negative values allowed) in a plane whose y grows downwards. Sums and products
// are single precision; every half of the extent is taken in double precision and rounded to
// float. Getters named the... answer new points the caller frees; org and ext answer the owned
// points themselves. Rectangles are working values: nothing saves one.
#pragma once

#include "runtime/object.h"
#include "masks/point_f.h"

// Half of v, halved in double precision as the shapes' corners and centres are.
inline float half_of(float v) { return static_cast<float>(static_cast<double>(v) / 2.0); }

class QuadF : public rt::Object {
  TS_OBJECT(QuadF)
 public:
  QuadF();
  QuadF(float x, float y, float w, float h);
  explicit QuadF(rt::ArchiveInit) {}
  // A copy owns points of its own.
  rt::Object* copy() override;

  // ---- factories: a new rectangle with the instance operation of the same name performed
  static QuadF* newOrigin(PointF* o);
  static QuadF* newExtent(PointF* e);
  static QuadF* newCorner(PointF* c);
  static QuadF* newWithBounds(QuadF* q);
  static QuadF* newOriginExtent(PointF* o, PointF* e);
  static QuadF* newOriginCorner(PointF* o, PointF* c);

  PointF* org() const { return org_; }
  PointF* ext() const { return ext_; }

  float theLeft() const { return org_->x(); }
  float theTop() const { return org_->y(); }
  float theRight() const { return org_->x() + ext_->x(); }
  float theBottom() const { return org_->y() + ext_->y(); }
  float theWidth() const { return ext_->x(); }
  float theHeight() const { return ext_->y(); }
  float theCenterX() const;
  float theCenterY() const;
  float theMinimumX() const;
  float theMaximumX() const;
  float theMinimumY() const;
  float theMaximumY() const;

  PointF* theOrigin() const;
  PointF* theExtent() const;
  PointF* theCorner() const;
  PointF* theTopCenter() const;
  PointF* theTopRight() const;
  PointF* theCenterLeft() const;
  PointF* theCenter() const;
  PointF* theCenterRight() const;
  PointF* theBottomLeft() const;
  PointF* theBottomCenter() const;
  PointF* theBottomRight() const;
  PointF* pointAt(float fx, float fy) const;

  QuadF* theOrigin(PointF* p);
  QuadF* theExtent(PointF* p);
  QuadF* theCorner(PointF* c);
  QuadF* theOrigin(float x, float y);
  QuadF* theExtent(float w, float h);
  QuadF* theCorner(float x, float y);
  QuadF* theOriginTheExtent(float x, float y, float w, float h);
  QuadF* theOriginTheCorner(float x, float y, float cx, float cy);
  QuadF* theOriginTheExtent(PointF* o, PointF* e);
  QuadF* theOriginTheCorner(PointF* o, PointF* c);
  QuadF* theCornerTheExtent(PointF* c, PointF* e);
  QuadF* theCornerTheCorner(PointF* a, PointF* b);
  QuadF* withBounds(QuadF* q);

  // Each moves the rectangle so that the named point lands on p; the extent stays.
  QuadF* theTopCenter(PointF* p);
  QuadF* theTopRight(PointF* p);
  QuadF* theCenterLeft(PointF* p);
  QuadF* theCenter(PointF* p);
  QuadF* theCenterRight(PointF* p);
  QuadF* theBottomLeft(PointF* p);
  QuadF* theBottomCenter(PointF* p);
  QuadF* theBottomRight(PointF* p);

  QuadF* theLeft(float v);
  QuadF* theRight(float v);
  QuadF* theTop(float v);
  QuadF* theBottom(float v);
  QuadF* theCenterX(float v);
  QuadF* theCenterY(float v);
  QuadF* theWidth(float v);
  QuadF* theHeight(float v);

  QuadF* translateBy(PointF* d);
  QuadF* alignWith(PointF* p, PointF* q);
  QuadF* translateWithin(QuadF* b);
  // Both edges belong to the rectangle; with a negative extent nothing is inside.
  bool containsPoint(PointF* p) const;
  bool containsQuad(QuadF* q) const;
  // Overlapping or touching.
  bool intersects(QuadF* q) const;
  // The common part as a new rectangle (of zero width or height for rectangles that touch), or
  // null when there is none.
  QuadF* intersect(QuadF* q) const;
  // Merges q when the two share a full side by exact edge equality, edges one unit apart counting
  // as adjacent (whole-pixel rectangles); true when merged, else the receiver is unchanged.
  bool combineWith(QuadF* q);

  void terminate() override;

 private:
  PointF* org_ = nullptr;
  PointF* ext_ = nullptr;
};
