/*
 * Loads a picture by file name, sizes the layer to it and draws it. assignBMPFileSTR is the
 * centre: it swaps the picture and the stored name, puts an error picture in place of one that
 * failed to load, and sets the layer's extent. A changed extent leads to format, which centres the
 * picture. The layer owns both the picture and the name string and frees them in terminate.
 */
#include "toolkit/controls/bit_map_layer.h"

#include <algorithm>
#include <cstring>

#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "toolkit/controls/pop_up_menu.h"
#include "toolkit/graphics/disp_medium.h"
#include "toolkit/graphics/font.h"
#include "toolkit/resources/bit_map.h"

TS_CLASS(BitMapLayer, BorderLayer, TS_BORDER_LAYER_DESC "@@@", rt::Archivable::yes,
         TS_FIELDS(bitmap_, BMPFile_, savedBackground_), TS_FACTORY("new", create),
         TS_FACTORY("fromBMPFile:", fromBMPFile), TS_OP("assignBMPFileSTR:", assignBMPFileSTR),
         TS_OP("assignBMPFile:", assignBMPFile), TS_OP("BMPFileSTR", BMPFileSTR), TS_OP("BMPFile", BMPFile),
         TS_OP("format", format), TS_OP("asIncludeFile:", asIncludeFile), TS_OP("errorBitmap", errorBitmap),
         TS_OP("openAt:", openAt), TS_OP("closeUp", closeUp));

BitMapLayer* BitMapLayer::create(const rt::Class* cls) {
  rt::Object* o = (cls ? cls : staticClass())->create();
  auto* l = o && o->is<BitMapLayer>() ? static_cast<BitMapLayer*>(o) : nullptr;
  if (!l) return nullptr;
  l->initialize();
  l->extent(l->defaultExtent());
  return l;
}

BitMapLayer* BitMapLayer::fromBMPFile(const rt::Class* cls, const char* path) {
  BitMapLayer* l = create(cls);
  if (!l) return nullptr;
  l->assignBMPFileSTR(path);
  l->extent(l->defaultExtent());
  return l;
}

BitMapLayer* BitMapLayer::initialize() {
  BorderLayer::initialize();
  borderWidth(0);
  if (!BMPFile_) BMPFile_ = rt::CharString::str(rt::CharString::staticClass(), "");
  return this;
}

BitMapLayer* BitMapLayer::assignBMPFileSTR(const char* path) {
  if (bitmap_) bitmap_->free();
  bitmap_ = BitMap::fromBMPFile(path);
  if (!BMPFile_) BMPFile_ = rt::CharString::str(rt::CharString::staticClass(), "");
  // The name must be stored before errorBitmap runs, because that method draws the text held in
  // BMPFile_.
  BMPFile_->assignSTR(path ? path : "");
  if (!bitmap_) bitmap_ = errorBitmap();
  // From here on a failed load is treated like any other picture, and the layer takes the size of
  // the error picture.
  extent(bitmap_->extent());
  repaint();
  return this;
}

BitMapLayer* BitMapLayer::assignBMPFile(rt::CharString* s) { return assignBMPFileSTR(s ? s->str() : ""); }

// After a failed load this still answers the requested name, since the error picture counts as a
// picture.
const char* BitMapLayer::BMPFileSTR() const { return bitmap_ && BMPFile_ ? BMPFile_->str() : ""; }

PT BitMapLayer::defaultExtent() const { return bitmap_ ? bitmap_->extent() : PT(0); }

Quad* BitMapLayer::extent(PT e) {
  if (e == extent()) return this;
  // The base class resizes first, because format works from the centre of the new bounds.
  BorderLayer::extent(e);
  format();
  return this;
}

BitMapLayer* BitMapLayer::format() {
  if (!bitmap_) return this;
  const PT c = asRelative(center());
  // A centre of (100, 60) and a 64 by 32 picture give the origin (68, 44). A picture larger than
  // the layer gets a negative origin and sticks out evenly on both sides. The qualified call goes
  // to Quad's own origin, past any override.
  bitmap_->Quad::origin(pt_make(pt_x(c) - bitmap_->width() / 2, pt_y(c) - bitmap_->height() / 2));
  return this;
}

Layer* BitMapLayer::displayLayer() {
  if (bitmap_) DispMedium::display(bitmap_);
  return this;
}

BitMapLayer* BitMapLayer::displayAtSizeRuleClipByOnOffsetBy(PT at, PT size, int32_t rule, Quad* clip, DispMedium* on,
                                                            PT) {
  // The caller's position is used as it is, not the centred origin, and the trailing offset
  // parameter has no effect.
  if (bitmap_ && on) bitmap_->displayAtSizeRuleClipByOn(at, size, rule, clip, on);
  return this;
}

int BitMapLayer::asIncludeFile(const char* name) { return bitmap_ ? bitmap_->asIncludeFile(name) : 0; }

// Answers a new picture that the caller must free; assignBMPFileSTR hands it to bitmap_, which
// terminate releases.
BitMap* BitMapLayer::errorBitmap() {
  Font* f = Font::fontName(Font::kDefaultName);
  const int h = f ? f->height() : 16;
  const char* line1 = "Unable to load bitmap file: ";
  const char* line2 = BMPFile_ ? BMPFile_->str() : "";
  const int w1 = f ? f->widthOf(line1) : 0, w2 = f ? f->widthOf(line2) : 0;
  // Wide enough for the longer line plus 5 on each side. With a font height of 16 the picture is
  // 47 high: the lines start at 5 and 26, which leaves 5 above, between and below them.
  BitMap* b = BitMap::withImage(pt_make(std::max(w1, w2) + 10, 2 * h + 15), nullptr, 8);
  // The background goes in first, as it would wipe out the text.
  b->fillColorIndexAtSizeRuleClipBy(int16_t(default_background_index()), 0, b->extent(), 3, b);
  b->textWriteLengthAtFontForegroundBackgroundRuleClipBy(line1, int16_t(std::strlen(line1)), pt_make(5, 5), f,
                                                         default_text_index(), default_background_index(), 3, b);
  b->textWriteLengthAtFontForegroundBackgroundRuleClipBy(line2, int16_t(std::strlen(line2)), pt_make(5, h + 10), f,
                                                         default_text_index(), default_background_index(), 3, b);
  if (f) f->free();
  return b;
}

BitMapLayer* BitMapLayer::openAt(PT p) {
  layer_pop_up_at(this, p);
  return this;
}

BitMapLayer* BitMapLayer::closeUp() {
  layer_close_up(this);
  return this;
}

void BitMapLayer::terminate() {
  if (bitmap_) bitmap_->free();
  // With the pointer cleared, format and displayLayer do nothing if they are called later.
  bitmap_ = nullptr;
  if (BMPFile_) BMPFile_->free();
  BMPFile_ = nullptr;
  BorderLayer::terminate();
}
