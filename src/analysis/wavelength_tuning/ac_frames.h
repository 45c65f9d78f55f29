// Moving intensity frames between acmat records and double maps.
#pragma once

#include "core/records.h"

// Copies dst's number of frames and takes src's intensity range. ERR_WINDOWS_MISMATCHED unless
// the windows are equal and src holds at least that many frames.
[[nodiscard]] int mt_copy_ac_frames(const acmat* src, acmat* dst);
// Frame 0 to doubles; 0xFFFF becomes the no-value marker. ERR_WINDOWS_MISMATCHED.
[[nodiscard]] int mt_copy_ac_to_double(const acmat* src, doublemat* dst);
// Values in 0..65534 truncated into frame 0, everything else 0xFFFF. ERR_WINDOWS_MISMATCHED.
[[nodiscard]] int mt_copy_double_to_ac(const doublemat* src, acmat* dst);
