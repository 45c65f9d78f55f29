// Small routines over one line of samples for the environment (vibration) test: how many fringes
// cross a line, the amplitude and phase of that fringe frequency on a line, and a polynomial
// trend through a point list.
#pragma once
#include <cstdint>

#include "core/records.h"

// The number of fringes across a line of n samples from the largest bin of the Hann-windowed
// transform of its middle 512, 256 or 128 samples, refined by the parabola through that bin and
// its neighbours. work holds at least 512 floats; fftSize receives the transform size.
// 0 found; 1 line shorter than 128 samples; 2 the largest bin is the last one searched (30
// cycles over the line); -1 no peak above bin 4. The last two give a frequency of 0.
int line_fft_peak(const int32_t* samples, int32_t n, float* freq, float* work, int32_t* fftSize);

// Amplitude and phase (degrees) of the frequency of freq cycles over the line (freq >= 1),
// measured over the middle samples that hold its whole periods (their count into used; lines
// longer than 1060 samples count as 1060).
void line_dft_phase(const int32_t* samples, int32_t n, int32_t* used, double freq, float* amplitude, float* phase);

// Least-squares straight line (type 2), parabola (3) or cubic (4) through the points,
// y = c[0] + c[1] x + c[2] x^2 + c[3] x^3 (c[type..3] left as they are), and the rms residual.
// 0, ERR_INVALID_PARAM for another type, or the solver's error.
int poly_fit_points(const flt_pnt2_ary* pts, int32_t type, double* c, double* rms);

// The names the acquisition diagnostics use for them.
inline int u_line_fringe_count(const int32_t* samples, int32_t n, float* freq, float* work, int32_t* fftSize) {
  return line_fft_peak(samples, n, freq, work, fftSize);
}
inline void u_line_fringe_phase(const int32_t* samples, int32_t n, int32_t* used, double freq, float* amplitude,
                                float* phase) {
  line_dft_phase(samples, n, used, freq, amplitude, phase);
}
inline int fi_poly_fit_pnt2(const flt_pnt2_ary* pts, int32_t type, double* c, double* rms) {
  return poly_fit_points(pts, type, c, rms);
}
