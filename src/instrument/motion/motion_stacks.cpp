// The joystick and position-report stacks: automated operations switch the joysticks and the
// position reports off for their duration and give the operator back exactly what was on before,
// however the operations nest.
#include "core/errors.h"
#include "core/hooks.h"
#include "instrument/motion/motion.h"

namespace motion_stacks_local {

constexpr int kStackGrowth = 10;
// Bit i of a mask stands for axis i, so 0x3F means that axes 0 to 5 are all on.
constexpr uint8_t kAllJoysticks = 0x3F;

// Makes room for one more entry; logs the new size when storage existed before.
int grow_if_full(uint8_t*& stack, int32_t top, int32_t& size, const char* op) {
  // top is the index of the last entry, -1 when empty, so the next push writes at top + 1. With
  // size 10, top 8 still has room at index 9, while top 9 grows the storage to 20. An empty stack
  // of size 0 gets its first 10 bytes here.
  if (top + 1 < size) return 0;
  const bool existed = stack != nullptr;
  auto* grown = static_cast<uint8_t*>(dm_realloc(stack, size_t(size + kStackGrowth)));
  if (!grown) return ERR_NO_MEM;
  // Pointer and size change together, and only after the allocation succeeded, so a failed push
  // leaves the bookkeeping of the earlier entries as it was.
  stack = grown;
  size += kStackGrowth;
  if (existed) tb_printf("%s: stack size has increased to %d\n", op, size);
  return 0;
}

// Switches from the mask in force to m; op names push or pop in the log lines.
int apply_mask(mcInfo* mc, uint8_t m, const char* op) {
  const uint8_t c = mc->joystick_bits;
  if (m == c) return 0;
  // All off and all on each take a single driver call; a mixed mask needs the per-axis queue
  // below.
  if (m == 0) return mc_driver_table.disable_joy(mc, kMcAllAxes);
  if (m == kAllJoysticks) return mc_driver_table.enable_joy(mc, kMcAllAxes);
  int err = 0;
  bool queued = false;
  for (int i = 0; i < kMcAxes && !err; ++i) {
    const uint8_t bit = uint8_t(1u << i);
    // Axes whose bit does not change are left out. Going from 0x03 to 0x06 queues axis 0 off and
    // axis 2 on, and skips axis 1.
    if ((m & bit) == (c & bit)) continue;
    err = mc_driver_table.queue_joystick(mc, i, (m & bit) ? MC_QUEUE_ENABLE : MC_QUEUE_DISABLE);
    if (err) tb_printf("%s: error queuing joysticks, axis %d\n", op, i);
    else queued = true;
  }
  if (!err) {
    err = mc_driver_table.queue_joystick(mc, 0, MC_QUEUE_EXECUTE);
    if (err) tb_printf("%s: error executing queue_joystick\n", op);
  }
  // Requests queued before the failure are cleared, or they could take effect with a later
  // execute. The first error is still what the caller gets; a failed clear is just logged.
  if (err && queued) {
    if (int cerr = mc_driver_table.queue_joystick(mc, 0, MC_QUEUE_CLEAR))
      tb_printf("%s() failed clearing joystick queue - %s\n", op, tb_err_name(cerr));
  }
  return err;
}

int send_report_state(mcInfo* mc, bool on) {
  return on ? mc_driver_table.enable_pos_report(mc) : mc_driver_table.disable_pos_report(mc);
}

}  // namespace motion_stacks_local

// Saves the mask in force and switches to the new one. Room is made before the driver is called,
// so running out of memory leaves the joysticks alone, and the old mask is stored after the switch
// succeeded, so a failed push must not be matched by a pop.
int mc_push_joystick(mcInfo* mc, uint8_t mask) {
  const char* op = "mc_push_joystick";
  const uint8_t c = mc->joystick_bits;
  if (mc->joystick_top < -1) {
    tb_printf("%s: invalid stack index %d\n", op, mc->joystick_top);
    mc->joystick_top = -1;
    return 0;
  }
  int err = motion_stacks_local::grow_if_full(mc->joystick_stack, mc->joystick_top, mc->joystick_size, op);
  if (!err) err = motion_stacks_local::apply_mask(mc, mask, op);
  if (err) {
    tb_printf("%s() failed - %s\n", op, tb_err_name(err));
    return err;
  }
  mc->joystick_stack[++mc->joystick_top] = c;
  return 0;
}

int mc_pop_joystick(mcInfo* mc) {
  const char* op = "mc_pop_joystick";
  if (mc->joystick_top < 0) {
    tb_printf("%s: invalid stack index %d\n", op, mc->joystick_top);
    return 0;
  }
  if (mc->joystick_top >= mc->joystick_size) {
    tb_printf("%s: stack index %d >= stack size %d\n", op, mc->joystick_top, mc->joystick_size);
    return ERR_INTERNAL_TB;
  }
  if (!mc->joystick_stack) {
    tb_printf("%s: joystick_stack is NULL\n", op);
    return 0;
  }
  // The entry is taken off before the driver call, so it is gone even when the switch fails and a
  // second pop would restore the level below it.
  const uint8_t saved = mc->joystick_stack[mc->joystick_top--];
  int err = motion_stacks_local::apply_mask(mc, saved, op);
  if (err) tb_printf("%s() failed - %s\n", op, tb_err_name(err));
  return err;
}

// Follows the same order as the joystick push: make room, switch, then store the old state. Unlike
// apply_mask, it sends the command even when the reports are already in the wanted state.
int mc_push_pos_report(mcInfo* mc, bool on) {
  const char* op = "mc_push_pos_report";
  const uint8_t c = mc->pos_report_on;
  if (mc->pos_report_top < -1) {
    tb_printf("%s: invalid stack index %d\n", op, mc->pos_report_top);
    mc->pos_report_top = -1;
  }
  if (int err = motion_stacks_local::grow_if_full(mc->pos_report_stack, mc->pos_report_top, mc->pos_report_size, op)) return err;
  if (int err = motion_stacks_local::send_report_state(mc, on)) return err;
  mc->pos_report_stack[++mc->pos_report_top] = c;
  return 0;
}

int mc_pop_pos_report(mcInfo* mc) {
  const char* op = "mc_pop_pos_report";
  if (mc->pos_report_top < 0) {
    tb_printf("%s: invalid stack index %d\n", op, mc->pos_report_top);
    return 0;
  }
  if (mc->pos_report_top >= mc->pos_report_size) {
    tb_printf("%s: stack index %d >= stack size %d\n", op, mc->pos_report_top, mc->pos_report_size);
    return ERR_INTERNAL_TB;
  }
  if (!mc->pos_report_stack) {
    tb_printf("%s: stack is NULL\n", op);
    return 0;
  }
  const uint8_t saved = mc->pos_report_stack[mc->pos_report_top--];
  return motion_stacks_local::send_report_state(mc, saved != 0);
}

void mc_get_joystick_states(const mcInfo* mc, uint8_t flags[kMcAxes]) {
  for (int i = 0; i < kMcAxes; ++i) flags[i] = mc->axis[i].joy_on;
}

// Switches on the axes flagged by mc_get_joystick_states. Axes with a zero flag are left as they
// are, not switched off, so this suits a state in which the joysticks have been disabled.
int mc_restore_joystick(mcInfo* mc, const uint8_t flags[kMcAxes]) {
  const char* op = "mc_restore_joystick";
  bool all = true;
  for (int i = 0; i < kMcAxes; ++i) all = all && flags[i] != 0;
  int err = 0;
  bool queued = false;
  if (all) {
    err = mc_driver_table.enable_joy(mc, kMcAllAxes);
  } else {
    const int n = mc_driver_table.max_axes(mc);
    // The controller may drive fewer axes than the record holds, so flags past its own count are
    // ignored.
    for (int i = 0; i < n && i < kMcAxes && !err; ++i) {
      if (!flags[i]) continue;
      err = mc_driver_table.queue_joystick(mc, i, MC_QUEUE_ENABLE);
      if (err) tb_printf("%s: error queuing joysticks, axis %d\n", op, i);
      else queued = true;
    }
    if (!err) {
      err = mc_driver_table.queue_joystick(mc, 0, MC_QUEUE_EXECUTE);
      if (err) tb_printf("%s: error executing queue_joystick\n", op);
    }
  }
  if (err) {
    tb_printf("%s() failed - %s\n", op, tb_err_name(err));
    if (queued) {
      if (int cerr = mc_driver_table.queue_joystick(mc, 0, MC_QUEUE_CLEAR))
        tb_printf("%s() failed clearing joystick queue - %s\n", op, tb_err_name(cerr));
    }
  }
  return err;
}

// Inactive axes do not count, so a record without active axes reports its joysticks as off.
bool mc_joysticks_off(const mcInfo* mc) {
  for (const mcAxis& a : mc->axis)
    if (a.active && a.joy_on) return false;
  return true;
}
