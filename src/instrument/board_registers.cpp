/*
 * Turns calls on a sysInfo record into single board commands and decodes the answers. The record's
 * board type selects code and send length through the command table, and data bytes go out high
 * byte first. Nearly all traffic runs through command and uz_cmd_bytes; a ramp's points build
 * their own two-part message for ur_writeUZ. A result of 0 means success, but several
 * board-specific functions also return 0 when the board or system does not have the feature, with
 * nothing sent. Longer operations (EEPROM, changer moves, leakage) chain these calls and stop at
 * the first error.
 */
#include "instrument/board_registers.h"

#include <cstdio>
#include <initializer_list>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "instrument/board_link.h"

namespace {

// Size of the reply buffers: uz_cmd_bytes requires at least 128 bytes whenever it is given one,
// however short the expected answer is.
constexpr int kMsg = 128;

void log_nothing(const char*) {}

// A command of the board's own code and send length: a write is acknowledged; a read's reply
// (data from position 1) lands in r.
int command(sysInfo* si, UzCmd cmd, std::initializer_list<uint8_t> data, uint8_t* r) {
  const int code = uz_code(si->board_type, cmd);
  // The table gives -1 for a command the board does not have, so nothing reaches the link. Callers
  // that test only for a board therefore still get the wrong-board error here.
  if (code < 0) return ERR_WRONG_INSTR_BOARD;
  // Fewer data bytes than the send length has room for are padded with zeros; a null r asks for an
  // acknowledgement instead of a data reply.
  return uz_cmd_bytes(si, code, data.begin(), int(data.size()), uz_send_len(si->board_type, cmd), r);
}

int send(sysInfo* si, UzCmd cmd, std::initializer_list<uint8_t> data) { return command(si, cmd, data, nullptr); }

// r holds kMsg bytes.
int query(sysInfo* si, UzCmd cmd, uint8_t* r, std::initializer_list<uint8_t> data = {}) { return command(si, cmd, data, r); }

// The value is one unsigned byte, 0 to 255, from reply position 1. On an error out keeps its old
// content.
int read_byte(sysInfo* si, UzCmd cmd, int32_t* out) {
  uint8_t r[kMsg];
  if (int e = query(si, cmd, r)) return e;
  *out = r[1];
  return 0;
}

// With lo, splits the low 16 bits of a value; higher bits are dropped. Example: -2 is 0xFFFFFFFE
// and goes out as 0xFF, 0xFE, while 65538 goes out as 0, 2.
uint8_t hi(int32_t v) { return uint8_t(uint32_t(v) >> 8); }
uint8_t lo(int32_t v) { return uint8_t(v); }
// The result is unsigned, 0 to 65535: the bytes 0xFF, 0xFE read as 65534, not -2. Signed values
// come back only through be32.
int32_t be16(const uint8_t* p) { return int32_t(p[0]) << 8 | p[1]; }
// Assembled in unsigned arithmetic so that a top byte of 0x80 or more does not shift into the sign
// bit of an int; the cast then gives the negative value.
int32_t be32(const uint8_t* p) { return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]); }

bool is_rqi(const sysInfo* si) { return si->board_type == kBoardRqi; }
bool rqi_or_hlf(const sysInfo* si) { return si->board_type == kBoardRqi || si->board_type == kBoardHlf; }
bool vk_pifoc_system(int s) {
  return s == kSystemVexor5 || s == kSystemVexor7 || s == kSystemVexorCan11 || s == kSystemVexorCan13 ||
         s == kSystemVexor20;
}

// The largest light level of a board and whether it goes as the inverse 16-bit value.
int llc_max(int board, bool* wide) {
  *wide = board == kBoardVktr || board == kBoardFtp;
  // The limit is also the base of the inversion on the two wide boards, so uz_write_llc and
  // uz_read_llc must both take it from here to undo each other.
  return board == kBoardRqi ? 159 : board == kBoardHlf ? 255 : board == kBoardFtp ? 3685 : 4095;
}

// The common scale of an ADC value: shifted left by 4 - s bits.
int32_t scaled(int32_t v, int s) {
  // Example: s = 1 gives k = 3 and turns 100 into 800; s = 4 leaves the value; s = 6 gives k = -2
  // and turns 100 into 25. A negative shift count is undefined, hence the separate right shift.
  const int k = 4 - s;
  if (k >= 0) return int32_t(uint32_t(v) << k);
  return v >> -k;
}

void diagnostic(const char* line) {
  // The line is passed as an argument, not as the format, so a percent sign in it is printed as it
  // stands.
  tb_printf("%s", line);
  vk_log_pifoc_diagnostic(line);
}

// A changer move with an optional wait for its moving flag.
int change_and_wait(sysInfo* si, UzCmd cmd, int32_t mode, int wait, int (*moving)(sysInfo*, int32_t*),
                    int timeout_err) {
  // With wait zero the function returns as soon as the board has acknowledged the move, which may
  // still be running.
  int e = send(si, cmd, {uint8_t(mode)});
  if (e || !wait) return e;
  int32_t flag = 1;
  for (int reads = 1;; ++reads) {
    // Sleeping before each read gives the changer time to raise its flag; a read straight after
    // the command could find it still 0 and end the wait early.
    inst_sleep_ms(250);
    if ((e = moving(si, &flag))) return e;
    // The limit is tested before the flag, so 500 reads can succeed, about 125 seconds of sleeping
    // at 250 ms each. The 501st returns the timeout error whatever its flag says.
    if (reads >= 501) return timeout_err;
    if (flag == 0) return 0;
  }
}

}  // namespace

// Starts at the empty logger because diagnostic calls it without a null check; a replacement must
// be a real function too.
void (*vk_log_pifoc_diagnostic)(const char* line) = &log_nothing;

// Defines a whole register reader: a missing board gives the wrong-board error and leaves value
// alone, otherwise read_byte fetches one byte.
#define UZ_READ_BYTE(fn, cmd) \
  int fn(sysInfo* si, int32_t* value) { return uz_board_present(si) ? read_byte(si, cmd, value) : ERR_WRONG_INSTR_BOARD; }
// The writer keeps only the low 8 bits and does no range check: 300 is sent as 44.
#define UZ_WRITE_BYTE(fn, cmd) \
  int fn(sysInfo* si, int32_t value) { return uz_board_present(si) ? send(si, cmd, {uint8_t(value)}) : ERR_WRONG_INSTR_BOARD; }

UZ_READ_BYTE(uz_read_ee_system, UZ_EE_SYSTEM_READ)
UZ_WRITE_BYTE(uz_write_ee_system, UZ_EE_SYSTEM_SET)
UZ_READ_BYTE(uz_read_ee_camera, UZ_EE_CAMERA_READ)
UZ_READ_BYTE(uz_read_ee_light, UZ_EE_LIGHT_READ)
UZ_WRITE_BYTE(uz_write_ee_light, UZ_EE_LIGHT_SET)
UZ_READ_BYTE(uz_read_ee_instrbd, UZ_EE_INSTRBD_READ)
UZ_WRITE_BYTE(uz_write_ee_instrbd, UZ_EE_INSTRBD_SET)
UZ_READ_BYTE(uz_read_sw_version, UZ_SW_VERSION)
UZ_READ_BYTE(uz_read_syserr, UZ_SYSERR)
UZ_READ_BYTE(uz_read_ps_test, UZ_POWER_CHK)
UZ_READ_BYTE(uz_read_pzt_check, UZ_PZT_CHK)
UZ_READ_BYTE(uz_read_adc_p12, UZ_ADC_P12_READ)
UZ_READ_BYTE(uz_read_adc_n15, UZ_ADC_N15_READ)
UZ_READ_BYTE(uz_read_adc_p15, UZ_ADC_P15_READ)
UZ_READ_BYTE(uz_read_adc_p200, UZ_ADC_P200_READ)
UZ_READ_BYTE(uz_read_llcMode, UZ_LLC_MODE_READ)
UZ_WRITE_BYTE(uz_write_pzt_power, UZ_PZT_POWER)
UZ_WRITE_BYTE(uz_write_pzt_type, UZ_PZT_TYPE)
#undef UZ_READ_BYTE
#undef UZ_WRITE_BYTE

namespace {
// One row per supply: printed name, reader, and default limits in raw ADC counts, not volts. The
// row number is the supply argument of the print functions: 0 for +12V, 1 for +15V, 2 for -15V.
struct Supply {
  const char* name;
  int (*read)(sysInfo*, int32_t*);
  int low, high;
};
const Supply kSupplies[] = {{"+12V", &uz_read_adc_p12, 197, 210},
                            {"+15V", &uz_read_adc_p15, 212, 228},
                            {"-15V", &uz_read_adc_n15, 7, 22}};
}  // namespace

void uz_print_supply(sysInfo* si, int supply) {
  // Needed here as well as in the called function, because the row is indexed for its limits
  // before that call.
  if (supply < 0 || supply > 2) return;
  uz_print_supply_range(si, supply, kSupplies[supply].low, kSupplies[supply].high);
}

void uz_print_supply_range(sysInfo* si, int supply, int low, int high) {
  if (supply < 0 || supply > 2) return;
  const Supply& s = kSupplies[supply];
  int32_t value = 0;
  // Reads the supply afresh and does not compare it with the limits, which serve only for the
  // text; a failed read prints nothing.
  if (s.read(si, &value) == 0) tb_printf("%s PS test value %d out of range [%d,%d]\n", s.name, int(value), low, high);
}

int uz_write_ee_camera(sysInfo* si, int32_t value) {
  if (!uz_board_present(si)) return ERR_WRONG_INSTR_BOARD;
  // A custom camera is refused here and in uz_write_camera_res; its settings go through
  // uz_write_custom_camera, which accepts no other type.
  if (si->cameraType == kCameraCustom) return ERR_INVALID_PARAM;
  return send(si, UZ_EE_CAMERA_SET, {uint8_t(value)});
}

int uz_read_ee_serial(sysInfo* si, int32_t* value) {
  if (!uz_board_present(si)) return ERR_WRONG_INSTR_BOARD;
  uint8_t r[kMsg];
  if (int e = query(si, UZ_EE_SERIAL_READ, r)) return e;
  *value = be32(r + 1);
  return 0;
}

int uz_write_ee_serial(sysInfo* si, int32_t v) {
  if (!uz_board_present(si)) return ERR_WRONG_INSTR_BOARD;
  return send(si, UZ_EE_SERIAL_SET, {uint8_t(uint32_t(v) >> 24), uint8_t(uint32_t(v) >> 16), hi(v), lo(v)});
}

int uz_read_ee_sysdate(sysInfo* si, int32_t* value) {
  if (!uz_board_present(si)) return ERR_WRONG_INSTR_BOARD;
  uint8_t r[kMsg];
  if (int e = query(si, UZ_EE_SYSDATE_READ, r)) return e;
  *value = be16(r + 1);
  return 0;
}

int uz_write_ee_sysdate(sysInfo* si, int32_t v) {
  if (!uz_board_present(si)) return ERR_WRONG_INSTR_BOARD;
  return send(si, UZ_EE_SYSDATE_SET, {hi(v), lo(v)});
}

int uz_read_eeprom(sysInfo* si, uzEeprom* out) {
  // Collected in a local copy so that out changes only when all six reads succeed; a failure part
  // way leaves the caller's old data whole.
  uzEeprom e{};
  int err = uz_read_ee_system(si, &e.system);
  if (!err) err = uz_read_ee_camera(si, &e.camera);
  if (!err) err = uz_read_ee_light(si, &e.light);
  if (!err) err = uz_read_ee_instrbd(si, &e.board);
  if (!err) err = uz_read_ee_serial(si, &e.serial);
  if (!err) err = uz_read_ee_sysdate(si, &e.date);
  if (!err) *out = e;
  return err;
}

// Writes the record's values one register at a time and stops at the first error. Nothing is
// rolled back: if the third write fails, the first two registers already hold new values.
int uz_write_eeprom(sysInfo* si) {
  int err = uz_write_ee_system(si, si->system_type);
  if (!err) err = uz_write_ee_camera(si, si->cameraType);
  if (!err) err = uz_write_ee_light(si, si->lightType);
  if (!err) err = uz_write_ee_instrbd(si, si->board_type);
  if (!err) err = uz_write_ee_serial(si, si->sysSerial);
  if (!err) err = uz_write_ee_sysdate(si, si->systemCode);
  return err;
}

int uz_reset_uart(sysInfo* si) { return uz_board_present(si) ? send(si, UZ_RESET_UART, {}) : ERR_WRONG_INSTR_BOARD; }

int uz_read_io(sysInfo* si, int32_t address, int32_t* value) {
  if (!uz_board_present(si)) return ERR_WRONG_INSTR_BOARD;
  // The accepted addresses are 0x1000 to 0x17FF, both ends included; uz_write_io keeps the same
  // window.
  if (address < 4096 || address > 6143) return ERR_PARAM_OUT_OF_RANGE;
  uint8_t r[kMsg];
  // The value of this reply stands at position 3, not at position 1 as in the one-byte registers,
  // so read_byte cannot be used.
  if (int e = query(si, UZ_READ_IO, r, {hi(address), lo(address)})) return e;
  *value = r[3];
  return 0;
}

int uz_write_io(sysInfo* si, int32_t address, int32_t value) {
  if (!uz_board_present(si)) return ERR_WRONG_INSTR_BOARD;
  if (address < 4096 || address > 6143) return ERR_PARAM_OUT_OF_RANGE;
  return send(si, UZ_WRITE_IO, {hi(address), lo(address), uint8_t(value)});
}

int uz_write_camera_res(sysInfo* si, int32_t resolution) {
  if (uz_code(si->board_type, UZ_CAMERA_RES) < 0) return ERR_WRONG_INSTR_BOARD;
  if (si->cameraType == kCameraCustom) return ERR_INVALID_PARAM;
  return send(si, UZ_CAMERA_RES, {uint8_t(resolution)});
}

int uz_write_custom_camera(sysInfo* si) {
  if (uz_code(si->board_type, UZ_CUSTOM_CAMERA) < 0) return ERR_WRONG_INSTR_BOARD;
  if (si->cameraType != kCameraCustom) return ERR_INVALID_PARAM;
  const uint8_t* c = si->cameraCustom;
  // The RQI board takes the first two custom fields, the others eight fields starting at index 2.
  if (is_rqi(si)) return send(si, UZ_CUSTOM_CAMERA, {c[0], c[1]});
  // The order of the calibration file's "Camera Config" line.
  return send(si, UZ_CUSTOM_CAMERA, {c[2], c[3], c[4], c[5], c[6], c[8], c[7], c[kCamFieldCtrl]});
}

int uz_write_llc(sysInfo* si, int32_t level) {
  if (!uz_board_present(si)) return ERR_WRONG_INSTR_BOARD;
  bool wide = false;
  const int max = llc_max(si->board_type, &wide);
  if (level < 0 || level > max) return ERR_PARAM_OUT_OF_RANGE;
  // Wide boards get the distance from the maximum, so level 0 sends the largest number. FTP
  // example: level 1000 sends 3685 - 1000 = 2685, the bytes 0x0A and 0x7D. The range check above
  // keeps the difference from going negative.
  if (wide) return send(si, UZ_LLC_SET, {hi(max - level), lo(max - level)});
  return send(si, UZ_LLC_SET, {uint8_t(level)});
}

int uz_read_llc(sysInfo* si, int32_t* level) {
  if (!uz_board_present(si)) return ERR_WRONG_INSTR_BOARD;
  bool wide = false;
  // Repeats the inversion of the write: an FTP reply of 2685 gives level 1000 again. The other
  // boards return the level itself in one byte.
  const int max = llc_max(si->board_type, &wide);
  uint8_t r[kMsg];
  if (int e = query(si, UZ_LLC_READ, r)) return e;
  *level = wide ? int32_t(uint16_t(max - be16(r + 1))) : r[1];
  return 0;
}

int uz_write_llcMode(sysInfo* si, int32_t mode, int32_t value) {
  if (uz_code(si->board_type, UZ_LLC_MODE_SET) < 0) return ERR_WRONG_INSTR_BOARD;
  // RQI carries the value in one byte, the others in two: 300 goes out as 44 on RQI and as 1, 44
  // elsewhere.
  if (is_rqi(si)) return send(si, UZ_LLC_MODE_SET, {uint8_t(mode), lo(value)});
  return send(si, UZ_LLC_MODE_SET, {uint8_t(mode), hi(value), lo(value)});
}

int uz_llc_stable(sysInfo* si, int32_t* stable) {
  // Returns success without touching stable on other boards, so a caller should preset it. The
  // same holds for most RQI and HLF readers below.
  if (!rqi_or_hlf(si)) return 0;
  return read_byte(si, UZ_LLC_STABLE, stable);
}

int uz_write_pzt(sysInfo* si, int32_t v1, int32_t v2, int32_t v3) {
  if (uz_code(si->board_type, UZ_PZT_SET) < 0) return ERR_WRONG_INSTR_BOARD;
  // HLF has a single value in this message; v2 and v3 are ignored there.
  if (si->board_type == kBoardHlf) return send(si, UZ_PZT_SET, {hi(v1), lo(v1)});
  return send(si, UZ_PZT_SET, {hi(v1), lo(v1), hi(v2), lo(v2), hi(v3), lo(v3)});
}

namespace {
// The PIFOC commands follow the system type, not the board type.
int pifoc_send(sysInfo* si, UzCmd cmd, int board, std::initializer_list<uint8_t> data) {
  // Code and send length are looked up through the record's board type, so it is swapped for the
  // duration of the send and put back whether or not the send succeeds. An early return between
  // the two assignments would leave the record with the wrong board.
  const int saved = si->board_type;
  si->board_type = board;
  int e = send(si, cmd, data);
  si->board_type = saved;
  return e;
}
}  // namespace

int uz_pifoc_level(sysInfo* si, int32_t level) {
  if (vk_pifoc_system(si->system_type)) return pifoc_send(si, UZ_PIFOC_LEVEL, 1, {hi(level), lo(level)});
  if (si->system_type == kSystemFtp) return pifoc_send(si, UZ_PIFOC_LEVEL, 7, {hi(level), lo(level)});
  return 0;
}

int uz_pifoc_reset(sysInfo* si, int32_t value, int32_t byte) {
  if (!vk_pifoc_system(si->system_type)) return 0;
  return pifoc_send(si, UZ_PIFOC_RESET, 1, {hi(value), lo(value), uint8_t(byte)});
}

int uz_ramp_load(sysInfo* si, int32_t slot, const uzRampHeader* h) {
  if (!uz_board_present(si)) return ERR_WRONG_INSTR_BOARD;
  // The order of the bytes is the message format. The 16-bit fields are cut to their low 16 bits
  // without a check, so the header must already be in range.
  return send(si, UZ_RAMP_LOAD,
              {uint8_t(slot), uint8_t(h->rampID), uint8_t(h->polar), hi(h->nPoints), lo(h->nPoints), hi(h->offset),
               lo(h->offset), hi(h->trigStartAddr), lo(h->trigStartAddr), hi(h->trigEndAddr), lo(h->trigEndAddr),
               hi(h->updateRate), lo(h->updateRate)});
}

int uz_ramp_data(sysInfo* si, int32_t count, const uint16_t* points, int32_t* status) {
  if (!uz_board_present(si)) return ERR_WRONG_INSTR_BOARD;
  // Bounds the writes into m, which has room for exactly 512 points plus 6 bytes of framing.
  if (count < 0 || count > 512) return ERR_PARAM_OUT_OF_RANGE;
  // Header and block with their own checksums; the block may exceed the link's 128 bytes.
  uint8_t m[6 + 2 * 512];
  m[0] = uint8_t(uz_send_len(si->board_type, UZ_RAMP_DATA));
  m[1] = uint8_t(uz_code(si->board_type, UZ_RAMP_DATA));
  m[2] = hi(count);
  m[3] = lo(count);
  // Covers bytes 1 to 3, the code and the count; the length byte is left out.
  m[4] = ur_checksum(m + 1, 3);
  for (int i = 0; i < count; ++i) {
    m[5 + 2 * i] = hi(points[i]);
    m[6 + 2 * i] = lo(points[i]);
  }
  // Points start at byte 5, two bytes each. With count 2 they fill bytes 5 to 8 and this checksum
  // goes into byte 9.
  m[5 + 2 * count] = ur_checksum(m + 5, 2 * count);
  // The last argument says the checksums are already in place. The reply overwrites m from its
  // start, so m[1] is afterwards the board's status and no longer the command code.
  if (int e = ur_writeUZ(si_comm_port(si), 6 + 2 * count, m, 1, 1)) return e;
  *status = m[1];
  return 0;
}

int uz_ramp_complete(sysInfo* si) { return uz_board_present(si) ? send(si, UZ_RAMP_COMPLETE, {}) : ERR_WRONG_INSTR_BOARD; }

int uz_ramp_delete(sysInfo* si, int32_t slot) {
  return uz_board_present(si) ? send(si, UZ_RAMP_DELETE, {uint8_t(slot)}) : ERR_WRONG_INSTR_BOARD;
}

int uz_ramp_idle(sysInfo* si, int32_t* idle) {
  return uz_board_present(si) ? read_byte(si, UZ_RAMP_IDLE, idle) : ERR_WRONG_INSTR_BOARD;
}

int uz_ramp_start(sysInfo* si, int32_t slot) {
  return uz_board_present(si) ? send(si, UZ_RAMP_START, {uint8_t(slot)}) : ERR_WRONG_INSTR_BOARD;
}

int uz_ramp_request(sysInfo* si, uint8_t* table) {
  // Filled before any check, so entries the board does not report, and the whole table after an
  // error, read 255.
  for (int i = 0; i < 12; ++i) table[i] = 255;
  if (!uz_board_present(si)) return ERR_WRONG_INSTR_BOARD;
  uint8_t r[kMsg];
  if (int e = query(si, UZ_RAMP_REQUEST, r)) return e;
  // Two bytes of the reply length are not table data; the loop is also capped at the 12 entries of
  // the caller's table.
  const int n = uz_reply_len(si->board_type, UZ_RAMP_REQUEST) - 2;
  for (int i = 0; i < n && i < 12; ++i) table[i] = r[1 + i];
  return 0;
}

int uz_ramp_dac(sysInfo* si, int32_t value) {
  return uz_board_present(si) ? send(si, UZ_RAMP_DAC, {hi(value), lo(value)}) : ERR_WRONG_INSTR_BOARD;
}

int uz_ramp_abort(sysInfo* si) {
  // A board without the command counts as success, so callers can abort without asking for the
  // board type.
  if (uz_code(si->board_type, UZ_RAMP_ABORT) < 0) return 0;
  return send(si, UZ_RAMP_ABORT, {});
}

int uz_ramp_update_rate(sysInfo* si, int32_t slot, int32_t rate) {
  if (uz_code(si->board_type, UZ_RAMP_UPDATERATE) < 0) return ERR_WRONG_INSTR_BOARD;
  uint8_t r[kMsg];
  if (int e = query(si, UZ_RAMP_UPDATERATE, r, {uint8_t(slot), hi(rate), lo(rate)})) return e;
  // The refusal arrives as a data byte in a good reply, with a different number on VKTR than on
  // the other boards; other values count as success.
  const int invalid_index = si->board_type == kBoardVktr ? 23 : 19;
  return r[1] == invalid_index ? ERR_INVALID_RAMP_INDEX : 0;
}

// RQI and HLF registers.

int uz_av_mode(sysInfo* si, int32_t* mode) { return rqi_or_hlf(si) ? read_byte(si, UZ_WAND_MODE, mode) : 0; }

int uz_av_moving(sysInfo* si, int32_t* moving) {
  if (!is_rqi(si)) return 0;
  if (si->boardVersion <= 12) return ERR_NOT_IMPLEMENTED;
  return read_byte(si, UZ_AV_MOVING, moving);
}

int uz_set_av_mode(sysInfo* si, int32_t mode, int wait) {
  // The board test comes before the mode test: mode 5 returns 0 on a VKTR board but
  // ERR_INVALID_PARAM on RQI.
  if (!is_rqi(si)) return 0;
  if (mode != 0 && mode != 1) return ERR_INVALID_PARAM;
  if (si->boardVersion < 13) return ERR_NOT_IMPLEMENTED;
  return change_and_wait(si, UZ_CHANGE_ALIGNVIEW, mode, wait, &uz_av_moving, ERR_AV_TIMEOUT);
}

int uz_rs_mode(sysInfo* si, int32_t* mode) {
  if (!is_rqi(si) || !si->ringSpot) return 0;
  return read_byte(si, UZ_WAND_MODE2, mode);
}

int uz_rs_moving(sysInfo* si, int32_t* moving) {
  *moving = 0;
  if (!is_rqi(si)) return 0;
  if (si->boardVersion < 13) return ERR_NOT_IMPLEMENTED;
  if (!si->ringSpot) return 0;
  return read_byte(si, UZ_RS_MOVING, moving);
}

int uz_set_rs_mode(sysInfo* si, int32_t mode, int wait) {
  if (!is_rqi(si)) return 0;
  if (mode != 0 && mode != 1) return ERR_INVALID_PARAM;
  // Tested before ringSpot, so an RQI board below version 13 reports ERR_NOT_IMPLEMENTED even when
  // it has no ring/spot changer.
  if (si->boardVersion < 13) return ERR_NOT_IMPLEMENTED;
  if (!si->ringSpot) return 0;
  return change_and_wait(si, UZ_CHANGE_RINGSPOT, mode, wait, &uz_rs_moving, ERR_RS_TIMEOUT);
}

int uz_write_wand(sysInfo* si, int32_t v) { return rqi_or_hlf(si) ? send(si, UZ_WAND, {uint8_t(v)}) : 0; }
int uz_read_wand_motion(sysInfo* si, int32_t* v) { return rqi_or_hlf(si) ? read_byte(si, UZ_WAND_MOTION, v) : 0; }
int uz_set_focus_lock(sysInfo* si, int32_t v) { return rqi_or_hlf(si) ? send(si, UZ_LOCK_POS, {uint8_t(v)}) : 0; }
int uz_video_print(sysInfo* si) { return rqi_or_hlf(si) ? send(si, UZ_VIDEO_PR, {}) : 0; }

int uz_pelta_init(sysInfo* si) {
  if (!is_rqi(si)) return 0;
  int32_t reply = 0;
  // The initialisation is sent as a query: its answer byte is the outcome, and anything but 0
  // becomes ERR_PELTA_INIT.
  if (int e = read_byte(si, UZ_PELTA_INIT, &reply)) return e;
  return reply ? ERR_PELTA_INIT : 0;
}

int uz_read_pelta_pos(sysInfo* si, int32_t* position, int32_t* status1, int32_t* status2) {
  if (!is_rqi(si)) return 0;
  uint8_t r[kMsg];
  if (int e = query(si, UZ_PELTA_POS, r)) return e;
  *position = be32(r + 1);
  *status1 = r[5];
  *status2 = r[6];
  return 0;
}

int uz_read_pelta(sysInfo* si, int32_t* v) { return is_rqi(si) ? read_byte(si, UZ_PELTA, v) : 0; }
int uz_read_pzt3(sysInfo* si, int32_t* v) { return is_rqi(si) ? read_byte(si, UZ_PZT3, v) : 0; }
int uz_pzt3_reset(sysInfo* si) { return is_rqi(si) ? send(si, UZ_PZT3_RESET, {}) : 0; }
int uz_read_pzt3_pwrchk(sysInfo* si, int32_t* v) { return is_rqi(si) ? read_byte(si, UZ_PZT3_PWRCHK, v) : 0; }
int uz_read_pzt3_status(sysInfo* si, int32_t* v) { return is_rqi(si) ? read_byte(si, UZ_PZT3_STATUS, v) : 0; }

int uz_pzt3_ramp(sysInfo* si, int32_t v1, int32_t v2, int32_t v3) {
  return is_rqi(si) ? send(si, UZ_PZT3_RAMP, {hi(v1), lo(v1), hi(v2), lo(v2), hi(v3), lo(v3)}) : 0;
}

int uz_read_dd_voltchk(sysInfo* si, int32_t* code) {
  if (!is_rqi(si) || si->system_type == kSystemOther18) return 0;
  return read_byte(si, UZ_DD_VOLTCHK, code);
}

int uz_hlf_shutter_output(sysInfo* si, int32_t v) {
  return si->board_type == kBoardHlf ? send(si, UZ_SHUTTER_OUTPUT, {uint8_t(v)}) : 0;
}
int uz_hlf_shutter_state(sysInfo* si, int32_t v) {
  return si->board_type == kBoardHlf ? send(si, UZ_SHUTTER_STATE, {uint8_t(v)}) : 0;
}

// VKTR PIFOC compensation circuit.

int uz_ramp_comp_load(sysInfo* si, int32_t slot, const uzCompValues* c) {
  if (si->board_type != kBoardVktr) return ERR_WRONG_INSTR_BOARD;
  // The frame skip comes from the record, the other values from c; filter and bucket count go as
  // 16-bit words.
  return send(si, UZ_RAMP_COMP_LOAD,
              {uint8_t(slot), uint8_t(c->compGain), uint8_t(c->cameraInterlace), uint8_t(si->grab_skip),
               hi(c->compFilter), lo(c->compFilter), hi(c->nBuckets), lo(c->nBuckets)});
}

int uz_pifoc_adcSet(sysInfo* si, int32_t channel, int32_t range, int32_t enable, int32_t value) {
  if (si->board_type != kBoardVktr) return ERR_WRONG_INSTR_BOARD;
  const bool channel_ok = channel == 0 || channel == 1 || channel == 5 || channel == 6 || channel == 7;
  if (!channel_ok || range < 0 || range > 3 || enable < 0 || enable > 1) return ERR_PARAM_OUT_OF_RANGE;
  return send(si, UZ_PC_ADC_SET, {uint8_t(channel), uint8_t(range), uint8_t(enable), hi(value), lo(value)});
}

int uz_pifoc_adcRead(sysInfo* si, int32_t channel, int32_t* value) {
  if (si->board_type != kBoardVktr) return ERR_WRONG_INSTR_BOARD;
  if (channel != 0 && channel != 1) return ERR_PARAM_OUT_OF_RANGE;
  uint8_t r[kMsg];
  if (int e = query(si, UZ_PC_ADC_READ, r, {uint8_t(channel)})) return e;
  // Reply layout: the scale at position 1, then the 32-bit value at positions 2 to 5.
  const int s = r[1];
  const int32_t v = be32(r + 2);
  // Channel 0 is handed over raw, without the invalid-value test or the scaling.
  if (channel == 0) {
    *value = v;
    return 0;
  }
  const uint32_t u = uint32_t(v);
  // Compared before scaling, since a shift would change the patterns and they would pass as
  // ordinary readings.
  if (u == 0x80000000u || u == 0x7FFFFFu || u == 0xFF800000u) {
    char line[96];
    snprintf(line, sizeof line, "### uz_pifoc_adcRead: invalid ADC value = 0x%8.8x\n", u);
    diagnostic(line);
    return ERR_PIFOC_COMP;
  }
  *value = scaled(v, s);
  return 0;
}

int uz_pifoc_comp(sysInfo* si, int32_t values[5], int32_t words[2]) {
  if (si->board_type != kBoardVktr) return ERR_WRONG_INSTR_BOARD;
  uint8_t r[kMsg];
  if (int e = query(si, UZ_PC_READ, r)) return e;
  static const char* const kNames[5] = {"min", "max", "first", "mid", "last"};
  int32_t v[5];
  // The five values stand at positions 5, 9, 13, 17 and 21, followed by their shared scale at 25;
  // the two words come before them at 1 and 3.
  for (int i = 0; i < 5; ++i) v[i] = be32(r + 5 + 4 * i);
  // All five are checked before an output is written, so one bad value leaves both arrays of the
  // caller unchanged.
  for (int i = 0; i < 5; ++i) {
    const uint32_t u = uint32_t(v[i]);
    if (u == 0x7FFFFFu || u == 0xFF800000u) {
      char line[96];
      snprintf(line, sizeof line, "### uz_pifoc_comp: bad %s value 0x%8.8x\n", kNames[i], u);
      diagnostic(line);
      return ERR_PIFOC_COMP;
    }
  }
  const int s = r[25];
  for (int i = 0; i < 5; ++i) values[i] = scaled(v[i], s);
  words[0] = be16(r + 1);
  words[1] = be16(r + 3);
  return 0;
}

int uz_pc_ramp_done(sysInfo* si) {
  return si->board_type == kBoardVktr ? send(si, UZ_PC_RAMP_DONE, {}) : ERR_WRONG_INSTR_BOARD;
}

int uz_pifoc_leakage(sysInfo* si, const uzCompValues* c, int32_t* value) {
  if (!uz_board_present(si)) return ERR_WRONG_INSTR_BOARD;
  const int32_t range = c ? c->compGain : 2;
  const int32_t filter = c ? c->compFilter : 625;
  if (int e = uz_pifoc_adcSet(si, 1, range, 1, filter)) return e;
  // The wait grows with the filter value: the default 625 gives 625 * 9000 / 15625 = 360 ms.
  // Multiplying first matters, because 625 / 15625 alone would be 0 in integers.
  inst_sleep_ms(filter * 9000 / 15625);
  int32_t v = 0;
  if (int e = uz_pifoc_adcRead(si, 1, &v)) return e;
  if (int e = uz_pifoc_adcSet(si, 0, range, 1, filter)) return e;
  // Ten 32-bit readings can exceed 32 bits, so the sum is kept in 64. The reading taken before the
  // loop is not part of it, and value is written only if all ten reads succeed.
  int64_t total = 0;
  for (int i = 0; i < 10; ++i) {
    if (int e = uz_pifoc_adcRead(si, 1, &v)) return e;
    total += v;
  }
  *value = int32_t(total / 10);
  return 0;
}
