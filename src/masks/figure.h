// A figure: one shape that a mask includes (filled, painted 255) or excludes (outlined, painted
// 0). Figures are shared by the lists of a group, and a figure of the draw list shares its shape
// with its copies in the mask lists: two figures are equal exactly when they hold the same shape.
//
// A fiducial is a numbered figure with its own crosshair, rebuilt to the shape's size whenever it
// gets a shape and moved, sized and turned with it; drawn outlined it shows the outline, the
// crosshair and its number ("T" for 65000, "R" for 65001) four times around the shape.
//
// Operations sent to a figure without a shape do nothing and answer nil or 0.
#pragma once
#include <cstdint>

#include "runtime/object.h"
#include "masks/shape_kinds.h"

class Figure : public rt::Object {
  TS_OBJECT(Figure)
 public:
  Figure() = default;
  // A new outlined figure taking over the caller's hold on the shape.
  static Figure* withGeometric(const rt::Class* cls, Geometric* g);

  Geometric* geometric() const { return geometric_; }
  // Takes over one hold of the caller's on g and lets go of the shape held before; handed the
  // shape it holds, it changes nothing.
  virtual Figure* geometric(Geometric* g);
  bool isFilled() const { return isFilled_ != 0; }
  Figure* isFilled(int32_t on);
  bool isEqual(rt::Object* other) override;

  PointF* theExtent() const;
  PointF* theCenter() const;
  float theCenterX() const { return geometric_ ? geometric_->theCenterX() : 0.0f; }
  float theCenterY() const { return geometric_ ? geometric_->theCenterY() : 0.0f; }
  float theWidth() const { return geometric_ ? geometric_->theWidth() : 0.0f; }
  float theHeight() const { return geometric_ ? geometric_->theHeight() : 0.0f; }
  float theRotation() const { return geometric_ ? geometric_->theRotation() : 0.0f; }
  QuadF* asQuad() const { return geometric_ ? geometric_->asQuad() : nullptr; }

  // Each is sent to the shape (a fiducial sends it to its crosshair first); answers the shape.
  virtual Geometric* theExtent(PointF* p);
  virtual Geometric* theCenter(PointF* p);
  virtual Geometric* theWidth(float w);
  virtual Geometric* theHeight(float h);
  virtual Geometric* translateTo(PointF* p);
  virtual Geometric* translateBy(PointF* d);
  virtual Geometric* resizeBy(float f);
  virtual Geometric* resizeByAround(float f, PointF* p);
  virtual Geometric* resizeXaxisBy(float f);
  virtual Geometric* resizeXaxisByAround(float f, PointF* p);
  virtual Geometric* resizeYaxisBy(float f);
  virtual Geometric* resizeYaxisByAround(float f, PointF* p);
  virtual Geometric* rotateTo(float a);
  virtual Geometric* rotateBy(float a);
  virtual Geometric* rotateAboutBy(PointF* p, float a);
  // Sent unchanged to the shape, whose answer is answered; no shape kind implements them, so the
  // caller gets the shape's not-implemented report rather than the figure's refusal.
  virtual rt::Object* theCenterX(float x);
  virtual rt::Object* theCenterY(float y);
  rt::Object* asDimensions();
  rt::Object* asCoords();
  rt::Object* containsPoint(PointF* p);
  rt::Object* hasPoint(PointF* p);

  Figure* drawSolidOn(int device);
  virtual Figure* drawOutlinedOn(int device);
  virtual rt::Object* highlightOn(int device);
  virtual int32_t pickedFrom(int device);

  bool sharable() const override { return true; }
  void terminate() override;

 protected:
  Geometric* geometric_ = nullptr;
  int32_t isFilled_ = 0;
};

class Fiducial : public Figure {
  TS_OBJECT(Fiducial)
 public:
  Fiducial() = default;

  Crosshair* crosshair() const { return crosshair_; }
  Figure* geometric(Geometric* g) override;
  using Figure::geometric;
  uint16_t number() const { return number_; }
  Fiducial* number(int32_t n);
  float numDist() const { return numDist_; }
  Fiducial* numDist(float d);
  // The label: "T", "R" or the number.
  void labelText(char (&text)[8]) const;

  Figure* drawOutlinedOn(int device) override;
  Geometric* theExtent(PointF* p) override;
  Geometric* theCenter(PointF* p) override;
  Geometric* theWidth(float w) override;
  Geometric* theHeight(float h) override;
  Geometric* translateTo(PointF* p) override;
  Geometric* translateBy(PointF* d) override;
  Geometric* resizeBy(float f) override;
  Geometric* resizeByAround(float f, PointF* p) override;
  Geometric* resizeXaxisBy(float f) override;
  Geometric* resizeXaxisByAround(float f, PointF* p) override;
  Geometric* resizeYaxisBy(float f) override;
  Geometric* resizeYaxisByAround(float f, PointF* p) override;
  Geometric* rotateTo(float a) override;
  Geometric* rotateBy(float a) override;
  Geometric* rotateAboutBy(PointF* p, float a) override;
  using Figure::theCenterX;
  using Figure::theCenterY;
  rt::Object* theCenterX(float x) override;
  rt::Object* theCenterY(float y) override;
  rt::Object* highlightOn(int device) override;
  int32_t pickedFrom(int device) override;

  void terminate() override;
  const char* checkArchived() override;

 private:
  Crosshair* crosshair_ = nullptr;
  uint16_t number_ = 0;
  float numDist_ = 0.0f;
};
