// The dynamic plot window: a profile plot of one curve of a numeric result's sweep data. Its
// configuration registers with the application's dynamic measurement manager, which feeds the
// plotted result its sweep samples, from its creation until it is deleted; the view renews the
// registration whenever the window opens, so that a configuration read from a file registers too.
#pragma once

#include "runtime/owners.h"
#include "views/plots/profile_plot_vw.h"
#include "views/plots/profile_plot_vw_cfg.h"

class DynamicPlotVwCfg : public D2PlotVwCfg {
  TS_OBJECT(DynamicPlotVwCfg)
 public:
  DynamicPlotVwCfg() = default;
  DynamicPlotVwCfg(const DynamicPlotVwCfg&) = default;
  // The manager of the client's application, or nil.
  static rt::Object* dynamicMgrOf(rt::Object* client);
  Config* initInterface() override;
  const rt::Class* normalViewClass() override;
  // Registers with the client's manager (again: a dependent is added once).
  DynamicPlotVwCfg* registerWithManager();
  rt::Object* manager() const { return mgr_; }
  // A copy (a panel's working copy) is registered nowhere.
  rt::Object* copy() override;
  // A configuration that goes stops being the manager's dependent.
  void terminate() override;

 private:
  rt::Watch<rt::Object> mgr_;  // not saved; null once the manager is freed
};

class DynamicPlotVw : public D2PlotVw {
  TS_OBJECT(DynamicPlotVw)
 public:
  DynamicPlotVw() = default;
  explicit DynamicPlotVw(rt::ArchiveInit a) : D2PlotVw(a) {}
  PlotVw* initPlotView() override;
  rt::Object* dynamicMgr() const { return dynamicMgr_; }
  // It follows its sweep's samples as they come.
  bool drawsEachChange() const override { return true; }

 private:
  rt::Object* dynamicMgr_ = nullptr;
};
