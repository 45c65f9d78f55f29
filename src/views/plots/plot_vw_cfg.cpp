/*
 * Links a plot window's saved settings to the data cell it shows. Questions about validity and
 * time go to the client by selector, so a client that lacks the operation counts as having no
 * data, and the client's "changed" notice is sent on as the configuration's own. The map variant
 * adds two units managers, which follow the client through engaging, disengaging, copying and
 * release. The plot_units_ functions do that work on plain object pointers and accept null for a
 * missing manager.
 */
#include "views/plots/plot_vw_cfg.h"

#include "results/unit_converters/units.h"
#include "results/unit_converters/units_mgr.h"
#include "runtime/class.h"
#include "runtime/class_def.h"

TS_CLASS(PlotVwCfg, StdVwCfg, TS_PLOT_VW_CFG_DESC, rt::Archivable::yes, TS_FIELDS(controlPanelConfig_),
         TS_OP("controlPanelConfig", controlPanelConfig), TS_OP("dataValid", dataValid),
         TS_OP("timeStamp", timeStamp));

Config* PlotVwCfg::initInterface() {
  StdVwCfg::initInterface();
  controlPanelConfig_ = nullptr;
  return this;
}

const rt::Class* PlotVwCfg::normalViewClass() {
  subclassResponsibility(rt::sel<"normalViewClass">);
  return nullptr;
}

const rt::Class* PlotVwCfg::iconViewClass() { return rt::class_named("PlotIconVw"); }

// Passing the configuration already held changes nothing; passing null releases the held one.
PlotVwCfg* PlotVwCfg::controlPanelConfig(Config* c) {
  // The configuration owns its panel's: one that is replaced goes.
  if (Config* old = controlPanelConfig_; old && old != c) {
    // The field is emptied first, so a call back into this object during the release finds no
    // dying panel configuration.
    controlPanelConfig_ = nullptr;
    if (old->backConfig()) old->removeFromBackConfig();
    old->free();
  }
  controlPanelConfig_ = c;
  return this;
}

int32_t PlotVwCfg::dataValid() {
  rt::Object* c = client();
  return c && c->respondsTo(rt::sel<"dataValid">) ? int32_t(c->perform(rt::sel<"dataValid">).integer()) : 0;
}

double PlotVwCfg::timeStamp() {
  rt::Object* c = client();
  return c && c->respondsTo(rt::sel<"timeStamp">) ? c->perform(rt::sel<"timeStamp">).dbl() : 0;
}

// Notices from other senders, and other aspects of the client, stop at the base class.
void PlotVwCfg::updateBecause(rt::Object* sender, rt::Sel aspect) {
  StdVwCfg::updateBecause(sender, aspect);
  if (sender && sender == client() && aspect == rt::Sel(rt::sel<"changed">)) changed(rt::sel<"changed">);
}

rt::Object* PlotVwCfg::copy() {
  auto* c = static_cast<PlotVwCfg*>(StdVwCfg::copy());
  if (c && controlPanelConfig_) c->controlPanelConfig_ = static_cast<Config*>(controlPanelConfig_->copy());
  return c;
}

// The panel's configuration is released before the base class takes down the rest of this one.
void PlotVwCfg::terminate() {
  if (Config* p = controlPanelConfig_) {
    controlPanelConfig_ = nullptr;
    if (p->backConfig()) p->removeFromBackConfig();
    p->free();
  }
  StdVwCfg::terminate();
}

// ---- MatPlotVwCfg

TS_CLASS(MatPlotVwCfg, PlotVwCfg, TS_MAT_PLOT_VW_CFG_DESC, rt::Archivable::yes, TS_FIELDS(xyUnitsMgr_, zUnitsMgr_),
         TS_OP("xyUnitsMgr", xyUnitsMgr), TS_OP("zUnitsMgr", zUnitsMgr), TS_OP("xyUnitsNameSTR", xyUnitsNameSTR),
         TS_OP("zUnitsNameSTR", zUnitsNameSTR), TS_OP("xyUnitsAbbrevSTR", xyUnitsAbbrevSTR),
         TS_OP("zUnitsAbbrevSTR", zUnitsAbbrevSTR));

// Null also results when the client does not know classOp. The manager is asked for under cfg's
// master configuration.
rt::Object* plot_units_mgr(Config* cfg, rt::Sel classOp) {
  rt::Object* c = cfg->client();
  if (!c || !c->respondsTo(classOp)) return nullptr;
  const rt::Class* cls = c->perform(classOp).cls();
  return cls ? UnitsMgr::masterConfig(cls, cfg->masterConfig()) : nullptr;
}

rt::Object* MatPlotVwCfg::newUnitsMgr(rt::Sel classOp) { return plot_units_mgr(this, classOp); }

Config* MatPlotVwCfg::initInterface() {
  PlotVwCfg::initInterface();
  // The client is asked for its manager classes here, so one that is not yet set at this point
  // leaves both managers null.
  xyUnitsMgr_ = newUnitsMgr(rt::sel<"xyUnitsMgrClass">);
  zUnitsMgr_ = newUnitsMgr(rt::sel<"zUnitsMgrClass">);
  return this;
}

const char* plot_units_name(rt::Object* m) {
  return m ? Units::nameSTR(static_cast<UnitsMgr*>(m)->currentUnits()) : "";
}
const char* plot_units_abbrev(rt::Object* m) {
  return m ? Units::abbrevSTR(static_cast<UnitsMgr*>(m)->currentUnits()) : "";
}

const char* MatPlotVwCfg::xyUnitsNameSTR() const { return plot_units_name(xyUnitsMgr_); }
const char* MatPlotVwCfg::zUnitsNameSTR() const { return plot_units_name(zUnitsMgr_); }
const char* MatPlotVwCfg::xyUnitsAbbrevSTR() const { return plot_units_abbrev(xyUnitsMgr_); }
const char* MatPlotVwCfg::zUnitsAbbrevSTR() const { return plot_units_abbrev(zUnitsMgr_); }

// An answer of 0 is carried through: once ok is 0, no later manager is engaged and 0 is returned.
int32_t plot_units_engage(int32_t ok, Config* cfg, rt::Object* first, rt::Object* second) {
  for (rt::Object* m : {first, second})
    if (ok && m) ok = static_cast<UnitsMgr*>(m)->engageClients(cfg->masterConfig());
  return ok;
}

void plot_units_disengage(rt::Object* first, rt::Object* second) {
  for (rt::Object* m : {first, second})
    if (m) static_cast<UnitsMgr*>(m)->disengageClients();
}

// Takes the addresses of the slots so that each is null afterwards and a second call does nothing.
void plot_units_free(rt::Object** first, rt::Object** second) {
  for (rt::Object** m : {first, second}) {
    if (*m) (*m)->free();
    *m = nullptr;
  }
}

int32_t MatPlotVwCfg::engageClients() {
  return plot_units_engage(PlotVwCfg::engageClients(), this, xyUnitsMgr_, zUnitsMgr_);
}

Config* MatPlotVwCfg::disengageClients() {
  PlotVwCfg::disengageClients();
  plot_units_disengage(xyUnitsMgr_, zUnitsMgr_);
  return this;
}

// The new manager belongs to the given master and takes over only the current units of m.
rt::Object* plot_units_mgr_like(rt::Object* m, Config* master) {
  if (!m) return nullptr;
  UnitsMgr* n = UnitsMgr::masterConfig(m->isA(), master);
  if (n) n->currentUnits(static_cast<UnitsMgr*>(m)->currentUnits());
  return n;
}

rt::Object* MatPlotVwCfg::copy() {
  auto* c = static_cast<MatPlotVwCfg*>(PlotVwCfg::copy());
  if (!c) return nullptr;
  // Both slots of the copy are overwritten, so terminate on either configuration frees only its
  // own managers.
  c->xyUnitsMgr_ = plot_units_mgr_like(xyUnitsMgr_, masterConfig());
  c->zUnitsMgr_ = plot_units_mgr_like(zUnitsMgr_, masterConfig());
  return c;
}

void MatPlotVwCfg::terminate() {
  plot_units_free(&xyUnitsMgr_, &zUnitsMgr_);
  PlotVwCfg::terminate();
}

