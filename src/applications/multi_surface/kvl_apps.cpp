// The multi-surface family: KVLApp, its cavity applications and its procedures.
#include "applications/app_families.h"

#include <initializer_list>

#include "applications/multi_surface/pre_ext_wm_data_dc.h"
#include "applications/multi_surface/pre_ext_wm_data_mgr.h"
#include "instrument/acquisition/acq_parms.h"
#include "runtime/class.h"
#include "runtime/class_def.h"

using F = appFeatures;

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
                   TS_OP("calculateCavityGeometry", calculateCavityGeometry),
                   TS_OP("userCalculateCavityGeometry", userCalculateCavityGeometry),
                   TS_OP("setUserRampLimits", setUserRampLimits), TS_OP("userCalWmInstHw", userCalWmInstHw),
                   TS_OP("execCalWmInstHw:", execCalWmInstHw), TS_OP("userCameraCal", userCameraCal),
                   TS_OP("execCameraCal:", execCameraCal), TS_OP("setAcqParms:sysInfoPtr:options:", setAcqParmsKvl),
                   TS_OP("setCnMatDestAry:", setCnMatDestAry), TS_OP("measure", measure),
                   TS_OP("acquire:", acquireKvl), TS_OP("setAcParms:acqParms:sysInfoPtr:", setAcParmsKvl),
                   TS_OP("setFtpsiAnalParms:sysInfoPtr:acParms:acqParmsPtr:", setFtpsiAnalParms),
                   TS_OP("checkCalMarkers", checkCalMarkers), TS_OP("execChirpCLS:forMeasure:", execChirpCLS),
                   TS_OP("setCLSCtrlsToMatchLightLevel", setCLSCtrlsToMatchLightLevel), TS_OP("ftpsiAcqReset:", ftpsiAcqReset),
                   TS_OP("setDataValidFlagsAfterAcq:", setDataValidFlagsAfterAcq));
TS_LEAST_APP_CLASS(KVLPWinApp, KVLApp);
TS_LEAST_APP_CLASS(KVLPHomApp, KVLPWinApp);
TS_LEAST_APP_CLASS(KVLTwoSurfApp, KVLApp, TS_FACTORY("new", newTwoSurf));
TS_LEAST_APP_CLASS(KVLCustomCavApp, KVLApp, TS_FACTORY("new", newCustomCav));
TS_LEAST_APP_CLASS(KVLOrvaneThreeFlatApp, KVLTwoSurfApp);
TS_LEAST_APP_CLASS(KVLOrvanePHomApp, KVLTwoSurfApp);
TS_LEAST_APP_CLASS(KVLOrvaneTwoSphereApp, KVLTwoSurfApp);

appFeatures KVLApp::fill() {
  return features_of({&F::alignViewFeature, &F::autoSeqFeature, &F::distortionCorrectionFeature,
                      &F::environmentalFeature, &F::lightLevelFeature, &F::manipulateFeature, &F::maskEditorFeature,
                      &F::stageControlFeature, &F::connectAlgFeature, &F::rampCalFeature, &F::ringSpotFeature,
                      &F::scriptFeature, &F::cavityLengthScanFeature, &F::twoSurfaceCavityFeature,
                      &F::threeFourSurfaceCavityFeature, &F::multiTestFeature, &F::absWaveMeterFeature,
                      &F::encZoomFeature});
}
appFeatures KVLPWinApp::fill() { return features_edit(KVLApp::fill(), {&F::multiTestFeature}, {}); }
appFeatures KVLPHomApp::fill() { return features_edit(KVLPWinApp::fill(), {&F::twoSurfaceCavityFeature}, {}); }
appFeatures KVLTwoSurfApp::fill() {
  return features_edit(KVLPWinApp::fill(), {&F::threeFourSurfaceCavityFeature}, {&F::generateFeature});
}
appFeatures KVLCustomCavApp::fill() {
  return features_edit(KVLTwoSurfApp::fill(), {&F::rampCalFeature, &F::twoSurfaceCavityFeature},
                       {&F::customCavityFeature});
}

appFeatures KVLOrvaneThreeFlatApp::fill() {
  return features_of({&F::alignViewFeature, &F::autoSeqFeature, &F::environmentalFeature, &F::intensAvgFeature,
                      &F::lightLevelFeature, &F::maskEditorFeature, &F::connectAlgFeature, &F::rampCalFeature,
                      &F::ringSpotFeature, &F::scriptFeature, &F::cavityLengthScanFeature,
                      &F::twoSurfaceCavityFeature, &F::absWaveMeterFeature, &F::encZoomFeature});
}
appFeatures KVLOrvanePHomApp::fill() { return features_edit(KVLOrvaneThreeFlatApp::fill(), {&F::rampCalFeature}, {}); }
appFeatures KVLOrvaneTwoSphereApp::fill() {
  return features_edit(KVLOrvaneThreeFlatApp::fill(), {}, {&F::autoNullFeature, &F::stageControlFeature});
}

namespace {
// The store of an application's last scan, its pedestal the application's, handed to its data cell.
PreExtWmDataMgr* kvl_new_store(KVLApp* app, rt::Object* dataCell) {
  auto* store = rt::make<PreExtWmDataMgr>();
  store->setAllowedStorage(4095);
  store->setCamPedDataMgr(app->getCamPedestalMgr());
  if (auto* dc = dynamic_cast<PreExtWmDataDC*>(dataCell)) dc->setWmDataMgr(store);
  return store;
}
}  // namespace

App* KVLTwoSurfApp::newTwoSurf(const rt::Class* cls) {
  App* made = newKvl(cls ? cls : staticClass());
  auto* app = dynamic_cast<KVLTwoSurfApp*>(made);
  if (!app) return made;
  app->labelSTR("KVL Two Surface Application");
  app->store_ = kvl_new_store(app, app->preExtDC_);
  return app;
}

App* KVLCustomCavApp::newCustomCav(const rt::Class* cls) {
  App* made = newKvl(cls ? cls : staticClass());
  auto* app = dynamic_cast<KVLCustomCavApp*>(made);
  if (!app) return made;
  app->store_ = kvl_new_store(app, app->preExtDC_);
  return app;
}

App* KVLCustomCavApp::createChildren() {
  KVLApp::createChildren();
  preExtDC_ = kvl_pre_ext_data_cell(this, "Acquisition Data", "D_WM_PRE_EXTRACT_DATA",
                                    PreExtWmDataDC::kSensorControls | PreExtWmDataDC::kGenericPeak);
  return this;
}

void KVLCustomCavApp::terminate() {
  if (store_) store_->free();
  store_ = nullptr;
  KVLApp::terminate();
}

App* KVLTwoSurfApp::createChildren() {
  KVLApp::createChildren();
  preExtDC_ = kvl_pre_ext_data_cell(this, "Acquisition Data", "D_WM_PRE_EXTRACT_DATA", PreExtWmDataDC::kSensorControls);
  return this;
}

int32_t KVLTwoSurfApp::twoSurfPhase() {
  const auto* ap = static_cast<const acqParms*>(acqParmsPtr());
  return ap && ap->valid ? ap->phase_processing : kvlPhaseProcessing(ap);
}

int32_t KVLTwoSurfApp::acqCnMatRequiredAt(int32_t slot) { return twoSurfPhase() && slot == 0 ? 1 : 0; }

void KVLTwoSurfApp::terminate() {
  if (store_) store_->free();
  store_ = nullptr;
  KVLApp::terminate();
}
