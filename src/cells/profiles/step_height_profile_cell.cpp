/*
 * Measures the step between a test area and a reference area along straight profile lines, and
 * offers the six results as arrays with one entry per line. Construction stores the converters and
 * then builds the result and plot cells, which use them. sliceDefsModeUpdate() sizes the profile
 * lists and result arrays to the definitions; process() then fills them by the same index. The
 * lists test_ and ref_ run parallel to the base class's profiles, and clear() and terminate()
 * release them.
 */
#include "cells/profiles/step_height_profile_cell.h"

#include <cmath>

#include "analysis/texture/statistics/profile_roughness.h"
#include "analysis/texture/profiles/step_heights.h"
#include "cells/profiles/profile_result_cells.h"
#include "cells/profiles/slice_plot_cells.h"
#include "core/errors.h"
#include "core/profile/line_slice.h"
#include "core/record_alloc.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "results/numeric/result_groups.h"
#include "results/unit_converters/un_cvtr.h"
#include "toolkit/geometry/pt_pair.h"
#include "results/unit_converters/unit_codes.h"

// The six array selectors are also named in the table of createResults, so the names must agree in
// both places.
TS_CLASS(StepHtSlcDC, SlcDC, TS_SLCDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_FACTORY("masterModel:", masterModelNew),
         ::rt::class_op<"masterModel:lateralUnitsConverter:heightUnitsConverter:",
                        &StepHtSlcDC::masterModelConverters>(),
         TS_OP("createResults", createResults), TS_OP("createPlots", createPlots),
         TS_OP("fitStpArray", fitStpArray), TS_OP("prjStpLftArray", prjStpLftArray),
         TS_OP("prjStpRgtArray", prjStpRgtArray), TS_OP("fitAngArray", fitAngArray),
         TS_OP("prjAngLftArray", prjAngLftArray), TS_OP("prjAngRgtArray", prjAngRgtArray));

namespace {

// The record is initialised before anything resizes or frees it. Each slice made here must go back
// through free_slice, which releases its contents before the record itself.
slice* new_slice() {
  auto* s = new slice;
  dm_init_slice(s);
  return s;
}
void free_slice(slice* s) {
  dm_free_slice(s);
  delete s;
}
}  // namespace

StepHtSlcDC* StepHtSlcDC::masterModelNew(const rt::Class* cls, rt::Object* model) {
  auto* c = static_cast<StepHtSlcDC*>(SlcDC::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  c->labelSTR("Steps Profile")->identSTR("D_PH_SLC");
  return c;
}

StepHtSlcDC* StepHtSlcDC::masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                                rt::Object* height) {
  auto* c = masterModelNew(cls, model);
  if (!c) return nullptr;
  // The converters must be set before createResults and createPlots run, since both pass them on
  // to the cells they make. The angle converter is created here and freed in terminate(); the
  // other two belong to the caller and are not freed by this class.
  c->lateralCvt_ = lateral;
  c->heightCvt_ = height;
  c->angleCvt_ = rt::make<AnUnCvtr>();
  c->perform(rt::sel<"createResults">);
  c->perform(rt::sel<"createPlots">);
  return c;
}

StepHtSlcDC* StepHtSlcDC::createResults() {
  struct Row {
    const char* ident;
    const char* label;
    rt::Sel array;
    bool angle;
  } const rows[] = {{"D_FIT_STEP", "Fit Step", rt::sel<"fitStpArray">, false},
                    {"D_PROJ_STEP_LFT", "Proj Step Lft", rt::sel<"prjStpLftArray">, false},
                    {"D_PROJ_STEP_RGT", "Proj Step Rgt", rt::sel<"prjStpRgtArray">, false},
                    {"D_FIT_ANG", "Fit Angle", rt::sel<"fitAngArray">, true},
                    {"D_PROJ_ANG_LFT", "Proj Angle Lft", rt::sel<"prjAngLftArray">, true},
                    {"D_PROJ_ANG_RGT", "Proj Angle Rgt", rt::sel<"prjAngRgtArray">, true}};
  // A row ties a label to the selector of its array; angle rows get radians and the angle
  // converter, step rows get counts and the height converter.
  for (const Row& r : rows) {
    Num1DC* n = new_profile_array_result(masterModel(), r.label, r.ident, r.array, r.angle ? kRadians : kCounts,
                                         r.angle ? angleCvt_ : heightCvt_);
    n->defaultWidth(5)->defaultPrec(0);
    addChild(n);
  }
  addChild(SlcStatsDC::masterModelNew(nullptr, masterModel()));
  addChild(ProcStatsDC::masterModelNew(nullptr, masterModel()));
  return this;
}

StepHtSlcDC* StepHtSlcDC::createPlots() {
  ProfilePlotDC* p = ProfilePlotDC::made(SlcPlotDC::staticClass(), masterModel(), kPixels, lateralCvt_, kCounts,
                                         heightCvt_);
  p->canLevel(0);
  addChild(p);
  return this;
}

const rt::Class* StepHtSlcDC::configClass() { return rt::class_named("DataVwCfg"); }

SlcDC* StepHtSlcDC::sliceDefsModeUpdate(rt::OrdCltn* defs, int32_t mode, int32_t update) {
  // The mode is stored even when it is refused, so process() sees linear_ as false and leaves the
  // cell invalid. The lists keep their former size in that case.
  mode_ = static_cast<int8_t>(mode);
  linear_ = slice_modes::type_of(mode) == slice_modes::kLine;
  if (!linear_) return this;
  // The profile cell's bookkeeping (profiles, records, arrays, update), then the lists of its own.
  const int32_t n = defs ? static_cast<int16_t>(defs->size()) : 0;
  // Both lists grow and shrink together, since process() uses one index for the two. Going from 2
  // to 5 definitions adds three slices to each; going back frees three from each.
  while (static_cast<int32_t>(test_.size()) < n) {
    test_.push_back(new_slice());
    ref_.push_back(new_slice());
  }
  while (static_cast<int32_t>(test_.size()) > n) {
    free_slice(test_.back());
    test_.pop_back();
    free_slice(ref_.back());
    ref_.pop_back();
  }
  for (dbl_ary& a : results_) {
    if (dm_resize_dbl_ary(&a, n, 1)) error(" Out of memory. ");
    a.count = n;
  }
  // The base class is called after the lists have their new size, because process() indexes them
  // up to sliceCount().
  return SlcDC::sliceDefsModeUpdate(defs, mode, update);
}

DataCell* StepHtSlcDC::process() {
  setDataValid(0);
  rt::Object* source = dataSource();
  if (!source || !linear_) return this;
  const datamat* m = sourceMap();
  if (!m) return this;
  rt::Object* app = masterModel();
  const double res = app && app->respondsTo(rt::sel<"lateralRes">) ? app->perform(rt::sel<"lateralRes">).dbl() : 0;
  // Without a lateral resolution there is no point spacing for the step calculation, so the cell
  // stays invalid.
  if (res == 0) return this;
  auto map_of = [&](rt::Sel op) {
    return source->respondsTo(op) ? static_cast<const datamat*>(source->perform(op).ptr()) : nullptr;
  };
  const datamat* test = map_of(rt::sel<"tstMatPtr">);
  const datamat* ref = map_of(rt::sel<"refMatPtr">);
  // A source that is valid without one of its area maps leaves the profile invalid.
  if (!test || !ref) return this;
  // The point spacing is converted from metres to counts, the unit of the heights, so that slopes
  // and angles come from like units. Without a usable converter the resolution is passed on as it
  // is.
  const double p = heightCvt_ && heightCvt_->respondsTo(rt::sel<"convert:from:to:">)
                       ? heightCvt_->perform(rt::sel<"convert:from:to:">, res, kMetres, kCounts).dbl()
                       : res;
  // These start values also serve as the test for success at the end: if the peak is still
  // -HUGE_VAL, no profile gave a range.
  overallPeak_ = -HUGE_VAL;
  overallValley_ = HUGE_VAL;
  for (int32_t i = 0; i < sliceCount(); ++i) {
    PtPair* d = segmentAt(defs_, i);
    if (!d) continue;
    const int32_t n = d->pixelLength();
    slice* s = slices_[static_cast<size_t>(i)];
    slice* t = test_[static_cast<size_t>(i)];
    slice* r = ref_[static_cast<size_t>(i)];
    for (slice* x : {s, t, r})
      if (dm_resize_slice(x, n, 0)) error(" Out of memory. ");
    int first = 0, last = 0;
    // All three cuts share the same end points and length, so the step is measured on the same
    // line in each map.
    mt_line_slice(m, d->x1(), d->y1(), d->x2(), d->y2(), s, &first, &last);
    mt_line_slice(test, d->x1(), d->y1(), d->x2(), d->y2(), t, &first, &last);
    mt_line_slice(ref, d->x1(), d->y1(), d->x2(), d->y2(), r, &first, &last);
    (void)profilePeakValley(i);
    stepInfo st{};
    const int err = st_steps_1d(r, t, p, &st);
    // Too little data on one line is a normal outcome: its six values become infinite and the next
    // line is tried. Another error ends the run with the cell still invalid.
    if (err == ERR_NOT_ENOUGH_DATA || err == ERR_ALL_BAD_DATA) {
      for (dbl_ary& a : results_) a.items[i] = HUGE_VAL;
      continue;
    }
    if (err) return this;
    // The order must match the indices of resultArray and of the six array methods.
    const double v[6] = {st.fit_stp, st.prj_stp_lft, st.prj_stp_rgt, st.fit_ang, st.prj_ang_lft, st.prj_ang_rgt};
    for (int k = 0; k < 6; ++k) results_[k].items[i] = v[k];
  }
  if (overallPeak_ != -HUGE_VAL) {
    setDataValid(1);
    setDataStale(0);
  }
  return this;
}

// Clearing the vectors after freeing lets clear() be followed by terminate() without freeing a
// slice twice.
void StepHtSlcDC::freeLists() {
  for (slice* s : test_) free_slice(s);
  for (slice* s : ref_) free_slice(s);
  test_.clear();
  ref_.clear();
  for (dbl_ary& a : results_) dm_free_dbl_ary(&a);
}

DataCell* StepHtSlcDC::clear() {
  SlcDC::clear();
  freeLists();
  return this;
}

void StepHtSlcDC::terminate() {
  if (angleCvt_) angleCvt_->free();
  angleCvt_ = nullptr;
  freeLists();
  SlcDC::terminate();
}
