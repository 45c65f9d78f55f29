#include "main/instrument_layers.h"

#include "core/errors.h"
#include "core/sys_info.h"
#include "instrument/boards/ftp_board.h"
#include "instrument/motion/motion.h"
#include "instrument/motion/pendant_menu.h"
#include "instrument/boards/rqi_board.h"
#include "instrument/boards/tarn_board.h"
#include "instrument/boards/vktr_board.h"
#include "instrument/can/can_switch_on.h"
#include "instrument/posinstr/qdx501.h"
#include "instrument/rqi/kvl_board.h"

namespace {

// The gauge's DMIs count as two axes of its motion controller: a reading is the axis's position
// in counts.
int gauge_dmi_counts(sysInfo* si, int axis, double* counts) {
  mcInfo* mc = si ? si->motionCtrlInfo : nullptr;
  if (!mc) return ERR_MC_NOT_AVAIL;
  float units = 0;
  if (int e = mc_get_pos(mc, axis, &units)) return e;
  *counts = double(mc_units_to_counts(mc, axis, units));
  return 0;
}

}  // namespace

void install_instrument_layers() {
  ftp_axis_position = &gauge_dmi_counts;
  // A reset of the system record must not leave the pendant's current menu in freed memory.
  si_free_pendant_menu = &dt_free_system_menus;
  vk_attach_sequences();
  ftp_attach_sequences();
  rqi_attach_sequences();
  kvl_attach_sequences();
  tarn_attach_sequences();
  can_attach_sequences();
  pi_attach_closed_loop_amplifiers();
}
