// The QEDMI configuration reader over arbitrary text; a file that reads is dumped, so that every
// field it accepted is formatted.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/hooks.h"
#include "fuzz_file_input.h"
#include "instrument/posinstr/qedmi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = fuzz_input_file(data, size);
  if (!path) return 0;
  qedmiInfo record{};
  char message[kQedmiMessageRoom];
  const int e = qedmi_read_config_file(path, &record, message);
  if (std::strlen(message) >= kQedmiMessageRoom) std::abort();
  if (e == 0) {
    if (record.primChanId < 0 || record.primChanId > kQedmiChannels) std::abort();
    char text[kQedmiDumpRoom] = "";
    qedmi_format_config(&record, text, sizeof text);
    if (std::strlen(text) >= sizeof text) std::abort();
  }
  return 0;
}
