// The fringe modulation of phase-shifted intensity frames, in counts of 131070 at full contrast,
// and the frames of a frame queue copied into a 16-bit frames record, all of them or one.
#pragma once

#include "core/records.h"

// m = 131070 sqrt((I0 - I2)^2 + (I1 - I3)^2) / (I0 + I1 + I2 + I3), rounded, from frames 0 to 3
// (frames 0, 2, 4 and 6 when there are more than 9, the buckets of a doubled ramp); kNoData where
// a frame is saturated (0xFFFF) or the sum is 0. out takes the frames' window. Fewer than 4
// frames is ERR_BAD_PARAM, a null or empty record ERR_INVALID_PARAM.
[[nodiscard]] int mt_ac_modulation(const acmat* frames, datamat* out);
// The same from the buckets of a frame queue over its stored window; a sample is saturated at
// 2^elem_res - 1 (8 or 16 bits when the resolution is not set).
[[nodiscard]] int mt_fb_modulation(const fbmat* fb, datamat* out);
// The first n_frames buckets of fb under dst's window (inside fb's stored window) into dst; a
// sample at or above 2^elem_res - 1 becomes that level when keep is set, else 0xFFFF. dst's
// range is not changed. ERR_IMPROPER_WINDOW, ERR_BAD_PARAM for too few buckets or no storage.
[[nodiscard]] int mt_copy_fb_to_ac(const fbmat* fb, acmat* dst, bool keep);
// Bucket `frame` of fb under dst's window into dst's first frame, saturated samples as above.
// ERR_PARAM_OUT_OF_RANGE for a bucket the queue does not hold, ERR_WINDOWS_MISMATCHED for a window
// outside the stored one, ERR_BAD_PARAM without storage or sample size.
[[nodiscard]] int fb_get_frame(const fbmat* fb, acmat* dst, int frame, bool keep);
