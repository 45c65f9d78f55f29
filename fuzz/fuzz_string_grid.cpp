// The string grid reader over arbitrary text: a grid that reads holds rows whose cells agree with
// its column count and flags, and a failure leaves an empty grid and a terminated message.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "files/string_grid.h"
#include "fuzz_file_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = fuzz_input_file(data, size);
  if (!path) return 0;
  stringGrid grid;
  char message[kStringGridMessageRoom];
  const int e = df_read_string_grid_file(path, ",;", &grid, message, sizeof message);
  if (std::strlen(message) >= sizeof message) std::abort();
  if (e) {
    if (!grid.rows.empty() || grid.columns != 0) std::abort();
    return 0;
  }
  int32_t widest = 0;
  for (const stringGridRow& r : grid.rows) {
    widest = r.size() > size_t(widest) ? int32_t(r.size()) : widest;
    bool empty_cell = false;
    for (const std::string& c : r.cells) {
      empty_cell = empty_cell || c.empty();
      if (c.size() > r.longest || c.size() > size_t(kStringGridLineMax)) std::abort();
    }
    if (empty_cell != r.sparse || ((r.empty() || r.sparse) && !grid.sparse)) std::abort();
  }
  if (widest != grid.columns) std::abort();
  df_free_string_grid(&grid);
  return 0;
}
