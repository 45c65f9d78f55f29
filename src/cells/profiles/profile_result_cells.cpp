/*
 * Makes the numeric results and plots that profile cells hang below themselves, and computes the
 * one result here with a calculation of its own, the peak and valley of a cross-section area
 * curve. Each maker takes a cell from a more general maker and gives it label, ident, units and
 * selectors. A selector is stored by name when the cell is made and performed on the data source
 * when the cell is processed, so maker and source have to agree on the name and on the record it
 * answers.
 */
#include "cells/profiles/profile_result_cells.h"

#include "cells/profiles/slice_plot_cells.h"

#include "analysis/texture/statistics/profile_roughness.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/params/mnu_pc.h"
#include "units/no_value.h"
#include "views/params/sel_pc.h"



NumDC* new_result(const rt::Class* cls, rt::Object* model, int32_t units, rt::Object* converter) {
  return NumDC::masterModelInternalUnitsUnitsConverter(cls, model, units, converter);
}

Num1DC* new_profile_array_result(rt::Object* model, const char* label, const char* ident, rt::Sel array,
                                 int32_t units, rt::Object* converter) {
  auto* c = static_cast<Num1DC*>(new_result(Num1DC::staticClass(), model, units, converter));
  if (c) c->labelSTR(label)->identSTR(ident)->menuKey(3)->dataSelector(array);
  return c;
}

TS_CLASS(Pv1CsaDC, Pv1DC, TS_DATACELL_DESC, rt::Archivable::yes, TS_FIELDS(),
         ::rt::class_op<"masterModel:lateralUnits:lateralUnitsConverter:areaUnits:areaUnitsConverter:xDirection:",
                        &Pv1CsaDC::made>());

Pv1CsaDC* Pv1CsaDC::made(const rt::Class* cls, rt::Object* model, int32_t lateralUnits, rt::Object* lateralConverter,
                         int32_t areaUnits, rt::Object* areaConverter, int32_t xDirection) {
  PvDC* g = PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(
      cls ? cls : staticClass(), model, lateralUnits, lateralConverter, areaUnits, areaConverter);
  // A class that is not this one or a subclass would make the cast at the end invalid, so such a
  // cell is freed and null goes back.
  if (!g || !g->isKindOf(staticClass())) {
    if (g) g->free();
    return nullptr;
  }
  const bool x = xDirection != 0;
  g->labelSTR(x ? "CSA X Peak/Valley" : "CSA Y Peak/Valley")->identSTR(x ? "D_CSA_X_PV" : "D_CSA_Y_PV");
  // The map cell's curve, its request and its validity; a creator may name others.
  g->dataSelector(x ? rt::Sel(rt::sel<"csaXVector">) : rt::Sel(rt::sel<"csaYVector">));
  g->dataRequestSelector(x ? rt::Sel(rt::sel<"requestCsaX">) : rt::Sel(rt::sel<"requestCsaY">));
  g->dataValidSelector(x ? rt::Sel(rt::sel<"csaXValid">) : rt::Sel(rt::sel<"csaYValid">));
  return static_cast<Pv1CsaDC*>(g);
}

DataCell* Pv1CsaDC::process() {
  const bool ready = sourceReady();
  const flt_pnt2_ary* curve = nullptr;
  // Without a ready source that answers the selector, curve stays null and the result ends with no
  // rows. The pointer is cast unchecked, so a creator that sets another selector must name an
  // operation answering a flt_pnt2_ary.
  if (ready && dataSelector() && dataSource()->respondsTo(dataSelector()))
    curve = static_cast<const flt_pnt2_ary*>(dataSource()->perform(dataSelector()).ptr());
  // Rows without area carry the largest float: every point below it counts.
  dpeakvalInfo pv{};
  if (!curve || sm_profile_peakval(curve, kNoFloat, &pv) != 0 || pv.npoints <= 0) {
    // A missing curve, a library error and a curve with no counted point end alike: the rows are
    // cleared, so figures of an earlier run do not linger.
    setRows(0, nullptr);
    return this;
  }
  const double row[9] = {pv.pv, pv.peak, pv.valley, pv.mean, kNoValue, pv.peak_x, pv.peak_y, pv.valley_x, pv.valley_y};
  setRows(1, row);
  return this;
}

TS_CLASS(ProfilePlotDC, D2PlotDC, TS_PLOTDC_DESC, rt::Archivable::yes, TS_FIELDS());

namespace {
// The class is held as its accessor function, which the lookup calls on each pass.
struct PlotName {
  const rt::Class* (*cls)();
  const char* label;
  const char* ident;
};
}  // namespace

ProfilePlotDC* ProfilePlotDC::made(const rt::Class* cls, rt::Object* model, int32_t x, rt::Object* xc, int32_t y,
                                   rt::Object* yc) {
  static const PlotName names[] = {
      {&SlcPlotDC::staticClass, "Profile Plot", "D_SLC_PLOT"},
      {&PolarPlotDC::staticClass, "Polar Plot", "D_POLAR_PLOT"},
  };
  const char* label = "Plot";
  const char* ident = "D_PLOT";
  // The match is on the exact class: a subclass of either plot, or a null class, keeps "Plot" and
  // "D_PLOT". The angle label further down tests with isSubclassOf instead, so it reaches
  // subclasses too.
  for (const PlotName& n : names)
    if (cls == n.cls()) label = n.label, ident = n.ident;
  auto* c = static_cast<ProfilePlotDC*>(D2PlotDC::made(cls, model, label, ident));
  if (!c) return nullptr;
  c->xUnitsConverter(x, xc)->yUnitsConverter(y, yc);
  // A profile round a circle is plotted against its angle.
  if (cls && cls->isSubclassOf(SlcPlotDC::staticClass()) && x == 36) c->xLabel("Angle");
  return c;
}

