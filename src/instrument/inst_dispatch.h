// Switch-on, switch-off, self test, identity check and re-connection of an instrument, by its
// board type, and the capability tests through which the rest of the system asks what an
// instrument can do. The board sequences themselves live with their boards; they are reached
// through the table below, which those layers fill when they attach.
#pragma once
#include <cstdint>

#include "core/sys_info.h"

// The board sequences. Entries left as they are answer ERR_WRONG_INSTR_BOARD after the line
// "<name>: ERR_WRONG_INSTR_BOARD" (the sequence is not part of this build).
struct instSequences {
  int (*vk_inst_on)(sysInfo* si);
  int (*vk_inst_off)(sysInfo* si);
  int (*vk_inst_test)(sysInfo* si, int recover);
  int (*rqi_inst_on)(sysInfo* si);
  int (*rqi_inst_off)(sysInfo* si);
  int (*rqi_inst_test)(sysInfo* si, int large_aperture, int disc_check, int recover);
  int (*kvl_inst_on)(sysInfo* si);
  int (*kvl_inst_off)(sysInfo* si);
  int (*kvl_inst_test)(sysInfo* si, int disc_check, int recover);
  int (*tarn_inst_on)(sysInfo* si, int tolerant);
  int (*tarn_inst_off)(sysInfo* si);
  int (*tarn_inst_test)(sysInfo* si, int recover);
  int (*tarn_read_board_info)(sysInfo* si, int32_t* board_type);
  // The Tarn board's light-level range output: on for range 1, off otherwise.
  int (*tarn_set_llc_range)(sysInfo* si, int range);
  // The Tarn board's two-position zoom: the position its two status bits give (0, 1, or -1 when
  // neither is set), and the drive to position 0 or 1 with its wait.
  int (*tarn_read_zoom)(sysInfo* si, int32_t* position);
  int (*tarn_change_zoom)(sysInfo* si, int position);
  // The Tarn board's light level and ramp slots, which the light-level and ramp layers drive.
  int (*tarn_write_llc)(sysInfo* si, int32_t level);
  int (*tarn_read_llc)(sysInfo* si, int32_t* level);
  int (*tarn_ramp_load)(sysInfo* si, int slot, int32_t gain, int32_t update_rate, int32_t points,
                        const uint16_t* values);
  int (*tarn_ramp_start)(sysInfo* si, int slot);
  int (*tarn_ramp_idle)(sysInfo* si, int32_t* idle);
  int (*hlf_inst_on)(sysInfo* si);
  int (*hlf_inst_off)(sysInfo* si);
  int (*hlf_inst_test)(sysInfo* si);
  int (*ftp_inst_on)(sysInfo* si);
  int (*ftp_inst_off)(sysInfo* si);
  int (*ftp_inst_test)(sysInfo* si);
  int (*can_inst_on)(sysInfo* si);
  int (*can_inst_off)(sysInfo* si);
  int (*can_check_bridge_status)(sysInfo* si, int recover);
  int (*can_reset_bridge)(sysInfo* si);
};
extern instSequences inst_sequences;
// Puts every entry back to its stand-in.
void inst_reset_sequences();

int inst_on(sysInfo* si, int tolerant);
// Why the calling thread's last inst_on failed, in words for the user (which part of the
// instrument is missing and where it was looked for), or empty; inst_on clears it first, and a
// switch-on sequence notes it where an error number alone would not tell.
const char* inst_on_failure();
void inst_note_on_failure(const char* why);
int inst_off(sysInfo* si);
int inst_test(sysInfo* si, int large_aperture, int disc_check, int recover);
// Compares the calibration values with the board's identity EEPROM (compare set: the first
// difference is logged and gives ERR_SB_INST_CONFIG) or copies the EEPROM into the record.
int inst_check_eeprom(sysInfo* si, int compare);
int inst_reconnect(sysInfo* si);
// The light-level range of a Tarn board (ERR_WRONG_INSTR_BOARD on any other board).
int tarn_set_llc_range(sysInfo* si, int range);
// The Tarn zoom's position (0 or 1, -1 for none); at once 0 with -1 where the system has no such
// zoom (system type 21, and type 17 unless its "Zoom" value is 3); ERR_WRONG_INSTR_BOARD off
// the Tarn board.
int tarn_read_zoom(sysInfo* si, int32_t* position);
// The Tarn zoom driven to position 0 for index 0, to 1 for any other, and waited for.
int tarn_change_zoom(sysInfo* si, int index);

// Capability tests: pure functions of the record (false without one).
bool inst_has_llc_range(const sysInfo* si);
bool inst_has_fixed_shutter(const sysInfo* si);
bool inst_can_select_align_view(const sysInfo* si);
bool inst_has_ring_spot(const sysInfo* si);
bool inst_can_select_ring_spot(const sysInfo* si);
bool inst_has_shutter_speed(const sysInfo* si);
bool camera_has_manual_shutter(const sysInfo* si);
bool sys_type_uses_frame_list(const sysInfo* si);
bool inst_supports_scan(const sysInfo* si);
bool inst_has_pi_scanner(const sysInfo* si);
bool inst_has_pi_scanner_kind1(const sysInfo* si);
bool inst_has_pi_scanner_kind2(const sysInfo* si);
bool inst_has_pzt_shifter(const sysInfo* si);
bool inst_can_select_scan_mode(const sysInfo* si);
bool inst_has_beam_attenuator(const sysInfo* si);
bool inst_is_rqi_kind(const sysInfo* si);
bool inst_is_rqi_can(const sysInfo* si);
bool sys_type_has_align_view(const sysInfo* si);
bool inst_has_wand(const sysInfo* si);
bool inst_has_nd_wheel_llc(const sysInfo* si);
bool inst_uses_focus_ndw(const sysInfo* si);
bool inst_has_llc(const sysInfo* si);
bool inst_has_can_pifoc_ramps(const sysInfo* si);
bool inst_has_can_pzt_ramps(const sysInfo* si);
// The profiler system types whose wavelength can be chosen from a list.
bool sys_type_has_wavelength_select(const sysInfo* si);
bool sys_type_is_wm_system(const sysInfo* si);
bool sys_type_is_phase_type(const sysInfo* si);
bool sys_type_is_scan_profiler(const sysInfo* si);
bool inst_has_llc_dialog(const sysInfo* si);
bool inst_has_enc_zoom(const sysInfo* si);
bool inst_has_brush_motor(const sysInfo* si);
bool inst_is_can(const sysInfo* si);
// Ring mode (0) read from the board or the CAN node; the CAN reader is plugged in by that layer.
bool inst_is_in_ring_mode(sysInfo* si);
void inst_set_can_rs_mode_reader(int (*reader)(sysInfo* si, int32_t* mode));
