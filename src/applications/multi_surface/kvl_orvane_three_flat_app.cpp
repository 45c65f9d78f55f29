// The three-flat procedure on the wavelength-tuning instrument: three flats measured against each
// other in pairs (and once with one turned), each pair a two-surface measurement, solved for the
// chosen flat along its vertical and horizontal profiles.
#include "applications/multi_surface/kvl_procedures.h"
#include "core/record_alloc.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/params/sel_pc.h"

TS_LEAST_APP_CLASS(KVLOrvaneThreeFlatApp, KVLTwoSurfApp, TS_FACTORY("new", newKvlThreeFlat), TS_PROCEDURE_OPS,
                   TS_OP("resetSeries", resetSeries), TS_OP("vMatPtr", vMatPtr), TS_OP("hMatPtr", hMatPtr),
                   TS_OP("vSlcValid", vSlcValid), TS_OP("hSlcValid", hSlcValid), TS_OP("pvDC", pvDC));

// The polished-homogeneity and two-sphere applications start from this list too, so a change here
// reaches all three procedures.
appFeatures KVLOrvaneThreeFlatApp::fill() {
  using F = appFeatures;
  return features_of({&F::alignViewFeature, &F::autoSeqFeature, &F::environmentalFeature, &F::intensAvgFeature,
                      &F::lightLevelFeature, &F::maskEditorFeature, &F::connectAlgFeature, &F::rampCalFeature,
                      &F::ringSpotFeature, &F::scriptFeature, &F::cavityLengthScanFeature,
                      &F::twoSurfaceCavityFeature, &F::absWaveMeterFeature, &F::encZoomFeature});
}

App* KVLOrvaneThreeFlatApp::newKvlThreeFlat(const rt::Class* cls) {
  // The two-surface factory builds the object; the label and an empty series are added only if it
  // proves to be of this class.
  App* made = newTwoSurf(cls ? cls : staticClass());
  auto* app = dynamic_cast<KVLOrvaneThreeFlatApp*>(made);
  if (!app) return made;
  app->labelSTR("KVL Three Flat Application");
  app->series.resetSeries();
  return app;
}

App* KVLOrvaneThreeFlatApp::createActuators() {
  procedure::common_buttons(this, false);
  procedure::three_flat_modes(this, cells_);
  procedure::feature_buttons(this);
  return this;
}

App* KVLOrvaneThreeFlatApp::createParameters() {
  // The base cells come first, then the procedure's own, whose pointers are kept in cells_ for the
  // later steps.
  KVLTwoSurfApp::createParameters();
  procedure::three_flat_parameters(this, cells_);
  return this;
}

App* KVLOrvaneThreeFlatApp::createAttributes() {
  KVLTwoSurfApp::createAttributes();
  procedure::three_flat_attributes(this, series, cells_);
  return this;
}

App* KVLOrvaneThreeFlatApp::createChildren() {
  cells_.pv = procedure::pv_group(this);
  iy_ = procedure::intensity_map(this);
  makeTstTraceCell(kProcTstTraceOptions, false);
  procedure::three_flat_children(this, cells_);
  return this;
}

App* KVLOrvaneThreeFlatApp::measure() {
  // Both profiles are marked invalid before the mode is checked, so even a refused measurement
  // leaves no earlier result standing as valid.
  cells_.vValid = cells_.hValid = 0;
  // A negative mode means that none is chosen, and the finished map could not be filed under one.
  if (procedure::refuse(this, series.mode < 0 ? proc_msg::kNoMode : 0)) return this;
  return KVLTwoSurfApp::measure();
}

// Files the finished map in the series; a message number that comes back from the filing is
// reported through refuse.
DataCell* KVLOrvaneThreeFlatApp::process() {
  procedure::refuse(this, procedure::three_flat_file(this, series, cells_));
  return this;
}

App* KVLOrvaneThreeFlatApp::resetSeries() {
  series.resetSeries();
  return this;
}

// Only the series is emptied, and only once the user confirms.
App* KVLOrvaneThreeFlatApp::userClear() { return procedure::confirm_clear() ? resetSeries() : this; }

DataCell* KVLOrvaneThreeFlatApp::reset(int32_t flags) {
  // An inactive application keeps its data and flags untouched.
  if (!active()) return this;
  KVLTwoSurfApp::reset(flags);
  // Comes after the base reset and marks the map at index 0 and both solved profiles invalid
  // together, so that none is shown without the others. The measurements filed in the series are
  // kept.
  setCnMatValidIndex(0, 0);
  cells_.vValid = cells_.hValid = 0;
  return this;
}

void KVLOrvaneThreeFlatApp::updateBecause(rt::Object* sender, rt::Sel aspect) {
  KVLTwoSurfApp::updateBecause(sender, aspect);
  // Filed measurements belong to the type they were taken for, so a change of type empties the
  // series. The base class hears the change first.
  if (procedure::three_flat_type_changed(cells_, sender)) resetSeries();
}

// Solves the filed series; the matrices and their valid flags live in cells_, which is why that is
// passed along.
int32_t KVLOrvaneThreeFlatApp::calc() { return procedure::three_flat_calc(this, series, cells_); }

rt::OrdCltn* KVLOrvaneThreeFlatApp::dataSetMenu(rt::Sel op, rt::Object* receiver) {
  // The test calibration pixel trace joins "Intensity" with the calibration traces.
  return procedure::grouped_data_set_menu(
      op, receiver,
      {{"Intensity", {{"Map", iy_}, {"Test Cal Pixel", tstTraceDC_}}},
       {cells_.phaseMap ? cells_.phaseMap->labelSTR() : "", {{nullptr, cells_.phaseMap}}},
       {cells_.vProfile ? cells_.vProfile->labelSTR() : "", {{nullptr, cells_.vProfile}}},
       {cells_.hProfile ? cells_.hProfile->labelSTR() : "", {{nullptr, cells_.hProfile}}}});
}

void KVLOrvaneThreeFlatApp::terminate() {
  // The two solved matrices belong to this class, so they are released here before the base class
  // ends.
  dm_free_data(&cells_.vMat);
  dm_free_data(&cells_.hMat);
  KVLTwoSurfApp::terminate();
}
