// Switch-on, self test and switch-off of the RQI board of the wave-monitor systems (system types
// 19 and 27), whose monitor board sits on its own serial link.
#pragma once
#include "core/sys_info.h"

// The board opened and identified, the monitor's link opened afresh, the supplies tested, the
// monitor OPD (type 19) or the system gain (type 27) sent, the monitor's calibration read and
// printed, the light level on "Auto", the ramps loaded and their tables built, the bad-pixel
// file loaded (type 19) and the camera put into its align mode when the switch says so. A
// failure closes both links.
int kvl_inst_on(sysInfo* si);
// The supply tests of the RQI board.
int kvl_inst_test(sysInfo* si, int strict);
int kvl_inst_off(sysInfo* si);

void kvl_attach_sequences();
