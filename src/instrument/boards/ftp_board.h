// The FTP board (board type 7) of the flatness/thickness/parallelism gauge: switch-on, self test
// and switch-off, the displacement-measuring interferometer's checks and read-outs, the
// selection motor, the stage axes' zero points, the materials file and the fields of view.
#pragma once
#include <cstdint>

#include "core/sys_info.h"

// The handle slot of the temperature controller's port (an sio handle, kClosedHandle = closed).
constexpr int kSiTempPort = 1;

int ftp_inst_on(sysInfo* si);
// The calibrated split column in the pixels of a camera `width` pixels wide. The calibration gives
// it for the camera the board was switched on with (its middle, which the switch-on checks); the
// gauge may measure in another of the camera's modes, whose image is split at its own middle.
int ftp_camera_split(const sysInfo* si, int width);
// The two faces' halves of the camera the gauge measures with (as the switch-on splits its own
// camera) become the surfaces' windows the automatic focus and tilt search. Nothing without a
// split along X; the split's error otherwise.
int ftp_set_camera_halves(sysInfo* si, int16_t width, int16_t height);
int ftp_inst_test(sysInfo* si);
int ftp_inst_off(sysInfo* si);
int ftp_load_materials(sysInfo* si);
int ftp_check_dmi_laser(sysInfo* si);
// The averaged position of a DMI axis over count readings (at least 1). The readings come from
// the motion layer's position read, installed by that layer; without it ERR_MC_NOT_AVAIL.
int ftp_read_dmi_pos(sysInfo* si, int axis, int count, int32_t* position);
// Where a taught zero point of a gauge axis lies: the axis coordinate 5.90551 inches (150 mm).
constexpr double kFtpZeroPointCoordinate = 5.90551;
struct mcInfo;
// Asked before a read position becomes a side's zero point (name, old, new): true takes it.
using ftpZeroPointConfirm = bool (*)(void* context, const char* name, double before, double now);
// The gauge axes' zero points: with `read`, each present gauge axis (left A, right B) is read
// (from its base offset, where that is set) and its position becomes the side's zero point when
// `confirm` is null or accepts it; then every present axis whose zero point and base offset are
// both set gets the origin that puts its zero point at kFtpZeroPointCoordinate. Without mc
// nothing moves or changes. 0, ERR_FTP_NO_FTP_INFO, or the position read's error.
int ftp_read_stage_pos(ftpInfo* f, mcInfo* mc, int read, ftpZeroPointConfirm confirm, void* context,
                       const char* leftName, const char* rightName);
// The travel of one DMI count, before the calibration's DMI scale.
constexpr double kFtpDmiMmPerCount = 9.88782e-6;
constexpr double kFtpDmiInchesPerCount = kFtpDmiMmPerCount / 25.4;
extern int (*ftp_axis_position)(sysInfo* si, int axis, double* position);
void ftp_clear_dmi_valid(sysInfo* si, int channel);
int ftp_move_motor_wait(sysInfo* si, int position);
// The magnification changer driven to index (0..14) and waited for: 0, the board's error, or
// ERR_HW_FAIL when it did not arrive.
int ftp_change_mag(sysInfo* si, int index);
double ftp_mag_to_size(double nominal_mag);

int ftp_read_qdx_locked(sysInfo* si, int32_t* locked);
int ftp_read_qdx_measerr(sysInfo* si, int32_t* error);
int ftp_reset_dmi(sysInfo* si);
int ftp_motor_move(sysInfo* si, int position);  // 0 or 1
int ftp_read_motor(sysInfo* si, int32_t* position);

// Whether an FTP board was switched on before in this process (the next switch-on is a reset).
extern bool ftp_switched_on;

void ftp_attach_sequences();
