// The result, group and plot cells the profile cells carry as children, as far as the profile
// cells need them yet: each with its class, label, ident, menu key and units, so that the profile
// cells' trees are complete. Their values and drawings come with the result and plot layers; until
// then the per-profile results read nothing and the plots draw nothing.
#pragma once
#include <cstdint>

#include "cells/texture/areal_material_ratio.h"
#include "cells/texture/material_ratio_results.h"
#include "cells/profiles/profile_texture_groups.h"
#include "model/cells/data_cell.h"
#include "plot_cells/distr_plot_cells.h"
#include "plot_cells/hist_plot_cells.h"
#include "plot_cells/plot_data_cells.h"
#include "plot_cells/spectrum_plot_cells.h"
#include "results/numeric/num1_dc.h"
#include "results/numeric/roughness_results.h"
#include "results/numeric/result_groups.h"

class MnuPC;
class SelPC;

// A result of class cls in the units, or without units (units 0, no converter).
NumDC* new_result(const rt::Class* cls, rt::Object* model, int32_t units, rt::Object* converter);
// A profile result reading one array of its source (menu key 3).
Num1DC* new_profile_array_result(rt::Object* model, const char* label, const char* ident, rt::Sel array,
                                 int32_t units, rt::Object* converter);

// The peak and valley of a map's cross-section area curve along x (one point per row) or y (one
// per column): "CSA X Peak/Valley" or "CSA Y Peak/Valley", the areas in the area units, the
// locations the curve's abscissa (the row or column index) in the lateral units.
class Pv1CsaDC : public Pv1DC {
  TS_OBJECT(Pv1CsaDC)
 public:
  Pv1CsaDC() = default;
  explicit Pv1CsaDC(rt::ArchiveInit a) : Pv1DC(a) {}
  static Pv1CsaDC* made(const rt::Class* cls, rt::Object* model, int32_t lateralUnits, rt::Object* lateralConverter,
                        int32_t areaUnits, rt::Object* areaConverter, int32_t xDirection);
  DataCell* process() override;
};

// Profile plots: "masterModel:xUnits:xUnitsConverter:yUnits:yUnitsConverter:" and its one-axis
// forms (x or y only).
class ProfilePlotDC : public D2PlotDC {
  TS_OBJECT(ProfilePlotDC)
 public:
  ProfilePlotDC() = default;
  explicit ProfilePlotDC(rt::ArchiveInit a) : D2PlotDC(a) {}
  static ProfilePlotDC* made(const rt::Class* cls, rt::Object* model, int32_t x, rt::Object* xc, int32_t y,
                             rt::Object* yc);
};
