// The two-sphere procedure on the wavelength-tuning instrument: the cat's eye and four confocal
// positions, each a two-surface measurement, reduced about the fiducial into the part's surface
// or the transmission sphere's.
#include "applications/multi_surface/kvl_procedures.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/params/sel_pc.h"

TS_LEAST_APP_CLASS(KVLOrvaneTwoSphereApp, KVLTwoSurfApp, TS_FACTORY("new", newKvlTwoSphere), TS_PROCEDURE_OPS,
                   TS_OP("measMode5", measMode5), TS_OP("resetSeries", resetSeries), TS_OP("testValid", testValid),
                   TS_OP("pvDC", pvDC));

appFeatures KVLOrvaneTwoSphereApp::fill() {
  // Takes the three-flat list and edits it, so features changed there change here as well. Neither
  // feature named here is in that list.
  return features_edit(KVLOrvaneThreeFlatApp::fill(), {}, {&appFeatures::autoNullFeature, &appFeatures::stageControlFeature});
}

App* KVLOrvaneTwoSphereApp::newKvlTwoSphere(const rt::Class* cls) {
  App* made = newTwoSurf(cls ? cls : staticClass());
  auto* app = dynamic_cast<KVLOrvaneTwoSphereApp*>(made);
  if (!app) return made;
  app->labelSTR("KVL Two Sphere Application");
  app->series.resetSeries();
  // A new application starts with no valid map and no valid result, as well as an empty series.
  app->setCnMatValidIndex(0, 0);
  app->testValid_ = 0;
  return app;
}

App* KVLOrvaneTwoSphereApp::createActuators() {
  procedure::two_sphere_actuators(this);
  return this;
}

App* KVLOrvaneTwoSphereApp::createParameters() {
  KVLTwoSurfApp::createParameters();
  procedure::two_sphere_parameters(this, cells_);
  return this;
}

App* KVLOrvaneTwoSphereApp::createAttributes() {
  KVLTwoSurfApp::createAttributes();
  procedure::two_sphere_attributes(this, series, cells_);
  return this;
}

App* KVLOrvaneTwoSphereApp::createChildren() {
  // The group is kept in cells_ before two_sphere_phase_map receives the same structure.
  cells_.pv = procedure::pv_group(this);
  iy_ = procedure::intensity_map(this);
  makeTstTraceCell(kProcTstTraceOptions, false);
  procedure::two_sphere_phase_map(this, cells_);
  return this;
}

App* KVLOrvaneTwoSphereApp::measure() {
  // The old result is invalidated ahead of the mode check, so it does not outlive a request that
  // is then refused.
  testValid_ = 0;
  // Without a chosen mode, marked by a negative number, there is no position in the series to
  // measure for.
  if (procedure::refuse(this, series.mode < 0 ? proc_msg::kNoMode : 0)) return this;
  return KVLTwoSurfApp::measure();
}

DataCell* KVLOrvaneTwoSphereApp::process() {
  // Files the current map in the series, and the message number that comes back goes straight to
  // refuse.
  procedure::refuse(this, series.file(map()));
  return this;
}

// The series is cleared only after the user confirms; otherwise nothing changes.
App* KVLOrvaneTwoSphereApp::userClear() { return procedure::confirm_clear() ? resetSeries() : this; }

DataCell* KVLOrvaneTwoSphereApp::reset(int32_t flags) {
  // Nothing is reset while the application is inactive.
  if (!active()) return this;
  KVLTwoSurfApp::reset(flags);
  // The flag is taken from the procedure's own reset, which must follow the base reset. The filed
  // positions are not cleared here; that is left to resetSeries.
  testValid_ = procedure::two_sphere_reset(this);
  return this;
}

void KVLOrvaneTwoSphereApp::updateBecause(rt::Object* sender, rt::Sel aspect) {
  // The base class handles the change first, then the procedure sees who sent it and can act on
  // its own cells.
  KVLTwoSurfApp::updateBecause(sender, aspect);
  procedure::two_sphere_heard(this, cells_, sender);
}

// The flag is passed by address so that the calculation itself settles whether the result is
// valid; measure clears the same flag.
int32_t KVLOrvaneTwoSphereApp::calc() { return procedure::two_sphere_calc(this, series, cells_, &testValid_); }

rt::OrdCltn* KVLOrvaneTwoSphereApp::dataSetMenu(rt::Sel op, rt::Object* receiver) {
  // The test calibration pixel trace joins "Intensity" with the calibration traces.
  return procedure::grouped_data_set_menu(
      op, receiver,
      {{"Intensity", {{"Map", iy_}, {"Test Cal Pixel", tstTraceDC_}}},
       {cells_.phaseMap ? cells_.phaseMap->labelSTR() : "", {{nullptr, cells_.phaseMap}}},
       {cells_.profile ? cells_.profile->labelSTR() : "", {{nullptr, cells_.profile}}}});
}
