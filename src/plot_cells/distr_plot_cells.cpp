#include "plot_cells/distr_plot_cells.h"

#include <cmath>
#include <cstring>

#include "analysis/kernels/material_probability.h"
#include "analysis/texture/statistics/material_ratio.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "runtime/class.h"
#include "runtime/class_def.h"

int32_t curve_pair_holding(const flt_pnt2_ary* curve, double x) {
  for (int32_t j = 0; j + 1 < curve->count; ++j)
    if (curve->items[j].x <= x && x <= curve->items[j + 1].x) return j;
  return -1;
}

namespace {

// Copies points a..b (inclusive) of a curve into an overlay; empties it when the range is not on
// the curve or the line was not fitted.
int copy_part(D2PlotDC* cell, const flt_pnt2_ary* curve, double parameter, double start, double end,
              flt_pnt2_ary* out, bool* shown) {
  const int32_t a = curve_pair_holding(curve, start), b = curve_pair_holding(curve, end);
  *shown = parameter != HUGE_VAL && a >= 0 && b >= a;
  if (!*shown) {
    out->count = 0;
    return 0;
  }
  const int32_t n = b - a + 1;
  if (int err = cell->sizeVector(out, n)) return err;
  std::memcpy(out->items, curve->items + a, size_t(n) * sizeof(flt_pnt2));
  out->count = n;
  return 0;
}

}  // namespace

// ---- MatProbPlotDC

TS_CLASS(MatProbPlotDC, D2PlotDC, TS_PLOTDC_DESC "dddd", rt::Archivable::yes,
         TS_FIELDS(offset1_, slope1_, offset2_, slope2_), TS_OP("GetInspXVal:point2:", GetInspXValPoint2Record),
         TS_OP("dataValid:", dataValid), TS_OP("offset1", offset1), TS_OP("offset1:", offset1),
         TS_OP("slope1", slope1), TS_OP("slope1:", slope1), TS_OP("offset2", offset2), TS_OP("offset2:", offset2),
         TS_OP("slope2", slope2), TS_OP("slope2:", slope2));

void MatProbPlotDC::initPlotCell() {
  labelSTR("Material Probability")->identSTR("D_MATERIAL_PROB_PLOT");
  xLabel("Std Dev")->xLabelAbbrev("s")->yLabel("Probability");
  dataSelector(rt::sel<"probInfoPtr">)->dataRequestSelector(rt::sel<"requestProbInfo">);
  dataValidSelector(rt::sel<"probInfoValid">);
  internalXPrec(1);
}

MatProbPlotDC* MatProbPlotDC::GetInspXValPoint2(double* low, double* high) {
  const flt_pnt2 a = inspectorPoint1(), b = inspectorPoint2();
  double lo = -3.5, hi = 3.5;
  if (a.x != kNoValue && b.x != kNoValue) {
    lo = a.x < b.x ? a.x : b.x;
    hi = a.x < b.x ? b.x : a.x;
  }
  if (low) *low = lo;
  if (high) *high = hi;
  return this;
}

DataCell* MatProbPlotDC::process() {
  setDataValid(0);
  auto* info = static_cast<const probInfo*>(sourceData());
  if (!info) return this;
  int err = copyCurveWithEndLimits(&info->curve, info->curve.count);
  bool shown = false;
  if (!err) err = copy_part(this, &info->curve, info->rpq, info->std_upl, info->std_lpl, overlayVector(), &shown);
  if (!err && shown) overlayValid(1);
  if (!err) err = copy_part(this, &info->curve, info->rvq, info->std_uvl, info->std_lvl, overlayVector2(), &shown);
  if (!err && shown) overlayValid2(1);
  // A valid source without points has nothing to draw; a vector that could not be sized was
  // reported where it failed.
  if (err) return this;
  return processed();
}

// ---- BearRatPlotDC

TS_CLASS(BearRatPlotDC, D2PlotDC, TS_PLOTDC_DESC, rt::Archivable::yes, TS_FIELDS());

void BearRatPlotDC::initPlotCell() {
  labelSTR("Bearing Ratio Plot")->identSTR("D_BEAR_RATIO_PLOT");
  xLabel("tp (%)")->xLabelAbbrev("%")->yLabel("Depth");
  dataSelector(rt::sel<"afcInfoPtr">)->dataRequestSelector(rt::sel<"requestAfcInfo">);
  dataValidSelector(rt::sel<"afcInfoValid">);
  baselineHeight(0);
  internalXPrec(1);
}

DataCell* BearRatPlotDC::process() {
  setDataValid(0);
  auto* info = static_cast<const afcInfo*>(sourceData());
  if (!info) return this;
  if (copyCurveWithEndLimits(&info->curve, info->npoints) != 0) return this;
  // The depths run down from the highest point; the mean lies that far below it, unless the curve
  // is already relative to the mean.
  baselineHeight(info->ref_mode == 3 ? 0 : info->ref_level - info->peak_level);
  return processed();
}
