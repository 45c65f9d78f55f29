// The bucket acquisition of a wave-monitor system: the monitor tunes the laser along a ramp while
// the camera grabs one frame per bucket. The ramp is the monitor table's linear one, fitted to the
// scan limits and sent to the board, or its quadratic (chirp) one, whose coefficient follows from
// the camera's frame rate. The steps and their order are those of the standard acquisition: live
// video stopped when needed, the outputs sized, light level and gain control, the final grab, the
// mask or window applied, live video restarted on every path that found it running.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "core/sys_info.h"
#include "instrument/acquisition/ac_parms.h"

// Makes the monitor ramp of the type (1 linear, 2 chirp) the current ramp. A linear ramp takes its
// bucket count and range from the request (the table entry without one), fitted to the limits and
// written back to both; with send set its range must keep within the configured and the
// monitor's largest ranges and is sent to the board. A chirp ramp keeps its own bucket count; a
// frame rate of 0 is ERR_INVALID_PARAM. Any error leaves the current ramp index unchanged.
int ac_wm_setup_ramp(sysInfo* si, acParms* p, uint32_t type, int send);

// window: the area inside the full camera window (null: all of it). avg_count 0: the buckets land
// in fb (frames emptied when given); 1 or more: averaged into frames (fb emptied when given). A
// chirp grabs the chirp ramp's bucket count whatever n_buckets says. On failure frames is
// emptied.
int ac_wm_acquire(sysInfo* si, acParms* p, const windowInfo* window, fbmat* fb, acmat* frames);
