// The polished homogeneity application: the empty cavity, the part in transmission and its two
// surfaces, combined at the part's refractive index into the path difference its index variations
// cause.
#include "analysis/procedures/absolute_tests.h"
#include "applications/interferometer/procedure_apps.h"
#include "cells/cell_makers.h"
#include "core/errors.h"
#include "files/data_file/data_file_header.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/params/bool_pc.h"
#include "views/params/mnu_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include <string>

TS_LEAST_APP_CLASS(PHomApp, OrvaneApp, TS_FACTORY("new", newPHom), TS_PROCEDURE_OPS, TS_OP("phomValid", phomValid));

using namespace proc_msg;

namespace {
double number_of(App* app, const char* ident) {
  auto* n = dynamic_cast<NumPC*>(app->valueCellWithIdent(ident));
  return n ? n->number() : 0;
}
}  // namespace

App* PHomApp::newPHom(const rt::Class* cls) {
  App* app = OrvaneApp::newRqi(cls ? cls : staticClass());
  if (app) app->labelSTR("Polished Homogeneity Application");
  return app;
}

App* PHomApp::createActuators() {
  procedure::phom_buttons(this);
  procedure::misc_buttons(this, false);
  return this;
}

App* PHomApp::createParameters() {
  procedure::phom_mode_cell(this, series);
  return this;
}

App* PHomApp::createAttributes() {
  procedure::phom_done_cells(this, series);
  return this;
}

App* PHomApp::createChildren() {
  procedure::intensity_map(this);
  procedure::phom_map_cells(this, &homMatDC_, &homSlcDC_);
  return this;
}

App* PHomApp::measure() {
  phomValid_ = 0;
  if (procedure::refuse(this, procedure::phom_refusal(this, series))) return this;
  measuring_ = 1;
  OrvaneApp::measure();
  measuring_ = 0;
  return this;
}

DataCell* PHomApp::process() {
  // A loaded map carries the part's values of its own file; a measured one those it was
  // measured with.
  const bool loaded = !measuring_;
  const double index = loaded ? double(dfattrPtr()->refractive_index) : refractiveIndex();
  const double thickness = loaded ? double(dfattrPtr()->part_thickness) : partThickness();
  procedure::refuse(this, procedure::phom_file(this, series, index, thickness));
  return this;
}

App* PHomApp::userClear() {
  if (procedure::phom_clear(this, series, &phomValid_)) reset(0);
  return this;
}

DataCell* PHomApp::reset(int32_t flags) {
  if (!active()) return this;
  OrvaneApp::reset(flags);
  phomValid_ = 0;
  return this;
}

int32_t PHomApp::calc() { return procedure::phom_calc(this, series, &phomValid_); }

rt::OrdCltn* PHomApp::dataSetMenu(rt::Sel op, rt::Object* receiver) {
  return procedure::data_set_menu(op, receiver, {intensDataCellIfAny(), homMatDC_, homSlcDC_});
}

// ---- the steps every polished-homogeneity application shares

namespace procedure {

void phom_buttons(App* app) {
  common_buttons(app, false);
  // The data files of the series are expert tools: listed only in the special diagnostics mode.
  if (!startupSettings.diagnosticsEnabled)
    for (const char* ident : {"B_SAVE_DATA", "B_LOAD_DATA"})
      if (auto* b = dynamic_cast<ParamCell*>(app->lookupCell((std::string("APP/") + ident).c_str()))) b->menuKey(0);
  static constexpr const char* kModes[][3] = {
      {"Cavity", "B_MEAS_1", "measMode1"},    {"Transmission", "B_MEAS_2", "measMode2"},
      {"Surface 1", "B_MEAS_3", "measMode3"}, {"Surface 2", "B_MEAS_4", "measMode4"},
      {"Clear", "B_CLEAR", "userClear"},      {"Calculate", "B_CALC", "userCalc"},
      {"Reset", "B_RESET", "userReset"}};
  for (const auto& b : kModes) app->addActuator(button(app, b[0], b[1], b[2]));
  feature_buttons(app);
}

void phom_mode_cell(App* app, ProcedureSeries& series) {
  MnuPC* special = group("Special", "P_SPEC");
  series.modeCell = SelPC::withEntries("P_M_MODE", "Measurement:",
                                       {{-1, ""}, {0, "Cavity"}, {1, "Transmission"}, {2, "Surface 1"}, {3, "Surface 2"}});
  series.modeCell->selectionKey(-1);
  series.modeCell->readOnly(1);
  series.modeCell->dataInvalidWhenFiledIn(1);
  special->addChild(series.modeCell);
  app->addParam(special);
}

void phom_done_cells(App* app, ProcedureSeries& series) {
  MnuPC* special = group("Special", "A_SPEC");
  static constexpr const char* kDone[][2] = {
      {"A_MEAS_1", "Cavity: "}, {"A_MEAS_2", "Transmission: "}, {"A_MEAS_3", "Surface 1: "}, {"A_MEAS_4", "Surface 2: "}};
  for (int k = 0; k < 4; ++k) special->addChild(series.done[k] = done_cell(kDone[k][0], kDone[k][1]));
  app->addAttrib(special);
}

// The homogeneity map over the application's map with its profile: no phase map of the
// application's own.
void phom_map_cells(App* app, DataCell** map, DataCell** profile) {
  *map = make_cell("PHomMatDC", rt::sel<"masterModel:">, {app});
  if (!*map) return;
  (*map)->dataSelector(rt::sel<"datamatPtr">);
  app->addChild(*map);
  app->datasets()->add(*map);
  if ((*profile = make_cell("PHomSlcDC", rt::sel<"masterModel:">, {app}))) {
    (*map)->addChild(*profile);
    app->datasets()->add(*profile);
  }
}

int32_t phom_refusal(App* app, const ProcedureSeries& series) {
  // The exact values a new application starts with: nothing was typed for the part.
  return series.mode < 0                              ? kNoMode
         : number_of(app, "P_REFRACTIVE_INDEX") == 1.0 ? kNoIndex
         : number_of(app, "P_PART_THICKNESS") == 0.0   ? kNoThickness
                                                       : 0;
}

// The map loses its tilt before it is filed, and the application shows the tilt-free map.
int32_t phom_file(App* app, ProcedureSeries& series, double index, double thickness) {
  int32_t message = series.mode < 0  ? kNoMode
                    : index == 1.0     ? kBadIndexInFile
                    : thickness == 0.0 ? kBadThicknessInFile
                                       : 0;
  if (message) return message;
  datamat& map = app->map();
  surfInfo plane{};
  int e = map.matrix ? fi_fit_poly_surf(&map, &map.window, 1, &plane, nullptr) : ERR_BAD_PARAM;
  if (!e) e = mt_subtract_fit(&map, &map.window, &plane, kProcLo, kProcHi);
  return e ? errorNumToMessage(e) : series.file(map);
}

int32_t phom_calc(App* app, ProcedureSeries& series, int32_t* valid) {
  *valid = 0;
  if (!series.allFiled()) return kCannotCalc;
  const double n = number_of(app, "P_REFRACTIVE_INDEX");
  if (int e = abs_homogeneity(&series.maps[0], &series.maps[1], &series.maps[2], &series.maps[3], n, &app->map()))
    return errorNumToMessage(e);
  *valid = 1;
  return 0;
}

bool phom_clear(App*, ProcedureSeries& series, int32_t* valid) {
  if (!confirm_clear()) return false;
  // The chosen mode stays: the next measurement goes into it without a mode button.
  const int8_t mode = series.mode;
  series.resetSeries();
  series.select(mode);
  *valid = 0;
  return true;
}

}  // namespace procedure
