#include "toolkit/controls/label_value.h"

#include <algorithm>

#include "model/runtime/class_def.h"
#include "toolkit/controls/string_edit.h"
#include "toolkit/disp_text.h"
#include "toolkit/event_q.h"

TS_CLASS(LabelValue, StringLayer, TS_BORDER_LAYER_DESC "@c@@@@@i", rt::Archivable::no, TS_FIELDS(value_, vertical_),
         TS_OP("value", value), TS_OP("value:", value), TS_OP("labelSTR:", labelSTR), TS_OP("vertical", vertical),
         TS_OP("vertical:", vertical), TS_OP("isEnabled", isEnabled), TS_OP("maxValueSize:", maxValueSize),
         TS_OP("editAt:", editAt), TS_OP("edit", edit), TS_OP("activate", activate),
         TS_OP("enableEditing", enableEditing), TS_OP("disableEditing", disableEditing),
         TS_OP("valueAsInt", valueAsInt), TS_OP("valueAsLong", valueAsInt), TS_OP("valueAsDouble", valueAsDouble),
         TS_OP("valueAsFloat", valueAsFloat), TS_OP("valueAsStr", valueAsStr));

LabelValue* LabelValue::str(const char* caption) {
  return createInterfaceForLabelSTR(nullptr, caption);
}

LabelValue* LabelValue::createInterfaceForLabelSTR(Layer* v, const char* caption) {
  auto* l = static_cast<LabelValue*>(StringLayer::str(staticClass(), caption ? caption : defaultLabel()));
  l->value(v ? v : l->defaultValue());
  return l;
}

LabelValue* LabelValue::verticalInterfaceForLabelSTR(Layer* v, const char* caption) {
  auto* l = static_cast<LabelValue*>(StringLayer::create(staticClass()));
  l->vertical_ = 1;
  l->assignSTR(caption ? caption : defaultLabel());
  l->value(v ? v : l->defaultValue());
  return l;
}

LabelValue* LabelValue::initialize() {
  StringLayer::initialize();
  borderWidth(2);
  return this;
}

Layer* LabelValue::defaultValue() { return StringEdit::strMaxValueSize(nullptr, "", 10); }

PT LabelValue::defaultExtent() const {
  const PT c = textOrNil() ? textOrNil()->defaultExtent() : PT(0);
  const PT v = value_ ? value_->defaultExtent() : PT(0);
  const int cw = pt_x(c), ch = pt_y(c), vw = pt_x(v), vh = pt_y(v);
  if (vertical_) return pt_make(int16_t(std::max(cw, vw) + 4), int16_t(ch + vh + 6));
  return pt_make(int16_t(cw + vw + 6), int16_t(std::max(ch, vh) + 4));
}

LabelValue* LabelValue::value(Layer* layer) {
  if (layer == value_) return this;
  if (value_) {
    value_->removeFromBackLayer();
    value_->removeDependent(this);
    value_->free();
  }
  value_ = layer;
  if (layer) {
    layer->attachTo(this);
    layer->addDependent(this);
  }
  extent(defaultExtent());
  format();
  return this;
}

LabelValue* LabelValue::labelSTR(const char* text) {
  assignSTR(text);
  return this;
}

LabelValue* LabelValue::vertical(int32_t on) {
  if (on == vertical_) return this;
  vertical_ = on;
  format();
  changed(rt::sel<"vertical:">);
  return this;
}

int32_t LabelValue::isEnabled() const {
  if (value_ && value_->respondsTo(rt::sel<"isEnabled">)) return int32_t(value_->perform(rt::sel<"isEnabled">).integer());
  return 1;
}

LabelValue* LabelValue::maxValueSize(int32_t n) {
  if (value_) value_->perform(rt::sel<"maxValueSize:">, int32_t(int16_t(n)));
  extent(defaultExtent());
  return this;
}

StringLayer* LabelValue::format() {
  DispText* t = textOrNil();
  if (!t || !value_) return StringLayer::format();
  const int cw = pt_x(t->extent()), ch = pt_y(t->extent()), vw = value_->width();
  if (!vertical_) {
    t->origin(pt_make(2, int16_t(height() / 2 - ch / 2)));
    value_->offset(pt_make(int16_t(cw + 4), 0));
    value_->centerY(int16_t(centerY()));
  } else if (cw >= vw) {
    t->origin(pt_make(2, 2));
    value_->offset(pt_make(int16_t(2 + (cw - vw) / 2), int16_t(ch + 4)));
  } else {
    t->origin(pt_make(int16_t(2 + (vw - cw) / 2), 2));
    value_->offset(pt_make(2, int16_t(ch + 4)));
  }
  return this;
}

LabelValue* LabelValue::activate() {
  if (value_) value_->perform(rt::sel<"activate">);
  return this;
}

LabelValue* LabelValue::enableEditing() {
  if (value_) value_->perform(rt::sel<"enableEditing">);
  return this;
}

LabelValue* LabelValue::disableEditing() {
  if (value_) value_->perform(rt::sel<"disableEditing">);
  return this;
}

LabelValue* LabelValue::editAt(PT p) {
  edit_popped_up(this, p);
  return this;
}

LabelValue* LabelValue::edit() {
  const int32_t was = isEnabled();
  if (!was) enableEditing();
  edit_in_place(this, [](Layer* l) { static_cast<LabelValue*>(l)->activate(); });
  if (!was) disableEditing();
  return this;
}

int LabelValue::leftButtonDown() {
  if (!isEnabled() || !value_) return 0;
  bool inside = false;
  do {
    inside = containsPt(EventQ::origin());
    value_->perform(inside ? rt::Sel(rt::sel<"highlight">) : rt::Sel(rt::sel<"unHighlight">));
    value_->display();
  } while (EventQ::leftButtonDown());
  inside = containsPt(EventQ::origin());
  if (!inside) {
    value_->perform(rt::sel<"unHighlight">);
    value_->display();
    return 0;
  }
  value_->perform(rt::sel<"unHighlight">);
  value_->display();
  value_->perform(rt::sel<"activate">);
  return 1;
}

StringLayer* LabelValue::highlight() {
  StringLayer::highlight();
  if (value_) value_->perform(rt::sel<"highlight">);
  return this;
}

StringLayer* LabelValue::unHighlight() {
  StringLayer::unHighlight();
  if (value_) value_->perform(rt::sel<"unHighlight">);
  return this;
}

int32_t LabelValue::valueAsInt() const {
  return value_ ? int32_t(value_->perform(rt::sel<"asInt">).integer()) : 0;
}

double LabelValue::valueAsDouble() const {
  return value_ ? value_->perform(rt::sel<"asDouble">).dbl() : 0;
}

const char* LabelValue::valueAsStr() const {
  const char* s = value_ ? value_->perform(rt::sel<"asStr">).str() : nullptr;
  return s ? s : "";
}

void LabelValue::updateBecause(rt::Object* sender, rt::Sel aspect) {
  StringLayer::updateBecause(sender, aspect);
  if (!sender || sender != value_) return;
  if (aspect == rt::sel<"free">) value_ = nullptr;
  else changed(rt::sel<"value:">);
}

void LabelValue::terminate() {
  if (value_ && frontLayers()) {
    value_->removeDependent(this);
    value_->removeFromBackLayer();
    value_->free();
  }
  value_ = nullptr;
  StringLayer::terminate();
}
