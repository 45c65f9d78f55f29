/*
 * Brings a wave-monitor instrument up and down over two serial links, the board's and the
 * monitor's, and enters these sequences in the program's dispatch table. Switch-on is a chain that
 * stops at the first error, with steps relying on earlier ones: the monitor is addressed only once
 * the board is identified and its own link is open. A failing step leaves through one lambda,
 * which closes the monitor link and returns that step's error code.
 */
#include "instrument/rqi/kvl_board.h"

#include "core/errors.h"
#include "core/instrument_types.h"
#include "instrument/board_link.h"
#include "instrument/boards/rqi_board.h"
#include "instrument/boards/vktr_board.h"
#include "instrument/inst_dispatch.h"
#include "instrument/light_level_control.h"
#include "instrument/phase_acquisition/bad_pixels.h"
#include "instrument/ramps/wm_ramp_table.h"
#include "instrument/wave_monitor/wave_monitor.h"
#include "instrument/wave_monitor/wm_comm.h"

int kvl_inst_test(sysInfo* si, int strict) { return rqi_test_supplies(si, strict); }

int kvl_inst_on(sysInfo* si) {
  auto failed = [&](int e) {
    rqi_switch_on_failed("kvl_inst_on", si, e);
    (void)wm_comm_close(&si->wmLink);
    return e;
  };
  int e = uz_open_and_identify(si);
  if (e) return failed(e);
  (void)wm_comm_close(&si->wmLink);
  // The short circuit keeps the flush from running on a link that failed to open.
  if ((e = wm_comm_open(si)) || (e = wm_flush_inp(&si->wmLink))) return failed(e);
  if ((e = kvl_inst_test(si, 0))) return failed(e);
  if (si->system_type == kSystemKvl) e = wm_set_cl(&si->wmLink, si->wmMonOpd);
  else if (si->system_type == kSystemRqiMs) e = wm_set_ss(&si->wmLink, si->wmSysGain);
  if (e) return failed(e);
  if ((e = wm_read_cal_info(si)) || (e = wm_print_cal(si))) return failed(e);
  if ((e = rqi_llc_from_board_then_auto(si))) return failed(e);
  // The ramp tables are built on the standard table just loaded, once the board's reply format
  // is known.
  if ((e = rqi_load_ramps(si))) return failed(e);
  if ((e = wm_init_ramp_info(si))) return failed(e);
  if (si->system_type == kSystemKvl && (e = cb_load_bad_pix_file(si))) return failed(e);
  if ((e = rqi_camera_by_align_switch(si))) return failed(e);
  inst_print_time("Instrument on");
  return 0;
}

int kvl_inst_off(sysInfo* si) {
  // An error here returns before either link is closed.
  if (int e = ac_llc_mode(si, 1)) return e;
  rqi_close_link(si);
  (void)wm_comm_close(&si->wmLink);
  inst_print_time("Instrument off");
  return 0;
}

void kvl_attach_sequences() {
  instSequences& q = inst_sequences;
  q.kvl_inst_on = &kvl_inst_on;
  q.kvl_inst_off = &kvl_inst_off;
  q.kvl_inst_test = [](sysInfo* si, int strict, int) { return kvl_inst_test(si, strict); };
}
