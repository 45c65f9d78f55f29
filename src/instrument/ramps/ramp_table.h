// The system record's ramp table: built at switch-on from the ramp configuration file or, without
// one, from the suitable files of the ramps directory; each ramp checked against the instrument,
// its timing derived, and the ramps the instrument still holds reconciled. Acquisition finds a
// ramp by its properties here; small conversions around ramps live here too.
#pragma once
#include <cstdint>

#include "core/sys_info.h"
#include "instrument/ramps/ramp_config.h"

// The environment variable that keeps the ramps the instrument holds over a switch-on.
constexpr const char* kKeepRampsEnv = "KEEP_RAMPS_LOADED_IN_INSTR";

int rr_get_ramp_info(sysInfo* si);
// Releases the table with every entry's points and marks every slot free.
void rr_free_ramp_table(sysInfo* si);
int rr_get_ramp_index(sysInfo* si, int ramp_type, int buckets, double scan_len, int ramp_mux,
                      double camera_rate, int grab_skip);
// Why not, into why (at least 128 bytes) when given.
bool rr_ramp_matches(sysInfo* si, int index, int ramp_type, int buckets, double scan_len,
                     int ramp_mux, double camera_rate, int grab_skip, char* why);
// Checks a header read from name against the instrument and its serial numbers (-1 = none),
// defaulting fringesPerFrame and taking the instrument's serial.
int rr_check_ramp_file(rr_ramp_hdr_t* hdr, const char* name, int board_type, int pifoc_serial,
                       int pzt_serial);
bool rr_make_ext_profile_ramp(sysInfo* si, const rampSpec* spec, rampInfo* entry, char* message);
int rr_calc_time_til_offset_crossing(rampInfo* entry, double clock_khz);
int rr_calc_time_til_mid_scan(rampInfo* entry, double clock_khz);
int rr_calc_ext_profile_value(const rampInfo* entry, double* value);
int rr_ramp_direction(const sysInfo* si, int32_t crossing_sense);
int rr_fringes_per_frame_code(double fringes_per_frame, int* code);
int rr_scan_type_fringes_per_frame(int scan_type, double* fringes_per_frame);
int rr_round_scan_length(double scan_len);
// The standard data-file name of a ramp, in a buffer kept until the next call; null for a type
// without one.
const char* rr_get_std_ramp_filename(const rr_ramp_hdr_t* hdr);
int rr_assign_ramp_id(sysInfo* si, int index);
int rr_write_ramp_config(sysInfo* si, const char* path);
// The name of a ramp type ("SWLI", "PMI", "BTW", "FR", "?").
const char* rr_ramp_type_name(int type);

// 13 or 11 buckets for phase resolution keys 1 and 2, otherwise 7 or 5: the larger where the
// instrument allows it and the ramp table holds a phase ramp for it.
int selectNumBuckets(sysInfo* si, double cameraRate, int grabSkip, int phaseResKey, int rampMux);
