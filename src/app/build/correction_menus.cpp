// The phase-correction menus (the phase difference between a part's test and reference regions
// of different materials: none, an offset per region, or each region's n and k), the phase
// modulation correction switch that every application has, and the distortion-correction menus
// with the part's radius and the attributes that record the part's and the calibration's optics.
#include "app/build/app_builder.h"
#include "units/unit_table.h"
#include "runtime/class.h"

namespace {

constexpr Entries kCorrection = {{0, "None"}, {1, "Offset"}, {2, "n and k"}};

}  // namespace

void AppBuilder::correctionParams() {
  MnuPC* phase = nullptr;
  if (f.phaseCorrectionFeature) {
    phase = paramMenu("P_PHASE_CORRECTION", "Phase Correction");
    rt::Object* linear = app->units().linearUnitsConverter();
    dep(sel(phase, "P_PHASE_CORRECTION", "Phase Correction:", kCorrection, 0));
    dep(num(phase, "P_TEST_REGION_N", "Test Region n:", 1, 0.1, 10, 8, 4));
    dep(num(phase, "P_TEST_REGION_K", "Test Region k:", 0, -10, 10, 8, 4));
    dep(num(phase, "P_TEST_REGION_OFFSET", "Test Region Offset:", kUnitMeters, linear))->number(0);
    dep(num(phase, "P_REF_REGION_N", "Ref Region n:", 1, 0.1, 10, 8, 4));
    dep(num(phase, "P_REF_REGION_K", "Ref Region k:", 0, -10, 10, 8, 4));
    dep(num(phase, "P_REF_REGION_OFFSET", "Ref Region Offset:", kUnitMeters, linear))->number(0);
  }
  // Without the phase-correction menu the switch lives in the phase-processing menu.
  MnuPC* home = phase ? phase : static_cast<MnuPC*>(app->cellWithIdent("P_PHASE"));
  diagKey(flag(home, "P_PHASE_MOD_CORRECTION", "Phase Mod Correction:", 0));
  if (f.distortionCorrectionFeature) {
    MnuPC* m = paramMenu("P_DISTORTION_CORRECTION", "Distortion Correction");
    flag(m, "P_SPH_DISTORTION_CORRECTION", "Spherical Distortion Correction:", 0);
    num(m, "P_PART_RADIUS", "Part Radius:", kUnitMeters, app->units().linearUnitsConverter())->number(0);
  }
}

void AppBuilder::correctionAttribs() {
  MnuPC* phase = nullptr;
  rt::Object* linear = app->units().linearUnitsConverter();
  auto number = [&](MnuPC* m, const char* ident, const char* label, int32_t width, int32_t prec) {
    NumPC* n = ro(num(m, ident, label));
    n->defaultWidth(width)->defaultPrec(prec);
    return n;
  };
  if (f.phaseCorrectionFeature) {
    phase = attribMenu("A_PHASE_CORRECTION", "Phase Correction");
    ro(sel(phase, "A_PHASE_CORRECTION", "Phase Correction:", kCorrection));
    number(phase, "A_TEST_REGION_N", "Test Region n:", 8, 4);
    number(phase, "A_TEST_REGION_K", "Test Region k:", 8, 4);
    ro(num(phase, "A_TEST_REGION_OFFSET", "Test Region Offset:", kUnitMeters, linear));
    number(phase, "A_REF_REGION_N", "Ref Region n:", 8, 4);
    number(phase, "A_REF_REGION_K", "Ref Region k:", 8, 4);
    ro(num(phase, "A_REF_REGION_OFFSET", "Ref Region Offset:", kUnitMeters, linear));
  }
  MnuPC* home = phase ? phase : static_cast<MnuPC*>(app->cellWithIdent("A_PHASE"));
  diagKey(ro(flag(home, "A_PHASE_MOD_CORRECTION", "Phase Mod Correction:")));
  if (f.distortionCorrectionFeature) {
    MnuPC* m = attribMenu("A_DISTORTION_CORRECTION", "Distortion Correction");
    ro(flag(m, "A_SPH_DISTORTION_CORRECTION", "Spherical Distortion Correction:"));
    ro(num(m, "A_PART_RADIUS", "Part Radius:", kUnitMeters, linear));
    number(m, "A_PART_NA", "Part NA:", 4, 2);
    number(m, "A_PART_FNUM", "Part f-number:", 4, 2);
    ro(num(m, "A_CAL_RADIUS", "Calibration Radius:", kUnitMeters, linear));
    number(m, "A_CAL_NA", "Calibration NA:", 4, 2);
    number(m, "A_CAL_FNUM", "Calibration f-number:", 4, 2);
  }
}
