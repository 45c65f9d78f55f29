// The saved part of every plot window. A plot configuration names its plot data cell, owns the
// configuration of the plot's control panel, answers the cell's validity and time stamp for the
// view, and repeats the cell's change notices as its own so that the views built from it redraw.
// The map plots' configurations add the units managers through which the user picks the display
// units of the lateral coordinates and of the heights.
#pragma once
#include <cstdint>

#include "views/std_vw_cfg.h"

#define TS_PLOT_VW_CFG_DESC TS_STD_VW_CFG_DESC "@"
#define TS_MAT_PLOT_VW_CFG_DESC TS_PLOT_VW_CFG_DESC "@@"

class PlotVwCfg : public StdVwCfg {
  TS_OBJECT(PlotVwCfg)
 public:
  PlotVwCfg() = default;
  PlotVwCfg(const PlotVwCfg&) = default;

  Config* initInterface() override;
  const rt::Class* normalViewClass() override;
  const rt::Class* iconViewClass() override;
  Config* controlPanelConfig() const { return controlPanelConfig_; }
  PlotVwCfg* controlPanelConfig(Config* c);
  int32_t dataValid();
  double timeStamp();
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  // A copy gets a panel configuration of its own, so the two never free one.
  rt::Object* copy() override;
  void terminate() override;

 protected:
  Config* controlPanelConfig_ = nullptr;
};

// The units managers of plot configurations: a new manager of the class the client names with
// classOp (nil when it names none), a manager of the same class showing the same units, and the
// name and abbreviation of a manager's current units ("" without a manager).
rt::Object* plot_units_mgr(Config* cfg, rt::Sel classOp);
rt::Object* plot_units_mgr_like(rt::Object* m, Config* master);
const char* plot_units_name(rt::Object* m);
const char* plot_units_abbrev(rt::Object* m);
// The managers of a configuration engaged in order after its client (ok: the client's answer), each
// linked to the master unit-system cell of the configuration's master configuration first,
// stopping at the first that answers 0; disengaged; released with the slots emptied.
int32_t plot_units_engage(int32_t ok, Config* cfg, rt::Object* first, rt::Object* second);
void plot_units_disengage(rt::Object* first, rt::Object* second);
void plot_units_free(rt::Object** first, rt::Object** second);

class MatPlotVwCfg : public PlotVwCfg {
  TS_OBJECT(MatPlotVwCfg)
 public:
  MatPlotVwCfg() = default;
  MatPlotVwCfg(const MatPlotVwCfg&) = default;

  Config* initInterface() override;
  rt::Object* xyUnitsMgr() const { return xyUnitsMgr_; }
  rt::Object* zUnitsMgr() const { return zUnitsMgr_; }
  const char* xyUnitsNameSTR() const;
  const char* zUnitsNameSTR() const;
  const char* xyUnitsAbbrevSTR() const;
  const char* zUnitsAbbrevSTR() const;
  int32_t engageClients() override;
  Config* disengageClients() override;
  // A copy gets managers of its own showing the same units.
  rt::Object* copy() override;
  void terminate() override;

 protected:
  // A manager of the class the client names for an axis (nil when it names none).
  rt::Object* newUnitsMgr(rt::Sel classOp);

  rt::Object* xyUnitsMgr_ = nullptr;
  rt::Object* zUnitsMgr_ = nullptr;
};

