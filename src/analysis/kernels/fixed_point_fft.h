// The integer spectrum kernels used where a spectrum must give the same integer magnitudes
// everywhere: scaling into the transform's range, a Q15 window, and the forward transform of
// int32 data.
//
// For now the transform is computed through the floating-point FFT and rounded to integers at the
// scale a fixed-point transform of the same data would reach; only the common scale of the
// magnitudes can differ from a fixed-point pass-by-pass transform.
#pragma once
#include <cstdint>

// Largest magnitude the transform accepts before it halves its data.
constexpr int32_t kFxfftLimit = 23100;

// Scales re and im by one factor (integer arithmetic, toward zero) so that the largest absolute
// value is kFxfftLimit; nothing when every value is 0.
void fxfft_prescale(int32_t* re, int32_t* im, int32_t count);
// Multiplies by a Q15 window built for count points: type 3 is Hann, weight the integer part of
// (1 - cos(2 pi i / (count - 1))) x 16384 + 0.5, product (weight x value + 16384) >> 15. Other
// types leave the values as they are.
void fxfft_apply_window(int32_t* values, int32_t count, int type);
// Forward transform in place of count points (a power of two, 2 .. 16384): X(k) = sum of
// x(j) exp(-2 pi i j k / count), divided by 2^shifts, where shifts counts the halvings that keep
// every value within twice kFxfftLimit. ERR_BAD_PARAM for another count, ERR_NO_MEM.
int fxfft_transform(int32_t* re, int32_t* im, int32_t count, int32_t* shifts);
