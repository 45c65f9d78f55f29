// The position and status map file readers over arbitrary bytes: no crash, no leak, no sanitizer
// report. An accepted grid has the size it answers, within the largest grid, and its cells are
// letters of its kind.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "instrument/motion/pattern_map_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const int32_t expected[][2] = {{0, 0}, {3, 2}};
  for (const auto& e : expected) {
    for (const bool status : {false, true}) {
      int32_t cols = e[0], rows = e[1];
      std::string cells, msg;
      const int r = status ? sc_read_status_map_text(text, &cols, &rows, &cells, &msg)
                           : sc_read_position_map_text(text, &cols, &rows, &cells, &msg);
      if (r != 0) {
        if (!cells.empty() || msg.empty()) std::abort();
        continue;
      }
      if (cols < 1 || rows < 1 || cols > kScMapMaxDim || rows > kScMapMaxDim) std::abort();
      if (cells.size() != size_t(cols) * size_t(rows)) std::abort();
      for (char c : cells)
        if (!std::strchr(status ? "?AFHIPX#O" : "IX", c) || !c) std::abort();
    }
  }
  return 0;
}
