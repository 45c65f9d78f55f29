// A bar chart of an array of counts: one bar per bin, standing on the bottom edge, scaled so that
// the largest count fills the layer's height, the bars centred across the width. The counts stay
// the caller's and are read only when the layer draws.
#pragma once
#include <cstdint>

#include "toolkit/layers/border_layer.h"

class SolidColor;

class HistogramLayer : public BorderLayer {
  TS_OBJECT(HistogramLayer)
 public:
  HistogramLayer() = default;
  explicit HistogramLayer(rt::ArchiveInit a) : BorderLayer(a) {}

  // "new": black inside, no counts, green bars.
  static HistogramLayer* create();
  HistogramLayer* histArrayNumBins(const uint32_t* counts, uint32_t bins);
  // Holds a copy of the colour.
  HistogramLayer* barColor(SolidColor* c);
  SolidColor* barColor() const { return barColor_; }
  Layer* displayLayer() override;
  void terminate() override;

 private:
  const uint32_t* histArray_ = nullptr;
  uint32_t numBins_ = 0;
  SolidColor* barColor_ = nullptr;
};
