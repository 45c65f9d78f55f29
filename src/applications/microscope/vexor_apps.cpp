// The microscope family: VexorApp and its applications.
#include "applications/app_families.h"
#include "runtime/class.h"
#include "runtime/class_def.h"

using F = appFeatures;

TS_LEAST_APP_CLASS(VexorApp, App2);
TS_LEAST_APP_CLASS(MagHdApp, VexorApp);
TS_LEAST_APP_CLASS(MagHdApp2, VexorApp);
TS_LEAST_APP_CLASS(PoleTipRecApp, VexorApp);
TS_LEAST_APP_CLASS(MRPoleTipRecApp, VexorApp);
TS_LEAST_APP_CLASS(EdgeApp, VexorApp);
TS_LEAST_APP_CLASS(StepHtApp, VexorApp);
TS_LEAST_APP_CLASS(AdvTextApp, VexorApp);
TS_LEAST_APP_CLASS(TrimPtrApp, VexorApp);
TS_LEAST_APP_CLASS(WallAngApp, VexorApp);

appFeatures VexorApp::fill() {
  return features_of({&F::extScanLenFeature, &F::fringeFeature, &F::scanFeature, &F::autoSeqFeature,
                      &F::autoTiltFeature, &F::environmentalFeature, &F::focusFeature, &F::generateFeature,
                      &F::intensAvgFeature, &F::lightLevelFeature, &F::manipulateFeature, &F::maskEditorFeature,
                      &F::stageControlFeature, &F::multiWavelengthFeature, &F::connectAlgFeature,
                      &F::phaseCorrectionFeature, &F::rampCalFeature, &F::dmiFeature, &F::scriptFeature,
                      &F::patternFeature, &F::stitchFeature, &F::zipScanFeature, &F::dynamicFeature, &F::filmsFeature,
                      &F::antiVibrationFeature, &F::multiTestFeature});
}

appFeatures MagHdApp::fill() {
  return features_of({&F::extScanLenFeature, &F::fringeFeature, &F::scanFeature, &F::autoSeqFeature,
                      &F::autoTiltFeature, &F::environmentalFeature, &F::focusFeature, &F::intensAvgFeature,
                      &F::lightLevelFeature, &F::manipulateFeature, &F::maskEditorFeature, &F::stageControlFeature,
                      &F::multiWavelengthFeature, &F::connectAlgFeature, &F::rampCalFeature, &F::scriptFeature,
                      &F::patternFeature, &F::stitchFeature, &F::zipScanFeature});
}
appFeatures MagHdApp2::fill() { return MagHdApp::fill(); }
appFeatures PoleTipRecApp::fill() {
  return features_edit(MagHdApp::fill(), {&F::manipulateFeature}, {&F::phaseCorrectionFeature});
}
appFeatures MRPoleTipRecApp::fill() { return PoleTipRecApp::fill(); }
appFeatures EdgeApp::fill() { return features_edit(MagHdApp::fill(), {&F::manipulateFeature}, {}); }

appFeatures StepHtApp::fill() {
  return features_of({&F::extScanLenFeature, &F::scanFeature, &F::autoSeqFeature, &F::autoTiltFeature,
                      &F::focusFeature, &F::intensAvgFeature, &F::lightLevelFeature, &F::maskEditorFeature,
                      &F::stageControlFeature, &F::multiWavelengthFeature, &F::connectAlgFeature,
                      &F::phaseCorrectionFeature, &F::rampCalFeature, &F::scriptFeature, &F::patternFeature,
                      &F::stitchFeature, &F::zipScanFeature});
}
appFeatures AdvTextApp::fill() { return features_edit(StepHtApp::fill(), {&F::phaseCorrectionFeature}, {}); }

appFeatures TrimPtrApp::fill() {
  return features_of({&F::extScanLenFeature, &F::scanFeature, &F::autoSeqFeature, &F::intensAvgFeature,
                      &F::lightLevelFeature, &F::maskEditorFeature, &F::stageControlFeature, &F::connectAlgFeature,
                      &F::phaseCorrectionFeature, &F::rampCalFeature, &F::scriptFeature, &F::patternFeature,
                      &F::stitchFeature, &F::zipScanFeature});
}
appFeatures WallAngApp::fill() { return features_edit(TrimPtrApp::fill(), {&F::phaseCorrectionFeature}, {}); }
