// Spectrum maps and texture directions: the log power map, the scaled power map, the spectral
// energy results K1, K2 and K sum, texture directions and their dominant wavelengths, the
// autocorrelation map with its lobe aspect ratio and correlation length, Radon projections and the
// directional filter. Spectra are pairs of square float matrices in the transform's order.
#pragma once
#include <cstdint>

#include "core/records.h"

// An angular profile: points (angle in degrees, value), their spacing and their largest value.
struct angleProfile {
  flt_pnt2_ary curve;
  float spacing;
  float largest;
};

// 100 ln(re^2 + im^2 + 1), less its smallest value (returned as offset), centred.
[[nodiscard]] int mt_fft_log_power(const floatmat* re, const floatmat* im, datamat* out, int* offset);
// The power scaled so that its largest value is 100000, centred; scale turns a value back into
// 4 power / N^2 (N the number of points).
[[nodiscard]] int mt_fft_power_map(const floatmat* re, const floatmat* im, datamat* out, float* scale);
// K1, K2 and K sum from the angular sums of the power map P. ERR_CANT_CALCULATE for an empty profile.
[[nodiscard]] int mt_spectral_energy(const datamat* p, float step, float scale, double* k1, double* k2, double* ksum);
// Least squares y = c0 + c1 x + c2 x^2 weighted by 1 / y^2; out gets the fitted values.
int fi_quadratic_rel(const flt_pnt2_ary* points, flt_pnt2_ary* out);
[[nodiscard]] int u_excess_energy(const flt_pnt2_ary* profile, const flt_pnt2_ary* background, double* k1, double* k2,
                    double* ksum);
// Up to `most` texture directions (degrees, highest peak first) of P over radii first .. end - 1,
// with their angular widths at `fraction` of each peak. choice 1 uses the mean profile.
[[nodiscard]] int mt_texture_angles(const datamat* p, float step, int first, int end, double* angles, int most, int* found,
                      float* largest, int choice, double fraction, angleProfile* largest_profile,
                      angleProfile* mean_profile, double* ranges);
[[nodiscard]] int u_find_peaks(const float* y, const float* x, int n, float* heights, float* positions, int most, int* found,
                 double fraction);
int u_peak_widths(const float* y, const float* x, int n, const float* heights, const float* positions, int count,
                  double fraction, float* widths);
// The radius (bins) of the strongest radius-weighted power along the direction, and that power.
[[nodiscard]] int mt_texture_wavelength(const datamat* p, double angle, int first, int end, float* radius, float* power);
// out = (re^2 + im^2) / sqrt(largest). ERR_CANT_CALCULATE for an all-zero spectrum.
[[nodiscard]] int mt_power_norm(const floatmat* re, const floatmat* im, floatmat* out);
// The centred autocorrelation of the map behind the spectrum, level at zero shift.
[[nodiscard]] int mt_autocorr_map(const floatmat* re, const floatmat* im, datamat* out, int level);
[[nodiscard]] int mt_scale_to_first(datamat* m, int level);
[[nodiscard]] int mt_invalidate_below(datamat* m, int level);
// Aspect ratio (shortest / longest radius) and correlation length (shortest radius) of the lobe
// around the centre above fraction x level.
[[nodiscard]] int mt_autocorr_aspect(const datamat* acf, int level, int side, double fraction, double* aspect, double* length);
// Column means of the data turned by the angle (-90 .. 90 degrees).
[[nodiscard]] int mt_radon_projection(slice* out, const datamat* m, double angle, bool fast);
// The projections of n angles at once, their turns in one pass over the shared workers: outs[i]
// and errs[i] as mt_radon_projection gives them for angles[i].
void mt_radon_projections(slice* const* outs, const datamat* m, const double* angles, int n, bool fast, int* errs);
// The map behind the spectrum keeping only the directions within width/2 of the angle (and its
// opposite), within radius +- half_width (negative: all radii).
[[nodiscard]] int mt_directional_filter(datamat* out, const floatmat* re, const floatmat* im, double angle, double width,
                          double radius, double half_width, float step);
// value wherever the mask map holds the no-data value, over the two windows' intersection.
[[nodiscard]] int mt_float_mask_fill(floatmat* f, const datamat* mask, float value);
// qsort order by a leading int32 count, largest first (INT_MAX counting as 0).
int u_cmp_count_desc(const void* a, const void* b);
