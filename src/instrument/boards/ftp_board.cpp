/*
 * Runs a displacement-measuring gauge's board over the register link: single-byte register reads
 * and commands at the bottom, checks and waits built on them, and one switch-on sequence that ties
 * them together. Switch-on opens the link, takes light and PIFOC to zero for the self test, raises
 * the light again, then builds the camera side map, loads the materials and opens the temperature
 * port. The results live in sysInfo and its ftpInfo, which must exist before switch-on. The camera
 * mask sized there later serves as the reference width for scaling the split column. Switch-off
 * closes both ports and frees the ftpInfo, so a new one is needed before switching on again.
 */
#include "instrument/boards/ftp_board.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <string>

#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "core/fs/file_util.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "core/map/matrix_fill.h"
#include "core/record_alloc.h"
#include "core/region/mask_ops.h"
#include "core/window_split.h"
#include "files/ftp_materials.h"
#include "instrument/board_link.h"
#include "instrument/board_registers.h"
#include "instrument/boards/pifoc.h"
#include "instrument/motion/motion.h"
#include "instrument/boards/vktr_board.h"
#include "instrument/inst_dispatch.h"
#include "instrument/light_level_control.h"
#include "instrument/ramps/ramp_table.h"
#include "instrument/temp_controller.h"

// Set as the last step of a successful switch-on and left set by ftp_inst_off. Besides the wording
// of the log line, it decides whether ftp_inst_on checks the laser.
bool ftp_switched_on = false;
int (*ftp_axis_position)(sysInfo* si, int axis, double* position) = nullptr;

namespace {

constexpr int kDmiChannels = 15;

bool ftp_board(const sysInfo* si) { return si->board_type == kBoardFtp; }

// The value is the single reply byte after the first, so results lie in 0..255. On an error *value
// keeps what it held.
int read_reg(sysInfo* si, UzCmd cmd, int32_t* value) {
  if (!ftp_board(si)) return ERR_WRONG_INSTR_BOARD;
  uint8_t m[128];
  if (int err = uz_query(si, uz_code(7, cmd), m, uz_send_len(7, cmd))) return err;
  *value = m[1];
  return 0;
}

// Gives the port as the signed handle the temp_comm calls take. A closed slot becomes -1, so
// callers test for h >= 0.
int32_t temp_handle(const sysInfo* si) {
  const uint64_t h = si->handles[kSiTempPort];
  return h == kClosedHandle ? -1 : int32_t(h);
}

// Can be called with the port already closed. The slot is marked closed whatever the close
// answers, so a failed close is not tried again.
void close_temp(sysInfo* si) {
  int32_t h = temp_handle(si);
  if (h >= 0) (void)temp_comm_close(&h);
  si->handles[kSiTempPort] = kClosedHandle;
}

// A leading slash or backslash, or a colon as second character as in "C:\x", makes a name
// absolute. Testing n[0] before n[1] keeps an empty name from being read past its terminator.
bool absolute_name(const char* n) {
  return n[0] == '/' || n[0] == '\\' || (n[0] && n[1] == ':');
}

std::string calendar_now() {
  const std::time_t t = std::time_t(inst_time_sec());
  char text[64];
  // ctime_r ends its text with a newline, which is why the log formats that finish with this
  // string carry none of their own.
  ctime_r(&t, text);
  return text;
}

// The two faces' halves of a camera split at `split` with the gap, each one row down and one row
// shorter: the camera's first row shows neither face.
int split_halves(int16_t width, int16_t height, int split, int32_t gap, windowInfo* left, windowInfo* right) {
  if (int err = wn_split_window(width, height, split, int16_t(gap), left, right)) return err;
  // The row is taken off the top only: a half of y 0 and height 1000 becomes y 1 and height 999,
  // with its bottom edge unmoved.
  for (windowInfo* w : {left, right}) {
    w->y = int16_t(w->y + 1);
    w->height = int16_t(w->height - 1);
  }
  return 0;
}

// The camera mask and side map of the full camera window, split or not.
int build_camera_sides(sysInfo* si) {
  ftpInfo* f = si->ftp;
  const int16_t width = si->acqWidth, height = si->acqHeight;
  const windowInfo full{0, 0, width, height};
  if (int err = dm_resize_mask(&f->cameraMask, &full, 0)) return err;
  f->cameraMask.bits = 1;
  if (int err = dm_resize_short(&f->sideMap, &full, 0)) return err;
  switch (si->splitDir) {
    // Without a split every pixel belongs to side 0, and the surface windows keep their earlier
    // values.
    case 0:
      mt_fill_mask(&f->cameraMask, 1);
      mt_fill_short(&f->sideMap, 0);
      f->cameraCount = 1;
      return 0;
    case 1: {
      // Only a split at the integer middle is accepted, for example column 512 of 1024.
      // ftp_camera_split relies on this when it scales the column to another camera width.
      if (si->splitFirst != width / 2) {
        tb_printf("Camera split loc must be %d instead of %d\n", width / 2, int(si->splitFirst));
        return ERR_INVALID_PARAM;
      }
      windowInfo left, right;
      if (int err = split_halves(width, height, si->splitFirst, si->splitSecond, &left, &right)) return err;
      // The mask is cleared before the two halves are set, so the gap between them and the first
      // row stay excluded.
      mt_fill_mask(&f->cameraMask, 0);
      if (int err = mt_set_mask_window(&f->cameraMask, &left, 1)) return err;
      if (int err = mt_set_mask_window(&f->cameraMask, &right, 1)) return err;
      // -32768 marks pixels of neither side. It is filled in first, and the halves then overwrite
      // it with 0 for left and 1 for right.
      mt_fill_short(&f->sideMap, int16_t(-32768));
      if (int err = mt_fill_short_window(&f->sideMap, &left, 0)) return err;
      if (int err = mt_fill_short_window(&f->sideMap, &right, 1)) return err;
      // The two surfaces' halves: the areas the gauge's automatic focus and tilt look at when
      // no mask narrows them.
      si->surfaceWindows[0] = left;
      si->surfaceWindows[1] = right;
      f->cameraCount = 2;
      return 0;
    }
    default:
      tb_printf("Invalid camera split type = %d\n", int(si->splitDir));
      return ERR_PARAM_OUT_OF_RANGE;
  }
}

}  // namespace

int ftp_camera_split(const sysInfo* si, int width) {
  // The mask was sized to the whole camera at switch-on, so its width stands for the camera on
  // which the split was calibrated. Without an ftpInfo it counts as 0 and the column is returned
  // unscaled.
  const int on = si->ftp ? si->ftp->cameraMask.window.width : 0;
  if (si->splitDir != 1 || on <= 0 || width <= 0 || width == on) return si->splitFirst;
  // Split 512 on a 1024-pixel camera gives 512 * 512 / 1024 = 256 for a 512-pixel mode. The
  // product is formed in 64 bits so that it cannot overflow before the division.
  return int(int64_t(si->splitFirst) * width / on);
}

int ftp_set_camera_halves(sysInfo* si, int16_t width, int16_t height) {
  if (si->splitDir != 1) return 0;
  windowInfo left, right;
  // The surface windows are replaced only after the split succeeds; an error leaves the earlier
  // pair in place.
  if (int err = split_halves(width, height, ftp_camera_split(si, width), si->splitSecond, &left, &right)) return err;
  si->surfaceWindows[0] = left;
  si->surfaceWindows[1] = right;
  return 0;
}

int ftp_read_qdx_locked(sysInfo* si, int32_t* v) { return read_reg(si, UZ_READ_QDX_LOCKEDP, v); }
int ftp_read_qdx_measerr(sysInfo* si, int32_t* v) { return read_reg(si, UZ_READ_QDX_MEASERR, v); }

int ftp_reset_dmi(sysInfo* si) {
  if (!ftp_board(si)) return ERR_WRONG_INSTR_BOARD;
  return uz_cmd(si, uz_code(7, UZ_RESET_QDX), uz_send_len(7, UZ_RESET_QDX));
}

int ftp_motor_move(sysInfo* si, int position) {
  if (!ftp_board(si)) return ERR_WRONG_INSTR_BOARD;
  if (position != 0 && position != 1) return ERR_PARAM_OUT_OF_RANGE;
  // The motor register counts from 1, so position 0 is sent as 1 and position 1 as 2.
  // ftp_read_motor takes the 1 off again.
  return uz_cmd_byte(si, uz_code(7, UZ_MOTOR_MOVE), uint8_t(position + 1),
                     uz_send_len(7, UZ_MOTOR_MOVE));
}

// A register value of 0 comes out as -1, which equals no valid position, so wait_for_motor goes on
// polling.
int ftp_read_motor(sysInfo* si, int32_t* position) {
  int32_t v = 0;
  if (int err = read_reg(si, UZ_MOTOR_READ, &v)) return err;
  *position = v - 1;
  return 0;
}

// Matches the nominal magnification within 0.01, so 0.995 still finds 1.0 and gives 65. A
// magnification outside the table, such as 1.2, gives 0, which callers must treat as no known
// size.
double ftp_mag_to_size(double mag) {
  static const double kMags[] = {0.8, 1.0, 1.7, 4.0};
  static const double kSizes[] = {75, 65, 35, 15};
  for (int k = 0; k < 4; ++k)
    if (std::fabs(mag - kMags[k]) < 0.01) return kSizes[k];
  return 0;
}

// An index outside 0..14 clears all the channels; ftp_check_dmi_laser passes -1 for that. Without
// an ftpInfo there is nothing to clear.
void ftp_clear_dmi_valid(sysInfo* si, int channel) {
  if (!si->ftp) return;
  if (channel >= 0 && channel < kDmiChannels) si->ftp->dmiValid[channel] = 0;
  else std::memset(si->ftp->dmiValid, 0, sizeof si->ftp->dmiValid);
}

// Checks the lock first and the measurement error only once the laser is locked. The two flags
// have opposite senses: locked must be nonzero, the error must be zero.
int ftp_check_dmi_laser(sysInfo* si) {
  int32_t v = 0;
  int err = ftp_read_qdx_locked(si, &v);
  if (!err && v == 0) {
    tb_printf("QDX laser unstable\n");
    err = ERR_QDX_LASER_UNSTABLE;
  }
  if (!err) {
    err = ftp_read_qdx_measerr(si, &v);
    if (!err && v != 0) {
      tb_printf("QDX laser beam interrupted\n");
      err = ERR_QDX_BEAM_INTERRUPTED;
    }
    if (!err) return 0;
  }
  // Reached only with an error, which may also be a failed register read. The flags of all
  // channels are dropped, since positions can't be vouched for when the laser state is bad or
  // unknown.
  ftp_clear_dmi_valid(si, -1);
  return err;
}

namespace {
// FLT_MAX stands for a value that was never set; infinities and NaN are treated the same way.
bool zero_point_value(double v) { return std::isfinite(v) && v < double(FLT_MAX); }
bool gauge_axis_present(uint16_t a) { return a != MC_AXIS_NOT_FOUND && a < kMcAxes; }
void set_axis_origin(mcInfo* mc, uint16_t a, double origin) {
  mc->axis[a].user_zero = float(origin);
  mc->axis[a].user_zero_set = 1;
}
}  // namespace

int ftp_read_stage_pos(ftpInfo* f, mcInfo* mc, int read, ftpZeroPointConfirm confirm, void* context,
                       const char* leftName, const char* rightName) {
  if (!f) return ERR_FTP_NO_FTP_INFO;
  if (!mc) return 0;
  const uint16_t axes[2] = {mc->A_axis, mc->B_axis};
  const char* names[2] = {leftName, rightName};
  if (read) {
    for (int side = 0; side < 2; ++side) {
      const uint16_t a = axes[side];
      if (!gauge_axis_present(a)) continue;
      // The origin goes to the base offset before the read, so the new position is measured from
      // the base and not from an origin shifted by an earlier zero point.
      if (zero_point_value(f->axisOffset[side])) set_axis_origin(mc, a, f->axisOffset[side]);
      float pos = 0;
      if (int e = mc_get_pos(mc, a, &pos)) return e;
      // Written as a negated comparison so that NaN is rejected along with FLT_MAX. The side then
      // keeps its old zero point.
      if (!(double(pos) < double(FLT_MAX))) continue;
      if (!confirm || confirm(context, names[side], f->zeroPtPos[side], pos)) f->zeroPtPos[side] = pos;
    }
  }
  for (int side = 0; side < 2; ++side) {
    const uint16_t a = axes[side];
    // With a zero point of 2.0 and a base offset of 10.0 the origin becomes 2.0 + 10.0 - 5.90551 =
    // 6.09449. The taught point, 12.0 from the axis's own zero, then reads 5.90551.
    if (gauge_axis_present(a) && zero_point_value(f->axisOffset[side]) && zero_point_value(f->zeroPtPos[side]))
      set_axis_origin(mc, a, f->zeroPtPos[side] + f->axisOffset[side] - kFtpZeroPointCoordinate);
  }
  return 0;
}

int ftp_read_dmi_pos(sysInfo* si, int axis, int count, int32_t* position) {
  if (!ftp_board(si)) return ERR_WRONG_INSTR_BOARD;
  if (!ftp_axis_position) return ERR_MC_NOT_AVAIL;
  // A count of readings below one has no average.
  if (count < 1) return ERR_INVALID_PARAM;
  int32_t err_byte = 0;
  // The error flag is read before and after the averaging, so a beam interrupted during the
  // readings is caught too. The position may be used only when the result is 0.
  if (int err = ftp_read_qdx_measerr(si, &err_byte)) return err;
  if (err_byte) return ERR_QDX_BEAM_INTERRUPTED;
  double sum = 0;
  for (int k = 0; k < count; ++k) {
    double p = 0;
    if (int err = ftp_axis_position(si, axis, &p)) return err;
    sum += p;
  }
  *position = int32_t(std::lround(sum / count));
  if (int err = ftp_read_qdx_measerr(si, &err_byte)) return err;
  return err_byte ? ERR_QDX_BEAM_INTERRUPTED : 0;
}

namespace {
// The motor commanded to position: up to 16 reads 250 ms apart until it is there.
int wait_for_motor(sysInfo* si, int position) {
  // Waits 4 seconds at most (16 times 250 ms). The sleep comes before each read, which gives the
  // motor time to start; a failed read ends the wait at once.
  for (int k = 0; k < 16; ++k) {
    inst_sleep_ms(250);
    int32_t at = -1;
    if (int err = ftp_read_motor(si, &at)) return err;
    if (at == position) return 0;
  }
  return ERR_HW_FAIL;
}
}  // namespace

int ftp_move_motor_wait(sysInfo* si, int position) {
  if (!ftp_board(si)) return ERR_WRONG_INSTR_BOARD;
  if (int err = ftp_motor_move(si, position)) return err;
  return wait_for_motor(si, position);
}

// Drives the same motor register as ftp_motor_move but sends the command itself, because that
// function refuses positions above 1.
int ftp_change_mag(sysInfo* si, int index) {
  if (!ftp_board(si)) return ERR_WRONG_INSTR_BOARD;
  if (index < 0 || index >= kSysMags) return ERR_PARAM_OUT_OF_RANGE;
  if (int err = uz_cmd_byte(si, uz_code(7, UZ_MOTOR_MOVE), uint8_t(index + 1), uz_send_len(7, UZ_MOTOR_MOVE)))
    return err;
  return wait_for_motor(si, index);
}

int ftp_load_materials(sysInfo* si) {
  if (!si) return ERR_SYS_INFO_NOT_AVAIL;
  ftpInfo* f = si->ftp;
  if (!f) return ERR_FTP_NO_FTP_INFO;
  // The old table is released first, so a file that cannot be found leaves no materials loaded
  // instead of outdated ones.
  if (f->materials) {
    dm_free(f->materials);
    f->materials = nullptr;
  }
  if (!f->materialsFile[0]) {
    tb_printf("FTP materials file name is NULL\n");
    return ERR_INVALID_PARAM;
  }
  if (!absolute_name(f->materialsFile)) {
    const char* found = nullptr;
    if (int err = tb_find_config_file(f->materialsFile, &found)) {
      tb_printf("Cannot access FTP materials file \"%s\"\n", f->materialsFile);
      tb_printf("%s\n", tb_err_name(err));
      return ERR_FTP_CANT_READ_MATLS_FILE;
    }
    // The found path replaces the configured name, so a later load opens it without searching if
    // it is absolute. The length must be strictly below the array size to leave room for the
    // terminator.
    if (std::strlen(found) >= sizeof f->materialsFile) return ERR_NO_MEM;
    std::strcpy(f->materialsFile, found);
  }
  if (int err = ftp_read_materials_file(f->materialsFile, &f->materials)) {
    tb_printf("Error reading FTP materials file \"%s\"\n", f->materialsFile);
    tb_printf("%s\n", tb_err_name(err));
    return ERR_FTP_CANT_READ_MATLS_FILE;
  }
  return ftp_check_magnifications(si, f);
}

int ftp_inst_test(sysInfo* si) {
  if (!ftp_board(si)) {
    tb_printf("ftp_inst_on: Not an FTP instrument board\n");
    return ERR_WRONG_INSTR_BOARD;
  }
  int32_t code = 0;
  if (int err = uz_read_ps_test(si, &code)) return err;
  if (code == 0) return 0;
  const int err = uz_report_board_error(uint8_t(code), 7, 1);
  // Codes 2..7 come in pairs per supply: 2 and 3 give 0 (+12 V), 4 and 5 give 1 (+15 V), 6 and 7
  // give 2 (-15 V). Other codes are reported without a supply reading.
  if (code >= 2 && code <= 7) uz_print_supply(si, (code - 2) / 2);
  return err;
}

int ftp_inst_on(sysInfo* si) {
  if (!si->ftp) {
    tb_printf("ftp_inst_on: ftpInfo is NULL\n");
    return ERR_FTP_NO_FTP_INFO;
  }
  if (!ftp_board(si)) {
    tb_printf("ftp_inst_on: Not an FTP instrument board\n");
    return ERR_WRONG_INSTR_BOARD;
  }
  int err = 0;
  auto failed = [&](int e) {
    tb_printf("ftp_inst_on failed: %s\n", tb_err_name(e));
    return e;
  };
  if ((err = uz_open_and_identify(si))) return failed(err);
  si->phaseShiftKind = 1;
  si->cameras[0].llc_mode = 0;
  si->expansionBoard = 0;
  si->largeAperturePzt = 0;
  // Light and PIFOC are taken to zero before the self test, and the light goes to full only after
  // the PIFOC is initialised.
  if ((err = ac_llc_set_level_pct(si, 0, 1))) return failed(err);
  if ((err = vk_pifoc_move(si, 0, 0))) return failed(err);
  if ((err = ftp_inst_test(si))) return failed(err);
  err = rr_get_ramp_info(si);
  // A missing ramp table does not stop the switch-on; any other ramp error does.
  if (err && err != ERR_NO_RAMP_INFO) return failed(err);
  if ((err = vk_init_pifoc(si))) return failed(err);
  if ((err = ac_llc_set_level_pct(si, 100, 1))) return failed(err);
  sysCamera* e = inst_current_camera(si);
  e->saved_level = e->light_level;
  if (si->maxCameraSel != 0) {
    tb_printf("Invalid maxCameraSel = %d\n", int(si->maxCameraSel));
    return failed(ERR_INVALID_PARAM);
  }
  if ((err = build_camera_sides(si))) return failed(err);
  ftp_reset_info(si->ftp);
  if ((err = ftp_load_materials(si))) return failed(err);
  // Runs only on a repeated switch-on, before the interferometer is reset. Its result does not
  // stop the sequence, but a failure still clears the valid flags and logs an unstable or
  // interrupted laser.
  if (ftp_switched_on) (void)ftp_check_dmi_laser(si);
  if ((err = ftp_reset_dmi(si))) return failed(err);
  // A repeated switch-on may find the port still open. It is closed first, since storing the new
  // handle would lose the old one.
  close_temp(si);
  if (si->tempSensorType) {
    int32_t port = -1;
    err = temp_comm_open(&port, si->tempSensorPort);
    if (!err) {
      // The handle is stored before the sensor is initialised, so if that fails, ftp_inst_off or
      // the next switch-on can still close the port.
      si->handles[kSiTempPort] = uint64_t(port);
      err = temp_init_sensor(port);
    }
    if (err) {
      tb_printf("Error initializing temperature sensor: %s\n", tb_err_name(err));
      return failed(ERR_TEMP_SENSOR_INIT);
    }
  }
  ftpInfo* f = si->ftp;
  if (f->logFile[0] && !absolute_name(f->logFile)) {
    const char* dir = tb_get_config_dir();
    char path[sizeof f->logFile];
    // snprintf returns the length it needed, so a result of the buffer size or more means the path
    // was cut, and the configured name is left unchanged.
    if (std::snprintf(path, sizeof path, "%s/%s", dir ? dir : ".", f->logFile) >= int(sizeof path))
      return failed(ERR_NO_MEM);
    std::strcpy(f->logFile, path);
  }
  tb_printf(ftp_switched_on ? "FTP Instrument reset %s" : "FTP Instrument on %s",
            calendar_now().c_str());
  if (f->logFile[0]) {
    tb_printf("FTP Log File: %s\n", f->logFile);
    const std::string line = std::string("# FTP Log File: ") + f->logFile + "\n";
    (void)u_log_to_file(f->logFile, line.c_str(), f->logLimit1, f->logLimit2);
  }
  ftp_switched_on = true;
  return 0;
}

// Carries on through every step after a failure and returns the first error. On another board type
// it does nothing and answers 0.
int ftp_inst_off(sysInfo* si) {
  if (!ftp_board(si)) return 0;
  int first = ac_llc_set_level_pct(si, 0, 0);
  int32_t h = temp_handle(si);
  if (h >= 0) {
    const int err = temp_comm_close(&h);
    if (!first) first = err;
    si->handles[kSiTempPort] = kClosedHandle;
  }
  if (*si_comm_port(si) != kClosedHandle) {
    const int err = ur_closeUZ(si_comm_port(si));
    if (!first) first = err;
  }
  ftp_free_info(si);
  const std::time_t t = std::time_t(inst_time_sec());
  tb_printf("FTP Instrument off at %d %s", int(t), calendar_now().c_str());
  return first;
}

void ftp_attach_sequences() {
  inst_sequences.ftp_inst_on = &ftp_inst_on;
  inst_sequences.ftp_inst_off = &ftp_inst_off;
  inst_sequences.ftp_inst_test = &ftp_inst_test;
}
