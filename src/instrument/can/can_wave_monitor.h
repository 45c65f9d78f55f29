// The wave monitor of the CAN wave-monitor interferometers (system types 30, 32 and 33) as their
// switch-on and sleep mode use it, through the operations the monitor's layer installs (none
// installed: ERR_WRONG_SYSTEM_TYPE).
#pragma once
#include "core/sys_info.h"

// The switch-on's monitor step: the link opened afresh and flushed; type 30 switches the laser on
// when it is off, sends the monitor OPD (CL), reads and logs the calibration, sets up the ramp
// information and loads the bad-pixel file; types 32 and 33 switch the laser on when it is off
// and send the system gain (SS).
int can_wm_switch_on(sysInfo* si);
// The laser on or off, waiting until it has settled or not.
int can_wm_set_laser(sysInfo* si, int on, bool wait);
