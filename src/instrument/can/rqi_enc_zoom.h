// The encoded zoom of the RQI-family CAN interferometers on node 64: program and wand modes, the
// limits, the calibration file of (encoder position, magnification) pairs, the conversions, the
// moves and the lock. Without an encoded zoom configured every operation does nothing and
// answers 0. Operations with a message buffer (kEncZoomMsgBytes) may leave a user message there.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/records.h"
#include "core/sys_info.h"

constexpr size_t kEncZoomMsgBytes = 512;

int rqi_enc_zoom_check_firmware(sysInfo* si);
int rqi_enc_zoom_set_soft_limits(int32_t low, int32_t high);
int rqi_enc_zoom_set_wand_mode(sysInfo* si);
int rqi_enc_zoom_set_prog_mode();
int rqi_enc_zoom_set_backlash(sysInfo* si);
// Reads the file into *pairs (resized to its pairs).
int rqi_enc_zoom_read_cal_file(const char* path, flt_pnt2_ary* pairs, char* msg);
int rqi_enc_zoom_load_cal(sysEncZoom* z, char* msg);
int rqi_enc_zoom_pos_to_mag(sysInfo* si, double pos, double* mag, char* msg);
int rqi_enc_zoom_mag_to_pos(sysInfo* si, double mag, double* pos, char* msg);
int rqi_enc_zoom_get_cur_hw_pos(int count, double* pos);
int rqi_enc_zoom_get_cur_pos(sysInfo* si, int count, double* pos);
int rqi_enc_zoom_get_cur_mag(sysInfo* si, int count, double* mag, char* msg);
int rqi_enc_zoom_wait_for_stop(uint8_t* status);
int rqi_enc_zoom_move_to_pos(sysInfo* si, double pos, char* msg);
int rqi_enc_zoom_set_mag(sysInfo* si, double mag, char* msg);
int rqi_enc_zoom_move_to_min(sysInfo* si, char* msg);
int rqi_enc_zoom_move_to_max(sysInfo* si, char* msg);
int rqi_enc_zoom_lock(sysInfo* si, int flag);
int rqi_enc_zoom_get_mag_range(sysInfo* si, int as_mag, double* low, double* high, char* msg);
