// Check boxes: a small sunken square showing a check mark while checked, flipped by a click that
// is released inside it; and a text label carrying one, which a click anywhere on the label flips
// too. Neither tells anybody: owners read isChecked when they need the state.
#pragma once
#include "runtime/owners.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/graphics/color_map.h"

class CheckBoxLayer : public BorderLayer {
  TS_OBJECT(CheckBoxLayer)
 public:
  // The mark, row by row ('X' a pixel of the mark), 12 x 12.
  static const char* const kCheckImage[12];

  CheckBoxLayer() = default;
  static CheckBoxLayer* create();
  CheckBoxLayer* initialize() override;
  PT defaultExtent() const override { return pt_make(12, 12); }
  static int16_t defaultBorderWidth() { return 2; }
  // The named colours of the inside, of a press and of a disabled box.
  static SolidColor* defaultInsideColor() { return stdWhite; }
  static SolidColor* defaultHighlightColor() { return stdLightGrey; }
  static SolidColor* defaultDisableColor() { return defaultHighlightColor(); }
  // On a label only the flag: shown or hidden with its label, the box draws nothing itself.
  Layer* setVisible(int flag) override;
  int32_t isChecked() const { return checked_; }
  CheckBoxLayer* checked(int32_t on);
  int32_t isEnabled() const { return enabled_; }
  int32_t isDisabled() const { return !enabled_; }
  CheckBoxLayer* enabled(int32_t on);
  CheckBoxLayer* drawCheck();
  Layer* displayLayer() override;
  int leftButtonDown() override;
  CheckBoxLayer* leftButtonDownInBounds();
  CheckBoxLayer* leftButtonDownOutOfBounds();
  CheckBoxLayer* myLeftButtonUp();
  // Follows a press until the release: flips the state when released inside `area`.
  int followPress(Layer* area);

 private:
  int32_t checked_ = 0;
  int32_t enabled_ = 1;
};

class LabelCheckBox : public StringLayer {
  TS_OBJECT(LabelCheckBox)
 public:
  LabelCheckBox() = default;
  static LabelCheckBox* str(const char* text);
  using StringLayer::str;
  // str: of the text formatted as printf formats it (at most 511 characters).
  static LabelCheckBox* sprintfNew(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
  using StringLayer::sprintfNew;
  static CheckBoxLayer* defaultCheckBox() { return CheckBoxLayer::create(); }
  CheckBoxLayer* checkBox() const { return checkBox_; }
  LabelCheckBox* checkBox(CheckBoxLayer* box);
  PT defaultExtent() const override;
  StringLayer* format() override;
  LabelCheckBox* labelLeft();
  LabelCheckBox* labelRight();
  int32_t isChecked() const { return checkBox_ ? checkBox_->isChecked() : 0; }
  LabelCheckBox* checked(int32_t on);
  LabelCheckBox* enabled(int32_t on);
  int32_t isEnabled() const { return checkBox_ ? checkBox_->isEnabled() : 0; }
  int leftButtonDown() override;
  void terminate() override;

 private:
  // A front layer, which may be freed with the front layers before this one ends.
  rt::Watch<CheckBoxLayer> checkBox_;
  int8_t labelOnRight_ = 1;
};
