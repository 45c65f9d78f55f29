// The system calibration reader over arbitrary bytes, as a file and as a "+" entry, then the
// writer over whatever the reading left in the record.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/hooks.h"
#include "files/syscal/syscal.h"
#include "fuzz_file_input.h"

namespace {
int quiet_printf(const char*, ...) { return 0; }

void release(sysInfo* si) {
  syscal_reset(si);
  si_free_text(&si->calFilePath);
  si_free_text(&si->wmComm);
  if (si->pifoc) dm_free(si->pifoc);
  si->pifoc = nullptr;
  gpib_free_dev(si);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = fuzz_input_file(data, size);
  if (!path) return 0;
  tb_printf = quiet_printf;
  static sysInfo si;
  syscal_reset(&si);
  std::string file_path = std::string(path[0] == '/' ? "" : "./") + path;
  (void)syscal_read_record(&si, file_path.c_str());
  std::string entry = "+" + std::string(reinterpret_cast<const char*>(data),
                                        strnlen(reinterpret_cast<const char*>(data), size));
  (void)syscal_read_record(&si, entry.c_str());
  std::string out = file_path + ".cal";
  (void)syscal_write_record(&si, out.c_str());
  std::remove(out.c_str());
  release(&si);
  return 0;
}
