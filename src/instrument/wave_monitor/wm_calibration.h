// The wave monitor's own calibration started and logged, and its sensor readings. Every function
// answers an error number (0 = success).
#pragma once
#include <cstdint>

#include "core/records.h"

struct sysInfo;

// "SC=": the board calibrates itself (its acknowledge awaited 40 seconds).
int wm_start_cal(int32_t* link);
// Appends the calibration of the record (time, ADC gains and offsets, phase offsets, system gain,
// whether the laser was stable) as a line of "WaveMonitorCal.csv" in the configuration directory,
// its column header first when the file is empty. Nothing without a configuration directory; a
// file that cannot be opened gives a line and no error.
int wm_log_cal(const sysInfo* si, int laser_stable);

// The sensor readings: an 8-byte item of four 16-bit channel values (A, B, C, D) per reading.
int32_t wm_sensor_value(const item8& item, int channel);
// "RI?" of a basic-format board: a 16-bit value per reading, into channel A of each item (the
// others 0).
int wm_read_sensors_u16(int32_t* link, int32_t* count, ary8* sensors);
// "RI?" of an extended-format board: the four channels of each reading.
int wm_read_sensors_u64(int32_t* link, int32_t* count, ary8* sensors);
// By the format bits of the status word: bit 30 the four channels, bit 31 one; neither: the
// board's status is read for them, and with neither there nothing is read (0).
int wm_read_sensors(int32_t* link, uint32_t format, int32_t* count, ary8* sensors);
// Which channels hold a non-zero value in some reading, and how many do.
int wm_sensor_channels_used(const ary8* sensors, int8_t* a, int8_t* b, int8_t* c, int8_t* d, int16_t* count);
