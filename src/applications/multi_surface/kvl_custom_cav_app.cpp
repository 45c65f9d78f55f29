// The custom-cavity application: a cavity known only by the OPD range its interference peak lies
// in, measured by the family's wavelength-tuning scan into one OPD variation map with its
// profiles, slopes and optical figures, and a scan estimated from the two gap limits.
#include <cmath>

#include "app/app_cell_values.h"
#include "app/build/cell_maker.h"
#include "applications/app_families.h"
#include "applications/multi_surface/ftpsi_cav_mgr.h"
#include "applications/multi_surface/kvl_menu.h"
#include "applications/multi_surface/pre_ext_wm_data_dc.h"
#include "applications/multi_surface/pre_ext_wm_data_mgr.h"
#include "core/sys_info.h"
#include "hardware/interf_hw.h"
#include "instrument/wave_monitor/wave_monitor.h"
#include "instrument/wave_monitor/wm_ramp.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "runtime/class.h"
#include "runtime/ord_cltn.h"
#include "units/no_value.h"
#include "views/params/bool_pc.h"
#include "views/params/mnu_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace {

constexpr int32_t kCcMsgBadGaps = 529, kCcMsgNotCustom = 530, kCcMsgWmNotCalibrated = 1192;
// Caps the frame count of the estimate. The count is 32 times the ratio of the gap limits, so the
// cap bites once that ratio passes about 118.8; a ratio of 118.75 gives exactly 3800.
constexpr int32_t kCcMaxBuckets = 3800;
// The unit key that goes with the estimated tune range: a speed in metres per second over a gap in
// metres comes out in hertz.
constexpr int32_t kCcHertz = 1101;
constexpr double kCcLightSpeed = 299792458.0;

// The cells of the custom-cavity family, in the order they are made.
enum CcCell {
  // The order matters for the slopes: each map is followed directly by its profile, and magnitude,
  // X and Y follow one another, because createChildren reaches them as kCcSlopeMag + 2 * type and
  // the entry after it. A new entry between them would put cells in the wrong slots.
  kCcMap, kCcProfile, kCcProfileX, kCcProfileY, kCcSlopeMag, kCcSlopeMagProfile, kCcSlopeX, kCcSlopeXProfile,
  kCcSlopeY, kCcSlopeYProfile, kCcPsf, kCcMtf, kCcMtfProfile, kCcSpectrum, kCcSpectrumProfile, kCcFringes,
  kCcIntensity, kCcIntensityProfile,
};

// Takes a cell out of the menus by its key and leaves it in place, so code that looks it up by
// ident still finds it. An ident without a cell is skipped.
void cc_hide(App* app, const char* ident) {
  if (ParamCell* c = app->valueCellWithIdent(ident)) c->menuKey(0);
}

}  // namespace

// A null class means this one. When the base factory gives back nothing, or an object of another
// type, that result is returned as it is, without the label and the store.
App* KVLCustomCavApp::newCustomCav(const rt::Class* cls) {
  App* made = newKvl(cls ? cls : staticClass());
  auto* app = dynamic_cast<KVLCustomCavApp*>(made);
  if (!app) return made;
  app->labelSTR("KVL Custom Cavity Application");
  // One store serves both uses: store_ keeps it so that terminate can free it, and shareStore
  // hands the same object to the base application.
  auto* store = PreExtWmDataMgr::forApplication(app->getCamPedestalMgr());
  app->store_ = store;
  app->shareStore(store);
  return app;
}

App* KVLCustomCavApp::createActuators() {
  KVLApp::createActuators();
  // The base class runs first, so a Special menu it has made is found and extended here; a second
  // one with the same ident is made only when the lookup finds none.
  auto* special = dynamic_cast<MnuPC*>(lookupCell("APP/B_FTPSI_SPECIAL"));
  if (!special) {
    special = rt::make<MnuPC>();
    special->identSTR("B_FTPSI_SPECIAL")->labelSTR("Special");
    addActuator(special);
  }
  // The button sends userGenPeakAcqSetup to this application, and it appears only where the
  // feature table allows custom cavities.
  if (appFeaturesPtr()->customCavityFeature) {
    special->addChild(new_button("B_GENERIC_PEAK_ACQ_SETUP", "Estimate Ramp", this, rt::sel<"userGenPeakAcqSetup">));
  }
  return this;
}

// Settles and hides cells before handing over to the base class; nothing is deleted here.
App* KVLCustomCavApp::removeParameters() {
  if (auto* scan = dynamic_cast<SelPC*>(valueCellWithIdent("P_FTPSI_SCAN_CONTROL"))) {
    // The custom cavity is always scanned by the settings the user gives.
    scan->selectionKey(1);
    scan->dataInvalidWhenFiledIn(1);
    scan->menuKey(0);
  }
  // These cells are hidden in favour of the user's own scan settings, P_WM_USER_ACQ_TUNE_RANGE and
  // P_WM_USER_ACQ_NUM_FRAMES, which userGenPeakAcqSetup can fill in.
  for (const char* ident : {"P_WM_ACQ_NUM_BUCKETS", "P_WM_ACQ_TUNE_RANGE", "P_FTPSI_PHASE_RES", "P_FTPSI_RES_FACTOR"})
    cc_hide(this, ident);
  return KVLApp::removeParameters();
}

// Hides the attribute counterparts of the scan control, phase resolution and resolution factor
// cells that removeParameters hides.
App* KVLCustomCavApp::removeAttributes() {
  for (const char* ident : {"A_FTPSI_SCAN_CONTROL", "A_FTPSI_PHASE_RES", "A_FTPSI_RES_FACTOR"}) cc_hide(this, ident);
  return KVLApp::removeAttributes();
}

// Builds the cell tree from the top down, as a child needs its parent to attach to. The intensity
// map, the OPD map and the fringes hang from the application, the derived figures from the OPD
// map. A cell that could not be made leaves a null in ccCells_, which the code below and the menu
// allow for.
App* KVLCustomCavApp::createChildren() {
  appbuild::CellMaker m{this};
  using Maker = appbuild::CellMaker;
  rt::Object* lateral = units().lateralUnitsConverter();
  rt::Object* height = units().heightUnitsConverter();
  rt::Object* lateralSf = units().lateralSpatFreqUnitsConverter();
  DataCell** c = ccCells_;
  DataCell* iy = m.attach(m.make("IyMatDC", rt::sel<"masterModel:lateralUnitsConverter:">, {lateral}), this,
                          "Intensity Map");
  Maker::data(iy, "acmatPtr", "acDataValid");
  c[kCcIntensity] = iy;
  // The profile is a child of the intensity map, so it is made only when the map was; otherwise
  // its slot is left alone.
  if (iy) {
    intensDC(iy);
    c[kCcIntensityProfile] =
        m.attach(m.make("IySlcDC", rt::sel<"masterModel:lateralUnitsConverter:heightUnitsConverter:">,
                        {lateral, rt::Value(static_cast<rt::Object*>(nullptr))}),
                 iy, "Intensity Profile");
  }
  makeTraceCells(iy, 0x13F01, "Point Trace", 0x11F00);
  DataCell* map = m.attach(m.make("PhTstDC", rt::sel<"masterModel:lateralUnitsConverter:heightUnitsConverter:">,
                                  {lateral, height}),
                           this, "Custom Cavity OPD Var Map", "D_KVL_CC_MAT");
  c[kCcMap] = map;
  // Profiles, slopes, PSF, MTF and spectrum are all derived from this map, so without it the whole
  // group is passed over.
  if (map) {
    Maker::data(map, "cnmatPtr", "dataValid");
    Maker::setSel(map, "windowInfoSelector:", "windowInfoPtrCC");
    Maker::setSel(map, "segmentingDoneSelector:", "no_reftst_segmentingDone");
    const auto profileFactory =
        rt::sel<"masterModel:lateralUnitsConverter:lateralSpatFreqUnitsConverter:heightUnitsConverter:">;
    c[kCcProfile] = m.attach(m.make("PhSlcDC", profileFactory, {lateral, lateralSf, height}), map, "Custom Cavity Profile");
    c[kCcProfileX] = m.attach(m.make("PhSlcDC", profileFactory, {lateral, lateralSf, height}), map,
                              "Custom Cavity Profile X", "D_PH_SLC_CH_X");
    c[kCcProfileY] = m.attach(m.make("PhSlcDC", profileFactory, {lateral, lateralSf, height}), map,
                              "Custom Cavity Profile Y", "D_PH_SLC_CH_Y");
    // The converter has the map as its client and is handed to each slope cell, so it must be made
    // after the map and before the loop. It is found by class name; if no such class is
    // registered, slope_ keeps the value it had. terminate frees it.
    if (const rt::Class* sl = rt::class_named("SlUnCvtr"))
      slope_ = sl->perform(rt::sel<"client:phaseContext:lateralResCell:wavelengthOutCell:">, map, units().phaseContext(1),
                           ownCell("A_LATERAL_RES"), ownCell("P_WAVE_OUT"))
                   .obj();
    static constexpr const char* kSlope[3][2] = {{"Custom Cavity Slope Mag Map", "Custom Cavity Slope Mag Profile"},
                                                 {"Custom Cavity Slope X Map", "Custom Cavity Slope X Profile"},
                                                 {"Custom Cavity Slope Y Map", "Custom Cavity Slope Y Profile"}};
    // The type is both the slopeType given to the cell and the step into ccCells_: type 1 takes
    // slots kCcSlopeMag + 2 and + 3, which are kCcSlopeX and kCcSlopeXProfile.
    for (int type = 0; type < 3; ++type) {
      DataCell* s = m.attach(m.make("SlpMatDC", rt::sel<"masterModel:lateralUnitsConverter:slopeUnitsConverter:slopeType:">,
                                    {lateral, slope_, rt::Value(int64_t{type})}),
                             map, kSlope[type][0]);
      c[kCcSlopeMag + 2 * type] = s;
      if (s)
        c[kCcSlopeMagProfile + 2 * type] = m.attach(
            m.make("SlpSlcDC", rt::sel<"masterModel:lateralUnitsConverter:slopeUnitsConverter:">, {lateral, slope_}), s,
            kSlope[type][1]);
    }
    c[kCcPsf] = m.attach(m.make("PsfMatDC", rt::sel<"masterModel:">, {}), map, "Custom Cavity PSF Map");
    c[kCcMtf] = m.attach(m.make("MtfMatDC", rt::sel<"masterModel:">, {}), map, "Custom Cavity MTF Map");
    if (c[kCcMtf])
      c[kCcMtfProfile] = m.attach(
          m.make("MtfSlcDC", rt::sel<"masterModel:spatialFreqUnitsConverter:">, {units().spatialFreqUnitsConverter()}),
          c[kCcMtf], "Custom Cavity MTF Profile");
    c[kCcSpectrum] = m.attach(m.make("SpectMatDC", rt::sel<"masterModel:">, {}), map, "Custom Cavity Spectrum Map");
    if (c[kCcSpectrum])
      c[kCcSpectrumProfile] = m.attach(m.make("SpectSlcDC", rt::sel<"masterModel:">, {}), c[kCcSpectrum],
                                       "Custom Cavity Spectrum Profile");
  }
  // The fringes hang from the application and stand outside the map's block, so they are made even
  // when there is no OPD map.
  c[kCcFringes] = m.attach(m.make("SynthFrMatDC", rt::sel<"masterModel:">, {}), this, "Custom Cavity Synthetic Fringes");
  Maker::data(c[kCcFringes], "cnmatPtr");
  // Enters the two main maps in the family's shared tables, where code that knows nothing of
  // ccCells_ can reach them. The OPD map must go in the slot cnMatAryIndexCC names.
  kvl_.acMatDataCells[0] = c[kCcIntensity];
  kvl_.cnMatDataCells[cnMatAryIndexCC()] = c[kCcMap];
  preExtDC_ = kvl_pre_ext_data_cell(this, "Acquisition Data", "D_WM_PRE_EXTRACT_DATA",
                                    PreExtWmDataDC::kSensorControls | PreExtWmDataDC::kGenericPeak);
  return this;
}

// Makes the OPD map a dependent of the mask editor, so that it hears of the editor's changes. Does
// nothing while either is missing; removeMaskEditorChildDependents undoes it under the same
// condition.
App* KVLCustomCavApp::addMaskEditorChildDependents() {
  if (rt::Object* editor = windows().maskEditor; editor && ccCells_[kCcMap]) editor->addDependent(ccCells_[kCcMap]);
  return this;
}

App* KVLCustomCavApp::removeMaskEditorChildDependents() {
  if (rt::Object* editor = windows().maskEditor; editor && ccCells_[kCcMap]) editor->removeDependent(ccCells_[kCcMap]);
  return this;
}

// Works out a frame count and a tune range from the two gap limits, checks them against the
// instrument and only then writes them to the user's scan parameters. A refusal at any step leaves
// both parameters as they were.
App* KVLCustomCavApp::userGenPeakAcqSetup() {
  FtpsiCavMgr* mgr = cavMgr();
  int32_t msg = 0;
  auto report = [&](int32_t m) {
    errorNum(m);
    return this;
  };
  if (!mgr || mgr->getCavitySetupType() != 5) return report(kCcMsgNotCustom);
  const double lo = mgr->getMinCavityOPD(), hi = mgr->getMaxCavityOPD(), maxTune = wmGetMaxTuneRange();
  // The comparisons are negated so that a NaN limit is refused too. A positive lower limit is
  // needed because both formulas below divide by it.
  if (is_no_value(lo) || is_no_value(hi) || !(lo < hi) || !(lo > 0)) return report(kCcMsgBadGaps);
  // Thirty-two frames for each multiple of the lower limit in the upper one, rounded to the
  // nearest whole number: limits of 10 mm and 25 mm give 32 * 2.5 = 80 frames.
  int32_t n = int32_t(4 * 8 * hi / lo + 0.5);
  if (n > kCcMaxBuckets) n = kCcMaxBuckets;
  // Four times c / (2 * lo), so the smaller gap sets the range: 10 mm gives about 59.96 GHz.
  double r = 4 * kCcLightSpeed / (2 * lo);
  // Holds the range to what the instrument can tune: with a limit of 50 GHz the 59.96 GHz above
  // becomes 50 GHz. The frame count is not worked out again.
  if (!(maxTune > r)) r = maxTune;
  rt::Object* hw = instrumentLink().hardware();
  // The kind is checked before the cast. With no hardware, or hardware of another kind, si stays
  // null, the instrument checks are skipped and the estimate is still written.
  const sysInfo* si = hw && hw->isKindOf(InterfHw::staticClass()) ? static_cast<InterfHw*>(hw)->sysInfoPtr() : nullptr;
  if (si) {
    // A system without wavelength tuning ends the request quietly, with no message and no change
    // to the parameters.
    if (!si_is_wm_system(si)) return this;
    if (!si->wmCalibrated) return report(kCcMsgWmNotCalibrated);
    // Both values go in by address, so whatever the check leaves in them is what gets stored
    // below. Its error code is turned into a message number first, as report expects one.
    if (int e = wm_check_scan_settings(si, &n, &r)) msg = errorNumToMessage(e);
  }
  if (msg) return report(msg);
  // The range is stored with its unit, since the parameter may be showing another one. Each
  // parameter is looked up by itself, so a missing one does not stop the other from being set.
  if (auto* range = dynamic_cast<NumPC*>(valueCellWithIdent("P_WM_USER_ACQ_TUNE_RANGE")))
    range->numberInUnits(r, kCcHertz);
  if (auto* frames = dynamic_cast<NumPC*>(valueCellWithIdent("P_WM_USER_ACQ_NUM_FRAMES"))) frames->number(n);
  return this;
}

rt::OrdCltn* KVLCustomCavApp::dataSetMenu(rt::Sel op, rt::Object* receiver) {
  const bool diag = startupSettings.diagnosticsEnabled != 0;
  DataCell** c = ccCells_;
  // The accessor returns a plain object, so its kind is checked before the cast; anything else
  // counts as no acquisition cell and its entry is dropped.
  rt::Object* dc = getAcqPreExtDataDC();
  DataCell* acquisitionData = dc && dc->isKindOf(DataCell::staticClass()) ? static_cast<DataCell*>(dc) : nullptr;
  auto pair = [&](const char* title, CcCell map, CcCell profile) {
    return KvlMenuNode{title, nullptr, {{"Map", c[map], {}, false}, {"Profile", c[profile], {}, false}}, false};
  };
  // Null cells may stand in this table, because kvl_menu_node leaves out their entries and any
  // plain submenu emptied by that. The interactive trace relies on this: its cell is given only
  // when diagnostics are enabled. The two openers that hold lists stay even when those lists come
  // out empty.
  const KvlMenuNode top[] = {
      {"Intensity...",
       nullptr,
       {{"Map", c[kCcIntensity], {}, false},
        {"Profile", c[kCcIntensityProfile], {}, false},
        {"Synthetic Fringes", c[kCcFringes], {}, false},
        {"Point Trace",
         nullptr,
         {{"Test Cal Pixel", tstTraceDC_, {}, false}, {"Interactive", diag ? ptTraceDC_ : nullptr, {}, false}},
         false}},
       true},
      {"Cavity OPD Var Map...",
       nullptr,
       {{"Map", c[kCcMap], {}, false},
        {"Profiles",
         nullptr,
         {{"Profile", c[kCcProfile], {}, false},
          {"Profile X", c[kCcProfileX], {}, false},
          {"Profile Y", c[kCcProfileY], {}, false}},
         false},
        pair("Slope Mag", kCcSlopeMag, kCcSlopeMagProfile),
        pair("Slope X", kCcSlopeX, kCcSlopeXProfile),
        pair("Slope Y", kCcSlopeY, kCcSlopeYProfile),
        {"PSF", nullptr, {{"Map", c[kCcPsf], {}, false}}, false},
        pair("MTF", kCcMtf, kCcMtfProfile),
        pair("Spectrum", kCcSpectrum, kCcSpectrumProfile)},
       true},
      {"Acquisition Data", acquisitionData, {}, true},
  };
  auto* out = rt::make<rt::OrdCltn>();
  for (const KvlMenuNode& n : top)
    if (rt::Object* m = kvl_menu_node(n, op, receiver)) out->add(m);
  return out;
}

void KVLCustomCavApp::terminate() {
  // Each pointer is cleared once its object is freed, so a second call finds nothing to free. This
  // comes before the base class tears down the rest.
  for (rt::Object** o : {&slope_, &store_})
    if (*o) {
      (*o)->free();
      *o = nullptr;
    }
  KVLApp::terminate();
}
