// Switch-on, self test and switch-off of the RQI board (board type 3, without the wave monitor)
// and the HLF board (board type 6) over the board link.
#pragma once
#include <cstdint>

#include "core/sys_info.h"

int hlf_inst_on(sysInfo* si);
int hlf_inst_test(sysInfo* si);
int hlf_inst_off(sysInfo* si);
int rqi_inst_on(sysInfo* si);
// large_aperture: the large-aperture PZT is tested instead of the board's own; strict: the
// attenuator's out position fails the test; recover: a PZT fault or trip is answered by
// powering the PZT again (a trip then still gives ERR_HW_FAIL).
int rqi_inst_test(sysInfo* si, int large_aperture, int strict, int recover);
int rqi_inst_off(sysInfo* si);
// The supply tests every RQI-board test begins with: the power check and, except on system type
// 18, the DD voltage check, whose attenuator-out code passes unless strict is set.
int rqi_test_supplies(sysInfo* si, int strict);

void rqi_attach_sequences();
