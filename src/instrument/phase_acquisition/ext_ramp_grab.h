// Grabbing a set of buckets on a wave-monitor system, where the phase steps come from the wave
// monitor tuning the source along an external ramp rather than from a ramp the instrument plays.
// The grab arms the monitor's ramp, takes frames into a ring of buckets while it asks the monitor,
// every few frames and without waiting for the answer, whether the ramp has ended; it then checks
// the ramp (ramp error, mode hop), retries a spoiled set up to four attempts in all, turns the ring
// so that the first bucket is the one taken when the ramp began, and trims the buffer to the
// buckets asked for. Without a current ramp it is a plain grab of the buffer's buckets.
//
// The wave monitor is reached through the table of operations below: the board's own commands
// over its link, with the CAN bridge's trigger output as the CAN layer attaches it, unless another
// table is installed; a step the table lacks answers ERR_WRONG_SYSTEM_TYPE. The absolute
// wavelength meter, read during the grab when the context asks for it, is the meter interface's.
#pragma once
#include <cstdint>

#include "core/sys_info.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/acquisition/acquisition_context.h"
#include "instrument/wave_monitor/wm_ramp.h"

// The end check of an external ramp.
struct extRampTrack {
  int32_t requested;
  int32_t period_before;  // check every 6th bucket while fewer than requested were taken
  int32_t period_after;   // every 2nd afterwards
  int32_t latency_limit;  // buckets a status reply may take
  int8_t ended;
  int8_t query_outstanding;
  int32_t send_bucket;
  int32_t reply_bucket;
  int32_t largest_latency;
};

struct WaveMonitorOps {
  int (*ramp_settings)(sysInfo* si, wmRampSettings* out, double gain);
  int (*wait_ramp_ready)(sysInfo* si, int n);
  int (*set_ramp_start)(sysInfo* si, uint32_t loop_status);
  int (*set_ramp2)(sysInfo* si, int32_t buckets, int32_t first, int32_t second);
  int (*flush_input)(sysInfo* si);
  int (*abort_ramp)(sysInfo* si);
  int (*get_status)(sysInfo* si, wmStatus* out);
  int (*check_status)(const wmStatus* status);
  int (*ramp_check)(const wmStatus* status);  // ERR_HW_FAIL when the last ramp was not valid
  int (*query_ramp_status)(sysInfo* si);
  int (*bytes_available)(sysInfo* si, int32_t* n);
  int (*read_ramp_status)(sysInfo* si, int8_t* done, int8_t* ready);
  int (*get_fg_start_index)(sysInfo* si, int32_t* index);
  int (*can_write_fg_trigger)(sysInfo* si, int on);
  // What the CAN switch-on and sleep mode ask of the monitor: its link closed when open and
  // opened again, the laser's state (bit 15 of the status word: on) and switching it, the CL and
  // SS settings, the calibration read and logged, the ramp information of the system type.
  int (*reopen_link)(sysInfo* si);
  int (*get_laser_status)(sysInfo* si, uint32_t* status);
  int (*set_laser)(sysInfo* si, int on);
  int (*set_laser_with_wait)(sysInfo* si, int on);
  int (*set_cl)(sysInfo* si, double value);
  int (*set_ss)(sysInfo* si, float value);
  int (*read_cal_info)(sysInfo* si);
  int (*print_cal)(sysInfo* si);
  int (*init_ramp_info)(sysInfo* si);
};
// Installs a table of the wave monitor's operations (null: the board's own); the table in use.
void ac_wm_set_ops(const WaveMonitorOps* ops);
const WaveMonitorOps* ac_wm_ops();

// avg_count 0 or 1 (1: the set is also copied into the frames record, saturated values 65535);
// keep_sat is not used. A grab lost on the way is retried up to four attempts in all.
int ac_wm_grab_frames(acContext* c, int32_t avg_count, int keep_sat);
int ac_wm_check_ext_ramp_end(sysInfo* si, extRampTrack* track, int32_t bucket);
int ac_wm_grab_retry_prep(sysInfo* si, const wmRampSettings* settings);
