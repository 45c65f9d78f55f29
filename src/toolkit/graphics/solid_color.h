// A fill of one colour index. It has no natural size, so a medium's fillWith: hands it the whole
// area at once; highlighted it fills with its inverse index. Its colour is whatever the colour
// map holds for the index when it draws.
#pragma once
#include <cstdint>

#include "toolkit/graphics/disp_object.h"

class SolidColor : public DispObject {
  TS_OBJECT(SolidColor)
 public:
  SolidColor() = default;
  // "colorIndex:" of the class: the inverse index stays 0 until set.
  static SolidColor* withColorIndex(uint16_t index);

  using DispObject::extent;
  PT extent() const override { return kPtUnset; }

  uint16_t colorIndex() const { return colorIndex_; }
  SolidColor* colorIndex(uint16_t index);
  uint16_t inverseColorIndex() const { return inverseColorIndex_; }
  SolidColor* inverseColorIndex(uint16_t index);

  // The components the colour map holds for colorIndex, and setting them there.
  float redValue() const;
  float greenValue() const;
  float blueValue() const;
  SolidColor* redValue(float v);
  SolidColor* greenValue(float v);
  SolidColor* blueValue(float v);
  SolidColor* color(float r, float g, float b);

  DispObject* displayAtSizeRuleClipByOn(PT at, PT size, int32_t rule, Quad* clip, DispMedium* on) override;
  int32_t sameColor(rt::Object* other) const;

 private:
  uint16_t colorIndex_ = 0;
  uint16_t inverseColorIndex_ = 0;
};

// The colour index of a shared colour, or the fallback before a colour map exists.
int32_t stdIndexOr(SolidColor* color, int32_t fallback);

// A copy of a colour for an object to own (null for none).
inline SolidColor* copy_of_color(SolidColor* c) { return c ? static_cast<SolidColor*>(c->copy()) : nullptr; }
