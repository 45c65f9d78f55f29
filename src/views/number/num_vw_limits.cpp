/*
 * Copies a result's limits from its manager into the view and turns them into text, pass/fail
 * colours and a slider position. updateResults writes the layer texts and ends in setColors, which
 * in a read-only item calls updateLimits before judging, so the colours follow the manager's
 * current limits. The verdicts come from helpers such as num_judge and limits_state, and the code
 * here maps them to colours. Each limit travels with a validity flag, and a limit that is not set
 * is shown by dashText instead of a number.
 */
#include "views/number/num_vw.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include "core/hooks.h"
#include "model/cells/cell_text.h"
#include "results/unit_converters/height_cvtrs.h"
#include "results/unit_converters/lateral_cvtrs.h"
#include "units/no_value.h"
#include "results/unit_converters/un_cvtr.h"
#include "results/unit_converters/units.h"
#include "runtime/ask.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/menu_layer.h"
#include "toolkit/controls/num_edit.h"
#include "toolkit/controls/pop_up_menu.h"
#include "toolkit/controls/slider.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "views/number/num_text.h"
#include "views/number/num_vw_cfg.h"
#include "views/number/num_vw_internal.h"

using namespace numvw;

// ---- limits, pass/fail, colours and slider

namespace {

SolidColor* color_of(NumColor c) {
  switch (c) {
    case NumColor::kRed: return stdRed;
    case NumColor::kGreen: return stdGreen;
    case NumColor::kText: return stdText;
    default: return stdBlack;
  }
}

// X on Y: the text colour and the inside colour of a layer that exists.
void paint(StringLayer* l, SolidColor* text, SolidColor* inside) {
  // A layer may be absent, so callers pass their pointers unchecked; a null colour leaves that
  // colour of the layer as it is.
  if (!l) return;
  if (text) l->color(text);
  if (inside) l->insideColor(inside);
}

}  // namespace

// The second selector is ignored here, so the number arrives just as the manager holds it, with
// kNoValue as the fallback.
double NumVw::managerNumber(rt::Object* m, rt::Sel plain, rt::Sel) const { return ask_double(m, plain, kNoValue); }

// Without a manager the value is dropped. As in managerNumber, the in-units selector goes unused
// here.
void NumVw::managerSet(rt::Object* m, rt::Sel plain, rt::Sel, double v) {
  if (m) m->perform(plain, v);
}

// The value goes through the configuration's number() rather than straight to client_; with no
// number configuration nothing is sent.
void NumVw::numberToClient(double v) {
  if (NumVwCfg* c = numConfig()) c->number(v);
}

// Starts from an empty limits_values, so a limit switched off in the manager, or a manager that is
// gone, leaves no old copy behind.
NumVw* NumVw::updateLimits() {
  limits_ = limits_values{};
  rt::Object* m = limitsMgr_;
  if (!m) return this;
  struct Field {
    rt::Sel valid, value, inUnits;
    bool* flag;
    double* slot;
  } const fields[] = {
      {rt::sel<"hiLimitValid">, rt::sel<"hiLimit">, rt::sel<"hiLimitInUnits:">, &limits_.hiLimitValid,
       &limits_.hiLimit},
      {rt::sel<"loLimitValid">, rt::sel<"loLimit">, rt::sel<"loLimitInUnits:">, &limits_.loLimitValid,
       &limits_.loLimit},
      {rt::sel<"nominalValueValid">, rt::sel<"nominalValue">, rt::sel<"nominalValueInUnits:">,
       &limits_.nominalValid, &limits_.nominal},
      {rt::sel<"hiAllowanceValid">, rt::sel<"hiAllowance">, rt::sel<"hiAllowanceInUnits:">,
       &limits_.hiAllowanceValid, &limits_.hiAllowance},
      {rt::sel<"loAllowanceValid">, rt::sel<"loAllowance">, rt::sel<"loAllowanceInUnits:">,
       &limits_.loAllowanceValid, &limits_.loAllowance}};
  // A value is fetched only when its flag is set. Otherwise the slot keeps its default, so readers
  // must test the flag before using the value.
  for (const Field& f : fields) {
    *f.flag = ask_int(m, f.valid, 0) != 0;
    if (*f.flag) *f.slot = managerNumber(m, f.value, f.inUnits);
  }
  return this;
}

// An index outside the values is judged as kNoValue instead of being read. The flag from
// effective_limits is passed along, so limits_state can tell an item without limits from one with
// very wide ones.
int32_t NumVw::limitsStateAt(int index) const {
  const double v = index >= 0 && index < nResults() ? values_[size_t(index)] : kNoValue;
  double hi = DBL_MAX, lo = -DBL_MAX;
  const bool has = effective_limits(limits_, &hi, &lo);
  return limits_state(v, has, hi, lo);
}

std::string NumVw::passFailSTR() const { return num_judge(number_, numberValid_ != 0, limits_).passFail; }

std::string NumVw::dashText() const { return num_dash_text(numWidth_); }

std::string NumVw::hiLimitSTR() const { return limits_.hiLimitValid ? valueSTR(limits_.hiLimit, true) : dashText(); }
std::string NumVw::loLimitSTR() const { return limits_.loLimitValid ? valueSTR(limits_.loLimit, true) : dashText(); }
std::string NumVw::nominalValueSTR() const {
  return limits_.nominalValid ? valueSTR(limits_.nominal, true) : dashText();
}
std::string NumVw::hiAllowanceSTR() const {
  return limits_.hiAllowanceValid ? valueSTR(limits_.hiAllowance, true) : dashText();
}
std::string NumVw::loAllowanceSTR() const {
  return limits_.loAllowanceValid ? valueSTR(limits_.loAllowance, true) : dashText();
}

// The fallback is -kNoValue, and a minimum that is not above -DBL_MAX counts as unbounded and
// shows dashes.
std::string NumVw::minNumberSTR() const {
  const double v = ask_double(client_, rt::sel<"minNumber">, -kNoValue);
  return v > -DBL_MAX ? valueSTR(v, true) : dashText();
}

// Mirror of minNumberSTR: a maximum that is not below DBL_MAX shows dashes.
std::string NumVw::maxNumberSTR() const {
  const double v = ask_double(client_, rt::sel<"maxNumber">, kNoValue);
  return v < DBL_MAX ? valueSTR(v, true) : dashText();
}

NumVw* NumVw::setColors() {
  if (!config_) return this;
  // An editable item is coloured by whether its client is enabled, with no pass/fail verdict, and
  // returns before the limits are read. The fallback of 1 draws a client that gives no answer as
  // enabled.
  if (!config_->readOnly()) {
    SolidColor* text = ask_int(client_, rt::sel<"isEnabled">, 1) ? stdText : stdLightGrey;
    SolidColor* inside = looks3D() ? stdBackground3D : stdBackground;
    for (StringLayer* l : {numLayer_, unitsLayer_, labelLayer_, passFailLayer_, loLimitLayer_, hiLimitLayer_})
      paint(l, text, inside);
    return this;
  }
  // Must come before num_judge and limitsStateAt, which both work on the copies in limits_.
  updateLimits();
  const bool adjusted = ask_int(client_, rt::sel<"isAdjusted">, 0) == 1;
  if (!multiple()) {
    const num_judgement j = num_judge(number_, numberValid_ != 0, limits_);
    insideColor(color_of(j.item));
    // The number, units and pass/fail layers share the item's verdict, while the two limit layers
    // below take their own verdicts, j.lo and j.hi.
    for (StringLayer* l : {numLayer_, unitsLayer_, passFailLayer_}) paint(l, stdText, color_of(j.item));
    paint(loLimitLayer_, stdText, color_of(j.lo));
    paint(hiLimitLayer_, stdText, color_of(j.hi));
    // A blue on yellow label marks a result that reports itself as adjusted, in single and
    // multiple modes alike.
    if (adjusted)
      paint(labelLayer_, stdBlue, stdYellow);
    else
      paint(labelLayer_, stdText, stdBlack);
    updateQDasValues();
    return this;
  }
  insideColor(looks3D() ? stdBackground3D : stdBackground);
  const int n = int(numberLayers_.size());
  // Row i shows result firstResultShown_ + i. With 12 results and a first result of 10, row 1
  // shows index 11, and row 2 would be index 12, so it gets state 0 and stays black.
  for (int i = 0; i < n; ++i) {
    const int index = firstResultShown_ + i;
    const int32_t state = index < nResults() ? limitsStateAt(index) : 0;
    if (state == 1)
      paint(numberLayers_[size_t(i)], stdBlack, stdGreen);
    else if (state >= 2)
      paint(numberLayers_[size_t(i)], stdText, stdRed);
    else
      paint(numberLayers_[size_t(i)], stdText, stdBlack);
  }
  paint(unitsLayer_, stdText, stdBlack);
  if (adjusted)
    paint(labelLayer_, stdBlue, stdYellow);
  else
    paint(labelLayer_, stdText, stdBlack);
  return this;
}

NumVw* NumVw::updateSlider() {
  if (!slider_) return this;
  const double lo = ask_double(client_, rt::sel<"minNumber">, -kNoValue);
  const double hi = ask_double(client_, rt::sel<"maxNumber">, kNoValue);
  // Written as negated comparisons so that a NaN bound fails too. The slider needs two finite
  // bounds with lo below hi, which also keeps the division below from dividing by zero.
  if (!(lo > -DBL_MAX) || !(hi < DBL_MAX) || !(lo < hi)) {
    slider_->disable();
    return this;
  }
  if (!slider_->enabled()) slider_->enable();
  double s = 0;
  if (numberValid_) {
    const double v = ask_double(client_, rt::sel<"number">, lo);
    // Maps the value to 0..1 and clamps it at the ends: with bounds 10 and 30, a value of 15 gives
    // 5 / 20 = 0.25, and 35 gives 1. An invalid number leaves the slider at 0.
    s = v <= lo ? 0 : v >= hi ? 1 : (v - lo) / (hi - lo);
  }
  slider_->setValue(float(s));
  return this;
}

NumVw* NumVw::updateResults() {
  if (multiple()) {
    // The column width is taken over all results, not just the visible rows, and must be set first
    // because numberAsStrAt and statAsStrAt format with colWidth_.
    colWidth_ = num_col_width(values_.data(), nResults(), numPrec_, fmtType_);
    for (size_t i = 0; i < numberLayers_.size(); ++i)
      numberLayers_[i]->assignSTR(numberAsStrAt(firstResultShown_ + int(i)).c_str());
    for (size_t k = 0; k < statLayers_.size(); ++k) statLayers_[k]->assignSTR(statAsStrAt(int(k)).c_str());
    return setColors();
  }
  if (numLayer_) numLayer_->assignSTR(numberSTR().c_str());
  if (passFailLayer_) passFailLayer_->assignSTR(passFailLayerText().c_str());
  if (loLimitLayer_) loLimitLayer_->assignSTR(("[ " + loLimitSTR()).c_str());
  if (hiLimitLayer_) hiLimitLayer_->assignSTR((", " + hiLimitSTR() + " ]").c_str());
  if (minNumberLayer_) minNumberLayer_->assignSTR(("[ " + minNumberSTR()).c_str());
  if (maxNumberLayer_) maxNumberLayer_->assignSTR((", " + maxNumberSTR() + " ]").c_str());
  return setColors();
}

