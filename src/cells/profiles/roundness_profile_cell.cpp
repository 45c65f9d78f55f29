/*
 * Turns circular cuts through a map into roundness profiles, with parameters to steer the run,
 * read-only attributes and two plots against angle. The run samples each circle, subtracts a
 * fitted shape, optionally levels and takes out the first harmonic, hands the profiles to the ISO
 * group, then filters, masks to the test points and measures. The stages work in turn on the same
 * profiles, so their order decides the result. A stage that fails ends the run before the cell is
 * marked valid. The attributes are written only at the end and so describe the last run that
 * succeeded.
 */
#include "cells/profiles/roundness_profile_cell.h"

#include <cmath>

#include "analysis/texture/profiles/profile_extraction.h"
#include "analysis/texture/fits/profile_fit.h"
#include "analysis/texture/profiles/roundness.h"
#include "cells/cell_makers.h"
#include "cells/profiles/profile_result_cells.h"
#include "cells/profiles/slice_plot_cells.h"
#include "core/record_alloc.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "model/startup/error_text.h"
#include "toolkit/geometry/pt_pair.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "results/unit_converters/unit_codes.h"

TS_CLASS(RdSlcDC, PhSlcDC, TS_SLCDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         ::rt::class_op<"masterModel:lateralUnitsConverter:angularUnitsConverter:heightUnitsConverter:",
                        &RdSlcDC::masterModelConverters>(),
         TS_OP("createParameters", createParameters), TS_OP("createAttributes", createAttributes),
         TS_OP("createPlots", createPlots));

namespace {

}  // namespace

RdSlcDC* RdSlcDC::masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                        rt::Object* angular, rt::Object* height) {
  auto* c = static_cast<RdSlcDC*>(SlcDC::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  c->identSTR("D_PH_POLAR_SLC")->labelSTR("Roundness Profile");
  // createPlots passes the angle and height converters on to its plots, so they have to be set
  // before the cell's children are made.
  c->lateralCvt_ = lateral;
  c->heightCvt_ = height;
  c->angleCvt_ = angular;
  c->linearCvt_ = model_converter(model, rt::sel<"linearUnitsConverter">);
  c->areaCvt_ = model_converter(model, rt::sel<"areaUnitsConverter">);
  c->makeCells(false);
  return c;
}

RdSlcDC* RdSlcDC::createParameters() {
  PhSlcCore::createParameters();
  levelAfter_ = new_bool("P_LEVEL_AFTER", "Level After Remove:");
  remove1Upr_ = new_bool("P_REMOVE_1UPR", "Remove 1 UPR:");
  for (BoolPC* p : {levelAfter_, remove1Upr_}) {
    // The default is set before this cell becomes a dependent, so it cannot come back through that
    // link as a change.
    p->state(0);
    p->rt::Object::addDependent(this);
    listened_.push_back(p);
    addParam(p);
  }
  return this;
}

RdSlcDC* RdSlcDC::createAttributes() {
  PhSlcCore::createAttributes();
  levelAfterA_ = new_bool("A_LEVEL_AFTER", "Level After Remove:");
  remove1UprA_ = new_bool("A_REMOVE_1UPR", "Remove 1 UPR:");
  for (BoolPC* p : {levelAfterA_, remove1UprA_}) {
    p->readOnly(1);
    addAttrib(p);
  }
  return this;
}

RdSlcDC* RdSlcDC::createPlots() {
  ProfilePlotDC* polar =
      ProfilePlotDC::made(PolarPlotDC::staticClass(), masterModel(), kRadians, angleCvt_, kHeightUnits, heightCvt_);
  polar->labelSTR("Polar");
  polar->canLevel(0);
  addChild(polar);
  ProfilePlotDC* chart =
      ProfilePlotDC::made(SlcPlotDC::staticClass(), masterModel(), kRadians, angleCvt_, kHeightUnits, heightCvt_);
  chart->labelSTR("Chart");
  chart->canLevel(1);
  addChild(chart);
  return this;
}

void RdSlcDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  if (!notify_) return;
  PhSlcCore::updateBecause(sender, aspect);
  // A change only marks the data stale; nothing is recalculated here.
  if ((sender == levelAfter_ || sender == remove1Upr_) && aspect == rt::sel<"changed">) setDataStale(1);
}

void RdSlcDC::terminate() { PhSlcCore::terminate(); }

DataCell* RdSlcDC::process() {
  setDataValid(0);
  areaValid_ = 0;
  // These flags are read at the end to fill the attributes, so a run must not inherit them from
  // the one before.
  interpolated_ = 0;
  wide_ = false;
  message_.clear();
  const datamat* m = sourceMap();
  if (!m) return this;
  const int32_t rem = rem_->selectionKey();
  const bool useTst = useTst_->state() != 0;
  const bool all = fit_->selectionKey() == 1;
  const bool twoPoint = lineType_->selectionKey() == 1;
  double t1 = 0, t2 = 0;
  if (useTst) {
    // A missing calibration reads as 0 from the application, as no value from other sources.
    if (const double res = lateralRes(); !std::isfinite(res) || res <= 0)
      return fail(" Lateral calibration required to use Tst Pts. ");
    t1 = tst1_->number();
    t2 = tst2_->number();
    if (t2 <= t1) return fail(" Tst Pt 1 must be less than Tst Pt 2. ");
  }
  for (int32_t i = 0; i < sliceCount(); ++i) {
    PtPair* d = segmentAt(defs_, i);
    slice* s = slices_[static_cast<size_t>(i)];
    // A missing definition empties its profile without ending the run. If a removal is chosen,
    // though, the loop below fails on it, since it requires more than one point.
    if (!d) {
      s->count = 0;
      radius_.items[i] = length_.items[i] = HUGE_VAL;
      continue;
    }
    const std::string text = sampleCircle(m, i, d, false);
    if (!text.empty()) return fail(text);
  }
  if (rem != ph_slc::kNone) {
    // The fit lives outside the loop because it may serve several profiles. With three profiles
    // and "all" off, the first is fitted and the same shape is subtracted from all three; with
    // "all" on, each gets its own fit.
    curvInfo fit{};
    int32_t fitted = 0;
    for (slice* s : slices_) {
      if (s->count <= 1) return fail(removalMessage(" Unable to remove %s from profile. \n Ref Pts are outside the data. ", rem));
      if (fitted == 0 || all) {
        if (rem == ph_slc::kLine && twoPoint) {
          if (!twoPointLine(s, 0, s->count - 1, &fit)) {
            if (all && fit.npoints == 0) continue;
            return fail(" Unable to fit Line to profile. \n No data at Ref Pts. ");
          }
        } else {
          sm_fit_poly(rem, s, &fit);
          // With a fit per profile, one without any valid point is skipped and left as sampled,
          // while one with only 1 or 2 points still ends the run.
          if (all && fit.npoints == 0) continue;
          if (fit.npoints < 3) return fail(removalMessage(" Unable to remove %s from profile. \n Not enough data. ", rem));
        }
      }
      if (fit.npoints < 1) continue;
      sm_remove_fit(s, &fit);
      ++fitted;
      // Levelling uses a record of its own, since later profiles may still need the shared fit. It
      // follows only the removal of a circle, and a profile for which no end-to-end line is found
      // stays unlevelled.
      curvInfo level{};
      if (levelAfter_->state() && rem == ph_slc::kCircle && twoPointLine(s, 0, s->count - 1, &level)) sm_remove_fit(s, &level);
    }
    // Reached when each profile was skipped for want of data, and also when there are no profiles
    // at all.
    if (!fitted) return fail(removalMessage(" Unable to remove %s from profile. \n Not enough data. ", rem));
  }
  if (remove1Upr_->state())
    for (slice* s : slices_)
      if (int err = sm_remove_first_harmonic(s)) return fail(messageText(errorNumToMessage(err)));
  // Pt is defined on the unfiltered profile, so this call has to stay after the removals and
  // before filterData.
  if (iso_) iso_->calcPtISO(&slices_, sliceCount());
  if (int32_t msg = filterData()) return fail(filterMessage(msg));
  // Masking after the filter lets the filter work on the whole circle, and masking before the next
  // step confines the peaks and valleys to the test range.
  if (useTst) maskToTestPoints(t1, t2);
  if (!peakValleysAndSizes()) return this;
  // A plain cut is recorded as width 1, whatever width is set.
  widthA_->number(wide_ ? width_ : 1);
  remA_->selectionKey(rem);
  // Attributes of options this run did not use, here the fit and below the test points, keep their
  // earlier values.
  if (rem != ph_slc::kNone) {
    fitA_->selectionKey(fit_->selectionKey());
    if (rem == ph_slc::kLine) lineTypeA_->selectionKey(lineType_->selectionKey());
  }
  if (useTst) {
    tst1A_->number(t1);
    tst2A_->number(t2);
  }
  interpA_->state(interpolated_);
  levelAfterA_->state(levelAfter_->state());
  remove1UprA_->state(remove1Upr_->state());
  setDataValid(1);
  setDataStale(0);
  return this;
}
