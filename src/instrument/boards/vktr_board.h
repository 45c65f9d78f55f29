// The VKTR board (board type 1) of the profilers: switch-on, self test and switch-off, the
// objective turret move and the board's own motor, report and setting registers.
#pragma once
#include <cstdint>

#include "core/sys_info.h"

int vk_inst_on(sysInfo* si);
int vk_inst_test(sysInfo* si, int recover);
int vk_inst_off(sysInfo* si);
int vk_move_turret(sysInfo* si, int position);
int vk_enable_zoom_pos_reports(sysInfo* si, int on);
int vk_enable_turret_pos_reports(sysInfo* si, int on);
// The instrument's own light knob and zoom buttons (1 they act, 0 only the program does). The
// light's local control is its "Knob" mode (kLlcModeKnob) on the boards with a light-mode
// register (VKTR, RQI); the zoom's is a byte of the VKTR board's I/O space (kVkLocalZoomIo).
constexpr int32_t kLlcModeKnob = 3;
constexpr int32_t kVkLocalZoomIo = 4352;
int vk_enable_local_llc(sysInfo* si, int on);
int vk_enable_local_zoom(sysInfo* si, int on);
// Motor 0 the turret, 1 the zoom; positions count from 1.
int uz_read_motor(sysInfo* si, int motor, int32_t* position);
int uz_motor_move(sysInfo* si, int motor, int mode, int position);
int uz_read_expansion_bd(sysInfo* si, int32_t* value);
int uz_lcz_drive(sysInfo* si, int32_t value);
int uz_pzt3_disconnect(sysInfo* si, int32_t value);

// The opening steps every board-link switch-on shares: the link closed, opened and flushed, the
// board's system fault code read (a fault is printed and gives its error), the identity EEPROM
// compared with the calibration and the software version read into the record.
int uz_open_and_identify(sysInfo* si);
// The line every switch-on and switch-off ends with: "<what> at <seconds> <local date and time>".
void inst_print_time(const char* what);

// Fills the dispatcher's VKTR entries with this board's sequences.
void vk_attach_sequences();
