// The stage after a measurement: the focus, roll and pitch positions go into the application's
// acquisition record and, while stage control is active (or a diagnostic option asks), the focus
// goes back to its zero and the tilt axes to their tilt zeros.
#pragma once
#include <cstdint>

#include "core/sys_info.h"
#include "instrument/acquisition/acq_parms.h"
#include "model/startup/diagnostic_options.h"


// Nonzero while a stage pattern runs or a scripted acquisition asks for stage control (bit 0,
// held by StageControlScope) and while a remote client is in control (bit 1): each measurement
// then ends with the stage back at its focus and tilt zeros, so that the next one starts where
// this one did.
extern int32_t stageControlActive;

constexpr int32_t kStageControlRun = 1, kStageControlRemote = 2;

// Stage control for the length of a run; the run's end gives back what it found, so a quiet
// acquisition inside a pattern run leaves the pattern's stage control on.
class StageControlScope {
 public:
  explicit StageControlScope(bool on = true) : was_(stageControlActive & kStageControlRun) {
    if (on) stageControlActive |= kStageControlRun;
  }
  ~StageControlScope() { stageControlActive = (stageControlActive & ~kStageControlRun) | was_; }
  StageControlScope(const StageControlScope&) = delete;
  StageControlScope& operator=(const StageControlScope&) = delete;

 private:
  int32_t was_;
};

// A remote client's control of the instrument begins (on) or ends.
inline void stage_control_remote(bool on) {
  stageControlActive = on ? (stageControlActive | kStageControlRemote) : (stageControlActive & ~kStageControlRemote);
}

// 0, or the message number of the first error; rollZero and pitchZero HUGE_VAL when no tilt zero
// is set. A record that is not set is refused with ERR_INVALID_PARAM's message.
int postAcquireStageControl(sysInfo* si, acqParms* parms, int focusZeroSet, double rollZero, double pitchZero);
