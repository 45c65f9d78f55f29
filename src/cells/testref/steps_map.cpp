/*
 * Turns a height map and two masks into a map of steps: the surface fitted to the reference area
 * is subtracted from both areas, and the test area is then measured against the flattened
 * reference. masterModelConverters() assembles the cell with its selections, results and plots.
 * process() checks the source and passes its map to run(), which hands back a message number or a
 * library error for process() to report. The number cells point into results_ and tilt_, so a run
 * refreshes them in place, and validity is granted only at its end.
 */
#include "cells/testref/steps_map.h"

#include <cmath>
#include <initializer_list>

#include "core/errors.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "core/hooks.h"
#include "core/map/data_extent.h"
#include "core/map/data_window.h"
#include "core/map/matrix_arith.h"
#include "core/map/matrix_copy.h"
#include "core/record_alloc.h"
#include "core/region/mask_apply.h"
#include "core/region/mask_ops.h"
#include "core/window.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "cells/cell_makers.h"
#include "model/startup/abort_check.h"
#include "plot_cells/plot_data_cells.h"
#include "results/numeric/num_dc.h"
#include "results/numeric/result_groups.h"
#include "units/no_value.h"
#include "results/unit_converters/un_cvtr.h"
#include "units/unit_table.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/params/sel_pc.h"
#include "results/unit_converters/unit_codes.h"
#include "cells/message_codes.h"

TS_CLASS(StepHtMatDC, DataSet, TS_DATASET_DESC "@@@@", rt::Archivable::yes, TS_FIELDS(rem_, remAttr_, dir_, dirAttr_),
         TS_FACTORY("masterModel:", masterModelNew),
         ::rt::class_op<"masterModel:lateralUnitsConverter:heightUnitsConverter:", &StepHtMatDC::masterModelConverters>(),
         TS_OP("configClass", configClass), TS_OP("worldCoordExtent", worldCoordExtent),
         TS_OP("datamatPtr", datamatPtr), TS_OP("refMatPtr", refMatPtr), TS_OP("tstMatPtr", tstMatPtr),
         TS_OP("pvInfoPtr", pvInfoPtr), TS_OP("peakvalDC", peakvalDC));

namespace {

// Entries of the program's message table: the application shows each and keeps its number.
constexpr int32_t kMsgMasksRequired = 1098;
constexpr int32_t kMsgImproperTest = 595;
// This number and kMsgNoRefPoints equal SEG_MSG_NO_POINTS_IN_TEST_MASK and
// SEG_MSG_NO_POINTS_IN_REF_MASK in segmentation.h; the two places have to agree.
constexpr int32_t kMsgNoTestPoints = 844;
constexpr int32_t kMsgImproperRef = 593;
constexpr int32_t kMsgNoRefPoints = 842;
constexpr int32_t kMsgIntersect = 1097;

// run() passes the chosen key on as the fit type, so these numbers must stay equal to the fit
// library's own. The direction keys below likewise go unchanged into the step measurement.
const SelPC::Entries kSurfaces = {{1, "Plane"}, {2, "Sphere"}, {3, "Cylinder"}};
const SelPC::Entries kDirections = {{0, "Left to Right"}, {1, "Top to Bottom"}};

// The window of a mask's inside pixels within the data window; the message number says why there
// is none, 0 when there is one.
int32_t mask_window(const mask* mk, const windowInfo& data, windowInfo* out, int32_t improper, int32_t disjoint) {
  dataExtent e{};
  uint8_t empty = 0, full = 0;
  mt_mask_status(mk, &e, &empty, &full, nullptr);
  // A full mask is refused like an empty one, since it singles out no area. The matrix is tested
  // as well because later steps apply the mask pixel by pixel.
  if (empty || full || !mk->matrix) return improper;
  // The extent of the inside pixels is used, not the mask's whole window. With data in columns 0
  // to 99 and inside pixels in columns 80 to 119, out covers columns 80 to 99.
  const windowInfo w{e.x, e.y, e.width, e.height};
  return wn_intersect(&data, &w, out) ? disjoint : 0;
}

}  // namespace

StepHtMatDC* StepHtMatDC::masterModelNew(const rt::Class* cls, rt::Object* model) {
  const rt::Class* app = rt::class_named("StepHtApp");
  // The comparison is with the exact class, so a model of a subclass is refused too.
  if (!model || !app || model->isA() != app) {
    // A half-made cell would stand in a tree that cannot feed it: the creation is refused.
    tb_printf("StepHtMatDC: masterModel must be a StepHtApp\n");
    return nullptr;
  }
  auto* c = static_cast<StepHtMatDC*>(DataCell::masterModelNew(cls ? cls : staticClass(), model));
  if (!c || !c->isKindOf(staticClass())) return nullptr;
  c->labelSTR("Steps Map")->identSTR("D_REF_TST_MAT");
  c->dataSelector(rt::sel<"cnmatPtr">);
  // Puts the mask into a defined empty state, because process() and terminate() free it even when
  // no run ever allocated it.
  dm_init_mask(&c->work_);
  return c;
}

StepHtMatDC* StepHtMatDC::masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                                rt::Object* height) {
  StepHtMatDC* c = masterModelNew(cls, model);
  if (!c) return nullptr;
  c->heightCvtr_ = height;
  c->lateralCvtr_ = lateral;
  // This converter is created here and freed in terminate(); the other two belong to the caller
  // and are only referenced. All three must be set before createResults() and createPlots(), which
  // hand them on.
  c->angleCvtr_ = rt::make<AnUnCvtr>();
  c->createParameters()->createAttributes()->createResults()->createPlots();
  model->rt::Object::addDependent(c);
  return c;
}

StepHtMatDC* StepHtMatDC::createParameters() {
  rem_ = SelPC::withEntries("P_REM", "Remove:", kSurfaces);
  // The starting choices are set before this cell becomes a dependent, so they do not come back to
  // it as changes.
  rem_->selectionKey(1);
  dir_ = SelPC::withEntries("P_DIR", "Scan Direction:", kDirections);
  dir_->dropDownMenu(0);
  dir_->selectionKey(0);
  for (SelPC* p : {rem_, dir_}) {
    addParam(p);
    p->rt::Object::addDependent(this);
  }
  return this;
}

StepHtMatDC* StepHtMatDC::createAttributes() {
  // These show the settings behind the present results, not the current choice: run() copies the
  // selections into them after a successful measurement.
  remAttr_ = SelPC::withEntries("A_REM", "Removed:", kSurfaces);
  dirAttr_ = SelPC::withEntries("A_DIR", "Scan Direction:", kDirections);
  for (SelPC* a : {remAttr_, dirAttr_}) {
    a->readOnly(1);
    addAttrib(a);
  }
  return this;
}

StepHtMatDC* StepHtMatDC::createResults() {
  rt::Object* model = masterModel();
  pvDC_ = PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(
      PvDC::staticClass(), model, kPixels, lateralCvtr_, kUnitQuors, heightCvtr_);
  if (pvDC_) {
    // The peak-valley cell fetches its record and the map by message, unlike the number cells
    // below, which read a field through its address.
    pvDC_->identSTR("D_PV_ATTR_ALL");
    pvDC_->dataSelector(rt::sel<"pvInfoPtr">);
    pvDC_->dataSelector1(rt::sel<"datamatPtr">);
    addChild(pvDC_);
  }
  enum Kind { kHeight, kAngle, kCount };
  // Kind picks the unit, the converter and the width; a count has neither unit nor converter.
  // Field must be a double even for counts, because the type is set to 'd' for all kinds.
  auto result = [&](DataCell* parent, Kind kind, const char* label, const char* ident, double* field) {
    NumDC* n = kind == kCount ? NumDC::masterModelNew(NumDC::staticClass(), model)
                              : NumDC::masterModelInternalUnitsUnitsConverter(
                                    NumDC::staticClass(), model, kind == kHeight ? kUnitQuors : kRadians,
                                    kind == kHeight ? heightCvtr_ : angleCvtr_);
    if (!n) return;
    n->labelSTR(label)->identSTR(ident)->menuKey(3);
    // The parent may be a mere menu group that computes nothing, so the source is set explicitly
    // to this cell.
    n->dataSource(this);
    n->dataType('d');
    n->dataPtr(field);
    n->defaultPrec(0);
    n->defaultWidth(kind == kHeight ? 6 : kind == kAngle ? 5 : 4);
    parent->addChild(n);
  };
  auto group = [&](DataCell* parent, const char* label, const char* ident) {
    auto* g = static_cast<MnuDC*>(DataCell::masterModelNew(MnuDC::staticClass(), model));
    g->labelSTR(label)->identSTR(ident)->menuKey(3);
    parent->addChild(g);
    return g;
  };
  // In each array of this record, index 0 is the left or top side, 1 the right or bottom side and
  // 2 the fitted step. The cells keep addresses into it, so it must be refilled in place.
  stepsMapResults& r = results_;
  result(this, kHeight, "Avg Height", "D_AVG_HT", &r.avgHeight);
  MnuDC* proj = group(this, "Proj Step Results", "D_PROJ_STEP_RESULTS");
  // The two sides' projected steps and angles: side 0 left or top, side 1 right or bottom.
  struct Side {
    const char* heights[2];
    const char* angles[2];
    const char* tag;
    const char* id;
  } const sides[] = {{{"Left Heights", "D_LFT_PROJ_HGTS"}, {"Left Angles", "D_LFT_PROJ_ANGS"}, "L/T", "LFT"},
                     {{"Right Heights", "D_RGT_PROJ_HGTS"}, {"Right Angles", "D_RGT_PROJ_ANGS"}, "R/B", "RGT"}};
  // Joins a stem with the side's tag: "D_N_PROJ_STEPS_" and "LFT" make "D_N_PROJ_STEPS_LFT".
  auto text = [](const char* a, const char* b) { return std::string(a) + b; };
  for (int s = 0; s < 2; ++s) {
    const Side& d = sides[s];
    MnuDC* h = group(proj, d.heights[0], d.heights[1]);
    result(h, kCount, text("N Proj Steps ", d.tag).c_str(), text("D_N_PROJ_STEPS_", d.id).c_str(), &r.nSteps[s]);
    result(h, kHeight, text("Avg Proj Step ", d.tag).c_str(), text("D_AVG_PROJ_STEP_", d.id).c_str(), &r.avgStep[s]);
    result(h, kHeight, text("Min Proj Step ", d.tag).c_str(), text("D_MIN_PROJ_STEP_", d.id).c_str(), &r.minStep[s]);
    result(h, kHeight, text("Max Proj Step ", d.tag).c_str(), text("D_MAX_PROJ_STEP_", d.id).c_str(), &r.maxStep[s]);
    result(h, kHeight, text("StD Proj Step ", d.tag).c_str(), text("D_RMS_PROJ_STEP_", d.id).c_str(), &r.rmsStep[s]);
  }
  for (int s = 0; s < 2; ++s) {
    const Side& d = sides[s];
    MnuDC* a = group(proj, d.angles[0], d.angles[1]);
    // The averages carry "FIT" in their idents; files and scripts know them so.
    result(a, kAngle, text("Avg Proj Angle ", d.tag).c_str(), text("D_FIT_PROJ_ANG_", d.id).c_str(), &r.avgAngle[s]);
    result(a, kAngle, text("Min Proj Angle ", d.tag).c_str(), text("D_MIN_PROJ_ANG_", d.id).c_str(), &r.minAngle[s]);
    result(a, kAngle, text("Max Proj Angle ", d.tag).c_str(), text("D_MAX_PROJ_ANG_", d.id).c_str(), &r.maxAngle[s]);
    result(a, kAngle, text("StD Proj Angle ", d.tag).c_str(), text("D_RMS_PROJ_ANG_", d.id).c_str(), &r.rmsAngle[s]);
  }
  MnuDC* fit = group(this, "Fit Step Results", "D_FIT_STEP_RESULTS");
  MnuDC* fh = group(fit, "Heights", "D_FIT_STEP_HGTS");
  result(fh, kCount, "N Fit Steps", "D_N_FIT_STEPS", &r.nSteps[2]);
  result(fh, kHeight, "Avg Fit Step", "D_FIT_FIT_STEP", &r.avgStep[2]);
  result(fh, kHeight, "Min Fit Step", "D_MIN_FIT_STEP", &r.minStep[2]);
  result(fh, kHeight, "Max Fit Step", "D_MAX_FIT_STEP", &r.maxStep[2]);
  result(fh, kHeight, "StD Fit Step", "D_RMS_FIT_STEP", &r.rmsStep[2]);
  MnuDC* fa = group(fit, "Angles", "D_FIT_STEP_ANGS");
  result(fa, kAngle, "Avg Fit Angle", "D_FIT_FIT_ANG", &r.avgAngle[2]);
  result(fa, kAngle, "Min Fit Angle", "D_MIN_FIT_ANG", &r.minAngle[2]);
  result(fa, kAngle, "Max Fit Angle", "D_MAX_FIT_ANG", &r.maxAngle[2]);
  result(fa, kAngle, "StD Fit Angle", "D_RMS_FIT_ANG", &r.rmsAngle[2]);
  MnuDC* tilt = group(this, "Tilt Results", "D_TILT_RESULTS");
  // The test tilts are taken after the reference surface has been removed, so they are relative to
  // it; the reference tilts are those of the removed surface itself.
  result(tilt, kAngle, "Tilt X (Tst)", "D_TILT_X_TST", &tilt_[0]);
  result(tilt, kAngle, "Tilt Y (Tst)", "D_TILT_Y_TST", &tilt_[1]);
  result(tilt, kAngle, "Tilt X (Ref)", "D_TILT_X_REF", &tilt_[2]);
  result(tilt, kAngle, "Tilt Y (Ref)", "D_TILT_Y_REF", &tilt_[3]);
  if (ProcStatsDC* stats = ProcStatsDC::masterModelNew(ProcStatsDC::staticClass(), model)) addChild(stats);
  return this;
}

StepHtMatDC* StepHtMatDC::createPlots() {
  for (const rt::Class* cls : {FcPlotDC::staticClass(), ObPlotDC::staticClass()}) {
    // Both plot classes answer the same creation message, so one call serves them. A plot that
    // cannot be made is left out without an error.
    rt::Object* c = cls->perform(rt::sel<"masterModel:xyUnits:xyUnitsConverter:zUnits:zUnitsConverter:">, masterModel(),
                                 kPixels, lateralCvtr_, kUnitQuors, heightCvtr_)
                        .obj();
    if (c && c->isKindOf(DataCell::staticClass())) addChild(static_cast<DataCell*>(c));
  }
  return this;
}

const rt::Class* StepHtMatDC::configClass() { return rt::class_named("DataVwCfg"); }

uint32_t StepHtMatDC::worldCoordExtent() { return camera_extent(masterModel()); }

// On failure exactly one of message and err is set; on success both stay 0. Fields of results_ and
// tilt_ may already hold new numbers when a later step fails, so the validity flag alone tells
// whether they belong together.
void StepHtMatDC::run(const datamat* source, int32_t* message, int* err) {
  rt::Object* model = masterModel();
  // An application whose masks load by themselves has them at its first measurement, not only
  // once its editor has been opened.
  const rt::Sel loading = rt::sel<"maskEditorWithAutoLoadedMasks">;
  const rt::Sel ask = model->respondsTo(loading) ? loading : rt::Sel(rt::sel<"maskEditor">);
  rt::Object* editor = model->respondsTo(ask) ? model->perform(ask).obj() : nullptr;
  if (!editor) {
    *message = kMsgNoMaskEditor;
    return;
  }
  auto mask_of = [editor](rt::Sel s) {
    return editor->respondsTo(s) ? static_cast<const mask*>(editor->perform(s).ptr()) : nullptr;
  };
  const mask* test = mask_of(rt::sel<"testMask">);
  const mask* ref = mask_of(rt::sel<"referenceMask">);
  if (!test || !ref) {
    *message = kMsgMasksRequired;
    return;
  }
  windowInfo data{}, tw{}, rw{}, sw{};
  if ((*err = mt_find_data_window(source, nullptr, &data))) return;
  if ((*message = mask_window(test, data, &tw, kMsgImproperTest, kMsgNoTestPoints))) return;
  if ((*message = mask_window(ref, data, &rw, kMsgImproperRef, kMsgNoRefPoints))) return;
  // The three work maps share the union of both windows, so later copies and fits use the same
  // coordinates. Areas in columns 10 to 29 and 50 to 69 give a window over columns 10 to 69, with
  // the gap masked out further down.
  wn_union(&tw, &rw, &sw);
  for (datamat* m : {&steps_, &ref_, &tst_})
    if ((*err = dm_resize_data(m, &sw, 1))) return;
  // No valid point may lie under both masks.
  if ((*err = mt_extract(source, &steps_)) || (*err = mt_mask_data(test, &steps_)) || (*err = mt_mask_data(ref, &steps_)))
    return;
  windowInfo left{};
  const int overlap = mt_find_data_window(&steps_, nullptr, &left);
  // With both masks applied, what remains is their overlap, so "all bad data" is the wanted answer
  // here. Finding a window means shared points, and another error is a real failure.
  if (overlap != ERR_ALL_BAD_DATA) {
    if (overlap == 0) *message = kMsgIntersect;
    else *err = overlap;
    return;
  }
  // The overlap test has blanked the map, so the heights are fetched again.
  if ((*err = mt_extract(source, &steps_))) return;
  // A model without the message counts as offset 0, and the addition is skipped. Since no valid
  // point lies under both masks, none receives both offsets.
  auto offset = [&](rt::Sel s) {
    return model->respondsTo(s) ? static_cast<int32_t>(model->perform(s).integer()) : 0;
  };
  if (const int32_t t = offset(rt::sel<"testRegionOffset">))
    if ((*err = mt_add_const_masked(&steps_, &tw, test, t))) return;
  // The reference offset enters the fit below and is subtracted again from both areas, so it
  // lowers the test area instead. With a plane removed, offsets of 5 for test and 2 for reference
  // raise the average height by 3.
  if (const int32_t r = offset(rt::sel<"refRegionOffset">))
    if ((*err = mt_add_const_masked(&steps_, &rw, ref, r))) return;
  // Only the points under either mask stay.
  work_.window = test->window;
  if ((*err = dm_alloc_mask(&work_)) || (*err = mt_copy_mask(test, &work_)) || (*err = mt_mask_or(ref, &work_)) ||
      (*err = mt_mask_data(&work_, &steps_)))
    return;
  if ((*err = mt_copy(&steps_, &ref_)) || (*err = mt_mask_data(ref, &ref_))) return;
  surfInfo surface{};
  // Only the reference points are fitted; steps_ still holds both areas at this stage.
  if ((*err = fi_fit_poly_surf(&ref_, &rw, rem_->selectionKey(), &surface, nullptr))) return;
  // The pixel size in height units, so that a coefficient in heights per pixel divided by it is a
  // true slope. A coefficient of 5 with a pixel of 5000 gives atan(0.001), about 0.001 radians.
  const double r = convert_units(heightCvtr_, model_lateral_res(model), kUnitMeters, kUnitQuors);
  tilt_[2] = std::atan2(surface.x_coef, r);
  tilt_[3] = std::atan2(surface.y_coef, r);
  // The surface is taken off the whole map, test area included, which turns the test heights into
  // distances from the extended reference surface.
  if ((*err = mt_subtract_fit(&steps_, &sw, &surface, 0, 0))) return;
  // The earlier copy holds the heights before the removal and served the fit only, so it is made
  // anew.
  if ((*err = mt_copy(&steps_, &ref_)) || (*err = mt_mask_data(ref, &ref_))) return;
  if ((*err = mt_copy(&steps_, &tst_)) || (*err = mt_mask_data(test, &tst_))) return;
  surfInfo plane{};
  if ((*err = fi_fit_poly_surf(&tst_, &tw, FIT_PLANE, &plane, nullptr))) return;
  tilt_[0] = std::atan2(plane.x_coef, r);
  tilt_[1] = std::atan2(plane.y_coef, r);
  // The offset term of the plane fitted to the test area stands for its average height above the
  // reference, not a mean over its points.
  results_.avgHeight = plane.offset;
  if ((*err = pv_peakval(&steps_, &sw, &pv_))) return;
  // The result record is written through a cast, so stepsMapResults must keep the layout of
  // stepMapInfo; changing a field's order or type would put numbers into the wrong result cells.
  if ((*err = st_steps_2d(&ref_, &tst_, static_cast<char>(dir_->selectionKey()), r,
                          reinterpret_cast<stepMapInfo*>(&results_))))
    return;
  remAttr_->selectionKey(rem_->selectionKey());
  dirAttr_->selectionKey(dir_->selectionKey());
  setDataValid(1);
  setDataStale(0);
}

DataCell* StepHtMatDC::process() {
  setDataValid(0);
  rt::Object* source = dataSource();
  if (!source) return this;
  if (dataRequestSelector() && source->respondsTo(dataRequestSelector())) source->perform(dataRequestSelector());
  if (dataValidSelector() && source->respondsTo(dataValidSelector()) &&
      source->perform(dataValidSelector()).integer() == 0)
    return this;
  auto* map = dataSelector() && source->respondsTo(dataSelector())
                  ? static_cast<const datamat*>(source->perform(dataSelector()).ptr())
                  : nullptr;
  // A zero resolution is turned away here because run() uses the pixel size as the base of its
  // angles and steps.
  if (!map || model_lateral_res(masterModel()) == 0.0) return this;
  int32_t message = 0;
  int err = 0;
  run(map, &message, &err);
  rt::Object* model = masterModel();
  if (message) {
    // Program messages and library errors are separate number ranges, so each has its own
    // selector; sending one through the other would show the wrong text.
    model->perform(rt::sel<"errorNum:">, message);
    userAbortFlag = 1;
  } else if (err) {
    model->perform(rt::sel<"mberrNum:">, err);
    userAbortFlag = 1;
  }
  // run() returns from many places, so the mask is released here for all of them. The three maps
  // stay allocated until clear() or terminate().
  dm_free_mask(&work_);
  return this;
}

DataCell* StepHtMatDC::clear() {
  DataSet::clear();
  // Only the map data go; the next run sizes the maps again before it uses them.
  for (datamat* m : {&tst_, &ref_, &steps_}) dm_free_data(m);
  return this;
}

void StepHtMatDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  DataSet::updateBecause(sender, aspect);
  rt::Object* model = masterModel();
  if (!sender) return;
  // The offsets arrive under their own aspect names, while masks and selections announce
  // themselves as "changed", so these must be handled before the filter below.
  if (sender == model && (aspect == rt::sel<"testRegionOffset"> || aspect == rt::sel<"refRegionOffset">)) {
    setDataStale(1);
    return;
  }
  if (aspect != rt::sel<"changed">) return;
  // Only the plain editor message is sent here, not the auto-loading one that run() prefers. The
  // sender is already known to be non-null, so an unset selection cannot match it.
  rt::Object* editor =
      model && model->respondsTo(rt::sel<"maskEditor">) ? model->perform(rt::sel<"maskEditor">).obj() : nullptr;
  if (sender == rem_ || sender == dir_ || (editor && sender == editor)) setDataStale(1);
}

void StepHtMatDC::terminate() {
  // Clearing the pointer after the release keeps a second terminate() from freeing the converter
  // twice.
  if (angleCvtr_) angleCvtr_->free();
  angleCvtr_ = nullptr;
  if (masterModel()) masterModel()->removeDependent(this);
  // Dependencies are undone while the selections are still at hand, before the base class takes
  // the cell down.
  for (SelPC* p : {rem_, dir_})
    if (p) p->removeDependent(this);
  for (datamat* m : {&tst_, &ref_, &steps_}) dm_free_data(m);
  dm_free_mask(&work_);
  DataSet::terminate();
}
