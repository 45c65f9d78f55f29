// The camera's bad-pixel files are written by hand as often as by the calibration, and pedestal
// files come from other machines: any bytes must read without harm; bad-pixel blocks that read
// must hold sorted, distinct pixels inside their frame, and a pedestal that loads must be finite
// and of the camera's size.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/fs/config_dirs.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/sys_info.h"
#include "fuzz_file_input.h"
#include "instrument/phase_acquisition/bad_pixels.h"
#include "instrument/phase_acquisition/camera_pedestal.h"

namespace {

int quiet(const char*, ...) { return 0; }

void bad_pixels(const char* path) {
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
}

// The pedestal of a 64 x 48 mode at 30 frames per second, read from the input.
void pedestal(const uint8_t* data, size_t size) {
  // The configuration directory is the process's scratch directory.
  static const bool config = [] {
    setenv("TB_CONFIG_DIR", fuzz_scratch_dir().c_str(), 1);
    tb_reset_config_dirs();
    return true;
  }();
  (void)config;
  const std::string& dir = fuzz_scratch_dir();
  static sysInfo si{};
  si.acqWidth = 64;
  si.acqHeight = 48;
  si.acqSubsample = 1;
  si.camera_rate = 30;
  const std::string path = dir + "/cp_0_1_64x48_30.dat";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  cp_free_ped();
  if (cp_set_sys_ped(&si) == 0) {
    floatmat m;
    cp_get_ped_mat(&m);
    if (!m.matrix || m.window.width != 64 || m.window.height != 48) std::abort();
    for (int i = 0; i < 64 * 48; ++i)
      if (!std::isfinite(m.matrix[i])) std::abort();
  }
  cp_free_ped();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tb_printf = quiet;
  if (const char* path = fuzz_input_file(data, size)) bad_pixels(path);
  pedestal(data, size);
  return 0;
}
