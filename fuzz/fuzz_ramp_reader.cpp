// The ramp data file reader over arbitrary bytes; a file that reads is written back and dumped.
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/hooks.h"
#include "files/ramp_file.h"
#include "fuzz_file_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = fuzz_input_file(data, size);
  if (!path) return 0;
  rr_ramp_hdr_t h;
  uint16_t* points = nullptr;
  if (rr_read_ramp_file(path, &h, &points) == 0 && points) {
    volatile uint16_t last = points[h.nPoints - 1];
    (void)last;
    std::string out = std::string(path) + ".ramp";
    (void)rr_write_ramp_file(out.c_str(), &h, points);
    std::remove(out.c_str());
    if (FILE* f = std::fopen("/dev/null", "w")) {
      rr_dump_ramp_hdr(f, &h, points, 0);
      std::fclose(f);
    }
  }
  if (points) dm_free(points);
  return 0;
}
