// What the optical map cells (point-spread function, MTF, robust peak-to-valley) share: their own
// parameters by ident, the source map of a run, the application's optical constants and the
// plots of an optical map.
#pragma once
#include <cstdint>
#include <string_view>

#include "cells/map_cell.h"
#include "core/records.h"
#include "model/cells/data_cell.h"
#include "model/cells/param_cell.h"
#include "runtime/ord_cltn.h"

namespace figure {

// The cell's parameter or attribute of that ident and class; null when it has none.
template <class T>
T* own_param(const DataCell* c, const char* ident) {
  for (rt::OrdCltn* list : {c->parameters(), c->attributes()})
    for (uint32_t i = 0; list && i < list->size(); ++i) {
      auto* p = static_cast<ParamCell*>(list->at(int(i)));
      if (std::string_view(p->identSTR()) == ident && p->isKindOf(T::staticClass())) return static_cast<T*>(p);
    }
  return nullptr;
}

// The map a run analyses: the source brought up to date and asked whether it is valid, then its
// map and (through windowSel, else the map's own) its window; null when there is none to analyse.
const datamat* source_map(DataCell* c, rt::Sel windowSel, const windowInfo** window);

// The map cell's own map becomes the source's data cut to the bounding window of its valid points
// (given in *window too). A failure is reported (a library error to the application, a map that
// cannot be sized already by the cell) and answers false with the update pass stopped.
bool take_data_window(MatDC* c, const datamat* in, windowInfo* window);

// The map cell's own map sized to the window. A map that cannot be had is reported by the cell
// (" Out of memory. ") and, like every other failure of the analysis, stops the update pass;
// answers false then.
bool size_own_map(MatDC* c, int32_t x, int32_t y, int32_t width, int32_t height);

// Wavelength (metres), the phase scale (interferometer scale factor times obliquity) and the phase
// resolution code of the application.
struct Optics {
  double wavelength, scale;
  int phaseRes;
};
Optics model_optics(rt::Object* model);

// The filled plot (with its slice ability), the 3-D and 3-D model plots (vertical magnification 1,
// step 1) and the solid plot, without units.
void add_optical_map_plots(DataCell* c, rt::Object* model, int32_t sliceAbility);

}  // namespace figure
