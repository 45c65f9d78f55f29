/*
 * Defines what units each quantity offers and runs the managers that remember the choice. Each
 * family class supplies a table of systems through family(), and the shared UnitsMgr methods work
 * from that table alone. masterConfig creates a manager, fills one unit per system and engages it
 * with the application's master cell. Later the system changes through currentUnits, unitSystem or
 * the cell, whose notices arrive in updateBecause. Dependents are told only when the system or its
 * unit really changes.
 */
#include "results/units/units_mgr.h"

#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "results/units/units.h"

// The systems of one quantity: key, where the default unit comes from (an application operation or
// a fixed code) and the units offered in menu order.
struct unit_system_row {
  // Also the index into units_ and into the label array, so it has to stay within 0 to 9.
  int32_t key;
  const char* defaultOp;  // null: fixedDefault
  int32_t fixedDefault;
  // Must not be empty, and the order matters beyond the menu: the first unit replaces a default
  // that is not offered.
  std::vector<int32_t> units;
};
struct unit_family {
  const char* masterOp;  // the application's master unit-system parameter; null: none
  std::vector<unit_system_row> systems;
};

namespace {

const std::vector<int32_t> kLnEnglish{21, 16, 20, 14, 13}, kLnMetric{11, 22, 17, 19, 12, 15};
// These are the codes of the linear lists plus 100 in the same order, 21 becoming 121 and 15
// becoming 115, so a unit added to one pair of lists has its place in the other.
const std::vector<int32_t> kSfEnglish{121, 116, 120, 114, 113}, kSfMetric{111, 122, 117, 119, 112, 115};
const std::vector<int32_t> kRadian{34, 35, 36}, kDegree{32, 31, 33};

const char* system_label(int32_t key) {
  static const char* const kNames[] = {"",        "English", "Metric", "Optical",   "Degree",
                                       "Radian",  "Camera",  "Ratio",  "Frequency", "Voltage"};
  return key >= 0 && key <= 9 ? kNames[key] : "";
}

const unit_system_row* system_of(const unit_family& f, int32_t key) {
  for (const unit_system_row& s : f.systems)
    if (s.key == key) return &s;
  return nullptr;
}

bool offers(const unit_system_row& s, int32_t code) {
  for (int32_t u : s.units)
    if (u == code) return true;
  return false;
}

}  // namespace

TS_CLASS(UnitsMgr, rt::Object, "#SS@i[10i]i", rt::Archivable::yes, TS_FIELDS(masterCell_, unitSystem_, units_, engaged_),
         TS_FACTORY("masterConfig:", masterConfig), TS_OP("currentUnits", currentUnits),
         TS_OP("currentUnits:", currentUnits), TS_OP("unitSystem", unitSystem), TS_OP("unitSystem:", unitSystem),
         TS_OP("unitsMenuCltn", unitsMenuCltn), TS_OP("engageClients", engageClients),
         TS_OP("disengageClients", disengageClients));

// The table is built at the first call of family() and copies the shared unit lists, so that call
// has to come after the static objects of this file are constructed. The arguments are variadic
// because the commas inside the braces would otherwise split the table into several macro
// arguments.
#define TS_FAMILY(C, ...)                                                   \
  TS_CLASS(C, UnitsMgr, "#SS@i[10i]i", rt::Archivable::yes, TS_FIELDS());  \
  const unit_family& C::family() const {                                    \
    static const unit_family f{__VA_ARGS__};                                \
    return f;                                                               \
  }

// The order of systems counts, since the first is where a manager starts: AnUnitsMgr starts in 5,
// not 4. Quantities may share a master parameter without offering the same systems, as HtUnitsMgr
// and HtRatioUnitsMgr do, where only the second has system 7. A null parameter, as for
// FreqUnitsMgr, means no cell is looked up. A null operation makes the fixed code the default, so
// VelUnitsMgr starts with 134 in system 1 and 139 in system 2.
TS_FAMILY(LnUnitsMgr, "masterLinearUnitSystemPC",
          {{1, "defaultEnglishLinearUnits", 0, kLnEnglish}, {2, "defaultMetricLinearUnits", 0, kLnMetric}})
TS_FAMILY(LtUnitsMgr, "masterLateralUnitSystemPC",
          {{1, "defaultEnglishLateralUnits", 0, kLnEnglish},
           {2, "defaultMetricLateralUnits", 0, kLnMetric},
           {6, nullptr, 101, {101}}})
TS_FAMILY(HtUnitsMgr, "masterHeightUnitSystemPC",
          {{1, "defaultEnglishHeightUnits", 0, kLnEnglish},
           {2, "defaultMetricHeightUnits", 0, kLnMetric},
           {3, "defaultOpticalHeightUnits", 0, {23, 103, 102}}})
TS_FAMILY(HtRatioUnitsMgr, "masterHeightUnitSystemPC",
          {{1, "defaultEnglishHeightUnits", 0, kLnEnglish},
           {2, "defaultMetricHeightUnits", 0, kLnMetric},
           {3, "defaultOpticalHeightUnits", 0, {23, 103, 102}},
           {7, "defaultRatioHeightUnits", 0, {1001, 1002, 1003, 1004}}})
TS_FAMILY(AnUnitsMgr, "masterAngleUnitSystemPC",
          {{5, "defaultRadianAngleUnits", 0, kRadian}, {4, "defaultDegreeAngleUnits", 0, kDegree}})
TS_FAMILY(SlUnitsMgr, "masterSlopeUnitSystemPC",
          {{5, "defaultRadianSlopeUnits", 0, kRadian},
           {4, "defaultDegreeSlopeUnits", 0, kDegree},
           {1, "defaultEnglishSlopeUnits", 0, {81}},
           {2, "defaultMetricSlopeUnits", 0, {82}},
           {3, "defaultOpticalSlopeUnits", 0, {83, 84}}})
TS_FAMILY(VoUnitsMgr, "masterVolumeUnitSystemPC",
          {{1, "defaultEnglishVolumeUnits", 0, {71, 66, 70, 64, 63}},
           {2, "defaultMetricVolumeUnits", 0, {61, 72, 67, 69, 62, 65}}})
TS_FAMILY(AreaUnitsMgr, "masterLateralUnitSystemPC",
          {{1, "defaultEnglishAreaUnits", 0, {51, 46, 50, 44, 43}},
           {2, "defaultMetricAreaUnits", 0, {41, 52, 48, 49, 42, 45}},
           {6, nullptr, 107, {107}}})
TS_FAMILY(InvAreaUnitsMgr, "masterLateralUnitSystemPC",
          {{1, "defaultEnglishInvAreaUnits", 0, {181, 176, 180, 174, 173}},
           {2, "defaultMetricInvAreaUnits", 0, {171, 182, 178, 179, 172, 175}},
           {6, nullptr, 108, {108}}})
TS_FAMILY(InvAngUnitsMgr, "masterAngleUnitSystemPC",
          {{5, "defaultRadianInvAngleUnits", 0, {194, 195, 196}},
           {4, "defaultDegreeInvAngleUnits", 0, {192, 191, 193}}})
TS_FAMILY(SfUnitsMgr, "masterLinearUnitSystemPC",
          {{1, "defaultEnglishSpatialFreqUnits", 0, kSfEnglish}, {2, "defaultMetricSpatialFreqUnits", 0, kSfMetric}})
TS_FAMILY(LtSfUnitsMgr, "masterLateralUnitSystemPC",
          {{1, "defaultEnglishSpatialFreqUnits", 0, kSfEnglish},
           {2, "defaultMetricSpatialFreqUnits", 0, kSfMetric},
           {6, nullptr, 106, {106}}})
TS_FAMILY(FreqUnitsMgr, nullptr, {{8, "defaultFrequencyUnits", 0, {1101, 1102, 1103, 1104, 1105}}})
TS_FAMILY(VoltageUnitsMgr, nullptr, {{9, "defaultVoltageUnits", 0, {1201, 1202}}})
TS_FAMILY(VelUnitsMgr, "masterLinearUnitSystemPC",
          {{1, nullptr, 134, {141, 136, 140, 134, 133}}, {2, nullptr, 139, {131, 142, 137, 139, 132, 135}}})
TS_FAMILY(AccUnitsMgr, "masterLinearUnitSystemPC",
          {{1, nullptr, 154, {161, 156, 160, 154, 153}}, {2, nullptr, 159, {151, 162, 157, 159, 152, 155}}})
TS_FAMILY(PwrDensUnitsMgr, nullptr, {{2, "defaultMetricPowerDensityUnits", 0, {303}}})

const unit_family& UnitsMgr::family() const {
  // A plain UnitsMgr has no quantity: with no systems listed, choosing any unit or system answers
  // 0.
  static const unit_family none{nullptr, {}};
  return none;
}

UnitsMgr* UnitsMgr::masterConfig(const rt::Class* cls, rt::Object* config) {
  rt::Object* o = cls ? cls->create() : nullptr;
  if (!o || !o->isKindOf(staticClass())) {
    if (o) o->free();
    return nullptr;
  }
  auto* m = static_cast<UnitsMgr*>(o);
  rt::Object* app = config && config->respondsTo(rt::sel<"client">) ? config->perform(rt::sel<"client">).obj() : config;
  const unit_family& f = m->family();
  for (const unit_system_row& s : f.systems) {
    // An operation the application lacks leaves the fixed code in place. For LnUnitsMgr that is 0,
    // which is not offered, so the units become 21 and 11. System 6 of LtUnitsMgr has no operation
    // and keeps its 101.
    int32_t code = s.fixedDefault;
    if (s.defaultOp && app) {
      rt::Sel op = rt::intern(s.defaultOp);
      if (app->respondsTo(op)) code = static_cast<int32_t>(app->perform(op).integer());
    }
    // An application default the quantity does not offer falls back to the first unit offered.
    m->units_[s.key] = offers(s, code) ? code : s.units.front();
  }
  if (!f.systems.empty()) m->unitSystem_ = f.systems.front().key;
  if (f.masterOp && app) {
    rt::Sel op = rt::intern(f.masterOp);
    if (app->respondsTo(op)) m->masterCell_ = app->perform(op).obj();
  }
  // Comes last because it may switch the system at once, which needs the units and the starting
  // system already set.
  m->engageClients();
  return m;
}

int32_t UnitsMgr::currentUnits() const {
  // Keeps the index inside the ten elements of units_; any other system value answers 0.
  return unitSystem_ >= 0 && unitSystem_ <= 9 ? units_[unitSystem_] : 0;
}

int32_t UnitsMgr::currentUnits(int32_t code) {
  // The first system that offers the code is taken. For LtUnitsMgr in system 1, choosing 101
  // passes over systems 1 and 2, then makes 6 current with 101 as its unit, and the units kept for
  // 1 and 2 stay.
  for (const unit_system_row& s : family().systems) {
    if (!offers(s, code)) continue;
    bool same = unitSystem_ == s.key && units_[s.key] == code;
    unitSystem_ = s.key;
    units_[s.key] = code;
    if (!same) changed(rt::sel<"currentUnits">);
    return code;
  }
  return 0;
}

int32_t UnitsMgr::unitSystem(int32_t key) {
  // followMaster relies on this refusal. When the shared height parameter selects 7,
  // HtRatioUnitsMgr switches to it, while HtUnitsMgr answers 0 and keeps the system it shows.
  if (!system_of(family(), key)) return 0;
  if (key != unitSystem_) {
    unitSystem_ = key;
    changed(rt::sel<"currentUnits">);
  }
  return key;
}

rt::Object* UnitsMgr::unitsMenuCltn() {
  auto* list = rt::make<rt::OrdCltn>();
  const rt::Class* menu = rt::class_named("Menu1");
  for (const unit_system_row& s : family().systems) {
    std::string label = std::string(s.key == unitSystem_ ? "*" : " ") + system_label(s.key);
    rt::Object* entry = menu ? menu->perform(rt::sel<"str:">, label.c_str()).obj() : nullptr;
    // Stands in when there is no Menu1 class or it answers nil, so that the collection still has
    // one entry for each system.
    if (!entry) entry = rt::make<rt::CharString>(label.c_str());
    for (int32_t code : s.units) {
      // Two marks are in play: the system's label shows which system is current, and only within
      // that system is a unit marked. Units remembered for the other systems appear unmarked.
      std::string u = std::string(s.key == unitSystem_ && units_[s.key] == code ? "*" : " ") + Units::nameSTR(code) +
                      " (" + Units::abbrevSTR(code) + ")";
      if (menu && entry->respondsTo(rt::sel<"append:">)) {
        rt::Object* item = menu->perform(rt::sel<"str:">, u.c_str()).obj();
        if (item) {
          item->perform(rt::sel<"selector:receiver:">, rt::sel<"currentUnits:">, this);
          entry->perform(rt::sel<"append:">, item);
        }
      }
    }
    list->add(entry);
  }
  return list;
}

int32_t UnitsMgr::engageClients() {
  if (!masterCell_) return 0;
  // Registering only when not yet engaged lets this be called repeatedly; the master's selection
  // is taken over each time.
  if (!engaged_) masterCell_->addDependent(this);
  engaged_ = 1;
  followMaster();
  return 1;
}

void UnitsMgr::disengageClients() {
  if (masterCell_ && engaged_) masterCell_->removeDependent(this);
  // Cleared even without a cell, so that a later engageClients registers again.
  engaged_ = 0;
}

void UnitsMgr::followMaster() {
  if (!masterCell_ || !masterCell_->respondsTo(rt::sel<"selectionKey">)) return;
  unitSystem(static_cast<int32_t>(masterCell_->perform(rt::sel<"selectionKey">).integer()));
}

void UnitsMgr::updateBecause(rt::Object* sender, rt::Sel aspect) {
  // The second test matters when there is no cell: a nil sender would equal the nil cell, and has
  // to go to the base class instead.
  if (sender == masterCell_ && sender) {
    if (aspect == rt::sel<"free">) {
      // The pointer is dropped with the flag, so that neither terminate nor a later engageClients
      // calls a cell that is gone.
      masterCell_ = nullptr;
      engaged_ = 0;
    } else {
      followMaster();
    }
    return;
  }
  rt::Object::updateBecause(sender, aspect);
}

rt::Object* UnitsMgr::awakeFrom(rt::AsciiFiler* filer) {
  // The flag is restored from the file but the registration is made anew here, since engageClients
  // would skip it while engaged_ is set.
  if (masterCell_ && engaged_) masterCell_->addDependent(this);
  return rt::Object::awakeFrom(filer);
}

void UnitsMgr::terminate() {
  // Done before the base class ends the object, so that the cell does not keep a dependent that no
  // longer exists.
  disengageClients();
  rt::Object::terminate();
}
