// Synthetic grating surfaces: a profile along x plus a profile along y, each a sum of periodic
// waves of given period, offset (pixels) and amplitude (map units).
#pragma once
#include <cstdint>

#include "core/records.h"

using wave_shape_fn = double (*)(double t);

constexpr int kMaxWavesPerAxis = 10;

// Shapes of cycle length 1: +-1 square and triangle waves, odd in t.
double u_wave_square(double t);
double u_wave_triangle(double t);
// Shapes of cycle length 2 pi: rectified sine and half-wave sine, both spanning -1..1.
double u_wave_sine_abs(double t);
double u_wave_sine_half(double t);

// Writes round(X[column] + Y[row]) over the map's window. The y waves start at the bottom row.
// A wave with period or amplitude 0 contributes nothing. ERR_PARAM_OUT_OF_RANGE (map untouched)
// for a negative parameter, more than 10 waves on an axis, or an amplitude total whose rounded
// range leaves lowest..highest; ERR_INVALID_PARAM for no map or no shape.
[[nodiscard]] int mt_generate_waves(datamat* m, wave_shape_fn shape, double cycle, const double* x_periods,
                                    const double* x_offsets, const double* x_amps, int nx,
                                    const double* y_periods, const double* y_offsets, const double* y_amps,
                                    int ny, int32_t lowest, int32_t highest);
