// The two-sphere application: a sphere measured at the cat's eye and confocally at four turns
// about the optical axis, the part separated from the transmission sphere about the fiducial.
#include <cmath>

#include "analysis/procedures/absolute_tests.h"
#include "applications/interferometer/procedure_apps.h"
#include "cells/cell_makers.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "core/map/matrix_fill.h"
#include "core/map/matrix_resize.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/region/mask_apply.h"
#include "core/region/mask_ops.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/params/bool_pc.h"
#include "views/params/mnu_pc.h"
#include "views/params/sel_pc.h"

// Reduces five filed phase maps, one at the cat's eye and four confocal, to one surface: the part
// or the transmission sphere. The class's overrides hand their work to free functions in the
// procedure namespace, which share the measurement series, the cell set and the flag testValid_.
// measure() needs a chosen mode, process() files the resulting map in the series, and calc()
// refuses until all five are filed. A calculation that succeeds sets testValid_; starting a
// measurement or resetting an active application clears it.
TS_LEAST_APP_CLASS(TwoSphereApp, OrvaneApp, TS_FACTORY("new", newTwoSphere), TS_PROCEDURE_OPS,
                   TS_OP("measMode5", measMode5), TS_OP("resetSeries", resetSeries), TS_OP("testValid", testValid),
                   TS_OP("pvDC", pvDC));

using namespace proc_msg;

// A null cls falls back to this class, so a subclass can pass its own and still be built here. The
// label is set only when an application was actually made.
App* TwoSphereApp::newTwoSphere(const rt::Class* cls) {
  App* app = OrvaneApp::newRqi(cls ? cls : staticClass());
  if (app) app->labelSTR("Two Sphere Application");
  return app;
}

App* TwoSphereApp::createActuators() {
  procedure::two_sphere_actuators(this);
  return this;
}

App* TwoSphereApp::createParameters() {
  procedure::two_sphere_parameters(this, cells_);
  return this;
}

App* TwoSphereApp::createAttributes() {
  procedure::two_sphere_attributes(this, series, cells_);
  return this;
}

App* TwoSphereApp::createChildren() {
  cells_.pv = procedure::pv_group(this);
  procedure::intensity_map(this);
  procedure::two_sphere_phase_map(this, cells_);
  return this;
}

// The flag is cleared before the mode is checked, so even a measurement refused for want of a mode
// invalidates the earlier result. A negative series.mode means that none is chosen.
App* TwoSphereApp::measure() {
  testValid_ = 0;
  if (procedure::refuse(this, series.mode < 0 ? kNoMode : 0)) return this;
  return OrvaneApp::measure();
}

// The code from filing goes straight to refuse(); the application is returned whether or not the
// map was filed.
DataCell* TwoSphereApp::process() {
  procedure::refuse(this, series.file(map()));
  return this;
}

App* TwoSphereApp::userClear() { return procedure::confirm_clear() ? resetSeries() : this; }

// An inactive application returns before the base reset, keeping its data and flag. Otherwise
// two_sphere_reset answers 0, which becomes the new testValid_.
DataCell* TwoSphereApp::reset(int32_t flags) {
  if (!active()) return this;
  OrvaneApp::reset(flags);
  testValid_ = procedure::two_sphere_reset(this);
  return this;
}

void TwoSphereApp::updateBecause(rt::Object* sender, rt::Sel aspect) {
  OrvaneApp::updateBecause(sender, aspect);
  procedure::two_sphere_heard(this, cells_, sender);
}

int32_t TwoSphereApp::calc() { return procedure::two_sphere_calc(this, series, cells_, &testValid_); }

rt::OrdCltn* TwoSphereApp::dataSetMenu(rt::Sel op, rt::Object* receiver) {
  return procedure::data_set_menu(op, receiver, {intensDataCellIfAny(), cells_.phaseMap, cells_.profile});
}

// ---- the steps every two-sphere application shares

namespace procedure {

// Each row holds a label, an identifier and the name of the operation the button performs. Buttons
// are added in table order.
void two_sphere_modes(App* app) {
  static constexpr const char* kModes[][3] = {{"CatsEye", "B_MEAS_1", "measMode1"},
                                              {"Confocal 0", "B_MEAS_2", "measMode2"},
                                              {"Confocal 90", "B_MEAS_3", "measMode3"},
                                              {"Confocal 180", "B_MEAS_4", "measMode4"},
                                              {"Confocal 270", "B_MEAS_5", "measMode5"},
                                              {"Clear", "B_CLEAR", "userClear"},
                                              {"Calculate", "B_CALC", "userCalc"},
                                              {"Reset", "B_RESET", "userReset"}};
  for (const auto& b : kModes) app->addActuator(button(app, b[0], b[1], b[2]));
}

void two_sphere_actuators(App* app) {
  common_buttons(app, true);
  two_sphere_modes(app);
  feature_buttons(app);
  const appFeatures& f = *app->appFeaturesPtr();
  // The manager is asked for only when the feature is on, and its operation is looked up at run
  // time, so a missing manager or one without the operation adds no buttons.
  if (rt::Object* autoNull = f.autoNullFeature ? app->autoNullMgr() : nullptr)
    if (autoNull->respondsTo(rt::sel<"addActuatorsToMasterModel">)) autoNull->perform(rt::sel<"addActuatorsToMasterModel">);
  misc_buttons(app, f.stageControlFeature != 0);
}

void two_sphere_parameters(App* app, TwoSphereCells& cells) {
  MnuPC* special = group("Special", "P_SPEC");
  cells.surfaceSel = SelPC::withEntries("P_ANAL", "Surface: ", {{0, "Part"}, {1, "TS"}});
  cells.surfaceSel->selectionKey(0)->dropDownMenu(0);
  auto* intersect = rt::make<BoolPC>();
  intersect->labelSTR("Use Intersect: ")->identSTR("P_USE_INTERSECT");
  intersect->state(1);
  cells.useIntersect = intersect;
  special->addChild(cells.surfaceSel);
  special->addChild(intersect);
  // Registering the application as a dependent of both cells is what brings their changes to
  // two_sphere_heard.
  cells.surfaceSel->addDependent(app);
  intersect->addDependent(app);
  app->addParam(special);
}

void two_sphere_attributes(App* app, ProcedureSeries& series, TwoSphereCells& cells) {
  MnuPC* special = group("Special", "A_SPEC");
  series.modeCell = SelPC::withEntries("A_M_MODE", "Measurement:",
                                       {{-1, ""}, {0, "CatsEye     "}, {1, "Confocal 0  "}, {2, "Confocal 90 "},
                                        {3, "Confocal 180"}, {4, "Confocal 270"}});
  // Key -1 is the blank entry, matching the negative mode that measure() refuses. Keys 0 to 4
  // follow the same order as the done cells below.
  series.modeCell->selectionKey(-1);
  series.modeCell->readOnly(1);
  special->addChild(series.modeCell);
  static constexpr const char* kDone[][2] = {{"A_MEAS_1", "CatsEye: "},
                                             {"A_MEAS_2", "Confocal 0: "},
                                             {"A_MEAS_3", "Confocal 90: "},
                                             {"A_MEAS_4", "Confocal 180: "},
                                             {"A_MEAS_5", "Confocal 270: "}};
  for (int k = 0; k < 5; ++k) special->addChild(series.done[k] = done_cell(kDone[k][0], kDone[k][1]));
  cells.surfaceDisp = SelPC::withEntries("A_ANAL", "Surface: ", {{0, "Part"}, {1, "TS"}});
  cells.surfaceDisp->readOnly(1);
  special->addChild(cells.surfaceDisp);
  app->addAttrib(special);
}

void two_sphere_phase_map(App* app, TwoSphereCells& cells) {
  cells.phaseMap = attach(
      app, make_cell("PhMatDC", rt::sel<"masterModel:options:results:plots:">, {app, 2, 0x3E7C1F, -1}), app,
      "Phase Map");
  if (cells.phaseMap)
    cells.profile = profile(app, cells.phaseMap, "Phase Results Profile", "D_PH_SLC", rt::sel<"datamatPtr">,
                            rt::sel<"testValid">);
}

int32_t two_sphere_reset(App* app) {
  app->setCnMatValidIndex(0, 0);
  return 0;
}

void two_sphere_heard(App* app, const TwoSphereCells& cells, rt::Object* sender) {
  // The null test matters: a null sender would otherwise equal a cell pointer that is still null
  // and mark the data stale.
  if (sender && (sender == cells.surfaceSel || sender == cells.useIntersect)) app->dataStale(1);
}

// The reduction runs on copies of the filed maps, so a failed or repeated calculation (with the
// other window rule) starts again from the measurements as they were filed.
int32_t two_sphere_calc(App* app, ProcedureSeries& series, TwoSphereCells& cells, int32_t* valid) {
  const bool intersect = static_cast<BoolPC*>(cells.useIntersect)->state() != 0;
  if (!series.allFiled()) return kCannotCalc;
  rt::Object* editor = app->windows().maskEditor;
  if (!editor) return kNoMaskEditor;
  auto* fids = editor->respondsTo(rt::sel<"getPrimaryFiducialCoords">)
                   ? static_cast<flt_pnt2_ary*>(editor->perform(rt::sel<"getPrimaryFiducialCoords">).ptr())
                   : nullptr;
  const bool one = fids && fids->count == 1;
  const double fx = one ? fids->items[0].x : 0, fy = one ? fids->items[0].y : 0;
  // The fiducial list is the caller's to free. Its coordinates are copied out above and it is
  // released before the count is tested, so the refusal path does not leak it.
  if (fids) dm_free_flt_pnt2_ary(fids), delete fids;
  if (!one) return kOneFiducial;
  const int height = int(app->cameraCoordExtent() & 0xFFFF);
  // Rounds to the nearest pixel and flips the row, since the editor counts rows the other way from
  // the map. With height 480 and fy 100.4, floor(100.9) is 100 and cy is 479 - 100 = 379.
  const int cx = int(std::floor(fx + 0.5)), cy = (height - 1) - int(std::floor(fy + 0.5));
  // The old map is declared invalid before its storage is reused for the result, so a failure
  // below cannot leave a half-reduced map marked valid.
  app->setCnMatValidIndex(0, 0);
  const datamat* maps[5];
  for (int k = 0; k < 5; ++k) maps[k] = &series.maps[k];
  MaskOwner inAll;
  inAll.m.bits = 1;
  datamat& result = app->map();
  // Without the intersect rule a mask is collected in inAll and applied further down; with it,
  // null is passed and no such mask is used.
  int e = abs_two_sphere(maps, cx, cy, intersect, cells.surfaceSel->selectionKey() == 1, &result,
                         intersect ? nullptr : &inAll.m);
  if (e == ERR_WINDOWS_DISJOINT && intersect) return kDisjoint;
  if (!e) {
    auto* area = editor->respondsTo(rt::sel<"defaultMask">)
                     ? static_cast<mask*>(editor->perform(rt::sel<"defaultMask">).ptr())
                     : nullptr;
    uint8_t empty = 0, full = 0;
    if (area && area->matrix) mt_mask_status(area, nullptr, &empty, &full, nullptr);
    // Only a partial mask is applied. An empty or full one counts as no restriction, so the result
    // stays whole and no error is raised.
    if (area && area->matrix && !empty && !full) {
      e = mt_mask_data(area, &result);
      if (!e) e = mt_shrink_to_data(&result);
    }
  }
  if (!e && !intersect) e = mt_apply_mask(&inAll.m, &result, 1);
  surfInfo plane{};
  // The first-order fit is a plane, subtracted before the peak-to-valley is taken so that tilt and
  // offset do not add to it.
  if (!e) e = fi_fit_poly_surf(&result, &result.window, 1, &plane, nullptr);
  if (!e) e = mt_subtract_fit(&result, &result.window, &plane, kProcLo, kProcHi);
  if (!e) e = pv_peakval(&result, &result.window, static_cast<peakvalInfo*>(app->peakvalInfoPtr()));
  if (e) return errorNumToMessage(e);
  // The display records which surface this result belongs to, and keeps it when the user later
  // changes the selector without recalculating.
  cells.surfaceDisp->selectionKey(cells.surfaceSel->selectionKey());
  *valid = 1;
  app->setCnMatValidIndex(1, 0);
  app->acDataValid(0);
  return 0;
}

}  // namespace procedure
