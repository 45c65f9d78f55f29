/*
 * Ties the life of the two axis managers to the configuration: they are made once the base class
 * is initialized, engaged and disengaged together with the client, duplicated for a copy and freed
 * at the end.
 */
#include "views/plots/slc_plot_vw_cfg.h"

#include "runtime/class.h"
#include "runtime/class_def.h"

TS_CLASS(SlcPlotVwCfg, PlotVwCfg, TS_PLOT_VW_CFG_DESC "@@", rt::Archivable::yes, TS_FIELDS(xUnitsMgr_, yUnitsMgr_),
         TS_OP("xUnitsMgr", xUnitsMgr), TS_OP("yUnitsMgr", yUnitsMgr), TS_OP("xUnitsNameSTR", xUnitsNameSTR),
         TS_OP("xUnitsAbbrevSTR", xUnitsAbbrevSTR), TS_OP("yUnitsNameSTR", yUnitsNameSTR),
         TS_OP("yUnitsAbbrevSTR", yUnitsAbbrevSTR));

Config* SlcPlotVwCfg::initInterface() {
  PlotVwCfg::initInterface();
  xUnitsMgr_ = plot_units_mgr(this, rt::sel<"xUnitsMgrClass">);
  yUnitsMgr_ = plot_units_mgr(this, rt::sel<"yUnitsMgrClass">);
  return this;
}

int32_t SlcPlotVwCfg::engageClients() {
  return plot_units_engage(PlotVwCfg::engageClients(), this, xUnitsMgr_, yUnitsMgr_);
}

Config* SlcPlotVwCfg::disengageClients() {
  PlotVwCfg::disengageClients();
  plot_units_disengage(xUnitsMgr_, yUnitsMgr_);
  return this;
}

rt::Object* SlcPlotVwCfg::copy() {
  auto* c = static_cast<SlcPlotVwCfg*>(PlotVwCfg::copy());
  if (!c) return nullptr;
  // The copy's fields are overwritten with managers of its own, because each configuration frees
  // its two in terminate and a shared one would be freed twice.
  c->xUnitsMgr_ = plot_units_mgr_like(xUnitsMgr_, masterConfig());
  c->yUnitsMgr_ = plot_units_mgr_like(yUnitsMgr_, masterConfig());
  return c;
}

void SlcPlotVwCfg::terminate() {
  // Freed first, while this object's fields can still be used.
  plot_units_free(&xUnitsMgr_, &yUnitsMgr_);
  PlotVwCfg::terminate();
}
