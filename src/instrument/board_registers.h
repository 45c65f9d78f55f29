// The register functions of the link-driven instrument boards: those the VKTR, RQI, HLF and FTP
// boards share (identity EEPROM, diagnostics, camera set-up, light level, PZT and PIFOC level,
// ramp generator and slots), the RQI and HLF board's own (wand, align/view and ring/spot
// changers, Pelta stage, large-aperture PZT, diffuser disc, shutter) and the VKTR board's PIFOC
// compensation circuit. Each answers 0 or an error number; reads set their outputs on success
// only. ERR_WRONG_INSTR_BOARD where the board lacks the command, unless told otherwise.
#pragma once
#include <cstdint>

#include "core/sys_info.h"

struct uzEeprom {
  int32_t system, camera, light, board;
  int32_t serial;
  int32_t date;
};

int uz_read_ee_system(sysInfo* si, int32_t* value);
int uz_write_ee_system(sysInfo* si, int32_t value);
int uz_read_ee_camera(sysInfo* si, int32_t* value);
// ERR_INVALID_PARAM when the record's camera type is 12 (the custom camera).
int uz_write_ee_camera(sysInfo* si, int32_t value);
int uz_read_ee_light(sysInfo* si, int32_t* value);
int uz_write_ee_light(sysInfo* si, int32_t value);
int uz_read_ee_instrbd(sysInfo* si, int32_t* value);
int uz_write_ee_instrbd(sysInfo* si, int32_t value);
int uz_read_ee_serial(sysInfo* si, int32_t* value);
int uz_write_ee_serial(sysInfo* si, int32_t value);
int uz_read_ee_sysdate(sysInfo* si, int32_t* value);
int uz_write_ee_sysdate(sysInfo* si, int32_t value);
// The six reads in the order system, camera, light, board, serial, date; stops at the first error.
int uz_read_eeprom(sysInfo* si, uzEeprom* out);
// Writes the record's six identity values in the same order.
int uz_write_eeprom(sysInfo* si);

int uz_read_sw_version(sysInfo* si, int32_t* value);
int uz_read_syserr(sysInfo* si, int32_t* code);
int uz_read_ps_test(sysInfo* si, int32_t* code);
int uz_read_pzt_check(sysInfo* si, int32_t* code);  // VKTR, RQI
int uz_read_adc_p12(sysInfo* si, int32_t* count);
int uz_read_adc_n15(sysInfo* si, int32_t* count);
int uz_read_adc_p15(sysInfo* si, int32_t* count);
int uz_read_adc_p200(sysInfo* si, int32_t* count);  // VKTR, RQI
// Reads a supply (0 +12 V, 1 +15 V, 2 -15 V) and prints its value with the range it should lie
// in; a failed read prints nothing.
void uz_print_supply(sysInfo* si, int supply);
// The same against another acceptance range.
void uz_print_supply_range(sysInfo* si, int supply, int low, int high);
int uz_reset_uart(sysInfo* si);
// I/O space 4096..6143, else ERR_PARAM_OUT_OF_RANGE.
int uz_read_io(sysInfo* si, int32_t address, int32_t* value);
int uz_write_io(sysInfo* si, int32_t address, int32_t value);
int uz_write_camera_res(sysInfo* si, int32_t resolution);  // VKTR, RQI; not for camera 12
int uz_write_custom_camera(sysInfo* si);                     // VKTR, RQI, FTP; camera 12 only

// Light level in counts: RQI 0..159, HLF 0..255 (one byte), VKTR 0..4095 and FTP 0..3685 (sent
// as the largest level minus the level); above the largest ERR_PARAM_OUT_OF_RANGE.
int uz_write_llc(sysInfo* si, int32_t level);
int uz_read_llc(sysInfo* si, int32_t* level);
int uz_write_llcMode(sysInfo* si, int32_t mode, int32_t value);  // VKTR, RQI
int uz_read_llcMode(sysInfo* si, int32_t* mode);                 // VKTR, RQI
// RQI and HLF; other boards send nothing and answer 0.
int uz_llc_stable(sysInfo* si, int32_t* stable);
int uz_write_pzt(sysInfo* si, int32_t v1, int32_t v2, int32_t v3);  // HLF: v1 only
int uz_write_pzt_power(sysInfo* si, int32_t on);
// The phase shifter the board drives: 1 the scanning PIFOC, 2 the PZT.
int uz_write_pzt_type(sysInfo* si, int32_t type);
// By system type (5, 7, 11, 13, 20: VKTR code; 16: FTP code; others send nothing, answer 0).
int uz_pifoc_level(sysInfo* si, int32_t level);
int uz_pifoc_reset(sysInfo* si, int32_t value, int32_t byte);

// A ramp's download header, from the ramp file's header.
struct uzRampHeader {
  int32_t rampID, polar;
  int32_t nPoints, offset, trigStartAddr, trigEndAddr, updateRate;
};
int uz_ramp_load(sysInfo* si, int32_t slot, const uzRampHeader* h);
// One block of points (at most 512) with its own checksums; *status the board's answer.
int uz_ramp_data(sysInfo* si, int32_t count, const uint16_t* points, int32_t* status);
int uz_ramp_complete(sysInfo* si);
int uz_ramp_delete(sysInfo* si, int32_t slot);
int uz_ramp_idle(sysInfo* si, int32_t* idle);
int uz_ramp_start(sysInfo* si, int32_t slot);
// 12 bytes, 255 first; the reply's slot table over the start.
int uz_ramp_request(sysInfo* si, uint8_t* table);
int uz_ramp_dac(sysInfo* si, int32_t value);
int uz_ramp_abort(sysInfo* si);  // VKTR, FTP; others send nothing and answer 0
// VKTR, FTP: the board's invalid-ramp-index status gives ERR_INVALID_RAMP_INDEX.
int uz_ramp_update_rate(sysInfo* si, int32_t slot, int32_t rate);

// RQI and HLF registers: on other boards each sends nothing and answers 0.
int uz_av_mode(sysInfo* si, int32_t* mode);
int uz_set_av_mode(sysInfo* si, int32_t mode, int wait);
int uz_av_moving(sysInfo* si, int32_t* moving);
int uz_rs_mode(sysInfo* si, int32_t* mode);
int uz_set_rs_mode(sysInfo* si, int32_t mode, int wait);
int uz_rs_moving(sysInfo* si, int32_t* moving);
int uz_write_wand(sysInfo* si, int32_t value);
int uz_read_wand_motion(sysInfo* si, int32_t* value);
int uz_set_focus_lock(sysInfo* si, int32_t value);
int uz_video_print(sysInfo* si);
int uz_pelta_init(sysInfo* si);
int uz_read_pelta_pos(sysInfo* si, int32_t* position, int32_t* status1, int32_t* status2);
int uz_read_pelta(sysInfo* si, int32_t* value);
int uz_read_pzt3(sysInfo* si, int32_t* connected);
int uz_pzt3_reset(sysInfo* si);
int uz_read_pzt3_pwrchk(sysInfo* si, int32_t* on);
int uz_read_pzt3_status(sysInfo* si, int32_t* trips);
int uz_pzt3_ramp(sysInfo* si, int32_t v1, int32_t v2, int32_t v3);
int uz_read_dd_voltchk(sysInfo* si, int32_t* code);
int uz_hlf_shutter_output(sysInfo* si, int32_t value);
int uz_hlf_shutter_state(sysInfo* si, int32_t value);

// VKTR PIFOC compensation circuit.
struct uzCompValues {
  int32_t compGain, cameraInterlace, compFilter, nBuckets;
};
int uz_ramp_comp_load(sysInfo* si, int32_t slot, const uzCompValues* c);
int uz_pifoc_adcSet(sysInfo* si, int32_t channel, int32_t range, int32_t enable, int32_t value);
int uz_pifoc_adcRead(sysInfo* si, int32_t channel, int32_t* value);
// min, max, first, mid, last (brought to the common scale) and the two 16-bit values.
int uz_pifoc_comp(sysInfo* si, int32_t values[5], int32_t words[2]);
int uz_pc_ramp_done(sysInfo* si);
// Range and filter from the compensation values, or 2 and 625 without them.
int uz_pifoc_leakage(sysInfo* si, const uzCompValues* c, int32_t* value);
// Where the PIFOC diagnostic lines go besides the log (the PIFOC logic installs its file).
extern void (*vk_log_pifoc_diagnostic)(const char* line);
