/*
 * Takes the HLF and RQI boards through switch-on, self test and switch-off by sending uz_ board
 * commands and turning the codes they read into error numbers. A switch-on opens the link first,
 * sets the phase-shift and ramp fields of the caller's sysInfo, runs the self test and then loads
 * the ramps; a step that fails prints one line and closes the link. A switch-off that fails on the
 * way returns with the link still open. rqi_attach_sequences puts the functions into the tables
 * through which they are called elsewhere.
 */
#include "instrument/boards/rqi_board.h"

#include "core/errors.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "instrument/board_link.h"
#include "instrument/board_registers.h"
#include "instrument/camera_control.h"
#include "instrument/boards/vktr_board.h"
#include "instrument/frame_grabber.h"
#include "instrument/inst_dispatch.h"
#include "instrument/light_level_control.h"
#include "instrument/ramps/ramp_table.h"

namespace {

constexpr int kAttenuatorOut = 20;  // the DD voltage check's code for the attenuator out of the beam
constexpr int kSystemNoDdCheck = 18;

// The supplies' acceptance ranges on these boards (+12 V, +15 V, -15 V).
constexpr int kRange[3][2] = {{197, 210}, {215, 231}, {7, 22}};

bool open_link(sysInfo* si) { return *si_comm_port(si) != kClosedHandle; }

// A nonzero power-check code: its error, and for a supply code the supply's value. The first
// supply code of the board is first_supply (two codes per supply).
int report_supply(sysInfo* si, int32_t code, int first_supply) {
  const int err = uz_report_board_error(uint8_t(code), si->board_type, 1);
  // With first_supply 3, codes 3 and 4 give supply 0, 5 and 6 give 1, 7 and 8 give 2; later codes
  // print no range. Division truncates toward zero, so code 2 would also give supply 0, and the
  // test on the code itself keeps it out.
  const int supply = (code - first_supply) / 2;
  if (code >= first_supply && supply <= 2) uz_print_supply_range(si, supply, kRange[supply][0], kRange[supply][1]);
  return err;
}


int pzt_supply_test(sysInfo* si) {
  // The window follows the configured supply, both ends included: a pztPower of 250 accepts
  // readings from 162 to 211, one of 200 or less from 159 to 207.
  const bool p250 = si->pztPower > 200;
  const int nominal = p250 ? 250 : 200, low = p250 ? 162 : 159, high = p250 ? 211 : 207;
  int32_t v = 0;
  if (int e = uz_read_adc_p200(si, &v)) return e;
  if (v >= low && v <= high) return 0;
  tb_printf("+%3d PS test value %d out of range [%d,%d]\n", nominal, int(v), low, high);
  return ERR_INST_POWER;
}

// Asks in turn whether the PZT is connected, switched on and free of a trip. The first answer that
// fails decides the message and the error, so an unplugged PZT is not reported as a switch left
// off.
int large_aperture_checks(sysInfo* si) {
  int32_t v = 0;
  if (int e = uz_read_pzt3(si, &v)) return e;
  if (!v) {
    tb_printf("Large Aperture PZT Not Connected\n");
    return ERR_INST_POWER;
  }
  if (int e = uz_read_pzt3_pwrchk(si, &v)) return e;
  if (!v) {
    tb_printf("Large Aperture PZT Switch Not On\n");
    return ERR_INST_POWER;
  }
  if (int e = uz_read_pzt3_status(si, &v)) return e;
  if (!v) return 0;
  tb_printf("Large Aperture PZT Overcurrent Trip");
  // Each of the low three bits prints as its number plus one: a status of 5 gives "#1 #3".
  for (int bit = 0; bit < 3; ++bit)
    if (v & (1 << bit)) tb_printf(" #%d", bit + 1);
  tb_printf("\n");
  return ERR_PZT_TRIP;
}

}  // namespace

void rqi_close_link(sysInfo* si) {
  // The handle is tested first because a switch-on can fail before the link is open. The result of
  // closing is dropped, so the error that led here stays the one reported.
  if (open_link(si)) (void)ur_closeUZ(si_comm_port(si));
}

int rqi_switch_on_failed(const char* name, sysInfo* si, int e) {
  tb_printf("%s: %s\n", name, tb_err_name(e));
  rqi_close_link(si);
  return e;
}

int rqi_load_ramps(sysInfo* si) {
  const int e = rr_get_ramp_info(si);
  return e == ERR_NO_RAMP_INFO ? 0 : e;
}

int rqi_llc_from_board_then_auto(sysInfo* si) {
  int32_t mode = 0;
  if (int e = uz_read_llcMode(si, &mode)) return e;
  // The board's mode belongs to the first light-level entry, whichever camera is current (the
  // VKTR and FTP switch-ons reset that same entry).
  si->cameras[0].llc_mode = mode;
  return ac_llc_mode(si, 1);
}

int rqi_camera_by_align_switch(sysInfo* si) {
  int32_t av = 0;
  // Only the answer 1 changes the camera mode; with other answers the camera stays as it is.
  if (int e = uz_av_mode(si, &av)) return e;
  return av == 1 ? pl_set_av_camera_mode(si, 1) : 0;
}

// ---- HLF board ----------------------------------------------------------------------------

int hlf_inst_test(sysInfo* si) {
  int32_t code = 0;
  if (int e = uz_read_ps_test(si, &code)) return e;
  return code ? report_supply(si, code, 1) : 0;
}

int hlf_inst_on(sysInfo* si) {
  // Each step runs only while e is still 0, so the first failure skips the rest and reaches the
  // common failure exit with its own error.
  int e = uz_open_and_identify(si);
  if (!e) e = uz_set_focus_lock(si, 3);
  if (!e) e = uz_hlf_shutter_state(si, 1);
  if (!e) {
    si->phaseShiftKind = 2;
    si->useFocusRamps = 2;
    si->largeAperturePzt = 0;
    inst_current_camera(si)->llc_mode = 0;
    e = hlf_inst_test(si);
  }
  if (!e) e = rqi_load_ramps(si);
  if (e) return rqi_switch_on_failed("hlf_inst_on", si, e);
  inst_print_time("Instrument on");
  return 0;
}

int hlf_inst_off(sysInfo* si) {
  tb_printf("Disabling shutter gate\n");
  // The shutter command needs the open link, so it comes before the close. If it fails, the link
  // stays open and the switch-off can be called again.
  if (int e = uz_hlf_shutter_state(si, 0)) return e;
  rqi_close_link(si);
  inst_print_time("Instrument off");
  return 0;
}

// ---- RQI board ----------------------------------------------------------------------------

int rqi_test_supplies(sysInfo* si, int strict) {
  int32_t code = 0;
  if (int e = uz_read_ps_test(si, &code)) return e;
  if (code) return report_supply(si, code, 3);
  // The power check has passed by here; on this system type it is the whole test.
  if (si->system_type == kSystemNoDdCheck) return 0;
  if (int e = uz_read_dd_voltchk(si, &code)) return e;
  if (!code) return 0;
  // The code is reported even when it is then let through: an attenuator out of the beam still
  // goes to the report, but gives 0 unless strict is set.
  const int e = uz_report_board_error(uint8_t(code), si->board_type, 1);
  return code == kAttenuatorOut && !strict ? 0 : e;
}

// Supplies come first, and a fault there ends the test before a PZT is looked at. With
// large_aperture 0 and a negative pztPower no PZT is tested, and the supply result stands alone.
int rqi_inst_test(sysInfo* si, int large_aperture, int strict, int recover) {
  int e = rqi_test_supplies(si, strict);
  if (e) return e;
  if (!large_aperture && si->pztPower >= 0) {
    int32_t code = 0;
    if ((e = uz_read_pzt_check(si, &code))) return e;
    e = uz_report_board_error(uint8_t(code), si->board_type, 1);
    // A stack or ground fault is replaced by the result of powering the PZT again, so the test
    // passes if that command succeeds. A trip is not handled here but below, where it still fails
    // the test.
    if ((e == ERR_PZT_STACK_FAULT || e == ERR_PZT_GROUND_FAULT) && recover) e = uz_write_pzt_power(si, 1);
  } else if (large_aperture) {
    e = large_aperture_checks(si);
  }
  if (e == ERR_PZT_TRIP && recover) {
    (void)(large_aperture ? uz_pzt3_reset(si) : uz_write_pzt_power(si, 1));
    return ERR_HW_FAIL;
  }
  return e;
}

int rqi_inst_on(sysInfo* si) {
  auto failed = [&](int e) { return rqi_switch_on_failed("rqi_inst_on", si, e); };
  int e = uz_open_and_identify(si);
  if (e) return failed(e);
  if (si->boardVersion < 13) si->ringSpot = 0;
  // The PZT is powered and given one second before the self test and the supply reading, which
  // both look at the powered supply. A negative pztPower skips the power step and the reading
  // alike.
  if (si->pztPower >= 0) {
    if ((e = uz_write_pzt_power(si, 1))) return failed(e);
    inst_sleep_ms(1000);
  }
  si->phaseShiftKind = 2;
  si->useFocusRamps = 2;
  if ((e = rqi_inst_test(si, 0, 0, 1))) return failed(e);
  if (si->pztPower >= 0 && (e = pzt_supply_test(si))) return failed(e);
  // The field becomes 1 only after the large-aperture PZT has been reset and has passed its own
  // test.
  si->largeAperturePzt = 0;
  int32_t connected = 0;
  if ((e = uz_read_pzt3(si, &connected))) return failed(e);
  if (connected) {
    if ((e = uz_pzt3_reset(si)) || (e = rqi_inst_test(si, 1, 0, 0))) return failed(e);
    si->largeAperturePzt = 1;
  }
  if ((e = rqi_llc_from_board_then_auto(si))) return failed(e);
  if ((e = rqi_load_ramps(si))) return failed(e);
  if ((e = rqi_camera_by_align_switch(si))) return failed(e);
  inst_print_time("Instrument on");
  return 0;
}

int rqi_inst_off(sysInfo* si) {
  // Light level and PZT power are commands over the link, so both precede the close. An error in
  // either returns at once and leaves the link open.
  if (int e = ac_llc_mode(si, 1)) return e;
  if (si->pztPower >= 0)
    if (int e = uz_write_pzt_power(si, 0)) return e;
  rqi_close_link(si);
  inst_print_time("Instrument off");
  return 0;
}

// Fills entries of two shared tables, inst_sequences and pl_board_link. A call through one of
// these entries reaches this code only after this function has run, and a later assignment to the
// same entry replaces it.
void rqi_attach_sequences() {
  instSequences& q = inst_sequences;
  q.hlf_inst_on = &hlf_inst_on;
  q.hlf_inst_off = &hlf_inst_off;
  q.hlf_inst_test = &hlf_inst_test;
  q.rqi_inst_on = &rqi_inst_on;
  q.rqi_inst_off = &rqi_inst_off;
  q.rqi_inst_test = &rqi_inst_test;
  // The HLF board gates the camera and takes its exposure code; live video sets both.
  pl_board_link.camera_enable = &uz_hlf_shutter_state;
  pl_board_link.set_exposure = &uz_hlf_shutter_output;
  // The UZ boards take the camera's control code in their I/O registers and its rate selection
  // in the camera-rate command; the camera set-up of live video and of a grab sends them.
  pl_board_link.write_register = &uz_write_io;
  pl_board_link.set_camera_rate = &uz_write_camera_res;
}
