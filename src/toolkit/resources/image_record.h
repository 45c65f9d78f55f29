// The archive form of one bitmap pixmap: its depth, its pixels as toolkit rows of 16-bit words and,
// for colour images, the colours its indexes had when it was written. Bitmaps that share a pixmap
// refer to one record, so the pixmap comes back shared.
#pragma once
#include <cstdint>

#include "runtime/array.h"

class ColorArray;

// An array of 16-bit words, zero until set.
class ShortArray : public rt::Array {
  TS_OBJECT(ShortArray)
 public:
  using ts_element_type = int16_t;
  static constexpr const char* ts_element_desc = "s";

  ShortArray() = default;
  // "new:"
  static ShortArray* create(const rt::Class* cls, uint32_t n);
  static ShortArray* withCapacity(uint32_t n) { return create(staticClass(), n); }
  int16_t* elements() const { return static_cast<int16_t*>(elementsAddr()); }
};

class ImageRecord : public rt::Object {
  TS_OBJECT(ImageRecord)
 public:
  ImageRecord() = default;
  ImageRecord(const ImageRecord&) = delete;

  // Takes the data and the colour table (may be nil).
  static ImageRecord* withData(int32_t depth, ShortArray* data, ColorArray* colors);

  bool sharable() const override { return true; }
  int32_t depth() const { return depth_; }
  ShortArray* data() const { return data_; }
  ColorArray* colors() const { return colors_; }
  // Whether the record holds an image of that size: a depth the pixmaps take and exactly the
  // words of its rows.
  bool fits(int32_t width, int32_t height) const;
  void terminate() override;

 private:
  int32_t depth_ = 0;
  ShortArray* data_ = nullptr;
  ColorArray* colors_ = nullptr;
};
