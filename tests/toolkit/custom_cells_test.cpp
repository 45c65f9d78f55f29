// Custom result and control cells: their idents, the check boxes that choose them, the cell the
// choice asks for; and the custom plot factory's checks of configuration files and saved paths.
#include "toolkit/choosers/custom_cells.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "units/unit_table.h"
#include "support/temp_dir.h"
#include "toolkit/choosers/custom_plot_factory.h"

namespace custom_cells_test {
namespace {

using namespace fdlg;
using X = CustomBox;

// The program's unit table gives the abbreviations.
std::string abbrev(int32_t code) {
  // A code without a row gives an empty text, because building the returned string from a null
  // pointer would be undefined.
  const unit_row* row = unit_row_of(code);
  return row ? row->abbrev : "";
}

TEST(CustomCells, NewIdentsNumberOneAboveTheLargestOfTheirPrefix) {
  EXPECT_EQ(nextCustomIdent(kCustomResultPrefix, {}), "D_CUSTOM_RESULT_1");
  // The suffixes are compared as numbers: 12 beats 3, so the next is 13, where a comparison as
  // text would put "3" last and give 4. D_PV and the control's 40 do not count, since neither has
  // the result prefix.
  EXPECT_EQ(nextCustomIdent(kCustomResultPrefix,
                            {"D_CUSTOM_RESULT_3", "D_CUSTOM_RESULT_12", "D_PV", "P_CUSTOM_CONTROL_40"}),
            "D_CUSTOM_RESULT_13");
  // A suffix that is no number is passed over, so "x" neither fails the call nor disturbs the 40.
  EXPECT_EQ(nextCustomIdent(kCustomControlPrefix, {"P_CUSTOM_CONTROL_40", "P_CUSTOM_CONTROL_x"}),
            "P_CUSTOM_CONTROL_41");
}

// Types and units form two separate groups, each with exactly one box checked. The units can be
// clicked only while the type is Numeric, yet a unit picked earlier stays checked when another
// type locks the group: Numeric, Angle, Text ends with Text and a disabled Angle.
TEST(CustomCells, ClicksKeepOneTypeAndOneUnitChecked) {
  const struct {
    const char* what;
    std::vector<X> clicks;
    X type, unit;
    // Expected enabled state of all the unit boxes together, which follows from the type alone.
    bool unitsOn;
  } cases[] = {
      {"defaults", {}, X::Boolean, X::NoUnits, false},
      {"checked box clicked again", {X::Boolean}, X::Boolean, X::NoUnits, false},
      {"text", {X::Text}, X::Text, X::NoUnits, false},
      {"numeric height", {X::Numeric, X::Height}, X::Numeric, X::Height, true},
      {"height clicked again", {X::Numeric, X::Height, X::Height}, X::Numeric, X::Height, true},
      {"back to no units", {X::Numeric, X::Height, X::NoUnits}, X::Numeric, X::NoUnits, true},
      {"units locked", {X::Angle}, X::Boolean, X::NoUnits, false},
      {"units keep their pick", {X::Numeric, X::Angle, X::Text}, X::Text, X::Angle, false},
  };
  for (const auto& c : cases) {
    // Each row starts from a new choice, so its clicks apply to the defaults, Boolean and NoUnits,
    // and not to the row before.
    CustomCellChoice choice(CustomKind::Result, abbrev);
    for (X x : c.clicks) choice.click(x);
    for (X x : choice.boxes()) {
      // This relies on the enumerators' order: the types come first and end with Numeric, and
      // whatever follows is a unit. A type added after Numeric would be checked here as a unit.
      bool isType = int(x) <= int(X::Numeric);
      // Every box is looked at, not just the expected two, so a box left checked by an earlier
      // click fails the row.
      EXPECT_EQ(choice.checked(x), x == (isType ? c.type : c.unit)) << c.what << " box " << int(x);
      if (!isType) {
        EXPECT_EQ(choice.enabled(x), c.unitsOn) << c.what;
      }
    }
  }
}

TEST(CustomCells, TheChoiceAsksForTheRightCellLabelAndUnits) {
  const struct {
    CustomKind kind;
    std::vector<X> clicks;
    // The number that ends the ident also ends the label: D_CUSTOM_RESULT_3 with Height gives
    // "Height 3:".
    const char* ident;
    const char* className;
    const char* label;
    // The code depends on the kind as well as on the unit: Height gives 102 for a result but 15
    // for a control. Without a unit it is 0 and the converter is empty.
    int32_t units;
    const char* converter;
  } cases[] = {
      {CustomKind::Result, {}, "D_CUSTOM_RESULT_1", "BoolDC", "Boolean 1:", 0, ""},
      {CustomKind::Control, {}, "P_CUSTOM_CONTROL_1", "BoolPC", "Boolean 1:", 0, ""},
      {CustomKind::Result, {X::Numeric, X::Height}, "D_CUSTOM_RESULT_3", "NumDC", "Height 3:", 102,
       "heightUnitsConverter"},
      {CustomKind::Control, {X::Numeric, X::Height}, "P_CUSTOM_CONTROL_3", "NumPC", "Height 3:", 15,
       "heightUnitsConverter"},
      {CustomKind::Result, {X::Numeric, X::Lateral}, "D_CUSTOM_RESULT_7", "NumDC", "Lateral 7:", 101,
       "lateralUnitsConverter"},
      {CustomKind::Control, {X::Numeric, X::Angle}, "P_CUSTOM_CONTROL_2", "NumPC", "Angle 2:", 33,
       "angleUnitsConverter"},
      {CustomKind::Control, {X::Numeric}, "P_CUSTOM_CONTROL_5", "NumPC", "Numeric 5:", 0, ""},
      {CustomKind::Result, {X::Text}, "D_CUSTOM_RESULT_4", "StrDC", "Text 4:", 0, ""},
  };
  for (const auto& c : cases) {
    CustomCellChoice choice(c.kind, abbrev);
    for (X x : c.clicks) choice.click(x);
    CellRecipe r;
    std::string error;
    // The row's other checks read the recipe, so a refusal has to end the test here.
    ASSERT_TRUE(choice.recipe(c.ident, r, &error)) << c.ident;
    EXPECT_EQ(r.className, c.className);
    EXPECT_EQ(r.ident, c.ident);
    EXPECT_EQ(r.label, c.label);
    EXPECT_EQ(r.internalUnits, c.units);
    EXPECT_EQ(r.unitsConverter, c.converter);
    EXPECT_EQ(r.menuKey, c.kind == CustomKind::Result ? 3 : 0);
    // Both sides are bools, so this also proves that the flag is off for every class in the table
    // other than NumPC.
    EXPECT_EQ(r.hugeAllowed, r.className == "NumPC");
  }
  CustomCellChoice control(CustomKind::Control, abbrev);
  control.click(X::Text);
  CellRecipe text;
  // The error pointer is optional; null is accepted when the caller does not want the text.
  ASSERT_TRUE(control.recipe("P_CUSTOM_CONTROL_9", text, nullptr));
  EXPECT_EQ(text.maxLen, 80);
  EXPECT_EQ(text.text, "<Enter text here>");
  EXPECT_EQ(text.defaultWidth, 20);
  EXPECT_EQ(control.boxes().size(), 7u);  // no lateral units for controls
  // A control has no Lateral box, and the Text type locks the units as well, so this click must
  // change nothing.
  control.click(X::Lateral);
  EXPECT_FALSE(control.checked(X::Lateral));

  std::string error;
  // The ident's prefix has to fit the kind. A result asked for with a control's ident is refused,
  // and the error text is filled in.
  EXPECT_FALSE(CustomCellChoice(CustomKind::Result, abbrev).recipe("P_CUSTOM_CONTROL_1", text, &error));
  EXPECT_EQ(error, " Internal error ");
}

TEST(CustomCells, LabelsAndUnitCategoriesShowTheUnitAbbreviations) {
  CustomCellChoice result(CustomKind::Result, abbrev), control(CustomKind::Control, abbrev);
  // The box labels are padded with blanks to one width of 15 characters, whatever the length of
  // the abbreviation: " Height (q)" has 11 and gets four more.
  EXPECT_EQ(result.label(X::Height), " Height (q)    ");
  EXPECT_EQ(result.label(X::Lateral), " Lateral (pix) ");
  EXPECT_EQ(result.label(X::Angle), " Angle (deg)   ");
  EXPECT_EQ(result.label(X::Boolean).size(), 15u);
  EXPECT_EQ(control.title(), std::string(" Select Custom Control Type "));
  std::vector<std::string> texts;
  std::vector<bool> asks;
  for (const auto& c : unitCategories(abbrev)) {
    texts.push_back(c.text);
    asks.push_back(c.asksPrecision);
  }
  EXPECT_EQ(texts[0], "None");
  EXPECT_EQ(texts[1], "Height (q)");
  EXPECT_EQ(texts[2], "Lateral (pix)");
  EXPECT_EQ(texts[4], "Angle (deg)");
  // Comparing the whole vector also fixes the number of categories at five, of which the last two
  // ask for a precision.
  EXPECT_EQ(asks, (std::vector<bool>{false, false, false, true, true}));

  const struct {
    const char* text;
    bool ok;
    int32_t value;
  } precisions[] = {{"3", true, 3}, {"3a", true, 3}, {"0", true, 0}, {"-1", false, 0}, {"a3", false, 0}, {"", false, 0}};
  // Leading digits are enough, so "3a" reads as 3, and 0 is valid. A negative number, a text that
  // starts with a letter and an empty one are refused.
  for (const auto& p : precisions) {
    // No row expects -5, so a call that reports success without storing a value is noticed.
    int32_t v = -5;
    EXPECT_EQ(parsePrecision(p.text, v), p.ok) << p.text;
    if (p.ok) {
      EXPECT_EQ(v, p.value);
    }
  }
}

TEST(CustomPlotFactory, ConfigurationFilesNeedTheXYType) {
  TempDir dir;
  // An empty message means that the file is accepted. The type is compared without regard to case
  // or blanks, so " x y " passes as XY, while a refused type is quoted as the file spells it.
  const struct {
    const char* file;
    const char* content;
    std::string message;
  } cases[] = {
      {"xy.ini", "[CustomPlotConfiguration]\nType=XY\n", ""},
      {"lower.ini", "[CustomPlotConfiguration]\nType= x y \n", ""},
      {"polar.ini", "[CustomPlotConfiguration]\nType=Polar\n", " Invalid custom plot type \"Polar\" "},
      {"nokey.ini", "[CustomPlotConfiguration]\nKind=XY\n",
       " Error reading custom plot configuration file \"" + dir / "nokey.ini" +
           "\": \n Cannot read key \"Type\" in section \"CustomPlotConfiguration\" "},
  };
  for (const auto& c : cases) {
    TempDir::write(dir / c.file, c.content);
    EXPECT_EQ(checkCustomPlotConfig(dir / c.file), c.message) << c.file;
  }
  EXPECT_EQ(checkCustomPlotConfig(dir / "missing.ini"),
            " Error reading custom plot configuration file \"" + dir / "missing.ini" + "\": \n Cannot access file. ");
  // A directory is there but cannot be read as a file, and it gets the same message as a missing
  // one.
  EXPECT_EQ(checkCustomPlotConfig(dir.path()),
            " Error reading custom plot configuration file \"" + dir.path() + "\": \n Cannot access file. ");
}

TEST(CustomPlotFactory, IdentsLabelsAndSavedPaths) {
  EXPECT_FALSE(isCustomPlotIdent(nullptr));
  // The prefix alone is enough here and no number is asked for; the check of a saved path below is
  // stricter. Case matters.
  EXPECT_TRUE(isCustomPlotIdent("D_CUSTOM_PLOT_"));
  EXPECT_TRUE(isCustomPlotIdent("D_CUSTOM_PLOT_4"));
  EXPECT_FALSE(isCustomPlotIdent("d_custom_plot_4"));
  EXPECT_EQ(customPlotIdent(2), "D_CUSTOM_PLOT_2");
  EXPECT_EQ(customPlotLabel(2, "CustomPlot.ini"), "Custom Plot 2 [CustomPlot.ini]");

  const struct {
    const char* path;
    int n;
    // Null marks the row whose path is valid; the others name the line that the diagnostics must
    // contain.
    const char* detail;
  } cases[] = {
      {"App/Results/D_CUSTOM_PLOT_7", 7, nullptr},
      {nullptr, 0, "\tInstance of PlotVwCfg returned clientPathName = nil\n"},
      {"App/Results/", 0, "\tMissing trailing ident string after '/'\n"},
      {"D_CUSTOM_PLOT_3", 0, "\tMissing trailing ident string after '/'\n"},
      {"App/D_PV", 0, "\tExpected ident string beginning with \"D_CUSTOM_PLOT_\"\n"},
      {"App/D_CUSTOM_PLOT_0", 0, "\tExepected a number > 0 after last '_'\n"},
  };
  for (const auto& c : cases) {
    // The old text shows that both outcomes write the error: a valid path clears it and a bad one
    // replaces it.
    std::string diagnostics, lastError = "old";
    EXPECT_EQ(customPlotNumberOfClientPath(c.path, "CustomPlotFactory", "PlotVwCfg", diagnostics, lastError), c.n);
    if (!c.detail) {
      EXPECT_EQ(lastError, "");
      EXPECT_EQ(diagnostics, "");
      continue;
    }
    EXPECT_EQ(lastError, "Invalid config object");
    // A reverse search limited to position 0 finds the heading only at the very start, so 0 means
    // that the diagnostics begin with it.
    EXPECT_EQ(diagnostics.rfind("In CustomPlotFactory |createCustomPlotDataCellUsingConfigObject:|\n", 0), 0u);
    EXPECT_NE(diagnostics.find(c.detail), std::string::npos) << diagnostics;
  }
}

}  // namespace
}  // namespace custom_cells_test
