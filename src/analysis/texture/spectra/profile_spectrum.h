// Frequency-domain functions of profiles: data windows, the forward transform of a profile's valid
// span and the way back, the power spectrum, the row and column averaged power spectral density of
// a map, and the autocovariance with its correlation length.
#pragma once
#include <cstdint>

#include "core/records.h"

// Power spectrum of one profile: bins 1 .. N/2 - 1 as {bin number, |X(k)|^2}.
struct spectrumInfo {
  flt_pnt2_ary curve;
  int32_t span;      // points from the first to the last point with data
  int32_t fft_size;  // transform length N
  double total_power;  // sum of |X(k)|^2 over all N bins
};

constexpr int kAutocovLags = 8192;
struct autocovInfo {
  int32_t acv[kAutocovLags];  // lags 0 .. npoints
  int32_t npoints;            // points from the first to the last point with data
  int32_t length2;            // squared pixel distance between those two points
  double variance;            // mean square of the detrended values
  double corr_length;         // first zero crossing of the autocovariance, in points
};

// Data windows of the profile transforms, each scaled to a mean square of 1.
enum : int { PROFILE_WIN_NONE = 2, PROFILE_WIN_HANN = 3, PROFILE_WIN_HAMMING = 4, PROFILE_WIN_BLACKMAN = 5 };
// The longest profile transform.
constexpr int kMaxProfileFft = 16384;

// Multiplies values in place by the window of type 3 (Hann), 4 (Hamming) or 5 (Blackman) over n
// points, x = 2 pi i / (n - 1); other types (and n < 2) leave them unchanged.
void fft_window_floats(float* values, int type, int n);
// The valid span and the smallest power of two at least as long. ERR_BAD_PARAM, ERR_ALL_BAD_DATA,
// ERR_NOT_ENOUGH_DATA for a span below 8.
[[nodiscard]] int sm_fft_size(const slice* s, int32_t* span, int32_t* n);
// inverse 0: the valid span (no data as 0), zero-padded to n and windowed, is transformed forward
// into re and im. inverse 1: re and im (windowed first) are transformed back and each point of
// the span that has data gets the real part truncated toward zero. ERR_NOT_ENOUGH_DATA,
// ERR_ARRAY_TOO_LARGE_FOR_FFT above 16384, ERR_BAD_PARAM when the span is longer than n.
[[nodiscard]] int sm_fft_profile(slice* s, float* re, float* im, int window, int n, char inverse);
// The power spectrum; the curve is resized to N/2 - 1 entries.
[[nodiscard]] int calc_spectrum_info(const slice* s, spectrumInfo* info, int window);
// Adds one profile's spectrum, scaled to a density, into a running sum.
void sm_psd_accumulate(const spectrumInfo* info, int length, double height_factor, double pixel_size,
                       flt_pnt2_ary* sum);
// The power spectral density averaged over all rows (x) or all columns (y) of the map. The result
// is the last row's (column's) transform status; ERR_INVALID_PARAM without values or output.
// From 2^18 points the lines are transformed on the shared workers, in chunks whose sums are added
// in order, so the average is the same for any number of threads.
[[nodiscard]] int mt_avg_x_psd(const datamat* m, double pixel_size, double height_factor, flt_pnt2_ary* out);
[[nodiscard]] int mt_avg_y_psd(const datamat* m, double pixel_size, double height_factor, flt_pnt2_ary* out);
// Autocovariance of the detrended valid span through the fixed-point FFT, zero-padded beyond twice
// its length. ERR_NOT_ENOUGH_DATA (8 points at least), ERR_ARRAY_TOO_LARGE_FOR_FFT (span of 1024
// or more), ERR_ALL_BAD_DATA, ERR_CANT_CALCULATE for a straight line.
[[nodiscard]] int calc_autocov_info(const slice* s, autocovInfo* info);
