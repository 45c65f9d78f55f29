#include "toolkit/display/disp_text.h"

#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/text/read_decimal.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "toolkit/graphics/disp_medium.h"
#include "toolkit/graphics/font.h"
#include "toolkit/geometry/pt_arith.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/resources/pattern.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/platform/gp_rows.h"
#include "toolkit/geometry/rect_list.h"
#include "toolkit/resources/bit_map.h"

using rt::sel;

TS_CLASS(DispText, DispObject, "#SSiii@@@@i", rt::Archivable::yes,
         TS_FIELDS(myString_, myFont_, color_, backgroundColor_, mask_), TS_FACTORY("str:", str),
         TS_FACTORY("str:font:", strFont), TS_FACTORY("defaultFont", defaultFont), TS_OP("str", str),
         TS_OP("length", length), TS_OP("assignSTR:", assignSTR), TS_OP("assign:", assign), TS_OP("font", font),
         TS_OP("font:", font), TS_OP("color", color), TS_OP("color:", color), TS_OP("backgroundColor", backgroundColor),
         TS_OP("backgroundColor:", backgroundColor), TS_OP("colorIndex", colorIndex),
         TS_OP("backgroundColorIndex", backgroundColorIndex), TS_OP("useMask:", useMask), TS_OP("mask:", mask),
         TS_OP("compareSTR:", compareSTR), TS_OP("compare:", compare), TS_OP("dictCompare:", dictCompare),
         TS_OP("dictCompareSTR:", dictCompareSTR), TS_OP("isEqualSTR:", isEqualSTR), TS_OP("concatSTR:", concatSTR),
         TS_OP("concat:", concat), TS_OP("strcat:", strcat), TS_OP("printOn:", printOn), TS_OP("charAt:", charAt),
         TS_OP("charAt:put:", charAtPut), TS_OP("asInt", asInt), TS_OP("asLong", asLong), TS_OP("asFloat", asFloat),
         TS_OP("asDouble", asDouble));

namespace {
SolidColor* copy_of(SolidColor* c) { return c ? static_cast<SolidColor*>(c->copy()) : nullptr; }
SolidColor* fallback(SolidColor* shared, uint16_t index) {
  return shared ? copy_of(shared) : SolidColor::withColorIndex(index);
}
}  // namespace

DispText* DispText::create() {
  DispText* t = rt::make<DispText>();
  t->initialize();
  return t;
}

DispText* DispText::initialize() {
  DispObject::initialize();
  myString_ = rt::make<rt::CharString>();
  myString_->addDependent(this);
  myFont_ = defaultFont();
  if (myFont_) myFont_->shared();
  color_ = fallback(stdText, 0);
  backgroundColor_ = fallback(stdBackground, 1);
  mask_ = 0;
  return this;
}

DispText* DispText::str(const char* text) { return create()->assignSTR(text); }
// The font first: the text is measured once, in its own font, not in the default one before (a
// nil font keeps the default font's measure, as before).
DispText* DispText::strFont(const char* text, Font* f) {
  return f ? create()->font(f)->assignSTR(text) : str(text)->font(f);
}
DispText* DispText::strFontColor(const char* text, Font* f, SolidColor* c) { return strFont(text, f)->color(c); }
DispText* DispText::charString(rt::CharString* s) { return create()->assign(s); }

DispText* DispText::sprintf(const char* fmt, ...) {
  char text[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  return str(text);
}

Font* DispText::defaultFont() { return Font::defaultFont(); }

const char* DispText::str() const { return myString_ ? myString_->str() : ""; }
uint32_t DispText::length() const { return myString_ ? myString_->length() : 0; }

void DispText::resized(rt::Sel aspect) {
  if (myFont_ && myString_) extent(defaultExtent());
  changed(aspect);
}

DispText* DispText::assignSTR(const char* text) {
  if (!myString_) return assign(rt::CharString::str(rt::CharString::staticClass(), text));
  if (myString_->compareSTR(text ? text : "") == 0) return this;
  myString_->assignSTR(text ? text : "");
  resized(sel<"assignSTR:">);
  return this;
}

DispText* DispText::assign(rt::CharString* s) {
  if (s != myString_) {
    if (myString_) {
      myString_->removeDependent(this);
      myString_->free();
    }
    myString_ = s;
    if (s) s->addDependent(this);
  }
  resized(sel<"assign:">);
  return this;
}

GpFontRecord* DispText::hardwareFont() const { return myFont_ ? myFont_->hardwareFont() : nullptr; }

DispText* DispText::font(Font* f) {
  if (f) f->shared();
  if (myFont_) myFont_->free();
  myFont_ = f;
  resized(sel<"font:">);
  return this;
}

int32_t DispText::colorIndex() const { return color_ ? color_->colorIndex() : 0; }
int32_t DispText::backgroundColorIndex() const { return backgroundColor_ ? backgroundColor_->colorIndex() : 0; }

DispText* DispText::color(SolidColor* c) {
  if (!c || (color_ && color_->sameColor(c))) return this;
  if (color_) color_->free();
  color_ = copy_of(c);
  changed(sel<"color:">);
  return this;
}

DispText* DispText::backgroundColor(SolidColor* c) {
  if (!c || (backgroundColor_ && backgroundColor_->sameColor(c))) return this;
  if (backgroundColor_) backgroundColor_->free();
  backgroundColor_ = copy_of(c);
  changed(sel<"backgroundColor:">);
  return this;
}

DispText* DispText::useMask(int32_t on) {
  mask_ = on;
  return this;
}

PT DispText::defaultExtent() const {
  if (!myFont_ || !myString_) return 0;
  return pt_make(myFont_->widthOf(myString_->str()), myFont_->height());
}

// The text clipped to its own rectangle and the clip list.
DispObject* DispText::displayAtSizeRuleClipByOn(PT at, PT size, int32_t rule, Quad* clip, DispMedium* on) {
  if (!myString_ || !on) return this;
  if (!myFont_) font(defaultFont());
  const bool hi = isHighlighted();
  const int32_t fg = color_ ? (hi ? color_->inverseColorIndex() : color_->colorIndex()) : 0;
  const int32_t bg = backgroundColor_ ? (hi ? backgroundColor_->inverseColorIndex() : backgroundColor_->colorIndex()) : 0;
  if (mask_) {
    displayGreyed(at, size, rule, clip, on, fg, bg);
    return this;
  }
  RectList* own = RectList::node(pt_add(on->origin(), at), size);
  RectList* limited = own->intersectList(clip);
  if (limited) {
    on->textWriteLengthAtFontForegroundBackgroundRuleClipBy(myString_->str(), int16_t(myString_->length()), at,
                                                            myFont_, fg, bg, rule, limited);
    limited->freeAll();
  }
  own->freeAll();
  return this;
}

// The text is written into an image of its own extent that carries the grey
// pattern's checkerboard as its mask, so only every other pixel of it reaches
// the medium and the rest keep what was there: the greyed look of an
// unavailable entry.
void DispText::displayGreyed(PT at, PT size, int32_t rule, Quad* clip, DispMedium* on, int32_t fg, int32_t bg) {
  const PT e = extent();
  const int w = pt_x(e), h = pt_y(e);
  if (w <= 0 || h <= 0) return;
  const int stride = gp_imageRowBytes(w, 1);
  std::vector<uint8_t> rows(size_t(stride) * size_t(h), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (Pattern::standardInk(Pattern::kGrey, x, y))
        rows[size_t(y) * size_t(stride) + size_t(x / 8)] |= uint8_t(1u << (x % 8));
  BitMap* image = BitMap::withImage(e, nullptr, 8);
  image->maskDataDepth(rows.data(), 1);
  // The glyphs may paint less than the measured width: the rest of the box is
  // background.
  image->fillColorIndexAtSizeRuleClipBy(int16_t(bg), 0, e, 3, image);
  image->textWriteLengthAtFontForegroundBackgroundRuleClipBy(myString_->str(), int16_t(myString_->length()), 0, myFont_,
                                                             fg, bg, rule, image);
  image->displayAtSizeRuleClipByOn(at, size, rule, clip, on);
  image->free();
}

void DispText::updateBecause(rt::Object* sender, rt::Sel aspect) {
  DispObject::updateBecause(sender, aspect);
  if (sender && sender == myString_ &&
      (aspect == sel<"assignSTR:"> || aspect == sel<"assign:"> || aspect == sel<"concatSTR:"> ||
       aspect == sel<"charAt:put:">))
    resized(sel<"assignSTR:">);
  else if (sender && sender == myFont_ && aspect == sel<"fontName:">)
    resized(sel<"font:">);
}

int32_t DispText::compareSTR(const char* text) const { return myString_ ? myString_->compareSTR(text ? text : "") : -1; }

DispText* DispText::concatSTR(const char* text) {
  if (!myString_ || !text || !*text) return this;
  myString_->concatSTR(text);
  resized(sel<"assignSTR:">);
  return this;
}

int32_t DispText::charAt(uint32_t index) const { return myString_ ? myString_->charAt(index) : 0; }

DispText* DispText::charAtPut(uint32_t index, int32_t c) {
  if (!myString_) return this;
  myString_->charAtPut(index, c);
  resized(sel<"assignSTR:">);
  return this;
}

int32_t DispText::asInt() const { return u_text_as_int(str()); }
int32_t DispText::asLong() const { return u_text_as_long(str()); }
float DispText::asFloat() const { return float(asDouble()); }
double DispText::asDouble() const { return u_text_as_double(str()); }

DispText* DispText::asSTRMaxSize(char* buffer, int32_t size) {
  if (buffer && size > 0) std::snprintf(buffer, size_t(size), "%s", str());
  return this;
}

rt::CharString* DispText::strcat(const char* text) {
  concatSTR(text);
  return myString_;
}

DispText* DispText::concat(rt::CharString* s) { return s ? concatSTR(s->str()) : this; }

int32_t DispText::compare(rt::CharString* s) const { return compareSTR(s ? s->str() : ""); }

int32_t DispText::dictCompareSTR(const char* text) const {
  const int c = strcasecmp(str(), text ? text : "");
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int32_t DispText::dictCompare(rt::CharString* s) const { return dictCompareSTR(s ? s->str() : ""); }

int32_t DispText::isEqualSTR(const char* text) const { return text && myString_ && compareSTR(text) == 0 ? 1 : 0; }

DispText* DispText::printOn(void* file) {
  if (file && myString_) std::fputs(myString_->str(), static_cast<FILE*>(file));
  return this;
}

void DispText::terminate() {
  if (color_) color_->free();
  if (backgroundColor_) backgroundColor_->free();
  color_ = backgroundColor_ = nullptr;
  if (myString_) {
    myString_->removeDependent(this);
    myString_->free();
  }
  myString_ = nullptr;
  if (myFont_) myFont_->free();
  myFont_ = nullptr;
  DispObject::terminate();
}

rt::Object* DispText::awakeFrom(rt::AsciiFiler* filer) {
  DispObject::awakeFrom(filer);
  if (myString_) myString_->addDependent(this);
  return this;
}
