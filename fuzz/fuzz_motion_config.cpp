// Motion configuration files are written by hand: any bytes must read without harm, and a record
// that reads must hold values inside the ranges its keywords accept.
#include <cstdint>
#include <cstdlib>

#include "core/hooks.h"
#include "core/sys_info.h"
#include "instrument/motion/motion_config.h"

namespace {
int quiet(const char*, ...) { return 0; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    tb_printf = quiet;
    sysInfoTable[0].calFilePath = si_strdup("fuzz");  // no calibration file is read
    return true;
  }();
  (void)ready;
  mcConfig cfg{};
  mc_config_defaults(&cfg);
  const int err = mc_read_config_text(reinterpret_cast<const char*>(data), size, &cfg);
  if (!err) {
    for (int i = 0; i < kMcConfigAxes; ++i) {
      if (cfg.axis[i].home_type > 6 || cfg.axis[i].mult < 2 || cfg.travel[i][1] > cfg.travel[i][2]) std::abort();
      if (cfg.config_name[15] != '\0') std::abort();
    }
    if (cfg.enc[kMcEncEntries - 1].method != 0) std::abort();
  }
  mc_config_free(&cfg);
  return 0;
}
