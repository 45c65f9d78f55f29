/*
 * Draws a number cell as an item built from small text layers, and keeps those layers in step with
 * the configuration. Settings and the value are copied from the configuration into members, the
 * layout code turns them into layers, and colours are applied last. Notices from the configuration
 * arrive in updateBecause, which redoes just the stages the change affects. Values entered through
 * the slider travel the other way, into the configuration, and are read back by updateNumber.
 * Single values use one layer per part, while multiple results use rows of layers, and the two
 * sets are not kept together.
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

// Menu entries and submenus reach the view by selector, so an operation named in a menu must be
// listed here. Some selectors differ from their method: "asText:" runs asTextNew.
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

// One layout choice: the bit mask that selects the parts shown, its menu name, and whether it is
// offered only for a cell with user limits.
struct LayoutName {
  int32_t layout;
  const char* name;
  bool withLimitsOnly;
};
constexpr LayoutName kLayouts[] = {{0x01, "Name Value", false},          {0x05, "Name Value P/F", true},
                                   {0x09, "Name Value [ lo, hi ]", true}, {0x81, "Name Value [ min, max ]", false},
                                   {0x11, "Name / Value", false},        {0x10, "Value", false}};

// The first character is kept free for the '*' that marks the current layout, so "Value" at width
// 24 becomes 25 characters. A longer name is not cut.
std::string padded(const char* name, size_t width) {
  std::string t = std::string(" ") + name;
  if (t.size() < width + 1) t.append(width + 1 - t.size(), ' ');
  return t;
}

}  // namespace

namespace numvw {

Menu* menu_entry(const std::string& text, rt::Sel op, rt::Object* receiver) {
  return Menu::strSelectorReceiver(Menu1::staticClass(), text.c_str(), op, receiver);
}

// The submenu holds no entries of its own, only the receiver and the selector of an operation that
// answers a list of them, as layoutMenuCltn does.
Menu* submenu(const char* text, rt::Sel childOp, rt::Object* receiver) {
  auto* m = static_cast<AdHocMenu*>(Menu::str(AdHocMenu::staticClass(), text));
  m->childObject(receiver);
  m->childSelector(childOp);
  return m;
}

}  // namespace numvw

using namespace numvw;

NumVw* NumVw::createViewOf(const rt::Class* cls, ItemVwCfg* config, Layer* masterView) {
  // A class that is null or not derived from NumVw is replaced by NumVw, which makes the cast
  // below valid.
  if (!cls || !cls->isSubclassOf(staticClass())) cls = staticClass();
  auto* v = static_cast<NumVw*>(ItemVw::createViewOf(cls, config, masterView));
  NumVwCfg* c = v->numConfig();
  // These copies must be in place before the first layout, because the number's text is formed
  // from width, precision and format. With another kind of configuration the members keep their
  // initial values.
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
  // The value is fetched before this call, since layers are created with their text and sized to
  // it.
  v->doLayout();
  v->setColors();
  if (!v->multiple()) v->updateSlider();
  return v;
}

// Answers null for a missing configuration or one of another class, so callers test the result
// before using it.
NumVwCfg* NumVw::numConfig() const {
  return config_ && config_->isKindOf(NumVwCfg::staticClass()) ? static_cast<NumVwCfg*>(config_) : nullptr;
}

// ---- layouts

std::vector<num_layout_row> NumVw::layoutTable() {
  // Both the menu and selectLayout build their rows here, so the texts they compare have the same
  // names and padding as long as the cell's userLimits answer is the same.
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
    // Three filters: no slider on a read-only item, no min/max unless the item type code is 0, and
    // no pass/fail or limits without user limits.
    if (readOnly && (r.layout & kSlider)) continue;
    if (defaultItemTypeCode() != 0 && (r.layout & kMinMax)) continue;
    if (!userLimits && (r.layout & (kPassFail | kLimits))) continue;
    // Overwrites the free first character, so marking a row does not change its length.
    r.text[0] = r.layout == current ? '*' : ' ';
    list->add(menu_entry(r.text, rt::sel<"selectLayout:">, this));
  }
  return list;
}

NumVw* NumVw::selectLayout(rt::Object* chosen) {
  Menu* m = nullptr;
  // The choice may be an object that knows its menu entry or the entry itself; both are tried.
  if (chosen && chosen->respondsTo(rt::sel<"menu">)) m = chosen->perform(rt::sel<"menu">).as<Menu>();
  if (!m) m = rt::Value(chosen).as<Menu>();
  if (!m || !config_) return this;
  // Entries are matched by text from the second character on, because the first may be a star.
  // Only the configuration is changed here; the item is laid out again when the configuration
  // reports it.
  for (const num_layout_row& r : layoutTable())
    if (std::strcmp(r.text.c_str() + 1, m->str() + 1) == 0) {
      config_->layout(r.layout);
      break;
    }
  return this;
}

// Formatting can create new layers, so texts or colours are applied after it, not before.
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
  // Off the character grid a layer gets 6 more pixels of width, so text 50 wide has a layer of 56.
  // On the grid the extent stays as the layer reports it.
  if (!charGridMode_) e = pt_make(pt_x(e) + 6, pt_y(e));
  l->extent(e);
}

// The font is set here, before sizeLayer asks the layer for its extent; a later font change would
// need a new sizing.
StringLayer* NumVw::textLayer(const std::string& text) {
  StringLayer* l = StringLayer::str(StringLayer::staticClass(), text.c_str());
  if (font_) l->font(font_);
  l->borderWidth(0);
  if (config_ && config_->readOnly() && stdBlack) l->insideColor(stdBlack);
  return l;
}

// Detaches the layer before freeing it and clears the caller's own pointer through the reference,
// so the member does not dangle.
void NumVw::releaseLayer(StringLayer*& slot) {
  if (!slot) return;
  slot->removeFromBackLayer();
  slot->free();
  slot = nullptr;
}

// Brings one slot to the wanted state: removed, created or given new text. An existing layer is
// reused, and any wanted layer is sized again because its text may have changed length.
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
    // Compares addresses only, since the layer asked about may already have been freed.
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
    // Cleared even when some rows were skipped, so no pointer to a freed layer stays behind.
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
      // Being a dependent is what brings the slider's movements to updateBecause.
      slider_->addDependent(this);
      slider_->attachTo(this);
    }
    updateSlider();
  } else if (slider_) {
    // The link is undone before the slider is freed, mirroring the order in which it was set up.
    slider_->removeDependent(this);
    slider_->removeFromBackLayer();
    slider_->free();
    slider_ = nullptr;
  }
}

// The item spans from its origin to this layer's corner, so the layer passed must reach furthest
// right and down. The corner pixel counts as inside, hence the 1: from 10 to 59 is 50 pixels.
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
  // Limits are brought up to date before the pass/fail and limit texts are formed as arguments
  // below.
  if (layout & (kPassFail | kLimits)) updateLimits();
  keepLayer(passFailLayer_, layout & kPassFail, passFailLayerText());
  // The brackets are split over two layers, which read "[ lo, hi ]" when placed side by side; the
  // min/max pair works the same way.
  keepLayer(loLimitLayer_, layout & kLimits, "[ " + loLimitSTR());
  keepLayer(hiLimitLayer_, layout & kLimits, ", " + hiLimitSTR() + " ]");
  keepLayer(minNumberLayer_, layout & kMinMax, "[ " + minNumberSTR());
  keepLayer(maxNumberLayer_, layout & kMinMax, ", " + maxNumberSTR() + " ]");
}

NumVw* NumVw::formatSingle() {
  // Rows left from showing multiple results go first, as the single layers take their place.
  releaseRows();
  const int32_t layout = config_ ? config_->layout() : 1;
  keepSingleLayers(layout);

  // Placement: each layer beside the one before (1 pixel apart), from the item's origin.
  const PT origin = BorderLayer::origin();
  auto beside = [](Layer* l, Layer* prev) { l->outsideOrigin(pt_make(prev->outsideRight() + 1, prev->outsideTop())); };
  Layer* last = numLayer_;
  // The cases for 0x11 and 0x51 use the label and the slider without a null test, relying on
  // keepSingleLayers to have made them for the same layout bits.
  switch (layout) {
    case 0x10:
      numLayer_->outsideOrigin(origin);
      break;
    case 0x11: {
      // Both layers take the larger width so that the lower one's corner bounds the whole item in
      // extentFrom.
      const int16_t w = std::max(labelLayer_->outsideWidth(), numLayer_->outsideWidth());
      labelLayer_->outsideWidth(w);
      numLayer_->outsideWidth(w);
      labelLayer_->outsideOrigin(origin);
      numLayer_->outsideOrigin(pt_make(labelLayer_->outsideLeft(), labelLayer_->outsideBottom() + 1));
      break;
    }
    case 0x51:
      slider_->outsideOrigin(origin);
      // As wide as the label and number together, so the row below it lines up and the number's
      // corner marks the item's end.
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
        // Parts the layout leaves out are null and skipped, which closes the gap. The number layer
        // is always present, so last ends on a real layer.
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
  // Cleared first so that each early return leaves the number invalid and it is shown as blanks.
  numberValid_ = 0;
  if (multiple()) {
    error("updateNumber only valid for single results");
    return this;
  }
  NumVwCfg* c = numConfig();
  if (!c || c->active() != 1 || c->numberValid() != 1) return this;
  number_ = c->number();
  // The configuration may call the number valid while it holds the no-value mark; that too counts
  // as invalid.
  numberValid_ = is_no_value(number_) ? 0 : 1;
  return this;
}

// Changes the data only; updateBecause calls updateResults afterwards to show it. For multiple
// results the lists keep their size and are filled with the no-value mark.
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

// Read back from the layer, so the text is empty when the layout shows no label.
std::string NumVw::labelSTR() const { return layerText(labelLayer_); }

std::string NumVw::unitsSTR() const { return layerText(unitsLayer_); }

// ---- pointer and notifications

int NumVw::leftButtonDown() {
  // A read-only or disabled item still answers 1, so the click counts as handled.
  if (!config_ || config_->readOnly() || !ask_int(client_, rt::sel<"isEnabled">, 1)) return 1;
  bool inside = true;
  while (EventQ::leftButtonDown()) {
    const bool now = containsPt(EventQ::origin()) != 0;
    // The highlight changes only when the pointer crosses the item's edge, not at each pass of the
    // loop.
    if (now != inside && numLayer_) {
      if (now)
        numLayer_->highlight();
      else
        numLayer_->unHighlight();
    }
    inside = now;
  }
  if (numLayer_) numLayer_->unHighlight();
  // Entry starts on release, and only over the item, so dragging off it before letting go cancels.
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
    // The slider's value is a fraction of the range: with bounds 10 and 20, 0.25 gives 12.5.
    // Missing, equal or reversed bounds leave the number alone. number_ is not set here;
    // updateNumber takes it from the configuration.
    if (lo > -DBL_MAX && hi < DBL_MAX && lo < hi && numConfig())
      numConfig()->number(lo + double(slider_->currentValue()) * (hi - lo));
    return;
  }
  NumVwCfg* c = numConfig();
  // From here on only this item's own configuration counts; notices from other senders were left
  // to the base class.
  if (!c || sender != c) return;
  auto is = [aspect](rt::Sel s) { return aspect == s; };
  // For changes that alter the item's size. The old picture is erased before the step runs, while
  // the item still has the extent it was drawn with.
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
    // Starts again at the first result, so an old scroll position cannot lie outside the new
    // number of rows.
    relayout([this] { firstResultShown_ = 0; });
  } else if (is(rt::sel<"numPrec:">)) {
    // Precision and format alter the text but not the field width, so new texts are enough and no
    // layout is needed.
    numPrec_ = c->numPrec();
    updateResults();
  } else if (is(rt::sel<"fmtType:">)) {
    fmtType_ = char(c->fmtType());
    updateResults();
  } else if (is(rt::sel<"minNumber:">) || is(rt::sel<"maxNumber:">)) {
    updateSlider();
  } else if (is(rt::sel<"deactivate">)) {
    // The data is cleared before the redraw, so an inactive item shows blanks and not its last
    // value.
    clearData();
    updateResults();
  }
}

void NumVw::terminate() {
  // The slider is unlinked while it still exists, since it is attached to this view and goes with
  // the front layers.
  if (slider_) slider_->removeDependent(this);
  releaseRows();
  freeFrontLayers();
  // These pointers refer to layers that are gone now; they are cleared before the base class
  // finishes, so nothing it calls can reach them.
  numLayer_ = unitsLayer_ = labelLayer_ = passFailLayer_ = loLimitLayer_ = hiLimitLayer_ = nullptr;
  minNumberLayer_ = maxNumberLayer_ = nullptr;
  slider_ = nullptr;
  ItemVw::terminate();
}
