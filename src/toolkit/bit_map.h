// An off-screen image of display pixels: what a layer saves under itself and what a move by
// copying carries from the old place to the new. Only reading the display and drawing back are
// kept here; the full image medium belongs to the graphics resources.
#pragma once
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
  // The image for drawImageAt:size:from:at:rule:clipBy:mask: (a memory pixmap record).
  mp_pixmap* image() const { return image_; }
  PT extent() const { return extent_; }
  // Draws the part that starts at offset on the medium at a point with a size and rule, clipped.
  BitMap* displayAtSizeRuleClipByOnOffsetBy(PT at, PT size, int rule, Quad* clip, DispMedium* on, PT offset);
  void terminate() override;

 private:
  PT extent_ = 0;
  mp_pixmap* image_ = nullptr;
};
