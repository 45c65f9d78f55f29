/*
 * Sorts values into bins of equal width and draws the counts as a curve, for some cells with a
 * normal curve and a cumulative curve over it. HistPltDC::process() is a frame: a subclass's
 * preProcess() counts straight into the y values of curve 0 and sets histMin_ and histMax_, then
 * postProcess() derives the x positions and limits from them. HistPlotDC, AryHistPlotDC and
 * HistPlot1DC replace process() as a whole, counting into integer arrays and copying those into
 * points.
 */
#include "plot_cells/hist_plot_cells.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <vector>

#include "analysis/kernels/work_records.h"
#include "analysis/texture/statistics/histogram.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/result_records.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "core/records.h"

namespace {


// Sets every y of a curve to 0.
void clear_counts(flt_pnt2_ary* a) {
  for (int32_t i = 0; i < a->count; ++i) a->items[i].y = 0;
}

// The start values of the largest and smallest element and whether only the smallest tells that
// nothing was found (the unsigned types), per type code.
struct TypeScan {
  // Where the two searches begin: startHi is near the low end of the type and rises to the largest
  // element, startLo is at the high end and falls to the smallest. A value still at its start is
  // taken as nothing found.
  double startHi, startLo;
  // Unsigned data whose largest element is 1 leaves the search for the largest at its start
  // although elements were found, hence loOnly.
  bool loOnly, integer;
};

// Finds the range in one pass and counts in a second. The counts are added to what bins holds, so
// the caller clears it first; lo and hi are written only when something usable was found. T must
// match the type code of the vector.
template <typename T>
int count_elements(const typed_vec* v, const TypeScan& t, flt_pnt2_ary* bins, double* lo, double* hi) {
  const T* d = static_cast<const T*>(v->data);
  const bool skip = v->flag && v->invalid;
  const T none = skip ? *static_cast<const T*>(v->invalid) : T{};
  // The comparison of e with itself rejects NaN; for integer types it changes nothing.
  const auto usable = [&](T e) { return !(skip && e == none) && !(e != e); };
  T large = T(t.startHi), small = T(t.startLo);
  for (int64_t i = 0; i < v->elem_count; ++i) {
    if (!usable(d[i])) continue;
    large = std::max(large, d[i]);
    small = std::min(small, d[i]);
  }
  if ((!t.loOnly && large == T(t.startHi)) || small == T(t.startLo)) return ERR_ALL_BAD_DATA;
  double s0 = double(small), s1 = double(large);
  const int32_t n = bins->count;
  double scale;
  if (t.integer) {
    // Each integer level has width 1, hence the + 1: levels 10 to 19 in 5 bins give a scale of
    // 0.5, so 10 and 11 fall in bin 0 and 19 in bin 4.
    scale = n / (s1 - s0 + 1);
  } else {
    // All usable elements equal: a range of a tenth of the value either side (or of 0.1 about
    // zero), so that they land in the middle bin and the bins have a width.
    if (s1 == s0) {
      // If every element is 5, the range becomes 4.5 to 5.5, and with 50 bins the value falls in
      // bin 25.
      const double a = std::fabs(s1);
      s0 = a != 0 ? s0 - 0.1 * a : -0.1;
      s1 = a != 0 ? s1 + 0.1 * a : 0.1;
    }
    scale = n / (s1 - s0);
  }
  *lo = s0;
  *hi = s1;
  for (int64_t i = 0; i < v->elem_count; ++i) {
    if (!usable(d[i])) continue;
    const double k = std::floor((double(d[i]) - s0) * scale);
    // The largest floating-point element comes out at about n and belongs in the last bin. The
    // bounds are tested on the double, before the cast to an integer.
    bins->items[k < 0 ? 0 : k >= n ? n - 1 : int32_t(k)].y += 1;
  }
  return 0;
}

// The normal curve of the counts at the bins' places into the overlay; the largest y grows to
// cover it. 0, ERR_NO_MEM for its work arrays or an error of the curve, or -1 for an overlay that
// could not be sized (the cell's object error, already reported).
int normal_overlay(D2PlotDC* cell, const int32_t* counts, const flt_pnt2_ary& bins, flt_pnt2_ary* overlay,
                   float* largest) {
  const int32_t n = bins.count;
  // The normal curve fills gaps of the counts it is given: it works on a copy.
  WorkArray<int32_t> copy{size_t(n)}, curve{size_t(n)};
  if (!copy.p || !curve.p) return ERR_NO_MEM;
  if (cell->sizeVector(overlay, n) != 0) return -1;
  // The caller's counts have to survive, because HistPlotDC builds its cumulative curve from them
  // afterwards.
  std::copy(counts, counts + n, copy.p);
  if (int err = hi_normal_curve(copy.p, curve.p, -1, n)) return err;
  for (int32_t j = 0; j < n; ++j) {
    // The overlay takes its x values from the bins, so these must already be placed.
    overlay->items[j] = {bins.items[j].x, float(curve.p[j])};
    *largest = std::max(*largest, overlay->items[j].y);
  }
  overlay->count = n;
  return 0;
}

// The bin positions of a histogram of n bins of width w from first.
void place_bins(flt_pnt2_ary* a, double first, double w) {
  // Each position is worked out from j rather than by repeated adding, so rounding errors do not
  // build up along the curve.
  for (int32_t j = 0; j < a->count; ++j) a->items[j].x = float(first + j * w);
}

}  // namespace

// Writes the running share of the counts at each bin, plus interpolated points where the line
// crosses a tenth. Counts 1 and 3 at x 0 and 1 give (0, 0.25), then seven points for 0.3 to 0.9,
// then (1, 1).
int cumulative_curve(const int32_t* counts, const float* xs, int32_t n, flt_pnt2_ary* out) {
  double total = 0;
  for (int32_t j = 0; j < n; ++j) total += counts[j];
  out->count = 0;
  // Without counts there is no share to compute; the curve stays empty and this is not an error.
  if (total <= 0) return 0;
  // Room for every bin and for each of the nine levels, which are passed at most once.
  if (int err = dm_resize_flt_pnt2_ary(out, n + 9, 1)) return err;
  int32_t k = 0, level = 1;  // the next level not yet met: level / 10
  // The last bin's point. Interpolated points leave it alone, so several levels crossed between
  // two bins lie on one straight line.
  double sum = 0, x0 = 0, f0 = 0;
  const auto add = [&](double x, double f) {
    out->items[k++] = {float(x), float(f)};
    x0 = x;
    f0 = f;
  };
  // Levels and fractions are compared in whole thousandths.
  const auto mils = [](double f) { return int32_t(std::floor(1000 * f)); };
  for (int32_t j = 0; j < n; ++j) {
    sum += counts[j];
    const double f = sum / total, x = xs[j];
    while (level <= 9 && mils(level / 10.0) < mils(f)) {
      const double l = level / 10.0;
      // Levels below the first bin's share have no earlier point to interpolate from and are
      // skipped. f - f0 is not zero here: a level still pending has more thousandths than f0 and
      // fewer than f.
      if (k > 0) out->items[k++] = {float(x0 + (l - f0) / (f - f0) * (x - x0)), float(l)};
      ++level;
    }
    if (level <= 9 && mils(level / 10.0) == mils(f)) ++level;  // the bin's point stands for it
    add(x, f);
  }
  out->count = k;
  return 0;
}

// ---- HistPltDC

TS_CLASS(HistPltDC, D2PlotDC, TS_PLOTDC_DESC "dd", rt::Archivable::yes, TS_FIELDS(histMin_, histMax_),
         TS_OP("nBins:", nBins), TS_OP("preProcess", preProcess), TS_OP("postProcess", postProcess));

void HistPltDC::initPlotCell() {
  labelSTR("Histogram")->identSTR("D_HIST_PLOT");
  xLabel("Value")->yLabel("Counts")->yLabelAbbrev("cts");
  // No selectors are preset; a subclass or the cell's user has to supply the way to the data.
  dataRequestSelector(rt::Sel{})->dataValidSelector(rt::Sel{})->dataSelector(rt::Sel{});
  dataPtr(nullptr);
  // The curve must exist first, because nBins() does nothing while the collection is empty.
  if (vectorCltnSize(1) == 0) nBins(50);
}

// A count of 1 or less is ignored without a message. A new size zeroes the counts, so the data
// must be processed again.
HistPltDC* HistPltDC::nBins(int32_t n) {
  if (n <= 1 || curves().empty() || curves()[0].count == n) return this;
  if (sizeVector(&curves()[0], n) == 0) clear_counts(&curves()[0]);
  return this;
}

int HistPltDC::preProcess() {
  subclassResponsibility(rt::sel<"preProcess">);
  return ERR_CANT_CALCULATE;
}

// Places the bins at their centres and leaves half a bin free at either side. A range of 0 to 10
// in 5 bins gives x values 1, 3, 5, 7 and 9 and x limits of -1 and 11; the y limit is 5% above the
// largest count.
int HistPltDC::postProcess() {
  flt_pnt2_ary& v = curves()[0];
  const int32_t n = v.count;
  float c = 0;
  for (int32_t j = 0; j < n; ++j) c = std::max(c, v.items[j].y);
  const float w = float((histMax_ - histMin_) / n), h = w / 2;
  place_bins(&v, histMin_ + h, w);
  autoLimits(histMin_ - h, histMax_ + h, 0, 1.05 * c);
  return 0;
}

DataCell* HistPltDC::process() {
  setDataValid(0);
  if (!dataSource() || !readySource()) return this;
  // Both steps work on curve 0 and postProcess() divides by its count, so a missing or empty curve
  // is turned away here.
  int err = curves().empty() || curves()[0].count <= 0 ? ERR_CANT_CALCULATE : preProcess();
  if (!err) err = postProcess();
  if (err) return copyFailed(err), this;
  return processed();
}

// The type description repeats the inherited "dd" while TS_FIELDS lists only a class's own fields,
// here none.
TS_CLASS(MultiHistPlotDC, HistPltDC, TS_PLOTDC_DESC "dd", rt::Archivable::yes, TS_FIELDS(),
         TS_OP("arrayPtr:", arrayRecord));

int MultiHistPlotDC::preProcess() {
  // The array found through the selector is kept, so later runs use the same pointer without
  // asking again.
  if (!array_ && dataSelector() && dataSource() && dataSource()->respondsTo(dataSelector()))
    array_ = static_cast<typed_vec*>(dataSource()->perform(dataSelector()).ptr());
  if (!array_) return ERR_CANT_CALCULATE;
  if (array_->elem_count <= 0) return 0;
  if (!array_->data) return ERR_CANT_CALCULATE;
  flt_pnt2_ary* bins = &curves()[0];
  clear_counts(bins);
  // Indexed by the type code of the vector; its rows and the cases of the switch below must stay
  // in step.
  static const TypeScan scans[10] = {
      {-127, 127, false, true},
      {1, 255, true, true},
      {-32767, 32767, false, true},
      {1, 65535, true, true},
      {-2147483647.0, 2147483647.0, false, true},
      {0, 4294967295.0, true, true},
      {-2147483647.0, 2147483647.0, false, true},
      {0, 4294967295.0, true, true},
      {-FLT_MAX, FLT_MAX, false, false},
      {-DBL_MAX, DBL_MAX, false, false},
  };
  // Has to precede the lookup, as the table ends at code 9. It also leaves 9 as the code that
  // reaches the default case.
  if (array_->type > 9) return ERR_CANT_CALCULATE;
  const TypeScan& t = scans[array_->type];
  double lo = histMin_, hi = histMax_;
  int err = 0;
  switch (array_->type) {
    case 0: err = count_elements<int8_t>(array_, t, bins, &lo, &hi); break;
    case 1: err = count_elements<uint8_t>(array_, t, bins, &lo, &hi); break;
    case 2: err = count_elements<int16_t>(array_, t, bins, &lo, &hi); break;
    case 3: err = count_elements<uint16_t>(array_, t, bins, &lo, &hi); break;
    case 4:
    case 6: err = count_elements<int32_t>(array_, t, bins, &lo, &hi); break;
    case 5:
    case 7: err = count_elements<uint32_t>(array_, t, bins, &lo, &hi); break;
    case 8: err = count_elements<float>(array_, t, bins, &lo, &hi); break;
    default: err = count_elements<double>(array_, t, bins, &lo, &hi); break;
  }
  if (err == ERR_ALL_BAD_DATA) return 0;  // nothing usable: every bin empty, the range kept
  if (err) return err;
  histMin_ = lo;
  histMax_ = hi;
  return 0;
}

// ---- HistPlotDC

TS_CLASS(HistPlotDC, D2PlotDC, TS_PLOTDC_DESC "*", rt::Archivable::yes, TS_FIELDS(peakvalSel_),
         TS_FACTORY("masterModel:xUnits:xUnitsConverter:", masterModelUnits),
         TS_OP("peakvalInfoSelector:", peakvalInfoSelector));

HistPlotDC* HistPlotDC::masterModelUnits(const rt::Class* cls, rt::Object* model, int32_t x, rt::Object* xc) {
  // The y values are counts, so no y units or converter are passed on.
  return static_cast<HistPlotDC*>(D2PlotDC::masterModelUnits(cls ? cls : staticClass(), model, x, xc, 0, nullptr));
}

void HistPlotDC::initPlotCell() {
  labelSTR("Histogram")->identSTR("D_HIST_PLOT");
  xLabel("Value")->yLabel("Counts")->yLabelAbbrev("cts");
  dataSelector(rt::sel<"datamatPtr">);
  peakvalSel_ = rt::sel<"peakvalInfoPtr">;
  // The normal curve and the cumulative curve are both on from the start; process() tests each for
  // 1.
  overlayValid(1)->distrValid(1);
}

DataCell* HistPlotDC::process() {
  rt::Object* source = startProcess();
  if (!source || !dataSelector() || !source->respondsTo(dataSelector()) || !peakvalSel_ ||
      !source->respondsTo(peakvalSel_))
    return this;
  const auto* m = static_cast<const datamat*>(source->perform(dataSelector()).ptr());
  const auto* pv = static_cast<const peakvalInfo*>(source->perform(peakvalSel_).ptr());
  if (!m || !m->matrix || !pv) return this;
  const int32_t P = pv->peak, V = pv->valley;
  // The number of height levels, both ends included, in 64 bits because the difference of two
  // 32-bit heights may not fit in 32.
  const int64_t A = int64_t(P) - V + 1;
  if (A < 1 || V >= kNoDataMin) return this;  // a map without valid points has nothing to count
  int32_t n = histogramBinsValue() < 1 ? 63 : histogramBinsValue();
  // There are no more bins than levels. Above 15 an even number drops by one, which gives a middle
  // bin: 20 levels make 19 bins, each 20/19 of a level wide.
  if (A < n) {
    n = int32_t(A);
    if (n > 15 && n % 2 == 0) --n;
  }
  WorkArray<int32_t> counts{size_t(n)};
  WorkArray<float> xs{size_t(n)};
  if (!counts.p || !xs.p) return copyFailed(ERR_NO_MEM), this;
  if (vectorCltnSize(1) != 0 || sizeVector(&curves()[0], n) != 0) return this;
  // A separate variable is handed over by address, so n stays the size of the arrays.
  int32_t bins = n;
  hi_histo(m, V, P, &bins, counts.p);
  flt_pnt2_ary& v = curves()[0];
  const double H = double(A) / n;
  float largest = 0;
  for (int32_t j = 0; j < n; ++j) {
    // Bin centres: with V = 0, P = 125 and 63 bins, H is 2 and the points lie at 1, 3 and so on up
    // to 125.
    xs.p[j] = float(V + H / 2 + j * H);
    v.items[j] = {xs.p[j], float(counts.p[j])};
    largest = std::max(largest, v.items[j].y);
  }
  flt_pnt2_ary* overlay = overlayVector();
  // When the overlay is off, the assignment both empties it and yields 0 for err.
  int err = overlayValid() == 1 ? normal_overlay(this, counts.p, v, overlay, &largest) : (overlay->count = 0);
  // A negative result was reported where the vector could not be sized; only positive codes go on
  // to copyFailed().
  if (err < 0) return this;
  if (!err) {
    if (distrValid() == 1)
      err = cumulative_curve(counts.p, xs.p, n, distrVector());
    else
      distrVector()->count = 0;
  }
  if (err) return copyFailed(err), this;
  // By now largest covers the normal curve as well, so its top is not cut off.
  autoLimits(V, P, 0, largest);
  return processed();
}

// ---- AryHistPlotDC

TS_CLASS(AryHistPlotDC, HistPlotDC, TS_PLOTDC_DESC "*s", rt::Archivable::yes, TS_FIELDS(nBins_),
         TS_OP("nBins:", nBins), TS_OP("yUnits:yUnitsConverter:", yUnitsConverter));

void AryHistPlotDC::initPlotCell() {
  // The inherited setup runs first, so that the label and identifier set next replace its own.
  HistPlotDC::initPlotCell();
  labelSTR("Histogram")->identSTR("D_A_HIST_PLOT");
  nBins(50);
}

AryHistPlotDC* AryHistPlotDC::nBins(int32_t n) {
  if (n < 1 || n > kMaxCurves) {
    tb_printf("AryHistPlotDC nBins: %d bins refused\n", n);
    return this;
  }
  auto* counts = static_cast<int32_t*>(dm_alloc(size_t(n) * sizeof(int32_t)));
  if (!counts) {
    error(" Out of memory. ");
    return this;
  }
  // The old array is released only once the new one exists, so after a failed allocation
  // binCounts_ and nBins_ still match.
  dm_free(binCounts_);
  binCounts_ = counts;
  nBins_ = int16_t(n);
  return this;
}

D2PlotDC* AryHistPlotDC::yUnitsConverter(int32_t units, rt::Object* converter) {
  // The factory passes no y units; anything else is refused.
  if (units != 0 || converter) error("y units not allowed");
  return this;
}

DataCell* AryHistPlotDC::process() {
  rt::Object* source = startProcess();
  if (!source) return this;
  const dbl_ary* values = static_cast<const dbl_ary*>(dataPtr());
  if (!values && dataSelector() && source->respondsTo(dataSelector()))
    values = static_cast<const dbl_ary*>(source->perform(dataSelector()).ptr());
  if (!values || values->count <= 0 || !values->items || !binCounts_) return this;
  const int32_t n = nBins_;
  if (vectorCltnSize(1) != 0 || sizeVector(&curves()[0], n) != 0) return this;
  double m = HUGE_VAL, M = -HUGE_VAL;
  for (int32_t i = 0; i < values->count; ++i) {
    const double v = values->items[i];
    // HUGE_VAL marks a missing value; it and NaN are kept out of the range.
    if (v == HUGE_VAL || v != v) continue;
    m = std::min(m, v);
    M = std::max(M, v);
  }
  if (m == HUGE_VAL) return this;
  // Equal values get a range with some width, since the bin width below would otherwise be 0: all
  // 5 gives 4.5 to 5.5, all 0 gives -0.1 to 0.1.
  if (m == M) {
    const double a = std::fabs(M);
    m = a != 0 ? m - 0.1 * a : -0.1;
    M = a != 0 ? M + 0.1 * a : 0.1;
  }
  int32_t largestCount = 0;
  int err = hi_histo_doubles(values->items, values->count, binCounts_, n, m, M, &largestCount);
  // Finding nothing usable is not reported as an error; the cell just returns without a finished
  // plot.
  if (err == ERR_ALL_BAD_DATA) return this;
  if (err) return copyFailed(err), this;
  const double u = (M - m) / n;
  flt_pnt2_ary& v = curves()[0];
  float largest = 0;
  for (int32_t j = 0; j < n; ++j) {
    // Bin centres: a range of 0 to 10 in 50 bins has u = 0.2, so the points run from 0.1 to 9.9.
    v.items[j] = {float(m + u / 2 + j * u), float(binCounts_[j])};
    largest = std::max(largest, v.items[j].y);
  }
  flt_pnt2_ary* overlay = overlayVector();
  err = overlayValid() == 1 ? normal_overlay(this, binCounts_, v, overlay, &largest) : (overlay->count = 0);
  if (err < 0) return this;
  if (err) return copyFailed(err), this;
  autoLimits(m, M, 0, largest);
  return processed();
}

void AryHistPlotDC::terminate() {
  dm_free(binCounts_);
  // process() tests this pointer, so a terminated cell does not count into freed memory.
  binCounts_ = nullptr;
  HistPlotDC::terminate();
}

// ---- HistPlot1DC

TS_CLASS(HistPlot1DC, D2PlotDC, TS_PLOTDC_DESC, rt::Archivable::yes, TS_FIELDS());

void HistPlot1DC::initPlotCell() {
  labelSTR("Histogram Plot")->identSTR("D_HIST_PLOT");
  xLabel("Value")->yLabel("Counts")->yLabelAbbrev("cts");
  dataSelector(rt::sel<"sliceCltn">);
}

// Makes one curve for each profile. They all use the same bins, from the overall valley to the
// overall peak, so the curves can be compared.
DataCell* HistPlot1DC::process() {
  rt::Object* source = startProcess();
  if (!source || !dataSelector() || !source->respondsTo(dataSelector())) return this;
  const auto* profiles = static_cast<const std::vector<slice*>*>(source->perform(dataSelector()).ptr());
  if (!profiles) return this;
  // Reads a number from the source as an int32_t: 0 if the operation is missing or the result is
  // not finite, otherwise limited to the integer range before the cast, which would be undefined
  // outside it.
  const auto whole = [&](rt::Sel op) {
    const double v = source->respondsTo(op) ? source->perform(op).dbl() : 0;
    return int32_t(std::isfinite(v) ? std::clamp(v, double(INT_MIN), double(INT_MAX)) : 0);
  };
  const int32_t P = whole(rt::sel<"overallPeak">), V = whole(rt::sel<"overallValley">);
  const int32_t n = histogramBinsValue() < 1 ? 50 : histogramBinsValue();
  // One work buffer serves every profile, so it is sized for the longest; the start value of 100
  // keeps it from being empty.
  int32_t longest = 100;
  for (const slice* s : *profiles) longest = std::max(longest, s ? s->count : 0);
  WorkArray<int32_t> counts{size_t(n)}, work{size_t(longest)};
  if (!counts.p || !work.p) {
    error(" Out of memory. ");
    return this;
  }
  if (vectorCltnSize(profiles->size()) != 0) return this;
  // Computed in double, so P - V cannot overflow. Levels 0 to 99 in 50 bins give a step of 2.
  const double step = (double(P) - V + 1) / n;
  int32_t largest = 0;
  for (size_t i = 0; i < profiles->size(); ++i) {
    const slice* s = (*profiles)[i];
    flt_pnt2_ary& v = curves()[i];
    if (!s || s->count <= 0 || !s->items) {
      // A missing profile keeps its place as an empty curve, so curve i still belongs to profile
      // i.
      v.count = 0;
      continue;
    }
    if (sizeVector(&v, n) != 0) return this;
    // Heights without data all become INT_MAX in the work copy; the source's profile is not
    // changed.
    for (int32_t k = 0; k < s->count; ++k) work.p[k] = s->items[k].z >= kNoDataMin ? INT_MAX : s->items[k].z;
    int32_t most = 0;
    // No valid value or a range of one level: every count stays 0.
    if (hi_histo_ints(work.p, s->count, counts.p, n, V, P, &most) != 0) std::fill(counts.p, counts.p + n, 0);
    largest = std::max(largest, most);
    // The points stand at the lower edges of the bins, 0, 2, 4 and so on for a step of 2, not at
    // their centres as in HistPlotDC.
    for (int32_t j = 0; j < n; ++j) v.items[j] = {float(V + j * step), float(counts.p[j])};
  }
  // One y limit for all curves, taken from the highest count in any of them.
  autoLimits(V, P, 0, largest);
  return processed();
}
