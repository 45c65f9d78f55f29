/*
 * Sets up, starts, watches and aborts the board's wavelength ramps, reads its status block and
 * checks a requested scan against the tuning limits. A scan is first held against limits merged
 * from the record and the monitor board; the ramp commands then go out, and the ramp's end is
 * found by polling a status byte. Whether the finished ramp can be used is a separate question,
 * answered by the status flags in wm_ramp_check. The limit checks work on the record alone and
 * never touch the link, while the status checks ask the board whenever a record is given.
 */
#include "instrument/wave_monitor/wm_ramp.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/sys_info.h"
#include "instrument/board_link.h"
#include "instrument/wave_monitor/wave_monitor.h"
#include "instrument/wave_monitor/wm_comm.h"

namespace {

// The status block is nine 32-bit words; the flags are the last, at byte 4 * 8 = 32.
constexpr int32_t kStatusBytes = 36, kFlagsWord = 8;
// The union of the five fault bits listed in wm_check_status, so a bit added to one belongs in the
// other.
constexpr uint32_t kErrorBits = 0x3E00;
constexpr uint8_t kRunning = 0x1, kFinished = 0x2;
// 20 polls of 50 ms make one second; change the two together.
constexpr int32_t kPollMs = 50, kPollsPerSecond = 20, kStatusTimeout = 10;
constexpr double kTolerance = 0.001;
constexpr double kRangeWithoutRecord = 1.5e11;

// The scan's tuning rate: its range over its duration of n frames at the camera's rate. A scan
// without buckets or a camera without a rate has none (ERR_INVALID_PARAM), rather than an
// infinite one.
int scan_rate(const sysInfo* si, int32_t n, double range, double* rate) {
  // A range of 1e11 over 500 frames at 100 frames a second lasts 5 s, a rate of 2e10 per second.
  // The negated comparison also turns away a camera rate that is not a number.
  const double f = si->camera_rate;
  if (n < 1 || !(f > 0) || !std::isfinite(range)) return ERR_INVALID_PARAM;
  *rate = range / (double(n) / f);
  return 0;
}

// The status byte of a "RS?" answer already asked for.
int read_ramp_byte(int32_t* link, uint8_t* status, int32_t timeout) {
  char_ary reply;
  dm_init_char_ary(&reply);
  // A request must be outstanding: each "RS?" sent is matched by one read, or the next command
  // would meet a stale answer.
  const int e = wm_comm_read(link, &reply, 1, 0, WM_RESP_READ_ACK, timeout);
  if (!e) *status = reply.items[0];
  dm_free_char_ary(&reply);
  return e;
}

// The status of a record's board, or the given one; neither is ERR_INVALID_PARAM after a line.
int status_of(sysInfo* si, const wmStatus* given, const char* name, wmStatus* out) {
  // The record wins when both are given: the board is asked afresh and the passed status ignored.
  if (si) return wm_get_status(&si->wmLink, out);
  if (!given) {
    tb_printf("%s: invalid param\n", name);
    return ERR_INVALID_PARAM;
  }
  *out = *given;
  return 0;
}

}  // namespace

int wm_get_status(int32_t* link, wmStatus* out) {
  if (!out) return ERR_INVALID_PARAM;
  *out = wmStatus{};
  char_ary reply;
  dm_init_char_ary(&reply);
  if (int e = wm_comm_write_rd(link, "MS?", &reply, kStatusBytes, 0, WM_RESP_READ_ACK, 0)) return e;
  const uint8_t* w = reply.items;
  std::memcpy(&out->word0, w, 4);
  std::memcpy(&out->reading1, w + 4, 4);
  std::memcpy(&out->reading2, w + 8, 4);
  std::memcpy(&out->range_max_mhz, w + 12, 4);
  std::memcpy(&out->rate_min_mhz, w + 16, 4);
  std::memcpy(&out->rate_max_mhz, w + 20, 4);
  std::memcpy(&out->cal_age_s, w + 24, 4);
  std::memcpy(&out->powered_s, w + 28, 4);
  std::memcpy(&out->flags, w + 4 * kFlagsWord, 4);
  dm_free_char_ary(&reply);
  out->mode_hop = out->flags & WM_STATUS_MODE_HOP;
  return 0;
}

int wm_check_status(sysInfo* si, int require_calibrated, const wmStatus* given) {
  wmStatus st{};
  if (int e = status_of(si, given, "wm_check_status", &st)) return e;
  const uint32_t f = st.flags;
  // Calibration is tested first and fails without a log line, whatever the laser and fault bits
  // say.
  if (require_calibrated && !(f & WM_STATUS_CALIBRATED)) return ERR_WM_INST_NOT_CALIBRATED;
  // Success needs the laser on and no fault bit. Laser on with 0x400 set, for example, logs the
  // ADC line and answers ERR_HW_FAIL.
  if ((f & WM_STATUS_LASER_ON) && !(f & kErrorBits)) return 0;
  tb_printf("%s %s: status = 0x%8.8X\n", wm_time_stamp().c_str(), "wm_check_status", unsigned(f));
  if (!(f & WM_STATUS_LASER_ON)) tb_printf("  Laser not on\n");
  static const struct {
    uint32_t bit;
    const char* line;
  } faults[] = {{0x2000, "  TEC error\n"}, {0x1000, "  Current error\n"}, {0x800, "  Ref error\n"},
                {0x400, "  ADC error\n"}, {0x200, "  Comm error\n"}};
  for (const auto& fault : faults)
    if (f & fault.bit) tb_printf("%s", fault.line);
  return ERR_HW_FAIL;
}

int wm_ramp_check(sysInfo* si, const wmStatus* given) {
  wmStatus st{};
  if (int e = status_of(si, given, "wm_ramp_check", &st)) return e;
  const uint32_t f = st.flags;
  // The valid bit alone decides; mode hop and DAC rail only explain a failure in the log line.
  if (f & WM_STATUS_RAMP_VALID) return 0;
  tb_printf("%s %s: last ramp not valid, status = 0x%8.8X%s%s\n", wm_time_stamp().c_str(), "wm_ramp_check",
            unsigned(f), f & WM_STATUS_MODE_HOP ? ", Mode hop" : "", f & WM_STATUS_DAC_RAIL ? ", DAC rail" : "");
  return ERR_HW_FAIL;
}

int wm_set_ramp_range(int32_t* link, int32_t range_mhz, int32_t buckets, float* value, int32_t* count) {
  char text[48];
  std::snprintf(text, sizeof text, "RR=%d,%d", int(range_mhz), int(buckets));
  char_ary reply;
  dm_init_char_ary(&reply);
  if (int e = wm_comm_write_rd(link, text, &reply, 8, 0, WM_RESP_READ_ACK, 0)) return e;
  // The board answers with a 4-byte float and then a 4-byte integer; a caller may pass null for
  // either one it does not need.
  if (value) std::memcpy(value, reply.items, 4);
  if (count) std::memcpy(count, reply.items + 4, 4);
  dm_free_char_ary(&reply);
  return 0;
}

int wm_set_ramp_start(int32_t* link, uint32_t loop_status) {
  // The parameter is unsigned, so a negative argument arrives as a huge number and is refused here
  // too.
  if (loop_status > 1) {
    tb_printf("%s: invalid loop_status = %d\n", "wm_set_ramp_start", int(loop_status));
    return ERR_INVALID_PARAM;
  }
  char text[16];
  std::snprintf(text, sizeof text, "RS=%d", int(loop_status));
  // The acknowledge only confirms the command; the end of the ramp has to be awaited with
  // wm_wait_ramp_end.
  return wm_command_ack(link, text);
}

int wm_set_quad_ramp(int32_t* link, int32_t buckets, int32_t rate, int32_t quad) {
  char text[48];
  std::snprintf(text, sizeof text, "QR=%d,%d,%d", int(buckets), int(rate), int(quad));
  return wm_command_ack(link, text);
}

int wm_ramp_abort(int32_t* link) { return wm_command_ack(link, "RA="); }

int wm_ramp_status_request(int32_t* link) { return wm_comm_write(link, "RS?"); }

int wm_ramp_status_read(int32_t* link, int8_t* not_running, int8_t* finished) {
  uint8_t b = 0;
  if (int e = read_ramp_byte(link, &b, 0)) return e;
  // The running bit is handed out inverted, the finished bit as it is: 0x1 gives 0 and 0, 0x2
  // gives 1 and 1, and 0x0 gives not running yet not finished.
  if (not_running) *not_running = !(b & kRunning);
  if (finished) *finished = (b & kFinished) != 0;
  return 0;
}

int wm_wait_ramp_end(sysInfo* si, int seconds) {
  if (!si) return ERR_INVALID_PARAM;
  // 3 seconds become 60 polls. Time spent on the link comes on top, so the real wait is somewhat
  // longer. Zero or negative seconds still get one look at the status before the time-out.
  const int64_t polls = int64_t(seconds > 0 ? seconds : 0) * kPollsPerSecond;
  for (int64_t done = 0;;) {
    uint8_t b = 0;
    if (int e = wm_ramp_status_request(&si->wmLink)) return e;
    if (int e = read_ramp_byte(&si->wmLink, &b, kStatusTimeout)) return e;
    if (b & kFinished) return 0;
    inst_sleep_ms(kPollMs);
    if (++done >= polls) {
      // The abort goes out only if the last status showed the ramp running. A failed abort is
      // reported in place of the time-out.
      if (b & kRunning)
        if (int e = wm_ramp_abort(&si->wmLink)) return e;
      return ERR_RAMP_WAIT_TIMEOUT;
    }
    // The hook is optional. A user's stop ends the wait only; no abort is sent to the board.
    if (tb_check_abort && tb_check_abort(nullptr)) return ERR_TIDEBASE_ABORTED;
  }
}

int wm_get_fg_start_index(int32_t* link, int32_t* index) {
  char_ary reply;
  dm_init_char_ary(&reply);
  if (int e = wm_comm_write_rd(link, "BS?", &reply, 8, 0, WM_RESP_READ_ACK, 0)) return e;
  int32_t a = 0, b = 0;
  std::memcpy(&a, reply.items, 4);
  std::memcpy(&b, reply.items + 4, 4);
  dm_free_char_ary(&reply);
  // The second number less the first: 120 and 150 give index 30. The 64-bit difference cannot
  // overflow, and on a range error *index stays untouched.
  const int64_t i = int64_t(b) - a;
  if (i < 0 || i > INT32_MAX) {
    tb_printf("%s: invalid fg_idx = %d\n", "wm_get_fg_start_index", int(i < 0 ? (i < INT32_MIN ? INT32_MIN : i) : -1));
    return ERR_PARAM_OUT_OF_RANGE;
  }
  *index = int32_t(i);
  return 0;
}

int wm_get_tune_limits(const sysInfo* si, wmTuneLimits* out) {
  if (!out) return ERR_INVALID_PARAM;
  *out = wmTuneLimits{};
  const bool monitor = si_has_wave_monitor(si);
  // Success with the freshly initialised limits: the return value does not tell the caller that
  // the monitor is uncalibrated.
  if (monitor && !si->wmCalibrated) return 0;
  if (si_is_wm_system(si)) {
    // The calibration file writes each pair as maximum, then minimum.
    *out = wmTuneLimits{si->wmTuneRate[1], si->wmTuneRate[0], si->wmTuneRange[1], si->wmTuneRange[0]};
  } else {
    *out = wmTuneLimits{0, DBL_MAX, 0, kRangeWithoutRecord};
  }
  // The board can only narrow the limits: the larger minimum and the smaller maximum win, so a
  // record maximum of 5 and a board maximum of 3 give 3.
  if (monitor) {
    out->rate_min = std::max(out->rate_min, si->wmMonRateMin);
    out->rate_max = std::min(out->rate_max, si->wmMonRateMax);
    out->range_min = std::max(out->range_min, si->wmMonRangeMin);
    out->range_max = std::min(out->range_max, si->wmMonRangeMax);
  }
  return 0;
}

int wm_check_scan_settings(const sysInfo* si, int32_t* n, double* range) {
  if (!n || !range) return ERR_INVALID_PARAM;
  // Without a record there is no camera rate, so only range and bucket count can be tested.
  if (!si) {
    if (*range - kRangeWithoutRecord > kTolerance) return ERR_WM_TUNE_RANGE_TOO_LARGE;
    return *n > kWmMaxBuckets ? ERR_WM_NUM_BUCKETS_TOO_LARGE : 0;
  }
  // The result of the limits call can be dropped, as it fails only for a missing out value.
  wmTuneLimits l{};
  (void)wm_get_tune_limits(si, &l);
  double r = 0;
  if (int e = scan_rate(si, *n, *range, &r)) return e;
  if (*range - l.range_max > kTolerance) return ERR_WM_TUNE_RANGE_TOO_LARGE;
  if (r - l.rate_max > kTolerance) {
    // Too fast: the same range over more buckets. No rate at all is allowed: too fast at any count.
    if (!(l.rate_max > 0)) return ERR_WM_TUNE_RANGE_TOO_LARGE;
    // The count grows in proportion to the excess: 1000 buckets at 3e10 against a maximum of 2e10
    // become 1500. The caller receives the new count through *n.
    const double more = std::trunc(r / l.rate_max * double(*n));
    *n = more > INT32_MAX ? INT32_MAX : int32_t(more);
  }
  // Tested after the stretching, which may itself push the count over the maximum.
  if (*n > kWmMaxBuckets) return ERR_WM_NUM_BUCKETS_TOO_LARGE;
  // The rate must lie at least 0.001 above the minimum; with a minimum of 0 this turns away a zero
  // range.
  if (r - l.rate_min < kTolerance) return ERR_WM_TUNE_RATE_TOO_SLOW;
  return 0;
}

int wm_verify_ramp_in_limits(const sysInfo* si, const wmRampSettings* ramp) {
  if (!si || !ramp) return ERR_INVALID_PARAM;
  constexpr const char* kName = "wm_verify_ramp_in_limits";
  wmTuneLimits l{};
  (void)wm_get_tune_limits(si, &l);
  const int32_t n = ramp->requested;
  const double range = ramp->first;
  double r = 0;
  // The settings are only judged here, never adjusted: a rate that wm_check_scan_settings would
  // cure with more buckets is an error.
  if (int e = scan_rate(si, n, range, &r)) return e;
  if (range - l.range_max > kTolerance) {
    tb_printf("%s: req_range = %g too large\n", kName, range);
    return ERR_WM_TUNE_RANGE_TOO_LARGE;
  }
  if (r - l.rate_max > kTolerance) {
    tb_printf("%s: req_rate = %g too fast\n", kName, r);
    // The same error number as for a range too large; only the log line tells the two apart.
    return ERR_WM_TUNE_RANGE_TOO_LARGE;
  }
  if (n > kWmMaxBuckets) {
    tb_printf("%s: req_buckets = %d is too big\n", kName, int(n));
    return ERR_WM_NUM_BUCKETS_TOO_LARGE;
  }
  if (r - l.rate_min < kTolerance) {
    tb_printf("%s: req_rate = %g is too slow\n", kName, r);
    return ERR_WM_TUNE_RATE_TOO_SLOW;
  }
  return 0;
}
