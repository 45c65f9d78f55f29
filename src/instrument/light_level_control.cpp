/*
 * Sets, reads and waits for the light level of whichever board the instrument has. A requested
 * level is clamped to the calibrated range, sent by a switch on the board type, and recorded in
 * the current camera entry only after the write succeeds. That entry (level, saved level, mode) is
 * the shared state: the percentage, restore and wait functions work from it. CAN boards are
 * reached through a table of function pointers that must be installed before use.
 */
#include "instrument/light_level_control.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "instrument/board_link.h"
#include "instrument/board_registers.h"
#include "instrument/frame_grabber.h"
#include "instrument/inst_dispatch.h"

namespace {

int entry_index(const sysInfo* si) {
  const int i = si->current_camera;
  return (i >= 0 && i < kSysInfoCameras) ? i : 0;
}

int clamp_count(const sysInfo* si, int level) {
  const sysLlcSet* s = inst_current_llc(si);
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow; an inverted range gives rangeLow for every request.
  return std::clamp(level, int(s->rangeLow), std::max(int(s->rangeLow), int(s->rangeHigh)));
}

bool can_agc_applies(const sysInfo* si) { return llc_can_ops.agc_applicable && llc_can_ops.agc_applicable(si); }

// The CAN board's write: the ND wheel when the light passes it (nothing without the node, and
// never behind the gain control's back), else the light-source node; both inverted.
int can_write_level(sysInfo* si, int count) {
  const llcCanOps& ops = llc_can_ops;
  if (inst_has_nd_wheel_llc(si)) {
    if (!inst_uses_focus_ndw(si)) return 0;
    // The gain control must stop before the wheel is written, or it would move the wheel again; if
    // it cannot be stopped, nothing is written.
    if (can_agc_applies(si) && ops.agc_stop)
      if (int err = ops.agc_stop(si)) return err;
    return ops.write_ndw ? ops.write_ndw(si, uint16_t(count), 1) : ERR_WRONG_INSTR_BOARD;
  }
  return ops.write_led ? ops.write_led(si, uint16_t(count), 1) : ERR_WRONG_INSTR_BOARD;
}

int can_read_level(sysInfo* si, int32_t* level) {
  const llcCanOps& ops = llc_can_ops;
  uint16_t v = 0;
  int err;
  if (inst_has_nd_wheel_llc(si)) {
    // Without the wheel's node the level reads as 0 with success, matching the write, which does
    // nothing there.
    if (!inst_uses_focus_ndw(si)) return *level = 0, 0;
    err = ops.read_ndw ? ops.read_ndw(si, &v, 1) : ERR_WRONG_INSTR_BOARD;
  } else {
    err = ops.read_led ? ops.read_led(si, &v, 1) : ERR_WRONG_INSTR_BOARD;
  }
  *level = v;
  return err;
}

// The RWX instrument's light is the camera's shutter time: the longest shutter (800 on camera
// type 18, 532 on the others) minus the level.
double rwx_shutter_max(const sysInfo* si) { return si->cameraType == 18 ? 800 : 532; }

}  // namespace

int rwx_set_llc(sysInfo* si, int level) {
  if (si->system_type != kSystemRwx) return ERR_WRONG_SYSTEM_TYPE;
  const double top = rwx_shutter_max(si);
  if (level <= 1 || level > top) return ERR_PARAM_OUT_OF_RANGE;
  // On camera type 18 a level of 300 gives a shutter of 500. The shutter never goes below 2, so
  // level 799 is sent as 2 and reads back as 798.
  return pl_set_shutter(si, std::max(top - level, 2.0)) ? ERR_HW_FAIL : 0;
}

int rwx_read_llc(sysInfo* si, int* level) {
  if (si->system_type != kSystemRwx) return ERR_WRONG_SYSTEM_TYPE;
  double shutter = 0;
  if (pl_get_shutter(si, &shutter)) return ERR_HW_FAIL;
  *level = int(rwx_shutter_max(si) - std::lround(shutter));
  return 0;
}

namespace {

// The board's write of a count; the entry is left alone.
int write_level(sysInfo* si, int count) {
  switch (si->board_type) {
    case kBoardCan: return can_write_level(si, count);
    case kBoardVktr:
      // Only the first camera entry has a light to write on this board; for the others the call
      // succeeds without effect.
      if (entry_index(si) != 0) return 0;
      return uz_write_llc(si, count);
    case kBoardRqi:
      // While a control mode is active, the count is sent together with mode 0, so that the board
      // leaves that mode and takes the level in one write.
      if (inst_current_camera(si)->llc_mode != 0) return uz_write_llcMode(si, 0, count);
      return uz_write_llc(si, count);
    case kBoardHlf:
    case kBoardFtp: return uz_write_llc(si, count);
    case kBoardNotNeeded: return rwx_set_llc(si, count);
    case kBoardTarn: return inst_sequences.tarn_write_llc(si, count);
    default: return ERR_WRONG_INSTR_BOARD;
  }
}

}  // namespace

// Every pointer starts null, and the callers test for that before each use.
llcCanOps llc_can_ops{};

int llc_can_agc_stop(sysInfo* si) {
  return can_agc_applies(si) && llc_can_ops.agc_stop ? llc_can_ops.agc_stop(si) : 0;
}
int llc_can_agc_holdoff(sysInfo* si, int on) {
  return can_agc_applies(si) && llc_can_ops.agc_holdoff ? llc_can_ops.agc_holdoff(si, on) : 0;
}

sysCamera* inst_current_camera(sysInfo* si) { return &si->cameras[entry_index(si)]; }

const sysLlcSet* inst_current_llc(const sysInfo* si) {
  // There are two calibration sets: the first camera entry uses set 0 and all later ones share set
  // 1.
  return &si->llc[std::min(entry_index(si), 1)];
}

int inst_has_auto_llc(const sysInfo* si) {
  if (!si) return 0;
  // The RQI board, and the CAN interferometers through their gain control.
  const bool can = si->board_type == kBoardCan && inst_has_nd_wheel_llc(si);
  return si->board_type == kBoardRqi || can ? 1 : 0;
}

// With a range of 100 to 1100, 25 percent is 1100 - 250 = 850. The percentage is not clamped here,
// so a value outside 0 to 100 gives a count outside the range.
int ac_llc_pct_to_count(const sysInfo* si, float percent, int* count) {
  const sysLlcSet* s = inst_current_llc(si);
  if (s->rangeHigh <= s->rangeLow) return ERR_INVALID_PARAM;
  const float span = float(s->rangeHigh - s->rangeLow);
  *count = int(s->rangeHigh) - int(std::lround(percent * span / 100.0f));
  return 0;
}

// Inverse of ac_llc_pct_to_count: count 850 in a range of 100 to 1100 gives 25 percent. An empty
// range is refused because it would divide by zero.
int ac_llc_count_to_pct(const sysInfo* si, int count, float* percent) {
  const sysLlcSet* s = inst_current_llc(si);
  if (s->rangeHigh <= s->rangeLow) return ERR_INVALID_PARAM;
  *percent = 100.0f * float(int(s->rangeHigh) - count) / float(s->rangeHigh - s->rangeLow);
  return 0;
}

int ac_llc_set_level(sysInfo* si, int level) {
  const int count = clamp_count(si, level);
  if (int err = write_level(si, count)) return err;
  // write_level skipped the board for these entries, so their recorded level must not change
  // either.
  if (si->board_type == kBoardVktr && entry_index(si) != 0) return 0;
  sysCamera* e = inst_current_camera(si);
  e->llc_mode = 0;
  // The level being replaced is kept for ac_llc_restore_level; this must come before light_level
  // is overwritten.
  e->saved_level = e->light_level;
  e->light_level = uint16_t(count);
  return 0;
}

int ac_llc_get_level(sysInfo* si, int* level) {
  *level = inst_current_camera(si)->light_level;
  return 0;
}

// Asks the hardware, unlike ac_llc_get_level, and refreshes the entry's light_level with the
// answer. The saved level and mode are left alone. On a board error the caller gets 0 and the
// entry keeps its old level.
int ac_llc_read_level(sysInfo* si, int* level) {
  int32_t v = 0;
  int err;
  if (si->board_type == kBoardNotNeeded) {
    if (si->system_type != kSystemRwx) return ERR_WRONG_SYSTEM_TYPE;
    err = rwx_read_llc(si, &v);
  } else if (uz_board_present(si)) err = uz_read_llc(si, &v);
  else if (si->board_type == kBoardCan) err = can_read_level(si, &v);
  else if (si->board_type == kBoardTarn) err = inst_sequences.tarn_read_llc(si, &v);
  else err = ERR_WRONG_INSTR_BOARD;
  if (err) {
    *level = 0;
    return err;
  }
  inst_current_camera(si)->light_level = uint16_t(v);
  *level = v;
  return 0;
}

// Boards that report no mode answer mode 0.
int ac_llc_read_level_and_mode(sysInfo* si, int* level, int* mode) {
  *mode = 0;
  if (int err = ac_llc_read_level(si, level)) return err;
  if (si->board_type == kBoardRqi) {
    int32_t m = 0;
    if (int err = uz_read_llcMode(si, &m)) return err;
    *mode = m;
  } else if (can_agc_applies(si) && llc_can_ops.agc_state) {
    *mode = llc_can_ops.agc_state(si);
  }
  return 0;
}

int ac_llc_mode(sysInfo* si, int mode) {
  // Asking for automatic control where there is none counts as success and changes nothing.
  if (mode != 0 && !inst_has_auto_llc(si)) return 0;
  int level;
  if (mode == 0) {
    // Switching to manual holds the light at the level it has now, so that level is read before
    // the mode is written.
    if (int err = ac_llc_read_level(si, &level)) return err;
  } else if (mode == 1 || mode == 2) {
    // Modes 1 and 2 take the target of the first calibration set, whichever camera is current.
    level = si->llc[0].target;
  } else {
    return ERR_INVALID_PARAM;
  }
  if (si->board_type == kBoardVktr || si->board_type == kBoardRqi) {
    if (int err = uz_write_llcMode(si, mode, level)) {
      tb_printf("ac_llc_mode: uz_write_llcMode failed\n");
      return err;
    }
  } else if (can_agc_applies(si) && inst_uses_focus_ndw(si)) {
    // A running control is stopped first even when another mode follows; for mode 0 the stop is
    // the whole change.
    if (llc_can_ops.agc_stop)
      if (int err = llc_can_ops.agc_stop(si)) return err;
    if (mode != 0 && llc_can_ops.agc_start)
      if (int err = llc_can_ops.agc_start(si, mode)) return err;
  }
  sysCamera* e = inst_current_camera(si);
  e->saved_level = e->light_level;
  e->llc_mode = mode;
  e->light_level = uint16_t(level);
  return 0;
}

int ac_llc_get_level_pct(sysInfo* si, float* percent) {
  return ac_llc_count_to_pct(si, inst_current_camera(si)->light_level, percent);
}

// A relative step is added to the percentage of the recorded level, not to a fresh reading. The
// sum is clamped before conversion: at 95 percent a step of 10 gives 100, the smallest count.
int ac_llc_set_level_pct(sysInfo* si, float percent, int absolute) {
  if (!absolute) {
    float now;
    if (int err = ac_llc_get_level_pct(si, &now)) return err;
    percent += now;
  }
  percent = std::clamp(percent, 0.0f, 100.0f);
  int count;
  if (int err = ac_llc_pct_to_count(si, percent, &count)) return err;
  return ac_llc_set_level(si, count);
}

// Setting a level also saves the one it replaces, so a second call returns to the level before the
// first.
int ac_llc_restore_level(sysInfo* si) {
  return ac_llc_set_level(si, inst_current_camera(si)->saved_level);
}

int ac_llc_set_default_level(sysInfo* si) {
  const sysLlcSet* s = inst_current_llc(si);
  const int lo = s->rangeLow, hi = std::max(int(s->rangeLow), int(s->rangeHigh));
  // With a range of 100 to 1100 and a target of 50, the middle, 600, is used.
  return ac_llc_set_level(si, s->target >= lo && s->target <= hi ? int(s->target) : (lo + hi) / 2);
}

// Boards handled in the switch wait a fixed time or, for the CAN wheel, until it has stopped. The
// rest are polled every 250 ms for up to 80 rounds, about 20 seconds plus the time of the calls.
// The recorded mode selects the test, so it must be current before waiting.
int ac_llc_wait(sysInfo* si) {
  const int mode = inst_current_camera(si)->llc_mode;
  switch (si->board_type) {
    case kBoardVktr:
      if (mode == 1) return ERR_INVALID_PARAM;
      inst_sleep_ms(700);
      return 0;
    case kBoardFtp:
      if (mode == 1) return ERR_INVALID_PARAM;
      inst_sleep_ms(1000);
      return 0;
    case kBoardCan:
      if (!inst_has_nd_wheel_llc(si)) {
        inst_sleep_ms(250);
        return 0;
      }
      return llc_can_ops.wait_ndw ? llc_can_ops.wait_ndw(si) : ERR_WRONG_INSTR_BOARD;
    case kBoardTarn:
    case kBoardNotNeeded:
      if (mode == 1) return ERR_INVALID_PARAM;
      if (si->system_type == kSystemRwx) {
        // The RWX's light settles at once but behind the two FLY cameras' shutter.
        const int camera = si->cameraType;
        if (camera == kCameraDgFly640 || camera == kCameraDgFly1024) inst_sleep_ms(200);
        return 0;
      }
      inst_sleep_ms(50);
      return 0;
    default: break;
  }
  int reference = 0;
  if (mode == 1) {
    inst_sleep_ms(250);
    // Mode 1 takes its first reference before the loop, so the first round can already succeed.
    if (int err = ac_llc_read_level(si, &reference)) return err;
  }
  bool first = true;
  for (int round = 0; round < 80; ++round) {
    inst_sleep_ms(250);
    if (mode != 0) {
      int now;
      if (int err = ac_llc_read_level(si, &now)) return err;
      // Mode 2 spends its first round on taking the reference, so it needs at least two rounds.
      if (mode == 2 && first) {
        reference = now;
        first = false;
        continue;
      }
      // Each reading is compared with the one before it, not with the target: after 500, 506 and
      // 508 the last step of 2 counts as settled.
      if (std::abs(now - reference) < 3) return 0;
      reference = now;
    } else {
      // In manual mode the board itself reports whether the light is stable.
      int32_t stable = 0;
      if (int err = uz_llc_stable(si, &stable)) {
        tb_printf("ac_llc_wait: uz_llc_stable failed\n");
        return err;
      }
      if (stable) return 0;
    }
  }
  tb_printf("ac_llc_wait: LLC unstable\n");
  return ERR_HW_FAIL;
}

int ac_llc_set_level_and_wait(sysInfo* si, int level) {
  const int count = clamp_count(si, level);
  const int b = si->board_type;
  // The comparison uses the clamped count, so a request beyond the range is skipped when the light
  // is already at the limit.
  if (count == inst_current_camera(si)->light_level && b != 3 && b != 6 && b != 8) return 0;
  if (int err = ac_llc_set_level(si, count)) return err;
  return ac_llc_wait(si);
}

int ac_llc_value_to_counts(sysInfo* si, double v, double lo, double hi, int* count) {
  const sysLlcSet* s = inst_current_llc(si);
  // Written as a negation so that a NaN bound is refused as well.
  if (s->rangeHigh <= s->rangeLow || !(hi > lo)) return ERR_INVALID_PARAM;
  v = std::clamp(v, lo, hi);
  // On a scale of 0 to 10 with counts 100 to 1100, 2.5 becomes 1000 * 2.5 / 10 + 100 = 350.
  const double c = double(s->rangeHigh - s->rangeLow) * (v - lo) / (hi - lo) + s->rangeLow;
  *count = std::clamp(int(std::lround(c)), int(s->rangeLow), int(s->rangeHigh));
  return 0;
}

// Inverse of ac_llc_value_to_counts: 350 in a range of 100 to 1100 on a scale of 0 to 10 gives
// 2.5. The count is clamped first, so the value stays between lo and hi.
int ac_llc_counts_to_value(sysInfo* si, int count, double lo, double hi, double* value) {
  const sysLlcSet* s = inst_current_llc(si);
  if (s->rangeHigh <= s->rangeLow || !(hi > lo)) return ERR_INVALID_PARAM;
  count = std::clamp(count, int(s->rangeLow), int(s->rangeHigh));
  const double v = (hi - lo) * (count - s->rangeLow) / double(s->rangeHigh - s->rangeLow) + lo;
  *value = std::clamp(v, lo, hi);
  return 0;
}

// The smallest step the percentage scale can resolve: 0.1 percent for a range of 1000 counts.
int ac_llc_pct_per_count(sysInfo* si, float* percent) {
  const sysLlcSet* s = inst_current_llc(si);
  if (s->rangeHigh <= s->rangeLow) return ERR_INVALID_PARAM;
  *percent = 100.0f / float(s->rangeHigh - s->rangeLow);
  return 0;
}

float ac_llc_pct_step(const sysInfo* si, int coarse) {
  bool fine_scale = false;
  // A null record falls through to the ordinary steps, 1 and 0.2.
  if (si)
    for (int t : {22, 28, 29, 31, 34, 35}) fine_scale |= si->system_type == t;
  if (fine_scale) return coarse ? 0.5f : 0.01f;
  return coarse ? 1.0f : 0.2f;
}
