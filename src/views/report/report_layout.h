// The text of a report: output items read off the report window row by row in a grid of
// character cells of the default font, so that "As Displayed" reproduces the arrangement the
// user sees and the separated formats keep the items of one screen row on one line. The grid is
// pure arithmetic on the items' places and texts; the window supplies both and writes the rows.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace report {

// The report formats ("File Format:" keys).
constexpr int kAsDisplayed = 0, kCommaSeparated = 1, kTabSeparated = 2, kOnSingleLine = 3;
// The title line report files begin with (the file manager knows report files by it).
constexpr const char* kTitle = " Quor Tessaray Report ";

// The format items are asked for their text in: the single-line report takes the tab form.
inline int item_text_format(int format) { return format == kOnSingleLine ? kTabSeparated : format; }

// One report item: its top left and its last pixel relative to the window's content area, and
// its text in the item text format.
struct PlacedText {
  int left = 0, top = 0, right = 0, bottom = 0;
  std::string text;
};

// The finished rows from the first to the last row that is not empty (none when all are): items
// sorted by their left edge, placed from the cell of their top left, the separated formats
// appending to what the row already holds; characters outside the grid dropped; then each
// non-empty separated row loses its last character (the separator after its last field) and an
// "As Displayed" row its trailing blanks. cellWidth and cellHeight are those of the default font.
std::vector<std::string> compose_rows(std::vector<PlacedText> items, int format, int cellWidth, int cellHeight);

// The header of a report file before its body: the title alone for "As Displayed", in double
// quotes for the others, with a line end except when a single-line report is saved (its first
// field follows the title directly). Logging always ends the title's line.
std::string save_title(int format);
std::string log_title(int format);

}  // namespace report
