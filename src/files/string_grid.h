// Text files of delimited fields read into rows of fields (a string grid).
#pragma once
#include <cstddef>
#include <string>
#include <vector>

struct stringGrid {
  std::vector<std::vector<std::string>> rows;
};

// A line holds at most kStringGridLineMax characters before its line feed; a carriage return ends
// its content. Fields are split at any of the separator characters; a field beginning with a
// double quote loses it and everything from its last double quote on; empty fields are kept and
// empty lines skipped. The path may be wide text after a byte-order mark. ERR_CANT_OPEN_FILE;
// ERR_CANT_READ_FILE for an empty file, a file of empty lines, or a line without line feed or
// longer than the limit. The reason goes to msg (when given, msg_size bytes) as well.
constexpr int kStringGridLineMax = 510;
[[nodiscard]] int df_read_string_grid_file(const char* path, const char* separators, stringGrid* grid,
                                           char* msg, size_t msg_size);
void df_free_string_grid(stringGrid* grid);
