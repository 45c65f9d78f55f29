// Initialisation files are edited by hand and read at every start: any bytes must read without
// harm, and a value written into any file must read back as written.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/system/ini_profile.h"
#include "fuzz_file_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzz_scratch_dir() + "/t.ini";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  char out[64];
  for (const char* section : {"Sherlock", "VisionPro", "window", ""})
    for (const char* key : {"UseVCam", "Hostname", "placement", "x"}) {
      ini_lookup(path.c_str(), section, key, out, sizeof out);
      if (std::strlen(out) >= sizeof out) std::abort();
    }
  if (ini_write_string(path.c_str(), "VisionPro", "Port", "11000")) {
    if (ini_lookup(path.c_str(), "visionpro", "PORT", out, sizeof out) != INI_FOUND ||
        std::strcmp(out, "11000") != 0)
      std::abort();
  }
  return 0;
}
