// The acquisition menu: acquisition mode, scan, wavelengths, intensity averaging, light level and
// gain control, phase-shifter calibration, modulation thresholds and fringe removal, with the
// attributes in which each measurement records the values it was acquired with.
#include "app/build/app_builder.h"

namespace {

// Two menus are built here in step: captureParams makes the settings an operator can change, and
// captureAttribs makes cells that hold the values a measurement was taken with. The feature flags
// in f decide which groups appear, and kindOf and diag vary a few cells further. Both methods test
// the same flags for most groups, so a change to one usually needs its twin in the other.
// captureParams also reads the instrument choice that intfParams leaves in the builder, which
// makes the order of those two calls matter.
constexpr int32_t kMicrometers = 18, kNanometers = 22;

// The level 0..255 as a percentage 100..0.
double level_percent(double level) { return 100 + level * (100 - 0) / (0 - 255.0); }

}  // namespace

// Cells are made in the order the menu lists them. Most calls to num give, in turn, the starting
// value, lower limit, upper limit, width and decimals; the calls that name a unit and converter
// set those by chained calls instead.
void AppBuilder::captureParams() {
  MnuPC* m = paramMenu("P_CAPTURE", "Acquisition");
  dep(sel(m, "P_ACQUISITION_MODE", "Acquisition Mode:", {}));
  if (f.scanFeature) {
    dep(sel(m, "P_SCAN_TYPE", "Scan Type:", {}));
    // The type of the instrument chosen, else of the last interferometer examined, else 0.
    const int32_t type = chosenInfo ? chosenType : lastType;
    // Instruments of these four system types start with Downward (key 2), and every other type, 0
    // included, starts with Upward (key 1). intfParams must have run first, since it is what fills
    // chosenInfo, chosenType and lastType. For example, with no instrument chosen and a lastType
    // of 28, the direction still starts as Downward.
    const bool downward = type == 22 || type == 28 || type == 31 || type == 34;
    dep(sel(m, "P_SCAN_DIRECTION", "Scan Direction:", {{1, "Upward"}, {2, "Downward"}}, downward ? 2 : 1));
    dep(sel(m, "P_SCAN_LENGTH", "Scan Length:", {}));
    flag(m, "P_KEYPRESS_SHORTENS_SCAN", "Keypress Shortens Scan:", 1);
  }
  if (f.extScanLenFeature) {
    // The figures are in the unit passed here, kMicrometers, so the length starts at 1000 within
    // 75 to 20000. The limits are in place before the value is set.
    NumPC* n = num(m, "P_EXT_SCAN_LEN", "Extended Scan Length:", kMicrometers, app->units().linearUnitsConverter());
    n->minNumber(75)->maxNumber(20000)->defaultWidth(4)->defaultPrec(0);
    n->number(1000);
  }
  if (f.multiWavelengthFeature) {
    dep(text(m, nullptr, "P_WAVELEN_SELECT", "Wavelength Select:", 7, 7, ""))->dataInvalidWhenFiledIn(1);
    flag(m, "P_TWO_WAVELENGTH", "Two Wavelength:", 0);
    flag(m, "P_WAVELENGTH_FOLD", "Wavelength Fold:", 1);
  }
  if (f.intensAvgFeature) num(m, "P_INTENS_AVG_CNT", "Intens Avgs:", 0, 0, 62, 2, 0);
  if (f.lightLevelFeature) {
    flag(m, "P_AGC", "AGC:", 1);
    dep(sel(m, "P_AGC_MODE", "AGC Mode:", {{1, "Normal Reflectivity"}, {2, "High Reflectivity"}}, 1))->dropDownMenu(0);
  }
  // The third entry exists only in diagnostics. The selection is made once the list is complete,
  // and key 1 is present in either case.
  SelPC* discr = sel(m, "P_DISCR_MODE", "Discr Mode:", {{1, "Normal"}, {2, "RAM"}});
  if (diag) discr->addKeyLabelSTR(3, "RAM 2");
  discr->selectionKey(1);
  flag(m, "P_HARDWARE_ACQUIRE", "Hardware Acquire:", 0);
  // The lower limit is -1 rather than 0 so that the starting value of -1 lies within the range.
  diagKey(num(m, "P_CAMERA_INTEG", "Camera Integ:", -1, -1, 15, 3, 0));
  if (f.lightLevelFeature) {
    dep(sel(m, "P_LIGHT_LEVEL_RANGE", "Light Level Range:", {{0, "Low"}, {1, "High"}}, 0))->dropDownMenu(0);
    dep(num(m, "P_LIGHT_LEVEL", "Light Level:", 50, 0, 255, 3, 0));
    // The percentage runs against the level: 0 gives 100 and 255 gives 0. Deriving it from the
    // same 50 as the level above makes the pair agree at the start: 100 - 50 * 100 / 255 is about
    // 80.4. A new default level has to be changed in both calls.
    dep(num(m, "P_LIGHT_LEVEL_PCT", "Light Level Pct:", level_percent(50), 0, 100, 5, 1));
    num(m, "P_LLC_DELAY", "LLC Delay:", 0, 0, 10, 4, 1);
    // captureAttribs makes the same test, so an FTPApp has neither these two settings nor their
    // recorded values.
    if (!kindOf("FTPApp")) {
      num(m, "P_TARG_RANGE", "Target Range:", 0.2, 0, 1, 4, 2);
      num(m, "P_MAX_SAT_PTS", "Max Sat Pts:", 4, 0, kNoValue, 4, 0);
    }
    num(m, "P_IGNORE_BRIGHT_PTS", "Ignore Bright Pts:", 0, 0, kNoValue, 4, 0);
    dep(num(m, "P_DYN_LIGHT_LEVEL", "Dynamic Light Level:", 50, 0, 255, 3, 0));
    dep(num(m, "P_DYN_LIGHT_LEVEL_PCT", "Dynamic Light Level Pct:", level_percent(50), 0, 100, 5, 1));
  }
  if (f.rampCalFeature) {
    flag(m, "P_RAMP_CAL", "PZT Cal:", 1);
    // The gain starts as kNoValue, not as a number from its range of 0 to 4095, so code that reads
    // it must allow for a gain that has not been set.
    num(m, "P_RAMP_GAIN", "PZT Gain:", kNoValue, 0, 4095, 5, 0)->dataInvalidWhenFiledIn(1);
    dep(num(m, "P_RAMP_SCALE", "PZT Scale Factor:", 1, 0.125, 2, 5, 3));
  }
  num(m, "P_MIN_MOD_PCT", "Min Mod (%):", 15, 0.001, 100, 6, 3);
  num(m, "P_MIN_MOD_CNT", "Min Mod Pts:", 50, 0, 999999, 4, 0);
  flag(m, "P_REMOVE_FRINGES", "Remove Fringes:", 0);
  flag(m, "P_REMOVE_FRINGES_MODE", "Remove Fringes Mode:", 0);
  // The keys are the counts themselves, so the selected key can be used directly as a number.
  sel(m, "P_REMOVE_FRINGES_COUNT", "Remove Fringes Count:", {{8, "8"}, {64, "64"}}, 8)->dropDownMenu(1);
  diagKey(flag(m, "P_AUTO_DATA_FILL", "Auto Data Fill:", 1));
  if (kindOf("FTPApp")) app->addMaterialParameters();
  BoolPC* disk = flag(m, "P_CHECK_DIFF_DISK_SPEED", "Check Diff Disk Speed:", 1);
  // The flag is made in every application and starts at 1. Elsewhere than in these two kinds or in
  // diagnostics its menuKey is cleared, but the cell stays in the menu and can still be read.
  if (!kindOf("OrvaneApp") && !kindOf("KVLApp") && !diag) disk->menuKey(0);
}

// Starting values are left out here because the cells describe a finished acquisition. Width and
// decimals are given separately, since the short form of num carries neither.
void AppBuilder::captureAttribs() {
  MnuPC* m = attribMenu("A_CAPTURE", "Acquisition");
  rt::Object* ln = app->units().linearUnitsConverter();
  // The keys are explicit and skip 6, so a mode must be looked up by key and not by its place in
  // the list.
  ro(sel(m, "A_ACQUIRE_MODE", "Acquisition Mode:",
         {{0, "Phase"}, {1, "Fringe"}, {2, "Scan"}, {3, "Intens"}, {4, "Bright"}, {5, "BrtDrk"}, {7, "FTPSI"},
          {8, "Snap Fringe"}}));
  if (f.scanFeature) {
    ro(text(m, nullptr, "A_SCAN_DESCR", "Scan:", 19, 19));
    ro(sel(m, "A_SCAN_DIRECTION", "Scan Direction:", {{1, "Upward"}, {2, "Downward"}}));
    ro(num(m, "A_SCAN_LENGTH", "Scan Length:", kMicrometers, ln))->defaultPrec(4);
    diagKey(ro(text(m, nullptr, "A_PIFOC_COMP", "Pifoc Comp:", 80, 70)));
    ro(num(m, "A_K0_MEAN", "K0 Mean:"))->defaultWidth(10)->defaultPrec(6)->menuKey(0);
    result(m, "A_SCAN_RAMP_SLOPE", "Scan Ramp Slope:", 0, 4, 1, kNanometers, ln);
    ro(flag(m, "A_KEYPRESS_SHORTENS_SCAN", "Keypress Shortens Scan:"));
  }
  if (f.multiWavelengthFeature) {
    ro(text(m, nullptr, "A_WAVELEN_SELECT", "Wavelength Select:", 7, 7));
    ro(flag(m, "A_TWO_WAVELENGTH", "Two Wavelength:"));
    ro(flag(m, "A_WAVELENGTH_FOLD", "Wavelength Fold:"));
  }
  if (f.intensAvgFeature) ro(num(m, "A_INTENS_AVG_CNT", "Intens Avgs:"))->defaultWidth(2)->defaultPrec(0);
  // This cell is made outside the lightLevelFeature test, while P_AGC is made inside it. Code that
  // pairs the two must expect an application with the attribute and no parameter.
  ro(flag(m, "A_AGC", "AGC:"));
  if (f.lightLevelFeature) {
    result(m, "A_LIGHT_LEVEL", "Light Level:", 0, 3, 0);
    result(m, "A_LIGHT_LEVEL_PCT", "Light Level Pct:", 0, 5, 1);
    ro(num(m, "A_LLC_DELAY", "LLC Delay:"))->defaultWidth(4)->defaultPrec(1);
    if (!kindOf("FTPApp")) {
      ro(num(m, "A_TARG_RANGE", "Target Range:"))->defaultWidth(4)->defaultPrec(2);
      ro(num(m, "A_MAX_SAT_PTS", "Max Sat Pts:"))->defaultWidth(4)->defaultPrec(0);
    }
    ro(num(m, "A_IGNORE_BRIGHT_PTS", "Ignore Bright Pts:"))->defaultWidth(4)->defaultPrec(0);
    result(m, "A_DYN_LIGHT_LEVEL", "Dynamic Light Level:", 0, 3, 0);
    result(m, "A_DYN_LIGHT_LEVEL_PCT", "Dynamic Light Level Pct:", 0, 5, 1);
  }
  if (f.rampCalFeature) {
    ro(flag(m, "A_RAMP_CAL", "PZT Cal:"));
    result(m, "A_RAMP_GAIN", "PZT Gain:", 0, 4, 0);
  }
  ro(num(m, "A_MIN_MOD_PCT", "Min Mod (%):"))->defaultWidth(6)->defaultPrec(3);
  ro(num(m, "A_MIN_MOD_CNT", "Min Mod Pts:"))->defaultWidth(4)->defaultPrec(0);
  ro(flag(m, "A_REMOVE_FRINGES", "Remove Fringes:"));
  ro(flag(m, "A_REMOVE_FRINGES_MODE", "Remove Fringes Mode:"));
  ro(sel(m, "A_REMOVE_FRINGES_COUNT", "Remove Fringes Count:", {{8, "8"}, {64, "64"}}));
}
