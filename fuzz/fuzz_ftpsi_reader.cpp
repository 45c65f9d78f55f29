// The wavelength-tuning acquisition file reader over arbitrary bytes; a file that reads is written
// back and read again.
#include <cstdint>
#include <cstdio>
#include <string>

#include "analysis/texture/files/ftpsi_file.h"
#include "core/hooks.h"
#include "fuzz_file_input.h"

namespace {
int quiet(const char*, ...) { return 0; }

// Both the input and the file written back from it are read through this call, so the same members
// are filled each time; 0 means success.
int read_all(const char* path, ftpsiAcqData* d) {
  return ac_ftpsi_read_data_file(path, nullptr, nullptr, d->wm_attr, &d->frames, &d->msk, &d->cam_ped,
                                 &d->vsync_time, &d->phase_per_fr, &d->inten_per_fr, &d->phase, &d->wm_sensors);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tb_printf = quiet;
  const char* path = fuzz_input_file(data, size);
  if (!path) return 0;
  // Set up before the read, so the free at the end gets an initialised record even when the input
  // is refused.
  ftpsiAcqData d{};
  (void)ac_ftpsi_data_init(&d);
  if (read_all(path, &d) == 0 && d.frames.matrix) {
    std::string out = std::string(path) + ".ftpsi";
    // A failed write is tolerated; once it answers 0, the file must read again or the run traps.
    if (ac_ftpsi_write_data_file(out.c_str(), nullptr, d.wm_attr, &d.frames, &d.msk, &d.cam_ped, &d.vsync_time,
                                 &d.phase_per_fr, &d.inten_per_fr, &d.phase, &d.wm_sensors) == 0) {
      ftpsiAcqData again{};
      (void)ac_ftpsi_data_init(&again);
      if (read_all(out.c_str(), &again) != 0) __builtin_trap();
      (void)ac_ftpsi_data_free(&again);
    }
    // Also runs after a failed write: the name is the same for every input in this process.
    std::remove(out.c_str());
  }
  (void)ac_ftpsi_data_free(&d);
  return 0;
}
