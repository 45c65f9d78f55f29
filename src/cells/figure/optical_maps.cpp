/*
 * Holds the steps that optical map cells share around their own analysis: fetching a valid source
 * map, sizing or filling the cell's own map, reading the application's constants and adding plots.
 * source_map() comes first in a run, because it makes the source update itself before its records
 * are read. A null or false answer tells the caller to give up the run.
 */
#include "cells/figure/optical_maps.h"

#include "cells/cell_makers.h"
#include "cells/figure/figure_sources.h"
#include "core/map/data_window.h"
#include "core/map/matrix_copy.h"
#include "plot_cells/plot_data_cells.h"

namespace figure {

const datamat* source_map(DataCell* c, rt::Sel windowSel, const windowInfo** window) {
  rt::Object* source = c->dataSource();
  if (!source) return nullptr;
  if (c->dataRequestSelector() && source->respondsTo(c->dataRequestSelector()))
    source->perform(c->dataRequestSelector());
  if (!answers_valid(source, c->dataValidSelector())) return nullptr;
  const auto* in = record<const datamat>(source, c->dataSelector());
  if (!in || !in->matrix) return nullptr;
  // An empty selector, or a source without such a record, falls back to the map's own window. The
  // pointer handed out refers to the source's data and is not a copy.
  const auto* w = windowSel ? record<const windowInfo>(source, windowSel) : nullptr;
  if (window) *window = w ? w : &in->window;
  return in;
}

bool size_own_map(MatDC* c, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (c->sizeTo(x, y, width, height) == 0) return true;
  userAbortFlag = 1;
  return false;
}

bool take_data_window(MatDC* c, const datamat* in, windowInfo* window) {
  if (int err = mt_find_data_window(in, &in->window, window)) {
    report_library_error(c->masterModel(), err);
    return false;
  }
  // The window found above sets the size, and the map must have that size before the data are
  // extracted into it.
  if (!size_own_map(c, window->x, window->y, window->width, window->height)) return false;
  if (int err = mt_extract(in, c->ownMap())) {
    report_library_error(c->masterModel(), err);
    return false;
  }
  return true;
}

// Missing factors count as 1 and leave the phase scale unchanged; a missing wavelength becomes 0,
// which callers can test as unknown.
Optics model_optics(rt::Object* model) {
  return {number(model, rt::sel<"wavelengthIn">, 0),
          number(model, rt::sel<"intfScaleFactor">, 1) * number(model, rt::sel<"obliquityFactor">, 1),
          int(number(model, rt::sel<"quorPhaseRes">, 1))};
}

void add_optical_map_plots(DataCell* c, rt::Object* model, int32_t sliceAbility) {
  if (FcPlotDC* fc = FcPlotDC::masterModelUnits(nullptr, model, 0, nullptr, 0, nullptr)) {
    fc->sliceAbility(sliceAbility);
    c->addChild(fc);
  }
  if (D3PlotDC* d3 = D3PlotDC::masterModelUnits(nullptr, model, 0, nullptr, 0, nullptr)) {
    d3->defaultVerticalMag(1.0)->defaultStepSize(1);
    c->addChild(d3);
  }
  if (D3SModelPlotDC* d3 = D3SModelPlotDC::masterModelUnits(nullptr, model, 0, nullptr, 0, nullptr)) {
    d3->defaultVerticalMag(1.0)->defaultStepSize(1);
    c->addChild(d3);
  }
  c->addChild(SdPlotDC::masterModelUnits(nullptr, model, 0, nullptr, 0, nullptr));
}

}  // namespace figure
