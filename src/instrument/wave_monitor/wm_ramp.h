// The wave-monitor board's ramps: on system types 19 and 30 the board runs the laser's tuning
// sweep itself; the program sends the sweep's range, starts it, polls its end, aborts it and
// checks afterwards whether it was valid. The board's status record ("MS?") tells the last
// ramp's quality and the monitor's health. Every function answers an error number (0 = success);
// the link errors of the board's serial link are returned as they are.
#pragma once
#include <cstdint>

struct sysInfo;

// How a ramp is run: type 1 (started with "RS=" and the loop status) or 2 (a quadratic ramp,
// "QR=" with the bucket count and the two parameters, truncated), 0 none; external 1 when the
// frame grabbing watches the board for the ramp's end. `first` is the tuning range in Hz of a
// type-1 ramp.
struct wmRampSettings {
  uint32_t ramp_type;
  uint32_t loop_status;
  uint32_t external;
  int32_t requested;
  double first, second;
};

// The board's status record; the flags (status word 8) and whether they report a mode hop, then
// the other words of the reply: word 0 (kept, not interpreted), the two readings an acquisition's
// data attributes keep, the board's largest tuning range and its tuning rates (MHz, MHz per
// second), the seconds since its calibration and the laser's powered time.
struct wmStatus {
  uint32_t flags;
  bool mode_hop;
  uint32_t word0;
  float reading1, reading2;
  float range_max_mhz, rate_min_mhz, rate_max_mhz;
  uint32_t cal_age_s, powered_s;
};

// One entry of the monitor's ramp table (type 1 linear, 2 quadratic, 0 none): for type 1 the
// tuning range in Hz, for type 2 the sweep's extent, rate and quadratic coefficient in the
// board's units (the last two sent truncated).
struct wmRamp {
  uint32_t type;
  uint32_t loop_status;
  uint32_t ext_end;
  int32_t n_buckets;
  double range, rate, quad;
};

// The limits a scan must keep: tuning rates in Hz per second, ranges in Hz.
struct wmTuneLimits {
  double rate_min, rate_max, range_min, range_max;
};

// The most buckets a monitor ramp may have.
constexpr int32_t kWmMaxBuckets = 3800;

enum : uint32_t {
  WM_STATUS_CALIBRATED = 0x1,
  WM_STATUS_MODE_HOP = 0x2,
  WM_STATUS_DAC_RAIL = 0x4,
  WM_STATUS_LOW_SIGNAL = 0x80,
  WM_STATUS_LASER_STABLE = 0x4000,
  WM_STATUS_LASER_ON = 0x8000,
  WM_STATUS_RAMP_VALID = 0x20000000,
  WM_STATUS_EXTENDED = 0x40000000,  // 40-byte calibration replies, 8-byte sensor items
  WM_STATUS_BASIC = 0x80000000,     // 4-byte calibration replies, 2-byte sensor items
  WM_FORMAT_BITS = 0xF0000000,
};

// "MS?": the nine-word status reply; the record is zeroed first.
int wm_get_status(int32_t* link, wmStatus* out);
// The monitor's health: with a record, the board's status is read; without one the given status
// is checked (neither: ERR_INVALID_PARAM). ERR_WM_INST_NOT_CALIBRATED when calibration is required
// and missing; ERR_HW_FAIL, after a line for each fault, when the laser is off or an error bit is
// set.
int wm_check_status(sysInfo* si, int require_calibrated, const wmStatus* status);
// Whether the last ramp was valid (status bit 29): else a log line naming a mode hop and a DAC
// rail as flagged, and ERR_HW_FAIL. The status is read with a record, else the given one is used.
int wm_ramp_check(sysInfo* si, const wmStatus* status);

// "RR=" with the range in MHz and the bucket count; the board answers a float and an int32.
int wm_set_ramp_range(int32_t* link, int32_t range_mhz, int32_t buckets, float* value, int32_t* count);
// "RS=" with the loop status (0 or 1, else ERR_INVALID_PARAM without sending).
int wm_set_ramp_start(int32_t* link, uint32_t loop_status);
// "QR=" with the bucket count, the rate and the quadratic coefficient.
int wm_set_quad_ramp(int32_t* link, int32_t buckets, int32_t rate, int32_t quad);
// "RA=": stops a running ramp.
int wm_ramp_abort(int32_t* link);
// "RS?" sent, its answer left to wm_ramp_status_read.
int wm_ramp_status_request(int32_t* link);
// The answer of a "RS?" sent before: not running unless bit 0 is set, finished when bit 1 is.
int wm_ramp_status_read(int32_t* link, int8_t* not_running, int8_t* finished);
// Polls "RS?" every 50 ms, 20 polls a second, until the ramp has finished; when the polls are used
// up (at once for 0 seconds) a running ramp is stopped and the answer is ERR_RAMP_WAIT_TIMEOUT.
int wm_wait_ramp_end(sysInfo* si, int seconds);
// "BS?": the frame grabber's bucket at which the ramp began (the second number less the first);
// a negative one is ERR_PARAM_OUT_OF_RANGE.
int wm_get_fg_start_index(int32_t* link, int32_t* index);

// The limits of the system's scans: on a monitor that is not calibrated all four are 0; on the
// tuning systems the configured limits, narrowed on a system with a monitor by the board's own;
// otherwise (and without a record) rates 0 to the largest double, ranges 0 to 1.5e11 Hz.
int wm_get_tune_limits(const sysInfo* si, wmTuneLimits* out);
// Fits a scan of n buckets over range Hz to the limits at the current camera mode's frame rate:
// a range too large is ERR_WM_TUNE_RANGE_TOO_LARGE; a rate too fast takes more buckets (written
// back) so that the scan lasts longer; then more than kWmMaxBuckets is
// ERR_WM_NUM_BUCKETS_TOO_LARGE and the first rate too slow ERR_WM_TUNE_RATE_TOO_SLOW. The range
// is never changed.
int wm_check_scan_settings(const sysInfo* si, int32_t* n, double* range);
// The same limits for a ramp that is to be sent, refused with a line instead of fitted.
int wm_verify_ramp_in_limits(const sysInfo* si, const wmRampSettings* ramp);
