// The ramp tables of the wave-monitor systems: the standard table (the ramp configuration's) and,
// on the systems with a wave monitor, the monitor's own two-entry table; which of them is active.
#pragma once
#include <cstdint>

#include "core/sys_info.h"
#include "instrument/wave_monitor/wm_ramp.h"

// The ramp tables of the tuning systems, built at switch-on once the monitor's reply format is
// known (the standard table loaded just before): types 27, 32 and 33 keep the standard table
// with its slots marked and loop status 0; types 19 and 30 mark it, keep it as the standard
// table and make the monitor's own table active. ERR_UNKNOWN, after a line, for another system.
int wm_init_ramp_info(sysInfo* si);
// The monitor's two-entry table, made active: a linear ramp fitted per scan, and a quadratic one
// by the reply format (80 buckets for an extended board, 240 for a basic one, none without a
// format). ERR_NO_MEM leaves no monitor table.
int wm_build_ramp_table(sysInfo* si);
// Every standard entry marked as in the instrument (its slot its own index, so that nothing is
// loaded into the board), its direction flag 1 and its loop status 0 on types 27, 32, 33, else 1.
int wm_init_rr_slots(sysInfo* si);
// The active table: the standard one with `alternate` set, else the monitor's. 0, also without
// a record.
int si_select_mode_table(sysInfo* si, int alternate);
// The first entry of the monitor's active table of the type; -1 without a valid record, while
// the standard table is active or when no entry has the type.
int32_t wm_find_ramp_index(const sysInfo* si, uint32_t type);
// The current ramp of the monitor's active table (ERR_NO_RAMP_INFO when the index is past it).
int wm_current_ramp(const sysInfo* si, wmRampSettings* out);
// Releases the monitor's table; the standard one is active again.
void wm_free_ramp_table(sysInfo* si);
