// The interferometer family: OrvaneApp, its procedures and the asphere and Peralux applications.
#include "applications/app_families.h"
#include "applications/interferometer/asphere_analysis.h"
#include "applications/interferometer/asphere_job_plan.h"
#include "applications/interferometer/part_test_apps.h"
#include "applications/interferometer/procedure_apps.h"
#include "applications/interferometer/radius_scale_app.h"
#include "applications/interferometer/radius_three_zone_app.h"
#include "applications/interferometer/ritchey_common_app.h"
#include "cells/cell_makers.h"
#include "views/params/mnu_pc.h"
#include "views/params/sel_pc.h"
#include "runtime/class.h"
#include "runtime/class_def.h"

using F = appFeatures;

// Registers five application classes with the runtime, builds them through factories and states
// which features the family's applications offer. The factories nest: each passes the requested
// class down until App::newApp creates the object, and labels it on the way back up, so the
// outermost label is the one that stays. The asphere operations find their cells by path, and the
// optional managers are made by class name, so a missing cell or class is met with a null instead
// of a failed call. A feature list is either written out in full or borrowed from another
// application, and an edit to a lender's list reaches its borrowers too.
TS_LEAST_APP_CLASS(OrvaneApp, App2, TS_FACTORY("new", newRqi), TS_OP("sysErrMatPtr", sysErrMatRecord),
                   TS_OP("sysErrAttrPtr", sysErrAttrPtr));
TS_LEAST_APP_CLASS(AsphereApp, OrvaneApp, TS_FACTORY("new", newAsphere), TS_OP("loadAspJobFrom:", loadAspJobFrom),
                   TS_OP("saveAspJobTo:", saveAspJobTo));
TS_LEAST_APP_CLASS(KinoformAsphereApp, AsphereApp, TS_FACTORY("new", newKinoform));
TS_LEAST_APP_CLASS(MRAsphereApp, AsphereApp, TS_FACTORY("new", newMultiRegion));
TS_LEAST_APP_CLASS(DiskFlatApp, OrvaneApp, TS_FACTORY("new", newDisk),
                   TS_OP("dataSetMenuCltnWithSelector:receiver:", dataSetMenu));

namespace {

// A cell of the cells' library made by name; nil when that class is not linked.
template <class... A>
DataCell* made(const char* cls, rt::Sel factory, A... args) {
  const rt::Class* k = rt::class_named(cls);
  rt::Object* o = k ? k->perform(factory, args...).obj() : nullptr;
  if (o && o->isKindOf(DataCell::staticClass())) return static_cast<DataCell*>(o);
  if (o) o->free();
  return nullptr;
}

using procedure::attach;
using procedure::intensity_map;

// Creates a manager from its class name, giving it this application and the stage control manager
// held at the moment of the call. A class that is not registered, or that does not answer the
// two-argument factory, gives null.
rt::Object* assist(const char* className, App* app) {
  const rt::Class* cls = rt::class_named(className);
  rt::Sel make = rt::sel<"masterModel:stageControlMgr:">;
  return cls && cls->respondsTo(make) ? cls->perform(make, app, app->stage().controlMgr).obj() : nullptr;
}

}  // namespace

// The label is set once the whole construction is done; a member of the family that names itself
// does so after this, so its own label wins.
App* OrvaneApp::newRqi(const rt::Class* cls) {
  // A subclass's factory passes its own class here, so newApp creates that subclass and not
  // OrvaneApp; a null asks for OrvaneApp itself.
  App* app = App::newApp(cls ? cls : staticClass());
  if (app) app->labelSTR("RQI Application");
  return app;
}

// The label is set once the superclass has built the application, so that a subclass's replaces it.
App* AsphereApp::newAsphere(const rt::Class* cls) {
  App* app = OrvaneApp::newRqi(cls ? cls : staticClass());
  if (app) app->labelSTR("Asphere Application");
  return app;
}
App* KinoformAsphereApp::newKinoform(const rt::Class* cls) {
  App* app = AsphereApp::newAsphere(cls ? cls : staticClass());
  if (app) app->labelSTR("Kinoform Asphere Application");
  return app;
}
App* MRAsphereApp::newMultiRegion(const rt::Class* cls) {
  App* app = AsphereApp::newAsphere(cls ? cls : staticClass());
  if (app) app->labelSTR("Multi-Region Asphere Application");
  return app;
}

// The test plan cell does the reading. Null is also the answer when the cell is absent or of
// another type, and then no file is touched.
rt::CharString* AsphereApp::loadAspJobFrom(const char* path) {
  auto* plan = dynamic_cast<AsphereJobDC*>(lookupCell("APP/D_ASPHERE_TEST_PLAN"));
  return plan ? plan->loadAspJobFile(path) : nullptr;
}
// The inherited load runs first, and a message from it is returned at once, before the analysis
// cell is asked for anything. Null means that no message came up.
rt::CharString* AsphereApp::loadDataFrom(const char* path) {
  if (rt::CharString* message = OrvaneApp::loadDataFrom(path)) return message;
  // The analysis computes on request; it is brought up to the new file's header before the check.
  if (auto* analysis = dynamic_cast<AsphereAnalysisDC*>(lookupCell("APP/D_ASPHERE_ANALYSIS"))) {
    analysis->requestData();
    analysis->checkMaximumDistortion();
  }
  return nullptr;
}
// Uses the same plan cell as the load and likewise answers null, with nothing written, when that
// cell is not there.
rt::CharString* AsphereApp::saveAspJobTo(const char* path) {
  auto* plan = dynamic_cast<AsphereJobDC*>(lookupCell("APP/D_ASPHERE_TEST_PLAN"));
  return plan ? plan->saveAspJobFile(path) : nullptr;
}

// Either manager can be null when its class is not available, so users of them must test first, as
// PeraluxApp does with radCrvMgr().
rt::Object* OrvaneApp::defaultAutoNullMgr() { return assist("AutoNullMgr", this); }
rt::Object* OrvaneApp::defaultRadCrvMgr() { return assist("RadCrvMgr", this); }

appFeatures OrvaneApp::fill() {
  return features_of({&F::fringeFeature, &F::alignViewFeature, &F::autoNullFeature, &F::autoSeqFeature,
                      &F::autoTiltFeature, &F::distortionCorrectionFeature, &F::environmentalFeature,
                      &F::focusFeature, &F::generateFeature, &F::intensAvgFeature, &F::lightLevelFeature,
                      &F::manipulateFeature, &F::maskEditorFeature, &F::stageControlFeature, &F::connectAlgFeature,
                      &F::rampCalFeature, &F::dmiFeature, &F::ringSpotFeature, &F::scriptFeature, &F::patternFeature,
                      &F::stitchFeature, &F::zipScanFeature, &F::snapCalFeature, &F::multiTestFeature,
                      &F::absWaveMeterFeature, &F::encZoomFeature});
}

// Written out in full and not derived from OrvaneApp::fill, so a feature added there does not
// arrive here by itself. Compared with that list, this one adds asphereFeature and leaves out
// stitchFeature, zipScanFeature, snapCalFeature, multiTestFeature and absWaveMeterFeature.
appFeatures AsphereApp::fill() {
  return features_of({&F::fringeFeature, &F::alignViewFeature, &F::autoNullFeature, &F::autoSeqFeature,
                      &F::autoTiltFeature, &F::distortionCorrectionFeature, &F::environmentalFeature,
                      &F::focusFeature, &F::generateFeature, &F::intensAvgFeature, &F::lightLevelFeature,
                      &F::manipulateFeature, &F::maskEditorFeature, &F::stageControlFeature, &F::connectAlgFeature,
                      &F::rampCalFeature, &F::dmiFeature, &F::ringSpotFeature, &F::scriptFeature, &F::patternFeature,
                      &F::asphereFeature, &F::encZoomFeature});
}
appFeatures KinoformAsphereApp::fill() { return AsphereApp::fill(); }
appFeatures MRAsphereApp::fill() { return AsphereApp::fill(); }

// Names neither autoNullFeature nor stageControlFeature, unlike the list of OrvaneApp, from which
// the class derives.
appFeatures CornCubeApp::fill() {
  return features_of({&F::fringeFeature, &F::alignViewFeature, &F::autoSeqFeature, &F::environmentalFeature,
                      &F::intensAvgFeature, &F::lightLevelFeature, &F::maskEditorFeature, &F::connectAlgFeature,
                      &F::rampCalFeature, &F::ringSpotFeature, &F::scriptFeature, &F::absWaveMeterFeature,
                      &F::encZoomFeature});
}
// DiskFlatApp derives from OrvaneApp and not from CornCubeApp; it borrows only the list, so a
// change made for the corner cube changes this application as well.
appFeatures DiskFlatApp::fill() { return CornCubeApp::fill(); }

// The corner cube's list without fringeFeature. Three other applications start from this one, so
// check OrvaneAngApp, PHomApp and TwoSphereApp before editing it.
appFeatures ThreeFlatApp::fill() {
  return features_of({&F::alignViewFeature, &F::autoSeqFeature, &F::environmentalFeature, &F::intensAvgFeature,
                      &F::lightLevelFeature, &F::maskEditorFeature, &F::connectAlgFeature, &F::rampCalFeature,
                      &F::ringSpotFeature, &F::scriptFeature, &F::absWaveMeterFeature, &F::encZoomFeature});
}
appFeatures OrvaneAngApp::fill() { return ThreeFlatApp::fill(); }

appFeatures PHomApp::fill() { return ThreeFlatApp::fill(); }

// Edits the three-flat list instead of repeating it; neither of the two features named here is in
// that list.
appFeatures TwoSphereApp::fill() {
  return features_edit(ThreeFlatApp::fill(), {}, {&F::autoNullFeature, &F::stageControlFeature});
}

// The corner cube's list plus autoNullFeature, stageControlFeature and dmiFeature.
appFeatures RadSlApp::fill() {
  return features_of({&F::fringeFeature, &F::alignViewFeature, &F::autoNullFeature, &F::autoSeqFeature,
                      &F::environmentalFeature, &F::intensAvgFeature, &F::lightLevelFeature, &F::maskEditorFeature,
                      &F::stageControlFeature, &F::connectAlgFeature, &F::rampCalFeature, &F::dmiFeature,
                      &F::ringSpotFeature, &F::scriptFeature, &F::absWaveMeterFeature, &F::encZoomFeature});
}

// The three-flat list with dmiFeature in place of autoSeqFeature. Unlike RadSlApp it names neither
// autoNullFeature nor stageControlFeature.
appFeatures RadSl3ZApp::fill() {
  return features_of({&F::alignViewFeature, &F::environmentalFeature, &F::intensAvgFeature, &F::lightLevelFeature,
                      &F::maskEditorFeature, &F::connectAlgFeature, &F::rampCalFeature, &F::dmiFeature,
                      &F::ringSpotFeature, &F::scriptFeature, &F::absWaveMeterFeature, &F::encZoomFeature});
}

// The list of RadSl3ZApp without dmiFeature and absWaveMeterFeature.
appFeatures RitcheyCommonApp::fill() {
  return features_of({&F::alignViewFeature, &F::environmentalFeature, &F::intensAvgFeature, &F::lightLevelFeature,
                      &F::maskEditorFeature, &F::connectAlgFeature, &F::rampCalFeature, &F::ringSpotFeature,
                      &F::scriptFeature, &F::encZoomFeature});
}

// The only list here with radCrvFeature, which goes with the radius measurement that PeraluxApp
// runs in acquirePhase. It also leaves out alignViewFeature, intensAvgFeature, ringSpotFeature and
// encZoomFeature, which the other written-out lists all name.
appFeatures PeraluxApp::fill() {
  return features_of({&F::fringeFeature, &F::autoNullFeature, &F::autoSeqFeature, &F::distortionCorrectionFeature,
                      &F::environmentalFeature, &F::generateFeature, &F::lightLevelFeature, &F::manipulateFeature,
                      &F::maskEditorFeature, &F::stageControlFeature, &F::connectAlgFeature, &F::rampCalFeature,
                      &F::radCrvFeature, &F::scriptFeature, &F::patternFeature});
}
