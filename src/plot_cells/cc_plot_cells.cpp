/*
 * Turns the stored measurements of a numeric result into one curve with y limits and a centre
 * line. process() asks the source to refresh, takes the measurement array from the cell's own
 * pointer or else through the data selector, fills curve 0 and then reads stats() for the limits
 * and the mean. The decimal places work apart from that: chartYPrec_ is a cache that
 * internalYPrec() fills on first use and internalYPrecInUnits() overrides.
 */
#include "plot_cells/cc_plot_cells.h"

#include <cmath>

#include "core/record_alloc.h"
#include "results/numeric/result_stats.h"
#include "results/unit_converters/un_cvtr.h"
#include "runtime/ask.h"
#include "runtime/class.h"
#include "runtime/class_def.h"

TS_CLASS(CCPlotDC, D2PlotDC, TS_PLOTDC_DESC "ii", rt::Archivable::yes, TS_FIELDS(sourcePrec_, chartYPrec_),
         TS_OP("xUnits:xUnitsConverter:", refuseXUnits), TS_OP("internalYPrec:inUnits:", internalYPrecInUnits),
         TS_OP("internalYPrec", internalYPrec));

namespace {

// Infinities of either sign and NaN all become HUGE_VAL, so callers have one marker to test.
double finite_or_none(double v) { return std::isfinite(v) ? v : HUGE_VAL; }

}  // namespace

void CCPlotDC::initPlotCell() {
  labelSTR("Control Chart")->identSTR("D_CNTRL_CHART");
  xLabel("Measurement Number")->yLabel("Value");
  // kUnset makes the next internalYPrec() derive the places from the source again.
  chartYPrec_ = kUnset;
}

const rt::Class* CCPlotDC::configClass() { return rt::class_named("CCPlotVwCfg"); }

CCPlotDC* CCPlotDC::refuseXUnits(int32_t, rt::Object*) {
  error("x units not allowed");
  return this;
}

ccStats CCPlotDC::statsOf(rt::Object* source) {
  ccStats s;
  // A missing source, or one without this operation, yields the defaults, which are HUGE_VAL in
  // every field.
  if (!source || !source->respondsTo(rt::sel<"multiMemStats">)) return s;
  const auto* d = static_cast<const statDescr*>(source->perform(rt::sel<"multiMemStats">).ptr());
  if (!d) return s;
  s.max = finite_or_none(d[kStatMax].value);
  s.min = finite_or_none(d[kStatMin].value);
  s.range = finite_or_none(d[kStatRange].value);
  s.mean = finite_or_none(d[kStatMean].value);
  s.stdDev = finite_or_none(d[kStatStdDev].value);
  return s;
}

ccStats CCPlotDC::stats() const { return statsOf(dataSource()); }

DataCell* CCPlotDC::process() {
  // Validity is dropped first, so that an early return below does not leave the previous run's
  // validity standing.
  setDataValid(0);
  rt::Object* source = dataSource();
  // The request has to come before the pointer is read, since the source may only then bring its
  // data up to date.
  if (source && source->respondsTo(rt::sel<"requestData">)) source->perform(rt::sel<"requestData">);
  const dbl_ary* memory = static_cast<const dbl_ary*>(dataPtr());
  if (!memory && source && dataSelector() && source->respondsTo(dataSelector()))
    memory = static_cast<const dbl_ary*>(source->perform(dataSelector()).ptr());
  const int32_t n = memory && memory->items ? memory->count : 0;
  if (n <= 0) return this;
  // The collection gets its one curve before curves()[0] is touched; the index needs an element to
  // refer to.
  if (vectorCltnSize(int32_t(1)) != 0 || sizeVector(&curves()[0], n) != 0) return this;
  flt_pnt2_ary& v = curves()[0];
  bool any = false;
  for (int32_t i = 0; i < n; ++i) {
    const double y = memory->items[i];
    // A slot without a measurement (or a value a float cannot hold) is a gap.
    const bool value = std::isfinite(y) && std::fabs(y) < double(kNoValue);
    // A gap keeps its x, so later measurements keep their numbers: 2.5, none, 2.7 become points at
    // x 1, 2 and 3, the second with kNoValue as its y.
    v.items[i] = {float(i + 1), value ? float(y) : kNoValue};
    any = any || value;
  }
  v.count = n;
  if (!any) return this;
  const ccStats s = stats();
  // The y limits are the source's own minimum and maximum, not a range gathered in the loop above.
  autoLimits(1.0, double(n), s.min, s.max);
  baselineHeight(s.mean)->barBaseHeight(s.mean);
  return processed();
}

// A const getter that writes its mutable cache: once chartYPrec_ is set, later changes of the
// source's places or units do not alter the answer.
int32_t CCPlotDC::internalYPrec() const {
  if (chartYPrec_ != kUnset) return chartYPrec_;
  rt::Object* source = dataSource();
  sourcePrec_ = ask_int(source, rt::sel<"internalPrec">);
  const int32_t from = ask_int(source, rt::sel<"internalUnits">);
  rt::Object* c = yUnitsConverter();
  auto* cv = c && c->isKindOf(UnCvtr::staticClass()) ? static_cast<UnCvtr*>(c) : nullptr;
  // Conversion takes differing units and a UnCvtr that knows the pair; otherwise the source's
  // places are used as they are.
  chartYPrec_ = from != internalYUnits() && cv && cv->canConvertFromTo(from, internalYUnits())
                    ? cv->convertPrecFromTo(sourcePrec_, from, internalYUnits())
                    : sourcePrec_;
  return chartYPrec_;
}

// Stores chosen places in the chart's own units, which stops internalYPrec() from deriving them.
// Without a converter, 2 places given in unit 31 are stored as 3.
CCPlotDC* CCPlotDC::internalYPrecInUnits(int32_t places, int32_t units) {
  if (units == internalYUnits()) {
    chartYPrec_ = places;
    return this;
  }
  rt::Object* c = yUnitsConverter();
  auto* cv = c && c->isKindOf(UnCvtr::staticClass()) ? static_cast<UnCvtr*>(c) : nullptr;
  // Angles in minutes or seconds carry one place more than their conversion gives.
  chartYPrec_ = (cv ? cv->convertPrecFromTo(places, units, internalYUnits()) : places) + (units == 31 || units == 32 ? 1 : 0);
  return this;
}
