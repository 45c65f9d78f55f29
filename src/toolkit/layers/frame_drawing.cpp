/*
 * Helps framed layers test whether they cover an area, keep their colours and draw shaded edges.
 * The colour helpers give each slot a copy of its own, so freeing a slot leaves the shared
 * standard colours alone.
 */
#include "toolkit/layers/frame_drawing.h"

#include "toolkit/graphics/disp_object.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/layers/layer.h"
#include "toolkit/layers/layer_regions.h"
#include "toolkit/resources/pattern.h"

namespace lr = layer_regions;

namespace frame_drawing {

int covers(Layer* l, Quad* r) {
  if (!r) return 0;
  RectList* box = l->displayBox();
  int inside = box->containsRect(r);
  lr::release(box);
  return inside;
}

int coversList(Layer* l, RectList* list) {
  RectList* box = l->displayBox();
  int all = 1;
  for (RectList* p = list; p && all; p = p->next()) all = box->containsRect(p);
  lr::release(box);
  return all;
}

void keepCopy(DispObject*& slot, DispObject* c) {
  // The respondsTo test comes first because a slot may hold a pattern, which need not answer
  // sameColor:. A null colour skips the comparison, so the old object is freed and the slot ends
  // empty.
  if (slot && c && slot->respondsTo(rt::sel<"sameColor:">) && slot->perform(rt::sel<"sameColor:">, c).integer())
    return;
  if (slot) slot->free();
  slot = c ? static_cast<DispObject*>(c->copy()) : nullptr;
}

namespace {
// A copy of the shared colour, or of a solid colour of the fallback index while no colour map
// made the shared ones.
void keepShared(DispObject*& slot, SolidColor* shared, uint16_t fallback) {
  if (shared) {
    keepCopy(slot, shared);
    return;
  }
  // The slot gets a copy at most, so the temporary colour is still owned here and must be freed.
  SolidColor* made = SolidColor::withColorIndex(fallback);
  keepCopy(slot, made);
  made->free();
}
}  // namespace

void keepStandardColors(DispObject*& inside, DispObject*& border, DispObject** selection) {
  keepShared(inside, stdBackground3D, 7);
  keepShared(border, stdForeground, 0);
  if (selection) keepShared(*selection, stdYellow, 11);
}

const char* archivedColorsError(DispObject* const* slots, int count) {
  for (int i = 0; i < count; ++i)
    if (slots[i] && !slots[i]->isKindOf(SolidColor::staticClass()) && !slots[i]->isKindOf(Pattern::staticClass()))
      return "a colour of it is no colour";
  return nullptr;
}

void shadowRings(Layer* l, int16_t width, int near) {
  int32_t dark = stdShadow3D ? stdShadow3D->colorIndex() : 0;
  int32_t light = stdHilite3D ? stdHilite3D->colorIndex() : 0;
  int32_t lowerRight = near ? dark : light, upperLeft = near ? light : dark;
  int32_t w = l->width(), h = l->height();
  Quad* clip = l->clipList();
  // Ring i lies i pixels outside the inside area: for a layer of 100 by 50, ring 1 runs through
  // (-1, 50), (100, 50), (100, -1) and (-1, -1). The upper-left lines are drawn last, which gives
  // them the shared corners.
  for (int32_t i = 1; i <= width; ++i) {
    PT bl = pt_make(-i, h + i - 1), br = pt_make(w + i - 1, h + i - 1), tr = pt_make(w + i - 1, -i),
       tl = pt_make(-i, -i);
    l->drawLineFromToColorIndexLineTypeRuleClipBy(bl, br, lowerRight, 1, l->rule(), clip);
    l->drawLineFromToColorIndexLineTypeRuleClipBy(br, tr, lowerRight, 1, l->rule(), clip);
    l->drawLineFromToColorIndexLineTypeRuleClipBy(tr, tl, upperLeft, 1, l->rule(), clip);
    l->drawLineFromToColorIndexLineTypeRuleClipBy(tl, bl, upperLeft, 1, l->rule(), clip);
  }
}

}  // namespace frame_drawing
