// Camera control beyond the acquisition library: several cameras take their frame rate and
// shutter as one code, sent over the CAN bridge's digital output or as two instrument-board
// register writes; others take a rate selection or a camera enable from the board. The board and
// CAN layers are reached through the link below, which they fill when they attach.
#pragma once
#include <cstdint>

#include "core/sys_info.h"

// How the code reaches the camera.
enum plCodePath : int { PL_CODE_CAN = 0, PL_CODE_BOARD = 1 };

// The control code of a camera type for a frame rate (matched within 1 frame per second) and the
// shutter selection: 0 and *code, or ERR_ACQ_INVALID_MODE when no rate of the type matches
// (camera types without codes answer ERR_ACQ_INVALID_MODE too). The code is sent as its low byte.
int pl_camera_code(int camera_type, plCodePath path, int board_type, double rate, int32_t shutter_sel,
                   int32_t* code);

// The board registers that take a camera code: first kPlCodeRegister the value 0xF0, then
// kPlCodeRegister + 1 the code shifted left by 4 bits (low byte).
constexpr int kPlCodeRegister = 0x107E;

// The integration code of the HLF board for an integration time in seconds (low byte).
int32_t pl_integration_code(double seconds);

// The instrument board and CAN bridge operations the camera control needs; each answers 0 or an
// error number. An entry left null means that link is not attached (ERR_WRONG_INSTR_BOARD).
struct plBoardLink {
  int (*write_register)(sysInfo* si, int reg, int value);
  int (*set_camera_rate)(sysInfo* si, int selection);
  int (*camera_enable)(sysInfo* si, int on);
  int (*set_exposure)(sysInfo* si, int32_t code);
  int (*can_digital_out)(sysInfo* si, int value);
  int (*can_sync_gen)(sysInfo* si, double rate);
  int (*can_fg_trigger)(sysInfo* si, int on);  // the bridge's frame-grabber trigger output
  // The CAN instrument's own steps after a camera mode is set (mode_changed: another mode than
  // before): its diffuser disk's speed and the align camera's diode.
  int (*can_camera_mode_set)(sysInfo* si, int mode_changed);
  // A frame copy timed out: the bridge recovers its trigger.
  int (*can_frame_timeout)(sysInfo* si);
};
extern plBoardLink pl_board_link;

// The last code written to the board for camera type 6 (-1: none since binding).
extern int32_t pl_last_board_code;
