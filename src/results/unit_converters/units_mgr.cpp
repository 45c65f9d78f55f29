/*
 * Keeps the display unit of one quantity: units_ holds a chosen code for each unit system, indexed
 * by system key, and unitSystem_ picks the one shown. masterConfig fills both from the family
 * table and the application, then engages with the application's master cell. While engaged,
 * updateBecause answers the cell's changes through followMaster, which switches the system. A menu
 * choice comes back through unitsMenuSelection to currentUnits. masterRead_ marks a cell that came
 * from a file, which the manager has to free itself.
 */
#include "results/unit_converters/units_mgr.h"

#include <initializer_list>
#include <string>
#include <vector>

#include "model/cells/cell_text.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "results/unit_converters/unit_families.h"
#include "results/unit_converters/units.h"

namespace {

const char* system_label(int32_t key) {
  // The position in the array is the system key, so 6 gives "Camera". A key outside 0 to 9 gives
  // an empty label instead of an access past the end.
  static const char* const kNames[] = {"",        "English", "Metric", "Optical",   "Degree",
                                       "Radian",  "Camera",  "Ratio",  "Frequency", "Voltage"};
  return key >= 0 && key <= 9 ? kNames[key] : "";
}

}  // namespace

TS_CLASS(UnitsMgr, rt::Object, "#SS@i[10i]i", rt::Archivable::yes, TS_FIELDS(masterCell_, unitSystem_, units_, engaged_),
         TS_FACTORY("masterConfig:", masterConfig), TS_OP("currentUnits", currentUnits),
         TS_OP("currentUnits:", currentUnits), TS_OP("unitSystem", unitSystem), TS_OP("unitSystem:", unitSystem),
         TS_OP("unitsMenuCltn", unitsMenuCltn), TS_OP("unitsMenuSelection:", unitsMenuSelection),
         TS_OP("engageClients", engageClients),
         TS_OP("disengageClients", disengageClients));

// A family class adds only its table to UnitsMgr. The name must be one unit_family_named knows:
// any other yields a family without systems, and so a manager that refuses every unit.
#define TS_FAMILY(C, name)                                                 \
  TS_CLASS(C, UnitsMgr, "#SS@i[10i]i", rt::Archivable::yes, TS_FIELDS());  \
  const unit_family& C::family() const { return *unit_family_named(name); }

TS_FAMILY(LnUnitsMgr, "Ln")
TS_FAMILY(LtUnitsMgr, "Lt")
TS_FAMILY(HtUnitsMgr, "Ht")
TS_FAMILY(HtRatioUnitsMgr, "HtRatio")
TS_FAMILY(AnUnitsMgr, "An")
TS_FAMILY(SlUnitsMgr, "Sl")
TS_FAMILY(VoUnitsMgr, "Vo")
TS_FAMILY(AreaUnitsMgr, "Area")
TS_FAMILY(InvAreaUnitsMgr, "InvArea")
TS_FAMILY(InvAngUnitsMgr, "InvAng")
TS_FAMILY(SfUnitsMgr, "Sf")
TS_FAMILY(LtSfUnitsMgr, "LtSf")
TS_FAMILY(FreqUnitsMgr, "Freq")
TS_FAMILY(VoltageUnitsMgr, "Voltage")
TS_FAMILY(VelUnitsMgr, "Vel")
TS_FAMILY(AccUnitsMgr, "Acc")
TS_FAMILY(PwrDensUnitsMgr, "PwrDens")

namespace {

// The application a master configuration serves (or the configuration itself without a client).
rt::Object* application_of(rt::Object* config) {
  // A client operation that answers nil makes the application nil too, so callers test the result.
  return config && config->respondsTo(rt::sel<"client">) ? config->perform(rt::sel<"client">).obj() : config;
}

// The application's master unit-system cell of the quantity, or nil.
rt::Object* master_cell_of(const unit_family& f, rt::Object* config) {
  rt::Object* app = application_of(config);
  if (!f.masterOp || !app) return nullptr;
  rt::Sel op = rt::intern(f.masterOp);
  return app->respondsTo(op) ? app->perform(op).obj() : nullptr;
}

}  // namespace

const unit_family& UnitsMgr::family() const {
  static const unit_family none{nullptr, {}};
  return none;
}

UnitsMgr* UnitsMgr::masterConfig(const rt::Class* cls, rt::Object* config) {
  rt::Object* o = cls ? cls->create() : nullptr;
  // The class is chosen at run time, so the object's kind is checked before the cast, and an
  // object of another kind is freed because it is not handed on.
  if (!o || !o->isKindOf(staticClass())) {
    if (o) o->free();
    return nullptr;
  }
  auto* m = static_cast<UnitsMgr*>(o);
  rt::Object* app = application_of(config);
  const unit_family& f = m->family();
  // The key is used as an index into units_, so it has to stay within 0 to 9, and each system
  // needs at least one unit for front().
  for (const unit_system_row& s : f.systems) {
    int32_t code = s.fixedDefault;
    if (s.defaultOp && app) {
      rt::Sel op = rt::intern(s.defaultOp);
      if (app->respondsTo(op)) code = static_cast<int32_t>(app->perform(op).integer());
    }
    // An application default the quantity does not offer falls back to the first unit offered.
    m->units_[s.key] = unit_system_offers(s, code) ? code : s.units.front();
  }
  // The first system listed is only the starting one. It is set before engageClients, which may
  // replace it at once by the system selected in the master cell.
  if (!f.systems.empty()) m->unitSystem_ = f.systems.front().key;
  m->masterCell_ = master_cell_of(f, config);
  m->engageClients();
  return m;
}

int32_t UnitsMgr::currentUnits() const {
  return unitSystem_ >= 0 && unitSystem_ <= 9 ? units_[unitSystem_] : 0;
}

int32_t UnitsMgr::currentUnits(int32_t code) {
  for (const unit_system_row& s : family().systems) {
    if (!unit_system_offers(s, code)) continue;
    // Compared before the assignments, which would make it true every time. Choosing the unit
    // already shown answers its code but sends no change.
    bool same = unitSystem_ == s.key && units_[s.key] == code;
    unitSystem_ = s.key;
    units_[s.key] = code;
    if (!same) changed(rt::sel<"currentUnits">);
    return code;
  }
  return 0;
}

int32_t UnitsMgr::unitSystem(int32_t key) {
  if (!unit_system_of(family(), key)) return 0;
  if (key != unitSystem_) {
    // units_ is left alone, so returning to a system brings back the unit last chosen in it.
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
    // Without a Menu1 class the entry is a plain string with the system's label, and the loop
    // below adds no units to it.
    if (!entry) entry = rt::make<rt::CharString>(label);
    for (int32_t code : s.units) {
      std::string u = std::string(s.key == unitSystem_ && units_[s.key] == code ? "*" : " ") + Units::nameSTR(code) +
                      " (" + Units::abbrevSTR(code) + ")";
      if (menu && entry->respondsTo(rt::sel<"append:">)) {
        rt::Object* item = menu->perform(rt::sel<"str:">, u.c_str()).obj();
        if (item) {
          item->perform(rt::sel<"selector:receiver:">, rt::sel<"unitsMenuSelection:">, this);
          entry->perform(rt::sel<"append:">, item);
        }
      }
    }
    list->add(entry);
  }
  return list;
}

// The menu hands over the item chosen, whose text names the unit as unitsMenuCltn wrote it
// after its mark.
int32_t UnitsMgr::unitsMenuSelection(rt::Object* chosen) {
  rt::Object* entry = chosen && chosen->respondsTo(rt::sel<"menu">) ? chosen->perform(rt::sel<"menu">).obj() : chosen;
  const std::string text = entry ? cells::text_of(entry, "str") : "";
  // The comparison below starts at position 1 to skip the mark, so "*Pixels (pix)" is compared as
  // "Pixels (pix)". An empty text must leave here, since compare throws when the position lies
  // past the end.
  if (text.empty()) return 0;
  for (const unit_system_row& s : family().systems)
    for (int32_t code : s.units)
      if (text.compare(1, std::string::npos,
                       std::string(Units::nameSTR(code)) + " (" + Units::abbrevSTR(code) + ")") == 0)
        return currentUnits(code);
  return 0;
}

int32_t UnitsMgr::engageClients(rt::Object* master) {
  rt::Object* cell = master_cell_of(family(), master);
  if (cell && cell != masterCell_) {
    // The old cell is released before the pointer moves: disengageClients needs it to remove the
    // registration, and dropMasterRead to free a copy read from a file. An application without a
    // cell leaves the present link as it is.
    disengageClients();
    dropMasterRead();
    masterCell_ = cell;
  }
  return engageClients();
}

int32_t UnitsMgr::engageClients() {
  if (!masterCell_) return 0;
  // The flag prevents a second registration when this is called again, while followMaster runs
  // each time to catch up with a system selected in the meantime.
  if (!engaged_) masterCell_->addDependent(this);
  engaged_ = 1;
  followMaster();
  return 1;
}

void UnitsMgr::disengageClients() {
  if (masterCell_ && engaged_) masterCell_->removeDependent(this);
  engaged_ = 0;
}

void UnitsMgr::followMaster() {
  if (!masterCell_ || !masterCell_->respondsTo(rt::sel<"selectionKey">)) return;
  unitSystem(static_cast<int32_t>(masterCell_->perform(rt::sel<"selectionKey">).integer()));
}

void UnitsMgr::updateBecause(rt::Object* sender, rt::Sel aspect) {
  if (sender == masterCell_ && sender) {
    if (aspect == rt::sel<"free">) {
      // The cell is already being freed, so dropMasterRead must not free it again and
      // disengageClients must not call it.
      masterRead_ = false;
      engaged_ = 0;
    } else {
      followMaster();
    }
    return;
  }
  rt::Object::updateBecause(sender, aspect);
}

// The master cell belongs to the application, which is rebuilt from its class when a file is
// loaded: the file holds no cell, and engaging with the master configuration links the manager
// to the new application's cell (as windows find their cells by path).
rt::Object* UnitsMgr::fileOutFor(rt::AsciiFiler* filer) {
  rt::Object* cell = masterCell_;
  const int32_t engaged = engaged_;
  // Both fields are cleared together, so that a loaded manager does not count as engaged without a
  // cell. They are put back afterwards because this manager goes on working.
  masterCell_ = nullptr;
  engaged_ = 0;
  rt::Object* answer = rt::Object::fileOutFor(filer);
  masterCell_ = cell;
  engaged_ = engaged;
  return answer;
}

// A file written before the cell was left out holds a copy of it, which this manager keeps a
// share of until it links to the application's own.
rt::Object* UnitsMgr::awakeFrom(rt::AsciiFiler* filer) {
  masterRead_ = masterCell_ != nullptr;
  // engaged_ comes from the file as well, so engageClients would take the registration as made and
  // skip it; it is made here directly.
  if (masterCell_ && engaged_) masterCell_->addDependent(this);
  return rt::Object::awakeFrom(filer);
}

void UnitsMgr::dropMasterRead() {
  // Only a cell read from a file is freed here. The application's own cell stays linked and
  // untouched.
  if (masterCell_ && masterRead_) masterCell_->free();
  if (masterRead_) masterCell_ = nullptr;
  masterRead_ = false;
}

void UnitsMgr::terminate() {
  // The registration is removed first, while the cell still exists, because dropMasterRead may
  // free it.
  disengageClients();
  dropMasterRead();
  rt::Object::terminate();
}
