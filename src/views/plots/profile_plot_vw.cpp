/*
 * Draws curves supplied by a plot cell on a graphics layer, with axes in the chosen display units
 * and an optional log or relative scale. A full draw settles the units, asks the cell for data,
 * copies the curves, finds their limits, sets up the axes, transforms the copies and hands them to
 * the tg_ plotting calls. The steps share member state and rewrite it in place, so their order
 * matters: limits are found on raw copies, axis set-up fixes the factors and transforms, and only
 * then are the points scaled. Lighter paths redraw from fresh copies or print the points already
 * scaled. Notices from the units objects and the control panel lead back to a draw, which an open
 * batch can hold back and merge.
 */
#include "views/plots/profile_plot_vw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "analysis/kernels/log_axis.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/system/timer.h"
#include "core/text/number_format.h"
#include "model/startup/startup_options.h"
#include "plot_cells/distr_plot_cells.h"
#include "plots/gkernel/gdevice.h"
#include "plots/gkernel/gprimitives.h"
#include "plot_cells/spectrum_plot_cells.h"
#include "plots/tidegraph/tg_nice.h"
#include "plots/tidegraph/tg_plot2d.h"
#include "results/unit_converters/un_cvtr.h"
#include "results/unit_converters/units.h"
#include "results/unit_converters/units_mgr.h"
#include "runtime/ask.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/controls/menu.h"
#include "toolkit/display/cursor.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layers/graphic_layer.h"
#include "toolkit/platform/gp_capture.h"
#include "toolkit/platform/gp_event.h"
#include "views/plots/fc_plot_vw_internal.h"
#include "views/plots/profile_cntrl_pnl.h"
#include "views/plots/profile_plot_vw_cfg.h"

// The selector strings are how layers, panels and menus reach these methods. The names that
// defaultApplicationLayer and inspectMode hand to the layer must match the entries here.
TS_CLASS(D2PlotVw, PlotVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(), TS_OP("redraw:", redraw),
         TS_OP("drawAgain:", drawAgain), TS_OP("needsInit", needsInit), TS_OP("ignore", ignore),
         TS_OP("moveInspector", moveInspector), TS_OP("moveCalipers", moveCalipers), TS_OP("levelData", levelData),
         TS_OP("drawInspectors", drawInspectors), TS_OP("eraseInspectors", eraseInspectors),
         TS_OP("showInspVals", showInspVals), TS_OP("plotDataValid", plotDataValid),
         TS_OP("anyDataToPrint", anyDataToPrint), TS_OP("printDataTo:", printDataTo),
         TS_OP("printDataTo:withHeader:useDialog:", printDataToWithHeaderUseDialog),
         TS_OP("defaultPrintPanel", defaultPrintPanel), TS_OP("superPV:", superPV),
         TS_OP("inspectMode:", inspectMode), TS_OP("plotType:", plotType), TS_OP("axisTickType::", axisTickType),
         TS_OP("axisScaleType::", axisScaleType), TS_OP("axisDataType::", axisDataType));

namespace {

// Marks a missing coordinate. x and y are tested separately, so a point may lack just one of them,
// and the marked one stays out of the limits and the scaling.
constexpr float kNoPoint = D2PlotDC::kNoValue;

// Gives null both for a null object and for one of another class, so callers need a single test
// before converting.
UnCvtr* converter_of(rt::Object* o) {
  return o && o->isKindOf(UnCvtr::staticClass()) ? static_cast<UnCvtr*>(o) : nullptr;
}

// A number format for a pair of values, or a plain one when the values do not fit the width.
void pair_format(double a, double b, int decimals, char* out) {
  const double v[2] = {a, b};
  // The fallback writes a printf format, not a number: 2 decimals give "%9.2f". The buffer must
  // hold at least 20 bytes.
  if (u_number_format(v, 2, 9, 0, std::max(0, decimals), out) != 0) std::snprintf(out, 20, "%%9.%df", std::max(0, decimals));
}


}  // namespace

// ---- creation

PlotVw* D2PlotVw::initPlotView() {
  PlotVw::initPlotView();
  // A configuration of another class counts as none: the axes then have no units managers and the
  // cell keeps its own spline and histogram settings.
  D2PlotVwCfg* cfg = config() && config()->isKindOf(D2PlotVwCfg::staticClass()) ? static_cast<D2PlotVwCfg*>(config())
                                                                                 : nullptr;
  D2PlotDC* c = plotCell();
  xUnitsMgr_ = cfg ? cfg->xUnitsMgr() : nullptr;
  yUnitsMgr_ = cfg ? cfg->yUnitsMgr() : nullptr;
  xUnitsConverter_ = c ? c->xUnitsConverter() : nullptr;
  yUnitsConverter_ = c ? c->yUnitsConverter() : nullptr;
  // The four units members must be set first, because watchUnits registers with whatever they hold
  // and setUnitsStuff reads them.
  watchUnits(true);
  setUnitsStuff();
  inspector1Color_ = fcplot::named(&ColorMap::cyanIndex);
  inspector2Color_ = fcplot::named(&ColorMap::orangeIndex);
  inspectorsDrawn_ = plotDataValid_ = inspectorsValid_ = 0;
  levelAngle_ = 0;
  if (c && cfg) {
    c->splineBackground(params()->splineBG());
    c->histogramBins(params()->numBins());
  }
  // Only the counts are cleared here; copyVector sizes each buffer when a curve arrives.
  for (flt_pnt2_ary* v : {&overlay_, &overlay2_, &distr_, &limitPsd_, &fitLine1_, &fitLine2_}) v->count = 0;
  return this;
}

Layer* D2PlotVw::defaultApplicationLayer() {
  GraphicLayer* l = GraphicLayer::newFromXformPixeldepth(GraphicLayer::staticClass(), this, 64, 0);
  if (!l) {
    // Without a screen to draw on the window has no picture and goes on as a plain one.
    GraphicLayer::reportNoLayer(this);
    return PlotVw::defaultApplicationLayer();
  }
  // One selector serves both repainting and printing, since redraw looks at the capture state and
  // picks the path.
  l->redrawSelector(rt::sel<"redraw:">);
  l->borderWidth(0);
  l->backgroundColorIndex(insideColorIndex());
  l->mappingMode(1);
  return l;
}

Menu1* D2PlotVw::defaultMenu() {
  Menu1* menu = menuEntry(defaultWindowTypeSTR(), rt::sel<"menuSelection:">, this);
  menu->append(menuEntry("Show Controller", rt::sel<"activateControlPanel">, this));
  if (xUnitsMgr_) menu->append(submenuOf("X Units", xUnitsMgr_->perform(rt::sel<"unitsMenuCltn">).obj()));
  if (yUnitsMgr_) menu->append(submenuOf("Y Units", yUnitsMgr_->perform(rt::sel<"unitsMenuCltn">).obj()));
  menu->append(menuEntry("Copy to Clipboard", rt::sel<"copytoClipBoard">, this));
  menu->append(submenuOf("Window Control", windowControlMenuCltn()));
  return menu;
}

PT D2PlotVw::defaultExtent() const {
  const D2PlotDC* c = plotCell();
  return c ? PT(c->defaultExtent()) : pt_make(550, 300);
}

// Null when the window runs on the plain layer that defaultApplicationLayer falls back to, or on
// none. Callers test for it and skip their drawing.
GraphicLayer* D2PlotVw::plotLayer() const {
  Layer* l = applicationLayer();
  return l && l->isKindOf(GraphicLayer::staticClass()) ? static_cast<GraphicLayer*>(l) : nullptr;
}

// The panel's working copy wins over the window's configuration, so settings being edited take
// effect at once. The answer can change between calls as the panel comes and goes, and it can be
// null.
D2PlotVwCfg* D2PlotVw::params() const {
  if (controlPanel_ && controlPanel_->respondsTo(rt::sel<"working">)) {
    rt::Object* w = controlPanel_->perform(rt::sel<"working">).obj();
    if (w && w->isKindOf(D2PlotVwCfg::staticClass())) return static_cast<D2PlotVwCfg*>(w);
  }
  StdVwCfg* c = config();
  return c && c->isKindOf(D2PlotVwCfg::staticClass()) ? static_cast<D2PlotVwCfg*>(c) : nullptr;
}

D2PlotDC* D2PlotVw::plotCell() const {
  rt::Object* c = client();
  return c && c->isKindOf(D2PlotDC::staticClass()) ? static_cast<D2PlotDC*>(c) : nullptr;
}

void D2PlotVw::watchUnits(bool on) {
  // Null entries are skipped, so a window with no managers or converters can call this freely.
  // Registration has to be undone before the members are cleared, as the objects are found through
  // them.
  for (rt::Object* o : {xUnitsMgr_.get(), yUnitsMgr_.get(), xUnitsConverter_.get(), yUnitsConverter_.get()}) {
    if (!o) continue;
    if (on)
      o->addDependent(this);
    else
      o->removeDependent(this);
  }
}

// ---- units

namespace {

// The display unit of one axis, its factor from the internal unit and its precision.
void axis_units(rt::Object* converter, rt::Object* manager, int32_t internal, int32_t prec, const char* axis,
                int32_t* unit, double* factor, int16_t* dec) {
  *unit = internal;
  *factor = 1;
  *dec = int16_t(prec);
  // The outputs already hold the internal unit, a factor of 1 and the internal precision, so an
  // early return leaves a usable axis.
  UnCvtr* cv = converter_of(converter);
  if (!cv) return;
  const int32_t want = manager ? static_cast<UnitsMgr*>(manager)->currentUnits() : internal;
  int32_t shown = internal;
  // The manager's current unit is taken if the converter can reach it. Failing that, internal unit
  // 85 may still be shown as 84, and otherwise the internal unit stays.
  if (cv->canConvertFromTo(internal, want))
    shown = want;
  else if (internal == 85 && cv->canConvertFromTo(85, 84))
    shown = 84;
  // Converting 1.0 yields a pure factor that the rest of the view multiplies by, so this fits
  // units that differ by scale and not by an offset. The test f == f is false only for NaN.
  const double f = cv->convertFromTo(1.0, internal, shown);
  if (f == HUGE_VAL || !(f == f)) {
    // The converter accepted the pair but gave no factor: the axis keeps its internal unit.
    note_unconverted_axis("Profile plot", axis, internal, shown);
    return;
  }
  *unit = shown;
  *factor = f;
  *dec = int16_t(cv->convertPrecFromTo(prec, internal, shown));
  note_converted_axis("Profile plot", axis, shown);
}

}  // namespace

// Runs at the start of each draw because later steps overwrite its results: a log axis forces the
// precision to 2, and a normalized x axis resets the factor to 1 and the precision to 0.
D2PlotVw* D2PlotVw::setUnitsStuff() {
  D2PlotDC* c = plotCell();
  if (!c) return this;
  axis_units(xUnitsConverter_, xUnitsMgr_, c->internalXUnits(), c->internalXPrec(), "x axis",
             &xUnits_, &xScaleFactor_, &xPrec_);
  axis_units(yUnitsConverter_, yUnitsMgr_, c->internalYUnits(), c->internalYPrec(), "y axis",
             &yUnits_, &yScaleFactor_, &yPrec_);
  // The cell's own abbreviation wins, then the one of the display unit, then an empty text when
  // the unit is 0. The cell must return a non-null string, since its first character is read
  // directly.
  fcplot::copy_text(xUnitAbbrev_, *c->xLabelAbbrev() ? c->xLabelAbbrev() : xUnits_ ? Units::abbrevSTR(xUnits_) : "");
  fcplot::copy_text(yUnitAbbrev_, *c->yLabelAbbrev() ? c->yLabelAbbrev() : yUnits_ ? Units::abbrevSTR(yUnits_) : "");
  return this;
}

PlotVw* D2PlotVw::setControlPanel() {
  rt::Object* p = controlPanel_;
  if (!p) return this;
  // Panels differ in what they understand, so each message is sent only if the panel responds to
  // it.
  auto send = [p](rt::Sel op, rt::Value v) {
    if (p->respondsTo(op)) p->perform(op, v);
  };
  send(rt::sel<"xUnit:">, xUnits_);
  send(rt::sel<"yUnit:">, yUnits_);
  send(rt::sel<"xUnitSTR:">, static_cast<const char*>(xUnitAbbrev_));
  send(rt::sel<"yUnitSTR:">, static_cast<const char*>(yUnitAbbrev_));
  send(rt::sel<"angUnitSTR:">, "degs");
  // The panel shows one decimal more than the axis precision, so a precision of 2 gives 3 places.
  send(rt::sel<"xDecPlaces:">, int32_t(xPrec_ + 1));
  send(rt::sel<"yDecPlaces:">, int32_t(yPrec_ + 1));
  return this;
}

D2PlotVw* D2PlotVw::getParams() {
  // Copies the settings into the view before the axes are set up. It also restores tick, scale and
  // data types that the previous axis set-up may have changed. Without parameters the view keeps
  // what it has.
  D2PlotVwCfg* p = params();
  if (!p) return this;
  superPV(p->superPV());
  inspectMode(p->inspectMode());
  plotType(p->plotType());
  for (int32_t axis : {1, 2}) {
    axisTickType(axis, p->axisTickType(axis));
    axisScaleType(axis, p->axisScaleType(axis));
    axisDataType(axis, p->axisDataType(axis));
  }
  return this;
}

D2PlotVw* D2PlotVw::inspectMode(int32_t mode) {
  // The mode decides which message the layer sends for the pointer: none of use for 0, calipers
  // for 3, the inspector for the rest. Without a graphic layer only the mode is stored.
  inspectMode_ = int8_t(mode);
  if (GraphicLayer* l = plotLayer())
    l->controlSelector(mode == 0   ? rt::Sel(rt::sel<"ignore">)
                       : mode == 3 ? rt::Sel(rt::sel<"moveCalipers">)
                                   : rt::Sel(rt::sel<"moveInspector">));
  return this;
}

// ---- the data

bool D2PlotVw::copyVector(flt_pnt2_ary* to, const flt_pnt2_ary* from) {
  // A null source or one without items counts as empty, so copying it clears the target.
  const int32_t n = from && from->items ? from->count : 0;
  if (dm_resize_flt_pnt2_ary(to, n, 1) != 0) {
    // The failed resize gave the buffer up: nothing is copied and nothing is left to draw.
    to->count = 0;
    error(" Out of memory. ");
    return false;
  }
  // The copy must be deep because transformVector rewrites points in place. Sharing the cell's
  // buffer would scale the cell's data, and scale it again on the next draw.
  if (n > 0) std::memcpy(to->items, from->items, sizeof(flt_pnt2) * size_t(n));
  to->count = n;
  return true;
}

bool D2PlotVw::psdLimitShown() const {
  // The class test comes before the static_cast and guards it; both are skipped when there is no
  // cell or diagnostics are off.
  const D2PlotDC* c = plotCell();
  return c && startupSettings.diagnosticsEnabled && c->isKindOf(PwrSpDenPlot1DC::staticClass()) &&
         static_cast<const PwrSpDenPlot1DC*>(c)->limitPsdValid() == 1;
}

bool D2PlotVw::psdLimitDrawn() const {
  const D2PlotVwCfg* p = params();
  // Adds the user's choice to psdLimitShown. The limit points count in the data limits and get
  // scaled even while the curve itself is switched off.
  return psdLimitShown() && p && p->psdLimit() == 1;
}

D2PlotVw* D2PlotVw::getData() {
  D2PlotDC* c = plotCell();
  if (!c) return this;
  (void)c->putDataInto(&vectors_);  // a failure is the cell's to report; the view draws nothing
  struct Pair {
    flt_pnt2_ary* mine;
    bool valid;
    flt_pnt2_ary* theirs;
  };
  const Pair pairs[] = {{&overlay_, c->overlayValid() == 1, c->overlayVector()},
                        {&overlay2_, c->overlayValid2() == 1, c->overlayVector2()},
                        {&distr_, c->distrValid() == 1, c->distrVector()}};
  // A curve that is no longer valid is emptied, so points from an earlier draw cannot appear
  // again.
  for (const Pair& p : pairs) {
    if (p.valid)
      copyVector(p.mine, p.theirs);
    else if (p.mine->count > 0)
      p.mine->count = 0;
  }
  // Old points stay in the buffer when the limit is not shown, so later steps have to repeat the
  // test instead of looking at the count.
  if (psdLimitShown()) copyVector(&limitPsd_, static_cast<PwrSpDenPlot1DC*>(c)->limitPsdVector());
  return this;
}

D2PlotVw* D2PlotVw::findDataMinMax() {
  // The limits start reversed, so the first valid value replaces both ends. If none turns up the
  // minimum stays HUGE_VAL, which draw reads as an axis without data.
  xDataMin_ = yDataMin_ = HUGE_VAL;
  xDataMax_ = yDataMax_ = -HUGE_VAL;
  auto take = [this](const flt_pnt2& p) {
    if (p.x != kNoPoint) xDataMin_ = std::min(xDataMin_, double(p.x)), xDataMax_ = std::max(xDataMax_, double(p.x));
    if (p.y != kNoPoint) yDataMin_ = std::min(yDataMin_, double(p.y)), yDataMax_ = std::max(yDataMax_, double(p.y));
  };
  for (const flt_pnt2_ary& v : vectors_)
    for (int32_t i = 0; i < v.count; ++i) take(v.items[i]);
  if (psdLimitShown()) {
    D2PlotVwCfg* p = params();
    // A value of 0 means no extra factor, the same as 1, so the curve is not flattened to zero.
    const double factor = p && p->llFsVal()->value != 0 && p->llFsVal()->value != 1 ? p->llFsVal()->value : 1;
    for (int32_t i = 0; i < limitPsd_.count; ++i) {
      flt_pnt2& q = limitPsd_.items[i];
      if (q.x == kNoPoint) continue;
      // The height is computed from x in display units and replaces the one copied from the cell.
      // With a factor of 1, x = 1 gives 100000 and x = 10 gives about 2818. It must be done before
      // take, so that the limits include the new height.
      q.y = float(100000.0 * std::pow(double(q.x) * xScaleFactor_, -1.55) * factor);
      take(q);
    }
  }
  return this;
}

// ---- axes

bool D2PlotVw::userRange(int32_t axis, double* lo, double* hi) {
  // The open panel applies its own records (and the automatic frequency range it may compute).
  if (controlPanel_ && controlPanel_->isKindOf(D2CntrlPnl::staticClass()))
    return static_cast<D2CntrlPnl*>(controlPanel_)->setMinMax(axis, lo, hi) == 1;
  // Without an open panel of the right class, the parameters answer instead. False means no user
  // range was applied, which lets initPlot consider the cell's alternative y range.
  D2PlotVwCfg* p = params();
  return p && p->setMinMax(axis, lo, hi) == 1;
}

// Chooses the function, shift and offset for one axis from the smallest value a and largest value
// b, both already in display units. dataType is read and may be changed, so the caller must
// compare it afterwards.
D2PlotVw::AxisTransform D2PlotVw::makeTransform(int32_t scale, int8_t* dataType, double a, double b) {
  AxisTransform t;
  if (scale == 1)
    t.f = log_10;
  else if (scale == 2)
    t.f = log_e;
  else if (scale == 3)
    t.f = log_2;
  // A linear axis has no function and no lower bound, so it never needs a shift. A log axis starts
  // at kLogMin.
  t.domainMin = t.f ? kLogMin : -HUGE_VAL;
  double s = 0;
  if (a < t.domainMin) {
    // The shift lifts the smallest value to the edge of the domain: with a = -5 it is kLogMin + 5,
    // and a plus the shift is kLogMin again.
    s = t.domainMin - a;
    // Rounding may leave a + s just short of the minimum: grow by a thousandth of |a| (or by the
    // minimum itself when a is 0) until the shifted smallest value lies inside the domain.
    const double step = std::fabs(a * 0.001) > 0 ? std::fabs(a * 0.001) : t.domainMin;
    for (int guard = 0; t.domainMin > a + s && guard < 100000; ++guard) s += step;
  }
  // Absolute data that fit the domain are drawn as they are. Shifted data no longer show their
  // true values, so the branch below turns type 0 into type 1.
  if (*dataType == 0 && !(a < t.domainMin)) {
    s = 0;
    t.offset = 0;
  } else {
    if (*dataType == 0) *dataType = 1;
    // Relative data are measured from a reference point: the largest value for type 2, the
    // smallest otherwise. The shift is added by hand because it is stored in the transform only
    // afterwards.
    t.offset = t.raw(*dataType == 2 ? b + s : a + s);
  }
  t.shift = s;
  return t;
}

// Turns one axis range from internal units into transformed axis ends. It multiplies the stored
// data limits in place, so it may run only once after each findDataMinMax, or the unit factor
// would be applied twice.
bool D2PlotVw::fullAxis(int axis, double lo, double hi, bool fsApplied) {
  const int k = axis == 1 ? 0 : 1;
  double& dataMin = k == 0 ? xDataMin_ : yDataMin_;
  double& dataMax = k == 0 ? xDataMax_ : yDataMax_;
  double& axisMin = k == 0 ? xAxisMin_ : yAxisMin_;
  double& axisMax = k == 0 ? xAxisMax_ : yAxisMax_;
  const double factor = k == 0 ? xScaleFactor_ : yScaleFactor_;
  if (fsApplied) {
    // A range applied by the user replaces tick type 1 with 0 for this drawing; getParams puts the
    // chosen type back on the next draw.
    if (tickType_[k] == 1) tickType_[k] = 0;
    // Ends entered the wrong way round are exchanged. HUGE_VAL means an unset end and is not
    // swapped, since that would move the gap to the other side.
    if (lo > hi && lo != HUGE_VAL && hi != HUGE_VAL) std::swap(lo, hi);
  }
  if (lo == HUGE_VAL) lo = dataMin;
  if (hi == HUGE_VAL) hi = dataMax;
  // Written as a negation so that NaN is caught along with equal or reversed ends. A single value
  // of 5 gives the range 5 to 6, before the unit factor is applied.
  if (!(lo < hi)) hi = lo + 1;
  if (scaleType_[k] != 0) (k == 0 ? xPrec_ : yPrec_) = 2;
  // Limits and ends are scaled together, so that makeTransform and the domain test below work in
  // display units.
  dataMin *= factor;
  dataMax *= factor;
  lo *= factor;
  hi *= factor;
  const int8_t before = dataType_[k];
  xform_[k] = makeTransform(scaleType_[k], &dataType_[k], dataMin, dataMax);
  if (dataType_[k] != before) {
    // The open panel names the new type on its button; without one the configuration keeps it.
    if (controlPanel_ && controlPanel_->isKindOf(D2CntrlPnl::staticClass()))
      static_cast<D2CntrlPnl*>(controlPanel_)->axisDataType(axis, dataType_[k]);
    else if (D2PlotVwCfg* p = params())
      p->axisDataType(axis, dataType_[k]);
  }
  const AxisTransform& t = xform_[k];
  // The order is unit factor, then shift, then transform, exactly as transformVector treats the
  // points. Changing it in one place only would move the curves against the axis.
  lo += t.shift;
  hi += t.shift;
  if (lo < t.domainMin) {
    lo = t.domainMin;
    if (!(lo < hi)) hi = dataMax;
  }
  axisMin = t.apply(lo);
  axisMax = t.apply(hi);
  // An infinite or NaN end fails here, before it reaches the plotting library.
  const bool ok = axisMin < axisMax && std::isfinite(axisMin) && std::isfinite(axisMax);
  if (!ok) tb_printf(k == 0 ? "xAxisMin < xAxisMax \n" : "yAxisMin < yAxisMax \n");
  return ok;
}

namespace {

std::string axis_label(int scale, int dataType, const char* label, int32_t units, const char* abbrev) {
  // Indexed by the scale type, with 0 standing for no prefix. For example scale 1, relative data,
  // label "Freq" and unit "Hz" give "Log 10 Rel Freq (Hz)".
  static const char* const logs[4] = {"", "Log 10 ", "Log e ", "Log 2 "};
  std::string t = scale >= 1 && scale <= 3 ? logs[scale] : "";
  if (dataType != 0) t += "Rel ";
  t += label ? label : "";
  if (units != 0) {
    if (!t.empty()) t += " ";
    t += "(";
    t += abbrev;
    t += ")";
  }
  if (t.size() > 79) t.resize(79);
  return t;
}

}  // namespace

// With full equal to 1 the ranges, transforms and labels are worked out anew from the cell and the
// user's settings. Otherwise the transforms of the last full draw stay and the axes follow the
// data limits. False means nothing can be plotted.
bool D2PlotVw::initPlot(int32_t full) {
  D2PlotDC* c = plotCell();
  if (!c) return false;
  baselineHeight_ = c->baselineHeight();
  barBaseHeight_ = c->barBaseHeight();
  barWidth_ = c->barWidth();
  titleText_ = c->title();
  if (titleText_.size() > 159) titleText_.resize(159);
  GraphicLayer* l = plotLayer();
  // Without a layer the size counts as 1 by 1, which gives an aspect ratio of 1.
  const int16_t W = l ? int16_t(pt_x(l->extent())) : 1, H = l ? int16_t(pt_y(l->extent())) : 1;
  aspectRatio_ = W > 0 ? double(H) / double(W) : 1;
  // Tall windows get fewer marks along x. A 550 by 300 window has a ratio of about 0.55 and gets 5
  // and 5; 400 by 300 has 0.75 and gets 5 and 7.
  if (aspectRatio_ > 1) {
    xMajorTicks_ = 3, yMajorTicks_ = 7;
  } else {
    xMajorTicks_ = 5;
    yMajorTicks_ = aspectRatio_ < 0.6 ? 5 : 7;
  }
  bool ok = true;
  if (c->respondsTo(rt::sel<"normalizeXAxis">) && ask_int(c, rt::sel<"normalizeXAxis">) == 1) {
    // The positions written below are already final axis values. A factor of 1 and a default
    // transform replace the earlier ones, so that no old unit or log scale is applied to them.
    xScaleFactor_ = 1;
    xPrec_ = 0;
    tickType_[0] = scaleType_[0] = dataType_[0] = 0;
    xform_[0] = AxisTransform{};
    const bool linear = !c->respondsTo(rt::sel<"isLinear">) || ask_int(c, rt::sel<"isLinear">) == 1;
    const double span = linear ? 100 : 360;
    xAxisMin_ = 0, xAxisMax_ = span;
    xLabelText_ = linear ? "Linear Position (%)" : "Radial Position (deg)";
    std::snprintf(xTickFormat_, sizeof xTickFormat_, "%%.0f");
    if (controlPanel_ && controlPanel_->respondsTo(rt::sel<"xUnitSTR:">))
      controlPanel_->perform(rt::sel<"xUnitSTR:">, linear ? "%" : "deg");
    // The x values are replaced by evenly spaced positions by index: five points on the linear
    // span become 0, 25, 50, 75 and 100. A single point goes to 0, which avoids dividing by zero.
    for (flt_pnt2_ary& v : vectors_)
      for (int32_t j = 0; j < v.count; ++j) v.items[j].x = v.count > 1 ? float(j * span / (v.count - 1)) : 0.0f;
  } else {
    if (full == 1) {
      // The cell's limits are the starting values, which the user's range may replace. An end left
      // at HUGE_VAL is filled from the data in fullAxis.
      double lo = c->xAxisMin(), hi = c->xAxisMax();
      const bool applied = userRange(1, &lo, &hi);
      ok = fullAxis(1, lo, hi, applied);
      xLabelText_ = axis_label(scaleType_[0], dataType_[0], c->xLabel(), xUnits_, xUnitAbbrev_);
    } else {
      xAxisMin_ = xDataMin_, xAxisMax_ = xDataMax_;
    }
    pair_format(xAxisMin_, xAxisMax_, xPrec_, xTickFormat_);
  }
  if (full == 1) {
    double lo = c->yAxisMin(), hi = c->yAxisMax();
    // Uses the data limits, in which findDataMinMax has counted the limit curve, so that the curve
    // fits on the axis.
    if (c->isKindOf(PwrSpDenPlot1DC::staticClass()) && startupSettings.diagnosticsEnabled) lo = yDataMin_, hi = yDataMax_;
    const bool applied = userRange(2, &lo, &hi);
    // The cell's alternative range applies only when the user set none. Each end is taken
    // separately, and HUGE_VAL keeps the ordinary one.
    if (!applied && superPV_ == 1 && c->respondsTo(rt::sel<"yAxisMinSuper">)) {
      const double smin = ask_double(c, rt::sel<"yAxisMinSuper">), smax = ask_double(c, rt::sel<"yAxisMaxSuper">);
      if (smin != HUGE_VAL) lo = smin;
      if (smax != HUGE_VAL) hi = smax;
    }
    // The call stands before ok on purpose: with the operands exchanged, a failed x axis would
    // skip the y set-up.
    ok = fullAxis(2, lo, hi, applied) && ok;
    const AxisTransform& t = xform_[1];
    // Both heights go through the same factor, shift and transform as the points, or they would
    // not line up with the curves. HUGE_VAL means the cell has no such height and must stay
    // unchanged for the later tests.
    for (double* v : {&baselineHeight_, &barBaseHeight_}) {
      if (*v == HUGE_VAL) continue;
      *v = *v * yScaleFactor_ + t.shift;
      // A log axis has no value below its domain, so a lower height is moved to the edge.
      if (*v < t.domainMin) *v = t.domainMin;
      *v = t.apply(*v);
    }
    yLabelText_ = axis_label(scaleType_[1], dataType_[1], c->yLabel(), yUnits_, yUnitAbbrev_);
  } else {
    yAxisMin_ = yDataMin_, yAxisMax_ = yDataMax_;
    // Flat data would give an empty range, so a constant 4 is shown on an axis from 4 to 5.
    if (!(yAxisMin_ < yAxisMax_) && std::isfinite(yAxisMin_)) yAxisMax_ = yAxisMin_ + 1;
  }
  pair_format(yAxisMin_, yAxisMax_, yPrec_, yTickFormat_);
  if (!ok) return false;
  return drawBackground();
}

void D2PlotVw::transformVector(flt_pnt2_ary* v) const {
  // Works in place, so a second call on the same points would scale them twice; getData must fetch
  // fresh copies first. Missing coordinates keep their marker, which the arithmetic would
  // otherwise destroy.
  const AxisTransform &tx = xform_[0], &ty = xform_[1];
  for (int32_t i = 0; i < v->count; ++i) {
    flt_pnt2& p = v->items[i];
    if (p.x != kNoPoint) p.x = float(tx.apply(double(p.x) * xScaleFactor_ + tx.shift));
    if (p.y != kNoPoint) p.y = float(ty.apply(double(p.y) * yScaleFactor_ + ty.shift));
  }
}

D2PlotVw* D2PlotVw::scaleData() {
  const D2PlotDC* c = plotCell();
  for (flt_pnt2_ary& v : vectors_) transformVector(&v);
  // These conditions mirror the ones in getData, so the curves copied there are the ones scaled
  // here.
  if (c && c->overlayValid() == 1) transformVector(&overlay_);
  if (c && c->overlayValid2() == 1) transformVector(&overlay2_);
  if (c && c->distrValid() == 1) transformVector(&distr_);
  if (psdLimitShown()) transformVector(&limitPsd_);
  return this;
}

bool D2PlotVw::drawBackground() {
  GraphicLayer* l = plotLayer();
  if (!l) return false;
  const D2PlotVwCfg* p = params();
  std::string xl = xLabelText_;
  auto init = [&](int32_t dev, int flag) {
    xl = xLabelText_;  // the library cuts the label at its marks in place
    return tg_init_plot_2d(dev, aspectRatio_, xAxisMin_, yAxisMin_, xAxisMax_, yAxisMax_, tickType_[0], tickType_[1],
                           xMajorTicks_, yMajorTicks_, xTickFormat_, yTickFormat_, titleText_.c_str(), xl.data(),
                           yLabelText_.c_str(), &plotColors_, flag, &vdcLowerLeft_.x, &vdcUpperRight_.x);
  };
  int err = 0;
  // With a backing store both devices need the same axes: the screen is set up first, then the
  // memory picture, which is copied to the screen. An error at any step skips the rest.
  if (useBackingStore_ == 1) {
    err = init(l->screen(), 0);
    tg_set_distr_curve(int16_t(p && p->distrCurve() ? 1 : 0));
    if (!err) err = init(l->memory(), 1);
    if (!err) l->memoryToScreen();
  } else {
    err = init(l->screen(), 1);
  }
  if (err) {
    // The library refused the set-up (an empty range or a tick count it cannot place): the plot
    // shows no data instead of ending the program.
    noData("tg_init_plot_2d failed");
    return false;
  }
  l->clipIndicator(4);
  return true;
}

// ---- drawing

int32_t D2PlotVw::vectorColor(size_t i) const {
  const D2PlotDC* c = plotCell();
  const ColorMap* m = ColorMap::current();
  if (!m) return 0;
  switch (i) {
    case 0: return fcplot::named(&ColorMap::greenIndex);
    // The second curve steps back to light grey when the cell reports a filter, and is cyan
    // otherwise.
    case 1: return c && c->gaussFilter() ? fcplot::named(&ColorMap::lightGreyIndex) : fcplot::named(&ColorMap::cyanIndex);
    case 2: return fcplot::named(&ColorMap::blueIndex);
    case 3: return fcplot::named(&ColorMap::redIndex);
    case 4: return fcplot::named(&ColorMap::orangeIndex);
    case 5: return fcplot::named(&ColorMap::yellowIndex);
    case 6: return fcplot::named(&ColorMap::whiteIndex);
    case 7: return fcplot::named(&ColorMap::lightGreyIndex);
    case 8: return fcplot::named(&ColorMap::darkGreyIndex);
    case 9: return m->colorIndexAt(12);
    // Curves beyond the tenth share red with the fourth, so their colours no longer tell them
    // apart.
    default: return fcplot::named(&ColorMap::redIndex);
  }
}

// Computes the line at the first and last x of the range, converts both heights to the y display
// unit, extends the line to -3.5 and 3.5 and cuts it at bottom and top. The range must not be
// empty, which plotDataTo checks before calling.
void D2PlotVw::fitLine(flt_pnt2_ary* out, double slope, double offset, const flt_pnt2_ary& range, double bottom,
                       double top) {
  UnCvtr* cv = converter_of(yUnitsConverter_);
  const double x0 = range.items[0].x, xn = range.items[range.count - 1].x;
  auto height = [&](double x) {
    const double h = slope * x + offset;
    return cv ? cv->convertFromTo(h, 102, yUnits_) : h;
  };
  const double py = height(x0), qy = height(xn);
  constexpr double kLeft = -3.5, kRight = 3.5;
  double ax = kLeft, ay = py, bx = kRight, by = qy;
  // Skipped for a flat line or a single x, where m or the crossing would divide by zero; the line
  // then runs level across the full width.
  if (xn != x0 && py != qy) {
    const double m = (qy - py) / (xn - x0);
    auto at = [&](double x) { return py + m * (x - x0); };
    auto cross = [&](double y) { return x0 + (y - py) / m; };
    // Example with x from -1 to 1, slope 10, offset 50, no converter, bottom 0 and top 80: the
    // heights are 40 and 60, so the ends become 15 and 85. The right end lies too high and is
    // moved to x = 3, y = 80.
    ay = at(kLeft), by = at(kRight);
    if (m < 0 && ay > top) ax = cross(top), ay = top;
    if (m > 0 && ay < bottom) ax = cross(bottom), ay = bottom;
    if (m < 0 && by < bottom) bx = cross(bottom), by = bottom;
    if (m > 0 && by > top) bx = cross(top), by = top;
  }
  if (dm_resize_flt_pnt2_ary(out, 2, 0) != 0) {
    error(" Out of memory. ");
    out->count = 0;
    return;
  }
  out->items[0] = {float(ax), float(ay)};
  out->items[1] = {float(bx), float(by)};
  // A count of 2 tells plotDataTo that there is a line to draw; a failed resize leaves 0.
  out->count = 2;
}

// Draws the points as they stand, so they must already be in axis values. The device is a
// parameter because the same code serves the screen, the memory picture and printing.
D2PlotVw* D2PlotVw::plotDataTo(int32_t dev) {
  D2PlotDC* c = plotCell();
  const D2PlotVwCfg* p = params();
  if (!c) return this;
  const size_t n = vectors_.size();
  std::vector<int32_t> colors(n);
  // The table only borrows pointers to the view's own vectors for the calls below.
  std::vector<const flt_pnt2_ary*> table(n);
  for (size_t i = 0; i < n; ++i) colors[i] = vectorColor(i), table[i] = &vectors_[i];
  const int32_t white = fcplot::named(&ColorMap::whiteIndex);
  if (baselineHeight_ != HUGE_VAL) {
    const float a[2] = {float(xAxisMin_), float(baselineHeight_)}, b[2] = {float(xAxisMax_), float(baselineHeight_)};
    tg_draw_line(dev, a, b, white, 1, 3);
  }
  int err = 0;
  const int count = int(n);
  if (plotType_ == 0) {
    err = tg_do_plot_2d_traces(dev, table.data(), count, colors.data(), 0, 3);
    if (!err && c->sliceLabel()) tg_label_traces(dev, table.data(), count, colors.data(), 0, 3);
  } else if (plotType_ == 1) {
    err = tg_do_plot_2d_scatters(dev, table.data(), count, colors.data());
  } else if (count > 0) {
    // Bars grow from the cell's base height, or from the bottom of the axis if there is none.
    const double base = barBaseHeight_ == HUGE_VAL ? yAxisMin_ : barBaseHeight_;
    err = tg_do_plot_2d_bars(dev, table.data(), count, 1, barWidth_, base, colors.data());
  }
  // A copy, so that changing the data colour for each extra curve leaves plotColors_ alone.
  tg_colors one = plotColors_;
  auto trace = [&](const flt_pnt2_ary& v, int32_t color) {
    // After the first error the remaining curves are skipped, and that error is reported once at
    // the end.
    if (err) return;
    one.data_color = color;
    err = tg_do_plot_2d_trace(dev, &v, &one, 0);
  };
  const bool matProb = c->isKindOf(MatProbPlotDC::staticClass());
  // The first overlay is always drawn for a MatProbPlotDC cell; for other cells it depends on the
  // fit setting.
  if (c->overlayValid() == 1 && (matProb || (p && p->gaussFit()))) trace(overlay_, fcplot::named(&ColorMap::redIndex));
  if (c->overlayValid2() == 1) trace(overlay2_, white);
  if (c->distrValid() == 1 && p && p->distrCurve() == 1 && distr_.count > 0) {
    // Heights are fractions of the rounded axis range: on an axis from 10 to 50, 0.5 becomes 30.
    // The points are changed in place, and printing reuses them without a reload, so a capture
    // must not stretch them a second time.
    if (!gp_isCapturing()) {
      double r[2] = {yAxisMin_, yAxisMax_};
      if (tg_nice_axis(r, yMajorTicks_) == 0)
        for (int32_t i = 0; i < distr_.count; ++i)
          if (distr_.items[i].y != kNoPoint) distr_.items[i].y = float(distr_.items[i].y * (r[1] - r[0]) + r[0]);
    }
    trace(distr_, white);
  }
  if (psdLimitDrawn()) trace(limitPsd_, fcplot::named(&ColorMap::redIndex));
  if (matProb && p && p->fitLine() == 1 && overlay_.count > 0) {
    // The static_cast relies on the class test held in matProb.
    const auto* mp = static_cast<const MatProbPlotDC*>(c);
    double r[2] = {yAxisMin_, yAxisMax_};
    if (tg_nice_axis(r, yMajorTicks_) == 0) {
      const int32_t color = gp_isCapturing() && gp_usingPrintColors() ? white : fcplot::named(&ColorMap::yellowIndex);
      fitLine(&fitLine1_, mp->slope1(), mp->offset1(), overlay_, r[0], r[1]);
      if (fitLine1_.count == 2) trace(fitLine1_, color);
      if (overlay2_.count > 0) {
        fitLine(&fitLine2_, mp->slope2(), mp->offset2(), overlay2_, r[0], r[1]);
        if (fitLine2_.count == 2) trace(fitLine2_, color);
      }
    }
  }
  if (err) tb_print_err(err);
  return this;
}

D2PlotVw* D2PlotVw::plotData() {
  GraphicLayer* l = plotLayer();
  if (!l) return this;
  plotDataTo(useBackingStore_ == 1 ? l->currentDev() : l->screen());
  // Mode 0 has nothing to inspect, calipers count as valid once placed, and for other modes
  // initInspectors decides whether there is a value to show.
  if (inspectMode_ == 0)
    inspectorsValid_ = 0;
  else if (inspectMode_ == 3)
    initCalipers(), inspectorsValid_ = 1;
  else
    inspectorsValid_ = initInspectors();
  // The new picture holds no inspectors yet, so the flag is cleared before drawInspectors runs.
  inspectorsDrawn_ = 0;
  if (controlPanel_ && controlPanel_->visible()) {
    showInspVals();
    if (inspectorsValid_ == 1) {
      drawInspectors();
    } else if (inspectMode_ != 0) {
      // The finished curves are brought to the screen before the message, because the caller's own
      // updatePlot comes later.
      updatePlot();
      gp_releasePointer();
      showMessage(" No valid data to inspect ", 1.0f, false);
    }
  }
  return this;
}

D2PlotVw* D2PlotVw::updatePlot() {
  GraphicLayer* l = plotLayer();
  if (!l) return this;
  // With a backing store the drawing went to memory and becomes visible only through
  // updateGraphic.
  if (useBackingStore_ == 1) {
    make_picture_current(l->currentDev());
    l->updateGraphic();
  } else {
    make_picture_current(l->screen());
  }
  return this;
}

D2PlotVw* D2PlotVw::erasePlot() {
  GraphicLayer* l = plotLayer();
  if (!l) return this;
  const int32_t dev = l->currentDev();
  clear_control(dev, 1);
  background_color_index(dev, insideColorIndex());
  clear_view_surface(dev);
  return this;
}

D2PlotVw* D2PlotVw::clearPlot() {
  GraphicLayer* l = plotLayer();
  if (!l) return this;
  const int32_t dev = l->currentDev();
  // Unlike erasePlot this fills with the plot's own background colour; drawAgain uses it when the
  // axes need no new set-up.
  clear_control(dev, 17);
  background_color_index(dev, plotColors_.plot_background);
  clear_view_surface(dev);
  return this;
}

void D2PlotVw::noData(const char* why) {
  tb_printf("%s\n", why);
  // Clearing the flag makes drawAgain return at once and printPlot erase the window, until a later
  // draw finds valid data.
  plotDataValid_ = 0;
  erasePlot();
  if (controlPanel_ && controlPanel_->respondsTo(rt::sel<"clearAll">)) controlPanel_->perform(rt::sel<"clearAll">);
}

namespace {
// The open batches and the plots they hold back, in the order first asked (main thread only).
int g_drawBatchDepth = 0;
// The pointers are not owned. A plot takes itself off the list in terminate, and draw keeps each
// plot on it at most once.
std::vector<D2PlotVw*> g_drawsHeld;
uint64_t g_drawsMade = 0;
}  // namespace

D2PlotVw::DrawBatch::DrawBatch() { ++g_drawBatchDepth; }

D2PlotVw::DrawBatch::~DrawBatch() {
  // Batches nest, and only the end of the outermost one makes the held draws.
  if (--g_drawBatchDepth > 0) return;
  // One at a time: a draw may free another held plot, whose terminate takes it off the list.
  while (!g_drawsHeld.empty()) {
    D2PlotVw* v = g_drawsHeld.front();
    // The plot leaves the list before it draws, since drawing may change the list. The depth is 0
    // by now, so draw does not put the plot back.
    g_drawsHeld.erase(g_drawsHeld.begin());
    if (!v->isReleased()) v->draw();
  }
}

bool D2PlotVw::batchOpen() { return g_drawBatchDepth > 0; }

uint64_t D2PlotVw::drawsMade() { return g_drawsMade; }

PlotVw* D2PlotVw::draw() {
  // Inside a batch the plot is only noted, so three changes to it cost one draw at the end. Plots
  // for which drawsEachChange holds draw at once.
  if (g_drawBatchDepth > 0 && !drawsEachChange()) {
    if (std::find(g_drawsHeld.begin(), g_drawsHeld.end(), this) == g_drawsHeld.end()) g_drawsHeld.push_back(this);
    return this;
  }
  ++g_drawsMade;
  // The units come first because the panel is sent their results, and the later axis set-up uses
  // the factors.
  setUnitsStuff();
  setControlPanel();
  inspectorsValid_ = 0;
  D2PlotDC* c = plotCell();
  // The request has to precede dataValid, as it may change what the cell holds.
  if (c) c->requestData();
  plotDataValid_ = c ? c->dataValid() : 0;
  Cursor::cursorOff();
  if (plotDataValid_ == 1) {
    levelAngle_ = 0;
    getParams();
    getData();
    findDataMinMax();
    // Valid data without one valid value on an axis draw as no data.
    if (!(xDataMin_ < HUGE_VAL) || !(yDataMin_ < HUGE_VAL)) {
      noData(!(xDataMin_ < HUGE_VAL) ? "xDataMin < HUGE_VAL " : "yDataMin < HUGE_VAL ");
    } else if (initPlot(1)) {
      scaleData();
      plotData();
      lastDrawTime_ = u_time_sec();
    } else if (plotDataValid_ == 1) {
      // Reached when an axis range failed. If the library refused the set-up, drawBackground has
      // already called noData and cleared the flag, so the cleanup is not repeated.
      noData("no data");
    }
  } else {
    erasePlot();
    if (controlPanel_ && controlPanel_->respondsTo(rt::sel<"clearAll">)) controlPanel_->perform(rt::sel<"clearAll">);
  }
  updatePlot();
  gp_releasePointer();
  Cursor::cursorOn();
  return this;
}

D2PlotVw* D2PlotVw::drawAgain(int32_t flag) {
  if (plotDataValid_ != 1) return this;
  // The last pass left the copies scaled, so they are fetched again from the cell. No new data is
  // requested, unlike in draw.
  getData();
  Cursor::cursorOff();
  if (needsInit() == 1) {
    findDataMinMax();
    if (!initPlot(0)) {
      // This early exit must still show the picture and turn the cursor back on, as the normal
      // path does.
      updatePlot();
      Cursor::cursorOn();
      return this;
    }
    scaleData();
  } else {
    scaleData();
    // With any other flag the curves are drawn over the present picture.
    if (flag == 1) clearPlot();
  }
  plotData();
  updatePlot();
  gp_releasePointer();
  Cursor::cursorOn();
  return this;
}

D2PlotVw* D2PlotVw::redraw(int32_t) {
  if (gp_isCapturing())
    printPlot();
  else
    draw();
  return this;
}

D2PlotVw* D2PlotVw::printPlot() {
  GraphicLayer* l = plotLayer();
  Cursor::cursorOff();
  // Uses the axes and scaled points of the last draw without reloading them, so the print matches
  // what was drawn.
  if (plotDataValid_ == 1 && l && drawBackground()) {
    plotDataTo(l->currentDev());
    if (inspectMode_ != 0 && controlPanel_ && controlPanel_->visible()) {
      // The flag describes the inspectors on the screen. It is cleared to draw them into the print
      // and then put back, so that the screen state is not lost.
      const int32_t drawn = inspectorsDrawn_;
      inspectorsDrawn_ = 0;
      drawInspectors();
      inspectorsDrawn_ = drawn;
    }
  } else {
    erasePlot();
  }
  updatePlot();
  Cursor::cursorOn();
  return this;
}

// ---- notices and release

void D2PlotVw::updateBecause(rt::Object* sender, rt::Sel aspect) {
  PlotVw::updateBecause(sender, aspect);
  if (!sender) return;
  auto is = [&aspect](rt::Sel s) { return aspect == s; };
  // The units objects are watched only while the configuration is active.
  if (sender == config()) {
    if (is(rt::sel<"activate">))
      watchUnits(true);
    else if (is(rt::sel<"deactivate">))
      watchUnits(false);
    return;
  }
  auto panelSays = [this](rt::Sel op) {
    if (controlPanel_ && controlPanel_->respondsTo(op)) controlPanel_->perform(op);
  };
  if (sender == xUnitsMgr_ && is(rt::sel<"currentUnits">)) {
    // Drawing first refreshes the units and sends them to the panel, so its full-scale controls
    // are updated with the new ones. Inside a batch the draw is held and the controls are updated
    // before it.
    draw();
    panelSays(rt::sel<"updateXFsCntrls">);
    return;
  }
  if (sender == yUnitsMgr_ && is(rt::sel<"currentUnits">)) {
    draw();
    panelSays(rt::sel<"updateYFsCntrls">);
    return;
  }
  if ((sender == xUnitsConverter_ || sender == yUnitsConverter_) && is(rt::sel<"changed">)) {
    draw();
    return;
  }
  if (!controlPanel_ || sender != controlPanel_) return;
  D2PlotDC* c = plotCell();
  const D2PlotVwCfg* p = params();
  // These notices need no more than a draw, because getParams and the drawing steps read the
  // settings again each time.
  static const rt::Sel redraws[] = {rt::sel<"userReset">,
                                    rt::sel<"inspectMode:">,
                                    rt::sel<"plotType:">,
                                    rt::sel<"gaussFitState">,
                                    rt::sel<"distrCurveState">,
                                    rt::sel<"psdLimitState">,
                                    rt::sel<"autoFreqState">,
                                    rt::sel<"changeXAxisScaleTypeUp">,
                                    rt::sel<"changeXAxisScaleTypeDown">,
                                    rt::sel<"changeYAxisScaleTypeUp">,
                                    rt::sel<"changeYAxisScaleTypeDown">,
                                    rt::sel<"fitLineState">};
  // Outside mode 2 the cell's second inspector points are cleared. There is no return, since the
  // same notice is in the redraw list below.
  if (is(rt::sel<"inspectMode:">) && c && c->isKindOf(MatProbPlotDC::staticClass()) && p && p->inspectMode() != 2)
    c->setInspector2XvalPoint2(flt_pnt2{kNoPoint, kNoPoint}, flt_pnt2{kNoPoint, kNoPoint});
  if (is(rt::sel<"splineBGState">)) {
    if (c && p) c->splineBackground(p->splineBG());
    draw();
    return;
  }
  if (is(rt::sel<"numOfBins:">)) {
    if (c && p) {
      // A new bin count changes the cell's curves, so the cell has to process its data before the
      // draw.
      c->histogramBins(p->numBins());
      c->process();
    }
    draw();
    return;
  }
  for (rt::Sel s : redraws)
    if (is(s)) {
      draw();
      return;
    }
}

void D2PlotVw::terminate() {
  // Must happen before the plot goes away, or a closing batch would draw through a dangling
  // pointer.
  g_drawsHeld.erase(std::remove(g_drawsHeld.begin(), g_drawsHeld.end(), this), g_drawsHeld.end());
  D2PlotDC::freeCurves(&vectors_);
  for (flt_pnt2_ary* v : {&overlay_, &overlay2_, &distr_, &limitPsd_, &fitLine1_, &fitLine2_})
    dm_free_flt_pnt2_ary(v);
  // The dependencies are removed while the members still point at the objects; clearing the
  // members first would leave this view registered with them.
  watchUnits(false);
  xUnitsMgr_ = yUnitsMgr_ = xUnitsConverter_ = yUnitsConverter_ = nullptr;
  PlotVw::terminate();
}
