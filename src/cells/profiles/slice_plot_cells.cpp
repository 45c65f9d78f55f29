/*
 * Copies the profiles held by a profile cell into plot curves and gives the view the limits to
 * draw them in. A process() run first marks the cell invalid, gets the source from readySource(),
 * sizes the curves, converts the abscissa, sets the limits and ends in processed(); an early
 * return leaves the cell invalid. The map's peak/valley cells are reached through the source with
 * the selector in matPvSel_, and are watched from the first registration of a viewer until the
 * last one is gone. The MTF cell has its own process() with frequency scaling but inherits this
 * watching.
 */
#include "cells/profiles/slice_plot_cells.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "analysis/texture/profiles/profile_extraction.h"
#include "analysis/texture/statistics/profile_roughness.h"
#include "analysis/wavelength_tuning/mtf_map.h"
#include "cells/profiles/profile_cell.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/geometry/pt_pair.h"

TS_CLASS(SlcPlotDC, ProfilePlotDC, TS_PLOTDC_DESC "*dd***", rt::Archivable::yes,
         TS_FIELDS(matPvSel_, yMinSuper_, yMaxSuper_, gaussSel_, originalSel_, defsSel_),
         TS_OP("matPvDCSelector:", matPvDCSelector), TS_OP("yAxisMinSuper", yAxisMinSuper),
         TS_OP("yAxisMaxSuper", yAxisMaxSuper), TS_OP("isLinear", isLinear), TS_OP("normalizeXAxis", normalizeXAxis),
         TS_OP("splineBackground:", splineBackground));
TS_CLASS(PolarPlotDC, SlcPlotDC, TS_PLOTDC_DESC "*dd***", rt::Archivable::yes, TS_FIELDS());
// The selector xLabel is bound to xLabelNow, so a caller that asks by selector gets a label worked
// out from the present map, while the C++ call xLabel() returns the stored text.
TS_CLASS(MtfSlcPlotDC, SlcPlotDC, TS_PLOTDC_DESC "*dd***", rt::Archivable::yes, TS_FIELDS(),
         TS_OP("xLabel", xLabelNow), TS_OP("xLabelAbbrev", xLabelAbbrevNow));

namespace {

constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;

// Gives null for a null object or one of another class, so process() can stop on one test before
// it uses the SlcDC interface.
SlcDC* profile_cell(rt::Object* o) {
  return o && o->isKindOf(SlcDC::staticClass()) ? static_cast<SlcDC*>(o) : nullptr;
}

// Sizes a vector of the cell for a profile: 0, or the number of the error the cell reported.
int fit(D2PlotDC* cell, flt_pnt2_ary* v, const slice* s) {
  // A null profile counts as 0 points, so its curve is emptied and stays at its index; curve i
  // thus still belongs to profile i.
  const int32_t n = s ? s->count : 0;
  if (int err = cell->sizeVector(v, n, 0)) return err;
  v->count = n;
  return 0;
}

// The distance rule, and round a circle the angle from 0 at the first point to 2 pi at the last.
void convert_distance(const slice* s, flt_pnt2_ary* v, bool radians) {
  // The last point's distance stands for the full turn. With a last x of 50, k is 50 / 6.283 =
  // 7.96, and a point at x = 25 becomes 3.14. A profile whose last distance is 0 keeps its values,
  // as the division would fail.
  sm_convert_slice(s, v);
  if (!radians || v->count < 1) return;
  const float k = v->items[v->count - 1].x / kTwoPi;
  if (k == 0) return;
  for (int32_t i = 0; i < v->count; ++i) v->items[i].x /= k;
}

}  // namespace

// ---- SlcPlotDC

void SlcPlotDC::initPlotCell() {
  labelSTR("Profile Plot");
  xLabel("Distance");
  yLabel("Height");
  dataSelector(rt::sel<"sliceCltn">);
  // pvGroup() reads this selector to find the map's peak/valley cells; matPvDCSelector can replace
  // it for a source that offers them under another name.
  matPvSel_ = rt::sel<"matPvDC">;
  gaussSel_ = rt::sel<"gauss">;
  originalSel_ = rt::sel<"originalSliceCltn">;
  defsSel_ = rt::sel<"sliceDefs">;
  // HUGE_VAL means that the whole map's range is not known; numberOf returns the same value when a
  // cell is absent.
  yMinSuper_ = yMaxSuper_ = HUGE_VAL;
  baselineHeight(0);
}

// ---- PolarPlotDC

void PolarPlotDC::initPlotCell() {
  SlcPlotDC::initPlotCell();
  labelSTR("Polar Plot")->identSTR("D_POLAR_PLOT");
}

// The window configuration lives with the views, above the cells.
const rt::Class* PolarPlotDC::configClass() { return rt::class_named("PolarPlotVwCfg"); }

int32_t SlcPlotDC::isLinear() {
  rt::Object* s = dataSource();
  return s && s->respondsTo(rt::sel<"linear">) ? int32_t(s->perform(rt::sel<"linear">).integer()) : 0;
}

// process() reads the stored flag back and compares it with 1, so another value draws as if the
// background were off. The second trace also needs gauss() to answer 2.
D2PlotDC* SlcPlotDC::splineBackground(int32_t on) {
  D2PlotDC::splineBackground(on);
  process();
  return this;
}

// Null covers three cases alike: no source, no selector, or a source that does not answer it.
// Callers need to test just the result.
rt::Object* SlcPlotDC::pvGroup() {
  rt::Object* s = dataSource();
  return s && matPvSel_ && s->respondsTo(matPvSel_) ? s->perform(matPvSel_).obj() : nullptr;
}

// Works in two steps: the group gives the cell for op, then that cell gives its number. A break at
// either step yields HUGE_VAL.
double SlcPlotDC::numberOf(rt::Object* group, rt::Sel op) {
  rt::Object* cell = group && group->respondsTo(op) ? group->perform(op).obj() : nullptr;
  return cell && cell->respondsTo(rt::sel<"number">) ? cell->perform(rt::sel<"number">).dbl() : HUGE_VAL;
}

DataCell* SlcPlotDC::process() {
  setDataValid(0);
  SlcDC* S = profile_cell(readySource());
  if (!S) return this;
  rt::Object* G = pvGroup();
  const std::vector<slice*>& P = S->sliceCltn();
  const int32_t mode = S->sliceMode();
  const double* O = S->getCoordOffset();
  const std::vector<slice*>& U = S->originalSliceCltn();
  const int32_t F = S->gauss();
  gaussFilter(F);
  // The unit code decides whether convert_distance rescales to an angle; the crosshair and
  // polyline branches below ignore it.
  const bool radians = internalXUnits() == 36;
  int err = 0;
  if (F == 2 && splineBackground() == 1 && !P.empty() && !U.empty()) {
    // The filtered profile and, behind it, the profile as it was before the spline filter.
    if (!curves().empty()) err = vectorCltnSize(int32_t(0));
    if (!err) err = vectorCltnSize(int32_t(2));
    // The limits must enclose both traces. If the filtered profile spans -6 to 8 and the
    // unfiltered one -9 to 11, they become -9 and 11. A profile without valid points is left out
    // of the comparison.
    double peak = -HUGE_VAL, valley = HUGE_VAL;
    const slice* both[2] = {P[0], U[0]};
    for (int k = 0; !err && k < 2; ++k) {
      peakvalInfo pv{};
      if (both[k] && pv_peakval_1d(both[k], &pv) == 0 && pv.npoints > 0) {
        peak = std::max(peak, double(pv.peak));
        valley = std::min(valley, double(pv.valley));
      }
      if (!(err = fit(this, &curves()[size_t(k)], both[k])) && both[k]) convert_distance(both[k], &curves()[size_t(k)], radians);
    }
    if (err) return this;  // reported where it failed
    // These limits follow the two traces whatever the user fixed.
    limit_[2] = valley;
    limit_[3] = peak;
  } else {
    err = vectorCltnSize(P.size());
    // Only mode 12 needs the definitions, because the start points of a polyline's segments are
    // not taken from the slice.
    rt::OrdCltn* defs = mode == 12 ? S->sliceDefs() : nullptr;
    for (size_t i = 0; !err && i < P.size(); ++i) {
      const slice* s = P[i];
      flt_pnt2_ary* v = &curves()[i];
      if ((err = fit(this, v, s)) != 0 || !s) continue;
      if (mode == 11 && O) {
        // The origin is rounded to the nearest whole pixel, halves upwards: 12.5 gives 13 and -2.5
        // gives -2. A horizontal profile uses the x part, a vertical one the y part, and an
        // oblique one falls back to plain distance.
        const int ox = int(std::floor(O[0] + 0.5)), oy = int(std::floor(O[1] + 0.5));
        if (sm_is_horizontal(s))
          sm_convert_linear_x_slice(s, v, ox);
        else if (sm_is_vertical(s))
          sm_convert_linear_y_slice(s, v, oy);
        else
          sm_convert_slice(s, v);
      } else if (mode == 12) {
        // Definition i belongs to profile i. When it is missing or is not a list, starts stays
        // empty and the conversion is called with 0 segment starts.
        rt::Object* d = defs && i < defs->size() ? defs->at(int(i)) : nullptr;
        std::vector<int_pnt2> starts;
        if (d && d->isKindOf(rt::OrdCltn::staticClass())) {
          auto* segments = static_cast<rt::OrdCltn*>(d);
          for (uint32_t k = 0; k < segments->size(); ++k) {
            rt::Object* seg = segments->at(int(k));
            if (seg && seg->isKindOf(PtPair::staticClass()))
              starts.push_back(int_pnt2{static_cast<PtPair*>(seg)->x1(), static_cast<PtPair*>(seg)->y1()});
          }
        }
        sm_convert_poly_slice(s, v, starts.data(), int(starts.size()));
      } else {
        convert_distance(s, v, radians);
      }
    }
    if (err) return this;
    autoYLimits(S->overallValley(), S->overallPeak());
  }
  yMinSuper_ = numberOf(G, rt::sel<"valleyNumDC">);
  yMaxSuper_ = numberOf(G, rt::sel<"peakNumDC">);
  return processed();
}

DataCell* SlcPlotDC::clear() {
  D2PlotDC::clear();
  yMinSuper_ = yMaxSuper_ = HUGE_VAL;
  return this;
}

// Calling it twice with the same state does nothing, so a cell is not registered with again for a
// second viewer. Switching off goes through the stored pointers, not a new lookup, so the cells
// released are those that were registered with, even if the source has changed since.
void SlcPlotDC::watchPvCells(bool on) {
  if (watching_ == int32_t(on)) return;
  if (on) {
    rt::Object* G = pvGroup();
    const rt::Sel ops[3] = {rt::sel<"peakNumDC">, rt::sel<"valleyNumDC">, rt::sel<"pvNumDC">};
    for (int i = 0; i < 3; ++i) watched_[i] = G && G->respondsTo(ops[i]) ? G->perform(ops[i]).obj() : nullptr;
  }
  for (rt::Object*& c : watched_) {
    if (!c) continue;
    if (on) {
      c->perform(rt::sel<"addDependent:">, static_cast<rt::Object*>(this));
    } else {
      c->removeDependent(this);
      c = nullptr;
    }
  }
  watching_ = on ? 1 : 0;
}

DataCell* SlcPlotDC::addDependent(rt::Object* dependent) {
  if (!pvGroup()) {
    // Without the map's peak/valley cells the view still shows the profiles and hears of new
    // ones; it only misses the whole map's range.
    error("no peakvalDC");
  } else {
    watchPvCells(true);
  }
  return DataCell::addDependent(dependent);
}

// Runs on after a viewer has left: the remaining dependents are listed, the list is freed here,
// and the peak/valley cells are let go once nobody is left.
void SlcPlotDC::dependentRemoved(rt::Object*) {
  if (!watching_) return;
  rt::OrdCltn* left = eachDependent();
  const bool none = !left || left->size() == 0;
  if (left) left->free();
  if (none) watchPvCells(false);
}

void SlcPlotDC::terminate() {
  // Must come before the base class ends the cell, or the peak/valley cells would go on holding a
  // pointer to it.
  watchPvCells(false);
  ProfilePlotDC::terminate();
}

// ---- MtfSlcPlotDC

void MtfSlcPlotDC::initPlotCell() {
  SlcPlotDC::initPlotCell();
  labelSTR("MTF Profile Plot");
  identSTR("D_MTF_PROF_PLOT");
  yLabel("");
  internalXPrec(3);
  internalYPrec(3);
  yMinSuper_ = yMaxSuper_ = HUGE_VAL;
  baselineHeight(HUGE_VAL);
}

// The map is two steps away: this cell's source is the profile cell, and that cell's source is the
// map.
rt::Object* MtfSlcPlotDC::mtfMap() {
  rt::Object* s = dataSource();
  return s && s->isKindOf(DataCell::staticClass()) ? static_cast<DataCell*>(s)->dataSource() : nullptr;
}

namespace {

// HUGE_VAL marks a cutoff the map does not offer. The labels and process() both try the spatial
// cutoff before the angular one, so axis text and scale agree.
double cutoff(rt::Object* m, rt::Sel op) { return m && m->respondsTo(op) ? m->perform(op).dbl() : HUGE_VAL; }

}  // namespace

const char* MtfSlcPlotDC::xLabelNow() {
  rt::Object* m = mtfMap();
  xLabel(cutoff(m, rt::sel<"cutoffFreqSpatial">) != HUGE_VAL   ? "Spatial Frequency (1/mm)"
         : cutoff(m, rt::sel<"cutoffFreqAngular">) != HUGE_VAL ? "Angular Frequency (1/mrad)"
                                                                : "");
  return xLabel();
}

const char* MtfSlcPlotDC::xLabelAbbrevNow() {
  rt::Object* m = mtfMap();
  xLabelAbbrev(cutoff(m, rt::sel<"cutoffFreqSpatial">) != HUGE_VAL   ? "1/mm"
               : cutoff(m, rt::sel<"cutoffFreqAngular">) != HUGE_VAL ? "1/mrad"
                                                                      : "");
  return xLabelAbbrev();
}

DataCell* MtfSlcPlotDC::process() {
  setDataValid(0);
  SlcDC* S = profile_cell(readySource());
  if (!S) return this;
  rt::Object* M = mtfMap();
  const std::vector<slice*>& P = S->sliceCltn();
  if (vectorCltnSize(P.size()) != 0) return this;
  // The 64 x 64 map has its cutoff frequency 32 pixels from the centre.
  const double spatial = cutoff(M, rt::sel<"cutoffFreqSpatial">), angular = cutoff(M, rt::sel<"cutoffFreqAngular">);
  // A cutoff of 160 per mm gives a step of 5, so a point 10 pixels along lies at 50. With no
  // cutoff the step is 1/32 and the cutoff itself falls at 1.
  const double step = spatial != HUGE_VAL ? spatial / 32 : angular != HUGE_VAL ? angular / 32 : 1.0 / 32;
  const auto* info = M && M->respondsTo(rt::sel<"mtfInfo">) ? static_cast<const mtfInfo*>(M->perform(rt::sel<"mtfInfo">).ptr())
                                                          : nullptr;
  const double zero = info ? info->zero_frequency : 0;
  // Without a zero-frequency value there is nothing to normalise by: the values stay as they are.
  const double scale = zero != 0 && std::isfinite(zero) ? 1 / zero : 1;
  double xmax = -HUGE_VAL;
  for (size_t i = 0; i < P.size(); ++i) {
    flt_pnt2_ary* v = &curves()[i];
    if (fit(this, v, P[i]) != 0) return this;
    if (!P[i]) continue;
    sm_convert_slice(P[i], v);
    for (int32_t k = 0; k < v->count; ++k) {
      // With a zero-frequency value of 4 the scale is 0.25, and a height of 2 becomes 0.5. The
      // no-value marker must not be scaled, or it could no longer be recognised; its x is still
      // converted.
      flt_pnt2& p = v->items[k];
      p.x = float(p.x * step);
      if (p.y != D2PlotDC::kNoValue) p.y = float(p.y * scale);
      xmax = std::max(xmax, double(p.x));
    }
  }
  autoLimits(0, xmax, 0, 1);
  return processed();
}
