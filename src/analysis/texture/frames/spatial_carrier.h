// Single-frame phase from a fringe pattern with a spatial carrier: the frame is Fourier
// transformed, the sideband around the carrier peak is kept by a half-plane mask with a Gaussian
// window and notches at zero frequency and at twice the carrier, and the inverse transform gives
// the wrapped phase in phase counts. Spectra are float matrices with their origin at (0, 0), in
// the transform's order; masks are maps of weights scaled by 100000.
#pragma once
#include <cstdint>

#include "core/records.h"

struct efiParams {
  int32_t phase_res;      // 2: 131072 counts per fringe, 1: 32768, other: 4096
  double mod_threshold;   // percent of the largest modulation below which a point has no phase
  double dc_sigma;        // notch at zero frequency; [0, 1e-10) becomes carrier radius / 3
  double harmonic_sigma;  // notch at twice the carrier; [0, 1e-10) becomes carrier radius / 6
  double carrier_sigma;   // Gaussian window about the carrier; [0, 1e-10): carrier radius; < 0: none
};

constexpr int32_t kMaskLevel = 100000;

// mode <= 0: the raw intensity; > 0: fringes normalised to [-1, 1] first. Without maps (null
// intensity) the stored normalisation reference is released and ERR_INVALID_PARAM returned.
[[nodiscard]] int efi_process(const datamat* intensity, datamat* phase, efiParams* p, int mode, int bits, int mask_flag);
[[nodiscard]] int efi_normalise_fringes(const datamat* intensity, floatmat* out, int float_out, int bits, int mask_flag);
// Forward: the map (no value as 0), weighted when kind != 0, transformed into re and im (given
// the map's window at the origin). Inverse: re and im transformed back; points of the map that
// hold a value get the phase where the modulation passes the threshold, no data elsewhere.
[[nodiscard]] int efi_spectrum_phase(datamat* m, floatmat* re, floatmat* im, int kind, int shape, bool inverse, efiParams* p);
// The same for a float map in which 2^31 and above stands for no value.
[[nodiscard]] int efi_spectrum_phase_float(const floatmat* m, floatmat* re, floatmat* im, int kind, int shape, efiParams* p);
// The carrier: centroid of the strongest power outside the low-frequency block, in the half
// spectrum of non-negative ky. ERR_EFI_BAD_DATA_FROM_SETUP without a usable peak.
[[nodiscard]] int efi_find_carrier(const floatmat* re, const floatmat* im, int radius, double* x, double* y);
[[nodiscard]] int efi_half_power(const floatmat* re, const floatmat* im, floatmat* out);
void efi_peak_excluding_dc(floatmat* f, int radius, int* col, int* row, float* largest);
[[nodiscard]] int efi_centroid(const floatmat* f, int col, int row, int side, double* x, double* y);
[[nodiscard]] int efi_demodulate(datamat* phase, floatmat* re, floatmat* im, double x, double y, efiParams* p);
void efi_half_plane(datamat* mask, double x, double y, int32_t level);
void efi_gauss_window(datamat* mask, double x, double y, double sigma);
// A notch map of side 2 half + 1 about (cx, cy): (1 - exp(-d^2 / (2 sigma^2))) level.
[[nodiscard]] int efi_notch(datamat* notch, double sigma, int32_t level, const windowInfo* spectrum, double cx, double cy);
void efi_mask_multiply(const datamat* notch, datamat* mask, int32_t level);
void efi_mask_multiply_wrapped(datamat* notch, datamat* mask, int32_t level);
[[nodiscard]] int efi_apply_mask(floatmat* f, const datamat* mask, int32_t level);
void efi_modulation(const floatmat* re, const floatmat* im, floatmat* out, float* largest);
void efi_gauss_lowpass(floatmat* re, floatmat* im, double sigma);
void efi_gauss_carrier(floatmat* re, floatmat* im, double x, double y, double sigma);
// mode < 0: becomes 1 when the stored pair exists; 0: releases it; 1: creates it (zero-filled,
// the map's window) when missing; > 1: hands out the pointers.
[[nodiscard]] int efi_reference(const datamat* m, floatmat** re, floatmat** im, int* mode);
void efi_swap_quadrants(datamat* m);
// The process-wide settings block the application puts back to its defaults on reset and when it
// wakes (af_reset_params): two flags, then the counts, levels and factors in their order.
struct afParams {
  uint8_t flag0, flag1;
  int32_t a;
  int32_t b;
  float c;
  int32_t d;
  float e, f;
  uint8_t g;
  int64_t h;
  int32_t i;
  double j, k, l, m, n;
};
afParams& af_params();
int af_reset_params();
