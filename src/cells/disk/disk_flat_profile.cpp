/*
 * Builds the cell for profiles cut from a runout map, with its results and plots as children, and
 * fits a parabola to each profile only when asked. Processing or resetting just lowers the
 * validity flag, so the next request refits. The fit records outlive that and are reused until the
 * cell is terminated. Record i belongs to slice i, which calcCurvInfo keeps true by matching the
 * counts before it fits.
 */
#include "cells/disk/disk_flat_profile.h"

#include "analysis/texture/fits/profile_fit.h"
#include "cells/figure/profile_form_results.h"
#include "cells/profiles/profile_result_cells.h"
#include "cells/profiles/slice_plot_cells.h"
#include "core/hooks.h"
#include "model/startup/abort_check.h"
#include "plot_cells/hist_plot_cells.h"
#include "plot_cells/plot_data_cells.h"
#include "results/numeric/map_results.h"
#include "results/numeric/result_groups.h"
#include "results/numeric/roughness_results.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "results/unit_converters/unit_codes.h"
#include "cells/message_codes.h"

// By message, curvInfoCltn answers the address of the record list through curvRecords, while the
// C++ method of that name returns a reference.
TS_CLASS(DiskFlatSlcDC, SlcDC, TS_DATASET_DESC "@dd*cddii", rt::Archivable::yes, TS_FIELDS(),
         ::rt::class_op<"masterModel:lateralUnitsConverter:lateralSpatFreqUnitsConverter:heightUnitsConverter:",
                        &DiskFlatSlcDC::masterModelConverters>(),
         TS_OP("curvInfoValid", curvInfoValid), TS_OP("requestCurvInfo", requestCurvInfo),
         TS_OP("curvInfoCltn", curvRecords), TS_OP("calcCurvInfo", calcCurvInfo));

namespace {


}  // namespace

DiskFlatSlcDC* DiskFlatSlcDC::masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                                    rt::Object*, rt::Object* height) {
  auto* c = static_cast<DiskFlatSlcDC*>(SlcDC::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  c->identSTR("D_PH_SLC");
  PvDC* pv = PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(
      Pv1DC::staticClass(), model, kPixels, lateral, kCounts, height);
  pv->pvNumDC()->labelSTR("TIR");
  pv->ptsInPvSpecNumDC()->labelSTR("Pts in TIR Spec (%)");
  c->addChild(pv);
  c->addChild(new_profile_array_result(model, "Length/Circum", "D_LEN", rt::sel<"lengthArray">, kPixels, lateral));
  c->addChild(new_profile_array_result(model, "Radius", "D_RADIUS", rt::sel<"radiusArray">, kPixels, lateral));
  c->addChild(new_profile_array_result(model, "Size", "D_Size", rt::sel<"sizeArray">, kPixels, lateral));
  c->addChild(new_result(Ra1DC::staticClass(), model, kCounts, height));
  c->addChild(new_result(Rms1DC::staticClass(), model, kCounts, height));
  c->addChild(Np1DC::masterModelNew(nullptr, model));
  c->addChild(new_result(Sag1DC::staticClass(), model, kCounts, height));
  c->addChild(new_result(Rad1DC::staticClass(), model, kCounts, height));
  c->addChild(QuadTestDC::make(nullptr, model, kCounts, height));
  c->addChild(SlcStatsDC::masterModelNew(nullptr, model));
  ProfilePlotDC* plot = ProfilePlotDC::made(SlcPlotDC::staticClass(), model, kPixels, lateral, kCounts, height);
  if (plot) plot->canLevel(1);
  c->addChild(plot);
  c->addChild(D2PlotDC::masterModelUnits(HistPlot1DC::staticClass(), model, kCounts, height, 0, nullptr));
  return c;
}

const rt::Class* DiskFlatSlcDC::configClass() { return rt::class_named("DataVwCfg"); }

DataCell* DiskFlatSlcDC::process() {
  SlcDC::process();
  // The slices may have changed, so the old parabolas no longer count; their memory stays for the
  // next fit.
  curvValid_ = 0;
  return this;
}

DataCell* DiskFlatSlcDC::reset(int32_t flags) {
  // An inactive cell is left untouched, its fits still marked as they were.
  if (!active()) return this;
  SlcDC::reset(flags);
  curvValid_ = 0;
  return this;
}

void DiskFlatSlcDC::terminate() {
  // The records come from dm_alloc, so they go back through dm_free, not delete.
  for (curvInfo* r : curv_) dm_free(r);
  curv_.clear();
  SlcDC::terminate();
}

DiskFlatSlcDC* DiskFlatSlcDC::calcCurvInfo() {
  // Lowered first, so that each early return below leaves the fits invalid.
  curvValid_ = 0;
  requestData();
  if (!dataValid()) return this;
  const size_t n = sliceCltn().size();
  // The records are the library's blocks, so that an allocator swapped in for the analysis
  // accounts for them too.
  while (curv_.size() > n) {
    // With five records and three slices, the last two are freed; the first three are overwritten
    // below.
    dm_free(curv_.back());
    curv_.pop_back();
  }
  while (curv_.size() < n) {
    auto* r = static_cast<curvInfo*>(dm_alloc(sizeof(curvInfo)));
    if (!r) {
      // Reported and left without fits; the program goes on.
      if (masterModel()) masterModel()->perform(rt::sel<"errorNum:">, kMsgOutOfMemory);
      userAbortFlag = 1;
      return this;
    }
    curv_.push_back(r);
  }
  for (size_t i = 0; i < n; ++i) {
    *curv_[i] = curvInfo{};
    const slice* s = sliceCltn()[i];
    // A skipped slice keeps its zeroed record, so later records stay in step with their slices.
    if (!s || s->count < 3) continue;
    sm_fit_poly(2, s, curv_[i]);
    // Fewer than three points of data give no parabola.
    if (curv_[i]->npoints < 3) {
      curv_[i]->npoints = 0;
      continue;
    }
    // One good fit raises the flag for the whole list, so readers must still check npoints in each
    // record. If no slice gives a fit, the flag stays 0 and the next request tries again.
    curvValid_ = 1;
  }
  return this;
}
