/*
 * Switches a VKTR instrument on, tests it and switches it off, and wraps the board's motor, report
 * and setting commands. The sequences are built from these wrappers and stop at the first error
 * they don't tolerate. Switch-on works out the kind of phase shifter, the board version and the
 * turret position and keeps them in the sysInfo record. The self test and the switch-off read the
 * same fields, so switch-on has to run before them. Callers reach the three sequences through the
 * dispatcher entries that vk_attach_sequences fills.
 */
#include "instrument/boards/vktr_board.h"

#include <ctime>
#include <initializer_list>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "core/numeric/numeric_util.h"
#include "core/system/timer.h"
#include "instrument/board_link.h"
#include "instrument/board_registers.h"
#include "instrument/boards/pifoc.h"
#include "instrument/inst_dispatch.h"
#include "instrument/light_level_control.h"
#include "instrument/ramps/ramp_table.h"

namespace {

// Limits of the raw +200 supply reading, both inclusive: 159 and 228 pass, while 158 and 229 end
// the switch-on with ERR_INST_POWER.
constexpr int kP200Low = 159, kP200High = 228;

// These systems get phaseShiftKind 1 at switch-on and must already have a pifoc record by then.
bool pifoc_system(const sysInfo* si) {
  return u_one_of(si->system_type,
            {kSystemVexor5, kSystemVexor7, kSystemVexorCan11, kSystemVexorCan13, kSystemVexor20});
}
bool pzt_system(const sysInfo* si) { return u_one_of(si->system_type, {kSystemVexor6, kSystemVexor12}); }

// Only the low byte goes out: 1 is sent as 1, but 256 would be sent as 0, so a caller whose
// setting has a range checks it first.
int vk_byte(sysInfo* si, UzCmd cmd, int32_t value) {
  if (si->board_type != kBoardVktr) return ERR_WRONG_INSTR_BOARD;
  return uz_cmd_byte(si, uz_code(1, cmd), uint8_t(value), uz_send_len(1, cmd));
}

// The hook may be null, in which case the waits in this board's sequences only sleep.
void flush_events() {
  if (tb_flush_events) tb_flush_events();
}

// Sets the PIFOC level through the PIFOC's own move.
int pifoc_level(sysInfo* si, int32_t level) { return vk_pifoc_move(si, level, 0); }

}  // namespace

// The position is byte 1 of the reply. On an error *position keeps the caller's value.
int uz_read_motor(sysInfo* si, int motor, int32_t* position) {
  if (si->board_type != kBoardVktr) return ERR_WRONG_INSTR_BOARD;
  if (motor != 0 && motor != 1) return ERR_INVALID_PARAM;
  uint8_t m[128];
  const uint8_t which = uint8_t(motor);
  if (int err = uz_cmd_bytes(si, uz_code(1, UZ_MOTOR_READ), &which, 1, uz_send_len(1, UZ_MOTOR_READ), m)) return err;
  *position = m[1];
  return 0;
}

// Sends the move without reading the position back; vk_move_turret polls for the arrival. The mode
// is not checked, only cut to a byte.
int uz_motor_move(sysInfo* si, int motor, int mode, int position) {
  if (si->board_type != kBoardVktr) return ERR_WRONG_INSTR_BOARD;
  if ((motor != 0 && motor != 1) || position < 1 || position > 5) return ERR_PARAM_OUT_OF_RANGE;
  const uint8_t d[3] = {uint8_t(motor), uint8_t(mode), uint8_t(position)};
  return uz_cmd_bytes(si, uz_code(1, UZ_MOTOR_MOVE), d, 3, uz_send_len(1, UZ_MOTOR_MOVE), nullptr);
}

int uz_read_expansion_bd(sysInfo* si, int32_t* value) {
  if (si->board_type != kBoardVktr) return ERR_WRONG_INSTR_BOARD;
  uint8_t m[128];
  if (int err = uz_query(si, uz_code(1, UZ_EXPANSION_BD), m, uz_send_len(1, UZ_EXPANSION_BD)))
    return err;
  *value = m[1];
  return 0;
}

int uz_lcz_drive(sysInfo* si, int32_t value) { return vk_byte(si, UZ_LCZDRIVE, value); }
int uz_pzt3_disconnect(sysInfo* si, int32_t value) { return vk_byte(si, UZ_PZT3_DISCONNECT, value); }

// Does not look at the board version: the callers here send it from version 14 on only.
int vk_enable_zoom_pos_reports(sysInfo* si, int on) {
  if (si->board_type != kBoardVktr) return ERR_WRONG_INSTR_BOARD;
  if (on != 0 && on != 1) return ERR_INVALID_PARAM;
  return vk_byte(si, UZ_ZOOMPOS_REPORT, on);
}

int vk_enable_turret_pos_reports(sysInfo* si, int on) {
  if (si->board_type != kBoardVktr) return ERR_WRONG_INSTR_BOARD;
  if (on != 0 && on != 1) return ERR_INVALID_PARAM;
  return vk_byte(si, UZ_TURRETPOS_REPORT, on);
}

// Switching the knob off hands the board's light to the program at the level the knob left, so
// the light does not jump; switching it on keeps the level the program set last.
int vk_enable_local_llc(sysInfo* si, int on) {
  if (on != 0 && on != 1) return ERR_INVALID_PARAM;
  // A negative code means the board has no light-mode register. Asking for the code instead of
  // board type 1 lets the other boards with that register through.
  if (uz_code(si->board_type, UZ_LLC_MODE_SET) < 0) return ERR_WRONG_INSTR_BOARD;
  sysCamera* entry = inst_current_camera(si);
  const uint16_t before = entry->light_level;
  int level = before;
  if (!on)
    if (int err = ac_llc_read_level(si, &level)) return err;
  const int32_t mode = on ? kLlcModeKnob : 0;
  // The board is written before the record, so a failed write leaves the entry as it was. With
  // 1000 recorded and the knob left at 1400, switching the knob off writes 1400, then records 1400
  // as the light level and 1000 as the saved one.
  if (int err = uz_write_llcMode(si, mode, level)) return err;
  entry->saved_level = before;
  entry->llc_mode = mode;
  entry->light_level = uint16_t(level);
  return 0;
}

int vk_enable_local_zoom(sysInfo* si, int on) {
  if (si->board_type != kBoardVktr) return ERR_WRONG_INSTR_BOARD;
  if (on != 0 && on != 1) return ERR_INVALID_PARAM;
  return uz_write_io(si, kVkLocalZoomIo, on);
}

int vk_move_turret(sysInfo* si, int position) {
  if (si->board_type != kBoardVktr) return ERR_WRONG_INSTR_BOARD;
  if (si->turret <= 0) return ERR_INVALID_PARAM;
  if (position < 1 || position > 5) return ERR_PARAM_OUT_OF_RANGE;
  if (int err = uz_motor_move(si, 0, 2, position)) return err;
  // Up to 8 reads, each after a 250 ms pause, give the turret about 2 s plus the link's time. On a
  // timeout or read error turretPos keeps the old position.
  for (int reads = 0;; ++reads) {
    if (reads >= 8) return ERR_MOVE_TURRET;
    inst_sleep_ms(250);
    flush_events();
    int32_t at = 0;
    if (int err = uz_read_motor(si, 0, &at)) return err;
    if (at == position) break;
  }
  si->turretPos = uint8_t(position);
  return 0;
}

// Checks the piezo first and the supplies second. With recover set, a stack or ground fault gets
// one attempt at clearing by switching the piezo power on again; other faults are returned at
// once.
int vk_inst_test(sysInfo* si, int recover) {
  if (si->board_type != kBoardVktr) return ERR_WRONG_INSTR_BOARD;
  int32_t code = 0;
  if (int err = uz_read_pzt_check(si, &code)) return err;
  if (code) {
    int fault = uz_report_board_error(uint8_t(code), 1, 1);
    if (recover && (fault == ERR_PZT_STACK_FAULT || fault == ERR_PZT_GROUND_FAULT)) {
      if (si->phaseShiftKind == 1) {
        // The PIFOC is commanded to 0 before the power returns and to its offset only afterwards,
        // so power is not applied with a working level still set.
        if (int err = pifoc_level(si, 0)) return err;
        if (int err = uz_write_pzt_power(si, 1)) return err;
        if (int err = pifoc_level(si, si->pifoc ? si->pifoc->offset : 0)) return err;
      } else if (int err = uz_write_pzt_power(si, 1)) {
        return err;
      }
      // The check is read again because only a second reading shows whether the fault has gone.
      if (int err = uz_read_pzt_check(si, &code)) return err;
      fault = code ? uz_report_board_error(uint8_t(code), 1, 1) : 0;
    }
    // A fault the recovery did not clear is the test's result, whatever the supplies say.
    if (fault) return fault;
  }
  int32_t ps = 0;
  if (int err = uz_read_ps_test(si, &ps)) return err;
  if (ps == 0) return 0;
  const int err = uz_report_board_error(uint8_t(ps), 1, 1);
  // Codes 4 to 9 come in pairs, one pair to a supply: 4 and 5 print supply 0, 6 and 7 supply 1, 8
  // and 9 supply 2.
  if (ps >= 4 && ps <= 9) uz_print_supply(si, (ps - 4) / 2);
  return err;
}

void inst_print_time(const char* what) {
  const std::time_t t = std::time_t(inst_time_sec());
  char text[64];
  ctime_r(&t, text);
  // ctime_r ends its text with a newline, so the format has none.
  tb_printf("%s at %d %s", what, int(t), text);
}

int uz_open_and_identify(sysInfo* si) {
  // A link left open is closed first, and a failure to close it does not stop the new opening.
  if (*si_comm_port(si) != kClosedHandle) (void)ur_closeUZ(si_comm_port(si));
  if (int err = ur_initUZ(si)) return err;
  if (int err = ur_flushUZ(si_comm_port(si))) return err;
  int32_t code = 0;
  if (int err = uz_read_syserr(si, &code)) return err;
  if (code) return uz_report_board_error(uint8_t(code), si->board_type, 1);
  if (int err = inst_check_eeprom(si, 1)) return err;
  int32_t version = 0;
  if (int err = uz_read_sw_version(si, &version)) return err;
  // Stored last, so a failure in an earlier step leaves the previous version in the record.
  si->boardVersion = uint8_t(version);
  return 0;
}

// The order matters: the shifter's type is set before its power, the power before the self test,
// and the test before the ramps and the PIFOC are set up. An error on the way returns at once and
// leaves the earlier steps in force.
int vk_inst_on(sysInfo* si) {
  int err = 0;
  auto failed = [&](int e) {
    tb_printf("vk_inst_on failed: %s\n", tb_err_name(e));
    return e;
  };
  if (pifoc_system(si) && !si->pifoc) {
    tb_printf("No pifoc info\n");
    return failed(ERR_WRONG_SYSTEM_TYPE);
  }
  if (si->board_type != kBoardVktr) return failed(ERR_WRONG_INSTR_BOARD);
  si->largeAperturePzt = 0;
  if ((err = uz_open_and_identify(si))) return failed(err);
  const int version = si->boardVersion;
  si->cameras[0].llc_mode = 0;
  si->phaseShiftKind = 0;
  if (pifoc_system(si)) {
    si->phaseShiftKind = 1;
    if (version >= 4 && (err = uz_write_pzt_type(si, 1))) return failed(err);
    // Light and PIFOC are brought to 0 while the piezo supply has not yet been switched on here.
    if ((err = ac_llc_set_level_pct(si, 0, 1))) return failed(err);
    if ((err = pifoc_level(si, 0))) return failed(err);
  } else if (pzt_system(si)) {
    si->phaseShiftKind = 2;
    if (version >= 4 && (err = uz_write_pzt_type(si, 2))) return failed(err);
  }
  si->expansionBoard = 0;
  if (u_one_of(si->system_type, {kSystemVexor5, kSystemVexor6, kSystemVexor7, kSystemVexorCan11, kSystemVexor12,
                           kSystemVexorCan13, kSystemVexor20}) &&
      version >= 5) {
    int32_t bd = 0;
    if ((err = uz_read_expansion_bd(si, &bd))) return failed(err);
    si->expansionBoard = uint8_t(bd);
  }
  if (si->phaseShiftKind) {
    if ((err = uz_write_pzt_power(si, 1))) return failed(err);
    // The supply gets a second to come up before the self test and the +200 reading judge it.
    inst_sleep_ms(1000);
    flush_events();
  }
  if ((err = vk_inst_test(si, 1))) return failed(err);
  if (si->zoom == 1 && version >= 14 && (err = vk_enable_zoom_pos_reports(si, 1))) return failed(err);
  // Kinds 1 and 2 both have a position to read, but only kind 2 is asked to report its moves.
  if (si->turret == 1 || si->turret == 2) {
    int32_t at = 0;
    if ((err = uz_read_motor(si, 0, &at))) return failed(err);
    si->turretPos = uint8_t(at);
    if (si->turret == 2 && version >= 14 && (err = vk_enable_turret_pos_reports(si, 1)))
      return failed(err);
  }
  if (si->phaseShiftKind) {
    int32_t p200 = 0;
    if ((err = uz_read_adc_p200(si, &p200))) return failed(err);
    if (p200 < kP200Low || p200 > kP200High) {
      tb_printf("+200 PS test value %d out of range [%d,%d]\n", int(p200), kP200Low, kP200High);
      return ERR_INST_POWER;
    }
    err = rr_get_ramp_info(si);
    // Missing ramp information is tolerated, so an instrument without it can still be switched on.
    if (err && err != ERR_NO_RAMP_INFO) return failed(err);
  }
  if (si->phaseShiftKind == 1 && (err = vk_init_pifoc(si))) return failed(err);
  (void)ac_llc_set_level_pct(si, 25, 1);
  sysCamera* e = inst_current_camera(si);
  // Makes the saved level agree with the level just set, so no level from an earlier session is
  // left there.
  e->saved_level = e->light_level;
  inst_print_time("Instrument on");
  if (si->phaseShiftKind == 1) vk_pifoc_print_time_on(si);
  return 0;
}

int vk_inst_off(sysInfo* si) {
  if (si->board_type != kBoardVktr) return ERR_WRONG_INSTR_BOARD;
  int err;
  if ((err = ac_llc_set_level_pct(si, 0, 1))) return err;
  // The usage and leakage figures are updated before they are saved, and the save comes before the
  // PIFOC is parked at 0.
  if (si->phaseShiftKind == 1 && si->pifoc && !si->pifoc->noGainCorrection) {
    (void)vk_pifoc_update_sign(si);
    vk_pifoc_update_time_on(si, 0);
    (void)vk_update_pifoc_leakage(si, 0);
    if ((err = vk_save_pifoc_info(si))) return err;
    vk_pifoc_print_time_on(si);
    if ((err = pifoc_level(si, 0))) return err;
    // Parked at 0 with the instrument going off: from here the piezo's time counts as off.
    si->pifoc->offsetSign = -1;
  }
  // The power goes off only after the light is at 0 and a gain-corrected PIFOC is parked.
  if ((err = uz_write_pzt_power(si, 0))) return err;
  if (si->turret == 2 && si->boardVersion >= 14 && (err = vk_enable_turret_pos_reports(si, 0)))
    return err;
  if (si->zoom == 1 && si->boardVersion >= 14 && (err = vk_enable_zoom_pos_reports(si, 0)))
    return err;
  inst_print_time("Instrument off");
  return 0;
}

void vk_attach_sequences() {
  inst_sequences.vk_inst_on = &vk_inst_on;
  inst_sequences.vk_inst_off = &vk_inst_off;
  inst_sequences.vk_inst_test = &vk_inst_test;
}
