// The CAN closed-loop amplifiers over their CANopen objects: statusword and manufacturer status,
// controlword fault reset, position window and following error, and the focus amplifier's loop
// switch, with the home-ok flag kept against the CAN DMI node.
#include "instrument/motion/drivers/ccl_amplifier.h"

#include <cmath>
#include <cstdlib>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/sys_info.h"
#include "instrument/board_link.h"

// Zero-initialised, so each pointer is null until it is filled, and the code below tests a hook
// before it first uses it.
mcCclHooks mc_ccl_hooks{};

namespace {

constexpr uint16_t kStatusword = 0x6041, kManufacturerStatus = 0x1002, kControlword = 0x6040;
constexpr uint16_t kPositionInternal = 0x6063, kPositionWindow = 0x6067, kFollowingError = 0x60F4;
constexpr uint16_t kLoopSwitch = 0x21D6;
// The fault bit is looked for in the statusword, the reset bit is raised in the controlword, and
// the loop bit belongs to the loop switch object.
constexpr uint16_t kFaultBit = 1u << 3, kFaultReset = 1u << 7, kLoopClosed = 1u << 1;
constexpr uint32_t kAmplifierFault = 0x80000;
constexpr int kResetSettleMs = 2000, kDmiResetSettleMs = 1000;
constexpr int64_t kSettleSeconds = 5;

int read(uint8_t node, uint16_t index, void* buffer, uint32_t size, const char* caller) {
  return mc_ccl_hooks.sdo_read ? mc_ccl_hooks.sdo_read(node, index, buffer, size, caller) : ERR_MC_NOT_AVAIL;
}
int write(uint8_t node, uint16_t index, const void* buffer, uint32_t size, const char* caller) {
  return mc_ccl_hooks.sdo_write ? mc_ccl_hooks.sdo_write(node, index, buffer, size, caller) : ERR_MC_NOT_AVAIL;
}

// The axis must be a closed-loop axis; its node.
int closed_loop_node(const mcInfo* mc, int axis, const char* op, uint8_t* node) {
  // The range test stands first because it guards the index into mc->axis; on refusal the node is
  // left unset, so callers go on only when the result is 0.
  if (axis < 0 || axis >= kMcAxes || !mc->axis[axis].can_closed_loop) {
    tb_printf("%s: mci->axis[axis].can_closed_loop == FALSE\n", op);
    return ERR_INTERNAL_TB;
  }
  return mc_ccl_axis_node(mc, axis, node);
}

// Two independent sources count as a fault: bit 3 of the statusword or the amplifier bit of the
// manufacturer status. Either one is enough.
bool faulted(uint16_t status, uint32_t status2) { return (status & kFaultBit) || (status2 & kAmplifierFault); }

int64_t now_sec() { return inst_time_sec(); }

int logged(const char* op, int err) {
  if (err) tb_printf("%s: %s\n", op, tb_err_name(err));
  return err;
}

}  // namespace

// The node follows from the role an axis plays, not from its index. With z_axis set to 3, axis 3
// matches at i = 2 and gets 16 + 2 * 2 = 20. The first matching role wins, and *node is untouched
// when no role matches.
int mc_ccl_axis_node(const mcInfo* mc, int axis, uint8_t* node) {
  if (axis < 0 || axis > 5) return ERR_MC_INVALID_AXIS;
  const uint16_t order[] = {mc->x_axis, mc->y_axis, mc->z_axis, mc->p_axis, mc->r_axis};
  for (int i = 0; i < 5; ++i)
    if (order[i] == axis) {
      *node = uint8_t(16 + 2 * i);
      return 0;
    }
  return ERR_MC_INVALID_AXIS;
}

int mc_ccl_get_amplifier_status(mcInfo* mc, int axis, uint16_t* status, uint32_t* status2) {
  const char* op = "mc_ccl_get_amplifier_status";
  uint8_t node = 0;
  int err = closed_loop_node(mc, axis, op, &node);
  uint16_t s = 0;
  uint32_t s2 = 0;
  if (!err) err = read(node, kStatusword, &s, 2, op);
  if (!err) err = read(node, kManufacturerStatus, &s2, 4, op);
  // Leaving here keeps the cached status, its time and the caller's outputs at their former
  // values, so status and status2 come from the same successful pair of reads.
  if (err) return err;
  mcAxis& a = mc->axis[axis];
  a.ccl_status = s, a.ccl_status2 = s2, a.ccl_time = now_sec();
  *status = s, *status2 = s2;
  return 0;
}

// Reads the controlword first so that its other bits survive the reset, then writes it with the
// reset bit low and again with it high.
int mc_ccl_reset_amplifier(mcInfo* mc, int axis) {
  const char* op = "mc_ccl_reset_amplifier";
  uint8_t node = 0;
  int err = closed_loop_node(mc, axis, op, &node);
  uint16_t control = 0;
  if (!err) err = read(node, kControlword, &control, 2, op);
  // The reset acts on the rising edge of the fault-reset bit.
  if (!err) {
    // The low write is needed even after an earlier reset left the bit set. A control of 0x008F is
    // written as 0x000F and then as 0x008F, which gives the edge; writing 0x008F alone would give
    // none.
    const uint16_t low = uint16_t(control & ~kFaultReset);
    err = write(node, kControlword, &low, 2, op);
  }
  if (!err) {
    const uint16_t high = uint16_t(control | kFaultReset);
    err = write(node, kControlword, &high, 2, op);
  }
  // The internal position is zeroed once the reset is written, so counts from before the reset no
  // longer apply afterwards.
  if (!err) {
    const int32_t zero = 0;
    err = write(node, kPositionInternal, &zero, 4, op);
  }
  return err;
}

// A return of 0 means that the status could be read, not that the amplifier is free of faults; the
// caller has to look at *ok. Home-ok is cleared on a fault even when no reset is asked for, and a
// successful reset does not bring it back.
int mc_ccl_amplifier_ok(mcInfo* mc, int axis, int reset, uint8_t* ok) {
  if (ok) *ok = 0;
  uint16_t s = 0;
  uint32_t s2 = 0;
  if (int err = mc_ccl_get_amplifier_status(mc, axis, &s, &s2)) return err;
  if (!faulted(s, s2)) {
    if (ok) *ok = 1;
    return 0;
  }
  (void)mc_ccl_set_home_ok(mc, axis, 0);
  if (reset != 1) return 0;
  if (int err = mc_ccl_reset_amplifier(mc, axis)) return err;
  // The amplifier gets two seconds to act on the reset before its status is read again, and that
  // second reading alone decides *ok.
  inst_sleep_ms(kResetSettleMs);
  tb_flush_events();
  if (int err = mc_ccl_get_amplifier_status(mc, axis, &s, &s2)) return err;
  if (ok) *ok = faulted(s, s2) ? 0 : 1;
  return 0;
}

int mc_ccl_get_amplifier_position_window(mcInfo* mc, int axis, int32_t* window) {
  const char* op = "mc_ccl_get_amplifier_position_window";
  uint8_t node = 0;
  int err = closed_loop_node(mc, axis, op, &node);
  if (!err) err = read(node, kPositionWindow, window, 4, op);
  return err;
}

int mc_ccl_get_amplifier_position_error(mcInfo* mc, int axis, int32_t* error) {
  const char* op = "mc_ccl_get_amplifier_position_error";
  uint8_t node = 0;
  int err = closed_loop_node(mc, axis, op, &node);
  if (!err) err = read(node, kFollowingError, error, 4, op);
  return err;
}

// The loop switch is the focus amplifier's whichever closed-loop axis asks.
int mc_ccl_get_closed_loop(mcInfo* mc, int axis, uint8_t* closed) {
  const char* op = "mc_ccl_get_closed_loop";
  *closed = 0;
  uint8_t node = 0;
  int err = closed_loop_node(mc, axis, op, &node);
  // The asked axis has served its purpose once it passed the closed-loop check; its node is
  // replaced by the focus axis's node before the transfer.
  if (!err) err = mc_ccl_axis_node(mc, mc->z_axis, &node);
  uint16_t v = 0;
  if (!err) err = read(node, kLoopSwitch, &v, 2, op);
  if (!err) *closed = (v & kLoopClosed) ? 1 : 0;
  return err;
}

int mc_ccl_set_closed_loop(mcInfo* mc, int axis, int on) {
  const char* op = "mc_ccl_set_closed_loop";
  uint8_t node = 0;
  int err = closed_loop_node(mc, axis, op, &node);
  if (!err) err = mc_ccl_axis_node(mc, mc->z_axis, &node);
  // Just the value 1 closes the loop; 2 or -1 opens it like 0. The whole word is written, not
  // merged with what the object held.
  const uint16_t v = on == 1 ? kLoopClosed : 0;
  if (!err) err = write(node, kLoopSwitch, &v, 2, op);
  return err;
}

int mc_ccl_set_z_closed_loop(sysInfo* si, int on) {
  const char* op = "mc_ccl_set_z_closed_loop";
  // The order of the tests matters: the controller pointer is tested before it is followed, and
  // z_axis is compared with MC_AXIS_NOT_FOUND before it is used as an index.
  const char* missing = !si->zExternalClosedLoop                       ? "sip->zExternalClosedLoop == FALSE"
                        : !si->motionCtrlInfo                          ? "sip->motionCtrlInfo == NULL"
                        : si->motionCtrlInfo->z_axis == MC_AXIS_NOT_FOUND ? "mci->z_axis == MC_AXIS_NOT_FOUND"
                        : !si->motionCtrlInfo->axis[si->motionCtrlInfo->z_axis].can_closed_loop
                            ? "mci->axis[mci->z_axis].can_closed_loop == FALSE"
                            : nullptr;
  if (missing) {
    tb_printf("%s\n", missing);
    return logged(op, ERR_INTERNAL_TB);
  }
  return logged(op, mc_ccl_set_closed_loop(si->motionCtrlInfo, si->motionCtrlInfo->z_axis, on));
}

int mc_ccl_set_home_ok(mcInfo* mc, int axis, int ok) {
  const char* op = "mc_ccl_set_home_ok";
  uint8_t node = 0;
  int err = closed_loop_node(mc, axis, op, &node);
  // Setting the flag needs the DMI node to drop its home request first; if that fails, the flag
  // stays as it was. Clearing is local and sends nothing to the node.
  if (!err && ok == 1) {
    err = mc_ccl_hooks.dmi_reset_home_required ? mc_ccl_hooks.dmi_reset_home_required() : ERR_MC_NOT_AVAIL;
    if (!err) mc->axis[axis].ccl_home_ok = 1;
  } else if (!err) {
    mc->axis[axis].ccl_home_ok = 0;
  }
  return logged(op, err);
}

int mc_ccl_get_home_ok(mcInfo* mc, int axis, uint8_t* ok) {
  const char* op = "mc_ccl_get_home_ok";
  *ok = 0;
  uint8_t node = 0;
  int err = closed_loop_node(mc, axis, op, &node);
  if (!err && mc->axis[axis].ccl_home_ok == 1) {
    // Starts at 1 so that homing counts as required until the node says otherwise. When the query
    // fails, *ok stays 0 but the stored flag is kept for the next call.
    uint8_t required = 1;
    err = mc_ccl_hooks.dmi_get_home_required ? mc_ccl_hooks.dmi_get_home_required(&required) : ERR_MC_NOT_AVAIL;
    if (!err && required) mc->axis[axis].ccl_home_ok = 0;
    if (!err) *ok = required ? 0 : 1;
  }
  return logged(op, err);
}

// The first call just stamps *start, and later calls return unsettled until more than five seconds
// have passed. With *start at 100, a call at 105 still waits and one at 106 does the check. The
// check opens the loop, compares the following error with the window, and closes the loop again
// whether or not the comparison passed.
int mc_ccl_check_settled(mcInfo* mc, int axis, int64_t* start, uint8_t* settled) {
  *settled = 0;
  const int64_t now = now_sec();
  if (*start == 0) {
    *start = now;
    return 0;
  }
  if (now - *start <= kSettleSeconds) return 0;
  if (int err = mc_ccl_set_closed_loop(mc, axis, 0)) return err;
  int32_t window = 0, error = 0;
  int err = mc_ccl_get_amplifier_position_window(mc, axis, &window);
  if (!err) err = mc_ccl_get_amplifier_position_error(mc, axis, &error);
  if (!err) {
    // Twice the window, rounded: a window of 10 gives 20.5, cut to 20, so an error of -20 is
    // settled and one of 21 is a timeout.
    const int64_t limit = int64_t(2.0 * window + 0.5);
    // Widening before taking the magnitude matters for the lowest 32-bit value, whose magnitude
    // does not fit in 32 bits.
    if (std::llabs(int64_t(error)) > limit) err = ERR_MC_CAN_CLOSED_LOOP_TIMEOUT;
    else *settled = 1;
  }
  (void)mc_ccl_set_closed_loop(mc, axis, 1);
  return err;
}

// Brings the parts up in dependency order: DMI node, then amplifier with a fault reset if needed,
// then the loop switch. Each step runs only if the one before succeeded, so the loop is not closed
// on a faulted amplifier.
int mc_ccl_init(mcInfo* mc, int axis) {
  const char* op = "mc_ccl_init";
  uint32_t status = 0;
  int err = mc_ccl_hooks.dmi_read_all_status ? mc_ccl_hooks.dmi_read_all_status(&status) : ERR_MC_NOT_AVAIL;
  // Bit 0 of the status is the busy sign. A node that is not busy skips the reset and its
  // one-second wait.
  if (!err && (status & 1)) {
    // The status read after the reset decides: a node that stays busy fails its reset as well.
    if (mc_ccl_hooks.dmi_reset) (void)mc_ccl_hooks.dmi_reset();
    inst_sleep_ms(kDmiResetSettleMs);
    tb_flush_events();
    err = mc_ccl_hooks.dmi_read_all_status(&status);
    if (!err && (status & 1)) err = ERR_MC_CAN_CLOSED_LOOP_DMI_INIT;
  }
  uint8_t ok = 0;
  if (!err) err = mc_ccl_amplifier_ok(mc, axis, 1, &ok);
  if (!err && !ok) err = ERR_MC_CAN_CLOSED_LOOP_AMP_INIT;
  if (!err) err = mc_ccl_set_closed_loop(mc, axis, 1);
  if (err) tb_printf("%s failed: %s\n", op, tb_err_name(err));
  return err;
}
