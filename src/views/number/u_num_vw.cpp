/*
 * Keeps a number item's value, limits, statistics and units text in one display unit, held in
 * displayUnits_. A menu choice does not touch the view directly: it writes the system or unit to
 * the configuration, which announces "selectUnits", and updateBecause then picks the new display
 * unit and refreshes everything that depends on it. The display unit must therefore be settled
 * before any number is fetched. The family classes at the end change only the menu texts, the
 * systems offered and the operation names.
 */
#include "views/number/u_num_vw.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <map>

#include "results/numeric/result_stats.h"
#include "units/no_value.h"
#include "results/unit_converters/unit_families.h"
#include "results/unit_converters/units.h"
#include "runtime/ask.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/slider.h"
#include "toolkit/controls/string_layer.h"
#include "views/number/u_num_vw_cfg.h"

// Menu entries reach these methods by selector, so an operation used in system_sel or unitEntrySel
// has to be listed here. The two "Inv" operations share the methods of the plain angle ones, since
// the system key is the same.
TS_CLASS(UNumVw, NumVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(), TS_OP("selectUnits", selectUnits),
         TS_OP("unitsMenuCltn", unitsMenuCltn), TS_OP("selectMaster", selectMaster),
         TS_OP("selectEnglish", selectEnglish), TS_OP("selectMetric", selectMetric),
         TS_OP("selectOptical", selectOptical), TS_OP("selectDegree", selectDegree),
         TS_OP("selectRadian", selectRadian), TS_OP("selectCamera", selectCamera),
         TS_OP("selectHtRatio", selectHtRatio), TS_OP("selectFrequency", selectFrequency),
         TS_OP("selectVoltage", selectVoltage), TS_OP("selectEnglishUnits:", selectEnglishUnits),
         TS_OP("selectMetricUnits:", selectMetricUnits), TS_OP("selectOpticalUnits:", selectOpticalUnits),
         TS_OP("selectDegreeUnits:", selectDegreeUnits), TS_OP("selectRadianUnits:", selectRadianUnits),
         TS_OP("selectInvDegreeUnits:", selectDegreeUnits), TS_OP("selectInvRadianUnits:", selectRadianUnits),
         TS_OP("selectHtRatioUnits:", selectHtRatioUnits), TS_OP("selectFrequencyUnits:", selectFrequencyUnits),
         TS_OP("selectVoltageUnits:", selectVoltageUnits), TS_OP("updateNumbers", updateNumbers));
TS_CLASS(LnNumVw, UNumVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS());
TS_CLASS(LtNumVw, LnNumVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS());
TS_CLASS(HtNumVw, LnNumVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS());
TS_CLASS(HtRatioNumVw, HtNumVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS());
TS_CLASS(VoNumVw, UNumVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS());
TS_CLASS(VelNumVw, UNumVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS());
TS_CLASS(SfNumVw, UNumVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS());
TS_CLASS(AccNumVw, UNumVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS());
TS_CLASS(InvAreaNumVw, UNumVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS());
TS_CLASS(AreaNumVw, UNumVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS());
TS_CLASS(AnNumVw, UNumVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS());
TS_CLASS(InvAngNumVw, UNumVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS());
TS_CLASS(SlNumVw, UNumVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS());
TS_CLASS(VoltageNumVw, UNumVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS());
TS_CLASS(FreqNumVw, UNumVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS());

namespace {

// Infinities count as unbounded too, not just the two DBL_MAX limits.
bool unbounded(double v) { return v <= -DBL_MAX || v >= DBL_MAX; }

// The labels of a system's units, " name (abbrev)" padded to the longest of the list: made once per
// run, on the first menu that shows them.
std::vector<unit_list_entry>& labels_of(const unit_system_row& s) {
  // The key is the row's address, so the rows must stay where they are for the whole run.
  // References to a map's elements stay valid when others are added, so a returned list can be
  // held while another one is made.
  static std::map<const unit_system_row*, std::vector<unit_list_entry>> lists;
  auto [it, made] = lists.try_emplace(&s);
  if (made) {
    for (int32_t code : s.units) it->second.push_back(unit_list_entry{code, {}});
    // All entries are passed in one call because the padding depends on the longest of them.
    Units::setupUnitsInfo(it->second.data(), int32_t(it->second.size()));
  }
  return it->second;
}

// Key 9 and any key not listed give the voltage operation.
rt::Sel system_sel(int32_t key) {
  switch (key) {
    case 1: return rt::sel<"selectEnglish">;
    case 2: return rt::sel<"selectMetric">;
    case 3: return rt::sel<"selectOptical">;
    case 4: return rt::sel<"selectDegree">;
    case 5: return rt::sel<"selectRadian">;
    case 6: return rt::sel<"selectCamera">;
    case 7: return rt::sel<"selectHtRatio">;
    case 8: return rt::sel<"selectFrequency">;
    default: return rt::sel<"selectVoltage">;
  }
}

// The chosen entry: a menu widget's entry, or the entry itself.
Menu* chosen_entry(rt::Object* chosen) {
  if (chosen && chosen->respondsTo(rt::sel<"menu">)) return chosen->perform(rt::sel<"menu">).as<Menu>();
  return rt::Value(chosen).as<Menu>();
}

// The layouts of a unit-aware item; the rows without limits make the table of a client without
// user limits.
struct ULayout {
  int32_t layout;
  const char* name;
  bool limits;
};
constexpr ULayout kULayouts[] = {
    {0x03, "Name Value Units", false},      {0x07, "Name Value Units P/F", true},
    {0x0b, "Name Value Units [ lo, hi ]", true}, {0x83, "Name Value Units [ min, max ]", false},
    {0x13, "Name / Value Units", false},    {0x23, "Name / Value / Units", false},
    {0x01, "Name Value", false},            {0x05, "Name Value P/F", true},
    {0x09, "Name Value [ lo, hi ]", true},  {0x81, "Name Value [ min, max ]", false},
    {0x11, "Name / Value", false},          {0x02, "Value Units", false},
    {0x12, "Value / Units", false},         {0x10, "Value", false}};

}  // namespace

// Null both without a configuration and with one of another class; callers test for it before they
// use a units operation.
UNumVwCfg* UNumVw::unitConfig() const {
  return config_ && config_->isKindOf(UNumVwCfg::staticClass()) ? static_cast<UNumVwCfg*>(config_) : nullptr;
}

std::string UNumVw::unitsSTR(int32_t code) {
  const std::string a = Units::abbrevSTR(code);
  // When the padding is odd, the extra blank goes to the left: an abbreviation of 2 in a width of
  // 5 has 3 to share, 2 before and 1 after. The max keeps a text longer than the width from giving
  // a negative count.
  const int pad = std::max(0, int(Units::maxLenAbbrev()) - int(a.size()));
  return std::string(size_t(pad - pad / 2), ' ') + a + std::string(size_t(pad / 2), ' ');
}

// Only sets displayUnits_; the caller has to refresh the numbers. The unit comes from one of three
// places: the subclass's answer when the family lacks the system, the configuration's stored unit,
// or the row's fixed unit when the system stores none.
NumVw* UNumVw::selectUnits() {
  UNumVwCfg* c = unitConfig();
  if (!c) return this;
  const int32_t key = c->unitSystem();
  const unit_system_row* row = unit_system_of(c->family(), key);
  if (!row)
    displayUnits_ = otherSystemUnits();
  else
    displayUnits_ = c->storesSystem(key) ? c->unitsOfSystem(key) : row->fixedDefault;
  return this;
}

// ---- values in the display unit

NumVw* UNumVw::updateNumber() {
  // Cleared first, so that each early return leaves the number marked invalid, whatever number_
  // still holds.
  numberValid_ = 0;
  UNumVwCfg* c = unitConfig();
  if (!c || c->active() != 1 || c->numberValid() != 1) return this;
  number_ = c->numberInUnits(displayUnits_);
  numberValid_ = is_no_value(number_) ? 0 : 1;
  return this;
}

NumVw* UNumVw::updateNumbers() {
  // The base call must come first on every update: the loops below convert values_ and stats_ in
  // place, and running them again on converted numbers would apply the factor twice.
  NumVw::updateNumbers();
  if (!multiple() || !client_) return this;
  // The memory keeps the result's standard unit, a multi-value result its internal unit.
  const int32_t from = viewMode_ >= 2 ? ask_int(client_, rt::sel<"standardUnits">, 0)
                                      : ask_int(client_, rt::sel<"internalUnits">, 0);
  rt::Object* cvtr = client_->respondsTo(rt::sel<"unitsConverter">)
                         ? client_->perform(rt::sel<"unitsConverter">).obj()
                         : nullptr;
  // If the converter cannot do this pair of units, the numbers stay as the base call left them.
  if (!cvtr || !cvtr->respondsTo(rt::sel<"canConvertFrom:to:">) ||
      !cvtr->perform(rt::sel<"canConvertFrom:to:">, from, displayUnits_).integer())
    return this;
  const double factor = cvtr->perform(rt::sel<"convFactorFrom:to:">, from, displayUnits_).dbl();
  // One factor serves all values where the converter has one: with 25.4, a value of 2 becomes
  // 50.8. Where it answers no value for the factor, each number is converted by its own call.
  auto convert = [&](double& v) {
    // Multiplying the no-value marker would turn it into something that looks like a real number.
    if (is_no_value(v)) return;
    v = is_no_value(factor) ? cvtr->perform(rt::sel<"convert:from:to:">, v, from, displayUnits_).dbl() : v * factor;
  };
  for (double& v : values_) convert(v);
  // The statistic rows are in the order chosen: each row's own record says whether it has a unit.
  for (size_t k = 0; k < stats_.size(); ++k) {
    // A row without a record, or one whose record says it has no unit, such as a count, keeps its
    // number.
    const statDescr* d = statDescrAt(int32_t(k));
    if (d && d->hasUnits) convert(stats_[k]);
  }
  return this;
}

// The plain selector is ignored: a manager that cannot answer in a given unit yields no value
// rather than a number in an unknown unit.
double UNumVw::managerNumber(rt::Object* m, rt::Sel, rt::Sel inUnits) const {
  return m && m->respondsTo(inUnits) ? m->perform(inUnits, displayUnits_).dbl() : kNoValue;
}

// As in managerNumber, only the operation with a unit is used; a manager without it is left
// unchanged.
void UNumVw::managerSet(rt::Object* m, rt::Sel, rt::Sel inUnits, double v) {
  if (m && m->respondsTo(inUnits)) m->perform(inUnits, v, displayUnits_);
}

NumVw* UNumVw::updateLimits() {
  // The base call fills limits_, and the loop after it can only clear flags, not set them. Each
  // pair holds a pointer to the flag, so the clearing reaches limits_, while the value is just a
  // copy to test.
  NumVw::updateLimits();
  // A limit that does not convert counts as not set.
  for (auto [flag, value] : {std::pair{&limits_.hiLimitValid, limits_.hiLimit},
                             std::pair{&limits_.loLimitValid, limits_.loLimit},
                             std::pair{&limits_.nominalValid, limits_.nominal},
                             std::pair{&limits_.hiAllowanceValid, limits_.hiAllowance},
                             std::pair{&limits_.loAllowanceValid, limits_.loAllowance}})
    if (*flag && is_no_value(value)) *flag = false;
  return this;
}

// An unbounded value goes back unconverted, because minNumberSTR and maxNumberSTR recognise it by
// comparing with DBL_MAX, and scaling could bring it into the ordinary range.
double UNumVw::boundShown(double v) const {
  if (unbounded(v) || !client_ || !client_->respondsTo(rt::sel<"convertFromInternal:toUnits:">)) return v;
  return client_->perform(rt::sel<"convertFromInternal:toUnits:">, v, displayUnits_).dbl();
}

// The number is passed on with its unit, and the conversion is left to the client.
void UNumVw::numberToClient(double v) {
  if (UNumVwCfg* c = unitConfig()) c->numberInUnits(v, displayUnits_);
}

// A bound at -DBL_MAX or below shows as dashes. A conversion may still answer no value, so that is
// tested again and handed to valueSTR as not valid.
std::string UNumVw::minNumberSTR() const {
  const double v = boundShown(ask_double(client_, rt::sel<"minNumber">, -kNoValue));
  return v > -DBL_MAX ? valueSTR(v, !is_no_value(v)) : dashText();
}

// The mirror of the minimum: dashes from DBL_MAX upwards.
std::string UNumVw::maxNumberSTR() const {
  const double v = boundShown(ask_double(client_, rt::sel<"maxNumber">, kNoValue));
  return v < DBL_MAX ? valueSTR(v, true) : dashText();
}

std::string UNumVw::passFailLayerText() const {
  // In 0x07 the mark touches the units text: no blank before it.
  if (config_ && config_->layout() == 0x07) return passFailSTR() + " ";
  return NumVw::passFailLayerText();
}

// ---- layouts

std::vector<num_layout_row> UNumVw::layoutTable() {
  // A client that does not answer counts as having no user limits, which drops the rows with
  // pass/fail or [ lo, hi ].
  const bool withLimits = ask_int(client_, rt::sel<"userLimits">, 0) != 0;
  std::vector<num_layout_row> rows;
  for (const ULayout& l : kULayouts) {
    if (l.limits && !withLimits) continue;
    std::string text = std::string(" ") + l.name;
    // resize cuts as well as pads. The longest name, "Name Value Units [ min, max ]", fills the 30
    // characters exactly with its leading blank, so a longer one needs a bigger number here.
    text.resize(30, ' ');
    rows.push_back({l.layout, text});
  }
  return rows;
}

// Works in two passes: the first evens out widths and lists the layers with a placing letter, the
// second walks that list and sets the origins. Widths have to be final before the second pass,
// since each origin is taken from the edges of the layer before.
NumVw* UNumVw::formatSingle() {
  releaseRows();
  const int32_t layout = config_ ? config_->layout() : 3;
  keepSingleLayers(layout);

  Layer* label = labelLayer_;
  Layer* value = numLayer_;
  Layer* units = unitsLayer_;
  // A missing layer counts as 0 wide and takes no width, so the cases below need no null tests.
  auto width = [](Layer* l) { return l ? int(l->outsideWidth()) : 0; };
  auto setWidth = [](Layer* l, int w) {
    if (l) l->outsideWidth(int16_t(w));
  };
  // Widths first, then each layer placed after the one before: 'b' beside (1 pixel apart), 't'
  // touching, 'd' below (1 pixel down).
  std::vector<std::pair<Layer*, char>> steps;
  switch (layout) {
    case 0x01: steps = {{label, 'o'}, {value, 'b'}}; break;
    case 0x02: steps = {{value, 'o'}, {units, 'b'}}; break;
    case 0x05: steps = {{label, 'o'}, {value, 'b'}, {passFailLayer_, 'b'}}; break;
    case 0x07: steps = {{label, 'o'}, {value, 'b'}, {units, 'b'}, {passFailLayer_, 't'}}; break;
    case 0x09: steps = {{label, 'o'}, {value, 'b'}, {loLimitLayer_, 'b'}, {hiLimitLayer_, 'b'}}; break;
    case 0x0b:
      steps = {{label, 'o'}, {value, 'b'}, {units, 'b'}, {loLimitLayer_, 't'}, {hiLimitLayer_, 'b'}};
      break;
    case 0x10: steps = {{value, 'o'}}; break;
    case 0x11: {
      // Stacked texts all get the width of the widest, so that their left and right edges line up.
      const int w = std::max(width(label), width(value));
      setWidth(label, w);
      setWidth(value, w);
      steps = {{label, 'o'}, {value, 'd'}};
      break;
    }
    case 0x12: {
      const int w = std::max(width(value), width(units));
      setWidth(value, w);
      setWidth(units, w);
      steps = {{value, 'o'}, {units, 'd'}};
      break;
    }
    case 0x13: {
      // Value, gap and units span the label exactly.
      const int l = width(label), v = width(value), u = width(units), e = v + u + 1;
      if (l < e) setWidth(label, e);
      if (l > e) {
        const int d = l - e;
        setWidth(value, v + d / 2);
        setWidth(units, u + (d - d / 2));
      }
      steps = {{label, 'o'}, {value, 'd'}, {units, 'b'}};
      break;
    }
    case 0x23: {
      const int w = std::max({width(label), width(value), width(units)});
      for (Layer* l : {label, value, units}) setWidth(l, w);
      steps = {{label, 'o'}, {value, 'd'}, {units, 'd'}};
      break;
    }
    case 0x63:
      // Sized before the placing pass, because the label hangs from the slider's bottom edge.
      if (slider_) slider_->outsideExtent(pt_make(width(label) + width(value) + width(units), 15));
      steps = {{slider_, 'o'}, {label, 'd'}, {value, 'b'}, {units, 'b'}};
      break;
    case 0x81: steps = {{label, 'o'}, {value, 'b'}, {minNumberLayer_, 'b'}, {maxNumberLayer_, 'b'}}; break;
    case 0x83:
      steps = {{label, 'o'}, {value, 'b'}, {units, 'b'}, {minNumberLayer_, 't'}, {maxNumberLayer_, 'b'}};
      break;
    default:
      // 0x03, and whatever else a file holds: every layer made, one beside the other.
      for (Layer* l : {static_cast<Layer*>(slider_), label, value, units, static_cast<Layer*>(passFailLayer_),
                       static_cast<Layer*>(loLimitLayer_), static_cast<Layer*>(hiLimitLayer_),
                       static_cast<Layer*>(minNumberLayer_), static_cast<Layer*>(maxNumberLayer_)})
        steps.push_back({l, steps.empty() ? 'o' : 'b'});
  }
  const PT origin = BorderLayer::origin();
  Layer* prev = nullptr;
  // Each layer is placed against the last one placed, not against the label, so the order of the
  // steps is the geometry: in 0x13 the units go beside the value because the value came just
  // before.
  for (auto [l, how] : steps) {
    if (!l) continue;
    // The first layer that exists takes the view's origin whatever its letter; 'o' itself is not
    // tested. A list that starts with missing layers, as the default case may have, still begins
    // at the origin.
    if (!prev)
      l->outsideOrigin(origin);
    else if (how == 'd')
      l->outsideOrigin(pt_make(prev->outsideLeft(), prev->outsideBottom() + 1));
    else
      l->outsideOrigin(pt_make(prev->outsideRight() + (how == 't' ? 0 : 1), prev->outsideTop()));
    prev = l;
  }
  // The last layer placed ends the arrangement. In 0x11, 0x12, 0x13 and 0x23 the widths evened out
  // above bring its right edge in line with the rows over it.
  if (prev) extentFrom(prev);
  return this;
}

// ---- menus

void UNumVw::addLeadingEntries(Menu1* root) { root->append(onDemandMenu("Units", rt::sel<"unitsMenuCltn">)); }

bool UNumVw::offersAdjustment() const {
  return mappingMgr_ && ask_int(mappingMgr_, rt::sel<"isAdjustable">, 0) != 0;
}

// The client's path is not asked here.
bool UNumVw::offersQDas() const { return windowIs("QDasReportVwCfg") && config_ && config_->readOnly(); }

// The first character is a blank that unitsMenuCltn overwrites with the mark, so even an unlisted
// key must give at least one character. Degree and radian have no text here; the angle families
// add theirs.
const char* UNumVw::systemText(int32_t key) const {
  switch (key) {
    case 1: return " English";
    case 2: return " Metric ";
    case 3: return " Optical";
    case 6: return " Camera";
    case 7: return " Ratio";
    case 8: return " Frequency ";
    case 9: return " Voltage ";
    default: return " ";
  }
}

// Camera has no unit operation of its own. A key that is not listed gives the voltage one, so a
// new system with stored units needs a case here.
rt::Sel UNumVw::unitEntrySel(int32_t key) const {
  switch (key) {
    case 1: return rt::sel<"selectEnglishUnits:">;
    case 2: return rt::sel<"selectMetricUnits:">;
    case 3: return rt::sel<"selectOpticalUnits:">;
    case 4: return rt::sel<"selectDegreeUnits:">;
    case 5: return rt::sel<"selectRadianUnits:">;
    case 7: return rt::sel<"selectHtRatioUnits:">;
    case 8: return rt::sel<"selectFrequencyUnits:">;
    default: return rt::sel<"selectVoltageUnits:">;
  }
}

// Builds a new list on each call, so the marks follow the configuration as it is now. Without a
// units configuration the list is empty, not null.
rt::OrdCltn* UNumVw::unitsMenuCltn() {
  auto* list = rt::make<rt::OrdCltn>();
  UNumVwCfg* c = unitConfig();
  if (!c) return list;
  const unit_family& f = c->family();
  for (const unit_system_row& s : f.systems) {
    if (!offersSystem(s.key)) continue;
    std::string text = systemText(s.key);
    text[0] = c->unitSystem() == s.key ? '*' : ' ';
    Menu* entry = itemEntry(text, system_sel(s.key));
    // A system without units of its own (Camera) is a plain entry.
    if (c->storesSystem(s.key)) {
      const int32_t stored = c->unitsOfSystem(s.key);
      for (unit_list_entry& u : labels_of(s)) {
        // The labels are shared by all views of the family, so every mark is written again before
        // its entry is made, the blanks too. The star shows the unit stored for this system, even
        // when another system is the current one.
        u.label[0] = u.code == stored ? '*' : ' ';
        entry->append(itemEntry(u.label, unitEntrySel(s.key)));
      }
    }
    list->add(entry);
  }
  // Only a family with a master operation gets this entry. While the master is followed, both it
  // and the system it has chosen carry a star.
  if (f.masterOp) {
    std::string text = masterText();
    text[0] = c->useMasterUnitSystem() ? '*' : ' ';
    list->add(itemEntry(text, rt::sel<"selectMaster">));
  }
  return list;
}

// The master is let go before the key is set, so the choice is the item's own by the time the
// change is announced. Choosing the system already in use stops following the master but announces
// nothing.
UNumVw* UNumVw::selectSystem(int32_t key) {
  if (UNumVwCfg* c = unitConfig()) {
    c->useMasterUnitSystem(0);
    c->unitSystem(key);
  }
  return this;
}

// The unit is found by comparing label texts from the second character on, because the first is
// the mark and may have changed since the menu was made. An entry that matches no label, or has no
// text, changes nothing.
UNumVw* UNumVw::selectSystemUnits(int32_t key, rt::Object* chosen) {
  UNumVwCfg* c = unitConfig();
  Menu* m = chosen_entry(chosen);
  const unit_system_row* row = c ? unit_system_of(c->family(), key) : nullptr;
  if (!m || !row || !m->str()) return this;
  // The entry's place in the system's list gives the unit.
  for (const unit_list_entry& u : labels_of(*row))
    if (std::strcmp(u.label + 1, m->str() + 1) == 0) {
      c->storeUnits(key, u.code);
      break;
    }
  return this;
}

UNumVw* UNumVw::selectMaster() {
  // Turning the flag on makes the configuration take over the master's key, and the view hears of
  // it only if the system really changes.
  if (UNumVwCfg* c = unitConfig()) c->useMasterUnitSystem(1);
  return this;
}

// ---- notifications

void UNumVw::updateBecause(rt::Object* sender, rt::Sel aspect) {
  NumVw::updateBecause(sender, aspect);
  if (!sender || sender != config_ || aspect != rt::Sel(rt::sel<"selectUnits">)) return;
  // Has to run first: the units text, the numbers and the limits below all read displayUnits_.
  selectUnits();
  // unitsSTR pads short abbreviations to one common width, so the new text is put in without
  // laying out the item again.
  if (unitsLayer_) unitsLayer_->assignSTR(unitsSTR(displayUnits_).c_str());
  if (multiple())
    updateNumbers();
  else
    updateNumber();
  // The limits' copies are in the display unit too.
  updateLimits();
  // Comes last, once numbers and limits are in the same unit.
  updateResults();
}

// ---- the families' own texts and rules

const char* LtNumVw::systemText(int32_t key) const { return key == 6 ? " Camera " : UNumVw::systemText(key); }

// Only Camera depends on the client; one that does not answer "readOnly" is not offered it.
bool AreaNumVw::offersSystem(int32_t key) const {
  // Pixels are an area only of a result (or a read-only parameter).
  return key != 6 || ask_int(client_, rt::sel<"readOnly">, 0) != 0;
}

const char* AnNumVw::systemText(int32_t key) const {
  return key == 5 ? " Radian" : key == 4 ? " Degree" : UNumVw::systemText(key);
}

const char* InvAngNumVw::systemText(int32_t key) const {
  return key == 5 ? " Radian" : key == 4 ? " Degree" : UNumVw::systemText(key);
}

// The inverse angle entries carry operation names of their own, though UNumVw maps them to the
// same methods as the plain angles.
rt::Sel InvAngNumVw::unitEntrySel(int32_t key) const {
  if (key == 5) return rt::sel<"selectInvRadianUnits:">;
  if (key == 4) return rt::sel<"selectInvDegreeUnits:">;
  return UNumVw::unitEntrySel(key);
}

// Only the two angle texts are special here; the family's other systems use the common ones.
const char* SlNumVw::systemText(int32_t key) const {
  return key == 5 ? " Radian " : key == 4 ? " Degree " : UNumVw::systemText(key);
}
