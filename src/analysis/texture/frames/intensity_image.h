// Intensity images from acquired frames: the mean of the first four (or, with ten or more frames,
// the first eight) frames with saturated pixels flagged, and single frames copied into maps.
#pragma once
#include <cstdint>

#include "core/records.h"

constexpr uint16_t kAcNoValue = 0xFFFF;

// The image goes into the first plane of dst (same window as src). Fewer than 10 frames: the mean
// of frames 0..3, valid where none of frames 0..4 is 0xFFFF; 10 or more: the mean
// of frames 0..7, tested over frames 0..10. Only frames that exist are tested (10 frames are
// tested over 0..9). Fewer than 4 frames: ERR_PARAM_OUT_OF_RANGE. *saturated is 1 when any pixel
// was written as 0xFFFF. ERR_WINDOWS_MISMATCHED.
[[nodiscard]] int mt_ac_intensity(const acmat* src, acmat* dst, uint8_t* saturated);
// The same over the stored window of a frame store (dst on the stored window), each bucket
// value compared on its own against 2^elem_res - 1. A resolution that is not positive is set in
// the store to 8 or 16 by its pixel width.
[[nodiscard]] int mt_fb_intensity(fbmat* src, acmat* dst, uint8_t* saturated);
// One frame into a map on the same window; 0xFFFF becomes the no-data value. The third argument
// has no effect. ERR_WINDOWS_MISMATCHED, ERR_PARAM_OUT_OF_RANGE for a bad index.
[[nodiscard]] int mt_copy_ac_frame_to_data(const acmat* src, int frame, int unused, datamat* dst);
// One bucket over the store's window; values at or above the saturation level become that level
// (keep set) or the no-data value. ERR_WINDOWS_MISMATCHED, ERR_BAD_PARAM.
[[nodiscard]] int mt_copy_fb_frame_to_data(const fbmat* src, int bucket, uint8_t keep, datamat* dst);
