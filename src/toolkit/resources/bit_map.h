// An off-screen image that is itself a display medium: whatever draws on a window draws on a
// bitmap, and a bitmap shows on any medium. Pop-ups save the screen under themselves in one, icons
// and button images are made from compiled-in toolkit rows, and .bmp files are shown through one.
//
// One memory pixmap may be held by several bitmaps: a class-wide share table counts the holders
// beyond the first, and the last one to let go destroys the pixmap. In the object archive a
// pixmap travels as an image record (toolkit rows and a colour table); reading maps its colour
// indexes onto the current colour map, so the image shows the same colours where the map holds
// them at other indexes.
#pragma once
#include <cstdint>

#include "toolkit/graphics/disp_medium.h"

class ColorArray;
class ImageRecord;
class RectList;
struct mp_pixmap;

class BitMap : public DispMedium {
  TS_OBJECT(BitMap)
 public:
  BitMap();
  explicit BitMap(rt::ArchiveInit) {}
  BitMap(const BitMap& other) = default;

  // ---- factories
  static BitMap* create();
  // "extent:imageData:depth:": toolkit rows at a depth, or none for a blank display-depth image.
  static BitMap* withImage(PT extent, const uint8_t* rows, int32_t depth);
  static BitMap* withOriginImage(PT origin, PT extent, const uint8_t* rows, int32_t depth);
  // A copy of the screen under the rectangle (a layer's display box); nil for nil.
  static BitMap* fromDisplay(Quad* r);
  // The picture of a .bmp file, nil when it cannot be loaded.
  static BitMap* fromBMPFile(const char* path);

  // ---- the shared-image table
  static void shareImageOf(mp_pixmap* pm);
  static void freeImage(mp_pixmap* pm);
  static int32_t shareCountOf(mp_pixmap* pm);

  bool sharable() const override { return true; }
  mp_pixmap* image() const { return image_; }
  mp_pixmap* mask() const { return mask_; }
  // Take the pixmap without counting a share; the previous one is released.
  BitMap* image(mp_pixmap* pm);
  BitMap* mask(mp_pixmap* pm);
  int32_t pixelDepth() const { return pixelDepth_; }
  int32_t depth() const { return pixelDepth_; }
  int32_t altered() const { return altered_; }
  BitMap* altered(int32_t a);
  int32_t rule() const override { return isHighlighted() ? 12 : 3; }

  int validImage();
  using DispMedium::extent;
  // A new size keeps the top-left part of the image and of the mask.
  BitMap* extent(PT e) override;
  BitMap* extentImageDataDepth(PT e, const uint8_t* rows, int32_t depth);
  BitMap* imageDataDepth(const uint8_t* rows, int32_t depth);
  BitMap* maskDataDepth(const uint8_t* rows, int32_t depth);
  BitMap* fromDisplayOf(Quad* r);
  BitMap* fromDisplayAtSize(PT at, PT size);
  BitMap* fromDisplayAt(PT at);

  int32_t valueAt(PT p);
  BitMap* valueAtPut(PT p, int32_t index);
  // New memory (dm_free) with the image or mask as toolkit rows at a depth; none without it.
  uint8_t* asImageArray(int32_t depth);
  uint8_t* asMaskArray(int32_t depth);
  // New memory (dm_free): the palette index of every pixel, rows from the top.
  int32_t* asColorIndexes();
  // Words of the image as toolkit rows at pixelDepth.
  int32_t stdFmtSize() const;
  BitMap* convertMonoToAnd(int32_t zero, int32_t one);
  BitMap* convertToColor(int32_t index);
  BitMap* convertColorTo(int32_t from, int32_t to);

  // ---- copies and shares
  rt::Object* copy() override;
  // A deep copy holds the same pixmaps: one more holder of each.
  void deepCopied() override;
  BitMap* copyWithImage();
  BitMap* shareImage();
  BitMap* shareMask();
  int32_t imageShareCount();
  RectList* screenBounds();
  // A bitmap has no window and no colour map of its own.
  rt::Object* windowId();
  rt::Object* colorMap();

  // ---- files
  // Writes "<name>.h" with the image as a static toolkit-rows declaration; 0 when it cannot.
  int asIncludeFile(const char* name);

  // ---- drawing primitives (image coordinates)
  DispMedium* displayAtSizeRuleClipByOnOffsetBy(PT at, PT size, int32_t rule, Quad* clip, DispMedium* on,
                                                PT offset) override;
  DispMedium* drawLineFromToColorIndexLineTypeRuleClipBy(PT from, PT to, int32_t color, int32_t lineType, int32_t rule,
                                                         Quad* clip) override;
  DispMedium* drawImageAtSizeFromAtRuleClipByMask(PT at, PT size, void* image, PT from, int32_t rule, Quad* clip,
                                                  void* mask) override;
  DispMedium* readImageAtSizeIntoAt(PT at, PT size, void* image, PT into) override;
  DispMedium* copyImageAtSizeToRule(PT from, PT size, PT to, int32_t rule) override;
  DispMedium* fillColorIndexAtSizeRuleClipBy(int16_t color, PT at, PT size, int32_t rule, Quad* clip) override;
  DispMedium* fillPatternOfSizeAtSizeRuleClipBy(void* pattern, PT patternSize, PT at, PT size, int32_t rule,
                                                Quad* clip) override;
  DispMedium* textWriteLengthAtFontForegroundBackgroundRuleClipBy(const char* text, int16_t length, PT at,
                                                                  rt::Object* font, int32_t foreground,
                                                                  int32_t background, int32_t rule,
                                                                  Quad* clip) override;

  // ---- archive
  rt::Object* fileOutFor(rt::AsciiFiler* filer) override;
  const char* checkArchived() override;
  rt::Object* awakeFrom(rt::AsciiFiler* filer) override;
  void fileComplete(rt::AsciiFiler* filer) override;
  // The colours of the indexes the pixmap uses, as the colour map has them now.
  ColorArray* createColorTable(mp_pixmap* pm);
  // Remaps the pixmap's indexes, written under the table's colours, onto the current colour map.
  mp_pixmap* updateWithColor(mp_pixmap* pm, ColorArray* table);
  void terminate() override;

 private:
  // Runs one primitive over each rectangle of the clip list cut to the target rectangle (image
  // coordinates); none draws nothing.
  template <class Draw>
  void eachClip(Quad* clip, PT at, PT size, bool cut, Draw draw);
  void drawMasked(mp_pixmap* src, mp_pixmap* mask, const struct GpRect& to, PT from, int32_t rule);
  ImageRecord* recordFor(rt::AsciiFiler* filer, mp_pixmap* pm, bool isMask);
  mp_pixmap* pixmapFor(rt::AsciiFiler* filer, ImageRecord* r, bool isMask);

  mp_pixmap* image_ = nullptr;
  mp_pixmap* mask_ = nullptr;
  // The archive carries the pixmaps in these two fields; they are nil outside writing and reading.
  ImageRecord* imageRecord_ = nullptr;
  ImageRecord* maskRecord_ = nullptr;
  int32_t pixelDepth_ = 0;
  int32_t altered_ = 0;
};
