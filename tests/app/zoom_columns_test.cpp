// The zoom columns' texts: magnification labels and the cells of one objective at one column's zoom.
#include "app/calibration/zoom_columns.h"

#include <gtest/gtest.h>

using app::CellColour;

// Labels keep at most two decimals and drop trailing zeros after the point, so 100 stays "100X".
// The 1.05f row needs rounding: the float lies just below 1.05, and cutting it would give "1.04X".
TEST(ZoomColumns, MagnificationLabels) {
  const struct {
    float x;
    const char* label;
  } rows[] = {{10, "10X"}, {2.5f, "2.5X"}, {0.75f, "0.75X"}, {1.05f, "1.05X"}, {0.5f, "0.5X"}, {100, "100X"},
              {1.1f, "1.1X"},  {0.05f, "0.05X"}, {3, "3X"},        {12.34f, "12.34X"}};
  for (const auto& r : rows) EXPECT_EQ(app::format_mag_label(r.x), r.label) << r.x;
}

TEST(ZoomColumns, CellsByChoiceAndObjective) {
  const struct {
    const char* choice;
    // Without a calibration the nominal value stands in, in yellow: 0.5 x 20 gives 10.00. A
    // nominal of 0 blanks both cells, whatever the flags say.
    float nom;
    bool calibrated;
    // Multiplied by the number in the choice: 2 x 5.25 gives 10.50. A negative value shows the
    // same magnitude behind a star.
    float cal;
    // At "0X" a set flag still reads "no"; a choice without a number gives a dash.
    bool trc;
    const char* calText;
    CellColour calColour;
    const char* trcText;
    CellColour trcColour;
  } rows[] = {
      {" 2X ", 10, true, 5.25f, true, " 10.50X ", CellColour::green, "yes", CellColour::green},
      {" 2X ", 10, true, -5.25f, false, "*10.50X", CellColour::green, "no", CellColour::white},
      {" 2X ", 100, true, 50, false, "100.00X", CellColour::green, "no", CellColour::white},
      {" 2X ", 99.5f, true, 20, false, " 40.00X ", CellColour::green, "no", CellColour::white},
      {"0.5X", 20, false, 0, false, " 10.00X", CellColour::yellow, "no", CellColour::white},
      {" Free ", 10, true, 5, true, " - ", CellColour::white, " - ", CellColour::white},
      {"", 10, false, 0, false, " - ", CellColour::white, " - ", CellColour::white},
      {" 2X ", 0, true, 5, true, " - ", CellColour::white, " - ", CellColour::white},
      {"0X", 10, false, 0, true, " - ", CellColour::white, "no", CellColour::white},
  };
  for (const auto& r : rows) {
    // The quotes make the choice's padding spaces visible in a failure message.
    SCOPED_TRACE(std::string("'") + r.choice + "' nominal " + std::to_string(r.nom));
    const app::ZoomCell c = app::zoom_cal_cell(r.choice, r.nom, r.calibrated, r.cal);
    EXPECT_EQ(c.text, r.calText);
    EXPECT_EQ(c.colour, r.calColour);
    const app::ZoomCell t = app::zoom_trc_cell(r.choice, r.nom, r.trc);
    EXPECT_EQ(t.text, r.trcText);
    EXPECT_EQ(t.colour, r.trcColour);
  }
}
