// The instrument's ramp slots: which ramp-table entry each holds, downloading an entry into a
// free or the least recently used slot, starting, deleting and waiting for a ramp, and the
// reconciliation of the slots when the table is built.
#pragma once
#include <cstdint>

#include "core/sys_info.h"
#include "instrument/ramps/ramp_entry.h"

int rr_get_max_num_instr_ramps(const sysInfo* si);
int rr_load_ramp(sysInfo* si, int index);
int rr_ramp_start_slot(sysInfo* si, int slot);
int rr_ramp_start_index(sysInfo* si, int index);
int rr_ramp_delete(sysInfo* si, int slot);
// Polls up to 20 x seconds times, 50 ms apart.
int rr_wait_ramp_done(sysInfo* si, int seconds);
// Starts the entry's slot on a board of the serial link and stamps its use.
int rr_select_instr_ramp(sysInfo* si, int index);
// The last step of building the table: frees the board's slots, or with keep_loaded takes over
// the ramps the board still holds.
int rr_reconcile_instr_slots(sysInfo* si, bool keep_loaded);

// Downloads a ramp into a slot of a board of the serial link: the header, the points in blocks
// of 512 (a failed block is sent once more), the completion; a failed download clears the slot.
int uz_download_ramp(sysInfo* si, int slot, const rr_ramp_hdr_t* hdr, const uint16_t* points);
inline int uz_load_ramp(sysInfo* si, int slot, const rr_ramp_hdr_t* hdr, const uint16_t* points) {
  return uz_download_ramp(si, slot, hdr, points);
}
