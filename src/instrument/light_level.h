// A light level set for one step of a measurement (an automatic focus, a scan) and put back
// afterwards.
#pragma once
#include "core/sys_info.h"

// Sets the level on the current camera and waits settle_ms after it when it was changed. The
// outs describe what to put back: *changed (and *changed2) when something was changed, the
// previous control mode and level. Answers the first error number, 0 when none.
int setTemporaryLightLevel(sysInfo* si, int level, int settle_ms, int* changed, int* previous_mode,
                           int* previous_level, int* changed2);
// Puts back what setTemporaryLightLevel changed; nothing unless changed is set.
void restoreLightLevel(sysInfo* si, int changed, int previous_mode, int previous_level);
