// The application's one entry for the automatic search of the part surface: the request is
// checked, the joystick and position reports are taken from the user, and the tilt step
// (intensity) and the focus step (image contrast) run on live video when it runs.
#include "core/errors.h"
#include "core/hooks.h"
#include "core/sys_info.h"
#include "instrument/autofocus/autofocus.h"
#include "instrument/motion/motion.h"

namespace {

constexpr const char* kHardwareOnly = "find_mode = AFT_MODE_HARDWARE only implemented for Castrel instruments\n";

}  // namespace

// The request and the axes are checked before anything is pushed. Tilt then runs before focus,
// each only while e is 0, so the first error skips the remaining steps but still reaches the pops.
int aft_auto_find_focus_and_tilt(sysInfo* si, const windowInfo* window, const aftRequest& q) {
  if (!q.find && !q.focus && !q.tilt) return ERR_INVALID_PARAM;
  // The mode of a step not asked for becomes 0, so a value left in the request cannot match a case
  // below.
  const int32_t find_mode = q.find ? q.find_mode : 0;
  const int32_t focus_mode = q.focus ? q.focus_mode : 0;
  const int32_t tilt_mode = q.tilt ? q.tilt_mode : 0;
  if (q.find && find_mode != AFT_MODE_SOFTWARE && find_mode != AFT_MODE_HARDWARE) return ERR_INVALID_PARAM;
  if (q.focus && (focus_mode < 1 || focus_mode > 3)) return ERR_INVALID_PARAM;
  if (q.tilt && tilt_mode != 1 && tilt_mode != 2) return ERR_INVALID_PARAM;
  if (!si || !si->motionCtrlInfo) return ERR_MC_NOT_AVAIL;
  mcInfo* mc = si->motionCtrlInfo;
  if (q.focus && mc->z_axis == MC_AXIS_NOT_FOUND) return ERR_MC_INVALID_CONFIG;
  if (q.tilt && (mc->p_axis == MC_AXIS_NOT_FOUND || mc->r_axis == MC_AXIS_NOT_FOUND)) return ERR_MC_INVALID_CONFIG;
  // A subsample below 1 counts as 1, which keeps the divisions below valid; a 1024 x 1024 camera
  // image at subsample 2 gives a default window of 512 x 512.
  const int16_t sub = si->acqSubsample < 1 ? 1 : si->acqSubsample;
  const windowInfo whole{0, 0, int16_t(si->acqWidth / sub), int16_t(si->acqHeight / sub)};
  const windowInfo* w = window ? window : &whole;

  bool joystick = false, reports = false;
  int e = mc_push_joystick(mc, 0);
  // Each flag is set only once its push has succeeded, so the end pops just what was pushed.
  if (!e) joystick = true, e = mc_push_pos_report(mc, false);
  if (!e) reports = true;
  if (!e) {
    if (find_mode == AFT_MODE_SOFTWARE) {
      tb_printf("aft_auto_find_focus_and_tilt:\n   find_mode = AFT_MODE_SOFTWARE not implemented\n");
      e = ERR_NOT_IMPLEMENTED;
    } else if (find_mode == AFT_MODE_HARDWARE && focus_mode != 2 && tilt_mode != 2) {
      tb_printf("aft_auto_find_focus_and_tilt:\n   %s", kHardwareOnly);
      e = ERR_NOT_IMPLEMENTED;
    } else if (focus_mode == 2 && tilt_mode == 2) {
      tb_printf("\taft_auto_find_focus_and_tilt:\n\t   %s", kHardwareOnly);
      e = ERR_NOT_IMPLEMENTED;
    } else if (tilt_mode == 2) {
      tb_printf("\t\taft_auto_find_focus_and_tilt:\n\t\t   %s", kHardwareOnly);
      e = ERR_NOT_IMPLEMENTED;
    }
  }
  if (!e && tilt_mode == 1) {
    // The method is checked after the pushes, so a refusal sets e and goes on to the pops instead
    // of returning here.
    if (q.tilt_method != 1) e = ERR_INVALID_PARAM;
    else if (si->acqRunning)
      e = af_intensity_tilt_live(si, w, q.tilt_probe_step, q.tilt_step, q.tilt_max_adjust, q.roll_offset,
                                 q.pitch_offset, 0);
    else
      e = af_intensity_tilt(si, w, false, q.tilt_probe_step, q.tilt_step, q.tilt_max_adjust, q.roll_offset,
                            q.pitch_offset, 0);
  }
  if (!e && q.focus) {
    // Receives the scan's Z travel, which is not passed on to the caller.
    double change = 0;
    // focus_mode 2 can get here when tilt_mode is not 2; with tilt_mode 1 the tilt search has
    // already run by then.
    if (focus_mode == 2) {
      tb_printf("\taft_auto_find_focus_and_tilt:\n\t   %s", kHardwareOnly);
      e = ERR_NOT_IMPLEMENTED;
    } else if (q.focus_method != 1) {
      e = ERR_INVALID_PARAM;
    } else if (si->acqRunning) {
      // focus_mode 1 and 3 lead to the same scan; acqRunning alone decides between the live and
      // the grabbing version.
      e = af_image_contr_scan_focus_live(si, w, &change, q.focus_max_adjust, q.focus_offset);
    } else {
      e = af_image_contr_scan_focus(si, w, &change, q.focus_max_adjust, q.focus_offset);
    }
  }
  // The pops run in the reverse order of the pushes, and their results are dropped so that e keeps
  // the search's own outcome.
  if (reports) (void)mc_pop_pos_report(mc);
  if (joystick) (void)mc_pop_joystick(mc);
  return e;
}
