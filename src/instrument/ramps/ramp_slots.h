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
// Forgets when the instrument's last started ramp ends: its ramps are gone (the table freed).
void rr_forget_started_ramp(const sysInfo* si);
// Starts the entry's slot on a board of the serial link and stamps its use.
int rr_select_instr_ramp(sysInfo* si, int index);
// The last step of building the table: frees the board's slots, or with keep_loaded takes over
// the ramps the board still holds.
int rr_reconcile_instr_slots(sysInfo* si, bool keep_loaded);
// Compares a PI digital scanner's profile (the entry's rampID) with the entry's scan length and
// velocity.
int rr_check_pi_ramp(sysInfo* si, const rampInfo* entry);

// The ramp paths of the CAN board (board type 8), installed by the CAN layer; left unset, the
// operations on that board answer ERR_WRONG_INSTR_BOARD.
struct rrCanRampOps {
  // The PZT ramp node chosen by rampMux: data, trigger and rate of a slot; its status; the gain
  // of a slot's segment 1-3.
  int (*pzt_download)(sysInfo* si, int slot, const rampInfo* entry);
  int (*pzt_status)(sysInfo* si, uint8_t* status);
  int (*pzt_gain)(sysInfo* si, int slot, int segment, int32_t gain);
  // The bridge's own ramp node (PIFOC ramps).
  int (*pifoc_download)(sysInfo* si, int slot, const rampInfo* entry);
  int (*pifoc_status)(sysInfo* si, uint8_t* status);
  // Starts the entry's ramp on either node.
  int (*start)(sysInfo* si, int index);
  // The PI digital scanner's profiles.
  bool (*has_pi_ramp_load)(const sysInfo* si);
  int (*pi_select)(sysInfo* si, int ramp);
  int (*pi_amplitude)(sysInfo* si, float* amplitude);
  int (*pi_velocity)(sysInfo* si, float* velocity);
};
extern rrCanRampOps rr_can_ramp_ops;

// Downloads a ramp into a slot of a board of the serial link: the header, the points in blocks
// of 512 (a failed block is sent once more), the completion; a failed download clears the slot.
int uz_download_ramp(sysInfo* si, int slot, const rr_ramp_hdr_t* hdr, const uint16_t* points);
inline int uz_load_ramp(sysInfo* si, int slot, const rr_ramp_hdr_t* hdr, const uint16_t* points) {
  return uz_download_ramp(si, slot, hdr, points);
}
