/*
 * Puts a border around a window layer, outside its own origin and extent, so interior coordinates
 * do not depend on the border width. The outside methods convert between the two frames, and
 * paintBackground draws the border over the base background as a 3D shadow, a single line colour
 * or a double border. The layer holds its own copies of both colours and frees them in terminate.
 */
#include "toolkit/ms_border_layer.h"

#include "model/runtime/class.h"
#include "model/runtime/class_def.h"
#include "toolkit/disp_object.h"
#include "toolkit/layer_regions.h"

namespace lr = layer_regions;

TS_CLASS(MSBorderLayer, MSWinLayer, "#SSiii@@i@@@@iii@$iiiiiiiiis@@ii", rt::Archivable::no,
         TS_FIELDS(borderWidth_, borderColor_, insideColor_, looks3D_, appearsNear_),
         TS_OP("borderWidth", borderWidth), TS_OP("borderWidth:", borderWidth), TS_OP("insideColor", insideColor),
         TS_OP("insideColor:", insideColor), TS_OP("borderColor", borderColor), TS_OP("borderColor:", borderColor),
         TS_OP("looks3D", looks3D), TS_OP("looks3D:", looks3D), TS_OP("appearsNear", appearsNear),
         TS_OP("appearsNear:", appearsNear), TS_OP("covers:", covers), TS_OP("coversList:", coversList),
         TS_OP("outsideContainsPt:", outsideContainsPt), TS_OP("highlight", highlight),
         TS_OP("unHighlight", unHighlight), TS_OP("drawShadow", drawShadow));

namespace {
// A shade of the colour map by name, as a colour index; 0 while no colour map answers it.
int32_t shade_index(rt::Sel name) {
  const rt::Class* map = rt::class_named("ColorMap");
  if (!map || !map->respondsTo(name)) return 0;
  rt::Object* c = map->perform(name).obj();
  return c ? static_cast<int32_t>(c->perform(rt::sel<"colorIndex">).integer()) : 0;
}
}  // namespace

// With origin 10,10, extent 100,50 and border width 3, the outside origin is 7,7 and the outside
// extent 106,56.
PT MSBorderLayer::outsideOrigin() const { return pt_subScalar(origin(), borderWidth_); }

PT MSBorderLayer::outsideExtent() const { return pt_addScalar(extent(), 2 * borderWidth_); }

LayerMedium* MSBorderLayer::outsideOrigin(PT p) {
  // Uses the width in force now, so set borderWidth before placing the layer by its outside frame;
  // a later width change keeps the interior and moves the outside edges.
  origin(pt_addScalar(p, borderWidth_));
  return this;
}

LayerMedium* MSBorderLayer::outsideExtent(PT e) {
  extent(pt_subScalar(e, 2 * borderWidth_));
  return this;
}

MSBorderLayer* MSBorderLayer::borderWidth(int16_t w) {
  borderWidth_ = w;
  if (visible()) clipListInvalidate(displayBox());
  return this;
}

// Replaces a colour with a private copy, so the caller keeps its own object. A colour that reports
// itself the same is left alone, sparing the free and copy; null empties the slot.
void MSBorderLayer::keepCopy(DispObject*& slot, DispObject* c) {
  if (slot && c && slot->respondsTo(rt::sel<"sameColor:">) && slot->perform(rt::sel<"sameColor:">, c).integer())
    return;
  if (slot) slot->free();
  slot = c ? static_cast<DispObject*>(c->copy()) : nullptr;
}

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

int MSBorderLayer::covers(Quad* r) {
  if (!r) return 0;
  // The display box is a new list on each call and has to go back to the pool before returning.
  RectList* box = displayBox();
  int inside = box->containsRect(r);
  lr::release(box);
  return inside;
}

int MSBorderLayer::coversList(RectList* list) {
  RectList* box = displayBox();
  int all = 1;
  // Stops at the first rectangle not contained. An empty list answers 1, unlike covers, which
  // answers 0 for null.
  for (RectList* p = list; p && all; p = p->next()) all = box->containsRect(p);
  lr::release(box);
  return all;
}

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

Layer* MSBorderLayer::paintBackground() {
  MSWinLayer::paintBackground();
  // Width 0 or less draws no border. The 3D look wins at any other width; without it, widths 1 and
  // 2 use the border colour alone and 3 upwards the double form.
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
  int32_t dark = shade_index(rt::sel<"stdShadow3D">), light = shade_index(rt::sel<"stdHilite3D">);
  // A near layer gets light upper and left edges with dark lower and right ones; otherwise the
  // shades swap and it looks sunken.
  int32_t lowerRight = appearsNear_ ? dark : light, upperLeft = appearsNear_ ? light : dark;
  int32_t w = width(), h = height();
  Quad* clip = clipList();
  // Each pass draws a ring one pixel further out, in layer coordinates. For a 100 by 50 layer,
  // ring 1 runs from -1,-1 to 100,50 and ring 2 from -2,-2 to 101,51, so the interior is not
  // touched.
  for (int32_t i = 1; i <= borderWidth_; ++i) {
    PT bl = pt_make(-i, h - 1 + i), br = pt_make(w - 1 + i, h - 1 + i), tr = pt_make(w - 1 + i, -i),
       tl = pt_make(-i, -i);
    drawLineFromToColorIndexLineTypeRuleClipBy(bl, br, lowerRight, 1, rule(), clip);
    drawLineFromToColorIndexLineTypeRuleClipBy(br, tr, lowerRight, 1, rule(), clip);
    drawLineFromToColorIndexLineTypeRuleClipBy(tr, tl, upperLeft, 1, rule(), clip);
    drawLineFromToColorIndexLineTypeRuleClipBy(tl, bl, upperLeft, 1, rule(), clip);
  }
  return this;
}

void MSBorderLayer::terminate() {
  if (insideColor_) insideColor_->free();
  if (borderColor_) borderColor_->free();
  insideColor_ = borderColor_ = nullptr;
  MSWinLayer::terminate();
}
