// Text tables of cells separated by given characters, one row per line (a string grid), as the
// instrument's configuration tables and the fiducial lists are written.
//
// A line holds at most kStringGridLineMax characters before its line feed, and the last line
// ends with one too; a line is cut at its first carriage return. Cells are split at any one of
// the separator characters (a double quote protects nothing); a cell that begins with a double
// quote loses it and is one character shorter again when the rest of its line holds another
// double quote (which it loses when that quote is its own). Two adjacent separators, a separator
// at either end, or an empty line make empty cells (an empty line is a row of no cell); an empty
// cell is held as an empty text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct stringGridRow {
  std::vector<std::string> cells;
  bool sparse = false;  // an empty cell
  size_t longest = 0;   // the length of the longest cell
  size_t size() const { return cells.size(); }
  bool empty() const { return cells.empty(); }
  const std::string& operator[](size_t i) const { return cells[i]; }
};

struct stringGrid {
  int32_t columns = 0;  // the most cells of any row
  // Any row has an empty cell or none, or the rows have not all the same number of cells.
  bool sparse = false;
  std::vector<stringGridRow> rows;
};

constexpr int kStringGridLineMax = 510;
// The room the callers give the reader's error text.
constexpr size_t kStringGridMessageRoom = 512;

// Reads a file (the path may be wide text after a byte-order mark) into the grid, which is emptied
// first and left empty on failure; msg (msg_size bytes, when given) is emptied first and describes
// a failure, shortened to fit. ERR_CANT_OPEN_FILE, or ERR_CANT_READ_FILE for a line without line
// feed or longer than the limit, an empty file or one of empty lines only.
[[nodiscard]] int df_read_string_grid_file(const char* path, const char* separators, stringGrid* grid,
                                           char* msg, size_t msg_size);
// One line (without its line end) split into the row.
int df_split_string_grid_row(const char* line, const char* separators, stringGridRow* row);
void df_free_string_grid(stringGrid* grid);
