#include "cells/testref/ph_ref_tst_dc.h"

#include <algorithm>

#include "cells/cell_makers.h"
#include "cells/managers/map_filter_step.h"
#include "core/fit/surface_fit.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "runtime/char_string.h"
#include "views/params/str_pc.h"
#include "units/unit_table.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/close_window_of_button.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

#define TS_PHMATDC_DESC "#SS@@@@**$*@@@@@c@@iiciidddii@@@***@@@@@@@@@@@@@@@@@@@@@@@@@dddIII*i"
TS_CLASS(PhRefTstDC, PhMatDC, TS_PHMATDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         ::rt::class_op<"masterModel:lateralUnitsConverter:linearUnitsConverter:heightUnitsConverter:",
                        &PhRefTstDC::masterModelConverters>(),
         TS_OP("TR_datamatPtr", wholeMap), TS_OP("TR_peakvalDC", wholePeakvalDC), TS_OP("autoRunScript", autoRunScript),
         TS_OP("userCloseWindow", userCloseWindow),
         ::rt::op<"T1_datamatPtr", &PhRefTstDC::mapOf<1>>(), ::rt::op<"T_datamatPtr", &PhRefTstDC::mapOf<1>>(),
         ::rt::op<"T2_datamatPtr", &PhRefTstDC::mapOf<2>>(),
         ::rt::op<"T3_datamatPtr", &PhRefTstDC::mapOf<3>>(),
         ::rt::op<"T4_datamatPtr", &PhRefTstDC::mapOf<4>>(),
         ::rt::op<"T5_datamatPtr", &PhRefTstDC::mapOf<5>>(),
         ::rt::op<"T1_dataValid", &PhRefTstDC::validOf<1>>(),
         ::rt::op<"T2_dataValid", &PhRefTstDC::validOf<2>>(),
         ::rt::op<"T3_dataValid", &PhRefTstDC::validOf<3>>(),
         ::rt::op<"T4_dataValid", &PhRefTstDC::validOf<4>>(),
         ::rt::op<"T5_dataValid", &PhRefTstDC::validOf<5>>(),
         ::rt::op<"T1_windowInfoPtr", &PhRefTstDC::windowOf<1>>(),
         TS_OP("T1_plnSurfInfoPtr", areaPlaneFit),
         ::rt::op<"T2_windowInfoPtr", &PhRefTstDC::windowOf<2>>(),
         ::rt::op<"T3_windowInfoPtr", &PhRefTstDC::windowOf<3>>(),
         ::rt::op<"T4_windowInfoPtr", &PhRefTstDC::windowOf<4>>(),
         ::rt::op<"T5_windowInfoPtr", &PhRefTstDC::windowOf<5>>(),
         ::rt::op<"T1_segmentingDone", &PhRefTstDC::segmentedOf<1>>(),
         ::rt::op<"T2_segmentingDone", &PhRefTstDC::segmentedOf<2>>(),
         ::rt::op<"T3_segmentingDone", &PhRefTstDC::segmentedOf<3>>(),
         ::rt::op<"T4_segmentingDone", &PhRefTstDC::segmentedOf<4>>(),
         ::rt::op<"T5_segmentingDone", &PhRefTstDC::segmentedOf<5>>(),
         ::rt::op<"T2_worldCoordExtent", &PhRefTstDC::extentOf<2>>(),
         ::rt::op<"T3_worldCoordExtent", &PhRefTstDC::extentOf<3>>(),
         ::rt::op<"T4_worldCoordExtent", &PhRefTstDC::extentOf<4>>(),
         ::rt::op<"T5_worldCoordExtent", &PhRefTstDC::extentOf<5>>());

// ---- the test/reference map

PhRefTstDC* PhRefTstDC::masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object*, rt::Object* linear,
                                              rt::Object* height) {
  // No other results or plots of its own: the whole map's peak/valley cell is the one the profiles
  // read.
  // The map cell's own "Save Data" button, then "Close Window".
  auto* c = static_cast<PhRefTstDC*>(
      masterModelOptionsResultsPlots(cls ? cls : staticClass(), model, ph_options::kSaveButton, 0, 0));
  if (!c) return nullptr;
  c->identSTR("D_REF_TST_MAT")->labelSTR("Surface/Wavefront Map (T+R)");
  c->closeWin_ = rt::make<ActPC>();
  c->closeWin_->labelSTR("Close Window")->identSTR("B_CLOSE_WIN");
  c->closeWin_->client(c)->actionSelector(rt::sel<"userCloseWindow">);
  c->addActuator(c->closeWin_);
  ref_tst_build_params(c, model, linear, &c->cells_);
  ref_tst_build_attribs(c, model, linear, &c->attribs_);
  // The row steps of the whole map, and the test area's step extended over whole fringes.
  auto add = [c](rt::Object* g) -> DataCell* {
    if (!g || !g->isKindOf(DataCell::staticClass())) return nullptr;
    c->addChild(static_cast<DataCell*>(g));
    return static_cast<DataCell*>(g);
  };
  auto make = [](const char* cls, rt::Sel factory, auto... args) -> rt::Object* {
    const rt::Class* k = rt::class_named(cls);
    return k ? k->perform(factory, args...).obj() : nullptr;
  };
  const auto heightGroup = rt::sel<"masterModel:heightUnits:heightUnitsConverter:">;
  add(make("StepHtDC", heightGroup, model, int64_t{kUnitQuors}, height));
  add(make("ExtStepHtDC", rt::sel<"masterModel:heightUnitsConverter:linearUnitsConverter:">, model, height, linear));
  // The tilt of the test area with its rise across the data, and the wedge behind it that only the
  // video monitor's arrow shows.
  if (DataCell* tilt = add(make("Tilt2DC", heightGroup, model, int64_t{kUnitQuors}, height)))
    tilt->labelSTR("Tilt (All)");
  if (DataCell* wedge = add(make("WedgeDC", heightGroup, model, int64_t{kUnitQuors}, height))) wedge->menuKey(0);
  return c;
}

SegEditorMasks PhRefTstDC::editorMasks() {
  // Without an editor no mask has been drawn: the division then takes the whole map as the test
  // area, as it does under an editor without masks, instead of refusing every run.
  SegEditorMasks e;
  e.present = true;
  rt::Object* model = masterModel();
  rt::Object* editor = model && model->respondsTo(rt::sel<"maskEditor">) ? model->perform(rt::sel<"maskEditor">).obj()
                                                                          : nullptr;
  if (!editor) return e;
  auto mask_of = [editor](rt::Sel s) {
    return editor->respondsTo(s) ? static_cast<const mask*>(editor->perform(s).ptr()) : nullptr;
  };
  e.test = mask_of(rt::sel<"testMask">);
  e.reference = mask_of(rt::sel<"referenceMask">);
  return e;
}

const datamat* PhRefTstDC::intensityMap() {
  rt::Object* model = masterModel();
  rt::Object* cell =
      model && model->respondsTo(rt::sel<"intensDataCell">) ? model->perform(rt::sel<"intensDataCell">).obj() : nullptr;
  if (!cell || !cell->isKindOf(DataCell::staticClass())) return nullptr;
  auto* dc = static_cast<DataCell*>(cell);
  dc->requestData();
  if (!dc->dataValid() || !dc->respondsTo(rt::sel<"datamatPtr">)) return nullptr;
  return static_cast<const datamat*>(dc->perform(rt::sel<"datamatPtr">).ptr());
}

void PhRefTstDC::reportMessage(int32_t message) {
  if (rt::Object* model = masterModel()) model->perform(rt::sel<"errorNum:">, message);
  userAbortFlag = 1;
}

int32_t PhRefTstDC::filterData(datamat* m) {
  filterText_[0] = '\0';
  const RefTstCells& c = cells_;
  const MapFilterCells params{c.filter,      c.filterType,  c.filterTrim,   c.filterSize,    c.filterCutoff,
                              c.windowType,  c.windowShape, c.cutoffFreq,   c.cutoffWave,    c.hiCutoffFreq,
                              c.hiCutoffWave, c.splineTension, c.splineBeaton, c.splineFill};
  return map_filter_step(params, model_lateral_res(masterModel()), m, filterText_, &filtered_);
}

DataCell* PhRefTstDC::process() {
  setDataValid(0);
  areas_.clear_flags();
  datamat* source = sourceMap();
  if (!source) return this;
  rt::Object* model = masterModel();
  SegAreaParams p = ref_tst_snapshot(cells_, model_converter(model, rt::sel<"heightUnitsConverter">));
  if (p.histogram_data == 1 && p.mode >= SEG_MODE_HISTOGRAM && p.mode <= SEG_MODE_PEAKS_FWHM) p.intensity = intensityMap();
  p.filter = [this](datamat* m) { return filterData(m); };
  int32_t message = 0;
  filtered_ = MapFilterApplied{};
  int err = seg_divide_areas(p, source, editorMasks(), &areas_, &message);
  if (!err && !message) err = pv_peakval(&areas_.tr.m, &areas_.tr.m.window, peakvalInfoPtr());
  if (err || message) {
    areas_.clear_flags();
    if (message == -1 && filterText_[0]) {
      if (model) model->perform(rt::sel<"errorMessageSTR:">, static_cast<const char*>(filterText_));
      userAbortFlag = 1;
    } else if (message) {
      reportMessage(message);
    } else {
      reportFailure(err);
    }
    return this;
  }
  datamatPtr(&areas_.tr.m);
  // What the run used, recorded only now that it has succeeded.
  ref_tst_record(cells_, attribs_, p, areas_, model_converter(model, rt::sel<"heightUnitsConverter">));
  const RefTstCells& a = attribs_;
  map_filter_record(filtered_, MapFilterCells{nullptr, a.filterType, a.filterTrim, a.filterSize, a.filterCutoff,
                                              a.windowType, a.windowShape, a.cutoffFreq, a.cutoffWave,
                                              a.hiCutoffFreq, a.hiCutoffWave});
  setDataValid(1);
  setDataStale(0);
  dataNeeded(0);
  if (rt::CharString* text = autoRunScript()) {
    setDataValid(0);
    areas_.clear_flags();
    if (model) model->perform(rt::sel<"errorMessageSTR:">, static_cast<const char*>(text->str()));
    text->free();
    userAbortFlag = 1;
  }
  return this;
}

void PhRefTstDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  PhMatDC::updateBecause(sender, aspect);
  if (!sender || coupling_) return;
  rt::Object* model = masterModel();
  const bool changedAspect = aspect == rt::sel<"changed">;
  rt::Object* editor = model && model->respondsTo(rt::sel<"maskEditor">) ? model->perform(rt::sel<"maskEditor">).obj()
                                                                          : nullptr;
  const bool own = std::find(cells_.leaves.begin(), cells_.leaves.end(), sender) != cells_.leaves.end();
  // The application announces a change of its editor's masks under the editor's name.
  const bool masks = (changedAspect && editor && sender == editor) ||
                     (sender == model && aspect == rt::sel<"maskEditor">);
  const bool offsets =
      sender == model && (aspect == rt::sel<"testRegionOffset"> || aspect == rt::sel<"refRegionOffset">);
  if ((own && changedAspect) || masks || offsets) {
    dataNeeded(1);
    setDataStale(1);
    changed(rt::sel<"dataStale:">);
  }
  if (own && changedAspect) {
    coupling_ = true;
    couple_cutoffs(sender, cells_.cutoffFreq, cells_.cutoffWave, cells_.hiCutoffFreq, cells_.hiCutoffWave);
    coupling_ = false;
  }
}

PhRefTstDC* PhRefTstDC::userCloseWindow() {
  if (closeWin_) closeWindowOfButton(closeWin_);
  return this;
}

rt::CharString* PhRefTstDC::autoRunScript() {
  return run_auto_script(this, cells_.autoRunScript, cells_.scriptRecursion, cells_.scriptFile, &scriptRunning_);
}

void PhRefTstDC::terminate() {
  for (ParamCell* c : cells_.leaves) c->rt::Object::removeDependent(this);
  cells_ = RefTstCells{};
  // The combined map is the areas' own; the cell must not keep pointing at it.
  datamatPtr(nullptr);
  PhMatDC::terminate();
}

datamat* PhRefTstDC::areaMap(int32_t n) { return n >= 1 && n <= kAreas ? &areas_.test[n - 1].m : nullptr; }

int32_t PhRefTstDC::areaValid(int32_t n) { return n >= 1 && n <= kAreas && dataValid() ? areas_.test_valid[n - 1] : 0; }

int32_t PhRefTstDC::areaSegmented(int32_t n) const { return n >= 1 && n <= kAreas ? areas_.test_segmented[n - 1] : 0; }

void* PhRefTstDC::areaPlaneFit() {
  const datamat* m = areaMap(1);
  if (!m || !areaValid(1)) return nullptr;
  return fi_fit_poly_surf(m, &m->window, FIT_PLANE, &areaPlane_, nullptr) == 0 ? &areaPlane_ : nullptr;
}

windowInfo* PhRefTstDC::areaWindow(int32_t n) {
  datamat* m = areaMap(n);
  return m ? &m->window : nullptr;
}

uint32_t PhRefTstDC::areaExtent(int32_t n) {
  const windowInfo* w = areaWindow(n);
  return w ? (static_cast<uint32_t>(static_cast<uint16_t>(w->width)) << 16) | static_cast<uint16_t>(w->height) : 0;
}
