// The modulation transfer function of a measured wavefront: a 64 x 64 map (the modulus of the
// transform of the point-spread function), four profiles through its centre and the values at
// one frequency.
#pragma once
#include <cstdint>

#include "core/records.h"

// Profiles in the order 0 degrees (row through the centre, increasing column), 45 degrees (towards
// decreasing row and increasing column), 90 degrees (column through the centre, decreasing row),
// -45 degrees (increasing row and column); normalised to the zero-frequency value. Sample i lies
// at i 0.05 of the cutoff on the axes (21 samples, the last 9 places 0) and at i 0.04877 on the
// diagonals (30 samples).
constexpr int kMtfProfileLength = 30;
struct mtfInfo {
  double profile[4][kMtfProfileLength];
  double zero_frequency;
};

// The source region resampled onto a 32 x 32 pupil, zero-padded to 64 x 64; out must be a 64 x 64
// map at the origin and gets the MTF (not normalised) with zero frequency at row 32, column 32.
// phase_res and scale as fxfft_load_rows. ERR_BAD_PARAM for missing records, an output of another
// size or a region outside its map; ERR_TIDEBASE_ABORTED when the user aborts (the map is then
// partly computed); allocation errors.
[[nodiscard]] int mtf_compute_map(const datamat* src, const windowInfo* region, datamat* out, int phase_res,
                                  double scale, mtfInfo* info);
// The zero-frequency value and the four profiles of a 64 x 64 MTF map. Without a zero-frequency
// value (no valid data) the profiles are 0.
void mtf_extract_profiles(const int32_t* const* rows, mtfInfo* info);
// The four profiles at frequency (a fraction of the cutoff) by linear interpolation, and their
// mean. ERR_PARAM_OUT_OF_RANGE for a frequency below 0 or from 1.5 on.
[[nodiscard]] int mt_mtf_at_ref(const mtfInfo* info, double frequency, double* at0, double* at45,
                                           double* at90, double* at_minus45, double* mean);
