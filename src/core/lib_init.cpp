/*
 * Holds the system-information records and the table of start-up steps, and runs the start-up
 * under a once flag. Steps must be installed before the first call; one set later is not run.
 */
#include "core/lib_init.h"

#include <cstring>
#include <mutex>

#include "core/sys_info.h"

sysInfo sysInfoTable[kSysInfoCount];
tb_lib_init_hooks tb_lib_init_steps = {nullptr, nullptr, nullptr, nullptr, nullptr};

void tb_lib_init() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::memset(sysInfoTable, 0, sizeof sysInfoTable);
    // Follows the clearing, which would otherwise wipe out these marks.
    for (sysInfo& s : sysInfoTable)
      for (uint64_t& h : s.handles) h = kClosedHandle;
    const tb_lib_init_hooks& steps = tb_lib_init_steps;
    if (steps.dev_init_cntrl) steps.dev_init_cntrl(0);
    if (steps.fi_init_tables) steps.fi_init_tables();
    if (steps.fxfft_init_tables) steps.fxfft_init_tables();
    if (steps.init_unit_factors) steps.init_unit_factors();
    if (steps.start_parallel_workers) steps.start_parallel_workers();
  });
}
