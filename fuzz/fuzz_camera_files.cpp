// The camera's bad-pixel files are written by hand as often as by the calibration: any bytes must
// read without harm, and blocks that read must hold sorted, distinct pixels inside their frame.
#include <cstdint>
#include <cstdlib>

#include "core/hooks.h"
#include "core/record_alloc.h"
#include "fuzz_file_input.h"
#include "instrument/phase_acquisition/bad_pixels.h"

namespace {
int quiet(const char*, ...) { return 0; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tb_printf = quiet;
  const char* path = fuzz_input_file(data, size);
  if (!path) return 0;
  static cbBadInfo blocks[kCbMaxBlocks];
  for (cbBadInfo& b : blocks) dm_init_slice(&b.pixels);
  int32_t n = -1;
  char message[kCbMessageBytes];
  const int e = cb_read_bad_pix_file(path, blocks, &n, message);
  if (n < 0 || n > kCbMaxBlocks) std::abort();
  for (int i = 0; i < n; ++i) {
    cbBadInfo& b = blocks[i];
    if (b.pixels.count > kCbMaxPixels) std::abort();
    cb_sort_block(&b);
    for (int k = 0; k < b.pixels.count; ++k) {
      const slice_pt& p = b.pixels.items[k];
      if (!e && (p.x < 0 || p.y < 0 || p.x >= b.grabWidth || p.y >= b.grabHeight)) std::abort();
      if (k > 0 && (p.x < b.pixels.items[k - 1].x || (p.x == b.pixels.items[k - 1].x && p.y <= b.pixels.items[k - 1].y)))
        std::abort();
    }
  }
  for (cbBadInfo& b : blocks) dm_free_slice(&b.pixels);
  return 0;
}
