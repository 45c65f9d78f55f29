// Synthetic surfaces that no fit produces: sums of periodic profiles along x and y, and the noise
// added to generated data. The noise comes from the library's own 15-bit generator, seeded by the
// caller (0: from the current time in seconds), so a seeded generation repeats exactly.
#pragma once
#include <cstdint>

#include "core/records.h"

using gen_wave_fn = double (*)(double t);

// The triangle wave of period 1 and amplitude 1, starting at 0 and rising; odd in t.
double gen_triangle_wave(double t);
// The square wave of period 1: +1 over the first half of each period, -1 over the second; odd in t.
double gen_square_wave(double t);
// The sine of t (the caller scales periods by 2 pi).
double gen_sine_wave(double t);

// Each point of the map's window: the sum over the x terms of amp * wave(arg) along its row, from
// the window's left column, and over the y terms up its column, from the window's bottom row, with
// arg starting at scale * (phase mod period) / period and growing by scale / period per pixel,
// rounded half away from zero. A term with period 0 or amplitude 0 adds nothing. Periods,
// phases and amplitudes below 0, or amplitudes summing (rounded) beyond [lo, hi], answer
// ERR_PARAM_OUT_OF_RANGE and leave the map as it was.
[[nodiscard]] int gen_periodic_surface(datamat* m, gen_wave_fn wave, double scale, const double* x_period,
                                       const double* x_phase, const double* x_amp, int nx, const double* y_period,
                                       const double* y_phase, const double* y_amp, int ny, int32_t lo, int32_t hi);

// Adds trunc(u * |a| - |a| / 2) to each point with data, u uniform in [0, 1).
void gen_noise_uniform(datamat* m, int32_t seed, double a);
// Adds trunc(s * (|a| / 2) / 6) to each point with data, s the sum of six uniform numbers; then,
// unless the largest value added was 0, takes trunc(midpoint of the smallest and largest added)
// off every point with data again, so the noise is centred.
void gen_noise_gauss(datamat* m, int32_t seed, double a);
