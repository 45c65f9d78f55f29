// A fill of a small image repeated over the area, the tiles aligned at the filled rectangle's
// top-left corner. Like a solid colour it has no natural size; the tile size is kept in the
// rectangle's extent field. Ten standard 16 x 16 patterns of ink (1) and paper (0) exist for the
// whole run and are coloured once the screen display is up.
#pragma once
#include <cstdint>

#include "toolkit/graphics/disp_object.h"

class BitMap;

class Pattern : public DispObject {
  TS_OBJECT(Pattern)
 public:
  enum Standard : int32_t {
    kSolid,
    kDark,
    kGrey,
    kLight,
    kSparse,
    kClear,
    kPairs,
    kDiagUp,
    kDiagDown,
    kBrick,
    kStandardCount
  };

  Pattern() = default;
  explicit Pattern(rt::ArchiveInit) {}
  Pattern(const Pattern& other);

  static Pattern* withImage(PT size, const uint8_t* rows, int32_t depth);
  // A pattern of a bitmap's image at the display depth.
  static Pattern* fromBitMap(BitMap* b);
  // A new pattern holding the bitmap (which it then owns).
  static Pattern* withBitMap(BitMap* b);
  // The standard patterns, built on first use.
  static Pattern* standard(int32_t which);
  // Whether a standard pattern has ink at a pixel (the tiles repeat every 16
  // pixels).
  static bool standardInk(int32_t which, int32_t x, int32_t y);
  // Ink in the black index, paper in the white index of the colour map.
  static void addColorToPatterns();

  using DispObject::extent;
  PT extent() const override { return kPtUnset; }
  Quad* extent(PT size) override;
  PT tileSize() const { return rawExtent(); }
  Pattern* extentImageDataDepth(PT size, const uint8_t* rows, int32_t depth);
  Pattern* imageDataDepth(const uint8_t* rows, int32_t depth);
  BitMap* bitMap() const { return bitMap_; }
  Pattern* bitMap(BitMap* b);
  int32_t valueAt(PT p);
  Pattern* valueAtPut(PT p, int32_t index);
  uint8_t* asImageArray(int32_t depth);
  BitMap* asBitMap();
  Pattern* copyWithImage();
  // A copy sharing the bitmap.
  rt::Object* copy() override;
  void terminate() override;
  int32_t colorIndex() const { return 0; }
  int32_t sameColor(rt::Object* other) const;
  Pattern* convertMonoToAnd(int32_t zero, int32_t one);
  Pattern* convertToColor(int32_t index);
  Pattern* convertColorTo(int32_t from, int32_t to);

  DispObject* displayAtSizeRuleClipByOn(PT at, PT size, int32_t rule, Quad* clip, DispMedium* on) override;

 private:
  BitMap* bitMap_ = nullptr;
};
