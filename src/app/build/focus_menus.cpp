// The automatic focus and automatic tilt menus, with the attributes that record what the runs
// found. Roll is the X axis of the idents, pitch the Y axis.
#include <tuple>

#include "app/build/app_builder.h"

namespace {

// Four methods build the focus and tilt menus, a pair of settings and recorded values for each.
// Lengths go through the linear converter and angles through the angle converter, and the unit
// codes here must be passed with the matching one. An FTPApp, called gauge in the code, gets a
// shorter set of settings with a few of its own limits. The shared lists and unit_num keep the two
// settings menus alike in their modes and in how limits are applied.
constexpr int32_t kFocusInches = 14, kMicroinches = 16, kFocusDegrees = 33;

// Focus and tilt both use this list, so a key added or renumbered here changes the two mode
// settings together.
constexpr std::initializer_list<std::pair<int32_t, const char*>> kModes = {
    {1, "Software"}, {2, "Hardware"}, {3, "Scan"}};
constexpr std::initializer_list<std::pair<int32_t, const char*>> kAdapt = {
    {0, "Off"}, {1, "During Pattern"}, {2, "Pattern On Bar"}};

}  // namespace

// A number in a unit of the converter, with its bounds, display and value (no value: hugeAllowed).
static NumPC* unit_num(AppBuilder& b, MnuPC* m, const char* ident, const char* label, int32_t units,
                       rt::Object* cvtr, double value, double lo, double hi, int32_t width = 0, int32_t prec = -1) {
  // The limits go in before the value, so the value is set on a cell that already has its range. A
  // width of 0 and a precision of -1 mean that the cell keeps its own display; -1 is used for
  // precision because 0 is a real choice, namely no decimals.
  NumPC* n = b.num(m, ident, label, units, cvtr);
  n->minNumber(lo)->maxNumber(hi);
  if (width) n->defaultWidth(width);
  if (prec >= 0) n->defaultPrec(prec);
  n->number(value);
  return n;
}

void AppBuilder::focusParams() {
  MnuPC* m = paramMenu("P_FOCUS", "Focus");
  rt::Object* ln = app->units().linearUnitsConverter();
  const bool gauge = kindOf("FTPApp");
  flag(m, "P_FOCUS", "Focus:", 0);
  sel(m, "P_FOCUS_MODE", "Focus Mode:", kModes, 1);
  // The gauge test recurs three times in this method instead of once, because the cells it guards
  // are spread through the menu and the order of creation is kept.
  if (!gauge) {
    unit_num(*this, m, "P_FOCUS_DROP", "Focus Drop:", kMicroinches, ln, 600, 0, 1000);
    num(m, "P_FOCUS_LIGHT_LEVEL_OFFSET_PCT", "Focus Light Level Offset Pct:", 0, -100, 100, 5, 1);
  }
  dep(num(m, "P_FOCUS_MIN_MOD_PCT", "Focus Min Mod (%):", 2, 0.001, 100, 6, 2));
  if (!gauge) {
    // This form of num takes no limits or value, so they are set by hand, limits first: 10 within
    // 0 to 100.
    NumPC* contrast = num(m, "P_FOCUS_MIN_CONTRAST", "Focus Min Contrast:");
    contrast->minNumber(0)->maxNumber(100);
    contrast->number(10);
    unit_num(*this, m, "P_FOCUS_DEPTH", "Focus Depth:", kMicroinches, ln, 1000, 50, 20000);
  }
  // Each key is the multiplier its label shows, so the starting key 3 means 3X. The keys are odd
  // numbers and not list positions.
  sel(m, "P_FOCUS_SCAN_RATE", "Focus Scan Rate:", {{1, "1X"}, {3, "3X"}, {5, "5X"}, {7, "7X"}, {9, "9X"}, {11, "11X"}},
      3);
  // The adjustment limits come after the defaults.
  const double most = gauge ? 1000000 : 100000;
  // The two cells differ only in ident, label and starting value. Both starting values, 20000 and
  // 0, lie within either upper limit, which is ten times larger for the gauge.
  for (const auto& [ident, label, value] :
       {std::tuple{"P_FOCUS_ADJUST", "Focus Max Adjust:", 20000.0},
        std::tuple{"P_FOCUS_RETRY_ADJUST", "Focus Retry Max Adjust:", 0.0}}) {
    NumPC* n = num(m, ident, label, kMicroinches, ln);
    n->number(value);
    n->minNumber(0)->maxNumber(most);
  }
  unit_num(*this, m, "P_FOCUS_OFFSET", "Focus Offset:", kMicroinches, ln, 0, -100000, 100000);
  sel(m, "P_FOCUS_DATA", "Focus Data:", {{0, "Height"}, {1, "Intens"}}, 0)->dropDownMenu(0);
  num(m, "P_FOCUS_N_SURFACES", "Focus N Surfaces:", 1, 0, 100, 4, 0);
  sel(m, "P_FOCUS_SURFACE", "Focus Surface:", {{0, "Highest"}, {1, "Largest"}}, 0)->dropDownMenu(0);
  if (!gauge) {
    sel(m, "P_FOCUS_ADAPT", "Focus Adapt:", kAdapt, 0);
    unit_num(*this, m, "P_FOCUS_X_OFFSET", "Focus/Tilt X Offset:", kFocusInches, ln, 0, -1, 1);
    unit_num(*this, m, "P_FOCUS_Y_OFFSET", "Focus/Tilt Y Offset:", kFocusInches, ln, 0, -1, 1);
  }
  NumPC* delay = num(m, "P_FOCUS_TILT_DELAY", "Focus/Tilt Delay:");
  delay->minNumber(0)->maxNumber(5);
  delay->number(0);
  for (const char* ident : {"P_FOCUS_ZERO_POS", "P_FOCUS_LOAD_POS"}) {
    // The prefix P_FOCUS_ is eight characters long, so index 8 is the first letter after it: Z for
    // the zero position, L for the load position. An ident added to this loop must keep that
    // prefix and needs its own label, since anything but Z is labelled as the load position.
    NumPC* n = num(m, ident, ident[8] == 'Z' ? "Focus Zero Position:" : "Focus Load Position:", kFocusInches, ln);
    // A position starts without a value, so kNoValue has to be permitted before it is set. No
    // limits are given, unlike the offsets above.
    n->hugeAllowed(1);
    n->number(kNoValue);
    if (ident[8] == 'Z') dep(n);
  }
  num(m, "P_FOCUS_BAILOUT_PCT", "Focus Bailout %:", 100, 0, 100, 4, 0);
  sel(m, "P_FOCUS_ACTION", "Focus Action:", {{0, "Calc. & Move"}, {1, "Calc. Only"}}, 0);
}

// Positions and height adjustments are recorded as lengths, the pitch and roll adjustments as
// angles. The second pair lets one focus run record a tilt correction as well.
void AppBuilder::focusAttribs() {
  MnuPC* m = attribMenu("A_FOCUS", "Focus");
  ro(flag(m, "A_FOCUS", "Focus:"));
  rt::Object* ln = app->units().linearUnitsConverter();
  rt::Object* an = app->units().angleUnitsConverter();
  // Width and precision as a result cell is made, unless the error's whole counts.
  result(m, "A_FOCUS_POS", "Focus Pos:", 0, 10, 2, kFocusInches, ln);
  result(m, "A_FOCUS_ERROR", "Focus Error:", 0, 8, 0, kFocusInches, ln);
  result(m, "A_FOCUS_ADJUST", "Focus Adjust:", 0, 10, 2, kFocusInches, ln);
  result(m, "A_FOCUS_PITCH_ADJUST", "Focus Pitch Adjust:", 0, 10, 2, kFocusDegrees, an);
  result(m, "A_FOCUS_ROLL_ADJUST", "Focus Roll Adjust:", 0, 10, 2, kFocusDegrees, an);
}

// The idents name axes while the labels name motions: X is shown as Roll and Y as Pitch. The
// backlash idents are the exception and use the motion names directly.
void AppBuilder::autoTiltParams() {
  MnuPC* m = paramMenu("P_AUTO_TILT", "Auto Tilt");
  rt::Object* an = app->units().angleUnitsConverter();
  const bool gauge = kindOf("FTPApp");
  flag(m, "P_AUTO_TILT", "Auto Tilt:", 0);
  sel(m, "P_AUTO_TILT_MODE", "Auto Tilt Mode:", kModes, 1);
  // The trailing space in the first label makes both labels ten characters long.
  if (gauge) sel(m, "P_AUTO_TILT_SIDE", "Auto Tilt Side:", {{0, "Left Side "}, {1, "Right Side"}}, 0);
  dep(num(m, "P_AUTO_TILT_MIN_MOD_PCT", "Auto Tilt Min Mod (%):", 2, 0.001, 100, 6, 2));
  unit_num(*this, m, "P_AUTO_TILT_X", "Auto Tilt Roll Offset:", kFocusDegrees, an, 0, -2, 2, 7, 4);
  unit_num(*this, m, "P_AUTO_TILT_Y", "Auto Tilt Pitch Offset:", kFocusDegrees, an, 0, -2, 2, 7, 4);
  // The tolerances start at 0 because they are magnitudes, whereas offsets and backlash are
  // signed. Four decimals are needed for the small figures: 0.01 is shown as 0.0100.
  unit_num(*this, m, "P_AUTO_TILT_X_TOL", "Auto Tilt Roll Tol:", kFocusDegrees, an, 0.01, 0, 2, 7, 4);
  unit_num(*this, m, "P_AUTO_TILT_Y_TOL", "Auto Tilt Pitch Tol:", kFocusDegrees, an, 0.01, 0, 2, 7, 4);
  unit_num(*this, m, "P_AUTO_TILT_ROLL_BACKLASH", "Auto Tilt Roll Backlash:", kFocusDegrees, an, 0, -0.25, 0.25, 7, 4);
  unit_num(*this, m, "P_AUTO_TILT_PITCH_BACKLASH", "Auto Tilt Pitch Backlash:", kFocusDegrees, an, 0, -0.25, 0.25, 7, 4);
  if (!gauge) {
    NumPC* contrast = num(m, "P_AUTO_TILT_MIN_CONTRAST", "Auto Tilt Min Contrast:");
    contrast->minNumber(0)->maxNumber(100);
    contrast->number(20);
    // The lower limit of 0.01 keeps the domain above zero, and the iteration count below it has a
    // lower limit of 1, so neither range includes zero.
    unit_num(*this, m, "P_AUTO_TILT_DOMAIN", "Auto Tilt Domain:", kFocusDegrees, an, 1.6, 0.01, 2);
    num(m, "P_AUTO_TILT_ITERATIONS", "Auto Tilt Iterations:", 1, 1, 10, 3, 0);
  }
  unit_num(*this, m, "P_AUTO_TILT_MAX_ADJUST", "Auto Tilt Max Adjust:", kFocusDegrees, an, 2, 0, 4);
  if (!gauge) sel(m, "P_AUTO_TILT_ADAPT", "Auto Tilt Adapt:", kAdapt, 0);
}

// These cells are made without the gauge test, so an FTPApp also has the contrast, domain and
// iterations attributes although autoTiltParams gives it no such settings. The two Pos cells
// record results and have no setting behind them.
void AppBuilder::autoTiltAttribs() {
  MnuPC* m = attribMenu("A_AUTO_TILT", "Auto Tilt");
  rt::Object* an = app->units().angleUnitsConverter();
  ro(flag(m, "A_AUTO_TILT", "Auto Tilt:"));
  auto angle = [&](const char* ident, const char* label, bool narrow) {
    NumPC* n = ro(num(m, ident, label, kFocusDegrees, an));
    // Narrow cells match the 7 wide, 4 decimal display of the settings. The domain and the largest
    // adjustment keep the cell's own display, as their settings do.
    if (narrow) n->defaultWidth(7)->defaultPrec(4);
  };
  angle("A_AUTO_TILT_X", "Auto Tilt Roll Offset:", true);
  angle("A_AUTO_TILT_Y", "Auto Tilt Pitch Offset:", true);
  angle("A_AUTO_TILT_X_TOL", "Auto Tilt Roll Tol:", true);
  angle("A_AUTO_TILT_Y_TOL", "Auto Tilt Pitch Tol:", true);
  ro(num(m, "A_AUTO_TILT_MIN_CONTRAST", "Auto Tilt Min Contrast:"));
  angle("A_AUTO_TILT_DOMAIN", "Auto Tilt Domain:", false);
  ro(num(m, "A_AUTO_TILT_ITERATIONS", "Auto Tilt Iterations:"))->defaultWidth(3)->defaultPrec(0);
  angle("A_AUTO_TILT_MAX_ADJUST", "Auto Tilt Max Adjust:", false);
  angle("A_AUTO_TILT_X_POS", "Auto Tilt Roll Pos:", true);
  angle("A_AUTO_TILT_Y_POS", "Auto Tilt Pitch Pos:", true);
}
