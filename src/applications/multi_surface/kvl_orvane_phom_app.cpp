// The polished-homogeneity procedure on the wavelength-tuning instrument: four two-surface
// measurements (the cavity, the plate in transmission, its two surfaces), each without its tilt,
// combined at the plate's index.
#include "applications/multi_surface/kvl_procedures.h"
#include "files/data_file/data_file_header.h"
#include "model/startup/startup_options.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/params/sel_pc.h"

TS_LEAST_APP_CLASS(KVLOrvanePHomApp, KVLTwoSurfApp, TS_FACTORY("new", newKvlPHom), TS_PROCEDURE_OPS,
                   TS_OP("phomValid", phomValid));

appFeatures KVLOrvanePHomApp::fill() {
  return features_edit(KVLOrvaneThreeFlatApp::fill(), {&appFeatures::rampCalFeature}, {});
}

App* KVLOrvanePHomApp::newKvlPHom(const rt::Class* cls) {
  App* made = newTwoSurf(cls ? cls : staticClass());
  auto* app = dynamic_cast<KVLOrvanePHomApp*>(made);
  if (!app) return made;
  app->labelSTR("KVL Polished Homogeneity Application");
  app->series.resetSeries();
  app->phomValid_ = 0;
  return app;
}

App* KVLOrvanePHomApp::createActuators() {
  procedure::phom_buttons(this);
  return this;
}

App* KVLOrvanePHomApp::createParameters() {
  KVLTwoSurfApp::createParameters();
  procedure::phom_mode_cell(this, series);
  return this;
}

App* KVLOrvanePHomApp::createAttributes() {
  KVLTwoSurfApp::createAttributes();
  procedure::phom_done_cells(this, series);
  return this;
}

// The intensity map and the test calibration pixel's trace, then the homogeneity map over the
// application's map with its profile.
App* KVLOrvanePHomApp::createChildren() {
  iy_ = procedure::intensity_map(this);
  makeTstTraceCell(kProcTstTraceOptions, false);
  procedure::phom_map_cells(this, &homMatDC_, &homSlcDC_);
  return this;
}

App* KVLOrvanePHomApp::measure() {
  phomValid_ = 0;
  if (procedure::refuse(this, procedure::phom_refusal(this, series))) return this;
  measuring_ = 1;
  KVLTwoSurfApp::measure();
  measuring_ = 0;
  return this;
}

// Sent at the end of each acquisition or load: the map, its tilt removed, filed under the mode.
// A loaded map carries the part's values of its own file; a measured one those it was measured
// with.
DataCell* KVLOrvanePHomApp::process() {
  const bool loaded = !measuring_;
  const double index = loaded ? double(dfattrPtr()->refractive_index) : refractiveIndex();
  const double thickness = loaded ? double(dfattrPtr()->part_thickness) : partThickness();
  procedure::refuse(this, procedure::phom_file(this, series, index, thickness));
  return this;
}

App* KVLOrvanePHomApp::userClear() {
  if (procedure::phom_clear(this, series, &phomValid_)) reset(0);
  return this;
}

DataCell* KVLOrvanePHomApp::reset(int32_t flags) {
  if (!active()) return this;
  KVLTwoSurfApp::reset(flags);
  phomValid_ = 0;
  return this;
}

int32_t KVLOrvanePHomApp::calc() { return procedure::phom_calc(this, series, &phomValid_); }

rt::OrdCltn* KVLOrvanePHomApp::dataSetMenu(rt::Sel op, rt::Object* receiver) {
  // The test calibration pixel trace joins "Intensity" with the calibration traces.
  return procedure::grouped_data_set_menu(op, receiver,
                                          {{"Intensity", {{"Map", iy_}, {"Test Cal Pixel", tstTraceDC_}}},
                                           {homMatDC_ ? homMatDC_->labelSTR() : "", {{nullptr, homMatDC_}}},
                                           {homSlcDC_ ? homSlcDC_->labelSTR() : "", {{nullptr, homSlcDC_}}}});
}
