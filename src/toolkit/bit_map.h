// An off-screen image of display pixels: what a layer saves under itself, what a move by copying
// carries from the old place to the new, and the image of a fill pattern. Kept here: reading the
// display, loading toolkit image rows, the colour conversions of patterns, pixel access and drawing
// back. Bitmaps are shared through share counts (a pattern and its copy hold the same one).
#pragma once
#include <cstdint>

#include "model/runtime/object.h"
#include "toolkit/platform/gp_types.h"

class DispMedium;
class Quad;
struct mp_pixmap;

class BitMap : public rt::Object {
  TS_OBJECT(BitMap)
 public:
  BitMap() = default;
  BitMap(const BitMap&) = delete;

  // A new bitmap with the rectangle's extent holding the display's pixels at its origin; nil for
  // a nil rectangle.
  static BitMap* fromDisplay(Quad* r);
  // "extent:imageData:depth:": a new image of that extent from toolkit image rows at a depth; no
  // rows give a blank image of the display depth.
  static BitMap* withImage(PT extent, const uint8_t* rows, int32_t depth);

  bool sharable() const override { return true; }
  // The image for drawImageAt:size:from:at:rule:clipBy:mask: (a memory pixmap record).
  mp_pixmap* image() const { return image_; }
  PT extent() const { return extent_; }
  int32_t depth() const { return depth_; }
  // A new size keeps the old image in the top-left corner.
  BitMap* extent(PT e);
  // Replaces the image with the rows (none: an empty image of the display depth).
  BitMap* imageDataDepth(const uint8_t* rows, int32_t depth);
  // New memory (dm_free) with the image as toolkit rows at a depth.
  uint8_t* asImageArray(int32_t depth);
  // A 1-bit image in colour: 0 pixels in the first index, 1 pixels in the second.
  BitMap* convertMonoToAnd(int32_t zero, int32_t one);
  // Every pixel of one colour index takes another.
  BitMap* convertColorTo(int32_t from, int32_t to);
  int32_t valueAt(PT p);
  BitMap* valueAtPut(PT p, int32_t index);
  int32_t altered() const { return altered_; }
  BitMap* altered(int32_t a);
  // A new bitmap with its own copy of the image.
  BitMap* copyWithImage();
  // Draws the part that starts at offset on the medium at a point with a size and rule, clipped.
  BitMap* displayAtSizeRuleClipByOnOffsetBy(PT at, PT size, int rule, Quad* clip, DispMedium* on, PT offset);
  void terminate() override;

 private:
  PT extent_ = 0;
  int32_t depth_ = 0;
  int32_t altered_ = 0;
  mp_pixmap* image_ = nullptr;
};
