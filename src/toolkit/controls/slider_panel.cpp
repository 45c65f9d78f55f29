/*
 * Wraps a slider in user units, with labels for title, value and limits. The slider's notices
 * arrive in updateBecause, which turns the level into value_, rewrites the value label and then
 * calls the receiver set for that notice. setValue goes the other way and comes back through the
 * same notice. Values snap to multiples of resolution_, which must never be 0. Labels are made as
 * they are needed, but take their places and become front layers only in format(), so call that
 * after changing texts, limits or orientation.
 */
#include "toolkit/controls/slider_panel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "toolkit/controls/slider.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/graphics/font.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"

TS_CLASS(SliderPanel, BorderLayer, TS_BORDER_LAYER_DESC "@@@@@ffff@@i@*@*@*", rt::Archivable::yes,
         TS_FIELDS(slider_, titleLayer_, valueLayer_, minLayer_, maxLayer_, minValue_, maxValue_, value_,
                   resolution_, unitString_, valueFormat_, enabled_, updateReceiver_, updateSelector_,
                   changeReceiver_, changeSelector_, changeLoopReceiver_, changeLoopSelector_),
         TS_FACTORY("new", create), TS_OP("slider", slider), TS_OP("titleLayer", titleLayer),
         TS_OP("valueLayer", valueLayer), TS_OP("minLayer", minLayer), TS_OP("maxLayer", maxLayer),
         TS_OP("setTitleSTR:", setTitleSTR), TS_OP("getTitleSTR", getTitleSTR),
         TS_OP("setValueFormatSTR:", setValueFormatSTR), TS_OP("getValueFormatSTR", getValueFormatSTR),
         TS_OP("setUnitSTR:", setUnitSTR), TS_OP("getUnitSTR", getUnitSTR), TS_OP("minValue", minValue),
         TS_OP("maxValue", maxValue), TS_OP("minValue:", minValue), TS_OP("maxValue:", maxValue),
         TS_OP("resolution", resolution), TS_OP("resolution:", resolution), TS_OP("getValue", getValue),
         TS_OP("setValue:", setValue), TS_OP("updateSelector:for:", updateSelectorFor),
         TS_OP("changeSelector:for:", changeSelectorFor), TS_OP("changeLoopSelector:for:", changeLoopSelectorFor),
         TS_OP("verticalLayout", verticalLayout), TS_OP("verticalLayout:", verticalLayout),
         TS_OP("increasing", increasing), TS_OP("increasing:", increasing),
         TS_OP("sliderOutsideBottom", sliderOutsideBottom), TS_OP("sliderOutsideBottom:", sliderOutsideBottom),
         TS_OP("enable", enable), TS_OP("disable", disable), TS_OP("enabled", enabled), TS_OP("update", update),
         TS_OP("format", format), TS_OP("valueToSlider:", valueToSlider), TS_OP("sliderToValue:", sliderToValue),
         TS_OP("updateTitleLayer:", updateTitleLayer), TS_OP("updateValueLayer:", updateValueLayer),
         TS_OP("updateMinLayer", updateMinLayer), TS_OP("updateMaxLayer", updateMaxLayer));

namespace {
// Half away from zero, worked in double precision and truncated to 32 bits.
int32_t panel_nearest(double z) { return int32_t(z < 0 ? z - 0.5 : z + 0.5); }

rt::CharString* panel_new_text(const char* s) { return rt::CharString::str(rt::CharString::staticClass(), s ? s : ""); }

// True when fmt holds exactly one conversion and it takes a double (%% aside): a format that
// would read a string or an integer from the value must never reach printf.
bool takes_one_double(const char* fmt) {
  // "%5.1f%%" passes with a count of 1. "%g %g" fails with 2, and "%d", "%lf" and "%*g" fail at
  // the conversion letter.
  int conversions = 0;
  for (const char* p = fmt; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p && std::strchr("-+ #0", *p)) ++p;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p == '.') {
      ++p;
      while (*p >= '0' && *p <= '9') ++p;
    }
    // The end of the string needs its own test, since strchr also finds the terminating zero and
    // would accept a format that stops after the %.
    if (!*p || !std::strchr("eEfFgGaA", *p)) return false;
    ++conversions;
  }
  return conversions == 1;
}

StringLayer* new_label(const char* text) { return StringLayer::str(StringLayer::staticClass(), text); }
}  // namespace

// A null cls means SliderPanel itself; an object of another kind gives null.
SliderPanel* SliderPanel::create(const rt::Class* cls) {
  rt::Object* o = (cls ? cls : staticClass())->create();
  auto* p = o && o->is<SliderPanel>() ? static_cast<SliderPanel*>(o) : nullptr;
  return p ? p->initialize() : nullptr;
}

SliderPanel* SliderPanel::initialize() {
  BorderLayer::initialize();
  slider_ = Slider::create(Slider::staticClass());
  // updateBecause recognises the end of a drag by this aspect, so the slider has to send exactly
  // this selector.
  slider_->updateSelector(rt::sel<"update">);
  slider_->addDependent(this);
  titleLayer_ = valueLayer_ = minLayer_ = maxLayer_ = nullptr;
  minValue_ = maxValue_ = kNotSet;
  resolution_ = 1;
  unitString_ = panel_new_text("");
  valueFormat_ = panel_new_text("%g");
  enabled_ = 1;
  updateReceiver_ = changeReceiver_ = changeLoopReceiver_ = nullptr;
  updateSelector_ = changeSelector_ = changeLoopSelector_ = rt::Sel();
  // Comes last because sliderToValue reads the limits and divides by resolution_.
  value_ = sliderToValue(slider_->currentValue());
  return this;
}

SliderPanel* SliderPanel::setTitleSTR(const char* text) { return updateTitleLayer(text); }
const char* SliderPanel::getTitleSTR() const { return titleLayer_ ? titleLayer_->str() : ""; }

// The text is stored as given, even when it is unusable as a format; valueText then falls back to
// %g, and getValueFormatSTR still returns the stored text.
SliderPanel* SliderPanel::setValueFormatSTR(const char* text) {
  valueFormat_->assignSTR(text ? text : "");
  return updateValueLayer(value_);
}
const char* SliderPanel::getValueFormatSTR() const { return valueFormat_->str(); }

SliderPanel* SliderPanel::setUnitSTR(const char* text) {
  // The unit is part of the limit and value texts, so all three are rebuilt.
  unitString_->assignSTR(text ? text : "");
  updateMinLayer();
  updateMaxLayer();
  return updateValueLayer(value_);
}
const char* SliderPanel::getUnitSTR() const { return unitString_->str(); }

// Half a resolution step in slider units: finer changes must not move the slider.
void SliderPanel::limitsChanged() {
  // Limits 0 to 100 with resolution 1 give 1 / 200 = 0.005. Equal limits are left out because they
  // would divide by zero.
  if (limitsSet() && maxValue_ != minValue_) slider_->smallestChange(resolution_ / (2 * (maxValue_ - minValue_)));
}

// Changes the label and the slider's threshold, but remaps neither value_ nor the level. Set the
// limits first and the value afterwards.
SliderPanel* SliderPanel::minValue(float x) {
  if (x == minValue_) return this;
  minValue_ = x;
  updateMinLayer();
  limitsChanged();
  return this;
}

SliderPanel* SliderPanel::maxValue(float x) {
  if (x == maxValue_) return this;
  maxValue_ = x;
  updateMaxLayer();
  limitsChanged();
  return this;
}

SliderPanel* SliderPanel::resolution(float x) {
  if (x < 0) x = -x;
  // Zero, infinity and NaN all become 1, since sliderToValue and setValue divide by the
  // resolution.
  if (x == 0 || !std::isfinite(x)) x = 1;
  if (x == resolution_) return this;
  resolution_ = x;
  limitsChanged();
  // The value is taken again from the level, not from the old value_. With limits 0 to 100, level
  // 0.37 and resolution 10, 3.7 rounds to 4 and the value is 40. The slider stays at 0.37, as the
  // move of 0.03 is below its threshold of 0.05, and its notice yields 40 again.
  value_ = sliderToValue(slider_->currentValue());
  slider_->updateValue(valueToSlider(value_));
  return updateValueLayer(value_);
}

SliderPanel* SliderPanel::setValue(float x) {
  // A value equal to the present one ends here, with no notice to any receiver.
  if (std::fabs(value_ - x) <= FLT_EPSILON) return this;
  // With resolution 0.5, 3.3 becomes 6.6 steps, rounds to 7 and is stored as 3.5.
  value_ = float(panel_nearest(x / resolution_)) * resolution_;
  // The slider clamps the level and announces it, and updateBecause then recomputes value_. With
  // limits 0 to 100, a request for 120 thus ends as 100. The change receiver hears of values set
  // by the program as well as of drags.
  slider_->updateValue(valueToSlider(value_));
  return updateValueLayer(value_);
}

// With limits 20 to 70, 30 maps to 10 / 50 = 0.2. The result is not clamped here; Slider::setValue
// does that. Without limits the value is itself the level.
float SliderPanel::valueToSlider(float x) const {
  // Equal limits leave no range to map into: the empty end.
  if (!limitsSet()) return x;
  if (maxValue_ == minValue_) return 0;
  return (x - minValue_) / (maxValue_ - minValue_);
}

float SliderPanel::sliderToValue(float s) const {
  const float v = limitsSet() ? minValue_ + s * (maxValue_ - minValue_) : s;
  // Steps are counted from 0, not from minValue_: with limits 20 to 70 and resolution 20, level
  // 0.2 gives 30, which is 1.5 steps, and rounds to 40.
  return float(panel_nearest(v / resolution_)) * resolution_;
}

SliderPanel* SliderPanel::updateSelectorFor(rt::Sel s, rt::Object* client) {
  updateSelector_ = s;
  updateReceiver_ = client;
  return this;
}
SliderPanel* SliderPanel::changeSelectorFor(rt::Sel s, rt::Object* client) {
  changeSelector_ = s;
  changeReceiver_ = client;
  return this;
}
SliderPanel* SliderPanel::changeLoopSelectorFor(rt::Sel s, rt::Object* client) {
  changeLoopSelector_ = s;
  changeLoopReceiver_ = client;
  // The slider sends this selector itself as the aspect of its idle notice, and updateBecause
  // compares against it, so both objects must hold the same one. An empty selector turns the idle
  // notices off.
  slider_->loopingSelector(s);
  return this;
}

int32_t SliderPanel::verticalLayout() const { return slider_->verticalLayout(); }
// The labels keep their places until format() reads the new orientation.
SliderPanel* SliderPanel::verticalLayout(int32_t flag) {
  slider_->verticalLayout(flag);
  return this;
}
int32_t SliderPanel::increasing() const { return slider_->increasing(); }
SliderPanel* SliderPanel::increasing(int32_t flag) {
  slider_->increasing(flag);
  return this;
}

int16_t SliderPanel::sliderOutsideBottom() const { return slider_->outsideBottom(); }
SliderPanel* SliderPanel::sliderOutsideBottom(int16_t y) {
  // Moves the whole panel and keeps the gap between the two bottoms. With the panel at 200 and the
  // slider at 180, asking for 150 puts the panel at 170.
  outsideBottom(int16_t(y + (outsideBottom() - slider_->outsideBottom())));
  return this;
}

// A press that reaches the panel starts a drag even outside the bar, where the slider's loop pins
// the point to the nearer end. A disabled slider returns 0.
int SliderPanel::leftButtonDown() { return slider_->leftButtonDown(); }

SliderPanel* SliderPanel::enable() {
  if (enabled_) return this;
  enabled_ = 1;
  slider_->enable();
  // Slider::disable zeroed the level without a notice, so value_ still holds the value from before
  // and can restore it.
  slider_->updateValue(valueToSlider(value_));
  for (StringLayer* l : {valueLayer_, titleLayer_, minLayer_, maxLayer_})
    if (l && stdBlack) l->color(stdBlack);
  return this;
}

// value_ is left untouched for enable() to use. A second call returns at once, as does enable() on
// an enabled panel.
SliderPanel* SliderPanel::disable() {
  if (!enabled_) return this;
  enabled_ = 0;
  slider_->disable();
  for (StringLayer* l : {valueLayer_, titleLayer_, minLayer_, maxLayer_})
    if (l && stdWhite) l->color(stdWhite);
  return this;
}

SliderPanel* SliderPanel::update() {
  changed(rt::sel<"update">);
  return this;
}

void SliderPanel::updateBecause(rt::Object* sender, rt::Sel aspect) {
  BorderLayer::updateBecause(sender, aspect);
  if (sender == slider_ && (aspect == rt::sel<"update"> || aspect == rt::sel<"changed">)) {
    // Value and label are brought up to date before the receiver is called, so getValue inside the
    // receiver's method gives the new value.
    value_ = sliderToValue(slider_->currentValue());
    updateValueLayer(value_);
    const bool end = aspect == rt::sel<"update">;
    rt::Object* receiver = end ? updateReceiver_ : changeReceiver_;
    const rt::Sel op = end ? updateSelector_ : changeSelector_;
    if (receiver && op) receiver->perform(op);
  } else if (sender == slider_ && changeLoopSelector_ && aspect == changeLoopSelector_) {
    // Idle notices pass straight through, without reading the level again. A looping selector
    // named update or changed would be caught by the branch above instead.
    if (changeLoopReceiver_) changeLoopReceiver_->perform(changeLoopSelector_);
  } else if (sender == this && aspect == rt::sel<"update">) {
    // A notice from the panel itself, such as update() sends, reaches the same receiver as a
    // release but leaves value_ alone.
    if (updateReceiver_ && updateSelector_) updateReceiver_->perform(updateSelector_);
  }
}

void SliderPanel::valueText(char* buffer, int n, float v) const {
  // The stored format is tested on each use, because it is kept even when it does not qualify.
  const char* fmt = takes_one_double(valueFormat_->str()) ? valueFormat_->str() : "%g";
  char number[256];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::snprintf(number, sizeof number, fmt, double(v));
#pragma GCC diagnostic pop
  // The unit is added as plain text after the number, so a % in it is never read as a format. Both
  // calls cut text that is too long for its buffer.
  std::snprintf(buffer, size_t(n), "%s%s", number, unitString_->str());
}

SliderPanel* SliderPanel::updateValueLayer(float v) {
  char text[512];
  if (valueLayer_) {
    valueText(text, sizeof text, v);
    valueLayer_->assignSTR(text);
    // An existing label only grows: a shorter text keeps the old width, so the label does not
    // change size with every step of a drag.
    if (valueLayer_->width() < pt_x(valueLayer_->defaultExtent())) valueLayer_->extent(valueLayer_->defaultExtent());
    return this;
  }
  valueLayer_ = new_label("");
  // A new label is first sized for the text of the upper limit and then given the real one. With a
  // value of 5 and a limit of 1000, there is room for "1000" from the start.
  if (maxValue_ != kNotSet) {
    valueText(text, sizeof text, maxValue_);
    valueLayer_->assignSTR(text);
    valueLayer_->extent(valueLayer_->defaultExtent());
  }
  valueText(text, sizeof text, v);
  valueLayer_->assignSTR(text);
  return this;
}

// A null text counts as empty. A changed title gets a new size here but is centred again only by
// format().
SliderPanel* SliderPanel::updateTitleLayer(const char* text) {
  if (!titleLayer_) {
    titleLayer_ = new_label(text ? text : "");
  } else {
    titleLayer_->assignSTR(text ? text : "");
    titleLayer_->extent(titleLayer_->defaultExtent());
  }
  return this;
}

// The layer is passed by reference so that the member itself can be filled or cleared: a limit
// that is not set removes its label, and any other creates or rewrites it.
void SliderPanel::updateLimitLayer(StringLayer*& layer, float limit, bool isMax) {
  if (limit == kNotSet) {
    if (layer) {
      // The label leaves the panel's front layers before it is deleted, and the member is cleared
      // so that a later limit makes a new one.
      if (hasFrontLayer(layer)) layer->removeFromBackLayer();
      layer->deleteLayer();
      layer = nullptr;
    }
    return;
  }
  char text[512];
  if (*unitString_->str()) std::snprintf(text, sizeof text, "%g%s", double(limit), unitString_->str());
  else std::snprintf(text, sizeof text, "%g", double(limit));
  if (layer) {
    layer->assignSTR(text);
    layer->extent(layer->defaultExtent());
    return;
  }
  layer = new_label(text);
  // The font is set before the extent is taken, because the default extent depends on it. If no
  // size can be found, the label keeps the font it was made with.
  if (Font* f = smallestFont()) layer->font(f);
  layer->extent(layer->defaultExtent());
  if (isMax) layer->format();
}

SliderPanel* SliderPanel::updateMinLayer() {
  updateLimitLayer(minLayer_, minValue_, false);
  return this;
}
SliderPanel* SliderPanel::updateMaxLayer() {
  updateLimitLayer(maxLayer_, maxValue_, true);
  return this;
}

// Reads the size from the digits after "(-" in each standard font's name, so a name containing
// "(-12" counts as 12. Empty slots and names without that mark are skipped, equal sizes keep the
// earlier slot, and the result is null if none qualifies.
Font* SliderPanel::smallestFont() {
  Font* best = nullptr;
  long bestSize = 0;
  for (int32_t slot = 0; slot <= Font::kStandardFontLevel; ++slot) {
    Font* f = Font::standard(slot);
    if (!f) continue;
    const char* at = std::strstr(f->fontName(), "(-");
    if (!at) continue;
    const long size = std::strtol(at + 2, nullptr, 10);
    if (!best || size < bestSize) {
      best = f;
      bestSize = size;
    }
  }
  return best;
}

SliderPanel* SliderPanel::format() {
  // Title, slider and value are centred in the width of the widest of them. With a title of 60 by
  // 16, a vertical slider of 20 by 120 and a value 40 wide, the slider goes to (20, 21), the value
  // to (10, 146) and the maximum to (45, 21).
  BorderLayer* parts[] = {slider_, titleLayer_, valueLayer_};
  int w = 0;
  for (BorderLayer* p : parts)
    if (p) w = std::max<int>(w, p->outsideWidth());
  // Offsets from the panel's inside origin.
  const int ox = left(), oy = top();
  auto place = [&](LayerMedium* l, int x, int y) { l->outsideOrigin(pt_make(ox + x, oy + y)); };
  auto rel_x = [&](LayerMedium* l) { return l->outsideLeft() - ox; };
  auto rel_y = [&](LayerMedium* l) { return l->outsideTop() - oy; };
  const bool vertical = slider_->verticalLayout() == 1;
  int sliderTop = 0;
  if (titleLayer_) {
    place(titleLayer_, (w - titleLayer_->outsideWidth()) / 2, 0);
    sliderTop = titleLayer_->outsideHeight() + 5;
  }
  place(slider_, (w - slider_->outsideWidth()) / 2, sliderTop);
  const int sx = rel_x(slider_), sy = rel_y(slider_), sw = slider_->outsideWidth(), sh = slider_->outsideHeight();
  if (valueLayer_) place(valueLayer_, (w - valueLayer_->outsideWidth()) / 2, sy + sh + 5);
  if (vertical) {
    // Beside a vertical bar the minimum lines up with its bottom and the maximum with its top;
    // under a horizontal one they sit at its left and right ends.
    if (minLayer_) place(minLayer_, sx + sw + 5, sy + sh - minLayer_->outsideHeight());
    if (maxLayer_) place(maxLayer_, sx + sw + 5, sy);
  } else {
    if (minLayer_) place(minLayer_, sx, sy + sh + 5);
    if (maxLayer_) place(maxLayer_, sx + sw - maxLayer_->outsideWidth(), sy + sh + 5);
  }
  int r = 0, b = 0;
  for (BorderLayer* p : {static_cast<BorderLayer*>(slider_), static_cast<BorderLayer*>(titleLayer_),
                         static_cast<BorderLayer*>(valueLayer_), static_cast<BorderLayer*>(minLayer_),
                         static_cast<BorderLayer*>(maxLayer_)}) {
    if (!p) continue;
    r = std::max(r, rel_x(p) + p->outsideWidth());
    // The title is left out of the height because the slider always starts below it; its width
    // still counts.
    if (p != titleLayer_) b = std::max(b, rel_y(p) + p->outsideHeight());
  }
  // The panel grows to hold its parts but never shrinks here, so a larger size set by the caller
  // stays.
  const PT e = pt_make(std::max<int>(width(), r), std::max<int>(height(), b));
  if (e != extent()) extent(e);
  // The membership test lets format() run again after a change without adding a part twice, and
  // picks up labels made since the last run.
  for (Layer* p : {static_cast<Layer*>(slider_), static_cast<Layer*>(valueLayer_), static_cast<Layer*>(titleLayer_),
                   static_cast<Layer*>(minLayer_), static_cast<Layer*>(maxLayer_)})
    if (p && !hasFrontLayer(p)) addFrontLayer(p);
  return this;
}

void SliderPanel::terminate() {
  // Listening stops first, so that nothing the slider sends while it is being freed reaches a
  // panel that is half taken down.
  if (slider_) slider_->removeDependent(this);
  // Parts not yet made front layers are not released with the panel's front layers.
  for (Layer* p : {static_cast<Layer*>(slider_), static_cast<Layer*>(valueLayer_), static_cast<Layer*>(titleLayer_),
                   static_cast<Layer*>(minLayer_), static_cast<Layer*>(maxLayer_)})
    if (p && !hasFrontLayer(p)) p->free();
  // The members are cleared before the base class releases the front layers, so none of them is
  // left pointing at a freed layer.
  slider_ = nullptr;
  titleLayer_ = valueLayer_ = minLayer_ = maxLayer_ = nullptr;
  if (unitString_) unitString_->free();
  if (valueFormat_) valueFormat_->free();
  unitString_ = valueFormat_ = nullptr;
  BorderLayer::terminate();
}
