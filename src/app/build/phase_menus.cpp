// The phase-processing menu: fringe-centre thresholds, Snapfringe processing, trimming, phase
// averaging and resolution, the scan analysis (FDA), phase connection, vibration correction, the
// surface to remove and the data sign; and the attributes that record them with the data.
#include "app/build/app_builder.h"
#include "app/file_manager/file_manager.h"
#include "runtime/class.h"
#include "views/params/fname_pc.h"
#include "views/params/surf_pc.h"

namespace {

// Builds the phase-processing menu twice, once as parameters to set and once as attributes kept
// with the data. Most of the selection tables at the top serve both methods, so a key carries the
// same label on either side. Both methods walk the settings in much the same order and test the
// same feature flags, which keeps the two menus parallel. The cells that the shared helpers do not
// make, phaseRes and the surface cell, join the menu through addChild at their place in the order.
constexpr Entries kOffOn = {{0, "Off"}, {1, "On"}};
constexpr Entries kOrientation = {{0, "Vertical"}, {1, "Horizontal"}};
constexpr Entries kTrimMode = {{0, "All"}, {1, "Outside"}};
constexpr Entries kPhaseRes = {{0, "Normal"}, {1, "High"}, {2, "Super"}};
// Key 0 is the 3x3 filter, not the absence of one; None is -1. A test for zero therefore does not
// mean that the filter is off.
constexpr Entries kPrefilter = {{0, "3x3"}, {5, "5x5"}, {7, "7x7"}, {-1, "None"}};
constexpr Entries kRegionMap = {{0, "None"}, {1, "From File"}};
constexpr Entries kConnectAlg = {{0, "Normal"}, {1, "Noise Tolerant"}};
constexpr Entries kConnectType = {{0, "Normal"}, {1, "Modal"}};
constexpr Entries kConnectOrder = {{0, "Location"}, {1, "Size"}};
constexpr Entries kDisconAction = {{2, "Ignore"}, {1, "Filter"}, {0, "Delete Regions"}};
constexpr Entries kVibration = {{0, "None"}, {1, "Piston"}, {2, "Tilt"}};
constexpr Entries kDataSign = {{0, "Normal"}, {1, "Inverted"}};

SelPC* no_drop(SelPC* s) {
  s->dropDownMenu(0);
  return s;
}

}  // namespace

void AppBuilder::phaseParams() {
  MnuPC* m = paramMenu("P_PHASE", "Phase Processing");
  if (f.fringeFeature) {
    num(m, "P_FRINGE_THRESHOLD", "Fringe Threshold:", 0.25, 0, 1, 5, 2);
    num(m, "P_FRINGE_LIMIT", "Fringe Limit:", 2, 0, 10, 5, 2);
    num(m, "P_FRINGE_SPACING", "Fringe Spacing:", 0.7, 0, 1, 5, 2);
    no_drop(sel(m, "P_FRINGE_ORIENTATION", "Fringe Orientation:", kOrientation, 0));
  }
  // A whole number with no decimals, at least 0 and starting at 0, with no maximum set. It returns
  // the cell so that a caller can go on configuring it, as the Snapfringe Filter does with
  // hugeAllowed.
  auto count = [&](const char* ident, const char* label) {
    NumPC* n = num(m, ident, label);
    n->minNumber(0)->defaultPrec(0);
    n->number(0);
    return n;
  };
  count("P_EFI_SIGMA_CENTER", "Snapfringe DC Mask:");
  count("P_EFI_SIGMA_ALIAS", "Snapfringe Alias Mask:");
  count("P_EFI_SIGMA_MAIN_PEAK", "Snapfringe Filter:")->hugeAllowed(1);
  no_drop(sel(m, "P_EFI_INTENS_NORM", "Snapfringe Intens Norm: ", kOffOn, 1));
  no_drop(sel(m, "P_EFI_RUN_ONLOAD", "Snapfringe Run OnLoad: ", kOffOn, 0));
  count("P_TRIM_CNT", "Trim:");
  no_drop(sel(m, "P_TRIM_MODE", "Trim Mode:", kTrimMode, 0));
  dep(num(m, "P_PHASE_AVG_CNT", "Phase Avgs:", 0, 0, 1024, 4, 0));
  // This is a percentage from 1 to 100, while the attribute A_PHASE_AVG_MIN_N has no percent in
  // its ident or label, so the two should not be taken for the same quantity.
  num(m, "P_PHASE_AVG_MIN_N_PCT", "Phase Avg Min N Pct:", 100, 1, 100, 4, 0);
  flag(m, "P_PHASE_AVG_PAUSE", "Phase Avg Pause:", 0);
  // phaseRes is added, not created, so it has to be made before this method runs.
  m->addChild(phaseRes);
  if (f.scanFeature) {
    // The table starts empty and nothing is selected; the attribute A_FDA_RES carries its own list
    // of keys instead of sharing this one.
    dep(sel(m, "P_FDA_RES", "FDA Res:", {}));
    num(m, "P_FDA_NOISE_THRESH", "FDA Noise Threshold:", 10, 1, 100, 3, 0);
    no_drop(sel(m, "P_FDA_PREFILTER_MODE", "FDA Prefilter Mode:", kPrefilter, 0));
    no_drop(sel(m, "P_FDA_DISP_REGION_MAP", "FDA Dispersion Region Map:", kRegionMap, 0));
    text(m, FNamePC::staticClass(), "P_FDA_DISP_REGION_MAP_FILE", "FDA Dispersion Region Map File:", 20, 20,
         FileManager::defaultName(14));
    diagKey(flag(m, "P_FDA_DISP_CORR", "FDA Dispersion Correction:", 0));
    flag(m, "P_FDA_USE_ALL_BINS", "FDA Use All Bins:", 0);
  }
  if (f.connectAlgFeature) {
    no_drop(sel(m, "P_CONNECT_ALG", "Connect Algorithm:", kConnectAlg, 0));
    // The areas start as 20 to 10000000 and neither may go below 7. The maximum starts at its own
    // upper limit, so it excludes nothing that the limits allow.
    dep(num(m, "P_MIN_AREA_SIZE", "Min Area Size:", 20, 7, 10000000, 7, 0));
    num(m, "P_MAX_AREA_SIZE", "Max Area Size:", 10000000, 7, 10000000, 7, 0);
    num(m, "P_PRE_CONNECT_FILTER", "Pre-Connect Filter:", 0, 0, 100, 3, 0);
    num(m, "P_CONNECT_NOISE_THRESH", "Connect Noise Threshold:", 10, 0, 100, 3, 0);
    no_drop(sel(m, "P_CONNECT_TYPE", "Connection Type:", kConnectType, 0));
    no_drop(sel(m, "P_CONNECT_ORDER", "Connection Order:", kConnectOrder, 0));
    no_drop(sel(m, "P_CONNECT_SPIDER", "Connect Spider:", kOffOn, 0));
    sel(m, "P_DISCON_ACTION", "Discon Action:", kDisconAction, 1);
    num(m, "P_DISCON_FILTER", "Discon Filter:", 60, 0, 100, 3, 0);
    dep(sel(m, "P_VIBRATION_CORRECTION", "Vibration Correction:", kVibration, 0))->dropDownMenu(1);
    no_drop(sel(m, "P_VIBRATION_CORRECTION_AVG_ERROR", "Vibration Correction Avg Error:", {{0, "Stop"}, {1, "Skip"}}, 0));
    dep(text(m, nullptr, "P_ILLUMINATION_FILE", "Illumination File: ", 260, 32, ""));
    dep(flag(m, "P_VIBRATION_GEN_ILLUM_PROFILE", "Generate Illumination Profile:", 0));
  }
  flag(m, "P_REMOVE_TILT_BIAS", "Remove Tilt Bias:", 0);
  // The surface cell is created by sending new to the class object, and its key is set by message
  // too. The cast below is unchecked, so surfClass must be a class whose instances are ParamCells.
  // Writing int32_t{0} fixes the argument's type.
  rt::Object* surf = surfClass->perform(rt::sel<"new">).obj();
  surf->perform(rt::sel<"selectionKey:">, int32_t{0});
  m->addChild(static_cast<ParamCell*>(surf));
  no_drop(sel(m, "P_DATA_SIGN", "Data Sign:", kDataSign, 0));
}

void AppBuilder::phaseAttribs() {
  MnuPC* m = attribMenu("A_PHASE", "Phase Processing");
  // A width of 0 means keep the cell's own width: the trim count passes 0, 0 and gets just the
  // precision 0, while the fringe thresholds pass 5, 2 and get both.
  auto number = [&](const char* ident, const char* label, int32_t width, int32_t prec) {
    NumPC* n = ro(num(m, ident, label));
    if (width) n->defaultWidth(width);
    n->defaultPrec(prec);
    return n;
  };
  if (f.fringeFeature) {
    number("A_FRINGE_THRESHOLD", "Fringe Threshold:", 5, 2);
    number("A_FRINGE_LIMIT", "Fringe Limit:", 5, 2);
    number("A_FRINGE_SPACING", "Fringe Spacing:", 5, 2);
    ro(sel(m, "A_FRINGE_ORIENTATION", "Fringe Orientation:", kOrientation));
    result(m, "A_N_FRINGE_CENTERS", "Fringe Centers:", 0, 4, 0);
  }
  number("A_EFI_SIGMA_CENTER", "Snapfringe DC Mask:", 0, 0);
  number("A_EFI_SIGMA_ALIAS", "Snapfringe Alias Mask:", 0, 0);
  number("A_EFI_SIGMA_MAIN_PEAK", "Snapfringe Filter:", 0, 0);
  ro(sel(m, "A_EFI_RUN_ONLOAD", "Snapfringe Run OnLoad: ", kOffOn, 0));
  number("A_TRIM_CNT", "Trimmed:", 0, 0);
  ro(sel(m, "A_TRIM_MODE", "Trim Mode:", kTrimMode));
  number("A_PHASE_AVG_CNT", "Phase Avgs:", 4, 0);
  number("A_PHASE_AVG_MIN_N", "Phase Avg Min N:", 4, 0);
  ro(flag(m, "A_PHASE_AVG_PAUSE", "Phase Avg Pause:"));
  ro(sel(m, "A_PHASE_RES", "Phase Res:", kPhaseRes));
  if (f.scanFeature) {
    SelPC* res = ro(sel(m, "A_FDA_RES", "FDA Res:",
                        {{0, "Normal"}, {1, "High"}, {-3, "Low"}, {-1, "Old"}, {-2, "None"}, {20, "Phase 1"},
                         {21, "Phase 2"}, {22, "Phase 3"}, {3, "High 2G"}}));
    // These keys join the table when the feature is present: 5 and 4 for films, 7 for
    // anti-vibration. Without the films feature, a recorded key of 5 has no label in this table.
    if (f.filmsFeature) res->addKeyLabelSTR(5, "Films")->addKeyLabelSTR(4, "Films Norm");
    if (f.antiVibrationFeature) res->addKeyLabelSTR(7, "Anti-Vibration");
    number("A_FDA_NOISE_THRESH", "FDA Noise Threshold:", 3, 0);
    ro(sel(m, "A_FDA_PREFILTER_MODE", "FDA Prefilter Mode:", kPrefilter));
    ro(sel(m, "A_FDA_DISP_REGION_MAP", "FDA Dispersion Region Map:", kRegionMap));
    ro(text(m, nullptr, "A_FDA_DISP_REGION_MAP_FILE", "FDA Dispersion Region Map File: ", 20, 48));
    diagKey(ro(flag(m, "A_FDA_DISP_CORR", "FDA Dispersion Correction:")));
    diagKey(number("A_FDA_MEAN_K0", "FDA Mean K0:", 6, 2));
    diagKey(number("A_FDA_DISP_SCATTER", "FDA Disp Scatter:", 6, 2));
    number("A_FDA_SAT_PTS", "FDA Sat Pts:", 6, 0);
    diagKey(ro(flag(m, "A_FDA_USE_ALL_BINS", "FDA Use All Bins:")));
  }
  if (f.connectAlgFeature) {
    // The ident is the parameter's own, P_CONNECT_ALG, so the menu it sits in is what tells this
    // cell from the one made in phaseParams.
    ro(sel(m, "P_CONNECT_ALG", "Connect Algorithm:", kConnectAlg));
    number("A_MIN_AREA_SIZE", "Min Area Size:", 7, 0);
    number("A_MAX_AREA_SIZE", "Max Area Size:", 7, 0);
    number("A_PRE_CONNECT_FILTER", "Pre-Connect Filter:", 3, 0);
    number("A_CONNECT_NOISE_THRESH", "Connect Noise Threshold:", 3, 0);
    ro(sel(m, "A_CONNECT_TYPE", "Connection Type:", kConnectType));
    ro(sel(m, "A_CONNECT_ORDER", "Connection Order:", kConnectOrder));
    ro(sel(m, "A_CONNECT_SPIDER", "Connect Spider:", kOffOn));
    ro(sel(m, "A_DISCON_ACTION", "Discon Action:", kDisconAction));
    number("A_DISCON_FILTER", "Discon Filter:", 3, 0);
    ro(sel(m, "A_VIBRATION_CORRECTION", "Vibration Correction:", kVibration));
    ro(text(m, nullptr, "A_ILLUMINATION_FILE", "Illumination File: ", 260, 24));
    ro(flag(m, "A_VIBRATION_GEN_ILLUM_PROFILE", "Generate Illumination Profile:"));
  }
  ro(flag(m, "A_REMOVE_TILT_BIAS", "Remove Tilt Bias:"));
  auto* surf = static_cast<ParamCell*>(surfClass->perform(rt::sel<"new">).obj());
  // phaseParams leaves the label and ident as the class sets them; here both are replaced, so the
  // attribute can be told from the parameter.
  surf->labelSTR("Removed:")->identSTR("A_REM_SURF_TYPE");
  m->addChild(ro(surf));
  ro(sel(m, "A_DATA_SIGN", "Data Sign:", kDataSign));
}
