// The spectrum of one pixel's 64-sample interference signal over a band of bins, in one phase
// convention: bin k of s[0..63] is X(k) = sum of s[n] exp(+2 pi i k (n - 32) / 64), the phase
// referred to sample 32 (the pixel's peak frame). An integer transform serves the eight-bin band
// of 8-bit samples; a 64-point real transform serves the rest. And the weighted phase fit along
// the bins.
#pragma once
#include <cstdint>

// One searched bin: its phase (radians, 0 unless flagged), power and complex value.
struct fdaBin {
  float phase;
  float power;
  float re, im;
};

// The fixed-point transform: for k = 12..20, re[k - 12] and im[k - 12] = 2^18 Re X(k) and
// 2^18 Im X(k) with the twiddle factors rounded at that scale. The table is built once (also by
// the first call, safely from any thread).
void dft64_init_tables();
void dft64_bins(const uint8_t* samples, int32_t re[9], int32_t im[9]);

// A spectrum routine fills count bins from first (in, the band), sets each flag when the power
// is above the threshold, and moves *strongest (relative to first; -1 on entry) and its *power
// to the first flagged bin of the largest power. Without `phases` the phases are left for the
// caller to take (atan2(im, re)) only for the bins it uses.
struct fdaBand {
  int32_t first, count;
};
void fda_spec8_band(const uint8_t* s, fdaBand band, fdaBin* bins, uint8_t* flags, int32_t* strongest,
                    float* power, float threshold, bool phases = true);
void fda_spec8_full(const uint8_t* s, fdaBand band, fdaBin* bins, uint8_t* flags, int32_t* strongest,
                    float* power, float threshold, bool phases = true);
void fda_spec16_full(const double* s, fdaBand band, fdaBin* bins, uint8_t* flags, int32_t* strongest,
                     float* power, float threshold, bool phases = true);
// The 16-bit band routine is the full one over the band's bins.
inline void fda_spec16_band(const double* s, fdaBand band, fdaBin* bins, uint8_t* flags, int32_t* strongest,
                            float* power, float threshold, bool phases = true) {
  fda_spec16_full(s, band, bins, flags, strongest, power, threshold, phases);
}

// The band transform of a scan whose frames are not equally spaced. The weight table is built
// from the frame positions (in frame steps, one per frame): for every centre frame j with
// 32 <= j < count - 32 and every bin k = 13..20, 64 pairs w[n] cos(2 pi k/64 (p[n] - p[j])),
// w[n] sin(...) over the frames p[n] = positions[j - 32 + n], w[n] the frame interval around
// frame n. ERR_INVALID_PARAM for fewer than 65 positions or one that is not finite, ERR_NO_MEM.
// The table is process-wide: built between runs only, released by fda_gfda_release.
[[nodiscard]] int fda_gfda_table(const double* positions, int32_t count);
void fda_gfda_release();
// The band of bins 13..20 of the samples s[0..63] of the frames around centre frame `centre`:
// the weighted sums of s[n] - s[0], power scaled by 2^36 as the integer band routine's. A centre
// the table does not cover (or no table) flags no bin.
void fda_spec8_gfda(const uint8_t* s, int32_t centre, fdaBand band, fdaBin* bins, uint8_t* flags, int32_t* strongest,
                    float* power, float threshold, bool phases = true);

// Makes the 64-point plan (once; before workers run) and destroys it (between runs only).
void fda_spectrum_prepare();
void fda_spectrum_release();

// The weighted least-squares line through the phases of n = 3..8 consecutive bins, each phase
// first moved once by 2 pi toward the previous adjusted one when they differ by more than pi;
// the weights are the powers. Single precision throughout.
void fda_phase_fit(const fdaBin* bins, int n, float* slope, float* intercept);
