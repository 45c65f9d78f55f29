// The camera's bad pixels from a stack of dark frames: each pixel's lowest, highest and mean value
// over the stack, then a classification against the whole sensor. A pixel is bad when its lowest
// value is 0 (CLIP0), its highest reaches full scale 2^elem_res - 1 (SATURATED), its range
// (highest - lowest) lies more than six deviations from the mean range (RANGE_LO, RANGE_HI), or
// its mean lies more than six deviations below or nine above the mean of the means (MEAN_LO,
// MEAN_HI). When more than 0.05 % of the pixels clip at 0 or saturate, no statistics are taken and
// only saturation is flagged. A report goes through tb_printf.
#pragma once
#include <cstdint>

#include "core/records.h"

enum : int32_t {
  CAM_PIX_CLIP0 = 0x1,
  CAM_PIX_SATURATED = 0x2,
  CAM_PIX_RANGE_LO = 0x10,
  CAM_PIX_RANGE_HI = 0x20,
  CAM_PIX_MEAN_LO = 0x100,
  CAM_PIX_MEAN_HI = 0x200,
};

// Statistics of the values strictly between lower and upper (null: no bound; NaN never counts):
// count, min, max, mean and the sample standard deviation, each output optional. Outputs start as
// 0 and HUGE_VAL; false when a requested min, max or mean has no value or a requested deviation
// fewer than two.
bool flt_ary_stats(const float* v, int64_t n, const float* lower, const float* upper, int64_t* count, double* min,
                   double* max, double* mean, double* std_dev);

// The per-pixel lowest, highest and mean over every bucket of the stack (at most 1000 buckets,
// else ERR_PARAM_OUT_OF_RANGE), then cam_bad_pix_classify. out is emptied first and on any error.
[[nodiscard]] int cam_bad_pix_stats(const fbmat* fb, slice* out, int32_t* flags = nullptr);
// The classification of the stored window's pixels from their lowest, highest and mean values
// (a negative mean marks a pixel that clipped or saturated): out lists the bad pixels row-major as
// {column, row}; flags, when given, receives each pixel's bits. ERR_CANT_CALCULATE when fewer than
// two ranges or means enter the statistics.
[[nodiscard]] int cam_bad_pix_classify(const fbmat* fb, const int32_t* lowest, const int32_t* highest,
                                       const float* mean, slice* out, int32_t* flags = nullptr);
