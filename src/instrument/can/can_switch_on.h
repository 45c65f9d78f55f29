// Switching a CAN-board instrument on and off: the bridge connection and configuration, the
// node sequence of the instrument family, ramps, phase-shift device, turret and zoom, the event
// source and the bridge's trigger configuration. A failed switch-on undoes its connection and
// event registration.
#pragma once
#include <cstdint>

#include "core/sys_info.h"

int can_inst_on(sysInfo* si);
int can_inst_off(sysInfo* si);
int can_rqi_on(sysInfo* si, canInfo* can);
int can_lv_led_ramp_on(sysInfo* si, canInfo* can);
int can_lv_triple_pzt_on(sysInfo* si, canInfo* can);
int can_init_lv_node_availability(sysInfo* si);
int can_init_pifoc_offset(sysInfo* si);

// Puts the CAN sequences into the instrument dispatch and the CAN layer's poll into the
// device-event multiplexer.
void can_attach_sequences();

// The dual-brush-motor steps of the profilers' switch-on (configuration, turret and zoom reads),
// installed by that layer; none: the steps are left out.
struct canBrushMotorSwitchOn {
  int (*turret_and_zoom)(sysInfo* si);
  void (*reset_zoom_decoder)();
  int (*read_zoom)(sysInfo* si);
};
extern canBrushMotorSwitchOn can_brush_motor_switch_on;
