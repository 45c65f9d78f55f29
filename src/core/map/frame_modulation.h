// The frames of a frame queue copied into a 16-bit frames record, all of them or one.
#pragma once

#include "core/records.h"

// The first n_frames buckets of fb under dst's window (inside fb's stored window) into dst; a
// sample at or above 2^elem_res - 1 becomes that level when keep is set, else 0xFFFF. dst's
// range is not changed. ERR_IMPROPER_WINDOW, ERR_BAD_PARAM for too few buckets or no storage.
[[nodiscard]] int mt_copy_fb_to_ac(const fbmat* fb, acmat* dst, bool keep);
// Bucket `frame` of fb under dst's window into dst's first frame, saturated samples as above.
// ERR_PARAM_OUT_OF_RANGE for a bucket the queue does not hold, ERR_WINDOWS_MISMATCHED for a window
// outside the stored one, ERR_BAD_PARAM without storage or sample size.
[[nodiscard]] int fb_get_frame(const fbmat* fb, acmat* dst, int frame, bool keep);
