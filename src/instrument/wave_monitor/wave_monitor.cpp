/*
 * Sends short text commands to the wave monitor board and decodes its binary replies. The
 * calibration is read into sysInfo, from which it can be printed without asking the board again.
 * Bucket data is read in two steps, first the index where the wanted records start and then the
 * table, and the tuned value is worked out from those phases and the stored wmMonOpd. Switching
 * the laser with a wait polls its state until it matches the request.
 */
#include "instrument/wave_monitor/wave_monitor.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <numbers>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/sys_info.h"
#include "instrument/board_link.h"
#include "instrument/inst_dispatch.h"
#include "instrument/wave_monitor/wm_comm.h"
#include "instrument/wave_monitor/wm_ramp.h"
#include "units/unit_functions.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int32_t kRecordBytes = 12, kHeaderBytes = 4;
constexpr int32_t kCalBytes = 40, kGainBytes = 4;
constexpr int32_t kUnitHz = 1101, kUnitMhz = 1103;
// The laser is read a second apart, ten times, until it has switched.
constexpr int kLaserReads = 10, kLaserReadMs = 1000;

// Copying the bytes allows a field at any alignment; the value is taken in the host's byte order.
int32_t int_at(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
float float_at(const uint8_t* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}

uint16_t u16_at(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// What a calibration reply holds; the basic format leaves all but the system gain 0.
struct Calibration {
  float adc_gain[4] = {};
  float sys_gain = 0;
  uint16_t adc_offs[4] = {};
  float phs_offs[3] = {};
};

// The reply is 40 bytes: four ADC gains from 0, the system gain at 16, four 16-bit offsets from 20
// and three phase offsets from 28. The record is filled only after the whole reply has arrived.
int read_extended_cal(int32_t* link, Calibration* c) {
  char_ary reply;
  dm_init_char_ary(&reply);
  if (int e = wm_comm_write_rd(link, "CC?", &reply, kCalBytes, 0, WM_RESP_READ_ACK, 0)) return e;
  const uint8_t* p = reply.items;
  for (int k = 0; k < 4; ++k) c->adc_gain[k] = float_at(p + 4 * k);
  c->sys_gain = float_at(p + 16);
  for (int k = 0; k < 4; ++k) c->adc_offs[k] = u16_at(p + 20 + 2 * k);
  for (int k = 0; k < 3; ++k) c->phs_offs[k] = float_at(p + 28 + 4 * k);
  dm_free_char_ary(&reply);
  return 0;
}

// Gives an empty string when the time cannot be converted.
std::string local_time(int64_t t) {
  char text[32] = "";
  const std::time_t when = std::time_t(t);
  struct tm parts;
  if (localtime_r(&when, &parts)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  return text;
}

}  // namespace

bool si_is_wm_system(const sysInfo* si) { return si && si->valid && sys_type_is_wm_system(si); }

int wm_set_cl(int32_t* link, double opd) {
  // The board takes whole steps of 1e-7, and the fraction is cut off, not rounded: 0.12345678 goes
  // out as CL=1234567.
  const double units = std::trunc(opd * 1e7);
  // Only the value's low 32 bits go out, as a signed number; a value past 64 bits has none.
  if (!(std::fabs(units) < 9.2e18)) return ERR_PARAM_OUT_OF_RANGE;
  char text[32];
  // Values beyond 32 bits wrap: an opd of 300 is 3000000000 steps and is sent as -1294967296.
  std::snprintf(text, sizeof text, "CL=%d", int(int32_t(uint32_t(uint64_t(int64_t(units))))));
  return wm_command_ack(link, text);
}

int wm_set_ss(int32_t* link, float gain) {
  char text[64];
  std::snprintf(text, sizeof text, "SS=%f", double(gain));
  return wm_command_ack(link, text);
}

// Suits only the basic format, where the reply starts with the system gain. In the extended reply
// to the same command the first four bytes are an ADC gain.
int wm_get_sys_gain(int32_t* link, float* gain) {
  if (!gain) return ERR_INVALID_PARAM;
  char_ary reply;
  dm_init_char_ary(&reply);
  if (int e = wm_comm_write_rd(link, "CC?", &reply, kGainBytes, 0, WM_RESP_READ_ACK, 0)) return e;
  *gain = float_at(reply.items);
  dm_free_char_ary(&reply);
  return 0;
}

// The status comes first because its flags decide whether there is a calibration to read and in
// which format. A failure on the way leaves the fields stored so far in place.
int wm_read_cal_info(sysInfo* si) {
  if (!si) return ERR_INVALID_PARAM;
  const int64_t now = int64_t(std::time(nullptr));
  wmStatus st{};
  if (int e = wm_get_status(&si->wmLink, &st)) return e;
  si->wmReading1 = st.reading1;
  si->wmReading2 = st.reading2;
  si->wmStatusFlags = st.flags;
  si->wmFormat = st.flags & WM_FORMAT_BITS;
  si->wmCalibrated = st.flags & WM_STATUS_CALIBRATED;
  si->wmPoweredS = st.powered_s;
  si->wmCalAgeS = st.cal_age_s;
  // An uncalibrated board is not an error. Only the calibration time is cleared; gains, offsets
  // and ranges keep their earlier values, so wmCalibrated must be checked before they are used.
  if (!si->wmCalibrated) {
    si->wmCalTime = 0;
    return 0;
  }
  // The board gives an age, not a date: with now at 1000000 and an age of 3600 s the calibration
  // time is 996400.
  si->wmCalTime = now - int64_t(st.cal_age_s);
  uint32_t format = st.flags;
  if (!(format & WM_STATUS_EXTENDED) && !(format & WM_STATUS_BASIC)) {
    // A board that names no reply format in its flags is asked once more.
    wmStatus again{};
    if (int e = wm_get_status(&si->wmLink, &again)) return e;
    format = again.flags;
  }
  Calibration c;
  // The basic read is also the fallback when the second status names no format either.
  if (int e = format & WM_STATUS_EXTENDED ? read_extended_cal(&si->wmLink, &c)
                                          : wm_get_sys_gain(&si->wmLink, &c.sys_gain))
    return e;
  si->wmSysGain = c.sys_gain;
  // After a basic read these are the zeros of a fresh Calibration, so no values of an earlier
  // extended read remain.
  for (int k = 0; k < 4; ++k) si->wmAdcGain[k] = c.adc_gain[k], si->wmAdcOffs[k] = c.adc_offs[k];
  for (int k = 0; k < 3; ++k) si->wmPhsOffs[k] = c.phs_offs[k];
  si->wmMonRangeMin = 0;
  // The board reports its range and rates in MHz.
  const auto hz = [](float mhz) { return convert_frequency_units(double(mhz), kUnitMhz, kUnitHz); };
  si->wmMonRangeMax = hz(st.range_max_mhz);
  si->wmMonRateMin = hz(st.rate_min_mhz);
  si->wmMonRateMax = hz(st.rate_max_mhz);
  return 0;
}

// Prints what wm_read_cal_info stored last, without using the link.
int wm_print_cal(const sysInfo* si) {
  if (!si) return ERR_INVALID_PARAM;
  if (!si->wmCalibrated) {
    tb_printf("Wave monitor not calibrated\n");
    return 0;
  }
  tb_printf("Wave monitor calibrated %s\n", local_time(si->wmCalTime).c_str());
  if (si->wmFormat & WM_STATUS_EXTENDED) {
    for (int k = 0; k < 4; ++k) tb_printf("ADC Gain %c : %f\n", 'A' + k, double(si->wmAdcGain[k]));
    for (int k = 0; k < 4; ++k) tb_printf("ADC Offs %c : %u\n", 'A' + k, unsigned(si->wmAdcOffs[k]));
    static const char* const pairs[3] = {"01", "12", "23"};
    for (int k = 0; k < 3; ++k) tb_printf("Phs Offs %s: %f\n", pairs[k], si->wmPhsOffs[k]);
  }
  tb_printf("System Gain: %f\n", double(si->wmSysGain));
  return 0;
}

// A null or invalid record answers false, so this can be asked before the system is set up.
bool si_has_wave_monitor(const sysInfo* si) {
  return si && si->valid && (si->system_type == kSystemKvl || si->system_type == kSystemKvlCan);
}

int wm_get_vs_tab_start_index(int32_t* link, int32_t* index) {
  char_ary reply;
  dm_init_char_ary(&reply);
  if (int e = wm_comm_write_rd(link, "BS?", &reply, 8, 0, WM_RESP_READ_ACK, 0)) return e;
  // The index is the second of the reply's two 32-bit words.
  const int32_t b = int_at(reply.items + 4);
  dm_free_char_ary(&reply);
  // A negative index is refused here because callers use it as an offset into the bucket table.
  if (b < 0) {
    tb_printf("%s: invalid vs_tab_idx = %d\n", "wm_get_vs_tab_start_index", int(b));
    return ERR_PARAM_OUT_OF_RANGE;
  }
  *index = b;
  return 0;
}

// Each output may be null and is then skipped. The arrays are resized to the records kept, those
// from start on, and count gets that number, not the table's full length.
int wm_read_bucket_table(int32_t* link, int32_t* count, int32_t* header, int_ary* sync, dbl_ary* phase,
                         dbl_ary* intensity, int32_t start) {
  char_ary reply;
  dm_init_char_ary(&reply);
  if (int e = wm_comm_write_rd(link, "RT?", &reply, kHeaderBytes, kRecordBytes, WM_RESP_SIZE_READ_ACK, 0)) return e;
  const int32_t n = int_at(reply.items);
  if (header) *header = int_at(reply.items + 4);
  // start equal to n is allowed and gives empty arrays with a count of 0.
  if (start < 0 || start > n) {
    // A first record past the table's end would read beyond the reply.
    dm_free_char_ary(&reply);
    return ERR_PARAM_OUT_OF_RANGE;
  }
  // With n = 10 and start = 3, seven records are kept and the first is read at byte 8 + 3 * 12 =
  // 44.
  const int32_t kept = n - start;
  int err = 0;
  if (sync && !err) err = dm_resize_int_ary(sync, kept, 1);
  if (phase && !err) err = dm_resize_dbl_ary(phase, kept, 1);
  if (intensity && !err) err = dm_resize_dbl_ary(intensity, kept, 1);
  // A failed resize skips the copying but still reaches the release of the reply below. count is
  // then left unset, and the arrays' contents must not be used.
  for (int32_t k = 0; !err && k < kept; ++k) {
    // Records follow the two header words. Each has the sync word at 0, the phase as a float at 4
    // and the intensity as an integer at 8.
    const uint8_t* r = reply.items + 8 + size_t(start + k) * kRecordBytes;
    if (sync) sync->items[k] = int_at(r);
    if (phase) phase->items[k] = float_at(r + 4);
    if (intensity) intensity->items[k] = int_at(r + 8);
  }
  dm_free_char_ary(&reply);
  if (err) return err;
  if (count) *count = kept;
  return 0;
}

// Asks for the start index on each call, so the records ahead of it are dropped by the board's
// current value and not a remembered one.
int wm_read_bucket_data(int32_t* link, int32_t* count, int32_t* header, int_ary* sync, dbl_ary* phase,
                        dbl_ary* intensity) {
  int32_t start = 0;
  if (int e = wm_get_vs_tab_start_index(link, &start)) return e;
  return wm_read_bucket_table(link, count, header, sync, phase, intensity, start);
}

int wm_read_frame_data(int32_t* link, int32_t* count, int32_t* header, int_ary* sync, dbl_ary* phase,
                       dbl_ary* intensity) {
  return wm_read_bucket_data(link, count, header, sync, phase, intensity);
}

// Corrects x by how far the phase has moved from the first bucket to the middle of the ramp. The
// caller can pass phases it already has; with null they are read from the board.
int wm_calc_tuned_value(sysInfo* si, double x, const dbl_ary* phase, double* out) {
  // Written as !(x > 0) so that NaN is refused too; the upper test refuses infinity and the
  // DBL_MAX that marks a missing value.
  if (!si || !out || !(x > 0) || x >= DBL_MAX) return ERR_INVALID_PARAM;
  *out = DBL_MAX;
  DblAryOwner read;  // freed on every way out
  if (!phase) {
    int32_t count = 0;
    if (int e = wm_read_bucket_data(&si->wmLink, &count, nullptr, nullptr, &read.a, nullptr)) return e;
    phase = &read.a;
  }
  const int32_t n = phase->count;
  int err = 0;
  if (n < 1) {
    // No bucket, no middle of the ramp.
    err = ERR_INVALID_PARAM;
  } else {
    const double* p = phase->items;
    // The middle is taken by position, without sorting. Five phases give p[2]; four give the mean
    // of p[1] and p[2].
    const double m = n % 2 ? p[n / 2] : (p[n / 2 - 1] + p[n / 2]) / 2;
    // The formula amounts to 1/out = 1/x - (m - p[0]) / (2 pi L). With no phase change out equals
    // x; a change of 2 pi with L = 100 x gives x / 0.99, about 1.0101 x. L must be in the same
    // unit as x.
    const double L = si->wmMonOpd;
    *out = 2 * kPi * L * x / (2 * kPi * L - (m - p[0]) * x);
  }
  return err;
}

// Gives the whole state word, in which WM_STATUS_LASER_ON is the bit to test. It is 0 after a
// failed read, so the return code must be checked before taking the laser as off.
int wm_get_laser_state(int32_t* link, uint32_t* out) {
  if (!out) return ERR_INVALID_PARAM;
  *out = 0;
  char_ary reply;
  dm_init_char_ary(&reply);
  if (int e = wm_comm_write_rd(link, "LO?", &reply, 4, 0, WM_RESP_READ_ACK, 0)) return e;
  *out = uint32_t(int_at(reply.items));
  dm_free_char_ary(&reply);
  return 0;
}

// Any value other than 1 switches the laser off, and the waiting version below applies the same
// test.
int wm_set_laser(int32_t* link, int on) { return wm_command_ack(link, on == 1 ? "LO=1" : "LO=0"); }

// The acknowledgement only shows that the command was accepted, so the state is read back until it
// matches. This blocks for at least one second and, without a match, for ten seconds plus the
// reads.
int wm_set_laser_with_wait(int32_t* link, int on) {
  if (int e = wm_set_laser(link, on)) return e;
  const bool wanted = on == 1;
  for (int k = 0; k < kLaserReads; ++k) {
    inst_sleep_ms(kLaserReadMs);
    uint32_t word = 0;
    if (int e = wm_get_laser_state(link, &word)) return e;
    if (((word & WM_STATUS_LASER_ON) != 0) == wanted) return 0;
    // The abort is checked after the state, so a laser that has just switched still counts as
    // success. An abort does not undo the command already sent.
    if (tb_check_abort && tb_check_abort(nullptr)) return ERR_TIDEBASE_ABORTED;
  }
  tb_printf("%s: timeout waiting for laser to switch %s\n", "wm_set_laser_with_wait", wanted ? "ON" : "OFF");
  return ERR_WM_LASER_CONTROL_TIMEOUT;
}
