// The three-flat application: three flats measured against each other in pairs, and once more
// with one of them turned, solved for the chosen flat along its vertical and horizontal profiles.
#include <cstring>

#include "analysis/procedures/absolute_tests.h"
#include "applications/interferometer/procedure_apps.h"
#include "cells/cell_makers.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "model/startup/error_text.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/geometry/pt_pair.h"
#include "toolkit/platform/gp_types.h"
#include "views/params/bool_pc.h"
#include "views/params/mnu_pc.h"
#include "views/params/sel_pc.h"
#include "cells/profiles/profile_cell.h"

// Collects pairwise flat measurements in the slots of a series and solves them for one chosen
// surface, shown as profile lines. The class methods are thin: most of the work sits in the free
// functions of namespace procedure, which share a ProcedureSeries (mode, filed maps, done marks)
// and a ThreeFlatCells (selectors, result maps, validity flags). A mode must be set before
// measure() goes ahead; process() then files the map, and calc() solves once the needed slots are
// filled. Parameters, attributes and children have to be created before filing or calculating,
// because those steps use the cells without checking them for null.
TS_LEAST_APP_CLASS(ThreeFlatApp, OrvaneApp, TS_FACTORY("new", newThreeFlat), TS_PROCEDURE_OPS,
                   TS_OP("resetSeries", resetSeries), TS_OP("vMatPtr", vMatPtr), TS_OP("hMatPtr", hMatPtr),
                   TS_OP("vSlcValid", vSlcValid), TS_OP("hSlcValid", hSlcValid), TS_OP("pvDC", pvDC));

using namespace proc_msg;

namespace {
// Has to equal the key of "4 Measurements" in three_flat_parameters. Any other key is treated as
// the three-pair series.
constexpr int32_t kFour = 1;  // "Type: " key of the series with the turned pair
}

// A null cls falls back to this class, and the label is set only if creation succeeded, so a null
// result is passed on to the caller.
App* ThreeFlatApp::newThreeFlat(const rt::Class* cls) {
  App* app = OrvaneApp::newRqi(cls ? cls : staticClass());
  if (app) app->labelSTR("Three Flat Application");
  return app;
}

ThreeFlatApp::~ThreeFlatApp() {
  dm_free_data(&cells_.vMat);
  dm_free_data(&cells_.hMat);
}

App* ThreeFlatApp::createActuators() {
  procedure::common_buttons(this, false);
  procedure::three_flat_modes(this, cells_);
  procedure::feature_buttons(this);
  procedure::misc_buttons(this, false);
  return this;
}

App* ThreeFlatApp::createParameters() {
  procedure::three_flat_parameters(this, cells_);
  return this;
}

App* ThreeFlatApp::createAttributes() {
  procedure::three_flat_attributes(this, series, cells_);
  return this;
}

App* ThreeFlatApp::createChildren() {
  cells_.pv = procedure::pv_group(this);
  procedure::intensity_map(this);
  procedure::three_flat_children(this, cells_);
  return this;
}

// The profile flags drop before the mode is checked, so even a refused measurement leaves both
// profiles marked invalid.
App* ThreeFlatApp::measure() {
  cells_.vValid = cells_.hValid = 0;
  if (procedure::refuse(this, series.mode < 0 ? kNoMode : 0)) return this;
  return OrvaneApp::measure();
}

DataCell* ThreeFlatApp::process() {
  procedure::refuse(this, procedure::three_flat_file(this, series, cells_));
  return this;
}

App* ThreeFlatApp::resetSeries() {
  series.resetSeries();
  return this;
}

App* ThreeFlatApp::userClear() { return procedure::confirm_clear() ? resetSeries() : this; }

// Invalidates the results only; the filed measurements are cleared by resetSeries() instead. An
// inactive application ignores the call.
DataCell* ThreeFlatApp::reset(int32_t flags) {
  if (!active()) return this;
  OrvaneApp::reset(flags);
  setCnMatValidIndex(0, 0);
  cells_.vValid = cells_.hValid = 0;
  return this;
}

// A new type changes which slots the calculation needs, so the series starts again. Rotate and
// Surface picks do not clear it; they are read when calc() runs.
void ThreeFlatApp::updateBecause(rt::Object* sender, rt::Sel aspect) {
  OrvaneApp::updateBecause(sender, aspect);
  if (procedure::three_flat_type_changed(cells_, sender)) resetSeries();
}

int32_t ThreeFlatApp::calc() { return procedure::three_flat_calc(this, series, cells_); }

rt::OrdCltn* ThreeFlatApp::dataSetMenu(rt::Sel op, rt::Object* receiver) {
  return procedure::data_set_menu(op, receiver,
                                  {intensDataCellIfAny(), cells_.phaseMap, cells_.vProfile, cells_.hProfile});
}

namespace {

// The profile line of a result handed to its profile cell.
void show_line(DataCell* profile, const int line[4]) {
  // A null cell, or one that is not a SlcDC, is skipped without an error.
  auto* slc = dynamic_cast<SlcDC*>(profile);
  if (!slc) return;
  auto* defs = rt::make<rt::OrdCltn>();
  defs->add(PtPair::newPt1Pt2(PtPair::staticClass(), pt_make(line[0], line[1]), pt_make(line[2], line[3])));
  slc->sliceDefsModeUpdate(defs, 1, 0);
  defs->freeContents();
  defs->free();
}

}  // namespace

// ---- the steps every three-flat application shares

namespace procedure {

void three_flat_modes(App* app, ThreeFlatCells& cells) {
  static constexpr const char* kModes[][3] = {{"A + B", "B_MEAS_1", "measMode1"}, {"A + C", "B_MEAS_2", "measMode2"},
                                              {"B + C", "B_MEAS_3", "measMode3"}, {"BR/CR", "B_MEAS_4", "measMode4"},
                                              {"Clear", "B_CLEAR", "userClear"},  {"Calculate", "B_CALC", "userCalc"},
                                              {"Reset", "B_RESET", "userReset"}};
  for (const auto& b : kModes) {
    ActPC* a = button(app, b[0], b[1], b[2]);
    // Kept so that three_flat_type_changed can lock and unlock it. The match is on the ident, so
    // renaming it in the table alone would leave brcrButton unset and the button never locked.
    if (std::strcmp(b[1], "B_MEAS_4") == 0) cells.brcrButton = a;
    app->addActuator(a);
  }
}

void three_flat_parameters(App* app, ThreeFlatCells& cells) {
  MnuPC* special = group("Special", "P_SPEC");
  cells.typeSel = SelPC::withEntries("P_TYPE", "Type: ", {{1, "4 Measurements"}, {2, "3 Measurements"}});
  cells.typeSel->selectionKey(1)->dropDownMenu(0);
  // Registered after the default key is set, so that first selection does not reach the
  // application as a type change.
  cells.typeSel->addDependent(app);
  cells.rotateSel = SelPC::withEntries("P_ROT", "Rotate: ", {{1, "B"}, {2, "C"}});
  cells.rotateSel->selectionKey(1)->dropDownMenu(0);
  cells.surfSel = SelPC::withEntries("P_SURF", "Surface: ", {{1, "A"}, {2, "B"}, {3, "C"}});
  cells.surfSel->selectionKey(1);
  for (SelPC* c : {cells.typeSel, cells.rotateSel, cells.surfSel}) special->addChild(c);
  app->addParam(special);
}

void three_flat_attributes(App* app, ProcedureSeries& series, ThreeFlatCells& cells) {
  MnuPC* special = group("Special", "A_SPEC");
  // Keys 0 to 3 follow the order of the done marks and the filed maps; -1 is the blank entry for
  // no mode.
  series.modeCell =
      SelPC::withEntries("A_M_MODE", "Measurement:", {{-1, ""}, {0, "A + B"}, {1, "A + C"}, {2, "B + C"}, {3, "BR/CR"}});
  series.modeCell->selectionKey(-1);
  series.modeCell->readOnly(1);
  series.modeCell->dataInvalidWhenFiledIn(1);
  special->addChild(series.modeCell);
  static constexpr const char* kDone[][2] = {
      {"A_MEAS_1", "A + B: "}, {"A_MEAS_2", "A + C: "}, {"A_MEAS_3", "B + C: "}, {"A_MEAS_4", "BR/CR: "}};
  for (int k = 0; k < 4; ++k) special->addChild(series.done[k] = done_cell(kDone[k][0], kDone[k][1]));
  // Only the fourth mark gets key 2, which three_flat_file selects when the turned pair is not
  // part of the series.
  series.done[3]->addKeyLabelSTR(2, "N/A");
  cells.surfDisp = SelPC::withEntries("A_SURF", "Surface: ", {{1, "A"}, {2, "B"}, {3, "C"}});
  cells.surfDisp->readOnly(1);
  special->addChild(cells.surfDisp);
  app->addAttrib(special);
}

void three_flat_children(App* app, ThreeFlatCells& cells) {
  // The phase map keeps the label and ident it gives itself.
  cells.phaseMap = attach(
      app, make_cell("PhMatDC", rt::sel<"masterModel:options:results:plots:">, {app, 2, 0x3C7C1F, 5}), app);
  // Both selectors of a profile must be registered in the class's operation table: one names its
  // map, the other its validity flag.
  cells.vProfile = profile(app, app, "Vertical Profile", "D_V_SLC", rt::sel<"vMatPtr">, rt::sel<"vSlcValid">);
  cells.hProfile = profile(app, app, "Horizontal Profile", "D_H_SLC", rt::sel<"hMatPtr">, rt::sel<"hSlcValid">);
}

// The turned pair's mark: "N/A" in the three-pair series, "Done" once filed in the other.
int32_t three_flat_file(App* app, ProcedureSeries& series, ThreeFlatCells& cells) {
  // A nonzero message means nothing more is done here, and the fourth mark stays as it was.
  const int32_t message = series.file(app->map());
  if (message) return message;
  if (cells.typeSel->selectionKey() != kFour)
    series.done[3]->selectionKey(2);
  else if (series.valid[3])
    series.done[3]->selectionKey(1);
  return 0;
}

bool three_flat_type_changed(ThreeFlatCells& cells, rt::Object* sender) {
  if (!sender || sender != cells.typeSel) return false;
  if (cells.brcrButton) cells.brcrButton->readOnly(cells.typeSel->selectionKey() == kFour ? 0 : 1);
  return true;
}

int32_t three_flat_calc(App* app, ProcedureSeries& series, ThreeFlatCells& cells) {
  const bool four = cells.typeSel->selectionKey() == kFour;
  // Done ahead of the checks, so each early return leaves the old result marked invalid.
  app->setCnMatValidIndex(0, 0);
  // With slots 0 to 2 filed, type key 2 goes on to solve, while key 1 returns kCannotCalc until
  // slot 3 is filed too.
  if (!series.filed(0) || !series.filed(1) || !series.filed(2) || (four && !series.filed(3))) return kCannotCalc;
  const datamat* maps[4] = {&series.maps[0], &series.maps[1], &series.maps[2], &series.maps[3]};
  int e = abs_three_flat(maps, four, cells.rotateSel->selectionKey(), cells.surfSel->selectionKey(), &cells.vMat,
                         &cells.hMat);
  if (e == ERR_WINDOWS_DISJOINT) return kDisjoint;
  if (e) return errorNumToMessage(e);
  // The profile strips need a map wide enough (and, for the horizontal profile, high enough);
  // a narrower one cannot give a result.
  if (cells.vMat.window.width < kStripNeeds || (four && cells.vMat.window.height < kStripNeeds)) return kCannotCalc;
  int line[4];
  // line holds x and y of one end, then of the other. The horizontal profile reuses it, so the
  // vertical line must be shown first.
  if ((e = abs_strip_profile(&cells.vMat, true, line))) return errorNumToMessage(e);
  show_line(cells.vProfile, line);
  cells.vValid = 1;
  if (four) {
    if ((e = abs_strip_profile(&cells.hMat, false, line))) return errorNumToMessage(e);
    show_line(cells.hProfile, line);
    cells.hValid = 1;
  }
  // Set only after success, so it names the surface the result belongs to: calculate for A, then
  // pick C, and it still reads A until the next successful calculation.
  cells.surfDisp->selectionKey(cells.surfSel->selectionKey());
  app->acDataValid(0);
  return 0;
}

}  // namespace procedure
