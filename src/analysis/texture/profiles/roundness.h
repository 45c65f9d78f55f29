// Closed circular profiles (point 0 follows point n - 1): removing the once-per-revolution
// sinusoid (the centring error) and the quad test (the quarter of the circumference with the
// largest peak-to-valley).
#pragma once

#include "core/records.h"
#include "core/result_records.h"

// Entries 0..m-1 of re, im become the first m bins of the direct discrete Fourier transform of the
// n values re + i im, with phase -sign 2 pi j k / n (pi as 3.141592654), divided by n for sign 1.
// 1, or 0 when a work array cannot be had.
int u_dft_bins(int sign, int n, int m, double* re, double* im);
// Bridges every run without data with integer slopes, the run through the end of the profile
// round the circle. ERR_NO_DATA without any data.
[[nodiscard]] int sm_fill_gaps_closed(slice* profile);
// Subtracts the first harmonic (measured on a gap-filled copy) from the points with data.
// ERR_NO_DATA, ERR_NO_MEM (profile unchanged).
[[nodiscard]] int sm_remove_first_harmonic(slice* profile);
// Over every window of (n + 2) / 4 consecutive points (round the end), the one with the largest
// peak-to-valley; angles in degrees of its peak and valley points. ERR_NOT_ENOUGH_DATA when no
// window has a positive peak-to-valley (the record and the angles are then 0); ERR_BAD_PARAM without
// a profile or an output.
[[nodiscard]] int sm_quad_test(const slice* profile, peakvalInfo* pv, double* peak_angle, double* valley_angle);
