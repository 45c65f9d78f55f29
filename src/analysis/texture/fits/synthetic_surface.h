// The noise added to generated data. It comes from the library's own 15-bit generator, seeded by
// the caller (0: from the current time in seconds), so a seeded generation repeats exactly.
#pragma once
#include <cstdint>

#include "core/records.h"

// Adds trunc(u * |a| - |a| / 2) to each point with data, u uniform in [0, 1).
void gen_noise_uniform(datamat* m, int32_t seed, double a);
// Adds trunc(s * (|a| / 2) / 6) to each point with data, s the sum of six uniform numbers; then,
// unless the largest value added was 0, takes trunc(midpoint of the smallest and largest added)
// off every point with data again, so the noise is centred.
void gen_noise_gauss(datamat* m, int32_t seed, double a);
