// The motor-drive nodes (focus and ND wheel 64, ring/spot and diffuser disk 68, zoom and diffuser
// disk 70, auxiliary motor 66) with their shared object dictionary, the ND wheel built on node
// 64, the node wrappers with their availability checks, the diffuser disks as a whole and the
// light-source node 61.
#pragma once
#include <cstdint>

#include "core/sys_info.h"
#include "instrument/can/can_library.h"

// Shared registers of the motor-drive nodes: only a CAN board has them (ERR_INVALID_PARAM before
// the bus is touched otherwise); an abort gives ERR_CAN_SDO_DMD_ERROR.
int can_read_dmd_error(const sysInfo* si, uint8_t node, uint16_t* error);  // the status word's upper half
int can_read_dmd_motor1_control(const sysInfo* si, uint8_t node, uint8_t* control);
int can_write_dmd_motor1_control(const sysInfo* si, uint8_t node, uint8_t control);
int can_read_dmd_motor1_status(const sysInfo* si, uint8_t node, uint8_t* status);
int can_write_dmd_motor1_mode(const sysInfo* si, uint8_t node, int mode);
int can_write_dmd_motor1_targetVel(const sysInfo* si, uint8_t node, float velocity);
int can_write_dmd_motor2_control(const sysInfo* si, uint8_t node, uint8_t control);
int can_read_dmd_motor2_status(const sysInfo* si, uint8_t node, uint8_t* status);
int can_read_dmd_motor2_llcLevel(const sysInfo* si, uint8_t node, uint16_t* level, int invert);
int can_write_dmd_motor2_llcLevel(const sysInfo* si, uint8_t node, uint16_t level, int invert);
int can_write_dmd_motor2_current(const sysInfo* si, uint8_t node, int16_t current);
int can_read_dmd_motor2_maxCurrent(const sysInfo* si, uint8_t node, uint16_t* current);
int can_read_dmd_motor2_position(const sysInfo* si, uint8_t node, uint8_t* position);
int can_read_dmd_keypress_mode(const sysInfo* si, uint8_t node, uint8_t* mode);
int can_write_dmd_keypress_mode(const sysInfo* si, uint8_t node, uint8_t mode);

// The ND wheel (node 64).
int can_check_focus_ndw_node(const sysInfo* si, const char* name);
int can_read_ndw_llcLevel(sysInfo* si, uint16_t* level, int invert);
int can_write_ndw_llcLevel(sysInfo* si, uint16_t level, int invert);
int can_home_ndw(sysInfo* si, int poll, int32_t timeout_ms);
// The wheel's status message: keeps the home state and the moving flag, signals the stop.
void can_ndw_pdo_handler(sysInfo* si, const canPdoMsg* msg);
uint8_t can_ndw_home_state();
// Whether the gain-control thread runs (its light-level writes do not count as activity); the
// gain control installs it.
extern bool (*can_agc_running)();

// Node wrappers: the node must be available, its abort becomes the node's own error.
int can_read_rs_error(sysInfo* si, uint16_t* error);
int can_read_rs_dd_control(sysInfo* si, uint8_t* control);
int can_write_rs_dd_control(sysInfo* si, uint8_t control);
int can_read_rs_dd_status(sysInfo* si, uint8_t* status);
int can_write_rs_dd_mode(sysInfo* si, int mode);
int can_read_rs_status(sysInfo* si, uint8_t* status);
int can_write_rs_current(sysInfo* si, int16_t current);
int can_read_rs_maxCurrent(sysInfo* si, uint16_t* current);
int can_read_rs_position(sysInfo* si, uint8_t* position);
int can_read_rs_keypress_mode(sysInfo* si, uint8_t* mode);
int can_write_rs_keypress_mode(sysInfo* si, uint8_t mode);
int can_read_zoom_error(sysInfo* si, uint16_t* error);
int can_read_zoom_dd_control(sysInfo* si, uint8_t* control);
int can_write_zoom_dd_control(sysInfo* si, uint8_t control);
int can_read_zoom_dd_status(sysInfo* si, uint8_t* status);
int can_write_zoom_dd_mode(sysInfo* si, int mode);
int can_write_zoom_dd_targetVel(sysInfo* si, float velocity);
int can_read_zoom_keypress_mode(sysInfo* si, uint8_t* mode);
int can_write_zoom_keypress_mode(sysInfo* si, uint8_t mode);
int can_read_focus_keypress_mode(sysInfo* si, uint8_t* mode);
int can_write_focus_keypress_mode(sysInfo* si, uint8_t mode);

// The diffuser disks.
int can_enable_dd(sysInfo* si, int on);
int can_dd_at_speed(sysInfo* si, int* at_speed);
// Polls every half second until the disks are at speed: ERR_CAN_DD_NOT_AT_SPEED after the timeout,
// ERR_TIDEBASE_ABORTED when the abort hook answers (the user's Escape) between polls.
int can_wait_for_dd_at_speed(sysInfo* si, uint16_t timeout_ms);
int can_beam_attenuated(sysInfo* si, int* attenuated);
float can_dd_target_velocity(const sysInfo* si);

// The light-source node.
bool can_is_llc_driver_node(const canInfo* can);
int can_write_led_setup(sysInfo* si, uint8_t setup);
int can_read_led_setup(sysInfo* si, uint8_t* setup);
int can_write_llc(sysInfo* si, uint16_t level, int invert);
int can_read_llc(sysInfo* si, uint16_t* level, int invert);
int can_write_llc_avgcurlmt(sysInfo* si, uint32_t limit);
int can_write_llc_fwdvlt(sysInfo* si, uint32_t millivolts);
int can_write_llc_phase(sysInfo* si, uint32_t phase);
int can_read_llc_phase(sysInfo* si, uint16_t* phase);
int can_write_llc_pwmfreq(sysInfo* si, uint32_t hz);
int can_write_llc_plswidth(sysInfo* si, float width);
int can_read_llc_plswidth(sysInfo* si, float* width);
int can_read_led_version(sysInfo* si, uint16_t* major, uint16_t* minor);
// The current limit and forward voltage of light-level range 0 or 1 of the entry in use (any
// other range: 1000 and 4500).
int can_set_llc_range(sysInfo* si, int range);
