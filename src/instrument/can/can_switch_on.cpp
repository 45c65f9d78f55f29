/*
 * Switches an interferometer on the CAN bus on and off and brings up its nodes. can_inst_on vets
 * the record, then inst_on_steps finds and prepares the bridge, runs one of three node sequences
 * chosen by system type, and goes on to ramps, phase shifter, bridge status, events and the
 * configuration word. The sysInfo record and its canInfo carry the state: enumeration writes the
 * availability flags, and later steps run or are skipped by them. Steps answer 0 or an error
 * number, and an error that isn't tolerated ends the switch-on. can_inst_off instead presses on
 * past failures, and can_attach_sequences hands both to the dispatch tables.
 */
#include "instrument/can/can_switch_on.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "core/numeric/numeric_util.h"
#include "core/system/timer.h"
#include "instrument/board_link.h"
#include "instrument/can/can_agc.h"
#include "instrument/can/can_bridge.h"
#include "instrument/can/can_brush_motor.h"
#include "instrument/can/can_events.h"
#include "instrument/can/can_nodes.h"
#include "instrument/can/can_registers.h"
#include "instrument/can/can_sleep_mode.h"
#include "instrument/can/can_wand.h"
#include "instrument/can/can_wave_monitor.h"
#include "instrument/can/rqi_enc_zoom.h"
#include "platform/win/dev_event.h"
#include "instrument/inst_dispatch.h"
#include "instrument/light_level_control.h"
#include "instrument/motion/drivers/tsx_driver.h"
#include "instrument/motion/motion.h"
#include "instrument/phase_acquisition/bad_pixels.h"
#include "instrument/ramps/ramp_entry.h"
#include "instrument/ramps/ramp_table.h"

// Empty until the brush-motor code fills it, so the calls below test the pointer they use first.
canBrushMotorSwitchOn can_brush_motor_switch_on{};

namespace {

// Copies the four address bytes as they lie in memory, without swapping them: bytes 1, 2, 3, 4
// give 0x04030201 on a little-endian machine. The memcpy avoids reading a byte array through a
// wider pointer type.
uint32_t address(const canInfo* c) {
  uint32_t a;
  std::memcpy(&a, c->ipAddress, 4);
  return a;
}

// Folds any library failure into one error number, so the exact status is found only in the log.
// It runs again after each step that makes the bridge drop or change its connection settings.
int connect(const canInfo* c, const char* op) {
  const int32_t status = can_lib().Connect(address(c));
  if (status == kCanOk) return 0;
  tb_printf_ts("%s: CAN_Connect canErr = %d\n", op, status);
  return ERR_CAN_FINDING_BRIDGE;
}

// Logs the failed library entry and answers the shared bridge error, which lets callers log and
// return in one statement.
int bridge_failure(const char* op, const char* entry, int32_t status) {
  tb_printf_ts("%s: %s canErr = %d\n", op, entry, status);
  return ERR_CAN_BRIDGE_ERROR;
}

// Steps 6-8 of switch-on: firmware, configuration (127, 1000), bridge errors cleared.
int prepare_bridge(sysInfo* si, canInfo* c) {
  const char* op = "can_inst_on";
  const canLibrary& lib = can_lib();
  int32_t status = lib.GetFirmwareVersion(&c->fwMajor, &c->fwMinor);
  if (status != kCanOk) return bridge_failure(op, "CAN_GetFirmwareVersion", status);
  tb_printf("Bridge firmware version: major = %hu, minor = %hu\n", (unsigned short)c->fwMajor,
            (unsigned short)c->fwMinor);
  // The DLL version only goes to the log; no later step depends on it.
  int32_t major = 0, minor = 0;
  can_read_dll_version(&major, &minor);
  tb_printf("DLL version: major = %d, minor = %d\n", major, minor);
  uint8_t node = 0;
  uint32_t rate = 0;
  status = lib.GetBridgeConfiguration(&node, &rate);
  if (status != kCanOk) return bridge_failure(op, "CAN_GetBridgeConfiguration", status);
  // Both values must match, or both are written: node 127 at rate 500 is rewritten too. A bridge
  // that is already right skips the write, the two-second pause and the second connect.
  if (node != 127 || rate != 1000) {
    status = lib.SetBridgeConfiguration(127, 1000);
    if (status != kCanOk) return bridge_failure(op, "CAN_SetBridgeConfiguration", status);
    can_pause_ms(2000);
    if (int err = connect(c, op)) return err;
  }
  uint32_t error = 0;
  // Reads the error up to 11 times with up to 10 resets between. The limit is tested after the
  // read, so the tenth reset still gets its result judged before the sequence gives up.
  for (int resets = 0;; ++resets) {
    status = lib.GetLastBridgeError(&error);
    if (status != kCanOk) return bridge_failure(op, "CAN_GetLastBridgeError", status);
    if (error == 0) return 0;
    if (resets == 10) break;
    if (int err = can_reset_bridge(si)) return err;
    can_pause_ms(2000);
    if (int err = connect(c, op)) return err;
  }
  tb_printf_ts("%s: Unable to reset bridge with no errors after 10 tries: ", op);
  tb_printf("CAN_GetLastBridgeError = %d\n", int(error));
  return ERR_CAN_BRIDGE_ERROR;
}

const char* yes_no(bool b) { return b ? "Yes" : "No"; }

// A required node that is missing: its line and ERR_CAN_NODE_MISSING. The user is told which
// node and on which bridge's bus it was looked for ("Missing the CAN Triple PZT node" names it).
int require(bool missing, const char* line, const canInfo* can) {
  // The line serves twice: logged as it stands, then, without its trailing newline, as the start
  // of the message for the user, where the sentence continues after the node's name.
  if (!missing) return 0;
  tb_printf_ts("%s", line);
  std::string node(line);
  while (!node.empty() && node.back() == '\n') node.pop_back();
  const uint8_t* ip = can->ipAddress;
  const uint8_t* mac = can->macAddress;
  char why[256];
  std::snprintf(why, sizeof why,
                "%s: it is not on the bus of the CAN bridge at %u.%u.%u.%u (MAC address "
                "%2.2X %2.2X %2.2X %2.2X %2.2X %2.2X).",
                node.c_str(), ip[0], ip[1], ip[2], ip[3], mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  inst_note_on_failure(why);
  return ERR_CAN_NODE_MISSING;
}

// The array needs 128 entries, one for each node number from 0 to 127; callers index it up to 127.
// Unlike the bridge steps, a failure here is mapped to the error number that belongs to the
// library status.
int enumerate(uint8_t states[128], const char* op) {
  const int32_t status = can_lib().EnumerateNodes(states);
  if (status == kCanOk) return 0;
  tb_printf_ts("%s: CAN_EnumerateNodes canErr = %d\n", op, status);
  return can_err_to_errno(status);
}

// A node of the interferometer sequence made operational; a failure clears its availability.
int operational(sysInfo* si, uint8_t sysInfo::*avail, uint8_t node, const char* name, int error) {
  // The product code is read because the call needs a place for it and is then dropped. Passing 0
  // as the error makes a node optional: a failure clears its flag and the sequence goes on.
  uint32_t product = 0;
  if (get_operational_node(si, node, name, &product)) return 0;
  si->*avail = 0;
  return error;
}

// Sets bit 0 of a diffuser disk's control byte (the disk runs).
int enable_disk(sysInfo* si, int (*read)(sysInfo*, uint8_t*), int (*write)(sysInfo*, uint8_t)) {
  // Keeps the other control bits and writes only when bit 0 is clear: 0x06 becomes 0x07, while
  // 0x07 causes no write.
  uint8_t c = 0;
  if (int err = read(si, &c)) return err;
  return (c & 1) ? 0 : write(si, uint8_t(c | 1));
}

// Reads a node's keypress byte into the record with the wand's bit set, and writes it back.
int take_keypress(sysInfo* si, int (*read)(sysInfo*, uint8_t*), int (*write)(sysInfo*, uint8_t), uint8_t* field,
                  int bit) {
  // The byte is read straight into the caller's field, so the record keeps the mode for later use.
  // If the write back fails, the field already holds the changed value although the node may not.
  if (int err = read(si, field)) return err;
  (bit == 0 ? can_kp_mode_set_bit0 : can_kp_mode_set_bit1)(field, 1);
  return write(si, *field);
}

// Expects can_rqi_on to have set the availability flags and checked the required nodes. A node is
// made operational before its registers are touched, and the first failure of a node that isn't
// optional ends the function with the earlier nodes left running; can_rqi_on then switches the
// disks off.
int rqi_nodes(sysInfo* si, canInfo* can) {
  if (si->triplePztAvail) {
    if (int err = operational(si, &sysInfo::triplePztAvail, 62, "CAN_NODE_ID_TRIPLEPZT", ERR_CAN_TRIPLEPZT_ERROR))
      return err;
    si->pztPower = -1;
  }
  if (si->largeApAvail) {
    if (int err = operational(si, &sysInfo::largeApAvail, 52, "CAN_NODE_ID_LARGEAP", ERR_CAN_LARGEAP_ERROR))
      return err;
    // Set only once the node is operational. inst_on_steps clears it beforehand, so it stays 0
    // when the node is absent or fails.
    si->largeApActive = 1;
  }
  // The wands are optional: a wand that fails loses its flag, and the switch-on continues without
  // it.
  if (si->wandAvail) (void)operational(si, &sysInfo::wandAvail, 72, "CAN_NODE_ID_WAND", 0);
  if (si->wand2Avail) (void)operational(si, &sysInfo::wand2Avail, 73, "CAN_NODE_ID_WAND2", 0);
  if (si->ddZoomAvail) {
    if (int err = operational(si, &sysInfo::ddZoomAvail, 70, "CAN_NODE_ID_DD_ZOOM", ERR_CAN_DD_ZOOM_ERROR)) return err;
    if (int err = enable_disk(si, can_read_zoom_dd_control, can_write_zoom_dd_control)) return err;
    if (int err = take_keypress(si, can_read_zoom_keypress_mode, can_write_zoom_keypress_mode,
                                &can->zoomKeypressMode, 1))
      return err;
  }
  if (si->ddRsAvail) {
    if (int err = operational(si, &sysInfo::ddRsAvail, 68, "CAN_NODE_ID_DD_RS", ERR_CAN_DD_RS_ERROR)) return err;
    // The node's presence turns the mode on, whatever the record held before. While the value
    // stands, can_rqi_on counts node 68 as required.
    si->ringSpot = 1;
    if (int err = enable_disk(si, can_read_rs_dd_control, can_write_rs_dd_control)) return err;
    if (int err = can_set_rs_mode(si, 0, 1)) return err;
    if (int err = take_keypress(si, can_read_rs_keypress_mode, can_write_rs_keypress_mode, &can->rsKeypressMode, 1))
      return err;
  }
  // Only the value 1 runs this block, whereas the presence check in can_rqi_on applies to any
  // non-zero value.
  if (si->useFocusNdw == 1) {
    const char* op = "can_rqi_on";
    uint32_t product = 0;
    if (!get_operational_node(si, 64, "CAN_NODE_ID_FOCUS_NDW", &product)) return ERR_CAN_FOCUS_NDW_ERROR;
    // The event signals that the wheel has stopped, so it must exist before homing starts. It
    // outlives a failed switch-on, hence the existence test when the sequence runs again;
    // can_inst_off closes it.
    if (!can_ndw_event_exists() && can_ndw_event_create()) {
      tb_printf_ts("%s: Error creating event to signal ND wheel is stopped\n", op);
      return ERR_INTERNAL_TB;
    }
    if (int err = can_home_ndw(si, 1, 10000)) {
      tb_printf_ts("%s: Error homing the ND wheel\n", op);
      return err;
    }
    if (int err = ac_llc_mode(si, 1)) return err;
    if (int err = take_keypress(si, can_read_focus_keypress_mode, can_write_focus_keypress_mode,
                                &can->focusKeypressMode, 0))
      return err;
  }
  // Mode and velocity follow in a second pass, reached only when the nodes above, and the homing
  // where it applies, have succeeded.
  if (si->ddZoomAvail) {
    if (int err = can_write_zoom_dd_mode(si, 0)) return err;
    if (int err = can_write_zoom_dd_targetVel(si, can_dd_target_velocity(si))) return err;
  }
  if (si->ringSpot && si->ddRsAvail)
    if (int err = can_write_rs_dd_mode(si, 1)) return err;
  if (si->auxMotorAvail) {
    if (int err = operational(si, &sysInfo::auxMotorAvail, 66, "CAN_NODE_ID_AUX_MOTOR", ERR_CAN_AUX_MOTOR_ERROR))
      return err;
    if (si->system_type == kSystemOtherCan26)
      if (int err = can_aux_motor_set_av(si, 0)) return err;
  }
  // The system type wins over the camera: system 26 writes 4 even with the E2v7899 camera, another
  // system with that camera writes 1, and -1 means the output is left alone.
  const int out = si->system_type == kSystemOtherCan26 ? 4 : si->cameraType == kCameraE2v7899 ? 1 : -1;
  if (out >= 0) {
    if (int err = can_bridge_write_digitalout(si, uint8_t(out))) return err;
    inst_sleep_ms(100);
  }
  return 0;
}

// The light-source node and, where required, the dual-brush-motor node, with their product codes.
int lv_light_and_motor(sysInfo* si, canInfo* can, const char* op, bool clear_motor_avail) {
  // Used by both light-source sequences. The motor part runs only if the record asks for that
  // motor; clear_motor_avail decides whether a motor that won't start also loses its availability
  // flag.
  uint32_t product = 0;
  if (!get_operational_node(si, 61, "CAN_NODE_ID_LED", &product)) return ERR_CAN_LED_ERROR;
  // An unlisted product is refused before it is stored, so a code kept by this function is one of
  // the three.
  if (product != 0x2672137D && product != 0x2672150D && product != 0x26722381) {
    tb_printf_ts("%s: Invalid productID = %u for CAN_NODE_ID_LED\n", op, product);
    return ERR_CAN_INVALID_PRODUCTID;
  }
  // Stored signed; the accepted codes are below 0x80000000, so the cast loses nothing and casting
  // back to uint32_t gives the same code.
  can->ledProductId = int32_t(product);
  if (si->useDualBrushMotor) {
    if (!get_operational_node(si, 63, "CAN_NODE_ID_BRUSHMOTOR", &product)) {
      if (clear_motor_avail) si->brushMotorAvail = 0;
      return ERR_CAN_BRMOTOR_ERROR;
    }
    if (product != 0x267215D5 && product != 0x267215D7) {
      tb_printf_ts("%s: Invalid productID = %u for CAN_NODE_ID_BRUSHMOTOR\n", op, product);
      return ERR_CAN_INVALID_PRODUCTID;
    }
    // Written only when the dual brush motor is in use; otherwise the field keeps its earlier
    // value, which can_lv_led_ramp_on later compares.
    can->brushMotorProductId = int32_t(product);
  }
  return 0;
}

int lv_light_source(sysInfo* si) {
  // The light starts dark, then takes the PWM and set-up of the entry in use and its limits.
  const sysLlcSet* llc = inst_current_llc(si);
  if (int err = can_write_llc(si, 0, 0)) return err;
  if (int err = can_write_llc_pwmfreq(si, uint32_t(llc->freq))) return err;
  if (int err = can_write_led_setup(si, llc->config)) return err;
  return can_set_llc_range(si, -1);
}

// The lambda captures nothing, so it converts to a plain function pointer. The pointer it receives
// has to be a sysInfo, which is what attach_source registers with the device.
void source_poll_hook() {
  dev_set_can_event_hook(
      [](void* record) { return can_process_msg_queues(static_cast<sysInfo*>(record)) ? 1 : 0; });
}

// Removes an earlier registration first, so a repeated switch-on doesn't add the device twice. The
// hook is installed before the device, so it is in place for the first poll.
int attach_source(sysInfo* si) {
  if (dev_device_present(kCanDeviceId)) dev_remove_device(kCanDeviceId);
  source_poll_hook();
  return dev_add_device(DEV_CAN, kCanDeviceId, si);
}

// The switch-off's release of the event registration and the connection.
void release_connection(sysInfo* si) {
  // The order matters: the source goes first so that the queues are no longer polled, events are
  // unregistered while the connection still stands, their resources are freed after that, and the
  // connection is closed last.
  if (dev_device_present(kCanDeviceId)) dev_remove_device(kCanDeviceId);
  if (can_library_bound()) (void)can_register_events(si, 0);
  can_events_free_resources();
  // The entry is tested because a switch-off can follow a switch-on that ended before the library
  // was bound.
  if (can_lib().Disconnect) (void)can_lib().Disconnect();
}

// Runs the whole switch-on and can be repeated after a failure. *held becomes true only if the
// gain control accepted the hold-off, so the caller releases just what was taken.
int inst_on_steps(sysInfo* si, bool* held) {
  canInfo* c = si->can;
  if (dev_device_present(kCanDeviceId)) dev_remove_device(kCanDeviceId);
  if (can_agc_hooks.applicable && can_agc_hooks.applicable(si)) {
    if (can_agc_hooks.init)
      if (int err = can_agc_hooks.init()) return err;
    if (can_agc_hooks.holdoff) *held = can_agc_hooks.holdoff(si, 1) == 0;
  }
  // A first MAC byte of 255 ends the sequence before the library is bound or the bridge is looked
  // for.
  if (c->macAddress[0] == 255) return ERR_CAN_MACADDRESS_ERROR;
  if (int err = can_bind_library()) return err;
  if (int err = find_bridge(c)) return err;
  if (int err = connect(c, "can_inst_on")) return err;
  if (int err = prepare_bridge(si, c)) return err;
  const int t = si->system_type;
  int err;
  // can_inst_on has already limited the types, so the last branch receives 23, 25, 26, 30, 32 and
  // 33 only.
  if (u_one_of(t, {11, 13, 22, 28, 31, 34})) {
    err = can_lv_led_ramp_on(si, c);
  } else if (u_one_of(t, {29, 35})) {
    err = can_lv_triple_pzt_on(si, c);
  } else {
    si->largeApActive = 0;
    si->pztPower = -1;
    err = can_rqi_on(si, c);
  }
  if (err) return err;
  // Missing ramp information is tolerated, so the instrument can come on without ramps; any other
  // error ends the sequence. Both branches below assign err again, which drops the tolerated
  // value.
  err = rr_get_ramp_info(si);
  if (err && err != ERR_NO_RAMP_INFO) return err;
  if (u_one_of(t, {30, 32, 33})) err = can_wm_switch_on(si);
  else err = cb_load_bad_pix_file(si);
  if (err) return err;
  if (inst_supports_scan(si)) {
    // The kind is 1 for scanning systems, 2 for a PZT shifter and 0 for neither; scanning wins
    // where both would apply.
    si->phaseShiftKind = 1;
    err = can_init_pifoc_offset(si);
    if (err && err != ERR_NO_RAMP_INFO) return err;
  } else {
    si->phaseShiftKind = inst_has_pzt_shifter(si) ? 2 : 0;
  }
  if ((err = can_write_syncgen(si, si->camera_rate))) return err;
  // rampMux picks the PZT node the ramp registers address, so the bridge status is checked once
  // for each node present. With both nodes, the value assigned last is 1, the large-aperture node.
  if (si->triplePztAvail) {
    si->rampMux = 0;
    if ((err = can_check_bridge_status(si))) return err;
  }
  if (si->largeApAvail) {
    si->rampMux = 1;
    if ((err = can_check_bridge_status(si))) return err;
  }
  if (inst_has_brush_motor(si) && can_brush_motor_switch_on.turret_and_zoom)
    if ((err = can_brush_motor_switch_on.turret_and_zoom(si))) return err;
  if ((err = attach_source(si))) return err;
  if ((err = can_register_events(si, 1))) return err;
  // Bit 0x800 follows the scanner type, and 0x2100 is set in either case: 0x0000 becomes 0x2900
  // with a PI scanner, and 0x0800 becomes 0x2100 without one. The word is read first so that its
  // other bits survive.
  if (can_bridge_has_config(si)) {
    uint16_t config = 0;
    if ((err = can_bridge_read_config(si, &config))) return err;
    if (inst_has_pi_scanner(si)) {
      config |= 0x800;
      tb_printf("Enabling PI digital scanner triggering mode\n");
    } else if (config & 0x800) {
      config &= uint16_t(~0x800u);
      tb_printf("Disabling PI digital scanner triggering mode\n");
    }
    if ((err = can_bridge_write_config(si, uint16_t(config | 0x2100)))) return err;
  }
  // Started last, when the steps before it have succeeded. Its result is dropped: an instrument
  // without its sleep thread still counts as on.
  if (inst_has_sleep_mode(si)) (void)can_start_sleep_mode(si);
  return 0;
}

}  // namespace

// The record is vetted before anything is attached, so a refused call leaves hooks and hardware
// untouched. The list of types must cover those inst_on_steps tells apart, since its last branch
// takes whatever remains.
int can_inst_on(sysInfo* si) {
  if (si->board_type != kBoardCan) return ERR_WRONG_INSTR_BOARD;
  if (!si->can) return ERR_HW_FAIL;
  const int t = si->system_type;
  if (!u_one_of(t, {11, 13, 22, 28, 31, 34, 29, 35, 23, 25, 26, 30, 32, 33})) return ERR_WRONG_SYSTEM_TYPE;
  bool held = false;
  // The ramps this switch-on loads are played by the CAN nodes; the light is theirs too.
  can_attach_ramps();
  // Must come before inst_on_steps, which reads the gain-control hooks at its start.
  can_agc_attach();
  const int err = inst_on_steps(si, &held);
  if (err) {
    // The steps already done stay done: the connection, and the event source once registered.
    // The second try the user is offered, and a reset of the hardware, run the whole sequence
    // again, which removes the source first and connects afresh; a switch-off releases them.
    if (can_agc_hooks.stop) (void)can_agc_hooks.stop(si);
    tb_printf_ts("%s: %s\n", "can_inst_on", tb_err_name(err));
    return err;
  }
  // held can be true only if the holdoff hook exists, so the pointer needs no test here. The
  // failure path calls the stop hook instead of ending the hold-off.
  if (held) (void)can_agc_hooks.holdoff(si, 0);
  tb_printf_ts("Instrument ON\n");
  return 0;
}

// Enumerates the bus, refuses the switch-on if a required node is absent, then brings the nodes up
// through rqi_nodes. The flags are cleared first, so a failed enumeration leaves none standing
// from an earlier run.
int can_rqi_on(sysInfo* si, canInfo* can) {
  const char* op = "can_rqi_on";
  si->triplePztAvail = si->largeApAvail = si->wandAvail = si->wand2Avail = 0;
  si->ddZoomAvail = si->ddRsAvail = si->focusNdwAvail = si->auxMotorAvail = 0;
  uint8_t states[128] = {};
  if (int err = enumerate(states, op)) return err;
  // Only the exact present state counts; a node in any other state is treated as missing.
  auto present = [&](int node) { return uint8_t(states[node] == kCanNodePresent ? 1 : 0); };
  si->triplePztAvail = present(62), si->largeApAvail = present(52), si->wandAvail = present(72);
  si->wand2Avail = present(73), si->ddZoomAvail = present(70), si->ddRsAvail = present(68);
  si->focusNdwAvail = present(64), si->auxMotorAvail = present(66);
  tb_printf("Instrument CAN node status:\n");
  tb_printf("  Triple PZT          : %s\n", yes_no(si->triplePztAvail));
  tb_printf("  Large Aperture      : %s\n", yes_no(si->largeApAvail));
  tb_printf("  Primary Wand        : %s\n", yes_no(si->wandAvail));
  tb_printf("  Secondary Wand      : %s\n", yes_no(si->wand2Avail));
  tb_printf("  Zoom & Diffuser Disk: %s\n", yes_no(si->ddZoomAvail));
  tb_printf("  RoF & Diffuser Disk : %s\n", yes_no(si->ddRsAvail));
  tb_printf("  Focus & ND Wheel    : %s\n", yes_no(si->focusNdwAvail));
  tb_printf("  Auxiliary Motor     : %s\n", yes_no(si->auxMotorAvail));
  // The multi-surface RQI and the HLF on the CAN board need neither PZT node whatever their
  // calibration says; the calibration's own options stay as the file gave them, so that a later
  // save writes them back unchanged.
  const bool pzt_nodes_optional = u_one_of(si->system_type, {32, 33});
  // The conditions are evaluated once, here, and the order decides which node is reported when
  // several are missing. System 32 with usePzt set and no node 62 passes, because
  // pzt_nodes_optional makes the first condition false.
  const struct {
    bool missing;
    const char* line;
  } required[] = {
      {si->usePzt && !pzt_nodes_optional && !si->triplePztAvail, "Missing the CAN Triple PZT node\n"},
      {si->useLaps && !pzt_nodes_optional && !si->largeApAvail, "Missing the CAN Large Aperture node\n"},
      {si->useZoom && !si->ddZoomAvail, "Missing the CAN Zoom & Diffuser Disk node\n"},
      {si->ringSpot && !si->ddRsAvail, "Missing the CAN Ring/Spot & Diffuser Disk node\n"},
      {si->useFocusNdw && !si->focusNdwAvail, "Missing the CAN Focus & ND Wheel node\n"},
      {si->system_type == kSystemOtherCan26 && !si->auxMotorAvail, "Missing the CAN Auxiliary Motor node\n"},
  };
  for (const auto& r : required)
    if (int err = require(r.missing, r.line, can)) return err;
  int err = rqi_nodes(si, can);
  if (!err && si->encZoom && (si->encZoom->config & 1)) err = rqi_enc_zoom_set_backlash(si);
  // rqi_nodes may have set the disks running before it failed, so they are switched off again.
  // That call's result is dropped and the first error is the one returned.
  if (err && (si->ddRsAvail || si->ddZoomAvail)) (void)can_enable_dd(si, 0);
  return err;
}

// Records and logs what is on the bus but judges nothing: the callers decide which missing node is
// an error. "Ignore" marks a node the record doesn't ask for.
int can_init_lv_node_availability(sysInfo* si) {
  const char* op = "can_init_lv_node_availability";
  si->brushMotorAvail = si->triplePztAvail = 0;
  uint8_t states[128] = {};
  if (int err = enumerate(states, op)) return err;
  // These two are only logged; if either is absent, the later attempt to make it operational
  // reports it.
  const bool ramper = states[127] == kCanNodePresent, led = states[61] == kCanNodePresent;
  si->brushMotorAvail = states[63] == kCanNodePresent;
  si->triplePztAvail = states[62] == kCanNodePresent;
  tb_printf("Instrument CAN node status:\n");
  tb_printf("  Ramper           : %s  \n", yes_no(ramper));
  tb_printf("  LED              : %s  \n", yes_no(led));
  tb_printf("  Dual Brush Motor : %s%s\n", yes_no(si->brushMotorAvail), si->useDualBrushMotor ? "" : ", Ignore");
  tb_printf("  Triple PZT       : %s%s\n", yes_no(si->triplePztAvail), si->usePzt ? "" : ", Ignore");
  return 0;
}

int can_lv_led_ramp_on(sysInfo* si, canInfo* can) {
  const char* op = "can_lv_led_ramp_on";
  if (int err = can_init_lv_node_availability(si)) return err;
  if (int err = require(si->useDualBrushMotor && !si->brushMotorAvail, "Missing the CAN Dual Brush Motor node\n", can))
    return err;
  uint32_t product = 0;
  if (!get_operational_node(si, 127, "CAN_NODE_ID_RAMP", &product)) return ERR_CAN_RAMP_ERROR;
  if (inst_has_pi_scanner_kind2(si)) {
    float amplitude = 0;
    // A non-zero amplitude is the proof that the scanner answers. A failed select skips the read,
    // and a failure of either call forces the amplitude to 0, so both end in the same error.
    if (can_write_pi_ramp_select(si, 1) || can_read_pi_ramp_amplitude(si, &amplitude)) amplitude = 0;
    if (amplitude == 0) {
      tb_printf("Scanner verification failed. Verify connections and configuration.\n");
      return ERR_CAN_DIGITAL_SCANNER_MISSING;
    }
  }
  if (inst_has_pi_scanner_kind1(si)) {
    int32_t count = 0;
    const int err = can_pi_load_ddl_tables(si, &count);
    tb_printf("Loaded %d PI 751 digital scanner DDL tables\n", count);
    // No tables loaded counts as a missing scanner even when the call itself reports success.
    if (err || count == 0) {
      tb_printf("Scanner verification failed. Verify connections and configuration.\n");
      return ERR_CAN_DIGITAL_SCANNER_MISSING;
    }
  }
  if (int err = lv_light_and_motor(si, can, op, true)) return err;
  if (can_brush_motor_switch_on.reset_zoom_decoder) can_brush_motor_switch_on.reset_zoom_decoder();
  if (int err = lv_light_source(si)) return err;
  // The zoom is read only for this motor product, after the decoder reset and the light set-up;
  // the cast undoes the signed storage of the code.
  if (uint32_t(can->brushMotorProductId) == 0x267215D7 && can_brush_motor_switch_on.read_zoom)
    return can_brush_motor_switch_on.read_zoom(si);
  return 0;
}

int can_lv_triple_pzt_on(sysInfo* si, canInfo* can) {
  const char* op = "can_lv_triple_pzt_on";
  if (int err = can_init_lv_node_availability(si)) return err;
  if (int err = require(si->usePzt && !si->triplePztAvail, "Missing the CAN Triple PZT node\n", can)) return err;
  if (int err = require(si->useDualBrushMotor && !si->brushMotorAvail, "Missing the CAN Dual Brush Motor node\n", can))
    return err;
  uint32_t product = 0;
  // Node 62 is brought up whatever usePzt says, and a failure of either node gives the ramp error.
  if (!get_operational_node(si, 127, "CAN_NODE_ID_RAMP", &product) ||
      !get_operational_node(si, 62, "CAN_NODE_ID_TRIPLEPZT", &product))
    return ERR_CAN_RAMP_ERROR;
  si->triplePztAvail = 1;
  if (int err = lv_light_and_motor(si, can, op, false)) return err;
  return lv_light_source(si);
}

// Takes the scanner offsets from the loaded ramps and sends the bipolar one to the bridge.
// ERR_NO_RAMP_INFO means that no usable offset was found, which inst_on_steps tolerates.
int can_init_pifoc_offset(sysInfo* si) {
  if (!inst_supports_scan(si)) return ERR_WRONG_SYSTEM_TYPE;
  sysPifoc* p = si->pifoc;
  if (!p) return ERR_INVALID_PARAM;
  p->noGainCorrection = 1;
  if (!si->rampTable) return ERR_NO_RAMP_INFO;
  p->bipolarOffset = p->unipolarOffset = 0;
  // Finds the first bipolar ramp with a non-zero offset, then the first unipolar one after it; a
  // unipolar ramp listed earlier is passed over. Offsets u 40, b 0, b 120, u 35 give bipolar 120
  // and unipolar 35.
  for (int i = 0; i < si->rampCount; ++i) {
    const rr_ramp_hdr_t& h = si->rampTable[i].hdr;
    if (!p->bipolarOffset) {
      if (h.polar == 'b') p->bipolarOffset = h.offset;
    } else if (h.polar == 'u' && h.offset) {
      p->unipolarOffset = h.offset;
      break;
    }
  }
  if (!p->bipolarOffset) return ERR_NO_RAMP_INFO;
  p->offsetKind = 1;
  p->offset = p->bipolarOffset;
  p->offsetSign = 1;
  return can_write_pifoc_offset(si, p->offset, 1);
}

// Carries on past failures so that the connection is released in any case once the board type
// fits. Registers are written first, while the bus is still reachable.
int can_inst_off(sysInfo* si) {
  if (si->board_type != kBoardCan) return ERR_WRONG_INSTR_BOARD;
  const int t = si->system_type;
  if (u_one_of(t, {11, 13, 22, 28, 31, 34})) (void)can_write_pifoc_offset(si, 0, 1);
  if (u_one_of(t, {11, 13, 22, 28, 29, 31, 34, 35})) {
    (void)can_write_llc(si, 0, 0);
    (void)can_write_led_setup(si, 0);
  }
  // The sleep thread is joined before the gain control shuts down, since entering and leaving
  // sleep use its hooks. Stopping it also unhooks the activity callback, so the register accesses
  // that follow no longer touch the timer.
  if (u_one_of(t, {23, 25, 26, 30, 32, 33})) {
    (void)can_stop_sleep_mode();
    if (can_agc_hooks.shutdown) can_agc_hooks.shutdown();
    can_ndw_event_close();
    (void)can_enable_dd(si, 0);
  }
  int result = 0;
  // Clears only the 0x100 that switch-on set: 0x2900 becomes 0x2800. The result of this read is
  // the one the function returns; a failed read skips the write but not the release below.
  if (can_bridge_has_config(si)) {
    uint16_t config = 0;
    result = can_bridge_read_config(si, &config);
    if (!result) (void)can_bridge_write_config(si, uint16_t(config & ~0x100u));
  }
  if (si->cameraType == kCameraE2v7899) {
    (void)can_bridge_write_digitalout(si, 0);
    inst_sleep_ms(100);
  }
  release_connection(si);
  can_free_info(si);
  tb_printf_ts("Instrument OFF\n");
  return result;
}

// Has to run before the dispatch layer can reach these sequences, as it fills the tables with
// their function pointers.
void can_attach_sequences() {
  can_brush_motor_attach();
  can_attach_ramps();
  can_agc_attach();
  inst_sequences.can_inst_on = can_inst_on;
  inst_sequences.can_inst_off = can_inst_off;
  // The dispatch entry takes a second argument that the CAN check has no use for, so the lambda
  // drops it.
  inst_sequences.can_check_bridge_status = [](sysInfo* si, int) { return can_check_bridge_status(si); };
  inst_sequences.can_reset_bridge = can_reset_bridge;
  // While the motion library owns the bridge it hands the messages on; it gives them back after.
  mc_tsx_can_hooks = mcTsxCanHooks{ReceiveMotionPdoHandler, ReceiveMotionEmcyHandler, can_register_events};
  // Without a motion controller the Z axis's external loop is the closed-loop amplifier's on the bus.
  mc_can_sdo_write2 = [](int node, int index, int sub, uint16_t value, const char* label) {
    // Low byte first, whatever the host's byte order: 0x1234 goes out as 0x34, 0x12. The activity
    // argument of 1 makes the write restart the sleep timer.
    const uint8_t b[2] = {uint8_t(value), uint8_t(value >> 8)};
    return can_sdo_write2(uint8_t(node), uint16_t(index), uint8_t(sub), b, 2, 1, ERR_CAN_SDO_CLM_ERROR, label);
  };
}
