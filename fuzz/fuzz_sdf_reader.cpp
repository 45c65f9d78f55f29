// The SDF reader, text and binary forms, over arbitrary bytes: a result, never a crash, and a
// map either filled to its window or empty.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/record_alloc.h"
#include "files/data_file/sdf_file.h"
#include "fuzz_file_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = fuzz_input_file(data, size);
  if (!path) return 0;
  dfFileHeader h;
  acmat ac;
  datamat dm;
  int err = df_read_sdf(path, &h, &ac, &dm);
  int64_t n = int64_t(dm.window.width) * dm.window.height;
  if (err == 0 && n > 0) {
    if (!dm.matrix || dm.size < n) std::abort();
    dm.matrix[n - 1] ^= 1;
  }
  if (err != 0 && dm.matrix) std::abort();
  dm_free_data(&dm);
  return 0;
}
