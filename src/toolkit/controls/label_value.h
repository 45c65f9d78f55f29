// A caption beside a value layer: the system's one-line prompt. The item's own text is the
// caption; the value layer (by default an empty 10-character text field) sits right of it or
// below it as a front layer, and the item hears its changes and passes them on as "value:".
// Owners place the item, run edit, and read the value back with valueAsStr, valueAsDouble ...
#pragma once
#include "runtime/owners.h"
#include "toolkit/controls/string_layer.h"

class LabelValue : public StringLayer {
  TS_OBJECT(LabelValue)
 public:
  LabelValue() = default;
  explicit LabelValue(rt::ArchiveInit a) : StringLayer(a) {}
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
  // A copy into another medium: the caption at p + (2, 2), the value beside or below it.
  StringLayer* displayAtSizeRuleClipByOnOffsetBy(PT at, PT size, int32_t rule, Quad* clip, DispMedium* on,
                                                 PT offset) override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  rt::Object* awakeFrom(rt::AsciiFiler* filer) override;
  void terminate() override;

 private:
  rt::Watch<Layer> value_;  // a front layer, which may be freed with them before this one ends
  int32_t vertical_ = 0;
};

// A row of an optional left label, a value layer and an optional right label (a unit), centred on
// one line: the read-outs and entry fields of the control panels.
class LabelValueLabel : public BorderLayer {
  TS_OBJECT(LabelValueLabel)
 public:
  LabelValueLabel() = default;
  explicit LabelValueLabel(rt::ArchiveInit a) : BorderLayer(a) {}
  static LabelValueLabel* create();
  static LabelValueLabel* createInterfaceForLabel1Label2(Layer* value, const char* text1, const char* text2);
  LabelValueLabel* initialize() override;
  Layer* value() const { return value_; }
  LabelValueLabel* value(Layer* layer);
  StringLayer* label1() const { return label1_; }
  StringLayer* label2() const { return label2_; }
  const char* getLabel1STR() const;
  const char* getLabel2STR() const;
  LabelValueLabel* setLabel1STR(const char* text);
  LabelValueLabel* setLabel2STR(const char* text);
  LabelValueLabel* maxValueSize(int32_t n);
  int32_t isEnabled();
  LabelValueLabel* enableEditing();
  LabelValueLabel* disableEditing();
  LabelValueLabel* activate();
  LabelValueLabel* edit();
  PT defaultExtent() const override;
  LabelValueLabel* format();
  int32_t valueAsInt() const;
  double valueAsDouble() const;
  float valueAsFloat() const { return float(valueAsDouble()); }
  const char* valueAsStr() const;
  int leftButtonDown() override;
  int rightButtonDown() override;
  int middleButtonDown() override { return 1; }
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  rt::Object* awakeFrom(rt::AsciiFiler* filer) override;
  void terminate() override;

 private:
  StringLayer* makeLabel(const char* text);

  rt::Watch<Layer> value_;  // a front layer, which may be freed with them before this one ends
  StringLayer* label1_ = nullptr;
  StringLayer* label2_ = nullptr;
  int32_t enabled_ = 1;
};
