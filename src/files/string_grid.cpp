#include "files/string_grid.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/errors.h"
#include "core/fs/native_path.h"
#include "core/fs/whole_file.h"

namespace {

constexpr int kLineBuffer = kStringGridLineMax + 2;  // the characters, the line feed, the end

void append_msg(char* msg, size_t size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void append_msg(char* msg, size_t size, const char* fmt, ...) {
  if (!msg || size == 0) return;
  const size_t used = std::strlen(msg);
  if (used + 1 >= size) return;
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(msg + used, size - used, fmt, ap);
  va_end(ap);
}

}  // namespace

int df_split_string_grid_row(const char* text, const char* seps, stringGridRow* row) {
  *row = stringGridRow{};
  if (!text || !*text) return 0;
  // The quote a quoted cell takes away is taken from the line, wherever it stands.
  std::string line = text;
  for (size_t start = 0;;) {
    const size_t stop = std::min(line.size(), start + std::strcspn(line.c_str() + start, seps));
    std::string cell = line.substr(start, stop - start);
    size_t next = stop;
    if (!cell.empty() && cell[0] == '"') {
      cell.erase(0, 1);
      const size_t last = line.rfind('"');
      if (last > start) {
        if (last < stop) cell.erase(last - start - 1, 1);
        else if (!cell.empty()) cell.pop_back();
        line.erase(last, 1);
        if (last < stop) --next;
      }
    }
    if (cell.empty()) row->sparse = true;
    row->longest = std::max(row->longest, cell.size());
    row->cells.push_back(std::move(cell));
    if (next >= line.size()) break;
    start = next + 1;
    if (start == line.size()) {  // a separator at the line's end: one more, empty cell
      row->cells.emplace_back();
      row->sparse = true;
      break;
    }
  }
  return 0;
}

int df_read_string_grid_file(const char* path, const char* seps, stringGrid* grid, char* msg, size_t msg_size) {
  if (msg && msg_size) msg[0] = 0;
  df_free_string_grid(grid);
  FILE* f = u_fopen_reading(path, kSettingsFileLimit);
  if (!f) {
    append_msg(msg, msg_size, "Cannot open string grid file \"%s\"\n", path);
    return ERR_CANT_OPEN_FILE;
  }
  char buf[kLineBuffer];
  int line_no = 0;
  bool any_cell = false, failed = false;
  while (std::fgets(buf, sizeof buf, f)) {
    ++line_no;
    char* end = std::strchr(buf, '\n');
    if (!end) {
      append_msg(msg, msg_size, "Error reading string grid file \"%s\"\n", path);
      append_msg(msg, msg_size, "Missing line end character or line longer than %d characters\n", kLineBuffer);
      append_msg(msg, msg_size, "Error in line %d\n", line_no);
      failed = true;
      break;
    }
    *end = 0;
    if (char* cr = std::strchr(buf, '\r')) *cr = 0;
    stringGridRow row;
    (void)df_split_string_grid_row(buf, seps, &row);
    grid->columns = std::max(grid->columns, int32_t(row.size()));
    if (row.empty() || row.sparse) grid->sparse = true;
    any_cell = any_cell || !row.empty();
    grid->rows.push_back(std::move(row));
  }
  std::fclose(f);
  if (!failed && (grid->rows.empty() || !any_cell)) {
    append_msg(msg, msg_size, "Error reading string grid file \"%s\"\n", path);
    append_msg(msg, msg_size, grid->rows.empty() ? "File is empty.\n" : "File contains only empty rows.\n");
    failed = true;
  }
  if (failed) {
    df_free_string_grid(grid);
    return ERR_CANT_READ_FILE;
  }
  for (const stringGridRow& r : grid->rows)
    if (r.size() != grid->rows[0].size()) grid->sparse = true;
  return 0;
}

void df_free_string_grid(stringGrid* grid) {
  if (!grid) return;
  *grid = stringGrid{};
}
