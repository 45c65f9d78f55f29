// The Tarn board (board type 5) of the Tarn, Peralux (system type 17) and RWX (system type 21)
// instruments: the device layer's board functions over the board's hardware layer, which turn
// its result codes into error numbers, print the board's faults and route the light level to the
// board's DAC, the Peralux attenuator or the RWX camera shutter; and the board's switch-on, self
// test and switch-off. Every function answers ERR_WRONG_INSTR_BOARD off board type 5 unless told
// otherwise, and ERR_HW_FAIL for any failure the hardware reports.
#pragma once
#include <cstdint>

#include "core/sys_info.h"

int tarn_hw_on(sysInfo* si);
void tarn_hw_off(sysInfo* si);
// Board type, first and second version (each may be null).
int tarn_read_board_info(sysInfo* si, int32_t* board_type, int32_t* version1, int32_t* version2);
// Supply faults of the controller and instrument boards: *fault 1 with the fault printed.
int tarn_check_faults(sysInfo* si, int32_t* fault);

// The optional parts: on RWX systems, and on Peralux systems whose light-level device is not the
// board's own (kind 3), the zoom, shutter, light-level range and switches do nothing and answer 0.
int tarn_change_zoom_board(sysInfo* si, int position);
int tarn_read_zoom_board(sysInfo* si, int32_t* position);
int tarn_read_zoom_oc(sysInfo* si, int32_t* tripped);
int tarn_zoom_clear_oc(sysInfo* si);
int tarn_change_shutter(sysInfo* si, int open);
int tarn_set_llc_range_board(sysInfo* si, int range);
int tarn_read_switch_a(sysInfo* si, int32_t* state);
int tarn_read_switch_b(sysInfo* si, int32_t* state);
int tarn_read_switch_c(sysInfo* si, int32_t* flag);

// Light level in counts 0..4095 (written as 4095 minus the level), the Peralux attenuator's
// 0..10000, or the RWX shutter level.
int tarn_write_llc(sysInfo* si, int32_t level);
int tarn_read_llc(sysInfo* si, int32_t* level);
int tarn_set_peralux_llc(sysInfo* si, int32_t level);

int tarn_set_pzt_power(sysInfo* si, int on);
// Flags 1 stack fault, 2 ground fault, each printed.
int tarn_read_pzt_faults(sysInfo* si, int32_t* faults);
int tarn_clear_pzt_faults(sysInfo* si);
int tarn_write_pzt_dac(sysInfo* si, int32_t value);
int tarn_read_pzt_dac(sysInfo* si, int32_t* value);
// The ramp's high-voltage-on flag, written only when the read succeeds; always 0.
int tarn_read_hv(sysInfo* si, uint8_t* on);
int tarn_ramp_load(sysInfo* si, int slot, int32_t gain, int32_t update_rate, int32_t points, const uint16_t* values);
int tarn_ramp_start(sysInfo* si, int slot);
// *idle 1 when no ramp is in progress.
int tarn_ramp_idle(sysInfo* si, int32_t* idle);

// The names the switch-on sequences use for the same functions.
inline int tarn_set_power(sysInfo* si, int on) { return tarn_set_pzt_power(si, on); }
inline int tarn_set_llc_level(sysInfo* si, int32_t level) { return tarn_write_llc(si, level); }
inline int tarn_clear_zoom_oc(sysInfo* si) { return tarn_zoom_clear_oc(si); }
inline int tarn_hw_open(sysInfo* si) { return tarn_hw_on(si); }
inline void tarn_hw_close(sysInfo* si) { tarn_hw_off(si); }

int tarn_inst_on(sysInfo* si, int tolerate);
int tarn_inst_test(sysInfo* si, int recover);
int tarn_inst_off(sysInfo* si);

// Puts the board's sequences and functions into the dispatcher's table.
void tarn_attach_sequences();
