// The opaque layer with a frame: a border of a given width around its inside rectangle, filled
// with a border colour, and the inside filled with an inside colour. Here the colours are plain
// colour indexes and the border a plain band; the shaded, double and selection borders and the
// colour objects belong to the full bordered layer.
#pragma once
#include "toolkit/layer.h"

class BorderLayer : public Layer {
  TS_OBJECT(BorderLayer)
 public:
  BorderLayer() = default;
  explicit BorderLayer(rt::ArchiveInit a) : Layer(a) {}

  int16_t borderWidth() override { return borderWidth_; }
  // Invalidates the clip lists over the display box when the layer is visible.
  BorderLayer* borderWidth(int16_t w);
  int32_t borderColorIndex() const { return borderColorIndex_; }
  BorderLayer* borderColorIndex(int32_t index);
  int32_t insideColorIndex() const { return insideColorIndex_; }
  BorderLayer* insideColorIndex(int32_t index);

  PT outsideOrigin() const override;
  PT outsideExtent() const override;
  LayerMedium* outsideOrigin(PT p) override;
  LayerMedium* outsideExtent(PT e) override;
  using Layer::outsideOrigin;
  using Layer::outsideExtent;

  int covers(Quad* r) override;
  int coversList(RectList* list) override;
  Layer* paintBackground() override;

 private:
  int16_t borderWidth_ = 0;
  int32_t borderColorIndex_ = 0;
  int32_t insideColorIndex_ = 7;
};
