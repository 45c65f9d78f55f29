#include "instrument/can/rqi_enc_zoom.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "core/fs/whole_file.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "core/record_alloc.h"
#include "core/system/timer.h"
#include "instrument/board_link.h"
#include "instrument/can/can_bridge.h"
#include "instrument/can/can_registers.h"

namespace rqi_enc_zoom_local {

constexpr uint8_t kNode = CAN_NODE_ID_FOCUS_NDW;
constexpr int kErr = ERR_CAN_SDO_ENC_ZOOM_ERROR;
constexpr double kFloatMax = 3.4028234663852886e38;
constexpr int kMaxPairs = 100;
constexpr int kLineBytes = 512;
constexpr const char* kDefaultCalFile = "RQI/ZoomCal.txt";

sysEncZoom* zoom(sysInfo* si) { return si && si->encZoom && (si->encZoom->config & 1) ? si->encZoom : nullptr; }

int rd(uint16_t index, int width, const char* op, uint32_t* v) { return can_read_value(kNode, index, 0, width, kErr, op, v); }
int wr(uint16_t index, uint8_t sub, int width, uint32_t v, const char* op) {
  return can_write_value(kNode, index, sub, width, v, kErr, op);
}

// Every operation that takes a message buffer starts it empty: what it holds afterwards is this
// call's message, which the caller shows in place of the error number's text.
void clear_msg(char* msg) {
  if (msg) msg[0] = '\0';
}

void add_msg(char* msg, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void add_msg(char* msg, const char* fmt, ...) {
  if (!msg) return;
  const size_t used = std::strlen(msg);
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(msg + used, kEncZoomMsgBytes - used, fmt, ap);
  va_end(ap);
}

// One data line as a pair; the detail message of its fault, or none.
const char* parse_pair(const char* line, const std::vector<flt_pnt2>& held, double* x, double* y) {
  if (std::sscanf(line, "%lf %lf", x, y) != 2 && std::sscanf(line, "%lf,%lf", x, y) != 2 &&
      std::sscanf(line, "%lf, %lf", x, y) != 2)
    return " Expected two numbers (position and magnification) separated by a comma and/or space. \n";
  if (!(std::fabs(*x) <= kFloatMax && std::fabs(*y) <= kFloatMax)) return " Magnitude of number is unreasonable. \n";
  if (held.size() >= size_t(kMaxPairs)) return "";  // reported without a line
  if (*x < 0 || *x > kFloatMax) return " Position value is out of range [0,3.40282e+38] \n";
  if (*y < 0.5 || *y > 6) return " Magnification value is out of range [0.5,6] \n";
  if (!held.empty() && !(float(*x) > held.back().x)) return " Position values are not in strictly increasing order. \n";
  if (!held.empty() && !(float(*y) > held.back().y))
    return " Magnification values are not in strictly increasing order. \n";
  return nullptr;
}

// The times a changed calibration file shows.
bool file_times(const char* path, int64_t* mtime, int64_t* ctime) {
  struct stat st;
  if (::stat(path, &st) != 0) return false;
  *mtime = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  *ctime = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return true;
}

double interpolate(const flt_pnt2_ary& p, double v, bool forward) {
  auto in = [&](int i) { return double(forward ? p.items[i].x : p.items[i].y); };
  auto out = [&](int i) { return double(forward ? p.items[i].y : p.items[i].x); };
  int i = 0;  // the segment's first pair
  if (v < in(0)) i = 0;
  else if (v > in(p.count - 1)) i = p.count - 2;
  else
    while (i < p.count - 2 && !(v >= in(i) && v <= in(i + 1))) ++i;
  return (out(i + 1) - out(i)) * (v - in(i)) / (in(i + 1) - in(i)) + out(i);
}

// Keeps a position to the programmed limits: within 100 counts it is clamped, beyond an error.
int keep_to_limits(const sysEncZoom* z, double* pos) {
  if (z->progLimLow > 0) {
    if (*pos < z->progLimLow - 100) return ERR_RQI_ENC_ZOOM_POS_OUT_OF_RANGE_LOW;
    if (*pos < z->progLimLow) *pos = z->progLimLow;
  }
  if (z->progLimHigh > 0) {
    if (*pos > z->progLimHigh + 100) return ERR_RQI_ENC_ZOOM_POS_OUT_OF_RANGE_HIGH;
    if (*pos > z->progLimHigh) *pos = z->progLimHigh;
  }
  return 0;
}

}  // namespace rqi_enc_zoom_local

int rqi_enc_zoom_check_firmware(sysInfo* si) {
  uint16_t major = 0, minor = 0;
  if (si->board_type != kBoardCan) return ERR_WRONG_INSTR_BOARD;
  if (int err = can_read_version(si, rqi_enc_zoom_local::kNode, &major, &minor)) return err;
  if (major > 4 || (major == 4 && minor >= 3)) return 0;
  tb_printf("RQI encoded zoom firmware version %d.%d is old; version %d.%d or later is required\n", major, minor, 4, 3);
  return ERR_RQI_ENC_ZOOM_FIRMWARE_VERSION_OLD;
}

int rqi_enc_zoom_set_soft_limits(int32_t low, int32_t high) {
  if (int err = rqi_enc_zoom_local::wr(0x607D, 1, 4, uint32_t(low), "rqi_enc_zoom_set_soft_limits")) return err;
  return rqi_enc_zoom_local::wr(0x607D, 2, 4, uint32_t(high), "rqi_enc_zoom_set_soft_limits");
}

int rqi_enc_zoom_set_wand_mode(sysInfo* si) {
  if (int err = rqi_enc_zoom_local::wr(0x2002, 0, 1, 3, "rqi_enc_zoom_set_wand_mode")) return err;
  const sysEncZoom* z = si->encZoom;
  return rqi_enc_zoom_set_soft_limits(z ? z->wandLimLow : 0, z ? z->wandLimHigh : 0);
}

int rqi_enc_zoom_set_prog_mode() {
  if (int err = rqi_enc_zoom_local::wr(0x2002, 0, 1, 4, "rqi_enc_zoom_set_prog_mode")) return err;
  return rqi_enc_zoom_set_soft_limits(0, 0);
}

int rqi_enc_zoom_set_backlash(sysInfo* si) {
  sysEncZoom* z = rqi_enc_zoom_local::zoom(si);
  if (!z) return 0;
  if (int err = rqi_enc_zoom_check_firmware(si)) return err;
  if (int err = rqi_enc_zoom_set_wand_mode(si)) return err;
  if (int err = rqi_enc_zoom_local::wr(0x2019, 0, 4, uint32_t(z->backlash), "rqi_enc_zoom_set_backlash")) return err;
  const int err = rqi_enc_zoom_load_cal(z, nullptr);
  return err == ERR_RQI_ENC_ZOOM_CANT_OPEN_CAL_FILE ? 0 : err;
}

int rqi_enc_zoom_read_cal_file(const char* path, flt_pnt2_ary* pairs, char* msg) {
  rqi_enc_zoom_local::clear_msg(msg);
  FILE* f = u_fopen_reading(path, kSettingsFileLimit);
  if (!f) {
    rqi_enc_zoom_local::add_msg(msg, " Cannot open RQI encoded zoom magnification calibration file \"%s\" \n", path);
    return ERR_RQI_ENC_ZOOM_CANT_OPEN_CAL_FILE;
  }
  std::vector<flt_pnt2> held;
  std::string detail, shown;
  int line_no = 0, fault_line = 0;
  char buf[rqi_enc_zoom_local::kLineBytes + 2];
  while (std::fgets(buf, sizeof buf, f)) {
    ++line_no;
    const size_t len = std::strcspn(buf, "\n");
    const bool whole = buf[len] == '\n' || std::feof(f);
    if (!whole && len > size_t(rqi_enc_zoom_local::kLineBytes)) {
      char rest[256];
      while (std::fgets(rest, sizeof rest, f) && !std::strchr(rest, '\n')) {
      }
      detail = " Line longer than 512 characters \n", fault_line = line_no;
      break;
    }
    buf[std::strcspn(buf, "\r\n")] = 0;
    if (line_no == 1) continue;  // the title
    double x = 0, y = 0;
    if (const char* fault = rqi_enc_zoom_local::parse_pair(buf, held, &x, &y)) {
      if (!*fault) {
        detail = " Too many position and magnification value pairs (maximum is 100). \n";
      } else {
        detail = fault, fault_line = line_no, shown = buf;
      }
      break;
    }
    held.push_back(flt_pnt2{float(x), float(y)});
  }
  std::fclose(f);
  if (detail.empty() && held.size() < 2) detail = " Too few position and magnification value pairs (minimum is 2) \n";
  if (!detail.empty()) {
    rqi_enc_zoom_local::add_msg(msg, " Error reading RQI encoded zoom magnification calibration file \"%s\" \n", path);
    rqi_enc_zoom_local::add_msg(msg, "%s", detail.c_str());
    if (fault_line && !shown.empty()) rqi_enc_zoom_local::add_msg(msg, " Error in line %d: \n  %s \n", fault_line, shown.c_str());
    else if (fault_line) rqi_enc_zoom_local::add_msg(msg, " Error in line %d \n", fault_line);
    return ERR_RQI_ENC_ZOOM_INVALID_CAL_FILE;
  }
  if (dm_resize_flt_pnt2_ary(pairs, int32_t(held.size()), 0)) return ERR_NO_MEM;
  pairs->count = int32_t(held.size());
  std::memcpy(pairs->items, held.data(), held.size() * sizeof(flt_pnt2));
  return 0;
}

int rqi_enc_zoom_load_cal(sysEncZoom* z, char* msg) {
  rqi_enc_zoom_local::clear_msg(msg);
  if (z->pairs.count > 0 && z->loadedPath) {
    int64_t m = 0, c = 0;
    if (!rqi_enc_zoom_local::file_times(z->loadedPath, &m, &c)) {
      dm_free(z->loadedPath);
      z->loadedPath = nullptr;
    } else if (m == z->loadedMtime && c == z->loadedCtime) {
      return 0;
    }
  }
  const char* name = z->calFile ? z->calFile : rqi_enc_zoom_local::kDefaultCalFile;
  const char* found = nullptr;
  std::string path;
  // A remembered file that changed is read again where it is: a file of the same name that has
  // since appeared earlier on the search path does not take its place.
  int err = 0;
  if (z->pairs.count > 0 && z->loadedPath) found = z->loadedPath;
  else err = tb_find_config_file(name, &found);
  if (err || !found) {
    rqi_enc_zoom_local::add_msg(msg, " Cannot access RQI encoded zoom magnification calibration file \"%s\" \n", name);
    err = ERR_RQI_ENC_ZOOM_CANT_OPEN_CAL_FILE;
  } else {
    path = found;
    flt_pnt2_ary fresh{};
    err = rqi_enc_zoom_read_cal_file(path.c_str(), &fresh, msg);
    if (!err) {
      dm_free_flt_pnt2_ary(&z->pairs);
      z->pairs = fresh;
      tb_printf("RQI encoded zoom calibration data loaded from file %s\n", path.c_str());
      if (z->loadedPath) dm_free(z->loadedPath);
      z->loadedPath = si_strdup(path.c_str());
      if (!z->loadedPath) err = ERR_NO_MEM;
      else rqi_enc_zoom_local::file_times(path.c_str(), &z->loadedMtime, &z->loadedCtime);
    } else {
      dm_free_flt_pnt2_ary(&fresh);
    }
  }
  if (err) {
    dm_free_flt_pnt2_ary(&z->pairs);
    z->pairs = flt_pnt2_ary{};
    if (z->loadedPath) dm_free(z->loadedPath);
    z->loadedPath = nullptr;
  }
  return err;
}

int rqi_enc_zoom_pos_to_mag(sysInfo* si, double pos, double* mag, char* msg) {
  rqi_enc_zoom_local::clear_msg(msg);
  *mag = 0;
  sysEncZoom* z = rqi_enc_zoom_local::zoom(si);
  if (!z) return 0;
  if (int err = rqi_enc_zoom_load_cal(z, msg)) return err;
  *mag = rqi_enc_zoom_local::interpolate(z->pairs, pos, true);
  return 0;
}

int rqi_enc_zoom_mag_to_pos(sysInfo* si, double mag, double* pos, char* msg) {
  rqi_enc_zoom_local::clear_msg(msg);
  *pos = 0;
  sysEncZoom* z = rqi_enc_zoom_local::zoom(si);
  if (!z) return 0;
  if (int err = rqi_enc_zoom_load_cal(z, msg)) return err;
  *pos = rqi_enc_zoom_local::interpolate(z->pairs, mag, false);
  return 0;
}

int rqi_enc_zoom_get_cur_hw_pos(int count, double* pos) {
  *pos = 0;
  uint32_t status = 0;
  if (int err = rqi_enc_zoom_local::rd(0x200F, 1, "rqi_enc_zoom_get_pos_status", &status)) return err;
  if (!(status & 2)) return ERR_RQI_ENC_ZOOM_BACKLASH_COMP;
  const int n = count < 0 ? 1 : count == 0 ? 20 : count;
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    uint32_t v = 0;
    if (int err = rqi_enc_zoom_local::rd(0x6064, 4, "rqi_enc_zoom_get_cur_hw_pos", &v)) return err;
    sum += double(int32_t(v));
  }
  *pos = sum / n;
  return 0;
}

int rqi_enc_zoom_get_cur_pos(sysInfo* si, int count, double* pos) {
  const sysEncZoom* z = si->encZoom;
  if (z && z->locked && z->lockedPos != 0) return *pos = z->lockedPos, 0;
  return rqi_enc_zoom_get_cur_hw_pos(count, pos);
}

int rqi_enc_zoom_get_cur_mag(sysInfo* si, int count, double* mag, char* msg) {
  rqi_enc_zoom_local::clear_msg(msg);
  *mag = 0;
  sysEncZoom* z = rqi_enc_zoom_local::zoom(si);
  if (!z) return 0;
  double pos = 0;
  if (int err = rqi_enc_zoom_get_cur_pos(si, count, &pos)) return err;
  if (int err = rqi_enc_zoom_local::keep_to_limits(z, &pos)) return err;
  return rqi_enc_zoom_pos_to_mag(si, pos, mag, msg);
}

int rqi_enc_zoom_wait_for_stop(uint8_t* status) {
  uint32_t v = 0;
  inst_sleep_ms(250);
  if (int err = rqi_enc_zoom_local::rd(0x2001, 1, "rqi_enc_zoom_wait_for_stop", &v)) return err;
  for (int rounds = 1; v & 2; ++rounds) {
    if (rounds > 40) return *status = uint8_t(v), ERR_RQI_ENC_ZOOM_MOVE_TIMEOUT;
    if (tb_check_abort(nullptr)) return ERR_TIDEBASE_ABORTED;
    inst_sleep_ms(250);
    if (int err = rqi_enc_zoom_local::rd(0x2001, 1, "rqi_enc_zoom_wait_for_stop", &v)) return err;
  }
  *status = uint8_t(v);
  return 0;
}

int rqi_enc_zoom_move_to_pos(sysInfo* si, double pos, char* msg) {
  rqi_enc_zoom_local::clear_msg(msg);
  sysEncZoom* z = rqi_enc_zoom_local::zoom(si);
  if (!z) return 0;
  if (z->locked) return ERR_RQI_ENC_ZOOM_POS_LOCKED;
  if (int err = rqi_enc_zoom_local::keep_to_limits(z, &pos)) return err;
  uint32_t mode = 0;
  if (int err = rqi_enc_zoom_local::rd(0x2002, 1, "rqi_enc_zoom_get_motion_mode", &mode)) return err;
  const bool switched = mode != 4;
  if (switched)
    if (int err = rqi_enc_zoom_set_prog_mode()) {
      // The mode may have changed before the limits failed: a zoom left in program mode would
      // no longer follow the wand.
      (void)rqi_enc_zoom_set_wand_mode(si);
      return err;
    }
  const int32_t target = int32_t(std::floor(pos + 0.5));
  uint8_t motion = 0;
  uint32_t position_status = 0;
  int err = rqi_enc_zoom_local::wr(0x607A, 0, 4, uint32_t(target), "rqi_enc_zoom_move_to_pos");
  if (!err) err = rqi_enc_zoom_wait_for_stop(&motion);
  if (!err || err == ERR_RQI_ENC_ZOOM_MOVE_TIMEOUT) {
    const int read = rqi_enc_zoom_local::rd(0x200F, 1, "rqi_enc_zoom_get_pos_status", &position_status);
    if (!err) err = read;
  }
  if (!err) {
    if (motion & 0xC0) err = ERR_RQI_ENC_ZOOM_MOVE_HIT_LIMIT;
    else if (motion & 4) err = ERR_RQI_ENC_ZOOM_MOVE_FOLLOWING_ERROR;
    else if (!(position_status & 1)) err = ERR_RQI_ENC_ZOOM_MOVE_NOT_IN_POSITION;
  }
  if (switched) (void)rqi_enc_zoom_set_wand_mode(si);
  if (err >= ERR_RQI_ENC_ZOOM_MOVE_FOLLOWING_ERROR && err <= ERR_RQI_ENC_ZOOM_MOVE_TIMEOUT) {
    uint32_t follow = 0, end = 0;
    (void)rqi_enc_zoom_local::rd(0x60F4, 4, "rqi_enc_zoom_get_follow_err", &follow);
    (void)rqi_enc_zoom_local::rd(0x6064, 4, "rqi_enc_zoom_get_cur_hw_pos", &end);
    char stamp[40];
    u_timestamp(stamp);
    tb_printf("%s %s: %s, targ_pos = %d, end_pos = %d, follow_err = %d, status1 = 0x%2.2X, status2 = 0x%2.2X\n", stamp,
              "rqi_enc_zoom_move_to_pos", tb_err_name(err), target, int32_t(end), int32_t(follow), motion,
              unsigned(position_status));
  }
  return err;
}

int rqi_enc_zoom_set_mag(sysInfo* si, double mag, char* msg) {
  rqi_enc_zoom_local::clear_msg(msg);
  if (!rqi_enc_zoom_local::zoom(si)) return 0;
  double pos = 0;
  if (int err = rqi_enc_zoom_mag_to_pos(si, mag, &pos, msg)) return err;
  return rqi_enc_zoom_move_to_pos(si, pos, msg);
}

int rqi_enc_zoom_move_to_min(sysInfo* si, char* msg) {
  rqi_enc_zoom_local::clear_msg(msg);
  const sysEncZoom* z = rqi_enc_zoom_local::zoom(si);
  if (!z) return 0;
  return rqi_enc_zoom_move_to_pos(si, z->progLimLow > 0 ? z->progLimLow : 0, msg);
}

int rqi_enc_zoom_move_to_max(sysInfo* si, char* msg) {
  rqi_enc_zoom_local::clear_msg(msg);
  const sysEncZoom* z = rqi_enc_zoom_local::zoom(si);
  if (!z) return 0;
  return rqi_enc_zoom_move_to_pos(si, z->progLimHigh > 0 ? z->progLimHigh : 60000, msg);
}

int rqi_enc_zoom_lock(sysInfo* si, int flag) {
  sysEncZoom* z = rqi_enc_zoom_local::zoom(si);
  if (!z) return 0;
  if (flag) {
    const int err = rqi_enc_zoom_set_prog_mode();
    double pos = 0;
    (void)rqi_enc_zoom_get_cur_hw_pos(0, &pos);
    z->lockedPos = pos;
    z->locked = 1;
    return err;
  }
  const int err = rqi_enc_zoom_set_wand_mode(si);
  if (!err) z->lockedPos = 0, z->locked = 0;
  return err;
}

int rqi_enc_zoom_get_mag_range(sysInfo* si, int as_mag, double* low, double* high, char* msg) {
  rqi_enc_zoom_local::clear_msg(msg);
  if (low) *low = 0;
  if (high) *high = 0;
  const sysEncZoom* z = rqi_enc_zoom_local::zoom(si);
  if (!z) return 0;
  const struct {
    double* out;
    int32_t limit;
  } ends[] = {{low, z->progLimLow}, {high, z->progLimHigh}};
  for (const auto& e : ends) {
    if (!e.out || e.limit <= 0) continue;
    if (!as_mag) {
      *e.out = e.limit;
    } else if (int err = rqi_enc_zoom_pos_to_mag(si, e.limit, e.out, msg)) {
      return err;
    }
  }
  return 0;
}
