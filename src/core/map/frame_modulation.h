// The frames of a frame queue copied into a 16-bit frames record, all of them or one.
#pragma once

#include "core/records.h"

// The first n_frames buckets of fb under dst's window (inside fb's stored window) into dst; a
// sample below max = 2^elem_res - 1, or every sample with keep, is copied as it is, the others
// become 0xFFFF; dst's range becomes max. Refused, dst unchanged: ERR_WINDOWS_MISMATCHED for a
// window outside the stored one, ERR_PARAM_OUT_OF_RANGE for more frames than buckets,
// ERR_BAD_PARAM for a queue without resolution, storage or sample size.
[[nodiscard]] int mt_copy_fb_to_ac(const fbmat* fb, acmat* dst, bool keep);
// Bucket `bucket` of fb into dst's first frame by the same rule and refusals; also
// ERR_PARAM_OUT_OF_RANGE for a bucket the queue does not hold.
[[nodiscard]] int mt_copy_fb_bucket_to_ac(const fbmat* fb, acmat* dst, int32_t bucket, bool keep);
