// What the steps of the phase autofocus share: the diagnostic lines of the call's level, the
// acquisition with the autofocus's parameters, the settling pause and the modulation thresholds.
#pragma once
#include <cstdint>

#include "instrument/autofocus/phase_autofocus.h"

// A line to the log when the call's level is 1 or above.
void af_say(const afContext& cx, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
int af_acquire(sysInfo* si, acParms* ac, const windowInfo* window, fbmat* fb);
// 0 or less: none.
void af_pause(int32_t ms);
// percent of the frame set's full scale, truncated: the 5 % and 8 % thresholds.
inline int32_t af_threshold(const fbmat* fb, int percent) {
  const int32_t maxval = int32_t((int64_t(1) << (fb->elem_res > 0 ? fb->elem_res : 1)) - 1);
  return maxval * percent / 100;
}
