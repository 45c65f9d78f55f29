/*
 * Reads and writes the registers of the profiler's motor-drive and LED nodes over CAN. The
 * can_*_dmd_* functions take any node number and report a node's refusal as the common drive
 * error; the wrappers for the ring/spot, zoom and focus nodes first check that the node is
 * available and then turn that error into the node's own. Above them sit the sequences: homing the
 * ND wheel, starting the diffuser disks and waiting for their speed, and setting the LED limits.
 * The wheel's state lives in file-level atomics, written both by its status messages and by
 * polling, while can_events.cpp holds the signal that tells waiters it has stopped.
 */
#include "instrument/can/can_nodes.h"

#include <atomic>
#include <cstring>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "core/system/timer.h"
#include "instrument/board_link.h"
#include "instrument/can/can_bridge.h"
#include "instrument/can/can_events.h"
#include "instrument/can/can_registers.h"
#include "instrument/light_level_control.h"

// While this is null the gain control counts as not running, and level writes are marked as user
// activity.
bool (*can_agc_running)() = nullptr;

namespace {

// Also the marker by which on_node and ndw_error recognise a drive error and replace it with the
// node's own; every other error passes through them unchanged.
constexpr int kDmdErr = ERR_CAN_SDO_DMD_ERROR;
constexpr uint8_t kLed = CAN_NODE_ID_LED;
constexpr int kLedErr = ERR_CAN_SDO_LED_ERROR;

int dmd_read(const sysInfo* si, uint8_t node, uint16_t index, uint8_t sub, int width, const char* op, uint32_t* v) {
  if (!si_on_can_board(si)) return ERR_INVALID_PARAM;
  return can_read_value(node, index, sub, width, kDmdErr, op, v);
}
int dmd_write(const sysInfo* si, uint8_t node, uint16_t index, uint8_t sub, int width, uint32_t v, const char* op) {
  if (!si_on_can_board(si)) return ERR_INVALID_PARAM;
  return can_write_value(node, index, sub, width, v, kDmdErr, op);
}
// The register width comes from the type of out, so a uint8_t reads one byte and a uint16_t two.
// On failure *out keeps its old value.
template <typename T>
int dmd_read_as(const sysInfo* si, uint8_t node, uint16_t index, uint8_t sub, const char* op, T* out) {
  uint32_t v = 0;
  int err = dmd_read(si, node, index, sub, int(sizeof(T)), op, &v);
  if (!err) *out = T(v);
  return err;
}

// The ND wheel's state, kept by its status message and read by the home search.
std::atomic<uint8_t> g_home_state{0};
std::atomic<uint8_t> g_moving{0};  // the status bit 0x02: the wheel turns
// Remembers that a turning wheel was reported, so that only the change from turning to standing
// raises the stop signal, not every message from a wheel at rest.
std::atomic<bool> g_was_moving{false};

// The three nodes that have wrappers: which availability byte, the missing-node line, the error
// a node abort becomes.
struct NodeRef {
  uint8_t node;
  uint8_t sysInfo::*avail;
  const char* missing;
  int error;
};
const NodeRef kRs{CAN_NODE_ID_DD_RS, &sysInfo::ddRsAvail, "%s: CAN Ring-of-Fire and Diffuser Disk node is not available\n",
                  ERR_CAN_SDO_ROF_ERROR};
const NodeRef kZoom{CAN_NODE_ID_DD_ZOOM, &sysInfo::ddZoomAvail, "%s: CAN Zoom and Diffuser Disk node is not available\n",
                    ERR_CAN_SDO_ZOOM_ERROR};
const NodeRef kFocus{CAN_NODE_ID_FOCUS_NDW, &sysInfo::focusNdwAvail,
                     "%s: CAN Focus and ND Wheel node is not available\n", ERR_CAN_SDO_FZM_ERROR};

int check(const sysInfo* si, const NodeRef& n, const char* op) {
  // Only the value 1 counts as available. A null op makes the same test without a log line.
  if (si->*n.avail == 1) return 0;
  if (op) tb_printf_ts(n.missing, op);
  return ERR_CAN_NODE_NOT_AVAIL;
}
// Runs a motor-node access on the node when available; its abort becomes the node's error.
template <typename F>
int on_node(const sysInfo* si, const NodeRef& n, const char* op, F access) {
  if (int err = check(si, n, op)) return err;
  const int err = access(n.node);
  return err == kDmdErr ? n.error : err;
}

int led_write(uint16_t index, int width, uint32_t v, const char* op) {
  return can_write_value(kLed, index, 0, width, v, kLedErr, op);
}
int led_read(uint16_t index, int width, const char* op, uint32_t* v) {
  return can_read_value(kLed, index, 0, width, kLedErr, op, v);
}
uint32_t float_bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

}  // namespace

int can_read_dmd_error(const sysInfo* si, uint8_t node, uint16_t* error) {
  uint32_t v = 0;
  int err = dmd_read(si, node, 0x1002, 0, 4, "can_read_dmd_error", &v);
  // The error flags are the upper half of the 32-bit register: 0x00200000 gives 0x0020, the bit
  // can_dd_at_speed tests.
  if (!err) *error = uint16_t(v >> 16);
  return err;
}
int can_read_dmd_motor1_control(const sysInfo* si, uint8_t node, uint8_t* c) {
  return dmd_read_as(si, node, 0x2000, 0, "can_read_dmd_motor1_control", c);
}
int can_write_dmd_motor1_control(const sysInfo* si, uint8_t node, uint8_t c) {
  return dmd_write(si, node, 0x2000, 0, 1, c, "can_write_dmd_motor1_control");
}
int can_read_dmd_motor1_status(const sysInfo* si, uint8_t node, uint8_t* s) {
  return dmd_read_as(si, node, 0x2001, 0, "can_read_dmd_motor1_status", s);
}
int can_write_dmd_motor1_mode(const sysInfo* si, uint8_t node, int mode) {
  if (mode < 0 || mode > 4) {
    tb_printf("%s: invalid mode=%d\n", "can_write_dmd_motor1_mode", mode);
    return ERR_INVALID_PARAM;
  }
  return dmd_write(si, node, 0x2002, 0, 1, uint32_t(mode), "can_write_dmd_motor1_mode");
}
int can_write_dmd_motor1_targetVel(const sysInfo* si, uint8_t node, float velocity) {
  // Written as a negated range test so that NaN, which fails every comparison, is refused too.
  if (!(velocity >= 10 && velocity <= 10000)) return ERR_INVALID_PARAM;
  return dmd_write(si, node, 0x2004, 0, 4, float_bits(velocity), "can_write_dmd_motor1_targetVel");
}
int can_write_dmd_motor2_control(const sysInfo* si, uint8_t node, uint8_t c) {
  return dmd_write(si, node, 0x2020, 0, 1, c, "can_write_dmd_motor2_control");
}
int can_read_dmd_motor2_status(const sysInfo* si, uint8_t node, uint8_t* s) {
  return dmd_read_as(si, node, 0x2021, 0, "can_read_dmd_motor2_status", s);
}
int can_read_dmd_motor2_llcLevel(const sysInfo* si, uint8_t node, uint16_t* level, int invert) {
  uint16_t v = 0;
  int err = dmd_read_as(si, node, 0x2028, 0, "can_read_dmd_motor2_llcLevel", &v);
  // Inversion flips all 16 bits, so 0x0001 reads as 0xFFFE. The write function does the same, and
  // a level therefore reads back as written only if both calls use the same invert.
  if (!err) *level = invert ? uint16_t(~v) : v;
  return err;
}
int can_write_dmd_motor2_llcLevel(const sysInfo* si, uint8_t node, uint16_t level, int invert) {
  // This write needs the activity flag, which dmd_write does not take, so it repeats the board
  // check and sends the bytes itself, low byte first: 0x1234 goes out as 0x34, 0x12.
  if (!si_on_can_board(si)) return ERR_INVALID_PARAM;
  const uint16_t v = invert ? uint16_t(~level) : level;
  // The gain control's own writes are not the user's activity.
  const uint8_t activity = can_agc_running && can_agc_running() ? 0 : 1;
  const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
  return can_sdo_write2(node, 0x2028, 0, b, 2, activity, kDmdErr, "can_write_dmd_motor2_llcLevel");
}
int can_write_dmd_motor2_current(const sysInfo* si, uint8_t node, int16_t current) {
  uint16_t limit = 0;
  if (int err = can_read_dmd_motor2_maxCurrent(si, node, &limit)) return err;
  return dmd_write(si, node, 0x2034, 0, 2, uint16_t(current), "can_write_dmd_motor2_current");
}
int can_read_dmd_motor2_maxCurrent(const sysInfo* si, uint8_t node, uint16_t* c) {
  return dmd_read_as(si, node, 0x2036, 0, "can_read_dmd_motor2_maxCurrent", c);
}
int can_read_dmd_motor2_position(const sysInfo* si, uint8_t node, uint8_t* p) {
  return dmd_read_as(si, node, 0x2047, 0, "can_read_dmd_motor2_position", p);
}
int can_read_dmd_keypress_mode(const sysInfo* si, uint8_t node, uint8_t* m) {
  return dmd_read_as(si, node, 0x2044, 8, "can_read_dmd_keypress_mode", m);
}
int can_write_dmd_keypress_mode(const sysInfo* si, uint8_t node, uint8_t m) {
  return dmd_write(si, node, 0x2044, 8, 1, m, "can_write_dmd_keypress_mode");
}

int can_check_focus_ndw_node(const sysInfo* si, const char* name) { return check(si, kFocus, name); }

namespace {

// The wheel shares the motor-drive registers: a refusal there is the wheel's driver failing, and
// the user is told so rather than shown the drive's internal error.
int ndw_error(int err) { return err == kDmdErr ? ERR_CAN_SDO_NDW_ERROR : err; }

}  // namespace

int can_read_ndw_llcLevel(sysInfo* si, uint16_t* level, int invert) {
  if (int err = can_check_focus_ndw_node(si, "can_read_ndw_llcLevel")) return err;
  return ndw_error(can_read_dmd_motor2_llcLevel(si, CAN_NODE_ID_FOCUS_NDW, level, invert));
}

int can_write_ndw_llcLevel(sysInfo* si, uint16_t level, int invert) {
  if (int err = can_check_focus_ndw_node(si, "can_write_ndw_llcLevel")) return err;
  // Status messages already queued are handled before the signal is reset. Otherwise the stop of
  // an earlier move, decoded later, would set the signal and end the wait for this move too soon.
  can_process_msg_queues(si);
  can_ndw_event_reset();
  int err = can_write_dmd_motor2_llcLevel(si, CAN_NODE_ID_FOCUS_NDW, level, invert);
  if (err) {
    can_ndw_event_set();  // nobody may wait for a move that never started
    err = ndw_error(err);
  }
  return err;
}

// Starts the wheel's home search and blocks until the wheel stands at its initial position. With
// poll set, each step reads the status register; without it, the state changes only when
// can_process_msg_queues passes a status message to can_ndw_pdo_handler, which can_decode_pdo does
// for system types 23, 25, 26, 30, 32 and 33. Messages decoded meanwhile stay queued as events for
// can_get_event.
int can_home_ndw(sysInfo* si, int poll, int32_t timeout_ms) {
  const char* op = "can_home_ndw";
  if (int err = can_check_focus_ndw_node(si, op)) return err;
  // Set to searching before the command goes out, so that a result left from an earlier search
  // cannot end the loop below at once.
  g_home_state = 0x08;
  if (int err = can_check_focus_ndw_node(si, "can_write_ndw_control")) return err;
  if (int err = can_write_dmd_motor2_control(si, CAN_NODE_ID_FOCUS_NDW, 3)) return ndw_error(err);
  int32_t elapsed = 0;
  // One 100 ms step of a wait: the node's status read, or the queued status messages handled.
  auto step = [&](uint8_t mask, std::atomic<uint8_t>* into) {
    inst_sleep_ms(100);
    tb_flush_events();
    // Counts the nominal 100 ms sleeps, not the time spent on transfers, so the real wait can be
    // longer. With a timeout of 250 three steps run, and the fourth check, at 300, gives up.
    elapsed += 100;
    if (!poll) {
      (void)can_process_msg_queues(si);
      return 0;
    }
    if (int err = can_check_focus_ndw_node(si, "can_read_ndw_status")) return err;
    uint8_t status = 0;
    if (int err = can_read_dmd_motor2_status(si, CAN_NODE_ID_FOCUS_NDW, &status)) return ndw_error(err);
    *into = status & mask;
    return 0;
  };
  while (g_home_state == 0x08) {
    if (elapsed >= timeout_ms) {
      tb_printf("%s: timeout waiting for home search, time=%d ms\n", op, elapsed);
      return ERR_CAN_NDW_HOME_ERROR;
    }
    if (int err = step(0x18, &g_home_state)) return err;
  }
  // Of the two bits kept by the mask 0x18, 0x08 alone means still searching and 0x10 alone means
  // the search failed.
  if (g_home_state == 0x10) {
    tb_printf("%s: llcHomeStatus=%d\n", op, 16);
    return ERR_CAN_NDW_HOME_ERROR;
  }
  // Found home, the wheel turns on to its initial position; it is homed once it is there, and
  // that move counts against the same time.
  g_moving = 0x02;
  // The moving flag was preset just above, so at least one more status is awaited before the wheel
  // counts as standing.
  while (g_moving) {
    if (elapsed >= timeout_ms) {
      tb_printf("%s: timeout waiting for move to initial position, time=%d ms\n", op, elapsed);
      return ERR_CAN_NDW_HOME_ERROR;
    }
    if (int err = step(0x02, &g_moving)) return err;
  }
  return 0;
}

// Takes only function 0x280 from the focus and ND wheel node. A first byte of 0x0A stores home
// state 0x08 and moving 0x02; a following 0x00 clears both and, because the wheel was seen
// turning, sets the stop signal once.
void can_ndw_pdo_handler(sysInfo*, const canPdoMsg* m) {
  if ((m->cobId & 0x7F) != CAN_NODE_ID_FOCUS_NDW || (m->cobId & 0x780) != 0x280) return;
  g_home_state = m->data[0] & 0x18;
  g_moving = m->data[0] & 0x02;
  if (g_moving) {
    g_was_moving = true;
  } else if (g_was_moving) {
    can_ndw_event_set();
    g_was_moving = false;
  }
}

uint8_t can_ndw_home_state() { return g_home_state; }

// Each use defines a function that runs a drive access on one fixed node through on_node. The
// function's own name is passed as text, so the log line for a missing node names the wrapper that
// was called.
#define CAN_WRAP_READ(fn, ref, dmd, T) \
  int fn(sysInfo* si, T* out) { return on_node(si, ref, #fn, [&](uint8_t n) { return dmd(si, n, out); }); }
#define CAN_WRAP_WRITE(fn, ref, dmd, T) \
  int fn(sysInfo* si, T value) { return on_node(si, ref, #fn, [&](uint8_t n) { return dmd(si, n, value); }); }

CAN_WRAP_READ(can_read_rs_error, kRs, can_read_dmd_error, uint16_t)
CAN_WRAP_READ(can_read_rs_dd_control, kRs, can_read_dmd_motor1_control, uint8_t)
CAN_WRAP_WRITE(can_write_rs_dd_control, kRs, can_write_dmd_motor1_control, uint8_t)
CAN_WRAP_READ(can_read_rs_dd_status, kRs, can_read_dmd_motor1_status, uint8_t)
CAN_WRAP_WRITE(can_write_rs_dd_mode, kRs, can_write_dmd_motor1_mode, int)
CAN_WRAP_READ(can_read_rs_status, kRs, can_read_dmd_motor2_status, uint8_t)
CAN_WRAP_WRITE(can_write_rs_current, kRs, can_write_dmd_motor2_current, int16_t)
CAN_WRAP_READ(can_read_rs_maxCurrent, kRs, can_read_dmd_motor2_maxCurrent, uint16_t)
CAN_WRAP_READ(can_read_rs_position, kRs, can_read_dmd_motor2_position, uint8_t)
CAN_WRAP_READ(can_read_rs_keypress_mode, kRs, can_read_dmd_keypress_mode, uint8_t)
CAN_WRAP_WRITE(can_write_rs_keypress_mode, kRs, can_write_dmd_keypress_mode, uint8_t)
CAN_WRAP_READ(can_read_zoom_error, kZoom, can_read_dmd_error, uint16_t)
CAN_WRAP_READ(can_read_zoom_dd_control, kZoom, can_read_dmd_motor1_control, uint8_t)
CAN_WRAP_WRITE(can_write_zoom_dd_control, kZoom, can_write_dmd_motor1_control, uint8_t)
CAN_WRAP_READ(can_read_zoom_dd_status, kZoom, can_read_dmd_motor1_status, uint8_t)
CAN_WRAP_WRITE(can_write_zoom_dd_mode, kZoom, can_write_dmd_motor1_mode, int)
CAN_WRAP_READ(can_read_zoom_keypress_mode, kZoom, can_read_dmd_keypress_mode, uint8_t)
CAN_WRAP_WRITE(can_write_zoom_keypress_mode, kZoom, can_write_dmd_keypress_mode, uint8_t)
CAN_WRAP_READ(can_read_focus_keypress_mode, kFocus, can_read_dmd_keypress_mode, uint8_t)
CAN_WRAP_WRITE(can_write_focus_keypress_mode, kFocus, can_write_dmd_keypress_mode, uint8_t)
#undef CAN_WRAP_READ
#undef CAN_WRAP_WRITE

int can_write_zoom_dd_targetVel(sysInfo* si, float velocity) {
  int err = on_node(si, kZoom, "can_write_zoom_dd_targetVel",
                    [&](uint8_t n) { return can_write_dmd_motor1_targetVel(si, n, velocity); });
  // Remembered only after the node accepted it, so the field keeps the last velocity that was
  // really sent.
  if (!err) si->ddTargetVel = velocity;
  return err;
}

// Switches the disks by changing bit 0 of the control byte and writing the other bits back as
// read: 0x06 becomes 0x07 when switched on. The zoom node goes first, and an error there returns
// before the ring/spot node is touched.
int can_enable_dd(sysInfo* si, int on) {
  auto toggle = [&](int (*read)(sysInfo*, uint8_t*), int (*write)(sysInfo*, uint8_t)) {
    uint8_t c = 0;
    if (int err = read(si, &c)) return err;
    return write(si, on ? uint8_t(c | 1) : uint8_t(c & ~1u));
  };
  if (si->ddZoomAvail)
    if (int err = toggle(can_read_zoom_dd_control, can_write_zoom_dd_control)) return err;
  if (si->ringSpot && si->ddRsAvail) return toggle(can_read_rs_dd_control, can_write_rs_dd_control);
  return 0;
}

// *at_speed starts at 1 and any disk with error bit 0x20 set pulls it to 0; without disks it stays
// 1. A disk that is switched off returns its own error while *at_speed may still be 1, so check
// the return value first.
int can_dd_at_speed(sysInfo* si, int* at_speed) {
  *at_speed = 1;
  auto test = [&](int (*control)(sysInfo*, uint8_t*), int (*error)(sysInfo*, uint16_t*), int disabled) {
    uint8_t c = 0;
    if (int err = control(si, &c)) return err;
    if (!(c & 1)) return disabled;
    uint16_t e = 0;
    if (int err = error(si, &e)) return err;
    if (e & 0x20) *at_speed = 0;
    return 0;
  };
  if (si->ddZoomAvail)
    if (int err = test(can_read_zoom_dd_control, can_read_zoom_error, ERR_CAN_DD_ZOOM_DISABLED)) return err;
  if (si->ringSpot && si->ddRsAvail) return test(can_read_rs_dd_control, can_read_rs_error, ERR_CAN_DD_RS_DISABLED);
  return 0;
}

int can_beam_attenuated(sysInfo* si, int* attenuated) {
  *attenuated = 0;
  uint8_t status = 0;
  int err;
  // The zoom node is asked in preference to the ring/spot node. Status bit 0x08 set means the beam
  // is not attenuated; with neither node present the answer is 0.
  if (si->ddZoomAvail) err = can_read_zoom_dd_status(si, &status);
  else if (si->ddRsAvail) err = can_read_rs_dd_status(si, &status);
  else return 0;
  if (!err) *attenuated = (status & 8) ? 0 : 1;
  return err;
}

int can_wait_for_dd_at_speed(sysInfo* si, uint16_t timeout_ms) {
  if (si->ddZoomAvail || si->ddRsAvail) {
    int attenuated = 0;
    // Only a successful read that reports attenuation stops here; a failed read is ignored and the
    // speed check goes ahead.
    if (can_beam_attenuated(si, &attenuated) == 0 && attenuated) return ERR_BEAM_ATTENUATOR;
  }
  // The counter is wider than the 16-bit timeout, since a 16-bit one would wrap before reaching
  // timeouts close to 65535. A timeout of 1200 tests the speed at 0, 500 and 1000 ms; a timeout of
  // 0 fails without testing.
  for (uint32_t elapsed = 0; elapsed < timeout_ms; elapsed += 500) {
    int at_speed = 0;
    if (int err = can_dd_at_speed(si, &at_speed)) return err;
    if (at_speed) return 0;
    if (elapsed == 0) tb_printf("%s: Waiting for diffuser disks to be at desired speed\n", "can_wait_for_dd_at_speed");
    inst_sleep_ms(500);
    tb_flush_events();
    // An Escape typed while the disks spin up ends the wait and the Measure it is part of.
    if (tb_check_abort && tb_check_abort(nullptr)) return ERR_TIDEBASE_ABORTED;
  }
  return ERR_CAN_DD_NOT_AT_SPEED;
}

// A diffDiskRate other than -1 overrides everything else. Otherwise the current mode's rate
// decides: with a fraction of 0.5, a rate of 15 is divided to give 30 and a rate of 60 is
// multiplied to give 30. Rates above 75, a null si and a mode slot out of range give 64.
float can_dd_target_velocity(const sysInfo* si) {
  if (!si) return 64;
  if (si->diffDiskRate != -1) return si->diffDiskRate;
  const int mode = si->acqModeSlot;
  if (mode < 0 || mode >= si->primaryModeCount || mode >= 6) return 64;
  const float r = float(si->modeRates[mode]);
  if (r <= 30) return r / si->diffDiskFraction;
  if (r <= 75) return r * si->diffDiskFraction;
  return 64;
}

bool can_is_llc_driver_node(const canInfo* can) {
  // The casts make the comparison unsigned, whatever the signedness of the stored id. A null can
  // gives false, so the pulse-width functions then refuse the request.
  return can && (uint32_t(can->ledProductId) == 0x2672150D || uint32_t(can->ledProductId) == 0x26722381);
}
int can_write_led_setup(sysInfo*, uint8_t setup) { return led_write(0x2000, 1, setup, "can_write_led_setup"); }
int can_read_led_setup(sysInfo*, uint8_t* setup) {
  uint32_t v = 0;
  int err = led_read(0x2000, 1, "can_read_led_setup", &v);
  if (!err) *setup = uint8_t(v);
  return err;
}
int can_write_llc(sysInfo*, uint16_t level, int invert) {
  return led_write(0x2001, 2, invert ? uint16_t(~level) : level, "can_write_llc");
}
int can_read_llc(sysInfo*, uint16_t* level, int invert) {
  uint32_t v = 0;
  int err = led_read(0x2001, 2, "can_read_llc", &v);
  *level = invert ? uint16_t(~v) : uint16_t(v);
  return err;
}
int can_write_llc_avgcurlmt(sysInfo*, uint32_t limit) {
  if (limit > 1000) return ERR_PARAM_OUT_OF_RANGE;
  return led_write(0x2002, 2, limit, "can_write_llc_avgcurlmt");
}
int can_write_llc_fwdvlt(sysInfo*, uint32_t millivolts) {
  if (millivolts > 10000) return ERR_PARAM_OUT_OF_RANGE;
  return led_write(0x2004, 2, millivolts, "can_write_llc_fwdvlt");
}
int can_write_llc_phase(sysInfo*, uint32_t phase) {
  // Only the low 16 bits are checked and sent: 65626, which is 65536 + 90, is written as 90. Both
  // 0 and 360 are accepted.
  if ((phase & 0xFFFF) > 360) return ERR_PARAM_OUT_OF_RANGE;
  return led_write(0x2005, 2, phase & 0xFFFF, "can_write_llc_phase");
}
int can_read_llc_phase(sysInfo*, uint16_t* phase) {
  uint32_t v = 0;
  int err = led_read(0x2005, 2, "can_read_llc_phase", &v);
  if (!err) *phase = uint16_t(v);
  return err;
}
int can_write_llc_pwmfreq(sysInfo*, uint32_t hz) {
  if (hz > 1000000) return ERR_PARAM_OUT_OF_RANGE;
  // Four bytes wide, as the permitted 1000000 does not fit in 16 bits.
  return led_write(0x2006, 4, hz, "can_write_llc_pwmfreq");
}
int can_write_llc_plswidth(sysInfo* si, float width) {
  if (!can_is_llc_driver_node(si->can)) return ERR_CAN_HW_DOESNOT_UNDERSTAND_REQUEST;
  // The negated test also refuses NaN; both limits themselves are allowed.
  if (!(width >= 0 && width <= 16.78f)) return ERR_PARAM_OUT_OF_RANGE;
  return led_write(0x2010, 4, float_bits(width), "can_write_llc_plswidth");
}
int can_read_llc_plswidth(sysInfo* si, float* width) {
  if (!can_is_llc_driver_node(si->can)) return ERR_CAN_HW_DOESNOT_UNDERSTAND_REQUEST;
  uint32_t v = 0;
  int err = led_read(0x2010, 4, "can_read_llc_plswidth", &v);
  if (!err) std::memcpy(width, &v, 4);
  return err;
}
int can_read_led_version(sysInfo* si, uint16_t* major, uint16_t* minor) {
  return can_read_version(si, kLed, major, minor);
}

int can_set_llc_range(sysInfo* si, int range) {
  const char* op = "can_set_llc_range";
  int err = 0;
  // The LED functions called below ignore si and would go to the bus on any board, so the board
  // type is checked here.
  if (si->board_type != kBoardCan) {
    err = ERR_WRONG_INSTR_BOARD;
  } else {
    const sysLlcSet* llc = inst_current_llc(si);
    // Used for any range other than 0 and 1; 1000 is also the largest current limit
    // can_write_llc_avgcurlmt accepts.
    uint32_t limit = 1000, volts = 4500;
    if (range == 0) limit = llc->curLimitA, volts = llc->fwdVoltageA;
    if (range == 1) limit = llc->curLimitB, volts = llc->fwdVoltageB;
    // A zero limit or voltage means leave that register alone: with a limit of 0 and 3000 mV, only
    // the voltage is written. If the current limit fails, the voltage is not sent.
    if (limit) err = can_write_llc_avgcurlmt(si, limit);
    if (!err && volts) err = can_write_llc_fwdvlt(si, volts);
  }
  if (err) tb_printf("%s failed: %s\n", op, tb_err_name(err));
  return err;
}
