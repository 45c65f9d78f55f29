/*
 * Stores which unit system a number item uses and which unit it has for each system, and follows
 * the application's master system while the item wants that. Each real change of system or unit
 * ends in one "selectUnits" announcement, to which the view answers by converting what it shows.
 * The master is a cell of the application, found through the master configuration's client, and
 * this object registers as its dependent. That tie has to be made and released in step with
 * engaging, copying, filing and terminating. Subclasses supply the family, the view class and the
 * fields for the stored units.
 */
#include "views/number/u_num_vw_cfg.h"

#include "units/no_value.h"
#include "results/unit_converters/unit_families.h"
#include "runtime/class.h"
#include "runtime/class_def.h"


TS_CLASS(UNumVwCfg, NumVwCfg, TS_U_NUM_VW_CFG_DESC, rt::Archivable::yes,
         TS_FIELDS(masterUnitSystemPC_, useMasterUnitSystem_, unitSystem_), TS_OP("viewClass", viewClass),
         TS_OP("accessMasterUnitSystemPC", accessMasterUnitSystemPC), TS_OP("useMasterUnitSystem", useMasterUnitSystem),
         TS_OP("useMasterUnitSystem:", useMasterUnitSystem), TS_OP("unitSystem", unitSystem),
         TS_OP("unitSystem:", unitSystem), TS_OP("numberInUnits:", numberInUnits),
         TS_OP("number:inUnits:", numberInUnits), TS_OP("masterUnitSystemPC", masterUnitSystemPC));

#define TS_U_EM_OPS                                                                                          \
  TS_OP("englishUnits", englishUnits), TS_OP("englishUnits:", englishUnits), TS_OP("metricUnits", metricUnits), \
      TS_OP("metricUnits:", metricUnits)

// The description string has one "i" for each stored unit, inherited ones included, while
// TS_FIELDS names only the class's own. HtRatioNumVwCfg thus has "iiii": English, metric and
// optical from its bases, and its own ratio unit.
TS_CLASS(LnNumVwCfg, UNumVwCfg, TS_U_NUM_VW_CFG_DESC "ii", rt::Archivable::yes, TS_FIELDS(englishUnits_, metricUnits_), TS_U_EM_OPS);
TS_CLASS(LtNumVwCfg, LnNumVwCfg, TS_U_NUM_VW_CFG_DESC "ii", rt::Archivable::yes, TS_FIELDS());
TS_CLASS(HtNumVwCfg, LnNumVwCfg, TS_U_NUM_VW_CFG_DESC "iii", rt::Archivable::yes, TS_FIELDS(opticalUnits_), TS_OP("opticalUnits", opticalUnits),
               TS_OP("opticalUnits:", opticalUnits));
TS_CLASS(HtRatioNumVwCfg, HtNumVwCfg, TS_U_NUM_VW_CFG_DESC "iiii", rt::Archivable::yes, TS_FIELDS(htRatioUnits_), TS_OP("htRatioUnits", htRatioUnits),
               TS_OP("htRatioUnits:", htRatioUnits));
TS_CLASS(VoNumVwCfg, UNumVwCfg, TS_U_NUM_VW_CFG_DESC "ii", rt::Archivable::yes, TS_FIELDS(englishUnits_, metricUnits_), TS_U_EM_OPS);
TS_CLASS(VelNumVwCfg, UNumVwCfg, TS_U_NUM_VW_CFG_DESC "ii", rt::Archivable::yes, TS_FIELDS(englishUnits_, metricUnits_), TS_U_EM_OPS);
TS_CLASS(SfNumVwCfg, UNumVwCfg, TS_U_NUM_VW_CFG_DESC "ii", rt::Archivable::yes, TS_FIELDS(englishUnits_, metricUnits_), TS_U_EM_OPS);
TS_CLASS(InvAreaNumVwCfg, UNumVwCfg, TS_U_NUM_VW_CFG_DESC "ii", rt::Archivable::yes, TS_FIELDS(englishUnits_, metricUnits_), TS_U_EM_OPS);
TS_CLASS(AreaNumVwCfg, UNumVwCfg, TS_U_NUM_VW_CFG_DESC "ii", rt::Archivable::yes, TS_FIELDS(englishUnits_, metricUnits_), TS_U_EM_OPS);
TS_CLASS(AccNumVwCfg, UNumVwCfg, TS_U_NUM_VW_CFG_DESC "ii", rt::Archivable::yes, TS_FIELDS(englishUnits_, metricUnits_), TS_U_EM_OPS);
TS_CLASS(AnNumVwCfg, UNumVwCfg, TS_U_NUM_VW_CFG_DESC "ii", rt::Archivable::yes, TS_FIELDS(radianUnits_, degreeUnits_), TS_OP("radianUnits", radianUnits),
               TS_OP("radianUnits:", radianUnits), TS_OP("degreeUnits", degreeUnits), TS_OP("degreeUnits:", degreeUnits));
// The operations have "inv" names, but the fields are named as in AnNumVwCfg.
TS_CLASS(InvAngNumVwCfg, UNumVwCfg, TS_U_NUM_VW_CFG_DESC "ii", rt::Archivable::yes, TS_FIELDS(radianUnits_, degreeUnits_),
               TS_OP("invRadianUnits", invRadianUnits), TS_OP("invRadianUnits:", invRadianUnits),
               TS_OP("invDegreeUnits", invDegreeUnits), TS_OP("invDegreeUnits:", invDegreeUnits));
TS_CLASS(SlNumVwCfg, UNumVwCfg, TS_U_NUM_VW_CFG_DESC "iiiii", rt::Archivable::yes,
               TS_FIELDS(radianUnits_, degreeUnits_, englishUnits_, metricUnits_, opticalUnits_),
               TS_OP("radianUnits", radianUnits), TS_OP("radianUnits:", radianUnits), TS_OP("degreeUnits", degreeUnits),
               TS_OP("degreeUnits:", degreeUnits), TS_U_EM_OPS, TS_OP("opticalUnits", opticalUnits),
               TS_OP("opticalUnits:", opticalUnits));
TS_CLASS(VoltageNumVwCfg, UNumVwCfg, TS_U_NUM_VW_CFG_DESC "i", rt::Archivable::yes, TS_FIELDS(voltageUnits_), TS_OP("voltageUnits", voltageUnits),
               TS_OP("voltageUnits:", voltageUnits));
TS_CLASS(FreqNumVwCfg, UNumVwCfg, TS_U_NUM_VW_CFG_DESC "i", rt::Archivable::yes, TS_FIELDS(frequencyUnits_), TS_OP("frequencyUnits", frequencyUnits),
               TS_OP("frequencyUnits:", frequencyUnits));

namespace {

// A missing master, or one without a selection key, gives 0.
int32_t key_of(rt::Object* master) {
  return master && master->respondsTo(rt::sel<"selectionKey">)
             ? int32_t(master->perform(rt::sel<"selectionKey">).integer())
             : 0;
}

}  // namespace

// ---- UNumVwCfg

Config* UNumVwCfg::initInterface() {
  NumVwCfg::initInterface();
  layout(3);
  // Flag and system are set directly here, not through their setters, so starting up announces no
  // change. The master has to be looked up before its key can be read.
  useMasterUnitSystem_ = 1;
  accessMasterUnitSystemPC();
  unitSystem_ = int8_t(masterKey());
  // Each system's default unit: the application's answer, or the family's fixed code.
  rt::Object* app = application();
  for (const unit_system_row& s : family().systems) {
    // A system without a slot stores no unit and is passed over. For the others the fixed code
    // goes in first, so it stands when there is no application or the application does not answer
    // the operation.
    int32_t* slot = unitSlot(s.key);
    if (!slot) continue;
    *slot = s.fixedDefault;
    if (!s.defaultOp || !app) continue;
    const rt::Sel op = rt::intern(s.defaultOp);
    if (app->respondsTo(op)) *slot = int32_t(app->perform(op).integer());
  }
  return this;
}

// The view class is looked up by name, so the configuration does not need the view's header.
const rt::Class* UNumVwCfg::viewClass() { return rt::class_named("UNumVw"); }

const unit_family& UNumVwCfg::family() const { return *unit_family_named(nullptr); }

// Runs at start-up and again on every engagement, so the former master is released first;
// otherwise this object could stay registered with a cell it no longer follows. Without an
// operation or an application that answers it, no new master is attached.
UNumVwCfg* UNumVwCfg::accessMasterUnitSystemPC() {
  const char* op = family().masterOp;
  // A family without systems means that a subclass has not supplied its own.
  if (family().systems.empty()) {
    subclassResponsibility(rt::sel<"accessMasterUnitSystemPC">);
    return this;
  }
  releaseMaster();
  rt::Object* app = application();
  if (op && app && app->respondsTo(rt::intern(op))) masterUnitSystemPC_ = app->perform(rt::intern(op)).obj();
  // Being a dependent is what brings the master's changes to updateBecause.
  if (masterUnitSystemPC_) masterUnitSystemPC_->addDependent(this);
  return this;
}

// masterRead_ tells a cell that came out of a file from one that belongs to the application, as
// the two are let go differently.
void UNumVwCfg::releaseMaster() { rt::let_go(masterUnitSystemPC_, masterRead_, this); }

rt::Object* UNumVwCfg::application() const {
  Config* master = masterConfig();
  return master ? master->client() : nullptr;
}

int32_t UNumVwCfg::masterKey() const { return key_of(masterUnitSystemPC_); }

// Turning the flag on takes over the master's system at once. Turning it off leaves the current
// system, so the display does not change until the user picks another.
UNumVwCfg* UNumVwCfg::useMasterUnitSystem(int32_t flag) {
  if (flag == useMasterUnitSystem_) return this;
  useMasterUnitSystem_ = flag;
  if (flag == 1) unitSystem(masterKey());
  return this;
}

// An unchanged key announces nothing, which spares the view a refresh. The field is set before the
// announcement because the view reads it back while handling it.
UNumVwCfg* UNumVwCfg::unitSystem(int32_t key) {
  if (key == unitSystem_) return this;
  unitSystem_ = int8_t(key);
  changed(rt::sel<"selectUnits">);
  return this;
}

// 0 means that the system stores no unit; the view asks storesSystem before it relies on the
// answer.
int32_t UNumVwCfg::unitsOfSystem(int32_t key) {
  const int32_t* slot = unitSlot(key);
  return slot ? *slot : 0;
}

// Choosing a unit also makes its system the current one. Picking the unit already stored for
// Metric while English is shown still counts as a change; only the same unit in the same system is
// ignored.
UNumVwCfg* UNumVwCfg::storeUnits(int32_t key, int32_t code) {
  int32_t* slot = unitSlot(key);
  if (!slot || (*slot == code && unitSystem_ == key)) return this;
  *slot = code;
  // Set directly rather than through unitSystem(), which would announce nothing for a new unit
  // within the current system. Unit and system are both in place before the single announcement.
  unitSystem_ = int8_t(key);
  changed(rt::sel<"selectUnits">);
  return this;
}

// The client does the conversion. Without a client that can, the answer is the no-value marker,
// which the view takes as an invalid number.
double UNumVwCfg::numberInUnits(int32_t units) {
  rt::Object* c = client();
  return c && c->respondsTo(rt::sel<"numberInUnits:">) ? c->perform(rt::sel<"numberInUnits:">, units).dbl()
                                                         : kNoValue;
}

// The setting twin of the method above: a client that lacks the operation is passed over without
// an error.
UNumVwCfg* UNumVwCfg::numberInUnits(double v, int32_t units) {
  if (rt::Object* c = client(); c && c->respondsTo(rt::sel<"number:inUnits:">))
    c->perform(rt::sel<"number:inUnits:">, v, units);
  return this;
}

void UNumVwCfg::updateBecause(rt::Object* sender, rt::Sel aspect) {
  NumVwCfg::updateBecause(sender, aspect);
  // The null test is needed because the master may be null too, and a null sender would then seem
  // to be it.
  if (!sender || sender != masterUnitSystemPC_) return;
  // An item with its own choice stays registered with the master but ignores its changes.
  if (aspect == rt::Sel(rt::sel<"changed">) && useMasterUnitSystem_) unitSystem(masterKey());
}

int32_t UNumVwCfg::engageClients() {
  // If the base class cannot engage, the master is not looked up.
  if (!NumVwCfg::engageClients()) return 0;
  accessMasterUnitSystemPC();
  return 1;
}

Config* UNumVwCfg::disengageClients() {
  NumVwCfg::disengageClients();
  // Ends the registration with the master; the next engagement looks it up afresh.
  releaseMaster();
  return this;
}

// The master cell is the application's: files never hold it.
rt::Object* UNumVwCfg::fileOutFor(rt::AsciiFiler* filer) {
  // The pointer is set aside only while the base class writes, so the file gets null, and is put
  // back afterwards. The registration with the master is not touched, and the item goes on
  // following it.
  rt::Object* master = masterUnitSystemPC_;
  masterUnitSystemPC_ = nullptr;
  rt::Object* answer = NumVwCfg::fileOutFor(filer);
  masterUnitSystemPC_ = master;
  return answer;
}

rt::Object* UNumVwCfg::awakeFrom(rt::AsciiFiler* filer) {
  // Noted before anything else runs: at this point a master in the field can only have come from
  // the file, while later lookups put the application's cell in the same field.
  masterRead_ = masterUnitSystemPC_ != nullptr;
  return NumVwCfg::awakeFrom(filer);
}

rt::Object* UNumVwCfg::copy() {
  auto* c = static_cast<UNumVwCfg*>(NumVwCfg::copy());
  if (!c) return c;
  c->masterRead_ = false;  // a copy read from a file stays the original's to free
  // The copied pointer does not bring a registration with it, so the copy registers itself, or it
  // would miss the master's changes. A master read from a file is left out.
  if (c->masterUnitSystemPC_ && !masterRead_) c->masterUnitSystemPC_->addDependent(c);
  return c;
}

void UNumVwCfg::terminate() {
  // Released before the base class ends the object, so that the master does not keep a dependent
  // that is gone.
  releaseMaster();
  NumVwCfg::terminate();
}

// ---- the families

#define TS_U_FAMILY_DEF(C, name, view)                                                \
  const unit_family& C::family() const { return *unit_family_named(name); }          \
  const rt::Class* C::viewClass() { return rt::class_named(view); }

// The first string picks the row of the family table, the second the view class to look up. The
// lookup result is dereferenced without a test, so the family name must exist there, and the view
// name has to match a class registered with TS_CLASS.
TS_U_FAMILY_DEF(LnNumVwCfg, "Ln", "LnNumVw")
TS_U_FAMILY_DEF(LtNumVwCfg, "Lt", "LtNumVw")
TS_U_FAMILY_DEF(HtNumVwCfg, "Ht", "HtNumVw")
TS_U_FAMILY_DEF(HtRatioNumVwCfg, "HtRatio", "HtRatioNumVw")
TS_U_FAMILY_DEF(VoNumVwCfg, "Vo", "VoNumVw")
TS_U_FAMILY_DEF(VelNumVwCfg, "Vel", "VelNumVw")
TS_U_FAMILY_DEF(SfNumVwCfg, "Sf", "SfNumVw")
TS_U_FAMILY_DEF(InvAreaNumVwCfg, "InvArea", "InvAreaNumVw")
TS_U_FAMILY_DEF(AreaNumVwCfg, "Area", "AreaNumVw")
TS_U_FAMILY_DEF(AccNumVwCfg, "Acc", "AccNumVw")
TS_U_FAMILY_DEF(AnNumVwCfg, "An", "AnNumVw")
TS_U_FAMILY_DEF(InvAngNumVwCfg, "InvAng", "InvAngNumVw")
TS_U_FAMILY_DEF(SlNumVwCfg, "Sl", "SlNumVw")
TS_U_FAMILY_DEF(VoltageNumVwCfg, "Voltage", "VoltageNumVw")
TS_U_FAMILY_DEF(FreqNumVwCfg, "Freq", "FreqNumVw")

int32_t* SlNumVwCfg::unitSlot(int32_t key) {
  // Hands out the field's address, so initInterface and storeUnits can read and write it without a
  // case for each system. Null for any other key means that the system stores no unit.
  switch (key) {
    case kRadian: return &radianUnits_;
    case kDegree: return &degreeUnits_;
    case kEnglish: return &englishUnits_;
    case kMetric: return &metricUnits_;
    case kOptical: return &opticalUnits_;
    default: return nullptr;
  }
}

// Voltage and frequency items follow no master: their system is theirs for good.
Config* VoltageNumVwCfg::initInterface() {
  // The base start-up goes first because it sets the master flag and the system itself; setDirect
  // must come after it to have the last word.
  UNumVwCfg::initInterface();
  setDirect(kVoltage);
  return this;
}

// Overrides the lookup, so the calls from the base start-up and from engageClients attach no
// master here.
UNumVwCfg* VoltageNumVwCfg::accessMasterUnitSystemPC() {
  releaseMaster();
  return this;
}

Config* FreqNumVwCfg::initInterface() {
  // Same order as for voltage: common start-up first, then the fixed system.
  UNumVwCfg::initInterface();
  setDirect(kFrequency);
  return this;
}

// Only releases, as for voltage, so engaging again does not tie the item to a master.
UNumVwCfg* FreqNumVwCfg::accessMasterUnitSystemPC() {
  releaseMaster();
  return this;
}
