// The Q-DAS transfer file reader over arbitrary bytes, whole files, values files and header files;
// a record that reads is written back.
#include <cstdint>
#include <cstdio>

#include "files/qdas/qdas_file.h"
#include "fuzz_file_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = fuzz_input_file(data, size);
  if (!path) return 0;
  qdasFile* file = nullptr;
  FILE* sink = std::fopen("/dev/null", "w");
  if (FILE* f = std::fopen(path, "rb")) {
    if (qd_read_file(f, &file, 0) == 0) {
      for (auto& p : file->parts)
        for (auto& c : p->chars) c->used = true;
      (void)qd_write_header(sink, file);
      (void)qd_write_values(sink, file);
      std::rewind(f);
      (void)qd_read_values(f, &file);
      std::rewind(f);
      (void)qd_read_header(f, &file);
      (void)qd_write_values(sink, file);
    }
    std::fclose(f);
  }
  if (sink) std::fclose(sink);
  qd_free_file(&file);
  return 0;
}
