// The pendant menu reader over arbitrary text; a table that reads is walked, so that every label,
// parent and link it built is touched.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/hooks.h"
#include "fuzz_file_input.h"
#include "instrument/motion/pendant_menu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = fuzz_input_file(data, size);
  if (!path) return 0;
  dtMenu* table = nullptr;
  if (dt_read_menu_file(path, &table) == 0) {
    const int count = dt_menu_count();
    for (int i = 0; i < count; ++i) {
      const dtMenu& m = table[i];
      if (std::strlen(m.label) >= size_t(dt_label_size())) std::abort();
      if (m.parent && (m.parent < table || m.parent >= table + count)) std::abort();
      for (int b = 0; b < m.button_count; ++b)
        if (m.buttons[b].link && (m.buttons[b].link->number == 0xFFFF || m.buttons[b].action != 1)) std::abort();
    }
  } else if (table) {
    std::abort();
  }
  (void)dt_free_menu(&table);
  return 0;
}
