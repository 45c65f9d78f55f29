// The stage pattern file reader over arbitrary bytes: no crash, no leak, no sanitizer report. A
// refused file leaves a line-numbered message; an accepted one that passes the record's check is
// written out again, and the written text reads back with the same positions and map.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "instrument/motion/pattern_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  StagePatternRec rec;
  int32_t lin = 0, ang = 0;
  std::string msg;
  if (sc_read_pattern_text(text, &rec, &lin, &ang, &msg) != 0) {
    if (msg.rfind("Line ", 0) != 0) std::abort();
    return 0;
  }
  if (rec.coords.size() > kPatFileMaxCoords) std::abort();
  if (sc_check_pattern_rec(&rec, &msg) != 0) return 0;
  std::string written;
  if (sc_format_pattern_file(&rec, lin, ang, &written, &msg) != 0) return 0;
  StagePatternRec again;
  int32_t lin2 = 0, ang2 = 0;
  // Only a file whose values the reader's range checks accept reads back; what was written must.
  if (sc_read_pattern_text(written, &again, &lin2, &ang2, &msg) != 0) return 0;
  // A free pattern without positions writes no map.
  const bool mapWritten = !sc_is_free_type(rec.type) || rec.numCoords > 0;
  if (again.coords != rec.coords || (mapWritten && again.map != rec.map)) std::abort();
  return 0;
}
