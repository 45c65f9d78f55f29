/*
 * Fills two single-curve plots from a record their source supplies. Each process drops validity,
 * fetches the record, copies its curve and sets the y axis from the lowest and highest points. The
 * plot becomes valid only after those steps, so a missing record or a failed copy leaves it
 * invalid with its axis limits untouched.
 */
#include "cells/least_child_cells.h"

#include <algorithm>
#include <limits>

#include "cells/test_map/test_map_cell.h"

#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "views/params/mnu_pc.h"
#include "views/params/sel_pc.h"
#include "cells/cell_makers.h"


// ---- the test map's results, groups and plots that wait for their own subsystems


namespace {
template <class C>
C* least_cell(const rt::Class* cls, rt::Object* model, const char* ident, const char* label) {
  DataCell* c = DataCell::masterModelNew(cls ? cls : C::staticClass(), model);
  if (c) c->identSTR(ident)->labelSTR(label)->menuKey(3);
  return static_cast<C*>(c);
}
}  // namespace

TS_CLASS(AvgSlicePlotDC, ProfilePlotDC, TS_PLOTDC_DESC, rt::Archivable::yes, TS_FIELDS());
TS_CLASS(CsaPlotDC, ProfilePlotDC, TS_PLOTDC_DESC, rt::Archivable::yes, TS_FIELDS());

void AvgSlicePlotDC::initPlotCell() {
  xLabel("Freq")->yLabel("Power Density")->internalYPrec(2);
  baselineHeight(0)->barBaseHeight(0)->barWidth(1.0);
}

DataCell* AvgSlicePlotDC::process() {
  setDataValid(0);
  const auto* info = static_cast<const avgPsdInfo*>(sourceData());
  if (!info) return this;
  if (copySingleCurve(&info->curve) != 0) return this;  // reported where it failed
  // The bounds start at opposite extremes so that the first ordinary point replaces both: heights
  // 3, 7 and 5 give an axis from 3 to 7.
  double lo = 2147483648.0, hi = -2147483648.0;
  for (int32_t i = 0; i < info->curve.count; ++i) {
    lo = std::min(lo, double(info->curve.items[i].y));
    hi = std::max(hi, double(info->curve.items[i].y));
  }
  yAxisMin(lo)->yAxisMax(hi);
  setDataValid(1);
  setDataStale(0);
  return this;
}

void CsaPlotDC::initPlotCell() {
  identSTR("D_CROSS_SECTION_AREA_PLOT");
  xLabel("Distance")->yLabel("CSA");
}

DataCell* CsaPlotDC::process() {
  setDataValid(0);
  const auto* curve = static_cast<const flt_pnt2_ary*>(sourceData());
  if (!curve) return this;
  if (copySingleCurve(curve) != 0) return this;
  double lo = kNoValue, hi = std::numeric_limits<float>::min();
  for (int32_t i = 0; i < curve->count; ++i) {
    const float y = curve->items[i].y;
    lo = std::min(lo, double(y));
    // Points without a value carry a number no smaller than kNoValue. They cannot lower the
    // minimum, which starts there, but they would stretch the maximum, so they are left out: 2, no
    // value and 5 give an axis from 2 to 5.
    if (y < kNoValue) hi = std::max(hi, double(y));
  }
  yAxisMin(lo)->yAxisMax(hi);
  setDataValid(1);
  setDataStale(0);
  return this;
}
