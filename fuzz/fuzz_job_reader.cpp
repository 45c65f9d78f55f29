// The asphere job file reader (and the INI class under it) over arbitrary bytes; a job that
// loads is saved again.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "files/asphere_job.h"
#include "fuzz_file_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = fuzz_input_file(data, size);
  if (!path) return 0;
  static aspJob job;
  std::memset(&job, 0, sizeof job);
  char message[512];
  if (asp_load_job_file(&job, path, message) == 0) {
    double sag;
    asp_calc_sag(&job.equation, 1.0, &sag);
    std::string out = std::string(path) + ".asj";
    (void)asp_save_job_file(&job, out.c_str());
    std::remove(out.c_str());
  }
  return 0;
}
