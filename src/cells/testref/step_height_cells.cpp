/*
 * Computes three kinds of step-height result and refreshes them when an update reaches the cell.
 * The factories create a cell and, for the two group classes, add number cells that are given the
 * addresses of the group's own fields. The group classes withdraw their validity, have the source
 * prepare and confirm its data, compute into those fields and declare themselves valid at the end.
 * StepHt1DC empties its value list instead and refills it with one entry per profile. StepHtDC and
 * StepHt1DC also depend on the model, so that a new stepTrim marks them stale.
 */
#include "cells/testref/step_height_cells.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "analysis/texture/profiles/step_heights.h"
#include "cells/cell_makers.h"
#include "cells/profiles/profile_cell.h"
#include "core/errors.h"
#include "core/map/map_statistics.h"
#include "units/no_value.h"
#include "units/unit_table.h"
#include "runtime/class.h"
#include "runtime/class_def.h"


TS_CLASS(StepHtDC, MnuDC, TS_DATACELL_DESC, rt::Archivable::yes, TS_FIELDS(),
         ::rt::class_op<"masterModel:heightUnits:heightUnitsConverter:", &StepHtDC::masterModelHeightUnits>(),
         TS_OP("maxStepHtNumDC", maxStepHtNumDC), TS_OP("minStepHtNumDC", minStepHtNumDC),
         TS_OP("avgStepHtNumDC", avgStepHtNumDC), TS_OP("stddevStepHtNumDC", stddevStepHtNumDC),
         TS_OP("numStepsNumDC", numStepsNumDC));
TS_CLASS(ExtStepHtDC, MnuDC, TS_DATACELL_DESC, rt::Archivable::yes, TS_FIELDS(),
         ::rt::class_op<"masterModel:heightUnitsConverter:linearUnitsConverter:", &ExtStepHtDC::masterModelConverters>());
TS_CLASS(StepHt1DC, Num1DC, TS_NUM1DC_DESC, rt::Archivable::yes, TS_FIELDS(), TS_FACTORY("masterModel:", masterModelNew));

namespace {

// A null object, or one that does not know the message, gives 0. Callers therefore have to cope
// with 0: a missing stepTrim trims nothing, and a missing wavelength makes the fringe 0, which
// stops ExtStepHtDC.
double by_name(rt::Object* o, rt::Sel s) { return o && o->respondsTo(s) ? o->perform(s).dbl() : 0.0; }

// The request, then the validity, of the cell's source.
bool step_height_cells_source_ready(const DataCell* cell, rt::Object* source) {
  if (!source) return false;
  // The request goes out before the validity question because it may change the answer. A source
  // with no validity message to answer counts as ready.
  if (cell->dataRequestSelector() && source->respondsTo(cell->dataRequestSelector()))
    source->perform(cell->dataRequestSelector());
  return !cell->dataValidSelector() || !source->respondsTo(cell->dataValidSelector()) ||
         source->perform(cell->dataValidSelector()).integer() != 0;
}

NumDC* step_height_cells_field_result(DataCell* group, const char* label, const char* ident, int32_t units, rt::Object* converter,
                    void* field, int32_t type) {
  NumDC* n = NumDC::masterModelInternalUnitsUnitsConverter(NumDC::staticClass(), group->masterModel(), units, converter);
  if (!n) return nullptr;
  n->labelSTR(label)->identSTR(ident)->menuKey(3);
  n->dataType(type);
  // The number cell receives the address of a field inside the group, so that field must stay in
  // place while the cell uses it, and type must match it: 'd' for a double, 'i' for the int32_t
  // count.
  n->dataPtr(field);
  group->addChild(n);
  return n;
}

// A library failure of a result goes to the application, and the update pass stops.
void step_height_cells_report(rt::Object* model, int err) {
  if (model && model->respondsTo(rt::sel<"mberrNum:">)) model->perform(rt::sel<"mberrNum:">, err);
  userAbortFlag = 1;
}

}  // namespace

// ---- StepHtDC

StepHtDC* StepHtDC::masterModelHeightUnits(const rt::Class* cls, rt::Object* model, int32_t heightUnits,
                                           rt::Object* heightConverter) {
  auto* g = static_cast<StepHtDC*>(DataCell::masterModelNew(cls ? cls : staticClass(), model));
  if (!g || !g->isKindOf(staticClass())) return nullptr;
  g->labelSTR("Step Heights")->identSTR("D_STEP_HTS")->menuKey(3);
  g->dataSelector(rt::sel<"datamatPtr">);
  struct Row {
    const char* label;
    const char* ident;
    void* field;
  } const rows[] = {{"MaxStepHt", "D_MAX_STEP_HT", &g->maxStepHt_},
                    {"MinStepHt", "D_MIN_STEP_HT", &g->minStepHt_},
                    {"AvgStepHt", "D_AVG_STEP_HT", &g->avgStepHt_},
                    {"StdDevStepHt", "D_STDDEV_STEP_HT", &g->stddevStepHt_}};
  // Slots 0 to 3 follow the order of rows and slot 4 is the count. The accessors pick by these
  // indexes, so reordering rows would swap the results they return.
  int i = 0;
  for (const Row& r : rows) g->results_[i++] = step_height_cells_field_result(g, r.label, r.ident, heightUnits, heightConverter, r.field, 'd');
  g->results_[4] = step_height_cells_field_result(g, "Num Steps", "D_NUM_STEPS", 0, nullptr, &g->numSteps_, 'i');
  if (model) model->rt::Object::addDependent(g);
  return g;
}

DataCell* StepHtDC::process() {
  // Validity is withdrawn first, so the early returns below leave the result invalid instead of
  // presenting the last steps as current.
  setDataValid(0);
  DataCell* source = parent();
  if (!step_height_cells_source_ready(this, source)) return this;
  const double res = model_lateral_res(masterModel());
  if (res == 0.0) return this;
  // stepTrim is a length, while the row measurement takes whole pixels. Dividing by the pixel size
  // and adding 0.5 rounds to the nearest: 6.8 at a resolution of 2 gives 3.4, then 3.9, cut to 3.
  const int trim = static_cast<int>(by_name(masterModel(), rt::sel<"stepTrim">) / res + 0.5);
  auto* m = dataSelector() && source->respondsTo(dataSelector())
                ? static_cast<const datamat*>(source->perform(dataSelector()).ptr())
                : nullptr;
  if (!m) return this;
  // The outputs run average, maximum, minimum, deviation, count, which differs from the order of
  // results_.
  const int err = st_steps_rows(m, trim, &avgStepHt_, &maxStepHt_, &minStepHt_, &stddevStepHt_, &numSteps_);
  // A map without steps is an ordinary outcome: the cell stays invalid, but nothing is reported
  // and the update pass goes on.
  if (err == ERR_NO_STEP_DATA) return this;
  if (err) {
    step_height_cells_report(masterModel(), err);
    return this;
  }
  setDataValid(1);
  setDataStale(0);
  return this;
}

void StepHtDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  MnuDC::updateBecause(sender, aspect);
  // Testing sender first keeps a null sender from matching a cell that has no model.
  if (sender && sender == masterModel() && aspect == rt::sel<"stepTrim">) setDataStale(1);
}

void StepHtDC::terminate() {
  // Undoes the factory's addDependent, so the model does not go on notifying a cell that is being
  // taken down.
  if (masterModel()) masterModel()->removeDependent(this);
  MnuDC::terminate();
}

// ---- ExtStepHtDC

ExtStepHtDC* ExtStepHtDC::masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* heightConverter,
                                                rt::Object* linearConverter) {
  auto* g = static_cast<ExtStepHtDC*>(DataCell::masterModelNew(cls ? cls : staticClass(), model));
  if (!g || !g->isKindOf(staticClass())) return nullptr;
  g->labelSTR("Ext Step Height")->identSTR("D_EXT_STEP_HT")->menuKey(3);
  // process() needs this converter in both directions, for the mean into metres and for the step
  // back into quors.
  g->heightCvtr_ = heightConverter;
  step_height_cells_field_result(g, "ExtStepHt", "D_EXT_STEP_HT", kUnitQuors, heightConverter, &g->extStepHt_, 'd');
  if (NumDC* awe = step_height_cells_field_result(g, "AWE", "D_AWE", kUnitMeters, linearConverter, &g->awe_, 'd')) awe->internalPrec(11);
  return g;
}

void ExtStepHtDC::extend(double nominal, double fringe, double mean, double wavelength, double* step, double* awe) {
  // For nominal 1.0, fringe 0.3 and mean 0.08, floor(3.33 + 0.5) is 3 fringes, so whole is 0.9, up
  // 0.98 and down 0.82. The nearer one is up: the step is 0.98 and the error -0.02 wavelengths.
  // With nominal 0 both candidates are equally far and the step is the size of the mean.
  const double whole = std::floor(nominal / fringe + 0.5) * fringe;
  const double up = whole + mean, down = whole - mean;
  const double c = std::fabs(up - nominal) < std::fabs(down - nominal) ? up : down;
  *step = std::fabs(c);
  // The error is relative to the nominal step: none without one.
  *awe = nominal == 0.0 ? kNoValue : (c - nominal) / nominal * wavelength;
}

DataCell* ExtStepHtDC::process() {
  setDataValid(0);
  rt::Object* source = dataSource();
  if (!step_height_cells_source_ready(this, source)) return this;
  // Until the source reports its segmentation done, there is no test area to average.
  if (!source->respondsTo(rt::sel<"T1_segmentingDone">) || source->perform(rt::sel<"T1_segmentingDone">).integer() == 0)
    return this;
  auto* test = source->respondsTo(rt::sel<"T_datamatPtr">)
                   ? static_cast<const datamat*>(source->perform(rt::sel<"T_datamatPtr">).ptr())
                   : nullptr;
  const double nominal = by_name(parent(), rt::sel<"nominalStepHeight">);
  rt::Object* model = masterModel();
  const double wavelength = by_name(model, rt::sel<"wavelengthIn">);
  // A factor the model cannot supply makes the product 0. The test below then ends the pass, and
  // being written as a negated comparison it also turns away NaN.
  const double fringe = wavelength * by_name(model, rt::sel<"intfScaleFactor">) * by_name(model, rt::sel<"obliquityFactor">);
  // Without a fringe height there is no whole number of fringes to extend by.
  if (!test || !(fringe > 0.0)) return this;
  double mean = 0;
  if (int err = mt_mean(test, nullptr, &mean)) {
    step_height_cells_report(model, err);
    return this;
  }
  double step = 0;
  // extend() works in metres while the map mean and the stored step are in quors, hence a
  // conversion on either side. awe_ is written directly and stays in metres.
  extend(nominal, fringe, convert_units(heightCvtr_, mean, kUnitQuors, kUnitMeters), wavelength, &step, &awe_);
  extStepHt_ = convert_units(heightCvtr_, step, kUnitMeters, kUnitQuors);
  setDataValid(1);
  setDataStale(0);
  return this;
}

// ---- StepHt1DC

StepHt1DC* StepHt1DC::masterModelNew(const rt::Class* cls, rt::Object* model) {
  Num1DC* c = Num1DC::masterModelNew(cls ? cls : staticClass(), model);
  if (!c || !c->isKindOf(staticClass())) return nullptr;
  c->dataSelector(rt::sel<"sliceCltn">);
  c->labelSTR("Step Height")->identSTR("D_STEP_HT")->menuKey(3);
  if (model) model->rt::Object::addDependent(c);
  return static_cast<StepHt1DC*>(c);
}

int32_t StepHt1DC::calc() {
  nValues(0);
  storeValue(kNoValue);
  auto* profiles = dataSource() && dataSource()->isKindOf(SlcDC::staticClass()) ? static_cast<SlcDC*>(dataSource()) : nullptr;
  if (!profiles || !profiles->linear()) return 0;
  const double res = model_lateral_res(masterModel());
  if (res == 0.0) return 0;
  // Kept as a fraction of pixels, so that rounding happens once, after the scaling to samples.
  const double trimPixels = by_name(masterModel(), rt::sel<"stepTrim">) / res;
  const int32_t n = profiles->sliceCount();
  const dbl_ary* lengths = profiles->lengthArray();
  // Entries start as no value, so a skipped or failed profile keeps its place and the others keep
  // their index. The max() stops a negative count from becoming a huge size.
  std::vector<double> steps(static_cast<size_t>(std::max(n, 0)), kNoValue);
  for (int32_t i = 0; i < n; ++i) {
    const slice* p = profiles->sliceAt(i);
    // A missing or too short length array gives 0, and the next test skips the profile before
    // anything is divided by it.
    const double length = lengths && i < lengths->count ? lengths->items[i] : 0.0;
    if (!p || !(length > 0.0)) continue;
    // Samples need not lie one pixel apart: a trim of 10 pixels on a profile of 200 samples and
    // length 100 becomes 10 * 200 / 100 = 20 samples.
    const int trim = static_cast<int>(trimPixels * p->count / length + 0.5);
    int step = 0;
    // A failure here is not reported, unlike in the group cells; the profile merely keeps no
    // value.
    if (sm_step_height(p, trim, &step) == 0) steps[static_cast<size_t>(i)] = step;
  }
  takeValues(std::move(steps));
  return 0;
}

void StepHt1DC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  Num1DC::updateBecause(sender, aspect);
  if (sender && sender == masterModel() && aspect == rt::sel<"stepTrim">) setDataStale(1);
}

void StepHt1DC::terminate() {
  if (masterModel()) masterModel()->removeDependent(this);
  Num1DC::terminate();
}
