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

// The steps the switch-ons of these boards share: the failure line with the sequence's name and
// the board link closed (the error answered); the ramps loaded, a missing ramp configuration
// being no failure; the board's light-level mode kept for the camera, then "Auto"; the camera in
// its align mode when the align/view switch stands at align.
void rqi_close_link(sysInfo* si);
int rqi_switch_on_failed(const char* name, sysInfo* si, int e);
int rqi_load_ramps(sysInfo* si);
int rqi_llc_from_board_then_auto(sysInfo* si);
int rqi_camera_by_align_switch(sysInfo* si);

void rqi_attach_sequences();
