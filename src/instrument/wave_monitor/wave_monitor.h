// The wave-monitor board of the wavelength-tuning interferometers (system types 19 and 30): it
// watches the tuning laser through a reference cavity of known optical path difference (the
// monitor OPD, sysInfo's wmMonOpd) and records a phase, an intensity and a frame-sync time for
// every bucket of a ramp. From the monitor phase the tuned wavelength of a measurement follows.
// Every function answers an error number (0 = success).
#pragma once
#include <cstdint>

#include "core/records.h"

struct sysInfo;

// Whether the system has the board (types 19 and 30 of the tuning systems); false without a
// valid record.
bool si_has_wave_monitor(const sysInfo* si);
// Whether the system tunes its wavelength (types 19, 27, 30, 32, 33); false without a valid record.
bool si_is_wm_system(const sysInfo* si);

// "CL=": the monitor OPD (metres) in whole units of 1e-7 m, the fraction dropped.
int wm_set_cl(int32_t* link, double opd);
// "SS=": the system gain.
int wm_set_ss(int32_t* link, float gain);
// "CC?" of a basic-format board: its system gain.
int wm_get_sys_gain(int32_t* link, float* gain);
// The board's status and, when it is calibrated, its calibration into the record: the status
// words, the calibration time (now less the seconds since), the ADC gains and offsets, the phase
// offsets and the system gain (a basic-format board gives the gain alone, the rest 0) and the
// board's tuning limits in Hz. A failed calibration read leaves the calibration as it was.
int wm_read_cal_info(sysInfo* si);
// "LO?": the laser word, bit 15 set while the laser is on; 0 on failure.
int wm_get_laser_state(int32_t* link, uint32_t* out);
// "LO=1" when on is 1, else "LO=0".
int wm_set_laser(int32_t* link, int on);
// The laser switched, then its state read once a second until it is as asked: after ten reads
// ERR_WM_LASER_CONTROL_TIMEOUT with a line, ERR_TIDEBASE_ABORTED when the user stops the wait.
int wm_set_laser_with_wait(int32_t* link, int on);
// The calibration as lines of the log: a monitor not calibrated in one line; gains, offsets and
// phase offsets only from an extended-format board.
int wm_print_cal(const sysInfo* si);

// "BS?": the index of the acquisition's first bucket in the per-bucket table (the second of the
// two numbers the board answers); a negative one is ERR_PARAM_OUT_OF_RANGE.
int wm_get_vs_tab_start_index(int32_t* link, int32_t* index);
// "RT?": the per-bucket table from record `start` on. Each array given is resized to the count
// and receives the records' frame-sync times, phases (radians) and intensities. A start outside
// 0 .. the table's count is ERR_PARAM_OUT_OF_RANGE, nothing resized.
int wm_read_bucket_table(int32_t* link, int32_t* count, int32_t* header, int_ary* sync, dbl_ary* phase,
                         dbl_ary* intensity, int32_t start);
// The table of the last ramp from its first acquisition bucket on.
int wm_read_bucket_data(int32_t* link, int32_t* count, int32_t* header, int_ary* sync, dbl_ary* phase,
                        dbl_ary* intensity);
// The frames of an acquisition's ramp as the tuning analyses take them: the same table.
int wm_read_frame_data(int32_t* link, int32_t* count, int32_t* header, int_ary* sync, dbl_ary* phase,
                       dbl_ary* intensity);
// The tuned wavelength (metres) of a ramp started at the nominal wavelength x: with the monitor
// OPD L, the first phase p0 and the middle one m (the mean of the two middle ones for an even
// count), 2 pi L x / (2 pi L - (m - p0) x): the wavenumber moves by the phase change at mid-ramp
// over 2 pi L. Without a phase array the board's table is read. ERR_INVALID_PARAM for a missing
// record or out value, x not above 0 or no value, and a table without phases; *out is then the
// largest double.
int wm_calc_tuned_value(sysInfo* si, double x, const dbl_ary* phase, double* out);
