// The parallel-window application: one wavelength scan of a plate separates its front surface,
// its back surface and the optical thickness variation through it. Each has its own map with
// profiles, slopes, PSF, MTF, spectrum and synthetic fringes; the three are saved as one data file.
#include <algorithm>
#include <initializer_list>

#include "app/build/cell_maker.h"
#include "app/engine/app2.h"
#include "applications/app_families.h"
#include "applications/multi_surface/kvl_menu.h"
#include "applications/multi_surface/kvl_menu_entries.h"
#include "applications/multi_surface/pre_ext_wm_data_dc.h"
#include "applications/multi_surface/pre_ext_wm_data_mgr.h"
#include "instrument/acquisition/acq_parms.h"
#include "model/cells/data_set.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"

// Cells find their data, validity and window through these operation names, given as text in
// kPwSources and in the cell set-up below. A name changed here has to change there too; the
// compiler does not compare them. Note that no_reftst_segmentingDone differs in spelling from the
// method it reaches.
TS_LEAST_APP_CLASS(KVLPWinApp, KVLApp, TS_FACTORY("new", newPWin),
                   TS_OP("cnMatAryIndexPwFront", cnMatAryIndexPwFront),
                   TS_OP("cnMatAryIndexPwBack", cnMatAryIndexPwBack),
                   TS_OP("cnMatAryIndexPwFizeau", cnMatAryIndexPwFizeau),
                   TS_OP("intensAcMatAryIndex", intensAcMatAryIndex), TS_OP("cnMatPtrPwFront", cnMatPtrPwFront),
                   TS_OP("cnMatPtrPwBack", cnMatPtrPwBack), TS_OP("cnMatPtrPwFizeau", cnMatPtrPwFizeau),
                   TS_OP("windowInfoPtrPwFront", windowInfoPtrPwFront),
                   TS_OP("windowInfoPtrPwBack", windowInfoPtrPwBack),
                   TS_OP("windowInfoPtrPwFizeau", windowInfoPtrPwFizeau),
                   TS_OP("cnMatValidPwFront", cnMatValidPwFront), TS_OP("cnMatValidPwBack", cnMatValidPwBack),
                   TS_OP("cnMatValidPwFizeau", cnMatValidPwFizeau),
                   TS_OP("setCnMatValidPwFront:", setCnMatValidPwFront),
                   TS_OP("setCnMatValidPwBack:", setCnMatValidPwBack),
                   TS_OP("setCnMatValidPwFizeau:", setCnMatValidPwFizeau),
                   TS_OP("no_reftst_segmentingDone", noRefTstSegmentingDone),
                   TS_OP("isGenericPeakMode", isGenericPeakMode), TS_OP("phaseDataCell", kvlPhaseDataCell),
                   TS_OP("intensDataCell", kvlIntensDataCell),
                   TS_OP("dataSetMenuCltnWithSelector:receiver:", dataSetMenu));

namespace {

// The data surface types of the three maps.
constexpr int16_t kPwFrontType = 1, kPwBackType = 2, kPwFizeauType = 4;
// These are compared with the cavity setup type, taken from the acquisition record or from the
// current setting.
constexpr int32_t kPwThreeSurface = 2, kPwFourSurface = 3, kPwCustomCavity = 5;
// The menu key a trace cell's class gives it outside diagnostics.
constexpr int32_t kPwTraceMenuKey = 1;

int32_t pw_slot_of(int16_t type) {
  return App2::slotOfSurfaceType(type);
}

// A record counts only when it exists and is marked valid. Null tells the callers to fall back on
// the current setting or on the store.
const acqParms* pw_set_record(App* app) {
  const auto* ap = static_cast<const acqParms*>(app->acqParmsPtr());
  return ap && ap->valid ? ap : nullptr;
}

// The labels of one family: what the front, back and thickness families call each cell.
struct PwLabels {
  const char* front;
  const char* back;
  const char* fizeau;
};
// The row number is the cell index, so rows must keep the order of the cell constants.
// makeSurfaceFamily also counts through them: the three profiles lie side by side, and each slope
// map is followed directly by its profile. Counting from 0, the slope magnitude map is row 4, the
// X slope map row 6 and the Y slope map row 8.
constexpr PwLabels kPwLabels[KVLPWinApp::kPwCells] = {
    {"Front Surface Map", "Back Surface Map", "Optical Thickness Variation Map"},
    {"Front Surface Profile", "Back Surface Profile", "Optical Thickness Var Profile"},
    {"Front Surface Profile X", "Back Surface Profile X", "Optical Thickness Var Profile X"},
    {"Front Surface Profile Y", "Back Surface Profile Y", "Optical Thickness Var Profile Y"},
    {"Front Slope Mag Map", "Back Slope Mag Map", "Optical Thickness Var Slope Mag Map"},
    {"Front Slope Mag Profile", "Back Slope Mag Profile", "Optical Thickness Var Slope Mag Profile"},
    {"Front Slope X Map", "Back Slope X Map", "Optical Thickness Var Slope X Map"},
    {"Front Slope X Profile", "Back Slope X Profile", "Optical Thickness Var Slope X Profile"},
    {"Front Slope Y Map", "Back Slope Y Map", "Optical Thickness Var Slope Y Map"},
    {"Front Slope Y Profile", "Back Slope Y Profile", "Optical Thickness Var Slope Y Profile"},
    {"Front PSF Map", "Back PSF Map", "Optical Thickness Var PSF Map"},
    {"Front MTF Map", "Back MTF Map", "Optical Thickness Var MTF Map"},
    {"Front MTF Profile", "Back MTF Profile", "Optical Thickness Var MTF Profile"},
    {"Front Spectrum Map", "Back Spectrum Map", "Optical Thickness Var Spectrum Map"},
    {"Front Spectrum Profile", "Back Spectrum Profile", "Optical Thickness Var Spectrum Profile"},
    {"Front Synthetic Fringes", "Back Surface Synthetic Fringes", "Optical Thickness Var Synthetic Fringes"}};

// Any family other than front and back gets the thickness label, so a family added later would
// need its own case here.
const char* pw_label(int family, int cell) {
  const PwLabels& l = kPwLabels[cell];
  return family == KVLPWinApp::kPwFront ? l.front : family == KVLPWinApp::kPwBack ? l.back : l.fizeau;
}

// Where each family's map reads: data, valid, window, and its ident.
struct PwSource {
  const char* ident;
  const char* data;
  const char* valid;
  const char* window;
};
// The family number indexes the rows, so their order is tied to the front, back and thickness
// constants. The front family reads through the general data and validity names, while the other
// two have names of their own.
constexpr PwSource kPwSources[KVLPWinApp::kPwFamilies] = {
    {"D_FRONT_PH_TST_MAT", "cnmatPtr", "dataValid", "windowInfoPtrPwFront"},
    {"D_BACK_PH_TST_MAT", "cnMatPtrPwBack", "cnMatValidPwBack", "windowInfoPtrPwBack"},
    {"D_FIZEAU_PH_MAT", "cnMatPtrPwFizeau", "cnMatValidPwFizeau", "windowInfoPtrPwFizeau"}};

}  // namespace

// A null class means this application's own. If the object built is not of this kind, or is null,
// it is handed back as it came, without a store or slot entries.
App* KVLPWinApp::newPWin(const rt::Class* cls) {
  App* made = newKvl(cls ? cls : staticClass());
  auto* app = dynamic_cast<KVLPWinApp*>(made);
  if (!app) return made;
  app->labelSTR("KVL Parallel Surface Application");
  auto* store = PreExtWmDataMgr::forApplication(app->getCamPedestalMgr());
  // This pointer is kept until terminate() frees the store and sets it to null.
  app->store_ = store;
  // The base's construction starts its slot tables afresh after the tree is built.
  app->acMatDataCells()[app->intensAcMatAryIndex()] = app->pwIntensity_[0];
  // The slot numbers come from the same functions that the validity setters and window pointers
  // use, so the map cell in a slot and the matrix in that slot belong to the same surface. Only
  // the maps are entered; profiles and slopes hang below them in the cell tree.
  app->cnMatDataCells()[app->cnMatAryIndexPwFront()] = app->pw_[kPwFront][kPwMap];
  app->cnMatDataCells()[app->cnMatAryIndexPwBack()] = app->pw_[kPwBack][kPwMap];
  app->cnMatDataCells()[app->cnMatAryIndexPwFizeau()] = app->pw_[kPwFizeau][kPwMap];
  app->shareStore(store);
  return app;
}

// ---- the cells

App* KVLPWinApp::createChildren() {
  // The intensity map is built first because its profile and point trace are attached to it. The
  // three surface families follow, then the acquisition data cell. newPWin later copies the
  // intensity and surface maps made here into the slot tables.
  appbuild::CellMaker m{this};
  rt::Object* lateral = units().lateralUnitsConverter();
  const rt::Value none;
  const bool diag = startupSettings.diagnosticsEnabled != 0;

  DataCell* iy = m.attach(m.make("IyMatDC", rt::sel<"masterModel:lateralUnitsConverter:">, {lateral}), this,
                          "Intensity Map");
  appbuild::CellMaker::data(iy, "acmatPtr", "acDataValid");
  intensDC(iy);
  pwIntensity_[0] = iy;
  if (iy)
    pwIntensity_[1] = m.attach(
        m.make("IySlcDC", rt::sel<"masterModel:lateralUnitsConverter:heightUnitsConverter:">, {lateral, none}), iy,
        "Intensity Profile");
  makeTraceCells(iy, 0x13F01, "Intensity Point Trace", 0x11F00);
  // Only the intensity's trace is a diagnostic here: the test calibration pixel's keeps the key
  // its class gives a trace.
  if (tstTraceDC_ && !diag) tstTraceDC_->menuKey(kPwTraceMenuKey);
  makeFrontBackThickness();
  preExtDC_ = kvl_pre_ext_data_cell(this, "Acquisition Data", "D_WM_PRE_EXTRACT_DATA", PreExtWmDataDC::kSensorControls);
  return this;
}

// Builds one family into the array c, with the map as the root: profiles, slope maps, PSF, MTF and
// spectrum are its children, and the slope, MTF and spectrum profiles are children of their own
// maps. The slope converter is handed back through slopeConverter because terminate() has to free
// it.
void KVLPWinApp::makeSurfaceFamily(const PwFamilySpec& spec, DataCell** c, rt::Object** slopeConverter) {
  appbuild::CellMaker m{this};
  rt::Object* lateral = units().lateralUnitsConverter();
  rt::Object* lateralSf = units().lateralSpatFreqUnitsConverter();
  rt::Object* height = spec.height;
  const auto profileFactory =
      rt::sel<"masterModel:lateralUnitsConverter:lateralSpatFreqUnitsConverter:heightUnitsConverter:">;
  DataCell* map =
      m.make("PhTstDC", rt::sel<"masterModel:lateralUnitsConverter:heightUnitsConverter:">, {lateral, height});
  // Every other cell here depends on the map, so without it nothing more is made and the entries
  // of c keep their earlier values.
  if (!map) return;
  m.attach(map, this, spec.labels[kPwMap], spec.ident);
  appbuild::CellMaker::data(map, spec.data, spec.valid);
  appbuild::CellMaker::setSel(map, "windowInfoSelector:", spec.window);
  // All three families ask the same segmenting question, whereas data, validity and window differ
  // by family.
  appbuild::CellMaker::setSel(map, "segmentingDoneSelector:", "no_reftst_segmentingDone");
  c[kPwMap] = map;
  // The general profile has no ident; only the X and Y profiles are given one.
  static constexpr const char* kProfileIdents[3] = {nullptr, "D_PH_SLC_CH_X", "D_PH_SLC_CH_Y"};
  for (int k = 0; k < 3; ++k)
    c[kPwProfile + k] = m.attach(m.make("PhSlcDC", profileFactory, {lateral, lateralSf, height}), map,
                                 spec.labels[kPwProfile + k], kProfileIdents[k]);
  if (const rt::Class* sl = rt::class_named("SlUnCvtr"))
    *slopeConverter = sl->perform(rt::sel<"client:phaseContext:lateralResCell:wavelengthOutCell:">, map,
                                  units().phaseContext(1), ownCell("A_LATERAL_RES"), ownCell("P_WAVE_OUT"))
                          .obj();
  // If the converter class is not registered, this is whatever the caller's pointer already held,
  // and the slope cells are made with that value.
  rt::Object* slope = *slopeConverter;
  for (int type = 0; type < 3; ++type) {
    // Each slope type takes two entries, the map and then its profile. Type 0 lands on kPwSlopeMag
    // and the entry after it, type 1 on +2 and +3, and type 2 on +4 and +5. familyMenu uses the
    // same steps, so the two must change together.
    const int at = kPwSlopeMag + 2 * type;
    DataCell* s = m.attach(
        m.make("SlpMatDC", rt::sel<"masterModel:lateralUnitsConverter:slopeUnitsConverter:slopeType:">,
               {lateral, slope, rt::Value(int64_t{type})}),
        map, spec.labels[at]);
    // The map entry is stored even when it is null, which the menu code then receives; the profile
    // is made only below an existing map.
    c[at] = s;
    if (s)
      c[at + 1] = m.attach(
          m.make("SlpSlcDC", rt::sel<"masterModel:lateralUnitsConverter:slopeUnitsConverter:">, {lateral, slope}), s,
          spec.labels[at + 1]);
  }
  c[kPwPsf] = m.attach(m.make("PsfMatDC", rt::sel<"masterModel:">, {}), map, spec.labels[kPwPsf]);
  c[kPwMtf] = m.attach(m.make("MtfMatDC", rt::sel<"masterModel:">, {}), map, spec.labels[kPwMtf]);
  if (c[kPwMtf])
    c[kPwMtfProfile] =
        m.attach(m.make("MtfSlcDC", rt::sel<"masterModel:spatialFreqUnitsConverter:">, {units().spatialFreqUnitsConverter()}),
                 c[kPwMtf], spec.labels[kPwMtfProfile]);
  c[kPwSpectrum] = m.attach(m.make("SpectMatDC", rt::sel<"masterModel:">, {}), map, spec.labels[kPwSpectrum]);
  if (c[kPwSpectrum])
    c[kPwSpectrumProfile] = m.attach(m.make("SpectSlcDC", rt::sel<"masterModel:">, {}), c[kPwSpectrum],
                                     spec.labels[kPwSpectrumProfile]);
  // A null label leaves the fringes out. They are attached to the application and not to the map,
  // so they need the family's data selector set on them directly.
  if (spec.labels[kPwSynthFringes]) {
    c[kPwSynthFringes] =
        m.attach(m.make("SynthFrMatDC", rt::sel<"masterModel:">, {}), this, spec.labels[kPwSynthFringes]);
    appbuild::CellMaker::data(c[kPwSynthFringes], spec.data);
  }
}

// The height converter is the same for all three families, but each gets its own slope converter,
// since that one is created with the family's map as its client. The labels start out null and are
// all filled before the family is built.
void KVLPWinApp::makeFrontBackThickness() {
  for (int fam = 0; fam < kPwFamilies; ++fam) {
    const PwSource& src = kPwSources[fam];
    PwFamilySpec spec{src.ident, src.data, src.valid, src.window, units().heightUnitsConverter(), {}};
    for (int k = 0; k < kPwCells; ++k) spec.labels[k] = pw_label(fam, k);
    makeSurfaceFamily(spec, pw_[fam], &pwSlope_[fam]);
  }
}

// ---- the slots

int32_t KVLPWinApp::cnMatAryIndexPwFront() { return pw_slot_of(kPwFrontType); }
int32_t KVLPWinApp::cnMatAryIndexPwBack() { return pw_slot_of(kPwBackType); }
int32_t KVLPWinApp::cnMatAryIndexPwFizeau() { return pw_slot_of(kPwFizeauType); }

// This is an address inside the matrix of the slot and not a copy, so a write through it changes
// the window of that matrix. The matrix is used without a null test and so has to exist.
void* KVLPWinApp::windowInfoPtrPwFront() { return &cnmatPtr(cnMatAryIndexPwFront())->window; }
void* KVLPWinApp::windowInfoPtrPwBack() { return &cnmatPtr(cnMatAryIndexPwBack())->window; }
void* KVLPWinApp::windowInfoPtrPwFizeau() { return &cnmatPtr(cnMatAryIndexPwFizeau())->window; }

App* KVLPWinApp::setCnMatValidPwFront(int32_t v) {
  setCnMatValidIndex(v, cnMatAryIndexPwFront());
  return this;
}
App* KVLPWinApp::setCnMatValidPwBack(int32_t v) {
  setCnMatValidIndex(v, cnMatAryIndexPwBack());
  return this;
}
App* KVLPWinApp::setCnMatValidPwFizeau(int32_t v) {
  setCnMatValidIndex(v, cnMatAryIndexPwFizeau());
  return this;
}

// A valid acquisition record outranks the present setting, so changing the setting after a scan
// does not alter how that scan's maps are treated.
int32_t KVLPWinApp::pwSetupType() {
  if (const acqParms* ap = pw_set_record(this)) return kvl_acq_fields(const_cast<acqParms*>(ap))->cavitySetupType;
  return getCavitySetupType();
}

// With a valid record its setup type alone decides: type 5 answers 1, and type 2 answers 0 even if
// the store's analyze state is 4. The store is asked only when there is no such record, and a
// missing store, or one of another class, answers 0.
int32_t KVLPWinApp::isGenericPeakMode() {
  if (const acqParms* ap = pw_set_record(this))
    return kvl_acq_fields(const_cast<acqParms*>(ap))->cavitySetupType == kPwCustomCavity ? 1 : 0;
  auto* store = dynamic_cast<PreExtWmDataMgr*>(store_);
  return store && store->getAnalyzeState() == 4 ? 1 : 0;
}

// Tells which maps an acquisition has to deliver. With phase processing on, setup types 2 and 3
// need front, back and thickness, and other types need the front alone. Generic peak mode is
// tested first, so it needs only the front whatever the setup type. With phase processing off no
// slot is required.
int32_t KVLPWinApp::acqCnMatRequiredAt(int32_t slot) {
  if (!phaseProcessing()) return 0;
  const bool front = slot == cnMatAryIndexPwFront();
  if (isGenericPeakMode()) return front;
  const int32_t setup = pwSetupType();
  if (setup == kPwThreeSurface || setup == kPwFourSurface)
    return front || slot == cnMatAryIndexPwBack() || slot == cnMatAryIndexPwFizeau();
  return front;
}

int32_t KVLPWinApp::acqCnMatResetAt(int32_t slot) {
  // In generic peak mode the front map is kept even when phase processing is off. Every other slot
  // is reset exactly when phase processing is off.
  if (isGenericPeakMode() && slot == cnMatAryIndexPwFront()) return 0;
  return phaseProcessing() ? 0 : 1;
}

// This set is narrower than the one in acqCnMatRequiredAt. Setup type 2 applies the system error
// to front and back but not to thickness, and type 3 applies it to the front alone although all
// three maps are required there.
int32_t KVLPWinApp::acqApplySysErrAt(int32_t slot) {
  if (!phaseProcessing()) return 0;
  const bool front = slot == cnMatAryIndexPwFront();
  if (isGenericPeakMode()) return front;
  if (pwSetupType() == kPwThreeSurface) return front || slot == cnMatAryIndexPwBack();
  return front;
}

// The reverse of pw_slot_of for the three maps; a slot that belongs to none of them answers 0.
int32_t KVLPWinApp::dfSurfTypeAt(int32_t slot) {
  if (slot == cnMatAryIndexPwFront()) return kPwFrontType;
  if (slot == cnMatAryIndexPwBack()) return kPwBackType;
  if (slot == cnMatAryIndexPwFizeau()) return kPwFizeauType;
  return 0;
}

// ---- saving

// ---- the menu

rt::OrdCltn* KVLPWinApp::dataSetMenu(rt::Sel op, rt::Object* receiver) {
  auto* out = rt::make<rt::OrdCltn>();
  const KvlMenu menu{op, receiver};
  // An unusable menu gives an empty collection and not null, so the caller can walk the result
  // without a test.
  if (!menu.usable()) return out;
  const bool diag = startupSettings.diagnosticsEnabled != 0;
  // A group whose opening node comes back null is left out whole, while the groups after it are
  // still tried.
  if (rt::Object* g = menu.opening(nullptr, "Intensity ...")) {
    menu.cell(g, "Map", pwIntensity_[0]);
    menu.cell(g, "Profile", pwIntensity_[1]);
    rt::Object* fringes = menu.group(g, "Synthetic Fringes");
    menu.cell(fringes, "Front Surface", pw_[kPwFront][kPwSynthFringes]);
    menu.cell(fringes, "Back Surface", pw_[kPwBack][kPwSynthFringes]);
    menu.cell(fringes, "Opt Thick Variation", pw_[kPwFizeau][kPwSynthFringes]);
    rt::Object* traces = menu.group(g, "Point Trace");
    menu.cell(traces, "Test Cal Pixel", tstTraceDC_);
    // The intensity trace is offered only with diagnostics on; the test calibration pixel's trace
    // is offered in either case.
    if (diag) menu.cell(traces, "Intensity", ptTraceDC_);
    out->add(g);
  }
  // These headings are indexed by family number, as kPwSources is, so both lists have to keep the
  // same order.
  static constexpr const char* kGroups[kPwFamilies] = {"Front Surface ...", "Back Surface ...",
                                                        "Opt Thick Variation ..."};
  for (int fam = 0; fam < kPwFamilies; ++fam)
    if (rt::Object* g = menu.opening(nullptr, kGroups[fam])) {
      familyMenu(menu, g, pw_[fam], true);
      out->add(g);
    }
  // The cast gives null both for a missing cell and for one that is not a data cell, and either
  // way the entry is left out.
  auto* acquisition = dynamic_cast<DataCell*>(preExtDC_);
  if (diag && acquisition)
    if (rt::Object* g = kvl_menu_node({"Acquisition Data", acquisition, {}, true}, op, receiver)) out->add(g);
  return out;
}

// With results set, the profiles get a group with X and Y beside the general one, and the spectrum
// group is added. Without it there is a single profile entry directly under g, and the menu ends
// after MTF. dataSetMenu passes true for each of its families.
void KVLPWinApp::familyMenu(const KvlMenu& menu, rt::Object* g, DataCell* const* c, bool results) {
  menu.cell(g, "Map", c[kPwMap]);
  if (results) {
    rt::Object* profiles = menu.group(g, "Profiles");
    menu.cell(profiles, "Profile", c[kPwProfile]);
    menu.cell(profiles, "Profile X", c[kPwProfileX]);
    menu.cell(profiles, "Profile Y", c[kPwProfileY]);
  } else {
    menu.cell(g, "Profile", c[kPwProfile]);
  }
  static constexpr const char* kSlopes[3] = {"Slope Mag", "Slope X", "Slope Y"};
  for (int type = 0; type < 3; ++type) {
    rt::Object* s = menu.group(g, kSlopes[type]);
    menu.cell(s, "Map", c[kPwSlopeMag + 2 * type]);
    menu.cell(s, "Profile", c[kPwSlopeMag + 2 * type + 1]);
  }
  menu.cell(menu.group(g, "PSF"), "Map", c[kPwPsf]);
  rt::Object* mtf = menu.group(g, "MTF");
  menu.cell(mtf, "Map", c[kPwMtf]);
  menu.cell(mtf, "Profile", c[kPwMtfProfile]);
  if (!results) return;
  rt::Object* spectrum = menu.group(g, "Spectrum");
  menu.cell(spectrum, "Map", c[kPwSpectrum]);
  menu.cell(spectrum, "Profile", c[kPwSpectrumProfile]);
}

// ---- the mask editor and the end

App* KVLPWinApp::addMaskEditorChildDependents() {
  // Only the three maps are registered with the mask editor, not the cells below them. No editor,
  // or a map that was not made, is simply passed over.
  if (rt::Object* editor = windows().maskEditor)
    for (int fam = 0; fam < kPwFamilies; ++fam)
      if (pw_[fam][kPwMap]) editor->addDependent(pw_[fam][kPwMap]);
  return this;
}

App* KVLPWinApp::removeMaskEditorChildDependents() {
  // This mirrors the registration with the same conditions, so a change to the set of cells in one
  // method has to be made in the other.
  if (rt::Object* editor = windows().maskEditor)
    for (int fam = 0; fam < kPwFamilies; ++fam)
      if (pw_[fam][kPwMap]) editor->removeDependent(pw_[fam][kPwMap]);
  return this;
}

void KVLPWinApp::terminate() {
  // The loop variable is a reference to the array entry, so the assignment clears the member
  // itself and a second call finds nothing left to free.
  for (rt::Object*& converter : pwSlope_) {
    if (converter) converter->free();
    converter = nullptr;
  }
  // The store and the slope converters are released while the base part of the application is
  // still intact; the base's own termination comes last.
  if (store_) store_->free();
  store_ = nullptr;
  KVLApp::terminate();
}
