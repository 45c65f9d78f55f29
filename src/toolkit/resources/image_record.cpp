/*
 * Keeps a pixmap's pixels and colours in a form the archive can carry. withData hands both parts
 * to the record, which frees them in terminate, and fits tells whether the stored words match a
 * given size.
 */
#include "toolkit/resources/image_record.h"

#include "runtime/class_def.h"
#include "toolkit/graphics/color_array.h"
#include "toolkit/platform/gp_rows.h"

TS_CLASS(ShortArray, rt::Array, "#SSI$", rt::Archivable::yes, TS_FIELDS(), TS_FACTORY("new:", create));
TS_CLASS(ImageRecord, rt::Object, "#SSi@@", rt::Archivable::yes, TS_FIELDS(depth_, data_, colors_));

ShortArray* ShortArray::create(const rt::Class* cls, uint32_t n) {
  auto* a = static_cast<ShortArray*>(cls->create());
  if (a) a->growTo(n);
  return a;
}

ImageRecord* ImageRecord::withData(int32_t depth, ShortArray* data, ColorArray* colors) {
  auto* r = rt::make<ImageRecord>();
  r->depth_ = depth;
  r->data_ = data;
  r->colors_ = colors;
  return r;
}

bool ImageRecord::fits(int32_t width, int32_t height) const {
  if (depth_ != 1 && depth_ != 2 && depth_ != 4 && depth_ != 8 && depth_ != 16) return false;
  if (width <= 0 || height <= 0 || !data_) return false;
  // Widened to 64 bits before multiplying so a large size cannot wrap round to a matching count.
  // At depth 1, 16 by 16 pixels take 2 bytes a row, so 16 words.
  const int64_t words = int64_t(gp_imageRowBytes(width, depth_) / 2) * height;
  return words == int64_t(data_->capacity());
}

void ImageRecord::terminate() {
  if (data_) data_->free();
  if (colors_) colors_->free();
  data_ = nullptr;
  colors_ = nullptr;
  rt::Object::terminate();
}
