/*
 * Paints a rectangle with a frame around it and converts between the inside geometry that the
 * layer stores and the outside geometry that includes the frame. The look setters just store
 * state; paintBackground later reads it and draws frame, selection ring and fill in that order.
 * The colour slots hold the layer's own copies, replaced through keepCopy and freed in terminate.
 * The frame-specific work that MSBorderLayer also needs, such as shading and cover tests, is left
 * to frame_drawing.
 */
#include "toolkit/layers/border_layer.h"

#include "runtime/class_def.h"
#include "toolkit/graphics/disp_object.h"
#include "toolkit/layers/frame_drawing.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"

// The seven fields are listed in the order of the last seven characters of the archive
// description, so adding, dropping or moving a field means changing both together.
TS_CLASS(BorderLayer, Layer, TS_BORDER_LAYER_DESC, rt::Archivable::yes,
         TS_FIELDS(borderWidth_, borderColor_, insideColor_, selectionColor_, looks3D_, appearsNear_, selected_),
         TS_OP("initialize", initialize), TS_OP("borderWidth", borderWidth), TS_OP("borderWidth:", borderWidth),
         TS_OP("insideColor", insideColor), TS_OP("insideColor:", insideColor), TS_OP("borderColor", borderColor),
         TS_OP("borderColor:", borderColor), TS_OP("selectionColor", selectionColor),
         TS_OP("selectionColor:", selectionColor), TS_OP("looks3D", looks3D), TS_OP("looks3D:", looks3D),
         TS_OP("appearsNear", appearsNear), TS_OP("appearsNear:", appearsNear), TS_OP("selected", selected),
         TS_OP("selected:", selected), TS_OP("outsideContainsPt:", outsideContainsPt), TS_OP("covers:", covers),
         TS_OP("coversList:", coversList), TS_OP("highlight", highlight), TS_OP("unHighlight", unHighlight),
         TS_OP("paintBackground", paintBackground), TS_OP("drawShadow", drawShadow));

namespace {
// A missing colour, or one that has no colorIndex, gives 0, which callers can't tell apart from a
// real index 0.
int32_t index_of(rt::Object* c) {
  return c && c->respondsTo(rt::sel<"colorIndex">) ? static_cast<int32_t>(c->perform(rt::sel<"colorIndex">).integer())
                                                   : 0;
}
}  // namespace

BorderLayer::BorderLayer() { setInitialValues(); }

BorderLayer* BorderLayer::initialize() {
  Layer::initialize();
  setInitialValues();
  return this;
}

// Shared by the constructor and initialize, so initializing a layer again puts its width and flags
// back to these values.
void BorderLayer::setInitialValues() {
  borderWidth_ = 1;
  looks3D_ = 1;
  appearsNear_ = 1;
  selected_ = 0;
  frame_drawing::keepStandardColors(insideColor_, borderColor_, &selectionColor_);
}

// Each slot is cleared after its free, so a second terminate has nothing left to free.
void BorderLayer::terminate() {
  for (DispObject** slot : {&insideColor_, &borderColor_, &selectionColor_}) {
    if (*slot) (*slot)->free();
    *slot = nullptr;
  }
  Layer::terminate();
}

const char* BorderLayer::checkArchived() {
  if (const char* why = Layer::checkArchived()) return why;
  DispObject* const colors[] = {insideColor_, borderColor_, selectionColor_};
  return frame_drawing::archivedColorsError(colors, 3);
}

// The inside rectangle stays where it is, so a new width moves the outside edges. Set the width
// before placing a layer by its outside geometry.
BorderLayer* BorderLayer::borderWidth(int16_t w) {
  borderWidth_ = w;
  if (visible()) clipListInvalidate(displayBox());
  return this;
}

void BorderLayer::keepCopy(DispObject*& slot, DispObject* c) { frame_drawing::keepCopy(slot, c); }

rt::Object* BorderLayer::insideColor() { return insideColor_; }

BorderLayer* BorderLayer::insideColor(DispObject* c) {
  keepCopy(insideColor_, c);
  return this;
}

BorderLayer* BorderLayer::borderColor(DispObject* c) {
  keepCopy(borderColor_, c);
  return this;
}

BorderLayer* BorderLayer::selectionColor(DispObject* c) {
  keepCopy(selectionColor_, c);
  return this;
}

int32_t BorderLayer::insideColorIndex() const { return index_of(insideColor_); }
int32_t BorderLayer::borderColorIndex() const { return index_of(borderColor_); }

// The setter keeps its own copy, so the temporary colour is freed here, after the call. The index
// is cut to 16 bits: 65537 becomes 1.
BorderLayer* BorderLayer::insideColorIndex(int32_t index) {
  SolidColor* c = SolidColor::withColorIndex(static_cast<uint16_t>(index));
  insideColor(c);
  c->free();
  return this;
}

BorderLayer* BorderLayer::borderColorIndex(int32_t index) {
  SolidColor* c = SolidColor::withColorIndex(static_cast<uint16_t>(index));
  borderColor(c);
  c->free();
  return this;
}

BorderLayer* BorderLayer::looks3D(int flag) {
  looks3D_ = flag;
  return this;
}

BorderLayer* BorderLayer::appearsNear(int flag) {
  appearsNear_ = flag;
  return this;
}

BorderLayer* BorderLayer::selected(int flag) {
  selected_ = flag;
  return this;
}

// With origin (10,10), extent (100,50) and a border of 3, the outside origin is (7,7) and the
// outside extent (106,56): the extent counts the border on both sides.
PT BorderLayer::outsideOrigin() const { return pt_subScalar(origin(), borderWidth_); }

PT BorderLayer::outsideExtent() const { return pt_addScalar(extent(), 2 * borderWidth_); }

LayerMedium* BorderLayer::outsideOrigin(PT p) {
  origin(pt_addScalar(p, borderWidth_));
  return this;
}

LayerMedium* BorderLayer::outsideExtent(PT e) {
  extent(pt_subScalar(e, 2 * borderWidth_));
  return this;
}

int BorderLayer::outsideContainsPt(PT p) { return visible() ? LayerMedium::outsideContainsPt(p) : 0; }

int BorderLayer::covers(Quad* r) { return frame_drawing::covers(this, r); }

int BorderLayer::coversList(RectList* list) { return frame_drawing::coversList(this, list); }

// The fill is drawn with insideColor_, so the colour must change state along with the layer. It is
// the layer's own copy, which leaves the caller's colour alone.
BorderLayer* BorderLayer::highlight() {
  DispObject::highlight();
  if (insideColor_) insideColor_->highlight();
  return this;
}

BorderLayer* BorderLayer::unHighlight() {
  DispObject::unHighlight();
  if (insideColor_) insideColor_->unHighlight();
  return this;
}

// A flat frame of width 1 or 2 is drawn in the border colour; from 3 up it becomes a double line
// that also uses the inside colour. A width of 0 draws no frame, but the selection ring and the
// fill still follow.
Layer* BorderLayer::paintBackground() {
  if (borderWidth_ > 0) {
    if (looks3D_)
      drawShadow();
    else if (borderWidth_ <= 2)
      drawBorderColor(borderWidth_, borderColor_);
    else
      drawDoubleBorderColorLineColor(borderWidth_, insideColor_, borderColor_);
  }
  if (selected_) drawBorderColor(1, selectionColor_);
  if (insideColor_) fillWith(insideColor_);
  return this;
}

BorderLayer* BorderLayer::drawShadow() {
  frame_drawing::shadowRings(this, borderWidth_, appearsNear_);
  return this;
}
