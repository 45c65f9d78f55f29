// A slider made into a labelled control for a number in a user range: a title above, the value
// with its unit below, the limits beside the slider's ends (or under them when horizontal). It maps
// the slider's 0..1 level to the range, rounds to a resolution, keeps slider and texts in step,
// and passes the slider's notifications on to up to three clients as operations by name.
#pragma once
#include <cstdint>

#include "toolkit/layers/border_layer.h"

namespace rt {
class CharString;
}
class Font;
class Slider;
class StringLayer;

class SliderPanel : public BorderLayer {
  TS_OBJECT(SliderPanel)
 public:
  // A limit holding this value is not set.
  static constexpr float kNotSet = 3.4028234663852886e+38f;

  SliderPanel() = default;
  explicit SliderPanel(rt::ArchiveInit a) : BorderLayer(a) {}
  static SliderPanel* create(const rt::Class* cls);
  SliderPanel* initialize() override;

  Slider* slider() const { return slider_; }
  StringLayer* titleLayer() const { return titleLayer_; }
  StringLayer* valueLayer() const { return valueLayer_; }
  StringLayer* minLayer() const { return minLayer_; }
  StringLayer* maxLayer() const { return maxLayer_; }
  SliderPanel* setTitleSTR(const char* text);
  const char* getTitleSTR() const;
  SliderPanel* setValueFormatSTR(const char* text);
  const char* getValueFormatSTR() const;
  SliderPanel* setUnitSTR(const char* text);
  const char* getUnitSTR() const;
  float minValue() const { return minValue_; }
  float maxValue() const { return maxValue_; }
  SliderPanel* minValue(float x);
  SliderPanel* maxValue(float x);
  float resolution() const { return resolution_; }
  SliderPanel* resolution(float x);
  float getValue() const { return value_; }
  SliderPanel* setValue(float x);
  SliderPanel* updateSelectorFor(rt::Sel s, rt::Object* client);
  SliderPanel* changeSelectorFor(rt::Sel s, rt::Object* client);
  SliderPanel* changeLoopSelectorFor(rt::Sel s, rt::Object* client);
  int32_t verticalLayout() const;
  SliderPanel* verticalLayout(int32_t flag);
  int32_t increasing() const;
  SliderPanel* increasing(int32_t flag);
  int16_t sliderOutsideBottom() const;
  SliderPanel* sliderOutsideBottom(int16_t y);
  int leftButtonDown() override;
  SliderPanel* enable();
  SliderPanel* disable();
  int32_t enabled() const { return enabled_; }
  SliderPanel* update();
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  SliderPanel* format();
  float valueToSlider(float x) const;
  float sliderToValue(float s) const;
  SliderPanel* updateTitleLayer(const char* text);
  SliderPanel* updateValueLayer(float v);
  SliderPanel* updateMinLayer();
  SliderPanel* updateMaxLayer();
  // The standard font with the smallest "(-N" size in its name, nil when none has one.
  static Font* smallestFont();
  void terminate() override;

 private:
  bool limitsSet() const { return minValue_ != kNotSet && maxValue_ != kNotSet; }
  void limitsChanged();
  void updateLimitLayer(StringLayer*& layer, float limit, bool isMax);
  // The value text of v: the format (checked to take one number) with the unit appended.
  void valueText(char* buffer, int n, float v) const;

  Slider* slider_ = nullptr;
  StringLayer* titleLayer_ = nullptr;
  StringLayer* valueLayer_ = nullptr;
  StringLayer* minLayer_ = nullptr;
  StringLayer* maxLayer_ = nullptr;
  float minValue_ = kNotSet;
  float maxValue_ = kNotSet;
  float value_ = 0;
  float resolution_ = 1;
  rt::CharString* unitString_ = nullptr;
  rt::CharString* valueFormat_ = nullptr;
  int32_t enabled_ = 1;
  rt::Object* updateReceiver_ = nullptr;
  rt::Sel updateSelector_;
  rt::Object* changeReceiver_ = nullptr;
  rt::Sel changeSelector_;
  rt::Object* changeLoopReceiver_ = nullptr;
  rt::Sel changeLoopSelector_;
};
