/*
 * Makes one-node lists and clips whole lists to a rectangle; after clipTo, callers must carry on
 * with the returned pointer, not the old one.
 */
#include "toolkit/layers/layer_regions.h"

namespace layer_regions {

RectList* box(PT origin, PT extent) { return RectList::node(origin, extent); }

RectList* clipTo(RectList* l, PT origin, PT extent) {
  if (!l) return nullptr;
  RectList* inside = RectList::node(origin, extent);
  RectList* left = l->subtractAreaOutside(inside);
  release(inside);
  return left;
}

RectList* single(RectList* node) { return RectList::node(node->origin(), node->extent()); }

}  // namespace layer_regions
