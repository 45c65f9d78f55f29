// User text: one settings-file line through the parser, and a number format of the item codes.
// Neither may read or write outside its buffers, whatever the text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/item_codes.h"
#include "runtime/char_string.h"
#include "runtime/ord_cltn.h"
#include "model/settings_line_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text.resize(std::strlen(text.c_str()));

  auto* labels = rt::make<rt::OrdCltn>();
  auto* value = rt::make<rt::CharString>("");
  int count = -1;
  char message[64];
  if (parseSettingsLine(text.c_str(), &count, labels, value, message, sizeof message)) {
    if (count < 0 || count > kSettingsLevels || value->length() > kSettingsTextMax) std::abort();
  } else if (message[0] == '\0') {
    std::abort();
  }
  labels->freeContents();
  labels->free();
  value->free();

  char out[32];
  if (formatItemNumber(text.c_str(), 12345, out, sizeof out) && std::strlen(out) >= sizeof out) std::abort();
  return 0;
}
