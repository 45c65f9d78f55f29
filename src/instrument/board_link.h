// The serial command link of the instrument boards that have one (VKTR board type 1, RQI 3,
// HLF 6, FTP 7): the command table with each board's codes and message lengths, the link
// functions that frame a command, send it, read the answer and retry a refused or damaged one,
// the small message builders of the register functions, the boards' fault codes and the readers
// of the reports a board sends unasked.
#pragma once
#include <cstdint>

#include "core/sys_info.h"

// The record's board link handle: the first of its device and port handles (closed: all ones).
constexpr int kSiInstrCommPort = 0;
inline uint64_t* si_comm_port(sysInfo* si) { return &si->handles[kSiInstrCommPort]; }

// Commands, in the order of the command table.
enum UzCmd : int {
  UZ_INVALID, UZ_MOTOR_MOVE, UZ_MOTOR_READ, UZ_PZT_SET, UZ_PZT_POWER, UZ_LLC_SET, UZ_LLC_READ,
  UZ_LLC_MODE_SET, UZ_LLC_MODE_READ, UZ_RAMP_REQUEST, UZ_EE_SERIAL_SET, UZ_EE_SERIAL_READ,
  UZ_EE_CAMERA_SET, UZ_EE_CAMERA_READ, UZ_EE_LIGHT_SET, UZ_EE_LIGHT_READ, UZ_EE_SYSTEM_SET,
  UZ_EE_SYSTEM_READ, UZ_EE_SYSDATE_SET, UZ_EE_SYSDATE_READ, UZ_EE_INSTRBD_SET, UZ_EE_INSTRBD_READ,
  UZ_ADC_P12_READ, UZ_ADC_N15_READ, UZ_ADC_P15_READ, UZ_ADC_P200_READ, UZ_SYSERR, UZ_PZT_CHK,
  UZ_RESET_UART, UZ_READ_IO, UZ_WRITE_IO, UZ_SW_VERSION, UZ_RAMP_LOAD, UZ_RAMP_DAC, UZ_RAMP_DATA,
  UZ_RAMP_COMPLETE, UZ_RAMP_ABORT, UZ_RAMP_DELETE, UZ_RAMP_IDLE, UZ_RAMP_START,
  UZ_PZT3_DISCONNECT, UZ_POWER_CHK, UZ_PIFOC_LEVEL, UZ_PIFOC_RESET, UZ_CAMERA_RES, UZ_PZT_TYPE,
  UZ_PC_READ, UZ_PC_ADC_SET, UZ_PC_ADC_READ, UZ_RAMP_COMP_LOAD, UZ_PC_RAMP_DONE, UZ_EXPANSION_BD,
  UZ_LCZDRIVE, UZ_RAMP_UPDATERATE, UZ_CUSTOM_CAMERA, UZ_ZOOM_POSITION, UZ_TURRET_POSITION,
  UZ_ZOOMPOS_REPORT, UZ_TURRETPOS_REPORT, UZ_WAND, UZ_PELTA_INIT, UZ_PELTA_POS, UZ_LLC_STABLE,
  UZ_FKEY, UZ_VIDEO_PR, UZ_LOCK_POS, UZ_WAND_MOTION, UZ_WAND_MODE, UZ_PZT3, UZ_PZT3_RESET,
  UZ_PZT3_STATUS, UZ_PZT3_PWRCHK, UZ_PZT3_RAMP, UZ_PELTA, UZ_DD_VOLTCHK, UZ_ALIGN_VIEW,
  UZ_RING_SPOT, UZ_CHANGE_RINGSPOT, UZ_CHANGE_ALIGNVIEW, UZ_WAND_MODE2, UZ_AV_MOVING,
  UZ_RS_MOVING, UZ_READ_QDX_LOCKEDP, UZ_READ_QDX_MEASERR, UZ_RESET_QDX, UZ_SHUTTER_STATE,
  UZ_SHUTTER_OUTPUT, UZ_CMD_COUNT
};

// The board's code of a command, -1 when the board (1, 3, 6, 7) has none; its send and reply
// lengths (0 where the board has no such command).
int uz_code(int board_type, UzCmd cmd);
int uz_send_len(int board_type, UzCmd cmd);
int uz_reply_len(int board_type, UzCmd cmd);

// The link. The handle variable is the record's board link handle.
int ur_initUZ(sysInfo* si);
int ur_closeUZ(uint64_t* port);
int ur_flushUZ(uint64_t* port);
// Sends bytes 0..len of msg (the checksum into byte len unless checksum_done) and reads the
// answer: with data_reply the reply without its length byte replaces msg from byte 0. msg holds
// at least 128 bytes.
int ur_writeUZ(uint64_t* port, int len, uint8_t* msg, int data_reply, int checksum_done);
// Reads one frame of the kind (1 acknowledgement, 2 data, 3 report) into buffer (128 bytes).
int ur_readUZ(uint64_t* port, uint8_t* buffer, int kind, int* length);
// The full name of a command code on the board of the link; "INVALID_PARAM" for a handle no
// record uses; null for a board without a link.
const char* ur_cmd_str(uint64_t port, int code);
uint8_t ur_checksum(const uint8_t* bytes, int length);

// The waits and clocks of the instrument layer (replaced by a simulation's clock): calendar
// seconds, and seconds of a running clock for short intervals.
extern void (*inst_sleep_ms)(int32_t ms);
extern int64_t (*inst_time_sec)();
extern double (*inst_clock_sec)();

bool uz_board_present(const sysInfo* si);
int uz_cmd(sysInfo* si, int code, int len);
int uz_cmd_byte(sysInfo* si, int code, uint8_t b, int len);
int uz_cmd_2bytes(sysInfo* si, int code, uint8_t b1, uint8_t b2, int len);
int uz_cmd_word(sysInfo* si, int code, uint16_t value, int len);
int uz_cmd_long(sysInfo* si, int code, uint32_t value, int len);
int uz_query(sysInfo* si, int code, uint8_t* reply, int len);
// The one message every command of the link is: its send length, its code and count data bytes,
// zeros up to the send length. Without a reply buffer the board acknowledges; with one (at least
// 128 bytes) the board's data reply lands in it, data from position 1. The builders above and the
// register functions send through it.
int uz_cmd_bytes(sysInfo* si, int code, const uint8_t* data, int count, int len, uint8_t* reply);
// The error number of a board fault code, printing "Error: ..." when print is set.
int uz_report_board_error(uint8_t code, int board_type, int print);

// Reports sent unasked. VKTR: kind 0 zoom, 1 turret, positions from 0; RQI: kind 0 function
// key, 1 align/view, 2 ring/spot; HLF: kind 10 function key, 11 align/view.
int uz_read_vk_event(sysInfo* si, int* kind, int* value);
int uz_read_rqi_event(sysInfo* si, int* kind, int* value);
int uz_read_hlf_event(sysInfo* si, int* kind, int* value);
int uz_read_event(sysInfo* si, int* value);
