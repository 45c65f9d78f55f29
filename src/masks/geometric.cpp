/*
 * Builds, moves, scales, turns, draws and picks a shape held as a list of vertex points plus a
 * separate centre point. The factories fill the vertex list, and the geometry methods then edit
 * those points in place and return the shape so that calls can be chained. Moving goes through
 * translateTo and translatePointsBy, and the resizing and turning code reuses them, so the centre
 * must be right before either is asked for. Drawing and picking copy the vertices into a temporary
 * float array for the graphics kernel. The class is archivable, and checkArchived vets the
 * pointers and vertex types on which the unchecked casts elsewhere rely.
 */
#include "masks/geometric.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <thread>

#include "plots/gkernel/gdevice.h"
#include "plots/gkernel/gpick.h"
#include "plots/gkernel/gprimitives.h"
#include "runtime/class_def.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr float kPi = std::numbers::pi_v<float>;


}  // namespace

// Some selectors are aliases of one method: both rotateAbout:by: and rotatePointsAbout:by: reach
// rotateAboutBy, so the centre turns along with the vertices under either name.
TS_CLASS(Geometric, rt::Object, "#SS@@fii", rt::Archivable::yes,
         TS_FIELDS(points_, centerPnt_, rotation_, isSolid_, isVisible_),
         TS_FACTORY("createFrom:", createFrom), TS_FACTORY("createFrom:center:", createFromCenter),
         TS_OP("points", points), TS_OP("thePoints", points), TS_OP("centerPnt", centerPnt),
         TS_OP("theCenter", centerPnt), TS_OP("theCenter:", theCenter), TS_OP("theCenterX", theCenterX),
         TS_OP("theCenterY", theCenterY), TS_OP("theExtent", theExtent), TS_OP("theExtent:", theExtent),
         TS_OP("theWidth", theWidth), TS_OP("theHeight", theHeight), TS_OP("theWidth:", theWidth),
         TS_OP("theHeight:", theHeight), TS_OP("asQuad", asQuad), TS_OP("setCenter", setCenter),
         TS_OP("forceCenter:", forceCenter), TS_OP("translateTo:", translateTo), TS_OP("translateBy:", translateBy),
         TS_OP("translatePointsBy:", translatePointsBy), TS_OP("resizeBy:", resizeBy),
         TS_OP("resizeXaxisBy:", resizeXaxisBy), TS_OP("resizeYaxisBy:", resizeYaxisBy),
         TS_OP("resizeBy:around:", resizeByAround), TS_OP("resizeXaxisBy:around:", resizeXaxisByAround),
         TS_OP("resizeYaxisBy:around:", resizeYaxisByAround), TS_OP("theRotation", theRotation),
         TS_OP("rotateTo:", rotateTo), TS_OP("rotateBy:", rotateBy), TS_OP("rotatePointsBy:", rotatePointsBy),
         TS_OP("rotateAbout:by:", rotateAboutBy), TS_OP("rotatePointsAbout:by:", rotateAboutBy),
         TS_OP("angleInValidRange:", angleInValidRange), TS_OP("isSolid", isSolid), TS_OP("isSolid:", isSolid),
         TS_OP("isVisible", isVisible), TS_OP("isVisible:", isVisible), TS_OP("drawOn:", drawOn),
         TS_OP("highlightOn:", highlightOn), TS_OP("pickedFrom:", pickedFrom), TS_OP("theCenterX:", theCenterX),
         TS_OP("theCenterY:", theCenterY), TS_OP("asDimensions", asDimensions), TS_OP("asCoords", asCoords),
         TS_OP("containsPoint:", containsPoint), TS_OP("hasPoint:", hasPoint));

rt::Object* Geometric::theCenterX(float) { return notImplemented(rt::sel<"theCenterX:">); }
rt::Object* Geometric::theCenterY(float) { return notImplemented(rt::sel<"theCenterY:">); }
rt::Object* Geometric::asDimensions() { return notImplemented(rt::sel<"asDimensions">); }
rt::Object* Geometric::asCoords() { return notImplemented(rt::sel<"asCoords">); }
rt::Object* Geometric::containsPoint(PointF*) { return notImplemented(rt::sel<"containsPoint:">); }
rt::Object* Geometric::hasPoint(PointF*) { return notImplemented(rt::sel<"hasPoint:">); }

Geometric::Geometric() : points_(rt::make<rt::OrdCltn>()), centerPnt_(rt::make<PointF>()) {}

// The result is null when the class could not supply a shape, so setCenter runs on a real one
// only.
Geometric* Geometric::createFrom(const rt::Class* cls, rt::OrdCltn* pts) {
  Geometric* g = createFromCenter(cls, pts, nullptr);
  return g ? g->setCenter() : nullptr;
}

// The shape is made through cls so that a derived kind can be built here. An object of an
// unrelated class is freed and null returned. A null pts leaves the shape without vertices, and a
// null c leaves the centre as the constructor made it.
Geometric* Geometric::createFromCenter(const rt::Class* cls, rt::OrdCltn* pts, PointF* c) {
  rt::Object* made = cls->create();
  auto* g = made ? made->isKindOf(staticClass()) ? static_cast<Geometric*>(made) : nullptr : nullptr;
  if (!g) {
    if (made) made->free();
    return nullptr;
  }
  for (uint32_t i = 0; pts && i < pts->size(); ++i) g->points_->add(pts->at(static_cast<int>(i)));
  if (c) g->centerPnt_->translateTo(c);
  return g;
}

// Without vertices the four outputs are left untouched, which is why the callers set them to zero
// first: an empty shape then measures 0 by 0.
bool Geometric::bounds(float& x0, float& y0, float& x1, float& y1) const {
  if (!points_ || points_->isEmpty()) return false;
  x0 = x1 = vertex(0)->x();
  y0 = y1 = vertex(0)->y();
  for (uint32_t i = 1; i < points_->size(); ++i) {
    const PointF* p = vertex(i);
    x0 = std::min(x0, p->x());
    x1 = std::max(x1, p->x());
    y0 = std::min(y0, p->y());
    y1 = std::max(y1, p->y());
  }
  return true;
}

float Geometric::theWidth() {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bounds(x0, y0, x1, y1);
  return x1 - x0;
}

float Geometric::theHeight() {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bounds(x0, y0, x1, y1);
  return y1 - y0;
}

PointF* Geometric::theExtent() {
  const float h = theHeight();
  return PointF::newXY(theWidth(), h);
}

Geometric* Geometric::theExtent(PointF* p) {
  theWidth(p->x());
  return theHeight(p->y());
}

// The ratio is taken once, before the loop, because the width changes as soon as a vertex moves.
// With vertices at x -2 and 2 and w 10, r is 2.5 and they land on -5 and 5.
Geometric* Geometric::theWidth(float w) {
  const float r = w / theWidth();
  for (uint32_t i = 0; i < points_->size(); ++i) vertex(i)->x(vertex(i)->x() * r);
  return this;
}

Geometric* Geometric::theHeight(float h) {
  const float r = h / theHeight();
  for (uint32_t i = 0; i < points_->size(); ++i) vertex(i)->y(vertex(i)->y() * r);
  return this;
}

QuadF* Geometric::asQuad() {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bounds(x0, y0, x1, y1);
  return rt::make<QuadF>(x0, y0, x1 - x0, y1 - y0);
}

// The centre becomes the middle of the bounding box, not the mean of the vertices: x values 0, 0
// and 6 give 3, not 2. Without vertices the old centre is kept.
Geometric* Geometric::setCenter() {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (bounds(x0, y0, x1, y1)) centerPnt_->x(half_of(x0 + x1), half_of(y0 + y1));
  return this;
}

Geometric* Geometric::translateTo(PointF* p) {
  // The offset must be worked out before the centre moves, as it is the distance from the old
  // centre to p.
  PointF d(p->x() - centerPnt_->x(), p->y() - centerPnt_->y());
  translatePointsBy(&d);
  centerPnt_->translateTo(p);
  return this;
}

Geometric* Geometric::translateBy(PointF* d) {
  translatePointsBy(d);
  centerPnt_->translateBy(d);
  return this;
}

// The centre is left behind, so a caller that wants it to follow must move it too, as translateTo
// and translateBy do.
Geometric* Geometric::translatePointsBy(PointF* d) {
  for (uint32_t i = 0; i < points_->size(); ++i) vertex(i)->translateBy(d);
  return this;
}

Geometric* Geometric::resizeBy(float f) {
  const float cx = centerPnt_->x(), cy = centerPnt_->y();
  for (uint32_t i = 0; i < points_->size(); ++i) {
    PointF* p = vertex(i);
    p->x(cx + (p->x() - cx) * f, cy + (p->y() - cy) * f);
  }
  return this;
}

Geometric* Geometric::resizeXaxisBy(float f) {
  const float cx = centerPnt_->x();
  for (uint32_t i = 0; i < points_->size(); ++i) vertex(i)->x(cx + (vertex(i)->x() - cx) * f);
  return this;
}

Geometric* Geometric::resizeYaxisBy(float f) {
  const float cy = centerPnt_->y();
  for (uint32_t i = 0; i < points_->size(); ++i) vertex(i)->y(cy + (vertex(i)->y() - cy) * f);
  return this;
}

// Scaling about p is split into moving the centre to its scaled place and then resizing about it.
// With p at x 0, f 2, the centre at 10 and a vertex at 12, the move gives 20 and 22, and the
// resize gives 24, twice the vertex's old distance from p.
Geometric* Geometric::resizeByAround(float f, PointF* p) {
  PointF n(p->x() + (centerPnt_->x() - p->x()) * f, p->y() + (centerPnt_->y() - p->y()) * f);
  translateTo(&n);
  return resizeBy(f);
}

Geometric* Geometric::resizeXaxisByAround(float f, PointF* p) {
  PointF n(p->x() + (centerPnt_->x() - p->x()) * f, centerPnt_->y());
  translateTo(&n);
  return resizeXaxisBy(f);
}

Geometric* Geometric::resizeYaxisByAround(float f, PointF* p) {
  PointF n(centerPnt_->x(), p->y() + (centerPnt_->y() - p->y()) * f);
  translateTo(&n);
  return resizeYaxisBy(f);
}

// The division is done in double, but rounding the remainder to float can push it just past 2 pi,
// and the two branches bring such a value back. An a of 7 gives about 0.717, and -7 gives about
// -0.717.
float Geometric::reduceAngle(float a) {
  float r = static_cast<float>(std::fmod(static_cast<double>(a), kTwoPi));
  if (r == 0.0f) return r;
  const auto twoPi = static_cast<float>(kTwoPi);
  if (static_cast<double>(r) < -kTwoPi) {
    r = r + twoPi;
  } else if (static_cast<double>(r) > kTwoPi) {
    r = r - twoPi;
  }
  return r;
}

Geometric* Geometric::rotateBy(float a) {
  if (a == 0.0f) return this;
  if (a <= -kPi || a > kPi) a = angleInValidRange(a);
  return rotatePointsBy(a);
}

// The shape is carried to o, turned there and carried back, so the centre ends where it began. Its
// position is saved in k first because translateTo overwrites it.
Geometric* Geometric::rotatePointsBy(float a) {
  PointF o;
  PointF k(centerPnt_->x(), centerPnt_->y());
  translateTo(&o);
  for (uint32_t i = 0; i < points_->size(); ++i) vertex(i)->rotateAboutBy(&o, a);
  translateTo(&k);
  if (a <= -kPi || a > kPi) a = angleInValidRange(a);
  // The sum itself is not reduced, so it can grow past a full turn over many calls; theRotation
  // reduces it on reading.
  rotation_ = rotation_ + a;
  return this;
}

// Turns by the difference from the stored sum: with 0.5 stored, a request for 7 reduces to about
// 0.717 and turns the shape by about 0.217.
Geometric* Geometric::rotateTo(float a) {
  const float b = angleInValidRange(a);
  if (b != rotation_) rotateBy(b - rotation_);
  return this;
}

// The centre orbits p with the vertices, while rotation_ keeps its value.
Geometric* Geometric::rotateAboutBy(PointF* p, float a) {
  for (uint32_t i = 0; i < points_->size(); ++i) vertex(i)->rotateAboutBy(p, a);
  centerPnt_->rotateAboutBy(p, a);
  return this;
}

Geometric* Geometric::isSolid(int32_t on) {
  isSolid_ = on;
  return this;
}

Geometric* Geometric::isVisible(int32_t on) {
  isVisible_ = on;
  return this;
}

// On success the caller owns the array and must release it with std::free. Four vertices with
// closed set give five pairs, the last from index 4 % 4, which is vertex 0.
bool Geometric::vertexArray(float*& out, uint32_t& count, bool closed) const {
  const uint32_t n = points_->size();
  count = n + (closed && n ? 1 : 0);
  // An empty shape still asks for room for one pair, since malloc of zero bytes may return null
  // and would look like a failure.
  out = static_cast<float*>(std::malloc(sizeof(float) * 2 * (count ? count : 1)));
  if (!out) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const PointF* p = vertex(i % n);
    out[2 * i] = p->x();
    out[2 * i + 1] = p->y();
  }
  return true;
}

Geometric* Geometric::drawOn(int device) {
  if (!isVisible_) return this;
  interior_style(device, isSolid_ ? 1 : 0, isSolid_ ? 0 : 1);
  float* xy = nullptr;
  uint32_t n = 0;
  if (!vertexArray(xy, n, false)) return this;
  // The outline is passed open because a polygon closes itself; pickedFrom draws a polyline and
  // has to repeat the first vertex.
  polygon2d(device, xy, static_cast<int>(n), 0);
  std::free(xy);
  return this;
}

Geometric* Geometric::highlightOn(int device) {
  if (!isVisible_) return this;
  const int black = stdBlack ? stdBlack->colorIndex() : 0;
  const int white = stdWhite ? stdWhite->colorIndex() : 1;
  // drawOn shows the edge when the shape is not solid, and the edge is what the perimeter colour
  // set below makes flash. Six passes of 35 ms hold the caller for at least 210 ms.
  isSolid_ = 0;
  for (int blink = 0; blink < 3; ++blink) {
    for (int colour : {black, white}) {
      line_color_index(device, colour);
      perimeter_color_index(device, colour);
      drawOn(device);
      make_picture_current(device);
      // The blink blocks on purpose: no events are handled while the outline flashes.
      std::this_thread::sleep_for(std::chrono::milliseconds(35));
    }
  }
  return this;
}

// A hidden shape, or one whose array could not be allocated, counts as not picked.
int32_t Geometric::pickedFrom(int device) {
  if (!isVisible_) return 0;
  float* xy = nullptr;
  uint32_t n = 0;
  if (!vertexArray(xy, n, true)) return 0;
  polyline2d(device, xy, static_cast<int>(n), 0);
  int32_t hits = 0;
  inquire_pick_hits(device, &hits);
  std::free(xy);
  return hits;
}

// The points go before the list that leads to them. The null tests cover a shape made for the
// archive reader, whose pointers start out null.
void Geometric::terminate() {
  if (centerPnt_) centerPnt_->free();
  if (points_) {
    points_->freeContents();
    points_->free();
  }
  centerPnt_ = nullptr;
  points_ = nullptr;
  rt::Object::terminate();
}

// A null answer means the shape is accepted. The type test matters because vertex() casts without
// checking.
const char* Geometric::checkArchived() {
  if (!points_ || !centerPnt_) return "a shape needs its vertex list and its centre";
  if (const char* why = points_->checkArchived()) return why;  // its counters, before a vertex is read
  for (uint32_t i = 0; i < points_->size(); ++i) {
    rt::Object* o = points_->at(static_cast<int>(i));
    if (!o || !o->is<PointF>()) return "a shape's vertex is not a point";
  }
  return nullptr;
}
