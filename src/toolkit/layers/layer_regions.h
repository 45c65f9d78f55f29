// Region helpers of the layer machinery: the rectangle-list operations, taking nil as the empty
// region, so that the layer code reads as the region algebra it is.
#pragma once
#include "toolkit/geometry/rect_list.h"

namespace layer_regions {

// A new one-node list with that rectangle.
RectList* box(PT origin, PT extent);
// Returns a whole list to the pool.
inline void release(RectList* l) { RectList::release(l); }
inline RectList* copy(RectList* l) { return RectList::copyOf(l); }
// A new list: every pairwise intersection of a and b (nil when either is nil or nothing meets).
inline RectList* intersect(RectList* a, RectList* b) { return RectList::intersectionOf(a, b); }
// a minus b; consumes a.
inline RectList* minus(RectList* a, RectList* b) { return RectList::subtractListFrom(a, b); }
inline bool meets(RectList* a, RectList* b) { return a && b && a->intersectsList(b); }
inline RectList* combined(RectList* l) { return l ? l->combineList() : nullptr; }
// Clips a list to a rectangle in place; answers what is left.
RectList* clipTo(RectList* l, PT origin, PT extent);
// A single node holding one rectangle of a list, detached from its successors.
RectList* single(RectList* node);

}  // namespace layer_regions
