// Adjusting the current ramp and what it measured: its gain on the instrument, the slope of a
// scan ramp, the phase tilt a scan adds while the camera reads its frame out, and the phase of
// an interlaced camera's second field.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "core/result_records.h"
#include "core/sys_info.h"
#include "files/ramp_file.h"
#include "instrument/wave_monitor/wm_ramp.h"

int rr_setRampGain(sysInfo* si, int32_t gain);
// The wave-monitor systems' gain: a tuning range sent to the wave monitor (rr_wm_set_tuning
// unless another is installed; none: ERR_WRONG_SYSTEM_TYPE).
extern int (*rr_wm_tuning)(sysInfo* si, int32_t gain);
// A linear ramp of the wave monitor from the current entry of the ramp table: its bucket count and
// loop status (the header word after wavelenSelect), watched for its end, a tuning range of
// gain x the system gain MHz (a single-precision product). Nothing is filled without a current
// ramp; ERR_NO_RAMP_INFO when the index is past the table.
int wm_ramp_settings(sysInfo* si, wmRampSettings* out, int32_t gain);
// The gain's ramp, its range sent to the monitor in whole MHz with its bucket count.
int rr_wm_set_tuning(sysInfo* si, int32_t gain);
int rr_adjust_ramp_slope(sysInfo* si, int index, double factor);
int rr_get_ramp_tilt_info(sysInfo* si, const rr_ramp_hdr_t* hdr, int resolution, surfInfo* plane);
int rr_get_ext_scan_tilt_info(sysInfo* si, int resolution, int direction, double fringes_per_frame,
                              surfInfo* plane);
int rr_remove_interlace(datamat* map, const rr_ramp_hdr_t* hdr, int resolution);
