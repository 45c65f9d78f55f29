/*
 * Wraps one platform pixmap together with its extent, depth and altered flag. The factories make
 * an empty object and then fill it from the display, from image rows or from another bitmap.
 * Operations that replace the pixmap destroy the previous one, and terminate() destroys the last,
 * so each object owns its pixmap alone. An object may have no pixmap, so the methods test for one
 * before they touch pixels.
 */
#include "toolkit/bit_map.h"

#include "core/hooks.h"
#include "model/runtime/class_def.h"
#include "toolkit/disp_medium.h"
#include "toolkit/platform/gp_bitmap.h"
#include "toolkit/platform/gp_palette.h"
#include "toolkit/platform/gp_window.h"
#include "toolkit/platform/mp_pixmap.h"
#include "toolkit/quad.h"

TS_CLASS(BitMap, rt::Object, "#SSiii", rt::Archivable::no, TS_FIELDS(extent_, depth_, altered_),
         TS_OP("altered", altered), TS_OP("altered:", altered));

BitMap* BitMap::fromDisplay(Quad* r) {
  if (!r) return nullptr;
  BitMap* b = rt::make<BitMap>();
  b->extent_ = r->extent();
  b->depth_ = gp_displayDepth();
  b->image_ = mp_create(r->extent());
  // Without a pixmap the object is still returned, with extent and depth set but no pixels.
  if (b->image_ && b->image_->bitmap) {
    GpRect src{r->left(), r->top(), r->width(), r->height()};
    gp_windowToBitmap(gp_mainHwnd(), &src, 0, b->image_->bitmap, gdi::SRCCOPY);
  }
  return b;
}

BitMap* BitMap::withImage(PT extent, const uint8_t* rows, int32_t depth) {
  BitMap* b = rt::make<BitMap>();
  // The extent must be set first, because imageDataDepth() sizes the new image from it.
  b->extent_ = extent;
  return b->imageDataDepth(rows, depth);
}

BitMap* BitMap::extent(PT e) {
  // An unchanged size returns early and leaves the altered flag as it was.
  if (e == extent_) return this;
  mp_pixmap* old = image_;
  extent_ = e;
  image_ = mp_create(e);
  if (old && image_) {
    GpRect all{0, 0, pt_x(e), pt_y(e)};
    mp_copy(image_, &all, 3, old, nullptr, nullptr);
  }
  if (old) mp_destroy(old);
  altered_ = 1;
  return this;
}

BitMap* BitMap::imageDataDepth(const uint8_t* rows, int32_t depth) {
  if (image_) mp_destroy(image_);
  image_ = nullptr;
  if (rows) {
    GpPoint size{pt_x(extent_), pt_y(extent_)};
    image_ = mp_setImage(nullptr, depth, &size, rows);
    // The depth of the rows is remembered as given; convertMonoToAnd() acts only when it is 1.
    depth_ = depth;
  } else {
    image_ = mp_create(extent_);
    depth_ = gp_displayDepth();
  }
  altered_ = 1;
  return this;
}

uint8_t* BitMap::asImageArray(int32_t depth) { return image_ ? mp_getImage(image_, depth, nullptr, nullptr) : nullptr; }

// Built pixel by pixel from the 1-bit rows (16 x 16 for the standard patterns), so that each
// value lands on exactly its index whatever the platform's monochrome blit conventions.
BitMap* BitMap::convertMonoToAnd(int32_t zero, int32_t one) {
  if (!image_ || depth_ != 1) return this;
  uint8_t* rows = asImageArray(1);
  if (!rows) return this;
  // Rows are padded to whole 16-bit words: a width of 16 takes 2 bytes, a width of 17 takes 4.
  const int w = pt_x(extent_), h = pt_y(extent_), stride = (w + 15) / 16 * 2;
  mp_pixmap* colour = mp_create(extent_);
  GpRect all{0, 0, int16_t(w), int16_t(h)};
  // Filling everything with the first index means only the 1 bits need a pixel write below.
  mp_fill(colour, &all, 3, zero);
  // The lowest bit of a byte is its leftmost pixel, so x = 10 is read from bit 2 of byte 1 in the
  // row.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (rows[size_t(y) * size_t(stride) + size_t(x / 8)] >> (x % 8) & 1) {
        GpPoint p{int16_t(x), int16_t(y)};
        mp_putpixel(colour, &p, one, 3);
      }
  dm_free(rows);
  mp_destroy(image_);
  image_ = colour;
  depth_ = gp_displayDepth();
  altered_ = 1;
  return this;
}

BitMap* BitMap::convertColorTo(int32_t from, int32_t to) {
  if (!image_) return this;
  mp_convertColor(image_, from, to);
  depth_ = gp_displayDepth();
  altered_ = 1;
  return this;
}

int32_t BitMap::valueAt(PT p) {
  GpPoint at{pt_x(p), pt_y(p)};
  // Without an image the answer is 0, which a caller cannot tell from colour index 0.
  return image_ ? mp_getPixel(image_, &at) : 0;
}

BitMap* BitMap::valueAtPut(PT p, int32_t index) {
  GpPoint at{pt_x(p), pt_y(p)};
  if (image_) mp_putpixel(image_, &at, index, 3);
  altered_ = 1;
  return this;
}

BitMap* BitMap::altered(int32_t a) {
  altered_ = a;
  return this;
}

BitMap* BitMap::copyWithImage() {
  BitMap* b = rt::make<BitMap>();
  // Extent and depth are carried over but the altered flag is not, so the copy starts with its
  // initial 0.
  b->extent_ = extent_;
  b->depth_ = depth_;
  if (image_) {
    b->image_ = mp_create(extent_);
    GpRect all{0, 0, pt_x(extent_), pt_y(extent_)};
    if (b->image_) mp_copy(b->image_, &all, 3, image_, nullptr, nullptr);
  }
  return b;
}

BitMap* BitMap::displayAtSizeRuleClipByOnOffsetBy(PT at, PT size, int rule, Quad* clip, DispMedium* on, PT offset) {
  if (on) on->drawImageAtSizeFromAtRuleClipByMask(at, size, image_, offset, rule, clip, nullptr);
  return this;
}

void BitMap::terminate() {
  if (image_) mp_destroy(image_);
  // Clearing the pointer keeps a repeated call from destroying the same pixmap twice.
  image_ = nullptr;
  rt::Object::terminate();
}
