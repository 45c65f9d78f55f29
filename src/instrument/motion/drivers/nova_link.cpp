// The Nova controller's line protocol: framing with its checksum, the sender with its retries on
// refusal, the line reader in its three modes, the command names and the port operations.
#include "instrument/motion/drivers/nova_link.h"

#include <cstring>
#include <iterator>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/sys_info.h"
#include "core/system/serial_port.h"

namespace {

struct NovaCommand {
  const char* code;
  const char* name;
};
// Entry 0 stands for every code that is none of the others.
constexpr NovaCommand kCommands[] = {
    {"  ", "MC_INVALID_CMD"},
    {"AA", "MC_AXIS_ACCEL_CMD"}, {"AS", "MC_AXIS_SS_RATE_CMD"}, {"AR", "MC_AXIS_RATE_CMD"},
    {"MM", "MC_AXIS_MOVE_MODE_CMD"}, {"FE", "MC_ENABLE_FKEY_CMD"}, {"FD", "MC_DISABLE_FKEY_CMD"},
    {"JE", "MC_ENABLE_JOYSTICK_CMD"}, {"JD", "MC_DISABLE_JOYSTICK_CMD"},
    {"PE", "MC_ENABLE_POS_REPORT_CMD"}, {"PD", "MC_DISABLE_POS_REPORT_CMD"},
    {"MV", "MC_MOVE_AXIS_CMD"}, {"FH", "MC_FIND_AXIS_HOME_CMD"}, {"GH", "MC_GO_AXIS_HOME_CMD"},
    {"ST", "MC_STOP_AXIS_CMD"}, {"RS", "MC_GET_STATUS_CMD"}, {"RP", "MC_GET_AXES_POS_CMD"},
    {"RR", "MC_GET_REVISION_CMD"}, {"RE", "MC_GET_ERRNO_CMD"}, {"JN", "MC_EE_JOY_CMD"},
    {"ZD", "MC_EE_Z_DIV_CMD"}, {"GA", "MC_EE_GOT_AXIS_CMD"}, {"GE", "MC_EE_GOT_ENC_CMD"},
    {"HT", "MC_EE_HOME_TYPE_CMD"}, {"GL", "MC_EE_GOT_LMTS_CMD"}, {"LD", "MC_EE_LMT_DELAY_CMD"},
    {"LP", "MC_EE_LMT_POL_CMD"}, {"HD", "MC_EE_HOME_DIR_CMD"}, {"DV", "MC_EE_DR_VCC_CMD"},
    {"DR", "MC_EE_DR_REV_CMD"}, {"PR", "MC_EE_PROG_REV_CMD"}, {"MR", "MC_EE_MAN_REV_CMD"},
    {"DO", "MC_EE_DR_ON_CMD"}, {"DF", "MC_EE_DR_OFF_CMD"}, {"DL", "MC_EE_DR_LOW_CMD"},
    {"SC", "MC_EE_STK_CROSS_CMD"}, {"SK", "MC_EE_STK_K_CMD"}, {"MS", "MC_EE_MAN_SS_CMD"},
    {"MA", "MC_EE_MAN_ACCEL_CMD"}, {"PS", "MC_EE_PROG_SS_CMD"}, {"PA", "MC_EE_PROG_ACCEL_CMD"},
    {"AL", "MC_EE_AVOID_LO_CMD"}, {"AH", "MC_EE_AVOID_HI_CMD"}, {"MU", "MC_EE_MULT_CMD"},
    {"PT", "MC_EE_PD_TIME_CMD"}, {"NM", "MC_EE_NAME_CMD"}, {"EK", "MC_EE_ENC_RES_CMD"},
    {"SD", "MC_EE_STK_DEAD_CMD"}, {"ER", "MC_EE_ENC_REV_CMD"}, {"SA", "MC_EE_STOP_ACCEL_CMD"},
    {"IA", "MC_EE_INIT_AXIS_CMD"}, {"HL", "MC_EE_HOME_LOC_CMD"}, {"JZ", "MC_EE_JOY_ZERO_CMD"},
    {"PV", "MC_EE_PROG_RATE_CMD"}, {"ZR", "MC_EE_Z_RANGE_CMD"}, {"MC", "MC_MOTION_CHIP_CMD"},
    {"FR", "MC_EE_FINE_RATE_CMD"}, {"BL", "MC_EE_BACKLASH_CMD"}, {"FK", "MC_FKEY_CMD"},
    {"RC", "MC_GET_CONFIG_CMD"}, {"CF", "MC_SET_CONFIG_CMD"}, {"HS", "MC_AXIS_HOME_STATE_CMD"},
    {"ZH", "MC_Z_AXIS_HOME_CMD"}, {"SF", "MC_SET_AXIS_CONFIG_CMD"}, {"GC", "MC_GET_AXIS_CONFIG_CMD"},
    {"AJ", "MC_SET_AXIS_JOY_CMD"}, {"JL", "MC_SET_LEFT_JOY_CMD"}, {"AP", "MC_SET_AXIS_POSREP_CMD"},
};
// The count covers the placeholder at entry 0, so adding or removing a command means changing this
// number as well.
static_assert(std::size(kCommands) == 68);

// The serial calls take a 32-bit handle, so the record's value is narrowed here; the closed mark
// -1 stays -1.
int32_t port_of(const mcInfo* mc) { return int32_t(mc->comm_handle); }

// Compares only the first two characters, so a whole line can be passed as well as a bare code.
// The test of a[0] stops an empty string from matching and keeps a[1] from being read past its
// end.
bool same_code(const char* a, const char* b) { return a[0] == b[0] && a[0] && a[1] == b[1]; }

// One line into the buffer; 0, ERR_MC_RECV_TIMEOUT, or ERR_MC_RECV_FAILED for a line that does
// not fit (read to its end so that the next read starts on a fresh line).
int read_line(mcInfo* mc, char* line, int* length) {
  *length = -1;
  int n = 0;
  bool overlong = false;
  for (;;) {
    char c = 0;
    size_t got = 0;
    // A failed read and a read of no byte both count as the end of waiting. What came so far is
    // terminated, but *length stays -1, so a partial line can't be taken for a whole one.
    if (sio_read_data(port_of(mc), &c, 1, &got) != 0 || got != 1) {
      if (n < kNovaLineSize) line[n] = '\0';
      return overlong ? ERR_MC_RECV_FAILED : ERR_MC_RECV_TIMEOUT;
    }
    if (c == '\r' || c == '\n') break;
    // The last place is kept for the terminator. Once the buffer is full the remaining characters
    // are still read but dropped.
    if (n < kNovaLineSize - 1) line[n++] = c;
    else overlong = true;
  }
  line[n] = '\0';
  if (overlong) {
    tb_printf("mc_nova_read_msg: line longer than %d characters dropped\n", kNovaLineSize - 1);
    return ERR_MC_RECV_FAILED;
  }
  *length = n;
  return 0;
}

}  // namespace

// Sums the bytes modulo 256, keeps the low six bits and adds 0x40. For "RP", 0x52 + 0x50 = 0xA2,
// the low bits are 0x22 and the result is 0x62, 'b'. Results lie in 0x40..0x7F, so a checksum
// can't be mistaken for the CR or LF that ends a line.
char mc_nova_checksum(const char* text, size_t length) {
  uint8_t sum = 0;
  for (size_t i = 0; i < length; ++i) sum = uint8_t(sum + uint8_t(text[i]));
  return char((sum & 0x3F) + 0x40);
}

// The search starts at 1 because entry 0 is the fallback, also returned for a null code.
const char* mc_nova_cmd_name(const char* code) {
  if (code)
    for (size_t i = 1; i < std::size(kCommands); ++i)
      if (same_code(code, kCommands[i].code)) return kCommands[i].name;
  return kCommands[0].name;
}

// In reply mode code is the expected code and is only read; in event mode it receives the code
// found and needs room for three characters; in acknowledge mode it is not touched and may be
// null. *state is written only when an EP or EL line arrives, so the caller must set it
// beforehand.
int mc_nova_read_msg(mcInfo* mc, char* line, int* length, int mode, char* code, int32_t* state) {
  for (;;) {
    if (int err = read_line(mc, line, length)) return err;
    const int n = *length;
    // The last character is the checksum of all those before it. The test for an empty line must
    // come first, or line[n - 1] would read before the buffer.
    if (n == 0 || line[n - 1] != mc_nova_checksum(line, size_t(n - 1))) return ERR_MC_RECV_FAILED;
    const bool report = same_code(line, "RP") || same_code(line, "RF");
    const bool estop = same_code(line, "EP"), reset = same_code(line, "EL");
    if (mode == MC_NOVA_READ_EVENT) {
      if (!report && !estop && !reset) {
        (void)sio_clear_buffer(port_of(mc));
        return ERR_MC_RECV_FAILED;
      }
      if (estop) *state = MC_STATE_KILL_SWITCH;
      if (reset) *state = MC_STATE_NEEDS_RESET;
      code[0] = line[0], code[1] = line[1], code[2] = '\0';
      return 0;
    }
    if (mode == MC_NOVA_READ_ACK && line[0] == kNovaAck) return 0;
    if (mode == MC_NOVA_READ_ACK && line[0] == kNovaNak) return ERR_MC_NAK;
    // This test must precede the skipping of reports: when "RP" itself was requested, the line is
    // the answer and not an unasked report. Three characters are the least a reply can have: two
    // of code and one of checksum.
    if (mode == MC_NOVA_READ_REPLY && n >= 3 && same_code(line, code)) return 0;
    // A position report may arrive between a command and its answer, so it is passed over and the
    // next line read.
    if (report) continue;
    if (estop || reset) {
      *state = estop ? MC_STATE_KILL_SWITCH : MC_STATE_NEEDS_RESET;
      // The state is noted and the wait goes on, so a call can return 0 and still have changed
      // *state. If several such lines arrive, the last one stands.
      continue;
    }
    (void)sio_clear_buffer(port_of(mc));
    return ERR_MC_RECV_FAILED;
  }
}

// Frames the command in place: the checksum overwrites the terminator and a newline follows, so
// cmd needs one byte of room beyond its terminator. Afterwards it is no longer a terminated string
// and must be rebuilt before it is passed here again.
int mc_nova_send_cmd(mcInfo* mc, char* cmd, int32_t* state) {
  const size_t n = std::strlen(cmd);
  cmd[n] = mc_nova_checksum(cmd, n);
  cmd[n + 1] = '\n';
  for (int tries = 0; tries < kNovaSendTries; ++tries) {
    size_t written = 0;
    (void)sio_send_data(port_of(mc), cmd, n + 2, &written);
    // Success is judged by the byte count alone, here the text plus checksum and newline.
    if (written < n + 2) return ERR_MC_SEND_FAILED;
    char ack[kNovaLineSize];
    int length = -1;
    const int err = mc_nova_read_msg(mc, ack, &length, MC_NOVA_READ_ACK, nullptr, state);
    // Only a refusal leads to another try, with the same framed bytes. An acknowledgement, a
    // timeout or a bad line ends the call at once.
    if (err != ERR_MC_NAK) return err;
  }
  // Reached when each try was refused; the caller sees a receive failure and not ERR_MC_NAK.
  return ERR_MC_RECV_FAILED;
}

int mc_open_comm_nova(sysInfo* si, const char* port, uint8_t, uint8_t) {
  mcInfo* mc = mc_system_record(si);
  if (!mc || mc->kind != MC_KIND_NOVA) return ERR_MC_WRONG_MC;
  // A handle of -1 means closed. A port still open from an earlier call is closed first, so that
  // its handle is not lost when the new one is stored.
  if (mc->comm_handle != -1) {
    int32_t old = port_of(mc);
    (void)sio_close(&old);
    mc->comm_handle = -1;
  }
  int32_t handle = -1;
  int err = sio_open(port, &handle);
  if (!err) err = sio_configure(handle, nullptr);
  if (err) {
    tb_printf("mc_open_comm_nova() error opening %s err=%d\n", port ? port : "", err);
    // When the port opened but could not be configured, it is closed here, since the record never
    // receives this handle.
    if (err != ERR_CANT_OPEN_SERIAL && handle != -1) (void)sio_close(&handle);
    mc->comm_handle = -1;
    return ERR_MC_COMM;
  }
  mc->comm_handle = handle;
  return 0;
}

// Closing an already closed port succeeds, so the call can be repeated.
int mc_close_comm_nova(sysInfo*, mcInfo* mc) {
  if (!mc || mc->kind != MC_KIND_NOVA) return ERR_MC_WRONG_MC;
  if (mc->comm_handle == -1) return 0;
  int32_t handle = port_of(mc);
  const int err = sio_close(&handle);
  // The record is marked closed even if sio_close reported an error, which is still returned.
  mc->comm_handle = -1;
  return err;
}

// Works on the bare handle without a record, and returns 0 whatever the clearing call reports.
int mc_flush_comm_nova(int64_t handle) {
  (void)sio_clear_buffer(int32_t(handle));
  return 0;
}
