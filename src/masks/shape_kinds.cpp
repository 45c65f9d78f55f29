/*
 * Builds, sizes, draws and picks ellipses, polygons and crosshairs on top of Geometric. A regular
 * ClosedCurve works from its centre and two axes, and its size, draw and pick operations hand an
 * irregular one to the base. PolyGon and Crosshair keep their geometry as points, which their
 * factories lay out around (0, 0) through withPoints. The regular flag chooses the path a
 * ClosedCurve takes, while in a PolyGon it is only recorded and then cleared by the size setters.
 * Picking draws the shape first and then asks the device for the hits, so that order has to stay.
 */
#include "masks/shape_kinds.h"

#include "plots/gkernel/gpick.h"
#include "plots/gkernel/gprimitives.h"
#include "runtime/class_def.h"
#include "runtime/error_hook.h"

namespace {

float half(float v) { return static_cast<float>(static_cast<double>(v) / 2.0); }

// Four points in order on a new shape of the caller's class.
template <class T>
T* withPoints(std::initializer_list<PointF> xy) {
  T* g = rt::make<T>();
  // The constructor may have added points already, as Crosshair's does; without this a crosshair
  // would end up with eight and checkArchived would refuse it. The points of the list are
  // temporaries, so new ones are added below.
  g->points()->freeContents();
  for (const PointF& p : xy) g->points()->add(PointF::newXY(p.x(), p.y()));
  return g;
}

}  // namespace

TS_CLASS(ClosedCurve, Geometric, "#SS@@fiiffi", rt::Archivable::yes, TS_FIELDS(majorAxis_, minorAxis_, isRegular_),
         TS_FACTORY("ellipseMajorAxis:minorAxis:", ellipse), TS_FACTORY("circleOfRadius:", circleOfRadius),
         TS_OP("theWidth", theWidth), TS_OP("theHeight", theHeight), TS_OP("theWidth:", theWidth),
         TS_OP("theHeight:", theHeight), TS_OP("resizeBy:", resizeBy), TS_OP("resizeXaxisBy:", resizeXaxisBy),
         TS_OP("resizeYaxisBy:", resizeYaxisBy), TS_OP("rotateTo:", rotateTo), TS_OP("rotateBy:", rotateBy),
         TS_OP("isRegular", isRegular), TS_OP("asQuad", asQuad), TS_OP("drawOn:", drawOn),
         TS_OP("pickedFrom:", pickedFrom), TS_OP("isRegular:", isRegular), TS_OP("theMajorAxis", theMajorAxis),
         TS_OP("theMajorAxis:", theMajorAxis), TS_OP("theMinorAxis", theMinorAxis),
         TS_OP("theMinorAxis:", theMinorAxis));

TS_CLASS(PolyGon, Geometric, "#SS@@fiii", rt::Archivable::yes, TS_FIELDS(isRegular_),
         TS_FACTORY("rectangleOfWidth:andHeight:", rectangle), TS_FACTORY("squareOfLength:", squareOfLength),
         TS_FACTORY("regularPolygonOfSize:nSides:", regularPolygon), TS_OP("theWidth:", theWidth),
         TS_OP("theHeight:", theHeight), TS_OP("isRegular", isRegular), TS_OP("isRegular:", isRegular));

TS_CLASS(Crosshair, Geometric, "#SS@@fii", rt::Archivable::yes, TS_FIELDS(), TS_FACTORY("width:height:", widthHeight),
         TS_FACTORY("size:", size), TS_OP("drawOn:", drawOn), TS_OP("pickedFrom:", pickedFrom));

// ---- ClosedCurve

ClosedCurve* ClosedCurve::ellipse(float major, float minor) {
  auto* c = rt::make<ClosedCurve>();
  c->majorAxis_ = major;
  c->minorAxis_ = minor;
  c->isRegular_ = 1;
  return c;
}

// The axes are full lengths: a radius of 5 gives two axes of 10, which drawOn halves back to 5.
ClosedCurve* ClosedCurve::circleOfRadius(float r) { return ellipse(2 * r, 2 * r); }

// The comparison with 0 is exact. rotateTo and rotateBy leave a regular curve at 0, but a curve
// turned while irregular and then switched by isRegular: can still carry an angle, and is caught
// here.
bool ClosedCurve::unrotated(const char* message) {
  if (rotation_ == 0.0f) return true;
  error("%s", message);
  return false;
}

// A refused width reads as 0 after the report, the same answer as for a major axis of 0.
float ClosedCurve::theWidth() {
  if (!isRegular_) return Geometric::theWidth();
  return unrotated("cannot yet find width of rotated objects") ? majorAxis_ : 0.0f;
}

float ClosedCurve::theHeight() {
  if (!isRegular_) return Geometric::theHeight();
  return unrotated("cannot yet find height of rotated objects") ? minorAxis_ : 0.0f;
}

Geometric* ClosedCurve::theWidth(float w) {
  if (!isRegular_) return Geometric::theWidth(w);
  if (unrotated("cannot yet change width of rotated objects")) majorAxis_ = w;
  return this;
}

Geometric* ClosedCurve::theHeight(float h) {
  if (!isRegular_) return Geometric::theHeight(h);
  if (unrotated("cannot yet change height of rotated objects")) minorAxis_ = h;
  return this;
}

Geometric* ClosedCurve::resizeBy(float f) {
  if (!isRegular_) return Geometric::resizeBy(f);
  // One check covers both axes, so a refused resize leaves the proportions as they were.
  if (unrotated("cannot yet change height of rotated objects")) {
    minorAxis_ *= f;
    majorAxis_ *= f;
  }
  return this;
}

Geometric* ClosedCurve::resizeXaxisBy(float f) {
  if (!isRegular_) return Geometric::resizeXaxisBy(f);
  if (unrotated("cannot yet change width of rotated objects")) majorAxis_ *= f;
  return this;
}

Geometric* ClosedCurve::resizeYaxisBy(float f) {
  if (!isRegular_) return Geometric::resizeYaxisBy(f);
  if (unrotated("cannot yet change height of rotated objects")) minorAxis_ *= f;
  return this;
}

Geometric* ClosedCurve::rotateTo(float a) {
  Geometric::rotateTo(a);
  // The reset has to follow the base call, which would otherwise leave its angle behind and make
  // the size operations refuse the curve.
  if (isRegular_) rotation_ = 0.0f;
  return this;
}

Geometric* ClosedCurve::rotateBy(float a) {
  Geometric::rotateBy(a);
  if (isRegular_) rotation_ = 0.0f;
  return this;
}

QuadF* ClosedCurve::asQuad() {
  if (!isRegular_) return Geometric::asQuad();
  if (!unrotated("can't handle rotated objects")) return nullptr;
  // The origin is the centre less half of each axis: centre (10, 20) with axes 8 and 6 gives
  // origin (6, 17) and extent (8, 6). Callers must expect null for a rotated regular curve.
  return rt::make<QuadF>(centerPnt_->x() - half(majorAxis_), centerPnt_->y() - half(minorAxis_), majorAxis_,
                         minorAxis_);
}

Geometric* ClosedCurve::drawOn(int device) {
  if (!isRegular_) return Geometric::drawOn(device);
  if (!isVisible_) return this;
  interior_style(device, isSolid_ ? 1 : 0, isSolid_ ? 0 : 1);
  const float rx = half(majorAxis_), ry = half(minorAxis_);
  // An ellipse with a zero axis is not drawn, though the interior style has been set on the device
  // by then.
  if (rx == 0.0f || ry == 0.0f) return this;
  ::ellipse(device, rx, ry, centerPnt_->x(), centerPnt_->y());
  return this;
}

int32_t ClosedCurve::pickedFrom(int device) {
  if (!isRegular_) return Geometric::pickedFrom(device);
  const float rx = half(majorAxis_), ry = half(minorAxis_);
  if (!isVisible_ || rx == 0.0f || ry == 0.0f) return 0;
  // Picking takes the style drawOn uses for a shape that is not solid, whatever isSolid_ says.
  interior_style(device, 0, 1);
  ::ellipse(device, rx, ry, centerPnt_->x(), centerPnt_->y());
  int32_t hits = 0;
  inquire_pick_hits(device, &hits);
  return hits;
}

// Nothing is converted: axes, points and angle stay as they are, and only the branch taken by the
// other operations changes.
ClosedCurve* ClosedCurve::isRegular(int32_t on) {
  isRegular_ = on;
  return this;
}

ClosedCurve* ClosedCurve::theMajorAxis(float v) {
  majorAxis_ = v;
  return this;
}

ClosedCurve* ClosedCurve::theMinorAxis(float v) {
  minorAxis_ = v;
  return this;
}

// ---- PolyGon

PolyGon* PolyGon::rectangle(float w, float h) {
  const float hw = half(w), hh = half(h);
  // The corners run round the outline, so neighbours in the list share a side: width 4 and height
  // 2 give (-2, 1), (2, 1), (2, -1), (-2, -1).
  PolyGon* g = withPoints<PolyGon>({{-hw, hh}, {hw, hh}, {hw, -hh}, {-hw, -hh}});
  g->isRegular_ = 1;
  return g;
}

PolyGon* PolyGon::squareOfLength(float s) { return rectangle(s, s); }

PolyGon* PolyGon::regularPolygon(float, int32_t) {
  rt::report(nullptr, "Method |%s| not implemented", "regularPolygonOfSize:nSides:");
  return nullptr;
}

Geometric* PolyGon::theWidth(float w) {
  Geometric::theWidth(w);
  // The flag drops even when w equals the present width; isRegular: can set it again.
  isRegular_ = 0;
  return this;
}

Geometric* PolyGon::theHeight(float h) {
  Geometric::theHeight(h);
  isRegular_ = 0;
  return this;
}

PolyGon* PolyGon::isRegular(int32_t on) {
  isRegular_ = on;
  return this;
}

// ---- Crosshair

Crosshair::Crosshair() {
  // drawOn needs four points and checkArchived insists on them, so a crosshair made without a
  // factory starts with four as well.
  for (int i = 0; i < 4; ++i) points_->add(rt::make<PointF>());
  isSolid_ = 0;
}

Crosshair* Crosshair::widthHeight(float w, float h) {
  const float hw = half(w), hh = half(h);
  return withPoints<Crosshair>({{-hw, 0}, {hw, 0}, {0, hh}, {0, -hh}});
}

Crosshair* Crosshair::size(float s) { return widthHeight(s, s); }

Geometric* Crosshair::drawOn(int device) {
  if (!isVisible_ || points_->size() < 4) return this;
  const PointF *p0 = vertex(0), *p1 = vertex(1), *p2 = vertex(2), *p3 = vertex(3);
  // With ends at -50 and 50, dx is 35: the strokes run from -50 to -15 and from 15 to 50, leaving
  // a gap of 30 in the middle.
  const float dx = 0.35f * (p1->x() - p0->x());
  move2d(device, p0->x(), p0->y());
  draw2d(device, p0->x() + dx, p0->y());
  move2d(device, p1->x() - dx, p1->y());
  draw2d(device, p1->x(), p1->y());
  const float dy = 0.35f * (p2->y() - p3->y());
  move2d(device, p2->x(), p2->y());
  draw2d(device, p2->x(), p2->y() - dy);
  move2d(device, p3->x(), p3->y() + dy);
  draw2d(device, p3->x(), p3->y());
  // A move and a draw to the same place make the dot. It follows centerPnt_, while the arms follow
  // the points.
  move2d(device, centerPnt_->x(), centerPnt_->y());
  draw2d(device, centerPnt_->x(), centerPnt_->y());
  return this;
}

int32_t Crosshair::pickedFrom(int device) {
  drawOn(device);
  int32_t hits = 0;
  inquire_pick_hits(device, &hits);
  return hits;
}

const char* Crosshair::checkArchived() {
  if (const char* bad = Geometric::checkArchived()) return bad;
  // Exactly four are required here, although drawOn would accept more.
  return points_->size() == 4 ? nullptr : "a crosshair has four points";
}
