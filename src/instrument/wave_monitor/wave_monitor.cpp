#include "instrument/wave_monitor/wave_monitor.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/sys_info.h"
#include "instrument/wave_monitor/wm_comm.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kRecordBytes = 12, kHeaderBytes = 4;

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

}  // namespace

bool si_has_wave_monitor(const sysInfo* si) {
  return si && si->valid && (si->system_type == 19 || si->system_type == 30);
}

int wm_get_vs_tab_start_index(int32_t* link, int32_t* index) {
  char_ary reply;
  dm_init_char_ary(&reply);
  if (int e = wm_comm_write_rd(link, "BS?", &reply, 8, 0, WM_RESP_READ_ACK, 0)) return e;
  const int32_t b = int_at(reply.items + 4);
  dm_free_char_ary(&reply);
  if (b < 0) {
    tb_printf("%s: invalid vs_tab_idx = %d\n", "wm_get_vs_tab_start_index", int(b));
    return ERR_PARAM_OUT_OF_RANGE;
  }
  *index = b;
  return 0;
}

int wm_read_bucket_table(int32_t* link, int32_t* count, int32_t* header, int_ary* sync, dbl_ary* phase,
                         dbl_ary* intensity, int32_t start) {
  char_ary reply;
  dm_init_char_ary(&reply);
  if (int e = wm_comm_write_rd(link, "RT?", &reply, kHeaderBytes, kRecordBytes, WM_RESP_SIZE_READ_ACK, 0)) return e;
  const int32_t n = int_at(reply.items);
  if (header) *header = int_at(reply.items + 4);
  const int32_t kept = n > start ? n - start : 0;
  int err = 0;
  if (sync && !err) err = dm_resize_int_ary(sync, kept, 1);
  if (phase && !err) err = dm_resize_dbl_ary(phase, kept, 1);
  if (intensity && !err) err = dm_resize_dbl_ary(intensity, kept, 1);
  for (int32_t k = 0; !err && k < kept; ++k) {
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

int wm_read_bucket_data(int32_t* link, int32_t* count, int32_t* header, int_ary* sync, dbl_ary* phase,
                        dbl_ary* intensity) {
  int32_t start = 0;
  if (int e = wm_get_vs_tab_start_index(link, &start)) return e;
  return wm_read_bucket_table(link, count, header, sync, phase, intensity, start);
}

int wm_calc_tuned_value(sysInfo* si, double x, const dbl_ary* phase, double* out) {
  if (!si || !out || !(x > 0) || x >= DBL_MAX) return ERR_INVALID_PARAM;
  *out = DBL_MAX;
  dbl_ary read;
  dm_init_dbl_ary(&read);
  if (!phase) {
    int32_t count = 0;
    if (int e = wm_read_bucket_data(&si->wmLink, &count, nullptr, nullptr, &read, nullptr)) {
      dm_free_dbl_ary(&read);
      return e;
    }
    phase = &read;
  }
  const int32_t n = phase->count;
  int err = 0;
  if (n < 1) {
    // No bucket, no middle of the ramp.
    err = ERR_INVALID_PARAM;
  } else {
    const double* p = phase->items;
    const double m = n % 2 ? p[n / 2] : (p[n / 2 - 1] + p[n / 2]) / 2;
    const double L = si->wmMonOpd;
    *out = 2 * kPi * L * x / (2 * kPi * L - (m - p[0]) * x);
  }
  dm_free_dbl_ary(&read);
  return err;
}
