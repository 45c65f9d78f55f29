// The QDX501 board over its two transports: the CAN DMI node's objects, the TSX motion library's
// DMI entry points, and the board operations both kinds share through one table of transport
// calls.
#include "instrument/posinstr/qdx501.h"

#include <cfloat>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "core/system/timer.h"
#include "instrument/board_link.h"
#include "instrument/can/can_registers.h"
#include "instrument/motion/drivers/ccl_amplifier.h"
#include "instrument/motion/drivers/tsx_driver.h"
#include "instrument/motion/motion.h"
#include "instrument/posinstr/pos_instr_ctrl.h"

namespace {

// Object indices in the DMI node. kPosition and kPreset take the channel as sub-index, kCapture is
// split by the two sub-indices below it, and the other three are used with sub-index 0.
constexpr uint16_t kPosition = 0x6020, kPreset = 0x6010, kStatus = 0x1002, kControl = 0x2100, kReady = 0x2000;
constexpr uint16_t kCapture = 0x2002;
constexpr uint8_t kCaptureCount = 3, kCaptureArray = 4;
constexpr uint16_t kControlReset = 0x8000, kControlHomeDone = 0x0040;
constexpr int kResetPolls = 10, kResetPollMs = 50;

// Every DMI transfer goes through this pair, so the node number and the error code
// ERR_CAN_SDO_DMI_ERROR are fixed in one place. size is in bytes and must match both the object
// and the buffer behind the pointer.
int read_node(uint16_t index, uint8_t sub, void* out, uint32_t size, const char* caller) {
  return can_sdo_read2(kCanDmiNode, index, sub, out, size, 1, ERR_CAN_SDO_DMI_ERROR, caller);
}
int write_node(uint16_t index, uint8_t sub, const void* in, uint32_t size, const char* caller) {
  return can_sdo_write2(kCanDmiNode, index, sub, in, size, 1, ERR_CAN_SDO_DMI_ERROR, caller);
}
// Any value other than 1 selects sub-index 2. There is no range check here, so callers have to
// pass 1 or 2.
uint8_t channel_sub(int channel) { return channel == 1 ? 1 : 2; }

}  // namespace

int can_dmi_read_pos(int channel, int32_t* count) {
  *count = 0;
  // The four bytes land directly in *count, unlike the capture array, whose bytes are reassembled
  // one by one.
  return read_node(kPosition, channel_sub(channel), count, 4, "can_dmi_read_pos");
}

int can_dmi_preset_pos(int channel, int32_t position) {
  return write_node(kPreset, channel_sub(channel), &position, 4, "can_dmi_preset_pos");
}

int can_dmi_read_all_status(uint32_t* status) {
  *status = 0;
  return read_node(kStatus, 0, status, 4, "can_dmi_read_all_status");
}

// Writes the reset bit, then polls kReady until its bit 0 is clear. A set bit means the board is
// still busy. The wait blocks the calling thread for at least 50 ms and for about 500 ms plus
// transfer time at most.
int can_dmi_reset() {
  const char* op = "can_dmi_reset";
  const uint16_t reset = kControlReset;
  if (int err = write_node(kControl, 0, &reset, 2, op)) return err;
  for (int i = 0; i < kResetPolls; ++i) {
    // Sleeping before the read gives the board 50 ms to start its reset before it is first asked.
    inst_sleep_ms(kResetPollMs);
    uint8_t ready = 0;
    const int err = read_node(kReady, 0, &ready, 1, op);
    // Leaves on a failed read as well as on success: a transfer error ends the wait at once
    // instead of using up the remaining polls, and err is 0 when the ready bit has cleared.
    if (err || !(ready & 1)) return err;
  }
  char stamp[64];
  u_timestamp(stamp);
  tb_printf("%s %s: not ready after %d iterations\n", stamp, op, kResetPolls);
  return ERR_HW_FAIL;
}

int can_dmi_read_capture_buffer_count(int32_t* count) {
  *count = 0;
  return read_node(kCapture, kCaptureCount, count, 4, "can_dmi_read_capture_buffer_count");
}

int can_dmi_read_capture_buffer_array(int32_t* counts, int32_t count) {
  const char* op = "can_dmi_read_capture_buffer_array";
  // One transfer holds 16,384 counts: a longer array would run past its buffer.
  if (count < 1 || count > kCanDmiMaxCapture) {
    tb_printf("%s: %d counts asked, at most %d fit one transfer\n", op, int(count), int(kCanDmiMaxCapture));
    return ERR_POS_INSTR_READ;
  }
  // Received as raw bytes because the array arrives most significant byte first. At the limit of
  // 16384 counts the buffer is 65536 bytes.
  std::vector<uint8_t> bytes(size_t(count) * 4);
  if (int err = read_node(kCapture, kCaptureArray, bytes.data(), uint32_t(bytes.size()), op)) return err;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* b = &bytes[size_t(i) * 4];
    // Building the value by shifts gives the same result on any host byte order: bytes 00 00 01 02
    // become 258, and FF FF FF FF become -1. The casts to uint32_t keep a top byte of 0x80 or more
    // from being shifted into the sign bit of an int.
    counts[i] = int32_t(uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]);
  }
  return 0;
}

// The answer is preset to 1, so a caller that looks at it after a failed status read still sees
// that homing is required.
int can_dmi_get_home_required(uint8_t* required) {
  *required = 1;
  uint32_t status = 0;
  const int err = can_dmi_read_all_status(&status);
  if (!err) *required = (status & kDmiStatusHomeRequired) ? 1 : 0;
  return err;
}

// Writes the whole 16-bit control word with just the home bit set. It is the same object that
// can_dmi_reset writes, and the reset bit is 0 here, so no reset is requested.
int can_dmi_reset_home_required() {
  const uint16_t clear = kControlHomeDone;
  return write_node(kControl, 0, &clear, 2, "can_dmi_reset_home_required");
}

// The factor 1000 turns metres into millimetres, and 2/512 is the 1/256 wavelength of one count.
// With an index of 1, 256 counts give exactly one vacuum wavelength. index_air must not be 0.
double qdx501_counts_to_mm(double count, double index_air) {
  return 1000.0 * 2.0 * (kPiVacuumWavelength / index_air) * count / 512.0;
}

namespace {

// The motion library's DMI entry points, bound as a group with untyped signatures.
using DmiReset_t = int32_t (*)(int64_t);
using DmiStatus_t = int32_t (*)(int64_t, uint32_t*);
using DmiPreset_t = int32_t (*)(int64_t, int16_t, int32_t);
using DmiPosition_t = int32_t (*)(int64_t, int16_t, int32_t*);
using DmiCaptureSize_t = int32_t (*)(int64_t, int32_t*);
using DmiCapture_t = int32_t (*)(int64_t, int32_t*, int32_t, int32_t*);

// The transport of a kind.
struct Transport {
  // 8 or 10. It is compared with posInstrType before a board is used, and it selects the few steps
  // in which the two kinds differ.
  int32_t kind;
  const char* device_name;  // in the parse messages
  const char* board_name;   // in the status reports
  // Each call returns 0 or an error number. The CAN versions ignore the sysInfo, while the TSX
  // versions take the library handle from it.
  int (*status)(sysInfo*, uint32_t*);
  int (*reset)(sysInfo*);
  int (*preset)(sysInfo*, int channel, int32_t position);
  int (*position)(sysInfo*, int channel, int32_t* count);
  int (*capture_count)(sysInfo*, int32_t* count);
  // delivered receives how many elements of counts were filled, which may be fewer than count.
  int (*capture)(sysInfo*, int32_t* counts, int32_t count, int32_t* delivered);
};

int can_status(sysInfo*, uint32_t* s) { return can_dmi_read_all_status(s); }
int can_reset(sysInfo*) { return can_dmi_reset(); }
int can_preset(sysInfo*, int c, int32_t p) { return can_dmi_preset_pos(c, p); }
int can_position(sysInfo*, int c, int32_t* n) { return can_dmi_read_pos(c, n); }
int can_capture_count(sysInfo*, int32_t* n) { return can_dmi_read_capture_buffer_count(n); }
// The CAN transfer is all or nothing, so the full number is reported up front. After an error,
// read_capture returns before it looks at delivered.
int can_capture(sysInfo*, int32_t* counts, int32_t n, int32_t* delivered) {
  *delivered = n;
  return can_dmi_read_capture_buffer_array(counts, n);
}

// GetDmiStatus stands for the whole group: once it is bound, the other DMI entry points are called
// without a test of their own. Each tsx_ function has to ask here before it calls through a
// pointer.
bool tsx_dmi_bound() {
  if (mc_tsx_entry_points().GetDmiStatus) return true;
  tb_printf("Support for motion DLL controlled DMI position instrument requires v1.5.1.17780 or later of the motion DLL\n");
  return false;
}
// Turns the untyped entry point into the signature F. The compiler cannot check the match, so each
// call must name the alias that belongs to that entry point; a wrong one is undefined behaviour.
template <class F>
F tsx_entry(Generic_MWI_t e) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(e));
}
int64_t handle_of(const sysInfo* si) { return si->posInstrHandle; }

int tsx_status(sysInfo* si, uint32_t* s) {
  *s = 0;
  if (!tsx_dmi_bound()) return ERR_MC_NOT_SUPPORTED_IN_DLL_VERSION;
  return mc_tsx_map_error(tsx_entry<DmiStatus_t>(mc_tsx_entry_points().GetDmiStatus)(handle_of(si), s));
}
int tsx_reset(sysInfo* si) {
  if (!tsx_dmi_bound()) return ERR_MC_NOT_SUPPORTED_IN_DLL_VERSION;
  return mc_tsx_map_error(tsx_entry<DmiReset_t>(mc_tsx_entry_points().DmiReset)(handle_of(si)));
}
int tsx_preset(sysInfo* si, int c, int32_t p) {
  if (!tsx_dmi_bound()) return ERR_MC_NOT_SUPPORTED_IN_DLL_VERSION;
  return mc_tsx_map_error(tsx_entry<DmiPreset_t>(mc_tsx_entry_points().SetDmiPreset)(handle_of(si), int16_t(c), p));
}
int tsx_position(sysInfo* si, int c, int32_t* n) {
  *n = 0;
  if (!tsx_dmi_bound()) return ERR_MC_NOT_SUPPORTED_IN_DLL_VERSION;
  return mc_tsx_map_error(tsx_entry<DmiPosition_t>(mc_tsx_entry_points().GetDmiPosition)(handle_of(si), int16_t(c), n));
}
int tsx_capture_count(sysInfo* si, int32_t* n) {
  *n = 0;
  if (!tsx_dmi_bound()) return ERR_MC_NOT_SUPPORTED_IN_DLL_VERSION;
  return mc_tsx_map_error(tsx_entry<DmiCaptureSize_t>(mc_tsx_entry_points().GetDmiCaptureBufferSize)(handle_of(si), n));
}
int tsx_capture(sysInfo* si, int32_t* counts, int32_t n, int32_t* delivered) {
  *delivered = 0;
  if (!tsx_dmi_bound()) return ERR_MC_NOT_SUPPORTED_IN_DLL_VERSION;
  const int err = mc_tsx_map_error(
      tsx_entry<DmiCapture_t>(mc_tsx_entry_points().GetDmiCaptureBuffer)(handle_of(si), counts, n, delivered));
  // The library reports the delivered count itself. Clamping it to 0..n keeps the loop in
  // read_capture inside its buffer whatever value comes back.
  if (*delivered > n) *delivered = n;
  if (*delivered < 0) *delivered = 0;
  return err;
}

constexpr Transport kCanTransport{8, "QDX501", "QDX501", can_status, can_reset, can_preset, can_position,
                                  can_capture_count, can_capture};
constexpr Transport kTsxTransport{10, "TSXQDX501", "TSX QDX501", tsx_status, tsx_reset, tsx_preset, tsx_position,
                                  tsx_capture_count, tsx_capture};

// Reads the two leading digits of the device text: "13" means chan_id 1 and chan_select 3, which
// is the mask for both channels. A null output pointer skips that digit and its check, so a caller
// that needs one digit is not refused because of the other.
int parse_device(const Transport& t, const sysInfo* si, int* chan_id, int* chan_select) {
  const char* d = si->posInstrNames[0];
  if (!d) return ERR_INVALID_PARAM;
  if (chan_id) {
    const int id = d[0] - '0';
    if (id != 1 && id != 2) {
      tb_printf("First character of %s device parameter is the chan_id; it must be '1' or '2'\n", t.device_name);
      return ERR_INVALID_PARAM;
    }
    *chan_id = id;
  }
  if (chan_select) {
    // With an empty text d[1] would lie past the terminator, so -1 is used and fails the range
    // check.
    const int sel = d[0] ? d[1] - '0' : -1;
    if (sel < 1 || sel > 3) {
      tb_printf("Second character of %s device parameter is the chan_select; it must be '1', '2' or '3'\n",
                t.device_name);
      return ERR_INVALID_PARAM;
    }
    *chan_select = sel;
  }
  return 0;
}

// The status of the chan_select channels; the error texts when asked to report a bad one.
int check_status(const Transport& t, sysInfo* si, int chan_select, bool report, bool* valid) {
  *valid = false;
  uint32_t s = 0;
  // A failed transfer is the return value, while a bad status is 0 with *valid false. Callers must
  // test both and choose their own error for the second case.
  if (int err = t.status(si, &s)) return err;
  *valid = !(s & kDmiStatusError);
  // Validity rests on the single bit kDmiStatusError. chan_select only decides which channels
  // appear in the printed report.
  if (*valid || !report) return 0;
  char stamp[64];
  u_timestamp(stamp);
  tb_printf("%s %s general errors:\n", stamp, t.board_name);
  // The reference bit is set while the signal is present, so a clear bit is the fault. The
  // measurement signal bit below works the same way; the remaining bits are set on error.
  if (!(s & kDmiStatusReference)) tb_printf("\t\tNo reference signal present\n");
  for (int channel = 1; channel <= 2; ++channel) {
    if (!(chan_select & channel)) continue;
    // Channel 1 has its flags in bits 8 to 13 and channel 2 in bits 2 to 7. The shift by 6 brings
    // both to the same place: 0x100 for channel 1 becomes 0x04, the same mask as for channel 2.
    const uint32_t bits = (channel == 1 ? s >> 6 : s) & 0xFC;
    tb_printf("%s %s channel %d errors:\n", stamp, t.board_name, channel);
    if (!(bits & 0x04)) tb_printf("\t\tNo measurement signal present\n");
    if (bits & 0x08) tb_printf("\t\tQuadrature velocity error\n");
    if (bits & 0x10) tb_printf("\t\tDigital filter overflow error\n");
    if (bits & 0x20) tb_printf("\t\tInterpolation overflow error\n");
    if (bits & 0x40) tb_printf("\t\tPosition overflow error\n");
  }
  return 0;
}

// Clearing the pointer keeps a later open or close from freeing the same block twice.
void free_data(sysInfo* si) {
  dm_free(si->posInstrData);
  si->posInstrData = nullptr;
}

int open_board(const Transport& t, sysInfo* si) {
  if (!si) return ERR_SYS_INFO_NOT_AVAIL;
  int err = 0;
  // Kind 8 needs a CAN instrument board. Kind 10 needs a motion controller record, which is tested
  // for null before its controller kind is asked for.
  if (t.kind == 8) {
    if (si->board_type != kBoardCan) err = ERR_WRONG_INSTR_BOARD;
  } else if (!si->motionCtrlInfo) {
    err = ERR_MC_NOT_AVAIL;
  } else if (mc_driver_table.controller_kind(si->motionCtrlInfo) != MC_KIND_TSX) {
    err = ERR_MC_WRONG_MC;
  }
  if (!err && (si->posInstrType != t.kind || !si->posInstrNames[0])) err = ERR_INVALID_PARAM;
  int id = 0, sel = 0;
  // Both digits are parsed here only to refuse a bad device text early. The values are not kept,
  // and later operations parse the text again.
  if (!err) err = parse_device(t, si, &id, &sel);
  if (!err && t.kind == 8) {
    // The CAN node has no handle of its own. Any value other than -1 marks the instrument as open,
    // and 1 serves for that.
    si->posInstrHandle = 1;
    free_data(si);
  } else if (!err) {
    // The handle is borrowed from the motion controller's connection. That is why close_board only
    // forgets it and never closes it.
    si->posInstrHandle = int32_t(si->motionCtrlInfo->comm_handle);
    if (si->posInstrHandle == -1) {
      tb_printf("Cannot open TSX QDX501, TSX motion not available\n");
      err = ERR_POS_INSTR_COMM;
    } else {
      free_data(si);
    }
  }
  if (err) tb_printf(t.kind == 8 ? "Error opening QDX501: %s\n" : "Error opening TSX QDX501: %s\n", tb_err_name(err));
  return err;
}

// Gate for init and the readings. The null test must come first, and a handle of -1 means that the
// board was not opened or has been closed.
int ready_to_use(const Transport& t, const sysInfo* si) {
  if (!si) return ERR_SYS_INFO_NOT_AVAIL;
  if (si->posInstrType != t.kind) return ERR_INVALID_PARAM;
  if (si->posInstrHandle == -1) return ERR_NO_POSITION_INSTR;
  return 0;
}

int init_board(const Transport& t, sysInfo* si, uint8_t force) {
  int err = ready_to_use(t, si);
  int sel = 0;
  if (!err) err = parse_device(t, si, nullptr, &sel);
  bool valid = true;
  // With force 0 the board is reset only if its status is bad. This first look prints no report,
  // because the reset may clear the errors. With force 1 the status is not read beforehand.
  if (!err && force == 0) err = check_status(t, si, sel, false, &valid);
  if (!err && (force == 1 || !valid)) {
    err = t.reset(si);
    // After the reset the status decides: errors that survive it are printed and end the
    // initialization with ERR_POS_INSTR_INIT.
    if (!err) err = check_status(t, si, sel, true, &valid);
    if (!err && !valid) err = ERR_POS_INSTR_INIT;
    if (!err && t.kind == 10) err = mc_update_home_states_tsx(si->motionCtrlInfo);
  }
  // Zeroes the selected channels whether or not a reset took place. chan_select is a bit mask, so
  // 1 presets channel 1, 2 presets channel 2 and 3 presets both. The loop stops at the first
  // error, and an earlier error skips it altogether.
  for (int channel = 1; channel <= 2 && !err; ++channel)
    if (sel & channel) err = t.preset(si, channel, 0);
  if (err) {
    char stamp[64];
    u_timestamp(stamp);
    if (t.kind == 8) tb_printf("%s %s: Error initializing QDX501: %s\n", stamp, "pi_qdx501_init", tb_err_name(err));
    else tb_printf("%s %s: Error initializing TSX QDX501: %s\n", stamp, "pi_tsx_qdx501_init", tb_err_name(err));
  }
  return err;
}

int read_board(const Transport& t, sysInfo* si, double index_air, double* mm) {
  if (mm) *mm = 0;
  int err = ready_to_use(t, si);
  int id = 0, sel = 0;
  if (!err) err = parse_device(t, si, &id, &sel);
  int32_t count = 0;
  if (!err) err = t.position(si, id, &count);
  bool valid = false;
  // The status is read after the position and can reject the count just taken. In that case *mm
  // stays at the 0 set on entry and the error texts are printed.
  if (!err) err = check_status(t, si, sel, true, &valid);
  if (!err && !valid) err = ERR_POS_INSTR_READ;
  if (!err) *mm = qdx501_counts_to_mm(count, index_air);
  return err;
}

int read_capture(const Transport& t, sysInfo* si, double index_air, double* mm, int32_t n) {
  int err = ready_to_use(t, si);
  if (!err && (!mm || n < 1)) err = ERR_INVALID_PARAM;
  int sel = 0;
  if (!err) err = parse_device(t, si, nullptr, &sel);
  if (err) return err;
  // DBL_MAX marks elements that received no reading. The fill comes after the parameter checks, so
  // an error found by them leaves the array untouched, while a later one leaves it all DBL_MAX.
  for (int32_t i = 0; i < n; ++i) mm[i] = DBL_MAX;
  bool valid = false;
  if ((err = check_status(t, si, sel, true, &valid))) return err;
  if (!valid) return ERR_POS_INSTR_READ;
  int32_t m = 0;
  if ((err = t.capture_count(si, &m))) return err;
  // A capture longer than the caller's array is refused, not cut short, and an empty one is an
  // error too.
  if (m <= 0 || m > n) return ERR_POS_INSTR_READ;
  std::vector<int32_t> counts(size_t(m), 0);
  int32_t delivered = 0;
  if ((err = t.capture(si, counts.data(), m, &delivered))) return err;
  // Only delivered elements are converted. With n = 100, m = 80 and 60 delivered, elements 0 to 59
  // hold millimetres and 60 to 99 stay DBL_MAX.
  for (int32_t i = 0; i < delivered; ++i) mm[i] = qdx501_counts_to_mm(counts[size_t(i)], index_air);
  return 0;
}

int close_board(const Transport& t, sysInfo* si) {
  int err = !si ? ERR_SYS_INFO_NOT_AVAIL : si->posInstrType != t.kind ? ERR_INVALID_PARAM : 0;
  // Closing a board that is already closed succeeds and does nothing.
  if (!err && si->posInstrHandle != -1) {
    si->posInstrHandle = -1;
    free_data(si);
  }
  if (err) tb_printf(t.kind == 8 ? "Error closing QDX 501: %s\r\n" : "Error closing TSX QDX 501: %s\r\n", tb_err_name(err));
  return err;
}

}  // namespace

// The public functions only bind a transport table to the shared operations, so a change in one of
// those affects both kinds.
int pi_qdx501_open(sysInfo* si) { return open_board(kCanTransport, si); }
int pi_qdx501_init(sysInfo* si, uint8_t force) { return init_board(kCanTransport, si, force); }
int pi_qdx501_read_pos(sysInfo* si, double n, double* mm) { return read_board(kCanTransport, si, n, mm); }
int pi_qdx501_read_pos_acq(sysInfo* si, double n, double* mm, int32_t len) {
  return read_capture(kCanTransport, si, n, mm, len);
}
int pi_qdx501_close(sysInfo* si) { return close_board(kCanTransport, si); }
int pi_tsx_qdx501_open(sysInfo* si) { return open_board(kTsxTransport, si); }
int pi_tsx_qdx501_init(sysInfo* si, uint8_t force) { return init_board(kTsxTransport, si, force); }
int pi_tsx_qdx501_read_pos(sysInfo* si, double n, double* mm) { return read_board(kTsxTransport, si, n, mm); }
int pi_tsx_qdx501_read_pos_acq(sysInfo* si, double n, double* mm, int32_t len) {
  return read_capture(kTsxTransport, si, n, mm, len);
}
int pi_tsx_qdx501_close(sysInfo* si) { return close_board(kTsxTransport, si); }

void pi_attach_closed_loop_amplifiers() {
  // The amplifier hooks carry no sub-index, so 0 is used, and their failures are reported as
  // ERR_CAN_SDO_CLM_ERROR to tell them from DMI node errors. The node comes from the caller here,
  // not from kCanDmiNode.
  mc_ccl_hooks.sdo_read = [](uint8_t node, uint16_t index, void* buffer, uint32_t size, const char* caller) {
    return can_sdo_read2(node, index, 0, buffer, size, 1, ERR_CAN_SDO_CLM_ERROR, caller);
  };
  mc_ccl_hooks.sdo_write = [](uint8_t node, uint16_t index, const void* buffer, uint32_t size, const char* caller) {
    return can_sdo_write2(node, index, 0, buffer, size, 1, ERR_CAN_SDO_CLM_ERROR, caller);
  };
  mc_ccl_hooks.dmi_read_all_status = can_dmi_read_all_status;
  mc_ccl_hooks.dmi_reset = can_dmi_reset;
  mc_ccl_hooks.dmi_get_home_required = can_dmi_get_home_required;
  mc_ccl_hooks.dmi_reset_home_required = can_dmi_reset_home_required;
}
