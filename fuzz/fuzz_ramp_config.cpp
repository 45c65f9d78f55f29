// The ramp configuration reader over arbitrary text; a list that reads is written back and read
// again.
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/hooks.h"
#include "fuzz_file_input.h"
#include "instrument/ramps/ramp_config.h"

namespace {
int quiet(const char*, ...) { return 0; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = fuzz_input_file(data, size);
  if (!path) return 0;
  tb_printf = &quiet;
  rampSpec* specs = nullptr;
  int32_t n = 0;
  if (rr_read_ramp_cfg_file(path, &specs, &n) == 0) {
    std::string out = std::string(path) + ".cfg";
    if (rr_write_ramp_cfg_file(out.c_str(), specs, n) == 0) {
      rampSpec* again = nullptr;
      int32_t m = 0;
      if (rr_read_ramp_cfg_file(out.c_str(), &again, &m) == 0) dm_free(again);
    }
    std::remove(out.c_str());
    dm_free(specs);
  }
  return 0;
}
