// Filters of one profile: moving average, median and two-sigma windows, and the FFT filter with
// raised-sine band edges. Each runs as a low pass (the profile becomes the filtered profile) or a
// high pass (the filtered profile is subtracted).
#pragma once
#include <cstdint>

#include "core/records.h"

enum : int { WINDOW_AVERAGE = 1, WINDOW_MEDIAN = 2, WINDOW_2SIGMA = 3 };

// Mode 1 high pass, any other low pass. ERR_BAD_PARAM, ERR_NOT_ENOUGH_DATA (fewer than 2 k
// points), ERR_NO_MEM; on failure the profile is unchanged.
int sm_filter_average(slice* s, int k, int mode);
int sm_filter_median(slice* s, int k, int mode);
int sm_filter_2sigma(slice* s, int k, int mode);
// Filters values in place with a centred window of k (odd, >= 3) points; the first and last
// (k - 1) / 2 points become no data. Average: mean of the window's values with data, truncated
// toward zero. Median: the element c / 2 of the c sorted values with data (a point keeps its value
// when c <= 1). Two-sigma: mean of the values within two standard deviations of the window's mean.
[[nodiscard]] int sm_window_filter_core(int32_t* values, int n, int k, int type);
// qsort order of int32 values.
int cmp_int_ascending(const void* a, const void* b);

// FFT filter of the valid span: the cut-offs (cycles per point, HUGE_VAL = absent) are checked and
// rounded to bins as the areal filter's; pass 1 keeps the band, 0 rejects it. A parabola is
// removed first and added back when the lowest frequencies pass.
[[nodiscard]] int sm_filter_fft(slice* s, double* low, double* high, char pass, int window, char* message);
// Weights a forward spectrum of n bins and transforms it back into destination (a copy of source).
[[nodiscard]] int sm_fft_filter_spectrum(const slice* source, int window, const float* re, const float* im, double* low,
                           double* high, int n, char pass, int width, slice* destination, char* message);
// out = w x in with the raised-sine transmission w, the same for a bin and its negative.
[[nodiscard]] int sm_fft_weights(const float* re, const float* im, double* low, double* high, int n, char pass, int width,
                   float* re_out, float* im_out, char* message);
