/*
 * Keeps a profile plot's saved choices and turns the axis limits the user stored into limits the
 * plot can draw with. Set-up fills in the defaults, obtains one units manager per axis and builds
 * the control panel's configuration. Engaging the clients engages the managers as well, and for a
 * power spectrum it may swap the x manager. setMinMax converts stored limits from the client's
 * standard units to its internal units before a range is computed. The manager pointers need care
 * throughout: copy replaces them and terminate gives them up.
 */
#include "views/plots/profile_plot_vw_cfg.h"

#include <cmath>

#include "results/unit_converters/units.h"
#include "results/unit_converters/units_mgr.h"
#include "runtime/ask.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/plot_range.h"

// The descriptor string and TS_FIELDS follow one order, with the y full-scale record ahead of the
// x one, so a field that is added or moved has to change in both. The name setMinMax::: is bound
// to the variant taking untyped pointers, not to the typed overloads.
TS_CLASS(D2PlotVwCfg, PlotVwCfg,
         TS_PLOT_VW_CFG_DESC "@@ciiic{c{id}{id}}{c{id}{id}}[2c][2c][2c]C{id}iiiiiii", rt::Archivable::yes,
         TS_FIELDS(xUnitsMgr_, yUnitsMgr_, plotType_, scalesShown_, stackingOn_, superPV_, inspectMode_, yFsVals_,
                   xFsVals_, tick_, scale_, data_, axesCtl_, llFsVal_, numBins_, distrCurve_, gaussFit_, psdLimit_,
                   autoFreq_, splineBG_, fitLine_),
         TS_OP("normalCPCfgClass", normalCPCfgClass), TS_OP("xUnitsMgr", xUnitsMgr), TS_OP("yUnitsMgr", yUnitsMgr),
         TS_OP("xUnitsNameSTR", xUnitsNameSTR), TS_OP("xUnitsAbbrevSTR", xUnitsAbbrevSTR),
         TS_OP("yUnitsNameSTR", yUnitsNameSTR), TS_OP("yUnitsAbbrevSTR", yUnitsAbbrevSTR),
         TS_OP("plotType", plotType), TS_OP("plotType:", plotType), TS_OP("inspectMode", inspectMode),
         TS_OP("inspectMode:", inspectMode), TS_OP("scalesShown", scalesShown), TS_OP("scalesShown:", scalesShown),
         TS_OP("stackingOn", stackingOn), TS_OP("stackingOn:", stackingOn), TS_OP("superPV", superPV),
         TS_OP("superPV:", superPV), TS_OP("numBins", numBins), TS_OP("numBins:", numBins),
         TS_OP("distrCurve", distrCurve), TS_OP("distrCurve:", distrCurve), TS_OP("gaussFit", gaussFit),
         TS_OP("gaussFit:", gaussFit), TS_OP("psdLimit", psdLimit), TS_OP("psdLimit:", psdLimit),
         TS_OP("autoFreq", autoFreq), TS_OP("autoFreq:", autoFreq), TS_OP("splineBG", splineBG),
         TS_OP("splineBG:", splineBG), TS_OP("fitLine", fitLine), TS_OP("fitLine:", fitLine),
         TS_OP("axesCtl", axesCtl), TS_OP("axesCtl:", axesCtl), TS_OP("axisTickType:", axisTickType),
         TS_OP("axisTickType::", axisTickType), TS_OP("axisScaleType:", axisScaleType),
         TS_OP("axisScaleType::", axisScaleType), TS_OP("axisDataType:", axisDataType),
         TS_OP("axisDataType::", axisDataType), TS_OP("setMinMax:::", setMinMaxRecords));


Config* D2PlotVwCfg::initInterface() {
  PlotVwCfg::initInterface();
  rt::Object* c = client();
  xUnitsMgr_ = plot_units_mgr(this, rt::sel<"xUnitsMgrClass">);
  yUnitsMgr_ = plot_units_mgr(this, rt::sel<"yUnitsMgrClass">);
  if (const rt::Class* panelClass = normalCPCfgClass()) {
    Config* panel = Config::createInterfaceFor(panelClass, nullptr, masterConfig());
    // The title is the client's label, or empty when there is no client or it does not answer
    // labelSTR.
    if (panel && panel->respondsTo(rt::sel<"titleSTR:">))
      panel->perform(rt::sel<"titleSTR:">, c && c->respondsTo(rt::sel<"labelSTR">) ? c->perform(rt::sel<"labelSTR">).str()
                                                                                    : "");
    controlPanelConfig_ = panel;
  }
  plotType_ = int8_t(ask_int(c, rt::sel<"plotType">));
  scalesShown_ = stackingOn_ = superPV_ = 0;
  inspectMode_ = 0;
  xFsVals_ = yFsVals_ = fsValsInfo{};
  tick_[0] = 2, tick_[1] = 1;
  // Spectral densities span decades: both axes start logarithmic.
  const rt::Class* psd = rt::class_named("PwrSpDenPlot1DC");
  // isKindOf accepts subclasses too. With no client, or no class registered under that name, both
  // axes start at 0.
  const int8_t scale = c && psd && c->isKindOf(psd) ? 1 : 0;
  scale_[0] = scale_[1] = scale;
  data_[0] = data_[1] = 0;
  axesCtl_ = 0;
  llFsVal_ = {1, 1.0};
  numBins_ = distrCurve_ = psdLimit_ = autoFreq_ = splineBG_ = 0;
  gaussFit_ = fitLine_ = 1;
  return this;
}

// Until the profile plot view is linked in, a window answers a message instead.
const rt::Class* D2PlotVwCfg::normalViewClass() {
  const rt::Class* view = rt::class_named("D2PlotVw");
  return view ? view : rt::class_named("LaterPlotVw");
}
const rt::Class* D2PlotVwCfg::normalCPCfgClass() { return rt::class_named("D2CntrlPnlCfg"); }


const char* D2PlotVwCfg::xUnitsNameSTR() const { return plot_units_name(xUnitsMgr_); }
const char* D2PlotVwCfg::xUnitsAbbrevSTR() const { return plot_units_abbrev(xUnitsMgr_); }
const char* D2PlotVwCfg::yUnitsNameSTR() const { return plot_units_name(yUnitsMgr_); }
const char* D2PlotVwCfg::yUnitsAbbrevSTR() const { return plot_units_abbrev(yUnitsMgr_); }

int32_t D2PlotVwCfg::setMinMax(int32_t axis, double* min, double* max) {
  return setMinMax(axis, axis == 1 ? &xFsVals_ : &yFsVals_, min, max);
}

// The axis code arrives through a pointer here, so a null one has to be caught before it is read;
// null min or max is left to setMinMax.
int32_t D2PlotVwCfg::setMinMaxRecords(void* axis, void* min, void* max) {
  return axis ? setMinMax(*static_cast<int32_t*>(axis), static_cast<double*>(min), static_cast<double*>(max)) : 0;
}

// Works on a copy of the record, so converting never alters the stored limits. The caller's range
// is handed on only in the last step, once each set limit has been converted.
int32_t D2PlotVwCfg::setMinMax(int32_t axis, const fsValsInfo* fs, double* min, double* max) {
  if (!fs || !min || !max || (!fs->first.set && !fs->second.set)) return 0;
  fsValsInfo v = *fs;
  rt::Object* c = client();
  const bool x = axis == 1;
  const rt::Sel op = x ? rt::Sel(rt::sel<"xUnitsConverter">) : rt::Sel(rt::sel<"yUnitsConverter">);
  rt::Object* converter = c && c->respondsTo(op) ? c->perform(op).obj() : nullptr;
  // Without a converter the stored values are used unchanged.
  if (converter && converter->respondsTo(rt::sel<"convert:from:to:">)) {
    const int32_t from = ask_int(c, x ? rt::Sel(rt::sel<"standardXUnits">) : rt::Sel(rt::sel<"standardYUnits">));
    const int32_t to = ask_int(c, x ? rt::Sel(rt::sel<"internalXUnits">) : rt::Sel(rt::sel<"internalYUnits">));
    for (fsEntry* e : {&v.first, &v.second}) {
      if (!e->set) continue;
      e->value = converter->perform(rt::sel<"convert:from:to:">, e->value, from, to).dbl();
      // HUGE_VAL marks a failed conversion. Leaving here keeps the caller's range intact even if
      // the first limit had already converted.
      if (e->value == HUGE_VAL) return 0;
    }
  }
  // A limit that is not set goes in as automatic. With only the first one set, to 2, and no
  // converter, the pair is fixed at 2 and automatic.
  const plotLimitSetting first{v.first.set ? PLOT_LIMIT_FIXED : PLOT_LIMIT_AUTO, v.first.value};
  const plotLimitSetting second{v.second.set ? PLOT_LIMIT_FIXED : PLOT_LIMIT_AUTO, v.second.value};
  computePlotMinMax(v.mode, first, second, min, max);
  return 1;
}

int32_t D2PlotVwCfg::engageClients() {
  int32_t ok = plot_units_engage(PlotVwCfg::engageClients(), this, xUnitsMgr_, yUnitsMgr_);
  // A power spectrum's frequencies are always shown with the lateral spatial-frequency units.
  const rt::Class* spectrum = rt::class_named("PwrSpectPlot1DC");
  rt::Object* c = client();
  // Only the exact spectrum class qualifies, not its subclasses, and a manager that already has
  // the right class is kept.
  if (ok && c && spectrum && c->isA() == spectrum && (!xUnitsMgr_ || !xUnitsMgr_->isMemberOf(LtSfUnitsMgr::staticClass()))) {
    if (xUnitsMgr_) xUnitsMgr_->free();
    xUnitsMgr_ = UnitsMgr::masterConfig(LtSfUnitsMgr::staticClass(), masterConfig());
    // The new manager missed the engaging above, so it is engaged here and its result becomes the
    // answer. If none was obtained, ok keeps its earlier value.
    if (xUnitsMgr_) ok = static_cast<UnitsMgr*>(xUnitsMgr_)->engageClients();
  }
  return ok;
}

Config* D2PlotVwCfg::disengageClients() {
  PlotVwCfg::disengageClients();
  plot_units_disengage(xUnitsMgr_, yUnitsMgr_);
  return this;
}


rt::Object* D2PlotVwCfg::copy() {
  auto* c = static_cast<D2PlotVwCfg*>(PlotVwCfg::copy());
  if (!c) return nullptr;
  // engageClients and terminate release managers through these pointers, so the copy takes its own
  // results from plot_units_mgr_like instead of keeping what the base copy left in them.
  c->xUnitsMgr_ = plot_units_mgr_like(xUnitsMgr_, masterConfig());
  c->yUnitsMgr_ = plot_units_mgr_like(yUnitsMgr_, masterConfig());
  return c;
}

void D2PlotVwCfg::terminate() {
  // The managers go before the base class is torn down, and are passed by address so that the
  // helper can reach the pointers themselves.
  plot_units_free(&xUnitsMgr_, &yUnitsMgr_);
  PlotVwCfg::terminate();
}
