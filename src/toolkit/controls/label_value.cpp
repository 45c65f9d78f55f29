/*
 * Lays out a value layer with its captions and passes editing, highlighting and reading on to it
 * by selector, so a layer of another class can serve if it answers them. Both classes attach the
 * value as a front layer and register as its dependent; updateBecause then turns its changes into
 * "value:" for their own dependents. A value handed over is owned from then on: replacing it, or
 * ending the item, detaches and frees it. LabelValue lays itself out when it takes a value, while
 * LabelValueLabel waits for a call of format.
 */
#include "toolkit/controls/label_value.h"

#include <algorithm>

#include "runtime/class_def.h"
#include "toolkit/controls/string_edit.h"
#include "toolkit/display/disp_text.h"
#include "toolkit/events/event_queue.h"

TS_CLASS(LabelValue, StringLayer, TS_BORDER_LAYER_DESC "@c@@@@@i", rt::Archivable::yes, TS_FIELDS(value_, vertical_),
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
  // Taking the value also sizes and formats the item, so this comes after the caption is in place.
  l->value(v ? v : l->defaultValue());
  return l;
}

LabelValue* LabelValue::verticalInterfaceForLabelSTR(Layer* v, const char* caption) {
  auto* l = static_cast<LabelValue*>(StringLayer::create(staticClass()));
  // Set before any text or value arrives, so that the extent and layout made by value() below are
  // already the stacked ones.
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

// Leaves a margin around the parts and a gap between them. With a caption of 40 x 12 and a value
// of 80 x 16, side by side gives 126 x 20 and stacked gives 84 x 34. A missing part counts as 0 x
// 0.
PT LabelValue::defaultExtent() const {
  const PT c = textOrNil() ? textOrNil()->defaultExtent() : PT(0);
  const PT v = value_ ? value_->defaultExtent() : PT(0);
  const int cw = pt_x(c), ch = pt_y(c), vw = pt_x(v), vh = pt_y(v);
  if (vertical_) return pt_make(int16_t(std::max(cw, vw) + 4), int16_t(ch + vh + 6));
  return pt_make(int16_t(cw + vw + 6), int16_t(std::max(ch, vh) + 4));
}

LabelValue* LabelValue::value(Layer* layer) {
  // Without this test, setting the layer already held would free it and then attach the freed
  // layer.
  if (layer == value_) return this;
  if (value_) {
    // The old value is unlinked from both the layer tree and the dependents before it is freed, so
    // neither is left with a link to it.
    value_->removeFromBackLayer();
    value_->removeDependent(this);
    value_->free();
  }
  value_ = layer;
  if (layer) {
    layer->attachTo(this);
    layer->addDependent(this);
  }
  // The size comes first because format centres a side-by-side caption on height().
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
  // The value decides when it can answer; an item without a value, or with one that has no such
  // operation, counts as enabled.
  if (value_ && value_->respondsTo(rt::sel<"isEnabled">)) return int32_t(value_->perform(rt::sel<"isEnabled">).integer());
  return 1;
}

LabelValue* LabelValue::maxValueSize(int32_t n) {
  // The count is narrowed to 16 bits on the way, so 70000 would arrive as 4464. The extent is then
  // taken again, as the value may ask for a different width.
  if (value_) value_->perform(rt::sel<"maxValueSize:">, int32_t(int16_t(n)));
  extent(defaultExtent());
  return this;
}

StringLayer* LabelValue::format() {
  DispText* t = textOrNil();
  // Both parts are needed for the layout below; until then the text is formatted as in a plain
  // StringLayer.
  if (!t || !value_) return StringLayer::format();
  const int cw = pt_x(t->extent()), ch = pt_y(t->extent()), vw = value_->width();
  if (!vertical_) {
    // With a caption of 40 x 12 in an item 20 high, the caption goes to (2, 4) and the value to x
    // = 44. The 0 given as the value's y is provisional, since centerY sets the vertical place
    // next.
    t->origin(pt_make(2, int16_t(height() / 2 - ch / 2)));
    value_->offset(pt_make(int16_t(cw + 4), 0));
    value_->centerY(int16_t(centerY()));
  } else if (cw >= vw) {
    // Stacked, the wider part stands at x = 2 and the narrower is centred against it. A caption 80
    // wide over a value 40 wide puts the value at x = 22.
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
  // A disabled value is enabled just for this edit and disabled again afterwards, so later clicks
  // find it as it was. The cast in the callback relies on edit_in_place passing back the layer it
  // was given.
  const int32_t was = isEnabled();
  if (!was) enableEditing();
  edit_in_place(this, [](Layer* l) { static_cast<LabelValue*>(l)->activate(); });
  if (!was) disableEditing();
  return this;
}

// Follows the press, highlighting the value while the pointer is inside, and activates it on a
// release inside. Returns 1 only in that case; a disabled or missing value and a release outside
// give 0.
int LabelValue::leftButtonDown() {
  if (!isEnabled() || !value_) return 0;
  bool inside = false;
  // The body runs before the button is tested, so even a very short click shows the highlight
  // once.
  do {
    inside = containsPt(EventQ::origin());
    value_->perform(inside ? rt::Sel(rt::sel<"highlight">) : rt::Sel(rt::sel<"unHighlight">));
    value_->display();
  } while (EventQ::leftButtonDown());
  // The pointer may have moved between the last pass of the loop and the release, so the place is
  // read once more to decide.
  inside = containsPt(EventQ::origin());
  if (!inside) {
    value_->perform(rt::sel<"unHighlight">);
    value_->display();
    return 0;
  }
  // The highlight is taken off and drawn before activate, which may run for a while or change the
  // display itself.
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
  // The value does its own conversion; without a value the number is 0.
  return value_ ? int32_t(value_->perform(rt::sel<"asInt">).integer()) : 0;
}

double LabelValue::valueAsDouble() const {
  return value_ ? value_->perform(rt::sel<"asDouble">).dbl() : 0;
}

const char* LabelValue::valueAsStr() const {
  const char* s = value_ ? value_->perform(rt::sel<"asStr">).str() : nullptr;
  // A missing value and a null answer both become an empty string, so callers can use the result
  // without testing it.
  return s ? s : "";
}

// The parts are not centred here as format centres them.
StringLayer* LabelValue::displayAtSizeRuleClipByOnOffsetBy(PT at, PT size, int32_t rule, Quad* clip, DispMedium* on,
                                                           PT offset) {
  if (!on) return this;
  DispText* t = textOrNil();
  const PT c = t ? t->extent() : PT(0);
  const int x = pt_x(at), y = pt_y(at);
  if (t) t->displayAtSizeRuleClipByOn(pt_make(int16_t(x + 2), int16_t(y + 2)), size, rule, clip, on);
  if (value_) {
    // Drawn at (100, 50) with a caption of 40 x 12, the caption goes to (102, 52) and the value to
    // (144, 52), or to (102, 66) when stacked. The offset is passed on to the value alone.
    const PT v = vertical_ ? pt_make(int16_t(x + 2), int16_t(y + pt_y(c) + 4))
                           : pt_make(int16_t(x + pt_x(c) + 4), int16_t(y + 2));
    value_->displayAtSizeRuleClipByOnOffsetBy(v, size, rule, clip, on, offset);
  }
  return this;
}

rt::Object* LabelValue::awakeFrom(rt::AsciiFiler* filer) {
  StringLayer::awakeFrom(filer);
  // value_ comes back as an archived field without passing through value(), so the link that lets
  // updateBecause hear it is made here.
  if (value_) value_->addDependent(this);
  return this;
}

void LabelValue::updateBecause(rt::Object* sender, rt::Sel aspect) {
  StringLayer::updateBecause(sender, aspect);
  // The value's own "free" is not passed on: dependents would take it for a new value and might
  // read a layer that is ending.
  if (sender && sender == value_ && aspect != rt::sel<"free">) changed(rt::sel<"value:">);
}

void LabelValue::terminate() {
  // Once the front layers are gone the value may have been freed with them, so it is touched only
  // while they exist. The dependency is cut before the free, which keeps its notice from reaching
  // an item that is ending.
  if (value_ && frontLayers()) {
    value_->removeDependent(this);
    value_->removeFromBackLayer();
    value_->free();
  }
  value_ = nullptr;
  StringLayer::terminate();
}

// ---- LabelValueLabel

TS_CLASS(LabelValueLabel, BorderLayer, TS_BORDER_LAYER_DESC "@@@i", rt::Archivable::yes,
         TS_FIELDS(value_, label1_, label2_, enabled_), TS_OP("value", value), TS_OP("value:", value),
         TS_OP("getLabel1STR", getLabel1STR), TS_OP("getLabel2STR", getLabel2STR),
         TS_OP("setLabel1STR:", setLabel1STR), TS_OP("setLabel2STR:", setLabel2STR),
         TS_OP("maxValueSize:", maxValueSize), TS_OP("isEnabled", isEnabled), TS_OP("enableEditing", enableEditing),
         TS_OP("disableEditing", disableEditing), TS_OP("activate", activate), TS_OP("edit", edit),
         TS_OP("format", format), TS_OP("valueAsInt", valueAsInt), TS_OP("valueAsLong", valueAsInt),
         TS_OP("valueAsFloat", valueAsFloat), TS_OP("valueAsDouble", valueAsDouble), TS_OP("valueAsStr", valueAsStr));

LabelValueLabel* LabelValueLabel::create() {
  auto* l = rt::make<LabelValueLabel>();
  l->initialize();
  // This attaches the value but makes no layout; labels can be added next, and format then sizes
  // the row.
  l->value(StringEdit::createMaxValueSize(nullptr, 10));
  return l;
}

LabelValueLabel* LabelValueLabel::initialize() {
  BorderLayer::initialize();
  borderWidth(2);
  enabled_ = 1;
  return this;
}

LabelValueLabel* LabelValueLabel::createInterfaceForLabel1Label2(Layer* v, const char* text1, const char* text2) {
  auto* l = rt::make<LabelValueLabel>();
  l->initialize();
  // Null is an error and leaves the item without a value, whereas an empty string simply means no
  // label on that side.
  if (!text1 || !text2) {
    l->error("NULL string");
    return l;
  }
  // The value has to be in place before the labels, because makeLabel copies its border width.
  l->value(v ? v : StringEdit::createMaxValueSize(nullptr, 10));
  if (*text1) l->setLabel1STR(text1);
  if (*text2) l->setLabel2STR(text2);
  return l->format();
}

LabelValueLabel* LabelValueLabel::value(Layer* layer) {
  // Besides the layer already held, the item itself is refused, since it cannot be its own front
  // layer.
  if (layer == value_ || layer == this) return this;
  if (!layer) {
    error("bad value");
    return this;
  }
  if (value_) {
    value_->removeFromBackLayer();
    value_->removeDependent(this);
    value_->free();
  }
  value_ = layer;
  layer->attachTo(this);
  layer->addDependent(this);
  return this;
}

StringLayer* LabelValueLabel::makeLabel(const char* text) {
  StringLayer* s = StringLayer::str(StringLayer::staticClass(), text);
  // Giving the label the value's border width makes the borders match along the row. The class is
  // tested first because a value need not be a BorderLayer.
  if (value_ && value_->is<BorderLayer>()) s->borderWidth(static_cast<BorderLayer*>(value_)->borderWidth());
  s->attachTo(this);
  return s;
}

const char* LabelValueLabel::getLabel1STR() const { return label1_ ? label1_->str() : ""; }
const char* LabelValueLabel::getLabel2STR() const { return label2_ ? label2_->str() : ""; }

LabelValueLabel* LabelValueLabel::setLabel1STR(const char* text) {
  // An existing label keeps its layer and takes the new text; the row is not laid out again until
  // format runs.
  if (label1_) label1_->assignSTR(text);
  else label1_ = makeLabel(text);
  return this;
}

LabelValueLabel* LabelValueLabel::setLabel2STR(const char* text) {
  if (label2_) label2_->assignSTR(text);
  else label2_ = makeLabel(text);
  return this;
}

LabelValueLabel* LabelValueLabel::maxValueSize(int32_t n) {
  if (value_) value_->perform(rt::sel<"maxValueSize:">, int32_t(int16_t(n)));
  return format();
}

int32_t LabelValueLabel::isEnabled() {
  // enabled_ is refreshed from the value when it can answer. Otherwise the flag last set by
  // enableEditing or disableEditing stands, so such a value still has a state.
  if (value_ && value_->respondsTo(rt::sel<"isEnabled">))
    enabled_ = int32_t(value_->perform(rt::sel<"isEnabled">).integer());
  return enabled_;
}

LabelValueLabel* LabelValueLabel::enableEditing() {
  if (value_ && value_->respondsTo(rt::sel<"enableEditing">)) value_->perform(rt::sel<"enableEditing">);
  enabled_ = 1;
  return this;
}

LabelValueLabel* LabelValueLabel::disableEditing() {
  if (value_ && value_->respondsTo(rt::sel<"disableEditing">)) value_->perform(rt::sel<"disableEditing">);
  enabled_ = 0;
  return this;
}

LabelValueLabel* LabelValueLabel::activate() {
  if (value_) value_->perform(rt::sel<"activate">);
  return this;
}

LabelValueLabel* LabelValueLabel::edit() {
  const int32_t was = isEnabled();
  if (!was) enableEditing();
  edit_in_place(this, [](Layer* l) { static_cast<LabelValueLabel*>(l)->activate(); });
  if (!was) disableEditing();
  return this;
}

PT LabelValueLabel::defaultExtent() const {
  // Starts with the left margin and adds each part's width plus a gap of 2. Parts of 30, 80 and 20
  // give 138. A value of 80 x 16 without labels gets 2 more and comes to 86 x 20.
  int w = 2, h = 0;
  for (Layer* part : {static_cast<Layer*>(label1_), value_.get(), static_cast<Layer*>(label2_)})
    if (part) {
      const PT e = part->defaultExtent();
      w += pt_x(e) + 2;
      h = std::max<int>(h, pt_y(e));
    }
  if (!label1_ && !label2_) w += 2;
  return pt_make(int16_t(w), int16_t(h + 4));
}

LabelValueLabel* LabelValueLabel::format() {
  // A label given new text keeps its old size (and centres the text in it) until it is sized
  // again: a unit longer or shorter than the one it was made with would run past the row's end.
  for (StringLayer* l : {label1_, label2_})
    if (l) l->extent(l->defaultExtent());
  // The extent is set before left() and centerY() are read, since the parts are placed from them.
  // A missing part takes no room.
  extent(defaultExtent());
  int x = left() + 2;
  const int y = centerY();
  for (Layer* part : {static_cast<Layer*>(label1_), value_.get(), static_cast<Layer*>(label2_)})
    if (part) {
      part->outsideLeft(int16_t(x));
      part->centerY(int16_t(y));
      x = part->adjacentRight() + 2;
    }
  return this;
}

int32_t LabelValueLabel::valueAsInt() const {
  return value_ ? int32_t(value_->perform(rt::sel<"asInt">).integer()) : 0;
}

double LabelValueLabel::valueAsDouble() const { return value_ ? value_->perform(rt::sel<"asDouble">).dbl() : 0; }

const char* LabelValueLabel::valueAsStr() const {
  const char* s = value_ ? value_->perform(rt::sel<"asStr">).str() : nullptr;
  return s ? s : "";
}

int LabelValueLabel::leftButtonDown() {
  // A drag gets the first chance at the press. If it ended in a drop the press is used up;
  // otherwise it goes on as a click on the value.
  if (isDropSource()) {
    BorderLayer::leftButtonDown();
    if (dropped()) return 1;
  }
  if (!value_) return 1;
  bool inside = false;
  do {
    inside = containsPt(EventQ::origin());
    value_->perform(inside ? rt::Sel(rt::sel<"highlight">) : rt::Sel(rt::sel<"unHighlight">));
    value_->display();
  } while (EventQ::leftButtonDown());
  inside = containsPt(EventQ::origin());
  value_->perform(rt::sel<"unHighlight">);
  value_->display();
  if (!inside) return 1;
  // A value that cannot be activated leaves the click to the dependents, who hear "leftButtonDown"
  // instead.
  if (value_->respondsTo(rt::sel<"activate">)) value_->perform(rt::sel<"activate">);
  else changed(rt::sel<"leftButtonDown">);
  return 1;
}

int LabelValueLabel::rightButtonDown() {
  changed(rt::sel<"rightButtonDown">);
  return 1;
}

rt::Object* LabelValueLabel::awakeFrom(rt::AsciiFiler* filer) {
  BorderLayer::awakeFrom(filer);
  // Only the value is listened to, so the labels need no link restored after filing in.
  if (value_) value_->addDependent(this);
  return this;
}

void LabelValueLabel::updateBecause(rt::Object* sender, rt::Sel aspect) {
  BorderLayer::updateBecause(sender, aspect);
  if (sender && sender == value_ && aspect != rt::sel<"free">) changed(rt::sel<"value:">);
}

void LabelValueLabel::terminate() {
  // The labels are plain pointers that nothing clears when the front layers are freed, so this
  // test keeps them from being freed a second time. Only the value carries a dependency to remove.
  if (frontLayers()) {
    for (Layer* part : {static_cast<Layer*>(label1_), value_.get(), static_cast<Layer*>(label2_)})
      if (part) {
        if (part == value_) part->removeDependent(this);
        part->removeFromBackLayer();
        part->free();
      }
  }
  value_ = nullptr;
  label1_ = label2_ = nullptr;
  BorderLayer::terminate();
}
