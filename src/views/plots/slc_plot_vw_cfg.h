// The saved part of a slice plot window: the window configuration of a 2-D plot cell with one
// units manager for the x axis and one for the y axis, the two-axis counterpart of the map plots'
// configuration. It names no view class of its own, so it opens no window by itself.
#pragma once

#include "views/plots/plot_vw_cfg.h"

class SlcPlotVwCfg : public PlotVwCfg {
  TS_OBJECT(SlcPlotVwCfg)
 public:
  SlcPlotVwCfg() = default;
  SlcPlotVwCfg(const SlcPlotVwCfg&) = default;

  // Managers of the classes the client names for its axes (nil for an axis without one).
  Config* initInterface() override;
  rt::Object* xUnitsMgr() const { return xUnitsMgr_; }
  rt::Object* yUnitsMgr() const { return yUnitsMgr_; }
  // "" for an axis without a manager.
  const char* xUnitsNameSTR() const { return plot_units_name(xUnitsMgr_); }
  const char* xUnitsAbbrevSTR() const { return plot_units_abbrev(xUnitsMgr_); }
  const char* yUnitsNameSTR() const { return plot_units_name(yUnitsMgr_); }
  const char* yUnitsAbbrevSTR() const { return plot_units_abbrev(yUnitsMgr_); }
  // The client first, then the x manager, then the y manager, stopping at the first 0.
  int32_t engageClients() override;
  Config* disengageClients() override;
  // A copy gets managers of its own showing the same units.
  rt::Object* copy() override;
  void terminate() override;

 private:
  rt::Object* xUnitsMgr_ = nullptr;
  rt::Object* yUnitsMgr_ = nullptr;
};
