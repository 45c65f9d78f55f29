/*
 * Adds a frame to a layer that owns a child window. The base class places the window by the inside
 * origin and extent, so the frame lies around the window and the outside geometry is worked out
 * from borderWidth_. Painting runs the base class first and then draws the frame, with shading and
 * cover tests shared through frame_drawing. The two colour slots own their copies until terminate.
 */
#include "toolkit/layers/child_window_border_layer.h"

#include "runtime/class.h"
#include "runtime/class_def.h"
#include "toolkit/graphics/disp_object.h"
#include "toolkit/layers/frame_drawing.h"

TS_CLASS(MSBorderLayer, MSWinLayer, "#SSiii@@i@@@@iii@$iiiiiiiiis@@ii", rt::Archivable::no,
         TS_FIELDS(borderWidth_, borderColor_, insideColor_, looks3D_, appearsNear_),
         TS_OP("borderWidth", borderWidth), TS_OP("borderWidth:", borderWidth), TS_OP("insideColor", insideColor),
         TS_OP("insideColor:", insideColor), TS_OP("borderColor", borderColor), TS_OP("borderColor:", borderColor),
         TS_OP("looks3D", looks3D), TS_OP("looks3D:", looks3D), TS_OP("appearsNear", appearsNear),
         TS_OP("appearsNear:", appearsNear), TS_OP("covers:", covers), TS_OP("coversList:", coversList),
         TS_OP("outsideContainsPt:", outsideContainsPt), TS_OP("highlight", highlight),
         TS_OP("unHighlight", unHighlight), TS_OP("drawShadow", drawShadow));

// The null stands for the selection colour, which this class doesn't have. The width starts at 0,
// so no frame is drawn until borderWidth is set.
MSBorderLayer::MSBorderLayer() { frame_drawing::keepStandardColors(insideColor_, borderColor_, nullptr); }

PT MSBorderLayer::outsideOrigin() const { return pt_subScalar(origin(), borderWidth_); }

PT MSBorderLayer::outsideExtent() const { return pt_addScalar(extent(), 2 * borderWidth_); }

LayerMedium* MSBorderLayer::outsideOrigin(PT p) {
  origin(pt_addScalar(p, borderWidth_));
  return this;
}

// Reverses the getter: with a border of 3, an outside extent of (106,56) stores (100,50), which is
// the size the window gets.
LayerMedium* MSBorderLayer::outsideExtent(PT e) {
  extent(pt_subScalar(e, 2 * borderWidth_));
  return this;
}

MSBorderLayer* MSBorderLayer::borderWidth(int16_t w) {
  borderWidth_ = w;
  if (visible()) clipListInvalidate(displayBox());
  return this;
}

void MSBorderLayer::keepCopy(DispObject*& slot, DispObject* c) { frame_drawing::keepCopy(slot, c); }

// The base class reads this colour through insideColor() when it fills the window background.
MSBorderLayer* MSBorderLayer::insideColor(DispObject* c) {
  keepCopy(insideColor_, c);
  return this;
}

MSBorderLayer* MSBorderLayer::borderColor(DispObject* c) {
  keepCopy(borderColor_, c);
  return this;
}

MSBorderLayer* MSBorderLayer::looks3D(int flag) {
  looks3D_ = flag;
  return this;
}

MSBorderLayer* MSBorderLayer::appearsNear(int flag) {
  appearsNear_ = flag;
  return this;
}

int MSBorderLayer::covers(Quad* r) { return frame_drawing::covers(this, r); }

int MSBorderLayer::coversList(RectList* list) { return frame_drawing::coversList(this, list); }

int MSBorderLayer::outsideContainsPt(PT p) { return visible() ? LayerMedium::outsideContainsPt(p) : 0; }

MSBorderLayer* MSBorderLayer::highlight() {
  DispObject::highlight();
  if (insideColor_) insideColor_->highlight();
  return this;
}

MSBorderLayer* MSBorderLayer::unHighlight() {
  DispObject::unHighlight();
  if (insideColor_) insideColor_->unHighlight();
  return this;
}

// The base class may set the window's clip region and repair damage during its fill, so the frame
// is drawn afterwards. It is drawn even when the window background is switched off.
Layer* MSBorderLayer::paintBackground() {
  MSWinLayer::paintBackground();
  if (borderWidth_ < 1) return this;
  if (looks3D_)
    drawShadow();
  else if (borderWidth_ <= 2)
    drawBorderColor(borderWidth_, borderColor_);
  else
    drawDoubleBorderColorLineColor(borderWidth_, insideColor_, borderColor_);
  return this;
}

MSBorderLayer* MSBorderLayer::drawShadow() {
  frame_drawing::shadowRings(this, borderWidth_, appearsNear_);
  return this;
}

// The colours go before the base class destroys the window, and both slots are cleared so that a
// repeated call frees nothing twice.
void MSBorderLayer::terminate() {
  if (insideColor_) insideColor_->free();
  if (borderColor_) borderColor_->free();
  insideColor_ = borderColor_ = nullptr;
  MSWinLayer::terminate();
}
