// A bordered layer that lays its front layers out in one evenly spaced row or column, whichever
// leaves more room between them, and that can grow to fit the layers added to it. Icon holders
// derive from it.
//
// The resize on adding happens for every addition, however it is made; every change of the
// group's extent lays the layers out again.
#pragma once
#include <cstdint>

#include "toolkit/layers/border_layer.h"

class LayerGroup : public BorderLayer {
  TS_OBJECT(LayerGroup)
 public:
  LayerGroup() = default;
  explicit LayerGroup(rt::ArchiveInit a) : BorderLayer(a) {}
  using BorderLayer::extent;
  using BorderLayer::origin;

  // "new": the inherited creation, then border width 0.
  static LayerGroup* create(const rt::Class* cls);
  LayerGroup* initialize() override;

  int32_t autoSizing() const { return autoSizing_; }
  LayerGroup* autoSizing(int32_t flag);
  int16_t layersPerRow() const { return layersPerRow_; }
  LayerGroup* layersPerRow(int16_t count);

  // nil does nothing; otherwise the layer is added and, with auto-sizing on and at most
  // layersPerRow layers, the group grows to fit them.
  using BorderLayer::addFrontLayer;
  LayerGroup* addFrontLayer(Layer* l) override;
  Quad* extent(PT e) override;
  LayerGroup* format();
  // The new layer takes the old one's place on screen and becomes the frontmost front layer; both
  // must have the same extent.
  LayerGroup* replaceWith(Layer* old, Layer* replacement);

 private:
  int32_t autoSizing_ = 0;
  int16_t layersPerRow_ = 32767;
};
