// Light-level control: one model over the boards' level registers, a level in counts between
// the entry's smallest and largest count, a percentage scale running the other way (0 percent
// the largest count, 100 percent the smallest), control modes and a wait until the light has
// settled. Each answers 0 or an error number unless it says otherwise. The CAN board's light
// goes through the operations its layer installs; the Tarn board's writes belong to its own layer.
#pragma once
#include <cstdint>

#include "core/sys_info.h"

// The entry in use (the first when the index is out of range) and its calibration set.
sysCamera* inst_current_camera(sysInfo* si);
const sysLlcSet* inst_current_llc(const sysInfo* si);
// 1 when the instrument controls the light level itself.
int inst_has_auto_llc(const sysInfo* si);

int ac_llc_set_level(sysInfo* si, int level);
// The RWX instrument's level as its camera's shutter time (system type 21 only, else
// ERR_WRONG_SYSTEM_TYPE): a level of 1 or less, or above the longest shutter, is
// ERR_PARAM_OUT_OF_RANGE; a shutter the frame grabber refuses is ERR_HW_FAIL.
int rwx_set_llc(sysInfo* si, int level);
int rwx_read_llc(sysInfo* si, int* level);
int ac_llc_get_level(sysInfo* si, int* level);
int ac_llc_read_level(sysInfo* si, int* level);
int ac_llc_read_level_and_mode(sysInfo* si, int* level, int* mode);
int ac_llc_mode(sysInfo* si, int mode);
int ac_llc_set_level_pct(sysInfo* si, float percent, int absolute);
int ac_llc_get_level_pct(sysInfo* si, float* percent);
int ac_llc_restore_level(sysInfo* si);
// The default level of the entry in use: its calibrated target count when that lies in its range,
// else the middle of the range.
int ac_llc_set_default_level(sysInfo* si);
int ac_llc_wait(sysInfo* si);
// Sets the level and waits, skipping both when the level is already there (except on the RQI,
// HLF and CAN boards, which are written and waited for every time).
int ac_llc_set_level_and_wait(sysInfo* si, int level);
// The count of a value on the scale lo..hi, and the value of a count (both scales run with the
// counts); ERR_INVALID_PARAM stands for an entry whose range is empty.
int ac_llc_value_to_counts(sysInfo* si, double value, double lo, double hi, int* count);
int ac_llc_counts_to_value(sysInfo* si, int count, double lo, double hi, double* value);
int ac_llc_pct_per_count(sysInfo* si, float* percent);
inline int ac_llc_min_step_pct(sysInfo* si, float* percent) { return ac_llc_pct_per_count(si, percent); }
// The step of the user's level adjustment in percent (works without a record).
float ac_llc_pct_step(const sysInfo* si, int coarse);
// The percentage scale of the entry in use: count of a percentage (single precision, half away
// from zero) and percentage of a count.
int ac_llc_pct_to_count(const sysInfo* si, float percent, int* count);
int ac_llc_count_to_pct(const sysInfo* si, int count, float* percent);

// The CAN board's light: the ND wheel of the interferometers (a value that attenuates) or the
// light-source node, with its gain control. Installed by the CAN layer; left unset, the board's
// writes and reads answer ERR_WRONG_INSTR_BOARD.
struct llcCanOps {
  int (*write_ndw)(sysInfo* si, uint16_t level, int invert);
  int (*read_ndw)(sysInfo* si, uint16_t* level, int invert);
  int (*write_led)(sysInfo* si, uint16_t level, int invert);
  int (*read_led)(sysInfo* si, uint16_t* level, int invert);
  // Until the ND wheel has stopped.
  int (*wait_ndw)(sysInfo* si);
  bool (*agc_applicable)(const sysInfo* si);
  int (*agc_start)(sysInfo* si, int32_t mode);
  int (*agc_stop)(sysInfo* si);
  int32_t (*agc_state)(const sysInfo* si);
  int (*agc_holdoff)(sysInfo* si, int on);
  // The bridge's phase-shifter ramp, which the saturation check of a scan plays on a CAN board.
  int (*ramp_start)(sysInfo* si, int index);
  int (*ramp_abort)(sysInfo* si);
  int (*ramp_wait_idle)(sysInfo* si);
};
// The gain control as the frame grabber stops it and holds it off around camera-mode and live
// video changes: 0 where it does not apply or is not installed.
int llc_can_agc_stop(sysInfo* si);
int llc_can_agc_holdoff(sysInfo* si, int on);
extern llcCanOps llc_can_ops;
