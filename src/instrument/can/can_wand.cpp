#include "instrument/can/can_wand.h"

#include <cstring>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "instrument/board_link.h"
#include "instrument/can/can_bridge.h"
#include "instrument/can/can_nodes.h"
#include "instrument/inst_dispatch.h"

namespace {

// The registers a push or pop writes, in order, with what decides whether each is written.
struct KeypressRegister {
  const char* name;
  uint8_t canKeypressState::*field;
  uint8_t canInfo::*current;
  int (*write)(sysInfo*, uint8_t);
  bool (*fitted)(const sysInfo*);
};
const KeypressRegister kRegisters[] = {
    {"zoom", &canKeypressState::zoom, &canInfo::zoomKeypressMode, can_write_zoom_keypress_mode,
     [](const sysInfo* si) { return si->ddZoomAvail != 0; }},
    {"focus", &canKeypressState::focus, &canInfo::focusKeypressMode, can_write_focus_keypress_mode,
     [](const sysInfo* si) { return si->useFocusNdw == 1; }},
    {"ring/spot", &canKeypressState::rs, &canInfo::rsKeypressMode, can_write_rs_keypress_mode,
     [](const sysInfo* si) { return si->ringSpot && si->ddRsAvail; }},
};

// Writes the registers that differ; on a failure writes back those already written and answers
// the failure's error.
int write_state(sysInfo* si, const canKeypressState& next, const char* op) {
  canInfo* c = si->can;
  int written = 0, err = 0;
  for (const KeypressRegister& r : kRegisters) {
    if (!r.fitted(si) || next.*r.field == c->*r.current) {
      ++written;
      continue;
    }
    if ((err = r.write(si, next.*r.field))) {
      tb_printf("%s: error writing %s keypress register (%s)\n", op, r.name, tb_err_name(err));
      break;
    }
    ++written;
  }
  if (!err) return 0;
  for (int i = 0; i < written; ++i) {
    const KeypressRegister& r = kRegisters[i];
    if (!r.fitted(si) || next.*r.field == c->*r.current) continue;
    if (int e = r.write(si, c->*r.current))
      tb_printf("%s: error restoring %s keypress register (%s)\n", op, r.name, tb_err_name(e));
  }
  return err;
}

canKeypressState current(const canInfo* c) { return {c->rsKeypressMode, c->zoomKeypressMode, c->focusKeypressMode}; }
void set_current(canInfo* c, const canKeypressState& s) {
  c->rsKeypressMode = s.rs, c->zoomKeypressMode = s.zoom, c->focusKeypressMode = s.focus;
}

void pause_250() {
  inst_sleep_ms(250);
  tb_flush_events();
}

}  // namespace

int can_wand_stack_create(sysInfo* si, int32_t size) {
  const char* op = "can_wand_stack_create";
  if (size < 1) return tb_printf("%s: size must be greater than zero.\n", op), ERR_INVALID_PARAM;
  if (!si) return tb_printf("%s: sysInfo pointer is NULL.\n", op), ERR_SYS_INFO_NOT_AVAIL;
  canInfo* c = si->can;
  if (!c) return tb_printf("%s: canInfo pointer is NULL.\n", op), ERR_CAN_NOT_AVAIL;
  if (c->wandStack && c->wandCapacity >= size) return 0;
  void* grown = dm_alloc(size_t(size) * 3);
  if (!grown) return ERR_NO_MEM;
  if (c->wandStack) {
    std::memcpy(grown, c->wandStack, size_t(c->wandCapacity) * 3);
    dm_free(c->wandStack);
  } else {
    c->wandTop = -1;
  }
  c->wandStack = static_cast<uint8_t(*)[3]>(grown);
  c->wandCapacity = size;
  return 0;
}

int can_wand_stack_push(sysInfo* si, const canKeypressState* state) {
  const char* op = "can_wand_stack_push";
  if (!si) return tb_printf("%s: sysInfo pointer is NULL.\n", op), ERR_SYS_INFO_NOT_AVAIL;
  if (!inst_has_wand(si)) return 0;
  canInfo* c = si->can;
  if (!c) return tb_printf("%s: canInfo pointer is NULL.\n", op), ERR_CAN_NOT_AVAIL;
  if (!state) return tb_printf("%s: info pointer is NULL.\n", op), ERR_INVALID_PARAM;
  if (!c->wandStack)
    if (int err = can_wand_stack_create(si, 10)) return err;
  if (c->wandTop < -1) return tb_printf("%s: invalid stack index %d\n", op, c->wandTop), ERR_INVALID_PARAM;
  if (c->wandTop + 1 >= c->wandCapacity)
    if (int err = can_wand_stack_create(si, c->wandCapacity + 10)) return err;
  if (int err = write_state(si, *state, op)) return err;
  const canKeypressState old = current(c);
  uint8_t* item = c->wandStack[++c->wandTop];
  item[0] = old.rs, item[1] = old.zoom, item[2] = old.focus;
  set_current(c, *state);
  return 0;
}

int can_wand_stack_pop(sysInfo* si) {
  const char* op = "can_wand_stack_pop";
  if (!si) return tb_printf("%s: sysInfo pointer is NULL.\n", op), ERR_SYS_INFO_NOT_AVAIL;
  if (!inst_has_wand(si)) return 0;
  canInfo* c = si->can;
  if (!c) return tb_printf("%s: canInfo pointer is NULL.\n", op), ERR_CAN_NOT_AVAIL;
  if (!c->wandStack) return tb_printf("%s: wand stack is NULL.\n", op), ERR_INVALID_PARAM;
  if (c->wandTop < 0) return tb_printf("%s: invalid stack index %d\n", op, c->wandTop), 0;
  const uint8_t* item = c->wandStack[c->wandTop];
  const canKeypressState saved{item[0], item[1], item[2]};
  if (int err = write_state(si, saved, op)) return err;
  --c->wandTop;
  set_current(c, saved);
  return 0;
}

void can_kp_mode_set_bit0(uint8_t* mode, int on) { *mode = on ? uint8_t(*mode | 1) : uint8_t(*mode & ~1u); }
void can_kp_mode_set_bit1(uint8_t* mode, int on) { *mode = on ? uint8_t(*mode | 2) : uint8_t(*mode & ~2u); }

int can_get_rs_mode(sysInfo* si, uint8_t* mode) {
  *mode = 255;
  if (!si->ddRsAvail) return 0;
  uint8_t position = 0;
  if (int err = can_read_rs_position(si, &position)) return err;
  *mode = position == 1 ? 0 : position == 2 ? 1 : 255;
  return 0;
}

int can_set_rs_mode(sysInfo* si, int mode, int wait) {
  if (!si) return ERR_SYS_INFO_NOT_AVAIL;
  if (mode != 0 && mode != 1) return ERR_INVALID_PARAM;
  if (si->board_type != kBoardCan || !inst_can_select_ring_spot(si)) return 0;
  if (si->ddRsAvail) {
    uint8_t now = 255;
    if (can_get_rs_mode(si, &now) == 0 && now == mode) return 0;
  }
  uint8_t keypress = 0;
  if (int err = can_read_rs_keypress_mode(si, &keypress)) return err;
  const bool cleared = keypress & 2;
  if (cleared)
    if (int err = can_write_rs_keypress_mode(si, uint8_t(keypress & ~2u))) return err;
  uint16_t limit = 0;
  int err = can_read_rs_maxCurrent(si, &limit);
  if (!err) err = can_write_rs_current(si, int16_t(mode == 0 ? int(limit) : -int(limit)));
  if (!err && wait) {
    pause_250();
    const int t = si->system_type;
    if ((t == 23 || t == 30 || t == 32) && si->ddRsAvail) {
      for (int pauses = 1;; ++pauses) {
        uint8_t status = 0;
        if ((err = can_read_rs_status(si, &status)) || !(status & 2)) break;
        if (pauses == 501) {
          err = ERR_RS_TIMEOUT;
          break;
        }
        pause_250();
      }
    }
  }
  if (cleared) {
    const int back = can_write_rs_keypress_mode(si, keypress);
    if (!err) err = back;
  }
  return err;
}

int can_aux_motor_set_av(sysInfo* si, int mode) {
  if (si->system_type != kSystemOtherCan26) return 0;
  int err = can_write_dmd_motor2_current(si, CAN_NODE_ID_AUX_MOTOR, int16_t(mode == 1 ? 500 : -500));
  if (err) return err == ERR_CAN_SDO_DMD_ERROR ? ERR_CAN_AUX_MOTOR_ERROR : err;
  for (int poll = 0; poll < 21; ++poll) {
    pause_250();
    uint8_t status = 0;
    if ((err = can_read_dmd_motor2_status(si, CAN_NODE_ID_AUX_MOTOR, &status)))
      return err == ERR_CAN_SDO_DMD_ERROR ? ERR_CAN_SDO_AUX_MOTOR_ERROR : err;
    if (!(status & 2)) return 0;
  }
  return ERR_AV_TIMEOUT;
}
