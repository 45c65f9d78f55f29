// The wavelength-tuning base application: its buttons, parameters and attributes, the slot
// questions its cavity applications answer, the record of its last measurement and its reactions
// to its own cells.
#include <climits>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "app/app_cell_values.h"
#include "app/file_manager/file_manager.h"
#include "instrument/acquisition/acq_parms.h"
#include "applications/app_families.h"
#include "core/record_alloc.h"
#include "applications/multi_surface/ftpsi_cav_mgr.h"
#include "applications/multi_surface/pre_ext_wm_data_mgr.h"
#include "model/cells/data_cell.h"
#include "model/cells/param_cell.h"
#include "model/startup/startup_options.h"
#include "runtime/class.h"
#include "runtime/ord_cltn.h"
#include "units/no_value.h"
#include "views/params/bool_pc.h"
#include "views/params/fname_pc.h"
#include "views/params/mnu_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace {

// These are unit codes for kvl_num's units argument; being non-zero, they make it build the number
// with a units converter.
constexpr int32_t kHertz = 1101, kKvlPixels = 101;
using KvlEntries = std::initializer_list<std::pair<int32_t, const char*>>;

// The makers name the cell, add it to its group and answer it.
template <class C>
C* kvl_named(C* cell, MnuPC* group, const char* ident, const char* label) {
  cell->identSTR(ident);
  cell->labelSTR(label);
  // With a null group the cell comes back unattached and the caller has to place it.
  if (group) group->addChild(cell);
  return cell;
}

// Groups under the attributes pass true and become read-only as a whole; parameter groups pass
// false.
MnuPC* kvl_group(MnuPC* parent, const char* ident, const char* label, bool attribute) {
  auto* m = kvl_named(rt::make<MnuPC>(), parent, ident, label);
  if (attribute) m->readOnly(1);
  return m;
}

// INT32_MIN means that no selection was given. Zero could not serve, because 0 is a real key in
// several lists. The selection is a key, not a position in the list.
SelPC* kvl_sel(MnuPC* group, const char* ident, const char* label, KvlEntries entries,
               int32_t selection = INT32_MIN) {
  SelPC* s = SelPC::withEntries(ident, label, entries);
  if (selection != INT32_MIN) s->selectionKey(selection);
  if (group) group->addChild(s);
  return s;
}

// A negative state leaves the flag as constructed, which is how the attribute flags are made; 0
// and 1 are set explicitly.
BoolPC* kvl_flag(MnuPC* group, const char* ident, const char* label, int32_t state = -1) {
  BoolPC* b = kvl_named(rt::make<BoolPC>(), group, ident, label);
  if (state >= 0) b->state(state);
  return b;
}

// A number with its bounds and display; no value unless one is given.
NumPC* kvl_num(MnuPC* group, const char* ident, const char* label, double lo, double hi, int32_t width,
               int32_t prec, double value = kNoValue, int32_t units = 0, rt::Object* converter = nullptr) {
  // With units 0 a plain number is made and the converter argument is ignored, so a converter has
  // to come with a unit code.
  NumPC* n = units ? NumPC::internalUnitsUnitsConverterNew(NumPC::staticClass(), units, converter)
                   : rt::make<NumPC>();
  kvl_named(n, group, ident, label);
  n->minNumber(lo)->maxNumber(hi)->defaultWidth(width)->defaultPrec(prec);
  // kNoValue must not be stored as if it were a number, so the cell is left without a value.
  if (!is_no_value(value)) n->number(value);
  return n;
}

// The answer is null both when the path finds nothing and when it finds a cell that is not a menu,
// so callers must test it before adding children.
MnuPC* kvl_menu_at(App* app, const char* path) { return dynamic_cast<MnuPC*>(app->lookupCell(path)); }

template <class C>
C* kvl_hidden_unless(C* cell, bool visible) {
  // Hiding only zeroes the menu key. The cell still exists and can be found by ident, so code that
  // reads it keeps working. A true flag changes nothing; it does not unhide a cell.
  if (!visible) cell->menuKey(0);
  return cell;
}

template <class C>
C* kvl_ro(C* cell) {
  // The cell is returned with its own type so that this call can be nested with the makers and
  // kvl_hidden_unless.
  cell->readOnly(1);
  return cell;
}

// The cells the family's cavities never use leave the acquisition menus altogether; the other
// inherited cells it has no use for are only hidden.
void kvl_drop_cells(App* app, std::initializer_list<const char*> paths) {
  // Paths that find nothing, or something other than a ParamCell, are skipped. The rest are
  // detached from the application and from their parent before being freed, so that neither still
  // refers to a dead cell.
  for (const char* path : paths) {
    rt::Object* o = app->lookupCell(path);
    if (!o || !o->isKindOf(ParamCell::staticClass())) continue;
    auto* cell = static_cast<ParamCell*>(o);
    cell->removeDependent(app);
    cell->removeFromParent();
    cell->free();
  }
}

// Missing paths are skipped here too, and removeParameters relies on that: some of the paths it
// lists have already been dropped by createParameters.
void kvl_hide_cells(App* app, std::initializer_list<const char*> paths) {
  for (const char* path : paths) {
    rt::Object* o = app->lookupCell(path);
    if (o && o->isKindOf(ParamCell::staticClass())) static_cast<ParamCell*>(o)->menuKey(0);
  }
}

// Only the "changed" aspect counts, and the sender must also say that its data is valid. A sender
// that does not answer dataValid is treated as not valid, so it triggers no reaction.
bool kvl_changed_valid(rt::Object* sender, rt::Sel aspect) {
  if (aspect != rt::Sel(rt::sel<"changed">)) return false;
  return sender->respondsTo(rt::sel<"dataValid">) && sender->perform(rt::sel<"dataValid">).integer() != 0;
}

// Sends op to the manager when it answers it.
rt::Value kvl_tell(rt::Object* mgr, rt::Sel op) { return mgr && mgr->respondsTo(op) ? mgr->perform(op) : rt::Value(); }

}  // namespace

// The fields are laid over the raw bytes of the acquisition block, so a struct that outgrows the
// block must stop the build instead of writing past its end.
static_assert(sizeof(kvlAcqFields) <= sizeof(acqMultiSurfaceBlock));

// The result is a view into ap, not a copy: writes through it change the acquisition parameters,
// and it must not outlive them. A null ap gives null.
kvlAcqFields* kvl_acq_fields(acqParms* ap) {
  return ap ? reinterpret_cast<kvlAcqFields*>(ap->multi_surface_block.bytes) : nullptr;
}

// Setup order matters here: the inherited construction runs first, then the state is defaulted,
// then dependents and managers are recorded in it. Defaulting the state later would lose the
// manager pointers that terminate frees. An object that is not a KVLApp is returned without any of
// this setup.
App* KVLApp::newKvl(const rt::Class* cls) {
  App* made = App::newApp(cls ? cls : staticClass());
  auto* app = dynamic_cast<KVLApp*>(made);
  if (!app) return made;
  app->labelSTR("KVL Application");
  app->kvl_ = KvlState{};
  // Idents with no matching cell are skipped. The flag set afterwards tells terminate that there
  // are registrations to undo.
  for (const char* ident : kKvlHeard)
    if (rt::Object* c = app->ownCell(ident)) c->addDependent(app);
  app->kvl_.dependentsAdded = true;
  auto* mgr = rt::make<FtpsiCavMgr>();
  // The manager is given its model before it is asked to add cells to that model.
  mgr->masterModel(app);
  app->kvl_.cavityMgr = mgr;
  mgr->addCellsToMasterModel();
  app->kvl_.camPedestalMgr = rt::make<CamPedestalMgr>();
  app->setUserRampLimits();
  // The resolution factor is settled before updateDminVal runs; updateBecause likewise calls
  // updateDminVal when P_FTPSI_RES_FACTOR changes.
  app->autoSetResFactor();
  mgr->updateDminVal();
  // The guarded clears in updateBecause need exactly 1 here. Setting it last keeps the setup steps
  // above from relying on it.
  app->kvl_.clearGeomOnChange = 1;
  return app;
}

// ---- cells

App* KVLApp::createActuators() {
  App2::createActuators();
  const appFeatures* f = appFeaturesPtr();
  const bool diag = startupSettings.diagnosticsEnabled != 0;
  // The geometry button and its menu exist only with the three and four surface feature, whereas
  // Sys Calibration is made for every configuration.
  if (f->threeFourSurfaceCavityFeature) {
    auto* special = rt::make<MnuPC>();
    special->identSTR("B_FTPSI_SPECIAL")->labelSTR("Special");
    addActuator(special);
    special->addChild(new_button("B_CALCULATE_CAVITY_GEOMETRY", "Calculate Geometry", this,
                                 rt::sel<"userCalculateCavityGeometry">));
  }
  auto* cal = rt::make<MnuPC>();
  cal->identSTR("B_KVL_SYS_CALIBRATION")->labelSTR("Sys Calibration");
  addActuator(cal);
  cal->addChild(new_button("B_KVL_CAL_WAVE_MON", "Cal Wave Monitor", this, rt::sel<"userCalWmInstHw">));
  // This button is always created and is merely hidden when diagnostics are off, so a lookup by
  // ident does not depend on the startup option.
  cal->addChild(kvl_hidden_unless(new_button("B_KVL_CAL_CAM_PED", "Cal Camera", this, rt::sel<"userCameraCal">), diag));
  if (f->cavityLengthScanFeature)
    if (auto* misc = dynamic_cast<MnuPC*>(lookupCell("APP/B_MISC")))
      misc->addChild(new_button("B_KVL_2S_CLS", "2S Cav Length Scan", this, rt::sel<"userChirpCLS">));
  return this;
}

// The inherited cells must exist before some are dropped and others relabelled. Each menu is
// looked up by path, and a missing one ends the method there, skipping everything after it,
// including the manager's cells and removeParameters.
App* KVLApp::createParameters() {
  App2::createParameters();
  kvl_drop_cells(this, {"APP/P_CAPTURE/P_DISCR_MODE", "APP/P_CAPTURE/P_LIGHT_LEVEL_RANGE",
                        "APP/P_CAPTURE/P_REMOVE_FRINGES_MODE"});
  const appFeatures* f = appFeaturesPtr();
  const bool diag = startupSettings.diagnosticsEnabled != 0;
  rt::Object* freq = units().frequencyUnitsConverter();

  MnuPC* capture = kvl_menu_at(this, "APP/P_CAPTURE");
  if (!capture) return this;
  kvl_sel(capture, "P_MIN_MOD_MODE", "Min Mod Mode:", {{0, "Absolute"}, {1, "Relative"}}, 1);
  if (f->cavityLengthScanFeature) {
    MnuPC* cls = kvl_group(capture, "P_FTPSI_CLS", "2S Cav Len Scan", false);
    if (f->twoSurfaceCavityFeature) kvl_flag(cls, "P_CAL_SCAN_CHIRP", "2S Cav Length Scan:", 1);
    // The 100.0 keeps the division in floating point: 20500 / 255 is about 80.39, shown as 80.4
    // with one decimal. Whole-number arithmetic would give 80.
    kvl_num(cls, "P_CLS_LIGHT_LEVEL_PCT", "2S CLS Light Level Pct:", 0, 100, 5, 1, 100.0 * 205 / 255);
    kvl_num(cls, "P_CLS_TARG_RANGE", "2S CLS Target Range:", 0, 1, 4, 2, 0.4);
  }

  if (!(capture = kvl_menu_at(this, "APP/P_CAPTURE"))) return this;
  MnuPC* ramp = kvl_group(capture, "P_FTPSI_RAMP_SETTINGS", "Ramp Settings", false);
  kvl_hidden_unless(kvl_sel(ramp, "P_FTPSI_SCAN_CONTROL", "Scan Control:", {{0, "Phase Res"}, {1, "Custom Acq"}}, 0),
                    diag);
  // These two show values the user cannot type, and they start empty. They are also marked so that
  // a filed-in value does not count as valid data; the custom cells below are the editable ones.
  for (NumPC* n : {kvl_num(ramp, "P_WM_ACQ_NUM_BUCKETS", "Num Buckets:", 0, 3800, 4, 0),
                   kvl_num(ramp, "P_WM_ACQ_TUNE_RANGE", "Tune Range:", 0, kNoValue, 6, 2, kNoValue, kHertz, freq)}) {
    n->readOnly(1);
    n->dataInvalidWhenFiledIn(1);
  }
  // The custom ramp cells are shown for either reason: diagnostics on, or the custom cavity
  // feature present. They are created in both cases, with defaults of 60 buckets and 2e10 in the
  // kHertz unit.
  const bool custom = diag || f->customCavityFeature;
  kvl_hidden_unless(kvl_num(ramp, "P_WM_USER_ACQ_NUM_FRAMES", "Custom Num Buckets:", 0, 3800, 4, 0, 60), custom);
  kvl_hidden_unless(kvl_num(ramp, "P_WM_USER_ACQ_TUNE_RANGE", "Custom Tune Range:", 0, kNoValue, 6, 2, 2e10,
                            kHertz, freq),
                    custom);

  if (!(capture = kvl_menu_at(this, "APP/P_CAPTURE"))) return this;
  // The default 3 is a key, so it selects the entry labelled "3", which is second in the list.
  kvl_hidden_unless(kvl_sel(capture, "P_FTPSI_CAL_MARKER_WIN_SIZE", "Cal Marker Win Size:",
                            {{1, "1"}, {3, "3"}, {5, "5"}, {7, "7"}}, 3),
                    diag);
  // Only keys 0 and 2 are offered here, while the matching attribute A_MONITOR_PHASE can display
  // keys 0 to 3. The key values must agree between the two lists.
  kvl_hidden_unless(kvl_sel(capture, "P_MONITOR_PHASE", "Monitor Phase:", {{0, "Mon PPF"}, {2, "Generated"}}, 0), diag);
  kvl_hidden_unless(kvl_flag(capture, "P_INTENS_CORRECTION", "Intens Correction:", 1), diag);

  MnuPC* phase = kvl_menu_at(this, "APP/P_PHASE");
  if (!phase) return this;
  if (f->twoSurfaceCavityFeature)
    kvl_hidden_unless(kvl_sel(phase, "P_FRINGE_SHIFT_INCREMENT", "2S Fringe Increment:",
                              {{0, "Auto"}, {3, "100 deg"}, {1, "90 deg"}, {2, "45 deg"}}, 0),
                      diag);
  // Changing this selection makes updateBecause call autoSetResFactor and then clear the geometry
  // setup.
  kvl_sel(phase, "P_FTPSI_PHASE_RES", "Phase Res:", {{0, "High"}, {1, "Max"}, {2, "Custom"}}, 0);
  // No starting value is given; newKvl calls autoSetResFactor once the application is built.
  // Unlike the ramp readouts, this cell is not invalidated when filed in.
  kvl_num(phase, "P_FTPSI_RES_FACTOR", "Res Factor:", 1, kNoValue, 5, 2)->dataInvalidWhenFiledIn(0);
  kvl_hidden_unless(kvl_sel(phase, "P_FTPSI_WIN_TYPE", "Window Type:",
                            {{1, "Rectangular"}, {4, "Hamming"}, {5, "Blackman"}}, 5),
                    diag);

  // The inherited cell is relabelled so that it can be told apart from "Phase Res:" above. It
  // starts locked, and updateBecause unlocks it when P_ACQUISITION_MODE changes to key 0.
  if (ParamCell* stdRes = valueCellWithIdent("P_PHASE_RES")) {
    stdRes->labelSTR("Std Phase Res:");
    stdRes->readOnly(1);
  }

  auto* markers = rt::make<MnuPC>();
  markers->identSTR("P_CAL_MARKERS")->labelSTR("Cal Markers");
  rt::OrdCltn* groups = parameters();
  // The marker group belongs directly after the fiducials: if those are at offset 4, it goes in at
  // 5. With no parameter list the offset is -1, and the group is added through addParam instead.
  const int at = groups ? groups->offsetOf(lookupCell("APP/P_FIDUCIALS")) : -1;
  if (groups && at >= 0) {
    // Inserting straight into the collection bypasses addParam, so the tree change has to be
    // announced and the parent set by hand.
    cells::tree_changed();
    groups->atInsert(at + 1, markers);
    markers->parent(this);
  } else {
    addParam(markers);
  }
  kvl_flag(markers, "P_AUTO_LOAD_CAL_MARKERS", "Auto Load Cal Markers:", 0);
  kvl_flag(markers, "P_LOAD_CAL_MARKERS_WITH_SETTINGS", "Load Cal Markers With Settings:", 0);
  markers->addChild(new_text_cell(FNamePC::staticClass(), "P_CAL_MARKERS_FILE", "Cal Markers File:", 20, 20,
                                  FileManager::defaultName(30)));
  markers->addChild(new_text_cell(DirNamePC::staticClass(), "P_CAL_MARKERS_DIR", "Cal Markers Dir:", 80, 40, ".\\"));

  // This does nothing when there is no manager or it does not answer the message.
  kvl_tell(getCavityMgr(), rt::sel<"addParametersToMasterModel">);
  removeParameters();
  return this;
}

// These cells mirror the parameters but are read-only, and nearly all are made without a starting
// selection or number. As with the parameters, a missing menu ends the method early, here also
// skipping removeAttributes.
App* KVLApp::createAttributes() {
  App2::createAttributes();
  kvl_drop_cells(this, {"APP/A_CAPTURE/A_REMOVE_FRINGES_MODE"});
  const appFeatures* f = appFeaturesPtr();
  const bool diag = startupSettings.diagnosticsEnabled != 0;
  rt::Object* freq = units().frequencyUnitsConverter();

  MnuPC* capture = kvl_menu_at(this, "APP/A_CAPTURE");
  if (!capture) return this;
  kvl_ro(kvl_sel(capture, "A_MIN_MOD_MODE", "Min Mod Mode:", {{0, "Absolute"}, {1, "Relative"}}));
  if (f->cavityLengthScanFeature) {
    MnuPC* cls = kvl_group(capture, "A_FTPSI_CLS", "2S Cav Len Scan", true);
    if (f->twoSurfaceCavityFeature) kvl_ro(kvl_flag(cls, "A_CAL_SCAN_CHIRP", "2S Cav Length Scan:"));
    kvl_ro(kvl_num(cls, "A_CLS_LIGHT_LEVEL_PCT", "2S CLS Light Level Pct:", 0, 100, 5, 1));
    kvl_ro(kvl_num(cls, "A_CLS_TARG_RANGE", "2S CLS Target Range:", 0, 1, 4, 2));
  }

  if (!(capture = kvl_menu_at(this, "APP/A_CAPTURE"))) return this;
  MnuPC* ramp = kvl_group(capture, "A_FTPSI_RAMP_SETTINGS", "Ramp Settings", true);
  kvl_hidden_unless(
      kvl_ro(kvl_sel(ramp, "A_FTPSI_SCAN_CONTROL", "Scan Control:", {{0, "Phase Res"}, {1, "Generic Acq"}}, 0)), diag);
  // This limit of 8192 is separate from the 3800 on the P_WM_ACQ_NUM_BUCKETS parameter; changing
  // one does not move the other.
  kvl_ro(kvl_num(ramp, "A_WM_ACQ_NUM_FRAMES", "Num Buckets:", 0, 8192, 4, 0));
  kvl_ro(kvl_num(ramp, "A_WM_ACQ_TUNE_RANGE", "Tune Range:", 0, kNoValue, 6, 2, kNoValue, kHertz, freq));

  if (!(capture = kvl_menu_at(this, "APP/A_CAPTURE"))) return this;
  kvl_hidden_unless(
      kvl_ro(kvl_sel(capture, "A_FTPSI_CAL_MARKER_WIN_SIZE", "Cal Marker Win Size:",
                     {{1, "1"}, {3, "3"}, {5, "5"}, {7, "7"}})),
      diag);
  kvl_hidden_unless(kvl_ro(kvl_sel(capture, "A_MONITOR_PHASE", "Monitor Phase:",
                                   {{0, "Mon PPF"}, {1, "Mon CL PH"}, {2, "Generated"}, {3, "Mon Sensors"}})),
                    diag);
  kvl_hidden_unless(kvl_ro(kvl_flag(capture, "A_INTENS_CORRECTION", "Intens Correction:")), diag);

  MnuPC* phase = kvl_menu_at(this, "APP/A_PHASE");
  if (!phase) return this;
  if (f->twoSurfaceCavityFeature)
    kvl_hidden_unless(
        kvl_ro(kvl_sel(phase, "A_FRINGE_SHIFT_INCREMENT", "2S Fringe Increment:", {{1, "90 deg"}, {2, "45 deg"}})),
        diag);
  kvl_ro(kvl_sel(phase, "A_FTPSI_PHASE_RES", "Phase Res:", {{0, "High"}, {1, "Max"}, {2, "Custom"}}));
  kvl_ro(kvl_num(phase, "A_FTPSI_RES_FACTOR", "Res Factor:", 1, kNoValue, 5, 2));
  kvl_hidden_unless(
      kvl_ro(kvl_sel(phase, "A_FTPSI_WIN_TYPE", "Window Type:", {{1, "Rectangular"}, {4, "Hamming"}, {5, "Blackman"}})),
      diag);

  if (!(phase = kvl_menu_at(this, "APP/A_PHASE"))) return this;
  MnuPC* pixels = kvl_group(phase, "A_CAL_PIXELS", "Cal Pixels", true);
  rt::Object* lateral = units().lateralUnitsConverter();
  // Both pixel locations start with no value, so an unset location is not mistaken for pixel 0,
  // which is within the allowed range.
  kvl_ro(kvl_num(pixels, "A_TST_PIX_LOC_X", "Test Pix Loc X:", 0, 32767, 4, 0, kNoValue, kKvlPixels, lateral));
  kvl_ro(kvl_num(pixels, "A_TST_PIX_LOC_Y", "Test Pix Loc Y:", 0, 32767, 4, 0, kNoValue, kKvlPixels, lateral));
  removeAttributes();
  return this;
}

// Of these five cells, the three capture ones were already dropped by createParameters, so after
// that call only the objective and tilt bias cells are left to hide.
App* KVLApp::removeParameters() {
  kvl_hide_cells(this, {"APP/P_INTF/P_OBJECTIVE", "APP/P_PHASE/P_REMOVE_TILT_BIAS", "APP/P_CAPTURE/P_DISCR_MODE",
                        "APP/P_CAPTURE/P_LIGHT_LEVEL_RANGE", "APP/P_CAPTURE/P_REMOVE_FRINGES_MODE"});
  return this;
}

App* KVLApp::removeAttributes() {
  kvl_hide_cells(this, {"APP/A_PHASE/A_REMOVE_TILT_BIAS", "APP/A_CAPTURE/A_REMOVE_FRINGES_MODE"});
  // The standard phase resolution is found by ident, not by path, and is kept but locked and
  // hidden, so code that reads it still finds it.
  if (rt::Object* o = ownCell("A_PHASE_RES"); o && o->isKindOf(ParamCell::staticClass())) {
    auto* res = static_cast<ParamCell*>(o);
    res->readOnly(1);
    res->menuKey(0);
  }
  return this;
}

// ---- slot questions

int32_t KVLApp::kvlAbstract(rt::Sel op) {
  // Every concrete cavity application answers these; reaching the base is a programming error,
  // reported while the program goes on, and the question answered no.
  subclassResponsibility(op);
  // Zero is the "no" that each slot question passes back to its caller.
  return 0;
}

// The slot number is ignored in all of these base answers. A concrete application overrides them;
// each passes its own selector so that the report names the question that was not overridden.
int32_t KVLApp::acqCnMatRequiredAt(int32_t) { return kvlAbstract(rt::sel<"acqCnMatRequiredAt:">); }
int32_t KVLApp::acqCnMatKeepValidAt(int32_t) { return kvlAbstract(rt::sel<"acqCnMatKeepValidAt:">); }
int32_t KVLApp::acqCnMatResetAt(int32_t) { return kvlAbstract(rt::sel<"acqCnMatResetAt:">); }
int32_t KVLApp::acqAcMatKeepValidAt(int32_t) { return kvlAbstract(rt::sel<"acqAcMatKeepValidAt:">); }
int32_t KVLApp::getAcqAcMatIndex() { return kvlAbstract(rt::sel<"getAcqAcMatIndex">); }
int32_t KVLApp::acqApplySysErrAt(int32_t) { return kvlAbstract(rt::sel<"acqApplySysErrAt:">); }
int32_t KVLApp::dfSurfTypeAt(int32_t) { return kvlAbstract(rt::sel<"dfSurfTypeAt:">); }
int32_t KVLApp::dfAcSurfTypeAt(int32_t) { return kvlAbstract(rt::sel<"dfAcSurfTypeAt:">); }

// This is a command, not a question, so it answers the application. reset calls it with slot 0
// unless option 0x40 is set, so a subclass without an override gets the report on an ordinary
// reset.
App* KVLApp::resetCalPixTraces(int32_t) {
  kvlAbstract(rt::sel<"resetCalPixTraces:">);
  return this;
}

App* KVLApp::analyzeCalPixTraces(int32_t) {
  kvlAbstract(rt::sel<"analyzeCalPixTraces:">);
  return this;
}

// ---- measurement state

App* KVLApp::setAcqMeasState(void* record) {
  auto* ap = static_cast<acqParms*>(acqParmsPtr());
  auto* st = static_cast<acqMeasState*>(record);
  // If the record or valid acquisition parameters are missing, the record is left exactly as it
  // was, including any earlier valid mark.
  if (!st || !ap || !ap->valid) return this;
  st->valid = 1;
  st->acqMode = ap->acq_mode;
  st->cavitySetupType = kvl_acq_fields(ap)->cavitySetupType;
  st->sysErrSub = ap->sub_sys_err;
  st->cavityType = int32_t(kvl_tell(kvl_.cavityMgr, rt::sel<"getCavityType">).integer());
  st->cameraContext = cameraState().context;
  const cameraParams& cam = camera();
  // The height goes in first and the width second; readers of the array must use the same order.
  st->cameraParams[0] = cam.pixelHeight;
  st->cameraParams[1] = cam.pixelWidth;
  st->cameraWidth = cam.width;
  st->cameraHeight = cam.height;
  return this;
}

// Without a valid record the answer is 1, as there is nothing to compare with. Acquisition mode 3
// then always counts as unchanged. Otherwise only the cavity setup type is compared; the camera
// fields in the record play no part.
int32_t KVLApp::acqMeasStateChanged() {
  const acqMeasState* st = getAcqMeasStatePtr();
  if (!st || !st->valid) return 1;
  auto* ap = static_cast<acqParms*>(acqParmsPtr());
  if (ap && ap->acq_mode == 3) return 0;
  // Valid acquisition parameters take precedence over the manager's current setup. If the record
  // holds 2 and the acquisition holds 3, the answer is 1 whatever the manager says.
  if (ap && ap->valid) return kvl_acq_fields(ap)->cavitySetupType != st->cavitySetupType;
  return getCavitySetupType() != st->cavitySetupType;
}

int32_t KVLApp::getCavitySetupType() {
  return int32_t(kvl_tell(kvl_.cavityMgr, rt::sel<"getCavitySetupType">).integer());
}

App* KVLApp::setCavitySetupTypeSelections(rt::Object* cell) {
  auto* sel = cell && cell->isKindOf(SelPC::staticClass()) ? static_cast<SelPC*>(cell) : nullptr;
  if (!sel) return this;
  // INT32_MAX stands for "nothing saved". It also remains when the manager cannot answer, and in
  // either case the manager is asked to save its setup type before the list is rebuilt below.
  int32_t saved = INT32_MAX;
  if (kvl_.cavityMgr && kvl_.cavityMgr->respondsTo(rt::sel<"getSavedCavitySetupType">))
    saved = int32_t(kvl_.cavityMgr->perform(rt::sel<"getSavedCavitySetupType">).integer());
  if (saved == INT32_MAX) kvl_tell(kvl_.cavityMgr, rt::sel<"saveCavitySetupType">);
  const appFeatures* f = appFeaturesPtr();
  sel->clear();
  sel->maxLen(15);
  if (f->twoSurfaceCavityFeature) sel->addKeyLabelSTR(1, "Two Surface");
  if (f->threeFourSurfaceCavityFeature) sel->addKeyLabelSTR(2, "Three Surface")->addKeyLabelSTR(3, "Four Surface");
  if (f->customCavityFeature) sel->addKeyLabelSTR(5, "Custom Cavity");
  // With none of the features present the list is empty, and keyAt(0) below would have no entry to
  // read.
  if (sel->size() == 0) return this;
  // A saved type is restored only if it is still offered. For example, a saved 5 without the
  // custom cavity feature falls back to the first key, which is 1 when two surface cavities are
  // available. Reactions are held off because rebuilding the list is not a user's change.
  withoutCellReactions([&] { sel->selectionKey(sel->indexOfKey(saved) >= 0 ? saved : sel->keyAt(0)); });
  return this;
}

int32_t KVLApp::getPhaseResSel() { return app_cells::keyOf(this, "P_FTPSI_PHASE_RES"); }
double KVLApp::getPhaseResFactor() { return app_cells::numberOf(this, "P_FTPSI_RES_FACTOR", kNoValue); }
// The fallback 5 matches the default selection of the P_FTPSI_WIN_TYPE cell, Blackman.
int32_t KVLApp::getPhaseWindowSel() { return app_cells::keyOf(this, "P_FTPSI_WIN_TYPE", 5); }

// ---- lifecycle

DataCell* KVLApp::reset(int32_t options) {
  // An inactive application ignores the reset altogether, including the inherited part.
  if (!active()) return this;
  App2::reset(options);
  // Option bits hold back parts of the reset: 0x20 keeps the external data store, 0x40 the pixel
  // traces, and 0x80 the cavity manager's state and the displayed scan plan. For example, 0xA0
  // resets the traces but keeps the store and the geometry.
  if (!(options & 0x20)) {
    // The store's own cell forgets the file the data came from with the store's reset.
    if (rt::Object* store = getAcqPreExtDataMgr()) {
      if (store->respondsTo(rt::sel<"reset:">)) store->perform(rt::sel<"reset:">, int32_t(0));
      if (rt::Object* dc = getPreExtDataDCByMgr(store); dc && dc->respondsTo(rt::sel<"resetDataAttrFileName">))
        dc->perform(rt::sel<"resetDataAttrFileName">);
    }
  }
  if (!(options & 0x40)) resetCalPixTraces(0);
  if (!(options & 0x80)) kvl_tell(kvl_.cavityMgr, rt::sel<"reset">);
  // The scan plan belongs to the cavity's geometry: a reset that keeps the geometry (a Measure's
  // own) keeps the plan the scan was taken with in view; any other shows the plan anew.
  kvl_.measStates[0] = acqMeasState{};
  // These two run under every option, and before showScanPlan, so that the plan is shown after the
  // limits and the resolution factor are settled.
  setUserRampLimits();
  autoSetResFactor();
  if (!(options & 0x80)) showScanPlan();
  return this;
}

DataCell* KVLApp::clear() {
  App2::clear();
  kvl_tell(getAcqPreExtDataMgr(), rt::sel<"clear">);
  return this;
}

void KVLApp::updateBecause(rt::Object* sender, rt::Sel aspect) {
  App2::updateBecause(sender, aspect);
  // The inherited reactions have already run at this point; only the ones below are held back
  // while cell updates are disabled.
  if (!cellUpdatesEnabled() || !sender) return;
  const bool changed = kvl_changed_valid(sender, aspect);
  if (!changed) return;
  rt::Object* mgr = kvl_.cavityMgr;
  bool cleared = false;
  // A guarded clear also needs clearGeomOnChange to be 1; an unguarded one needs only a manager.
  // The cleared mark is set only when the manager was really told, so the plan is not refreshed
  // for nothing.
  auto clearGeometry = [&](bool guarded) {
    if (mgr && (!guarded || kvl_.clearGeomOnChange == 1)) {
      kvl_tell(mgr, rt::sel<"clearGeometrySetup">);
      cleared = true;
    }
  };
  // Senders are matched by identity. A cell this configuration did not create cannot match, since
  // sender is known to be non-null.
  if (sender == ownCell("P_CAMERA_MODE")) {
    clearGeometry(true);
    setUserRampLimits();
  } else if (sender == ownCell("P_FTPSI_RES_FACTOR")) {
    // The manager updates its value for the new factor before its geometry setup is cleared.
    kvl_tell(mgr, rt::sel<"updateDminVal">);
    clearGeometry(true);
  } else if (sender == ownCell("P_FTPSI_PHASE_RES") || sender == ownCell("P_FRINGE_SHIFT_INCREMENT")) {
    // The factor is recomputed first, then the geometry is cleared whatever clearGeomOnChange
    // says.
    autoSetResFactor();
    clearGeometry(false);
  } else if (sender == ownCell("P_WM_USER_ACQ_TUNE_RANGE")) {
    setUserRampLimits();
  } else if (sender == ownCell("P_ACQUISITION_MODE")) {
    auto* stdRes = dynamic_cast<SelPC*>(valueCellWithIdent("P_PHASE_RES"));
    if (!stdRes) return;
    const int32_t mode = app_cells::keyOf(this, "P_ACQUISITION_MODE");
    // Any mode other than 0 forces the standard resolution to key 1 and locks it; mode 0 unlocks
    // it and leaves the selection alone.
    if (mode != 0) {
      stdRes->selectionKey(1);
      if (!stdRes->readOnly()) {
        // The lock is switched with reactions held off and then announced once through changed,
        // and only when it really differs, so repeated mode changes do not send needless notices.
        withoutCellReactions([&] { stdRes->readOnly(1); });
        stdRes->changed(rt::sel<"changed">);
      }
    } else if (stdRes->readOnly()) {
      withoutCellReactions([&] { stdRes->readOnly(0); });
      stdRes->changed(rt::sel<"changed">);
    }
  }
  // The refresh waits until the branch above has finished, so the plan is worked out from the
  // updated limits and factor.
  if (cleared) refreshScanPlan();
}

void KVLApp::terminate() {
  // This undoes the registration made in newKvl and must come before the inherited terminate,
  // while the cells can still be looked up. Clearing the flag keeps a second call from removing
  // the dependents again.
  if (kvl_.dependentsAdded)
    for (const char* ident : kKvlHeard)
      if (rt::Object* c = ownCell(ident)) c->removeDependent(this);
  kvl_.dependentsAdded = false;
  dm_free_dbl_ary(&kvl_.tstTrace);
  // The application owns both managers. Each pointer is nulled after the free, so a repeated
  // terminate skips it and kvl_tell sees no manager.
  for (rt::Object** mgr : {&kvl_.cavityMgr, &kvl_.camPedestalMgr})
    if (*mgr) {
      (*mgr)->free();
      *mgr = nullptr;
    }
  App2::terminate();
}
