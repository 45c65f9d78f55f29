// The areal FFT filter: the map's spectrum times a radially symmetric transmission mask with
// sinusoidal or Gaussian edges, transformed back. Cut-offs are frequencies in cycles per pixel,
// HUGE_VAL for an absent side, rounded in place to whole bins of the N x N spectrum. The message
// buffers are cleared when given and receive nothing else.
#pragma once
#include <cstdint>

#include "core/records.h"

// Edge shapes ("Sinusoid", "Gaussian").
enum : int { FFT_EDGE_SINE = 1, FFT_EDGE_GAUSS = 2 };
// The sinusoidal edge's width in bins that the filters use.
constexpr int kFftTransitionWidth = 11;

// Filters the map in place: keep 1 passes the band between the cut-offs (only a high cut-off: low
// pass; only a low one: high pass), 0 rejects it. A six-term quadratic fit is removed first and
// added back when zero frequency passes. ERR_BAD_PARAM, the cut-off errors (map untouched), then
// the transform's errors (with the fit removed).
[[nodiscard]] int mt_filter_fft(datamat* m, double* low, double* high, uint8_t keep, int edge, int kind, int shape,
                  char* message);
// Masks the forward spectrum (left unchanged) and transforms it back into the valid points of out,
// which first receives a copy of m.
[[nodiscard]] int mt_fft_filter_spectrum(const datamat* m, const floatmat* re, const floatmat* im, double* low,
                           double* high, uint8_t keep, int edge, int width, datamat* out,
                           char* message);
// out = mask x in, real and imaginary parts alike. The mask depends on the radial bin
// r = |(u, v)| with u and v the signed frequencies, so it is the same for a bin and its negative.
[[nodiscard]] int mt_fft_mask_spectrum(const floatmat* re_in, const floatmat* im_in, double* low, double* high,
                         uint8_t keep, int edge, int width, floatmat* re_out, floatmat* im_out,
                         char* message);
// Checks the cut-offs against the spectrum size and the edge width and rounds them to bins:
// ERR_BAD_PARAM (null pointer, both absent, width < 5 or even), ERR_FT_LO_FREQ_EQ_HI_FREQ,
// ERR_FT_LO_HI_FREQ_NARROW, ERR_FT_LO_FREQ_SMALL, ERR_FT_LO_FREQ_LARGE, ERR_FT_HI_FREQ_SMALL,
// ERR_FT_HI_FREQ_LARGE. A negative cut-off is too small.
[[nodiscard]] int mt_fft_check_cutoffs(double* low, double* high, int n, int width, char* message);
// 11 into *width; ERR_BAD_PARAM for a null pointer.
[[nodiscard]] int mt_fft_transition_width(int unused, int* width);

// Bin of a present cut-off: N f + 0.5 truncated toward zero, in double (a huge or negative value
// stays out of the integer range checks' way).
double fft_cutoff_bin(double f, int n);
inline bool fft_cutoff_present(double f) { return f != __builtin_huge_val(); }
// The sinusoidal edges' weight at integer radius r for bins lo and hi (-1: absent), half-width m.
double fft_sine_edge(int r, int lo, int hi, int width);
