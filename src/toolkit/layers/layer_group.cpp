/*
 * Spreads the front layers along one line by sharing the free space out as equal gaps. A new
 * extent goes to the base class first and then to format(), which measures the group again;
 * addFrontLayer() reaches the same layout by growing the group through extent(). The layout
 * changes only the positions of the front layers, not their sizes. replaceWith() goes around both
 * steps, because a layer of equal extent can simply take over the old position.
 */
#include "toolkit/layers/layer_group.h"

#include <algorithm>

#include "runtime/class_def.h"

TS_CLASS(LayerGroup, BorderLayer, TS_BORDER_LAYER_DESC "is", rt::Archivable::yes, TS_FIELDS(autoSizing_, layersPerRow_),
         TS_OP("initialize", initialize), TS_OP("autoSizing", autoSizing), TS_OP("autoSizing:", autoSizing),
         TS_OP("layersPerRow", layersPerRow), TS_OP("layersPerRow:", layersPerRow),
         TS_OP("addFrontLayer:", addFrontLayer), TS_OP("extent:", extent), TS_OP("format", format),
         TS_OP("replace:with:", replaceWith), TS_FACTORY("new", create));

namespace {
constexpr int32_t kMargin = 20;
}  // namespace

LayerGroup* LayerGroup::create(const rt::Class* cls) {
  if (!cls) cls = staticClass();
  rt::Object* o = cls->create();
  if (!o) return nullptr;
  auto* g = static_cast<LayerGroup*>(o);
  g->borderWidth(0);
  return g;
}

LayerGroup* LayerGroup::initialize() {
  BorderLayer::initialize();
  autoSizing_ = 0;
  // The largest int16_t, so until a count is set it puts no practical limit on auto-sizing.
  layersPerRow_ = 32767;
  return this;
}

LayerGroup* LayerGroup::autoSizing(int32_t flag) {
  autoSizing_ = flag;
  return this;
}

LayerGroup* LayerGroup::layersPerRow(int16_t count) {
  layersPerRow_ = count;
  return this;
}

LayerGroup* LayerGroup::addFrontLayer(Layer* l) {
  if (!l) return this;
  BorderLayer::addFrontLayer(l);
  uint32_t n = frontLayerCount();
  // The count includes the layer just added. A negative limit is raised to 0 before the cast, as
  // -1 would otherwise become 4294967295 and lift the limit.
  if (!autoSizing_ || n > static_cast<uint32_t>(std::max<int16_t>(layersPerRow_, 0))) return this;
  // A margin of 20 pixels before, between and after the layers; the width never shrinks.
  int32_t neededWidth = kMargin, tallest = 0;
  for (uint32_t i = 0; i < n; ++i) {
    Layer* f = frontLayerAtIndex(i);
    neededWidth += f->width() + kMargin;
    tallest = std::max<int32_t>(tallest, f->height());
  }
  extent(pt_make(std::max<int32_t>(width(), neededWidth), tallest + 2 * kMargin));
  return this;
}

Quad* LayerGroup::extent(PT e) {
  BorderLayer::extent(e);
  format();
  return this;
}

LayerGroup* LayerGroup::format() {
  uint32_t n = frontLayerCount();
  if (n == 0) return this;
  int16_t sumW = 0, sumH = 0;
  for (uint32_t i = 0; i < n; ++i) {
    Layer* f = frontLayerAtIndex(i);
    sumW = static_cast<int16_t>(sumW + f->width());
    sumH = static_cast<int16_t>(sumH + f->height());
  }
  int32_t slots = static_cast<int32_t>(n) + 1;
  int32_t hgap = (width() - sumW) / slots;
  int32_t vgap = (height() - sumH) / slots;
  // Three layers of 100 by 50 in a group of 380 by 90 give hgap (380 - 300) / 4 = 20 and vgap (90
  // - 150) / 4 = -15, hence a row. Equal gaps give a column.
  if (hgap <= vgap) {
    PT p = topCenter();
    for (uint32_t i = 0; i < n; ++i) {
      Layer* f = frontLayerAtIndex(i);
      f->topCenter(pt_add(p, pt_make(0, vgap)));
      p = pt_add(f->bottomCenter(), pt_make(0, 1));
    }
  } else {
    PT p = centerLeft();
    for (uint32_t i = 0; i < n; ++i) {
      Layer* f = frontLayerAtIndex(i);
      f->centerLeft(pt_add(p, pt_make(hgap, 0)));
      p = pt_add(f->centerRight(), pt_make(1, 0));
    }
  }
  return this;
}

LayerGroup* LayerGroup::replaceWith(Layer* old, Layer* replacement) {
  if (!old || !hasFrontLayer(old)) {
    error("old layer does not exist");
    return this;
  }
  if (!replacement) {
    contract("nil != aLayer ");
    return this;
  }
  replacement->origin(old->origin());
  if (replacement->extent() != old->extent()) {
    error("unable to handle unmatched extents");
    return this;
  }
  // The qualified calls bypass this class's addFrontLayer(), so a swap neither grows the group nor
  // lays it out again.
  BorderLayer::removeFrontLayer(old);
  BorderLayer::addFrontLayer(replacement);
  return this;
}
