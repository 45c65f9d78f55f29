/*
 * Turns one sweep record into a single curve. Callers set the y samples, and x samples if they
 * have them, through yDataPtr() and xDataPtr() before process() runs; the cell only keeps those
 * pointers and does not free the arrays. The record obtained from the data source gives the number
 * of points, tells whether the y samples are phases and supplies the frequencies when there is no
 * x array.
 */
#include "plot_cells/dynamic_plot_cells.h"

#include <algorithm>
#include <cmath>

#include "core/record_alloc.h"
#include "files/movies/dyn_movie.h"
#include "results/numeric/sweep_data.h"
#include "runtime/class.h"
#include "runtime/class_def.h"

TS_CLASS(DynamicPlotDC, D2PlotDC, TS_PLOTDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_FACTORY("masterModel:", masterModelDynamic), TS_FACTORY("masterModel:yLabelSTR:", masterModelYLabel),
         TS_FACTORY("masterModel:xLabelSTR:yLabelSTR:", masterModelXLabelYLabel), TS_OP("xDataPtr:", xDataPtr),
         TS_OP("yDataPtr:", yDataPtr), TS_OP("source:", source), TS_OP("source", source),
         TS_OP("xAxisMin:", xAxisMin), TS_OP("xAxisMax:", xAxisMax));

void DynamicPlotDC::initPlotCell() {
  xLabel("Frequency")->yLabel("Value");
  xData_ = yData_ = nullptr;
  source_ = nullptr;
}

DynamicPlotDC* DynamicPlotDC::masterModelDynamic(const rt::Class* cls, rt::Object* model) {
  // A null class means this one; the cast relies on a given class being DynamicPlotDC or derived
  // from it.
  return static_cast<DynamicPlotDC*>(made(cls ? cls : staticClass(), model, "2D Plot", "D_2D_PLOT"));
}

DynamicPlotDC* DynamicPlotDC::masterModelYLabel(const rt::Class* cls, rt::Object* model, const char* y) {
  DynamicPlotDC* c = masterModelDynamic(cls, model);
  if (c) c->yLabel(y);
  return c;
}

DynamicPlotDC* DynamicPlotDC::masterModelXLabelYLabel(const rt::Class* cls, rt::Object* model, const char* x,
                                                      const char* y) {
  DynamicPlotDC* c = masterModelDynamic(cls, model);
  if (c) c->xLabel(x)->yLabel(y);
  return c;
}

// The window configuration lives with the views, above the plots.
const rt::Class* DynamicPlotDC::configClass() { return rt::class_named("DynamicPlotVwCfg"); }

DataCell* DynamicPlotDC::process() {
  setDataValid(0);
  rt::Object* s = dataSource();
  if (s && s->respondsTo(rt::sel<"requestData">)) s->perform(rt::sel<"requestData">);
  const auto* rec = static_cast<const dynSweepData*>(dataPtr());
  if (!rec && s && dataSelector() && s->respondsTo(dataSelector()))
    rec = static_cast<const dynSweepData*>(s->perform(dataSelector()).ptr());
  // The count comes from the record alone, so the x and y arrays must hold at least that many
  // samples.
  const int32_t n = rec ? rec->count : 0;
  if (n <= 0 || !yData_) return this;
  // A record without its sweep gives no frequencies: without x values of its own the curve has
  // no x axis, and the cell stays invalid.
  if (!xData_ && !rec->sweep) return this;
  if (vectorCltnSize(int32_t(1)) != 0 || sizeVector(&curves()[0], n) != 0) return this;
  flt_pnt2_ary& v = curves()[0];
  // Phase is recognised by the pointer itself: a copy of the phase samples would be plotted
  // unscaled.
  const bool phase = yData_ == rec->phase;
  const float f0 = rec->sweep ? rec->sweep->frequencyStart : 0.0f, df = rec->sweep ? rec->sweep->frequencyIncrement : 0.0f;
  double yLo = HUGE_VAL, yHi = -HUGE_VAL, xLo = HUGE_VAL, xHi = -HUGE_VAL, sum = 0;
  int32_t valued = 0;
  for (int32_t i = 0; i < n; ++i) {
    double y = yData_[i];
    // A phase of 0.5 radians is plotted as about 57.3.
    if (phase && y != HUGE_VAL) y *= kPhaseFactor;
    // With a start of 100 and an increment of 2.5, sample 3 lies at 107.5.
    const float x = xData_ ? float(xData_[i]) : f0 + float(i) * df;
    v.items[i].x = x;
    // A magnitude that reaches kNoValue would be confused with the gap marker, so it becomes a gap
    // too.
    if (y == HUGE_VAL || !std::isfinite(y) || std::fabs(y) >= double(kNoValue)) {
      v.items[i].y = kNoValue;
      continue;
    }
    v.items[i].y = float(y);
    yLo = std::min(yLo, y), yHi = std::max(yHi, y);
    // Only valued samples widen the x range, so gaps at either end of the sweep do not stretch the
    // axis.
    xLo = std::min(xLo, double(x)), xHi = std::max(xHi, double(x));
    sum += y;
    ++valued;
  }
  v.count = n;
  // With nothing valued there is no mean to divide out, and the limits are still at their infinite
  // start values.
  if (valued == 0) {
    clear();
    return this;
  }
  const double mean = sum / valued;
  autoLimits(xLo, xHi, yLo, yHi);
  baselineHeight(mean)->barBaseHeight(mean);
  return processed();
}
