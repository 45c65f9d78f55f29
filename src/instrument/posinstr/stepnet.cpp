/*
 * Runs two kinds of encoder interpolator by reading and writing numbered objects on a CAN node.
 * Open, init and close are written once and take a StepnetKind, which the public functions supply;
 * the position calls add the scale that turns counts into millimetres. The node id is parsed from
 * the record's device text on each call that needs it, so nothing about the node is cached. Init
 * must follow open, since it refuses a handle of -1, and it sets the count to zero.
 */
#include "instrument/posinstr/stepnet.h"

#include <cstdlib>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "core/system/timer.h"
#include "instrument/board_link.h"
#include "instrument/can/can_registers.h"
#include "instrument/posinstr/pos_instr_ctrl.h"

namespace {

constexpr uint16_t kStepnetStatus = 0x2190, kStepnetControl = 0x2194, kStepnetPosition = 0x2240;
// Covers bits 5 and 7 of the status word; if either is set the node counts as being in error.
constexpr uint32_t kErrorBits = 0xA0;
constexpr uint32_t kResetBit = 0x04;
constexpr int32_t kResetHoldMs = 100, kResetSettleMs = 1000;
constexpr uint8_t kLargestNode = 127;

// The two kinds differ in their scale and in the names their lines carry.
struct StepnetKind {
  // Compared with the record's posInstrType; the strings only name the caller in log lines and
  // have no effect on the bus.
  int32_t type;
  const char *open, *init, *close;
  const char *status, *reset, *set_position, *position;
};
constexpr StepnetKind kRenishaw{11, "pi_renishaw_stepnet_open", "pi_renishaw_stepnet_init", "pi_renishaw_stepnet_close",
                         "get_renishaw_status", "reset_renishaw", "set_renishaw_position", "get_renishaw_position"};
constexpr StepnetKind kGeneric{12, "pi_stepnet_open", "pi_stepnet_init", "pi_stepnet_close",
                        "get_status", "reset_stepnet", "set_position", "get_position"};

// Hands the error back unchanged, so that it can wrap a return value; success is not logged.
int stepnet_logged(int e, const char* who) {
  if (e) tb_printf("%s: %s\n", who, tb_err_name(e));
  return e;
}

// Keeps two failures apart: the return value tells of the transfer, bits of the node's own state.
// A status of 0x24 gives bits 0x20, because 0x04 is not an error bit.
int error_bits(uint8_t node, const StepnetKind& k, uint32_t* bits) {
  uint32_t status = 0;
  *bits = 0;
  if (int e = can_read_value(node, kStepnetStatus, 0, 2, ERR_CAN_SDO_DMI_ERROR, k.status, &status)) return e;
  *bits = status & kErrorBits;
  return 0;
}

// The reset bit held for its time, then the control word as it was and the interpolator's restart.
int reset_node(uint8_t node, const StepnetKind& k) {
  uint32_t control = 0;
  // The present control word is read first so that its other bits survive: with 0x01 the node is
  // sent 0x05 and, after the hold, 0x01 again.
  if (int e = can_read_value(node, kStepnetControl, 0, 2, ERR_CAN_SDO_DMI_ERROR, k.reset, &control)) return e;
  if (int e = can_write_value(node, kStepnetControl, 0, 2, control | kResetBit, ERR_CAN_SDO_DMI_ERROR, k.reset)) return e;
  inst_sleep_ms(kResetHoldMs);
  if (int e = can_write_value(node, kStepnetControl, 0, 2, control, ERR_CAN_SDO_DMI_ERROR, k.reset)) return e;
  // The node needs this time before it is spoken to again; init_kind reads its status straight
  // after.
  inst_sleep_ms(kResetSettleMs);
  return 0;
}

int read_count(uint8_t node, const StepnetKind& k, int32_t* count) {
  uint32_t raw = 0;
  const int e = can_read_value(node, kStepnetPosition, 0, 4, ERR_CAN_SDO_DMI_ERROR, k.position, &raw);
  *count = int32_t(raw);
  return e;
}

int open_kind(sysInfo* si, const StepnetKind& k) {
  // The null test has to stay first, as the later conditions read the record. No transfer takes
  // place in an open: a node that does not answer is noticed only at init.
  int e = !si                          ? ERR_SYS_INFO_NOT_AVAIL
          : si->board_type != kBoardCan ? ERR_WRONG_INSTR_BOARD
          : si->posInstrType != k.type  ? ERR_INVALID_PARAM
                                        : 0;
  uint8_t node = 0;
  if (!e) e = get_can_node_id_for_stepnet_device(si, &node);
  if (!e) {
    si->posInstrHandle = 1;
    // Data left from an earlier use is freed here and the pointer cleared, so that a later close
    // does not free it twice.
    if (si->posInstrData) dm_free(si->posInstrData);
    si->posInstrData = nullptr;
  }
  return stepnet_logged(e, k.open);
}

int init_kind(sysInfo* si, const StepnetKind& k, uint8_t force_reset) {
  int e = !si                          ? ERR_SYS_INFO_NOT_AVAIL
          : si->posInstrType != k.type  ? ERR_INVALID_PARAM
          : si->posInstrHandle == -1    ? ERR_NO_POSITION_INSTR
                                        : 0;
  uint8_t node = 0;
  if (!e) e = get_can_node_id_for_stepnet_device(si, &node);
  uint32_t bits = 0;
  // With force_reset 0 the node is reset only if it reports an error; with 1 it is reset without
  // asking. Any other value skips both the check and the reset.
  if (!e && force_reset == 0) e = error_bits(node, k, &bits);
  if (!e && (force_reset == 1 || bits)) {
    e = reset_node(node, k);
    // The error bits are read again because a reset may not clear them; if they persist, init
    // fails and the count is not set to zero.
    if (!e) e = error_bits(node, k, &bits);
    if (!e && bits) e = ERR_POS_INSTR_INIT;
  }
  // Makes the present place the origin: later counts are relative to where the axis stood at this
  // moment.
  if (!e) e = can_write_value(node, kStepnetPosition, 0, 4, 0, ERR_CAN_SDO_DMI_ERROR, k.set_position);
  if (e) {
    char stamp[64];
    u_timestamp(stamp);
    tb_printf("%s %s: Error initializing: %s\n", stamp, k.init, tb_err_name(e));
  }
  return e;
}

// One count behind a clean error check.
int checked_count(const sysInfo* si, const StepnetKind& k, int32_t* count) {
  uint8_t node = 0;
  // Also covers a null record, which gives ERR_INVALID_PARAM. Neither the kind nor the open state
  // is tested on this path.
  if (int e = get_can_node_id_for_stepnet_device(si, &node)) return e;
  uint32_t bits = 0;
  if (int e = error_bits(node, k, &bits)) return e;
  // A count from a node in error is not even read, so count keeps the caller's value.
  if (bits) return ERR_POS_INSTR_READ;
  return read_count(node, k, count);
}

int close_kind(sysInfo* si, const StepnetKind& k) {
  const int e = !si ? ERR_SYS_INFO_NOT_AVAIL : si->posInstrType != k.type ? ERR_INVALID_PARAM : 0;
  // Closing an instrument that is already closed succeeds and changes nothing. The node itself is
  // not told.
  if (!e && si->posInstrHandle != -1) {
    si->posInstrHandle = -1;
    if (si->posInstrData) dm_free(si->posInstrData);
    si->posInstrData = nullptr;
  }
  return stepnet_logged(e, k.close);
}

}  // namespace

double stepnet_renishaw_mm(double counts, double index_air) {
  // 64 counts make two wavelengths in air, so 32 counts are one. The factor 1000 turns metres into
  // millimetres. The index must not be 0.
  return 1000.0 * 2.0 * (kPiVacuumWavelength / index_air) * counts / 64.0;
}

int get_can_node_id_for_stepnet_device(const sysInfo* si, uint8_t* node) {
  const char* who = "get_can_node_id_for_stepnet_device";
  *node = 0;
  // A null record and a null text are treated alike, so callers need not test the record first.
  const char* text = si ? si->posInstrNames[0] : nullptr;
  if (!text) {
    tb_printf("%s: posInstrDevice value is NULL\n", who);
    return ERR_INVALID_PARAM;
  }
  char* end = nullptr;
  const long id = std::strtol(text, &end, 10);
  // A CAN node id is at most 127; a larger number would address another node.
  if (end == text || id < 1 || id > kLargestNode) {
    tb_printf("%s: posInstrDevice value \"%s\" is not a valid CAN node ID\n", who, text);
    return ERR_INVALID_PARAM;
  }
  *node = uint8_t(id);
  return 0;
}

int get_scale_factor_for_stepnet_device(const sysInfo* si, double* scale) {
  const char* who = "get_scale_factor_for_stepnet_device";
  *scale = 0;
  const char* text = si ? si->posInstrNames[1] : nullptr;
  if (!text) {
    tb_printf("%s: posInstrConfig value is NULL\n", who);
    return ERR_INVALID_PARAM;
  }
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  // Zero is refused because it would turn each position into 0. A negative factor is accepted and
  // reverses the direction.
  if (end == text || value == 0) {
    tb_printf("%s: posInstrConfig value \"%s\" is not a valid scale factor\n", who, text);
    return ERR_INVALID_PARAM;
  }
  *scale = value;
  return 0;
}

int pi_renishaw_stepnet_open(sysInfo* si) { return open_kind(si, kRenishaw); }
int pi_stepnet_open(sysInfo* si) { return open_kind(si, kGeneric); }
int pi_renishaw_stepnet_init(sysInfo* si, uint8_t force_reset) { return init_kind(si, kRenishaw, force_reset); }
int pi_stepnet_init(sysInfo* si, uint8_t force_reset) { return init_kind(si, kGeneric, force_reset); }
int pi_renishaw_stepnet_close(sysInfo* si) { return close_kind(si, kRenishaw); }
int pi_stepnet_close(sysInfo* si) { return close_kind(si, kGeneric); }

// On failure mm is left as it was, so the return value must be looked at first.
int pi_renishaw_stepnet_read_pos(sysInfo* si, double index_air, double* mm) {
  int32_t count = 0;
  if (int e = checked_count(si, kRenishaw, &count)) return e;
  *mm = stepnet_renishaw_mm(count, index_air);
  return 0;
}

int pi_stepnet_read_pos(sysInfo* si, double* mm) {
  // The node is named before the scale is read.
  uint8_t node = 0;
  // The node found here is not used again, as checked_count parses it anew. With both texts bad,
  // the caller hears of the node id. A scale of 0.001 and a count of 2500 give 2.5 mm.
  if (int e = get_can_node_id_for_stepnet_device(si, &node)) return e;
  double scale = 0;
  if (int e = get_scale_factor_for_stepnet_device(si, &scale)) return e;
  int32_t count = 0;
  if (int e = checked_count(si, kGeneric, &count)) return e;
  *mm = scale * count;
  return 0;
}

int pi_renishaw_stepnet_read_avg_pos(sysInfo* si, double index_air, int32_t readings, double* mm) {
  // Also keeps the division below from dividing by zero.
  if (readings < 1) return ERR_INVALID_PARAM;
  uint8_t node = 0;
  if (int e = get_can_node_id_for_stepnet_device(si, &node)) return e;
  uint32_t bits = 0;
  if (int e = error_bits(node, kRenishaw, &bits)) return e;
  if (bits) return ERR_POS_INSTR_READ;
  // A double, so that many large 32-bit counts cannot overflow the sum and the mean keeps its
  // fraction: 10 and 11 give 10.5 counts.
  double sum = 0;
  for (int32_t i = 0; i < readings; ++i) {
    int32_t count = 0;
    if (int e = read_count(node, kRenishaw, &count)) return e;
    sum += count;
  }
  // The loop reads counts without looking at the status, to save a transfer per reading; an error
  // still standing after it makes the whole mean invalid.
  if (int e = error_bits(node, kRenishaw, &bits)) return e;
  if (bits) return ERR_POS_INSTR_READ;
  *mm = stepnet_renishaw_mm(sum / readings, index_air);
  return 0;
}
