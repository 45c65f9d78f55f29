/*
 * Builds the cavity-geometry parameter and attribute cells of an application, works out the gap
 * distances and their tolerances, and carries settings into the acquisition record and measured
 * distances back out. masterModel must run first, because the building steps do nothing without an
 * application. A calculation then checks the setup, clears the old result, fills a geomParms
 * record, writes D1, D2 and the totals into the cells and sets bands on D1 and D2. Many getters
 * prefer a valid acquisition record and fall back to the cells. The manager also listens to its
 * own cells, so it switches notifyEnabled_ off while it writes results.
 */
#include "applications/multi_surface/ftpsi_cav_mgr.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "app/app.h"
#include "app/app_features.h"
#include "applications/app_families.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/acquisition/acq_parms.h"
#include "model/cells/param_cell.h"
#include "model/startup/startup_options.h"
#include "results/numeric/limits_mgr.h"
#include "results/numeric/num_dc.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "units/no_value.h"
#include "views/params/mnu_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

using namespace ftpsi_geom;

TS_CLASS(FtpsiCavMgr, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("masterModel:", masterModel),
         TS_OP("addCellsToMasterModel", addCellsToMasterModel),
         TS_OP("addActuatorsToMasterModel", addActuatorsToMasterModel),
         TS_OP("addParametersToMasterModel", addParametersToMasterModel),
         TS_OP("addAttributesToMasterModel", addAttributesToMasterModel),
         TS_OP("setCavitySetupTypeSelections", setCavitySetupTypeSelections),
         TS_OP("addCavMgrDependents", addCavMgrDependents), TS_OP("removeCavMgrDependents", removeCavMgrDependents),
         TS_OP("getCavitySetupType", getCavitySetupType), TS_OP("setCavitySetupType:", setCavitySetupType),
         TS_OP("saveCavitySetupType", saveCavitySetupType), TS_OP("getSavedCavitySetupType", getSavedCavitySetupType),
         TS_OP("getCavityType", getCavityType), TS_OP("getGeomScale", getGeomScale), TS_OP("getFSO", getFSO),
         TS_OP("set2SCavLen:inUnits:", set2SCavLenInUnits), TS_OP("reset", reset),
         TS_OP("calculateGroupIndex", calculateGroupIndex), TS_OP("getGroupIndex", getGroupIndex),
         TS_OP("getOpdCalculationIndex", getOpdCalculationIndex),
         TS_OP("getMinCavityOPD", getMinCavityOPD), TS_OP("getMaxCavityOPD", getMaxCavityOPD),
         TS_OP("updateDminVal", updateDminVal), TS_OP("setAcqParms:sysInfoPtr:options:", setAcqParmsSysInfoPtrOptions),
         TS_OP("calculateCavityGeometry", calculateCavityGeometry), TS_OP("isGeomRequired", isGeomRequired),
         TS_OP("verifyGeomSetup", verifyGeomSetup), TS_OP("verifyCalculatedGeometry", verifyCalculatedGeometry),
         TS_OP("calcGeomSetup:", calcGeomSetup), TS_OP("setParamsFromGeomParms:", setParamsFromGeomParms),
         TS_OP("execCalcGeomTols:acParms:", execCalcGeomTolsAcParms),
         TS_OP("calcGeomTolerances:", calcGeomTolerances),
         TS_OP("setParamsGeomTolerances:geomParms:", setParamsGeomTolerances),
         TS_OP("clearGeometrySetup", clearGeometrySetup),
         TS_OP("setAttrCellsFromAcq:acParms:sysInfoPtr:", setAttrCellsFromAcq));

namespace {

// The unit code given with lengths going into and out of cells, so the geometry code works in
// metres whatever unit the user sees.
constexpr int32_t kMetre = 15;

// The makers of the manager's cells: named, added to the group when one is given.
template <class C>
C* cav_named(C* c, MnuPC* group, const char* ident, const char* label) {
  // Without a group the cell is named but gets no parent here, so the caller must place it.
  c->identSTR(ident);
  c->labelSTR(label);
  if (group) group->addChild(c);
  return c;
}

// INT32_MIN stands for "no initial selection", because 0 is a real key in several of these menus
// (Thin is 0).
SelPC* cav_sel(MnuPC* group, const char* ident, const char* label,
               std::initializer_list<std::pair<int32_t, const char*>> entries, int32_t selection = INT32_MIN) {
  SelPC* s = SelPC::withEntries(ident, label, entries);
  if (selection != INT32_MIN) s->selectionKey(selection);
  if (group) group->addChild(s);
  return s;
}

// A length in metres through the application's linear converter, or a plain number.
NumPC* cav_num(MnuPC* group, const char* ident, const char* label, rt::Object* linear, int32_t width, int32_t prec) {
  // A null converter makes a plain number, which suits indices, percentages and scales.
  NumPC* n = linear ? NumPC::internalUnitsUnitsConverterNew(NumPC::staticClass(), kMetre, linear) : rt::make<NumPC>();
  cav_named(n, group, ident, label);
  n->defaultWidth(width)->defaultPrec(prec);
  return n;
}

// An output the calculation fills: read-only and without a value after a settings file.
NumPC* cav_output(MnuPC* group, const char* ident, const char* label, rt::Object* linear, bool nonNegative) {
  NumPC* n = cav_num(group, ident, label, linear, 7, 2);
  n->readOnly(1);
  // Set for distances that cannot go below zero. D1 and DMIN are made without this floor.
  if (nonNegative) n->minNumber(0);
  n->dataInvalidWhenFiledIn(1);
  return n;
}

MnuPC* cav_group(const char* ident, const char* label, bool attribute) {
  auto* m = rt::make<MnuPC>();
  m->identSTR(ident)->labelSTR(label);
  if (attribute) m->readOnly(1);
  return m;
}

// Inserts a group into the application's list right after the one given.
void cav_insert_after(App* app, rt::OrdCltn* list, rt::Object* after, MnuPC* group) {
  // A list that does not hold the anchor gives a negative offset and the group goes to the end.
  // With no list at all the group only gets its parent.
  const int at = list ? list->offsetOf(after) : -1;
  cells::tree_changed();
  if (at >= 0) list->atInsert(at + 1, group);
  else if (list) list->add(group);
  group->parent(app);
}

// True for a "changed" notice from a sender that now holds valid data. Clearing a cell to no value
// therefore does not count as a change, which keeps updateBecause from reacting to emptied
// results.
bool cav_valid_change(rt::Object* sender, rt::Sel aspect) {
  if (aspect != rt::Sel(rt::sel<"changed">)) return false;
  return sender->respondsTo(rt::sel<"dataValid">) && sender->perform(rt::sel<"dataValid">).integer() != 0;
}

// Turns an invalid or absent cell into kNone, so callers test one marker and need no separate null
// check.
double cav_value_or_none(NumPC* c) { return c && c->dataValid() ? c->number() : kNone; }

}  // namespace

// app_ is set when the cast to App succeeds. On a null or unusable argument the error is reported
// and the previous app_ stays.
FtpsiCavMgr* FtpsiCavMgr::masterModel(rt::Object* app) {
  if (!app) {
    error(rt::sel<"masterModel:">, "nil masterModel");
    return this;
  }
  auto* a = dynamic_cast<App*>(app);
  if (!a) {
    error(rt::sel<"masterModel:">, "freed masterModel");
    return this;
  }
  app_ = a;
  return this;
}

// The order matters: the selections and the dependents need the parameter cells to exist.
// addCavMgrDependents registers once and skips null cells, so a cell made after it would not be
// heard.
FtpsiCavMgr* FtpsiCavMgr::addCellsToMasterModel() {
  addActuatorsToMasterModel();
  addParametersToMasterModel();
  addAttributesToMasterModel();
  setCavitySetupTypeSelections();
  addCavMgrDependents();
  return this;
}

// setupType_ doubles as the "already built" flag. If the capture group is not found the method
// leaves it null, so a later call can try again.
FtpsiCavMgr* FtpsiCavMgr::addParametersToMasterModel() {
  if (!app_ || setupType_) return this;
  rt::Object* capture = app_->lookupCell("APP/P_CAPTURE");
  if (!capture) return this;
  const appFeatures* f = app_->appFeaturesPtr();
  const bool diag = startupSettings.diagnosticsEnabled != 0;
  const bool custom = app_->isKindOf(rt::class_named("KVLCustomCavApp"));
  rt::Object* linear = app_->units().linearUnitsConverter();

  MnuPC* geometry = cav_group("P_CAVITY_GEOMETRY", "Cavity Geometry", false);
  cav_insert_after(app_, app_->parameters(), capture, geometry);
  setupType_ = cav_named(rt::make<SelPC>(), geometry, "P_CAVITY_SETUP_TYPE", "Cavity Type:");
  // A KVLCustomCavApp gets neither a total OPD nor a DMIN cell. updateDminVal then returns at
  // once, and reading the total gives kNone.
  if (!custom) {
    if (f->threeFourSurfaceCavityFeature)
      totalOpd_ = cav_output(geometry, "P_GEOM_DIST_TOTAL_OPD", "Total Cav OPD:", linear, true);
    dmin_ = cav_output(geometry, "P_GEOM_DIST_MIN", "DMIN:", linear, false);
  }
  if (f->threeFourSurfaceCavityFeature) {
    MnuPC* plate = cav_group("P_PARALLEL_PART", "Three/Four Surface", false);
    geometry->addChild(plate);
    // Starts on Auto (3). setGeomParms also falls back to its automatic choice when this cell has
    // no valid selection.
    geomType_ = cav_sel(plate, "P_GEOM_CAVITY_TYPE", "Geometry Type:",
                        {{0, "Thin"}, {1, "Thick"}, {2, "Medium"}, {3, "Auto"}}, 3);
    d1_ = cav_output(plate, "P_GEOM_DIST_ONE", "D1:", linear, false);
    d2_ = cav_output(plate, "P_GEOM_DIST_TWO", "D2:", linear, true);
    totalPhysical_ = cav_output(plate, "P_GEOM_DIST_TOTAL_PHYSICAL", "Total Cav Len:", linear, true);
    // The initial D2 (2) is the same value setGeomParms assumes when the cell is absent or
    // invalid.
    minimizedGap_ = cav_sel(plate, "P_MINIMIZED_DIST", "4S Minimized Gap:", {{1, "D1"}, {2, "D2"}}, 2);
    // The key is the harmonic order itself and is used in arithmetic: setGeomParms passes key + 1
    // as the ratio, so "2nd" gives 3 and "3rd" gives 4. Renumbering the entries would change the
    // geometry.
    fso_ = cav_sel(plate, "P_FREQ_SUPPRESSION_ORDER", "Harmonic Suppression:", {{2, "2nd"}, {3, "3rd"}}, 2);
    wavelen2_ = cav_num(plate, "P_WAVELEN2", "Wavelength 2:", linear, 5, 1);
    wavelen2_->hugeAllowed(1);
    // In metres: 0.1 to 100 micrometres, with a start value of 632.8 nm set next.
    wavelen2_->maxNumber(1e-4)->minNumber(1e-7);
    wavelen2_->number(6.328e-7);
    index2_ = cav_num(plate, "P_REFRACTIVE_INDEX2", "Refractive Index 2:", nullptr, 8, 6);
    index2_->hugeAllowed(1);
    index2_->minNumber(0);
    index2_->number(1);
    geomScaleCell_ = cav_num(plate, "P_GEOM_SCALE", "Geometry Scale:", nullptr, 7, 2);
    geomScaleCell_->minNumber(1);
    geomScaleCell_->number(1);
    // Without diagnostics only the menu key changes. The cell still exists, holds 1 and feeds the
    // calculation through setGeomParms.
    if (!diag) geomScaleCell_->menuKey(0);
  }
  if (f->customCavityFeature) {
    MnuPC* generic = cav_group("P_GENERIC_CAVITY", "Custom Cavity", false);
    geometry->addChild(generic);
    // The two gaps serve directly as the largest and smallest cavity OPD of a custom cavity,
    // starting at 0.1 m and 0.02 m.
    maxGap_ = cav_num(generic, "P_GENERIC_PEAK_MAX_GAP", "Maximum Gap OPD:", linear, 7, 2);
    maxGap_->minNumber(0);
    maxGap_->number(0.1);
    minGap_ = cav_num(generic, "P_GENERIC_PEAK_MIN_GAP", "Minimum Gap OPD:", linear, 7, 2);
    minGap_->minNumber(0);
    minGap_->number(0.02);
  }
  if (f->twoSurfaceCavityFeature) {
    MnuPC* two = cav_group("P_TWO_SURFACE", "Two Surface", false);
    geometry->addChild(two);
    cavLen2S_ = cav_num(two, "P_FTPSI_INTF_CAV_LEN", "2S Cav Length:", linear, 7, 2);
    cavLen2S_->minNumber(0);
    cavLen2S_->number(0);
    cavLenTol_ = cav_num(two, "P_FTPSI_CAV_LEN_TOL_PCT", "2S Cavity Length Tolerance (%):", nullptr, 6, 2);
    cavLenTol_->hugeAllowed(1);
    cavLenTol_->minNumber(0)->maxNumber(100);
    // Starts without a value, so an acquisition record gets kNone as its tolerance until a
    // percentage is entered.
    cavLenTol_->number(kNoValue);
  }
  return this;
}

// attrCount_ is the "already built" flag here, so a second call adds nothing. A missing capture
// group leaves it at 0 and allows another try.
FtpsiCavMgr* FtpsiCavMgr::addAttributesToMasterModel() {
  if (!app_ || attrCount_) return this;
  rt::Object* capture = app_->lookupCell("APP/A_CAPTURE");
  if (!capture) return this;
  const appFeatures* f = app_->appFeaturesPtr();
  const bool diag = startupSettings.diagnosticsEnabled != 0;
  const bool custom = app_->isKindOf(rt::class_named("KVLCustomCavApp"));
  rt::Object* linear = app_->units().linearUnitsConverter();
  // Remembers a cell for lookup by identifier. Once the array is full, further cells still show in
  // their group but cell() cannot find them, so setAttrCellsFromAcq would pass them by silently.
  // Enlarge attrs_ when adding attributes beyond its size.
  auto keep = [this](rt::Object* c) {
    if (attrCount_ < int32_t(sizeof attrs_ / sizeof attrs_[0])) attrs_[attrCount_++] = c;
  };
  // Makes a distance shown as a result cell, which can carry limits. setAttrCellsFromAcq finds
  // these by identifier, so the strings here and there must agree.
  auto result = [&](MnuPC* group, const char* ident, const char* label, int32_t mask) {
    NumDC* n = NumDC::masterModelOptions(NumDC::staticClass(), app_, mask);
    n->identSTR(ident)->labelSTR(label);
    n->updateMode(2);
    n->menuKey(3);
    n->internalUnitsUnitsConverter(kMetre, linear);
    n->defaultWidth(7)->defaultPrec(2);
    group->addChild(n);
    keep(n);
    return n;
  };
  auto sel = [&](MnuPC* group, const char* ident, const char* label,
                 std::initializer_list<std::pair<int32_t, const char*>> entries) {
    SelPC* s = cav_sel(group, ident, label, entries);
    s->readOnly(1);
    keep(s);
    return s;
  };
  // The metres flag chooses between a length with unit conversion and a plain number. The returned
  // cell lets the caller add a range.
  auto num = [&](MnuPC* group, const char* ident, const char* label, bool metres, int32_t width, int32_t prec) {
    NumPC* n = cav_num(group, ident, label, metres ? linear : nullptr, width, prec);
    n->readOnly(1);
    keep(n);
    return n;
  };

  MnuPC* geometry = cav_group("A_CAVITY_GEOMETRY", "Cavity Geometry", true);
  cav_insert_after(app_, app_->attributes(), capture, geometry);
  SelPC* setup = sel(geometry, "A_CAVITY_SETUP_TYPE", "Cavity Type:",
                     {{0, ""}, {1, "Two Surface"}, {2, "Three Surface"}, {3, "Four Surface"}, {4, "Two Surface"},
                      {5, "Custom Cavity"}});
  (void)setup;
  result(geometry, "A_GEOM_DIST_TOTAL_OPD_EXPECTED", "Total Cav OPD Expected:", 6);
  result(geometry, "A_GEOM_DIST_TOTAL_OPD_MEASURED", "Total Cav OPD Measured:", 6);
  if (!custom) num(geometry, "A_GEOM_DIST_MIN", "DMIN:", true, 7, 2);
  if (f->threeFourSurfaceCavityFeature) {
    MnuPC* plate = cav_group("A_PARALLEL_PART", "Three/Four Surface", true);
    geometry->addChild(plate);
    sel(plate, "A_GEOM_CAVITY_TYPE", "Geometry Type:", {{0, "Thin"}, {1, "Thick"}, {2, "Medium"}});
    result(plate, "A_GEOM_DIST_ONE_EXPECTED", "D1 Expected:", 0);
    result(plate, "A_GEOM_DIST_TWO_EXPECTED", "D2 Expected:", 0);
    result(plate, "A_GEOM_DIST_FIZEAU_EXPECTED", "nT Expected:", 0);
    // The order D1, D2, nT follows the gap codes 0, 1, 2 of the tolerance records, and
    // setAttrCellsFromAcq relies on it when it assigns the bands.
    measured_[0] = result(plate, "A_GEOM_DIST_ONE_MEASURED", "D1 Measured:", 6);
    measured_[1] = result(plate, "A_GEOM_DIST_TWO_MEASURED", "D2 Measured:", 6);
    measured_[2] = result(plate, "A_GEOM_DIST_FIZEAU_MEASURED", "nT Measured:", 6);
    sel(plate, "A_MINIMIZED_DIST", "4S Minimized Gap:", {{1, "D1"}, {2, "D2"}});
    sel(plate, "A_FREQ_SUPPRESSION_ORDER", "Harmonic Suppression:", {{2, "2nd"}, {3, "3rd"}});
    num(plate, "A_WAVELEN2", "Wavelength 2:", true, 5, 1)->maxNumber(1e-4)->minNumber(1e-7);
    num(plate, "A_REFRACTIVE_INDEX2", "Refractive Index 2:", false, 8, 6)->minNumber(0);
    NumPC* scale = num(plate, "A_GEOM_SCALE", "Geometry Scale:", false, 7, 2);
    scale->minNumber(1);
    if (!diag) scale->menuKey(0);
    num(plate, "A_GROUP_INDEX", "Group Index:", false, 8, 6);
  }
  if (f->customCavityFeature) {
    MnuPC* generic = cav_group("A_GENERIC_CAVITY", "Custom Cavity", true);
    geometry->addChild(generic);
    num(generic, "A_GENERIC_PEAK_MAX_GAP", "Maximum Gap OPD:", true, 7, 2)->minNumber(0);
    num(generic, "A_GENERIC_PEAK_MIN_GAP", "Minimum Gap OPD:", true, 7, 2)->minNumber(0);
  }
  if (f->twoSurfaceCavityFeature) {
    MnuPC* two = cav_group("A_TWO_SURFACE", "Two Surface", true);
    geometry->addChild(two);
    num(two, "A_FTPSI_INTF_CAV_LEN", "2S Cav Length:", true, 7, 2)->minNumber(0);
    NumPC* tol = num(two, "A_FTPSI_CAV_LEN_TOL_PCT", "2S Cavity Length Tolerance (%):", false, 6, 2);
    tol->hugeAllowed(1);
    tol->minNumber(0)->maxNumber(100);
  }
  return this;
}

// The application supplies the cavity types it offers. If it does not answer the selector, the
// menu keeps the empty list it was made with.
FtpsiCavMgr* FtpsiCavMgr::setCavitySetupTypeSelections() {
  if (app_ && setupType_ && app_->respondsTo(rt::sel<"setCavitySetupTypeSelections:">))
    app_->perform(rt::sel<"setCavitySetupTypeSelections:">, static_cast<rt::Object*>(setupType_));
  return this;
}

// The flag keeps a second call from registering twice. dmin_ and cavLenTol_ are left out, so
// changing them does not clear the geometry or renew the scan plan.
FtpsiCavMgr* FtpsiCavMgr::addCavMgrDependents() {
  if (dependents_ || !app_) return this;
  for (rt::Object* c : std::initializer_list<rt::Object*>{setupType_, geomType_, d1_, d2_, totalPhysical_, totalOpd_,
                                                          minimizedGap_, fso_, maxGap_, minGap_, geomScaleCell_,
                                                          cavLen2S_, wavelen2_, index2_})
    if (c) c->addDependent(this);
  // These two cells belong to the application and are found by path. Until this lookup has
  // succeeded, setGeomParms refuses with kMsgInvalidParameter.
  thickness_ = dynamic_cast<NumPC*>(app_->lookupCell("APP/P_MISC/P_PART_THICKNESS"));
  index_ = dynamic_cast<NumPC*>(app_->lookupCell("APP/P_MISC/P_REFRACTIVE_INDEX"));
  if (thickness_) thickness_->addDependent(this);
  if (index_) index_->addDependent(this);
  dependents_ = true;
  return this;
}

// Must name the same cells as addCavMgrDependents, plus the two looked up there. A cell added to
// one list and not the other would keep notifying the manager after removal.
FtpsiCavMgr* FtpsiCavMgr::removeCavMgrDependents() {
  if (!dependents_) return this;
  for (rt::Object* c : std::initializer_list<rt::Object*>{setupType_, geomType_, d1_, d2_, totalPhysical_, totalOpd_,
                                                          minimizedGap_, fso_, maxGap_, minGap_, geomScaleCell_,
                                                          cavLen2S_, wavelen2_, index2_, thickness_, index_})
    if (c) c->removeDependent(this);
  dependents_ = false;
  return this;
}

// Looks among the parameter cells first and then among the kept attributes. An unknown identifier
// gives null, as does one whose feature is switched off, and callers must allow for that.
rt::Object* FtpsiCavMgr::cell(const char* ident) const {
  for (rt::Object* c : std::initializer_list<rt::Object*>{setupType_, geomType_, d1_, d2_, totalPhysical_, totalOpd_,
                                                          minimizedGap_, fso_, dmin_, maxGap_, minGap_, geomScaleCell_,
                                                          cavLen2S_, cavLenTol_, wavelen2_, index2_})
    if (c && std::strcmp(static_cast<ParamCell*>(c)->identSTR(), ident) == 0) return c;
  for (int i = 0; i < attrCount_; ++i) {
    rt::Object* c = attrs_[i];
    if (c->respondsTo(rt::sel<"identSTR">) && std::strcmp(c->perform(rt::sel<"identSTR">).str(), ident) == 0)
      return c;
  }
  return nullptr;
}

// ---- accessors

acqParms* FtpsiCavMgr::validRecord() const {
  // Decides where many getters take their values. While the application's record is marked valid,
  // its stored settings win over whatever the cells show.
  auto* ap = app_ ? static_cast<acqParms*>(app_->acqParmsPtr()) : nullptr;
  return ap && ap->valid ? ap : nullptr;
}

double FtpsiCavMgr::metres(NumPC* c) const {
  return c && c->dataValid() ? c->numberInUnits(kMetre) : kNone;
}

double FtpsiCavMgr::plain(NumPC* c) const { return cav_value_or_none(c); }

// With a valid record this is the type of that acquisition, not the one now selected. Code that
// needs the selection reads setupType_ directly, as setAcqParmsSysInfoPtrOptions does.
int32_t FtpsiCavMgr::getCavitySetupType() {
  if (acqParms* ap = validRecord()) return kvl_acq_fields(ap)->cavitySetupType;
  return setupType_ && setupType_->dataValid() ? setupType_->selectionKey() : 0;
}

FtpsiCavMgr* FtpsiCavMgr::setCavitySetupType(int32_t type) {
  if (setupType_) setupType_->selectionKey(type);
  return this;
}

// An invalid selection leaves the previously saved type in place.
FtpsiCavMgr* FtpsiCavMgr::saveCavitySetupType() {
  if (setupType_ && setupType_->dataValid()) savedCavitySetupType_ = setupType_->selectionKey();
  return this;
}

// The fallback 2 equals the cell's initial selection, so applications without the cell calculate
// with second-order suppression.
int32_t FtpsiCavMgr::getFSO() { return fso_ && fso_->dataValid() ? fso_->selectionKey() : 2; }

// Writes one cell without updateBecause acting on it. It ends with notifications on instead of
// restoring the earlier state, so call it only while they are on.
void FtpsiCavMgr::quietly(NumPC* c, double value) {
  if (!c) return;
  notifyEnabled_ = 0;
  c->number(value);
  notifyEnabled_ = 1;
}

// Also ends with notifications on. updateBecause, which calls it, gets that far only when they
// were on already.
void FtpsiCavMgr::clearQuietly() {
  notifyEnabled_ = 0;
  clearGeometrySetup();
  notifyEnabled_ = 1;
}

FtpsiCavMgr* FtpsiCavMgr::set2SCavLenInUnits(double value, int32_t units) {
  if (cavLen2S_) {
    // Muted so that the write does not make updateBecause ask for the resolution factor as well.
    // The request below does it once, and does it even when the application has no such cell.
    notifyEnabled_ = 0;
    cavLen2S_->numberInUnits(value, units);
    notifyEnabled_ = 1;
  }
  if (app_ && app_->respondsTo(rt::sel<"autoSetResFactor">)) app_->perform(rt::sel<"autoSetResFactor">);
  return this;
}

// ---- computations

double FtpsiCavMgr::calculateGroupIndex() {
  double l1, n1, l2, n2;
  if (acqParms* ap = validRecord()) {
    const kvlAcqFields* k = kvl_acq_fields(ap);
    l1 = ap->wavelength_in[0];
    n1 = ap->refractive_index;
    l2 = k->wavelength2;
    n2 = k->refrIndex2;
  } else {
    auto* wave = dynamic_cast<NumPC*>(app_ ? app_->ownCell("P_WAVE_IN") : nullptr);
    l1 = metres(wave);
    n1 = plain(index_);
    l2 = metres(wavelen2_);
    n2 = plain(index2_);
  }
  // The first wavelength and index are required. The second pair may be kNone and is handed on as
  // it is, leaving that case to group_index.
  if (is_none(l1) || is_none(n1)) return kNone;
  return group_index(l1, n1, l2, n2);
}

// With a valid record the stored index is returned without recalculating, even if it is kNone.
// getOpdCalculationIndex is the one that falls back to the refractive index.
double FtpsiCavMgr::getGroupIndex() {
  if (acqParms* ap = validRecord()) return kvl_acq_fields(ap)->groupIndex;
  return calculateGroupIndex();
}

double FtpsiCavMgr::getOpdCalculationIndexOf(acqParms* ap) {
  if (!ap || !ap->valid) return kNone;
  const double g = kvl_acq_fields(ap)->groupIndex;
  // The index that turns thickness into optical path. With a group index of 1.48 and a refractive
  // index of 1.457 the result is 1.48; if the group index is kNone or 0, it is 1.457.
  return !is_none(g) && g > 0 ? g : ap->refractive_index;
}

double FtpsiCavMgr::getOpdCalculationIndex() {
  if (acqParms* ap = validRecord()) return getOpdCalculationIndexOf(ap);
  const double g = calculateGroupIndex();
  return is_none(g) ? plain(index_) : g;
}

namespace {
// Skips missing values instead of letting them win: (kNone, 0.012, 0.020) gives 0.012. It returns
// kNone when no value is present.
double cav_min3(double a, double b, double c = kNone) {
  double m = kNone;
  for (double v : {a, b, c})
    if (!is_none(v) && (is_none(m) || v < m)) m = v;
  return m;
}
double cav_max3(double a, double b, double c = kNone) {
  double m = kNone;
  for (double v : {a, b, c})
    if (!is_none(v) && (is_none(m) || v > m)) m = v;
  return m;
}
}  // namespace

// The gaps and the part's optical thickness the cavity OPD limits come from: the acquisition
// record's once it is valid, else the cells' values.
void FtpsiCavMgr::currentGaps(double* d1, double* d2, double* nT) {
  if (acqParms* ap = validRecord()) {
    *d1 = kvl_acq_fields(ap)->d1;
    *d2 = kvl_acq_fields(ap)->d2;
    *nT = getOpdCalculationIndex() * ap->part_thickness;
  } else {
    *d1 = metres(d1_);
    *d2 = metres(d2_);
    // If either the thickness or the index is missing, nT becomes kNone, and the smallest and
    // largest are then taken from the gaps alone.
    const double t = metres(thickness_), n = getOpdCalculationIndex();
    *nT = is_none(t) || is_none(n) ? kNone : n * t;
  }
}

// With nT 0.015, D1 0.050 and D2 0.030 a four-surface cavity gives 0.015 here and 0.050 from
// getMaxCavityOPD. A three-surface cavity leaves D2 out. A two-surface cavity has one length, so
// both methods return the same number.
double FtpsiCavMgr::getMinCavityOPD() {
  const int32_t type = getCavitySetupType();
  double d1, d2, nT;
  currentGaps(&d1, &d2, &nT);
  switch (type) {
    case kTwoSurface: return metres(cavLen2S_);
    case kThreeSurface: return cav_min3(nT, d1);
    case kFourSurface: return cav_min3(nT, d1, d2);
    case kCustomCavity: return metres(minGap_);
    default: return kNone;
  }
}

double FtpsiCavMgr::getMaxCavityOPD() {
  const int32_t type = getCavitySetupType();
  double d1, d2, nT;
  currentGaps(&d1, &d2, &nT);
  switch (type) {
    case kTwoSurface: return metres(cavLen2S_);
    case kThreeSurface: return cav_max3(nT, d1);
    case kFourSurface: return cav_max3(nT, d1, d2);
    case kCustomCavity: return metres(maxGap_);
    default: return kNone;
  }
}

// Recomputes DMIN from the phase resolution factor and the largest tuning range. If the
// application cannot give the factor, or the range is not above zero, the cell is left without a
// usable value.
FtpsiCavMgr* FtpsiCavMgr::updateDminVal() {
  if (!dmin_) return this;
  double value = kNone;
  if (app_) {
    const double r = app_->respondsTo(rt::sel<"getPhaseResFactor">) ? app_->perform(rt::sel<"getPhaseResFactor">).dbl()
                                                                     : kNone;
    const double tmax =
        app_->respondsTo(rt::sel<"wmGetMaxTuneRange">) ? app_->perform(rt::sel<"wmGetMaxTuneRange">).dbl() : 0;
    value = is_none(r) || !(tmax > 0) ? kNone : dmin(r, tmax);
  }
  const double now = metres(dmin_);
  // Differences up to 1e-6 m count as no change, which spares the listeners needless notices. An
  // old 0.0010000 and a new 0.0010005 are the same. The comparison is with the stored value, so
  // small steps still lead to an update once they add up.
  const bool same = (is_none(value) && is_none(now)) ||
                    (!is_none(value) && !is_none(now) && std::fabs(value - now) <= 1e-6);
  if (same) return this;
  dmin_->numberInUnits(value, kMetre);
  dmin_->changed(rt::sel<"changed">);
  return this;
}

// Copies the current settings into a record before it is used. It reads the cells directly, since
// a record that is already valid would otherwise feed its own old type back. Fields a cavity type
// does not use keep what they held, apart from those blanked here.
int32_t FtpsiCavMgr::setAcqParmsSysInfoPtrOptions(void* acqParmsRecord, void*, int32_t) {
  auto* ap = static_cast<acqParms*>(acqParmsRecord);
  if (!ap) return 0;
  kvlAcqFields* k = kvl_acq_fields(ap);
  k->cavitySetupType = setupType_ && setupType_->dataValid() ? setupType_->selectionKey() : 0;
  k->cavityType = cavityType_;
  k->d1 = metres(d1_);
  k->d2 = metres(d2_);
  // Blanked first, so that a tolerance is recorded for a two-surface cavity and for no other type.
  k->cavLenTolPct = kNone;
  switch (k->cavitySetupType) {
    case kTwoSurface:
      k->cavLenTolPct = plain(cavLenTol_);
      k->cavityOpd = metres(cavLen2S_);
      break;
    case kThreeSurface:
      k->cavityOpd = metres(totalOpd_);
      // The scale the last successful calculation settled on, not the one requested in
      // geomScaleCell_.
      k->geomScale = geomScale_;
      break;
    case kFourSurface:
    case kEmptyCavity:
      k->cavityOpd = metres(totalOpd_);
      k->geomScale = geomScale_;
      k->minimizedGap = minimizedGap_ && minimizedGap_->dataValid() ? minimizedGap_->selectionKey() : 0;
      k->wavelength2 = metres(wavelen2_);
      k->refrIndex2 = plain(index2_);
      break;
    case kCustomCavity:
      k->cavityOpd = metres(maxGap_);
      // A custom cavity is described by its smallest and largest gap, so D1 and D2 from an earlier
      // calculation must not go with it.
      k->d1 = k->d2 = kNone;
      k->customMinGap = metres(minGap_);
      k->customMaxGap = metres(maxGap_);
      break;
    default: break;
  }
  k->fso = getFSO();
  return 0;
}

int32_t FtpsiCavMgr::isGeomRequired() {
  if (!app_ || !app_->appFeaturesPtr()->threeFourSurfaceCavityFeature) return 0;
  // The acquisition mode comes from the valid record or else from the cell. With neither it is -1,
  // which matches no mode below, so no geometry is asked for.
  int32_t mode;
  if (acqParms* ap = validRecord()) {
    mode = ap->acq_mode;
  } else {
    auto* m = dynamic_cast<SelPC*>(app_->ownCell("P_ACQUISITION_MODE"));
    mode = m && m->dataValid() ? m->selectionKey() : -1;
  }
  if (mode != 0 && mode != 7) return 0;
  const int32_t type = getCavitySetupType();
  return type != 0 && type != kTwoSurface && type != kCustomCavity;
}

// Returns 0 when the setup can be calculated and otherwise a message code, the convention followed
// by the other checking and calculating methods here.
int32_t FtpsiCavMgr::verifyGeomSetup() {
  double n, t;
  if (acqParms* ap = validRecord()) {
    n = ap->refractive_index;
    t = ap->part_thickness;
  } else {
    n = plain(index_);
    t = plain(thickness_);
  }
  return verify_geom_setup(isGeomRequired() != 0, getCavitySetupType(), n, t);
}

int32_t FtpsiCavMgr::verifyCalculatedGeometry() {
  // cavityType_ returns to kNoCavity whenever the geometry is cleared, so this reports settings
  // that changed without a new calculation.
  return isGeomRequired() && cavityType_ == kNoCavity ? kMsgRequired : 0;
}

int32_t FtpsiCavMgr::setGeomParms(geomParms* g) {
  if (!thickness_ || !index_ || !g || !app_) return kMsgInvalidParameter;
  // Gives an empty value when the application does not know the selector. Only the resolution
  // factor is tested for that and becomes kNone.
  auto ask = [this](rt::Sel op) { return app_->respondsTo(op) ? app_->perform(op) : rt::Value(); };
  g->setupType = getCavitySetupType();
  g->geomTypeSel = geomType_ && geomType_->dataValid() ? geomType_->selectionKey() : kSelAuto;
  g->ratio = getFSO() + 1;
  g->minimizedGap = minimizedGap_ && minimizedGap_->dataValid() ? minimizedGap_->selectionKey() : 2;
  g->phaseResSel = int32_t(ask(rt::sel<"getPhaseResSel">).integer());
  const rt::Value r = ask(rt::sel<"getPhaseResFactor">);
  g->resFactor = r.isNil() ? kNone : r.dbl();
  g->maxTuneRange = ask(rt::sel<"wmGetMaxTuneRange">).dbl();
  g->minTuneRange = ask(rt::sel<"wmGetMinTuneRange">).dbl();
  g->opdLimit = kNone;
  g->refrIndex = plain(index_);
  g->thickness = metres(thickness_);
  g->groupIndex = calculateGroupIndex();
  g->refrIndexCopy = g->refrIndex;
  auto* scan = dynamic_cast<SelPC*>(ask(rt::sel<"scanControlPC">).obj());
  g->scanControlSel = scan && scan->dataValid() ? scan->selectionKey() : 0;
  // The scale the user asks for, 1 when absent. The calculation may settle on another, which
  // calcGeomSetup stores in geomScale_.
  g->geomScale = geomScaleCell_ && geomScaleCell_->dataValid() ? geomScaleCell_->number() : 1.0;
  // Marked as missing before the calculation; setParamsFromGeomParms later reads the results from
  // these same fields.
  g->d1Opd = g->d2Opd = kNone;
  return verifyGeomParms(g);
}

int32_t FtpsiCavMgr::verifyGeomParms(const geomParms* g) {
  // A three-surface cavity cannot be combined with the Medium geometry type; the other types pass.
  return isGeomRequired() && g->setupType == kThreeSurface && g->geomTypeSel == kSelMedium ? kMsgThreeMedium : 0;
}

int32_t FtpsiCavMgr::calculateCavityGeometry() {
  // Checked before anything is cleared, so a setup refused here leaves the previous geometry in
  // the cells.
  if (int32_t m = verifyGeomSetup()) return m;
  // Drops the old distances and the limits the previous tolerances put on D1 and D2 before new
  // numbers go in.
  clearGeometrySetup();
  geomParms g{};
  if (int32_t m = setGeomParms(&g)) return m;
  if (int32_t m = calcGeomSetup(&g)) return m;
  (void)setParamsFromGeomParms(&g);
  // Must follow the filling of the cells: without a valid record the tolerances are worked out
  // from the D1 and D2 just written. If this step fails, the distances stay but no new limits are
  // set.
  if (int32_t t = execCalcGeomTolsAcParms(nullptr, nullptr)) return t;
  geomParms copy = g;
  return setParamsGeomTolerances(&tols_, &copy);
}

int32_t FtpsiCavMgr::calcGeomSetup(void* geomParmsRecord) {
  auto* g = static_cast<geomParms*>(geomParmsRecord);
  if (!g) return kMsgInvalidParameter;
  geomOutcome out;
  const int32_t m = calc_geom_setup(*g, out);
  // The type and needed range are kept even when the calculation returns a message; geomScale_ is
  // taken over on success alone.
  cavityType_ = out.cavityType;
  neededRange_ = out.neededRange;
  if (m) return m;
  // The calculation may settle on another resolution factor than the one given, and the
  // application must then use it too.
  if (out.resFactorChanged && app_ && app_->respondsTo(rt::sel<"setFtpsiPhaseRes:blClrCurrGeom:">))
    app_->perform(rt::sel<"setFtpsiPhaseRes:blClrCurrGeom:">, g->resFactor, int32_t(0));
  geomScale_ = out.geomScale;
  return 0;
}

int32_t FtpsiCavMgr::setParamsFromGeomParms(void* geomParmsRecord) {
  auto* g = static_cast<geomParms*>(geomParmsRecord);
  if (!g) return 0;
  // The results into the cells, without taking them back as changes of the user's.
  double totalOpd = kNone, totalPhysical = kNone;
  geom_totals(*g, totalOpd, totalPhysical);
  // The earlier state is saved and put back, so this can run inside another muted stretch without
  // switching notifications on too early.
  const int32_t saved = notifyEnabled_;
  notifyEnabled_ = 0;
  if (d1_) d1_->numberInUnits(g->d1Opd, kMetre);
  if (d2_) d2_->numberInUnits(g->d2Opd, kMetre);
  if (totalPhysical_) totalPhysical_->numberInUnits(totalPhysical, kMetre);
  if (totalOpd_) totalOpd_->numberInUnits(totalOpd, kMetre);
  notifyEnabled_ = saved;
  return 0;
}

int32_t FtpsiCavMgr::calcGeomTolerances(void* geomTolsRecord) {
  auto* t = static_cast<geomTols*>(geomTolsRecord);
  // Uses the scale stored by calcGeomSetup, which is 1 after a clear, so the tolerances belong to
  // the geometry last calculated.
  return t ? calc_geom_tolerances(*t, geomScale_) : 0;
}

int32_t FtpsiCavMgr::setParamsGeomTolerances(void* geomTolsRecord, void*) {
  const auto* t = static_cast<const geomTols*>(geomTolsRecord);
  if (!t || getCavitySetupType() == kTwoSurface) return 0;
  for (int i = 0; i < t->count; ++i) {
    // Code 2 (nT) has no result cell among the parameters and is skipped. Its band stays in tols_
    // for the measured nT attribute.
    NumPC* c = t->e[i].which == 0 ? d1_ : t->e[i].which == 1 ? d2_ : nullptr;
    if (!c) continue;
    const int32_t saved = notifyEnabled_;
    notifyEnabled_ = 0;
    c->minNumber(t->e[i].lo);
    c->maxNumber(t->e[i].hi);
    // Tells other listeners that the limits moved, while the mute keeps the manager from treating
    // it as an edit.
    c->changed(rt::sel<"changed">);
    notifyEnabled_ = saved;
  }
  return 0;
}

// Starts from an empty tolerance record, so an early return leaves no bands of a former cavity
// behind.
int32_t FtpsiCavMgr::execCalcGeomTolsAcParms(void*, void* acParmsRecord) {
  tols_ = ftpsi_geom::geomTols{};
  tols_.setupType = getCavitySetupType();
  double d1, d2, n, ng, t;
  if (acqParms* ap = validRecord()) {
    const kvlAcqFields* k = kvl_acq_fields(ap);
    tols_.fso = k->fso;
    tols_.windowSel = k->winType;
    d1 = k->d1;
    d2 = k->d2;
    n = ap->refractive_index;
    ng = k->groupIndex;
    t = ap->part_thickness;
  } else {
    tols_.fso = getFSO();
    tols_.windowSel = app_ && app_->respondsTo(rt::sel<"getPhaseWindowSel">)
                          ? int32_t(app_->perform(rt::sel<"getPhaseWindowSel">).integer())
                          : 5;
    d1 = metres(d1_);
    d2 = metres(d2_);
    n = plain(index_);
    ng = calculateGroupIndex();
    t = plain(thickness_);
  }
  // The group index is preferred when known: 1.48 with a thickness of 0.010 m gives nT 0.0148 m.
  const double nT = (is_none(ng) ? n : ng) * t;
  // The bucket count comes from the given scan record, or else from the application. A nonzero
  // answer from the application is a message and ends the calculation.
  if (acParmsRecord) {
    tols_.nBuckets = static_cast<acParms*>(acParmsRecord)->n_buckets;
  } else if (app_ && app_->respondsTo(rt::sel<"getWmScanSettings:nBuckets:tuneRange:">)) {
    int32_t n32 = 0;
    double range = 0;
    const int32_t m = int32_t(app_->perform(rt::sel<"getWmScanSettings:nBuckets:tuneRange:">,
                                            rt::Value::record(nullptr, 0), rt::Value::record(&n32, 0),
                                            rt::Value::record(&range, 0))
                                  .integer());
    if (m) return m;
    tols_.nBuckets = n32;
  }
  // These types have no D1, D2 and nT to bound, so the method succeeds without entries.
  if (tols_.setupType == kTwoSurface || tols_.setupType == kEmptyCavity || tols_.setupType == kCustomCavity) return 0;
  // The last member is the gap code, 0 for D1, 1 for D2 and 2 for nT. setParamsGeomTolerances and
  // setAttrCellsFromAcq choose their cell by it, not by position.
  tols_.e[0] = {d1, kNone, kNone, 0};
  tols_.e[1] = {d2, kNone, kNone, 1};
  tols_.e[2] = {nT, kNone, kNone, 2};
  return calcGeomTolerances(&tols_);
}

FtpsiCavMgr* FtpsiCavMgr::clearGeometrySetup() {
  const int32_t saved = notifyEnabled_;
  notifyEnabled_ = 0;
  for (NumPC* c : {d1_, d2_}) {
    if (!c) continue;
    // The limits are opened as wide as possible, so that a band from the old geometry cannot
    // restrict the next result.
    c->minNumber(-DBL_MAX);
    c->maxNumber(DBL_MAX);
    c->number(kNoValue);
  }
  for (NumPC* c : {totalPhysical_, totalOpd_})
    if (c) c->number(kNoValue);
  // Restores what the caller had, so it works both on its own and from within clearQuietly.
  notifyEnabled_ = saved;
  cavityType_ = kNoCavity;
  geomScale_ = 1.0;
  return this;
}

// ---- notifications

void FtpsiCavMgr::updateBecause(rt::Object* sender, rt::Sel aspect) {
  rt::Object::updateBecause(sender, aspect);
  // Ends the chain for the manager's own writes and for cells that have just lost their value.
  if (!notifyEnabled_ || !sender || !cav_valid_change(sender, aspect)) return;
  auto resFactor = [this] {
    if (app_ && app_->respondsTo(rt::sel<"autoSetResFactor">)) app_->perform(rt::sel<"autoSetResFactor">);
  };
  if (sender == setupType_) {
    resFactor();
    clearQuietly();
    // Done last and read from the cell, so the saved type is the user's new choice even if an
    // acquisition record is valid.
    saveCavitySetupType();
  } else if (sender == geomType_) {
    clearQuietly();
  } else if (sender == fso_ || sender == minimizedGap_ || sender == geomScaleCell_) {
    // These choices change how the gaps are calculated, so the old distances no longer hold. The
    // clear mutes itself.
    clearGeometrySetup();
  } else if (sender == d1_ || sender == d2_ || sender == totalPhysical_) {
    // The distances are results: one that gains a value while no geometry has been calculated is
    // emptied again. Once a geometry exists the entered value stays.
    if (cavityType_ == kNoCavity) quietly(static_cast<NumPC*>(sender), kNoValue);
  } else if (sender == cavLen2S_) {
    resFactor();
  } else if (sender == thickness_ || sender == index_ || sender == wavelen2_ || sender == index2_) {
    // Each of these enters the optical thickness or the group index, so a geometry worked out with
    // the old value is dropped.
    clearQuietly();
  } else {
    // Cells that are listened to but have no case above, such as the custom gaps and the total
    // OPD, stop here and do not renew the scan plan.
    return;
  }
  // The scan planned for the old settings is no longer the one the instrument would take.
  if (app_ && app_->respondsTo(rt::sel<"refreshScanPlan">)) app_->perform(rt::sel<"refreshScanPlan">);
}

void FtpsiCavMgr::terminate() {
  // Unregisters before the base class ends the object, so that no cell goes on notifying a manager
  // that is gone.
  removeCavMgrDependents();
  rt::Object::terminate();
}

// ---- after an acquisition

FtpsiCavMgr* FtpsiCavMgr::setAttrCellsFromAcq(void* acqParmsRecord, void*, void*) {
  auto* ap = static_cast<acqParms*>(acqParmsRecord);
  if (!ap) return this;
  const kvlAcqFields* k = kvl_acq_fields(ap);
  const int32_t S = k->cavitySetupType;
  // The lookups give null for cells this application did not build, and the helpers skip those, so
  // the code below need not test features.
  auto result = [this](const char* ident) { return dynamic_cast<NumDC*>(cell(ident)); };
  auto number = [this](const char* ident, double v) {
    if (auto* n = dynamic_cast<NumPC*>(cell(ident))) n->number(v);
  };
  auto key = [this](const char* ident, int32_t v) {
    if (auto* s = dynamic_cast<SelPC*>(cell(ident))) s->selectionKey(v);
  };
  // A kNone bound switches that side's limit off instead of storing the marker as a number.
  auto limits = [](NumDC* c, double lo, double hi) {
    if (!c || !c->limitsMgr()) return;
    if (is_none(lo)) c->limitsMgr()->loLimitValid(0);
    else c->limitsMgr()->loLimit(lo);
    if (is_none(hi)) c->limitsMgr()->hiLimitValid(0);
    else c->limitsMgr()->hiLimit(hi);
  };
  NumDC* total = result("A_GEOM_DIST_TOTAL_OPD_MEASURED");
  // Old limits go first, whatever the mode, so a distance is not judged by the band of an earlier
  // acquisition.
  limits(total, kNone, kNone);
  for (NumDC* m : measured_) limits(m, kNone, kNone);
  // These types yield a single measured distance, which is itself the total.
  const bool twoLike = S == kTwoSurface || S == kEmptyCavity || S == kCustomCavity;
  if (ap->acq_mode == 7 && ap->phase_processing) {
    auto set = [](NumDC* c, double v) {
      if (c) c->number(v);
    };
    set(result("A_GEOM_DIST_TOTAL_OPD_EXPECTED"), k->cavityOpd);
    if (S == kThreeSurface || S == kFourSurface) {
      set(result("A_GEOM_DIST_ONE_EXPECTED"), k->d1);
      set(result("A_GEOM_DIST_FIZEAU_EXPECTED"), getOpdCalculationIndexOf(ap) * ap->part_thickness);
      set(result("A_GEOM_DIST_TWO_EXPECTED"), k->d2);
    }
    // The measured distances run D1, nT, D2, unlike measured_, which runs D1, D2, nT; hence the
    // crossed indices below. With 0.020, 0.015 and 0.030 a four-surface total is 0.065, and a
    // three-surface total uses the first two, 0.035.
    const double* o = k->opdMeasured;
    if (twoLike) set(total, o[0]);
    else if (S == kThreeSurface) set(total, o[0] + o[1]);
    else if (S == kFourSurface) set(total, o[0] + o[1] + o[2]);
    if (S == kThreeSurface || S == kFourSurface) {
      set(measured_[0], o[0]);
      set(measured_[2], o[1]);
      set(measured_[1], o[2]);
    }
    // The bands by gap code: 0 D1, 1 D2, 2 nT.
    NumDC* byGap[3] = {measured_[0], measured_[1], measured_[2]};
    // The bands come from the manager's last tolerance calculation, not from the record passed in,
    // so that calculation must belong to this acquisition.
    for (int i = 0; i < tols_.count && i < 3; ++i)
      if (tols_.e[i].which >= 0 && tols_.e[i].which < 3) limits(byGap[tols_.e[i].which], tols_.e[i].lo, tols_.e[i].hi);
    // Ten percent either side of the expected length: 0.5 m gives 0.45 to 0.55 m.
    if (S == kTwoSurface) limits(total, 0.9 * k->cavityOpd, 1.1 * k->cavityOpd);
    // Translates the calculated type to the menu's keys: Thin 0, Medium 2, anything else Thick 1.
    // With no geometry the cell keeps its former selection.
    if (cavityType_ != kNoCavity) key("A_GEOM_CAVITY_TYPE", cavityType_ == kThin ? 0 : cavityType_ == kMedium ? 2 : 1);
    if (S == kTwoSurface) number("A_FTPSI_INTF_CAV_LEN", k->cavityOpd);
    if (S == kThreeSurface || S == kFourSurface) {
      number("A_GEOM_SCALE", k->geomScale);
      key("A_FREQ_SUPPRESSION_ORDER", k->fso);
    }
    if (S == kFourSurface) key("A_MINIMIZED_DIST", k->minimizedGap);
    if (S == kThreeSurface || S == kFourSurface || S == kEmptyCavity) {
      number("A_REFRACTIVE_INDEX2", k->refrIndex2);
      number("A_WAVELEN2", k->wavelength2);
      number("A_GROUP_INDEX", k->groupIndex);
    }
  }
  // The cavity type and custom gaps are settings, not measurements, so they are shown even when no
  // phase processing was done.
  if (ap->acq_mode == 7) {
    key("A_CAVITY_SETUP_TYPE", S);
    if (S == kCustomCavity) {
      number("A_GENERIC_PEAK_MIN_GAP", k->customMinGap);
      number("A_GENERIC_PEAK_MAX_GAP", k->customMaxGap);
    }
  }
  return this;
}
