/*
 * Talks to the instrument board over a serial port in short checksummed frames and turns its
 * commands, replies, unasked reports and fault codes into calls. A command goes from the uz_
 * helpers through uz_cmd_bytes, which lays out the frame, to ur_writeUZ, which sends it and waits
 * in read_frame for the acknowledgement or the data. Reports take the same reader through
 * read_report. The port handle kept in the sysInfo record ties this together: the reader finds the
 * board type by looking the handle up in sysInfoTable, so ur_initUZ has to store it before any
 * exchange can succeed. Codes and frame lengths differ by board and come from one table with a
 * column per board type.
 */
#include "instrument/board_link.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

#include "core/errors.h"
#include "core/instrument_types.h"
#include "core/system/timer.h"
#include "core/hooks.h"
#include "core/system/serial_port.h"
#include "platform/win/dev_event.h"

namespace board_link_local {

// Columns: VKTR, RQI, FTP, HLF.
struct CmdRow {
  const char* name;
  // -1 where the board lacks the command; uz_code passes that on, and the two length functions
  // test it before they read a length.
  int8_t code[4];
  // Counts the code, the data and the checksum but not the length byte itself: 5 means a code,
  // three data bytes and a checksum, so six bytes on the wire.
  uint8_t send[4];
  // Counted in the same way, from the echoed code to the checksum: 3 is a reply with one data
  // byte. 0 means no data frame is expected.
  uint8_t reply[4];
};
// Gives all four boards the same lengths, including those whose code is -1; uz_send_len and
// uz_reply_len answer 0 for these.
#define ALL(s, r) {s, s, s, s}, {r, r, r, r}

// Indexed directly by UzCmd, so the rows must stand in the order of that enumeration. A row left
// out would shift the later ones and leave a zeroed row at the end, whose code is 0 and not -1.
// The same command has unrelated codes on different boards: RAMP_REQUEST_CMD is 9, 27, 7 and 23.
constexpr CmdRow kCmds[UZ_CMD_COUNT] = {
    {"INVALID_CMD", {0, 0, 0, -1}, ALL(0, 0)},
    {"MOTOR_MOVE_CMD", {1, -1, 1, -1}, {5, 0, 3, 0}, {0, 0, 0, 0}},
    {"MOTOR_READ_CMD", {2, -1, 2, -1}, {3, 0, 2, 0}, {3, 0, 3, 0}},
    {"PZT_SET_CMD", {3, 1, -1, 1}, {8, 8, 0, 4}, {0, 0, 0, 0}},
    {"PZT_POWER_CMD", {4, 2, -1, -1}, ALL(3, 0)},
    {"LLC_SET_CMD", {5, 3, 3, 3}, {4, 3, 4, 3}, {0, 0, 0, 0}},
    {"LLC_READ_CMD", {6, 4, 4, 4}, ALL(2, 0)},
    {"LLC_MODE_SET_CMD", {7, 5, -1, -1}, {5, 4, 0, 0}, {0, 0, 0, 0}},
    {"LLC_MODE_READ_CMD", {8, 6, -1, -1}, ALL(2, 3)},
    {"RAMP_REQUEST_CMD", {9, 27, 7, 23}, {2, 2, 2, 2}, {14, 6, 14, 6}},
    {"EE_SERIAL_SET_CMD", {10, 7, 8, 5}, ALL(6, 0)},
    {"EE_SERIAL_READ_CMD", {11, 8, 9, 6}, ALL(2, 6)},
    {"EE_CAMERA_SET_CMD", {12, 9, 10, 7}, ALL(3, 0)},
    {"EE_CAMERA_READ_CMD", {13, 10, 11, 8}, ALL(2, 3)},
    {"EE_LIGHT_SET_CMD", {14, 11, 12, 9}, ALL(3, 0)},
    {"EE_LIGHT_READ_CMD", {15, 12, 13, 10}, ALL(2, 3)},
    {"EE_SYSTEM_SET_CMD", {16, 13, 14, 11}, ALL(3, 0)},
    {"EE_SYSTEM_READ_CMD", {17, 14, 15, 12}, ALL(2, 3)},
    {"EE_SYSDATE_SET_CMD", {18, 15, 16, 13}, ALL(4, 0)},
    {"EE_SYSDATE_READ_CMD", {19, 16, 17, 14}, ALL(2, 4)},
    {"EE_INSTRBD_SET_CMD", {20, 17, 18, 15}, ALL(3, 0)},
    {"EE_INSTRBD_READ_CMD", {21, 18, 19, 16}, ALL(2, 3)},
    {"ADC_P12_READ_CMD", {22, 19, 20, 17}, ALL(2, 3)},
    {"ADC_N15_READ_CMD", {23, 20, 21, 18}, ALL(2, 3)},
    {"ADC_P15_READ_CMD", {24, 21, 22, 19}, ALL(2, 3)},
    {"ADC_P200_READ_CMD", {25, 22, -1, -1}, ALL(2, 3)},
    {"SYSERR_CMD", {26, 23, 23, 20}, ALL(2, 3)},
    {"PZT_CHK_CMD", {27, 24, -1, -1}, ALL(2, 3)},
    {"RESET_UART_CMD", {28, 25, 24, 21}, ALL(2, 0)},
    {"READ_IO_CMD", {29, 52, 25, 40}, ALL(4, 5)},
    {"WRITE_IO_CMD", {30, 53, 26, 41}, ALL(5, 0)},
    {"SW_VERSION_CMD", {31, 28, 27, 24}, ALL(2, 3)},
    {"RAMP_LOAD_CMD", {32, 29, 28, 25}, ALL(15, 0)},
    {"RAMP_DAC_CMD", {33, 30, 29, 26}, ALL(4, 0)},
    {"RAMP_DATA_CMD", {34, 45, 30, 34}, ALL(4, 3)},
    {"RAMP_COMPLETE_CMD", {35, 46, 31, 35}, ALL(2, 0)},
    {"RAMP_ABORT_CMD", {36, -1, 32, -1}, ALL(2, 0)},
    {"RAMP_DELETE_CMD", {37, 47, 33, 36}, ALL(3, 0)},
    {"RAMP_IDLE_CMD", {38, 48, 34, 37}, ALL(2, 3)},
    {"RAMP_START_CMD", {39, 26, 35, 22}, ALL(3, 0)},
    {"PZT3_DISCONNECT_CMD", {40, -1, -1, -1}, ALL(3, 0)},
    {"POWER_CHK_CMD", {41, 49, 36, 38}, ALL(2, 3)},
    {"PIFOC_LEVEL_CMD", {42, -1, 37, -1}, ALL(4, 0)},
    {"PIFOC_RESET_CMD", {43, -1, 38, -1}, ALL(5, 0)},
    {"CAMERA_RES_CMD", {44, 54, -1, -1}, ALL(3, 0)},
    {"PZT_TYPE_CMD", {45, -1, -1, -1}, ALL(3, 0)},
    {"PC_READ_CMD", {46, -1, -1, -1}, ALL(2, 27)},
    {"PC_ADC_SET_CMD", {47, -1, -1, -1}, ALL(7, 0)},
    {"PC_ADC_READ_CMD", {48, -1, -1, -1}, ALL(3, 7)},
    {"RAMP_COMP_LOAD_CMD", {49, -1, -1, -1}, ALL(10, 0)},
    {"PC_RAMP_DONE_CMD", {50, -1, -1, -1}, ALL(2, 0)},
    {"EXPANSION_BD_CMD", {51, -1, -1, -1}, ALL(2, 3)},
    {"LCZDRIVE_CMD", {52, -1, -1, -1}, ALL(3, 0)},
    {"RAMP_UPDATERATE_CMD", {53, -1, 40, -1}, ALL(5, 3)},
    {"CUSTOM_CAMERA_CMD", {54, 56, 41, -1}, {10, 4, 10, 0}, {0, 0, 0, 0}},
    {"ZOOM_POSITION_CMD", {55, -1, -1, -1}, ALL(0, 3)},
    {"TURRET_POSITION_CMD", {56, -1, -1, -1}, ALL(0, 3)},
    {"ZOOMPOS_REPORT_CMD", {57, -1, -1, -1}, ALL(3, 0)},
    {"TURRETPOS_REPORT_CMD", {58, -1, -1, -1}, ALL(3, 0)},
    {"WAND_CMD", {-1, 31, -1, 27}, ALL(3, 0)},
    {"PELTA_INIT_CMD", {-1, 32, -1, -1}, ALL(2, 3)},
    {"PELTA_POS_CMD", {-1, 33, -1, -1}, ALL(2, 8)},
    {"LLC_STABLE_CMD", {-1, 34, -1, 28}, ALL(2, 3)},
    {"FKEY_CMD", {-1, 35, -1, 29}, ALL(0, 3)},
    {"VIDEO_PR_CMD", {-1, 36, -1, 30}, ALL(2, 0)},
    {"LOCK_POS_CMD", {-1, 37, -1, 31}, ALL(3, 0)},
    {"WAND_MOTION_CMD", {-1, 38, -1, 32}, ALL(2, 3)},
    {"WAND_MODE_CMD", {-1, 39, -1, 33}, ALL(2, 3)},
    {"PZT3_CMD", {-1, 40, -1, -1}, ALL(2, 3)},
    {"PZT3_RESET_CMD", {-1, 41, -1, -1}, ALL(2, 0)},
    {"PZT3_STATUS_CMD", {-1, 42, -1, -1}, ALL(2, 3)},
    {"PZT3_PWRCHK_CMD", {-1, 43, -1, -1}, ALL(2, 3)},
    {"PZT3_RAMP_CMD", {-1, 44, -1, -1}, ALL(8, 0)},
    {"PELTA_CMD", {-1, 50, -1, -1}, ALL(2, 3)},
    {"DD_VOLTCHK_CMD", {-1, 51, -1, -1}, ALL(2, 3)},
    {"ALIGN_VIEW_CMD", {-1, 55, -1, 39}, ALL(0, 3)},
    {"RING_SPOT_CMD", {-1, 57, -1, -1}, ALL(0, 3)},
    {"CHANGE_RINGSPOT_CMD", {-1, 58, -1, -1}, ALL(3, 0)},
    {"CHANGE_ALIGNVIEW_CMD", {-1, 59, -1, -1}, ALL(3, 0)},
    {"WAND_MODE2_CMD", {-1, 60, -1, -1}, ALL(2, 3)},
    {"AV_MOVING_CMD", {-1, 61, -1, -1}, ALL(2, 3)},
    {"RS_MOVING_CMD", {-1, 62, -1, -1}, ALL(2, 3)},
    {"READ_QDX_LOCKEDP_CMD", {-1, -1, 5, -1}, ALL(2, 3)},
    {"READ_QDX_MEASERR_CMD", {-1, -1, 6, -1}, ALL(2, 3)},
    {"RESET_QDX_CMD", {-1, -1, 39, -1}, ALL(2, 0)},
    {"SHUTTER_STATE_CMD", {-1, -1, -1, 2}, ALL(3, 0)},
    {"SHUTTER_OUTPUT_CMD", {-1, -1, -1, 42}, ALL(3, 0)},
};
#undef ALL

// The command table's column of a board type, -1 for a board without the link.
int column(int board_type) {
  switch (board_type) {
    case kBoardVktr: return 0;
    case kBoardRqi: return 1;
    case kBoardFtp: return 2;
    case kBoardHlf: return 3;
    default: return -1;
  }
}

// The reader's own outcomes, which the writer consumes; callers never see them.
constexpr int kReadChecksum = 254;
// Both outcomes make ur_writeUZ send the command again, whereas the other errors end it at once.
constexpr int kReadRefused = 255;
// Holds the longest frame read_frame accepts, 127 bytes, and the longest message uz_cmd_bytes
// builds, which is 127 bytes and its checksum.
constexpr int kReadBuffer = 128;
constexpr int32_t kFirstByteSeconds = 10;

// Tells an unasked report from an answer by its first byte alone. That works because no command
// code in kCmds exceeds 62 while the report codes start at 129, so an echoed command code is never
// taken for a report.
bool is_report(int board_type, uint8_t code, bool waiting_for_one) {
  if (board_type == kBoardVktr) return code == 155 || code == 156;
  if (code == 135 || code == 155 || code == 157) return true;
  // The HLF board's function-key and align/view reports: skipped as reports while an answer is
  // awaited too, since that board sends them unasked.
  (void)waiting_for_one;
  return code == 129 || code == 139;
}

// The closed handle is turned away first; otherwise it would match the first record whose port is
// not open and give the wrong board.
sysInfo* record_of_port(uint64_t port) {
  if (port == kClosedHandle) return nullptr;
  for (sysInfo& s : sysInfoTable)
    if (s.handles[kSiInstrCommPort] == port) return &s;
  return nullptr;
}

// Undoes the widening in ur_initUZ, where the descriptor is stored as an unsigned 64-bit handle.
int32_t fd_of(uint64_t port) { return port == kClosedHandle ? -1 : int32_t(port); }

void default_sleep(int32_t ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// One frame: 0 and the count, or ERR_UZ_RECV_TIMEOUT, kReadChecksum, kReadRefused,
// ERR_UZ_RECV_FAILED, ERR_SYS_INFO_NOT_AVAIL, ERR_WRONG_INSTR_BOARD.
int read_frame(uint64_t* port, uint8_t* buffer, int kind, int* length) {
  *length = 0;
  // The frame's meaning depends on the board type, so a handle that is in no record cannot be read
  // from, even if the descriptor is open.
  sysInfo* si = port ? record_of_port(*port) : nullptr;
  if (!si) return ERR_SYS_INFO_NOT_AVAIL;
  if (!uz_board_present(si)) return ERR_WRONG_INSTR_BOARD;
  const int32_t fd = fd_of(*port);
  // Each pass reads one whole frame, and at most three are read. The first-byte wait applies to
  // each frame anew, so skipped reports lengthen the total wait.
  for (int attempt = 1;; ++attempt) {
    int32_t previous = 0;
    uint8_t count = 0;
    size_t got = 0;
    bool ok = sio_get_timeout(fd, &previous) == 0 && sio_set_timeout(fd, kFirstByteSeconds) == 0;
    if (ok) {
      ok = sio_read_data(fd, &count, 1, &got) == 0;
      // The old timeout is put back before ok is tested; with the operands swapped, a failed read
      // would leave the port with the long first-byte timeout. The rest of the frame is then read
      // under the port's own timeout.
      ok = sio_set_timeout(fd, previous) == 0 && ok;
    }
    if (!ok) {
      tb_printf("ur_readUZ: timed out on first byte, respType=%d\n", kind);
      return ERR_UZ_RECV_TIMEOUT;
    }
    // An empty or overlong count returns 0 with a length of 0, so success alone does not mean a
    // frame arrived: ur_writeUZ and read_report both test the length. The limit of 127 keeps the
    // frame inside kReadBuffer.
    if (count == 0 || count > 127) return 0;
    if (sio_read_data(fd, buffer, count, &got) != 0) {
      tb_printf("ur_readUZ: sio_read_data failed\n");
      return ERR_UZ_RECV_TIMEOUT;
    }
    // The last byte counted is the checksum of those before it, the count byte excluded: after a
    // count of 3, the bytes 2, 7, 9 pass because 2 + 7 = 9.
    const uint8_t calc = ur_checksum(buffer, count - 1);
    if (buffer[count - 1] != calc) {
      tb_printf("ur_readUZ: checksum err recv %d calc %d\n", buffer[count - 1], calc);
      return kReadChecksum;
    }
    const uint8_t b = buffer[0];
    const bool report = is_report(si->board_type, b, kind != 3);
    bool skip = false;
    // Kind 1 waits for a bare acknowledgement: 255 accepts, 254 refuses, a report is passed over
    // and anything else is an error.
    if (kind == 1) {
      if (b == 255) {
        *length = count;
        return 0;
      }
      if (b == 254) return kReadRefused;
      if (!report) return ERR_UZ_RECV_FAILED;
      skip = true;
    } else if (kind == 2) {
      // Kind 2 waits for data. Any frame that is neither a refusal nor a report is handed back,
      // and ur_writeUZ then checks that it echoes the command.
      if (b == 254) return kReadRefused;
      if (!report) {
        *length = count;
        return 0;
      }
      skip = true;
    } else {
      // Other kinds, 3 among them, want the report itself, so here the answers are dropped and the
      // third one ends the wait.
      if (report) {
        *length = count;
        return 0;
      }
      if (attempt >= 3) return ERR_UZ_RECV_FAILED;
      continue;
    }
    // Reports can arrive between a command and its answer. Two are passed over; a third gives up,
    // so a board that keeps reporting cannot hold the caller here forever.
    if (skip && attempt >= 3) {
      tb_printf("ur_readUZ: received unsolicited info\n");
      return ERR_UZ_RECV_FAILED;
    }
  }
}

}  // namespace board_link_local

// These three are plain function pointers, so waiting and time can be replaced at run time; the
// default sleep returns at once for zero or negative times.
void (*inst_sleep_ms)(int32_t ms) = &board_link_local::default_sleep;
int64_t (*inst_time_sec)() = [] { return int64_t(std::time(nullptr)); };
double (*inst_clock_sec)() = &u_time_sec;

// Gives -1 for an unknown board, a command outside the table or one the board lacks, so callers
// can test one value.
int uz_code(int board_type, UzCmd cmd) {
  int c = board_link_local::column(board_type);
  return c < 0 || cmd < 0 || cmd >= UZ_CMD_COUNT ? -1 : board_link_local::kCmds[cmd].code[c];
}
// 0 also comes back for commands the board has but whose table length is 0, such as
// ZOOM_POSITION_CMD; uz_cmd_bytes rejects such a length.
int uz_send_len(int board_type, UzCmd cmd) {
  return uz_code(board_type, cmd) < 0 ? 0 : board_link_local::kCmds[cmd].send[board_link_local::column(board_type)];
}
int uz_reply_len(int board_type, UzCmd cmd) {
  return uz_code(board_type, cmd) < 0 ? 0 : board_link_local::kCmds[cmd].reply[board_link_local::column(board_type)];
}

// Sum of the bytes modulo 256, so 200 + 100 gives 44; an empty range gives 0.
uint8_t ur_checksum(const uint8_t* bytes, int length) {
  uint8_t s = 0;
  for (int i = 0; i < length; ++i) s = uint8_t(s + bytes[i]);
  return s;
}

// Opens and sets up the port, then registers it as a device. Each step runs only if the one before
// succeeded, and whatever fails, the caller gets ERR_UZ_COMM while the log names the real error.
int ur_initUZ(sysInfo* si) {
  uint64_t* port = si_comm_port(si);
  const char* name = si->instrComm ? si->instrComm : "";
  int err = 0;
  int32_t fd = -1;
  if (!uz_board_present(si)) {
    err = ERR_WRONG_INSTR_BOARD;
  } else {
    err = sio_open(name, &fd);
    *port = fd < 0 ? kClosedHandle : uint64_t(uint32_t(fd));
    if (!err) err = sio_configure(fd, nullptr);
    if (!err) err = sio_set_baud(fd, 38400);
    if (!err) err = sio_set_xon_xoff(fd);
    if (!err) err = dev_add_device(DEV_BOARD, intptr_t(fd), si);
  }
  if (!err) return 0;
  if (err == ERR_CANT_OPEN_SERIAL)
    tb_printf("ur_initUZ: error initializing %s: %s: %s\n", name, tb_err_name(err), sio_open_failure());
  else
    tb_printf("ur_initUZ: error initializing %s: %s\n", name, tb_err_name(err));
  // A port that opened but failed in a later step is closed again and its handle reset, so that
  // record_of_port no longer finds the record by a dead descriptor.
  if (err != ERR_CANT_OPEN_SERIAL && fd >= 0) {
    (void)sio_close(&fd);
    *port = kClosedHandle;
  }
  return ERR_UZ_COMM;
}

int ur_closeUZ(uint64_t* port) {
  if (!port || *port == kClosedHandle) return ERR_INVALID_PARAM;
  int32_t fd = board_link_local::fd_of(*port);
  // The device entry goes before the descriptor is closed, the reverse of ur_initUZ. If removal
  // fails, the port stays open and the handle is kept.
  if (int err = dev_remove_device(intptr_t(fd))) return err;
  int err = sio_close(&fd);
  if (!err) *port = kClosedHandle;
  return err;
}

int ur_flushUZ(uint64_t* port) {
  if (!port || sio_clear_buffer(board_link_local::fd_of(*port)) != 0) {
    tb_printf("sio_clear_buffer failed.");
    return ERR_UZ_COMM;
  }
  return 0;
}

// The buffer needs room for 127 bytes, since the board's count decides how many are written. A
// return of 0 with a length of 0 is an empty frame.
int ur_readUZ(uint64_t* port, uint8_t* buffer, int kind, int* length) {
  int err = board_link_local::read_frame(port, buffer, kind, length);
  // The reader's own refusal and checksum outcomes are link failures to anyone else.
  return err == board_link_local::kReadChecksum || err == board_link_local::kReadRefused ? ERR_UZ_RECV_FAILED : err;
}

// Sends one message and waits for its answer. msg starts with the length byte and the code, and
// needs a spare byte at msg[len] unless the checksum is already there. With data_reply the answer
// replaces the message, from the echoed code to the checksum, so msg must then hold up to 127
// bytes.
int ur_writeUZ(uint64_t* port, int len, uint8_t* msg, int data_reply, int checksum_done) {
  const uint8_t code = msg[1];
  int n = len;
  if (!checksum_done) {
    // The length byte is left out of the sum: for {3, 12, 5} the checksum is 17 and four bytes are
    // sent.
    msg[len] = ur_checksum(msg + 1, len - 1);
    n = len + 1;
  }
  int err = ERR_UZ_RECV_FAILED;
  const int32_t fd = port ? board_link_local::fd_of(*port) : -1;
  // Only a refusal or a bad checksum leads to another try, three in all. After a timeout or a
  // failed send the command is not repeated.
  for (int attempt = 0; attempt < 3; ++attempt) {
    size_t written = 0;
    if (sio_send_data(fd, msg, size_t(n), &written) != 0) {
      tb_printf("ur_writeUZ: sio_send_data failed  i=%d  len=%d\n", attempt, n);
      err = ERR_UZ_SEND_FAILED;
      break;
    }
    // Answers are read into a separate buffer because msg must stay intact for the next try.
    uint8_t answer[board_link_local::kReadBuffer];
    int count = 0;
    err = board_link_local::read_frame(port, answer, data_reply ? 2 : 1, &count);
    if (err == board_link_local::kReadRefused || err == board_link_local::kReadChecksum) {
      err = ERR_UZ_RECV_FAILED;
      continue;
    }
    if (err) break;
    // An empty frame is no acknowledgement and carries no echo.
    if (count == 0) {
      err = ERR_UZ_RECV_FAILED;
      break;
    }
    if (data_reply) {
      // Guards against taking a reply to some other command as this one's data.
      if (answer[0] != code) {
        tb_printf("ur_writeUZ: recvd invalid resp  wanted %d  got %d\n", code, answer[0]);
        err = ERR_UZ_RECV_FAILED;
        break;
      }
      memcpy(msg, answer, size_t(count));
    }
    return 0;
  }
  const char* name = port ? ur_cmd_str(*port, code) : nullptr;
  tb_printf("ur_writeUZ failed: cmd=%s\n", name ? name : "");
  return err;
}

const char* ur_cmd_str(uint64_t port, int code) {
  const sysInfo* si = board_link_local::record_of_port(port);
  if (!si) return "INVALID_PARAM";
  static const char* const kPrefix[4] = {"UZ1_", "UZ2_", "FTP_", "HLF_"};
  const int c = board_link_local::column(si->board_type);
  if (c < 0) {
    tb_printf("ur_cmd_str: unknown instrBdType\n");
    return nullptr;
  }
  // The names are built once per board and code: the callers keep the pointer for a log line.
  static char names[4][64][40];
  static bool built = false;
  // Filled on the first call from kCmds; codes from 64 up would not fit and are left out.
  if (!built) {
    for (int b = 0; b < 4; ++b)
      for (const board_link_local::CmdRow& row : board_link_local::kCmds)
        if (row.code[b] >= 0 && row.code[b] < 64)
          snprintf(names[b][row.code[b]], sizeof names[b][0], "%s%s", kPrefix[b], row.name);
    built = true;
  }
  // Codes out of range fall back to the lowest name. HLF starts at 1 because its INVALID_CMD entry
  // is -1, which leaves slot 0 empty: code 70 reads UZ1_INVALID_CMD on a VKTR board but
  // HLF_PZT_SET_CMD on an HLF one.
  const int lowest = c == 3 ? 1 : 0;
  const int highest = c == 0 ? 58 : c == 1 ? 62 : c == 2 ? 41 : 42;
  if (code < lowest || code > highest) code = lowest;
  return names[c][code];
}

bool uz_board_present(const sysInfo* si) { return si && board_link_local::column(si->board_type) >= 0; }

// Lays out length, code, data and zero padding: one data byte b with len 5 becomes 5, code, b, 0,
// 0, and ur_writeUZ adds the checksum. A non-null reply asks for a data answer.
int uz_cmd_bytes(sysInfo* si, int code, const uint8_t* data, int count, int len, uint8_t* reply) {
  // The checksum follows the message, so the send length leaves room for it in the buffer; data
  // past the send length is not sent.
  if (len < 2 || len >= board_link_local::kReadBuffer) return ERR_INVALID_PARAM;
  uint8_t own[board_link_local::kReadBuffer] = {};
  // The caller's reply buffer also serves to build the message, so it needs at least len + 1 bytes
  // as well as room for the answer, and its old contents are lost even on failure.
  uint8_t* m = reply ? reply : own;
  m[0] = uint8_t(len);
  m[1] = uint8_t(code);
  for (int i = 0; i < count && 2 + i < len; ++i) m[2 + i] = data[i];
  for (int i = 2 + count; i < len; ++i) m[i] = 0;
  return ur_writeUZ(si_comm_port(si), len, m, reply ? 1 : 0, 0);
}

int uz_cmd(sysInfo* si, int code, int len) { return uz_cmd_bytes(si, code, nullptr, 0, len, nullptr); }

int uz_cmd_byte(sysInfo* si, int code, uint8_t b, int len) { return uz_cmd_bytes(si, code, &b, 1, len, nullptr); }

int uz_cmd_2bytes(sysInfo* si, int code, uint8_t b1, uint8_t b2, int len) {
  const uint8_t d[2] = {b1, b2};
  return uz_cmd_bytes(si, code, d, 2, len, nullptr);
}

// High byte first: 0x1234 goes out as 0x12, 0x34. len must be at least 4, or the low byte is cut
// off.
int uz_cmd_word(sysInfo* si, int code, uint16_t value, int len) {
  return uz_cmd_2bytes(si, code, uint8_t(value >> 8), uint8_t(value), len);
}

// Most significant byte first; all four bytes are sent only when len is 6 or more.
int uz_cmd_long(sysInfo* si, int code, uint32_t value, int len) {
  const uint8_t d[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
  return uz_cmd_bytes(si, code, d, 4, len, nullptr);
}

// On success reply[0] is the echoed code and the data start at reply[1]. The number of bytes
// received is not returned; uz_reply_len gives the expected one.
int uz_query(sysInfo* si, int code, uint8_t* reply, int len) { return uz_cmd_bytes(si, code, nullptr, 0, len, reply); }

namespace board_link_local {

struct FaultRow {
  const char* text;
  // The same number means different faults on different boards: 1 is a motor timeout on VKTR and
  // FTP, a PZT stack fault on RQI and a +12 volt over voltage on HLF.
  int8_t code[4];  // VKTR, RQI, FTP, HLF
  int err;
};
constexpr FaultRow kFaults[] = {
    {"Motor movement has timed out", {1, -1, 1, -1}, ERR_TURRET_TIMEOUT},
    {"PZT stack fault", {2, 1, -1, -1}, ERR_PZT_STACK_FAULT},
    {"PZT ground fault", {3, 2, -1, -1}, ERR_PZT_GROUND_FAULT},
    {"Over voltage +12 volt power supply", {4, 3, 2, 1}, ERR_INST_POWER},
    {"Under voltage +12 volt power supply", {5, 4, 3, 2}, ERR_INST_POWER},
    {"Over voltage +15 volt power supply", {6, 5, 4, 3}, ERR_INST_POWER},
    {"Under voltage +15 volt power supply", {7, 6, 5, 4}, ERR_INST_POWER},
    {"Over voltage -15 volt power supply", {8, 7, 6, 5}, ERR_INST_POWER},
    {"Under voltage -15 volt power supply", {9, 8, 7, 6}, ERR_INST_POWER},
    {"Over voltage +200 volt power supply", {10, 9, -1, -1}, ERR_INST_POWER},
    {"Under voltage +200 volt power supply", {11, 10, -1, -1}, ERR_INST_POWER},
    {"No LCA installed", {12, 11, 8, -1}, ERR_HW_FAIL},
    {"LCA INIT* stuck hi", {13, -1, 9, -1}, ERR_HW_FAIL},
    {"LCA INIT* stuck high", {-1, 12, -1, 7}, ERR_HW_FAIL},
    {"LCA INIT* stuck lo", {14, -1, 10, -1}, ERR_HW_FAIL},
    {"LCA INIT* stuck low", {-1, 13, -1, 8}, ERR_HW_FAIL},
    {"LCA READY* stuck low", {15, 14, 11, 9}, ERR_HW_FAIL},
    {"LCA READY* stuck high", {16, 15, 12, 10}, ERR_HW_FAIL},
    {"LCA early done", {17, 16, 13, 11}, ERR_HW_FAIL},
    {"LCA no done", {18, 17, 14, 12}, ERR_HW_FAIL},
    {"Fatal turret hardware problem", {19, -1, 15, -1}, ERR_HW_FAIL},
    {"Invalid ramp type", {20, -1, 16, -1}, ERR_INVALID_PARAM},
    {"Invalid motor type", {21, -1, 17, -1}, ERR_INVALID_PARAM},
    {"Motor already moving", {22, -1, 18, -1}, ERR_HW_FAIL},
    {"Invalid ramp index", {23, -1, 19, -1}, ERR_INVALID_PARAM},
    {" Invalid motor position", {-1, -1, 20, -1}, ERR_INVALID_PARAM},
    {"Diffuser disc error voltage too high", {-1, 18, -1, -1}, ERR_HW_FAIL},
    {"Ramp DAC output voltage incorrect", {-1, 19, -1, -1}, ERR_HW_FAIL},
    {"Attenuator in out position", {-1, 20, -1, -1}, ERR_HW_FAIL},
};

}  // namespace board_link_local

// Code 0 means no fault. The -1 entries cannot match by accident: both sides are compared as int,
// so a code of 255 stays 255. Unlisted codes and unknown boards give ERR_UNKNOWN.
int uz_report_board_error(uint8_t code, int board_type, int print) {
  if (code == 0) return 0;
  const int c = board_link_local::column(board_type);
  if (c >= 0)
    for (const board_link_local::FaultRow& f : board_link_local::kFaults)
      if (f.code[c] == code) {
        if (print) tb_printf("Error: %s\n", f.text);
        return f.err;
      }
  if (print) tb_printf("Error: Unrecognized instrument board error %d\n", code);
  return ERR_UNKNOWN;
}

namespace board_link_local {

int read_report(sysInfo* si, uint8_t* code, uint8_t* value) {
  uint8_t buf[kReadBuffer];
  int n = 0;
  if (int err = ur_readUZ(si_comm_port(si), buf, 3, &n)) return err;
  // A report has at least a code, a value and a checksum. The test also catches the empty frame
  // that ur_readUZ returns as success.
  if (n < 3) return ERR_UZ_RECV_FAILED;
  *code = buf[0];
  *value = buf[1];
  return 0;
}

}  // namespace board_link_local

// The reader lets only 155 and 156 through as reports for this board, so the kind is 0 or 1. The
// value is counted from 1 on the wire and from 0 here: 156 with 3 gives kind 1, value 2.
int uz_read_vk_event(sysInfo* si, int* kind, int* value) {
  if (!si || si->board_type != kBoardVktr) return ERR_WRONG_INSTR_BOARD;
  uint8_t code = 0, v = 0;
  if (int err = board_link_local::read_report(si, &code, &v)) return err;
  *kind = code == 155 ? 0 : 1;
  *value = int(v) - 1;
  return 0;
}

// Maps 135, 155 and 157 to kinds 0, 1 and 2 and checks the value against those allowed for each.
// The outputs may already be written when a value is rejected, so they count only on a return of
// 0.
int uz_read_rqi_event(sysInfo* si, int* kind, int* value) {
  uint8_t code = 0, v = 0;
  if (int err = board_link_local::read_report(si, &code, &v)) return err;
  *value = v;
  if (code == 135) {
    *kind = 0;
    return v == 2 || v == 8 || v == 9 || v == 12 ? 0 : ERR_UZ_RECV_FAILED;
  }
  if (code == 155 || code == 157) {
    *kind = code == 155 ? 1 : 2;
    return v <= 1 ? 0 : ERR_UZ_RECV_FAILED;
  }
  return ERR_UZ_RECV_FAILED;
}

// Works like uz_read_rqi_event, but its kinds 10 and 11 do not overlap with the kinds there, and
// the values accepted for 129 are that function's 2, 8, 9 and 12 with 100 added.
int uz_read_hlf_event(sysInfo* si, int* kind, int* value) {
  uint8_t code = 0, v = 0;
  if (int err = board_link_local::read_report(si, &code, &v)) return err;
  *value = v;
  if (code == 129) {
    *kind = 10;
    return v == 102 || v == 108 || v == 109 || v == 112 ? 0 : ERR_UZ_RECV_FAILED;
  }
  if (code == 139) {
    *kind = 11;
    return v <= 1 ? 0 : ERR_UZ_RECV_FAILED;
  }
  return ERR_UZ_RECV_FAILED;
}

// Serves any board with the link but drops the report code and does not check the value, so the
// caller cannot tell which kind of report came.
int uz_read_event(sysInfo* si, int* value) {
  if (!uz_board_present(si)) return ERR_WRONG_INSTR_BOARD;
  uint8_t code = 0, v = 0;
  if (int err = board_link_local::read_report(si, &code, &v)) return err;
  *value = v;
  return 0;
}
