/*
 * Builds the item's context menu and runs the entry dialogs behind it. menu() names most sub-menus
 * by a selector, and the matching ...MenuCltn method builds the entries when the sub-menu opens,
 * so they show the values of that moment. Choosing an entry sends a ...FromUser method, which asks
 * for a number through askNumber and hands it to the configuration, the client or a manager. The
 * view's own copies of limits and Q-DAS values are reloaded before they are shown or offered for
 * editing.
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

// ---- menus and entry dialogs

Menu1* NumVw::menu() {
  // Entries are appended in display order. Those guarded by single are left out in the multiple
  // modes, where the item shows a column of results.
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
    // The client may be absent, may not answer children, or may answer something other than an
    // ordered collection; in each case list is null and the loop adds nothing.
    rt::Object* children = client_ && client_->respondsTo(rt::sel<"children">) ? client_->perform(rt::sel<"children">).obj() : nullptr;
    auto* list = children && children->isKindOf(rt::OrdCltn::staticClass()) ? static_cast<rt::OrdCltn*>(children) : nullptr;
    for (uint32_t i = 0; plotClass && list && i < list->size(); ++i) {
      rt::Object* child = list->at(int(i));
      if (!child || !child->isKindOf(plotClass) || !child->respondsTo(rt::sel<"menuWithSelector:receiver:">)) continue;
      // The receiver is the window's configuration, not this item, since the chosen plot becomes a
      // new item of the window. A child may return no menu and is then skipped.
      if (Menu* m = child->perform(rt::sel<"menuWithSelector:receiver:">, rt::sel<"menuSelection:">, config_->backConfig()).as<Menu>())
        plots->append(m);
    }
    // Only an appended menu is handed over to root; an empty one has to be freed here.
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

// False when the class name is unknown, or when the item has no configuration or window, so
// callers need no checks of their own.
bool NumVw::windowIs(const char* className) const {
  const rt::Class* cls = rt::class_named(className);
  Config* window = config_ ? config_->backConfig() : nullptr;
  return cls && window && window->isKindOf(cls);
}

// windowIs comes first because it also proves config_ non-null for the readOnly call after it. The
// client must also have a non-empty pathName.
bool NumVw::offersQDas() const {
  return windowIs("QDasReportVwCfg") && config_->readOnly() && !cells::text_of(client_, "pathName").empty();
}

// Needs both a mapping manager and a client that answers exactly 1; the fallback of 0 hides the
// sub-menu.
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
  // Entries of an earlier opening must go, because selectFmtType finds the chosen type by position
  // in this list.
  formatEntries_.clear();
  struct Sample {
    char type;
    const char* text;
  } const samples[] = {{'f', "  -123.45"}, {'z', " -0123.45"}, {'E', " -1.2E+02"}};
  // The order f, z, E has to match kTypes in selectFmtType. A star marks the current type and a
  // blank takes its place on the others, so the samples stay aligned.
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
  // The sender may be an object that holds the menu entry rather than the entry itself, in which
  // case it is asked for its menu.
  if (chosen && chosen->respondsTo(rt::sel<"menu">)) m = chosen->perform(rt::sel<"menu">).obj();
  static constexpr char kTypes[] = {'f', 'z', 'E'};
  // Entries are compared by pointer: a match at position 1 selects 'z'. An entry that is not in
  // the list changes nothing.
  for (size_t i = 0; i < formatEntries_.size() && i < 3; ++i)
    if (formatEntries_[i] == m && numConfig()) numConfig()->fmtType(kTypes[i]);
  return this;
}

// Runs a modal entry field below the item and returns its number. Callers must look at escaped
// before using the result, since a value comes back either way.
double NumVw::askNumber(const char* description, double initial, double lo, double hi, bool* escaped) {
  NumField* f = NumField::descrSTRNumberMinMax(description, initial, lo, hi);
  f->outsideTopCenter(outsideBottomCenter());
  // Drops events queued before the field opened, so that they do not reach it as input.
  EventQ::flush();
  f->edit();
  *escaped = f->wasEscaped() != 0;
  // The value must be read before the field is freed.
  const double v = f->asDouble();
  f->free();
  return v;
}

NumVw* NumVw::numberFromUser() {
  bool escaped = false;
  // Both bounds pass through boundShown because the user types in the number as displayed, and the
  // field checks the entry against them.
  const double lo = boundShown(ask_double(client_, rt::sel<"minNumber">, -kNoValue));
  const double hi = boundShown(ask_double(client_, rt::sel<"maxNumber">, kNoValue));
  const double v = askNumber("number", numberValid_ ? number_ : kNoValue, lo, hi, &escaped);
  if (escaped) return this;
  // An entry without a value is ignored unless the client states that it accepts one through
  // hugeAllowed.
  if (is_no_value(v) && !ask_int(client_, rt::sel<"hugeAllowed">, 0)) return this;
  numberToClient(v);
  return this;
}

NumVw* NumVw::numWidthFromUser() {
  bool escaped = false;
  const double v = askNumber("width", numWidth_, 1, 40, &escaped);
  // The conversion cuts off decimals, so 12.7 becomes a width of 12. The new width goes to the
  // configuration, not to numWidth_ directly.
  if (!escaped && !is_no_value(v) && numConfig()) numConfig()->numWidth(int32_t(v));
  return this;
}

NumVw* NumVw::numPrecFromUser() {
  bool escaped = false;
  const double v = askNumber("precision", numPrec_, 0, 25, &escaped);
  // Works like the width, but 0 is allowed here and gives numbers without decimal places.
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

// Numbers other than 0 to 3 fall through to the low allowance.
std::string NumVw::limitSTR(int which) const {
  switch (which) {
    case 0: return hiLimitSTR();
    case 1: return loLimitSTR();
    case 2: return nominalValueSTR();
    case 3: return hiAllowanceSTR();
    default: return loAllowanceSTR();
  }
}

// Gives the copied limit, or kNoValue when it is not set, and returns its flag. The number indexes
// the arrays unchecked, so it must be 0 to 4, and the copies are only as fresh as the last
// updateLimits.
bool NumVw::limitCopy(int which, double* v) const {
  const bool* flags[] = {&limits_.hiLimitValid, &limits_.loLimitValid, &limits_.nominalValid,
                         &limits_.hiAllowanceValid, &limits_.loAllowanceValid};
  const double* values[] = {&limits_.hiLimit, &limits_.loLimit, &limits_.nominal, &limits_.hiAllowance,
                            &limits_.loAllowance};
  *v = *flags[which] ? *values[which] : kNoValue;
  return *flags[which];
}

NumVw* NumVw::limitFromUser(int which) {
  // Reloads the copies so that the dialog starts from the manager's current limit.
  updateLimits();
  const LimitEntry& e = kLimitEntries[which];
  double initial = kNoValue;
  limitCopy(which, &initial);
  bool escaped = false;
  const double v = askNumber(entryUnitsText().empty() ? e.description : e.unitsDescription, initial, e.lo, e.hi, &escaped);
  // The manager is tested after the dialog, just before it is used; escaping leaves the limit as
  // it was.
  if (escaped || !limitsMgr_) return this;
  // An entry without a value switches the limit off through its validity flag instead of storing a
  // number.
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
  // Same order as kLimitEntries: entry i shows limit i and sends the method that edits it.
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
  // Type 1 is the specification limit and type 2 the natural boundary. With any other type neither
  // entry gets a star.
  const int32_t type = ask_int(limitsMgr_, high ? rt::Sel(rt::sel<"hiLimitType">) : rt::Sel(rt::sel<"loLimitType">), 0);
  list->add(menu_entry(std::string(type == 1 ? "*" : " ").append("Specification Limit"),
                       high ? rt::Sel(rt::sel<"hiLimitTypeSpecFromUser">) : rt::Sel(rt::sel<"loLimitTypeSpecFromUser">),
                       this));
  list->add(menu_entry(std::string(type == 2 ? "*" : " ").append("Natural Boundary   "),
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

// An inactive mapping gives an empty text, not dashes. The scale is a pure factor, so it is asked
// for directly, while mapOffsetSTR goes through managerNumber because an offset carries units.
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
  // In a unit-aware item, blanks stand where the offset entry has its units.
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
  // Escaping leaves the mapping as it was.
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

// Both flags are cleared first, so without a manager both values count as not set. The numbers
// themselves are not reset, and only the flags tell whether they may be used.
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

// Reloads the copies first, so the texts show what the manager holds when the sub-menu opens.
rt::OrdCltn* NumVw::qDasMenuCltn() {
  updateQDasValues();
  auto* list = rt::make<rt::OrdCltn>();
  list->add(menu_entry("Standard Value: " + standardValueSTR() + entryUnitsText() + " ...",
                       rt::sel<"standardValueFromUser">, this));
  list->add(menu_entry("Resolution:     " + resolutionSTR() + entryUnitsText() + " ...", rt::sel<"resolutionFromUser">,
                       this));
  return list;
}

// Edits the standard value for 0 and the resolution for any other number. A value that is not set
// starts the dialog at kNoValue.
NumVw* NumVw::qDasFromUser(int which) {
  updateQDasValues();
  const bool valid = which == 0 ? standardValueValid_ : resolutionValid_;
  const double initial = valid ? (which == 0 ? standardValue_ : resolution_) : kNoValue;
  bool escaped = false;
  const double v = askNumber(which == 0 ? "Standard Value" : "Resolution", initial, -kNoValue, kNoValue, &escaped);
  rt::Object* m = qDasRsltDataMgr_;
  if (escaped || !m) return this;
  // As with the limits, an entry without a value clears the validity flag and leaves the stored
  // number alone.
  if (is_no_value(v))
    m->perform(which == 0 ? rt::Sel(rt::sel<"standardValueValid:">) : rt::Sel(rt::sel<"resolutionValid:">), 0);
  else if (which == 0)
    managerSet(m, rt::sel<"standardValue:">, rt::sel<"standardValue:inUnits:">, v);
  else
    managerSet(m, rt::sel<"resolution:">, rt::sel<"resolution:inUnits:">, v);
  return this;
}

