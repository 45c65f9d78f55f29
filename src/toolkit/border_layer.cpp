/*
 * Adds a frame that lies outside the layer's own rectangle: origin and extent describe the inside,
 * and the outside versions are derived from them by the border width. Coverage queries test
 * against the display box, and painting uses the layer's clip list.
 */
#include "toolkit/border_layer.h"

#include "model/runtime/class_def.h"
#include "toolkit/layer_regions.h"

namespace lr = layer_regions;

TS_CLASS(BorderLayer, Layer, "#SSiii@@i@@@@iisii", rt::Archivable::yes,
         TS_FIELDS(borderWidth_, borderColorIndex_, insideColorIndex_), TS_OP("borderWidth", borderWidth),
         TS_OP("borderWidth:", borderWidth), TS_OP("covers:", covers), TS_OP("coversList:", coversList));

BorderLayer* BorderLayer::borderWidth(int16_t w) {
  borderWidth_ = w;
  if (visible()) clipListInvalidate(displayBox());
  return this;
}

BorderLayer* BorderLayer::borderColorIndex(int32_t index) {
  borderColorIndex_ = index;
  return this;
}

BorderLayer* BorderLayer::insideColorIndex(int32_t index) {
  insideColorIndex_ = index;
  return this;
}

PT BorderLayer::outsideOrigin() const { return pt_subScalar(origin(), borderWidth_); }

// The border counts on both sides: with width 2, an inside of 100 x 50 is 104 x 54 outside.
PT BorderLayer::outsideExtent() const { return pt_addScalar(extent(), 2 * borderWidth_); }

LayerMedium* BorderLayer::outsideOrigin(PT p) {
  // Converts back with the current width, so set the width before placing the layer by its
  // outside.
  origin(pt_addScalar(p, borderWidth_));
  return this;
}

LayerMedium* BorderLayer::outsideExtent(PT e) {
  extent(pt_subScalar(e, 2 * borderWidth_));
  return this;
}

int BorderLayer::covers(Quad* r) {
  if (!r) return 0;
  RectList* box = displayBox();
  int inside = box->containsRect(r);
  lr::release(box);
  return inside;
}

int BorderLayer::coversList(RectList* list) {
  RectList* box = displayBox();
  // An empty list counts as covered, and the loop stops at the first rectangle that is not.
  int all = 1;
  for (RectList* p = list; p && all; p = p->next()) all = box->containsRect(p);
  lr::release(box);
  return all;
}

Layer* BorderLayer::paintBackground() {
  RectList* clip = clipList();
  // The border is a fill of the whole outside rectangle, starting at negative coordinates because
  // 0 is the inside origin. The inside is painted over its middle, so the order of the two fills
  // matters.
  if (borderWidth_ > 0)
    fillColorIndexAtSizeRuleClipBy(static_cast<uint16_t>(borderColorIndex_), pt_make(-borderWidth_, -borderWidth_),
                                   outsideExtent(), 3, clip);
  fillColorIndexAtSizeRuleClipBy(static_cast<uint16_t>(insideColorIndex_), 0, extent(), 3, clip);
  return this;
}
