/*
 * Builds the plot cells one after another over the same model and hands each to the map cell at
 * once, so the order of the calls here is the order of the children.
 */
#include "cells/map_plots.h"

#include "plot_cells/hist_plot_cells.h"
#include "plot_cells/plot_data_cells.h"
#include "results/numeric/result_groups.h"

void add_map_plots(DataCell* c, rt::Object* model, rt::Object* lateral, rt::Object* height, bool histogram) {
  constexpr int32_t kPixels = 101, kCounts = 102;
  c->addChild(ProcStatsDC::masterModelNew(nullptr, model));
  c->addChild(FcPlotDC::masterModelUnits(nullptr, model, kPixels, lateral, kCounts, height));
  c->addChild(ObPlotDC::masterModelUnits(nullptr, model, kPixels, lateral, kCounts, height));
  c->addChild(D3PlotDC::masterModelUnits(nullptr, model, kPixels, lateral, kCounts, height));
  c->addChild(D3SModelPlotDC::masterModelUnits(nullptr, model, kPixels, lateral, kCounts, height));
  c->addChild(SdPlotDC::masterModelUnits(nullptr, model, kPixels, lateral, kCounts, height));
  // The histogram has no lateral axis, so it takes just the height unit and converter.
  if (histogram) c->addChild(HistPlotDC::masterModelUnits(nullptr, model, kCounts, height));
}
