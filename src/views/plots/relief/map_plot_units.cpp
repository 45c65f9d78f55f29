/*
 * Connects a map view to the objects that decide its display units and works out the axis labels,
 * scales and decimals from them. Following stores four objects and subscribes the view, watching
 * switches that subscription off and on without forgetting them, and releasing does both. An
 * incoming notice is sorted into a code that tells the view which kind of source changed.
 */
#include "views/plots/relief/map_plot_units.h"

#include "plot_cells/plot_data_cells.h"
#include "views/plots/fc_plot_vw_internal.h"
#include "views/plots/plot_vw_cfg.h"

// The old pointers are overwritten without unsubscribing, so release the previous sources before
// following others. A null configuration or cell just leaves its two sources empty.
void MapPlotUnits::follow(rt::Object* view, MatPlotVwCfg* cfg, MatPlotDC* cell) {
  xyUnitsMgr = cfg ? cfg->xyUnitsMgr() : nullptr;
  zUnitsMgr = cfg ? cfg->zUnitsMgr() : nullptr;
  xyUnitsConverter = cell ? cell->xyUnitsConverter() : nullptr;
  zUnitsConverter = cell ? cell->zUnitsConverter() : nullptr;
  watch(view, true);
}

void MapPlotUnits::watch(rt::Object* view, bool on) {
  for (rt::Object* o : {xyUnitsMgr.get(), zUnitsMgr.get(), xyUnitsConverter.get(), zUnitsConverter.get()}) {
    if (!o) continue;
    if (on)
      o->addDependent(view);
    else
      o->removeDependent(view);
  }
}

void MapPlotUnits::release(rt::Object* view) {
  // Unsubscribing must come first, because watch finds the objects through the pointers cleared
  // next.
  watch(view, false);
  xyUnitsMgr = zUnitsMgr = xyUnitsConverter = zUnitsConverter = nullptr;
}

void MapPlotUnits::update(const char* plot, MatPlotDC* c) {
  // Without a cell the last units, scales and labels stay as they were.
  if (!c) return;
  fcplot::axis_units(plot, true, xyUnitsConverter, xyUnitsMgr, c->internalXYUnits(), c->internalXYPrec(),
                     c->xyLabelAbbrev(), &xyUnit, &xyScale, &xyPrec, xyLabel);
  fcplot::axis_units(plot, false, zUnitsConverter, zUnitsMgr, c->internalZUnits(), c->internalZPrec(),
                     c->zLabelAbbrev(), &zUnit, &zScale, &zPrec, zLabel);
}

int MapPlotUnits::notice(rt::Object* sender, rt::Sel aspect) {
  // An emptied source pointer would compare equal to a null sender, so null is turned away before
  // the comparisons.
  if (!sender) return 0;
  if (sender == xyUnitsMgr || sender == zUnitsMgr) return aspect == rt::Sel(rt::sel<"currentUnits">) ? 1 : 0;
  if (sender == xyUnitsConverter || sender == zUnitsConverter) return aspect == rt::Sel(rt::sel<"changed">) ? 2 : 0;
  return 0;
}
