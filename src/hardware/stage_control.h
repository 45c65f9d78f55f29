// The stage after a measurement: the focus, roll and pitch positions go into the application's
// acquisition record and, while stage control is active (or a diagnostic option asks), the focus
// goes back to its zero and the tilt axes to their tilt zeros.
#pragma once
#include <cstdint>

#include "core/sys_info.h"
#include "instrument/acquisition/acq_parms.h"
#include "model/startup/diagnostic_options.h"


// Set while a stage pattern runs, a remote client is in control or a scripted acquisition asks
// for stage control.
extern int32_t stageControlActive;

// 0, or the message number of the first error; rollZero and pitchZero HUGE_VAL when no tilt zero
// is set. A record that is not set is refused with ERR_INVALID_PARAM's message.
int postAcquireStageControl(sysInfo* si, acqParms* parms, int focusZeroSet, double rollZero, double pitchZero);
