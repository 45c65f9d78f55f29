// The multi-surface family: KVLApp, its cavity applications and its procedures.
#include "applications/app_families.h"

#include <initializer_list>

#include "model/cells/param_cell.h"
#include "runtime/class.h"
#include "runtime/class_def.h"

using F = appFeatures;

TS_LEAST_APP_CLASS(KVLApp, App2);
TS_LEAST_APP_CLASS(KVLPWinApp, KVLApp);
TS_LEAST_APP_CLASS(KVLPHomApp, KVLPWinApp);
TS_LEAST_APP_CLASS(KVLTwoSurfApp, KVLApp);
TS_LEAST_APP_CLASS(KVLCustomCavApp, KVLApp);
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
namespace {
void drop_cells(App* app, std::initializer_list<const char*> paths) {
  for (const char* path : paths) {
    rt::Object* o = app->lookupCell(path);
    if (!o || !o->isKindOf(ParamCell::staticClass())) continue;
    auto* cell = static_cast<ParamCell*>(o);
    cell->removeDependent(app);
    cell->removeFromParent();
    cell->free();
  }
}
}  // namespace

App* KVLApp::createParameters() {
  App2::createParameters();
  drop_cells(this, {"APP/P_CAPTURE/P_DISCR_MODE", "APP/P_CAPTURE/P_LIGHT_LEVEL_RANGE",
                    "APP/P_CAPTURE/P_REMOVE_FRINGES_MODE"});
  return this;
}

App* KVLApp::createAttributes() {
  App2::createAttributes();
  drop_cells(this, {"APP/A_CAPTURE/A_REMOVE_FRINGES_MODE"});
  return this;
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
