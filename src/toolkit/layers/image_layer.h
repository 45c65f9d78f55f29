// A small bitmap shown magnified inside a bordered layer: every image pixel becomes a square cell
// of s x s screen pixels, optionally after a grid line, centred in the layer. A magnified copy of
// the image (the big image) is kept so that redisplay is one image copy; single cells and regions
// of it are redrawn when the image changes. It also answers which image pixel lies under a screen
// point and where a pixel's cell is on the screen.
#pragma once
#include <cstdint>

#include "toolkit/layers/border_layer.h"

class BitMap;
class Quad;

class ImageLayer : public BorderLayer {
  TS_OBJECT(ImageLayer)
 public:
  ImageLayer() = default;
  explicit ImageLayer(rt::ArchiveInit a) : BorderLayer(a) {}

  // "createInterfaceFor:": a layer holding the bitmap, sized to the bitmap.
  static ImageLayer* createInterfaceFor(BitMap* bitmap);

  BorderLayer* initialize() override;
  // The layer owns the bitmap from here on (an earlier one is freed).
  ImageLayer* bitMap(BitMap* b);
  BitMap* bitMap() const { return bitMap_; }
  ImageLayer* pixelBorderWidth(int16_t w);
  int16_t pixelBorderWidth() const { return pixelBorderWidth_; }
  ImageLayer* fillColor(int32_t index);
  int32_t fillColor() const { return fillColor_; }
  Quad* extent(PT e) override;
  using BorderLayer::extent;
  PT defaultExtent() const override;

  // Lays the cells out and rebuilds the big image.
  ImageLayer* format();
  int16_t XpixelSize() const { return xPixelSize_; }
  int16_t YpixelSize() const { return yPixelSize_; }
  int16_t xOffset() const { return xOffset_; }
  int16_t yOffset() const { return yOffset_; }
  BitMap* bigImage() const { return bigImage_; }

  int32_t valueAt(PT p);
  ImageLayer* valueAtPut(PT p, int32_t v);
  // Shows a new value in one cell at once (the caller normally stores it in the bitmap first).
  ImageLayer* updateValueAtPut(PT p, int32_t v);
  // Redraws the cells of a chain of rectangles (linked by next, in image pixels) in the big image.
  ImageLayer* updateBigImage(Quad* chain);

  // The image pixel under a screen point; the screen point of a pixel's cell (its grid line
  // included); whether a screen point lies on the cells (the closing grid line excluded).
  PT indexAt(PT q);
  PT coordinateAt(PT p);
  int imageContainsPt(PT q);

  Layer* displayLayer() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  // The bitmap's notice that a region of it (in image pixels) changed.
  ImageLayer* bitmapChangedIn(Quad* region);
  rt::Object* awakeFrom(rt::AsciiFiler* filer) override;
  void terminate() override;

 private:
  // The grid width in use: the requested one when the cells are large enough for it.
  int16_t gridWidth() const;

  BitMap* bitMap_ = nullptr;
  int16_t xPixelSize_ = 0;
  int16_t yPixelSize_ = 0;
  int16_t xOffset_ = 0;
  int16_t yOffset_ = 0;
  int16_t imageWidth_ = 0;
  int16_t imageHeight_ = 0;
  int16_t pixelBorderWidth_ = 0;
  int32_t fillColor_ = 0;
  BitMap* bigImage_ = nullptr;
};
