// The base of the mask and fiducial shapes: a closed outline of owned vertices in outline order,
// an owned reference centre (not derived from the vertices), the sum of the turns made and the
// solid and visible flags. Coordinates are the camera's real coordinates, angles radians. Shapes
// are shared: each holder takes a share and the last free() releases the points.
//
// The operations a kind overrides are virtual, and the base reaches them through its own instance,
// so an override also acts inside the base's operations.
#pragma once
#include <cstdint>

#include "runtime/object.h"
#include "runtime/ord_cltn.h"
#include "masks/point_f.h"
#include "masks/quad_f.h"

class Geometric : public rt::Object {
  TS_OBJECT(Geometric)
 public:
  Geometric();
  explicit Geometric(rt::ArchiveInit) {}

  // The collection's own point objects become the vertices (the caller keeps only its
  // collection); the centre goes on the middle of their bounding box.
  static Geometric* createFrom(const rt::Class* cls, rt::OrdCltn* pts);
  static Geometric* createFromCenter(const rt::Class* cls, rt::OrdCltn* pts, PointF* c);

  rt::OrdCltn* points() const { return points_; }
  PointF* centerPnt() const { return centerPnt_; }
  float theCenterX() const { return centerPnt_->x(); }
  float theCenterY() const { return centerPnt_->y(); }
  Geometric* theCenter(PointF* p) { return translateTo(p); }
  PointF* theExtent();
  Geometric* theExtent(PointF* p);
  virtual float theWidth();
  virtual float theHeight();
  // Scales the vertices' coordinates themselves (the centre stays): meant for shapes on the origin.
  virtual Geometric* theWidth(float w);
  virtual Geometric* theHeight(float h);
  virtual QuadF* asQuad();
  Geometric* setCenter();
  Geometric* forceCenter(PointF*) { return this; }

  Geometric* translateTo(PointF* p);
  Geometric* translateBy(PointF* d);
  Geometric* translatePointsBy(PointF* d);
  virtual Geometric* resizeBy(float f);
  virtual Geometric* resizeXaxisBy(float f);
  virtual Geometric* resizeYaxisBy(float f);
  Geometric* resizeByAround(float f, PointF* p);
  Geometric* resizeXaxisByAround(float f, PointF* p);
  Geometric* resizeYaxisByAround(float f, PointF* p);

  float theRotation() { return angleInValidRange(rotation_); }
  float storedRotation() const { return rotation_; }
  virtual Geometric* rotateTo(float a);
  virtual Geometric* rotateBy(float a);
  Geometric* rotatePointsBy(float a);
  Geometric* rotateAboutBy(PointF* p, float a);
  // The remainder of a by 2 pi, keeping a's sign, strictly inside (-2 pi, 2 pi).
  static float reduceAngle(float a);
  float angleInValidRange(float a) const { return reduceAngle(a); }

  bool isSolid() const { return isSolid_ != 0; }
  bool isVisible() const { return isVisible_ != 0; }
  Geometric* isSolid(int32_t on);
  Geometric* isVisible(int32_t on);

  // Graphics kernel device numbers. drawOn fills or edges the closed outline in the colours the
  // caller set; pickedFrom answers whether the outline crosses the device's pick aperture.
  virtual Geometric* drawOn(int device);
  Geometric* highlightOn(int device);
  virtual int32_t pickedFrom(int device);

  // Nothing sends these to a shape; a caller that does gets the run time's not-implemented report.
  rt::Object* theCenterX(float);
  rt::Object* theCenterY(float);
  rt::Object* asDimensions();
  rt::Object* asCoords();
  rt::Object* containsPoint(PointF*);
  rt::Object* hasPoint(PointF*);

  bool sharable() const override { return true; }
  void terminate() override;
  const char* checkArchived() override;

 protected:
  // The vertices as x, y pairs, the first repeated at the end when closed is set.
  bool vertexArray(float*& out, uint32_t& count, bool closed) const;
  PointF* vertex(uint32_t i) const { return static_cast<PointF*>(points_->at(static_cast<int>(i))); }
  // Smallest and largest vertex coordinates; false without vertices.
  bool bounds(float& x0, float& y0, float& x1, float& y1) const;

  rt::OrdCltn* points_ = nullptr;
  PointF* centerPnt_ = nullptr;
  float rotation_ = 0.0f;
  int32_t isSolid_ = 1;
  int32_t isVisible_ = 1;
};
