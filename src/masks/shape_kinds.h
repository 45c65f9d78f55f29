// The three kinds of mask and fiducial shape.
//
// ClosedCurve: regular, an axis-aligned ellipse of its centre and two full axes (major along x,
// minor along y, whichever is longer) with no points and a rotation kept at 0; irregular, the
// base's closed polygon through its points.
// PolyGon: rectangles and squares of its factories (regular until a size is set) and polygons
// through points.
// Crosshair: four points, the ends of the x arm then the +y and -y ends; drawn as two strokes per
// arm running 35 % of the arm inwards from its ends and a dot at the centre.
#pragma once
#include <cstdint>

#include "masks/geometric.h"

class ClosedCurve : public Geometric {
  TS_OBJECT(ClosedCurve)
 public:
  ClosedCurve() = default;
  explicit ClosedCurve(rt::ArchiveInit a) : Geometric(a) {}

  static ClosedCurve* ellipse(float major, float minor);
  static ClosedCurve* circleOfRadius(float r);

  using Geometric::theHeight;
  using Geometric::theWidth;
  float theWidth() override;
  float theHeight() override;
  Geometric* theWidth(float w) override;
  Geometric* theHeight(float h) override;
  Geometric* resizeBy(float f) override;
  Geometric* resizeXaxisBy(float f) override;
  Geometric* resizeYaxisBy(float f) override;
  Geometric* rotateTo(float a) override;
  Geometric* rotateBy(float a) override;
  QuadF* asQuad() override;
  Geometric* drawOn(int device) override;
  int32_t pickedFrom(int device) override;

  bool isRegular() const { return isRegular_ != 0; }
  ClosedCurve* isRegular(int32_t on);
  float theMajorAxis() const { return majorAxis_; }
  float theMinorAxis() const { return minorAxis_; }
  ClosedCurve* theMajorAxis(float v);
  ClosedCurve* theMinorAxis(float v);

 private:
  // A regular curve with a rotation is refused by the size operations: false after the report.
  bool unrotated(const char* message);

  float majorAxis_ = 0.0f;
  float minorAxis_ = 0.0f;
  int32_t isRegular_ = 0;
};

class PolyGon : public Geometric {
  TS_OBJECT(PolyGon)
 public:
  PolyGon() = default;
  explicit PolyGon(rt::ArchiveInit a) : Geometric(a) {}

  static PolyGon* rectangle(float w, float h);
  static PolyGon* squareOfLength(float s);
  // Declared but never made: reports not implemented and answers nothing.
  static PolyGon* regularPolygon(float size, int32_t sides);

  using Geometric::theHeight;
  using Geometric::theWidth;
  Geometric* theWidth(float w) override;
  Geometric* theHeight(float h) override;
  bool isRegular() const { return isRegular_ != 0; }
  PolyGon* isRegular(int32_t on);

 private:
  int32_t isRegular_ = 0;
};

class Crosshair : public Geometric {
  TS_OBJECT(Crosshair)
 public:
  Crosshair();
  explicit Crosshair(rt::ArchiveInit a) : Geometric(a) {}

  static Crosshair* widthHeight(float w, float h);
  static Crosshair* size(float s);

  Geometric* drawOn(int device) override;
  int32_t pickedFrom(int device) override;
  const char* checkArchived() override;
};
