// The readers of the text formats over arbitrary bytes; the first byte chooses the reader
// (ASCII, XYZ, CODE V grid, CODE V Zernike, header key lines), the rest is the file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/hooks.h"
#include "core/record_alloc.h"
#include "files/data_file/ascii_file.h"
#include "files/data_file/cvg_file.h"
#include "files/header_keys.h"
#include "files/data_file/xyz_file.h"
#include "files/zernike_file.h"
#include "fuzz_file_input.h"

namespace {
int quiet_printf(const char*, ...) { return 0; }

// Checks what a reader left in the map and then frees it, after a failed read too. The point count
// is taken in 64 bits so that the product cannot wrap. A successful read that left no matrix is
// accepted.
void check_map(int err, datamat* dm) {
  int64_t n = int64_t(dm->window.width) * dm->window.height;
  if (err == 0 && n > 0 && dm->matrix) {
    if (dm->size < n) std::abort();
    // Writing the last point lets a memory checker catch a buffer shorter than the window needs,
    // even where size claims enough.
    dm->matrix[n - 1] ^= 1;
  }
  dm_free_data(dm);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte is the selector; without it, size - 1 below would wrap to a huge length.
  if (size == 0) return 0;
  const char* path = fuzz_input_file(data + 1, size - 1);
  if (!path) return 0;
  tb_printf = quiet_printf;
  swinfo sw;
  dfAttr attr;
  acmat ac;
  datamat dm;
  dm_init_data(&dm);
  // A byte of 13 gives 13 % 5 = 3, the Zernike reader; a remainder of 4 reaches the default case.
  switch (data[0] % 5) {
    case 0: {
      int err = df_read_ascii_file(path, &sw, &attr, &ac, &dm);
      if (err == 0 && ac.matrix) {
        int64_t n = int64_t(ac.n_frames) * ac.window.width * ac.window.height;
        if (ac.size < n) std::abort();
        ac.matrix[n - 1] ^= 1;
      }
      dm_free_ac(&ac);
      check_map(err, &dm);
      break;
    }
    case 1: {
      int err = df_read_xyz_file(path, &sw, &attr, &ac, &dm);
      dm_free_ac(&ac);
      check_map(err, &dm);
      break;
    }
    case 2: check_map(df_read_cvg_file(path, &attr, &dm, &sw), &dm); break;
    case 3: {
      zerngenInfo z;
      windowInfo w = {0, 0, 0, 0};
      (void)df_read_zfr_file(path, &attr, &z, &sw, &w);
      break;
    }
    default: {
      FILE* f = std::fopen(path, "r");
      if (!f) break;
      dfFileHeader h;
      int32_t offset;
      (void)df_parse_header_keys(f, &h, &offset);
      std::fclose(f);
      break;
    }
  }
  return 0;
}
