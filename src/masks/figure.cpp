/*
 * Keeps one shape per figure and passes geometry changes, drawing and picking on to it, so a
 * figure stores no coordinates itself. Fiducial adds a crosshair as a second owned object: a
 * geometry change goes to the crosshair first, then through Figure to the shape, whose answer is
 * returned. The two stay aligned only while changes come through the fiducial, because one made
 * directly on the shape does not reach the crosshair. Each terminate releases what its own class
 * holds, then calls its base.
 */
#include "masks/figure.h"

#include <cstdio>

#include "plots/gkernel/gpick.h"
#include "plots/gkernel/gprimitives.h"
#include "runtime/class_def.h"

// A name without a colon reads and its twin with a colon sets, both bound to overloads of one C++
// name. isEqual looks up "geometric" by name, so that entry and the lookup must change together.
TS_CLASS(Figure, rt::Object, "#SS@i", rt::Archivable::yes, TS_FIELDS(geometric_, isFilled_),
         TS_FACTORY("geometric:", withGeometric), TS_OP("geometric", geometric), TS_OP("geometric:", geometric),
         TS_OP("isEqual:", isEqual), TS_OP("theExtent", theExtent), TS_OP("theExtent:", theExtent),
         TS_OP("theCenter", theCenter), TS_OP("theCenter:", theCenter), TS_OP("theCenterX", theCenterX),
         TS_OP("theCenterY", theCenterY), TS_OP("theWidth", theWidth), TS_OP("theWidth:", theWidth),
         TS_OP("theHeight", theHeight), TS_OP("theHeight:", theHeight), TS_OP("translateTo:", translateTo),
         TS_OP("translateBy:", translateBy), TS_OP("resizeBy:", resizeBy), TS_OP("resizeBy:around:", resizeByAround),
         TS_OP("resizeXaxisBy:", resizeXaxisBy), TS_OP("resizeXaxisBy:around:", resizeXaxisByAround),
         TS_OP("resizeYaxisBy:", resizeYaxisBy), TS_OP("resizeYaxisBy:around:", resizeYaxisByAround),
         TS_OP("theRotation", theRotation), TS_OP("rotateTo:", rotateTo), TS_OP("rotateBy:", rotateBy),
         TS_OP("rotateAbout:by:", rotateAboutBy), TS_OP("asQuad", asQuad), TS_OP("isFilled", isFilled),
         TS_OP("isFilled:", isFilled), TS_OP("drawSolidOn:", drawSolidOn), TS_OP("drawOutlinedOn:", drawOutlinedOn),
         TS_OP("highlightOn:", highlightOn), TS_OP("pickedFrom:", pickedFrom), TS_OP("theCenterX:", theCenterX),
         TS_OP("theCenterY:", theCenterY), TS_OP("asDimensions", asDimensions), TS_OP("asCoords", asCoords),
         TS_OP("containsPoint:", containsPoint), TS_OP("hasPoint:", hasPoint));

// Lists what a fiducial adds or overrides; the other operations, such as drawSolidOn: and
// theRotation, are Figure's.
TS_CLASS(Fiducial, Figure, "#SS@i@Sf", rt::Archivable::yes, TS_FIELDS(crosshair_, number_, numDist_),
         TS_OP("crosshair", crosshair), TS_OP("geometric:", geometric), TS_OP("number", number),
         TS_OP("number:", number), TS_OP("numDist", numDist), TS_OP("numDist:", numDist),
         TS_OP("drawOutlinedOn:", drawOutlinedOn), TS_OP("theExtent:", theExtent), TS_OP("theCenter:", theCenter),
         TS_OP("theWidth:", theWidth), TS_OP("theHeight:", theHeight), TS_OP("translateTo:", translateTo),
         TS_OP("translateBy:", translateBy), TS_OP("resizeBy:", resizeBy), TS_OP("resizeBy:around:", resizeByAround),
         TS_OP("resizeXaxisBy:", resizeXaxisBy), TS_OP("resizeXaxisBy:around:", resizeXaxisByAround),
         TS_OP("resizeYaxisBy:", resizeYaxisBy), TS_OP("resizeYaxisBy:around:", resizeYaxisByAround),
         TS_OP("rotateTo:", rotateTo), TS_OP("rotateBy:", rotateBy), TS_OP("rotateAbout:by:", rotateAboutBy),
         TS_OP("highlightOn:", highlightOn), TS_OP("pickedFrom:", pickedFrom), TS_OP("theCenterX:", theCenterX),
         TS_OP("theCenterY:", theCenterY));

// ---- Figure

Figure* Figure::withGeometric(const rt::Class* cls, Geometric* g) {
  // The class asked for decides what is made: for a Fiducial class the virtual geometric call
  // below also builds the crosshair. When nil is returned, the hold on g has not been taken and is
  // still the caller's.
  rt::Object* made = cls->create();
  if (!made || !made->is<Figure>()) {
    if (made) made->free();
    return nullptr;
  }
  return static_cast<Figure*>(made)->geometric(g);
}

Figure* Figure::geometric(Geometric* g) {
  // Handed the shape it already holds, the figure keeps it as it is: letting go of its hold first
  // would end a shape that nobody else holds, under the figure.
  if (g == geometric_) return this;
  // The hold on g is taken over without adding one; a null g just leaves the figure without a
  // shape.
  if (geometric_) geometric_->free();
  geometric_ = g;
  return this;
}

Figure* Figure::isFilled(int32_t on) {
  // Only the flag changes here: drawing does not consult it, the caller picks drawSolidOn or
  // drawOutlinedOn.
  isFilled_ = on;
  return this;
}

bool Figure::isEqual(rt::Object* other) {
  if (!other || !other->respondsTo(rt::sel<"geometric">)) return false;
  // Compares identity, not dimensions: two separate shapes of the same size and place are unequal.
  // The last test makes a figure without a shape unequal to everything, itself included.
  return other->perform(rt::sel<"geometric">).obj() == geometric_ && geometric_;
}

PointF* Figure::theExtent() const { return geometric_ ? geometric_->theExtent() : nullptr; }
PointF* Figure::theCenter() const { return geometric_ ? geometric_->centerPnt() : nullptr; }

// Expands to two statements ending in a return, so it has to be the whole body of a method that
// returns a pointer.
#define TS_FORWARD(call) \
  if (!geometric_) return nullptr; \
  return geometric_->call

Geometric* Figure::theExtent(PointF* p) { TS_FORWARD(theExtent(p)); }
rt::Object* Figure::theCenterX(float x) { TS_FORWARD(theCenterX(x)); }
rt::Object* Figure::theCenterY(float y) { TS_FORWARD(theCenterY(y)); }
rt::Object* Figure::asDimensions() { TS_FORWARD(asDimensions()); }
rt::Object* Figure::asCoords() { TS_FORWARD(asCoords()); }
rt::Object* Figure::containsPoint(PointF* p) { TS_FORWARD(containsPoint(p)); }
rt::Object* Figure::hasPoint(PointF* p) { TS_FORWARD(hasPoint(p)); }
// Setting the centre is a move, so the shape gets the same message as from translateTo.
Geometric* Figure::theCenter(PointF* p) { TS_FORWARD(translateTo(p)); }
Geometric* Figure::theWidth(float w) { TS_FORWARD(theWidth(w)); }
Geometric* Figure::theHeight(float h) { TS_FORWARD(theHeight(h)); }
Geometric* Figure::translateTo(PointF* p) { TS_FORWARD(translateTo(p)); }
Geometric* Figure::translateBy(PointF* d) { TS_FORWARD(translateBy(d)); }
Geometric* Figure::resizeBy(float f) { TS_FORWARD(resizeBy(f)); }
Geometric* Figure::resizeByAround(float f, PointF* p) { TS_FORWARD(resizeByAround(f, p)); }
Geometric* Figure::resizeXaxisBy(float f) { TS_FORWARD(resizeXaxisBy(f)); }
Geometric* Figure::resizeXaxisByAround(float f, PointF* p) { TS_FORWARD(resizeXaxisByAround(f, p)); }
Geometric* Figure::resizeYaxisBy(float f) { TS_FORWARD(resizeYaxisBy(f)); }
Geometric* Figure::resizeYaxisByAround(float f, PointF* p) { TS_FORWARD(resizeYaxisByAround(f, p)); }
Geometric* Figure::rotateTo(float a) { TS_FORWARD(rotateTo(a)); }
Geometric* Figure::rotateBy(float a) { TS_FORWARD(rotateBy(a)); }
Geometric* Figure::rotateAboutBy(PointF* p, float a) { TS_FORWARD(rotateAboutBy(p, a)); }
rt::Object* Figure::highlightOn(int device) { TS_FORWARD(highlightOn(device)); }

#undef TS_FORWARD

Figure* Figure::drawSolidOn(int device) {
  // The shape may be shared and keeps its solid flag, so both draw methods set it on every call
  // rather than rely on the last drawing.
  if (geometric_) geometric_->isSolid(1)->drawOn(device);
  return this;
}

Figure* Figure::drawOutlinedOn(int device) {
  if (geometric_) geometric_->isSolid(0)->drawOn(device);
  return this;
}

int32_t Figure::pickedFrom(int device) { return geometric_ ? geometric_->pickedFrom(device) : 0; }

void Figure::terminate() {
  if (geometric_) geometric_->free();
  geometric_ = nullptr;
  rt::Object::terminate();
}

// ---- Fiducial

Figure* Fiducial::geometric(Geometric* g) {
  Figure::geometric(g);
  // Without a shape there is no size to take, so an existing crosshair stays as it is.
  if (!g) return this;
  if (crosshair_) crosshair_->free();
  // This also runs when g is the shape already held, which brings the crosshair back to its
  // present size and centre.
  crosshair_ = Crosshair::widthHeight(g->theWidth(), g->theHeight());
  crosshair_->theCenter(g->centerPnt());
  return this;
}

Fiducial* Fiducial::number(int32_t n) {
  // Keeps the low 16 bits: 70000 is stored as 4464.
  number_ = static_cast<uint16_t>(n);
  return this;
}

Fiducial* Fiducial::numDist(float d) {
  numDist_ = d;
  return this;
}

void Fiducial::labelText(char (&text)[8]) const {
  if (number_ == 65000) {
    std::snprintf(text, sizeof text, "T");
  } else if (number_ == 65001) {
    std::snprintf(text, sizeof text, "R");
  } else {
    // The largest number, 65535, needs five digits and the terminator, which fits the eight bytes.
    std::snprintf(text, sizeof text, "%d", number_);
  }
}

Figure* Fiducial::drawOutlinedOn(int device) {
  perimeter_color_index(device, 255);
  Figure::drawOutlinedOn(device);
  if (crosshair_) crosshair_->drawOn(device);
  if (!geometric_) return this;
  char text[8];
  labelText(text);
  const float cx = geometric_->theCenterX(), cy = geometric_->theCenterY();
  // Labels sit numDist_ beyond half the width or height. With centre (100, 50), size 40 by 20 and
  // numDist_ 5, they are drawn at x 75 and 125 and at y 35 and 65.
  const float dx = geometric_->theWidth() / 2 + numDist_;
  const float dy = geometric_->theHeight() / 2 + numDist_;
  text2d(device, cx - dx, cy, text);
  text2d(device, cx + dx, cy, text);
  text2d(device, cx, cy + dy, text);
  text2d(device, cx, cy - dy, text);
  return this;
}

// The crosshair's answer is dropped and the shape's returned. Figure::call is qualified so that it
// runs the base version instead of recursing into the override.
#define TS_BOTH(call)             \
  if (crosshair_) crosshair_->call; \
  return Figure::call

Geometric* Fiducial::theExtent(PointF* p) { TS_BOTH(theExtent(p)); }
rt::Object* Fiducial::theCenterX(float x) { TS_BOTH(theCenterX(x)); }
rt::Object* Fiducial::theCenterY(float y) { TS_BOTH(theCenterY(y)); }
Geometric* Fiducial::theCenter(PointF* p) { TS_BOTH(theCenter(p)); }
Geometric* Fiducial::theWidth(float w) { TS_BOTH(theWidth(w)); }
Geometric* Fiducial::theHeight(float h) { TS_BOTH(theHeight(h)); }
Geometric* Fiducial::translateTo(PointF* p) { TS_BOTH(translateTo(p)); }
Geometric* Fiducial::translateBy(PointF* d) { TS_BOTH(translateBy(d)); }
Geometric* Fiducial::resizeXaxisBy(float f) { TS_BOTH(resizeXaxisBy(f)); }
Geometric* Fiducial::resizeXaxisByAround(float f, PointF* p) { TS_BOTH(resizeXaxisByAround(f, p)); }
Geometric* Fiducial::resizeYaxisBy(float f) { TS_BOTH(resizeYaxisBy(f)); }
Geometric* Fiducial::resizeYaxisByAround(float f, PointF* p) { TS_BOTH(resizeYaxisByAround(f, p)); }
Geometric* Fiducial::rotateTo(float a) { TS_BOTH(rotateTo(a)); }
Geometric* Fiducial::rotateBy(float a) { TS_BOTH(rotateBy(a)); }
Geometric* Fiducial::rotateAboutBy(PointF* p, float a) { TS_BOTH(rotateAboutBy(p, a)); }

#undef TS_BOTH

Geometric* Fiducial::resizeBy(float f) {
  if (crosshair_) crosshair_->resizeBy(f);
  // The label gap grows with the shape to keep the proportions: at f = 2, 40 / 2 + 5 = 25 becomes
  // 80 / 2 + 10 = 50. Resizing a single axis leaves the gap alone.
  numDist_ *= f;
  return Figure::resizeBy(f);
}

Geometric* Fiducial::resizeByAround(float f, PointF* p) {
  if (crosshair_) crosshair_->resizeByAround(f, p);
  numDist_ *= f;
  return Figure::resizeByAround(f, p);
}

// Only the crosshair is highlighted, not the outline, so Figure's version is not called.
rt::Object* Fiducial::highlightOn(int device) { return crosshair_ ? crosshair_->highlightOn(device) : nullptr; }

int32_t Fiducial::pickedFrom(int device) {
  // The shape is tried first, and a hit on either part counts; the answer is reduced to 0 or 1,
  // whereas Figure passes on the shape's own value.
  if (Figure::pickedFrom(device)) return 1;
  return crosshair_ && crosshair_->pickedFrom(device) ? 1 : 0;
}

void Fiducial::terminate() {
  // The crosshair goes before the base call, which releases the shape and ends the object.
  if (crosshair_) crosshair_->free();
  crosshair_ = nullptr;
  Figure::terminate();
}

const char* Fiducial::checkArchived() {
  // One object in both fields would be freed twice by terminate and changed twice by each
  // forwarded call, so a translateBy of 10 would move it 20. The null test keeps two empty fields
  // from counting as a match.
  if (crosshair_ && crosshair_ == static_cast<rt::Object*>(geometric_))
    return "a fiducial's crosshair is its own";
  return nullptr;
}
