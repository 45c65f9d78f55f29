// The menus of measurements over stage positions: the pattern menus (the pattern files, the run's
// numbering and retries, its alignment, and for pole-tip applications the automatic centring),
// the stitch menus (how neighbouring fields are laid out and joined, and what a stitched result
// recorded) and the zip-stitch menu. Settings files, scripts and '@' codes address these cells by
// ident, so the idents, labels and choices are fixed.
#include "app/build/app_builder.h"
#include "app/file_manager/file_manager.h"
#include "units/unit_table.h"
#include "views/params/fname_pc.h"

namespace {

// Unit codes that patternAttribs hands to result() together with the linear converter: millimetres
// for the within-field position, stage inches for the centring errors.
constexpr int32_t kMillimetres = 19;
constexpr int32_t kStageInches = 14;
// The file manager's types whose default names the file cells start with.
constexpr int32_t kPatternFile = 6;
constexpr int32_t kScriptFile = 12;

// One list serves both the setting P_AUTO_CENTER_MODE and the recorded A_AUTO_CENTER_MODE, so a
// stored value reads the same in both menus. The codes have gaps (0, 2, 4, 5): they are values,
// not positions in the list.
constexpr Entries kCenterModes = {{0, "Off"}, {2, "Pole Tip"}, {4, "MR Pole Tip"}, {5, "MR PTR App"}};

}  // namespace

// Asked by patternParams and patternAttribs alike, so that the centring settings and the centring
// results are either both present or both absent.
bool AppBuilder::poleTip() const { return kindOf("PoleTipRecApp") || kindOf("MRPoleTipRecApp"); }

// A length in metres through the linear converter, from 0 up with no upper limit.
NumPC* AppBuilder::size(MnuPC* menu, const char* ident, const char* label, double value) {
  // The value is in metres: the 0.01 passed by the stitch and zip menus is 10 mm.
  NumPC* n = num(menu, ident, label, kUnitMeters, app->units().linearUnitsConverter());
  n->number(value);
  n->minNumber(0);
  return n;
}

// Cells join the menu in the order of the calls. Those common to every application come first, the
// centring cells of the pole-tip applications last.
void AppBuilder::patternParams() {
  MnuPC* m = paramMenu("P_PATTERN", "Pattern");
  const rt::Class* fname = FNamePC::staticClass();
  flag(m, "P_AUTO_LOAD_PATTERN", "Auto Load Pattern:", 0);
  text(m, fname, "P_PATTERN_FILE", "Pattern File:", 20, 20, FileManager::defaultName(kPatternFile));
  text(m, fname, "P_WITHIN_FIELD_PATTERN_FILE", "Within Field Pattern File:", 20, 20,
       FileManager::defaultName(kPatternFile));
  flag(m, "P_FIELD_LOCATION_PROMPT", "Field Location Prompt:", 0);
  // After the label come start value, lowest, highest, width and decimals: here 0, from 0 to 99,
  // three characters wide, no decimals.
  num(m, "P_PATTERN_NUMBER", "Pattern Number:", 0, 0, 99, 3, 0);
  // The stage-pattern editor redraws in the units chosen here.
  SelPC* units = sel(nullptr, "P_PATTERN_UNITS", "Pattern Units:", {{2, "Metric"}, {1, "English"}}, 2);
  // Needs the cell itself, which is why the selection was made apart from the menu.
  units->dropDownMenu(0);
  // sel() was given no menu, so the cell joins P_PATTERN only here, after dep() has had it. Moving
  // this line changes the cell's place between the pattern number and the retry choice.
  m->addChild(dep(units));
  sel(m, "P_AUTO_PATTERN_RETRY", "Auto Pattern Retry:",
      {{0, "Off"}, {1, "Remeasure ?"}, {2, "Remeasure O"}, {3, "Remeasure F"}, {4, "Remeasure ? O F"}}, 0);
  // The range starts at 1, so "no retries" cannot be entered here; that is the choice Off of
  // P_AUTO_PATTERN_RETRY.
  num(m, "P_PATTERN_SITE_RETRIES", "Pattern Site Retries:", 1, 1, 5, 3, 0);
  // Settable by settings files and scripts, never offered for a control.
  BoolPC* script = flag(nullptr, "P_RUN_ALIGN_PATTERN_SCRIPT", "Run Align Pattern Script:");
  script->menuKey(0);
  // flag() got no start value above, so off is set by hand; the other flags of this menu pass 0 as
  // their last argument.
  script->state(0);
  m->addChild(script);
  sel(m, "P_ALIGN_PAT_OPERATION", "Align Pattern Operation", {{0, "None"}, {1, "Measure"}, {2, "Run Script"}}, 0);
  text(m, fname, "P_ALIGN_PATTERN_SCRIPT_FILE", "Align Pattern Script File:", 20, 20,
       FileManager::defaultName(kScriptFile));
  // Everything below exists for pole-tip applications only. A cell meant for all applications must
  // be added above this line, and code shared between them cannot count on finding the
  // P_AUTO_CENTER cells.
  if (!poleTip()) return;
  sel(m, "P_AUTO_CENTER_MODE", "Auto Center Mode:", kCenterModes, 0);
  sel(m, "P_AUTO_CENTER_ADAPT", "Auto Center Adapt:", {{0, "Off"}, {1, "During Pattern"}}, 0);
  // Starts at 1, the top of its range, so a setting can only lower it. Width 4 with two decimals
  // just holds "1.00".
  num(m, "P_AUTO_CENTER_X_ERROR_SCALER", "Auto Center X Error Scaler:", 1, 0, 1, 4, 2);
  num(m, "P_AUTO_CENTER_Y_ERROR_SCALER", "Auto Center Y Error Scaler:", 1, 0, 1, 4, 2);
}

// The recorded side of the pattern menu. Texts and choices are wrapped in ro(), numbers are made
// by result(), and no cell is given a default file name as the settings are.
void AppBuilder::patternAttribs() {
  MnuPC* m = attribMenu("A_PATTERN", "Pattern");
  const rt::Class* fname = FNamePC::staticClass();
  rt::Object* ln = app->units().linearUnitsConverter();
  // The last two numbers are width and decimals, the same 3 and 0 as in P_PATTERN_NUMBER.
  result(m, "A_PATTERN_NUMBER", "Pattern Number:", 0, 3, 0);
  ro(text(m, fname, "A_PATTERN_FILE", "Pattern File:", 20, 20));
  ro(text(m, fname, "A_WITHIN_FIELD_PATTERN_FILE", "Within Field Pattern File:", 20, 20));
  ro(text(m, nullptr, "A_PATTERN_COORDS", "Pattern Coords:", 33, 33));
  ro(text(m, nullptr, "A_PATTERN_POSITION", "Pattern Position:", 12, 12));
  result(m, "A_PATTERN_ROW", "Pattern Row:", 0, 4, 0);
  result(m, "A_PATTERN_COL", "Pattern Col:", 0, 4, 0);
  ro(text(m, nullptr, "A_WITHIN_FIELD_PATTERN_POSITION", "Within Field Pattern Position:", 12, 12));
  // Four decimals of a millimetre resolve 0.1 micrometre. The converter goes along with the unit
  // code because this is a length, unlike the row and column above.
  result(m, "A_WITHIN_FIELD_PATTERN_X", "Within Field Pattern X:", 0, 12, 4, kMillimetres, ln);
  result(m, "A_WITHIN_FIELD_PATTERN_Y", "Within Field Pattern Y:", 0, 12, 4, kMillimetres, ln);
  // Six characters with two decimals are exactly what "100.00" takes.
  result(m, "A_PATTERN_PASSED", "Pattern Passed (%):", 0, 6, 2);
  result(m, "A_PATTERN_FAILED", "Pattern Failed (%):", 0, 6, 2);
  // The same test as in patternParams; results for the centring are made only where its settings
  // are.
  if (!poleTip()) return;
  ro(sel(m, "A_AUTO_CENTER_MODE", "Auto Center Mode:", kCenterModes));
  result(m, "A_AUTO_CENTER_X_ERROR", "Auto Center X Error:", 0, 10, 2, kStageInches, ln);
  result(m, "A_AUTO_CENTER_Y_ERROR", "Auto Center Y Error:", 0, 10, 2, kStageInches, ln);
}

// The cells for every stitch type are made at once, whatever P_STITCH_TYPE holds: columns and
// rows, X and Y size, radii and sequence file stand side by side.
void AppBuilder::stitchParams() {
  MnuPC* m = paramMenu("P_STITCH", "Stitch");
  const rt::Class* fname = FNamePC::staticClass();
  // Starts at 1, Column & Row, not at the first entry; with the starting N Cols and N Rows that is
  // a 2 by 2 layout.
  sel(m, "P_STITCH_TYPE", "Type:",
      {{0, "Manual Position"},
       {1, "Column & Row"},
       {2, "X & Y Size"},
       {3, "Start & End Position"},
       {4, "Run Sequence File"},
       {5, "Align Stage"},
       {6, "Annulus"}},
      1);
  flag(m, "P_SHOW_MEAS", "Display Measurements:", 0);
  flag(m, "P_SAVE_SEQ", "Auto Save Seq:", 0);
  // The starting name is written out here, whereas the pattern files take theirs from the file
  // manager's types.
  text(m, fname, "P_STITCH_SEQ_FILE", "Seq File:", 20, 20, "stitch.seq");
  text(m, nullptr, "P_PSTITCH_FILE", "Stitch File:", 20, 20, "");
  sel(m, "P_STITCH_MEAS_ERR", "Failure Action:", {{0, "Continue"}, {1, "Retry"}, {2, "Abort"}}, 0);
  sel(m, "P_STITCH_AUTO_FOC", "Auto Focus:", {{0, "Off"}, {1, "First Measurement Only"}, {2, "All Measurements"}}, 0);
  // Has no "All Measurements", so the value 2 that P_STITCH_AUTO_FOC accepts is not a choice here.
  // In this menu the two-entry lists get dropDownMenu(0) and the longer ones do not.
  sel(m, "P_STITCH_AUTO_TLT", "Auto Tilt:", {{0, "Off"}, {1, "First Measurement Only"}}, 0)->dropDownMenu(0);
  flag(m, "P_STR_STCH_PROC_STS", "Store Process Stats:", 0);
  flag(m, "P_STR_LOG_RPTS", "Log Reports:", 0);
  sel(m, "P_STITCH_MOVMNT", "Scanning Seq:", {{0, "Rast"}, {1, "Serp"}}, 0)->dropDownMenu(0);
  flag(m, "P_STCH_PROC_DATA", "Stitch Processed Data:", 0);
  // The only flag of this menu that starts on.
  flag(m, "P_STCH_AVG_OVRLP", "Average Overlap Regions:", 1);
  flag(m, "P_STCH_DIAG", "Diagnostics:", 0);
  flag(m, "P_AUTO_LD_STCH_MSK", "Auto Load Masks:", 0);
  text(m, fname, "P_STCH_MASK_FILE", "Masks File:", 20, 20, "stitch.mas");
  num(m, "P_STITCH_COLS", "N Cols:", 2, 1, 50, 2, 0);
  num(m, "P_STITCH_ROWS", "N Rows:", 2, 1, 50, 2, 0);
  // The range of 10 to 90 leaves out both fields that merely touch (0) and fields that coincide
  // (100).
  num(m, "P_STITCH_OVERLAP", "Overlap (%):", 25, 10, 90, 2, 0);
  size(m, "P_STITCH_X_SIZE", "Size X:", 0.01);
  size(m, "P_STITCH_Y_SIZE", "Size Y:", 0.01);
  // Both radii start at the same 10 mm, so an annulus gets a width only once one of them is
  // changed.
  size(m, "P_INNER_RAD", "Inner Radius:", 0.01);
  size(m, "P_OUTER_RAD", "Outer Radius:", 0.01);
  flag(m, "P_STCH_REM_INTENS_DATA", "Remove Intensity Data", 0);
}

void AppBuilder::stitchAttribs() {
  MnuPC* m = attribMenu("A_STITCH", "Stitch");
  rt::Object* ln = app->units().linearUnitsConverter();
  // Read-only whole numbers. ro() hands the cell back, which lets width and decimals be set in the
  // same chain.
  auto count = [&](const char* ident, const char* label, int32_t width) {
    ro(num(m, ident, label))->defaultWidth(width)->defaultPrec(0);
  };
  count("A_STITCH_COLS", "N Cols:", 2);
  count("A_STITCH_ROWS", "N Rows:", 2);
  count("A_STITCH_OVERLAP", "Overlap (%):", 2);
  // Lengths go without count(): they need the metre unit and the converter, and no decimals are
  // forced to 0.
  ro(num(m, "A_STITCH_X_SIZE", "Size X:", kUnitMeters, ln));
  ro(num(m, "A_STITCH_Y_SIZE", "Size Y:", kUnitMeters, ln));
  ro(text(m, nullptr, "A_STITCH_NUM", "Measurement Status:", 12, 12));
  count("A_STITCH_RAM_RQD", "RAM Required:", 12);
  count("A_STITCH_RAM_AVAIL", "RAM Available:", 12);
}

void AppBuilder::zipParams() {
  MnuPC* m = paramMenu("P_ZIPSCAN", "Zip Stitch");
  const rt::Class* fname = FNamePC::staticClass();
  rt::Object* ln = app->units().linearUnitsConverter();
  // Distances and offsets in metres, of either sign.
  auto metres = [&](const char* ident, const char* label) {
    // size() would not do here, because its lower limit of 0 would shut out negative offsets. The
    // start is again 10 mm.
    num(m, ident, label, kUnitMeters, ln)->number(0.01);
  };
  // The lower and the upper series share their first cells; only the upper has offsets.
  auto series = [&](const char* overlap, const char* overlapLabel, const char* x, const char* xLabel, const char* y,
                    const char* yLabel, const char* use, const char* useLabel, const char* file,
                    const char* fileLabel, const char* fileName) {
    // The idents come from the caller, so the two series stay separately addressable while limits
    // and start values (25 %, from 10 to 90, and 10 mm sizes) cannot drift apart.
    num(m, overlap, overlapLabel, 25, 10, 90, 2, 0);
    size(m, x, xLabel, 0.01);
    size(m, y, yLabel, 0.01);
    flag(m, use, useLabel, 0);
    text(m, fname, file, fileLabel, 20, 20, fileName);
  };
  auto lightOffset = [&](const char* ident, const char* label) {
    // No limits are set, so the offset may be negative; three characters hold "-10".
    num(m, ident, label)->defaultWidth(3)->defaultPrec(0)->number(0);
  };
  metres("P_ZIP_DIST", "Zip Distance:");
  flag(m, "P_AUTO_LD_ZIP_MSK", "Auto Load Masks:", 0);
  text(m, fname, "P_ZIP_MASK_FILE", "Masks File:", 20, 20, "zip.mas");
  text(m, nullptr, "P_PZIP_FILE", "Zip File:", 20, 20, "");
  // stitchParams makes a cell of the same ident, label and start value; a change to one concerns
  // the other.
  flag(m, "P_STR_STCH_PROC_STS", "Store Process Stats:", 0);
  flag(m, "P_DSP_STCH_SURFS", "Display Stitched Surfaces:", 0);
  series("P_ZIP_LWR_OVERLAP", "Lower Overlap (%):", "P_ZIP_LWR_X_SIZE", "Lower Size X:", "P_ZIP_LWR_Y_SIZE",
         "Lower Size Y:", "P_USE_LO_STCH_SEQ_FILE", "Use Lower Seq File:", "P_ZIPL_SEQ_FILE", "Lower Seq File:",
         "zipl.seq");
  lightOffset("P_ZIP_LWR_L_L_OFF", "Lower Light Level Offset:");
  series("P_ZIP_UPR_OVERLAP", "Upper Overlap (%):", "P_ZIP_UPR_X_SIZE", "Upper Size X:", "P_ZIP_UPR_Y_SIZE",
         "Upper Size Y:", "P_USE_UP_STCH_SEQ_FILE", "Use Upper Seq File:", "P_ZIPU_SEQ_FILE", "Upper Seq File:",
         "zipu.seq");
  // Placed between the upper series and its light offset, which is why series() does not add the
  // light offsets itself.
  metres("P_ZIP_UPR_X_OFF", "Upper Offset X:");
  metres("P_ZIP_UPR_Y_OFF", "Upper Offset Y:");
  lightOffset("P_ZIP_UPR_L_L_OFF", "Upper Light Level Offset:");
  flag(m, "P_ZIP_REM_INTENS_DATA", "Remove Intensity Data", 0);
}
