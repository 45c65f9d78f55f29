// The result, group and plot cells the profile cells carry as children, as far as the profile
// cells need them yet: each with its class, label, ident, menu key and units, so that the profile
// cells' trees are complete. Their values and drawings come with the result and plot layers; until
// then the per-profile results read nothing and the plots draw nothing.
#pragma once
#include <cstdint>

#include "cells/areal_material_ratio.h"
#include "cells/material_ratio_results.h"
#include "model/cells/data_cell.h"
#include "plots/distr_plot_cells.h"
#include "plots/hist_plot_cells.h"
#include "plots/plot_data_cells.h"
#include "plots/spectrum_plot_cells.h"
#include "results/numeric/num1_dc.h"
#include "results/numeric/result_groups.h"

class MnuPC;
class SelPC;

// A per-profile result; "masterModel:internalUnits:unitsConverter:" gives it its units.
#define TS_PROFILE_RESULT(Name)                                                                    \
  class Name : public Num1DC {                                                                     \
    TS_OBJECT(Name)                                                                                \
   public:                                                                                         \
    Name() = default;                                                                              \
    explicit Name(rt::ArchiveInit a) : Num1DC(a) {}                                                \
    static Name* masterModelNew(const rt::Class* cls, rt::Object* model);                          \
  };
TS_PROFILE_RESULT(Ra1DC)
TS_PROFILE_RESULT(Rsk1DC)
TS_PROFILE_RESULT(Rku1DC)
TS_PROFILE_RESULT(RzD1DC)
TS_PROFILE_RESULT(RzI1DC)
TS_PROFILE_RESULT(R3zI1DC)
TS_PROFILE_RESULT(SwHt1DC)
TS_PROFILE_RESULT(Sm1DC)
TS_PROFILE_RESULT(S1DC)
TS_PROFILE_RESULT(AutocovLenDC)
TS_PROFILE_RESULT(StepHt1DC)
#undef TS_PROFILE_RESULT

// A result of class cls in the units, or without units (units 0, no converter).
NumDC* new_result(const rt::Class* cls, rt::Object* model, int32_t units, rt::Object* converter);
// A profile result reading one array of its source (menu key 3).
Num1DC* new_profile_array_result(rt::Object* model, const char* label, const char* ident, rt::Sel array,
                                 int32_t units, rt::Object* converter);

// The profile length over the surface, with the interpolation attribute it reports with.
class ProfLenDC : public MnuDC {
  TS_OBJECT(ProfLenDC)
 public:
  ProfLenDC() = default;
  explicit ProfLenDC(rt::ArchiveInit a) : MnuDC(a) {}
  static ProfLenDC* masterModelUnits(const rt::Class* cls, rt::Object* model, int32_t heightUnits,
                                     rt::Object* height, int32_t linearUnits, rt::Object* linear,
                                     rt::Object* interpolateAttr);
  rt::Object* interpolateAC() const { return interpolate_; }

 private:
  rt::Object* interpolate_ = nullptr;
};

// The per-profile ISO results: computed from the profiles handed over after removal, before
// filtering.
class Pv1IsoDC : public Pv1DC {
  TS_OBJECT(Pv1IsoDC)
 public:
  Pv1IsoDC() = default;
  explicit Pv1IsoDC(rt::ArchiveInit a) : Pv1DC(a) {}
  // Keeps the count of profiles it was given; the values come with the ISO results.
  Pv1IsoDC* calcPtISO(const void* profiles, int32_t count);
  int32_t isoProfiles() const { return isoProfiles_; }

 private:
  int32_t isoProfiles_ = 0;
};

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
