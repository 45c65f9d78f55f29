// Contrast measures of the intensity frames of one acquisition.
//
// The local contrast of a frame: for each pixel and its right, lower and lower-right neighbours
// (storage order), scale x (|upper left - lower right| + |upper right - lower left|) over the sum
// of the four, in integer arithmetic. A neighbourhood with an intensity above 0xFFFE (saturated or
// no value) or with all four intensities 0 (the contrast is undefined) gives no data, as do the
// last column and the last row.
//
// The image contrast of four phase-shifted frames: the mean of sqrt((I0 - I2)^2 + (I1 - I3)^2),
// twice the fringe amplitude, over the pixels whose |I0 - I2| + |I1 - I3| reaches a threshold, in
// percent of the frames' full scale. The four frames are 0 to 3, or 0, 2, 4 and 6 when ten or more
// are stored. A pixel takes part when all four values lie below 0xFFFF (frames record) or below
// 2^elem_res - 1 (frame queue: saturated values are left out). Large windows are sampled on a grid
// of step s (1 below 16384 pixels, 2 below 32768, 3 below 65536, else 4) whose start column moves
// on by one each visited row, so the samples cover every column.
#pragma once
#include <cstdint>

#include "core/records.h"

// Frame 0 of src into dst over equal windows (else ERR_WINDOWS_MISMATCHED); ERR_BAD_PARAM for a
// record without frames or values.
[[nodiscard]] int mt_ac_local_contrast_map(const acmat* src, int32_t scale, datamat* dst);

// The image contrast over w (null: the source's own window, else it must lie inside it) with an
// integer threshold t in counts; with a mask, only its inside pixels count and its window must
// hold w (ERR_IMPROPER_WINDOW either way). points, when given, is the number of contributing
// samples times s^2, an estimate for the whole window. ERR_BAD_PARAM for fewer than four frames,
// a queue without resolution or a frames record without intensity range (which would make the
// percentage infinite); ERR_ALL_BAD_DATA when no pixel takes part. contrast and points are 0
// after a failure.
[[nodiscard]] int mt_ac_contrast_in_window(const acmat* src, const windowInfo* w, int32_t t, const mask* m,
                                           double* contrast, int32_t* points);
[[nodiscard]] int mt_fb_contrast_in_window(const fbmat* src, const windowInfo* w, int32_t t, const mask* m,
                                           double* contrast, int32_t* points);

// The image contrast of the whole source, or of the inside of a mask, with the threshold f x the
// full scale (at least 1 count). The mask's window must hold the source's (ERR_IMPROPER_WINDOW);
// a mask with nothing inside there is ERR_IMPROPER_MASK; the inside's bounding window is what is
// sampled. Every failure leaves the largest double as the contrast.
[[nodiscard]] int mt_ac_image_contrast(const acmat* src, double f, const mask* m, double* contrast);
[[nodiscard]] int mt_fb_image_contrast(const fbmat* src, double f, const mask* m, double* contrast);

// The normalised modulation of every pixel of out's window (already sized, inside the source's
// window, else ERR_IMPROPER_WINDOW): 131070 sqrt((I0 - I2)^2 + (I1 - I3)^2) / (I0 + I1 + I2 + I3)
// truncated, so that full modulation is 65535 x 2, of the same four frames as the contrast (from
// bucket `first` of a queue); no data where a value is invalid or the sum is 0. ERR_BAD_PARAM for
// fewer than four frames, the frames used running past the queue's last bucket, or a queue
// without resolution.
[[nodiscard]] int mt_ac_modulation_map(const acmat* src, datamat* out);
[[nodiscard]] int mt_fb_modulation_map(const fbmat* src, int32_t first, datamat* out);
