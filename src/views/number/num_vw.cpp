#include "views/number/num_vw.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/hooks.h"
#include "model/cells/cell_text.h"
#include "results/units/height_cvtrs.h"
#include "results/units/lateral_cvtrs.h"
#include "results/units/no_value.h"
#include "results/units/un_cvtr.h"
#include "results/units/units.h"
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

TS_CLASS(NumVw, ItemVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("createViewOf:masterView:", createViewOf), TS_OP("layoutMenuCltn", layoutMenuCltn),
         TS_OP("selectLayout:", selectLayout), TS_OP("doLayout", doLayout), TS_OP("updateNumber", updateNumber),
         TS_OP("clearData", clearData), TS_OP("updateLimits", updateLimits), TS_OP("setColors", setColors),
         TS_OP("updateSlider", updateSlider), TS_OP("updateResults", updateResults),
         TS_OP("updateNumbers", updateNumbers), TS_OP("firstResultShown:", firstResultShown),
         TS_OP("firstResultShown", firstResultShown), TS_OP("menu", menu), TS_OP("formatMenuCltn", formatMenuCltn),
         TS_OP("selectFmtType:", selectFmtType), TS_OP("numberFromUser", numberFromUser),
         TS_OP("numWidthFromUser", numWidthFromUser), TS_OP("numPrecFromUser", numPrecFromUser),
         TS_OP("hiLimitFromUser", hiLimitFromUser), TS_OP("loLimitFromUser", loLimitFromUser),
         TS_OP("nominalValueFromUser", nominalValueFromUser), TS_OP("hiAllowanceFromUser", hiAllowanceFromUser),
         TS_OP("loAllowanceFromUser", loAllowanceFromUser), TS_OP("limitsMenuCltn", limitsMenuCltn),
         TS_OP("asText:", asTextNew), TS_OP("numLayer", numLayer), TS_OP("setStatSelections:", setStatSelectionsPtr),
         TS_OP("maxColWidth", maxColWidth), TS_OP("layerHeight", layerHeight),
         TS_OP("hiLimitTypeMenuCltn", hiLimitTypeMenuCltn), TS_OP("loLimitTypeMenuCltn", loLimitTypeMenuCltn),
         TS_OP("hiLimitTypeSpecFromUser", hiLimitTypeSpecFromUser),
         TS_OP("hiLimitTypeNaturalBoundFromUser", hiLimitTypeNaturalBoundFromUser),
         TS_OP("loLimitTypeSpecFromUser", loLimitTypeSpecFromUser),
         TS_OP("loLimitTypeNaturalBoundFromUser", loLimitTypeNaturalBoundFromUser),
         TS_OP("mapMenuCltn", mapMenuCltn), TS_OP("qDasMenuCltn", qDasMenuCltn),
         TS_OP("mapScaleFromUser", mapScaleFromUser), TS_OP("mapOffsetFromUser", mapOffsetFromUser),
         TS_OP("updateQDasValues", updateQDasValues), TS_OP("standardValueFromUser", standardValueFromUser),
         TS_OP("resolutionFromUser", resolutionFromUser));

namespace {

struct LayoutName {
  int32_t layout;
  const char* name;
  bool withLimitsOnly;
};
constexpr LayoutName kLayouts[] = {{0x01, "Name Value", false},          {0x05, "Name Value P/F", true},
                                   {0x09, "Name Value [ lo, hi ]", true}, {0x81, "Name Value [ min, max ]", false},
                                   {0x11, "Name / Value", false},        {0x10, "Value", false}};

std::string padded(const char* name, size_t width) {
  std::string t = std::string(" ") + name;
  if (t.size() < width + 1) t.append(width + 1 - t.size(), ' ');
  return t;
}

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
  if (!l) return;
  if (text) l->color(text);
  if (inside) l->insideColor(inside);
}

std::string trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\n\r");
  if (b == std::string::npos) return "";
  const size_t e = s.find_last_not_of(" \t\n\r");
  return s.substr(b, e - b + 1);
}

Menu* menu_entry(const std::string& text, rt::Sel op, rt::Object* receiver) {
  return Menu::strSelectorReceiver(Menu1::staticClass(), text.c_str(), op, receiver);
}

Menu* submenu(const char* text, rt::Sel childOp, rt::Object* receiver) {
  auto* m = static_cast<AdHocMenu*>(Menu::str(AdHocMenu::staticClass(), text));
  m->childObject(receiver);
  m->childSelector(childOp);
  return m;
}

}  // namespace

NumVw* NumVw::createViewOf(const rt::Class* cls, ItemVwCfg* config, Layer* masterView) {
  if (!cls || !cls->isSubclassOf(staticClass())) cls = staticClass();
  auto* v = static_cast<NumVw*>(ItemVw::createViewOf(cls, config, masterView));
  NumVwCfg* c = v->numConfig();
  if (c) {
    v->numWidth_ = c->numWidth();
    v->numPrec_ = c->numPrec();
    v->fmtType_ = char(c->fmtType());
    v->viewMode_ = char(c->viewMode());
    v->limitsMgr_ = c->limitsMgr();
    v->qDasRsltDataMgr_ = c->qDasRsltDataMgr();
    v->mappingMgr_ = c->mappingMgr();
  }
  v->selectUnits();
  if (v->multiple())
    v->updateNumbers();
  else
    v->updateNumber();
  v->doLayout();
  v->setColors();
  if (!v->multiple()) v->updateSlider();
  return v;
}

NumVwCfg* NumVw::numConfig() const {
  return config_ && config_->isKindOf(NumVwCfg::staticClass()) ? static_cast<NumVwCfg*>(config_) : nullptr;
}

// ---- layouts

std::vector<num_layout_row> NumVw::layoutTable() {
  const bool withLimits = ask_int(client_, rt::sel<"userLimits">, 0) != 0;
  std::vector<num_layout_row> rows;
  for (const LayoutName& l : kLayouts)
    if (withLimits || !l.withLimitsOnly) rows.push_back({l.layout, padded(l.name, withLimits ? 23 : 24)});
  return rows;
}

rt::OrdCltn* NumVw::layoutMenuCltn() {
  auto* list = rt::make<rt::OrdCltn>();
  const bool readOnly = config_ && config_->readOnly();
  const bool userLimits = ask_int(client_, rt::sel<"userLimits">, 0) != 0;
  const int32_t current = config_ ? config_->layout() : 0;
  for (num_layout_row& r : layoutTable()) {
    if (readOnly && (r.layout & kSlider)) continue;
    if (defaultItemTypeCode() != 0 && (r.layout & kMinMax)) continue;
    if (!userLimits && (r.layout & (kPassFail | kLimits))) continue;
    r.text[0] = r.layout == current ? '*' : ' ';
    list->add(menu_entry(r.text, rt::sel<"selectLayout:">, this));
  }
  return list;
}

NumVw* NumVw::selectLayout(rt::Object* chosen) {
  Menu* m = nullptr;
  if (chosen && chosen->respondsTo(rt::sel<"menu">)) m = chosen->perform(rt::sel<"menu">).as<Menu>();
  if (!m) m = rt::Value(chosen).as<Menu>();
  if (!m || !config_) return this;
  for (const num_layout_row& r : layoutTable())
    if (std::strcmp(r.text.c_str() + 1, m->str() + 1) == 0) {
      config_->layout(r.layout);
      break;
    }
  return this;
}

NumVw* NumVw::doLayout() {
  if (multiple()) {
    formatMultiple();
    return updateResults();
  }
  formatSingle();
  return setColors();
}

void NumVw::sizeLayer(StringLayer* l) {
  if (!l) return;
  PT e = l->defaultExtent();
  if (!charGridMode_) e = pt_make(pt_x(e) + 6, pt_y(e));
  l->extent(e);
}

StringLayer* NumVw::textLayer(const std::string& text) {
  StringLayer* l = StringLayer::str(StringLayer::staticClass(), text.c_str());
  if (font_) l->font(font_);
  l->borderWidth(0);
  if (config_ && config_->readOnly() && stdBlack) l->insideColor(stdBlack);
  return l;
}

void NumVw::releaseLayer(StringLayer*& slot) {
  if (!slot) return;
  slot->removeFromBackLayer();
  slot->free();
  slot = nullptr;
}

void NumVw::keepLayer(StringLayer*& slot, bool wanted, const std::string& text) {
  if (!wanted) return releaseLayer(slot);
  if (!slot) {
    slot = textLayer(text);
    slot->attachTo(this);
  } else {
    slot->assignSTR(text.c_str());
  }
  sizeLayer(slot);
}

void NumVw::releaseRows() {
  // Rows that are no longer among the front layers went with them (a window that frees its
  // layers frees each layer's front layers first), so only those still held are freed here.
  auto held = [this](const Layer* l) {
    for (uint32_t i = 0; i < frontLayerCount(); ++i)
      if (frontLayerAtIndex(i) == l) return true;
    return false;
  };
  for (auto* rows : {&numberLayers_, &statLayers_}) {
    for (StringLayer* l : *rows) {
      if (!held(l)) continue;
      l->removeFromBackLayer();
      l->free();
    }
    rows->clear();
  }
}

Menu* NumVw::onDemandMenu(const char* text, rt::Sel childOp) { return submenu(text, childOp, this); }

Menu* NumVw::itemEntry(const std::string& text, rt::Sel op) { return menu_entry(text, op, this); }

void NumVw::keepSlider(bool wanted) {
  if (wanted) {
    if (!slider_) {
      slider_ = Slider::create(Slider::staticClass());
      slider_->verticalLayout(0);
      slider_->borderWidth(0);
      slider_->appearsNear(0);
      slider_->addDependent(this);
      slider_->attachTo(this);
    }
    updateSlider();
  } else if (slider_) {
    slider_->removeDependent(this);
    slider_->removeFromBackLayer();
    slider_->free();
    slider_ = nullptr;
  }
}

void NumVw::extentFrom(Layer* last) {
  const PT corner = last->outsideBottomRight();
  const PT o = BorderLayer::origin();
  BorderLayer::extent(pt_make(pt_x(corner) - pt_x(o) + 1, pt_y(corner) - pt_y(o) + 1));
}

void NumVw::keepSingleLayers(int32_t layout) {
  keepLayer(numLayer_, true, numberSTR());
  keepLayer(labelLayer_, layout & kLabel, config_ ? config_->labelSTR() : "");
  keepLayer(unitsLayer_, showsUnits() && (layout & kUnits), unitsLayerText());
  keepSlider(layout & kSlider);
  if (layout & (kPassFail | kLimits)) updateLimits();
  keepLayer(passFailLayer_, layout & kPassFail, passFailLayerText());
  keepLayer(loLimitLayer_, layout & kLimits, "[ " + loLimitSTR());
  keepLayer(hiLimitLayer_, layout & kLimits, ", " + hiLimitSTR() + " ]");
  keepLayer(minNumberLayer_, layout & kMinMax, "[ " + minNumberSTR());
  keepLayer(maxNumberLayer_, layout & kMinMax, ", " + maxNumberSTR() + " ]");
}

NumVw* NumVw::formatSingle() {
  releaseRows();
  const int32_t layout = config_ ? config_->layout() : 1;
  keepSingleLayers(layout);

  // Placement: each layer beside the one before (1 pixel apart), from the item's origin.
  const PT origin = BorderLayer::origin();
  auto beside = [](Layer* l, Layer* prev) { l->outsideOrigin(pt_make(prev->outsideRight() + 1, prev->outsideTop())); };
  Layer* last = numLayer_;
  switch (layout) {
    case 0x10:
      numLayer_->outsideOrigin(origin);
      break;
    case 0x11: {
      const int16_t w = std::max(labelLayer_->outsideWidth(), numLayer_->outsideWidth());
      labelLayer_->outsideWidth(w);
      numLayer_->outsideWidth(w);
      labelLayer_->outsideOrigin(origin);
      numLayer_->outsideOrigin(pt_make(labelLayer_->outsideLeft(), labelLayer_->outsideBottom() + 1));
      break;
    }
    case 0x51:
      slider_->outsideOrigin(origin);
      slider_->outsideExtent(pt_make(labelLayer_->outsideWidth() + numLayer_->outsideWidth(), 15));
      labelLayer_->outsideOrigin(pt_make(slider_->outsideLeft(), slider_->outsideBottom() + 1));
      beside(numLayer_, labelLayer_);
      break;
    default: {
      Layer* prev = nullptr;
      for (Layer* l : {static_cast<Layer*>(labelLayer_), static_cast<Layer*>(numLayer_),
                       static_cast<Layer*>(passFailLayer_), static_cast<Layer*>(loLimitLayer_),
                       static_cast<Layer*>(hiLimitLayer_), static_cast<Layer*>(minNumberLayer_),
                       static_cast<Layer*>(maxNumberLayer_)}) {
        if (!l) continue;
        if (prev)
          beside(l, prev);
        else
          l->outsideOrigin(origin);
        prev = last = l;
      }
    }
  }
  extentFrom(last);
  return this;
}

// ---- the single value

NumVw* NumVw::updateNumber() {
  numberValid_ = 0;
  if (multiple()) {
    error("updateNumber only valid for single results");
    return this;
  }
  NumVwCfg* c = numConfig();
  if (!c || c->active() != 1 || c->numberValid() != 1) return this;
  number_ = c->number();
  numberValid_ = is_no_value(number_) ? 0 : 1;
  return this;
}

NumVw* NumVw::clearData() {
  if (!multiple()) {
    numberValid_ = 0;
    number_ = kNoValue;
    return this;
  }
  std::fill(values_.begin(), values_.end(), kNoValue);
  std::fill(stats_.begin(), stats_.end(), kNoValue);
  return this;
}

std::string NumVw::valueSTR(double x, bool valid) const { return num_value_text(x, valid, numWidth_, numPrec_, fmtType_); }

std::string NumVw::numberSTR() const { return valueSTR(number_, numberValid_ != 0); }

std::string NumVw::layerText(StringLayer* l) const { return l && l->str() ? l->str() : ""; }

std::string NumVw::labelSTR() const { return layerText(labelLayer_); }

std::string NumVw::unitsSTR() const { return layerText(unitsLayer_); }

// ---- limits, pass/fail, colours and slider

double NumVw::managerNumber(rt::Object* m, rt::Sel plain, rt::Sel) const { return ask_double(m, plain, kNoValue); }

void NumVw::managerSet(rt::Object* m, rt::Sel plain, rt::Sel, double v) {
  if (m) m->perform(plain, v);
}

void NumVw::numberToClient(double v) {
  if (NumVwCfg* c = numConfig()) c->number(v);
}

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
  for (const Field& f : fields) {
    *f.flag = ask_int(m, f.valid, 0) != 0;
    if (*f.flag) *f.slot = managerNumber(m, f.value, f.inUnits);
  }
  return this;
}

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

std::string NumVw::minNumberSTR() const {
  const double v = ask_double(client_, rt::sel<"minNumber">, -kNoValue);
  return v > -DBL_MAX ? valueSTR(v, true) : dashText();
}

std::string NumVw::maxNumberSTR() const {
  const double v = ask_double(client_, rt::sel<"maxNumber">, kNoValue);
  return v < DBL_MAX ? valueSTR(v, true) : dashText();
}

NumVw* NumVw::setColors() {
  if (!config_) return this;
  if (!config_->readOnly()) {
    SolidColor* text = ask_int(client_, rt::sel<"isEnabled">, 1) ? stdText : stdLightGrey;
    SolidColor* inside = looks3D() ? stdBackground3D : stdBackground;
    for (StringLayer* l : {numLayer_, unitsLayer_, labelLayer_, passFailLayer_, loLimitLayer_, hiLimitLayer_})
      paint(l, text, inside);
    return this;
  }
  updateLimits();
  const bool adjusted = ask_int(client_, rt::sel<"isAdjusted">, 0) == 1;
  if (!multiple()) {
    const num_judgement j = num_judge(number_, numberValid_ != 0, limits_);
    insideColor(color_of(j.item));
    for (StringLayer* l : {numLayer_, unitsLayer_, passFailLayer_}) paint(l, stdText, color_of(j.item));
    paint(loLimitLayer_, stdText, color_of(j.lo));
    paint(hiLimitLayer_, stdText, color_of(j.hi));
    if (adjusted)
      paint(labelLayer_, stdBlue, stdYellow);
    else
      paint(labelLayer_, stdText, stdBlack);
    updateQDasValues();
    return this;
  }
  insideColor(looks3D() ? stdBackground3D : stdBackground);
  const int n = int(numberLayers_.size());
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
  if (!(lo > -DBL_MAX) || !(hi < DBL_MAX) || !(lo < hi)) {
    slider_->disable();
    return this;
  }
  if (!slider_->enabled()) slider_->enable();
  double s = 0;
  if (numberValid_) {
    const double v = ask_double(client_, rt::sel<"number">, lo);
    s = v <= lo ? 0 : v >= hi ? 1 : (v - lo) / (hi - lo);
  }
  slider_->setValue(float(s));
  return this;
}

NumVw* NumVw::updateResults() {
  if (multiple()) {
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

// ---- multiple modes

NumVw* NumVw::updateNumbers() {
  if (!multiple()) {
    error("updateNumbers not valid for single results");
    return this;
  }
  const dbl_ary* source = nullptr;
  if (viewMode_ >= 2) {
    if (ask_int(client_, rt::sel<"nSaved">, 0) > 0)
      source = static_cast<const dbl_ary*>(client_->perform(rt::sel<"memArray">).ptr());
  } else if (ask_int(client_, rt::sel<"dataValid">, 0) == 1 && client_->respondsTo(rt::sel<"numberArray">)) {
    source = static_cast<const dbl_ary*>(client_->perform(rt::sel<"numberArray">).ptr());
  }
  if (!source || !source->items || source->count <= 0) {
    values_.clear();
    std::fill(stats_.begin(), stats_.end(), kNoValue);
    return this;
  }
  for (int32_t k = 0; k < int32_t(stats_.size()); ++k) {
    const statDescr* d = statDescrAt(k);
    stats_[size_t(k)] = !d ? kNoValue : viewMode_ == 3 ? d->value2 : d->value;
  }
  try {
    values_.assign(source->items, source->items + source->count);
  } catch (const std::bad_alloc&) {
    // The item shows nothing rather than ending the program.
    tb_printf(" Out of memory. \n");
    values_.clear();
    return this;
  }
  if (viewMode_ == 3) {
    const auto* flags = static_cast<const uint8_t*>(client_->perform(rt::sel<"flagsArray">).ptr());
    for (size_t i = 0; flags && i < values_.size(); ++i)
      if (flags[i] & 1) values_[i] = kNoValue;
  }
  return this;
}

NumVw* NumVw::formatMultiple() {
  NumVwCfg* c = numConfig();
  const int n = c ? c->nResultsShown() : 1;
  keepLayer(labelLayer_, true, config_ ? config_->labelSTR() : "");
  keepLayer(unitsLayer_, true, multipleUnitsText());
  // The number layer only measures the width of a value here.
  StringLayer* measure = textLayer(numberSTR());
  sizeLayer(measure);
  releaseLayer(numLayer_);
  releaseRows();
  const int h = labelLayer_->outsideHeight();
  const int w = std::max({labelLayer_->outsideWidth(), unitsLayer_->outsideWidth(), measure->outsideWidth()});
  measure->free();
  const PT o = BorderLayer::origin();
  const int x = pt_x(o);
  int y = pt_y(o);
  labelLayer_->outsideWidth(int16_t(w));
  unitsLayer_->outsideWidth(int16_t(w));
  labelLayer_->outsideOrigin(pt_make(x, y));
  unitsLayer_->outsideOrigin(pt_make(x, y + h));
  int row = y + 2 * h + (n >= 1 ? 5 : 0);
  auto addRow = [&](std::vector<StringLayer*>& rows, const std::string& blanks) {
    StringLayer* l = textLayer(blanks);
    l->insideColor(stdBlack);
    l->attachTo(this);
    l->outsideExtent(pt_make(w, h));
    l->outsideOrigin(pt_make(x, row));
    rows.push_back(l);
    row += h;
  };
  const std::string blanks(size_t(std::max(numWidth_, 0)), ' ');
  for (int i = 0; i < n; ++i) addRow(numberLayers_, blanks);
  if (nStatsSelected_ >= 1) row += 5;
  for (int k = 0; k < nStatsSelected_; ++k) addRow(statLayers_, blanks);
  BorderLayer::extent(pt_make(w, row - y));
  return this;
}

NumVw* NumVw::firstResultShown(int32_t index) {
  if (index > nResults()) return this;
  firstResultShown_ = index;
  return updateResults();
}

std::string NumVw::numberAsStrAt(int index) const {
  if (index < 0 || index >= nResults()) return std::string(size_t(std::max(numWidth_, 0)), ' ');
  const double v = values_[size_t(index)];
  return num_row_text(v, !is_no_value(v), 2, numPrec_, fmtType_, numWidth_, colWidth_);
}

NumVw* NumVw::setStatSelections(const int8_t codes[kStatCount]) {
  nStatsSelected_ = 0;
  const statDescr* descrs = multiple() && numConfig() ? static_cast<const statDescr*>(numConfig()->statDescrs()) : nullptr;
  for (int i = 0; i < kStatCount; ++i) {
    statSelections_[i] = -1;
    if (!codes || codes[i] < 0) continue;
    ++nStatsSelected_;
    // A chosen statistic the result does not compute still takes its row, which stays blank.
    if (descrs && descrs[i].enabled) statSelections_[i] = codes[i];
  }
  stats_.assign(size_t(nStatsSelected_), kNoValue);
  if (multiple()) updateNumbers();
  doLayout();
  return this;
}

statDescr* NumVw::statDescrAt(int32_t row) const {
  NumVwCfg* c = numConfig();
  if (!multiple() || !c || row < 0) return nullptr;
  for (int i = 0; i < kStatCount; ++i)
    if (statSelections_[i] == row) {
      auto* descrs = static_cast<statDescr*>(c->statDescrs());
      return descrs ? &descrs[i] : nullptr;
    }
  return nullptr;
}

std::string NumVw::statAsStrAt(int row) const {
  if (!multiple()) {
    const_cast<NumVw*>(this)->error("statAsStrAt: not available for single results");
    return "";
  }
  const double x = row >= 0 && row < int(stats_.size()) ? stats_[size_t(row)] : kNoValue;
  const statDescr* d = statDescrAt(row);
  if (!d || is_no_value(x)) return std::string(size_t(std::max(numWidth_, 0)), ' ');
  if (d->isCount) return num_int_text(int64_t(std::llround(x)), true, 2, numWidth_, colWidth_);
  return num_row_text(x, true, 2, d->hasUnits ? numPrec_ : 3, fmtType_, numWidth_, colWidth_);
}

int32_t NumVw::maxColWidth() {
  if (!multiple()) {
    error("maxColWidth not available for VIEW_MODE_SINGLE");
    return 0;
  }
  size_t longest = 0;
  auto measure = [&longest](StringLayer* l) {
    if (!l) return;
    rt::CharString* t = l->asText();
    if (t) {
      longest = std::max(longest, std::strlen(t->str()));
      t->free();
    }
  };
  measure(labelLayer_);
  measure(unitsLayer_);
  for (StringLayer* l : numberLayers_) measure(l);
  for (StringLayer* l : statLayers_) measure(l);
  return int32_t(longest);
}

int32_t NumVw::layerHeight() const {
  for (StringLayer* l : {numLayer_, labelLayer_, unitsLayer_})
    if (l) return l->outsideHeight();
  return 0;
}

// ---- menus and entry dialogs

Menu1* NumVw::menu() {
  auto* root = static_cast<Menu1*>(Menu::str(Menu1::staticClass(), defaultItemTypeSTR()));
  const bool single = !multiple();
  addLeadingEntries(root);
  if (ask_int(client_, rt::sel<"userLimits">, 0)) root->append(submenu("Limits", rt::sel<"limitsMenuCltn">, this));
  if (offersAdjustment()) root->append(submenu("Adjustment", rt::sel<"mapMenuCltn">, this));
  if (single) root->append(entry("Move", rt::sel<"moveFromUser">));
  root->append(nameMenu());
  root->append(submenu("Value Format", rt::sel<"formatMenuCltn">, this));
  if (single) root->append(layoutMenu());
  if (single && !windowIs("ReportVwCfg")) {
    root->append(fontMenu());
    root->append(entry("Border ...", rt::sel<"borderWidthFromUser">));
  }
  if (single && (windowIs("ProcessVwCfg") || windowIs("DataVwCfg"))) {
    // One entry per 2-D plot cell of the result: it adds a plot item of that cell to the window.
    Menu1* plots = static_cast<Menu1*>(Menu::str(Menu1::staticClass(), "New Plot"));
    const rt::Class* plotClass = rt::class_named("D2PlotDC");
    rt::Object* children = client_ && client_->respondsTo(rt::sel<"children">) ? client_->perform(rt::sel<"children">).obj() : nullptr;
    auto* list = children && children->isKindOf(rt::OrdCltn::staticClass()) ? static_cast<rt::OrdCltn*>(children) : nullptr;
    for (uint32_t i = 0; plotClass && list && i < list->size(); ++i) {
      rt::Object* child = list->at(int(i));
      if (!child || !child->isKindOf(plotClass) || !child->respondsTo(rt::sel<"menuWithSelector:receiver:">)) continue;
      if (Menu* m = child->perform(rt::sel<"menuWithSelector:receiver:">, rt::sel<"menuSelection:">, config_->backConfig()).as<Menu>())
        plots->append(m);
    }
    if (plots->size() > 0)
      root->append(plots);
    else
      plots->free();
  }
  if (single && offersQDas())
    root->append(submenu("Q-DAS", rt::sel<"qDasMenuCltn">, this));
  if (single) root->append(entry(deleteEntryText(), rt::sel<"askDelete">));
  return root;
}

bool NumVw::windowIs(const char* className) const {
  const rt::Class* cls = rt::class_named(className);
  Config* window = config_ ? config_->backConfig() : nullptr;
  return cls && window && window->isKindOf(cls);
}

bool NumVw::offersQDas() const {
  return windowIs("QDasReportVwCfg") && config_->readOnly() && !cells::text_of(client_, "pathName").empty();
}

bool NumVw::offersAdjustment() const {
  return mappingMgr_ && ask_int(client_, rt::sel<"mappingIsAdjustable">, 0) == 1;
}

rt::OrdCltn* NumVw::formatMenuCltn() {
  auto* list = rt::make<rt::OrdCltn>();
  char text[64];
  std::snprintf(text, sizeof text, "Width: %2d ...", int(numWidth_));
  list->add(menu_entry(text, rt::sel<"numWidthFromUser">, this));
  std::snprintf(text, sizeof text, "Decimal Places: %2d ...", int(numPrec_));
  list->add(menu_entry(text, rt::sel<"numPrecFromUser">, this));
  Menu* as = Menu::str(Menu::staticClass(), "Display As");
  formatEntries_.clear();
  struct Sample {
    char type;
    const char* text;
  } const samples[] = {{'f', "  -123.45"}, {'z', " -0123.45"}, {'E', " -1.2E+02"}};
  for (const Sample& s : samples) {
    const std::string t = (s.type == fmtType_ ? "*" : " ") + std::string(s.text);
    Menu* m = menu_entry(t, rt::sel<"selectFmtType:">, this);
    formatEntries_.push_back(m);
    as->append(m);
  }
  list->add(as);
  return list;
}

NumVw* NumVw::selectFmtType(rt::Object* chosen) {
  rt::Object* m = chosen;
  if (chosen && chosen->respondsTo(rt::sel<"menu">)) m = chosen->perform(rt::sel<"menu">).obj();
  static constexpr char kTypes[] = {'f', 'z', 'E'};
  for (size_t i = 0; i < formatEntries_.size() && i < 3; ++i)
    if (formatEntries_[i] == m && numConfig()) numConfig()->fmtType(kTypes[i]);
  return this;
}

double NumVw::askNumber(const char* description, double initial, double lo, double hi, bool* escaped) {
  NumField* f = NumField::descrSTRNumberMinMax(description, initial, lo, hi);
  f->outsideTopCenter(outsideBottomCenter());
  EventQ::flush();
  f->edit();
  *escaped = f->wasEscaped() != 0;
  const double v = f->asDouble();
  f->free();
  return v;
}

NumVw* NumVw::numberFromUser() {
  bool escaped = false;
  const double lo = boundShown(ask_double(client_, rt::sel<"minNumber">, -kNoValue));
  const double hi = boundShown(ask_double(client_, rt::sel<"maxNumber">, kNoValue));
  const double v = askNumber("number", numberValid_ ? number_ : kNoValue, lo, hi, &escaped);
  if (escaped) return this;
  if (is_no_value(v) && !ask_int(client_, rt::sel<"hugeAllowed">, 0)) return this;
  numberToClient(v);
  return this;
}

NumVw* NumVw::numWidthFromUser() {
  bool escaped = false;
  const double v = askNumber("width", numWidth_, 1, 40, &escaped);
  if (!escaped && !is_no_value(v) && numConfig()) numConfig()->numWidth(int32_t(v));
  return this;
}

NumVw* NumVw::numPrecFromUser() {
  bool escaped = false;
  const double v = askNumber("precision", numPrec_, 0, 25, &escaped);
  if (!escaped && !is_no_value(v) && numConfig()) numConfig()->numPrec(int32_t(v));
  return this;
}

namespace {

// The limits a user edits: description, the manager's setters, the allowed range.
struct LimitEntry {
  const char* prefix;
  const char* description;
  const char* unitsDescription;
  rt::Sel setter, inUnitsSetter, validSetter;
  double lo, hi;
};
const LimitEntry kLimitEntries[] = {
    {"High: ", "high limit", "high limit", rt::sel<"hiLimit:">, rt::sel<"hiLimit:inUnits:">, rt::sel<"hiLimitValid:">, -kNoValue,
     kNoValue},
    {"Low:  ", "low limit", "low limit", rt::sel<"loLimit:">, rt::sel<"loLimit:inUnits:">, rt::sel<"loLimitValid:">, -kNoValue,
     kNoValue},
    {"Nominal Value:  ", "nominal value", "nominal value", rt::sel<"nominalValue:">, rt::sel<"nominalValue:inUnits:">,
     rt::sel<"nominalValueValid:">, -kNoValue, kNoValue},
    {"High Allowance: ", "high allowace", "high allowance", rt::sel<"hiAllowance:">, rt::sel<"hiAllowance:inUnits:">,
     rt::sel<"hiAllowanceValid:">, 0, kNoValue},
    {"Low Allowance:  ", "low allowance", "low allowance", rt::sel<"loAllowance:">, rt::sel<"loAllowance:inUnits:">,
     rt::sel<"loAllowanceValid:">, -kNoValue, 0}};

}  // namespace

std::string NumVw::limitSTR(int which) const {
  switch (which) {
    case 0: return hiLimitSTR();
    case 1: return loLimitSTR();
    case 2: return nominalValueSTR();
    case 3: return hiAllowanceSTR();
    default: return loAllowanceSTR();
  }
}

bool NumVw::limitCopy(int which, double* v) const {
  const bool* flags[] = {&limits_.hiLimitValid, &limits_.loLimitValid, &limits_.nominalValid,
                         &limits_.hiAllowanceValid, &limits_.loAllowanceValid};
  const double* values[] = {&limits_.hiLimit, &limits_.loLimit, &limits_.nominal, &limits_.hiAllowance,
                            &limits_.loAllowance};
  *v = *flags[which] ? *values[which] : kNoValue;
  return *flags[which];
}

NumVw* NumVw::limitFromUser(int which) {
  updateLimits();
  const LimitEntry& e = kLimitEntries[which];
  double initial = kNoValue;
  limitCopy(which, &initial);
  bool escaped = false;
  const double v = askNumber(entryUnitsText().empty() ? e.description : e.unitsDescription, initial, e.lo, e.hi, &escaped);
  if (escaped || !limitsMgr_) return this;
  if (is_no_value(v))
    limitsMgr_->perform(e.validSetter, 0);
  else
    managerSet(limitsMgr_, e.setter, e.inUnitsSetter, v);
  return this;
}

NumVw* NumVw::hiLimitFromUser() { return limitFromUser(0); }
NumVw* NumVw::loLimitFromUser() { return limitFromUser(1); }
NumVw* NumVw::nominalValueFromUser() { return limitFromUser(2); }
NumVw* NumVw::hiAllowanceFromUser() { return limitFromUser(3); }
NumVw* NumVw::loAllowanceFromUser() { return limitFromUser(4); }

rt::OrdCltn* NumVw::limitsMenuCltn() {
  updateLimits();
  auto* list = rt::make<rt::OrdCltn>();
  static const rt::Sel ops[] = {rt::sel<"hiLimitFromUser">, rt::sel<"loLimitFromUser">,
                                rt::sel<"nominalValueFromUser">, rt::sel<"hiAllowanceFromUser">,
                                rt::sel<"loAllowanceFromUser">};
  for (int i = 0; i < 5; ++i) {
    const std::string text = kLimitEntries[i].prefix + limitSTR(i) + entryUnitsText() + " ...";
    list->add(menu_entry(text, ops[i], this));
  }
  Menu* high = submenu("High Limit Type", rt::sel<"hiLimitTypeMenuCltn">, this);
  Menu* low = submenu("Low Limit Type ", rt::sel<"loLimitTypeMenuCltn">, this);
  // A unit-aware item offers the low type first.
  list->add(showsUnits() ? low : high);
  list->add(showsUnits() ? high : low);
  return list;
}

rt::OrdCltn* NumVw::limitTypeMenuCltn(bool high) {
  auto* list = rt::make<rt::OrdCltn>();
  const int32_t type = ask_int(limitsMgr_, high ? rt::Sel(rt::sel<"hiLimitType">) : rt::Sel(rt::sel<"loLimitType">), 0);
  list->add(menu_entry(std::string(type == 1 ? "*" : " ") + "Specification Limit",
                       high ? rt::Sel(rt::sel<"hiLimitTypeSpecFromUser">) : rt::Sel(rt::sel<"loLimitTypeSpecFromUser">),
                       this));
  list->add(menu_entry(std::string(type == 2 ? "*" : " ") + "Natural Boundary   ",
                       high ? rt::Sel(rt::sel<"hiLimitTypeNaturalBoundFromUser">)
                            : rt::Sel(rt::sel<"loLimitTypeNaturalBoundFromUser">),
                       this));
  return list;
}

NumVw* NumVw::limitType(bool high, int32_t type) {
  if (limitsMgr_) limitsMgr_->perform(high ? rt::Sel(rt::sel<"hiLimitType:">) : rt::Sel(rt::sel<"loLimitType:">), type);
  return this;
}

// ---- adjustment and Q-DAS values

bool NumVw::mappingActive() const { return mappingMgr_ && ask_int(mappingMgr_, rt::sel<"isActive">, 0) != 0; }

std::string NumVw::mapScaleSTR() const {
  if (!mappingActive()) return "";
  const double v = ask_double(mappingMgr_, rt::sel<"dblScale">, kNoValue);
  return valueSTR(v, !is_no_value(v));
}

std::string NumVw::mapOffsetSTR() const {
  if (!mappingActive()) return "";
  const double v = managerNumber(mappingMgr_, rt::sel<"dblOffset">, rt::sel<"dblOffsetInUnits:">);
  return valueSTR(v, !is_no_value(v));
}

rt::OrdCltn* NumVw::mapMenuCltn() {
  auto* list = rt::make<rt::OrdCltn>();
  list->add(menu_entry("Scale: " + mapScaleSTR() + (showsUnits() ? " " + std::string(8, ' ') : "") + " ...",
                       rt::sel<"mapScaleFromUser">, this));
  list->add(menu_entry("Offset: " + mapOffsetSTR() + entryUnitsText() + " ...", rt::sel<"mapOffsetFromUser">, this));
  return list;
}

NumVw* NumVw::mapScaleFromUser() {
  if (!mappingMgr_) return this;
  bool escaped = false;
  const double v = askNumber("Scale", ask_double(mappingMgr_, rt::sel<"dblScale">, kNoValue), -kNoValue, kNoValue,
                             &escaped);
  if (!escaped) mappingMgr_->perform(rt::sel<"dblScale:">, v);
  return this;
}

NumVw* NumVw::mapOffsetFromUser() {
  if (!mappingMgr_) return this;
  bool escaped = false;
  const double v = askNumber("Offset", managerNumber(mappingMgr_, rt::sel<"dblOffset">, rt::sel<"dblOffsetInUnits:">),
                             -kNoValue, kNoValue, &escaped);
  if (!escaped) managerSet(mappingMgr_, rt::sel<"dblOffset:">, rt::sel<"dblOffset:inUnits:">, v);
  return this;
}

NumVw* NumVw::updateQDasValues() {
  standardValueValid_ = resolutionValid_ = false;
  rt::Object* m = qDasRsltDataMgr_;
  if (!m) return this;
  standardValueValid_ = ask_int(m, rt::sel<"standardValueValid">, 0) != 0;
  if (standardValueValid_)
    standardValue_ = managerNumber(m, rt::sel<"standardValue">, rt::sel<"standardValueInUnits:">);
  resolutionValid_ = ask_int(m, rt::sel<"resolutionValid">, 0) != 0;
  if (resolutionValid_) resolution_ = managerNumber(m, rt::sel<"resolution">, rt::sel<"resolutionInUnits:">);
  // A value that does not convert counts as not set.
  if (is_no_value(standardValue_)) standardValueValid_ = false;
  if (is_no_value(resolution_)) resolutionValid_ = false;
  return this;
}

std::string NumVw::standardValueSTR() const {
  return standardValueValid_ ? valueSTR(standardValue_, true) : dashText();
}

std::string NumVw::resolutionSTR() const { return resolutionValid_ ? valueSTR(resolution_, true) : dashText(); }

rt::OrdCltn* NumVw::qDasMenuCltn() {
  updateQDasValues();
  auto* list = rt::make<rt::OrdCltn>();
  list->add(menu_entry("Standard Value: " + standardValueSTR() + entryUnitsText() + " ...",
                       rt::sel<"standardValueFromUser">, this));
  list->add(menu_entry("Resolution:     " + resolutionSTR() + entryUnitsText() + " ...", rt::sel<"resolutionFromUser">,
                       this));
  return list;
}

NumVw* NumVw::qDasFromUser(int which) {
  updateQDasValues();
  const bool valid = which == 0 ? standardValueValid_ : resolutionValid_;
  const double initial = valid ? (which == 0 ? standardValue_ : resolution_) : kNoValue;
  bool escaped = false;
  const double v = askNumber(which == 0 ? "Standard Value" : "Resolution", initial, -kNoValue, kNoValue, &escaped);
  rt::Object* m = qDasRsltDataMgr_;
  if (escaped || !m) return this;
  if (is_no_value(v))
    m->perform(which == 0 ? rt::Sel(rt::sel<"standardValueValid:">) : rt::Sel(rt::sel<"resolutionValid:">), 0);
  else if (which == 0)
    managerSet(m, rt::sel<"standardValue:">, rt::sel<"standardValue:inUnits:">, v);
  else
    managerSet(m, rt::sel<"resolution:">, rt::sel<"resolution:inUnits:">, v);
  return this;
}

// ---- report text

std::string NumVw::identityUnitsText() {
  if (!client_ || cells::text_of(client_, "identSTR").find("_CUSTOM_") == std::string::npos) return {};
  rt::Object* cvtr = client_->respondsTo(rt::sel<"unitsConverter">) ? client_->perform(rt::sel<"unitsConverter">).obj()
                                                                    : nullptr;
  if (!cvtr) return "(no units) ";
  // The four quantities a custom result is made with; a converter of any other class says nothing.
  static const struct {
    const rt::Class* (*cls)();
    const char* quantity;
  } kQuantities[] = {{AnUnCvtr::staticClass, "angle"},
                     {HtUnCvtr::staticClass, "height"},
                     {LnUnCvtr::staticClass, "linear"},
                     {LtUnCvtr::staticClass, "lateral"}};
  for (const auto& q : kQuantities)
    if (cvtr->isMemberOf(q.cls()))
      return std::string("(") + q.quantity + ", " + Units::abbrevSTR(ask_int(client_, rt::sel<"internalUnits">, 0)) + ") ";
  return {};
}

std::string NumVw::asText(int format) {
  if (multiple()) {
    error("asText not available for multiple results");
    return "";
  }
  const int32_t layout = config_ ? config_->layout() : 1;
  const bool shown = format == 0 || format == 3;
  auto shownText = [](StringLayer* l) {
    if (!l) return std::string();
    rt::CharString* t = l->asText();
    std::string s = t ? t->str() : "";
    if (t) t->free();
    return s;
  };
  std::string label, value, units, passFail, lo, hi, min, max;
  if (layout & kLabel) label = shown ? shownText(labelLayer_) : layerText(labelLayer_);
  value = shown ? shownText(numLayer_) : trimmed(layerText(numLayer_));
  if (!shown && value.empty()) value = "9.9e+99";
  if (showsUnits() && (layout & kUnits)) units = shown ? shownText(unitsLayer_) : layerText(unitsLayer_);
  if (layout & kPassFail) passFail = shown ? shownText(passFailLayer_) : passFailSTR();
  if ((layout & kLimits) && !(layout & kPassFail)) {
    lo = shown ? shownText(loLimitLayer_) : trimmed(loLimitSTR());
    hi = shown ? shownText(hiLimitLayer_) : trimmed(hiLimitSTR());
  }
  if (layout & kMinMax) {
    min = shown ? shownText(minNumberLayer_) : trimmed(minNumberSTR());
    max = shown ? shownText(maxNumberLayer_) : trimmed(maxNumberSTR());
  }
  // The parts of each layout in order, quoted or not in the separated formats; some start a line.
  struct Part {
    const std::string* text;
    bool quoted, newLine;
  };
  const Part L{&label, true, false}, V{&value, false, false}, U{&units, true, false}, P{&passFail, true, false},
      Lo{&lo, false, false}, Hi{&hi, false, false}, Mn{&min, false, false}, Mx{&max, false, false};
  auto below = [](Part p) {
    p.newLine = true;
    return p;
  };
  std::vector<Part> parts;
  switch (layout) {
    case 0x01: parts = {L, V}; break;
    case 0x05: parts = {L, V, P}; break;
    case 0x09: parts = {L, V, Lo, Hi}; break;
    case 0x10: parts = {V}; break;
    case 0x11: parts = {L, below(V)}; break;
    case 0x81: parts = {L, V, Mn, Mx}; break;
    default:
      if (!showsUnits()) {
        parts = layout == 0x51 ? std::vector<Part>{L, V} : std::vector<Part>{V};
        break;
      }
      switch (layout) {
        case 0x02: parts = {V, U}; break;
        case 0x07: parts = {L, V, U, P}; break;
        case 0x0b: parts = {L, V, U, Lo, Hi}; break;
        case 0x12: parts = {V, below(U)}; break;
        case 0x13: parts = {L, below(V), U}; break;
        case 0x23: parts = {L, below(V), below(U)}; break;
        case 0x83: parts = {L, V, U, Mn, Mx}; break;
        default: parts = {L, V, U};
      }
  }
  const char* sep = format == 2 ? "\t" : ",";
  std::string text;
  for (const Part& p : parts) {
    if (p.newLine) text += "\n";
    if (shown) {
      text += *p.text;
    } else {
      text += p.quoted ? "\"" + *p.text + "\"" : *p.text;
      text += sep;
    }
  }
  return text;
}

rt::CharString* NumVw::asTextNew(int32_t format) { return rt::CharString::sprintf("%s", asText(format).c_str()); }

// ---- pointer and notifications

int NumVw::leftButtonDown() {
  if (!config_ || config_->readOnly() || !ask_int(client_, rt::sel<"isEnabled">, 1)) return 1;
  bool inside = true;
  while (EventQ::leftButtonDown()) {
    const bool now = containsPt(EventQ::origin()) != 0;
    if (now != inside && numLayer_) {
      if (now)
        numLayer_->highlight();
      else
        numLayer_->unHighlight();
    }
    inside = now;
  }
  if (numLayer_) numLayer_->unHighlight();
  if (containsPt(EventQ::origin())) numberFromUser();
  return 1;
}

int NumVw::middleButtonDown() { return multiple() ? 1 : ItemVw::middleButtonDown(); }

void NumVw::updateBecause(rt::Object* sender, rt::Sel aspect) {
  ItemVw::updateBecause(sender, aspect);
  if (!sender) return;
  if (slider_ && sender == slider_) {
    const double lo = ask_double(client_, rt::sel<"minNumber">, -kNoValue);
    const double hi = ask_double(client_, rt::sel<"maxNumber">, kNoValue);
    if (lo > -DBL_MAX && hi < DBL_MAX && lo < hi && numConfig())
      numConfig()->number(lo + double(slider_->currentValue()) * (hi - lo));
    return;
  }
  NumVwCfg* c = numConfig();
  if (!c || sender != c) return;
  auto is = [aspect](rt::Sel s) { return aspect == s; };
  auto relayout = [this](auto&& step) {
    const bool shown = visible();
    if (shown) erase();
    step();
    doLayout();
    if (shown) show();
  };
  // The label, font and layout are the item base's: it lays the item out again.
  if (is(rt::sel<"changed">) || is(rt::sel<"activate">)) {
    if (!multiple()) {
      updateNumber();
      updateSlider();
      updateResults();
    } else if (viewMode_ == 1 || is(rt::sel<"activate">)) {
      updateNumbers();
      updateResults();
    }
  } else if (is(rt::sel<"limitsMgr">)) {
    if (!multiple()) {
      updateNumber();
      updateSlider();
      updateResults();
      doLayout();
    } else if (viewMode_ == 1) {
      updateNumbers();
      updateResults();
    }
  } else if (is(rt::sel<"accumulate::">) || is(rt::sel<"restoreLast">) || is(rt::sel<"nSaved:">)) {
    if (viewMode_ >= 2) {
      updateNumbers();
      updateResults();
    }
  } else if (is(rt::sel<"clearMemory">)) {
    if (viewMode_ >= 2) {
      clearData();
      updateResults();
    }
  } else if (is(rt::sel<"numWidth:">)) {
    relayout([this, c] { numWidth_ = c->numWidth(); });
  } else if (is(rt::sel<"nResultsShown:">)) {
    relayout([this] { firstResultShown_ = 0; });
  } else if (is(rt::sel<"numPrec:">)) {
    numPrec_ = c->numPrec();
    updateResults();
  } else if (is(rt::sel<"fmtType:">)) {
    fmtType_ = char(c->fmtType());
    updateResults();
  } else if (is(rt::sel<"minNumber:">) || is(rt::sel<"maxNumber:">)) {
    updateSlider();
  } else if (is(rt::sel<"deactivate">)) {
    clearData();
    updateResults();
  }
}

void NumVw::terminate() {
  if (slider_) slider_->removeDependent(this);
  releaseRows();
  freeFrontLayers();
  numLayer_ = unitsLayer_ = labelLayer_ = passFailLayer_ = loLimitLayer_ = hiLimitLayer_ = nullptr;
  minNumberLayer_ = maxNumberLayer_ = nullptr;
  slider_ = nullptr;
  ItemVw::terminate();
}
