// The binary data-file reader over arbitrary bytes: every input ends in a result, never a crash,
// and the records come back either filled consistently or empty.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/record_alloc.h"
#include "files/data_file/data_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::vector<uint8_t> copy(data, data + size);
  FILE* f = fmemopen(copy.data(), size, "rb");
  if (!f) return 0;
  for (int i = 0; i < 4; ++i) {
    swinfo sw;
    dfAttr attr;
    acmat ac;
    datamat dm;
    int err = df_read_dataset(f, &sw, &attr, &ac, &dm);
    if (err == 0) {
      int64_t n = int64_t(dm.window.width) * dm.window.height;
      if (n > 0 && (!dm.matrix || dm.size < n)) std::abort();
      if (n > 0) dm.matrix[n - 1] ^= 1;  // the whole map is addressable
    } else if (ac.matrix || dm.matrix) {
      std::abort();
    }
    dm_free_ac(&ac);
    dm_free_data(&dm);
    if (err) break;
  }
  std::fclose(f);
  return 0;
}
