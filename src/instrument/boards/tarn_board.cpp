/*
 * Sits between the instrument sequences and the tarnXxx hardware layer of the Tarn board. Most
 * functions check the board type, return early where the system lacks the part, call the hardware
 * layer and turn its result codes into error numbers. tarn_inst_on opens the hardware, powers the
 * PZT, runs the self test, then sets light, shutter, zoom and ramps; tarn_inst_off undoes the
 * power, light and shutter before closing. Whether the board is open is kept twice, as a mark in
 * the sysInfo's port field and inside the hardware layer, and the two sequences keep them in step.
 */
#include "instrument/boards/tarn_board.h"

#include "core/errors.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "instrument/board_link.h"
#include "instrument/boards/peralux_llc.h"
#include "instrument/boards/tarn_hw.h"
#include "instrument/boards/vktr_board.h"
#include "instrument/inst_dispatch.h"
#include "instrument/light_level_control.h"
#include "instrument/ramps/ramp_slots.h"
#include "instrument/ramps/ramp_table.h"

namespace {

constexpr int kLlcMaxCount = 4095, kPeraluxMax = 10000;
constexpr int kBoardLlcDevice = 3;

// A null sysInfo counts as another board, so functions that start with this test answer an error
// for it instead of reading through it.
bool tarn(const sysInfo* si) { return si && si->board_type == kBoardTarn; }
// True when the light goes through the separate attenuator: a Peralux system whose light-level
// device is anything but 3. With device 3 the same system uses the board's DAC like a Tarn.
bool peralux_attenuator(const sysInfo* si) {
  return si->system_type == kSystemPeralux && si->llcInstrType != kBoardLlcDevice;
}
// The zoom, shutter, range output and switches are missing on these systems.
bool optional_absent(const sysInfo* si) { return si->system_type == kSystemRwx || peralux_attenuator(si); }

// Callers above know only error numbers, so whichever code the hardware layer gives becomes the
// single ERR_HW_FAIL.
int hw(int code) { return code ? ERR_HW_FAIL : 0; }

// The port field serves as a flag here: 1 is not a usable handle. The handle that register access
// needs is held by the hardware layer.
void mark_open(sysInfo* si, bool open) { *si_comm_port(si) = open ? 1 : kClosedHandle; }
bool marked_open(sysInfo* si) { return *si_comm_port(si) != kClosedHandle; }

// Supply faults as the switch-on's test counts them.
int tarn_check_ps_faults(sysInfo* si) {
  int32_t fault = 0;
  // Keeps two cases apart: a failed read returns its own error, while a read that succeeds and
  // finds a fault gives ERR_INST_POWER.
  if (int e = tarn_check_faults(si, &fault)) return e;
  return fault ? ERR_INST_POWER : 0;
}

}  // namespace

int tarn_hw_on(sysInfo* si) {
  if (!tarn(si)) return ERR_WRONG_INSTR_BOARD;
  // The board must be open before the attenuator is set up, and a failure of either gives the same
  // error.
  if (tarnHwInit()) return ERR_HW_FAIL;
  if (peralux_attenuator(si) && peraluxInitLLC(si)) {
    (void)tarnHwDone();  // a board without its light is not left open
    return ERR_HW_FAIL;
  }
  return 0;
}

void tarn_hw_off(sysInfo* si) {
  // Nothing is returned, so results on the way down are dropped. On a board that is already closed
  // tarnHwDone does nothing, which lets failure paths call this without knowing how far the
  // opening came.
  if (!tarn(si)) return;
  // The attenuator is taken down while the board is still open: its level wants the hardware.
  if (peralux_attenuator(si)) (void)peraluxSetLLC(si, 0);
  (void)tarnHwDone();
}

int tarn_read_board_info(sysInfo* si, int32_t* board_type, int32_t* version1, int32_t* version2) {
  (void)si;
  uint8_t type = 0;
  if (tarnReadBoardType(&type)) {
    tb_printf("Error reading instrument board type\n");
    return ERR_HW_FAIL;
  }
  int v1 = 0, v2 = 0;
  if (tarnReadVersions(&v1, &v2)) {
    tb_printf("Error reading instrument board versions\n");
    return ERR_HW_FAIL;
  }
  // The outputs are written only after both reads have succeeded, so a failure leaves the caller's
  // variables as they were.
  if (board_type) *board_type = type;
  if (version1) *version1 = v1;
  if (version2) *version2 = v2;
  return 0;
}

// A fault that was found is not an error: the function returns 0 and reports it through *fault.
// The controller board is asked first, and a fault there ends the check without reading the
// instrument board.
int tarn_check_faults(sysInfo* si, int32_t* fault) {
  (void)si;
  *fault = 0;
  int f = 0;
  if (int e = tarnReadCtrlrFault(&f)) {
    tb_printf("tarnReadCtrlrFault returned %d\n", e);
    return ERR_HW_FAIL;
  }
  if (f) {
    tb_printf("Controller board power supply fault\n");
    *fault = 1;
    return 0;
  }
  if (int e = tarnReadInstFault(&f)) {
    tb_printf("tarnReadInstFault returned %d\n", e);
    return ERR_HW_FAIL;
  }
  if (f) tb_printf("Instrument board power supply fault\n");
  *fault = f;
  return 0;
}

int tarn_change_zoom_board(sysInfo* si, int position) {
  if (!tarn(si)) return ERR_WRONG_INSTR_BOARD;
  if (optional_absent(si)) return 0;
  switch (const int r = tarnZoomCtrl(position ? 1 : 0)) {
    // Timeout and over current get their own lines, but the caller sees one error for both, so the
    // printed line is the only place the cause shows.
    case 0: return 0;
    case kTarnZoomTimeout: tb_printf("tarn_change_zoom: time out error\n"); break;
    case kTarnZoomOverCurrent: tb_printf("tarn_change_zoom: over current error\n"); break;
    default: tb_printf("tarn_change_zoom: tarnZoomCtrl returned %d\n", r); break;
  }
  return ERR_HW_FAIL;
}

int tarn_read_zoom_board(sysInfo* si, int32_t* position) {
  *position = -1;
  if (!tarn(si)) return ERR_WRONG_INSTR_BOARD;
  if (optional_absent(si)) return 0;
  // The position stays -1 when neither end switch is set, as between the ends, and also on systems
  // without a zoom, where the function still returns 0. If both switches read set, the low end
  // wins.
  int low = 0, high = 0;
  if (tarnReadZoomLow(&low) || tarnReadZoomHigh(&high)) return ERR_HW_FAIL;
  if (low) *position = 0;
  else if (high) *position = 1;
  return 0;
}

int tarn_read_zoom_oc(sysInfo* si, int32_t* tripped) {
  *tripped = 0;
  if (!tarn(si)) return ERR_WRONG_INSTR_BOARD;
  if (optional_absent(si)) return 0;
  int t = 0;
  if (tarnReadZoomOC(&t)) return ERR_HW_FAIL;
  if (t) tb_printf("Tarn zoom motor over current trip\n");
  *tripped = t;
  return 0;
}

int tarn_zoom_clear_oc(sysInfo* si) {
  if (!tarn(si)) return ERR_WRONG_INSTR_BOARD;
  if (optional_absent(si)) return 0;
  // Only clears the trip; the motor is not started again.
  return hw(tarnZoomClearOC());
}

int tarn_change_shutter(sysInfo* si, int open) {
  if (!tarn(si)) return ERR_WRONG_INSTR_BOARD;
  if (optional_absent(si)) return 0;
  return hw(tarnShutter(open ? 1 : 0));
}

int tarn_set_llc_range_board(sysInfo* si, int range) {
  if (!tarn(si)) return ERR_WRONG_INSTR_BOARD;
  if (optional_absent(si)) return 0;
  // Only the value 1 selects range 1; 0, 2 or a negative number all select the other range.
  return hw(tarnLlcRange(range == 1 ? 1 : 0));
}

int tarn_read_switch_a(sysInfo* si, int32_t* state) {
  if (!tarn(si)) return ERR_WRONG_INSTR_BOARD;
  // On systems without the switch the function returns 0 and leaves *state as it was, so a caller
  // has to give it a value beforehand. The same holds for switches B and C.
  if (optional_absent(si)) return 0;
  int set = 0;
  if (tarnReadSwitchA(&set)) return ERR_HW_FAIL;
  *state = set ? 1 : 2;
  return 0;
}

// The states run opposite to switch A: here a set bit gives 2 and a clear bit 1, while switch A
// gives 1 for set and 2 for clear.
int tarn_read_switch_b(sysInfo* si, int32_t* state) {
  if (!tarn(si)) return ERR_WRONG_INSTR_BOARD;
  if (optional_absent(si)) return 0;
  int set = 0;
  if (tarnReadSwitchB(&set)) return ERR_HW_FAIL;
  *state = set ? 2 : 1;
  return 0;
}

int tarn_read_switch_c(sysInfo* si, int32_t* flag) {
  if (!tarn(si)) return ERR_WRONG_INSTR_BOARD;
  if (optional_absent(si)) return 0;
  int set = 0;
  if (tarnReadSwitchC(&set)) return ERR_HW_FAIL;
  *flag = set;
  return 0;
}

int tarn_set_peralux_llc(sysInfo* si, int32_t level) {
  if (!tarn(si)) return ERR_WRONG_INSTR_BOARD;
  // Checked before the attenuator is addressed: 0 and 10000 pass, -1 and 10001 are refused.
  if (level < 0 || level > kPeraluxMax) return ERR_PARAM_OUT_OF_RANGE;
  // The attenuator answers through the Tarn layer, whose closed hardware is a code of that layer,
  // not an error number: to a caller it is the board's hardware failing, as for every other light.
  const int e = peraluxSetLLC(si, level);
  return e == kTarnNotOpen ? ERR_HW_FAIL : e;
}

int tarn_write_llc(sysInfo* si, int32_t level) {
  if (!tarn(si)) return ERR_WRONG_INSTR_BOARD;
  // Each destination has its own scale, so the range check for DAC counts must come after the two
  // other routes: 5000 is a valid attenuator level but not a valid DAC count.
  if (peralux_attenuator(si)) return tarn_set_peralux_llc(si, level);
  if (si->system_type == kSystemRwx) return llc_shutter_set_level(si, level);
  if (level < 0 || level > kLlcMaxCount) return ERR_PARAM_OUT_OF_RANGE;
  // The DAC runs the other way round: level 0 is written as 4095, level 1000 as 3095 and level
  // 4095 as 0.
  return hw(tarnWriteLLC(uint16_t(kLlcMaxCount - level)));
}

int tarn_read_llc(sysInfo* si, int32_t* level) {
  if (!tarn(si)) return ERR_WRONG_INSTR_BOARD;
  if (si->system_type == kSystemRwx) {
    int v = 0;
    if (int e = llc_shutter_get_level(si, &v)) return e;
    return *level = v, 0;
  }
  uint16_t v = 0;
  // This is the word the hardware layer last remembered, not one read from the board. Inverting it
  // again restores the level, so a stored 3095 gives 1000.
  if (tarnReadLLC(&v)) return ERR_HW_FAIL;
  *level = kLlcMaxCount - int32_t(v);
  return 0;
}

int tarn_set_pzt_power(sysInfo* si, int on) {
  if (!tarn(si)) return ERR_WRONG_INSTR_BOARD;
  return hw(tarnPztPower(on ? 1 : 0));
}

int tarn_read_pzt_faults(sysInfo* si, int32_t* faults) {
  (void)si;
  *faults = 0;
  int stack = 0, ground = 0;
  // Both bits are read before either is reported. One fault gives 1 or 2, both together give 3.
  if (tarnReadStackFault(&stack)) return ERR_HW_FAIL;
  if (tarnReadGroundFault(&ground)) return ERR_HW_FAIL;
  if (stack) tb_printf("Tarn pzt stack fault\n"), *faults |= 1;
  if (ground) tb_printf("Tarn pzt ground fault\n"), *faults |= 2;
  return 0;
}

int tarn_clear_pzt_faults(sysInfo* si) {
  (void)si;
  // The ground fault is cleared only if the command for the stack fault went through.
  if (tarnClearStackFault()) return ERR_HW_FAIL;
  return hw(tarnClearGroundFault());
}

int tarn_write_pzt_dac(sysInfo* si, int32_t value) {
  if (!tarn(si)) return ERR_WRONG_INSTR_BOARD;
  // The hardware layer walks to the value in single steps, so a large change takes many register
  // writes before this returns.
  return hw(tarnSlewPztDac(int16_t(value)));
}

int tarn_read_pzt_dac(sysInfo* si, int32_t* value) {
  if (!tarn(si)) return ERR_WRONG_INSTR_BOARD;
  uint16_t v = 0;
  // Gives the last value written, not the present output of a running ramp. The word is taken as
  // signed, so 0xFFFF comes back as -1.
  if (tarnReadPztDacSet(&v)) return ERR_HW_FAIL;
  *value = int16_t(v);
  return 0;
}

int tarn_read_hv(sysInfo* si, uint8_t* on) {
  (void)si;
  int off = 0;
  // The hardware reports "off", so the flag is inverted.
  if (tarnReadRampHv(&off) == 0) *on = off ? 0 : 1;
  return 0;
}

int tarn_ramp_load(sysInfo* si, int slot, int32_t gain, int32_t update_rate, int32_t points, const uint16_t* values) {
  if (!tarn(si)) return ERR_WRONG_INSTR_BOARD;
  // Gain is a fraction of 4095: 4095 loads the values at full scale, 2048 at about half. Bad slot,
  // bad count, value out of range and failed write all become ERR_RAMP_LOAD.
  return tarnRampLoad(slot, double(gain) / 4095, points, uint16_t(update_rate), values) ? ERR_RAMP_LOAD : 0;
}

// Reads the status before starting, so that each reason against a start gets its own line.
// tarnRampStart checks the same flags again and would refuse with a single code.
int tarn_ramp_start(sysInfo* si, int slot) {
  if (!tarn(si)) return ERR_WRONG_INSTR_BOARD;
  uint8_t flags = 0;
  if (tarnReadRampStatus(&flags)) return ERR_HW_FAIL;
  static const struct {
    uint8_t flag;
    const char* text;
  } kLines[] = {{kTarnRampRunning, "ramp already in progress"},
                {kTarnStackFault, "pzt stack fault"},
                {kTarnGroundFault, "pzt ground fault"},
                {kTarnRampHvOff, "ramp high voltage off"},
                {kTarnCtrlrSupplyFault, "controller board power supply fault"},
                {kTarnInstSupplyFault, "instrument power supply fault"}};
  for (const auto& l : kLines)
    if (flags & l.flag) tb_printf("tarn_ramp_start: %s\n", l.text);
  // Equality matters here: a ramp in progress and nothing else is "busy", while a running ramp
  // together with a fault is a hardware failure.
  if (flags == kTarnRampRunning) return ERR_RAMP_BUSY;
  if (flags) return ERR_HW_FAIL;
  switch (const int r = tarnRampStart(slot)) {
    case 0: return 0;
    case kTarnBadSlot: tb_printf("tarn_ramp_start: invalid slot %d\n", slot); return ERR_INVALID_PARAM;
    case kTarnSlotNotLoaded: tb_printf("tarn_ramp_start: slot %d not initialized\n", slot); return ERR_INVALID_PARAM;
    default: tb_printf("tarn_ramp_start: tarnRampStart returned %d\n", r); return ERR_HW_FAIL;
  }
}

int tarn_ramp_idle(sysInfo* si, int32_t* idle) {
  (void)si;
  int busy = 0;
  if (tarnReadRampBusy(&busy)) return ERR_HW_FAIL;
  *idle = busy ? 0 : 1;
  return 0;
}

// ---- switch-on, test and switch-off --------------------------------------------------------

int tarn_inst_test(sysInfo* si, int recover) {
  if (!tarn(si)) return ERR_WRONG_INSTR_BOARD;
  if (int e = tarn_check_ps_faults(si)) return e;
  int32_t faults = 0;
  if (int e = tarn_read_pzt_faults(si, &faults)) return e;
  if (faults && recover)
    if (int e = tarn_set_power(si, 1)) return e;
  int32_t tripped = 0;
  if (int e = tarn_read_zoom_oc(si, &tripped)) return e;
  if (tripped) return recover ? tarn_clear_zoom_oc(si) : ERR_HW_FAIL;
  return 0;
}

int tarn_inst_on(sysInfo* si, int tolerate) {
  // The closing depends on the mark, so failures before the mark is set do not close a second
  // time.
  auto failed = [&](int e) {
    tb_printf("tarn_inst_on: %s\n", tb_err_name(e));
    if (tarn(si) && marked_open(si)) {
      tarn_hw_close(si);
      mark_open(si, false);
    }
    return e;
  };
  // A step the tolerate flag lets pass after its line.
  auto tolerated = [&](int e, const char* step) {
    if (!e || !tolerate) return e;
    tb_printf("tarn_inst_on: %s failed: %s\n", step, tb_err_name(e));
    return 0;
  };
  if (!tarn(si)) return failed(ERR_WRONG_INSTR_BOARD);
  // A board still open from an earlier switch-on is closed first, so the sequence begins from the
  // hardware layer's opening state. That also forgets the ramps loaded before.
  if (marked_open(si)) {
    tarn_hw_close(si);
    mark_open(si, false);
  }
  int e = tarn_hw_open(si);
  if (e) {
    // Whatever the opening left behind is closed before the failure is reported.
    tarn_hw_close(si);
    return failed(ERR_HW_FAIL);
  }
  // From here on a failing step closes the board through failed().
  mark_open(si, true);
  if ((e = inst_check_eeprom(si, 1))) return failed(e);
  if ((e = tarn_set_power(si, 1))) return failed(e);
  si->phaseShiftKind = 2;
  si->useFocusRamps = 2;
  if ((e = tarn_inst_test(si, 0))) return failed(e);
  if ((e = ac_llc_mode(si, 0))) return failed(e);
  // The shutter and the zoom are the two steps that tolerate can let pass; a failure elsewhere
  // ends the switch-on whatever the flag says.
  if ((e = tolerated(tarn_change_shutter(si, 1), "tarn_change_shutter"))) return failed(e);
  int32_t at = -1;
  e = tarn_read_zoom_board(si, &at);
  // The zoom is driven to 0 only when it stands at neither end. A zoom already at 0 or 1 stays
  // there, which avoids a move that can take seconds.
  if (!e && at == -1) e = tarn_change_zoom_board(si, 0);
  if ((e = tolerated(e, "tarn_change_zoom"))) return failed(e);
  e = rr_get_ramp_info(si);
  // An instrument without ramp information still switches on; other ramp errors end the sequence.
  if (e && e != ERR_NO_RAMP_INFO) return failed(e);
  inst_print_time("Instrument on");
  return 0;
}

int tarn_inst_off(sysInfo* si) {
  if (!tarn(si)) return ERR_WRONG_INSTR_BOARD;
  // Each step needs the open board, so closing comes last. A step that fails returns with the
  // board open and still marked so, and the switch-off can be tried again.
  if (int e = tarn_set_power(si, 0)) return e;
  const int level = peralux_attenuator(si) ? inst_current_llc(si)->rangeHigh : 0;
  // The RWX's light level is its camera's shutter, whose levels start at 2: the level 0 would be
  // refused every time and the board never closed.
  if (si->system_type != kSystemRwx)
    if (int e = tarn_set_llc_level(si, level)) return e;
  if (int e = tarn_change_shutter(si, 0)) return e;
  tarn_hw_close(si);
  mark_open(si, false);
  inst_print_time("Instrument off");
  return 0;
}

void tarn_attach_sequences() {
  instSequences& q = inst_sequences;
  q.tarn_inst_on = &tarn_inst_on;
  q.tarn_inst_off = &tarn_inst_off;
  q.tarn_inst_test = &tarn_inst_test;
  // The table's entry has no room for the versions, so this wrapper passes null for both and the
  // reader skips them.
  q.tarn_read_board_info = [](sysInfo* si, int32_t* board) { return tarn_read_board_info(si, board, nullptr, nullptr); };
  q.tarn_set_llc_range = &tarn_set_llc_range_board;
  q.tarn_read_zoom = &tarn_read_zoom_board;
  q.tarn_change_zoom = &tarn_change_zoom_board;
  q.tarn_write_llc = &tarn_write_llc;
  q.tarn_read_llc = &tarn_read_llc;
  q.tarn_ramp_load = &tarn_ramp_load;
  q.tarn_ramp_start = &tarn_ramp_start;
  q.tarn_ramp_idle = &tarn_ramp_idle;
}
