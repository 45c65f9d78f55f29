// Focus and tilt zeros taken from the current position, the homing of groups of axes, the focus
// home state and the Z axis's external closed loop.
#include <initializer_list>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/sys_info.h"
#include "instrument/motion/motion.h"

// Takes focus and tilt zeros from where the axes stand, hands groups of axes to the driver for
// homing, and reports or switches related Z states. The two zero calls run their state, presence,
// home and activity checks first; only then do they push the joystick, read the position and pop
// the joystick again. The homing calls build a list of axis numbers and pass it through
// mc_driver_table. This pointer starts null and is used only when the closed-loop switch is called
// without an mcInfo.
int (*mc_can_sdo_write2)(int node, int index, int sub, uint16_t value, const char* label) = nullptr;

namespace {

constexpr int kZClosedLoopNode = 20;
constexpr int kZClosedLoopObject = 0x21D6;

// The current position of the axis becomes its user zero; the joysticks stay off meanwhile.
int zero_at_current(mcInfo* mc, int axis) {
  // Cleared before the read, so that no earlier user zero is in force while the position is taken.
  // If the read fails the axis is left with a user zero of 0, and the callers set user_zero_set
  // only on success.
  mc->axis[axis].user_zero = 0;
  float pos = 0;
  int err = mc_get_pos(mc, axis, &pos);
  if (!err) mc->axis[axis].user_zero = pos;
  return err;
}

// The list holds kMcAxes entries, so a caller may name no more than that; the longest call here
// names eight. Axis numbers are passed on unfiltered, including those of axes that are not
// present.
int home_group(mcInfo* mc, std::initializer_list<uint16_t> axes, uint32_t flag) {
  uint16_t list[kMcAxes];
  int n = 0;
  for (uint16_t a : axes) list[n++] = a;
  return mc_driver_table.home_multiple_axes(mc, list, n, flag);
}

}  // namespace

int mc_set_focus_zero(mcInfo* mc) {
  const char* op = "mc_set_focus_zero";
  if (int err = mc_check_state(mc)) return err;
  const uint16_t z = mc->z_axis;
  if (z >= kMcAxes) return ERR_MC_INVALID_AXIS;
  if (!mc->axis[z].active) return ERR_MC_AXIS_INACTIVE;
  if (mc->axis[z].home_type == 0) {
    tb_printf("%s: Z axis does not have a home\n", op);
    return ERR_MC_NO_HOME;
  }
  if (!mc->axis[z].homed) {
    tb_printf("%s: Z has not found home\n", op);
    return ERR_MC_AXIS_NOT_HOMED;
  }
  // From here on every path must reach the pop below, which is why all the refusals come before
  // this line.
  if (int err = mc_push_joystick(mc, 0)) return err;
  int err = zero_at_current(mc, z);
  if (!err) mc->axis[z].user_zero_set = 1;
  // Popped even when the zero could not be taken; the error of the zero then wins over that of the
  // pop.
  const int perr = mc_pop_joystick(mc);
  return err ? err : perr;
}

int mc_set_tilt_zero(mcInfo* mc) {
  const char* op = "mc_set_tilt_zero";
  int err = mc_check_state(mc);
  const uint16_t r = mc->r_axis, p = mc->p_axis;
  // One absent axis is accepted and skipped in both loops below; only the absence of both is an
  // error.
  if (!err && r >= kMcAxes && p >= kMcAxes) err = ERR_MC_INVALID_AXIS;
  struct Named {
    uint16_t axis;
    const char* word;
  } const tilt[] = {{r, "Roll"}, {p, "Pitch"}};
  // Both axes are checked before either is changed, so an unhomed pitch axis leaves the roll zero
  // as it was.
  for (const Named& t : tilt) {
    if (err || t.axis >= kMcAxes) continue;
    const mcAxis& a = mc->axis[t.axis];
    if (a.home_type == 0) {
      tb_printf("%s: %s axis does not have a home\n", op, t.word);
      err = ERR_MC_SET_ZERO;
    } else if (!a.active) {
      tb_printf("%s: %s axis is inactive\n", op, t.word);
      err = ERR_MC_AXIS_INACTIVE;
    } else if (!a.homed) {
      tb_printf("%s: %s axis has not found home\n", op, t.word);
      err = ERR_MC_AXIS_NOT_HOMED;
    }
  }
  if (!err) err = mc_push_joystick(mc, 0);
  if (!err) {
    for (const Named& t : tilt) {
      if (err || t.axis >= kMcAxes) continue;
      err = zero_at_current(mc, t.axis);
      if (!err) mc->axis[t.axis].user_zero_set = 1;
    }
    const int perr = mc_pop_joystick(mc);
    if (!err) err = perr;
  }
  if (err) tb_printf("mc_set_tilt_zero failed: %s\n", tb_err_name(err));
  return err;
}

// Z, roll and pitch are left out of this group; they are homed by the calls below.
int mc_find_stage_home(mcInfo* mc) {
  if (int err = mc_check_state(mc)) return err;
  return home_group(mc, {mc->x_axis, mc->y_axis, mc->t_axis, mc->B_axis, mc->A_axis}, 0);
}

int mc_find_pr_home(mcInfo* mc) { return home_group(mc, {mc->r_axis, mc->p_axis}, 0); }

int mc_find_all_stage_home(mcInfo* mc, uint32_t flag) {
  return home_group(mc, {mc->z_axis, mc->x_axis, mc->y_axis, mc->t_axis, mc->B_axis, mc->A_axis,
                         mc->p_axis, mc->r_axis}, flag);
}

int16_t mc_focus_home_state(mcInfo* mc, uint32_t serial) {
  const uint16_t z = mc->z_axis;
  if (z >= kMcAxes || !mc->axis[z].active) return 0;
  const int16_t type = mc->axis[z].home_type;
  // Type 5 is reported as 1 only when the serial is in the group and feature 2 is present;
  // otherwise the stored type is returned as it is.
  if (type == 5 && mc_sn_group_any(serial) && mc_has_feature(2, mc, serial)) return 1;
  return type;
}

// A null record gives false, and so does one with no active axis, since state then keeps its
// initial 0.
bool mc_all_axes_homed(mcInfo* mc) {
  if (!mc) return false;
  int16_t state = 0;
  for (int i = 0; i < kMcAxes; ++i) {
    if (!mc->axis[i].active) continue;
    if (mc_driver_table.home_state(mc, i, &state) != 0 || state == 0) break;
  }
  return state != 0;
}

int mc_set_z_external_closed_loop_enabled(mcInfo* mc, bool on) {
  // Without a record the switch is written straight to the CAN node, where on is the value 2,
  // whereas the driver call below takes 1.
  if (!mc) {
    if (!mc_can_sdo_write2) return ERR_MC_NOT_AVAIL;
    return mc_can_sdo_write2(kZClosedLoopNode, kZClosedLoopObject, 0, on ? 2 : 0,
                             "mc_set_z_external_closed_loop_enabled");
  }
  if (mc->z_axis == MC_AXIS_NOT_FOUND) {
    tb_printf("mcinfo->z_axis == MC_AXIS_NOT_FOUND\n");
    return ERR_MC_INVALID_AXIS;
  }
  return mc_driver_table.set_external_closed_loop_enabled(mc, mc->z_axis, on ? 1 : 0);
}
