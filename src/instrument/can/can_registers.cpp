/*
 * Turns requests for ramps, triggers, configuration and versions into object transfers to nodes on
 * the CAN bus, and gives back one error number for each. Register functions go down through
 * can_read_value and can_write_value to can_sdo_read2 and can_sdo_write2, which call the library
 * and judge its answer. The general ramp functions branch to the digital scanner's registers when
 * one is fitted. A ramp is first downloaded to a slot as points, trigger and clock; can_start_ramp
 * then selects it, checks that it is valid and that nothing runs, and starts it. can_attach_ramps
 * puts these functions into the hook tables of the camera control and the ramp code.
 */
#include "instrument/can/can_registers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "core/system/timer.h"
#include "instrument/board_link.h"
#include "instrument/camera_control.h"
#include "instrument/can/can_bridge.h"
#include "instrument/can/can_nodes.h"
#include "instrument/inst_dispatch.h"
#include "instrument/ramps/ramp_entry.h"
#include "instrument/ramps/ramp_slots.h"

// Called after a transfer whose activity argument is 1, even if that transfer failed, since the
// call comes before the status is judged. While it is null, transfers are not counted.
void (*can_sdo_activity)() = nullptr;

namespace {

// The node that rd and wr address. The slot objects, the digital scanner's object 0x2041 and the
// 0x2010 and 0x62xx registers are all reached through it.
constexpr uint8_t kRampNode = CAN_NODE_ID_RAMP;
constexpr int kRampErr = ERR_CAN_SDO_RAMP_ERROR;
// Same node as kRampErr, other registers: the abort number tells which group of registers refused,
// not which node.
constexpr int kBridgeErr = ERR_CAN_SDO_BRIDGE_ERROR;
// Slots 0 to 3 are the objects 0x2003 to 0x2006, hence the 0x2003 + slot throughout.
constexpr int kSlots = 4;
constexpr int32_t kSlotPoints = 16384;  // 32768 bytes per slot
constexpr int32_t kMaxTriggerFrame = 16383;

void note_activity(uint8_t activity) {
  if (activity == 1 && can_sdo_activity) can_sdo_activity();
}

// Both transfers: the library status and the node's answer become one error number, logged once
// (the write's lines time-stamped). The size the node sent is not held against the size asked
// for: a node that answers an object with fewer bytes leaves the rest of the caller's buffer as
// it was, and each register read starts from a cleared value.
int sdo_result(int32_t status, const canSdoStatus& st, bool is_read, int abort_error, const char* caller) {
  const char* op = is_read ? "can_sdo_read2" : "can_sdo_write2";
  char line[512];
  int err = 0;
  // The node's answer counts only once the library reports the transfer itself as good. The
  // caller's abort_error therefore comes back only when the transfer went through with a result
  // other than 1; a bus failure keeps its own number.
  if (status != kCanOk) {
    err = can_err_to_errno(status);
    std::snprintf(line, sizeof line, "%s called by %s: err=%s\n", op, caller, tb_err_name(err));
  } else if (st.result != 1) {
    err = abort_error;
    std::snprintf(line, sizeof line, "%s called by %s: err=%s, result=%d, abortcode=%8.8lX\n", op, caller,
                  tb_err_name(err), st.result, (unsigned long)st.abortCode);
  }
  if (err && is_read) tb_printf("%s", line);
  else if (err) tb_printf_ts("%s", line);
  return err;
}

// The registers of a CAN instrument's nodes: another board makes no transfer.
int on_can_board(const sysInfo* si) { return si_on_can_board(si) ? 0 : ERR_WRONG_INSTR_BOARD; }

int rd(const sysInfo* si, uint16_t index, uint8_t sub, int width, int error, const char* caller, uint32_t* value) {
  if (int err = on_can_board(si)) return err;
  return can_read_value(kRampNode, index, sub, width, error, caller, value);
}
int wr(const sysInfo* si, uint16_t index, uint8_t sub, int width, uint32_t value, int error, const char* caller) {
  if (int err = on_can_board(si)) return err;
  return can_write_value(kRampNode, index, sub, width, value, error, caller);
}
// Copies the bits of the 32-bit float, where a cast would convert the value: 1.0 becomes
// 0x3F800000. can_write_value can then send it like any four-byte integer.
uint32_t float_bits(double v) {
  const float f = float(v);
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}
float bits_float(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

bool pi_scanner(const sysInfo* si) { return inst_has_pi_scanner(si); }

// The frame of the trigger: the trigger address in camera frames, rounded.
// The camera frames that pass before the ramp reaches its trigger start.
int32_t frames_to_trigger(const rampInfo* entry) {
  const rr_ramp_hdr_t& h = entry->hdr;
  // The sample clock is kept in kHz and needed in Hz. With a clock of 50, a start address of 5000
  // and a camera rate of 30, the result is 5000 * 30 / 50000 + 0.5 = 3.5, cut to frame 3.
  const double clock = double(h.sampleClkFreq) * 1000.0;
  // A zero clock would divide by zero. The -1 is outside the range of both callers, so they refuse
  // the ramp.
  if (!(clock > 0)) return -1;
  // A count beyond any range the nodes take stays beyond it rather than overflowing.
  const double frames = double(h.trigStartAddr) * double(h.cameraRate) / clock + 0.5;
  // A NaN would pass through the clamp unchanged, and converting it to an integer is undefined, so
  // it becomes -1 too.
  return std::isfinite(frames) ? int32_t(std::clamp(frames, -2147483648.0, 2147483647.0)) : -1;
}

// The limit for the bridge's slots: 255 is accepted, 256 is printed and refused. The PZT nodes
// take a larger count and are checked in can_write_pztramp_trigger. The frame is written only on
// success.
int trigger_frame(const rampInfo* entry, const char* op, uint16_t* frame) {
  const int32_t n = frames_to_trigger(entry);
  if (n < 0 || n > 255) {
    tb_printf("%s: calculated frameNumber=%d outside of valid range\n", op, n);
    return ERR_PARAM_OUT_OF_RANGE;
  }
  *frame = uint16_t(n);
  return 0;
}

// A node address with the error number its aborts become, so that one set of pztramp functions
// serves both PZT nodes.
struct PztNode {
  uint8_t node;
  int error;
};
// Picks the PZT node from rampMux: 0 is the triple PZT, 1 the large aperture one. Each pztramp
// function calls it before anything else, so a wrong board or an absent node is reported ahead of
// a bad slot, and nothing is sent.
int pzt_node(sysInfo* si, PztNode* out) {
  if (si->board_type != kBoardCan) return ERR_WRONG_INSTR_BOARD;
  if (si->rampMux == 0) {
    if (!si->triplePztAvail) return tb_printf("The triple PZT node is not available\n"), ERR_CAN_NODE_NOT_AVAIL;
    *out = {CAN_NODE_ID_TRIPLEPZT, ERR_CAN_SDO_PZT_ERROR};
    return 0;
  }
  if (si->rampMux == 1) {
    if (!si->largeApAvail)
      return tb_printf("The large aperture PZT power node is not available\n"), ERR_CAN_NODE_NOT_AVAIL;
    *out = {CAN_NODE_ID_LARGEAP, ERR_CAN_SDO_LAP_ERROR};
    return 0;
  }
  tb_printf("Invalid parameter si->rampMux=%d\n", si->rampMux);
  return ERR_INVALID_PARAM;
}

// Zero has to be refused as well as too many, because can_write_ramp_data reads points[count - 1]
// to fill up the slot.
int check_points(int32_t count) { return count < 1 || count > kSlotPoints ? ERR_PARAM_OUT_OF_RANGE : 0; }

}  // namespace

// Gives back the library's own status and leaves the node's answer in st for the caller to judge.
// The record is cleared first, so an earlier answer can't be mistaken for this one. Without a
// loaded read function the status is kCanNotConnected and the buffer stays untouched.
int32_t can_sdo_read_raw(uint8_t node, uint16_t index, uint8_t sub, void* buffer, uint32_t size, canSdoStatus* st,
                         uint8_t activity) {
  *st = canSdoStatus{};
  const int32_t status = can_lib().SDORead ? can_lib().SDORead(node, index, sub, buffer, size, st) : kCanNotConnected;
  note_activity(activity);
  return status;
}

int32_t can_sdo_write_raw(uint8_t node, uint16_t index, uint8_t sub, const void* buffer, uint32_t size,
                          canSdoStatus* st, uint8_t activity) {
  *st = canSdoStatus{};
  const int32_t status =
      can_lib().SDOWrite ? can_lib().SDOWrite(node, index, sub, buffer, size, st) : kCanNotConnected;
  note_activity(activity);
  return status;
}

int can_sdo_read2(uint8_t node, uint16_t index, uint8_t sub, void* buffer, uint32_t size, uint8_t activity,
                  int abort_error, const char* caller) {
  canSdoStatus st;
  const int32_t status = can_sdo_read_raw(node, index, sub, buffer, size, &st, activity);
  return sdo_result(status, st, true, abort_error, caller);
}

int can_sdo_write2(uint8_t node, uint16_t index, uint8_t sub, const void* buffer, uint32_t size, uint8_t activity,
                   int abort_error, const char* caller) {
  canSdoStatus st;
  const int32_t status = can_sdo_write_raw(node, index, sub, buffer, size, &st, activity);
  return sdo_result(status, st, false, abort_error, caller);
}

// Puts the bytes together lowest first: a width of 2 with bytes 0x34 and 0x12 gives 0x1234, the
// upper bytes staying zero. The width may be at most 4, the size of the local buffer. The value is
// set only on success, so a caller's variable survives an error.
int can_read_value(uint8_t node, uint16_t index, uint8_t sub, int width, int abort_error, const char* caller,
                   uint32_t* value) {
  uint8_t b[4] = {};
  if (int err = can_sdo_read2(node, index, sub, b, uint32_t(width), 1, abort_error, caller)) return err;
  *value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  return 0;
}

// Sends the lowest bytes first and only as many as the width asks for: 0x1234 at width 2 goes out
// as 0x34, 0x12. A value too large for the width is cut without an error, so the range has to be
// checked before this call.
int can_write_value(uint8_t node, uint16_t index, uint8_t sub, int width, uint32_t value, int abort_error,
                    const char* caller) {
  const uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
  return can_sdo_write2(node, index, sub, b, uint32_t(width), 1, abort_error, caller);
}

// A major version above 1 is enough by itself; otherwise the minor version must be above 11. So
// 1.12 and 2.0 pass and 1.11 does not. Without a CAN record the answer is false.
bool can_bridge_has_config(const sysInfo* si) {
  return si && si->can && (si->can->fwMajor > 1 || si->can->fwMinor > 11);
}
bool can_bridge_has_pi_status(const sysInfo* si) {
  return si && si->can && si->can->fwMajor > 5 && si->can->fwMinor > 5;
}
bool can_bridge_has_pi_ramp_load(const sysInfo* si) {
  return si && si->can && si->can->fwMajor > 6 && si->can->fwMinor > 2;
}

int can_read_ramp_valid(sysInfo* si, int slot, uint8_t* valid) {
  if (slot < 0 || slot >= kSlots) return ERR_PARAM_OUT_OF_RANGE;
  // A digital scanner's ramps count as valid without a transfer.
  if (pi_scanner(si)) return *valid = 1, 0;
  uint32_t v = 0;
  int err = rd(si, uint16_t(0x2003 + slot), 1, 1, kRampErr, "can_read_ramp_valid", &v);
  if (!err) *valid = uint8_t(v);
  return err;
}

// The clock comes in kHz and is sent in Hz as a float: 50 goes out as 50000.0. The range test is
// written negated so that a NaN, which fails every comparison, is refused too.
int can_write_ramp_rate(sysInfo* si, int slot, double clock_khz) {
  if (!(clock_khz >= 0 && clock_khz <= 200) || slot < 0 || slot >= kSlots) return ERR_PARAM_OUT_OF_RANGE;
  return wr(si, uint16_t(0x2003 + slot), 4, 4, float_bits(clock_khz * 1000.0), kRampErr, "can_write_ramp_rate");
}

int can_write_ramp_data(sysInfo* si, int slot, const uint16_t* points, int32_t count) {
  if (slot < 0 || slot >= kSlots || !points) return ERR_PARAM_OUT_OF_RANGE;
  if (int err = check_points(count)) return err;
  if (int err = on_can_board(si)) return err;
  // The bridge takes a whole slot, 32768 bytes, whatever the ramp's length: the points, then the
  // last one held, so the PIFOC stays where the ramp ends. The ramp's own points are all a
  // table entry holds; the rest of the slot is made here.
  std::vector<uint16_t> image(size_t(kSlotPoints), points[count - 1]);
  std::copy(points, points + count, image.begin());
  return can_sdo_write2(kRampNode, uint16_t(0x2003 + slot), 5, image.data(), uint32_t(kSlotPoints) * 2, 1, kRampErr,
                        "can_write_ramp_data");
}

// The entry must not be null, as its header is read at once. A trigger frame outside 0 to 255 ends
// the call before any transfer.
int can_write_ramp_trigger(sysInfo* si, int slot, const rampInfo* entry) {
  if (slot < 0 || slot >= kSlots) return ERR_PARAM_OUT_OF_RANGE;
  uint16_t frame = 0;
  if (int err = trigger_frame(entry, "can_write_ramp_trigger", &frame)) return err;
  return wr(si, uint16_t(0x2003 + slot), 2, 2, frame, kRampErr, "can_write_ramp_trigger");
}

// With a digital scanner the argument is a ramp number counted from 1, not a slot from 0 to 3, so
// the slot check must come after this branch.
int can_write_ramp_select(sysInfo* si, int slot) {
  if (pi_scanner(si)) return can_write_pi_ramp_select(si, slot);
  if (slot < 0 || slot >= kSlots) return ERR_PARAM_OUT_OF_RANGE;
  return wr(si, 0x2001, 0, 1, uint32_t(slot), kRampErr, "can_write_ramp_select");
}

// Object 0x2000 is control and status in one: writing 1 starts the selected slot, writing 128
// aborts, and reading gives the state. The start names no slot, so can_write_ramp_select has to
// come first.
int can_ramp_start(sysInfo* si) {
  if (pi_scanner(si)) return can_pi_ramp_start(si);
  return wr(si, 0x2000, 0, 1, 1, kRampErr, "can_ramp_start");
}

int can_ramp_abort(sysInfo* si) {
  if (pi_scanner(si)) return can_pi_ramp_abort(si);
  return wr(si, 0x2000, 0, 1, 128, kRampErr, "can_ramp_abort");
}

// Zero means idle. can_start_ramp and can_wait_ramp_idle take any other value as a ramp still
// busy.
int can_read_ramp_status(sysInfo* si, uint8_t* status) {
  if (pi_scanner(si)) return can_read_pi_ramp_status(si, status);
  uint32_t v = 0;
  int err = rd(si, 0x2000, 0, 1, kRampErr, "can_read_ramp_status", &v);
  if (!err) *status = uint8_t(v);
  return err;
}

int can_write_pifoc_offset(sysInfo* si, int32_t offset, int wait) {
  if (offset < 0 || offset > 65535) return ERR_PARAM_OUT_OF_RANGE;
  // A digital scanner has no offset register here: the call succeeds without a transfer, a new
  // move time or a wait.
  if (pi_scanner(si)) return 0;
  if (int err = wr(si, 0x2009, 1, 2, uint32_t(offset), kRampErr, "can_write_pifoc_offset")) return err;
  // The move time is taken once the node has accepted the offset, before the wait, so it stands
  // even if the wait then times out.
  if (si->pifoc) si->pifoc->lastMoveTime = u_time_sec();
  return wait ? can_wait_ramp_idle(si) : 0;
}

// The register is two bytes wide on firmware that has the configuration register and one byte on
// older firmware, so the width follows the version.
int can_write_fg_trigger(sysInfo* si, int on) {
  const int width = can_bridge_has_config(si) ? 2 : 1;
  return wr(si, 0x2010, 5, width, on ? 1 : 0, kRampErr, "can_write_fg_trigger");
}

int can_read_bridge_status(sysInfo* si, uint8_t* status) {
  uint32_t v = 0;
  int err = rd(si, 0x2010, 1, 1, kBridgeErr, "can_read_bridge_status", &v);
  if (!err) *status = uint8_t(v);
  return err;
}

int can_bridge_read_config(sysInfo* si, uint16_t* config) {
  uint32_t v = 0;
  int err = rd(si, 0x2010, 2, 2, kRampErr, "can_bridge_read_config", &v);
  if (!err) *config = uint16_t(v);
  return err;
}

// Replaces all 16 bits. To change one bit, read the register first, as can_fg_timeout_recover
// does.
int can_bridge_write_config(sysInfo* si, uint16_t config) {
  return wr(si, 0x2010, 2, 2, config, kRampErr, "can_bridge_write_config");
}

// can_start_ramp calls this when a digital scanner's profile fails its check. Without such a
// scanner or the configuration register there is nothing to set, and that counts as success.
int can_bridge_set_config_bit13(sysInfo* si) {
  if (!can_bridge_has_config(si) || !pi_scanner(si)) return 0;
  return can_fg_timeout_recover(si);  // a digital scanner is on a CAN board: the same bit
}

// Sets bit 13 and keeps the other bits: 0x0005 becomes 0x2005. If the read fails nothing is
// written, since the other bits would be unknown. Another board gives 0, not an error, so the
// frame-timeout hook can be called on it without effect.
int can_fg_timeout_recover(sysInfo* si) {
  if (!si || si->board_type != kBoardCan) return 0;
  uint16_t config = 0;
  if (int err = can_bridge_read_config(si, &config)) return err;
  return can_bridge_write_config(si, uint16_t(config | 0x2000));
}

int can_write_syncgen(sysInfo* si, double hz) {
  if (!(hz >= 0 && hz <= 100000)) return ERR_PARAM_OUT_OF_RANGE;
  return wr(si, 0x2030, 0, 4, float_bits(hz), kRampErr, "can_write_syncgen");
}

// Sets all eight outputs at once. A caller that owns a single bit has to read the others first and
// send them back.
int can_bridge_write_digitalout(sysInfo* si, uint8_t bits) {
  return wr(si, 0x6200, 1, 1, bits, kBridgeErr, "can_bridge_write_digitalout");
}

int can_bridge_read_digitalout(sysInfo* si, uint8_t* bits) {
  uint32_t v = 0;
  int err = rd(si, 0x6200, 1, 1, kBridgeErr, "can_bridge_read_digitalout", &v);
  if (!err) *bits = uint8_t(v);
  return err;
}

// Firmware below 10.9 drives the diode through bit 0 of the digital output, later firmware through
// an object of its own: 10.8 takes the first way, 10.9 and 11.0 the second. With no CAN record or
// a major version of 0 nothing is sent and the call succeeds.
int can_set_align_illumination_diode(sysInfo* si, int on) {
  if (!si->can || si->can->fwMajor == 0) return 0;
  const canInfo* c = si->can;
  if (c->fwMajor < 10 || (c->fwMajor == 10 && c->fwMinor < 9)) {
    uint8_t bits = 0;
    if (int err = can_bridge_read_digitalout(si, &bits)) return err;
    // From 0x05, switching on gives 0x04 and switching off gives 0x05; the other seven outputs
    // keep their state.
    bits = on ? uint8_t(bits & ~1u) : uint8_t(bits | 1u);  // the diode lights with bit 0 clear
    return can_bridge_write_digitalout(si, bits);
  }
  const char* op = "can_set_align_illumination_diode";
  // Both writes are needed in this order, and a failure of the first leaves the diode's own object
  // unwritten. Here 1 means lit, the reverse of the older digital output bit.
  if (int err = wr(si, 0x6240, 1, 1, 1, kBridgeErr, op)) return err;
  return wr(si, 0x6220, 1, 1, on ? 1 : 0, kBridgeErr, op);
}

int can_camera_mode_set(sysInfo* si, int mode_changed) {
  // The zoom node's diffuser disk turns in step with the new mode's frame rate. The node counts
  // only while the CAN instrument it was found on is switched on (its record is kept from then).
  if (mode_changed && si->ddZoomAvail && si->board_type == kBoardCan && si->can) {
    // The speed goes to the bus only if it differs from the one kept in ddTargetVel. An error here
    // returns before the diode is set.
    const float velocity = can_dd_target_velocity(si);
    if (velocity != si->ddTargetVel)
      if (int e = can_write_zoom_dd_targetVel(si, velocity)) return e;
  }
  // The align camera of these systems sees by its own diode, lit only while it is in use.
  if (si->system_type == 30 || si->system_type == 32)
    return can_set_align_illumination_diode(si, si->primaryCameraActive ? 0 : 1);
  return 0;
}

// A scanner of any other kind has no ramps. The 0 makes the range 1 to 0 in
// can_write_pi_ramp_select empty, so every number is refused.
int can_pi_max_ramps(const sysInfo* si) {
  if (!si || !si->pifoc) return 0;
  return si->pifoc->scannerKind == 1 ? 15 : si->pifoc->scannerKind == 2 ? 100 : 0;
}

// Numbers start at 1 and include the maximum: 1 to 15 for kind 1, 1 to 100 for kind 2.
int can_write_pi_ramp_select(sysInfo* si, int ramp) {
  if (!pi_scanner(si)) return ERR_INVALID_PARAM;
  if (ramp < 1 || ramp > can_pi_max_ramps(si)) return ERR_PARAM_OUT_OF_RANGE;
  return wr(si, 0x2041, 1, 1, uint32_t(ramp), kRampErr, "can_write_pi_ramp_select");
}

int can_pi_ramp_start(sysInfo* si) {
  if (!pi_scanner(si)) return ERR_INVALID_PARAM;
  return wr(si, 0x2041, 6, 1, 1, kRampErr, "can_pi_ramp_start");
}

// Start and abort have separate sub-indexes here, 6 and 22, unlike object 0x2000 where one
// register takes both. The abort value is still 128.
int can_pi_ramp_abort(sysInfo* si) {
  if (!pi_scanner(si)) return ERR_INVALID_PARAM;
  return wr(si, 0x2041, 22, 1, 128, kRampErr, "can_pi_ramp_abort");
}

int can_read_pi_ramp_status(sysInfo* si, uint8_t* status) {
  if (!pi_scanner(si)) return ERR_INVALID_PARAM;
  const bool status_object = can_bridge_has_pi_status(si);
  uint32_t v = 0;
  // The firmware decides where the state is read: object 0x2040, or sub-index 11 of 0x2041. Both
  // are two bytes.
  int err = rd(si, status_object ? 0x2040 : 0x2041, status_object ? 0 : 11, 2, kRampErr, "can_read_pi_ramp_status", &v);
  // Any non-zero state becomes 3, so the caller's single byte can't lose it: 0x0100 cut to eight
  // bits would be 0 and look idle.
  if (!err) *status = v ? 3 : 0;
  return err;
}

int can_read_pi_ramp_amplitude(sysInfo* si, float* amplitude) {
  if (!pi_scanner(si)) return ERR_INVALID_PARAM;
  uint32_t v = 0;
  int err = rd(si, 0x2041, 2, 4, kRampErr, "can_read_pi_ramp_amplitude", &v);
  // The register holds the bits of a 32-bit float, so they are copied; a numeric cast would give a
  // wrong amplitude. The velocity is read the same way.
  if (!err) *amplitude = bits_float(v);
  return err;
}

int can_read_pi_ramp_velocity(sysInfo* si, float* velocity) {
  if (!pi_scanner(si)) return ERR_INVALID_PARAM;
  uint32_t v = 0;
  int err = rd(si, 0x2041, 3, 4, kRampErr, "can_read_pi_ramp_velocity", &v);
  if (!err) *velocity = bits_float(v);
  return err;
}

// Only a scanner of kind 1 takes this. The write starts the load, and the count is read after a
// fixed two-second pause that blocks the caller. If the write fails, the call returns at once and
// the count is left as it was.
int can_pi_load_ddl_tables(sysInfo* si, int32_t* count) {
  if (!inst_has_pi_scanner_kind1(si)) return ERR_INVALID_PARAM;
  if (int err = wr(si, 0x2041, 19, 1, 0, kRampErr, "can_pi_load_ddl_tables")) return err;
  inst_sleep_ms(2000);
  tb_flush_events();
  uint32_t v = 0;
  int err = rd(si, 0x2041, 20, 2, kRampErr, "can_read_pi_serial_integer", &v);
  if (!err) *count = int32_t(v);
  return err;
}

// Object 0x1018 is the standard CANopen identity object: sub-index 2 is the product code and 3 the
// revision. It can be asked of any node, so the error is the general one and not a node's own.
int can_read_productID(sysInfo* si, uint8_t node, uint32_t* product) {
  if (int err = on_can_board(si)) return err;
  return can_read_value(node, 0x1018, 2, 4, ERR_CAN_ERROR, "can_read_productID", product);
}

int can_read_version(sysInfo* si, uint8_t node, uint16_t* major, uint16_t* minor) {
  if (int err = on_can_board(si)) return err;
  uint32_t v = 0;
  int err = can_read_value(node, 0x1018, 3, 4, ERR_CAN_ERROR, "can_read_version", &v);
  // The major version is in the upper 16 bits: 0x000A0009 reads as 10 and 9.
  if (!err) *major = uint16_t(v >> 16), *minor = uint16_t(v & 0xFFFF);
  return err;
}

// The PZT nodes use the same object numbers as the bridge: 0x2001 to select, 0x2000 for start and
// status, and 0x2003 onwards for the slots. Only the node address and the error number differ.
int can_write_pztramp_select(sysInfo* si, int slot) {
  PztNode n;
  if (int err = pzt_node(si, &n)) return err;
  if (slot < 0 || slot >= kSlots) return ERR_PARAM_OUT_OF_RANGE;
  return can_write_value(n.node, 0x2001, 0, 1, uint32_t(slot), n.error, "can_write_pztramp_select");
}

int can_read_pztramp_valid(sysInfo* si, int slot, uint8_t* valid) {
  PztNode n;
  if (int err = pzt_node(si, &n)) return err;
  if (slot < 0 || slot >= kSlots) return ERR_PARAM_OUT_OF_RANGE;
  uint32_t v = 0;
  int err = can_read_value(n.node, uint16_t(0x2003 + slot), 1, 1, n.error, "can_read_pztramp_valid", &v);
  if (!err) *valid = uint8_t(v);
  return err;
}

int can_read_pztramp_status(sysInfo* si, uint8_t* status) {
  PztNode n;
  if (int err = pzt_node(si, &n)) return err;
  uint32_t v = 0;
  int err = can_read_value(n.node, 0x2000, 0, 1, n.error, "can_read_pztramp_status", &v);
  if (!err) *status = uint8_t(v);
  return err;
}

int can_pztramp_start(sysInfo* si) {
  PztNode n;
  if (int err = pzt_node(si, &n)) return err;
  return can_write_value(n.node, 0x2000, 0, 1, 1, n.error, "can_pztramp_start");
}

int can_read_pztramp_errchk(sysInfo* si, uint8_t* flags) {
  PztNode n;
  if (int err = pzt_node(si, &n)) return err;
  uint32_t v = 0;
  int err = can_read_value(n.node, 0x1002, 0, 4, n.error, "can_read_pztramp_errchk", &v);
  // The flags are the top byte of the four-byte status register: 0x81000000 gives 0x81.
  if (!err) *flags = uint8_t(v >> 24);
  return err;
}

// Only the ramp's own points are sent, so 1000 points make a transfer of 2000 bytes. The bridge's
// slots, in contrast, are filled to their full length.
int can_write_pztramp_data(sysInfo* si, int slot, const uint16_t* points, int32_t count) {
  PztNode n;
  if (int err = pzt_node(si, &n)) return err;
  if (slot < 0 || slot >= kSlots || !points) return ERR_PARAM_OUT_OF_RANGE;
  if (int err = check_points(count)) return err;
  return can_sdo_write2(n.node, uint16_t(0x2003 + slot), 5, points, uint32_t(count) * 2, 1, n.error,
                        "can_write_pztramp_data");
}

int can_write_pztramp_trigger(sysInfo* si, int slot, const rampInfo* entry) {
  PztNode n;
  if (int err = pzt_node(si, &n)) return err;
  if (slot < 0 || slot >= kSlots || !entry) return ERR_PARAM_OUT_OF_RANGE;
  // The node counts up to 16383 frames; system type 25 counts fields, two to a frame, from the
  // second. The count is judged whole: one beyond the 16-bit field must not wrap into range and
  // start the ramp at the wrong frame.
  int64_t frame = frames_to_trigger(entry);
  // Frame 10 becomes field 21. The highest frame that fits is 8191, which gives 16383; 8192 gives
  // 16385 and is refused. The 64-bit type keeps the doubling from overflowing for the largest
  // clamped count.
  if (frame >= 0 && si->system_type == kSystemOrvaneCan) frame = 2 * frame + 1;
  if (frame < 0 || frame > kMaxTriggerFrame) {
    tb_printf("%s: calculated frameNumber=%lld outside of valid range [%d,%d]\n", "can_write_pztramp_trigger",
              static_cast<long long>(frame), 0, kMaxTriggerFrame);
    return ERR_PARAM_OUT_OF_RANGE;
  }
  return can_write_value(n.node, uint16_t(0x2003 + slot), 2, 2, uint32_t(frame), n.error,
                         "can_write_pztramp_trigger");
}

int can_write_pztramp_rate(sysInfo* si, int slot, double clock_khz) {
  PztNode n;
  if (int err = pzt_node(si, &n)) return err;
  if (!(clock_khz >= 0 && clock_khz <= 200) || slot < 0 || slot >= kSlots) return ERR_PARAM_OUT_OF_RANGE;
  return can_write_value(n.node, uint16_t(0x2003 + slot), 4, 4, float_bits(clock_khz * 1000.0), n.error,
                         "can_write_pztramp_rate");
}

// Segments 1 to 3 are the sub-indexes 6 to 8, just after the points at 5. The gain runs from 0 to
// 16383.
int can_write_pztramp_gain(sysInfo* si, int slot, int segment, int32_t gain) {
  PztNode n;
  if (int err = pzt_node(si, &n)) return err;
  if (slot < 0 || slot >= kSlots || segment < 1 || segment > 3 || gain < 0 || gain > 16383)
    return ERR_PARAM_OUT_OF_RANGE;
  return can_write_value(n.node, uint16_t(0x2003 + slot), uint8_t(5 + segment), 2, uint32_t(gain), n.error,
                         "can_write_pztramp_gain");
}

// Starts one entry of the ramp table on the bridge or on a PZT node, whichever the instrument's
// ramps use. Each step ends the call on an error, so the start is sent only to a slot that is
// selected, valid and idle.
int can_start_ramp(sysInfo* si, int index) {
  if (si->board_type != kBoardCan) return ERR_WRONG_INSTR_BOARD;
  if (!si->rampTable || index < 0 || index >= si->rampCount) return ERR_NO_RAMP_INFO;
  rampInfo* entry = &si->rampTable[index];
  const bool bridge = inst_has_can_pifoc_ramps(si);
  if (!bridge && !inst_has_can_pzt_ramps(si)) return ERR_INTERNAL_TB;
  // Selecting comes first because the start command carries no slot number. If a later check
  // fails, this slot stays selected.
  int err = bridge ? can_write_ramp_select(si, entry->slot) : can_write_pztramp_select(si, entry->slot);
  if (err) return err;
  // A digital scanner's profile is checked against its entry before its first run; a mismatch
  // leaves the bridge told so and the ramp unstarted.
  if (pi_scanner(si) && can_bridge_has_pi_ramp_load(si) && entry->lastUsed == 0) {
    if ((err = rr_check_pi_ramp(si, entry))) {
      (void)can_bridge_set_config_bit13(si);
      return err;
    }
  }
  uint8_t valid = 0;
  err = bridge ? can_read_ramp_valid(si, entry->slot, &valid) : can_read_pztramp_valid(si, entry->slot, &valid);
  if (err) return err;
  if (!valid) return ERR_INVALID_RAMP_INDEX;
  uint8_t status = 0;
  err = bridge ? can_read_ramp_status(si, &status) : can_read_pztramp_status(si, &status);
  if (err) return err;
  // A running ramp is never interrupted: the caller gets ERR_RAMP_BUSY and may wait with
  // can_wait_ramp_idle or abort.
  if (status) {
    tb_printf("can_start_ramp/pztramp: cannot start ramp, status = %d\n", status);
    return ERR_RAMP_BUSY;
  }
  err = bridge ? can_ramp_start(si) : can_pztramp_start(si);
  // Set only after a successful start. A digital scanner's entry that failed to start for the
  // first time keeps 0, so its profile is checked again at the next attempt.
  if (!err) entry->lastUsed = inst_time_sec();
  return err;
}

// Polls up to 20 times, the first at once and the rest 100 ms apart, so it gives up after about
// 1.9 seconds plus the time of the transfers. A failed read ends the wait with its own error
// instead of being tried again.
int can_wait_ramp_idle(sysInfo* si) {
  if (!inst_supports_scan(si)) return ERR_WRONG_SYSTEM_TYPE;
  for (int poll = 0; poll < 20; ++poll) {
    if (poll) inst_sleep_ms(100);
    uint8_t status = 1;
    if (int err = can_read_ramp_status(si, &status)) return err;
    if (status == 0) return 0;
  }
  return ERR_RAMP_WAIT_TIMEOUT;
}

namespace {

// Sends points, trigger and clock in turn and stops at the first error, so a failed download can
// leave the slot with new points and the old trigger or clock. It neither selects nor starts the
// slot.
int pzt_download(sysInfo* si, int slot, const rampInfo* e) {
  if (!e->points) return ERR_NO_RAMP_INFO;
  if (int err = can_write_pztramp_data(si, slot, e->points, e->hdr.nPoints)) return err;
  if (int err = can_write_pztramp_trigger(si, slot, e)) return err;
  return can_write_pztramp_rate(si, slot, e->hdr.sampleClkFreq);
}

// The same sequence for the bridge, whose slot is always written whole and whose trigger must lie
// within 255 frames.
int pifoc_download(sysInfo* si, int slot, const rampInfo* e) {
  if (!e->points) return ERR_NO_RAMP_INFO;
  if (int err = can_write_ramp_data(si, slot, e->points, e->hdr.nPoints)) return err;
  if (int err = can_write_ramp_trigger(si, slot, e)) return err;
  return can_write_ramp_rate(si, slot, e->hdr.sampleClkFreq);
}

}  // namespace

void can_attach_ramps() {
  // The camera control sends rate codes over the bridge's digital output and follows a new
  // camera rate with the sync generator.
  pl_board_link.can_digital_out = [](sysInfo* si, int value) { return can_bridge_write_digitalout(si, uint8_t(value)); };
  pl_board_link.can_sync_gen = can_write_syncgen;
  pl_board_link.can_fg_trigger = can_write_fg_trigger;
  pl_board_link.can_camera_mode_set = can_camera_mode_set;
  pl_board_link.can_frame_timeout = can_fg_timeout_recover;
  // Filled by position, so the order must match the fields of rrCanRampOps. Some neighbours have
  // the same signature, such as the amplitude and velocity reads, and swapping them would compile
  // without a warning.
  rr_can_ramp_ops = rrCanRampOps{pzt_download,
                                 can_read_pztramp_status,
                                 can_write_pztramp_gain,
                                 pifoc_download,
                                 can_read_ramp_status,
                                 can_start_ramp,
                                 can_bridge_has_pi_ramp_load,
                                 can_write_pi_ramp_select,
                                 can_read_pi_ramp_amplitude,
                                 can_read_pi_ramp_velocity};
}
