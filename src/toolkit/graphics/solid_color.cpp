/*
 * Stores two colour map indices and fills an area of a medium with one of them. Component reads
 * and writes go straight to the current colour map, so the object keeps no colour values, and a
 * change made through one SolidColor also shows in another with the same index.
 */
#include "toolkit/graphics/solid_color.h"

#include "runtime/class_def.h"
#include "toolkit/graphics/disp_medium.h"
#include "toolkit/graphics/color_map.h"

TS_CLASS(SolidColor, DispObject, "#SSiiiSS", rt::Archivable::yes, TS_FIELDS(colorIndex_, inverseColorIndex_),
         TS_FACTORY("colorIndex:", withColorIndex), TS_OP("colorIndex", colorIndex), TS_OP("colorIndex:", colorIndex),
         TS_OP("inverseColorIndex", inverseColorIndex), TS_OP("inverseColorIndex:", inverseColorIndex),
         TS_OP("redValue", redValue), TS_OP("greenValue", greenValue), TS_OP("blueValue", blueValue),
         TS_OP("redValue:", redValue), TS_OP("greenValue:", greenValue), TS_OP("blueValue:", blueValue),
         TS_OP("color:::", color), TS_OP("sameColor:", sameColor));

SolidColor* SolidColor::withColorIndex(uint16_t index) {
  SolidColor* c = rt::make<SolidColor>();
  c->initialize();
  // Set after initialize, so nothing done there can overwrite the requested index.
  c->colorIndex_ = index;
  return c;
}

SolidColor* SolidColor::colorIndex(uint16_t index) {
  colorIndex_ = index;
  return this;
}

SolidColor* SolidColor::inverseColorIndex(uint16_t index) {
  inverseColorIndex_ = index;
  return this;
}

float SolidColor::redValue() const {
  ColorMap* m = ColorMap::current();
  // Without a colour map each component reads as 0, which cannot be told from a real zero in the
  // map.
  return m ? m->redValueAt(colorIndex_) : 0.0f;
}

float SolidColor::greenValue() const {
  ColorMap* m = ColorMap::current();
  return m ? m->greenValueAt(colorIndex_) : 0.0f;
}

float SolidColor::blueValue() const {
  ColorMap* m = ColorMap::current();
  return m ? m->blueValueAt(colorIndex_) : 0.0f;
}

SolidColor* SolidColor::redValue(float v) {
  // Changes the map's entry, not the index held here. Without a current map the value is dropped.
  if (ColorMap* m = ColorMap::current()) m->setRedValueAtTo(colorIndex_, v);
  return this;
}

SolidColor* SolidColor::greenValue(float v) {
  if (ColorMap* m = ColorMap::current()) m->setGreenValueAtTo(colorIndex_, v);
  return this;
}

SolidColor* SolidColor::blueValue(float v) {
  if (ColorMap* m = ColorMap::current()) m->setBlueValueAtTo(colorIndex_, v);
  return this;
}

SolidColor* SolidColor::color(float r, float g, float b) {
  // Hands over all three components in one call to the map, where the single setters each change
  // one.
  if (ColorMap* m = ColorMap::current()) m->setColorAtTo(colorIndex_, r, g, b);
  return this;
}

// The platform display is always a colour display, so highlighting shows as the inverse index.
DispObject* SolidColor::displayAtSizeRuleClipByOn(PT at, PT size, int32_t rule, Quad* clip, DispMedium* on) {
  // With index 5 and inverse index 2, a highlighted colour fills with 2, otherwise with 5. Without
  // a medium nothing is drawn and the receiver is still answered.
  if (on)
    on->fillColorIndexAtSizeRuleClipBy(int16_t(isHighlighted() ? inverseColorIndex_ : colorIndex_), at, size, rule,
                                       clip);
  return this;
}

int32_t SolidColor::sameColor(rt::Object* other) const {
  // The classes must be identical, which also makes the cast below valid; an instance of a
  // subclass counts as different.
  if (!other || other->isA() != isA()) return 0;
  auto* o = static_cast<SolidColor*>(other);
  // Compares indices, not what the map holds for them: 5 with inverse 0 differs from 5 with
  // inverse 2, and two indices mapped to the same red, green and blue differ as well.
  return o->colorIndex_ == colorIndex_ && o->inverseColorIndex_ == inverseColorIndex_ ? 1 : 0;
}

int32_t stdIndexOr(SolidColor* color, int32_t fallback) { return color ? color->colorIndex() : fallback; }
