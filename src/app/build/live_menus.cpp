// The films menus (what a white-light film analysis produces and within which limits), the live
// display menus (the acquisition device's own fringe window: the selection keys are the window's
// command codes) and the Snap Fringe calibration menus (the fringe increment and, for each of the
// six calibration measurements, whether it is done and its tilt).
#include <cstdio>

#include "app/build/app_builder.h"
#include "views/params/fname_pc.h"

namespace {

// Fills three pairs of menus, one method for the parameters of a subject and one for its
// attributes. A method gets its menu from paramMenu or attribMenu and adds cells through shared
// helpers, with lambdas for the settings that repeat. Parameter cells get limits or a starting
// value, attribute cells get neither, and attribute tables repeat the parameter keys. The
// calibration cells are also stored in arrays on app, by measurement index.
constexpr int32_t kMicrometres = 18;
constexpr int32_t kRadians = 36;


}  // namespace

void AppBuilder::filmsParams() {
  MnuPC* m = paramMenu("P_FILMS_MNU", "Films");
  rt::Object* ln = app->units().linearUnitsConverter();
  auto ratio = [&](const char* ident, const char* label, double value, double lo, double hi) {
    num(m, ident, label, value, lo, hi, 10, 6);
  };
  // A length held in micrometres and shown through the linear converter. The argument hi is the
  // upper limit, not the starting value: the 50 given for the maximum thickness caps the entry,
  // while the cell starts at 0.
  auto thickness = [&](const char* ident, const char* label, double hi) {
    NumPC* n = num(m, ident, label, kMicrometres, ln);
    n->minNumber(0)->maxNumber(hi)->defaultWidth(10)->defaultPrec(4);
    n->number(0);
  };
  // Keys 1 to 6 are offered, with 1 selected at the start; filmsAttribs lists key 0, Standard, as
  // well, so that value can be shown there but not picked here.
  sel(m, "P_FILMS_MODE", "Films Mode:",
      {{1, "Top Surface"},
       {2, "Film Top Surface"},
       {3, "Film Thickness"},
       {4, "Top Film"},
       {5, "Top Down Thickness"},
       {6, "Top Slice"}},
      1);
  ratio("P_FILMS_COHERENCE_OBLIQUITY_CORRECTION", "Coherence Obliquity Correction:", 1, 0, kNoValue);
  ratio("P_FILMS_INDEX_OF_REFRACTION", "Index of Refraction:", 1, 1, kNoValue);
  thickness("P_FILMS_MIN_THICKNESS", "Film Min Thickness:", kNoValue);
  thickness("P_FILMS_MAX_THICKNESS", "Film Max Thickness:", 50);
  sel(m, "P_MERIT_MODE", "Merit Mode:", {{0, "Normal"}, {1, "LSQ"}}, 0);
  flag(m, "P_FILMS_HIGH2G_PROCESSING", "Films High2G Processing:", 1);
  // The limits are 2 to 100, so 0 is out of range here, unlike the fringe removal that follows.
  ratio("P_FILMS_MIN_MOD", "Film Min Mod (%):", 5, 2, 100);
  ratio("P_FILMS_FRINGE_REMOVE", "Film Fringe Remove (%):", 0, 0, 100);
  flag(m, "P_BOTTOM_TOP_REFLECTIVITY_RATIO_FILTER", "Bottom/Top Reflectivity Ratio Filter:", 0);
  ratio("P_FILMS_MIN_REFL_RATIO", "Min Reflectivity Ratio:", 0, 0, 400);
  ratio("P_FILMS_MAX_REFL_RATIO", "Max Reflectivity Ratio:", 1, 0, 400);
  // "@" stands for the file the instrument set-up names.
  text(m, FNamePC::staticClass(), "P_FILMS_SYS_CHAR_FILE_NAME", "Sys Char File:", 80, 20, "@");
}

void AppBuilder::filmsAttribs() {
  MnuPC* m = attribMenu("A_FILMS_MNU", "Films");
  rt::Object* ln = app->units().linearUnitsConverter();
  auto number = [&](const char* ident, const char* label) { ro(num(m, ident, label))->defaultWidth(10)->defaultPrec(6); };
  auto thickness = [&](const char* ident, const char* label) {
    ro(num(m, ident, label, kMicrometres, ln))->defaultWidth(10)->defaultPrec(6);
  };
  ro(sel(m, "A_FILMS_MODE", "Films Mode:",
         {{0, "Standard"},
          {1, "Top Surface"},
          {2, "Film Top Surface"},
          {3, "Film Thickness"},
          {4, "Top Film"},
          {5, "Top Down Thickness"},
          {6, "Top Slice"}}));
  number("A_FILMS_COHERENCE_OBLIQUITY_CORRECTION", "Coherence Obliquity Correction:");
  number("A_FILMS_INDEX_OF_REFRACTION", "Index of Refraction:");
  thickness("A_FILMS_MIN_THICKNESS", "Film Min Thickness:");
  thickness("A_FILMS_MAX_THICKNESS", "Film Max Thickness:");
  ro(sel(m, "A_MERIT_MODE", "Merit Mode:", {{0, "Normal"}, {1, "LSQ"}}));
  // Saved configurations address this one by the parameter's ident under the attribute menu.
  ro(flag(m, "P_FILMS_HIGH2G_PROCESSING", "Films High2G Processing:"));
  number("A_FILMS_MIN_MOD", "Film Min Mod (%):");
  number("A_FILMS_FRINGE_REMOVE", "Film Fringe Remove (%):");
  ro(flag(m, "A_BOTTOM_TOP_REFLECTIVITY_RATIO_FILTER", "Bottom/Top Reflectivity Ratio Filter:"));
  number("A_FILMS_MIN_REFL_RATIO", "Min Reflectivity Ratio:");
  number("A_FILMS_MAX_REFL_RATIO", "Max Reflectivity Ratio:");
  ro(text(m, FNamePC::staticClass(), "A_FILMS_SYS_CHAR_FILE_NAME", "Sys Char File:", 80, 20));
}

void AppBuilder::liveDisplayParams() {
  MnuPC* m = paramMenu("P_LIVE_DISPLAY_MNU", "Live Display");
  // The argument selected is a key, not a position: 2001 picks the zoom labelled 50. A dropDown of
  // 0 switches the drop-down off, while 1 leaves the cell as sel made it.
  auto choice = [&](const char* ident, const char* label, Entries entries, int32_t selected, int32_t dropDown) {
    SelPC* s = dep(sel(m, ident, label, entries, selected));
    if (!dropDown) s->dropDownMenu(0);
  };
  choice("P_LIVE_DISP_WIN", "Live Display Window:", {{9000, "Minimize"}, {9001, "Restore"}}, 9001, 0);
  choice("P_LIVE_DISP_MODE", "Live Display Mode:", {{5000, "Fringes"}}, 5000, 1);
  choice("P_LIVE_DISP_REMOVE", "Live Display Surface Remove:",
         {{5100, "Plane"}, {5101, "Zero-Plane"}, {5102, "Piston"}, {5103, "Sphere"}, {5104, "Cylinder"}, {5105, "None"}},
         5100, 1);
  choice("P_LIVE_DISP_ZOOM", "Live Display Zoom(%):",
         {{2000, "25"}, {2001, "50"}, {2002, "75"}, {2003, "100"}, {2004, "150"}, {2005, "200"}}, 2001, 1);
  choice("P_LIVE_DISP_SUB_SAMPLE", "Live Display Sub-Sample(%):", {{5200, "25"}, {5201, "50"}, {5202, "100"}}, 5202,
         1);
  // The codes run opposite to the listing: 5006 is No and is the start, 5005 is Yes.
  choice("P_LIVE_DISP_SET_ZERO_PLANE", "Live Display Set Zero Plane:", {{5006, "No"}, {5005, "Yes"}}, 5006, 0);
  dep(num(m, "P_EFI_NUM_FRINGES", "Snapfringe Target Fringe Number:", 30, 10, kNoValue, 10, 0));
}

// Surface removal and the target fringe number are the two live settings given attributes here;
// zoom, sub-sample and the window state get none.
void AppBuilder::liveDisplayAttribs() {
  MnuPC* m = attribMenu("A_LIVE_DISPLAY_MNU", "Live Display");
  ro(sel(m, "A_LIVE_DISP_REMOVE", "Live Display Surface Remove:",
         {{5100, "Plane"}, {5101, "Zero Plane"}, {5102, "Piston"}, {5103, "Sphere"}, {5104, "Cylinder"}, {5105, "None"}}));
  ro(num(m, "A_EFI_NUM_FRINGES", "Snapfringe Target Fringe Number:"))->defaultPrec(0);
}

void AppBuilder::snapCalParams() {
  MnuPC* m = paramMenu("P_SNAP_CAL", "Snapfringe Cal");
  num(m, "P_SNAP_FR_INCREMENT", "Snapfringe Fringe Increment:", 5, 1, kNoValue, 10, 0);
}

void AppBuilder::snapCalAttribs() {
  MnuPC* m = attribMenu("A_SNAP_CAL", "Snapfringe Cal");
  rt::Object* an = app->units().angleUnitsConverter();
  // One pair of buffers serves all eighteen cells, and holds a cell's text only until name runs
  // again. The longest idents, such as AC_SNAPCAL_TILT_ANG0, need 21 bytes with the terminator;
  // snprintf cuts a longer one at 31 characters.
  char ident[32], label[32];
  // The ident counts the measurements from 0, the label from 1.
  auto name = [&](const char* identFormat, const char* labelFormat, int i) {
    std::snprintf(ident, sizeof ident, identFormat, i);
    std::snprintf(label, sizeof label, labelFormat, i + 1);
  };
  // Separate loops keep the six Done cells together in the menu, then the angles, then the
  // magnitudes. With i = 2 this one makes AC_SNAPCAL_MEAS_2, labelled "Meas 3:", and stores it at
  // index 2.
  for (int i = 0; i < 6; ++i) {
    name("AC_SNAPCAL_MEAS_%d", "Meas %d:", i);
    app->snapCalMeasCells_[i] = ro(sel(m, ident, label, {{0, ""}, {1, "Done"}}));
  }
  for (int i = 0; i < 6; ++i) {
    name("AC_SNAPCAL_TILT_ANG%d", "Tilt Angle %d:", i);
    // Held in radians and shown through the angle converter; 0, 6 and 2 are the options, width and
    // precision of result.
    app->snapCalTiltAngleCells_[i] = result(m, ident, label, 0, 6, 2, kRadians, an);
  }
  for (int i = 0; i < 6; ++i) {
    name("AC_SNAPCAL_TILT_MAG%d", "Tilt Mag %d:", i);
    app->snapCalTiltMagCells_[i] = result(m, ident, label, 0, 6, 2, kRadians, an);
  }
}
