/*
 * Keeps a magnified copy of a bitmap and converts between image pixels and screen points. format
 * derives the cell size and offsets from the two extents, then has updateBigImage paint the copy
 * cell by cell; setting the bitmap, the grid width or the extent goes through it. At a cell size
 * of 1 the copy is bypassed and displayLayer draws the bitmap itself. Later changes come in
 * through updateBecause and bitmapChangedIn, which refresh the copy before repainting.
 */
#include "toolkit/layers/image_layer.h"

#include <algorithm>

#include "runtime/class_def.h"
#include "toolkit/resources/bit_map.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/layers/layer_regions.h"
#include "toolkit/platform/mp_pixmap.h"
#include "toolkit/geometry/pt_arith.h"

namespace lr = layer_regions;

TS_CLASS(ImageLayer, BorderLayer, TS_BORDER_LAYER_DESC "@sssssssi@", rt::Archivable::yes,
         TS_FIELDS(bitMap_, xPixelSize_, yPixelSize_, xOffset_, yOffset_, imageWidth_, imageHeight_,
                   pixelBorderWidth_, fillColor_, bigImage_),
         TS_FACTORY("createInterfaceFor:", createInterfaceFor), TS_OP("bitMap:", bitMap), TS_OP("bitMap", bitMap),
         TS_OP("pixelBorderWidth:", pixelBorderWidth), TS_OP("pixelBorderWidth", pixelBorderWidth),
         TS_OP("fillColor:", fillColor), TS_OP("fillColor", fillColor), TS_OP("format", format),
         TS_OP("XpixelSize", XpixelSize), TS_OP("YpixelSize", YpixelSize), TS_OP("valueAt:", valueAt),
         TS_OP("valueAt:put:", valueAtPut), TS_OP("updateValueAt:put:", updateValueAtPut),
         TS_OP("updateBigImage:", updateBigImage), TS_OP("indexAt:", indexAt), TS_OP("coordinateAt:", coordinateAt),
         TS_OP("imageContainsPt:", imageContainsPt));

namespace {

// The grid colour: the map's text colour, black before a colour map exists.
int32_t gridIndex() { return stdText ? stdText->colorIndex() : 0; }

// Fills the part of a rectangle that lies inside a clip rectangle (both inclusive of their
// origins, exclusive of origin + extent).
void fillClipped(mp_pixmap* pm, int x, int y, int w, int h, const GpRect& clip, int index) {
  // Intersects the two rectangles: a cell from 8 to 12 under a clip starting at 10 keeps 2 pixels,
  // and an empty intersection draws nothing.
  int l = std::max(x, int(clip.x)), t = std::max(y, int(clip.y));
  int r = std::min(x + w, clip.x + clip.width), b = std::min(y + h, clip.y + clip.height);
  if (!pm || r <= l || b <= t) return;
  GpRect part{int16_t(l), int16_t(t), int16_t(r - l), int16_t(b - t)};
  mp_fill(pm, &part, 3, index);
}

}  // namespace

ImageLayer* ImageLayer::createInterfaceFor(BitMap* bitmap) {
  ImageLayer* l = rt::make<ImageLayer>();
  l->initialize();
  l->bitMap(bitmap);
  // The bitmap has to be in place first, since defaultExtent reads it. At the bitmap's own extent
  // the cell size comes out as 1.
  l->extent(l->defaultExtent());
  return l;
}

BorderLayer* ImageLayer::initialize() {
  BorderLayer::initialize();
  borderWidth(0);
  pixelBorderWidth_ = 0;
  fillColor_ = 0;
  return this;
}

ImageLayer* ImageLayer::bitMap(BitMap* b) {
  // Without this test, setting the same bitmap again would free the one being kept.
  if (bitMap_ == b) return this;
  if (bitMap_) {
    bitMap_->removeDependent(this);
    bitMap_->free();
  }
  bitMap_ = b;
  if (bitMap_) bitMap_->addDependent(this);
  return format();
}

ImageLayer* ImageLayer::pixelBorderWidth(int16_t w) {
  pixelBorderWidth_ = w;
  return format();
}

ImageLayer* ImageLayer::fillColor(int32_t index) {
  fillColor_ = index;
  if (bigImage_ && bitMap_) {
    RectList* all = lr::box(0, bitMap_->extent());
    updateBigImage(all);
    lr::release(all);
  }
  return this;
}

Quad* ImageLayer::extent(PT e) {
  BorderLayer::extent(e);
  format();
  return this;
}

PT ImageLayer::defaultExtent() const { return bitMap_ ? bitMap_->extent() : pt_make(1, 1); }

int16_t ImageLayer::gridWidth() const {
  // The grid is dropped unless it leaves more than 2 pixels of each cell: a border of 1 needs
  // cells of at least 4.
  return pixelBorderWidth_ > 0 && xPixelSize_ > pixelBorderWidth_ + 2 ? pixelBorderWidth_ : 0;
}

ImageLayer* ImageLayer::format() {
  PT e = extent();
  if (e == 0 || !bitMap_) return this;
  imageWidth_ = pt_x(bitMap_->extent());
  imageHeight_ = pt_y(bitMap_->extent());
  xPixelSize_ = yPixelSize_ = xOffset_ = yOffset_ = 0;
  if (imageWidth_ < 1 || imageHeight_ < 1) return this;
  const int p = pixelBorderWidth_;
  // The largest whole cell that fits both ways beside the closing grid line. A 16 x 16 image in
  // 100 x 60 with p = 1 gives min(6, 3) = 3; the grid is then dropped and the offsets become 26
  // and 6.
  int s = std::min((pt_x(e) - p) / imageWidth_, (pt_y(e) - p) / imageHeight_);
  // An image larger than the layer gives 0 here; it is shown at its own size instead.
  if (s <= 1) s = 1;
  xPixelSize_ = yPixelSize_ = int16_t(s);
  // Asked after the cell size is stored, because gridWidth compares the border with it.
  const int g = gridWidth();
  xOffset_ = int16_t(std::max(0, (pt_x(e) - imageWidth_ * s - g) / 2));
  yOffset_ = int16_t(std::max(0, (pt_y(e) - imageHeight_ * s - g) / 2));
  if (s <= 1) return this;

  if (bigImage_) bigImage_->free();
  const int bw = g + imageWidth_ * s, bh = g + imageHeight_ * s;
  bigImage_ = BitMap::withImage(pt_make(bw, bh), nullptr, 0);
  GpRect all{0, 0, int16_t(bw), int16_t(bh)};
  // Starts as solid grid colour. Cell i begins at g + i * s and is s - g wide, so g columns stay
  // uncovered before each cell and after the last.
  if (bigImage_->image()) mp_fill(bigImage_->image(), &all, 3, gridIndex());
  RectList* whole = lr::box(0, bitMap_->extent());
  updateBigImage(whole);
  lr::release(whole);
  // The copy now matches the bitmap; clearing the mark keeps displayLayer from formatting again.
  bitMap_->altered(0);
  return this;
}

int32_t ImageLayer::valueAt(PT p) { return bitMap_ ? bitMap_->valueAt(p) : 0; }

ImageLayer* ImageLayer::valueAtPut(PT p, int32_t v) {
  if (bitMap_) bitMap_->valueAtPut(p, v);
  return this;
}

ImageLayer* ImageLayer::updateBigImage(Quad* chain) {
  if ((xPixelSize_ == 1 && yPixelSize_ == 1) || !bigImage_ || !bitMap_) return this;
  mp_pixmap* big = bigImage_->image();
  const int g = gridWidth(), sx = xPixelSize_, sy = yPixelSize_;
  const int fw = sx - g, fh = sy - g;
  const PT bigExtent = bigImage_->extent();
  for (Quad* r = chain; r; r = r->next()) {
    // Right and bottom are inclusive: columns 2 to 3 with sx = 5 give a clip from 10 with width
    // 11.
    const int x0 = r->left(), y0 = r->top(), x1 = r->right(), y1 = r->bottom();
    // The clip takes in the grid line that closes the region on the right and below.
    GpRect clip{int16_t(x0 * sx), int16_t(y0 * sy), int16_t((x1 + 1 - x0) * sx + 1), int16_t((y1 + 1 - y0) * sy + 1)};
    if (pixelBorderWidth_ > 0) fillClipped(big, 0, 0, pt_x(bigExtent), pt_y(bigExtent), clip, gridIndex());
    for (int i = x0; i <= x1; ++i)
      for (int j = y0; j <= y1; ++j)
        fillClipped(big, g + i * sx, g + j * sy, fw, fh, clip, bitMap_->valueAt(pt_make(i, j)));
  }
  return this;
}

ImageLayer* ImageLayer::updateValueAtPut(PT p, int32_t v) {
  const int g = gridWidth();
  RectList* one = lr::box(p, pt_make(1, 1));
  // The copy takes its colour from the bitmap while the screen fill below uses v, so the two agree
  // when v is already stored.
  updateBigImage(one);
  lr::release(one);
  PT at = pt_make(g + xOffset_ + xPixelSize_ * pt_x(p), g + yOffset_ + yPixelSize_ * pt_y(p));
  fillColorIndexAtSizeRuleClipBy(int16_t(v), at, pt_make(xPixelSize_ - g, yPixelSize_ - g), rule(), clipList());
  return this;
}

PT ImageLayer::indexAt(PT q) {
  // Before the first layout the cell size is 0; this keeps it out of the divisions.
  if (xPixelSize_ <= 0 || yPixelSize_ <= 0) return 0;
  PT d = pt_sub(q, origin());
  // Division truncates toward zero, so a point 5 pixels left of the cells still gives column 0 at
  // a cell size of 8. imageContainsPt tells such points apart.
  return pt_make(int16_t((pt_x(d) - xOffset_) / xPixelSize_), int16_t((pt_y(d) - yOffset_) / yPixelSize_));
}

PT ImageLayer::coordinateAt(PT p) {
  return pt_make(left() + xOffset_ + pt_x(p) * xPixelSize_, top() + yOffset_ + pt_y(p) * yPixelSize_);
}

int ImageLayer::imageContainsPt(PT q) {
  const int ex = left() + xOffset_, ey = top() + yOffset_;
  const int fx = ex + xPixelSize_ * imageWidth_ - 1, fy = ey + yPixelSize_ * imageHeight_ - 1;
  return ex <= pt_x(q) && pt_x(q) <= fx && ey <= pt_y(q) && pt_y(q) <= fy ? 1 : 0;
}

Layer* ImageLayer::displayLayer() {
  BitMap* image = bitMap_;
  if (!(xPixelSize_ == 1 && yPixelSize_ == 1)) {
    if (!bigImage_ || (bitMap_ && bitMap_->altered())) format();
    image = bigImage_;
  }
  if (!image || !image->image()) return this;
  drawImageAtSizeFromAtRuleClipByMask(pt_make(xOffset_, yOffset_), image->extent(), image->image(), 0, 3,
                                      clipList(), nullptr);
  return this;
}

void ImageLayer::updateBecause(rt::Object* sender, rt::Sel aspect) {
  // A new bitmap extent changes the cell size, so the whole layout is redone rather than a region.
  if (sender && sender == bitMap_ && aspect == rt::sel<"extent:">) {
    format();
    if (visible()) repaint();
  } else {
    BorderLayer::updateBecause(sender, aspect);
  }
  if (visible()) repaint();
}

ImageLayer* ImageLayer::bitmapChangedIn(Quad* region) {
  if (!bitMap_ || !region) return this;
  // Comes before the repaints, because displayLayer copies from the big image.
  updateBigImage(region);
  bitMap_->altered(0);
  if (visible()) {
    RectList* area = RectList::create();
    area->originCorner(coordinateAt(region->origin()), coordinateAt(region->corner()));
    repaint(area);
    lr::release(area);
    repaint();
  }
  return this;
}

rt::Object* ImageLayer::awakeFrom(rt::AsciiFiler* filer) {
  BorderLayer::awakeFrom(filer);
  // A bitmap that arrives with the archive has not passed through the bitMap setter, so the layer
  // registers itself here.
  if (bitMap_) bitMap_->addDependent(this);
  return this;
}

void ImageLayer::terminate() {
  if (bitMap_) {
    // Unregistered before the free, so that a bitmap held elsewhere does not notify a layer that
    // has ended.
    bitMap_->removeDependent(this);
    bitMap_->free();
  }
  bitMap_ = nullptr;
  if (bigImage_) bigImage_->free();
  bigImage_ = nullptr;
  BorderLayer::terminate();
}
