#include "toolkit/bit_map.h"

#include "model/runtime/class_def.h"
#include "toolkit/disp_medium.h"
#include "toolkit/platform/gp_bitmap.h"
#include "toolkit/platform/gp_window.h"
#include "toolkit/platform/mp_pixmap.h"
#include "toolkit/quad.h"

TS_CLASS(BitMap, rt::Object, "#SSi", rt::Archivable::no, TS_FIELDS(extent_));

BitMap* BitMap::fromDisplay(Quad* r) {
  if (!r) return nullptr;
  BitMap* b = rt::make<BitMap>();
  b->extent_ = r->extent();
  b->image_ = mp_create(r->extent());
  if (b->image_ && b->image_->bitmap) {
    GpRect src{r->left(), r->top(), r->width(), r->height()};
    gp_windowToBitmap(gp_mainHwnd(), &src, 0, b->image_->bitmap, gdi::SRCCOPY);
  }
  return b;
}

BitMap* BitMap::displayAtSizeRuleClipByOnOffsetBy(PT at, PT size, int rule, Quad* clip, DispMedium* on, PT offset) {
  if (on) on->drawImageAtSizeFromAtRuleClipByMask(at, size, image_, offset, rule, clip, nullptr);
  return this;
}

void BitMap::terminate() {
  if (image_) mp_destroy(image_);
  image_ = nullptr;
  rt::Object::terminate();
}
