/*
 * Draws an array of counts as vertical bars by filling rectangles, so that bars and background
 * together cover the layer. histArrayNumBins just notes where the counts are; displayLayer finds
 * their maximum at each draw and derives bar width and height from it and the current size. The
 * bar colour is the layer's own copy, freed in terminate.
 */
#include "toolkit/layers/histogram_layer.h"

#include <algorithm>

#include "runtime/class_def.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"

TS_CLASS(HistogramLayer, BorderLayer, TS_BORDER_LAYER_DESC "I@", rt::Archivable::no, TS_FIELDS(numBins_, barColor_),
         TS_FACTORY("new", create), TS_OP("barColor:", barColor));

HistogramLayer* HistogramLayer::create() {
  HistogramLayer* h = rt::make<HistogramLayer>();
  h->initialize();
  h->insideColorIndex(stdBlack ? stdBlack->colorIndex() : 0);
  h->barColor_ = SolidColor::withColorIndex(stdGreen ? stdGreen->colorIndex() : 2);
  return h;
}

HistogramLayer* HistogramLayer::histArrayNumBins(const uint32_t* counts, uint32_t bins) {
  histArray_ = counts;
  numBins_ = counts ? std::max<uint32_t>(bins, 1) : bins;
  return this;
}

HistogramLayer* HistogramLayer::barColor(SolidColor* c) {
  if (barColor_) barColor_->free();
  barColor_ = c ? static_cast<SolidColor*>(c->copy()) : nullptr;
  return this;
}

Layer* HistogramLayer::displayLayer() {
  // Drawn in the layer's own coordinates: (0, 0) is its origin.
  const int ex = width(), ey = height();
  RectList* clip = clipList();
  const int16_t inside = int16_t(insideColorIndex());
  const int16_t bar = int16_t(barColor_ ? barColor_->colorIndex() : inside);
  auto fill = [&](int16_t colour, int x, int y, int w, int h) {
    fillColorIndexAtSizeRuleClipBy(colour, pt_make(x, y), pt_make(w, h), 3, clip);
  };
  uint32_t m = 0;
  // With fewer pixels than bins m stays 0 and just the background is drawn, which also keeps zero
  // out of the divisions below.
  if (histArray_ && numBins_ > 0 && uint32_t(ex) >= numBins_)
    m = *std::max_element(histArray_, histArray_ + numBins_);
  if (m == 0) {
    fill(inside, 0, 0, ex, ey);
    return this;
  }
  const int w = ex / int(numBins_);
  int x = 0;
  // With ex = 103 and 10 bins, w is 10 and x starts at 1; the bars end at 101 and the last fill
  // takes 2 pixels.
  if (w * int(numBins_) < ex) x = (ex % int(numBins_)) / 2;
  if (x > 0) fill(inside, 0, 0, x, ey);
  for (uint32_t j = 0; j < numBins_; ++j) {
    // Truncated: with ey = 50 and m = 200 a count of 3 gives 0.75, so no bar.
    const int v = int(double(ey) / double(m) * double(histArray_[j]));
    if (ey - v > 0) fill(inside, x, 0, w, ey - v);
    if (v > 0) fill(bar, x, ey - v, w, v);
    x += w;
  }
  if (x < ex) fill(inside, x, 0, ex - x, ey);
  return this;
}

void HistogramLayer::terminate() {
  if (barColor_) barColor_->free();
  barColor_ = nullptr;
  BorderLayer::terminate();
}
