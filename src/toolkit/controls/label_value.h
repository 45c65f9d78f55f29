// A caption beside a value layer: the system's one-line prompt. The item's own text is the
// caption; the value layer (by default an empty 10-character text field) sits right of it or
// below it as a front layer, and the item hears its changes and passes them on as "value:".
// Owners place the item, run edit, and read the value back with valueAsStr, valueAsDouble ...
#pragma once
#include "toolkit/controls/string_layer.h"

class LabelValue : public StringLayer {
  TS_OBJECT(LabelValue)
 public:
  LabelValue() = default;
  static const char* defaultLabel() { return "Enter: "; }
  static LabelValue* str(const char* caption);
  static LabelValue* createInterfaceForLabelSTR(Layer* value, const char* caption);
  static LabelValue* verticalInterfaceForLabelSTR(Layer* value, const char* caption);
  using StringLayer::str;

  LabelValue* initialize() override;
  Layer* defaultValue();
  PT defaultExtent() const override;
  Layer* value() const { return value_; }
  LabelValue* value(Layer* layer);
  LabelValue* labelSTR(const char* text);
  int32_t vertical() const { return vertical_; }
  LabelValue* vertical(int32_t on);
  int32_t isEnabled() const;
  LabelValue* maxValueSize(int32_t n);
  StringLayer* format() override;
  LabelValue* editAt(PT p);
  LabelValue* edit();
  LabelValue* activate();
  LabelValue* enableEditing();
  LabelValue* disableEditing();
  int leftButtonDown() override;
  StringLayer* highlight() override;
  StringLayer* unHighlight() override;
  int32_t valueAsInt() const;
  double valueAsDouble() const;
  float valueAsFloat() const { return float(valueAsDouble()); }
  const char* valueAsStr() const;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

 private:
  Layer* value_ = nullptr;
  int32_t vertical_ = 0;
};
