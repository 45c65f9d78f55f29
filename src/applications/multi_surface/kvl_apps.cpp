// The multi-surface family: KVLApp, its cavity applications and its procedures.
#include "applications/app_families.h"

#include <cstring>
#include <initializer_list>
#include <vector>

#include "applications/multi_surface/pre_ext_wm_data_dc.h"
#include "applications/multi_surface/kvl_menu.h"
#include "applications/multi_surface/pre_ext_wm_data_mgr.h"
#include "instrument/acquisition/acq_parms.h"
#include "model/cells/data_cell.h"
#include "model/startup/startup_options.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"

using F = appFeatures;

// Defines the runtime classes of the multi-surface applications, their feature sets, and the
// construction, cells and menu of the two-surface one. The tables bind selector names to C++
// methods, which is how a call by name such as the one in tstCalGroupWindow reaches them. Feature
// sets are derived in a chain, each fill() editing the result of another, so a change to
// KVLApp::fill() reaches all the others. For KVLTwoSurfApp, newTwoSurf makes the pre-extraction
// store, createChildren adds cells and fills the slots in kvl_, dataSetMenu looks cells up when a
// menu is wanted, and terminate frees the store.
TS_LEAST_APP_CLASS(KVLApp, App2, TS_FACTORY("new", newKvl), TS_OP("acqCnMatRequiredAt:", acqCnMatRequiredAt),
                   TS_OP("acqCnMatKeepValidAt:", acqCnMatKeepValidAt), TS_OP("acqCnMatResetAt:", acqCnMatResetAt),
                   TS_OP("acqAcMatKeepValidAt:", acqAcMatKeepValidAt), TS_OP("getAcqAcMatIndex", getAcqAcMatIndex),
                   TS_OP("acqApplySysErrAt:", acqApplySysErrAt), TS_OP("dfSurfTypeAt:", dfSurfTypeAt),
                   TS_OP("dfAcSurfTypeAt:", dfAcSurfTypeAt), TS_OP("getAcqPreExtDataMgr", getAcqPreExtDataMgr),
                   TS_OP("getAcqPreExtDataDC", getAcqPreExtDataDC), TS_OP("getPreExtDataDCByMgr:", getPreExtDataDCByMgr),
                   TS_OP("resetCalPixTraces:", resetCalPixTraces), TS_OP("analyzeCalPixTraces:", analyzeCalPixTraces),
                   TS_OP("ftpsiAcqAnalyze:", ftpsiAcqAnalyze), TS_OP("removeParameters", removeParameters),
                   TS_OP("removeAttributes", removeAttributes), TS_OP("removeActuators", removeActuators),
                   TS_OP("setMeasStatus", setMeasStatus), TS_OP("getAcqMeasStatePtr", acqMeasStateRecord),
                   TS_OP("setAcqMeasState:", setAcqMeasState), TS_OP("acqMeasStateChanged", acqMeasStateChanged),
                   TS_OP("setCavitySetupTypeSelections:", setCavitySetupTypeSelections),
                   TS_OP("scanControlPC", scanControlPC), TS_OP("intensCorrectionPC", intensCorrectionPC),
                   TS_OP("getCavityMgr", getCavityMgr), TS_OP("getCavitySetupType", getCavitySetupType),
                   TS_OP("getPhaseResSel", getPhaseResSel), TS_OP("getPhaseResFactor", getPhaseResFactor),
                   TS_OP("getPhaseWindowSel", getPhaseWindowSel), TS_OP("wmGetMinTuneRange", wmGetMinTuneRange),
                   TS_OP("wmGetMaxTuneRange", wmGetMaxTuneRange), TS_OP("wmGetMonCavityOPD", wmGetMonCavityOPD),
                   TS_OP("wmGetMaxBuckets", wmGetMaxBuckets), TS_OP("wmGetMinMeasureableOPD", wmGetMinMeasureableOPD),
                   TS_OP("wmGetMaxMeasureableOPD:", wmGetMaxMeasureableOPD),
                   TS_OP("calcHighResFactor", calcHighResFactor), TS_OP("autoSetResFactor", autoSetResFactor),
                   TS_OP("setFtpsiPhaseRes:blClrCurrGeom:", setFtpsiPhaseResBlClrCurrGeom),
                   TS_OP("getWmScanSettings:nBuckets:tuneRange:", getWmScanSettingsNBucketsTuneRange),
                   TS_OP("getWmScanBuckets:aqp:", getWmScanBucketsAqp),
                   TS_OP("getWmScanRange:aqp:", getWmScanRangeAqp),
                   TS_OP("calculateCavityGeometry", calculateCavityGeometry),
                   TS_OP("userCalculateCavityGeometry", userCalculateCavityGeometry),
                   TS_OP("showScanPlan", showScanPlan), TS_OP("refreshScanPlan", refreshScanPlan),
                   TS_OP("setUserRampLimits", setUserRampLimits), TS_OP("userCalWmInstHw", userCalWmInstHw),
                   TS_OP("execCalWmInstHw:", execCalWmInstHw), TS_OP("userCameraCal", userCameraCal),
                   TS_OP("execCameraCal:", execCameraCal), TS_OP("setAcqParms:sysInfoPtr:options:", setAcqParmsKvl),
                   TS_OP("setCnMatDestAry:", setCnMatDestAry), TS_OP("measure", measure),
                   TS_OP("acquire:", acquireKvl), TS_OP("setAcParms:acqParms:sysInfoPtr:", setAcParmsKvl),
                   TS_OP("setFtpsiAnalParms:sysInfoPtr:acParms:acqParmsPtr:", setFtpsiAnalParms),
                   TS_OP("checkCalMarkers", checkCalMarkers), TS_OP("ftpsiAcqReset:", ftpsiAcqReset),
                   TS_OP("setDataValidFlagsAfterAcq:", setDataValidFlagsAfterAcq),
                   TS_OP("setCalPixAttrCellsFromAcq", setCalPixAttrCellsFromAcq),
                   TS_OP("userProcessWMD:", userProcessWMD), TS_OP("execProcessWMD:options:", execProcessWMD),
                   TS_OP("processWMD:options:", processWMD), TS_OP("acquireFromWMD:options:", acquireFromWMD),
                   TS_OP("setWmdCameraParams:", setWmdCameraParams),
                   TS_OP("execWmdToIntens:options:", execWmdToIntens), TS_OP("ftpsiWmdAnalyze:", ftpsiWmdAnalyze),
                   TS_OP("ftpsiWmdReset:", ftpsiWmdReset), TS_OP("tstCalMarkerRequired", tstCalMarkerRequired),
                   TS_OP("refCalMarkerRequired", refCalMarkerRequired),
                   TS_OP("setCalMarkersAt:refCoord:", setCalMarkersAtRefCoord),
                   TS_OP("setTstCalGroupWindow:", setTstCalGroupWindow),
                   TS_OP("setRefCalGroupWindow:", setRefCalGroupWindow), TS_OP("userChirpCLS", userChirpCLS),
                   TS_OP("execChirpCLS:forMeasure:", execChirpCLS),
                   TS_OP("setCLSCtrlsToMatchLightLevel", setCLSCtrlsToMatchLightLevel),
                   TS_OP("tstPixTraceInfoValid:", tstPixTraceInfoValid), TS_OP("tstPixTraceInfoPtr", tstPixTraceInfoPtr),
                   TS_OP("tstPixTraceCoordinates", tstPixTraceCoordinates),
                   TS_OP("getTstCalPixTraceAt:forClient:", getTstCalPixTraceAtForClient),
                   TS_OP("setCalPixTraceAtCalMarker", setCalPixTraceAtCalMarker),
                   TS_OP("correctPixTraceIntensVar:origin:dataMgr:", correctPixTraceIntensVar),
                   TS_OP("allowIyVarCorrWmd:", allowIyVarCorrWmd), TS_OP("filterIyVarDataWmd:", filterIyVarDataWmd),
                   TS_OP("allowIyVarCorrAcq:acParms:", allowIyVarCorrAcq), TS_OP("filterIyVarDataAcq:", filterIyVarDataAcq),
                   TS_OP("ptTraceDataSrcInfoValid:", wmPtTraceDataSrcInfoValid),
                   TS_OP("ptTraceWindowInfoPtr:", wmPtTraceWindowInfoPtr),
                   TS_OP("getPtTraceAt:forClient:", wmGetPtTraceAtForClient));
// KVLApp's operations are inherited, so the table lists just what this class adds. The factory is
// listed again under "new" so that the class makes its own kind of object rather than a plain
// KVLApp.
TS_LEAST_APP_CLASS(KVLTwoSurfApp, KVLApp, TS_FACTORY("new", newTwoSurf),
                   TS_OP("dataSetMenuCltnWithSelector:receiver:", dataSetMenu));
// The runtime parent is KVLApp, not KVLTwoSurfApp, although the feature set below starts from
// KVLTwoSurfApp::fill(). Nothing registered for the two-surface class is inherited here, which is
// why the data set menu selector has to appear in this table too. An operation added to the
// KVLTwoSurfApp table must be repeated here if both applications need it.
TS_LEAST_APP_CLASS(KVLCustomCavApp, KVLApp, TS_FACTORY("new", newCustomCav),
                   TS_OP("dataSetMenuCltnWithSelector:receiver:", dataSetMenu),
                   TS_OP("userGenPeakAcqSetup", userGenPeakAcqSetup), TS_OP("cnMatAryIndexCC", cnMatAryIndexCC),
                   TS_OP("windowInfoPtrCC", windowInfoPtrCC), TS_OP("cnMatPtrCC", cnMatPtrCC),
                   TS_OP("cnMatValidCC", cnMatValidCC), TS_OP("setCnMatValidCC:", setCnMatValidCC),
                   TS_OP("no_reftst_segmentingDone", no_reftst_segmentingDone));

// The base set of 18 features that the other fill() functions edit. A feature added here appears
// in every derived application unless that application's first list takes it out again.
appFeatures KVLApp::fill() {
  return features_of({&F::alignViewFeature, &F::autoSeqFeature, &F::distortionCorrectionFeature,
                      &F::environmentalFeature, &F::lightLevelFeature, &F::manipulateFeature, &F::maskEditorFeature,
                      &F::stageControlFeature, &F::connectAlgFeature, &F::rampCalFeature, &F::ringSpotFeature,
                      &F::scriptFeature, &F::cavityLengthScanFeature, &F::twoSurfaceCavityFeature,
                      &F::threeFourSurfaceCavityFeature, &F::multiTestFeature, &F::absWaveMeterFeature,
                      &F::encZoomFeature});
}
// In features_edit the first list names features the starting set already holds and the second
// names ones it lacks: the first is taken away, the second added. Here 18 features become 17.
appFeatures KVLPWinApp::fill() { return features_edit(KVLApp::fill(), {&F::multiTestFeature}, {}); }
// Starts from the KVLPWinApp set, so multiTestFeature is already gone and does not need naming
// again; 17 features become 16.
appFeatures KVLPHomApp::fill() { return features_edit(KVLPWinApp::fill(), {&F::twoSurfaceCavityFeature}, {}); }
// One feature leaves and one enters, so the count stays at 17. twoSurfaceCavityFeature is kept
// from the base set, and execChirpCLS depends on it to store the length it measures.
appFeatures KVLTwoSurfApp::fill() {
  return features_edit(KVLPWinApp::fill(), {&F::threeFourSurfaceCavityFeature}, {&F::generateFeature});
}
// Built on the two-surface set, so generateFeature stays and threeFourSurfaceCavityFeature stays
// out. Without twoSurfaceCavityFeature a cavity-length scan in this application does not write its
// result to the cavity manager.
appFeatures KVLCustomCavApp::fill() {
  return features_edit(KVLTwoSurfApp::fill(), {&F::rampCalFeature, &F::twoSurfaceCavityFeature},
                       {&F::customCavityFeature});
}



// A null class means KVLTwoSurfApp itself; a caller may pass another class to have that one built
// by the same steps. Whatever newKvl does runs before the store exists, so code reached from there
// must not count on store_.
App* KVLTwoSurfApp::newTwoSurf(const rt::Class* cls) {
  App* made = newKvl(cls ? cls : staticClass());
  // newKvl returns a plain App pointer and may give null or an object of another class. In both
  // cases the result goes back to the caller unchanged, without label or store.
  auto* app = dynamic_cast<KVLTwoSurfApp*>(made);
  if (!app) return made;
  app->labelSTR("KVL Two Surface Application");
  // The store is made from the application's camera pedestal manager, so it can only follow a
  // successful newKvl.
  app->store_ = PreExtWmDataMgr::forApplication(app->getCamPedestalMgr());
  // The KVLApp part is given the same store to work with, but store_ remains the pointer through
  // which terminate() frees it. There is one store, not a copy for each level.
  app->shareStore(app->store_);
  return app;
}


// Ends what newTwoSurf began. The null test covers an application that never got a store, and
// clearing store_ keeps a repeated call from freeing it twice.
void KVLTwoSurfApp::terminate() {
  if (store_) store_->free();
  store_ = nullptr;
  // The base class is shut down last, after this class has let go of what it added.
  KVLApp::terminate();
}


// The base call has to come first, because the steps after it look up cells by label, class or
// identifier among those that already exist.
App* KVLTwoSurfApp::createChildren() {
  KVLApp::createChildren();
  // The trace cells are attached to the intensity map, which is found by its label. Renaming that
  // cell breaks this lookup as well as the menu entries that use the same text.
  makeTraceCells(kvl_labelled(this, "Intensity Map"), 0x3F01, "Interactive Point Trace", 0x1F00);
  preExtDC_ = kvl_pre_ext_data_cell(this, "Acquisition Data", "D_WM_PRE_EXTRACT_DATA", PreExtWmDataDC::kSensorControls);
  // The surface map of slot 0 and the intensity of intensity slot 0 are the cells the analysis
  // after a scan brings up to date.
  kvl_.acMatDataCells[0] = intensDataCellIfAny() ? intensDataCellIfAny() : kvl_labelled(this, "Intensity Map");
  // This slot is filled by identifier, unlike the intensity slot, which prefers the known
  // intensity cell and falls back to the label.
  kvl_.cnMatDataCells[0] = kvl_with_ident(this, "D_PH_TST_MAT");
  return this;
}

// Builds the menu afresh on each call, so it shows the cells and the diagnostics setting of that
// moment. The selector and receiver are not used here but handed on to kvl_menu_node for every
// top-level entry.
rt::OrdCltn* KVLTwoSurfApp::dataSetMenu(rt::Sel op, rt::Object* receiver) {
  // Diagnostics control two entries: the "Intensity" point trace and "Acquisition Data". When
  // diagnostics are off their cell is null, while the rest of the table is unaffected.
  const bool diag = startupSettings.diagnosticsEnabled != 0;
  auto cell = [this](const char* label) { return kvl_labelled(this, label); };
  rt::Object* dc = getAcqPreExtDataDC();
  // The getter returns a general object, so its class is checked before the static_cast. A null or
  // an object of another kind becomes a null cell.
  DataCell* acquisitionData = dc && dc->isKindOf(DataCell::staticClass()) ? static_cast<DataCell*>(dc) : nullptr;
  DataCell* spectrum = spectMatDC();
  // The profile is searched for below the spectrum cell rather than below the application, so the
  // search is skipped when there is no spectrum cell.
  DataCell* spectrumProfile = spectrum ? kvl_of_class(spectrum, "SpectSlcDC") : nullptr;
  // The three labels are passed whole because they follow no common pattern: the T+R profile is
  // "Surface/Wavefront Profile (T+R)" but its X profile is "Surface/Wavefront(T+R) Profile X".
  // They are lookup keys and must match the cells' own labels exactly, while the texts shown in
  // the menu are the short ones.
  auto profiles = [&](const char* p, const char* x, const char* y) {
    return KvlMenuNode{"Profiles", nullptr, {{"Profile", cell(p), {}, false}, {"Profile X", cell(x), {}, false},
                                             {"Profile Y", cell(y), {}, false}}, false};
  };
  // The order of this table is the order of the menu. The cells are looked up while the table is
  // being built, before any menu object is made. "DMI Test" depends on an application feature, not
  // on diagnostics.
  const KvlMenuNode top[] = {
      {"Intensity",
       nullptr,
       {{"Map", cell("Intensity Map"), {}, false},
        {"Profile", cell("Intensity Profile"), {}, false},
        {"Synthetic Fringes", kvl_of_class(this, "SynthFrMatDC"), {}, false},
        {"Point Trace",
         nullptr,
         {{"Test Cal Pixel", tstTraceDC_, {}, false}, {"Intensity", diag ? ptTraceDC_ : nullptr, {}, false}},
         false}},
       false},
      {"Surface/Wavefront Test/Default ...",
       nullptr,
       {{"Map", cell("Surface/Wavefront Map"), {}, false},
        profiles("Surface/Wavefront Profile", "Surface/Wavefront Profile X", "Surface/Wavefront Profile Y"),
        {"Slope Mag", nullptr, {{"Map", cell("Slope Mag Map"), {}, false}, {"Profile", cell("Slope Mag Profile"), {}, false}}, false},
        {"Slope X", nullptr, {{"Map", cell("Slope X Map"), {}, false}, {"Profile", cell("Slope X Profile"), {}, false}}, false},
        {"Slope Y", nullptr, {{"Map", cell("Slope Y Map"), {}, false}, {"Profile", cell("Slope Y Profile"), {}, false}}, false},
        {"PSF", nullptr, {{"Map", cell("PSF Map"), {}, false}}, false},
        {"MTF", nullptr, {{"Map", cell("MTF Map"), {}, false}, {"Profile", cell("MTF Profile"), {}, false}}, false},
        {"Spectrum", nullptr, {{"Map", spectrum, {}, false}, {"Profile", spectrumProfile, {}, false}}, false}},
       true},
      {"Surface/Wavefront Test+Reference",
       nullptr,
       {{"Map", cell("Surface/Wavefront Map (T+R)"), {}, false},
        profiles("Surface/Wavefront Profile (T+R)", "Surface/Wavefront(T+R) Profile X",
                 "Surface/Wavefront(T+R) Profile Y")},
       false},
      {"Surface/Wavefront 2 ...",
       nullptr,
       {{"Map", cell("Surface/Wavefront Map 2"), {}, false},
        profiles("Surface/Wavefront Profile 2", "Surface/Wavefront(2) Profile X", "Surface/Wavefront(2) Profile Y")},
       true},
      {"Surface/Wavefront 3 ...",
       nullptr,
       {{"Map", cell("Surface/Wavefront Map 3"), {}, false},
        profiles("Surface/Wavefront Profile 3", "Surface/Wavefront(3) Profile X", "Surface/Wavefront(3) Profile Y")},
       true},
      {"Surface/Wavefront 4 ...",
       nullptr,
       {{"Map", cell("Surface/Wavefront Map 4"), {}, false},
        profiles("Surface/Wavefront Profile 4", "Surface/Wavefront(4) Profile X", "Surface/Wavefront(4) Profile 4 Y")},
       true},
      {"ISO 10110-5 Results", kvl_of_class(this, "IsoMatDC"), {}, false},
      {"DMI Test", appFeaturesPtr()->dmiFeature ? cell("DMI Test") : nullptr, {}, false},
      {"Acquisition Data", diag ? acquisitionData : nullptr, {}, true},
  };
  // The collection is new on every call and no reference to it is kept here; the caller receives
  // it.
  auto* out = rt::make<rt::OrdCltn>();
  // A node for which kvl_menu_node gives null is left out, so the menu may have fewer entries than
  // the table and code must not rely on fixed positions.
  for (const KvlMenuNode& n : top)
    if (rt::Object* m = kvl_menu_node(n, op, receiver)) out->add(m);
  return out;
}
