// The interferometer hardware's motion start-up: one attempt to open the controller with its talk
// to the user, and the whole start-up around it (configuration, attempts, zoom-axis scale,
// homing at start-up and the homing question, position reports and function keys).
#include <cstdio>
#include <string>

#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "core/hooks.h"
#include "core/system/signal_trap.h"
#include "core/instrument_types.h"
#include "core/record_alloc.h"
#include "core/sys_info.h"
#include "hardware/interf_hw.h"
#include "instrument/boards/ftp_board.h"
#include "instrument/motion/motion.h"
#include "instrument/motion/pendant_menu.h"
#include "instrument/posinstr/qdx501.h"
#include "instrument/posinstr/z_dmi_moves.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "model/startup/startup_services.h"

namespace {

// Set by the first start-up that finds no configuration and kept for the process, so that later
// ones may show a dialog.
bool g_no_config_seen = false;

// Dialogs need both an interactive program and no background mode; otherwise nobody is there to
// answer.
bool interactive() { return interactiveMode && !startupSettings.backgroundMode; }

// Holds for the listed system types with serial numbers from 50000 up: their unhomed Z axis is
// logged instead of being homed without a question.
bool z_not_homed_only_logged(const sysInfo* si) {
  switch (si->system_type) {
    case kSystemVexor5: case kSystemVexor6: case kSystemVexor7: case kSystemVexorCan11: case kSystemVexor12:
    case kSystemVexorCan13: case kSystemVexor20: case kSystemLumivex22: case kSystemLumivex31:
      return si->sysSerial >= 50000;
    default: return false;
  }
}

// A name that does not begin with "/" is looked for in the current and the configuration
// directories; empty when not found.
std::string find_config(const char* name) {
  // An absolute name is returned without a check that the file exists, so a missing one shows up
  // only when mc_init fails.
  if (name[0] == '/') return name;
  const char* found = nullptr;
  if (tb_find_config_file(name, &found) != 0 || !found) return "";
  return found;
}

}  // namespace

void resetMotionProcessState() { g_no_config_seen = false; }

// Returns the error of mc_init, 0 on success. The outputs say what follows a failure: quit ends
// the program, continueWithoutMotion gives up on motion, and neither leaves the caller free to try
// again.
int32_t InterfHw::initMotion(sysInfo* si, const char* config, const char* device, int32_t startup,
                             int32_t clearErrors, int32_t firstTry, int32_t lastTry,
                             int32_t* continueWithoutMotion, int32_t* quit, int32_t* exitCode) {
  if (continueWithoutMotion) *continueWithoutMotion = 0;
  if (quit) *quit = 0;
  if (exitCode) *exitCode = 0;
  void* box = interf_hw_ui.show(messageText(firstTry ? 603 : 604));
  tb_printf(firstTry ? "Initializing motion controller\n" : "Initializing motion controller - second try\n");
  // The box is removed as soon as mc_init returns, before any question about a failure appears.
  const int e = mc_init(si, config, device, uint8_t(startup ? 1 : 0), uint8_t(clearErrors ? 1 : 0));
  interf_hw_ui.remove(box);
  if (!e) return 0;
  const char* why = messageText(errorNumToMessage(e));
  // On the last try these errors get their own explanations, since no further attempt will follow.
  if (lastTry && e == ERR_MC_CONFIRM_INIT) why = messageText(448);
  if (lastTry && (e == ERR_MC_KILL_SWITCH || e == ERR_MC_KILL_SWITCH_DURING_INIT)) why = messageText(677);
  if (interactive()) {
    char text[2048];
    if (lastTry) {
      std::snprintf(text, sizeof text, messageText(435), why);
      // YES asks to quit with exit code 0; any other answer goes on without motion.
      if (interf_hw_ui.decideError(text)) {
        if (quit) *quit = 1;
      } else if (continueWithoutMotion) {
        *continueWithoutMotion = 1;
      }
    } else if (e != ERR_MC_CONFIRM_INIT && e != ERR_MC_KILL_SWITCH_DURING_INIT) {
      // Only a notice: no output is set, so the caller may make its second attempt.
      std::snprintf(text, sizeof text, messageText(434), why);
      interf_hw_ui.confirmError(text);
    } else if (!interf_hw_ui.decideErrorYesNo(errorNumToText(e), messageText(859), " Cancel ")) {
      if (continueWithoutMotion) *continueWithoutMotion = 1;
    }
    // Done only after a failed start-up attempt; the driver may lack this function, and its result
    // does not change the error returned.
    if (mcInfo* mc = mc_system_record(si); startup && mc && mc_driver_table.set_align_view_indicator)
      (void)mc_driver_table.set_align_view_indicator(mc, 0);
  } else if (lastTry && startupSettings.backgroundMode) {
    // Only the first line of the message is logged, its newline included: "a\nb" gives "a\n". Exit
    // code 1 then tells a supervising program that the start failed.
    const std::string m = messageText(435);
    const size_t nl = m.find('\n');
    tb_printf("\n%s", "TS_INST_INIT_ERR");
    tb_printf("\n%s", (nl == std::string::npos ? m : m.substr(0, nl + 1)).c_str());
    if (exitCode) *exitCode = 1;
    if (quit) *quit = 1;
  }
  return e;
}

// Runs the motion start-up in order: close, configure, open, adjust axes, home, report positions.
// Two variables steer it: carry_on turns false when the user gives up or the program is to end,
// and err holds the first failing step. Either one skips the remaining steps and leads to the
// clean-up at the end.
InterfHw* InterfHw::initMotionCtrl(int32_t startup) {
  sysInfo* si = si_;
  if (!si) return this;
  if (!dt_load_system_menus(si)) return this;
  // An open controller is closed before the configuration is checked, so a reset that finds no
  // configuration still leaves it closed.
  if (mcInfo* mc = mc_system_record(si); mc && mc->comm_handle != -1) (void)mc_close(si, mc);
  if (!si->motionConfig || !*si->motionConfig || !si->motionDevice || !*si->motionDevice) {
    tb_printf("No motion controller configuration\n");
    // The first time (at start-up) only the log says so; a later reset tells the user.
    if (g_no_config_seen && interactive()) interf_hw_ui.confirmError(messageText(811));
    g_no_config_seen = true;
    return this;
  }
  const std::string config = find_config(si->motionConfig);
  if (config.empty()) {
    tb_printf("Cannot access configuration file %s\n", si->motionConfig);
    return this;
  }
  const std::string device = si->motionDevice;
  tb_printf("Motion Control:\n");
  tb_printf("  Config: %s\n", config.c_str());
  tb_printf("  Device: %s\n", device.c_str());
  if (!si->motionCtrlInfo) {
    auto* fresh = static_cast<mcInfo*>(dm_calloc(1, sizeof(mcInfo)));
    if (!fresh) {
      if (interactive()) interf_hw_ui.confirmError(messageText(809));
      return this;
    }
    // The zeroed record would hold handle 0, which counts as open; -1 marks it closed, so it is
    // not closed before it was ever opened.
    fresh->comm_handle = -1;
    si->motionCtrlInfo = fresh;
  }
  int err = 0;
  // True means only that nobody quit or gave up; err may still be set, and that combination allows
  // the second attempt.
  auto attempt = [&](int clear, int first, int last) -> bool {
    int32_t goOn = 0, quit = 0, code = 0;
    err = initMotion(si, config.c_str(), device.c_str(), startup, clear, first, last, &goOn, &quit, &code);
    // In the program this does not return; with a replaced quit it can, so the result below also
    // stops the start-up.
    if (quit) interf_hw_ui.quit(code);
    return !quit && !goOn;
  };
  // At start-up the first attempt keeps the controller's errors and is not the last; a second one
  // then clears them. A reset has a single attempt, which clears errors and counts as both first
  // and last.
  bool carry_on = attempt(startup ? 0 : 1, 1, startup ? 0 : 1);
  if (carry_on && err && startup && !u_exit_requested()) carry_on = attempt(1, 0, 1);
  // A termination signal leaves the homing and the rest undone: the program is to end.
  if (u_exit_requested()) carry_on = false;
  mcInfo* mc = mc_system_record(si);
  if (carry_on && !err && mc) {
    const int t = si->system_type;
    // The FTP gauge's stage offsets are the FTP layer's: the gauge axes' origins as the controller
    // set them become their base offsets, and the taught zero points are applied over them.
    if (t == 16 && si->ftp) {
      const uint16_t gauge[2] = {mc->A_axis, mc->B_axis};
      // A gauge axis that is absent or outside the axis table leaves its stored offset unchanged.
      for (int side = 0; side < 2; ++side)
        if (gauge[side] != MC_AXIS_NOT_FOUND && gauge[side] < kMcAxes)
          si->ftp->axisOffset[side] = mc->axis[gauge[side]].user_zero;
      err = ftp_read_stage_pos(si->ftp, mc, 0, nullptr, nullptr, nullptr, nullptr);
    }
    if (t == 17 || t == 18 || t == 26) {
      // Only positive values replace the axis's backlash; zero or less keeps what the axis already
      // has.
      const double backlash[3] = {si->xAxisBacklash, si->yAxisBacklash, si->zAxisBacklash};
      const uint16_t axes[3] = {mc->x_axis, mc->y_axis, mc->z_axis};
      for (int k = 0; k < 3; ++k)
        if (backlash[k] > 0 && axes[k] != MC_AXIS_NOT_FOUND) mc->axis[axes[k]].backlash = float(backlash[k]);
    }
  }
  // Each axis is entered at most once, so kMcAxes places are enough.
  uint16_t unhomed[kMcAxes];
  int count = 0;
  for (int i = 0; carry_on && !err && mc && i < kMcAxes; ++i) {
    mcAxis& a = mc->axis[i];
    if (!a.active) continue;
    const bool z = i == mc->z_axis;
    // The calibration divides the pitch: a pitch of 2 with a calibration of 0.5 becomes 4. Zero
    // means no calibration and must not reach the division.
    if (z && si->zAxisCal != 0) a.pitch /= si->zAxisCal;
    if (a.home_type == 5) {
      // Such a Z axis is not moved here, but it still joins the unhomed list and so the question
      // below.
      if (z && mc_has_feature(2, mc, uint32_t(si->sysSerial)) && z_not_homed_only_logged(si)) {
        if (!a.homed) tb_printf("Z Axis not homed.\n");
      } else {
        // Axes of this home type are homed without asking. The focus zero is set only once Z is
        // homed, as it needs a valid position.
        if (!a.homed) err = mc_driver_table.find_home(mc, i);
        if (!err && a.homed && z) err = mc_set_focus_zero(mc);
      }
    }
    if (!err && a.home_type != 0 && !a.homed) unhomed[count++] = uint16_t(i);
  }
  if (carry_on && !err && mc && count > 0 && interactiveMode) {
    std::string letters;
    for (int k = 0; k < count; ++k) {
      if (k) letters += ", ";
      letters += mc->axis[unhomed[k]].label;
    }
    bool z_listed = false;
    for (int k = 0; k < count; ++k)
      if (unhomed[k] == mc->z_axis) {
        // Z has its own homing routine, so the last entry takes its place: {0, 2, 3} with Z at 2
        // becomes {0, 3}. The letters were gathered before, so the question still names Z.
        unhomed[k] = unhomed[--count];
        z_listed = true;
        break;
      }
    char text[1024];
    std::snprintf(text, sizeof text, messageText(582), letters.c_str());
    if (interf_hw_ui.decide(text)) {
      bool go_on = true;
      if (z_listed) {
        void* box = interf_hw_ui.show(messageText(499));
        // Z goes first, and its failure leaves the other axes unhomed. Homing errors stay in the
        // local e, not in err, so the controller remains open after a failed or refused homing.
        const int e = mc_smart_z_home(si, mc);
        interf_hw_ui.remove(box);
        if (e) {
          std::snprintf(text, sizeof text, messageText(382), errorNumToText(e));
          interf_hw_ui.confirmError(text);
          go_on = false;
        }
      }
      // The count is 0 when Z was the only unhomed axis.
      if (go_on && count > 0) {
        void* box = interf_hw_ui.show(messageText(495));
        const int e = mc_driver_table.home_multiple_axes(mc, unhomed, count, uint32_t(si->sysSerial));
        interf_hw_ui.remove(box);
        if (e) {
          std::snprintf(text, sizeof text, messageText(382), errorNumToText(e));
          interf_hw_ui.confirmError(text);
        }
      }
    }
  }
  if (carry_on && !err && mc) {
    // Each call runs only if the one before it succeeded, and a failure closes the controller
    // below. The function keys are optional: their result is ignored.
    err = mc_driver_table.enable_pos_report(mc);
    if (!err && mc->a_axis != MC_AXIS_NOT_FOUND) err = mc_driver_table.axis_pos_report(mc, mc->a_axis, 0);
    if (!err && mc->b_axis != MC_AXIS_NOT_FOUND) err = mc_driver_table.axis_pos_report(mc, mc->b_axis, 0);
    if (!err && si->system_type == kSystemPeralux && mc->A_axis != MC_AXIS_NOT_FOUND)
      err = mc_driver_table.axis_pos_report(mc, mc->A_axis, 0);
    if (!err) (void)mc_driver_table.enable_fkey(mc);
    // A reset reopened the controller from scratch: its own interferometer board opens again with
    // it (at start-up the position instruments open it after the motion).
    if (!err && !startup && si->posInstrType == 10 && pi_tsx_qdx501_open(si) != 0)
      interf_hw_ui.confirmError(messageText(342));
  }
  // Also reached when a termination signal came after a successful opening. The record is looked
  // up again, and closing comes before freeing because the handle lives in the record.
  if ((err || !carry_on) && (mc = mc_system_record(si))) {
    if (mc->comm_handle != -1) (void)mc_close(si, mc);
    mc_free_record(si);
  }
  return this;
}
