// The chirp cavity-length scan: one quick acquisition with the wave monitor's quadratic ramp over
// a small window, each pixel's trace transformed against the monitor's phases, the window's
// median length. The frame grabber's mode and live video are as found afterwards.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "core/sys_info.h"
#include "instrument/acquisition/ac_parms.h"

// window: the trace window in a camera geometry of ref_w x ref_h (moved into the acquisition's);
// p: the acquisition asked (its chirp set by the caller). *out: the cavity length in the unit
// of the monitor's OPD, 0 on failure. The first error is returned.
int ac_wm_chirp_cls(sysInfo* si, acParms* p, const windowInfo* window, int32_t ref_w, int32_t ref_h, double* out);
