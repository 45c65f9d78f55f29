/*
 * Starts the board's self-calibration, appends a record's calibration to a CSV log and turns the
 * board's sensor answers into four-channel items. Starting and logging meet only in the record:
 * the start changes no field of it, so a logged row shows new values only after wm_read_cal_info
 * has refreshed them. Both sensor formats go through one counted request and end in the same item
 * layout, so the channel summary needs no knowledge of the format.
 */
#include "instrument/wave_monitor/wm_calibration.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "core/fs/file_util.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/sys_info.h"
#include "instrument/wave_monitor/wm_comm.h"
#include "instrument/wave_monitor/wm_ramp.h"

namespace {

constexpr int32_t kCalibrationSeconds = 40;

// The column widths are those of the row formats in wm_log_cal: 19 characters for the time, 12 for
// the figures, 13 for the last cell. A column added here needs its cell there, in the same place.
const char* const kCsvHeader =
    "          Timestamp,  ADC Gain A,  ADC Gain B,  ADC Gain C,  ADC Gain D,  ADC Offs A,  ADC Offs B,  ADC Offs "
    "C,  ADC Offs D, Phs Offs 01, Phs Offs 12, Phs Offs 23, System Gain, Laser Stable\n";

// "RI?" as counted items of the size; the reply released by the caller.
int read_items(int32_t* link, int32_t item, char_ary* reply, int32_t* n) {
  // When this fails the reply holds nothing to release: it was never filled, or wm_comm_read freed
  // it. Callers can therefore return at once.
  if (int e = wm_comm_write_rd(link, "RI?", reply, 0, item, WM_RESP_SIZE_READ_ACK, 0)) return e;
  std::memcpy(n, reply->items, 4);
  return 0;
}

}  // namespace

int wm_start_cal(int32_t* link) {
  char_ary ack;
  dm_init_char_ary(&ack);
  // The acknowledge is the answer's first byte, the one the time-out argument governs, so it may
  // take 40 seconds to come instead of the usual 10.
  const int e = wm_comm_write_rd(link, "SC=", &ack, 0, 0, WM_RESP_ACK, kCalibrationSeconds);
  dm_free_char_ary(&ack);
  return e;
}

int wm_log_cal(const sysInfo* si, int laser_stable) {
  if (!si) return ERR_INVALID_PARAM;
  const char* dir = tb_get_config_dir();
  if (!dir || !*dir) return 0;
  const std::string path = std::string(dir) + "/WaveMonitorCal.csv";
  // The column header opens a file that is empty or not there yet.
  struct stat st{};
  // A failed stat counts as a missing file. Header and row then go out in the same call below.
  std::string text = stat(path.c_str(), &st) != 0 || st.st_size == 0 ? kCsvHeader : "";
  char when[32] = "";
  const std::time_t t = std::time_t(si->wmCalTime);
  struct tm parts;
  if (localtime_r(&t, &parts)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &parts);
  char cell[64];
  text += std::string(when) + ",";
  auto add = [&](const char* fmt, auto v) {
    std::snprintf(cell, sizeof cell, fmt, v);
    text += cell;
  };
  for (float g : si->wmAdcGain) add("%12.6f,", double(g));
  for (uint16_t o : si->wmAdcOffs) add("%12u,", unsigned(o));
  for (double p : si->wmPhsOffs) add("%12.6f,", p);
  add("%12.6f,", double(si->wmSysGain));
  add("%13d\n", laser_stable);
  if (u_log_to_file(path.c_str(), text.c_str(), 0, 0)) tb_printf("Cannot create wave monitor calibration log file:\n");
  return 0;
}

int32_t wm_sensor_value(const item8& item, int channel) {
  uint16_t v[4];
  std::memcpy(v, &item, sizeof v);
  return channel >= 0 && channel < 4 ? v[channel] : 0;
}

int wm_read_sensors_u16(int32_t* link, int32_t* count, ary8* sensors) {
  if (!sensors) return ERR_INVALID_PARAM;
  char_ary reply;
  dm_init_char_ary(&reply);
  int32_t n = 0;
  if (int e = read_items(link, 2, &reply, &n)) return e;
  int err = 0;
  if (n == 0) {
    dm_free_ary8(sensors);
  } else if (sensors->capacity < n) {
    // An array with room enough keeps its storage, so its count is set by hand below.
    err = dm_resize_ary8(sensors, n, 0);
  }
  if (!err && n > 0) {
    sensors->count = n;
    // Only two of an item's eight bytes are filled below; without the clearing, channels B to D
    // would show old memory.
    std::memset(sensors->items, 0, size_t(n) * sizeof(item8));
    // The readings follow the 4-byte count: reading 3 sits at byte 4 + 2 * 3 = 10 and lands in the
    // item's first two bytes, channel A.
    for (int32_t i = 0; i < n; ++i) std::memcpy(&sensors->items[i], reply.items + 4 + 2 * size_t(i), 2);
  }
  dm_free_char_ary(&reply);
  if (err) return err;
  if (count) *count = n;
  return 0;
}

int wm_read_sensors_u64(int32_t* link, int32_t* count, ary8* sensors) {
  if (!sensors) return ERR_INVALID_PARAM;
  char_ary reply;
  dm_init_char_ary(&reply);
  int32_t n = 0;
  if (int e = read_items(link, 8, &reply, &n)) return e;
  int err = dm_resize_ary8(sensors, n, 0);
  if (!err && n > 0) std::memcpy(sensors->items, reply.items + 4, size_t(n) * sizeof(item8));
  dm_free_char_ary(&reply);
  if (err) return err;
  if (count) *count = n;
  return 0;
}

int wm_read_sensors(int32_t* link, uint32_t format, int32_t* count, ary8* sensors) {
  // A caller that already holds the status word saves a round trip to the board by passing it.
  if (!(format & (WM_STATUS_EXTENDED | WM_STATUS_BASIC))) {
    wmStatus st{};
    if (int e = wm_get_status(link, &st)) return e;
    format = st.flags;
  }
  if (format & WM_STATUS_EXTENDED) return wm_read_sensors_u64(link, count, sensors);
  if (format & WM_STATUS_BASIC) return wm_read_sensors_u16(link, count, sensors);
  return 0;
}

int wm_sensor_channels_used(const ary8* sensors, int8_t* a, int8_t* b, int8_t* c, int8_t* d, int16_t* count) {
  if (!sensors || !a || !b || !c || !d || !count) return ERR_INVALID_PARAM;
  int8_t* used[4] = {a, b, c, d};
  for (int8_t* u : used) *u = 0;
  *count = 0;
  // Readings {5,0,0,0} and {0,0,7,0} give a = 1, c = 1 and a count of 2: a flag once set stays
  // set.
  for (int32_t i = 0; i < sensors->count; ++i)
    for (int k = 0; k < 4; ++k)
      if (wm_sensor_value(sensors->items[i], k)) *used[k] = 1;
  for (int8_t* u : used) *count = int16_t(*count + *u);
  return 0;
}
