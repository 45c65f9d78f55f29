// A level between 0 and 1 shown as a filled bar (from the bottom when vertical, from the left
// when horizontal) that the user drags with the left button. It knows no units: it announces each
// pixel step of a drag as `changed`, an optional looping aspect while the button is held still,
// and an optional update aspect at the release. The slider panel turns these into user values.
#pragma once
#include <cstdint>

#include "toolkit/layers/border_layer.h"

class SolidColor;

class Slider : public BorderLayer {
  TS_OBJECT(Slider)
 public:
  Slider() = default;
  explicit Slider(rt::ArchiveInit a) : BorderLayer(a) {}
  static Slider* create(const rt::Class* cls);

  Slider* initialize() override;
  float currentValue() const { return value_; }
  // Clamps to 0..1; inside the range a change not larger than smallestChange is ignored.
  Slider* setValue(float x);
  // setValue:, then `changed` whether or not the level moved.
  Slider* updateValue(float x);
  float smallestChange() const { return smallestChange_; }
  Slider* smallestChange(float x);
  Slider* enable();
  Slider* disable();
  int32_t enabled() const { return enabled_; }
  int32_t verticalLayout() const { return verticalLayout_; }
  Slider* verticalLayout(int32_t flag);
  float weight() const { return weight_; }
  Slider* weight(float w);
  int32_t increasing() const { return increasing_; }
  Slider* increasing(int32_t flag);
  Slider* font(rt::Object*) { return this; }
  Slider* onColor(SolidColor* c);
  Slider* offColor(SolidColor* c);
  SolidColor* onColor() const { return onColor_; }
  SolidColor* offColor() const { return offColor_; }
  Slider* updateSelector(rt::Sel s);
  Slider* loopingSelector(rt::Sel s);
  rt::Sel updateSelector() const { return updateSelector_; }
  rt::Sel loopingSelector() const { return loopingSelector_; }
  // The level as whole degrees ("%3d") or with three decimals ("%4.3f"); n is the buffer size.
  char* asIntSTRMaxSize(char* buffer, int32_t n) const;
  char* asFltSTRMaxSize(char* buffer, int32_t n) const;
  Layer* displayLayer() override;
  int leftButtonDown() override;
  void terminate() override;

 private:
  // Fills a strip in the layer's own coordinates, directly (drags paint without a repaint).
  void paintStrip(SolidColor* c, PT at, PT size);

  float value_ = 0;
  float smallestChange_ = 0.001f;
  SolidColor* onColor_ = nullptr;
  SolidColor* offColor_ = nullptr;
  int32_t verticalLayout_ = 1;
  float weight_ = 0;
  rt::Sel updateSelector_;
  rt::Sel loopingSelector_;
  int32_t enabled_ = 1;
  int32_t increasing_ = 0;
};
