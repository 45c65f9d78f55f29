// Positions of the axes: conversions between controller counts and units (inches, or degrees for
// the rotary axes), reading positions from kept counts or the controller, status texts, the travel
// test, and the user zeros that shift what an axis calls 0.
#include <cmath>
#include <cstdio>

#include "core/errors.h"
#include "core/hooks.h"
#include "instrument/motion/motion.h"

namespace {

bool is_rotary(const mcInfo* mc, int axis) {
  return axis == mc->r_axis || axis == mc->p_axis || axis == mc->t_axis;
}

// Counts per unit in single precision, as the controllers' tables are built.
float axis_scale(const mcInfo* mc, int axis) {
  const mcAxis& a = mc->axis[axis];
  float scale = float(a.steps) * a.pitch * float(a.microstep);
  return is_rotary(mc, axis) ? scale / 360.0f : scale;
}

// One getter of a named axis: the same checks and messages with the getter's own words.
int named_pos(mcInfo* mc, uint16_t axis, const char* op, const char* word, float* pos) {
  *pos = kMcNoValue;
  int err = mc_check_state(mc);
  if (!err && axis >= kMcAxes) {
    tb_printf("%s: %s axis does not exist\n", op, word);
    err = ERR_MC_INVALID_AXIS;
  } else if (!err && !mc->axis[axis].active) {
    tb_printf("%s: %s axis is inactive\n", op, word);
    err = ERR_MC_AXIS_INACTIVE;
  } else if (!err && !mc->axis[axis].homed) {
    tb_printf("%s: %s axis does not have a home position\n", op, word);
    err = ERR_MC_NO_HOME;
  }
  if (!err) err = mc_get_pos(mc, axis, pos);
  if (err) tb_printf("%s() failed: %s\n", op, tb_err_name(err));
  return err;
}

const char* const kStatusNames[] = {"Unknown         ", "Moving          ", "Not Moving      ",
                                    "Not Moving Error", "Unavailable     ", "Invalid Move    ",
                                    "Joystick Cntrl  ", "Kill Switch     "};

bool has_home_and_found(const mcAxis& a) { return a.home_type != 0 && a.homed; }

}  // namespace

int32_t mc_units_to_counts(const mcInfo* mc, int axis, float units) {
  if (!mc_axis_in_range(axis) || !mc->axis[axis].active) return 0;
  const double v = double(units) * double(axis_scale(mc, axis));
  return int32_t(v >= 0 ? v + 0.5 : v - 0.5);
}

float mc_counts_to_units(const mcInfo* mc, int axis, int32_t counts) {
  const float scale = axis_scale(mc, axis);
  if (scale == 0) return kMcNoValue;
  const mcAxis& a = mc->axis[axis];
  double units = double(counts) / double(scale);
  if (a.inv_comp_table) {
    double mapped = 0;
    if (mc_lut_lookup(a.inv_comp_table, units, &mapped) != 0) return kMcNoValue;
    units = float(mapped);
  }
  units -= a.travel_zero;
  units -= a.active ? a.user_zero : 0.0f;
  if (axis == mc->t_axis) {
    units = std::fmod(units, 360.0);
    if (mc->y_axis != MC_AXIS_NOT_FOUND) {
      if (units > 180) units -= 360;
      else if (units <= -180) units += 360;
    }
  }
  return float(units);
}

int mc_get_pos(mcInfo* mc, int axis, float* pos) {
  int err = mc_check_state(mc);
  bool read = false;
  int32_t counts[kMcAxes];
  if (!err && axis > kMcAllAxes) err = ERR_MC_INVALID_AXIS;
  if (!err && axis == kMcAllAxes) {
    for (int i = 0; i < kMcAxes; ++i) {
      pos[i] = kMcNoValue;
      counts[i] = mc->axis[i].pos_counts;
      read = read || (mc->axis[i].active && counts[i] == kMcUnknownCounts);
    }
  } else if (!err) {
    *pos = kMcNoValue;
    counts[0] = mc->axis[axis].pos_counts;
    if (!mc->axis[axis].active) err = ERR_MC_AXIS_INACTIVE;
    else if (!mc->axis[axis].homed) err = ERR_MC_NO_HOME;
    read = counts[0] == kMcUnknownCounts;
  }
  if (!err && read) {
    err = mc_driver_table.get_ipos(mc, axis, counts);
    // An axis under the joystick moves on its own: its reading is not kept.
    const int first = axis == kMcAllAxes ? 0 : axis, last = axis == kMcAllAxes ? kMcAxes : axis + 1;
    for (int i = first; !err && i < last; ++i)
      if (!mc->axis[i].joy_on) mc->axis[i].pos_counts = counts[i - first];
  }
  if (!err && axis == kMcAllAxes) {
    for (int i = 0; i < kMcAxes; ++i)
      if (counts[i] != kMcUnknownCounts) pos[i] = mc_counts_to_units(mc, i, counts[i]);
  } else if (!err) {
    if (counts[0] == kMcUnknownCounts) err = ERR_MC_GET_POS;
    else *pos = mc_counts_to_units(mc, axis, counts[0]);
  }
  if (err) tb_printf("mc_get_pos() failed: %s\n", tb_err_name(err));
  return err;
}

int mc_get_x_pos(mcInfo* mc, float* pos) { return named_pos(mc, mc->x_axis, "mc_get_x_pos", "X", pos); }
int mc_get_y_pos(mcInfo* mc, float* pos) { return named_pos(mc, mc->y_axis, "mc_get_y_pos", "Y", pos); }
int mc_get_z_pos(mcInfo* mc, float* pos) { return named_pos(mc, mc->z_axis, "mc_get_z_pos", "Z", pos); }
int mc_get_pitch_pos(mcInfo* mc, float* pos) {
  return named_pos(mc, mc->p_axis, "mc_get_pitch_pos", "Pitch", pos);
}
int mc_get_roll_pos(mcInfo* mc, float* pos) {
  return named_pos(mc, mc->r_axis, "mc_get_roll_pos", "Roll", pos);
}

bool mc_coord_in_range(const mcInfo* mc, int axis, float coord) {
  const mcAxis& a = mc->axis[axis];
  return !(coord < kMcNoValue && a.home_type != 5 && a.travel_min != a.travel_max &&
           (coord < a.travel_min - 1e-6 || coord > a.travel_max + 1e-6));
}

const char* mc_status_text(int status, int error) {
  switch (status) {
    case 1: return "Axis is moving";
    case 2: return "Axis is not moving";
    case 3: return "Axis not moving error";
    case 4: return "Axis unavailable";
    case 5:
      switch (error) {
        case MC_AXERR_BUSY: return "Invalid axis move: axis busy";
        case MC_AXERR_NO_HOME: return "Invalid axis move: no home";
        case MC_AXERR_JOYSTICK: return "Invalid axis move: joystick enabled";
        case MC_AXERR_TOO_LARGE: return "Invalid axis move: move too large";
        default: return "Invalid axis move: no error ?";
      }
    case 6: return "Axis under joystick control";
    case 7: return "Kill switch";
    case 255: return "unknown status value";
    default: return "bad status value";
  }
}

int mc_show_status(mcInfo* mc, FILE* out) {
  int16_t status[kMcAxes], error[kMcAxes];
  int err = mc_driver_table.get_status(mc, kMcAllAxes, status);
  if (!err) err = mc_driver_table.get_error(mc, kMcAllAxes, error);
  if (err) {
    tb_printf("mc_show_status failed: %s\n", tb_err_name(err));
    return err;
  }
  for (int i = 0; i < kMcAxes; ++i) {
    if (!mc->axis[i].active) continue;
    std::fprintf(out, "Axis %c  %2d", mc->axis[i].label, status[i]);
    std::fflush(out);
    const int row = status[i] >= 0 && status[i] < 8 ? status[i] : 0;
    std::fprintf(out, " %s", kStatusNames[row]);
    std::fflush(out);
    if (error[i] == 0) std::fprintf(out, "\n");
    else std::fprintf(out, "err=%d\n", error[i]);
    std::fflush(out);
  }
  return 0;
}

void mc_dump_axes(const mcInfo* mc) {
  auto yes = [](int v) { return v ? "yes" : "no"; };
  for (int i = 0; i < kMcAxes; ++i) {
    const mcAxis& a = mc->axis[i];
    tb_printf("axis %d\n", i);
    if (!a.active) {
      tb_printf(" not active\n");
      continue;
    }
    tb_printf("     label: %c\n", a.label);
    tb_printf("     steps: %d\n", a.steps);
    tb_printf("microsteps: %d\n", a.microstep);
    tb_printf("     pitch: %f\n", double(a.pitch));
    tb_printf("  limit sw: %s\n", yes(a.limit_sw));
    tb_printf(" home type: %d\n", a.home_type);
    tb_printf("       min: %f\n", double(a.travel_min));
    tb_printf("       max: %f\n", double(a.travel_max));
    tb_printf("      zero: %f\n", double(a.travel_zero));
    tb_printf(" user zero: %f\n", double(a.user_zero));
    tb_printf("      mode: %s\n", a.mode == 1 ? "abs" : "rel");
    tb_printf("      home: %s\n", yes(a.homed));
    tb_printf("     moved: %s\n", yes(a.moved));
    tb_printf("   pos rep: %f\n", double(a.pos_rep));
    tb_printf("    joy on: %s\n", yes(a.joy_on));
  }
}

int mc_set_axis_zero_to(mcInfo* mc, int axis, float zero) {
  if (!mc_axis_in_range(axis)) return ERR_MC_INVALID_AXIS;
  mcAxis& a = mc->axis[axis];
  if (!a.active) return ERR_MC_AXIS_INACTIVE;
  if (a.home_type == 0) return ERR_MC_NO_HOME;
  if (!a.homed) return ERR_MC_AXIS_NOT_HOMED;
  a.user_zero = zero;
  a.user_zero_set = 1;
  return 0;
}

int mc_unset_axis_zero(mcInfo* mc, int axis) {
  if (!mc_axis_in_range(axis)) return ERR_MC_INVALID_AXIS;
  mcAxis& a = mc->axis[axis];
  if (!a.active) return ERR_MC_AXIS_INACTIVE;
  a.user_zero = 0;
  a.user_zero_set = 0;
  return 0;
}

float mc_get_axis_zero(const mcInfo* mc, int axis) {
  return mc_axis_in_range(axis) && mc->axis[axis].active ? mc->axis[axis].user_zero : 0.0f;
}
bool mc_axis_zero_is_set(const mcInfo* mc, int axis) {
  return mc_axis_in_range(axis) && mc->axis[axis].active && mc->axis[axis].user_zero_set;
}
int mc_set_focus_zero_to(mcInfo* mc, float zero) { return mc_set_axis_zero_to(mc, mc->z_axis, zero); }
int mc_unset_focus_zero(mcInfo* mc) { return mc_unset_axis_zero(mc, mc->z_axis); }
float mc_get_focus_zero(const mcInfo* mc) { return mc_get_axis_zero(mc, mc->z_axis); }
float mc_get_pitch_zero(const mcInfo* mc) { return mc_get_axis_zero(mc, mc->p_axis); }
float mc_get_roll_zero(const mcInfo* mc) { return mc_get_axis_zero(mc, mc->r_axis); }
bool mc_focus_zero_is_set(const mcInfo* mc) { return mc_axis_zero_is_set(mc, mc->z_axis); }
bool mc_pitch_zero_is_set(const mcInfo* mc) { return mc_axis_zero_is_set(mc, mc->p_axis); }
bool mc_roll_zero_is_set(const mcInfo* mc) { return mc_axis_zero_is_set(mc, mc->r_axis); }

int mc_set_tilt_zero_to(mcInfo* mc, float pitch_zero, float roll_zero) {
  const char* op = "mc_set_tilt_zero_to";
  if (!mc_axis_in_range(mc->r_axis) || !mc_axis_in_range(mc->p_axis)) {
    tb_printf("%s: The Roll and/or Pitch axis does not exist\n", op);
    return ERR_MC_INVALID_AXIS;
  }
  const mcAxis &r = mc->axis[mc->r_axis], &p = mc->axis[mc->p_axis];
  if (!r.active || !p.active) {
    tb_printf("%s: The Roll and/or Pitch axis does is not active\n", op);
    return ERR_MC_AXIS_INACTIVE;
  }
  if (r.home_type == 0 || p.home_type == 0) {
    tb_printf("%s: The Roll and/or Pitch axis does not have a home\n", op);
    return ERR_MC_NO_HOME;
  }
  if (!has_home_and_found(r) || !has_home_and_found(p)) {
    tb_printf("%s: The Roll and/or Pitch axis has not been homed\n", op);
    return ERR_MC_AXIS_NOT_HOMED;
  }
  (void)mc_set_axis_zero_to(mc, mc->p_axis, pitch_zero);
  (void)mc_set_axis_zero_to(mc, mc->r_axis, roll_zero);
  return 0;
}

int mc_unset_tilt_zero(mcInfo* mc) {
  const char* op = "mc_unset_tilt_zero";
  if (!mc_axis_in_range(mc->r_axis) || !mc_axis_in_range(mc->p_axis)) {
    tb_printf("%s: The Roll and/or Pitch axis does not exist\n", op);
    return ERR_MC_INVALID_AXIS;
  }
  if (!mc->axis[mc->r_axis].active || !mc->axis[mc->p_axis].active) {
    tb_printf("%s: The Roll and/or Pitch axis does is not active\n", op);
    return ERR_MC_AXIS_INACTIVE;
  }
  (void)mc_unset_axis_zero(mc, mc->r_axis);
  (void)mc_unset_axis_zero(mc, mc->p_axis);
  return 0;
}

int mc_comp_move_value(mcInfo* mc, int axis, double* x) {
  const mcAxis& a = mc->axis[axis];
  if (!a.comp_table) return 0;
  if (a.mode == 1) return mc_lut_lookup(a.comp_table, *x, x) ? ERR_MC_RANGE : 0;
  float now = 0;
  double from = 0, to = 0;
  const float zero = a.travel_zero + a.user_zero;
  if (mc_get_pos(mc, axis, &now) || mc_lut_lookup(a.comp_table, double(now) + zero, &from) ||
      mc_lut_lookup(a.comp_table, double(now) + zero + *x, &to))
    return ERR_MC_RANGE;
  *x = to - from;
  return 0;
}

int mc_keep_home_zero(mcInfo* mc, int axis, mcKeptZero* kept) {
  *kept = mcKeptZero{};
  const mcAxis& a = mc->axis[axis];
  if (a.home_type != 5 || !a.homed || !mc_axis_zero_is_set(mc, axis)) return 0;
  float pos = 0;
  if (int err = mc_get_pos(mc, axis, &pos)) return err;
  kept->z0 = mc_get_axis_zero(mc, axis);
  kept->s = pos + kept->z0;
  return 0;
}

int mc_restore_home_zero(mcInfo* mc, int axis, const mcKeptZero& kept) {
  return kept.z0 == kMcNoValue ? 0 : mc_set_axis_zero_to(mc, axis, kept.z0 - kept.s);
}
