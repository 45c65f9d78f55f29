/*
 * Sets up the wave monitor's own two-entry ramp table beside the standard one and reports the
 * settings of the current ramp. wm_init_ramp_info first marks the standard entries, then builds
 * the monitor's table unless the system keeps to the standard one. si->wmRampActive tells searches
 * whether the monitor's table applies, while si->rampIndex selects the entry in use.
 */
#include "instrument/ramps/wm_ramp_table.h"

#include "core/errors.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "instrument/ramps/ramp_entry.h"
#include "instrument/wave_monitor/wave_monitor.h"

namespace {

constexpr int32_t kWmRampEntries = 2;

bool keeps_standard_table(const sysInfo* si) {
  return si->system_type == kSystemRqiMs || si->system_type == kSystemRqiMsCan || si->system_type == kSystemHlfCan;
}

}  // namespace

// Gives each standard entry its own index as slot. Without a table it does nothing and still
// succeeds.
int wm_init_rr_slots(sysInfo* si) {
  if (!si) return ERR_INVALID_PARAM;
  for (int32_t k = 0; si->rampTable && k < si->rampCount; ++k) {
    rampInfo& e = si->rampTable[k];
    e.slot = uint8_t(k);
    e.hdr.reserved180[0] = keeps_standard_table(si) ? 0 : 1;
    e.hdr.reserved180[1] = 1;
  }
  return 0;
}

void wm_free_ramp_table(sysInfo* si) {
  if (!si) return;
  if (si->wmRampTable) dm_free(si->wmRampTable);
  si->wmRampTable = nullptr;
  si->wmRampCount = 0;
  si->wmRampActive = 0;
}

int wm_build_ramp_table(sysInfo* si) {
  if (!si) return ERR_INVALID_PARAM;
  wm_free_ramp_table(si);
  auto* table = static_cast<wmRamp*>(dm_alloc(kWmRampEntries * sizeof(wmRamp)));
  if (!table) return ERR_NO_MEM;
  table[0] = wmRamp{1, 1, 1, 0, 0, 0, 0};
  // The extended format wins when both bits are set. With neither, the second entry stays at its
  // defaults while the count remains 2.
  if (si->wmFormat & WM_STATUS_EXTENDED)
    table[1] = wmRamp{2, 1, 1, 80, 19000.0, 4000.0, 1250.0};
  else if (si->wmFormat & WM_STATUS_BASIC)
    table[1] = wmRamp{2, 1, 1, 240, 30000.0, 1000.0, 1.625};
  else
    table[1] = wmRamp{};
  si->wmRampTable = table;
  si->wmRampCount = kWmRampEntries;
  si->wmRampActive = 1;
  return 0;
}

int wm_init_ramp_info(sysInfo* si) {
  if (!si_is_wm_system(si)) {
    tb_printf("%s: invalid system type\n", "wm_init_ramp_info");
    return ERR_UNKNOWN;
  }
  (void)wm_init_rr_slots(si);
  if (keeps_standard_table(si)) return 0;
  // The standard table stays where the acquisitions that select it find it.
  return wm_build_ramp_table(si);
}

// Only flips the flag and frees nothing, so switching back needs no rebuild. While the alternate
// is selected, wm_find_ramp_index returns -1.
int si_select_mode_table(sysInfo* si, int alternate) {
  if (si) si->wmRampActive = alternate ? 0 : 1;
  return 0;
}

int32_t wm_find_ramp_index(const sysInfo* si, uint32_t type) {
  if (!si || !si->valid || !si->wmRampActive || !si->wmRampTable) return -1;
  for (int32_t k = 0; k < si->wmRampCount; ++k)
    if (si->wmRampTable[k].type == type) return k;
  return -1;
}

int wm_current_ramp(const sysInfo* si, wmRampSettings* out) {
  if (!si || !out) return ERR_INVALID_PARAM;
  // The index is checked against this table's count but wmRampActive is not consulted, so
  // rampIndex must have been chosen from the monitor's table.
  if (!si->wmRampTable || si->rampIndex < 0 || si->rampIndex >= si->wmRampCount) return ERR_NO_RAMP_INFO;
  const wmRamp& r = si->wmRampTable[si->rampIndex];
  // A linear ramp's range goes out with its gain; a quadratic one sends its rate and coefficient.
  *out = r.type == 2 ? wmRampSettings{r.type, r.loop_status, r.ext_end, r.n_buckets, r.rate, r.quad}
                     : wmRampSettings{r.type, r.loop_status, r.ext_end, r.n_buckets, r.range, 0};
  return 0;
}
