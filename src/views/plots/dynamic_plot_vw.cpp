/*
 * Ties a plot configuration to the dynamic manager of its client's application by making it the
 * manager's dependent. Registration runs at set-up and again when the view is initialised, and is
 * undone in terminate.
 */
#include "views/plots/dynamic_plot_vw.h"

#include "runtime/class.h"
#include "runtime/class_def.h"

TS_CLASS(DynamicPlotVwCfg, D2PlotVwCfg, TS_PLOT_VW_CFG_DESC "@@ciiic{c{id}{id}}{c{id}{id}}[2c][2c][2c]C{id}iiiiiii",
         rt::Archivable::yes, TS_FIELDS(), TS_OP("registerWithManager", registerWithManager));
TS_CLASS(DynamicPlotVw, D2PlotVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS());

rt::Object* DynamicPlotVwCfg::dynamicMgrOf(rt::Object* client) {
  rt::Object* app = client && client->respondsTo(rt::sel<"masterModel">) ? client->perform(rt::sel<"masterModel">).obj()
                                                                         : nullptr;
  // Each step asks first whether the object knows the message, so a missing client, application or
  // manager ends in null.
  return app && app->respondsTo(rt::sel<"dynamicMgr">) ? app->perform(rt::sel<"dynamicMgr">).obj() : nullptr;
}

Config* DynamicPlotVwCfg::initInterface() {
  D2PlotVwCfg::initInterface();
  return registerWithManager();
}

DynamicPlotVwCfg* DynamicPlotVwCfg::registerWithManager() {
  rt::Object* m = dynamicMgrOf(client());
  if (!m) return this;
  // Leaves the former manager before joining another, so the configuration is not a dependent of
  // both.
  if (mgr_ && mgr_ != m) mgr_->removeDependent(this);
  mgr_ = m;
  m->addDependent(this);
  return this;
}

rt::Object* DynamicPlotVwCfg::copy() {
  auto* c = static_cast<DynamicPlotVwCfg*>(D2PlotVwCfg::copy());
  // The copy was never added as a dependent, so it must not hold a manager its terminate would
  // then leave.
  if (c) c->mgr_ = nullptr;
  return c;
}

void DynamicPlotVwCfg::terminate() {
  if (mgr_) mgr_->removeDependent(this);
  mgr_ = nullptr;
  D2PlotVwCfg::terminate();
}

const rt::Class* DynamicPlotVwCfg::normalViewClass() { return DynamicPlotVw::staticClass(); }


PlotVw* DynamicPlotVw::initPlotView() {
  D2PlotVw::initPlotView();
  dynamicMgr_ = DynamicPlotVwCfg::dynamicMgrOf(client());
  if (config() && config()->isKindOf(DynamicPlotVwCfg::staticClass()))
    static_cast<DynamicPlotVwCfg*>(config())->registerWithManager();
  return this;
}
