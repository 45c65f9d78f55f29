// The flatness, thickness and parallelism gauge.
#include "applications/app_families.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/params/mnu_pc.h"

using F = appFeatures;

TS_LEAST_APP_CLASS(FTPApp, App2);

appFeatures FTPApp::fill() {
  return features_of({&F::extScanLenFeature, &F::scanFeature, &F::autoSeqFeature, &F::autoTiltFeature,
                      &F::focusFeature, &F::maskEditorFeature, &F::stageControlFeature, &F::connectAlgFeature,
                      &F::scriptFeature});
}

App* FTPApp::addMaterialParameters() {
  auto* materials = rt::make<MnuPC>();
  materials->labelSTR("Materials")->identSTR("P_MATERIALS");
  addParam(materials);
  return this;
}
