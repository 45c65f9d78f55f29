// The dynamic movie file reader over arbitrary bytes; a movie that reads is written back.
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/hooks.h"
#include "files/movies/movie_file.h"
#include "fuzz_file_input.h"

namespace {
int quiet_printf(const char*, ...) { return 0; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = fuzz_input_file(data, size);
  if (!path) return 0;
  tb_printf = quiet_printf;
  dynMovie m;
  dyn_init_movie(&m);
  if (dyn_read_movie_file(&m, path) == 0) {
    std::string out = std::string(path) + ".mov";
    (void)dyn_write_movie_file(&m, out.c_str());
    std::remove(out.c_str());
  }
  dyn_free_movie(&m);
  return 0;
}
