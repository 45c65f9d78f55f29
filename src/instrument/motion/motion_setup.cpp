// Bringing a motion controller from nothing to ready and taking it down again: the configuration
// resolved and read (or, for the TSX controller, the axes taken from its library), the driver bound,
// communication opened and registered with the device-event multiplexer, and every axis put into a
// known state.
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "core/hooks.h"
#include "core/sys_info.h"
#include "platform/win/dev_event.h"
#include "instrument/motion/drivers/ccl_amplifier.h"
#include "instrument/motion/drivers/tsx_driver.h"
#include "instrument/motion/motion.h"
#include "instrument/motion/pendant_menu.h"
#include "instrument/motion/motion_config.h"

namespace {

// System types whose focus axis is homed by the position instrument when the serial number says so.
constexpr int kPositionInstrumentSystems[] = {5, 6, 7, 11, 12, 13, 22, 28, 29, 31, 34, 35};
constexpr const char* kPlaceholders = "123456789abcdefghijk";

bool is_tsx_name(const char* name) {
  if (!name) return false;
  std::string n = name;
  for (char& c : n) c = char(std::toupper(static_cast<unsigned char>(c)));
  return n == "TESSARAYX";
}

bool position_instrument_system(int type) {
  for (int t : kPositionInstrumentSystems)
    if (t == type) return true;
  return false;
}

void free_stacks(mcInfo* mc) {
  dm_free(mc->joystick_stack);
  dm_free(mc->pos_report_stack);
  mc->joystick_stack = mc->pos_report_stack = nullptr;
  mc->joystick_size = mc->pos_report_size = 0;
}

// Clears the record for a new set-up; its stacks' storage and tables go first.
void clear_record(mcInfo* mc) {
  for (int i = 0; i < kMcAxes; ++i) (void)mc_free_axis_luts(mc, i);
  free_stacks(mc);
  std::memset(static_cast<void*>(mc), 0, sizeof *mc);
  mc->kind = MC_KIND_NONE;
  mc->comm_handle = -1;
}

int register_source(mcInfo* mc) {
  mc->dev_link = devMotionLink{intptr_t(mc->comm_handle), mc->kind, mc->event_handle};
  return dev_add_device(DEV_MOTION, intptr_t(mc->comm_handle), &mc->dev_link);
}

// A rounded register value taken as its low 16 bits; a value no integer holds (an acceleration of
// 0 divides by zero) counts as one at or above every clamp.
uint16_t register_bits(double v) {
  constexpr double kHuge = 9.2e18;
  if (!(std::fabs(v) < kHuge)) return 0xFFFF;
  return uint16_t(uint32_t(int64_t(v)));
}

// prog_accel and prog_rate from the library's acceleration and velocity, rounded and clamped.
uint16_t accel_register(double accel, uint16_t mult) {
  auto v = register_bits(977000000.0 / (accel * mult) + 0.5);
  if (v >= 0x8000) v = 0x7FFF;
  return v == 0 ? 1 : v;
}
uint16_t rate_register(double velocity, uint16_t mult) {
  auto v = register_bits(velocity * mult * 32768.0 / 8000000.0 + 0.5);
  if (v >= 0x4000) v = 0x3FFF;
  return v == 0 ? 1 : v;
}

int init_steps(sysInfo* si, mcInfo* mc, const char* config_path, const char* device_name, uint8_t startup,
               uint8_t clear_errors) {
  const bool tsx = is_tsx_name(device_name);
  int err = 0;
  if (tsx) {
    err = mc_open_device_tsx(si, config_path, device_name, startup, clear_errors);
    if (!err) err = mc_fill_axes_tsx(mc);
  } else {
    err = mc_apply_config_file(mc, config_path);
    if (!err) err = mc_open_device(si, device_name, startup, clear_errors);
  }
  if (err) return err;
  int16_t ctrl_error = 0;
  if (mc_driver_table.get_error(mc, kMcController, &ctrl_error) == 0 && ctrl_error == MC_CTRL_KILL_SWITCH) {
    mc->state = MC_STATE_KILL_SWITCH;
    return ERR_MC_KILL_SWITCH;
  }
  (void)mc_driver_table.enable_joy(mc, kMcAllAxes);
  if (!tsx) {
    char name[16] = {};
    int16_t major = 0, minor = 0;
    if ((err = mc_driver_table.get_config(mc, name, &major, &minor))) return err;
    name[15] = '\0';
    if (std::strcmp(name, mc->config_name) != 0) {
      tb_printf("file name\n");
      return ERR_MC_CONFIG;
    }
    if (major != mc->config_major || minor != mc->config_minor) {
      tb_printf("vers number\n");
      return ERR_MC_CONFIG;
    }
    uint16_t rmaj = 0, rmin = 0;
    if ((err = mc_driver_table.get_revision(mc, &rmaj, &rmin))) return err;
  }
  if ((err = mc_driver_table.enable_joy(mc, kMcAllAxes))) return err;
  if ((err = mc_driver_table.disable_fkey(mc))) return err;
  if ((err = mc_driver_table.disable_pos_report(mc))) return err;
  mc->joystick_top = mc->pos_report_top = -1;
  if (mc_has_feature(1, mc, uint32_t(si->sysSerial))) {
    for (int i = 0; i < kMcAxes && !err; ++i) {
      int16_t state = 0;
      if (mc->axis[i].active) err = mc_driver_table.home_state(mc, i, &state);
    }
    if (err) return err;
  }
  mc->x_axis = mc_axis_index(mc, 'X');
  if (mc->x_axis == MC_AXIS_NOT_FOUND) mc->x_axis = mc_axis_index(mc, 'r');
  mc->y_axis = mc_axis_index(mc, 'Y');
  mc->z_axis = mc_axis_index(mc, 'Z');
  mc->r_axis = mc_axis_index(mc, 'R');
  mc->p_axis = mc_axis_index(mc, 'P');
  mc->t_axis = mc_axis_index(mc, 'T');
  mc->A_axis = mc_axis_index(mc, 'A');
  mc->a_axis = mc_axis_index(mc, 'a');
  mc->B_axis = mc_axis_index(mc, 'B');
  mc->b_axis = mc_axis_index(mc, 'b');
  mc->z_encoder_axis = mc->z_enc_type ? mc->z_axis : MC_AXIS_NOT_FOUND;
  // Each axis in turn: relative mode, then its CAN closed-loop amplifier closes its loop; a DMI
  // node that never gets ready leaves the axis as it is and the set-up goes on.
  for (int i = 0; i < kMcAxes && !err; ++i) {
    mcAxis& a = mc->axis[i];
    if (!a.active) continue;
    a.mode = -1;
    err = mc_driver_table.set_mode(mc, i, 0);
    if (!err && a.can_closed_loop) err = mc_ccl_init(mc, i);
    if (err == ERR_MC_CAN_CLOSED_LOOP_DMI_INIT) err = 0;
  }
  if (err) return err;
  if (mc->z_axis != MC_AXIS_NOT_FOUND) {
    uint8_t flag = 0;
    (void)mc_driver_table.get_supports_external_closed_loop(mc, mc->z_axis, &flag);
    si->zExternalClosedLoop = flag;
  }
  mc->poll_ms = mc->kind == MC_KIND_PMAC ? 60 : 5;
  return 0;
}

// The axes that need homing at set-up; the Z axis of a position-instrument system is left alone.
int home_at_setup(sysInfo* si, mcInfo* mc) {
  int err = 0;
  for (int i = 0; i < kMcAxes && !err; ++i) {
    mcAxis& a = mc->axis[i];
    if (!a.active) continue;
    const bool z = i == mc->z_axis;
    if (z && si->zAxisCal != 0) a.pitch /= si->zAxisCal;
    if (a.home_type != 5) continue;
    if (position_instrument_system(si->system_type) && z && mc_has_feature(2, mc, uint32_t(si->sysSerial)))
      continue;
    if (!a.homed) err = mc_driver_table.find_home(mc, i);
    if (!err && a.homed && z) err = mc_set_focus_zero(mc);
  }
  return err;
}

}  // namespace

int mc_open_device(sysInfo* si, const char* device_name, uint8_t startup, uint8_t clear_errors) {
  mcInfo* mc = mc_system_record(si);
  int err = mc_bind_driver(si, mc, device_name);
  if (!err) err = mc_comm_table.open_comm(si, device_name, startup, clear_errors);
  if (!err) err = register_source(mc);
  return err;
}

int mc_open_device_tsx(sysInfo* si, const char* config_path, const char* device_name, uint8_t startup,
                       uint8_t clear_errors) {
  mcInfo* mc = mc_system_record(si);
  int err = mc_bind_driver(si, mc, device_name);
  if (!err) err = mc_comm_table.open_comm(si, config_path, startup, clear_errors);
  if (!err) err = register_source(mc);
  return err;
}

int mc_fill_axes_tsx(mcInfo* mc) {
  const MwiEntryPoints& ep = mc_tsx_entry_points();
  const int64_t h = mc->comm_handle;
  for (int i = 0; i < kMcAxes; ++i) {
    mcAxis& a = mc->axis[i];
    char label = 0;
    if (ep.GetLabel(h, int16_t(i), &label) != 0) {
      a.label = kPlaceholders[i];
    } else {
      a.label = label;
      a.steps = 1, a.microstep = 1, a.limit_sw = 1, a.mult = 16, a.mode = 0, a.homed = 0;
      a.joy_on = 1, a.pos_report = 1, a.backlash = 0, a.user_zero = 0, a.user_zero_set = 0;
      a.can_closed_loop = 0;
      int32_t node = 0;
      int16_t home = 0;
      double pitch = 0, zero = 0, lo = 0, hi = 0, accel = 0, velocity = 0;
      ep.GetNodeId(h, int16_t(i), &node);
      ep.GetPitch(h, int16_t(i), &pitch);
      ep.GetHomeType(h, int16_t(i), &home);
      ep.GetTravelZero(h, int16_t(i), &zero);
      ep.GetTravelMin(h, int16_t(i), &lo);
      ep.GetTravelMax(h, int16_t(i), &hi);
      ep.GetAcceleration(h, int16_t(i), &accel);
      ep.GetVelocity(h, int16_t(i), &velocity);
      a.motor_num = int16_t(node), a.pitch = float(pitch), a.home_type = home;
      a.travel_zero = float(zero), a.travel_min = float(lo), a.travel_max = float(hi);
      a.prog_accel = accel_register(accel, a.mult);
      a.prog_rate = rate_register(velocity, a.mult);
      if (a.motor_num != -1) ++a.motor_num;
      a.active = 1;
    }
    int32_t pending = 0;
    ep.GetError(h, &pending);
  }
  return 0;
}

int mc_apply_config_file(mcInfo* mc, const char* config_path) {
  mc->rev_major = mc->rev_minor = 0;
  auto* cfg = static_cast<mcConfig*>(dm_calloc(1, sizeof(mcConfig)));
  if (!cfg) return ERR_NO_MEM;
  mc_config_defaults(cfg);
  int err = mc_read_config_file(config_path, cfg) ? ERR_MC_CONFIG : 0;
  if (!err) {
    std::memcpy(mc->config_name, cfg->config_name, sizeof mc->config_name);
    mc->config_name[15] = '\0';
    mc->config_major = int16_t(cfg->config_major);
    mc->config_minor = int16_t(cfg->config_minor);
    mc->zt8_disable = cfg->zt8_disable, mc->sclk_type = cfg->sclk_type, mc->z_enc_type = cfg->z_enc_type;
    mc->qedmi_x = cfg->qedmi_x, mc->qedmi_y = cfg->qedmi_y, mc->eib_disable = cfg->eib_disable;
    for (int i = 0; i < kMcAxes; ++i) {
      const mcAxisConfig& c = cfg->axis[i];
      const mcServoConfig& s = cfg->servo[i];
      mcAxis& a = mc->axis[i];
      a.label = c.name, a.version = c.version, a.active = c.flags & 1;
      a.steps = cfg->steps_per_rev[i], a.pitch = cfg->gear_ratio[i], a.mult = c.mult;
      a.limit_sw = (c.flags >> 2) & 1, a.home_type = c.home_type, a.home_limit_pos = cfg->home_limit_pos[i];
      a.prog_accel = c.prog_accel, a.prog_rate = c.prog_rate;
      a.travel_zero = cfg->travel[i][0], a.travel_min = cfg->travel[i][1], a.travel_max = cfg->travel[i][2];
      a.motor_num = int16_t(s.motor_num), a.pmac_board = int16_t(s.pmac_board), a.microstep = s.microstep;
      a.can_closed_loop = cfg->can_closed_loop[i];
      a.mode = 0, a.homed = 0, a.joy_on = 1, a.pos_report = 1, a.backlash = 0, a.user_zero = 0;
      a.user_zero_set = 0, a.ccl_home_ok = 1;
    }
  }
  mc_config_free(cfg);
  dm_free(cfg);
  return err;
}

int mc_init(sysInfo* si, const char* config_path, const char* device_name, uint8_t startup,
            uint8_t clear_errors) {
  mcInfo* mc = mc_system_record(si);
  if (!mc) return ERR_MC_NOT_AVAIL;
  clear_record(mc);
  const int err = init_steps(si, mc, config_path, device_name, startup, clear_errors);
  if (!err && dt_current_menu()) (void)mc_driver_table.fkey_label(mc, dt_current_menu()->label);
  if (err) {
    tb_printf("mc_init failed: %s\n", tb_err_name(err));
    if (mc->comm_handle != -1) (void)mc_close(si, mc);
  }
  return err;
}

int mc_close(sysInfo* si, mcInfo* mc) {
  if (!mc || (mc->kind != MC_KIND_NOVA && mc->kind != MC_KIND_PMAC && mc->kind != MC_KIND_TSX)) return 0;
  if (int err = dev_remove_device(intptr_t(mc->comm_handle))) return err;
  const int err = mc_comm_table.close_comm(si, mc);
  if (!err) mc_reset_driver_table(si, mc);
  return err;
}

void mc_free_record(sysInfo* si) {
  mcInfo* mc = mc_system_record(si);
  if (!mc) return;
  clear_record(mc);
  dm_free(mc);
  si->motionCtrlInfo = nullptr;
}

int mc_setup(sysInfo* si, uint8_t clear_errors) {
  mcInfo* mc = mc_system_record(si);
  if (mc && mc->comm_handle != -1) (void)mc_close(si, mc);
  int err = 0;
  std::string path;
  if (!si->motionConfig || !*si->motionConfig || !si->motionDevice || !*si->motionDevice) {
    tb_printf("Missing motion controller config file or device file specification\n");
    err = ERR_INVALID_PARAM;
  } else if (si->motionConfig[0] != '/') {
    const char* found = nullptr;
    if (tb_find_config_file(si->motionConfig, &found) != 0) {
      tb_printf("Cannot access motion controller config file %s\n", si->motionConfig);
      err = ERR_CANT_READ_FILE;
    } else {
      path = found;
    }
  } else {
    path = si->motionConfig;
  }
  if (!err && !mc) {
    mc = static_cast<mcInfo*>(dm_calloc(1, sizeof(mcInfo)));
    if (!mc) err = ERR_NO_MEM;
    else mc->comm_handle = -1, si->motionCtrlInfo = mc;
  }
  if (!err) {
    tb_printf("Initializing motion controller\n");
    tb_printf("\tConfig file: %s\n", path.c_str());
    tb_printf("\tDevice file: %s\n", si->motionDevice);
    err = mc_init(si, path.c_str(), si->motionDevice, 1, clear_errors);
  }
  if (!err) err = home_at_setup(si, mc);
  if (!err && mc->a_axis != MC_AXIS_NOT_FOUND) err = mc_driver_table.axis_pos_report(mc, mc->a_axis, 0);
  if (!err && mc->b_axis != MC_AXIS_NOT_FOUND) err = mc_driver_table.axis_pos_report(mc, mc->b_axis, 0);
  if (err) {
    if (mc && mc->comm_handle != -1) (void)mc_close(si, mc);
    // The record goes: the table must not stay bound to it.
    if (mc) mc_reset_driver_table(si, mc);
    mc_free_record(si);
    tb_printf("mc_setup failed: %s\n", tb_err_name(err));
  }
  return err;
}
