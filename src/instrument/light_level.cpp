/*
 * Lends the current camera a light level and later puts the earlier state back. Nothing is kept
 * here: the caller carries the flag, mode and level from the first call to the second, and the
 * same camera must be current at both.
 */
#include "instrument/light_level.h"

#include "core/instrument_types.h"
#include "instrument/board_link.h"
#include "instrument/light_level_control.h"

namespace {

// Instruments whose light the program does not set: boards 0 and 7, and board 9 in system 24.
bool lightIsFixed(const sysInfo* si) {
  return si->board_type == kBoardNone || si->board_type == kBoardFtp ||
         (si->board_type == kBoardNotNeeded && si->system_type == kSystemOrvane24);
}

void settle(int ms) {
  if (ms > 0) inst_sleep_ms(ms);
}

}  // namespace

int setTemporaryLightLevel(sysInfo* si, int level, int settle_ms, int* changed, int* previous_mode,
                           int* previous_level, int* changed2) {
  *changed = 0;
  *changed2 = 0;
  sysCamera* cam = inst_current_camera(si);
  *previous_mode = cam->llc_mode;
  *previous_level = cam->light_level;
  if (inst_has_auto_llc(si)) {
    if (cam->llc_mode == 0) return 0;
    *changed = 1;
    *changed2 = 1;
    // Under automatic control the stored level may be out of date, so the level to report is read
    // from the board first.
    int err = ac_llc_read_level(si, previous_level);
    if (!err) err = ac_llc_set_level_and_wait(si, level);
    if (!err) settle(settle_ms);
    return err;
  }
  if (lightIsFixed(si) || level == cam->light_level) return 0;
  *changed = 1;
  *changed2 = 1;
  // The flags are already set, so a failed write or wait still leads to a restore.
  int err = ac_llc_set_level_and_wait(si, level);
  if (!err) settle(settle_ms);
  return err;
}

void restoreLightLevel(sysInfo* si, int changed, int previous_mode, int previous_level) {
  if (!changed) return;
  sysCamera* cam = inst_current_camera(si);
  if (inst_has_auto_llc(si)) {
    // Setting a level put the mode to 0; going back to the earlier mode restarts the control,
    // which finds its own level.
    if (previous_mode != 0 && previous_mode != cam->llc_mode)
      (void)ac_llc_mode(si, previous_mode);
    else if (previous_mode == 0 && cam->light_level != previous_level)
      (void)ac_llc_set_level(si, previous_level);
    return;
  }
  if (lightIsFixed(si)) return;
  if (cam->light_level != previous_level) (void)ac_llc_set_level(si, previous_level);
}
